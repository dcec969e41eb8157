// XsltTextWriter: the text output method. Only text reaches the buffer,
// unchanged; every other event is dropped. Core thread only.
#pragma once

#include "core/xml/output/xslt_output_sink.h"

class XsltOutputBuffer;

class XsltTextWriter : public XsltOutputSink {
 public:
  // The buffer is not owned.
  explicit XsltTextWriter(XsltOutputBuffer* buffer) noexcept : buffer_(buffer) {}
  ~XsltTextWriter() override;

  void StartElement(const XmlPrefixedName&) override {}
  void AddAttribute(const XmlPrefixedName&, const uni_char*, bool, bool) override {}
  bool Characters(const uni_char* text, bool disable_output_escaping) override;
  void Comment(const uni_char*) override {}
  void ProcessingInstruction(const uni_char*, const uni_char*) override {}
  void EndElement(const XmlPrefixedName&) override {}
  Status EndOfOutput() override;

 private:
  XsltOutputBuffer* buffer_;
};
