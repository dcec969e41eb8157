// XPathKindTest: a summary of which nodes something can select, for asking
// a pattern ahead of time whether it can match them (XPathPattern::Analyze):
// element-like nodes (with the kinds and names of its tests), nodes reached
// upwards other than the root, attributes, namespace nodes. Core thread only.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_string.h"
#include "core/xml/xml_names.h"

class XPathNodeRef;

class XPathKindTest {
 public:
  static constexpr uint32_t ELEMENT_LIKE = 1;
  static constexpr uint32_t UPWARD = 2;
  static constexpr uint32_t ATTRIBUTES = 4;
  static constexpr uint32_t NAMESPACES = 8;

  // One node test: kind bits of XPathNodeKind and, for elements, a name.
  struct Test {
    uint32_t kind = 0;
    bool has_name = false;
    XmlNsName name;
  };

  // The nodes of one public kind index (0 root ... 7 document type);
  // 0 or -2.
  [[nodiscard]] static Status MakeBuiltIn(Own<XPathKindTest>* out, int32_t kind_index) noexcept;
  ~XPathKindTest();

  bool Matches(const XPathNodeRef* node) const noexcept;

  uint32_t flags = ELEMENT_LIKE | UPWARD | ATTRIBUTES | NAMESPACES;
  Own<Test[]> tests;
  int32_t test_count = 0;
  UniString source;
};
