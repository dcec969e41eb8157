// WmlSession: the tree's WML window over a navigation's context. The
// document's builder registers each element of a deck through it, cards
// begin and end through it, selects take and keep their variables and
// links read the URL their task resolves to.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/strings/uni_string.h"
#include "core/doctree/hooks/wml_navigation.h"
#include "core/doctree/hooks/wml_window.h"

class WmlContext;
class WmlSelectState;

class WmlSession final : public WmlWindow {
 public:
  // Neither is owned; options may be null (no select is touched).
  WmlSession(WmlNavigation* navigation, WmlSelectState* options) noexcept
      : navigation_(navigation), options_(options) {}

  bool HasWmlContext() override;
  Status EnsureWmlContext() override;
  Status BeginCard() override;
  Status RegisterEvents(MarkupNode* element) override;
  void ClearStateFlags(uint32_t bits) override;
  Status InitSelect(MarkupNode* select) override;
  Status StoreSelectValues(MarkupNode* select, bool initial) override;
  MarkupNode* SelectedOption(MarkupNode* select) override;
  Status RunPickTask(MarkupNode* option, bool* not_handled) override;
  Status RaiseErrorStatus(Status status) override;
  Status PrepareTask(MarkupNode* element) override;
  Status ResolveElementTask(MarkupNode* element, UrlHandle* url, uint32_t* flags) override;
  Status PostTask(uint32_t flags, const UrlHandle& url) override;
  void ForgetElementsIn(MarkupNode* root) override;
  const uni_char* ResolveTaskUrlName(const MarkupNode* element, bool escaped) override;
  Status SubstituteVariables(std::u16string_view text, UniString* out) override;

 private:
  WmlContext* Context() { return navigation_ ? navigation_->GetWmlContext() : nullptr; }

  WmlNavigation* navigation_;
  WmlSelectState* options_;
  UniString resolved_;
};
