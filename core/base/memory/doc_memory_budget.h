// DocMemoryBudget: the one core-wide account of the memory held by documents,
// with the four scratch buffers of long texts and the pool that tree building
// allocates from. Module 0 of g_core makes and destroys it. The cached-document
// policy and image purging belong to the documents and image code, which
// install them here; without them the low-memory cycle skips those steps.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"

class BaseDocument;
class MemoryPool;

class CachedDocumentPolicy {
 public:
  virtual ~CachedDocumentPolicy();
  // Asks cached documents to free bytes (0xFFFFFFFF: all they can); answers 1
  // when at least one dropped its content.
  virtual int FreeCachedDocuments(uint32_t bytes) = 0;
  virtual void Enforce() = 0;
  // Told once the budget has stored the limit; the policy may store another
  // with StoreImageCacheLimit (0 when no images are to be cached).
  virtual void SetImageCacheLimit(int32_t bytes) = 0;
  // Documents kept in history but not shown, oldest first; the lists do not
  // own them. Adding a listed document moves it to the end.
  virtual Status AddCachedDocument(BaseDocument* document);
  virtual void RemoveCachedDocument(BaseDocument* document);
  virtual void CheckScriptMemory() {}
};

class ImagePurgeHook {
 public:
  virtual ~ImagePurgeHook();
  virtual void PurgeImages() = 0;
  // The image cache limit the budget settled on, after the policy's say.
  virtual void SetImageCacheLimit(int32_t) {}
};

class DocMemoryBudget {
 public:
  static constexpr int SCRATCH_BUFFER_COUNT = 4;
  // 4096 UTF-16 units and a terminator.
  static constexpr size_t SCRATCH_BUFFER_BYTES = 8194;
  static constexpr uint32_t DEFAULT_LIMIT = 2000 * 1024;
  static constexpr int32_t DEFAULT_IMAGE_CACHE_LIMIT = 2000 * 1024;

  // The budget with its scratch buffers, or a raise of STATUS_NO_MEMORY
  // (nothing leaked).
  static Own<DocMemoryBudget> CreateOrRaise();
  DocMemoryBudget(const DocMemoryBudget&) = delete;
  DocMemoryBudget& operator=(const DocMemoryBudget&) = delete;
  ~DocMemoryBudget();

  // g_core's budget, or null when there is none.
  static DocMemoryBudget* Current() noexcept;
  // Do nothing without a budget. Enforcing asks the installed policy.
  static void IncreaseUsed(int32_t bytes, bool enforce);
  static void DecreaseUsed(int32_t bytes) noexcept;

  int32_t Used() const { return used_; }
  uint32_t Limit() const { return limit_; }
  void StoreLimit(uint32_t bytes) { limit_ = bytes; }
  int32_t ImageCacheLimit() const { return image_cache_limit_; }
  void StoreImageCacheLimit(int32_t bytes) { image_cache_limit_ = bytes; }

  // The entry points callers use; the policy does the work once installed.
  // Stores the limit, then enforces it.
  void SetLimit(uint32_t bytes);
  // Stores the limit and hands it to the policy, which may store 0 instead
  // and passes it on to the images.
  void SetImageCacheLimit(int32_t bytes);
  void Enforce();
  // 1 when at least one cached document dropped its content; 0 without a
  // policy.
  int FreeCachedDocuments(uint32_t bytes);
  // Without a policy nothing is listed.
  Status AddCachedDocument(BaseDocument* document);
  void RemoveCachedDocument(BaseDocument* document);
  void CheckScriptMemory();
  // Bookkeeping of the policy's free passes.
  int32_t FreeCallCounter() const { return free_call_counter_; }
  void SetFreeCallCounter(int32_t count) { free_call_counter_ = count; }
  int32_t LastCleanupSeconds() const { return last_cleanup_seconds_; }
  void SetLastCleanupSeconds(int32_t seconds) { last_cleanup_seconds_ = seconds; }

  uni_char* ScratchBuffer(int index) const;

  // Stores the pool and answers the previous one.
  MemoryPool* SwapAllocationPool(MemoryPool* pool);
  MemoryPool* AllocationPool() const { return allocation_pool_; }

  // Not owned; null removes.
  void SetCachedDocumentPolicy(CachedDocumentPolicy* policy) { policy_ = policy; }
  CachedDocumentPolicy* Policy() const { return policy_; }
  void SetImagePurgeHook(ImagePurgeHook* hook) { image_purge_hook_ = hook; }
  ImagePurgeHook* ImagePurge() const { return image_purge_hook_; }

  // The low-memory cycle's share: all cached documents are asked to drop
  // their content, and images are purged with the cache limit at 0.
  void FreeForLowMemory();

 private:
  // Made only by CreateOrRaise, which gives it its buffers.
  DocMemoryBudget() = default;
  friend Own<DocMemoryBudget> MakeOwn<DocMemoryBudget>();

  uint32_t limit_ = DEFAULT_LIMIT;
  int32_t used_ = 0;
  int32_t image_cache_limit_ = DEFAULT_IMAGE_CACHE_LIMIT;
  uni_char* scratch_[SCRATCH_BUFFER_COUNT] = {};
  int32_t free_call_counter_ = 0;
  int32_t last_cleanup_seconds_ = 0;
  MemoryPool* allocation_pool_ = nullptr;
  CachedDocumentPolicy* policy_ = nullptr;
  ImagePurgeHook* image_purge_hook_ = nullptr;
};
