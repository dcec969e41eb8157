// The factory's view of the cascade chain over the cascade's own nodes:
// what app/ installs (FactoryChain::Install) once the cascade runs.
//
// Core thread only.
#pragma once

#include "core/layout/factory/factory_services.h"

class CascadeFactoryChain : public FactoryChain {
 public:
  ComputedStyle* GetStyle(CascadeNode* node) override;
  ContainerContent* GetContainer(CascadeNode* node) override;
  CascadeNode* GetParentElementNode(CascadeNode* node) override;
  void Clear(CascadeNode* node) override;
  void ClearAfter(CascadeNode* node) override;
  CascadeNode* PushChild(CascadeNode* node, LayoutContext* context, MarkupNode* child) override;
  TableContent* FindEnclosingTable(CascadeNode* node) override;
};
