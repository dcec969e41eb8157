#include "core/style/media/media_environment.h"

#include "core/port/port_screen_info.h"
#include "core/prefs/font_setting.h"
#include "core/prefs/pref_groups.h"
#include "core/prefs/pref_module.h"

namespace {

PortScreenInfo* g_media_screen = nullptr;
MediaViewportSource* g_media_viewport = nullptr;

int32_t DefaultFontSize() {
  auto* fonts = static_cast<FontColorPrefGroup*>(CurrentPrefGroup(PREF_GROUP_FONT_COLOR));
  FontSetting font;
  if (fonts && fonts->GetFont(0, &font) != STATUS_OK) font = FontSetting();
  return font.size;
}

}  // namespace

MediaViewportSource::~MediaViewportSource() = default;

void SetMediaScreenSource(PortScreenInfo* screen) noexcept { g_media_screen = screen; }

void SetMediaViewportSource(MediaViewportSource* source) noexcept { g_media_viewport = source; }

MediaValues GetMediaValues(const MarkupDocState* doc_state) noexcept {
  MediaValues values;
  if (PortScreenInfo* screen = g_media_screen) {
    values.device_width = screen->GetWidth(nullptr);
    values.device_height = screen->GetHeight(nullptr);
    values.depth = screen->GetColorDepth();
    screen->GetLogicalDpi(&values.dpi_x, &values.dpi_y);
  }
  values.font_size = DefaultFontSize();
  values.width = values.device_width;
  values.height = values.device_height;
  if (doc_state && g_media_viewport) {
    int32_t size = 0;
    if (g_media_viewport->GetMediaWidth(doc_state, &size)) values.width = size;
    if (g_media_viewport->GetVisibleHeight(doc_state, &size)) values.height = size;
  }
  return values;
}
