/*
 * Feeds a transformation's result events to an XmlReader as tokens. Escaped text gathers in text_
 * until another event flushes it, so neighbouring pieces become one token. Names and values are
 * laid out in names_ and values_, and token_ only points into them until SendToken has fed or
 * queued it. While the reader is suspended, or older tokens still wait, SendToken copies the token
 * to queue_; MoreTextWanted drains the queue in order and then lets the run go on. A failure while
 * draining stays in failure_ for the next event to raise. Start must succeed before the first
 * event, since the events use reader_ untested.
 */
#include "core/xml/output/xslt_document_sink.h"

#include "core/base/status/raise.h"
#include "core/base/strings/uni_cstring.h"
#include "core/xml/output/xslt_xml_writer.h"
#include "core/xml/xml_char_classes.h"
#include "core/xml/xml_namespaces.h"
#include "core/xml/xml_token_writer.h"

namespace {

// The writers' output form over a text buffer, with line ends read as a
// parse reads them: no comment or instruction can hold a carriage return.
struct TextOutput {
  TextBuffer* text;
  // XML 1.1 also reads a carriage return and a next-line character as
  // one line end.
  bool v11 = false;
  // Set while a carriage return is held back, until the next character shows whether both make one
  // line end.
  bool after_cr = false;
  // Example: a, CR, LF, b gives a, LF, b, while CR, CR gives one LF at the second and another from
  // End(). Without End() a last carriage return would be lost.
  void AppendChar(uni_char c) {
    const bool was_cr = after_cr;
    after_cr = c == u'\r';
    if (was_cr && (c == u'\n' || (v11 && c == 0x85))) {
      text->AppendCharOrRaise(u'\n');
      return;
    }
    if (was_cr) text->AppendCharOrRaise(u'\n');
    if (!after_cr) text->AppendCharOrRaise(c);
  }
  // A carriage return at the end.
  void End() {
    if (after_cr) text->AppendCharOrRaise(u'\n');
    after_cr = false;
  }
  void Append(const uni_char* part, int32_t count) {
    for (int32_t i = 0; i < count; ++i) AppendChar(part[i]);
  }
  void AppendNarrowZ(const char* part) {
    // The cast keeps a byte of 0x80 or more from being widened as a negative number.
    for (; *part; ++part) AppendChar(static_cast<unsigned char>(*part));
  }
};

// What XML can hold of the text: others are left out, as the xml writer
// leaves them out.
// Answers how many units went in.
int32_t AppendXmlChars(TextBuffer* out, const uni_char* text) {
  const auto length = static_cast<int32_t>(UniStrLen(text));
  int32_t kept = 0;
  for (int32_t at = 0; at < length;) {
    const int32_t start = at;
    // The call moves at past the character, which may be a surrogate pair, so the units from start
    // to at are kept or left out together.
    if (!XmlIsChar10(XsltNextCodePoint(text, length, &at))) continue;
    out->AppendOrRaise(text + start, at - start);
    kept += at - start;
  }
  return kept;
}

}  // namespace

XsltDocumentRun::~XsltDocumentRun() = default;

XsltDocumentSink::XsltDocumentSink(const XsltOutputStylesheet* sheet, MessageRouter* router,
                                   const XmlReaderOptions* options, XsltDocumentRun* run) noexcept
    : XsltXmlSinkBase(sheet), router_(router), options_(options), run_(run) {
  text_.SetDoublingGrowth(true);
}

XsltDocumentSink::~XsltDocumentSink() = default;

// The sink registers itself as the reader's observer, which is how MoreTextWanted gets called.
Status XsltDocumentSink::Start(const XmlUrl& url, XmlTokenSink* handler, const XmlReaderServices& services) noexcept {
  RETURN_IF_ERROR(XmlReader::Make(&reader_, this, router_, handler, url, services));
  if (options_) reader_->SetOptions(*options_);
  return STATUS_OK;
}

void XsltDocumentSink::MoreTextWanted(XmlReader*, XmlInputSource*) {
  Drain();
  // If the handler pauses again partway through the queue, the rest stays there and the run stays
  // stopped until the next call.
  if (run_ && queue_.GetCount() == 0) run_->ContinueOutput();
}

// Copies all that the token points to, because names_, values_ and text_ are reused by later
// events. For XML_TOKEN_NONE the source text is copied instead, and token_ is not looked at.
void XsltDocumentSink::Queue(XmlTokenKind kind, const uni_char* source, int32_t length) {
  Own<QueuedToken> queued = MakeOwn<QueuedToken>();
  if (!queued) RaiseNoMemory();
  queued->kind = kind;
  if (kind == XML_TOKEN_NONE) {
    RaiseIfError(queued->data.Set(source, length));
  } else {
    TextBuffer name;
    // The name is kept as one qualified text, the form FeedQueued needs to set it again.
    XmlTokenWriter::WriteName(&name, token_.Name());
    RaiseIfError(queued->name.Set(name.CStr()));
    const bool with_data =
        kind == XML_TOKEN_TEXT || kind == XML_TOKEN_CDATA || kind == XML_TOKEN_COMMENT || kind == XML_TOKEN_PI;
    if (with_data && token_.Data()) RaiseIfError(queued->data.Set(token_.Data(), token_.DataLength()));
    for (int32_t i = 0; i < token_.AttributeCount(); ++i) {
      const XmlTokenAttribute* attribute = token_.Attribute(i);
      Own<QueuedToken::Attribute> kept = MakeOwn<QueuedToken::Attribute>();
      if (!kept) RaiseNoMemory();
      name.Clear();
      XmlTokenWriter::WriteName(&name, attribute->name);
      RaiseIfError(kept->name.Set(name.CStr()));
      RaiseIfError(kept->value.Set(attribute->value ? attribute->value : u"", attribute->value_length));
      RaiseIfError(queued->attributes.Add(std::move(kept)));
    }
  }
  RaiseIfError(queue_.Add(std::move(queued)));
}

void XsltDocumentSink::FeedQueued(const QueuedToken& queued) {
  if (queued.kind == XML_TOKEN_NONE) {
    int32_t consumed = 0;
    RaiseIfError(reader_->Feed(queued.data.CStr(), queued.data.Length(), true, &consumed));
    // Source text must be taken whole, as in Characters: a rest left by the reader is an error.
    if (consumed < queued.data.Length()) RaiseFailure(STATUS_ERROR);
  } else {
    names_.Clear();
    names_.AppendOrRaise(u"", 0);
    names_.AppendOrRaise(queued.name.CStr());
    // All names are appended before any pointer is taken, since growing the buffer may move it.
    for (const QueuedToken::Attribute* attribute : queued.attributes) names_.AppendOrRaise(attribute->name.CStr());
    const uni_char* at = names_.CStr();
    token_.Name().SetFromQualifiedName(at, queued.name.Length());
    at += queued.name.Length();
    for (const QueuedToken::Attribute* attribute : queued.attributes) {
      XmlTokenAttribute* added = token_.AddAttribute();
      added->name.SetFromQualifiedName(at, attribute->name.Length());
      at += attribute->name.Length();
      // The value points into the queued token itself, which Drain keeps alive until this method
      // returns.
      added->value = attribute->value.CStr();
      added->value_length = attribute->value.Length();
      added->flags = XmlTokenAttribute::FLAG_SPECIFIED;
    }
    token_.SetData(queued.data.CStr(), queued.data.Length());
    // The content of these two kinds is not copied to the queue; it stays in info_ until they are
    // fed.
    if (queued.kind == XML_TOKEN_XML_DECL || queued.kind == XML_TOKEN_DOCTYPE) token_.SetDeclInfo(&info_);
    token_.SetKind(queued.kind);
    const Status status = reader_->FeedToken(token_);
    // Cleared before the status is raised, so that no pointer into the queued token outlives it on
    // failure.
    ClearToken();
    RaiseIfError(status);
  }
  if (reader_->IsOutOfMemory()) RaiseNoMemory();
  if (reader_->IsFailed()) RaiseFailure(STATUS_ERROR);
}

void XsltDocumentSink::Drain() noexcept {
  // The suspension is tested before each token, because feeding one may pause the handler again.
  while (failure_ == STATUS_OK && queue_.GetCount() > 0 && !reader_->IsSuspended()) {
    Own<QueuedToken> next = queue_.Take(0);
    // This method may not raise, so the frame turns a raise into a status, which also ends the
    // loop.
    failure_ = RecoveryFrame::Run([&] { FeedQueued(*next); });
  }
}

void XsltDocumentSink::ParseFinished(XmlReader*) {}

bool XsltDocumentSink::AllowRedirect(XmlReader*, MessageParam) { return false; }

void XsltDocumentSink::CheckReader() {
  RaiseIfError(failure_);
  // Memory is tested before general failure, so that running out of it is raised as such and not
  // as STATUS_ERROR.
  if (reader_->IsOutOfMemory()) RaiseNoMemory();
  if (reader_->IsFailed()) RaiseFailure(STATUS_ERROR);
  // The token that caused the pause has been taken already; the run is asked to stop, and what its
  // current instruction still sends goes to the queue.
  if (reader_->IsSuspended() && run_) run_->SuspendOutput();
}

void XsltDocumentSink::ClearToken() noexcept {
  token_.Reset();
  // The data pointed into a buffer of the event just sent.
  token_.SetData(nullptr, 0);
  token_.SetDeclInfo(nullptr);
}

void XsltDocumentSink::SendToken(XmlTokenKind kind) {
  RaiseIfError(failure_);
  // A reader that has resumed is not enough: while older tokens wait, a token fed directly would
  // overtake them.
  if (reader_->IsSuspended() || queue_.GetCount() > 0) {
    // Queue can run out of memory halfway, and token_ must not keep its pointers then either.
    auto reset = OnRaise([this] { ClearToken(); });
    Queue(kind, nullptr, 0);
    ClearToken();
    return;
  }
  token_.SetKind(kind);
  const Status status = reader_->FeedToken(token_);
  ClearToken();
  RaiseIfError(status);
  CheckReader();
}

void XsltDocumentSink::FlushText() {
  if (text_.Length() == 0) return;
  token_.SetData(text_.CStr(), text_.Length());
  // The text stays in the buffer until the reader has it.
  auto clear = OnRaise([this] { text_.Clear(); });
  // The kind is chosen by the element open at this moment, so text has to be flushed before
  // another element opens or closes.
  SendToken(InCdataElement() ? XML_TOKEN_CDATA : XML_TOKEN_TEXT);
  text_.Clear();
}

bool XsltDocumentSink::Characters(const uni_char* text, bool disable_output_escaping) {
  Flush(FLUSH_CONTENT);
  if (!text) return true;
  // Escaped text is only gathered here; it reaches the reader with the next flush.
  if (!disable_output_escaping) {
    (void)AppendXmlChars(&text_, text);
    return true;
  }
  // Text gathered earlier stands before this source in the result, so it has to go first.
  FlushText();
  const auto length = static_cast<int32_t>(UniStrLen(text));
  RaiseIfError(failure_);
  if (reader_->IsSuspended() || queue_.GetCount() > 0) {
    Queue(XML_TOKEN_NONE, text, length);
    return true;
  }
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
  TextBuffer safe;
  safe.AppendOrRaise(u"", 0);
  TextOutput out{&safe, IsVersion11(), false};
  XsltWriteCommentText(&out, text, IsVersion11());
  out.End();
  // The local buffer is long-lived enough: SendToken has fed or copied the data when it returns.
  token_.SetData(safe.CStr(), safe.Length());
  SendToken(XML_TOKEN_COMMENT);
}

void XsltDocumentSink::ProcessingInstruction(const uni_char* target, const uni_char* data) {
  Flush(FLUSH_CONTENT);
  FlushText();
  names_.Clear();
  names_.AppendOrRaise(target ? target : u"");
  token_.Name().SetFromQualifiedName(names_.CStr(), names_.Length());
  // As the other writers do, so that the data cannot end it early.
  TextBuffer safe;
  safe.AppendOrRaise(u"", 0);
  TextOutput out{&safe, IsVersion11(), false};
  XsltWritePiData(&out, data, false, IsVersion11());
  out.End();
  // White space after the target separates it from the data, as a parse
  // reads it.
  int32_t first = 0;
  const int version = IsVersion11() ? 1 : 0;
  while (first < safe.Length() && XmlIsWhitespaceOrLineEnd(version, safe.CStr()[first])) ++first;
  token_.SetData(safe.CStr() + first, safe.Length() - first);
  SendToken(XML_TOKEN_PI);
}

// The end token is queued like the others while the reader is suspended, so STATUS_OK does not
// mean that the document is complete. Failures are raised, not returned.
Status XsltDocumentSink::EndOfOutput() {
  FlushText();
  Flush(FLUSH_END_OF_OUTPUT);
  SendToken(XML_TOKEN_END);
  return STATUS_OK;
}

void XsltDocumentSink::WriteXmlDeclaration(XmlDeclInfo::Version version, XmlDeclInfo::Standalone standalone,
                                           const uni_char* encoding) {
  // The declaration is stored in info_, not in a local, because a queued token is fed from there
  // later.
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

// Prefix a and local name b give a:b; a null or empty prefix gives b alone. The measure step in
// WriteTag has to count exactly what is written here.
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
  // End tags carry no attributes, whatever the fixer still holds.
  const bool with_attributes = kind == TAG_START || kind == TAG_EMPTY;
  const int32_t count = with_attributes ? fixer.AttributeCount() : 0;
  names_.Clear();
  names_.AppendOrRaise(u"", 0);
  AppendQualified(&names_, name);
  for (int32_t i = 0; i < count; ++i) AppendQualified(&names_, fixer.Attribute(i).name);
  // The values one after another, likewise; the second pass measures
  // them again.
  values_.Clear();
  values_.AppendOrRaise(u"", 0);
  for (int32_t i = 0; i < count; ++i) {
    const uni_char* value = fixer.Attribute(i).value;
    (void)AppendXmlChars(&values_, value ? value : u"");
  }
  // Taken only now that all values are in, since an earlier append could have moved the buffer.
  const uni_char* value_at = values_.CStr();
  TextBuffer measure_only;
  const uni_char* at = names_.CStr();
  // Example: prefix xsl and local name if give 3 + 1 + 2 = 6 units. A wrong length would shift
  // this name and all names after it.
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
    measure_only.Clear();
    added->value = value_at;
    // The source length will not do, because characters XML cannot hold were left out: a, U+0001,
    // b takes two units in values_. The same filter is run again just to count them.
    added->value_length = AppendXmlChars(&measure_only, attribute.value ? attribute.value : u"");
    value_at += added->value_length;
    added->flags = XmlTokenAttribute::FLAG_SPECIFIED;
  }
  SendToken(kind == TAG_START ? XML_TOKEN_START_TAG : kind == TAG_END ? XML_TOKEN_END_TAG : XML_TOKEN_EMPTY_TAG);
}

void XsltDocumentSink::StartElement(const XmlPrefixedName& name) {
  // Text of the parent goes before the new element is open.
  FlushText();
  XsltXmlSinkBase::StartElement(name);
}
