/*
 * Keeps a canvas element's pixels twice: in the surface that drawing writes to and in the bitmap
 * that painting and PNG export read. bitmapCurrent tells whether the bitmap matches the surface;
 * GetBitmap and Invalidate copy the pixels across. SetSize makes both, and before that the size
 * comes from the attributes or the defaults. The 2D state is made on first request and shares this
 * canvas's rasterizer and surface, so a new surface has to be bound to it.
 */
#include "core/canvas/canvas.h"

#include <utility>

#include "core/base/encoding/mime_encode.h"
#include "core/canvas/canvas_2d_state.h"
#include "core/canvas/canvas_element_host.h"
#include "core/graphics/decoders/png_encoder.h"
#include "core/graphics/images/image_frame_builder.h"
#include "core/graphics/raster/raster_surface.h"
#include "core/port/port_bitmap.h"

Canvas::Canvas(MarkupNode* owner, CanvasElementHost* element_host) : element(owner), host(element_host) {}

// Script objects may still hold the state, so its back pointer is cleared before the canvas gives
// up its own reference.
Canvas::~Canvas() {
  if (state) {
    state->DetachCanvas();
    state->Release();
  }
}

RasterSurface* Canvas::GetSurface() const { return surface.get(); }

// An existing bitmap wins over the attribute; an attribute of 0 or below, or a missing host or
// element, gives the default.
int32_t Canvas::GetWidth() {
  if (bitmap) return bitmap->GetWidth();
  const int32_t attribute = host && element ? host->GetSizeAttribute(element, true) : 0;
  return attribute > 0 ? attribute : CANVAS_DEFAULT_WIDTH;
}

int32_t Canvas::GetHeight() {
  if (bitmap) return bitmap->GetHeight();
  const int32_t attribute = host && element ? host->GetSizeAttribute(element, false) : 0;
  return attribute > 0 ? attribute : CANVAS_DEFAULT_HEIGHT;
}

Status Canvas::SetSize(int32_t width, int32_t height) {
  if (state) {
    state->ResetStyles();
    RETURN_IF_ERROR(state->BeginPath());
  }
  // The same size keeps both buffers, so the state's surface pointer stays good; the bitmap is
  // only marked stale.
  if (bitmap && bitmap->GetWidth() == width && bitmap->GetHeight() == height) {
    if (surface) {
      rasterizer.SetTarget(surface.get());
      RETURN_IF_ERROR(rasterizer.ClearRect(0, 0, float(width), float(height), 0, nullptr));
      bitmapCurrent = 0;
    }
    return STATUS_OK;
  }
  // Sizes come from attributes: the same rule as decoded frames, in 64 bits.
  if (width < 1 || height < 1 || !ImageFrameBuilder::IsFrameSizeAllowed(width, height)) return STATUS_ERROR;
  // The new bitmap and surface are built in locals, so a failed allocation here leaves the members
  // holding the old ones.
  PortBitmap* made = nullptr;
  RETURN_IF_ERROR(PortBitmap::Create(&made, width, height, true, false, 0, false, true));
  Own<PortBitmap> fresh(made);
  VectorRasterizer sized;
  RETURN_IF_ERROR(sized.Init(uint32_t(width), uint32_t(height), 4));
  Own<MemorySurface> pixels;
  RETURN_IF_ERROR(sized.CreateMemorySurface(&pixels, width, height));
  RETURN_IF_ERROR(rasterizer.Init(uint32_t(width), uint32_t(height), 4));
  bitmap = std::move(fresh);
  surface = std::move(pixels);
  rasterizer.SetTarget(surface.get());
  RETURN_IF_ERROR(rasterizer.ClearRect(0, 0, float(width), float(height), 0, nullptr));
  bitmapCurrent = 0;
  // The state holds a plain pointer to the surface, so it has to be given the new one.
  if (state) RETURN_IF_ERROR(state->BindSurface(surface.get()));
  return STATUS_OK;
}

PortBitmap* Canvas::GetBitmap() {
  if (!bitmap) return nullptr;
  // A failed copy hands out the bitmap anyway and leaves the flag at 0, so the next call tries
  // again.
  if (!bitmapCurrent && surface) {
    if (surface->CopyToBitmap(bitmap.get(), 0, 0, 0, 0, 0, 0).IsError()) return bitmap.get();
    bitmapCurrent = 1;
  }
  return bitmap.get();
}

// The copy is made even while updates are locked; the lock only holds back the repaint request.
void Canvas::Invalidate() {
  if (bitmap && surface) {
    bitmapCurrent = surface->CopyToBitmap(bitmap.get(), 0, 0, 0, 0, 0, 0).IsOk() ? 1 : 0;
  }
  if (!element || !host || updatesLocked) return;
  host->RepaintElement(element);
}

Status Canvas::Paint(CanvasView* view, int32_t x, int32_t y, int32_t width, int32_t height) {
  PortBitmap* shown = GetBitmap();
  if (!shown || !view) return STATUS_ERROR;
  view->DrawBitmapScaled(shown, x, y, width, height);
  return STATUS_OK;
}

// The canvas keeps the reference that Create gives and adds none for the caller, who needs an
// AddRef to hold the state longer.
Canvas2DState* Canvas::GetContext2D() {
  if (state) return state;
  Canvas2DState* made = nullptr;
  if (Canvas2DState::Create(this, &rasterizer, &made).IsError()) return nullptr;
  // Before the first sizing there is no surface, so only the path is started; SetSize binds the
  // surface later.
  const Status bound = bitmap && surface ? made->BindSurface(surface.get()) : made->BeginPath();
  if (bound.IsError()) {
    made->DetachCanvas();
    made->Release();
    return nullptr;
  }
  state = made;
  return state;
}

namespace {

// Base64 of a stream handed out in pieces: groups of three bytes, up to two
// carried over to the next piece.
class Base64Appender {
 public:
  explicit Base64Appender(ByteString* out) : out_(out) {}
  Status Add(const uint8_t* bytes, int32_t length) {
    // Completes the group left open by the previous piece. With pieces of 4 and 5 bytes, the first
    // flushes 3 and carries 1; the second adds 2 to that group, then flushes its other 3.
    while (length > 0 && carried_ > 0 && carried_ < 3) {
      carry_[carried_++] = *bytes++;
      --length;
      if (carried_ == 3) RETURN_IF_ERROR(Flush(carry_, 3));
    }
    const int32_t whole = length - length % 3;
    if (whole > 0) RETURN_IF_ERROR(Flush(bytes, whole));
    for (int32_t i = whole; i < length; ++i) carry_[carried_++] = bytes[i];
    return STATUS_OK;
  }
  Status Finish() { return carried_ ? Flush(carry_, carried_) : STATUS_OK; }

 private:
  Status Flush(const uint8_t* bytes, int32_t length) {
    carried_ = 0;
    char chunk[4 * 1024];
    while (length > 0) {
      // 3072 bytes become 4096 characters, the size of the chunk. Parts that are multiples of 3
      // need no padding in mid-stream.
      const int32_t part = std::min(length, 3 * 1024);
      const size_t written = MimeEncodeBase64(bytes, size_t(part), chunk);
      RETURN_IF_ERROR(out_->Append(chunk, int(written)));
      bytes += part;
      length -= part;
    }
    return STATUS_OK;
  }
  ByteString* out_;
  uint8_t carry_[3] = {};
  int32_t carried_ = 0;
};

}  // namespace

Status Canvas::ToDataUrl(ByteString* out) {
  if (!originClean) return STATUS_NOT_ALLOWED;
  // A canvas that was never sized is created now, so it exports blank pixels.
  if (!bitmap) RETURN_IF_ERROR(SetSize(GetWidth(), GetHeight()));
  PortBitmap* image = GetBitmap();
  if (!image) return STATUS_ERROR;
  const int32_t width = image->GetWidth(), height = image->GetHeight();
  Own<uint32_t[]> row = MakeOwnArray<uint32_t>(size_t(width));
  if (!row) return STATUS_NO_MEMORY;
  ByteString text;
  RETURN_IF_ERROR(text.Set("data:image/png;base64,"));
  Base64Appender base64(&text);
  PngEncodeJob job;
  job.width = width;
  job.height = height;
  job.hasAlpha = 1;
  job.row = row.get();
  image->GetLine(row.get(), 0);
  Status status = STATUS_OK;
  for (;;) {
    PngOutputPiece piece;
    const int32_t step = PngEncodeStep(&job, &piece);
    // Output is taken before the step result is checked, so bytes that come with the finishing
    // step are kept.
    if (piece.length > 0) status = base64.Add(piece.bytes, piece.length);
    if (status.IsError()) break;
    if (step == PNG_ENCODE_FINISHED) break;
    if (step == PNG_ENCODE_NO_MEMORY) {
      status = STATUS_NO_MEMORY;
      break;
    }
    if (step == PNG_ENCODE_ERROR) {
      status = STATUS_ERROR;
      break;
    }
    if (step == PNG_ENCODE_NEXT_ROW) {
      // With a height of 2 the rows are 0 and 1; a request for a third ends in an error.
      if (++job.rowIndex >= height) {
        status = STATUS_ERROR;
        break;
      }
      image->GetLine(row.get(), job.rowIndex);
    }
  }
  // Each way out of the loop passes here, so the encoder is freed after a failure too.
  PngEncoderState::Free(&job.encoder);
  if (status.IsOk()) status = base64.Finish();
  RETURN_IF_ERROR(status);
  return out->Set(text);
}

// Pixels, 2D state and the origin flag are not carried over. A canvas without a bitmap gives a
// copy without one.
Status Canvas::Clone(Own<Canvas>* out) const {
  out->reset();
  Own<Canvas> copy = MakeOwn<Canvas>(element, host);
  if (!copy) return STATUS_NO_MEMORY;
  if (bitmap) RETURN_IF_ERROR(copy->SetSize(bitmap->GetWidth(), bitmap->GetHeight()));
  *out = std::move(copy);
  return STATUS_OK;
}

Status Canvas::Copy(Own<AttrValueObject>* out) const noexcept {
  Own<Canvas> copy;
  const Status status = Clone(&copy);
  *out = std::move(copy);
  return status;
}
