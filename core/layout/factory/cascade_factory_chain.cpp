#include "core/layout/factory/cascade_factory_chain.h"

#include "core/layout/cascade/cascade_node.h"

// A node made without the cascade has no part and so no style.
ComputedStyle* CascadeFactoryChain::GetStyle(CascadeNode* node) {
  return node && node->Part() ? node->StyleInEffect() : nullptr;
}

ContainerContent* CascadeFactoryChain::GetContainer(CascadeNode* node) {
  return node && node->Part() ? node->Container() : nullptr;
}

CascadeNode* CascadeFactoryChain::GetParentElementNode(CascadeNode* node) {
  return node ? node->GetParentElementNode() : nullptr;
}

void CascadeFactoryChain::Clear(CascadeNode* node) {
  if (node) node->Clear();
}

void CascadeFactoryChain::ClearAfter(CascadeNode* node) {
  if (node) node->ClearAfter();
}

// The run-in flag is the chain's own; the factory pushes plain children.
CascadeNode* CascadeFactoryChain::PushChild(CascadeNode* node, LayoutContext* context,
                                            MarkupNode* child) {
  return node ? node->PushChild(context, child, false) : nullptr;
}

TableContent* CascadeFactoryChain::FindEnclosingTable(CascadeNode* node) {
  return node ? node->FindEnclosingTable() : nullptr;
}
