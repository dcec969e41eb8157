/*
 * Tracks the scoped state of a content sink and turns parser tokens into its events. The sink
 * keeps a stack of entity contexts, each with its own element level, namespace bindings and list
 * of xml attribute values; derived sinks push and pop contexts and elements themselves. The
 * adapter takes each token in HandleToken, sends tags through HandleTag and text through
 * ReportText, and works out entity boundaries from the reader's URL and source count. Its skip,
 * stop and resume fields carry over from one token to the next.
 */
#include "core/xml/xml_content_sink.h"

#include <string_view>

#include "core/base/memory/core_alloc.h"
#include "core/xml/xml_decl_info.h"

namespace {

bool LocalIs(const XmlQName& name, std::u16string_view local) noexcept {
  return std::u16string_view(name.local ? name.local : u"", static_cast<size_t>(name.local_length)) == local;
}

std::u16string_view View(const UniString& text) noexcept {
  return std::u16string_view(text.CStr(), static_cast<size_t>(text.Length()));
}

}  // namespace

Status XmlContentSink::StartEntity(const XmlUrl&, const XmlDeclInfo*, bool) { return STATUS_OK; }
// Leaves the skip flag alone; HandleTag starts it at false, so content is reported by default.
Status XmlContentSink::StartElement(const XmlQName&, bool, bool*) { return STATUS_OK; }
Status XmlContentSink::Attribute(const XmlTokenAttribute&, const uni_char*, int32_t, bool, bool) { return STATUS_OK; }
Status XmlContentSink::EndAttributes() { return STATUS_OK; }
Status XmlContentSink::Characters(CharactersKind, const uni_char*, int32_t) { return STATUS_OK; }
Status XmlContentSink::ProcessingInstruction(const uni_char*, int32_t, const uni_char*, int32_t) { return STATUS_OK; }
Status XmlContentSink::EndElement(bool*, bool*) { return STATUS_OK; }
Status XmlContentSink::EndEntity() { return STATUS_OK; }
void XmlContentSink::ParseFailed() {}

// Contexts go one at a time, so a deep stack is not destroyed through nested destructors.
XmlContentSink::~XmlContentSink() {
  while (context_) PopEntityContext();
}

Status XmlContentSink::PushEntityContext(const XmlUrl& url, const XmlDeclInfo* info, bool inherit) noexcept {
  Own<XmlEntityContext> context = MakeOwn<XmlEntityContext>();
  if (!context) return STATUS_NO_MEMORY;
  context->version = info ? info->GetVersion() : 0;
  // Shares the enclosing bindings; the retained reference is given back by the context's
  // destructor. This has to come before context_ is moved from below.
  if (inherit && context_) context->bindings = XmlNsBinding::Retain(context_->bindings);
  context->url = url;
  context->enclosing = std::move(context_);
  context_ = std::move(context);
  return STATUS_OK;
}

void XmlContentSink::PopEntityContext() noexcept {
  if (!context_) return;
  // The enclosing context is moved out before the popped one is destroyed, which would otherwise
  // take the whole stack with it.
  Own<XmlEntityContext> gone = std::move(context_);
  context_ = std::move(gone->enclosing);
  // A long list frees without deep recursion.
  while (gone->attributes) gone->attributes = std::move(gone->attributes->enclosing);
}

// Has to run before the element's attributes reach HandleAttribute, because they are stamped with
// the current level, and is paired with LeaveElement.
void XmlContentSink::EnterElement() noexcept {
  if (context_) ++context_->level;
}

void XmlContentSink::LeaveElement() noexcept {
  if (!context_) return;
  // Bindings go by the level being left, so they are popped before it is lowered. Attribute
  // entries are compared afterwards: leaving level 2 lowers it to 1, and entries stamped 2 are
  // dropped.
  XmlNsBinding::PopLevel(&context_->bindings, context_->level);
  if (context_->level > 0) --context_->level;
  while (context_->attributes && context_->attributes->level > context_->level) {
    context_->attributes = std::move(context_->attributes->enclosing);
  }
}

// Takes ownership of the entry and puts it at the head of the list. Needs a current context, which
// HandleAttribute has checked.
Status XmlContentSink::AddScoped(Own<XmlScopedAttribute> entry) noexcept {
  entry->level = context_->level;
  entry->enclosing = std::move(context_->attributes);
  context_->attributes = std::move(entry);
  return STATUS_OK;
}

// Names outside the xml namespace go to the binding code, which picks out declarations. The values
// of space, lang and base become scoped entries at the current level.
Status XmlContentSink::HandleAttribute(const XmlQName& name, const uni_char* value, int32_t length) noexcept {
  if (!context_) return STATUS_OK;
  if (!name.IsXmlNamespace()) {
    return XmlNsBinding::ProcessAttribute(&context_->bindings, name, value, length, context_->level);
  }
  std::u16string_view text(value ? value : u"", static_cast<size_t>(length));
  Own<XmlScopedAttribute> entry;
  if (LocalIs(name, u"space")) {
    // Any other value is ignored, so the setting from an enclosing element stays in force.
    if (text != u"default" && text != u"preserve") return STATUS_OK;
    entry = MakeOwn<XmlScopedAttribute>();
    if (!entry) return STATUS_NO_MEMORY;
    entry->kind = XmlScopedAttribute::KIND_SPACE;
    entry->space = text == u"preserve" ? 1 : 0;
  } else if (LocalIs(name, u"lang")) {
    entry = MakeOwn<XmlScopedAttribute>();
    if (!entry) return STATUS_NO_MEMORY;
    entry->kind = XmlScopedAttribute::KIND_LANG;
    RETURN_IF_ERROR(entry->language.Set(text.data(), static_cast<int>(text.size())));
  } else if (LocalIs(name, u"base")) {
    if (!urls_) return STATUS_OK;
    entry = MakeOwn<XmlScopedAttribute>();
    if (!entry) return STATUS_NO_MEMORY;
    entry->kind = XmlScopedAttribute::KIND_BASE;
    // The entry is not linked yet, so GetCurrentUrl still answers with the enclosing base, and
    // nested relative values build on each other.
    Status resolved = urls_->Resolve(GetCurrentUrl(), text, &entry->base);
    if (resolved == STATUS_NO_MEMORY) return resolved;
    // A base that cannot be resolved is dropped and the enclosing one stays; only running out of
    // memory is reported.
    if (resolved != STATUS_OK || entry->base.IsEmpty()) return STATUS_OK;
  } else {
    return STATUS_OK;
  }
  return AddScoped(std::move(entry));
}

// Searches the current context alone, so values set in an enclosing entity are not seen.
const XmlScopedAttribute* XmlContentSink::Innermost(XmlScopedAttribute::Kind kind) const noexcept {
  if (!context_) return nullptr;
  for (const XmlScopedAttribute* entry = context_->attributes.get(); entry; entry = entry->enclosing.get()) {
    if (entry->kind == kind) return entry;
  }
  return nullptr;
}

int32_t XmlContentSink::GetXmlSpace(int32_t default_value) const noexcept {
  const XmlScopedAttribute* entry = Innermost(XmlScopedAttribute::KIND_SPACE);
  return entry ? entry->space : default_value;
}

// Null when no xml:lang is in scope. The text belongs to the scoped entry, so it must not be used
// after the element that set it is left.
const uni_char* XmlContentSink::GetXmlLang() const noexcept {
  const XmlScopedAttribute* entry = Innermost(XmlScopedAttribute::KIND_LANG);
  return entry ? entry->language.CStr() : nullptr;
}

XmlUrl XmlContentSink::GetCurrentUrl() const noexcept {
  if (const XmlScopedAttribute* entry = Innermost(XmlScopedAttribute::KIND_BASE)) return entry->base;
  return context_ ? context_->url : XmlUrl();
}

// The result is cleared first and filled last, so a failure leaves it empty. The adapter holds the
// sink by plain pointer, and the sink has to outlive it.
Status XmlContentSinkAdapter::Make(Own<XmlContentSinkAdapter>* result, XmlContentSink* sink,
                                   const uni_char* target_id) {
  result->reset();
  Own<XmlContentSinkAdapter> adapter = MakeOwn<XmlContentSinkAdapter>(sink);
  if (!adapter) return STATUS_NO_MEMORY;
  if (target_id) {
    adapter->has_target_id_ = true;
    RETURN_IF_ERROR(adapter->target_id_.Set(target_id));
  }
  *result = std::move(adapter);
  return STATUS_OK;
}

// Runs for tags only. A new URL with more sources than before opens an entity; a changed URL
// without more sources closes one. Going from a document with 1 source to an entity with 2 calls
// StartEntity with external true, and returning to 1 calls EndEntity. The test on reported_ and
// content_started_ opens the document even when its URL equals the initial last_url_.
Status XmlContentSinkAdapter::NoteEntity(XmlToken* token) {
  XmlReader* reader = token->Reader();
  std::u16string_view url = reader ? reader->GetCurrentSourceUrl() : std::u16string_view();
  const int32_t sources = reader ? reader->CountSources() : 1;
  const bool other = url != View(last_url_);
  if (other && reported_ && sources <= last_sources_) RETURN_IF_ERROR(sink_->EndEntity());
  if ((other || (!reported_ && !content_started_)) && sources > last_sources_) {
    XmlUrl handle;
    // The reader's own URL is already a handle and needs no resolving. Without a URL service,
    // other entities get a default handle.
    if (reader && url == reader->GetUrl().Text()) {
      handle = reader->GetUrl();
    } else if (!url.empty() && sink_->Urls()) {
      RETURN_IF_ERROR(sink_->Urls()->Resolve(XmlUrl(), url, &handle));
    }
    RETURN_IF_ERROR(sink_->StartEntity(handle, reader ? &reader->GetDeclInfo() : nullptr, sources > 1));
    content_started_ = true;
  }
  RETURN_IF_ERROR(last_url_.Set(url.data(), static_cast<int>(url.size())));
  last_sources_ = sources;
  reported_ = true;
  return STATUS_OK;
}

// Answers true at most once per adapter. Without a target id that is the first element asked
// about; otherwise an ID-flagged attribute must match exactly.
bool XmlContentSinkAdapter::IsTarget(const XmlToken& token) noexcept {
  if (target_found_) return false;
  if (has_target_id_) {
    bool found = false;
    for (int32_t i = 0; i < token.AttributeCount() && !found; ++i) {
      const XmlTokenAttribute* attribute = token.Attribute(i);
      found = (attribute->flags & XmlTokenAttribute::FLAG_ID) &&
              std::u16string_view(attribute->value, static_cast<size_t>(attribute->value_length)) == View(target_id_);
    }
    if (!found) return false;
  }
  target_found_ = true;
  return true;
}

Status XmlContentSinkAdapter::HandleTag(XmlToken* token, bool* suspend_parse) {
  RETURN_IF_ERROR(NoteEntity(token));
  const XmlTokenKind kind = token->Kind();
  XmlRange range;
  if (kind != XML_TOKEN_END_TAG) {
    const bool target = IsTarget(*token);
    token->GetRange(&range);
    sink_->SetPosition(range);
    bool skip = false;
    RETURN_IF_ERROR(sink_->StartElement(token->Name(), target, &skip));
    if (skip) {
      // Only a start tag has content to skip. An empty tag goes straight on to EndElement, without
      // its attributes being reported.
      if (kind == XML_TOKEN_START_TAG) {
        skip_depth_ = 1;
        return STATUS_OK;
      }
    } else {
      for (int32_t i = 0; i < token->AttributeCount(); ++i) {
        const XmlTokenAttribute* attribute = token->Attribute(i);
        XmlRange attribute_range;
        token->GetAttributeRange(&attribute_range, i);
        sink_->SetPosition(attribute_range);
        RETURN_IF_ERROR(sink_->Attribute(*attribute, attribute->value, attribute->value_length,
                                         attribute->flags & XmlTokenAttribute::FLAG_SPECIFIED,
                                         attribute->flags & XmlTokenAttribute::FLAG_ID));
      }
      RETURN_IF_ERROR(sink_->EndAttributes());
    }
    if (kind == XML_TOKEN_START_TAG) return STATUS_OK;
  }
  // Attribute reports have moved the sink's position, so an empty tag sets its own range again
  // before EndElement.
  range = XmlRange();
  token->GetRange(&range);
  sink_->SetPosition(range);
  bool suspend = false;
  bool stop = false;
  RETURN_IF_ERROR(sink_->EndElement(&suspend, &stop));
  if (stop) stopped_ = true;
  if (suspend) {
    // The resume object first arrives through Suspended, after this token has been handled; until
    // then hand_resume_ notes that the sink is waiting for it.
    if (resume_) {
      sink_->SetResumeHandle(resume_);
    } else {
      hand_resume_ = true;
    }
    *suspend_parse = true;
  }
  return STATUS_OK;
}

Status XmlContentSinkAdapter::ReportText(XmlToken* token, XmlContentSink::CharactersKind kind) {
  const int32_t length = token->GetTextLength();
  if (const uni_char* text = token->GetTextIfContiguous()) return sink_->Characters(kind, text, length);
  if (!token->Scanner()) return sink_->Characters(kind, token->Data(), token->DataLength());
  // Text held in pieces is joined into a temporary copy, freed right after the call, so a sink
  // must not keep the pointer.
  uni_char* copy = token->CopyText();
  if (!copy) return STATUS_NO_MEMORY;
  Status status = sink_->Characters(kind, copy, length);
  CoreFree(copy);
  return status;
}

XmlTokenSink::Result XmlContentSinkAdapter::HandleToken(XmlToken* token) {
  // After a stop the parse runs on, but later tokens are dropped, the end token included.
  if (stopped_) return RESULT_CONTINUE;
  const XmlTokenKind kind = token->Kind();
  // Depth starts at 1 for the skipped element. A child's start tag makes it 2 and its end tag 1;
  // the element's own end tag makes it 0 and falls through, so EndElement is still reported.
  if (skip_depth_ > 0) {
    if (kind == XML_TOKEN_START_TAG) ++skip_depth_;
    if (kind != XML_TOKEN_END_TAG || --skip_depth_ > 0) return RESULT_CONTINUE;
  }
  Status status = STATUS_OK;
  bool suspend = false;
  switch (kind) {
    case XML_TOKEN_PI: {
      XmlRange range;
      token->GetRange(&range);
      sink_->SetPosition(range);
      const XmlQName& target = token->Name();
      status = sink_->ProcessingInstruction(target.local, target.local_length, token->Data(), token->DataLength());
      break;
    }
    case XML_TOKEN_START_TAG:
    case XML_TOKEN_EMPTY_TAG:
    case XML_TOKEN_END_TAG:
      status = HandleTag(token, &suspend);
      break;
    case XML_TOKEN_CDATA:
      status = ReportText(token, XmlContentSink::CHARACTERS_CDATA);
      break;
    case XML_TOKEN_TEXT:
      // Whitespace ahead of the first StartEntity is dropped, since content_started_ is not set
      // before then.
      if (!token->IsWhitespace()) {
        status = ReportText(token, XmlContentSink::CHARACTERS_TEXT);
      } else if (content_started_) {
        status = ReportText(token, XmlContentSink::CHARACTERS_WHITESPACE);
      }
      break;
    case XML_TOKEN_END:
      status = sink_->EndEntity();
      break;
    default:
      break;
  }
  // Tested ahead of the general error check so that running out of memory keeps its own result.
  if (status == STATUS_NO_MEMORY) return RESULT_NO_MEMORY;
  if (status.IsError()) return RESULT_ERROR;
  return suspend ? RESULT_SUSPEND : RESULT_CONTINUE;
}

void XmlContentSinkAdapter::ParseEnded(XmlReader* reader) {
  if (reader && reader->IsFailed()) sink_->ParseFailed();
}

// Keeps the resume object for later suspensions, which HandleTag then hands over directly.
void XmlContentSinkAdapter::Suspended(XmlReaderResume* resume) {
  resume_ = resume;
  if (hand_resume_) {
    hand_resume_ = false;
    sink_->SetResumeHandle(resume);
  }
}
