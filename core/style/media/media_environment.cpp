/*
 * Collects the numbers media queries are compared with, in layers: screen values first, then the
 * device size as the viewport, then whatever the document can supply. The two installed sources
 * are plain globals read anew on each call, so a change of source shows in the next
 * GetMediaValues.
 */
#include "core/style/media/media_environment.h"

#include "core/doctree/document/markup_document.h"
#include "core/doctree/layout/page_layout_state.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/port/port_screen_info.h"
#include "core/prefs/font_setting.h"
#include "core/prefs/pref_groups.h"
#include "core/prefs/pref_module.h"

namespace {

MediaScreenGetter g_media_screen = nullptr;
MediaViewportSource* g_media_viewport = nullptr;

// The layout state of the document the state parses; null for a state of
// no document or a document not laid out.
PageLayoutState* LayoutStateOf(const MarkupDocState* doc_state) {
  MarkupDocStateOwner* owner = doc_state->Owner();
  AttrValueObject* value = owner ? owner->RootValue() : nullptr;
  // The type test must come before the cast, since a root value need not be a document.
  if (!value || !value->IsType(ATTR_VALUE_TYPE_DOCUMENT)) return nullptr;
  return static_cast<MarkupDocument*>(value)->LayoutState();
}

void ReadViewport(const MarkupDocState* doc_state, MediaValues* values) {
  int32_t size = 0;
  if (g_media_viewport) {
    // Each size is asked for separately, and a false answer keeps the device's size for that one
    // alone.
    if (g_media_viewport->GetMediaWidth(doc_state, &size)) values->width = size;
    if (g_media_viewport->GetVisibleHeight(doc_state, &size)) values->height = size;
    return;
  }
  PageLayoutState* layout = LayoutStateOf(doc_state);
  if (!layout) return;
  values->width = layout->GetMediaWidth();
  values->height = layout->GetViewportHeight();
}

int32_t DefaultFontSize() {
  auto* fonts = static_cast<FontColorPrefGroup*>(CurrentPrefGroup(PREF_GROUP_FONT_COLOR));
  FontSetting font;
  // A failed read may have changed the font, so it is reset to a default one before its size is
  // used.
  if (fonts && fonts->GetFont(0, &font) != STATUS_OK) font = FontSetting();
  return font.size;
}

}  // namespace

MediaViewportSource::~MediaViewportSource() = default;

void SetMediaScreenSource(MediaScreenGetter getter) noexcept { g_media_screen = getter; }

void SetMediaViewportSource(MediaViewportSource* source) noexcept { g_media_viewport = source; }

MediaValues GetMediaValues(const MarkupDocState* doc_state) noexcept {
  MediaValues values;
  if (PortScreenInfo* screen = g_media_screen ? g_media_screen() : nullptr) {
    values.device_width = screen->GetWidth(nullptr);
    values.device_height = screen->GetHeight(nullptr);
    values.depth = screen->GetColorDepth();
    screen->GetLogicalDpi(&values.dpi_x, &values.dpi_y);
  }
  values.font_size = DefaultFontSize();
  // Must precede ReadViewport, which overwrites these only where it has an answer. On a screen
  // 1024 wide with a layout 800 wide, width ends as 800 and device_width stays 1024; without a
  // layout both are 1024.
  values.width = values.device_width;
  values.height = values.device_height;
  if (doc_state) ReadViewport(doc_state, &values);
  return values;
}
