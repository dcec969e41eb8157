// FloatListBands: the float list of a formatting context as a container
// asks it for bands and clearance, in the coordinates of the asking box.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/layout/content/content_box_side.h"

class FloatList;
class LayoutNode;
class MarkupNode;

class FloatListBands : public FloatBands {
 public:
  // Both are borrowed; strict is the document's mode.
  FloatListBands(FloatList* list, LayoutNode* asking, bool strict) noexcept
      : list_(list), asking_(asking), strict_(strict) {}

  FloatBand GetBand(int32_t y, int32_t left, int32_t content_width, int32_t width,
                    int32_t height) noexcept override;
  FloatBand GetBandBefore(const MarkupNode* element, int32_t y, int32_t left, int32_t content_width,
                          int32_t width, int32_t height) noexcept override;
  FloatBand GetLineBand(int32_t y, int32_t left, int32_t content_width, int32_t width,
                        int32_t height) noexcept override;
  int32_t GetClearanceY(int32_t clear, int32_t y) noexcept override;
  int32_t GetLowestFloatTop() noexcept override;
  bool LastFloatClears() noexcept override;
  // Only float boxes join the list.
  void RegisterFloat(BlockItem* float_item) noexcept override;
  bool NoteHeldDown(BlockItem* float_item, int32_t clear, int32_t y, bool cleared,
                    bool at_last_top) noexcept override;
  void MovedWithin(const MarkupNode* element) noexcept override;
  void SettleRaisedFloats(const MarkupNode* element, int32_t left, int32_t content_width,
                          bool beside_flow) noexcept override;

 private:
  FloatList* list_;
  LayoutNode* asking_;
  bool strict_;
};
