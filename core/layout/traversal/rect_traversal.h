// RectTraversal: the base of every visual visitor, which walks only what
// meets a document rectangle (inclusive edges) and, during a walk aimed at
// a target, only the boxes on the way to it. ViewRectTraversal keeps its
// translation in the document's view, so that what it draws lands in
// place.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/layout/traversal/box_traversal.h"

class BoxPaintView;
class TableRowBox;
struct BoxRect;

class RectTraversal : public BoxTraversal {
 public:
  RectTraversal(LayoutPageDocument* document, const TraversalRect& rect) noexcept
      : BoxTraversal(document),
        left(rect.left),
        top(rect.top),
        right(rect.right),
        bottom(rect.bottom) {}

  void LeaveTarget(int32_t reason, LayoutBox* box) noexcept override;
  bool EnterBox(CascadeNode* parent, CascadeNode** child, LayoutBox* box,
                TraversalScratch* scratch) noexcept override;
  void LeaveBox(CascadeNode* child, LayoutBox* box, TraversalScratch* scratch) noexcept override;
  bool EnterInlineBox(CascadeNode* node, LayoutBox* box, const TraversalRect& fragment,
                      const InlineFragment& data, TraversalScratch* scratch) noexcept override;
  void LeaveInlineBox(CascadeNode* node, LayoutBox* box, const TraversalRect& fragment, bool last,
                      TraversalScratch* scratch) noexcept override;
  bool EnterLine(CascadeNode* node, LineItem* line, MarkupNode* element,
                 TraversalScratch* scratch) noexcept override;
  void LeaveLine(CascadeNode* node, LineItem* line, MarkupNode* element,
                 TraversalScratch* scratch) noexcept override;
  bool EnterTableRow(LayoutNode* row, int32_t a, int32_t b) noexcept override;
  bool AcceptPositionedBox(MarkupNode* element, MarkupNode* containing) noexcept override;
  // The rectangle's rows, unless the walk aims at a target or visits all.
  bool GetItemBand(int64_t* from, int64_t* to) noexcept override;
  // What to add to a box's local coordinates before comparing them with
  // the rectangle.
  virtual void GetRectOffset(int32_t* x, int32_t* y) noexcept = 0;

  // The box's visual rectangle in its own coordinates: with its content's
  // overflow for block-level boxes.
  static void GetVisualRect(LayoutNode* box, BoxRect* out) noexcept;
  // The local rectangle meets the traversal's (width 0xFFFF and height
  // 0x7FFFFFFF reach without limit).
  bool Meets(const BoxRect& rect) noexcept;
  // A box records positioned descendants that may paint outside it.
  static bool HasOutsidePainters(LayoutNode* box) noexcept;

  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
  // Boxes outside the rectangle are still entered.
  int32_t visitAll = 0;

 private:
  // What the row and its cells paint meets the rectangle's rows.
  bool RowMeets(TableRowBox* row) noexcept;
  // While a target is walked towards and no path element is known, the
  // element left may lead to one.
  void FindPathFrom(MarkupNode* element) noexcept;
};

class ViewRectTraversal : public RectTraversal {
 public:
  ViewRectTraversal(LayoutPageDocument* document, BoxPaintView* view,
                    const TraversalRect& rect) noexcept
      : RectTraversal(document, rect), view(view) {}

  LayoutView* GetView() noexcept override;
  int32_t GetTranslationX() noexcept override;
  int32_t GetTranslationY() noexcept override;
  void Translate(int32_t dx, int32_t dy) noexcept override;
  // The view's translation.
  void GetRectOffset(int32_t* x, int32_t* y) noexcept override;

  int32_t reserved = 0;
  BoxPaintView* view;
};
