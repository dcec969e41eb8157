/*
 * Answers the input router's question whether a link action applies to the page now shown.
 * HandleInputAction unwraps the queried action, LinkTypeOf cuts the content type out of its text,
 * and HasLinkOfType walks the page's tree for a link element of that type. The page is looked up
 * anew for each question, so no result is kept between them. Both the action name and the type are
 * compared without regard to ASCII case.
 */
#include "embed/listeners/druv_link_element_listener.h"

#include "core/base/strings/uni_cstring.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/pages/document/page_document.h"
#include "core/pages/navigation/navigation_manager.h"
#include "core/pages/windows/browser_window.h"
#include "core/prefs/input/input_action_names.h"
#include "core/xml/xml_ns_registry.h"
#include "embed/calls/druv_call_router.h"

namespace {

constexpr std::u16string_view GO_TO_LINK_ELEMENT = u"Go to link element";

bool IsSpace(char16_t c) { return c == u' ' || c == u'\t'; }

bool EqualsNoCaseAscii(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char16_t x = a[i];
    char16_t y = b[i];
    if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x + 32);
    if (y >= u'A' && y <= u'Z') y = static_cast<char16_t>(y + 32);
    if (x != y) return false;
  }
  return true;
}

}  // namespace

// The result is a view into text and lives no longer than the caller's string. For example, Go to
// link element, "text/xml" gives text/xml, and so does the unquoted argument text/xml , 2 because
// it ends at the next comma and loses its trailing blanks.
std::u16string_view DruvLinkElementListener::LinkTypeOf(std::u16string_view text) {
  if (text.size() <= GO_TO_LINK_ELEMENT.size() ||
      !EqualsNoCaseAscii(text.substr(0, GO_TO_LINK_ELEMENT.size()), GO_TO_LINK_ELEMENT)) {
    return {};
  }
  text.remove_prefix(GO_TO_LINK_ELEMENT.size());
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  // A comma must follow the name, so a longer word such as Go to link elements is refused here.
  if (text.empty() || text.front() != u',') return {};
  text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  if (!text.empty() && text.front() == u'"') {
    text.remove_prefix(1);
    // Without a closing quote find returns npos and the rest of the text is taken.
    return text.substr(0, text.find(u'"'));
  }
  std::u16string_view type = text.substr(0, text.find(u','));
  while (!type.empty() && IsSpace(type.back())) type.remove_suffix(1);
  return type;
}

bool DruvLinkElementListener::HasLinkOfType(const MarkupNode* root, std::u16string_view type) {
  if (!root || type.empty()) return false;
  for (const TreeNode* node = root; node; node = node->Next()) {
    const auto* element = static_cast<const MarkupNode*>(node);
    if (!element->IsType(HTML_ELEMENT_LINK, XML_NS_TYPE_HTML)) continue;
    const uni_char* value = element->GetAttributeAsString(
        HTML_ATTRIBUTE_TYPE, element->NamespaceIndex(), false, false, nullptr);
    if (value && EqualsNoCaseAscii(value, type)) return true;
  }
  return false;
}

bool DruvLinkElementListener::HandleInputAction(InputCommand* action) {
  if (!action || action->ActionId() != INPUT_ACTION_STATE_QUERY) return false;
  InputCommand* queried = action->CarriedAction();
  if (!queried || queried->ActionId() != INPUT_ACTION_EXTERNAL) return false;
  const std::u16string_view type = LinkTypeOf(queried->Text());
  if (type.empty()) return false;
  BrowserWindow* browser = DruvBrowserWindowOf(window_);
  NavigationManager* navigation = browser ? browser->GetNavigationManager() : nullptr;
  PageDocument* page = navigation ? navigation->CurrentPage() : nullptr;
  // A missing window, manager or page disables the action, but the question still counts as
  // answered.
  queried->SetEnabled(page && HasLinkOfType(page->GetRootElement(), type));
  return true;
}
