/*
 * Drives a scanner over a stack of text sources, with the document at the bottom and entities
 * above it, and passes the tokens to a handler. Text comes in three ways: a caller uses Feed, a
 * caller hands over tokens through FeedToken, or StartLoad makes the reader fetch its own URL,
 * with messages or inline callbacks leading to ProcessUrlData and on to Feed. Each Feed runs a
 * limited number of passes, then either finishes, reports a suspension, asks for more text or sets
 * needs_continue_. The flags in_feed_, suspended_ and finish_notified_ turn away calls that come
 * at the wrong time. Finish notifies once, however the parse ends.
 */
#include "core/xml/xml_reader.h"

#include "core/base/console/console_entry.h"
#include "core/base/console/console_module.h"
#include "core/base/console/message_console.h"
#include "core/base/messages/message_router.h"
#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/base/strings/integer_text.h"
#include "core/modules/module_slots.h"
#include "core/prefs/host/host_pref_reads.h"
#include "core/prefs/pref_group.h"
#include "core/prefs/pref_module.h"
#include "core/xml/xml_dtd.h"
#include "core/xml/xml_entity_map.h"
#include "core/xml/xml_ns_binding.h"
#include "core/xml/xml_token_writer.h"

namespace {

// A processing instruction's data that would end it early.
constexpr int32_t XML_ERROR_INVALID_PI = 2;
// Both SubscribeMany calls pass the count 3 as a literal, so a change in length here must be made
// there too.
constexpr MessageId URL_MESSAGES[] = {MSG_URL_DATA_ARRIVED, MSG_URL_LOAD_ERROR, MSG_URL_REDIRECTED};

void AppendNumberOrRaise(UniString* text, int32_t value) {
  uni_char digits[DECIMAL_TEXT_SIZE];
  FormatDecimal(value, digits);
  text->AppendOrRaise(digits);
}

// Null when out of memory; both uses in FeedToken check for it.
Own<TextBuffer> MakeTokenText() noexcept {
  Own<TextBuffer> text = MakeOwn<TextBuffer>();
  if (!text) return text;
  text->Init();
  text->SetCachedLength(true);
  text->SetDoublingGrowth(true);
  return text;
}

void AppendViewOrRaise(UniString* text, std::u16string_view view) {
  if (!view.empty()) text->AppendOrRaise(view.data(), static_cast<int>(view.size()));
}

}  // namespace

XmlReaderObserver::~XmlReaderObserver() = default;
XmlReaderResume::~XmlReaderResume() = default;
XmlDocumentTextProvider::~XmlDocumentTextProvider() = default;

XmlEntityFiles* XmlCurrentEntityFiles() noexcept {
  if (!Core::Exists()) return nullptr;
  auto* source = dynamic_cast<XmlEntityMapSource*>(g_core.Module(MODULE_SLOT_MARKUP));
  return source ? source->EntityMap() : nullptr;
}

XmlReader::XmlReader(XmlReaderObserver* observer, XmlPage* page, MessageRouter* router,
                     XmlTokenSink* handler, const XmlUrl& url,
                     const XmlReaderServices& services) noexcept
    : observer_(observer),
      page_(page),
      window_id_(page ? page->WindowId() : 0),
      router_(router),
      handler_(handler),
      services_(services),
      url_(url) {
  // Looked up once, here; a markup module that appears later is not noticed by this reader.
  if (!services_.entity_files) services_.entity_files = XmlCurrentEntityFiles();
}

Status XmlReader::Create(Own<XmlReader>* result, XmlReaderObserver* observer, XmlPage* page,
                         MessageRouter* router, XmlTokenSink* handler, const XmlUrl& url,
                         const XmlReaderServices& services) {
  result->reset();
  // From here on a failure destroys the reader, and its destructor still calls ParseEnded on the
  // handler. The result stays empty.
  Own<XmlReader> reader = MakeOwn<XmlReader>(observer, page, router, handler, url, services);
  if (!reader) return STATUS_NO_MEMORY;
  RETURN_IF_ERROR(reader->CreateTokenizer());
  if (router) {
    // The subscription is keyed by the reader's own address, the same parameter PostContinue posts
    // and HandleMessage compares.
    RETURN_IF_ERROR(router->Subscribe(static_cast<MessageListener*>(reader.get()), MSG_XML_CONTINUE,
                                      reinterpret_cast<MessageParam>(reader.get())));
  }
  *result = std::move(reader);
  return STATUS_OK;
}

Status XmlReader::MakeForDocument(Own<XmlReader>* result, XmlReaderObserver* observer,
                                  XmlPage* page, XmlTokenSink* handler, const XmlUrl& url,
                                  const XmlReaderServices& services) {
  return Create(result, observer, page, page ? page->Router() : nullptr, handler, url, services);
}

Status XmlReader::Make(Own<XmlReader>* result, XmlReaderObserver* observer, MessageRouter* router,
                       XmlTokenSink* handler, const XmlUrl& url,
                       const XmlReaderServices& services) {
  return Create(result, observer, nullptr, router, handler, url, services);
}

Status XmlReader::CreateTokenizer() noexcept {
  // The scanner gets a pointer to options_, so SetOptions changes them in place and the scanner
  // sees the new values.
  scanner_ = MakeOwn<XmlScanner>(this, &options_);
  if (!scanner_) return STATUS_NO_MEMORY;
  // The reader takes the tokens itself at first, to add the declaration data; HandleToken hands
  // over to the real handler at the first start tag.
  scanner_->SetTokenHandler(this, false);
  scanner_->SetConsoleHook(this);
  // Only a reader someone watches loads external parts.
  scanner_->SetReportProgress(observer_ != nullptr);
  stack_ = MakeOwn<XmlSourceStack>(static_cast<XmlSourceStackOwner*>(this), services_.entity_files,
                                   ComputePolicy());
  if (!stack_) return STATUS_NO_MEMORY;
  RETURN_IF_ERROR(stack_->CreateDocumentSource(url_));
  scanner_->SetInputStack(stack_.get(), false);
  return STATUS_OK;
}

XmlReader::~XmlReader() {
  // After Finish on a reader of its own URL, router_ and page_ are already null, so nothing is
  // unsubscribed twice.
  if (router_) router_->UnsubscribeListener(static_cast<MessageListener*>(this));
  if (!finish_notified_ && handler_) {
    // Set before the call, so a Finish reached from within ParseEnded does not notify again. The
    // observer hears nothing from the destructor.
    finish_notified_ = true;
    handler_->ParseEnded(this);
  }
  // Frames before the sources they read.
  scanner_.reset();
  stack_.reset();
  if (listens_to_page_ && page_) page_->RemoveInlineLoadListener(url_, this);
  excerpt_.reset();
  // The temporary owner deletes the handler at the end of the statement; the observer goes the
  // same way.
  if (owns_handler_) Own<XmlTokenSink> drop(handler_);
  if (owns_observer_) Own<XmlReaderObserver> drop(observer_);
  url_reader_.reset();
  pin_.reset();
  XmlNsBinding::Release(options_.namespace_bindings);
}

// An explicit option decides alone. Otherwise the preference for the document's URL does, and
// whatever prevents reading it (no preference group, an empty URL, no memory for the text) counts
// as not allowed.
bool XmlReader::ComputePolicy() const noexcept {
  switch (options_.external_entities) {
    case XmlReaderOptions::EXTERNAL_ALLOWED:
      return true;
    case XmlReaderOptions::EXTERNAL_NEVER:
      return false;
    default:
      break;
  }
  const PrefGroup* group =
      services_.ui_prefs ? services_.ui_prefs : CurrentPrefGroup(PREF_GROUP_UI);
  if (!group || url_.IsEmpty()) return false;
  UniString text;
  std::u16string_view view = url_.Text();
  if (text.Set(view.data(), static_cast<int>(view.size())) != STATUS_OK) return false;
  return GetIntForUrl(group, UI_LOAD_EXTERNAL_ENTITIES, text.CStr()) != 0;
}

void XmlReader::SetOptions(const XmlReaderOptions& options) noexcept {
  XmlNsBinding* held = options_.namespace_bindings;
  options_ = options;
  // The new bindings are retained before the old ones are released; were both the same list, the
  // other order could free it in between.
  options_.namespace_bindings = XmlNsBinding::Retain(options.namespace_bindings);
  XmlNsBinding::Release(held);
  // The stack was given a policy worked out from the earlier options, so it needs a new one.
  stack_->SetExternalEntitiesAllowed(ComputePolicy());
}

bool XmlReader::AllowRedirectTo(const XmlUrl& target) noexcept {
  if (target.IsEmpty()) return false;
  if (observer_) return observer_->AllowRedirect(this, target.Id());
  // Unwatched, a reader stays with its origin.
  XmlUrlOrigin from, to;
  // Compared with url_, the address the reader was made for, and not with the last hop. A URL
  // without an origin on either side is refused.
  return url_->GetOrigin(&from) && target->GetOrigin(&to) && from.SameAs(to);
}

// Parse errors also answer STATUS_OK and show in failed_; only running out of memory is returned.
// When consumed is less than length, the caller must keep the rest and give it again.
Status XmlReader::Feed(const uni_char* text, int32_t length, bool more,
                       int32_t* consumed) noexcept {
  needs_continue_ = false;
  *consumed = 0;
  // Turned away with consumed still 0, so the caller loses no text.
  if (suspended_ || in_feed_ || finish_notified_) return STATUS_OK;
  *consumed = length;
  in_feed_ = true;
  bool yielded = false;
  bool want_more = false;
  more_wanted_in_feed_ = false;
  const int32_t passes = RunPasses(text, length, more, &yielded, &want_more);
  // A wish for more text counts only with the document on top; while an entity is there, document
  // text would not help it go on.
  if (more_wanted_in_feed_ && stack_->Current() == stack_->Document()) want_more = true;
  XmlTextSource* document = stack_->Document();
  // The source must let go of the caller's buffer before Feed returns, because callers clear or
  // discard it right after.
  if (document->ReleaseCallerText(out_of_memory_, consumed) != STATUS_OK) out_of_memory_ = true;
  in_feed_ = false;
  // Tested first, since a pass that ran out of memory may have set the other flags too, and only
  // this one changes the returned status.
  if (out_of_memory_) {
    failed_ = true;
    Finish();
    return STATUS_NO_MEMORY;
  }
  if (finished_ || failed_) {
    Finish();
    return STATUS_OK;
  }
  if (suspended_) {
    handler_->Suspended(this);
    return STATUS_OK;
  }
  // By now in_feed_ is clear, so an observer may call Feed again from within this notification.
  if (want_more) {
    NotifyMoreTextWanted();
  } else if (yielded || passes >= MAX_PASSES) {
    // The work stopped early, not for lack of text: whoever drives the reader must call again,
    // with or without new text.
    needs_continue_ = true;
  }
  return STATUS_OK;
}

// Runs the scanner on whichever source is on top until nothing changes. If the document's pass
// opens an entity, the top changes and pass 2 reads the entity; if the entity ends there, pass 3
// reads the document again; if that changes nothing, the answer is 3. MAX_PASSES limits the time
// spent in one call.
int32_t XmlReader::RunPasses(const uni_char* text, int32_t length, bool more, bool* yielded,
                             bool* want_more) noexcept {
  XmlTextSource* document = stack_->Document();
  int32_t passes = 0;
  for (;;) {
    auto* source = static_cast<XmlTextSource*>(stack_->Current());
    // Only the first round adds the caller's text, or it would be parsed once per pass. It goes to
    // the document even while an entity is on top, to be read when the entity is done.
    if (passes == 0) {
      if (document->AppendText(text, length, more, false) != STATUS_OK) {
        out_of_memory_ = true;
        return passes;
      }
      // FeedTokenStraight may have started the scanner already; both share this flag.
      if (!scanner_started_) {
        if (scanner_->Start(document) != STATUS_OK) {
          out_of_memory_ = true;
          return passes;
        }
        scanner_started_ = true;
      }
    }
    if (source != document) {
      // An entity loaded from a URL has no caller to feed it, so it fetches what has arrived
      // before it is scanned.
      if (source->PullUrlData() != STATUS_OK) {
        out_of_memory_ = true;
        return passes;
      }
    } else if (length == 0 && more && document->GetAvailable() == 0 && !document->IsComplete()) {
      // A call only to go on, with nothing left to read.
      *want_more = true;
      return passes;
    }
    // Paired with EndWork below. The source is still used after Run, even when the stack has moved
    // on from it, so EndWork has to come after the last use.
    source->BeginWork();
    Status run = scanner_->Run(source);
    ++passes;
    *yielded = false;
    if (run == STATUS_NO_MEMORY) {
      out_of_memory_ = true;
    } else if (run == Status(XmlScanner::RUN_PAUSED)) {
      if (scanner_->Suspended()) suspended_ = true;
      *yielded = scanner_->Yielded();
    } else if (run == Status(XmlScanner::RUN_ENDED)) {
      finished_ = true;
    } else {
      // Every other status is a parse error. The place and excerpt are taken now, while the source
      // is still at hand.
      NoteFailure(source);
    }
    if (source != document && source->DropScannedUrlData(out_of_memory_) != STATUS_OK)
      out_of_memory_ = true;
    const bool changed = stack_->Current() != source;
    // An entity whose reader held only part of what it has goes on with
    // the rest here: a load that has ended sends no message for it.
    const bool read_on = !changed && !*yielded && source != document && source->CanReadOn();
    stack_->EndWork(source);
    // A changed top goes on even after a yield, while an unchanged document ends the call after
    // one pass.
    if (out_of_memory_ || (!changed && !read_on) || finished_ || failed_ || suspended_ ||
        passes >= MAX_PASSES)
      return passes;
  }
}

// Tries to give the token to the scanner directly. Where that is not possible it writes the token
// out as markup in token_text_ and feeds that, so both ways end in the same scanner.
Status XmlReader::FeedToken(const XmlToken& token) noexcept {
  needs_continue_ = false;
  if (suspended_ || in_feed_ || finish_notified_) return STATUS_OK;
  if (FeedTokenStraight(token)) return out_of_memory_ ? STATUS_NO_MEMORY : STATUS_OK;
  if (!token_text_ && !(token_text_ = MakeTokenText())) {
    StopOutOfMemoryAndFinish();
    return STATUS_NO_MEMORY;
  }
  // Once a declaration was seen its version decides how the token is written; before that, the
  // scanner's.
  const int32_t version =
      decl_info_.HasXmlDeclaration() ? decl_info_.GetVersion() : scanner_->Version();
  Status written = XmlTokenWriter::Write(version, token_text_.get(), token);
  if (written == STATUS_NO_MEMORY) {
    StopOutOfMemoryAndFinish();
    return written;
  }
  // The token's data cannot be written as markup. That is a parse error, not a failed call, so the
  // status is STATUS_OK and failed_ carries it.
  if (written != STATUS_OK) {
    scanner_->SetErrorRange(XML_ERROR_INVALID_PI, nullptr, nullptr);
    failed_ = true;
    Finish();
    return STATUS_OK;
  }
  const int32_t length = token_text_->Length();
  int32_t consumed = 0;
  // Only the end token says that no more text follows.
  RETURN_IF_ERROR(Feed(token_text_->CStr(), length, token.Kind() != XML_TOKEN_END, &consumed));
  // With 40 units written and 25 consumed, the last 15 are kept. If the direct attempt just
  // suspended the reader without taking the token, Feed consumes 0 and the whole text is kept.
  if (consumed >= length) {
    token_text_->Clear();
    return STATUS_OK;
  }
  // The rest moves to the front for the next token.
  Own<TextBuffer> rest = MakeTokenText();
  if (!rest || rest->Append(token_text_->CStr() + consumed, length - consumed) != STATUS_OK) {
    StopOutOfMemoryAndFinish();
    return STATUS_NO_MEMORY;
  }
  token_text_ = std::move(rest);
  return STATUS_OK;
}

// True means the token is dealt with, including by failing; false means FeedToken must send it as
// text.
bool XmlReader::FeedTokenStraight(const XmlToken& token) noexcept {
  const XmlTokenKind kind = token.Kind();
  // The declarations set what the scanner reads by; held-back text and an
  // entity's own load come first.
  if (kind == XML_TOKEN_END || kind == XML_TOKEN_DOCTYPE || kind == XML_TOKEN_XML_DECL)
    return false;
  XmlTextSource* document = stack_->Document();
  // Text kept from an earlier token must be read first, or the tokens would reach the handler out
  // of order.
  if ((token_text_ && token_text_->Length() > 0) || stack_->Current() != document) return false;
  if (!scanner_started_) {
    if (scanner_->Start(document) != STATUS_OK) {
      StopOutOfMemoryAndFinish();
      return true;
    }
    scanner_started_ = true;
  }
  if (!scanner_->IsAtDocumentLevel()) return false;
  bool accepted = false;
  document->BeginWork();
  in_feed_ = true;
  Status fed = scanner_->FeedToken(document, token, &accepted);
  // Cleared before the results are looked at, because StopOutOfMemoryAndFinish does not finish
  // while in_feed_ is set.
  in_feed_ = false;
  stack_->EndWork(document);
  if (fed == STATUS_NO_MEMORY) {
    StopOutOfMemoryAndFinish();
    return true;
  }
  if (fed == Status(XmlScanner::RUN_ENDED)) {
    finished_ = true;
    Finish();
    return true;
  }
  if (fed != STATUS_OK) {
    NoteFailure(document);
    if (out_of_memory_) {
      StopOutOfMemoryAndFinish();
    } else {
      Finish();
    }
    return true;
  }
  if (scanner_->Suspended()) {
    suspended_ = true;
    handler_->Suspended(this);
  }
  // A token the scanner did not take waits as text, also while suspended.
  if (!accepted) return false;
  needs_continue_ = !suspended_;
  return true;
}

// Only records the failure; the caller finishes. The URL is copied because the stack may have left
// the failing source by the time someone asks for it. An excerpt that cannot be built is dropped,
// and the parse error still stands.
void XmlReader::NoteFailure(XmlTextSource* source) noexcept {
  failed_ = true;
  const XmlEntityDecl* entity = scanner_->GetErrorEntity();
  if (entity || source != stack_->Document()) {
    std::u16string_view url =
        entity ? std::u16string_view(entity->SourceUrl()) : source->Url().Text();
    if (error_source_url_.Set(url.data(), static_cast<int>(url.size())) != STATUS_OK)
      out_of_memory_ = true;
  }
  if (!options_.build_error_excerpt) return;
  excerpt_ = MakeOwn<XmlErrorExcerpt>();
  if (!excerpt_) {
    out_of_memory_ = true;
    return;
  }
  Status built = STATUS_OK;
  if (entity) {
    // The lines of the entity's own text, where the range stands.
    XmlTextSource text(stack_.get(), XmlTextSource::KIND_TEXT);
    built = text.SetGivenText(entity->ReplacementText(), entity->ReplacementLength());
    if (built == STATUS_OK)
      built = scanner_->BuildErrorExcerpt(&text, excerpt_.get(), options_.excerpt_lines);
  } else {
    built = scanner_->BuildErrorExcerpt(source, excerpt_.get(), options_.excerpt_lines);
  }
  if (built == STATUS_NO_MEMORY) out_of_memory_ = true;
  if (built != STATUS_OK) excerpt_.reset();
}

// May be called repeatedly. A reader of its own URL also cuts its ties to page and router, so
// later messages do not reach it and PostContinue does nothing. A reader fed by a caller keeps its
// router.
void XmlReader::Finish() noexcept {
  if (loads_own_url_) {
    if (listens_to_page_ && page_) page_->RemoveInlineLoadListener(url_, this);
    listens_to_page_ = false;
    page_ = nullptr;
    if (router_) router_->UnsubscribeListener(static_cast<MessageListener*>(this));
    router_ = nullptr;
    pin_.reset();
  }
  if (!finish_notified_) {
    // Set before the callbacks, so a nested Finish does not notify twice and a nested Feed is
    // turned away.
    finish_notified_ = true;
    if (observer_) observer_->ParseFinished(this);
    if (handler_) handler_->ParseEnded(this);
  }
  url_reader_.reset();
}

// Within a feed this only sets the flags; Feed sees out_of_memory_ when its passes return and
// finishes then, so the scanner is not torn away while it runs.
void XmlReader::StopOutOfMemoryAndFinish() noexcept {
  failed_ = true;
  out_of_memory_ = true;
  if (!in_feed_) Finish();
}

Status XmlReader::StartLoad(const XmlUrl& referrer, bool delete_when_done) noexcept {
  if ((!page_ && !router_) || url_.IsEmpty()) return STATUS_ERROR;
  loads_own_url_ = true;
  if (page_) {
    // The page may call back before this returns. With the flag set, ProcessUrlData does not parse
    // inside StartLoad but at most posts a continue message.
    in_inline_call_ = true;
    Status added = page_->AddInlineLoadListener(url_, this);
    in_inline_call_ = false;
    if (added == STATUS_INLINE_NOT_LOADED || added == STATUS_INLINE_REFUSED) {
      failed_ = true;
      return STATUS_ERROR;
    }
    if (added.IsError()) return added;
    listens_to_page_ = true;
  } else {
    // Subscribed before the load starts, so no message of it is missed.
    RETURN_IF_ERROR(
        router_->SubscribeMany(static_cast<MessageListener*>(this), url_.Id(), URL_MESSAGES, 3));
    const int32_t started = url_->LoadDocument(router_, referrer);
    if (started != 1) {
      failed_ = true;
      out_of_memory_ = started == XmlUrlRecord::LOAD_NO_MEMORY;
      return out_of_memory_ ? STATUS_NO_MEMORY : STATUS_ERROR;
    }
  }
  RETURN_IF_ERROR(url_->PinData(&pin_));
  // Set last, so a start that fails does not make the reader delete itself; the caller still has
  // it.
  delete_when_done_ = delete_when_done;
  return STATUS_OK;
}

// Takes what the URL has received, feeds it once and, when there is more to do, posts a message
// instead of looping.
void XmlReader::ProcessUrlData() noexcept {
  if (finish_notified_) return;
  if (!in_inline_call_) {
    if (url_->Type() != XML_URL_DATA && !url_->HasData()) return;
    // Made at the first data, and the HTTP status is looked at only then: 200 and 304 go on, while
    // a 404 page fails without being parsed.
    if (!url_reader_) {
      const XmlUrlType type = url_->Type();
      const int32_t status = url_->HttpStatus();
      if ((type == XML_URL_HTTP || type == XML_URL_HTTPS) && status != 200 && status != 304) {
        failed_ = true;
        Finish();
        return;
      }
      if (url_->GetReader(router_, &url_reader_) != STATUS_OK) {
        StopOutOfMemoryAndFinish();
        return;
      }
      if (!url_reader_) {
        // A loaded but empty document has no data to read, yet must still end: it is fed as
        // complete text of length 0. In other states the next message tries again.
        if (url_->LoadState() == XML_URL_LOADED && url_->HasEmptyContent()) {
          int32_t consumed = 0;
          (void)Feed(u"", 0, false, &consumed);
        }
        return;
      }
      XmlUrl target = url_->RedirectTarget();
      if (!target.IsEmpty()) final_url_ = target;
    }
    bool more = false;
    int32_t held = 0;
    // FetchMore can raise, and this method is noexcept, so the raise is caught here and turned
    // into a status.
    Status raised = RecoveryFrame::Run([&] { held = url_reader_->FetchMore(&more); });
    if (raised != STATUS_OK) {
      if (raised == STATUS_NO_MEMORY) StopOutOfMemoryAndFinish();
      return;
    }
    // Both are needed: the data held now must be the last, and the load must be over.
    const bool complete = !more && url_reader_->IsFinished();
    // Nothing new for the document: the next data message comes.
    if (held == 0 && !complete && !needs_continue_ && stack_->Current() == stack_->Document())
      return;
    int32_t consumed = 0;
    if (Feed(url_reader_->Data(), held, !complete, &consumed) == STATUS_NO_MEMORY) return;
    // Feed may have finished the parse, and Finish drops url_reader_. What was not consumed stays
    // in the reader for the next round.
    if (url_reader_) url_reader_->Discard(consumed);
    if (finish_notified_) return;
    // More data alone leads to a message only once the load drives itself; before that the next
    // arrival does it.
    if (!((more && drives_itself_) || needs_continue_)) return;
  } else if (!drives_itself_ && !needs_continue_) {
    return;
  }
  PostContinue();
}

void XmlReader::PostContinue() noexcept {
  if (router_) (void)router_->Post(MSG_XML_CONTINUE, reinterpret_cast<MessageParam>(this), 0);
}

void XmlReader::NotifyMoreTextWanted() noexcept {
  // A reader of its own URL reads on in a message of its own.
  if (loads_own_url_) {
    PostContinue();
  } else if (observer_) {
    observer_->MoreTextWanted(this, stack_->Document());
  }
}

void XmlReader::ContinueParse() noexcept {
  // Inside a feed the passes go on by themselves.
  if (in_feed_ || finish_notified_) return;
  int32_t consumed = 0;
  (void)Feed(nullptr, 0, true, &consumed);
}

// During a feed the wish is only noted, and Feed acts on it when its passes are over, so the
// observer is not asked while the scanner is running.
void XmlReader::MoreTextWanted() noexcept {
  if (in_feed_) more_wanted_in_feed_ = true;
  if (in_feed_ || finish_notified_) return;
  NotifyMoreTextWanted();
}

void XmlReader::Resume(int32_t code) {
  // Cleared first, since Feed turns away calls while it is set.
  suspended_ = false;
  if (code == RESUME_FAILED) {
    failed_ = true;
    Finish();
    return;
  }
  if (code != RESUME_CONTINUE) {
    // Failed too, or a cut parse would pass as complete.
    StopOutOfMemoryAndFinish();
    return;
  }
  // With the document on top, a reader fed by a caller needs new text, so the observer is asked.
  // An entity on top may still have text of its own, and an own URL is read by message, so both go
  // on through a posted message.
  if (!loads_own_url_ && stack_->Current() == stack_->Document()) {
    if (observer_) observer_->MoreTextWanted(this, stack_->Document());
  } else {
    PostContinue();
  }
}

// True means the reader no longer exists, so callers make this their last statement. in_feed_
// keeps a message handled inside a feed from deleting the reader under it.
bool XmlReader::DeleteIfDone() noexcept {
  if (!delete_when_done_ || !finish_notified_ || in_feed_) return false;
  delete this;
  return true;
}

void XmlReader::HandleMessage(MessageId id, MessageParam first, MessageParam) {
  switch (id) {
    case MSG_URL_DATA_ARRIVED:
      ProcessUrlData();
      break;
    case MSG_URL_LOAD_ERROR:
      failed_ = true;
      Finish();
      break;
    case MSG_URL_REDIRECTED: {
      // The message names the URL that redirected. In a chain A to B to C the first carries A's id
      // and makes B the final URL; the second carries B's id, so the next target is read from B.
      const XmlUrl& from = !final_url_.IsEmpty() && first == final_url_.Id() ? final_url_ : url_;
      XmlUrl target = from->RedirectTarget();
      if (!AllowRedirectTo(target)) {
        failed_ = true;
      } else {
        final_url_ = target;
        // The target has an id of its own; without this subscription its data and further
        // redirects would not arrive.
        if (router_ && router_->SubscribeMany(static_cast<MessageListener*>(this), target.Id(),
                                              URL_MESSAGES, 3) != STATUS_OK) {
          out_of_memory_ = failed_ = true;
        }
      }
      if (failed_) Finish();
      break;
    }
    case MSG_XML_CONTINUE:
      // The parameter is the reader's address, so a continue message meant for another reader is
      // left alone.
      if (first != reinterpret_cast<MessageParam>(this)) break;
      if (loads_own_url_) {
        ProcessUrlData();
      } else if (!finish_notified_) {
        int32_t consumed = 0;
        (void)Feed(nullptr, 0, true, &consumed);
      }
      break;
    default:
      break;
  }
  DeleteIfDone();
}

void XmlReader::InlineDataArrived(const XmlUrl&) {
  ProcessUrlData();
  DeleteIfDone();
}

void XmlReader::InlineDataComplete(const XmlUrl&) {
  // From now on ProcessUrlData posts its own continue message while data is left, rather than wait
  // for another arrival.
  drives_itself_ = true;
  ProcessUrlData();
  DeleteIfDone();
}

bool XmlReader::InlineAllowRedirect(const XmlUrl&, const XmlUrl& target) {
  if (AllowRedirectTo(target)) {
    final_url_ = target;
    return true;
  }
  failed_ = true;
  Finish();
  return false;
}

// A token that brings its own declaration, as from FeedToken, is copied; otherwise the data comes
// from the scanner. A doctype always gets the scanner's DTD, and the internal subset is kept only
// when the options ask for it.
Status XmlReader::FillDeclInfo(XmlToken* token) noexcept {
  if (const XmlDeclInfo* own = token->DeclInfo()) {
    RETURN_IF_ERROR(decl_info_.Copy(*own));
    if (token->Kind() == XML_TOKEN_DOCTYPE) decl_info_.SetDtd(scanner_->GetDtd());
    return STATUS_OK;
  }
  if (token->Kind() == XML_TOKEN_XML_DECL) {
    return decl_info_.SetXmlDeclaration(
        static_cast<XmlDeclInfo::Version>(scanner_->Version()),
        static_cast<XmlDeclInfo::Standalone>(scanner_->Standalone()), scanner_->Encoding());
  }
  XmlDtd* dtd = scanner_->GetDtd();
  if (!dtd) return STATUS_OK;
  const uni_char* subset = options_.keep_internal_subset ? dtd->InternalSubset().CStr() : nullptr;
  RETURN_IF_ERROR(decl_info_.SetDoctype(dtd->Name(), dtd->PublicId(), dtd->SystemId(), subset));
  decl_info_.SetDtd(dtd);
  return STATUS_OK;
}

XmlTokenSink::Result XmlReader::HandleToken(XmlToken* token) {
  const XmlTokenKind kind = token->Kind();
  if (kind == XML_TOKEN_XML_DECL || kind == XML_TOKEN_DOCTYPE) {
    if (FillDeclInfo(token) != STATUS_OK) return RESULT_NO_MEMORY;
    XmlDeclInfo* own = token->DeclInfo();
    // The handler sees the reader's complete data in the token, and the token's own pointer is put
    // back afterwards, since decl_info_ belongs to the reader.
    token->SetDeclInfo(&decl_info_);
    Result result = handler_->HandleToken(token);
    token->SetDeclInfo(own);
    return result;
  }
  Result result = handler_->HandleToken(token);
  // Past the prolog the handler takes the tokens itself.
  if (kind == XML_TOKEN_START_TAG && forwarding_) {
    forwarding_ = false;
    // Later tokens skip the reader, which saves a call for each one.
    scanner_->SetTokenHandler(handler_, false);
  }
  return result;
}

int32_t XmlReader::GetErrorText(const uni_char** message, const uni_char** base,
                                const uni_char** anchor) const noexcept {
  *message = *base = *anchor = nullptr;
  // A failure the scanner did not find, such as a refused redirect, has no error code and so no
  // text.
  if (!failed_ || scanner_->GetErrorCode() == 0) return 0;
  return scanner_->GetErrorText(message, base, anchor);
}

std::u16string_view XmlReader::GetCurrentSourceUrl() const noexcept {
  // The stored URL goes first: after a failure the stack may no longer stand where the error was.
  if (failed_ && !error_source_url_.IsEmpty()) {
    return std::u16string_view(error_source_url_.CStr(),
                               static_cast<size_t>(error_source_url_.Length()));
  }
  if (const XmlEntityDecl* entity = scanner_->CurrentExternalEntity()) return entity->SourceUrl();
  const uni_char* url = stack_->Current() ? stack_->Current()->GetUrl() : nullptr;
  return url ? std::u16string_view(url) : std::u16string_view();
}

void XmlReader::ReportErrorToConsole(int32_t severity, const XmlRange& range,
                                     std::u16string_view message) noexcept {
  MessageConsole* console = services_.console ? services_.console : GetCoreConsole();
  if (!console) return;
  // The appends raise when out of memory, and this method is noexcept, so the entry is built
  // inside a recovery frame.
  Status status = RecoveryFrame::Run([&] {
    ConsoleEntry entry;
    entry.source = CONSOLE_SOURCE_XML;
    entry.severity = severity;
    entry.window_id = static_cast<int32_t>(window_id_);
    AppendViewOrRaise(&entry.url, url_.Text());
    std::u16string_view source = GetCurrentSourceUrl();
    // The source is named only when it differs from the document, whose URL the entry already
    // carries.
    if (!source.empty() && source != url_.Text()) {
      AppendViewOrRaise(&entry.context, ENTITY_CONTEXT);
      AppendViewOrRaise(&entry.context, source);
      entry.context.AppendOrRaise(u"; ");
    }
    if (range.start_line >= 0) {
      entry.context.AppendOrRaise(u"Tag at line ");
      AppendNumberOrRaise(&entry.context, range.start_line + 1);
      entry.context.AppendOrRaise(u", column ");
      AppendNumberOrRaise(&entry.context, range.start_column);
      if (range.end_line >= 0) {
        entry.context.AppendOrRaise(u" to line ");
        AppendNumberOrRaise(&entry.context, range.end_line + 1);
        entry.context.AppendOrRaise(u", column ");
        AppendNumberOrRaise(&entry.context, range.end_column);
      }
    }
    AppendViewOrRaise(&entry.message, message);
    (void)console->AddMessage(entry);
  });
  // A message that cannot be stored is dropped; the parse goes on.
  (void)status;
}

void XmlReader::PostMessage(int32_t level, const uni_char* text, const XmlRange& range) {
  ReportErrorToConsole(level, range, text ? std::u16string_view(text) : std::u16string_view());
}

void XmlReader::ReportToConsole(std::u16string_view message) noexcept {
  ReportErrorToConsole(CONSOLE_SEVERITY_ERROR, XmlRange(), message);
}

// Fills source with the document's text from the beginning, out of the own URL when it is loaded
// or loading, else from the text provider. On false, some pieces may already have been added.
bool XmlReader::ReadDocumentAgain(XmlTextSource* source) noexcept {
  if (loads_own_url_ && !url_.IsEmpty()) {
    const XmlUrlLoadState state = url_->LoadState();
    if (state == XML_URL_LOADED || state == XML_URL_LOADING) return ReadOwnUrlAgain(source);
  }
  if (!text_provider_ || !text_provider_->CanRead()) return false;
  for (;;) {
    const uni_char* text = nullptr;
    int32_t length = 0;
    if (text_provider_->Read(&text, &length) != STATUS_OK) return false;
    // A length of 0 or less is the provider's end of text.
    if (length <= 0) return true;
    if (source->AppendText(text, length, true, true) != STATUS_OK) return false;
  }
}

bool XmlReader::ReadOwnUrlAgain(XmlTextSource* source) noexcept {
  // A second reader, so the place url_reader_ has reached for the running parse does not move.
  Own<XmlUrlReader> reader;
  if (url_->GetReader(router_, &reader) != STATUS_OK || !reader) return false;
  Status read = RecoveryFrame::Run([&] {
    bool more = true;
    while (more) {
      int32_t held = reader->FetchMore(&more);
      // While the URL is still loading, more can stay true with nothing held; without this the
      // loop would spin.
      if (held == 0) break;
      RaiseIfError(source->AppendText(reader->Data(), held, true, true));
      reader->Discard(held);
    }
  });
  return read == STATUS_OK;
}
