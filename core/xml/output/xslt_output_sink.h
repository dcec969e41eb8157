// XsltOutputSink: where a running transformation hands its result, as a
// stream of events: element starts and ends, the namespace declarations in
// scope, attributes, text, comments, processing instructions and the end
// of output. Each writer (xml, html, text), the result tree and the
// document sink is one of these. Methods raise on failure (out of memory
// raises STATUS_NO_MEMORY); call them inside a RecoveryFrame. Core thread
// only.
#pragma once

#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"

class XmlNsBinding;
class XmlPrefixedName;

class XsltOutputSink {
 public:
  XsltOutputSink() noexcept = default;
  XsltOutputSink(const XsltOutputSink&) = delete;
  XsltOutputSink& operator=(const XsltOutputSink&) = delete;
  virtual ~XsltOutputSink();

  virtual void StartElement(const XmlPrefixedName& name) = 0;
  // The declarations in scope at a literal result element of the sheet
  // (the element is the sheet's own, opaque here). Only the xml sink base
  // acts on it.
  virtual void DeclareNamespaces(const void* sheet_element, XmlNsBinding* chain, bool apply_exclusions);
  // The flags come from the tree for copied attributes; generated ones
  // pass false and true.
  virtual void AddAttribute(const XmlPrefixedName& name, const uni_char* value, bool is_id, bool specified) = 0;
  // True when the sink took the text; a null text is nothing.
  virtual bool Characters(const uni_char* text, bool disable_output_escaping) = 0;
  virtual void Comment(const uni_char* text) = 0;
  virtual void ProcessingInstruction(const uni_char* target, const uni_char* data) = 0;
  virtual void EndElement(const XmlPrefixedName& name) = 0;
  // The status of the output once everything went out; failures raise.
  [[nodiscard]] virtual Status EndOfOutput() = 0;
};
