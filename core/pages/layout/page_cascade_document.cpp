/*
 * Answers the cascade's questions for one page from the user's preferences, the body's attributes,
 * the page's own state and the global sheets handed in. Link rows are read straight through
 * DisplayPref, while the author and user switches first ask DisplayMode which row holds them;
 * without a display group the fallback passed along is the answer. Sheet questions go on to
 * global_sheets_ when it is set and otherwise get a fixed or empty answer. The two calls for a new
 * layout touch the root first and then post a reflow message instead of calling the page's reflow
 * themselves.
 */
#include "core/pages/layout/page_cascade_document.h"

#include <algorithm>

#include "core/doctree/attributes/attr_entry.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/layout/factory/factory_services.h"
#include "core/pages/document/page_document.h"
#include "core/pages/frames/frame_node.h"
#include "core/pages/layout/page_layout_hosts.h"
#include "core/pages/layout/page_match_host.h"
#include "core/pages/navigation/navigation_manager.h"
#include "core/prefs/pref_group.h"
#include "core/prefs/pref_groups.h"
#include "core/prefs/pref_module.h"
#include "core/style/fonts/font_face_registry.h"
#include "core/xml/xml_ns_registry.h"

namespace {

// Rows of the display preferences the cascade reads.
constexpr int32_t PREF_ROW_LINK_COLOR = 16;
// These numbers index the display group directly, so they have to stay in step with that group's
// own order of rows.
constexpr int32_t PREF_ROW_LINK_FRAME = 17;
constexpr int32_t PREF_ROW_LINK_STRIKE_THROUGH = 18;
constexpr int32_t PREF_ROW_LINK_UNDERLINE = 19;
constexpr int32_t PREF_ROW_DOCUMENT_MODE = 193;
constexpr int32_t PREF_ROW_MINIMUM_FONT_SIZE = 203;
constexpr int32_t PREF_ROW_VISITED_COLOR = 216;
constexpr int32_t PREF_ROW_VISITED_STRIKE_THROUGH = 217;
constexpr int32_t PREF_ROW_VISITED_UNDERLINE = 218;
// Bit 30 of the minimum font size says "no reformat".
constexpr int32_t MINIMUM_FONT_SIZE_MASK = (1 << 30) - 1;

}  // namespace

// The first five cases depend on the display mode, so the same switch can give another answer once
// the mode row changes. The link cases read one fixed row whatever the mode is. Each fallback
// counts when there is no display group: link colour and underline are then on, frame and
// strike-through off.
bool PageCascadeDocument::Preference(CascadePref pref) {
  switch (pref) {
    case CascadePref::AUTHOR_CSS:
      return DisplaySwitch(0, true);
    case CascadePref::AUTHOR_FONT_AND_COLORS:
      return DisplaySwitch(1, true);
    case CascadePref::USER_CSS:
      return DisplaySwitch(2, true);
    case CascadePref::USER_FONT_AND_COLORS:
      return DisplaySwitch(3, false);
    case CascadePref::USER_LINK_SETTINGS:
      return DisplaySwitch(4, true);
    case CascadePref::LINK_COLOR:
      return DisplayPref(PREF_ROW_LINK_COLOR, 1) != 0;
    case CascadePref::LINK_FRAME:
      return DisplayPref(PREF_ROW_LINK_FRAME, 0) != 0;
    case CascadePref::LINK_STRIKE_THROUGH:
      return DisplayPref(PREF_ROW_LINK_STRIKE_THROUGH, 0) != 0;
    case CascadePref::LINK_UNDERLINE:
      return DisplayPref(PREF_ROW_LINK_UNDERLINE, 1) != 0;
    case CascadePref::VISITED_LINK_COLOR:
      return DisplayPref(PREF_ROW_VISITED_COLOR, 1) != 0;
    case CascadePref::VISITED_LINK_STRIKE_THROUGH:
      return DisplayPref(PREF_ROW_VISITED_STRIKE_THROUGH, 0) != 0;
    case CascadePref::VISITED_LINK_UNDERLINE:
      return DisplayPref(PREF_ROW_VISITED_UNDERLINE, 1) != 0;
    case CascadePref::IFRAMES:
      // As the box factory decides, so an iframe shown is styled as one.
      return hosts_ && hosts_->DisplayPreference(FACTORY_PREF_IFRAMES);
    default:
      // Frames, plug-ins and scripts are not shown here.
      return false;
  }
}

// Gives the colour as a number, or -1 when there is no body, the attribute is absent or its value
// is not a number. A caller must test for -1 before using the result as a colour.
int32_t PageCascadeDocument::GetDocumentColor(DocumentColor which) {
  int32_t code = HTML_ATTRIBUTE_LINK;
  switch (which) {
    case DocumentColor::LINK:
      break;
    case DocumentColor::VISITED_LINK:
      code = HTML_ATTRIBUTE_VLINK;
      break;
    case DocumentColor::ACTIVE_LINK:
      code = HTML_ATTRIBUTE_ALINK;
      break;
    case DocumentColor::BODY_BACKGROUND:
      code = HTML_ATTRIBUTE_BGCOLOR;
      break;
  }
  // The body comes from the hosts' restyle object, so hosts_ has to be set here, while the iframe
  // preference also copes without it.
  const MarkupNode* body = hosts_->RestyleOf()->BodyElement();
  if (!body || !body->HasAttribute(code, XML_NS_INDEX_HTML, false)) return -1;
  // A colour that did not parse stays text and gives no colour.
  const auto value = static_cast<intptr_t>(
      body->GetAttribute(code, ATTR_NUMBER, static_cast<uintptr_t>(-1), XML_NS_INDEX_HTML, false));
  // The default handed to GetAttribute is -1 widened to pointer size; going through intptr_t and
  // narrowing again gives back exactly -1.
  return static_cast<int32_t>(value);
}

// The mask drops the flag in bit 30 and keeps the size below it: a stored 1073741833 is the flag
// plus 9, and gives 9.
int32_t PageCascadeDocument::MinimumFontSize() {
  return DisplayPref(PREF_ROW_MINIMUM_FONT_SIZE, 0) & MINIMUM_FONT_SIZE_MASK;
}

// Without a font and colour group the fixed defaults stand in. The bytes run blue, green, red, so
// 0xFF0000 is pure blue here and not red.
uint32_t PageCascadeDocument::LinkColorPreference(bool visited) {
  const auto* colors =
      static_cast<const FontColorPrefGroup*>(CurrentPrefGroup(PREF_GROUP_FONT_COLOR));
  // The colours are 0x00BBGGRR: blue and purple.
  if (!colors) return visited ? 0x800080 : 0xFF0000;
  return static_cast<uint32_t>(colors->GetColor(
      visited ? FontColorPrefGroup::COLOR_VISITED_LINK : FontColorPrefGroup::COLOR_LINK,
      DocumentHost()));
}

// Any value but 0 means author mode, and so does a missing display group, through the fallback of
// 1. DisplaySwitch relies on this to choose its row.
int32_t PageCascadeDocument::DisplayMode() {
  return DisplayPref(PREF_ROW_DOCUMENT_MODE, 1) != 0 ? DisplayPrefGroup::DISPLAY_MODE_AUTHOR
                                                     : DisplayPrefGroup::DISPLAY_MODE_USER;
}

// Both tests come before the read, so a row of -1 from DisplayModePrefIndex never reaches GetInt.
int32_t PageCascadeDocument::DisplayPref(int32_t row, int32_t fallback) {
  const PrefGroup* display = CurrentPrefGroup(PREF_GROUP_DISPLAY);
  return display && row >= 0 ? display->GetInt(row, DocumentHost()) : fallback;
}

// The row is looked up again on each call, so no mode is remembered. With no display group the
// mode is author and the fallback decides: item 0 with true gives 1 and so true, item 3 with false
// gives 0 and so false.
bool PageCascadeDocument::DisplaySwitch(int32_t item, bool fallback) {
  const int32_t row = DisplayPrefGroup::DisplayModePrefIndex(DisplayMode(), item);
  return DisplayPref(row, fallback ? 1 : 0) != 0;
}

// Both link questions hand the same deck_url_ to GetPageAnchorUrl, so the pointer it returns is
// used up within the call and not kept.
bool PageCascadeDocument::HasLinkTarget(const MarkupNode* element) {
  return GetPageAnchorUrl(page_, element, &deck_url_) != nullptr;
}

// An element without a link URL counts as not visited.
bool PageCascadeDocument::IsLinkVisited(const MarkupNode* element) {
  const UrlHandle* url = GetPageAnchorUrl(page_, element, &deck_url_);
  return url && IsPageLinkVisited(*url);
}

bool PageCascadeDocument::IsDisabled(const MarkupNode* element) {
  return element->IsDisabled(page_->GetMarkupDocument());
}

// Both out values are written in either case. False with 0 and 0 means the page has no frame,
// which differs from true with a frame whose margins are 0.
bool PageCascadeDocument::GetFrameMargins(int32_t* width, int32_t* height) {
  NavigationManager* manager = page_->GetNavigationManager();
  const FrameNode* frame = manager ? manager->GetFrame() : nullptr;
  *width = frame ? frame->GetMarginWidth() : 0;
  *height = frame ? frame->GetMarginHeight() : 0;
  return frame != nullptr;
}

// HTML sizes 1 to 7 are the keyword sizes from x-small up.
int32_t PageCascadeDocument::HtmlFontSizeToPixels(int32_t size) {
  // Clamping keeps the index within the table: a size of 0 or -2 reads entry 1, and 9 reads entry
  // 7.
  return FontFaceRegistry::ABSOLUTE_SIZES[std::clamp(size, 1, 7)];
}

// The sheet itself is not looked at: the root is marked stale whichever sheet came. The mark is
// set before the message is posted, so the reflow that follows finds it. The message goes out even
// when there is no root.
void PageCascadeDocument::ReflowForSheet(StyleSheet*) {
  if (MarkupNode* root = page_->GetRootElement())
    root->SetState(MarkupNode::STATE_STYLE_STALE, true);
  page_->PostReflowMessage(false, false);
}

// Goes further than ReflowForSheet: the tree is restyled from the root at once, and the message is
// posted with both of its flags set.
void PageCascadeDocument::ReformatDocument() {
  if (MarkupNode* root = page_->GetRootElement())
    hosts_->RestyleForLayoutMode(root, true, true, true);
  page_->PostReflowMessage(true, true);
}

Status PageCascadeDocument::EnsureScriptEnvironment(bool* usable) {
  *usable = false;
  // Success with usable left false tells the caller there is no script environment, without making
  // that an error.
  return STATUS_OK;
}

// Null means no sheet for this pair, which is also the answer for each pair PairCount still
// reports when no global sheets are set.
StyleSheet* PageCascadeDocument::GetSheet(int32_t pair) {
  return global_sheets_ ? global_sheets_->GetSheet(pair) : nullptr;
}

int32_t PageCascadeDocument::PairCount() {
  // The browser, WML and local pairs stand even when all are empty.
  return global_sheets_ ? global_sheets_->PairCount() : 3;
}

int32_t PageCascadeDocument::HostOverrideState(const uni_char* host) {
  return global_sheets_ ? global_sheets_->HostOverrideState(host) : 0;
}

void PageCascadeDocument::LoadHostSheetOrRaise(const uni_char* host, int32_t pair,
                                               MarkupNode** owner, StyleSheet** sheet) {
  *owner = nullptr;
  *sheet = nullptr;
  // The out values are cleared before this, so without global sheets the caller sees two nulls and
  // not leftovers of an earlier call.
  if (global_sheets_) global_sheets_->LoadHostSheetOrRaise(host, pair, owner, sheet);
}

int32_t PageCascadeDocument::WindowLayoutMode() { return page_->GetLayoutMode(); }
