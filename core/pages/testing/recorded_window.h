// One window of the running window list under a recording host, as the
// window tests make it: 240 by 320, no opener.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "core/base/memory/own.h"
#include "core/pages/windows/browser_window.h"
#include "core/pages/windows/browser_window_list.h"
#include "core/pages/windows/recording_window_control.h"

// Sets the list's host and makes the window; a fatal failure when either
// is missing.
inline void OpenRecordedWindow(BrowserWindowList** list, std::unique_ptr<RecordingWindowHost>* host,
                               RecordingWindowControl** control, BrowserWindow** window) {
  *list = BrowserWindowList::Current();
  ASSERT_NE(*list, nullptr);
  *host = std::make_unique<RecordingWindowHost>(*list);
  (*list)->SetHost(host->get());
  *control = (*host)->Adopt(MakeOwn<RecordingWindowControl>());
  *window = (*list)->CreateWindow(nullptr, *control, 240, 320);
  ASSERT_NE(*window, nullptr);
}

// Drops the host, and the list's reference to it.
inline void CloseRecordedWindow(BrowserWindowList* list, std::unique_ptr<RecordingWindowHost>* host) {
  host->reset();
  if (list) list->SetHost(nullptr);
}
