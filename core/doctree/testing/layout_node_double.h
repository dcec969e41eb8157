// A layout node for tree tests: it lays out as done and names the element
// it is given (none by default); tests override the queries they ask.
#pragma once

#include "core/doctree/hooks/layout_node.h"

class LayoutNodeDouble : public LayoutNode {
 public:
  explicit LayoutNodeDouble(MarkupNode* element = nullptr) noexcept : element_(element) {}

  int32_t Layout(CascadeNode*, LayoutContext*, MarkupNode*, int32_t) noexcept override {
    return LAYOUT_CONTINUE;
  }
  MarkupNode* GetElement() const noexcept override { return element_; }

 private:
  MarkupNode* element_;
};
