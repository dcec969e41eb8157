#include "app/druv_bitmap_surfaces.h"

#include <wince/gdi.h>

namespace {

struct SectionLayout {
  wince::WORD bits;
  wince::DWORD compression;
  wince::DWORD masks[3];  // red, green, blue
};

// The kinds a view may have; false for another.
bool LayoutOf(int32_t kind, SectionLayout* out) {
  switch (kind) {
    case 0: *out = {32, wince::BI_RGB, {}}; return true;
    case 1: *out = {24, wince::BI_RGB, {}}; return true;
    case 2: *out = {16, wince::BI_BITFIELDS, {0xF000, 0x0F00, 0x00F0}}; return true;
    case 3: *out = {16, wince::BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}}; return true;
    // Bytes A, R, G, B and R, G, B, A in memory order.
    case 7: *out = {32, wince::BI_BITFIELDS, {0x0000FF00, 0x00FF0000, 0xFF000000}}; return true;
    case 8: *out = {32, wince::BI_BITFIELDS, {0x000000FF, 0x0000FF00, 0x00FF0000}}; return true;
    default: return false;
  }
}

class GdiBitmapSurface : public DruvBitmapSurface {
 public:
  explicit GdiBitmapSurface(const SectionLayout& layout) : layout_(layout) {}
  // The context first: a section still selected cannot be deleted.
  ~GdiBitmapSurface() override {
    if (context_) wince::DeleteDC(context_);
    if (section_) wince::DeleteObject(section_);
  }

  Status Create(void* host_context, int32_t width, int32_t height, intptr_t* row_length,
                void** pixels) override {
    if (context_) return STATUS_ERROR;
    context_ = wince::CreateCompatibleDC(static_cast<wince::HDC>(host_context));
    if (!context_) return STATUS_ERROR;
    wince::SetBkMode(context_, wince::TRANSPARENT);
    return MakeSection(width, height, row_length, pixels);
  }

  Status Resize(int32_t width, int32_t height, intptr_t* row_length, void** pixels) override {
    if (!context_) return STATUS_ERROR;
    return MakeSection(width, height, row_length, pixels);
  }

  void* MemoryContext() const override { return context_; }

 private:
  // The new section first: a refused size keeps the old one.
  Status MakeSection(int32_t width, int32_t height, intptr_t* row_length, void** pixels) {
    wince::BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(wince::BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // rows top to bottom, as the core paints them
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = layout_.bits;
    info.bmiHeader.biCompression = layout_.compression;
    for (int c = 0; c < 3; ++c) info.bmiColors[c] = layout_.masks[c];
    void* bits = nullptr;
    wince::HBITMAP section =
        wince::CreateDIBSection(context_, &info, wince::DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!section || !bits) return STATUS_ERROR;
    // Selecting the new section lets go of the old one.
    static_cast<void>(wince::SelectObject(context_, section));
    if (section_) wince::DeleteObject(section_);
    section_ = section;
    // Rows padded to a multiple of 4 bytes.
    *row_length = (int64_t{width} * layout_.bits + 31) / 32 * 4;
    *pixels = bits;
    return STATUS_OK;
  }

  SectionLayout layout_;
  wince::HDC context_ = nullptr;
  wince::HBITMAP section_ = nullptr;
};

}  // namespace

Own<DruvBitmapSurface> DruvGdiBitmapSurfaces::NewSurface(int32_t kind) {
  SectionLayout layout;
  if (!LayoutOf(kind, &layout)) return nullptr;
  return MakeOwn<GdiBitmapSurface>(layout);
}
