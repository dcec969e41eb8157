// The page document's restyling side for tests: interactive elements, form
// states and box styles as set, and a record of what it was asked.
#pragma once

#include <map>
#include <vector>

#include "core/doctree/layout/restyle_host.h"

namespace doctree_test {

// Pointers set by the test are compared and used as map keys but never followed, so the elements
// stay the test's own. Vectors keep the calls in order, repeats included.
class RestyleHostDouble final : public RestyleHost {
 public:
  struct Repaint {
    int32_t x, y, width, height;
  };

  MarkupNode* HoveredElement() override { return hovered; }
  MarkupNode* PressedElement() override { return pressed; }
  MarkupNode* FocusedElement() override { return focused; }
  MarkupNode* HighlightedElement() override { return highlighted; }
  bool HasPrefocusMark(MarkupNode* element) override { return element == prefocus_marked; }
  int32_t MaxDynamicReach() override { return reach; }
  // An element without an entry gets false and its states are left unwritten. An entry of 0 is
  // different: it gives true with no states set.
  bool ComputeFormStates(MarkupNode* element, uint32_t* states) override {
    const auto it = form_states.find(element);
    if (it == form_states.end()) return false;
    *states = it->second;
    return true;
  }
  // Asking about an unknown element answers 0 and also adds that 0 to stored_states, so the map's
  // size counts elements asked about as well as stored.
  uint32_t StoredFormStates(MarkupNode* element) override { return stored_states[element]; }
  void StoreFormStates(MarkupNode* element, uint32_t states) override {
    stored_states[element] = states;
  }
  bool BodyHasActiveLinkColor() override { return alink; }
  int32_t ApplyElementStyle(MarkupNode* element) override {
    // The element is recorded before the answer is chosen, so a failing call shows up in styled
    // too.
    styled.push_back(element);
    const auto it = style_flags.find(element);
    // A negative style_answer wins over the element's own flags. Zero or a positive value has no
    // effect: the flags in style_flags are used, or 0 without an entry.
    if (style_answer < 0) return style_answer;
    return it == style_flags.end() ? 0 : it->second;
  }
  bool MapsAttributeToStyle(const MarkupNode*, int32_t) override { return maps_to_style; }
  bool IsOutOfMemory() override { return out_of_memory; }
  void MarkObjectForUpdate(MarkupNode* element) override { objects_updated.push_back(element); }
  // Every element gets the same rectangle. Its four edges all differ, so mixing two of them up
  // changes the repaint that is recorded.
  bool GetBorderRect(MarkupNode*, int32_t* left, int32_t* top, int32_t* right,
                     int32_t* bottom) override {
    *left = 10;
    *top = 20;
    *right = 59;
    *bottom = 29;
    return true;
  }
  void Invalidate(int32_t x, int32_t y, int32_t width, int32_t height) override {
    repaints.push_back({x, y, width, height});
  }
  BoxStyle GetBoxStyle(MarkupNode* element) override {
    const auto it = box_styles.find(element);
    return it == box_styles.end() ? BoxStyle{} : it->second;
  }
  Status UpdateCanvas(MarkupNode* element) override {
    canvas_from.push_back(element);
    return STATUS_OK;
  }
  MarkupNode* BodyElement() override { return body; }
  bool IsXmlDocument() override { return xml; }
  void SvgStyleRecomputed(MarkupNode*) override {}

  MarkupNode *hovered = nullptr, *pressed = nullptr, *focused = nullptr, *highlighted = nullptr;
  MarkupNode *prefocus_marked = nullptr, *body = nullptr;
  int32_t reach = 0;
  bool alink = false, maps_to_style = false, out_of_memory = false, xml = false;
  int32_t style_answer = 0;
  std::map<MarkupNode*, uint32_t> form_states, stored_states;
  std::map<MarkupNode*, int32_t> style_flags;
  std::map<MarkupNode*, BoxStyle> box_styles;
  std::vector<MarkupNode*> styled, objects_updated, canvas_from;
  std::vector<Repaint> repaints;
};

}  // namespace doctree_test
