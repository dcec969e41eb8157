/*
 * Fills a LayoutContext from the page document behind the layout state: view, parse state,
 * selection, render settings, medium and narrowing width. The settings come from the display
 * preferences, under the render mode that the document's layout mode selects. With no state or no
 * document the constructor stops early, and the members not yet set keep their initial values.
 */
#include "core/doctree/hooks/layout_context.h"

#include "core/doctree/hooks/page_document_host.h"
#include "core/prefs/pref_group.h"
#include "core/prefs/pref_groups.h"
#include "core/prefs/pref_module.h"
#include "core/prefs/pref_store.h"

LayoutPageDocument::~LayoutPageDocument() = default;

namespace {

// The render mode a layout mode reads: -1 for none, else 0 to 3 for "RM1"
// to "RM4".
int32_t RenderModeOf(int32_t layout_mode) noexcept {
  if (layout_mode == 0) return -1;
  // Layout modes 1, 2 and 3 become 0, 1 and 2; a 4 or a negative mode falls through to 3.
  if (layout_mode >= 1 && layout_mode <= 3) return layout_mode - 1;
  return 3;
}

// A render-mode setting without host overrides; 0 without a store.
int32_t ReadRenderSetting(int32_t mode, int32_t key) noexcept {
  PrefModule* prefs = PrefModule::Current();
  PrefGroup* display =
      prefs && prefs->Store() ? prefs->Store()->Group(PREF_GROUP_DISPLAY) : nullptr;
  const int32_t index = DisplayPrefGroup::RenderModePrefIndex(mode, key);
  if (!display || index < 0) return 0;
  return display->GetInt(index);
}

int16_t NarrowWidthOf(LayoutPageDocument* document) noexcept {
  if (!document->WindowAsksNarrowing() || document->GetWindowLayoutMode() != 0 ||
      document->TopDeclinesNarrowing()) {
    return -1;
  }
  const int32_t reported = document->GetPlatformNarrowWidth();
  if (reported != -1) return static_cast<int16_t>(reported);
  // The product is taken in 64 bits so that a wide view cannot overflow it. A view of 1000 gives
  // 950; one of 80 gives 76, which is raised to 80.
  const int64_t width = int64_t(document->GetTopViewWidth()) * 95 / 100;
  if (width < 80) return 80;
  return width > INT16_MAX ? INT16_MAX : static_cast<int16_t>(width);
}

}  // namespace

LayoutContext::LayoutContext(PageLayoutState* state) noexcept : layout_state(state) {
  document = state ? state->GetLayoutDocument() : nullptr;
  if (state) bidi_mode = state->GetBidiLevel();
  if (!document) return;
  view = document->GetDocumentView();
  parse_state = document->GetParseState();
  SelectionRange* current = document->GetSelection();
  if (current && !document->IsSelectionEmpty(current)) selection = current;

  setting_tsh = (document->GetFlags() & DOCUMENT_FLAG_TEXT_SHRINK) != 0;
  const int32_t mode = RenderModeOf(document->GetLayoutMode());
  // Layout mode 0 skips this block and leaves the initial values, such as 2 for table_setting_ttt;
  // a render mode without a store writes 0 there instead.
  if (mode >= 0) {
    table_setting_tcs = static_cast<int16_t>(ReadRenderSetting(mode, RENDER_KEY_TCS));
    table_setting_ttt = static_cast<int16_t>(ReadRenderSetting(mode, RENDER_KEY_TTT));
    table_setting_tfc = ReadRenderSetting(mode, RENDER_KEY_TFC) == 1;
    setting_ifs = static_cast<int16_t>(ReadRenderSetting(mode, RENDER_KEY_IFS));
    setting_tcn = ReadRenderSetting(mode, RENDER_KEY_TCN) == 1;
    // The document flag is enough by itself; the preference is read only when the flag is clear.
    if (!setting_tsh) setting_tsh = ReadRenderSetting(mode, RENDER_KEY_TSH) >= 1;
  }

  medium = document->GetMediaType();
  paged_medium = (medium & MEDIUM_PAGED_MASK) != 0 ? PAGED_PAGINATE : PAGED_NONE;
  narrow_width = NarrowWidthOf(document);
  // Lines and alt texts are narrowed to it.
  if (narrow_width > 0) maximum_width = narrow_width;
}
