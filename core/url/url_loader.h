// The URL side of a protocol loader: what a URL's resource relies on. The
// network layer joins it to its node class, which supplies the node id,
// the start, the raw reads, message handling and deferred deletion.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/messages/message_ids.h"

class MessageRouter;
class UrlAuthElement;
class UrlHandle;
class UrlRecord;
class UrlResource;

class UrlLoader {
 public:
  // The record is not counted: it outlives its loader.
  explicit UrlLoader(UrlRecord* record) noexcept : record_(record) {}
  UrlLoader(const UrlLoader&) = delete;
  UrlLoader& operator=(const UrlLoader&) = delete;
  virtual ~UrlLoader() = default;

  // The loader's id: the first parameter of every message it posts.
  virtual MessageParam NodeId() const noexcept = 0;
  // Messages of the loader's own children.
  virtual void HandleMessage(MessageId id, MessageParam first, MessageParam second) = 0;
  // 1 to 4 when the load is under way, 0 when it could not start.
  virtual int Load() = 0;
  // Copies received bytes; answers the count (0: nothing now).
  virtual size_t ReadRaw(uint8_t* buffer, size_t size) = 0;
  // Takes the loader over and deletes it once none of its calls is on the
  // stack.
  virtual void DestroyWhenIdle(Own<UrlLoader> self) = 0;

  // Data arrived: the resource pulls at once.
  virtual void OnDataReady();
  virtual void ApplyCredentials(UrlAuthElement* /*element*/) {}
  virtual bool IsWaitingForCredentials(const UrlAuthElement* /*element*/, bool /*proxy*/) { return true; }
  // Abort (the user or the URL layer) or, without abort, superseded.
  virtual void Stop(bool /*abort*/) {}
  // The data goes to a file of the user's; the URL leaves the URL table.
  virtual void DetachFromCache() {}

  UrlRecord* Record() const noexcept { return record_; }
  // The resource the loader fills, set when the resource takes it.
  UrlResource* Resource() const noexcept { return resource_; }
  void SetResource(UrlResource* resource) noexcept { resource_ = resource; }
  uintptr_t SpareWord() const noexcept { return spare_; }
  void SetSpareWord(uintptr_t word) noexcept { spare_ = word; }

 private:
  UrlRecord* record_;
  UrlResource* resource_ = nullptr;
  uintptr_t spare_ = 0;
};

// Makes the loader for a URL type; null when none can be made. The network
// layer installs them by type; data: URLs are loaded by the URL layer.
using UrlLoaderMaker = Own<UrlLoader> (*)(UrlResource* resource, MessageRouter* router, const UrlHandle& referrer);
// Type -1 is the maker for every type without one of its own (the
// registered external protocol handlers).
inline constexpr int URL_LOADER_OTHER_TYPES = -1;
void SetUrlLoaderMaker(int type, UrlLoaderMaker maker) noexcept;
UrlLoaderMaker GetUrlLoaderMaker(int type) noexcept;
