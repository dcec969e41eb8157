// Replaced contents laid out over a scripted box side: the side answers the
// element, its style, the containing block's height and the viewport, and
// records the widths the content reports; an intrinsic double answers a set
// size or fails.
#pragma once

#include <cstdint>
#include <vector>

#include "core/base/status/status.h"
#include "core/doctree/hooks/layout_context.h"
#include "core/layout/content/content_box_side.h"
#include "core/layout/replaced/replaced_content.h"
#include "core/layout/tests/content/container_script.h"
#include "core/layout/traversal/box_traversal.h"
#include "core/style/computed/computed_style.h"

namespace layout_test {

class ReplacedSide : public ContentBoxSide {
 public:
  ReplacedSide() { ResetStyle(&style); }
  MarkupNode* GetElement() noexcept override { return element; }
  const ComputedStyle* GetStyle() noexcept override { return &style; }
  int32_t ReflowChildren(CascadeNode*, LayoutContext*, MarkupNode* start,
                         int32_t position) noexcept override {
    reflow_starts.push_back(start);
    reflow_positions.push_back(position);
    return CONTENT_DONE;
  }
  int32_t GetViewportWidth() noexcept override { return viewport_width; }
  bool GetHeightAncestor(int32_t index, HeightAncestor* ancestor) noexcept override {
    if (index != 0 || containing_height == INT32_MIN) return false;
    ancestor->specified_height = containing_height;
    return true;
  }
  void ReceiveWidths(LayoutContext*, int32_t, int32_t narrow_minimum, int32_t minimum,
                     int32_t maximum, int32_t width) noexcept override {
    reported.push_back({narrow_minimum, minimum, maximum, width});
  }

  struct Widths {
    int32_t narrow_minimum, minimum, maximum, width;
  };
  ComputedStyle style;
  MarkupNode* element = nullptr;
  int32_t viewport_width = 600;
  int32_t containing_height = INT32_MIN;
  std::vector<MarkupNode*> reflow_starts;
  std::vector<int32_t> reflow_positions;
  std::vector<Widths> reported;
};

// An object of a set size; keeps its ratio as an image does once known.
class IntrinsicDouble : public ReplacedContent {
 public:
  Status GetIntrinsicSize(CascadeNode*, LayoutContext*, int16_t* w, int32_t* h,
                          int32_t* r) noexcept override {
    ++asked;
    *w = width;
    *h = height;
    *r = ratio;
    if (status == STATUS_OK) SetFlagBit(FLAG_SIZE_KNOWN, true);
    return status;
  }
  bool KeepsIntrinsicRatio() const noexcept override { return keeps_ratio && IsSizeKnown(); }
  bool AllowsZeroSize() const noexcept override { return zero_allowed; }

  int16_t width = 0;
  int32_t height = 0;
  int32_t ratio = 0;
  bool keeps_ratio = true;
  bool zero_allowed = false;
  Status status = STATUS_OK;
  int32_t asked = 0;
};

// Records the replaced visits and the origin each was made at.
class ReplacedVisits : public BoxTraversal {
 public:
  explicit ReplacedVisits(LayoutPageDocument* document) : BoxTraversal(document) {}
  int32_t GetTranslationX() noexcept override { return x; }
  int32_t GetTranslationY() noexcept override { return y; }
  void Translate(int32_t dx, int32_t dy) noexcept override {
    x += dx;
    y += dy;
  }
  void VisitReplacedContent(CascadeNode*, ReplacedContent*, LineItem*) noexcept override {
    visits.push_back({x, y});
  }
  void EndAtomicItem(CascadeNode*) noexcept override { ++ends; }

  struct Origin {
    int32_t x, y;
  };
  int32_t x = 0;
  int32_t y = 0;
  std::vector<Origin> visits;
  int32_t ends = 0;
};

}  // namespace layout_test
