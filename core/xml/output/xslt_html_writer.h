// XsltHtmlWriter: the html output method. Result events become HTML text
// in an XsltOutputBuffer: a "<!DOCTYPE HTML" line before the first element
// when the sheet asks for one, HTML element names in upper case, boolean
// attributes minimized, non-ASCII characters of URI attributes
// percent-escaped as UTF-8, void elements without end tags and script and
// style content unescaped. Elements in a namespace go to an xml writer in
// HTML-compatible mode over the same buffer. Comments and processing
// instructions are kept from ending early (a PI ends at ">" here). Core
// thread only; methods raise as the sink interface says.
#pragma once

#include <cstdint>

#include "core/base/containers/ptr_vector.h"
#include "core/base/memory/own.h"
#include "core/base/strings/uni_string.h"
#include "core/xml/output/xslt_output_sink.h"

class XsltOutputBuffer;
class XsltOutputStylesheet;
struct XsltOutputSettings;
class XsltXmlWriter;

// Which names without a namespace are HTML element names: the markup
// layer's tag table answers it (case-insensitively), filled from above.
class XsltHtmlElementNames {
 public:
  virtual ~XsltHtmlElementNames();
  virtual bool IsHtmlElementName(const uni_char* local) const noexcept = 0;
};

class XsltHtmlWriter : public XsltOutputSink {
 public:
  // Not owned; the sheet may be null (no doctype then).
  XsltHtmlWriter(const XsltOutputStylesheet* sheet, const XsltHtmlElementNames* names,
                 XsltOutputBuffer* buffer) noexcept;
  ~XsltHtmlWriter() override;

  void StartElement(const XmlPrefixedName& name) override;
  void AddAttribute(const XmlPrefixedName& name, const uni_char* value, bool is_id, bool specified) override;
  bool Characters(const uni_char* text, bool disable_output_escaping) override;
  void Comment(const uni_char* text) override;
  void ProcessingInstruction(const uni_char* target, const uni_char* data) override;
  void EndElement(const XmlPrefixedName& name) override;
  Status EndOfOutput() override;

 private:
  struct PendingAttribute {
    UniString name;
    UniString value;
  };

  // Writes what is pending; true when that was a void element.
  bool FlushStartTag(bool as_end);
  void WriteDoctype();
  XsltXmlWriter* Delegate();
  void WriteEscaped(const uni_char* text, bool attribute, bool uri);

  const XsltOutputSettings* settings_;
  const XsltHtmlElementNames* names_;
  XsltOutputBuffer* buffer_;
  UniString pending_name_;
  bool start_tag_pending_ = false;
  bool delegate_pending_ = false;
  bool doctype_pending_ = true;
  int32_t raw_text_depth_ = 0;
  // The first pending_count_ are the start tag's; the rest wait for reuse.
  OwningPtrVector<PendingAttribute> attributes_;
  int32_t pending_count_ = 0;
  Own<XsltXmlWriter> delegate_;
};
