// The link under the pointer and the status line that shows it.
#include "core/base/strings/text_buffer.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/pages/windows/browser_window.h"
#include "core/pages/windows/browser_window_list.h"
#include "core/prefs/pref_group.h"
#include "core/prefs/pref_module.h"
#include "core/url/resource/url_attributes.h"
#include "core/xml/xml_ns_registry.h"

namespace {

constexpr int32_t UI_DISPLAY_LINK_TITLE = 7;
constexpr int32_t CURSOR_LINK = 3;

bool ShowsLinkTitles() {
  const PrefGroup* group = CurrentPrefGroup(PREF_GROUP_UI);
  return !group || group->GetInt(UI_DISPLAY_LINK_TITLE) != 0;
}

// The nearest title outwards from the element; a link without one of its
// own gives none.
const uni_char* FindLinkTitle(MarkupNode* element, TextBuffer* buffer) {
  for (MarkupNode* node = element; node; node = node->ParentNode()) {
    if (!node->IsElement()) continue;
    const uni_char* title =
        node->GetAttributeAsString(HTML_ATTRIBUTE_TITLE, XML_NS_INDEX_HTML, false, false, buffer);
    if (title) return title;
    if (node->IsType(HTML_ELEMENT_A, XML_NS_TYPE_HTML)) return nullptr;
  }
  return nullptr;
}

}  // namespace

Status BrowserWindow::SetHoveredLink(const UrlHandle& url, MarkupNode* element) {
  hovered_link_ = url;
  TextBuffer title_buffer;
  const uni_char* title =
      element && ShowsLinkTitles() ? FindLinkTitle(element, &title_buffer) : nullptr;
  const Status shown = ShowUrlStatus(url, title ? 1 : 0, title);
  SetCursor(CURSOR_LINK);
  return shown;
}

void BrowserWindow::ClearHoveredLink() {
  hovered_link_ = UrlHandle();
  // The link's text goes from the line, which shows the page's own text
  // again.
  if (link_status_shown_) {
    if (control_) control_->OnLinkTextCleared();
    link_status_shown_ = false;
  }
  if (BrowserWindowList* windows = BrowserWindowList::Current())
    (void)windows->SetStatusText(nullptr, 0, 0);
  ReapplyCursor();
}
