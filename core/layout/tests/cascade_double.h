// A layout cascade over styles a test holds.
#pragma once

#include <map>

#include "core/layout/boxes/layout_cascade.h"
#include "core/style/computed/computed_style.h"

namespace layout_test {

// A cascade over styles the test holds: one per node, and the copy a node
// gets when asked for its own (null when that is to fail).
class CascadeDouble : public LayoutCascade {
 public:
  CascadeDouble() { LayoutCascade::Install(this); }
  ~CascadeDouble() override { LayoutCascade::Install(nullptr); }

  ComputedStyle* GetStyle(CascadeNode* node) override {
    auto own = own_styles.find(node);
    if (own != own_styles.end() && own->second.made) return own->second.style;
    auto found = styles.find(node);
    return found == styles.end() ? nullptr : found->second;
  }
  ComputedStyle* EnsureOwnStyle(CascadeNode* node) override {
    ++own_requests;
    auto own = own_styles.find(node);
    if (own == own_styles.end()) return nullptr;
    own->second.made = true;
    return own->second.style;
  }
  bool DependsOnMeasuringContainer(CascadeNode*) override { return measuring; }
  ContainerContent* GetContainer(CascadeNode* node) override {
    auto found = containers.find(node);
    return found == containers.end() ? container : found->second;
  }

  struct OwnCopy {
    ComputedStyle* style = nullptr;
    bool made = false;
  };
  std::map<CascadeNode*, ComputedStyle*> styles;
  std::map<CascadeNode*, OwnCopy> own_styles;
  bool measuring = false;
  ContainerContent* container = nullptr;
  ZOrderList* GetStackingContext(CascadeNode* node) override {
    return stacking ? stacking : LayoutCascade::GetStackingContext(node);
  }

  // The z-order list every node's stacking context has, when set.
  ZOrderList* stacking = nullptr;
  // Containers of single nodes, before the one for all.
  std::map<CascadeNode*, ContainerContent*> containers;
  int own_requests = 0;
};

}  // namespace layout_test
