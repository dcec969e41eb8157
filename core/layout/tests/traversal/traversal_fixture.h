// Box trees for the traversal tests: block boxes placed in their parents'
// content lists, styles looked up by element (the walk pushes its own
// cascade nodes), and a visitor that logs the boxes it enters.
#pragma once

#include <map>
#include <string>

#include "core/layout/boxes/box_records.h"
#include "core/layout/boxes/layout_cascade.h"
#include "core/layout/tests/layout_doubles.h"
#include "core/layout/tests/paint/paint_fixture.h"
#include "core/layout/traversal/box_traversal.h"

namespace layout_test {

// The style of a node is the style of its element.
class ElementCascade : public LayoutCascade {
 public:
  ElementCascade() { LayoutCascade::Install(this); }
  ~ElementCascade() override { LayoutCascade::Install(nullptr); }
  ComputedStyle* GetStyle(CascadeNode* node) override {
    auto found = styles.find(node ? node->Element() : nullptr);
    return found == styles.end() ? &root_style : found->second;
  }
  ComputedStyle* EnsureOwnStyle(CascadeNode* node) override { return GetStyle(node); }
  bool DependsOnMeasuringContainer(CascadeNode*) override { return false; }
  ContainerContent* GetContainer(CascadeNode*) override { return nullptr; }

  std::map<MarkupNode*, ComputedStyle*> styles;
  ComputedStyle root_style;
};

class TraversalFixture : public PaintFixture {
 protected:
  // A box of the class for a new element under the parent's element, at
  // (x, y) in the parent's content; the root when there is no parent.
  template <class Box>
  Box* Child(LayoutBox* parent, const char* name, int32_t x, int32_t y, int32_t width,
             int32_t height) {
    MarkupNode* element = Element(HTML_ELEMENT_DIV, parent ? parent->GetElement() : nullptr);
    Box* box = MakeBox<Box>(element, width, height, static_cast<int16_t>(x));
    box->SetVerticalPosition(y);
    if (parent) {
      static_cast<BlockItem*>(box)->AppendTo(
          &static_cast<ContainerContent*>(parent->GetContent())->Items());
    }
    names[box] = name;
    ComputedStyle& style = styles_.emplace_back();
    style.Reset(nullptr, nullptr, false);
    style.backgroundColor = ComputedStyle::NO_COLOR;
    style.backgroundImage = 0;
    style.backgroundFlags = 0;
    for (int16_t* width : {&style.borderTopWidth, &style.borderLeftWidth, &style.borderRightWidth,
                           &style.borderBottomWidth}) {
      *width = 0;
    }
    cascade.styles[element] = &style;
    return box;
  }
  // Puts a box with a layer of its own in the stacking list of another.
  void Stack(LayoutBox* head, LayoutBox* layer, int32_t z) {
    layer->GetListEntry()->SetZ(z);
    head->GetStackingContext()->Insert(layer->GetListEntry());
  }
  ComputedStyle& StyleOf(LayoutBox* box) { return *cascade.styles[box->GetElement()]; }

  ElementCascade cascade;
  std::map<const LayoutBox*, std::string> names;
};

// Logs each box entered as its name, the walk state and the translation.
class OrderTraversal : public BoxTraversal {
 public:
  explicit OrderTraversal(const std::map<const LayoutBox*, std::string>* names)
      : BoxTraversal(nullptr), names(names) {}
  int32_t GetTranslationX() noexcept override { return x; }
  int32_t GetTranslationY() noexcept override { return y; }
  void Translate(int32_t dx, int32_t dy) noexcept override {
    x += dx;
    y += dy;
  }
  bool EnterBox(CascadeNode* parent, CascadeNode** child, LayoutBox* box,
                TraversalScratch* scratch) noexcept override {
    auto found = names->find(box);
    log += (log.empty() ? "" : " ") + (found == names->end() ? std::string("?") : found->second) +
           std::to_string(state) + "@" + std::to_string(x) + "," + std::to_string(y);
    return BoxTraversal::EnterBox(parent, child, box, scratch);
  }
  bool IgnoresPaintOrder() noexcept override { return ignore_order; }

  const std::map<const LayoutBox*, std::string>* names;
  int32_t x = 0;
  int32_t y = 0;
  bool ignore_order = false;
  std::string log;
};

}  // namespace layout_test
