// TableContent: the content of a table with separate borders;
// CollapsedTableContent of one whose borders collapse. The flag word keeps
// the frame and rules codes of the table element.
#pragma once

#include <cstdint>

#include "core/layout/boxes/border_set.h"
#include "core/layout/content/box_content.h"

class TableContent : public BoxContent {
 public:
  static constexpr uint32_t FLAG_LAID_OUT = 1u << 0;
  static constexpr uint32_t FLAG_RESET_REQUESTED = 1u << 1;
  static constexpr uint32_t FLAG_INCREMENTAL = 1u << 2;
  static constexpr int FRAME_SHIFT = 5;
  static constexpr uint32_t FRAME_MASK = 0x1Fu << FRAME_SHIFT;
  static constexpr int RULES_SHIFT = 10;
  static constexpr uint32_t RULES_MASK = 0xFu << RULES_SHIFT;
  // The frame and rules codes of a table that sets neither.
  static constexpr uint32_t FRAME_DEFAULT = 8;
  static constexpr uint32_t RULES_DEFAULT = 5;

  TableContent() noexcept;

  TableContent* GetTableContent() noexcept override { return this; }
  int32_t GetWidth() const noexcept override { return width_; }
  int32_t GetHeight() const noexcept override { return height_; }
  // The box's child walk lays out the rows and cells.
  int32_t LayoutChildren(CascadeNode* node, LayoutContext* context, MarkupNode* start,
                         int32_t position) noexcept override;
  int32_t GetBaseline() noexcept override { return 0; }
  void InvalidateTableLayout() noexcept override { flags_ |= FLAG_RESET_REQUESTED; }
  virtual bool IsCollapsed() const noexcept { return false; }

  uint32_t GetFlags() const noexcept { return flags_; }
  void SetFrameAndRules(uint32_t frame, uint32_t rules) noexcept;
  // The table sets a frame or rules of its own.
  bool HasOwnFrameOrRules() const noexcept;

 protected:
  uint32_t flags_;
  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t column_count_ = 0;
};

class CollapsedTableContent : public TableContent {
 public:
  bool IsCollapsed() const noexcept override { return true; }
  const BorderSet& GetBorders() const noexcept { return borders_; }

 private:
  BorderSet borders_;
  int32_t collapsed_word_ = 0;
};
