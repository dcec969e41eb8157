// The area of an image map under a point. Walks follow the tree's links in
// document order, so a deep map costs no stack.
#include "core/doctree/attributes/attr_entry.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/xml/xml_ns_registry.h"

namespace {

constexpr int32_t SHAPE_DEFAULT = 0;
constexpr int32_t SHAPE_RECT = 1;

bool IsAnchorOrArea(const MarkupNode* node) noexcept {
  return node->IsType(HTML_ELEMENT_A, XML_NS_TYPE_HTML) || node->IsType(HTML_ELEMENT_AREA, XML_NS_TYPE_HTML);
}

}  // namespace

MarkupNode* MarkupNode::FindAreaInMap(int32_t x, int32_t y, const MarkupNode* image,
                                      MarkupNode** default_area, const MarkupDocState* state) noexcept {
  const MarkupNode* end = NextAfterSubtreeNonGenerated();
  for (MarkupNode* node = this; node && node != end; node = node->NextNonGenerated()) {
    if (!IsAnchorOrArea(node)) continue;
    const auto shape = static_cast<int32_t>(
        node->GetAttribute(HTML_ATTRIBUTE_SHAPE, ATTR_NUMBER, SHAPE_RECT, XML_NS_INDEX_HTML, false));
    if (shape == SHAPE_DEFAULT) {
      if (default_area && !*default_area) *default_area = node;
      continue;
    }
    if (node->AreaContainsPoint(x, y, image, nullptr, state)) return node;
  }
  return nullptr;
}
