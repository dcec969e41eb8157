// WindowInlineHost: what a page's inline loads ask of the window that
// shows it, for pages the navigation managers make: the window's online
// state and its question, the URLs met during the current load, the
// security level and progress of what the page shows, its icon and the
// manager's reload words. The window is found through the page's manager
// on each call, so a page that outlives its window answers as if alone.
// One per page; core thread only.
#pragma once

#include <cstdint>

#include "core/pages/loading/page_inline_host.h"

class BrowserWindow;
class PageDocument;

class WindowInlineHost : public PageInlineHost {
 public:
  explicit WindowInlineHost(PageDocument* page) noexcept : page_(page) {}

  bool IsOffline() override;
  int32_t OnlineAnswer() override;
  void AskToGoOnline() override;
  bool WasRequestedThisLoad(const UrlHandle& url) override;
  void RecordRequested(const UrlHandle& url) override;
  void SetSecurityState(int32_t level, const UniString* text) override;
  // An inline load begun after the page finished: the window loads again
  // until the page's last inline load ends (its manager ends it then).
  void SetLoadingRuns() override;
  void UpdateProgress(const InlineProgressTotals& totals) override;
  void UpdateIcon(const UrlHandle& url) override;
  int32_t ReloadWords() override;
  // Seed data of a form or list, loaded, fills it.
  Status ApplyFormSeed(MarkupNode* element, const UrlHandle& url, bool pending) override;
  // The core's MIME handler list: a declared type is shown inside, or an
  // application handles it or "*".
  bool HasPluginHandler(MarkupNode* element, const UrlHandle& url) override;
  // The content code of a declared type the list knows.
  int32_t ObjectContentCode(MarkupNode* element, int32_t code) override;

 private:
  BrowserWindow* Window() const;
  // The page is its window's top page, not a frame's.
  bool IsTopPage() const;

  PageDocument* page_;
};
