// ManagerLoadServices: a page's load services answered by the navigation
// manager that shows it and that manager's window: the refresh timer, the
// loading URL, the history entries holding the page, the address and
// security level the window shows, and the page's own icon load. Every page
// a manager makes uses it unless a test gives the page other services.
//
// Core thread only.
#pragma once

#include "core/pages/completion/page_load_services.h"

class PageDocument;

class ManagerLoadServices final : public PageLoadServices {
 public:
  explicit ManagerLoadServices(PageDocument* page) noexcept : page_(page) {}

  Status ScheduleRefresh(const UrlHandle& url, uint32_t delay_ms) override;
  void CancelRefresh() override;
  UrlHandle GetLoadingUrl() override;
  void SetLoadingUrl(const UrlHandle& url) override;
  int32_t GetLoadPhase() override;
  bool SetEntryUrl(PageDocument* page, const UrlHandle& url, bool only_current) override;
  int32_t GetHistoryPosition() override;
  void GetEntryScroll(PageDocument* page, int32_t* x, int32_t* y) override;
  bool EntryKeeps(PageDocument* page) override;
  // The manager keeps no flag that holds the icon back or forbids saving
  // the page's state, and no window proxy of its own yet.
  bool SuppressesIcon() override { return false; }
  bool ForbidsSavedState() override { return false; }
  void DetachWindowProxy(PageDocument*) override {}
  void DocumentLoaded() override;
  void SetAddress(const UniString& address) override;
  void SetSecurityLevel(int32_t level) override;
  // The window's host takes no zoom limits.
  void SetZoomLimits(const ZoomLimits&) override {}
  Status StartIconLoad(const UrlHandle& url) override;
  // The manager makes no page for a script's writes yet.
  Status CreateScriptDocument(ScriptTask*, const UrlHandle&) override {
    return STATUS_NOT_SUPPORTED;
  }
  PageDocument* CurrentPage() override;

 private:
  PageDocument* page_;
};
