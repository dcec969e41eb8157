// XsltXmlWriter: the xml output method. Result events become XML text in
// an XsltOutputBuffer: markup characters escaped (and carriage returns,
// and tabs and line feeds of attribute values, as references, so that the
// text reads back as it was), text of cdata-section
// elements in CDATA sections, characters XML cannot hold left out, and
// comments and processing instructions kept from ending early. In
// HTML-compatible mode (the html writer's delegate for namespaced
// elements) an empty element is written as a start and an end tag. Core
// thread only.
#pragma once

#include <cstdint>

#include "core/base/strings/uni_cstring.h"
#include "core/xml/output/xslt_xml_sink_base.h"
#include "core/xml/xml_char_classes.h"

class XsltOutputBuffer;

class XsltXmlWriter : public XsltXmlSinkBase {
 public:
  // The buffer is not owned.
  XsltXmlWriter(const XsltOutputStylesheet* sheet, XsltOutputBuffer* buffer, bool html_compatible) noexcept;
  ~XsltXmlWriter() override;

  bool Characters(const uni_char* text, bool disable_output_escaping) override;
  void Comment(const uni_char* text) override;
  void ProcessingInstruction(const uni_char* target, const uni_char* data) override;
  Status EndOfOutput() override;

  void WriteXmlDeclaration(XmlDeclInfo::Version version, XmlDeclInfo::Standalone standalone,
                           const uni_char* encoding) override;
  void WriteDoctype(const uni_char* root_name, const uni_char* public_id, const uni_char* system_id) override;
  void WriteTag(int32_t kind, const XmlPrefixedName& name) override;

 private:
  void CloseCdata();
  void WriteEscaped(const uni_char* text, bool attribute);
  void WriteCdata(const uni_char* text);
  // Read back only from references: a carriage return, and in XML 1.1 the
  // restricted characters and the line ends it would turn into line feeds.
  bool NeedsReference(uint32_t c) const noexcept;
  void WriteReference(uint32_t c);

  XsltOutputBuffer* buffer_;
  bool html_compatible_;
  bool cdata_open_ = false;
  // How many "]" (at most 2) the text written last ended with, across text
  // events, so that no "]]>" forms in content or a CDATA section.
  int32_t brackets_ = 0;
};

// The code point at *at, moving past it; single units for lone
// surrogates.
inline uint32_t XsltNextCodePoint(const uni_char* text, int32_t length, int32_t* at) noexcept {
  const uni_char* p = text + *at;
  int remaining = length - *at;
  const uint32_t c = XmlReadCodePoint(&p, &remaining);
  *at = static_cast<int32_t>(p - text);
  return c;
}

// Comment text and processing-instruction data as markup can hold them:
// characters XML cannot hold left out; in a comment "--" becomes "- -" and
// a final "-" gets a space after it; in PI data "?>" becomes "? >", and
// with escape_gt every ">" becomes "&gt;" (the html method's PIs end at
// ">"). For XML 1.1 the characters it allows only as references are left
// out too. The output has AppendChar, Append (text, count) and
// AppendNarrowZ.
inline bool XsltKeepsInMarkup(uint32_t c, bool v11) noexcept {
  return XmlIsChar10(c) && !(v11 && XmlIsRestrictedChar(c));
}

template <class Output>
void XsltWriteCommentText(Output* out, const uni_char* text, bool v11) {
  if (!text) return;
  const auto length = static_cast<int32_t>(UniStrLen(text));
  bool last_dash = false;
  for (int32_t at = 0; at < length;) {
    const int32_t start = at;
    const uint32_t c = XsltNextCodePoint(text, length, &at);
    if (!XsltKeepsInMarkup(c, v11)) continue;
    if (c == u'-' && last_dash) out->AppendChar(u' ');
    out->Append(text + start, at - start);
    last_dash = c == u'-';
  }
  if (last_dash) out->AppendChar(u' ');
}

template <class Output>
void XsltWritePiData(Output* out, const uni_char* data, bool escape_gt, bool v11) {
  if (!data) return;
  const auto length = static_cast<int32_t>(UniStrLen(data));
  bool last_question = false;
  for (int32_t at = 0; at < length;) {
    const int32_t start = at;
    const uint32_t c = XsltNextCodePoint(data, length, &at);
    if (!XsltKeepsInMarkup(c, v11)) continue;
    if (c == u'>' && escape_gt) {
      out->AppendNarrowZ("&gt;");
    } else {
      if (c == u'>' && last_question) out->AppendChar(u' ');
      out->Append(data + start, at - start);
    }
    last_question = c == u'?';
  }
}
