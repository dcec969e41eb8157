// What a page asks of the layout of its tree: the tree laid out again from
// the root (reason set: the root's properties and structure are rebuilt),
// styled again for a new rendering mode, and the blinking text repainted. Layout implements it;
// not owned by the page.
#pragma once

#include <cstdint>

#include "core/base/status/status.h"

class DocumentStyleSource;
class MarkupNode;
class PageDocumentView;

class PageTreeLayout {
 public:
  virtual ~PageTreeLayout();
  virtual Status ReflowTree(MarkupNode* root, bool reason, bool layout) = 0;
  // The rendering mode changed: a root that has a box is styled again; the
  // flags say which of its settings changed (text sizes "mds", whether
  // images stay, "ttt").
  virtual void RestyleForLayoutMode(MarkupNode* root, bool text_sizes_changed, bool images_kept,
                                    bool ttt_changed) = 0;
  // The root's boxes are flagged for reflow.
  virtual void MarkRootForReflow(MarkupNode* root) = 0;
  // Invalidates the blinking text inside the rectangle.
  virtual void InvalidateBlinkingText(MarkupNode* root, int32_t x, int32_t y, int32_t width,
                                      int32_t height) = 0;
  // What the tree tells the layout as it changes: the markup document
  // takes it as its view. Null: nothing listens.
  virtual PageDocumentView* TreeView() noexcept { return nullptr; }
  // What the layout holds of the tree (boxes, the sheets of its style
  // elements) goes while the tree is still there.
  virtual void ReleaseTree() noexcept {}
  // The tree's sheets changed (a linked sheet arrived or one left): they
  // are collected again and every element styled anew at the next pass.
  virtual void StyleSheetsChanged() noexcept {}
  // The element's image arrived after its box was made: a box that had no
  // size for it is laid out again at the next pass.
  virtual void ImageLoaded(MarkupNode*) noexcept {}
  // What the page's document reads of its body's computed style; null:
  // it keeps none.
  virtual DocumentStyleSource* StyleSource() noexcept { return nullptr; }
  // The colour value the page's canvas is filled with (from the html
  // element, else the body), -1 while the page sets none.
  virtual int32_t CanvasBackgroundColor() const noexcept { return -1; }
  // The page is shown: every box content of the tree, in tree order, is
  // told so. STATUS_NO_MEMORY.
  virtual Status ActivateContents(MarkupNode*) { return STATUS_OK; }
};
