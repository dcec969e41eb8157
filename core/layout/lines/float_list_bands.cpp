/*
 * Passes a container's questions about floats on to the borrowed float list, adding the asking box
 * and the strict flag to the calls that take them. Without a list the answers are those of a
 * context with no floats: the full content width, the y that came in, zero or false. NoteHeldDown
 * also stores its answer on the float box, where the same call for a following float can read it.
 */
#include "core/layout/lines/float_list_bands.h"

#include <algorithm>

#include "core/layout/boxes/block_boxes.h"
#include "core/layout/boxes/box_records.h"

FloatBand FloatListBands::GetBand(int32_t y, int32_t left, int32_t content_width, int32_t width,
                                  int32_t height) noexcept {
  return GetBandBefore(nullptr, y, left, content_width, width, height);
}

FloatBand FloatListBands::GetBandBefore(const MarkupNode* element, int32_t y, int32_t left,
                                        int32_t content_width, int32_t width,
                                        int32_t height) noexcept {
  // The list gets the addresses of y, x and width, so the band that comes back may start lower or
  // be narrower than the one asked for.
  FloatBand band{left, y, content_width, 0x7FFF};
  if (!list_) return band;
  const int32_t next =
      list_->GetFreeBand(asking_, &band.y, &band.x, &band.width, strict_, std::max(width, 0),
                         std::max(height, 0), element, &band.right_gap,
                         &band.unmeasured);
  // A band that keeps its width past the line field's range reads as open.
  band.height = std::clamp(next, 0, 0x7FFF);
  return band;
}

FloatBand FloatListBands::GetLineBand(int32_t y, int32_t left, int32_t content_width,
                                      int32_t width, int32_t height) noexcept {
  FloatBand band{left, y, content_width, 0x7FFF};
  if (!list_) return band;
  const int32_t next =
      list_->GetFreeBand(asking_, &band.y, &band.x, &band.width, strict_, std::max(width, 0),
                         std::max(height, 0), nullptr, &band.right_gap, &band.unmeasured, true);
  // A next of 40000 is stored as 32767 and a negative one as 0.
  band.height = std::clamp(next, 0, 0x7FFF);
  return band;
}

int32_t FloatListBands::GetClearanceY(int32_t clear, int32_t y) noexcept {
  if (!list_) return y;
  const int32_t bottom = list_->GetClearance(asking_, clear);
  // NONE is tested before the maximum so that it never counts as a coordinate. With y 80, a bottom
  // of 120 gives 120 and a bottom of 50 gives 80, so clearance never moves content up.
  return bottom == FloatList::NONE ? y : std::max(bottom, y);
}

int32_t FloatListBands::GetLowestFloatTop() noexcept {
  return list_ ? list_->GetLastFloatTop(asking_) : 0;
}

bool FloatListBands::LastFloatClears() noexcept {
  const FloatBox* last = list_ ? list_->GetLastFloat() : nullptr;
  return last && (last->GetFloatFlags() & FloatBox::FLOAT_CLEARS);
}

void FloatListBands::MovedWithin(const MarkupNode* element) noexcept {
  if (list_) list_->MovedWithin(element);
}

void FloatListBands::SettleRaisedFloats(const MarkupNode* element, int32_t left,
                                        int32_t content_width, bool beside_flow) noexcept {
  if (list_) list_->SettleRaisedFloats(asking_, element, left, content_width, strict_, beside_flow);
}

bool FloatListBands::NoteHeldDown(BlockItem* float_item, int32_t clear, int32_t y, bool cleared,
                                  bool at_last_top) noexcept {
  // The cast gives null for a null item and for one that is not a float box; both leave with false
  // and nothing stored.
  FloatBox* box = list_ ? dynamic_cast<FloatBox*>(float_item) : nullptr;
  if (!box) return false;
  bool held = false;
  if (cleared) {
    held = list_->ClearsOnlyUnmeasured(asking_, box, clear, y);
  } else if (at_last_top) {
    // A float held at the last top takes over the state of the float before it, so that one must
    // have been noted first.
    const FloatBox* last = list_->FloatBefore(box);
    held = last && (last->GetFloatFlags() & FloatBox::FLOAT_HELD_UNMEASURED);
  }
  // Stored even when false, so that a true from an earlier call does not linger.
  box->SetHeldUnmeasured(held);
  return held;
}

void FloatListBands::RegisterFloat(BlockItem* float_item) noexcept {
  if (!list_) return;
  if (FloatBox* box = dynamic_cast<FloatBox*>(float_item)) list_->RegisterFloat(box);
}
