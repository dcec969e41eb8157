/*
 * Builds the summary of one node kind and tests nodes against a summary. Attributes and namespace
 * nodes are decided by the flags alone, other nodes by the list of tests, where one match is
 * enough.
 */
#include "core/xslt/xpath/xpath_kind_test.h"

#include "core/xml/views/xml_tree_view.h"
#include "core/xslt/xpath/xpath_axis_step.h"
#include "core/xslt/xpath/xpath_node_ref.h"

XPathKindTest::~XPathKindTest() = default;

Status XPathKindTest::MakeBuiltIn(Own<XPathKindTest>* out, int32_t kind_index) noexcept {
  // Built in a local, so *out stays untouched when an allocation fails.
  Own<XPathKindTest> made = MakeOwn<XPathKindTest>();
  if (!made) return STATUS_NO_MEMORY;
  switch (kind_index) {
    case 0:
      made->flags = UPWARD;
      break;
    case 3:
      made->flags = ATTRIBUTES;
      break;
    case 4:
      made->flags = NAMESPACES;
      break;
    default: {
      made->flags = ELEMENT_LIKE;
      made->tests = MakeOwnArray<Test>(1);
      if (!made->tests) return STATUS_NO_MEMORY;
      made->tests[0].kind = XPathKindOfTreeNode(XPathKindIndexToTreeType(kind_index));
      made->test_count = 1;
      const char* text = kind_index == 2 ? "text()" : kind_index == 6 ? "comment()" : nullptr;
      if (text) RETURN_IF_ERROR(made->source.SetFrom8(text));
      break;
    }
  }
  *out = std::move(made);
  return STATUS_OK;
}

bool XPathKindTest::Matches(const XPathNodeRef* node) const noexcept {
  const XPathNodeItem& item = node->Item();
  if (item.Kind() == XPATH_NODE_ATTRIBUTE) return (flags & ATTRIBUTES) != 0;
  if (item.Kind() == XPATH_NODE_NAMESPACE) return (flags & NAMESPACES) != 0;
  // A summary without tests accepts every node that is neither an attribute nor a namespace node.
  if (!test_count) return true;
  for (int32_t i = 0; i < test_count; ++i) {
    const Test& test = tests[i];
    // The kind is a bit mask, so one test can cover several kinds; the name is fetched only once
    // the kind fits.
    if (!(test.kind & item.Kind())) continue;
    if (!test.has_name) return true;
    XmlNsName name;
    item.GetExpandedName(&name);
    if (XPathNameMatches(item.Tree(), test.name, name)) return true;
  }
  return false;
}
