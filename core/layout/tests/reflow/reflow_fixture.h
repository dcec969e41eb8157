// Boxes for the reflow tests: blocks of a given size and position linked
// to their elements, deleted before the elements go.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <new>
#include <vector>

#include "core/layout/boxes/block_boxes.h"
#include "core/layout/content/container_content.h"
#include "core/layout/factory/factory_services.h"
#include "core/layout/tests/cascade_double.h"
#include "core/layout/tests/layout_fixture.h"

namespace layout_test {

// A block content whose size a test sets.
class SizedContent : public BlockContent {
 public:
  void SetSize(int32_t width, int32_t height) noexcept {
    width_ = width;
    height_ = height;
  }
};

// The chain the child loop pushes: each element's node is the one the
// test gave it (null for any other, which aborts the pass); styles and
// containers come from the cascade double.
class NodeChain : public FactoryChain {
 public:
  explicit NodeChain(CascadeDouble* cascade) : cascade_(cascade) { FactoryChain::Install(this); }
  ~NodeChain() override { FactoryChain::Install(nullptr); }
  ComputedStyle* GetStyle(CascadeNode* node) override { return cascade_->GetStyle(node); }
  ContainerContent* GetContainer(CascadeNode* node) override {
    return cascade_->GetContainer(node);
  }
  CascadeNode* GetParentElementNode(CascadeNode*) override { return nullptr; }
  void Clear(CascadeNode*) override {}
  void ClearAfter(CascadeNode*) override {}
  CascadeNode* PushChild(CascadeNode*, LayoutContext*, MarkupNode* child) override {
    auto found = nodes.find(child);
    return found == nodes.end() ? nullptr : found->second;
  }
  TableContent* FindEnclosingTable(CascadeNode*) override { return nullptr; }

  std::map<MarkupNode*, CascadeNode*> nodes;

 private:
  CascadeDouble* cascade_;
};

class ReflowFixture : public LayoutFixture {
 protected:
  void TearDown() override {
    // Last made first: a box may head lists that others are entries of.
    while (!boxes_.empty()) {
      delete boxes_.back();
      boxes_.pop_back();
    }
    LayoutFixture::TearDown();
  }

  // A box of the class for a new element under parent, at (x, y) in its
  // container and of the size.
  template <class Box>
  Box* Make(MarkupNode* parent, int16_t x, int32_t y, int32_t width, int32_t height) {
    MarkupNode* element = Element(HTML_ELEMENT_DIV, parent);
    auto content = MakeOwn<SizedContent>();
    EXPECT_NE(content, nullptr);
    content->SetSize(width, height);
    Box* box = new (std::nothrow) Box(element, std::move(content));
    EXPECT_NE(box, nullptr);
    box->SetHorizontalPosition(x);
    box->SetVerticalPosition(y);
    element->SetLayoutBox(box);
    boxes_.push_back(box);
    return box;
  }

  // A float at (x, y) of the width and height with its margins; the outer
  // edge is the left float's right edge or the right float's left edge.
  FloatBox* Float(MarkupNode* parent, bool left, int16_t x, int32_t y, int32_t width,
                  int32_t height, uint32_t flags = 0, int16_t margin_top = 0,
                  int16_t margin_sum = 0) {
    FloatBox* box = Make<FloatBox>(parent, x, y, width, height);
    const int16_t edge = left ? static_cast<int16_t>(width) : 0;
    box->SetFloatFlags((left ? FloatBox::FLOAT_LEFT : 0u) | flags | static_cast<uint16_t>(edge));
    box->SetMargins(margin_top, margin_sum);
    return box;
  }

  // Deletes one box early.
  void Delete(LayoutNode* box) {
    for (auto it = boxes_.begin(); it != boxes_.end(); ++it) {
      if (*it != box) continue;
      boxes_.erase(it);
      delete box;
      return;
    }
  }

  std::vector<LayoutNode*> boxes_;
};

}  // namespace layout_test
