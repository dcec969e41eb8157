// What the document asks of its window's WML context while a deck is
// parsed: a card state per load, each element's intrinsic events, the
// select lists' variables and the card's state bits. The window owns the
// context; without one nothing is registered.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"
#include "core/base/strings/uni_string.h"

class MarkupNode;
class UrlHandle;

// Bits of the current card state that a new card clears: in the shown card,
// and a new card has begun.
inline constexpr uint32_t WML_STATE_IN_SHOWN_CARD = 0x2000;
inline constexpr uint32_t WML_STATE_NEW_CARD = 0x200;

class WmlWindow {
 public:
  virtual ~WmlWindow();
  virtual bool HasWmlContext() = 0;
  // The window's context, made when it has none; STATUS_NO_MEMORY.
  virtual Status EnsureWmlContext() = 0;
  // A new card state for a new load; STATUS_NO_MEMORY.
  virtual Status BeginCard() = 0;
  // The element's WML intrinsic events registered with the window;
  // STATUS_NO_MEMORY.
  virtual Status RegisterEvents(MarkupNode* element) = 0;
  // The bits cleared in the current card state's flags.
  virtual void ClearStateFlags(uint32_t bits) = 0;
  // A parsed select takes its variables' values, and stores its own as the
  // initial ones; STATUS_NO_MEMORY.
  virtual Status InitSelect(MarkupNode* select) = 0;
  virtual Status StoreSelectValues(MarkupNode* select, bool initial) = 0;
  // The option a select's value names; null for none.
  virtual MarkupNode* SelectedOption(MarkupNode* select) = 0;
  // The option's pick task run; *not_handled when it has none or it did
  // nothing. STATUS_NO_MEMORY.
  virtual Status RunPickTask(MarkupNode* option, bool* not_handled) = 0;
  // The window records the failure and answers what it made of it.
  virtual Status RaiseErrorStatus(Status status) = 0;
  // A click on the element readies its task: the card's state is kept and
  // the task's setvars wait for the next card. STATUS_NO_MEMORY.
  virtual Status PrepareTask(MarkupNode* element) = 0;
  // The URL and task flags (0x4 go, 0x8 prev, 0x10 refresh, 0x20 noop) the
  // element's task resolves to; an empty URL for none. STATUS_NO_MEMORY.
  virtual Status ResolveElementTask(MarkupNode* element, UrlHandle* url, uint32_t* flags) = 0;
  // A clicked refresh or prev is sent to the window. STATUS_NO_MEMORY.
  virtual Status PostTask(uint32_t flags, const UrlHandle& url) = 0;
  // The subtree leaves the document, or the document goes: the context
  // keeps none of its elements.
  virtual void ForgetElementsIn(MarkupNode* root) = 0;
  // The name text of the URL the context resolves the element's task to
  // (its own link task), escaped or not; null when it resolves to none.
  // Valid until the next resolution.
  virtual const uni_char* ResolveTaskUrlName(const MarkupNode* element, bool escaped) = 0;
  // The text with the context's variables in place of its references,
  // unescaped but where a reference asks; without a context the text as
  // it is. STATUS_NO_MEMORY.
  virtual Status SubstituteVariables(std::u16string_view text, UniString* out) {
    return out->Set(text.data(), static_cast<int>(text.size()));
  }
};
