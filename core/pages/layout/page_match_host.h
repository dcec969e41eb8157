// PageMatchHost: what selector matching asks of a page about its form
// controls: which elements are controls, their form states as their values
// give them now, and whether a control or fieldset is disabled. Links,
// targets and loading keep the answers of a page without a host: no anchor
// URL, no target or navigation element, and a tree matched as it stands.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/style/selectors/style_match_context.h"

class MarkupNode;
class PageDocument;

// The control's form states as its value gives them now (a control whose
// validity cannot be read counts as valid); false for an element without
// a form value.
bool ComputeControlFormStates(PageDocument* page, MarkupNode* element, uint32_t* states) noexcept;

class PageMatchHost final : public StyleMatchHost {
 public:
  explicit PageMatchHost(PageDocument* page) noexcept : page_(page) {}

  bool IsRootReady() const noexcept override { return true; }
  void StartIncrementalLayout() noexcept override {}
  const UrlHandle* GetAnchorUrl(const MarkupNode*) noexcept override { return nullptr; }
  bool IsUrlVisited(const UrlHandle&) noexcept override { return false; }
  const MarkupNode* TargetElement() const noexcept override { return nullptr; }
  const MarkupNode* PrefocusElement() const noexcept override { return nullptr; }
  bool IsClickable(const MarkupNode*) const noexcept override { return false; }
  bool IsFormControlElement(const MarkupNode* element) const noexcept override;
  uint32_t GetPseudoClassBits(const MarkupNode* element) const noexcept override;
  bool IsDisabled(const MarkupNode* element) const noexcept override;

 private:
  PageDocument* page_;
};
