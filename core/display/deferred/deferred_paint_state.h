// DeferredPaintState: the queue of backgrounds a paint has not filled yet,
// and the clip stack of the view's clipping and layers. Opaque backgrounds
// wait in up to nine records, each with the region still to be painted;
// later opaque content takes its rectangles out of them, and anything that
// does not hide what lies under it first sends the backgrounds under it to
// the screen. Pixels covered in the meantime are never filled.
//
// Records are pending only within one paint. Core thread only.
#pragma once

#include <cstdint>

#include "core/base/containers/list_item.h"
#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/display/deferred/rect_region.h"
#include "core/display/view/background_deferral.h"
#include "core/graphics/images/image_handle.h"
#include "core/port/pixel_rect.h"

class BackgroundPiecePainter;
class ImageListener;
class MarkupNode;

struct BackgroundRecord {
  MarkupNode* element = nullptr;
  // The whole background area after clipping.
  PixelRect rectangle;
  // The parts still to be painted.
  RectRegion region;
  // 0x00BBGGRR.
  uint32_t color = 0;
  int32_t isImage = 0;
  ImageHandle image;
  // The tiling origin relative to the rectangle's corner.
  int32_t originX = 0;
  int32_t originY = 0;
  // Passed unchanged to the image drawing.
  ImageListener* listener = nullptr;
  int32_t scaleX = 100;
  int32_t scaleY = 100;
};

struct ClipRecord : ListItem {
  PixelRect rect;
};

inline constexpr int32_t DEFERRED_RECORD_SLOTS = 10;
inline constexpr int32_t DEFERRED_MAX_PENDING = 9;

class DeferredPaintState : public BackgroundDeferral {
 public:
  DeferredPaintState() = default;
  ~DeferredPaintState() override { Destroy(); }
  DeferredPaintState(const DeferredPaintState&) = delete;
  DeferredPaintState& operator=(const DeferredPaintState&) = delete;

  // The view that paints the pieces; it stays its owner's.
  void Init(BackgroundPiecePainter* view) { pieces = view; }
  // Drops the clips, releases the images and frees the slots, painting
  // nothing.
  void Destroy();

  [[nodiscard]] Status AllocateRecords() override;
  // Backgrounds that reach past the new clip are painted first.
  [[nodiscard]] Status PushClip(const PixelRect& rect) override;
  void PopClip() override;
  // False when the stack is empty.
  bool GetClip(PixelRect* out) const override;

  bool HasPending() const override { return count > 0; }
  int32_t PendingCount() const { return count; }
  // The pending record at an index, oldest first.
  const BackgroundRecord& PendingAt(int32_t index) const { return *slots[index]; }

  void AddColorBackground(MarkupNode* element, uint32_t color, const PixelRect& rect) override;
  void AddImageBackground(MarkupNode* element, const ImageHandle& image, const PixelRect& rect,
                          int32_t origin_x, int32_t origin_y, ImageListener* listener,
                          int32_t scale_x, int32_t scale_y) override;
  void Cover(const PixelRect& rect, bool keep) override;
  void FlushUnder(const PixelRect& rect) override;
  void FlushElement(MarkupNode* element) override;
  void FlushAll() override;
  // Paints the record's pieces, in order, and drops it.
  void FlushAt(int32_t index);
  void FlushNewest();
  // The record's slot moves behind the pending ones, kept for reuse.
  void RemoveRecord(int32_t index);

 private:
  // The next slot, set up for the rectangle; null when the record could not
  // be made (the background is then painted at once).
  BackgroundRecord* BeginRecord(MarkupNode* element, PixelRect* rect, int32_t* origin_x,
                                int32_t* origin_y);
  // Queues the newest record, or paints it at once when it is small or its
  // region could not be set.
  void FinishRecord(BackgroundRecord* record);
  void PaintNow(const BackgroundRecord& record);
  // The rectangle cut to the top clip.
  PixelRect Clipped(const PixelRect& rect) const;

  Own<BackgroundRecord> slots[DEFERRED_RECORD_SLOTS];
  int32_t count = 0;
  ListHead clips;
  BackgroundPiecePainter* pieces = nullptr;
};
