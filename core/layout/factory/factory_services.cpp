/*
 * Holds the two global pointers through which layout code reaches the cascade chain and the page's
 * services, and gives default bodies to the services that can work from the tree, the preferences
 * or the control code alone. The chain pointer starts null and has no fallback, while the host
 * pointer falls back to a built-in object, so a caller always gets a host. The counter services
 * all start from GetCounters and treat a missing counter set as nothing to do. They call it
 * virtually, so a host that overrides GetCounters redirects them as well.
 */
#include "core/layout/factory/factory_services.h"

#include <string_view>

#include "core/base/strings/text_buffer.h"
#include "core/doctree/document/markup_document.h"
#include "core/doctree/hooks/layout_node.h"
#include "core/doctree/layout/css_counters.h"
#include "core/doctree/layout/page_layout_state.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/layout/factory/generated_content.h"
#include "core/layout/replaced/replaced_content.h"
#include "core/prefs/pref_group.h"
#include "core/prefs/pref_groups.h"
#include "core/prefs/pref_module.h"
#include "core/style/computed/computed_style.h"
#include "core/style/computed/list_marker.h"
#include "core/style/declarations/style_decl.h"
#include "core/style/names/css_names.h"
#include "core/style/parser/css_value_term.h"

namespace {

// Neither pointer owns its object: installing another one deletes nothing, so the installer keeps
// the object alive until it is replaced or uninstalled.
FactoryChain* g_factory_chain = nullptr;
BoxFactoryHost* g_factory_host = nullptr;

// Answers the safe defaults when no page installed a host of its own.
BoxFactoryHost g_default_host;

// Counter texts in the list styles of the style code.
class ListStyleCounters final : public CounterStyleHost {
 public:
  int32_t LookupKeyword(std::u16string_view name) override { return CssLookupKeyword(name); }
  int32_t FormatMarker(int32_t number, int32_t style, uni_char* out, int32_t capacity) override {
    return FormatListMarker(number, style, u"", out, capacity, false);
  }
};

// Bounds the array on the stack in ApplyCounters. It must be at least 2, or a name and its number
// could not share a piece.
constexpr int32_t COUNTER_ITEMS_AT_ONCE = 32;

}  // namespace

void RootCanvasRecord::ResetBackground() noexcept {
  // Assigning through the base class resets the background part alone; the four border sides keep
  // their values.
  static_cast<BackgroundValues&>(*this) = BackgroundValues();
  from_body = false;
}

BackgroundValues BackgroundValuesOf(const ComputedStyle& style) noexcept {
  BackgroundValues values;
  values.image = style.backgroundImage;
  values.color = style.backgroundColor;
  values.position_y = style.backgroundPositionY;
  values.size_y = style.backgroundSizeY;
  values.position_x = style.backgroundPositionX;
  values.size_x = style.backgroundSizeX;
  values.repeat = style.backgroundRepeat;
  values.attachment = style.backgroundAttachment;
  values.flags = style.backgroundFlags;
  return values;
}

// Mirrors BackgroundValuesOf field by field. A value added to one must be added to the other, or
// it is lost when a background is taken from one style and given to another.
void ApplyBackgroundValues(const BackgroundValues& values, ComputedStyle* style) noexcept {
  style->backgroundImage = values.image;
  style->backgroundColor = values.color;
  style->backgroundPositionY = values.position_y;
  style->backgroundSizeY = values.size_y;
  style->backgroundPositionX = values.position_x;
  style->backgroundSizeX = values.size_x;
  style->backgroundRepeat = values.repeat;
  style->backgroundAttachment = values.attachment;
  style->backgroundFlags = values.flags;
}

FactoryChain::~FactoryChain() = default;

// May answer null; the generated content code checks for that before it uses the chain.
FactoryChain* FactoryChain::Current() noexcept { return g_factory_chain; }

void FactoryChain::Install(FactoryChain* chain) noexcept { g_factory_chain = chain; }

BoxFactoryHost::~BoxFactoryHost() = default;

std::u16string_view BoxFactoryHost::FindActiveXClass(MarkupNode* element) {
  return ActiveXContent::FindActiveXClass(element);
}

bool BoxFactoryHost::IsActiveXClassAllowed(std::u16string_view class_id) {
  return ActiveXContent::IsClassAllowed(
      class_id, ACTIVEX_MODE_SOURCE | ACTIVEX_MODE_TYPE | ACTIVEX_MODE_CLASS);
}

Status BoxFactoryHost::InitActiveX(BoxContent* content, MarkupNode* element, int32_t mode,
                                   std::u16string_view class_id) {
  // The cast below is valid only for ActiveX content, so null and other kinds are turned away
  // first.
  if (!content || !content->IsActiveX()) return STATUS_NOT_SUPPORTED;
  const int32_t answer = static_cast<ActiveXContent*>(content)->Init(element, mode, class_id);
  if (answer >= 0) return STATUS_OK;
  // Running out of memory stays distinct, so that a caller can stop the layout for it; every other
  // negative answer means just that the control does not run.
  return answer == STATUS_NO_MEMORY.Value() ? STATUS_NO_MEMORY : STATUS_NOT_SUPPORTED;
}

BoxFactoryHost* BoxFactoryHost::Current() noexcept {
  return g_factory_host ? g_factory_host : &g_default_host;
}

void BoxFactoryHost::Install(BoxFactoryHost* host) noexcept { g_factory_host = host; }

// Deepest boxes first would need the walk twice; a box's destructor only
// touches its own element, so document order is as good and needs no
// recursion however deep the subtree.
void BoxFactoryHost::ReleaseLayoutBoxes(MarkupNode* element) {
  if (!element) return;
  // The node after the subtree is the bound of the walk; it is null when the subtree ends the
  // document, and then the walk stops at the tree's end.
  const TreeNode* end = element->NextAfterSubtree();
  for (TreeNode* at = element; at && at != end; at = at->Next()) {
    auto* node = static_cast<MarkupNode*>(at);
    LayoutNode* box = node->GetLayoutBox();
    if (!box) continue;
    // The element lets go of the box before the delete, so it never points to a freed box.
    node->SetLayoutBox(nullptr);
    delete box;
  }
}

const UiPrefGroup* BoxFactoryHost::GetUiPrefs() {
  return static_cast<const UiPrefGroup*>(CurrentPrefGroup(PREF_GROUP_UI));
}

MarkupNode* BoxFactoryHost::FindElementById(MarkupNode* in_tree, std::u16string_view id) {
  // The search starts at the topmost ancestor, so any node of the tree serves as the starting
  // point. Of several elements with the same id the first in document order wins, and the
  // comparison is exact, case included.
  if (!in_tree || id.empty()) return nullptr;
  TreeNode* root = in_tree;
  while (root->Parent()) root = root->Parent();
  for (TreeNode* at = root; at; at = at->Next()) {
    auto* node = static_cast<MarkupNode*>(at);
    if (!node->IsElement()) continue;
    const uni_char* value = node->GetIdValue();
    // The null test comes first because a view cannot be made from a null pointer.
    if (value && id == std::u16string_view(value)) return node;
  }
  return nullptr;
}

CounterSet* BoxFactoryHost::GetCounters(const MarkupNode* element) {
  MarkupDocument* document = element ? element->GetMarkupDocument() : nullptr;
  PageLayoutState* state = document ? document->LayoutState() : nullptr;
  return state ? state->Counters() : nullptr;
}

Status BoxFactoryHost::AppendCounterText(MarkupNode* element, int32_t function_type,
                                         std::u16string_view argument, TextBuffer* out) {
  CounterSet* counters = GetCounters(element);
  // Success rather than an error, since an error would end the whole content text in
  // AppendItemText.
  if (!counters) return STATUS_OK;
  const int32_t function = function_type == static_cast<int32_t>(CSS_VALUE_COUNTERS)
                               ? COUNTER_FUNCTION_COUNTERS
                               : COUNTER_FUNCTION_COUNTER;
  ListStyleCounters styles;
  return counters->AppendCounterText(element, function, argument, &styles, out);
}

// False means out of memory and nothing else: other failures of a piece are passed over and the
// next piece follows. Pieces applied before a failure stay applied.
bool BoxFactoryHost::ApplyCounters(MarkupNode* element, const StyleDecl* declaration, bool reset) {
  CounterSet* counters = GetCounters(element);
  // Only a list of names says anything; "none" and "inherit" count nothing.
  if (!counters || !declaration || declaration->GetKind() != STYLE_DECL_ARRAY) return true;
  const StyleArrayItem* items = declaration->GetItems();
  const int32_t count = items ? declaration->GetCount() : 0;
  // Handed over in pieces that never part a name from its number.
  CounterDeclItem given[COUNTER_ITEMS_AT_ONCE];
  int32_t held = 0;
  for (int32_t i = 0; i < count; ++i) {
    CounterDeclItem& item = given[held++];
    // Slots are reused from piece to piece, so text or a number left by the previous piece is
    // cleared.
    item = CounterDeclItem{};
    item.type = items[i].type;
    if (items[i].type == CSS_VALUE_STRING && items[i].text)
      item.text = items[i].text;
    else if (items[i].type == CSS_VALUE_INTEGER)
      item.number = items[i].integer;
    const bool pair_open = i + 1 < count && items[i + 1].type == CSS_VALUE_INTEGER;
    // With pairs only, slot 31 holds a name whose number comes next, so the piece waits and goes
    // out at 32. With one lone name ahead of the pairs, slot 31 holds a number; the piece goes out
    // at 31, because a name in slot 32 would be cut off from its number.
    if (i + 1 == count || held == COUNTER_ITEMS_AT_ONCE ||
        (held >= COUNTER_ITEMS_AT_ONCE - 1 && !pair_open)) {
      if (counters->ApplyDeclaration(element, COUNTER_DECL_ARRAY, given, held, reset) ==
          STATUS_NO_MEMORY)
        return false;
      held = 0;
    }
  }
  return true;
}

void BoxFactoryHost::RemoveCounters(MarkupNode* element) {
  if (CounterSet* counters =
          element && element->HasDocumentReferences() ? GetCounters(element) : nullptr)
    counters->RemoveElement(element);
}

bool BoxFactoryHost::BuildGeneratedContent(CascadeNode* node, LayoutContext* context,
                                           int32_t position) {
  // A position that is neither before nor after builds nothing and answers true.
  return BuildGeneratedNode(node, context, position);
}
