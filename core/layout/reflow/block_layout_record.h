// BlockLayoutRecord: what a block keeps while its element is laid out in
// one pass: the geometry it had before (for invalidation), its flags and
// offset, and the chain of positioned boxes to tell once its size is
// known. ChangeChain is that chain: nodes of {box, next, value}, newest
// first.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/layout/boxes/box_records.h"
#include "core/layout/boxes/layout_box.h"

class BlockBox;

struct ChangeNode {
  BlockBox* box = nullptr;
  ChangeNode* next = nullptr;
  int32_t value = 0;
};

class ChangeChain {
 public:
  // Puts a node in front; false when out of memory (the chain unchanged).
  [[nodiscard]] static bool Push(ChangeNode** head, BlockBox* box, int32_t value) noexcept;
  // Each node's box, oldest first, is asked whether its size changed and
  // reports it; the chain is freed.
  static void Flush(ChangeNode** head, LayoutContext* context) noexcept;
  // Frees the node and its followers.
  static void FreeChain(ChangeNode* node) noexcept;
};

class BlockLayoutRecord : public LayoutRecord {
 public:
  // Bit 0 of the flag word.
  static constexpr uint32_t FIXED_HEIGHT = 1;

  using LayoutRecord::LayoutRecord;
  ~BlockLayoutRecord() override;

  // The flow position (before any relative offset), the size, the width
  // the box was given and the overflow bounds at the start of the layout.
  int16_t saved_x = 0;
  int32_t saved_y = 0;
  int32_t saved_width = 0;
  int32_t saved_height = 0;
  int32_t saved_box_width = 0;
  OverflowBounds saved_bounds;
  // The relative offsets the box was shown at.
  int16_t saved_shift_x = 0;
  int32_t saved_shift_y = 0;
  // How far the view was translated for the children.
  int32_t translated_x = 0;
  int32_t translated_y = 0;
  // For a positioned box: from the origin of the block it is laid out in
  // to the one its placement counts from.
  int32_t placement_dx = 0;
  int32_t placement_dy = 0;
  uint32_t flags = 0;
  int32_t offset = 0;
  ChangeNode* changes = nullptr;
  int32_t values[4] = {};
};
