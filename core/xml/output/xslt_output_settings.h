// XsltOutputSettings: the xsl:output values as the writers read them, and
// XsltOutputStylesheet: what the writers ask of the compiled style sheet
// that owns them. The sheet lives above this library and fills the
// interface.
#pragma once

#include <cstdint>

#include "core/base/strings/uni_char.h"

class XmlNsName;

struct XsltOutputSettings {
  // Not owned; null when the sheet gives none.
  const uni_char* version = nullptr;
  const uni_char* encoding = nullptr;
  bool omit_xml_declaration = false;
  // 0 absent, 1 yes, any other no.
  int32_t standalone = 0;
  const uni_char* doctype_public = nullptr;
  const uni_char* doctype_system = nullptr;
};

class XsltOutputStylesheet {
 public:
  virtual ~XsltOutputStylesheet();
  // Null when the sheet has no output settings.
  virtual const XsltOutputSettings* OutputSettings() const noexcept = 0;
  // Whether cdata-section-elements lists the name.
  virtual bool IsCdataElement(const XmlNsName& name) const noexcept = 0;
  // The XSLT namespace, or a URI that exclude-result-prefixes names up the
  // sheet element's ancestors.
  virtual bool IsExcludedNamespace(const void* sheet_element, const uni_char* uri) const noexcept = 0;
  // An extension-element namespace up the sheet element's ancestors.
  virtual bool IsExtensionNamespace(const void* sheet_element, const uni_char* uri) const noexcept = 0;
};
