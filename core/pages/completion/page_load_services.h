// PageLoadServices: what a page's load completion and its showing and
// hiding ask of the navigation manager that shows it, its window's host and
// the page's own inline loads: the refresh timer, the loading URL and the
// history entry of the page, the address and zoom limits the host shows,
// and the page's icon load. The navigation code implements it; a page
// without it has nobody to tell. Not owned by the page. Core thread only.
#pragma once

#include <cstdint>

#include "core/base/status/status.h"
#include "core/base/strings/uni_string.h"
#include "core/url/resource/url_handle.h"

class PageDocument;
class ScriptTask;

struct ZoomLimits {
  int32_t minimum = 0;
  int32_t maximum = 0;
  int32_t initial = 0;
  int32_t user_scalable = 1;
  int32_t declared = 0;
  bool operator==(const ZoomLimits&) const = default;
};

class PageLoadServices {
 public:
  virtual ~PageLoadServices();
  // The refresh of the URL's record after the delay; one pending at a time.
  virtual Status ScheduleRefresh(const UrlHandle& url, uint32_t delay_ms) = 0;
  virtual void CancelRefresh() = 0;
  virtual UrlHandle GetLoadingUrl() = 0;
  virtual void SetLoadingUrl(const UrlHandle& url) = 0;
  virtual int32_t GetLoadPhase() = 0;
  // The history entry that holds the page takes the URL: the current one
  // when only_current, else the first found from the current one forwards,
  // then backwards. False when none holds it.
  virtual bool SetEntryUrl(PageDocument* page, const UrlHandle& url, bool only_current) = 0;
  // The window's current history position.
  virtual int32_t GetHistoryPosition() = 0;
  // The current history entry's saved scroll position (y -1: none).
  virtual void GetEntryScroll(PageDocument* page, int32_t* x, int32_t* y) = 0;
  // The history keeps the page while it is hidden.
  virtual bool EntryKeeps(PageDocument* page) = 0;
  virtual bool SuppressesIcon() = 0;
  virtual bool ForbidsSavedState() = 0;
  virtual void DetachWindowProxy(PageDocument* previous) = 0;
  virtual void DocumentLoaded() = 0;

  // The window's host.
  virtual void SetAddress(const UniString& address) = 0;
  virtual void SetSecurityLevel(int32_t level) = 0;
  virtual void SetZoomLimits(const ZoomLimits& limits) = 0;

  // A script of the task opens the shown page for writing: the manager
  // stops its load, takes the URL as its loading URL and shows a new page
  // for the task's writes; STATUS_NOT_SUPPORTED when it cannot make one.
  virtual Status CreateScriptDocument(ScriptTask* task, const UrlHandle& url) = 0;
  // The page the manager shows now.
  virtual PageDocument* CurrentPage() = 0;

  // The page's icon: 3 when its load started, 0 when nothing is loaded.
  virtual Status StartIconLoad(const UrlHandle& url) = 0;
};
