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
  UniString name;
  RETURN_IF_ERROR(url.CopyUniStringAttribute(URL_USTR_DISPLAY, &name));
  const std::u16string_view text(name.CStr() ? name.CStr() : u"");
  const std::u16string_view shown_title(title ? title : u"");
  if (!text.empty() || !shown_title.empty()) {
    if (control_) control_->OnLinkText(text, shown_title);
    link_status_shown_ = true;
  } else if (link_status_shown_) {
    if (control_) control_->OnLinkTextCleared();
    link_status_shown_ = false;
  }
  BrowserWindowList* windows = BrowserWindowList::Current();
  return windows ? windows->SetStatusText(name.CStr(), title ? 1 : 0, 0) : STATUS_OK;
}

void BrowserWindow::ClearHoveredLink() {
  hovered_link_ = UrlHandle();
  if (link_status_shown_) {
    if (control_) control_->OnLinkTextCleared();
    link_status_shown_ = false;
  }
  if (BrowserWindowList* windows = BrowserWindowList::Current())
    (void)windows->SetStatusText(nullptr, 0, 0);
}
