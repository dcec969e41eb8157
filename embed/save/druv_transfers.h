// What save jobs reach of the core's transfer manager, which comes with
// the user data: app/ installs it, tests install a double. Without one no
// URL can be saved to a file.
//
// Threads: the thread that runs implementations.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/url/resource/url_handle.h"

// Told of the transfers of the manager's items.
class DruvTransferEvents {
 public:
  // Event types.
  static constexpr int32_t STARTED = 0;
  static constexpr int32_t FINISHED = 1;
  static constexpr int32_t DATA = 2;
  static constexpr int32_t FAILED = 3;
  static constexpr int32_t FAILED_RESUMABLE = 4;

  virtual ~DruvTransferEvents() = default;
  virtual void TransferEvent(void* item, int32_t type) = 0;
  // The manager let the item go; it is not used after.
  virtual void ItemRemoved(void* item) = 0;
};

class DruvTransfers {
 public:
  virtual ~DruvTransfers() = default;
  // The item of the URL text, made when there is none (existed says which);
  // null when memory ran out.
  virtual void* GetTransferItem(std::u16string_view url, bool* existed) = 0;
  // Whether the item runs a transfer into a file of its own.
  virtual bool IsRunningToFile(void* item) = 0;
  // Starts the transfer of the URL into the file; false when refused.
  virtual bool AddTransfer(void* item, const UrlHandle& url, std::u16string_view file) = 0;
  virtual UrlHandle ItemUrl(void* item) = 0;
  virtual uint64_t LoadedBytes(void* item) = 0;
  virtual void Stop(void* item) = 0;
  virtual void Restart(void* item) = 0;
  virtual void Release(void* item) = 0;
  // Not owned; null removes.
  virtual void SetEvents(DruvTransferEvents* events) = 0;
};

// Not owned; null removes.
void DruvSetTransfers(DruvTransfers* transfers);
DruvTransfers* DruvTransferService();
