#include "core/layout/factory/factory_services.h"

#include "core/doctree/hooks/layout_node.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/layout/factory/generated_content.h"
#include "core/prefs/pref_group.h"
#include "core/prefs/pref_groups.h"
#include "core/prefs/pref_module.h"

namespace {

FactoryChain* g_factory_chain = nullptr;
BoxFactoryHost* g_factory_host = nullptr;

// Answers the safe defaults when no page installed a host of its own.
BoxFactoryHost g_default_host;

}  // namespace

void RootCanvasRecord::ResetBackground() noexcept {
  image = 0;
  color = -1;
  position_y = 0;
  size_y = INT32_MIN;
  position_x = 0;
  size_x = INT16_MIN;
  repeat = 140;
  attachment = 2;
  flags = 0;
  from_body = false;
}

FactoryChain::~FactoryChain() = default;

FactoryChain* FactoryChain::Current() noexcept { return g_factory_chain; }

void FactoryChain::Install(FactoryChain* chain) noexcept { g_factory_chain = chain; }

BoxFactoryHost::~BoxFactoryHost() = default;

BoxFactoryHost* BoxFactoryHost::Current() noexcept {
  return g_factory_host ? g_factory_host : &g_default_host;
}

void BoxFactoryHost::Install(BoxFactoryHost* host) noexcept { g_factory_host = host; }

// Deepest boxes first would need the walk twice; a box's destructor only
// touches its own element, so document order is as good and needs no
// recursion however deep the subtree.
void BoxFactoryHost::ReleaseLayoutBoxes(MarkupNode* element) {
  if (!element) return;
  const TreeNode* end = element->NextAfterSubtree();
  for (TreeNode* at = element; at && at != end; at = at->Next()) {
    auto* node = static_cast<MarkupNode*>(at);
    LayoutNode* box = node->GetLayoutBox();
    if (!box) continue;
    node->SetLayoutBox(nullptr);
    delete box;
  }
}

const UiPrefGroup* BoxFactoryHost::GetUiPrefs() {
  return static_cast<const UiPrefGroup*>(CurrentPrefGroup(PREF_GROUP_UI));
}

MarkupNode* BoxFactoryHost::FindElementById(MarkupNode* in_tree, std::u16string_view id) {
  if (!in_tree || id.empty()) return nullptr;
  TreeNode* root = in_tree;
  while (root->Parent()) root = root->Parent();
  for (TreeNode* at = root; at; at = at->Next()) {
    auto* node = static_cast<MarkupNode*>(at);
    if (!node->IsElement()) continue;
    const uni_char* value = node->GetIdValue();
    if (value && id == std::u16string_view(value)) return node;
  }
  return nullptr;
}

bool BoxFactoryHost::BuildGeneratedContent(CascadeNode* node, LayoutContext* context,
                                           int32_t position) {
  return BuildGeneratedNode(node, context, position);
}
