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

#include "core/xml/output/xslt_xml_sink_base.h"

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

  XsltOutputBuffer* buffer_;
  bool html_compatible_;
  bool cdata_open_ = false;
  // How many "]" (at most 2) the text written last ended with, across text
  // events, so that no "]]>" forms in content or a CDATA section.
  int32_t brackets_ = 0;
};

// Comment text and processing-instruction data as markup can hold them:
// characters XML cannot hold left out; in a comment "--" becomes "- -" and
// a final "-" gets a space after it; in PI data "?>" becomes "? >", and
// with escape_gt every ">" becomes "&gt;" (the html method's PIs end at
// ">").
void XsltWriteCommentText(XsltOutputBuffer* buffer, const uni_char* text);
void XsltWritePiData(XsltOutputBuffer* buffer, const uni_char* data, bool escape_gt);
