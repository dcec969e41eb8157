// Contexts, sections, blits, fills and clip regions of the stand-in.
#include "wince/gdi.h"

#include <algorithm>
#include <cstring>

#include "platforms/wince/src/gdi/gdi_objects.h"
#include "platforms/wince/src/internal.h"
#include "wince/stand_in.h"

namespace wince {

using gdi::Bitmap;
using gdi::Brush;
using gdi::Context;
using gdi::Intersect;
using gdi::Kind;
using gdi::Layout;
using gdi::Object;
using gdi::Region;

namespace {

// The one screen surface and the stock brushes, shared by all contexts. The screen bitmap is
// embedded here and not registered as a live object, so it never counts in LiveGdiObjects.
struct ScreenState {
  Bitmap bitmap;
  Object* stock[6] = {};
};

ScreenState& State() {
  static ScreenState state;
  return state;
}

// Under Lock.
bool ShapeScreen(int width, int height, int bits) {
  // Refusals come before anything is touched, so a bad size or depth leaves the current screen as
  // it was.
  if (width <= 0 || height <= 0 || width > gdi::MAX_SIDE || height > gdi::MAX_SIDE) return false;
  if (bits != 16 && bits != 24 && bits != 32) return false;
  Bitmap& screen = State().bitmap;
  // Rows are padded to a multiple of four bytes: 5 pixels at 16 bits take 10 bytes, (10 + 3) & ~3
  // gives 12.
  size_t stride = (static_cast<size_t>(width) * static_cast<size_t>(bits / 8) + 3) & ~size_t{3};
  // The new buffer is allocated before the old one is released and before the shape fields change,
  // so a throwing allocation keeps pixels and shape in step. The trailing parentheses zero the
  // pixels.
  screen.pixels.reset(new uint8_t[stride * static_cast<size_t>(height)]());
  screen.width = width;
  screen.height = height;
  screen.stride = stride;
  screen.layout = gdi::LayoutForDepth(bits);
  screen.top_down = true;
  return true;
}

// Shapes a 240 by 320 screen at 16 bits on first use, so callers never see a screen without
// pixels. Caller holds the lock.
Bitmap& Screen() {
  if (!State().bitmap.pixels) ShapeScreen(240, 320, 16);
  return State().bitmap;
}

// A rectangle given as origin and size, clamped so that its edges fit a LONG.
RECT RectFromExtent(int x, int y, int width, int height) {
  // Added in 64 bits because origin plus size can pass INT32_MAX: x = 2147483000 with width 1000
  // would give 2147484000 and is cut to 2147483647.
  int64_t right = std::min<int64_t>(int64_t{x} + width, INT32_MAX);
  int64_t bottom = std::min<int64_t>(int64_t{y} + height, INT32_MAX);
  return RECT{x, y, static_cast<LONG>(right), static_cast<LONG>(bottom)};
}

int RegionKind(const std::vector<RECT>& rects) {
  if (rects.empty()) return NULLREGION;
  return rects.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// Undoes one Take. The count tells how many contexts hold the object, and DeleteObject refuses
// while it is above zero. Null is accepted because a context slot may be empty, as ReleaseDC makes
// it.
void Drop(Object* object) {
  if (object != nullptr) --object->selections;
}

void Take(Object* object) {
  if (object != nullptr) ++object->selections;
}

// Creates the brush on first request and returns the same one from then on; an index outside 0 to
// NULL_BRUSH gives null. Caller holds the lock.
Object* Stock(int index) {
  ScreenState& state = State();
  if (index < 0 || index > NULL_BRUSH) return nullptr;
  if (state.stock[index] == nullptr) {
    // Indexed by the stock brush constant, so the order must follow those values. The last entry
    // belongs to the hollow brush, whose colour FillRect never reads.
    static const COLORREF colours[] = {RGB(255, 255, 255), RGB(192, 192, 192), RGB(128, 128, 128),
                                       RGB(64, 64, 64),    RGB(0, 0, 0),       0};
    auto brush = std::make_unique<Brush>();  // stock objects live as long as the process
    brush->stock = true;
    brush->colour = colours[index];
    brush->hollow = index == NULL_BRUSH;
    // Registered while the unique_ptr still owns the brush, so a throw from the table insert frees
    // it and leaves the slot empty.
    gdi::Register(brush.get());
    state.stock[index] = brush.release();
    // LiveGdiObjects subtracts this count, which keeps stock brushes out of its answer.
    ++gdi::StockCount();
  }
  return state.stock[index];
}

// Per destination row and column, the source index, or -1 outside the source.
void NearestMap(std::vector<int64_t>& map, int64_t first, int64_t count, int64_t destination_origin,
                int64_t destination_size, int64_t source_origin, int64_t source_size, int64_t source_limit) {
  map.resize(static_cast<size_t>(count));
  // 16.16 step; the destination pixel's centre is mapped and sampled just below.
  __int128 step = (static_cast<__int128>(source_size) << 16) / destination_size;
  // Enlarging 2 source pixels to 4 gives a step of 32768 and the indexes 0, 0, 1, 1. Shrinking 4
  // to 2 gives a step of 131072; the centres land exactly on the boundaries 65536 and 196608, and
  // the minus one picks the lower neighbours 0 and 2 instead of 1 and 3. The 128-bit type leaves
  // room for the products of extreme origins and sizes.
  for (int64_t k = 0; k < count; ++k) {
    __int128 centre = static_cast<__int128>(2 * (first + k - destination_origin) + 1) << 15;
    __int128 mapped = (centre * step + 0x8000) >> 16;
    __int128 index = source_origin + ((mapped - 1) >> 16);
    map[static_cast<size_t>(k)] = (index < 0 || index >= source_limit) ? -1 : static_cast<int64_t>(index);
  }
}

// Shared body of BitBlt and StretchBlt. It works out a source index for each destination column
// and row of each drawable rectangle, then copies pixel by pixel. Destination pixels whose source
// index falls outside the source bitmap keep their old value.
BOOL Transfer(HDC destination, int x, int y, int width, int height, HDC source, int source_x, int source_y,
              int source_width, int source_height, DWORD rop, bool scaled) {
  if (rop != SRCCOPY) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  std::lock_guard<std::mutex> guard(gdi::Lock());
  Context* to = gdi::FindContext(destination);
  Context* from = gdi::FindContext(source);
  if (to == nullptr || from == nullptr || to->bitmap == nullptr || from->bitmap == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (width < 0 || height < 0 || source_width < 0 || source_height < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // An empty copy succeeds without drawing. Returning here also keeps a zero destination size out
  // of the division in NearestMap.
  if (width == 0 || height == 0 || source_width == 0 || source_height == 0) return TRUE;
  Bitmap* target = to->bitmap;
  Bitmap* origin = from->bitmap;
  // A copy within one bitmap reads from a snapshot, so overlap cannot smear.
  std::unique_ptr<uint8_t[]> snapshot;
  // Rows of the snapshot lie in logical order from row 0, whichever way the bitmap stores its own,
  // because the snapshot is filled through Row().
  auto source_row = [&](int64_t row) -> const uint8_t* {
    if (snapshot) return snapshot.get() + origin->stride * static_cast<size_t>(row);
    return origin->Row(static_cast<int>(row));
  };
  // Two contexts can share one surface, as two screen contexts do, so the bitmaps are compared and
  // not the handles.
  if (target == origin) {
    size_t bytes = origin->stride * static_cast<size_t>(origin->height);
    snapshot.reset(new uint8_t[bytes]);
    for (int row = 0; row < origin->height; ++row) {
      std::memcpy(snapshot.get() + origin->stride * static_cast<size_t>(row), origin->Row(row), origin->stride);
    }
  }
  const Layout& in = origin->layout;
  const Layout& out = target->layout;
  // With equal layouts the raw bytes are copied, which also preserves bits that no colour mask
  // covers. Otherwise each pixel goes through 8-bit RGB channels.
  bool same = in == out;
  int in_bytes = in.bits / 8;
  int out_bytes = out.bits / 8;
  RECT area = RectFromExtent(x, y, width, height);
  std::vector<int64_t> columns;
  std::vector<int64_t> rows;
  // DrawableArea stays within the target bitmap, so the loops below need no further check on
  // destination rows and columns. The loop takes each rectangle by value because Intersect trims
  // it in place.
  for (RECT part : gdi::DrawableArea(*to)) {
    if (!Intersect(part, area)) continue;
    if (scaled) {
      // The maps start at the clipped edge but are computed from the unclipped origin and size, so
      // clipping does not shift which source pixel lands where.
      NearestMap(columns, part.left, part.right - part.left, x, width, source_x, source_width, origin->width);
      NearestMap(rows, part.top, part.bottom - part.top, y, height, source_y, source_height, origin->height);
    } else {
      columns.resize(static_cast<size_t>(part.right - part.left));
      rows.resize(static_cast<size_t>(part.bottom - part.top));
      for (size_t k = 0; k < columns.size(); ++k) {
        // With x = 10, source_x = 5 and a part that starts at column 12, the first index is 5 + 12
        // - 10 = 7: the two clipped columns are skipped in the source too. The sum is 64-bit so
        // that extreme origins cannot wrap.
        int64_t index = int64_t{source_x} + (part.left + static_cast<int64_t>(k) - x);
        columns[k] = (index < 0 || index >= origin->width) ? -1 : index;
      }
      for (size_t k = 0; k < rows.size(); ++k) {
        int64_t index = int64_t{source_y} + (part.top + static_cast<int64_t>(k) - y);
        rows[k] = (index < 0 || index >= origin->height) ? -1 : index;
      }
    }
    for (size_t j = 0; j < rows.size(); ++j) {
      if (rows[j] < 0) continue;
      const uint8_t* from_row = source_row(rows[j]);
      uint8_t* to_row = target->Row(part.top + static_cast<int>(j));
      for (size_t i = 0; i < columns.size(); ++i) {
        if (columns[i] < 0) continue;
        const uint8_t* pixel = from_row + columns[i] * in_bytes;
        uint8_t* place = to_row + (part.left + static_cast<int64_t>(i)) * out_bytes;
        if (same) {
          std::memcpy(place, pixel, static_cast<size_t>(in_bytes));
        } else {
          gdi::WriteRaw(place, out.bits, gdi::RgbToRaw(gdi::RawToRgb(gdi::ReadRaw(pixel, in.bits), in), out));
        }
      }
    }
  }
  // Receives the requested rectangle, not the clipped one, and runs even when no pixel was
  // written.
  gdi::AfterDraw(*to, area);
  return TRUE;
}

// Returns a registered context with no selections; the caller fills the slots and calls Take for
// what it counts. Both callers fetch brush and font beforehand, because a throw after this point
// would leave a half-filled context in the table.
Context* NewContext(gdi::ContextKind kind, const Layout& device) {
  auto context = std::make_unique<Context>();
  context->kind = kind;
  context->device = device;
  gdi::Register(context.get());
  return context.release();
}

// The selections are dropped before the default bitmap is deleted, because the context may still
// have that bitmap selected and Drop would then write to freed memory. Other selected objects only
// lose a count and live on until DeleteObject.
void FreeContext(Context* context) {
  if (context->kind == gdi::ContextKind::WINDOW) gdi::WindowContextFreed(context->window);
  Drop(context->bitmap);
  Drop(context->brush);
  Drop(context->font);
  if (context->default_bitmap != nullptr) {
    gdi::Unregister(context->default_bitmap);
    delete context->default_bitmap;
  }
  gdi::Unregister(context);
  delete context;
}

}  // namespace

namespace gdi {
// Takes no lock, so the caller must already hold it.
Object* StockBrush(int index) { return Stock(index); }
}  // namespace gdi

namespace internal {
// Gives the screen back its default shape with zeroed pixels. Stock brushes already made are kept.
void ResetGdi() {
  std::lock_guard<std::mutex> guard(gdi::Lock());
  ShapeScreen(240, 320, 16);
  gdi::ResetFonts();
  gdi::ResetDisplay();
}
}  // namespace internal

// Existing screen contexts point at the same Bitmap object, so they draw on the new pixels after a
// change of shape.
bool StandIn::SetScreen(int width, int height, int bits) {
  std::lock_guard<std::mutex> guard(gdi::Lock());
  return internal::Guarded(false, [&] { return ShapeScreen(width, height, bits); });
}

// Contexts count as well as bitmaps, brushes and regions. A memory context from CreateCompatibleDC
// adds two, itself and its one-pixel default bitmap.
int StandIn::LiveGdiObjects() {
  std::lock_guard<std::mutex> guard(gdi::Lock());
  return static_cast<int>(gdi::LiveCount()) - gdi::StockCount();
}

HDC CreateCompatibleDC(HDC like) noexcept {
  if (internal::FaultFires(Fault::DC_CREATE)) return nullptr;
  std::lock_guard<std::mutex> guard(gdi::Lock());
  return internal::Guarded<HDC>(nullptr, [&]() -> HDC {
    Layout device = Screen().layout;
    if (like != nullptr) {
      Context* other = gdi::FindContext(like);
      if (other == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
      }
      // The selected bitmap's layout wins over the device layout, so the new context matches what
      // the given one really draws on.
      device = other->bitmap != nullptr ? other->bitmap->layout : other->device;
    }
    // The shared objects first: once the context is registered nothing may fail.
    Object* brush = Stock(WHITE_BRUSH);
    Object* font = gdi::SystemFont();
    // A fresh memory context draws into a single pixel until a bitmap is selected.
    auto pixel = std::make_unique<Bitmap>();
    pixel->width = 1;
    pixel->height = 1;
    pixel->layout = device;
    // Four bytes hold one pixel at 16, 24 or 32 bits.
    pixel->stride = 4;
    pixel->pixels.reset(new uint8_t[4]());
    gdi::Register(pixel.get());
    Context* context = nullptr;
    // The pixel is already in the table when this can throw. Without the Unregister its address
    // would stay listed as live after the unique_ptr frees it.
    try {
      context = NewContext(gdi::ContextKind::MEMORY, device);
    } catch (...) {
      gdi::Unregister(pixel.get());
      throw;
    }
    // From here the context owns the pixel through default_bitmap, and FreeContext deletes it even
    // when another bitmap is selected at that time.
    context->default_bitmap = pixel.release();
    context->bitmap = context->default_bitmap;
    // Counted like any selected bitmap, so that the Drop in SelectObject or FreeContext balances.
    Take(context->bitmap);
    context->brush = brush;
    Take(context->brush);
    context->font = font;
    Take(context->font);
    return reinterpret_cast<HDC>(context);
  });
}

BOOL DeleteDC(HDC dc) noexcept {
  std::lock_guard<std::mutex> guard(gdi::Lock());
  Context* context = gdi::FindContext(dc);
  if (context == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  FreeContext(context);
  return TRUE;
}

// With a null window each call makes a new context over the one screen bitmap, to be ended with
// ReleaseDC.
HDC GetDC(HWND window) noexcept {
  if (internal::FaultFires(Fault::DC_CREATE)) return nullptr;
  std::lock_guard<std::mutex> guard(gdi::Lock());
  return internal::Guarded<HDC>(nullptr, [&]() -> HDC {
    if (window != nullptr) return reinterpret_cast<HDC>(gdi::WindowContext(window));
    Bitmap& screen = Screen();
    Object* brush = Stock(WHITE_BRUSH);
    Object* font = gdi::SystemFont();
    Context* context = NewContext(gdi::ContextKind::SCREEN, screen.layout);
    // No Take here: the screen surface is not counted, and ReleaseDC clears the slot before
    // FreeContext could drop it.
    context->bitmap = &screen;
    context->brush = brush;
    Take(context->brush);
    context->font = font;
    Take(context->font);
    return reinterpret_cast<HDC>(context);
  });
}

// Answers 0 for an unknown handle and for a memory context, which belongs to DeleteDC.
int ReleaseDC(HWND, HDC dc) noexcept {
  std::lock_guard<std::mutex> guard(gdi::Lock());
  Context* context = gdi::FindContext(dc);
  if (context == nullptr || context->kind == gdi::ContextKind::MEMORY) return 0;
  if (context->bitmap != nullptr) {
    // Reports the whole surface as drawn. This has to come before the slot is cleared, since the
    // size is read from the bitmap.
    gdi::AfterDraw(*context, RECT{0, 0, context->bitmap->width, context->bitmap->height});
  }
  context->bitmap = nullptr;  // the screen or window surface is not counted as selected
  FreeContext(context);
  return 1;
}

// Returns the object that was selected before, so the caller can put it back. For a region it
// returns the region kind cast to a handle instead.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ handle) noexcept {
  std::lock_guard<std::mutex> guard(gdi::Lock());
  Context* context = gdi::FindContext(dc);
  Object* object = gdi::Find(handle);
  if (context == nullptr || object == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  Object** slot = nullptr;
  switch (object->kind) {
    case Kind::BITMAP:
      // A bitmap is drawn on through one memory context at a time.
      if (context->kind != gdi::ContextKind::MEMORY) return nullptr;
      // Tested before the count, because the bitmap's own selection here would otherwise make the
      // next line refuse it.
      if (object == context->bitmap) return handle;
      if (object->selections > 0) return nullptr;
      {
        Object* previous = context->bitmap;
        // Once dropped, the previous bitmap can be selected into another context or deleted.
        Drop(previous);
        context->bitmap = static_cast<Bitmap*>(object);
        Take(object);
        // On the first selection this is the context's one-pixel default bitmap. Selecting it
        // again releases the caller's bitmap, which DeleteObject refuses to delete while it is
        // selected.
        return reinterpret_cast<HGDIOBJ>(previous);
      }
    case Kind::REGION: {
      auto* region = static_cast<Region*>(object);
      int kind = internal::Guarded(REGION_ERROR, [&] {
        // The rectangles are copied and the region is not counted, so changing or deleting it
        // later does not alter this clip.
        context->clip = region->rects;
        context->clipped = true;
        return RegionKind(context->clip);
      });
      // A failed copy gives -1, distinct from the null of an invalid handle. SelectClipRgn turns
      // both into REGION_ERROR.
      return reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(kind == REGION_ERROR ? -1 : kind));
    }
    // Brushes and fonts may be held by several contexts at once, so no count is checked; both
    // share the swap after the switch.
    case Kind::BRUSH:
      slot = &context->brush;
      break;
    case Kind::FONT:
      slot = &context->font;
      break;
  }
  Object* previous = *slot;
  // Reselecting the current object takes its count from 1 to 0 and back to 1. Reaching zero frees
  // nothing, so the order does no harm.
  Drop(previous);
  *slot = object;
  Take(object);
  return reinterpret_cast<HGDIOBJ>(previous);
}

BOOL DeleteObject(HGDIOBJ handle) noexcept {
  std::lock_guard<std::mutex> guard(gdi::Lock());
  Object* object = gdi::Find(handle);
  if (object == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Stock objects report success but stay alive, since State() keeps pointing at them.
  if (object->stock) return TRUE;
  // Deleting what a context still draws with would leave it pointing at freed pixels.
  if (object->selections > 0) return FALSE;
  // Removed from the table first, so that Find refuses the handle once the memory is gone.
  gdi::Unregister(object);
  delete object;
  return TRUE;
}

// The system font has its own source; other indexes go to Stock, which gives null for those that
// are not stock brushes.
HGDIOBJ GetStockObject(int index) noexcept {
  std::lock_guard<std::mutex> guard(gdi::Lock());
  return internal::Guarded<HGDIOBJ>(nullptr, [&] {
    return reinterpret_cast<HGDIOBJ>(index == SYSTEM_FONT ? gdi::SystemFont() : Stock(index));
  });
}

// Sizes are those of the screen even for a memory context. The depth is the one the context was
// created with, whatever bitmap is selected now, and an unknown handle gets the screen's depth.
int GetDeviceCaps(HDC dc, int index) noexcept {
  std::lock_guard<std::mutex> guard(gdi::Lock());
  Context* context = gdi::FindContext(dc);
  Bitmap& screen = Screen();
  switch (index) {
    case HORZRES:
      return screen.width;
    case VERTRES:
      return screen.height;
    case BITSPIXEL:
      return context != nullptr ? context->device.bits : screen.layout.bits;
    case PLANES:
      return 1;
    case LOGPIXELSX:
    case LOGPIXELSY:
      return 96;
    default:
      return 0;
  }
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                         DWORD offset) noexcept {
  // Cleared first, so each failure below leaves the caller with a null pixel pointer.
  if (bits != nullptr) *bits = nullptr;
  if (info == nullptr || usage != DIB_RGB_COLORS || section != nullptr || offset != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const BITMAPINFOHEADER& header = info->bmiHeader;
  int depth = header.biBitCount;
  int64_t width = header.biWidth;
  // Negated in 64 bits, because the most negative 32-bit height has no positive 32-bit
  // counterpart.
  int64_t height = header.biHeight < 0 ? -int64_t{header.biHeight} : int64_t{header.biHeight};
  Layout layout = gdi::LayoutForDepth(depth);
  bool shape_ok = header.biSize >= sizeof(BITMAPINFOHEADER) && header.biPlanes == 1 &&
                  (depth == 16 || depth == 24 || depth == 32) && width > 0 && height > 0 &&
                  width <= gdi::MAX_SIDE && height <= gdi::MAX_SIDE;
  // Plain 16-bit bitmaps use five bits per channel, so the 5-6-5 masks from LayoutForDepth are
  // replaced.
  if (shape_ok && depth == 16 && header.biCompression == BI_RGB) {
    layout.mask[0] = 0x7C00u;
    layout.mask[1] = 0x03E0u;
    layout.mask[2] = 0x001Fu;
  } else if (shape_ok && header.biCompression == BI_BITFIELDS) {
    // The caller's masks must each be one run of at most 8 bits within the depth, and may not
    // overlap, or the channel conversions would mix colours.
    for (int c = 0; c < 3; ++c) {
      layout.mask[c] = info->bmiColors[c];
      shape_ok = shape_ok && gdi::MaskUsable(layout.mask[c], depth);
    }
    shape_ok = shape_ok && (layout.mask[0] & layout.mask[1]) == 0 && (layout.mask[0] & layout.mask[2]) == 0 &&
               (layout.mask[1] & layout.mask[2]) == 0;
  } else if (header.biCompression != BI_RGB) {
    shape_ok = false;
  }
  // Rounds the row up to whole 32-bit units: 5 pixels at 24 bits are 120 bits, (120 + 31) / 32 = 4
  // units, 16 bytes. The 64-bit product with the height is checked against the limit before it is
  // narrowed.
  int64_t stride = ((width * depth + 31) / 32) * 4;
  if (!shape_ok || stride * height > gdi::MAX_BYTES) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (internal::FaultFires(Fault::SECTION_CREATE)) return nullptr;
  std::lock_guard<std::mutex> guard(gdi::Lock());
  return internal::Guarded<HBITMAP>(nullptr, [&]() -> HBITMAP {
    auto bitmap = std::make_unique<Bitmap>();
    bitmap->width = static_cast<int>(width);
    bitmap->height = static_cast<int>(height);
    bitmap->top_down = header.biHeight < 0;
    bitmap->layout = layout;
    bitmap->stride = static_cast<size_t>(stride);
    bitmap->pixels.reset(new uint8_t[static_cast<size_t>(stride * height)]());
    gdi::Register(bitmap.get());
    // The pointer is lent, not given: the bitmap owns the pixels and DeleteObject frees them. It
    // is set only after registration has succeeded.
    if (bits != nullptr) *bits = bitmap->pixels.get();
    // The handle is the address of the Object part, while the table holds the address of the whole
    // Bitmap. Find matches them only if Object sits at the very start.
    return reinterpret_cast<HBITMAP>(static_cast<Object*>(bitmap.release()));
  });
}

HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height) noexcept {
  // The layout is copied out in an inner scope so that the lock is released before
  // CreateDIBSection takes it again; the mutex is not recursive and would deadlock.
  Layout device;
  {
    std::lock_guard<std::mutex> guard(gdi::Lock());
    Context* context = gdi::FindContext(dc);
    if (context == nullptr) {
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
    // The device layout is used, not that of the selected bitmap, so a fresh memory context does
    // not pass on the format of whatever it currently holds.
    device = context->device;
  }
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  // A negative height asks CreateDIBSection for top-down rows. Zero and negative input stays
  // unchanged and is refused below, which also avoids negating INT_MIN.
  info.bmiHeader.biHeight = height > 0 ? -height : height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = static_cast<WORD>(device.bits);
  // Passing the masks explicitly keeps a 5-6-5 device at 5-6-5; BI_RGB at 16 bits would yield
  // 5-5-5.
  info.bmiHeader.biCompression = device.bits == 24 ? BI_RGB : BI_BITFIELDS;
  for (int c = 0; c < 3; ++c) info.bmiColors[c] = device.mask[c];
  if (height <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return CreateDIBSection(dc, &info, DIB_RGB_COLORS, nullptr, nullptr, 0);
}

BOOL BitBlt(HDC destination, int x, int y, int width, int height, HDC source, int source_x, int source_y,
            DWORD rop) noexcept {
  return internal::Guarded(FALSE, [&] {
    return Transfer(destination, x, y, width, height, source, source_x, source_y, width, height, rop, false);
  });
}

// Goes through NearestMap even when the sizes are equal. The step is then 65536 and each pixel
// maps to itself, as in BitBlt.
BOOL StretchBlt(HDC destination, int x, int y, int width, int height, HDC source, int source_x, int source_y,
                int source_width, int source_height, DWORD rop) noexcept {
  return internal::Guarded(FALSE, [&] {
    return Transfer(destination, x, y, width, height, source, source_x, source_y, source_width, source_height, rop,
                    true);
  });
}

HBRUSH CreateSolidBrush(COLORREF colour) noexcept {
  std::lock_guard<std::mutex> guard(gdi::Lock());
  return internal::Guarded<HBRUSH>(nullptr, [&]() -> HBRUSH {
    auto brush = std::make_unique<Brush>();
    // The top byte is cleared, leaving only the three colour channels.
    brush->colour = colour & 0x00FFFFFFu;
    gdi::Register(brush.get());
    return reinterpret_cast<HBRUSH>(static_cast<Object*>(brush.release()));
  });
}

int FillRect(HDC dc, const RECT* rect, HBRUSH handle) noexcept {
  std::lock_guard<std::mutex> guard(gdi::Lock());
  Context* context = gdi::FindContext(dc);
  Object* object = gdi::Find(handle);
  if (context == nullptr || rect == nullptr || object == nullptr || object->kind != Kind::BRUSH) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto* brush = static_cast<Brush*>(object);
  // A hollow brush, or a context without a surface, counts as a successful fill that paints
  // nothing.
  if (brush->hollow || context->bitmap == nullptr) return 1;
  return internal::Guarded(0, [&] {
    Bitmap* target = context->bitmap;
    COLORREF c = brush->colour;
    // COLORREF has red in the low byte while the layout helpers expect it in the high one:
    // 0x00332211 becomes 0x112233.
    uint32_t rgb = ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
    uint32_t raw = gdi::RgbToRaw(rgb, target->layout);
    int bytes = target->layout.bits / 8;
    for (RECT part : gdi::DrawableArea(*context)) {
      // An empty or inverted rectangle never survives Intersect, so it paints nothing.
      if (!Intersect(part, *rect)) continue;
      for (LONG row = part.top; row < part.bottom; ++row) {
        uint8_t* line = target->Row(row);
        for (LONG column = part.left; column < part.right; ++column) {
          gdi::WriteRaw(line + static_cast<size_t>(column) * static_cast<size_t>(bytes), target->layout.bits, raw);
        }
      }
    }
    gdi::AfterDraw(*context, *rect);
    return 1;
  });
}

HRGN CreateRectRgn(int left, int top, int right, int bottom) noexcept {
  std::lock_guard<std::mutex> guard(gdi::Lock());
  return internal::Guarded<HRGN>(nullptr, [&]() -> HRGN {
    auto region = std::make_unique<Region>();
    // The corners may come in any order. A rectangle without area is stored as no rectangle at
    // all, so that RegionKind reports it as NULLREGION.
    RECT r{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
    if (r.left < r.right && r.top < r.bottom) region->rects.push_back(r);
    gdi::Register(region.get());
    return reinterpret_cast<HRGN>(static_cast<Object*>(region.release()));
  });
}

int CombineRgn(HRGN destination, HRGN first, HRGN second, int mode) noexcept {
  std::lock_guard<std::mutex> guard(gdi::Lock());
  Object* to = gdi::Find(destination);
  Object* a = gdi::Find(first);
  // RGN_COPY ignores the second region. Standing in the first for it lets the checks below pass
  // when the caller gave null.
  Object* b = mode == RGN_COPY ? a : gdi::Find(second);
  if (to == nullptr || a == nullptr || b == nullptr || to->kind != Kind::REGION || a->kind != Kind::REGION ||
      b->kind != Kind::REGION || mode < RGN_AND || mode > RGN_COPY) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return REGION_ERROR;
  }
  return internal::Guarded(REGION_ERROR, [&] {
    // Built in a separate vector and swapped in afterwards, so the destination may also be one of
    // the sources.
    std::vector<RECT> result = gdi::Combine(static_cast<Region*>(a)->rects, static_cast<Region*>(b)->rects, mode);
    static_cast<Region*>(to)->rects.swap(result);
    return RegionKind(static_cast<Region*>(to)->rects);
  });
}

// The lock is taken only on the null path, because SelectObject takes it itself. A null region
// removes the clip.
int SelectClipRgn(HDC dc, HRGN handle) noexcept {
  if (handle != nullptr) {
    HGDIOBJ answer = SelectObject(dc, handle);
    intptr_t kind = reinterpret_cast<intptr_t>(answer);
    return kind > 0 ? static_cast<int>(kind) : REGION_ERROR;
  }
  std::lock_guard<std::mutex> guard(gdi::Lock());
  Context* context = gdi::FindContext(dc);
  if (context == nullptr) return REGION_ERROR;
  // The flag matters as well as the list: a clipped context with an empty list draws nothing, an
  // unclipped one draws on its whole surface.
  context->clipped = false;
  context->clip.clear();
  return SIMPLEREGION;
}

int GetClipBox(HDC dc, RECT* box) noexcept {
  std::lock_guard<std::mutex> guard(gdi::Lock());
  Context* context = gdi::FindContext(dc);
  if (context == nullptr || box == nullptr) return REGION_ERROR;
  return internal::Guarded(REGION_ERROR, [&] {
    // The box covers the clip cut to the surface. If nothing is left it is all zeros and the
    // answer is NULLREGION.
    std::vector<RECT> area = gdi::DrawableArea(*context);
    *box = gdi::Bounds(area);
    return RegionKind(area);
  });
}

}  // namespace wince
