/*
 * Gives a window's favicon address and a separate copy of its decoded bitmap. The image must be
 * made visible to a listener before its bitmap is read, and both holds are given back after the
 * copy.
 */
#include "app/druv_window_favicons.h"

#include <algorithm>
#include <vector>

#include "core/graphics/images/image_handle.h"
#include "core/graphics/images/image_listener.h"
#include "core/pages/windows/browser_window.h"
#include "core/port/port_bitmap.h"

namespace {

// Holds the image decoded while its bitmap is read; hears nothing.
class QuietListener final : public ImageListener {
 public:
  void OnImageChanged() override {}
  void OnImageFailed(Status) override {}
};

}  // namespace

UrlHandle DruvWindowFavicons::IconUrl(BrowserWindow* window) {
  return window ? window->GetFaviconUrl() : UrlHandle();
}

Status DruvWindowFavicons::CopyIcon(BrowserWindow* window, Own<PortBitmap>* out) {
  out->reset();
  if (!window) return STATUS_ERROR;
  RETURN_IF_ERROR(window->DecodeFavicon());
  ImageHandle image = window->GetFaviconImage();
  if (image.IsEmpty() || image.IsFailed() || image.Width() <= 0 || image.Height() <= 0)
    return STATUS_ERROR;
  QuietListener listener;
  // From here on failures travel in status instead of returning, because the release calls at the
  // end must still run.
  RETURN_IF_ERROR(image.IncVisible(&listener));
  PortBitmap* source = image.GetBitmap(&listener);
  Status status = source ? STATUS_OK : STATUS_ERROR;
  PortBitmap* made = nullptr;
  if (status.IsOk()) {
    status =
        PortBitmap::Create(&made, source->GetWidth(), source->GetHeight(), source->HasAlpha(),
                           source->IsTransparent(), source->GetTransparentColor(), false, false);
  }
  if (status.IsOk()) {
    // Owned at once, so a failed row frees the new bitmap and leaves the caller's pointer empty.
    Own<PortBitmap> copy(made);
    // Only the rows decoded so far; the rest stay as the bitmap was made.
    const int32_t width = source->GetWidth();
    const int32_t last = std::min(image.GetLastDecodedLine(), source->GetHeight() - 1);
    std::vector<uint32_t> row(static_cast<size_t>(width));
    for (int32_t y = std::max(image.GetFirstDecodedLine(), 0); y <= last && status.IsOk(); ++y) {
      if (source->GetLine(row.data(), y) < 0 || copy->SetLine(row.data(), y) < 0)
        status = STATUS_NO_MEMORY;
    }
    if (status.IsOk()) *out = std::move(copy);
  }
  if (source) image.ReleaseBitmap();
  image.DecVisible(&listener);
  return status;
}
