// The interface's own call bodies: bitmap views, the global history and the
// backlight requirement.
#include <algorithm>
#include <climits>
#include <cstring>

#include "core/base/memory/core_alloc.h"
#include "core/base/strings/utf_convert.h"
#include "embed/calls/druv_call_router.h"
#include "embed/calls/druv_call_services.h"
#include "embed/druv_bitmap_view.h"
#include "embed/druv_globals.h"
#include "embed/screen/druv_screen.h"

namespace {

DruvGlobalHistorySource* g_history = nullptr;
DruvBitmapSurfaceFactory* g_surfaces = nullptr;
DruvBacklight* g_backlight = nullptr;

constexpr uint32_t CREATE_BITMAP_VIEW = 263;
constexpr uint32_t RESIZE_BITMAP_VIEW = 264;
constexpr uint32_t GLOBAL_HISTORY_COUNT = 273;
constexpr uint32_t CLEAR_GLOBAL_HISTORY = 274;
constexpr uint32_t GLOBAL_HISTORY_ITEM = 275;
constexpr uint32_t BACKLIGHT_REQUIREMENT = 290;
constexpr int32_t BACKLIGHT_POWER_STATE = 1;

// (width, height, kind, host context, out memory context, out pixels, out view)
int32_t CreateBitmapView(DruvCall& call) {
  const intptr_t width = call.Int(0);
  const intptr_t height = call.Int(1);
  const intptr_t kind = call.Int(2);
  if (!DruvHostView::IsKind(kind)) return 1;
  auto* out_context = call.Pointer<void*>(4);
  auto* out_pixels = call.Pointer<void*>(5);
  auto* out_view = call.Pointer<void*>(6);
  // Nothing is made that the host could not be told of.
  if (!out_context || !out_pixels || !out_view) return -3;
  DruvGlobals* globals = DruvGlobals::Get();
  if (!globals || !g_surfaces) return -2;
  if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX) return 1;
  Own<DruvBitmapSurface> surface = g_surfaces->NewSurface(static_cast<int32_t>(kind));
  if (!surface) return -1;
  DruvBitmapSurface* drawn = surface.get();
  Own<DruvBitmapView> view = MakeOwn<DruvBitmapView>(static_cast<int32_t>(width),
                                                     static_cast<int32_t>(height),
                                                     static_cast<int32_t>(kind), std::move(surface));
  if (!view) return -1;
  intptr_t row_length = 0;
  void* pixels = nullptr;
  Status status = drawn->Create(call.Pointer<void>(3), static_cast<int32_t>(width),
                                static_cast<int32_t>(height), &row_length, &pixels);
  if (status.IsError()) return status == STATUS_NO_MEMORY ? -1 : 1;
  view->Resize(static_cast<int32_t>(width), static_cast<int32_t>(height), row_length, pixels);
  if (!view->MakeScreen()) return -1;
  *out_context = drawn->MemoryContext();
  *out_pixels = pixels;
  *out_view = view.get();
  view.release()->AppendTo(globals->HostViews());
  return 0;
}

// (width, height, out pixels, view)
int32_t ResizeBitmapView(DruvCall& call) {
  DruvHostView* found = DruvGlobals::FindHostView(call.Pointer<void>(3));
  if (!found) return -2;
  DruvBitmapView* view = found->AsBitmapView();
  if (!view) return 1;
  if (view->Locked()) return 1;
  const intptr_t width = call.Int(0);
  const intptr_t height = call.Int(1);
  if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX) return 1;
  // The host reads the old section under the lock until it is gone.
  DruvScreenHold hold;
  intptr_t row_length = 0;
  void* pixels = nullptr;
  if (view->Surface()->Resize(static_cast<int32_t>(width), static_cast<int32_t>(height), &row_length,
                              &pixels).IsError()) {
    return -1;
  }
  if (!view->ResizeAll(static_cast<int32_t>(width), static_cast<int32_t>(height), row_length,
                       pixels)) {
    return 1;
  }
  if (auto* out_pixels = call.Pointer<void*>(2)) *out_pixels = pixels;
  return 0;
}

// The text as UTF-8 into buffer of size bytes, cut before a sequence that
// does not fit and zero up to the buffer's end; answers the bytes the whole
// text needs, or -1 when memory ran out.
int32_t CopyUtf8(const UniString& text, char* buffer, intptr_t size) {
  const int units = text.Length();
  const int needed = Utf8LengthOfUtf16(text.CStr(), units);
  if (needed < 0) return -1;
  char* encoded = static_cast<char*>(CoreAlloc(static_cast<size_t>(needed) + 1));
  if (!encoded) return -1;
  EncodeUtf8(text.CStr(), units, encoded);
  if (buffer && size > 0) {
    intptr_t fit = std::min<intptr_t>(needed, size - 1);
    // Back off to the start of a sequence, so no character is split.
    if (fit < needed) {
      while (fit > 0 && (static_cast<unsigned char>(encoded[fit]) & 0xC0) == 0x80) --fit;
    }
    std::memcpy(buffer, encoded, static_cast<size_t>(fit));
    std::memset(buffer + fit, 0, static_cast<size_t>(size - fit));
  }
  CoreFree(encoded);
  return needed;
}

int32_t GetHistoryItem(DruvCall& call) {
  const intptr_t index = call.Int(0);
  auto* url_buffer = call.Pointer<char>(1);
  auto* url_size = call.Pointer<intptr_t>(2);
  auto* title_buffer = call.Pointer<char>(3);
  auto* title_size = call.Pointer<intptr_t>(4);
  auto* visit_time = call.Pointer<intptr_t>(5);
  auto* age = call.Pointer<intptr_t>(6);
  if (index < 0 || index >= g_history->EntryCount()) return 1;
  UniString url;
  UniString title;
  intptr_t time = 0;
  intptr_t entry_age = 0;
  Status status = STATUS_OK;
  if (!g_history->EntryAt(static_cast<int32_t>(index), &url, &title, &time, &entry_age, &status))
    return 1;
  if (status.IsError()) return -1;
  const int32_t url_needed = CopyUtf8(url, url_buffer, url_size ? *url_size : 0);
  if (url_needed < 0) return -1;
  const int32_t title_needed = CopyUtf8(title, title_buffer, title_size ? *title_size : 0);
  if (title_needed < 0) return -1;
  if (visit_time) *visit_time = time;
  if (age) *age = entry_age;
  // The bytes each text needs, so a host can size its next buffers.
  if (url_size) *url_size = url_needed;
  if (title_size) *title_size = title_needed;
  return 0;
}

}  // namespace

void DruvSetBitmapSurfaceFactory(DruvBitmapSurfaceFactory* factory) { g_surfaces = factory; }
DruvBitmapSurfaceFactory* DruvBitmapSurfaces() { return g_surfaces; }
void DruvSetGlobalHistorySource(DruvGlobalHistorySource* source) { g_history = source; }
DruvGlobalHistorySource* DruvGlobalHistory() { return g_history; }
void DruvSetBacklight(DruvBacklight* backlight) { g_backlight = backlight; }
DruvBacklight* DruvBacklightService() { return g_backlight; }

int32_t DruvRunInterfaceCall(DruvCall& call) {
  switch (call.row->type) {
    case CREATE_BITMAP_VIEW:
      return CreateBitmapView(call);
    case RESIZE_BITMAP_VIEW:
      return ResizeBitmapView(call);
    case GLOBAL_HISTORY_COUNT:
      return g_history ? g_history->EntryCount() : 0;
    case CLEAR_GLOBAL_HISTORY:
      if (!g_history) return -2;
      g_history->RemoveAll();
      g_history->Save(false);
      return 0;
    case GLOBAL_HISTORY_ITEM:
      if (!g_history) return -2;
      return GetHistoryItem(call);
    case BACKLIGHT_REQUIREMENT:
      if (g_backlight) {
        if (call.Int(0) != 0) {
          g_backlight->AddUser(BACKLIGHT_POWER_STATE);
        } else {
          g_backlight->Release(true);
        }
      }
      return 0;
    default:
      return DRUV_NOT_AVAILABLE;
  }
}
