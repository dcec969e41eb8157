// WmlDeckWindow: the WML side of one navigation: it owns the context its
// decks share, made with the first deck, and the session their documents
// register through. The deck's go tasks become requests here (method,
// postfields, escaped references); a deck from another origin starts
// without the last one's variables; a parsed deck enters its card.
//
// Core thread only.
#pragma once

#include <string_view>

#include "core/base/memory/own.h"
#include "core/doctree/hooks/wml_deck_host.h"
#include "core/doctree/hooks/wml_navigation.h"
#include "core/doctree/wml/wml_context.h"
#include "core/doctree/wml/wml_session.h"

class WmlDeckWindow final : public WmlNavigation, public WmlOwner {
 public:
  // Neither is owned; options may be null (selects keep their own choice).
  explicit WmlDeckWindow(WmlDeckHost* host, WmlSelectState* options = nullptr) noexcept
      : host_(host), session_(this, options) {}
  ~WmlDeckWindow() override;
  WmlDeckWindow(const WmlDeckWindow&) = delete;
  WmlDeckWindow& operator=(const WmlDeckWindow&) = delete;

  // What a deck's document is given to register with.
  WmlWindow* Window() noexcept { return &session_; }
  // The deck's document has been parsed: its card is entered once, which
  // runs its entry task or starts its timer.
  void DeckParsed() noexcept;
  // The window goes back to pages without decks: the context goes.
  void DropContext() noexcept;

  // WmlNavigation.
  WmlContext* GetWmlContext() override { return context_.get(); }
  Status CreateWmlContext() override;
  const UrlHandle* CurrentUrl() override { return host_->CurrentUrl(); }
  bool LoadCrossesOrigin() override;
  Status RaiseErrorStatus(Status status) override { return host_->RaiseErrorStatus(status); }

  // WmlOwner.
  void AccessRefused() override { host_->AccessRefused(); }
  void BeginNewContext() override;
  MessageRouter* Router() override { return host_->Router(); }
  bool IsCurrentContext(WmlContext* context) override { return context == context_.get(); }
  PageDocumentView* CurrentView() override { return host_->CurrentView(); }
  MarkupDocState* CurrentDocumentState() override { return host_->CurrentDocumentState(); }
  Status ResolveAgainstCurrent(std::u16string_view text, UrlHandle* out) override;
  Status BuildGoUrl(MarkupNode* go, UrlHandle* out) override;
  UrlHandle PreviousUrl() override { return host_->PreviousUrl(); }
  Status SetNextLoad(const UrlHandle& url, bool user_initiated) override {
    return host_->SetPendingLoad(url, user_initiated);
  }

 private:
  WmlDeckHost* host_;
  WmlSession session_;
  // Goes before the session that reads it.
  Own<WmlContext> context_;
  // The URL of the last deck that began a card: the origin its variables
  // belong to.
  UrlHandle last_deck_;
};
