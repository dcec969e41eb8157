// PageStyleSheetHooks: what the page document answers to the tree's style
// sheet hooks (ElementHooksHost's AddStyleSheet, RemoveSheetOfElement and
// NotePresentationalChange), over the document's sheet set. The page
// document forwards those three calls here. Core thread only.
#pragma once

#include <cstdint>

class DocStyleSheetSet;
class MarkupNode;

class PageStyleSheetHooks {
 public:
  // Not owned.
  explicit PageStyleSheetHooks(DocStyleSheetSet* set) noexcept : set_(set) {}

  // The sheet the element holds joins the set, disabled as asked: 0, or
  // -1 when the element holds none.
  int32_t AddStyleSheet(MarkupNode* element, bool disabled) noexcept;
  bool RemoveSheetOfElement(MarkupNode* element) noexcept;
  // Presentational attributes are read afresh each time an element is
  // styled, so a change matters for any HTML element.
  bool NotePresentationalChange(MarkupNode* element) noexcept;

 private:
  DocStyleSheetSet* set_;
};
