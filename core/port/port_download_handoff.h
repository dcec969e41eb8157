// PortDownloadHandoff: the device's taking of content the browser does not
// show (application and download descriptors, DRM content, and what a
// handler registered for the type takes). The platform asks the user before
// anything is opened, installed or run. One is made for a URL, prepared,
// run once and deleted.
//
// Core thread only.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"

class UrlHandle;

// What a hand-off needs of the browser window it belongs to.
class DownloadHandoffWindow {
 public:
  virtual ~DownloadHandoffWindow() = default;
  // Stops the window's load and resets its progress.
  virtual void StopLoading() = 0;
  // The document listener: the URL's data was stored as DRM content.
  virtual void OnUrlStored(std::u16string_view url, std::u16string_view stored_path,
                           std::string_view mime_type, uint64_t content_size, int32_t flag,
                           std::u16string_view file_name) = 0;
  // The keyboard focus goes back to the window's input context.
  virtual void RestoreInputFocus() = 0;
};

class PortDownloadHandoff;

// Makes the platform's hand-off of a URL; the port installs one at start-up.
using PortDownloadHandoffMaker = Status (*)(const UrlHandle& url, DownloadHandoffWindow* window,
                                            Own<PortDownloadHandoff>* out);

class PortDownloadHandoff {
 public:
  // Out is null unless the status is 0; -2 when memory runs out, -9 before
  // the port installed its maker. The window may be null.
  static Status Create(const UrlHandle& url, DownloadHandoffWindow* window,
                       Own<PortDownloadHandoff>* out) {
    out->reset();
    if (!maker_) return STATUS_NOT_SUPPORTED;
    const Status status = maker_(url, window, out);
    if (status.IsError()) out->reset();
    return status;
  }
  static void SetMaker(PortDownloadHandoffMaker maker) { maker_ = maker; }

  virtual ~PortDownloadHandoff() = default;
  // Reads what the hand-off needs of the URL: its name, content type and
  // cache file.
  [[nodiscard]] virtual Status Prepare() = 0;
  // 0 when handed off; -1 when refused by the user or failed; -2 when out of
  // memory.
  virtual int32_t Run() = 0;

 private:
  inline static PortDownloadHandoffMaker maker_ = nullptr;
};
