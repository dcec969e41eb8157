/*
 * Holds back opaque backgrounds so that parts covered later need not be painted. The Add methods
 * cut a rectangle to the top clip and queue it through BeginRecord and FinishRecord; Cover then
 * takes areas out of the queued regions, and the Flush methods send what remains to the piece
 * painter and drop the records. Records below count are pending, oldest first, and the slots
 * behind them wait for reuse. Init must supply the painter before anything is flushed, because
 * without one records are dropped unpainted.
 */
#include "core/display/deferred/deferred_paint_state.h"

#include <utility>

#include "core/display/deferred/background_piece_painter.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/xml/xml_ns_registry.h"

BackgroundPiecePainter::~BackgroundPiecePainter() = default;

namespace {

// A side this short is cheaper to fill than to track.
constexpr int32_t SMALL_SIDE = 20;
// A region split further than this is painted rather than tracked.
constexpr int32_t MAX_REGION_RECTS = 10;

// A null on one side matches only a null on the other; otherwise the record's element must be the
// given one or lie below it, apart from the body case.
bool CountsAsInside(const MarkupNode* record_element, const MarkupNode* element) {
  if (record_element == element) return true;
  if (!record_element || !element) return false;
  if (element->IsAncestorOf(record_element)) return true;
  // The body's background is the canvas's: it ends with the document.
  return element->Type() == NODE_TYPE_ROOT &&
         record_element->IsType(HTML_ELEMENT_BODY, XML_NS_TYPE_HTML);
}

}  // namespace

void DeferredPaintState::Destroy() {
  while (!clips.IsEmpty()) PopClip();
  for (auto& slot : slots) slot.reset();
  count = 0;
}

Status DeferredPaintState::AllocateRecords() {
  for (auto& slot : slots) {
    // Slots already filled are kept, so calling this again costs no allocation; a slot left empty
    // by a failure is tried again in BeginRecord.
    if (!slot) slot = MakeOwn<BackgroundRecord>();
    if (!slot) return STATUS_NO_MEMORY;
  }
  return STATUS_OK;
}

Status DeferredPaintState::PushClip(const PixelRect& rect) {
  Own<ClipRecord> clip = MakeOwn<ClipRecord>();
  if (!clip) return STATUS_NO_MEMORY;
  PixelRect top;
  // Each entry is stored already cut to the one below it, so the top alone is the whole clip and
  // popping restores the previous one.
  if (GetClip(&top)) {
    PixelRect::Intersection(&clip->rect, rect, top);
  } else {
    clip->rect = rect;
  }
  // A piece painted under the new clip would lose what lies outside it, so
  // what reaches past it goes to the screen while the old clip holds.
  int32_t i = 0;
  while (i < count) {
    if (clip->rect.ContainsRect(slots[i]->region.Bounds())) {
      ++i;
    } else {
      // FlushAt moves the next record into this index, so i stays put.
      FlushAt(i);
    }
  }
  // The stack owns its records from here; PopClip deletes them.
  clip.release()->AppendTo(&clips);
  return STATUS_OK;
}

void DeferredPaintState::PopClip() {
  if (clips.IsEmpty()) return;
  delete static_cast<ClipRecord*>(clips.Last());
}

bool DeferredPaintState::GetClip(PixelRect* out) const {
  if (clips.IsEmpty()) return false;
  *out = static_cast<const ClipRecord*>(clips.Last())->rect;
  return true;
}

PixelRect DeferredPaintState::Clipped(const PixelRect& rect) const {
  PixelRect top;
  if (!GetClip(&top)) return rect;
  PixelRect cut;
  PixelRect::Intersection(&cut, rect, top);
  return cut;
}

BackgroundRecord* DeferredPaintState::BeginRecord(MarkupNode* element, PixelRect* rect,
                                                  int32_t* origin_x, int32_t* origin_y) {
  // The origin is relative to the rectangle's corner, so it shifts by as much as the cut moves
  // that corner. A rectangle at x 10 cut to start at 30 turns origin 0 into 20, which keeps the
  // image where it was on the screen.
  const PixelRect cut = Clipped(*rect);
  // The emptied rectangle tells the caller that nothing is visible; null with a rectangle that is
  // not empty means that no record could be allocated.
  if (cut.IsEmpty()) {
    *rect = PixelRect{};
    return nullptr;
  }
  *origin_x = int32_t(int64_t{*origin_x} + cut.x - rect->x);
  *origin_y = int32_t(int64_t{*origin_y} + cut.y - rect->y);
  *rect = cut;
  // With nine pending the newest is painted and its slot, index 8, is used again.
  if (count >= DEFERRED_MAX_PENDING) FlushNewest();
  Own<BackgroundRecord>& slot = slots[count];
  if (!slot) slot = MakeOwn<BackgroundRecord>();
  BackgroundRecord* record = slot.get();
  if (!record) return nullptr;
  record->element = element;
  record->rectangle = cut;
  // The slot may have served before, so its old values are reset. The color is not, and means
  // something only while isImage is 0.
  record->image = ImageHandle();
  record->isImage = 0;
  record->listener = nullptr;
  record->originX = record->originY = 0;
  record->scaleX = record->scaleY = 100;
  ++count;
  return record;
}

void DeferredPaintState::FinishRecord(BackgroundRecord* record) {
  // One short side is enough: 500 x 20 is painted at once, 21 x 21 is queued.
  const bool small =
      record->rectangle.width <= SMALL_SIDE || record->rectangle.height <= SMALL_SIDE;
  if (small || record->region.Reset(record->rectangle) != STATUS_OK) {
    PaintNow(*record);
    // BeginRecord has already counted this record, so it is the last one.
    RemoveRecord(count - 1);
  }
}

void DeferredPaintState::PaintNow(const BackgroundRecord& record) {
  if (pieces) pieces->PaintBackgroundPiece(record.rectangle, record);
}

void DeferredPaintState::AddColorBackground(MarkupNode* element, uint32_t color,
                                            const PixelRect& rect) {
  PixelRect r = rect;
  int32_t ox = 0, oy = 0;
  BackgroundRecord* record = BeginRecord(element, &r, &ox, &oy);
  if (!record) {
    if (r.IsEmpty()) return;
    // No record could be had: the background goes to the screen now.
    BackgroundRecord now;
    now.element = element;
    now.rectangle = r;
    now.color = color;
    PaintNow(now);
    return;
  }
  record->color = color;
  FinishRecord(record);
}

void DeferredPaintState::AddImageBackground(MarkupNode* element, const ImageHandle& image,
                                            const PixelRect& rect, int32_t origin_x,
                                            int32_t origin_y, ImageListener* listener,
                                            int32_t scale_x, int32_t scale_y) {
  PixelRect r = rect;
  BackgroundRecord* record = BeginRecord(element, &r, &origin_x, &origin_y);
  BackgroundRecord now;
  if (!record) {
    if (r.IsEmpty()) return;
    // Pointing at the local record lets one set of assignments serve both the queued and the
    // immediate case.
    record = &now;
    now.element = element;
    now.rectangle = r;
  }
  record->isImage = 1;
  record->image = image;
  record->originX = origin_x;
  record->originY = origin_y;
  record->listener = listener;
  record->scaleX = scale_x;
  record->scaleY = scale_y;
  if (record == &now) {
    PaintNow(now);
    return;
  }
  FinishRecord(record);
}

void DeferredPaintState::Cover(const PixelRect& rect, bool keep) {
  const PixelRect r = Clipped(rect);
  if (r.IsEmpty() || count == 0) return;
  int32_t i = 0;
  while (i < count) {
    RectRegion& region = slots[i]->region;
    if (region.Subtract(r, keep) != STATUS_OK) {
      // Nothing may be lost: what is queued is painted now, saving nothing.
      while (count > 0) FlushNewest();
      return;
    }
    // A region counts as negligible when its pieces' sides, each divided by 8 and rounded down,
    // multiply and add up to 8 or less: 16 x 32 gives 2 * 4 = 8 and is flushed, 24 x 24 gives 9
    // and stays. An empty region adds up to 0, so a fully covered record leaves here with nothing
    // painted.
    if (region.IsNegligible() || region.Count() > MAX_REGION_RECTS) {
      FlushAt(i);
      continue;
    }
    ++i;
  }
}

void DeferredPaintState::FlushUnder(const PixelRect& rect) {
  const PixelRect r = Clipped(rect);
  if (r.IsEmpty() || count == 0) return;
  for (int32_t i = 0; i < count; ++i) {
    BackgroundRecord& record = *slots[i];
    RectRegion& region = record.region;
    // Only a quick rejection: the bounds do not shrink while several pieces remain, so the pieces
    // are tested one by one below.
    if (region.IsEmpty() || !PixelRect::Intersects(region.Bounds(), r)) continue;
    int32_t k = 0;
    while (k < region.Count()) {
      // A copy, since RemoveAt shifts the array under it. The piece is painted whole, even where
      // it reaches outside r.
      const PixelRect piece = region.At(k);
      if (!PixelRect::Intersects(piece, r)) {
        ++k;
        continue;
      }
      if (pieces) pieces->PaintBackgroundPiece(piece, record);
      region.RemoveAt(k);
    }
  }
  // Emptied records are removed in a second pass, so the indexes of the first loop stay valid
  // while it paints.
  int32_t i = 0;
  while (i < count) {
    if (slots[i]->region.IsEmpty()) {
      RemoveRecord(i);
    } else {
      ++i;
    }
  }
}

void DeferredPaintState::FlushElement(MarkupNode* element) {
  // Finds the oldest record that belongs to the element, then flushes it and everything newer,
  // related or not, newest first. With five pending and a match at index 2, records 4, 3 and 2 are
  // painted and 0 and 1 stay.
  int32_t first = 0;
  while (first < count && !CountsAsInside(slots[first]->element, element)) ++first;
  if (first == count) return;
  while (count > first) FlushNewest();
}

void DeferredPaintState::FlushAll() {
  while (count > 0) FlushNewest();
}

void DeferredPaintState::FlushAt(int32_t index) {
  // Also makes FlushNewest harmless on an empty queue, where the index is -1.
  if (index < 0 || index >= count) return;
  BackgroundRecord& record = *slots[index];
  if (pieces) {
    for (int32_t k = 0; k < record.region.Count(); ++k) {
      pieces->PaintBackgroundPiece(record.region.At(k), record);
    }
  }
  // Must follow the painting: removal clears the region, image and element that the painter is
  // given.
  RemoveRecord(index);
}

void DeferredPaintState::FlushNewest() { FlushAt(count - 1); }

void DeferredPaintState::RemoveRecord(int32_t index) {
  if (index < 0 || index >= count) return;
  Own<BackgroundRecord> record = std::move(slots[index]);
  // Let go now, so that a slot waiting for reuse keeps no image or element from a finished
  // background.
  record->image = ImageHandle();
  record->region.Clear();
  record->element = nullptr;
  // Closes the gap without changing the order: removing index 1 from A B C D leaves A C D pending,
  // with B's emptied record parked behind them.
  for (int32_t k = index; k < count - 1; ++k) slots[k] = std::move(slots[k + 1]);
  slots[count - 1] = std::move(record);
  --count;
}
