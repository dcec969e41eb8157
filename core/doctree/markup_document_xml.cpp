/*
 * Puts the XML reader behind the document parser interface: the maker builds a reader around its
 * handler, the parser passes text to it until it finishes, and the reader's error text can be
 * written out as an HTML page.
 */
#include "core/doctree/markup_document_xml.h"

#include "core/base/strings/text_buffer.h"

Status XmlReaderDocumentParser::Parse(const uni_char* text, int32_t length, bool more, int32_t* consumed) {
  *consumed = 0;
  // Text after the end counts as fully consumed, so a caller looping until its input is used up
  // does not stall.
  if (reader_->IsFinished()) {
    *consumed = length;
    return STATUS_OK;
  }
  return reader_->Feed(text, length, more, consumed);
}

Status XmlReaderDocumentParser::WriteErrorPage(TextBuffer* out) {
  const uni_char* message = nullptr;
  const uni_char* base = nullptr;
  const uni_char* anchor = nullptr;
  const int32_t length = reader_->GetErrorText(&message, &base, &anchor);
  RETURN_IF_ERROR(out->Append(u"<h1>XML parsing failed</h1><p>"));
  // The message is text, whatever it holds.
  for (int32_t i = 0; message && i < length; ++i) {
    const uni_char c = message[i];
    // A closing angle bracket may stay, since no raw opening one precedes it.
    RETURN_IF_ERROR(c == '<' ? out->Append(u"&lt;") : c == '&' ? out->Append(u"&amp;") : out->AppendChar(c));
  }
  return out->Append(u"</p>");
}

Status XmlReaderParserMaker::Make(const UrlHandle& /*url*/, MarkupNode* /*root*/, Own<XmlDocumentParser>* out) {
  Own<XmlReader> reader;
  RETURN_IF_ERROR(XmlReader::Make(&reader, nullptr, nullptr, handler_, XmlUrl(), XmlReaderServices()));
  *out = MakeOwn<XmlReaderDocumentParser>(std::move(reader));
  return *out ? STATUS_OK : STATUS_NO_MEMORY;
}
