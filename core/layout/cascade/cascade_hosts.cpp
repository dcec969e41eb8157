#include "core/doctree/document/markup_document.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/layout/cascade/cascade_node.h"
#include "core/style/computed/style_item_compiler.h"

namespace {

CascadeNode* OpenAtOrAbove(CascadeNode* node) noexcept {
  while (node && node->IsClosed()) node = node->Previous();
  return node;
}

// Compiles the element's items when they are stale, then its style.
bool StyleNode(MarkupDocState* state, CascadeNode* parent, CascadeNode* node,
               bool into_alt) noexcept {
  MarkupNode* element = node ? node->Element() : nullptr;
  CascadeNode* from = OpenAtOrAbove(parent);
  if (!element || !from) return false;
  // The builder's first level carries the document's defaults.
  bool fresh_defaults = !from->Element() && !from->Part();
  if (!node->EnsurePart() || !from->EnsurePart()) return false;
  if (fresh_defaults) from->Style()->Reset(nullptr, state, false);
  if (!element->HasState(MarkupNode::STATE_STYLE_COMPUTED) ||
      element->HasState(MarkupNode::STATE_STYLE_STALE)) {
    CascadeChainHost* host = CascadeChainHost::Current();
    UpdateStyleProperties(element, state, host ? host->GetMediaType(state) : 0, 0, false);
  }
  return node->ComputeNodeStyle(state, from, into_alt, false) == 1;
}

}  // namespace

CascadeBuilderStyle::CascadeBuilderStyle(MarkupDocState* state) noexcept : state_(state) {
  InstallCascadeNodeStorage();
}

// Without a state of its own the builder's document is found from the
// element's tree.
static MarkupDocState* StateFor(MarkupDocState* state, CascadeNode* node) noexcept {
  if (state || !node || !node->Element()) return state;
  MarkupNode* root = node->Element();
  while (root->ParentNode()) root = root->ParentNode();
  MarkupDocument* document = MarkupDocument::OfRoot(root);
  return document ? document->State() : nullptr;
}

bool CascadeBuilderStyle::ComputeStyle(CascadeNode* parent, CascadeNode* node,
                                       bool box_keeps_style) {
  // A box that keeps its style only needs a fresh parent style for its
  // children.
  bool into_alt = box_keeps_style && node && node->Element() && node->Element()->GetLayoutBox();
  return StyleNode(StateFor(state_, node), parent, node, into_alt);
}

bool CascadeBuilderStyle::GivesContent(CascadeNode* node) {
  return node && node->Part() && node->Style()->content && node->Style()->display != 1;
}

void CascadeBuilderStyle::ClearFollowing(CascadeNode* node) {
  if (node) node->ClearFollowing(false);
}

void CascadeBuilderStyle::MarkForRestyle(CascadeNode* node) {
  MarkupNode* element = node ? node->Element() : nullptr;
  if (!element) return;
  element->SetState(MarkupNode::STATE_STYLE_STALE, true);
  // Out of memory leaves the old style, which the next push replaces.
  StyleNode(StateFor(state_, node), node->Previous(), node, false);
}

ComputedStyle* ChainLayoutCascade::GetStyle(CascadeNode* node) {
  return node && node->Part() ? node->StyleInEffect() : nullptr;
}

ComputedStyle* ChainLayoutCascade::EnsureOwnStyle(CascadeNode* node) {
  if (!node || !node->EnsurePart()) return nullptr;
  if (node->AltStyle()) return node->AltStyle();
  return node->EnsureAltStyle(true) ? node->AltStyle() : nullptr;
}

bool ChainLayoutCascade::DependsOnMeasuringContainer(CascadeNode* node) {
  return node && node->IgnoresPercentages();
}

ContainerContent* ChainLayoutCascade::GetContainer(CascadeNode* node) {
  return node && node->Part() ? node->Container() : nullptr;
}
