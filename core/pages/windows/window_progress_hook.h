// WindowProgressHook: how a loader's progress reports reach the window
// whose navigation manager (the top one or a frame's) listens on the
// router the report came through. The window list's module installs it
// into the URL layer for its lifetime. Core thread only.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/url/resource/url_loader.h"

class BrowserWindow;
class BrowserWindowList;
class MessageRouter;
class UrlRecord;

class WindowProgressHook : public UrlWindowHook {
 public:
  explicit WindowProgressHook(BrowserWindowList* list) noexcept : list_(list) {}
  void ReportProgress(MessageRouter* router, UrlRecord* record, int kind, int32_t number,
                      std::u16string_view text) override;

  // The window one of whose navigation managers has the router; null when
  // none does.
  static BrowserWindow* FindWindowByRouter(BrowserWindowList* list, const MessageRouter* router);

 private:
  BrowserWindowList* list_;
};
