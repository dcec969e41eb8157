// StyleDocumentMatchHost: the matching host of a markup document: loading
// from its parse state, links from the elements' href attributes and the
// URL module's visits. The page's target and navigation elements are set
// by its owner; it knows no form controls (a forms host answers those).
// Core thread only.
#pragma once

#include "core/style/selectors/style_match_context.h"

class StyleDocumentMatchHost : public StyleMatchHost {
 public:
  // Not owned.
  explicit StyleDocumentMatchHost(MarkupDocState* state) noexcept : state_(state) {}

  void SetTargetElement(const MarkupNode* element) noexcept { target_ = element; }
  void SetPrefocusElement(const MarkupNode* element) noexcept { prefocus_ = element; }

  bool IsRootReady() const noexcept override;
  void StartIncrementalLayout() noexcept override;
  const UrlHandle* GetAnchorUrl(const MarkupNode* element) noexcept override;
  bool IsUrlVisited(const UrlHandle& url) noexcept override;
  const MarkupNode* TargetElement() const noexcept override { return target_; }
  const MarkupNode* PrefocusElement() const noexcept override { return prefocus_; }
  bool IsClickable(const MarkupNode* element) const noexcept override;
  bool IsFormControlElement(const MarkupNode*) const noexcept override { return false; }
  uint32_t GetPseudoClassBits(const MarkupNode*) const noexcept override { return 0; }
  bool IsDisabled(const MarkupNode*) const noexcept override { return false; }

 private:
  MarkupDocState* state_;
  const MarkupNode* target_ = nullptr;
  const MarkupNode* prefocus_ = nullptr;
};
