/*
 * Takes an XML page's tokens and decides, at the first start tag or XSL instruction, where they
 * go. HandleToken dispatches on state_: Look copies prolog tokens into kept_, then StartSheet or
 * PassThrough picks output_, has ReplayTokens feed it the copies and hands over the deciding token
 * last. While transforming, the end token in Transform and OnSheetLoaded have to meet, and the
 * later of the two posts the start message. HandleMessage then runs StartTransformation once and
 * StepTransformation for each further message, until Finish or Abort resumes the reader through
 * resume_ and calls the host last.
 */
#include "core/doctree/xml/xslt_stylesheet_front.h"

#include <new>
#include <string_view>

#include "core/base/messages/message_ids.h"
#include "core/base/status/raise.h"
#include "core/url/resource/url_handle.h"
#include "core/url/service/url_module.h"
#include "core/xml/xml_reader.h"
#include "core/xml/xml_token.h"

XmlTextSink::~XmlTextSink() = default;
XmlTreeReceiver::~XmlTreeReceiver() = default;
XmlDocumentHost::~XmlDocumentHost() = default;
XsltTransformationHost::~XsltTransformationHost() = default;
XsltTransformation::~XsltTransformation() = default;
XsltEngine::~XsltEngine() = default;

namespace {

using Result = XmlTokenSink::Result;

std::u16string_view View(const uni_char* text, int32_t length) noexcept {
  return text ? std::u16string_view(text, static_cast<size_t>(length)) : std::u16string_view();
}

// An empty text leaves *out as it was instead of clearing it, so the target has to be a fresh
// string.
Status Copy(UniString* out, std::u16string_view text) noexcept {
  return text.empty() ? STATUS_OK : out->Set(text.data(), static_cast<int>(text.size()));
}

// Exactly one of the XSL types: no prefix of one, no other case.
bool IsXslType(std::u16string_view type) noexcept {
  return type == u"text/xml" || type == u"text/xsl" || type == u"application/xml";
}

}  // namespace

Status XsltStylesheetFront::Make(Own<XsltStylesheetFront>* out, XmlDocumentHost* host,
                                 XsltEngine* engine, MessageQueue* queue) noexcept {
  out->reset(new (std::nothrow) XsltStylesheetFront(host, engine, queue));
  return *out ? STATUS_OK : STATUS_NO_MEMORY;
}

XsltStylesheetFront::~XsltStylesheetFront() {
  if (subscribed_) router_.UnsubscribeListener(this);
  // The sheet's load goes with its sink, loaded or not: its reader would
  // tell the sink of its end.
  if (transformation_ && host_) host_->CancelExternal(transformation_->SheetSink());
  DropOutputs();
}

// Clears the plain pointers along with the owners, since each may point at the object its owner
// deletes. A sink the host kept for itself (owned 0) is merely forgotten.
void XsltStylesheetFront::DropOutputs() noexcept {
  output_ = nullptr;
  text_output_ = nullptr;
  owned_output_.reset();
  owned_text_output_.reset();
}

// While passing through, the suspension belongs to the page's builder, so that sink gets the
// resume object. Otherwise it waits in resume_ for ResumeReader.
void XsltStylesheetFront::TakeResumeCallback(XmlReaderResume* resume) noexcept {
  if (state_ == STATE_PASSING && output_) {
    output_->Suspended(resume);
    return;
  }
  resume_ = resume;
}

XmlTokenSink::Result XsltStylesheetFront::HandleToken(XmlToken* token) {
  // Remembered because ReplayTokens builds tokens of its own and has to give them the reader.
  if (!reader_) reader_ = token->Reader();
  switch (state_) {
    case STATE_LOOKING:
      return Look(token);
    case STATE_TRANSFORMING:
      return Transform(token);
    default:
      return output_ ? output_->HandleToken(token) : RESULT_ERROR;
  }
}

XmlTokenSink::Result XsltStylesheetFront::Look(XmlToken* token) {
  const XmlTokenKind kind = token->Kind();
  if (kind == XML_TOKEN_START_TAG || kind == XML_TOKEN_EMPTY_TAG) return PassThrough(token);
  if (kind == XML_TOKEN_PI &&
      View(token->Name().local, token->Name().local_length) == u"xml-stylesheet") {
    bool xsl = false;
    std::u16string_view href;
    for (int32_t i = 0; i < token->AttributeCount(); ++i) {
      const XmlTokenAttribute* attribute = token->Attribute(i);
      const std::u16string_view name = View(attribute->name.local, attribute->name.local_length);
      const std::u16string_view value = View(attribute->value, attribute->value_length);
      // One matching type is enough, in any position, and a repeated href overwrites the earlier
      // one. An instruction with type text/css matches nothing and is kept like the rest of the
      // prolog.
      if (name == u"type" && IsXslType(value)) xsl = true;
      if (name == u"href") href = value;
    }
    if (xsl) return StartSheet(token, href);
  }
  return KeepToken(token);
}

// Copies the token's strings so that it can be replayed after this call has returned. A failure of
// whatever status comes out as RESULT_NO_MEMORY.
XmlTokenSink::Result XsltStylesheetFront::KeepToken(XmlToken* token) {
  Own<KeptToken> kept = MakeOwn<KeptToken>();
  if (!kept) return RESULT_NO_MEMORY;
  kept->kind = token->Kind();
  const XmlQName& name = token->Name();
  Status status = STATUS_OK;
  if (kept->kind != XML_TOKEN_COMMENT) {
    status = Copy(&kept->local, View(name.local, name.local_length));
    if (status == STATUS_OK) status = Copy(&kept->prefix, View(name.prefix, name.prefix_length));
    if (status == STATUS_OK) status = Copy(&kept->uri, View(name.uri, name.uri_length));
  }
  if (status == STATUS_OK && kept->kind == XML_TOKEN_PI) {
    status = Copy(&kept->text, View(token->Data(), token->DataLength()));
    // Names and values go in by turns: a type of text/css and an href of a.css become four
    // strings. An empty value still adds an empty string, since leaving it out would shift the
    // later pairs.
    for (int32_t i = 0; status == STATUS_OK && i < token->AttributeCount(); ++i) {
      const XmlTokenAttribute* attribute = token->Attribute(i);
      for (std::u16string_view part : {View(attribute->name.local, attribute->name.local_length),
                                       View(attribute->value, attribute->value_length)}) {
        Own<UniString> copy = MakeOwn<UniString>();
        if (!copy) {
          status = STATUS_NO_MEMORY;
          break;
        }
        status = Copy(copy.get(), part);
        if (status == STATUS_OK) status = kept->attributes.Add(std::move(copy));
        if (status != STATUS_OK) break;
      }
    }
  } else if (status == STATUS_OK &&
             (kept->kind == XML_TOKEN_COMMENT || kept->kind == XML_TOKEN_TEXT ||
              kept->kind == XML_TOKEN_CDATA)) {
    status = RecoveryFrame::Run([&] {
      XmlUseTokenText(*token,
                      [&](std::u16string_view text) { RaiseIfError(Copy(&kept->text, text)); });
    });
  }
  if (status == STATUS_OK) status = kept_.Add(std::move(kept));
  return status == STATUS_OK ? RESULT_CONTINUE : RESULT_NO_MEMORY;
}

XmlTokenSink::Result XsltStylesheetFront::StartSheet(XmlToken* token, std::u16string_view href) {
  // style.xsl#main splits into the address style.xsl and the fragment main. #main alone leaves an
  // empty address to resolve against the document's URL. Without a hash, find gives npos and
  // substr takes the whole href.
  const size_t hash = href.find(u'#');
  const std::u16string_view address = href.substr(0, hash);
  UniString fragment;
  if (hash != std::u16string_view::npos && Copy(&fragment, href.substr(hash + 1)) != STATUS_OK)
    return RESULT_NO_MEMORY;
  UrlModule* urls = UrlModule::Current();
  UrlHandle url;
  const Status resolved =
      urls && urls->Facade()
          ? urls->Facade()->GetUrlRelative(&url, host_->GetDocumentUrl(), address, false)
          : STATUS_ERROR;
  if (resolved == STATUS_NO_MEMORY) return RESULT_NO_MEMORY;
  if (resolved != STATUS_OK || url.IsEmpty() || !engine_) return PassThrough(token);
  const Status made =
      engine_->Make(&transformation_, this, fragment.Length() > 0 ? fragment.CStr() : nullptr);
  if (made != STATUS_OK) return made == STATUS_NO_MEMORY ? RESULT_NO_MEMORY : PassThrough(token);
  // The transformation has to exist before the load, because its SheetSink is the client that
  // receives the sheet. The host answers 0 for a started load and -2 for no memory; other values
  // are a refusal.
  const int32_t loading =
      host_->LoadExternal(XML_LOAD_STYLE_SHEET, url, transformation_->SheetSink());
  if (loading == -2) {
    transformation_.reset();
    return RESULT_NO_MEMORY;
  }
  if (loading != 0) {
    // Refused: the document is shown as it is.
    transformation_.reset();
    return PassThrough(token);
  }
  sheet_loading_ = true;
  if (host_->CreateTreeReceiver(&source_tree_) != 0 || !source_tree_) return RESULT_NO_MEMORY;
  output_ = source_tree_->TokenSink();
  state_ = STATE_TRANSFORMING;
  // This keeps document order: the copied prolog first, then the instruction itself, which was
  // never put in kept_.
  const Result replayed = ReplayTokens();
  if (replayed != RESULT_CONTINUE) return replayed;
  return output_->HandleToken(token);
}

XmlTokenSink::Result XsltStylesheetFront::PassThrough(XmlToken* token) {
  state_ = STATE_PASSING;
  int32_t owned = 0;
  const int32_t made = host_->CreateTreeBuilder(&output_, &owned);
  if (made == -2) return RESULT_NO_MEMORY;
  if (made != 0 || !output_) {
    output_ = nullptr;
    kept_.Destroy();
    return RESULT_ERROR;
  }
  if (owned) owned_output_.reset(output_);
  const Result replayed = ReplayTokens();
  if (replayed != RESULT_CONTINUE) return replayed;
  return output_->HandleToken(token);
}

// Feeds the copies to output_ in the order they came. The position is a member, so it outlives a
// call that stops early, and kept_ is emptied only after the last token was accepted.
XmlTokenSink::Result XsltStylesheetFront::ReplayTokens() {
  for (; replayed_ < kept_.GetCount(); ++replayed_) {
    const KeptToken* kept = kept_.Get(replayed_);
    XmlToken token;
    token.SetKind(static_cast<XmlTokenKind>(kept->kind));
    token.SetReader(reader_);
    token.Name().Set(kept->uri.CStr(), kept->uri.Length(), kept->prefix.CStr(),
                     kept->prefix.Length(), kept->local.CStr(), kept->local.Length());
    token.SetData(kept->text.CStr() ? kept->text.CStr() : u"", kept->text.Length());
    const Status built = RecoveryFrame::Run([&] {
      // Strings come back in pairs, the name at i and the value at i + 1, so four strings make two
      // attributes. The value is pointed at, not copied, so the kept token has to live until the
      // sink has returned.
      for (int32_t i = 0; i + 1 < kept->attributes.GetCount(); i += 2) {
        XmlTokenAttribute* attribute = token.AddAttribute();
        const UniString* name = kept->attributes.Get(i);
        const UniString* value = kept->attributes.Get(i + 1);
        attribute->name.Set(nullptr, 0, nullptr, 0, name->CStr() ? name->CStr() : u"",
                            name->Length());
        attribute->value = value->CStr() ? value->CStr() : u"";
        attribute->value_length = value->Length();
        attribute->flags = XmlTokenAttribute::FLAG_SPECIFIED;
      }
    });
    if (built != STATUS_OK) return RESULT_NO_MEMORY;
    const Result result = output_->HandleToken(&token);
    // Out of memory replays the same token again.
    if (result == RESULT_NO_MEMORY) return result;
    if (result != RESULT_CONTINUE) {
      ++replayed_;
      return result;
    }
  }
  kept_.Destroy();
  replayed_ = 0;
  return RESULT_CONTINUE;
}

XmlTokenSink::Result XsltStylesheetFront::Transform(XmlToken* token) {
  const Result result = output_->HandleToken(token);
  if (result != RESULT_CONTINUE || token->Kind() != XML_TOKEN_END) return result;
  // Only an end token the tree accepted completes the input. The start is posted, not run here,
  // because the reader hands over its resume object only after it has been told to suspend, and
  // the end of the run needs that object in resume_.
  input_complete_ = true;
  if (sheet_loaded_) PostContinue(1);
  // The reader waits, its resume callback kept, until the run has ended.
  return RESULT_SUSPEND;
}

// May come before or after the end of the page's input. If the sheet is first, only the flags
// change and Transform posts the start; if the page is first, the start is posted here.
void XsltStylesheetFront::OnSheetLoaded() {
  sheet_loaded_ = true;
  sheet_loading_ = false;
  if (input_complete_) PostContinue(1);
}

// A second of 1 asks for the start, 0 for one more step. Step requests are merged: three of them
// before the message loop turns lead to a single step.
void XsltStylesheetFront::PostContinue(int32_t second) noexcept {
  if (second == 1) {
    // The start comes once.
    if (started_) return;
    started_ = true;
  } else if (continue_pending_) {
    return;
  }
  if (!subscribed_) {
    if (router_.Subscribe(this, MSG_XSLT_CONTINUE, 0) != STATUS_OK) {
      Abort(true);
      return;
    }
    subscribed_ = true;
  }
  if (router_.Post(MSG_XSLT_CONTINUE, 0, second) != 1) {
    Abort(true);
    return;
  }
  if (second == 0) continue_pending_ = true;
}

void XsltStylesheetFront::HandleMessage(MessageId id, MessageParam, MessageParam second) {
  if (id != MSG_XSLT_CONTINUE) return;
  if (second == 1) {
    StartTransformation();
    return;
  }
  // Cleared before the step, because the step may post its successor; with the flag still set
  // PostContinue would drop that request and the run would stand still.
  continue_pending_ = false;
  StepTransformation();
}

void XsltStylesheetFront::StartTransformation() noexcept {
  if (!transformation_ || !source_tree_) return Abort(false);
  XsltOutputSpec spec;
  // The compiled settings decide what follows: whether the source tree loses whitespace and which
  // output is made. Stripping comes before StartRun, so that the run reads the tree as the sheet's
  // rules leave it.
  const Status compiled = transformation_->Compile(&spec);
  if (compiled != STATUS_OK) return Abort(compiled == STATUS_NO_MEMORY);
  if (spec.strips_space) {
    const Status stripped = source_tree_->StripSpace(transformation_.get());
    if (stripped != STATUS_OK) return Abort(stripped == STATUS_NO_MEMORY);
  }
  XsltOutputSpec::Method method = spec.method;
  // The media type outranks the method: method xml with media type text/html runs as text, and its
  // markup goes to a replacement sink.
  if (spec.media_type == u"text/plain") method = XsltOutputSpec::METHOD_TEXT;
  if (spec.media_type == u"text/html") method = XsltOutputSpec::METHOD_HTML;
  const XsltTransformation::RunKind kind =
      method == XsltOutputSpec::METHOD_XML    ? XsltTransformation::RUN_TOKENS
      : method == XsltOutputSpec::METHOD_NONE ? XsltTransformation::RUN_UNDECIDED
                                              : XsltTransformation::RUN_TEXT;
  const Status run = transformation_->StartRun(source_tree_.get(), kind);
  if (run != STATUS_OK) return Abort(run == STATUS_NO_MEMORY);
  // Tokens now go to the page, not the source tree.
  output_ = nullptr;
  // Stays 0 for METHOD_NONE, where neither branch below is taken; ChooseOutput makes the sink once
  // the run asks for it.
  int32_t made = 0;
  int32_t owned = 0;
  if (method == XsltOutputSpec::METHOD_XML) {
    made = host_->CreateTreeBuilder(&output_, &owned);
    if (made == 0) {
      if (owned) owned_output_.reset(output_);
      transformation_->SetTokenOutput(output_);
    }
  } else if (method == XsltOutputSpec::METHOD_HTML || method == XsltOutputSpec::METHOD_TEXT) {
    const bool html = method == XsltOutputSpec::METHOD_HTML;
    made = html ? host_->CreateReplacementSink(&text_output_, &owned)
                : host_->CreateTextViewSink(&text_output_, &owned);
    if (made == 0) {
      if (owned) owned_text_output_.reset(text_output_);
      transformation_->SetTextOutput(text_output_, html);
    }
  }
  // A host that refuses the output leaves nothing to show the run's result
  // in: the document is shown as it is, and the reader goes on.
  if (made != 0) return Abort(made == -2);
  PostContinue(0);
}

bool XsltStylesheetFront::ChooseOutput() noexcept {
  int32_t owned = 0;
  int32_t made;
  if (transformation_->ResultIsHtml()) {
    made = host_->CreateReplacementSink(&text_output_, &owned);
    if (made != 0) return false;
    if (owned) owned_text_output_.reset(text_output_);
    transformation_->SetTextOutput(text_output_, true);
    return true;
  }
  made = host_->CreateTreeBuilder(&output_, &owned);
  if (made != 0) return false;
  if (owned) owned_output_.reset(output_);
  transformation_->SetTokenOutput(output_);
  return true;
}

void XsltStylesheetFront::StepTransformation() noexcept {
  // Goes round again only after an output was chosen, so the run continues within the same
  // message. STEP_AGAIN posts and returns to the message loop, while STEP_BLOCKED posts nothing
  // and waits for the transformation to call its host's PostContinue.
  for (;;) {
    if (!transformation_) return;
    switch (transformation_->Step()) {
      case XsltTransformation::STEP_AGAIN:
        PostContinue(0);
        return;
      case XsltTransformation::STEP_BLOCKED:
        return;
      case XsltTransformation::STEP_CHOOSE_OUTPUT:
        if (!ChooseOutput()) return Abort(false);
        continue;
      case XsltTransformation::STEP_FINISHED:
        return Finish();
      case XsltTransformation::STEP_NO_MEMORY:
        return Abort(true);
      default:
        return Abort(false);
    }
  }
}

void XsltStylesheetFront::ResumeReader(int32_t code) noexcept {
  // The member is cleared before the call: if the reader suspends again inside Resume, the new
  // object it hands over must not be wiped out afterwards.
  XmlReaderResume* resume = resume_;
  resume_ = nullptr;
  if (resume) resume->Resume(code);
}

void XsltStylesheetFront::Finish() noexcept {
  // The load is cancelled while the transformation still exists, because the sheet sink is reached
  // through it. The source tree goes only after EndRun, since the run was started on it.
  host_->CancelExternal(transformation_->SheetSink());
  transformation_->EndRun();
  transformation_.reset();
  ResumeReader(XmlReaderResume::RESUME_CONTINUE);
  source_tree_.reset();
  if (subscribed_) router_.UnsubscribeListener(this);
  subscribed_ = false;
  host_->Stop();
}

// Ends the run and gives the source tree to the host instead of a result. The outputs are dropped
// before the tree moves, because output_ may still be that tree's own sink; a later token then
// gets RESULT_ERROR from HandleToken.
void XsltStylesheetFront::Abort(bool out_of_memory) noexcept {
  if (transformation_) {
    host_->CancelExternal(transformation_->SheetSink());
    sheet_loading_ = false;
    transformation_->EndRun();
  }
  transformation_.reset();
  // Nothing more goes to the tree the host takes.
  state_ = STATE_PASSING;
  DropOutputs();
  ResumeReader(out_of_memory ? 2 : XmlReaderResume::RESUME_FAILED);
  if (subscribed_) router_.UnsubscribeListener(this);
  subscribed_ = false;
  host_->StopAndTakeTree(std::move(source_tree_));
}

int32_t XsltStylesheetFront::LoadResource(int32_t kind, const UrlHandle& url,
                                          XmlTokenSink* client) {
  return host_->LoadExternal(kind, url, client);
}

void XsltStylesheetFront::CancelLoad(XmlTokenSink* client) { host_->CancelExternal(client); }
