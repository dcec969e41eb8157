#include "core/xml/output/xslt_document_sink.h"

#include "core/base/status/raise.h"
#include "core/base/strings/uni_cstring.h"
#include "core/xml/xml_namespaces.h"

XsltDocumentRun::~XsltDocumentRun() = default;

XsltDocumentSink::XsltDocumentSink(const XsltOutputStylesheet* sheet, MessageRouter* router,
                                   const XmlReaderOptions* options, XsltDocumentRun* run) noexcept
    : XsltXmlSinkBase(sheet), router_(router), options_(options), run_(run) {
  text_.SetDoublingGrowth(true);
}

XsltDocumentSink::~XsltDocumentSink() = default;

Status XsltDocumentSink::Start(const XmlUrl& url, XmlTokenSink* handler, const XmlReaderServices& services) noexcept {
  RETURN_IF_ERROR(XmlReader::Make(&reader_, this, router_, handler, url, services));
  if (options_) reader_->SetOptions(*options_);
  return STATUS_OK;
}

void XsltDocumentSink::MoreTextWanted(XmlReader*, XmlInputSource*) {
  if (run_) run_->ContinueOutput();
}

void XsltDocumentSink::ParseFinished(XmlReader*) {}

bool XsltDocumentSink::AllowRedirect(XmlReader*, MessageParam) { return false; }

void XsltDocumentSink::CheckReader() {
  if (reader_->IsOutOfMemory()) RaiseNoMemory();
  if (reader_->IsFailed()) RaiseFailure(STATUS_ERROR);
  if (reader_->IsSuspended() && run_) run_->SuspendOutput();
}

void XsltDocumentSink::SendToken(XmlTokenKind kind) {
  token_.SetKind(kind);
  const Status status = reader_->FeedToken(token_);
  token_.Reset();
  RaiseIfError(status);
  CheckReader();
}

void XsltDocumentSink::FlushText() {
  if (text_.Length() == 0) return;
  token_.SetData(text_.CStr(), text_.Length());
  // The text stays in the buffer until the reader has it.
  auto clear = OnRaise([this] { text_.Clear(); });
  SendToken(InCdataElement() ? XML_TOKEN_CDATA : XML_TOKEN_TEXT);
  text_.Clear();
}

bool XsltDocumentSink::Characters(const uni_char* text, bool disable_output_escaping) {
  Flush(FLUSH_CONTENT);
  if (!text) return true;
  if (!disable_output_escaping) {
    text_.AppendOrRaise(text);
    return true;
  }
  FlushText();
  const auto length = static_cast<int32_t>(UniStrLen(text));
  int32_t consumed = 0;
  RaiseIfError(reader_->Feed(text, length, true, &consumed));
  CheckReader();
  // Source the reader cannot take whole here cannot stand in the document.
  if (consumed < length) RaiseFailure(STATUS_ERROR);
  return true;
}

void XsltDocumentSink::Comment(const uni_char* text) {
  Flush(FLUSH_CONTENT);
  FlushText();
  token_.SetData(text ? text : u"", text ? static_cast<int32_t>(UniStrLen(text)) : 0);
  SendToken(XML_TOKEN_COMMENT);
}

void XsltDocumentSink::ProcessingInstruction(const uni_char* target, const uni_char* data) {
  Flush(FLUSH_CONTENT);
  FlushText();
  names_.Clear();
  names_.AppendOrRaise(target ? target : u"");
  token_.Name().SetFromQualifiedName(names_.CStr(), names_.Length());
  // "?>" in the data would end the instruction early: "? >" as the
  // other writers do.
  TextBuffer safe;
  safe.AppendOrRaise(u"", 0);
  for (const uni_char* at = data ? data : u""; *at; ++at) {
    safe.AppendCharOrRaise(*at);
    if (*at == u'?' && at[1] == u'>') safe.AppendCharOrRaise(u' ');
  }
  token_.SetData(safe.CStr(), safe.Length());
  SendToken(XML_TOKEN_PI);
}

Status XsltDocumentSink::EndOfOutput() {
  FlushText();
  Flush(FLUSH_END_OF_OUTPUT);
  SendToken(XML_TOKEN_END);
  return STATUS_OK;
}

void XsltDocumentSink::WriteXmlDeclaration(XmlDeclInfo::Version version, XmlDeclInfo::Standalone standalone,
                                           const uni_char* encoding) {
  RaiseIfError(info_.SetXmlDeclaration(version, standalone, encoding));
  names_.Clear();
  names_.AppendOrRaise(u"xml");
  token_.Name().SetFromQualifiedName(names_.CStr(), names_.Length());
  token_.SetDeclInfo(&info_);
  SendToken(XML_TOKEN_XML_DECL);
}

void XsltDocumentSink::WriteDoctype(const uni_char* root_name, const uni_char* public_id, const uni_char* system_id) {
  RaiseIfError(info_.SetDoctype(root_name, public_id, system_id, nullptr));
  token_.SetDeclInfo(&info_);
  SendToken(XML_TOKEN_DOCTYPE);
}

namespace {

void AppendQualified(TextBuffer* text, const XmlPrefixedName& name) {
  if (name.Prefix() && *name.Prefix()) {
    text->AppendOrRaise(name.Prefix());
    text->AppendCharOrRaise(u':');
  }
  text->AppendOrRaise(name.Local() ? name.Local() : u"");
}

}  // namespace

void XsltDocumentSink::WriteTag(int32_t kind, const XmlPrefixedName& name) {
  FlushText();
  // The reader reads a name as one qualified text, as its scanner gives
  // them: all names go into one buffer first, then the token points in.
  const XmlNsFixer& fixer = Fixer();
  const bool with_attributes = kind == TAG_START || kind == TAG_EMPTY;
  const int32_t count = with_attributes ? fixer.AttributeCount() : 0;
  names_.Clear();
  names_.AppendOrRaise(u"", 0);
  AppendQualified(&names_, name);
  for (int32_t i = 0; i < count; ++i) AppendQualified(&names_, fixer.Attribute(i).name);
  const uni_char* at = names_.CStr();
  auto measure = [](const XmlPrefixedName& part) {
    const int32_t prefix = part.Prefix() && *part.Prefix() ? static_cast<int32_t>(UniStrLen(part.Prefix())) + 1 : 0;
    return prefix + (part.Local() ? static_cast<int32_t>(UniStrLen(part.Local())) : 0);
  };
  int32_t length = measure(name);
  token_.Name().SetFromQualifiedName(at, length);
  at += length;
  for (int32_t i = 0; i < count; ++i) {
    const XmlNsFixerAttribute& attribute = fixer.Attribute(i);
    XmlTokenAttribute* added = token_.AddAttribute();
    length = measure(attribute.name);
    added->name.SetFromQualifiedName(at, length);
    at += length;
    added->value = attribute.value ? attribute.value : u"";
    added->value_length = static_cast<int32_t>(UniStrLen(added->value));
    added->flags = XmlTokenAttribute::FLAG_SPECIFIED;
  }
  SendToken(kind == TAG_START ? XML_TOKEN_START_TAG : kind == TAG_END ? XML_TOKEN_END_TAG : XML_TOKEN_EMPTY_TAG);
}

void XsltDocumentSink::StartElement(const XmlPrefixedName& name) {
  // Text of the parent goes before the new element is open.
  FlushText();
  XsltXmlSinkBase::StartElement(name);
}
