/*
 * Keeps the count of document bytes and the limits, and leaves the actual freeing to a policy and
 * an image hook, both optional. The static counters look the budget up through g_core on every
 * call, so changes reported while there is none are dropped.
 */
#include "core/base/memory/doc_memory_budget.h"

#include "core/base/module/core.h"
#include "core/base/memory/core_alloc.h"
#include "core/base/status/raise.h"

CachedDocumentPolicy::~CachedDocumentPolicy() = default;
ImagePurgeHook::~ImagePurgeHook() = default;

Status CachedDocumentPolicy::AddCachedDocument(BaseDocument*) { return STATUS_OK; }
void CachedDocumentPolicy::RemoveCachedDocument(BaseDocument*) {}

Own<DocMemoryBudget> DocMemoryBudget::CreateOrRaise() {
  Own<DocMemoryBudget> budget = MakeOwn<DocMemoryBudget>();
  if (!budget) RaiseNoMemory();
  // The array starts out as nulls: if the third allocation raises, the destructor frees two
  // buffers and CoreFree ignores the two nulls.
  for (uni_char*& buffer : budget->scratch_) {
    buffer = static_cast<uni_char*>(AllocateOrRaise(SCRATCH_BUFFER_BYTES));
    buffer[0] = 0;
  }
  return budget;
}

DocMemoryBudget::~DocMemoryBudget() {
  for (uni_char* buffer : scratch_) CoreFree(buffer);
}

DocMemoryBudget* DocMemoryBudget::Current() noexcept { return Core::Exists() ? g_core.MemoryBudget() : nullptr; }

void DocMemoryBudget::IncreaseUsed(int32_t bytes, bool enforce) {
  DocMemoryBudget* budget = Current();
  if (!budget) return;
  // Wraps like the 32-bit counter it is, without signed overflow.
  budget->used_ = static_cast<int32_t>(static_cast<uint32_t>(budget->used_) + static_cast<uint32_t>(bytes));
  // Runs after the addition, so the policy judges the new total.
  if (enforce && budget->policy_) budget->policy_->Enforce();
}

void DocMemoryBudget::DecreaseUsed(int32_t bytes) noexcept {
  DocMemoryBudget* budget = Current();
  if (!budget) return;
  // Wraps the same way as the increase, so matching calls cancel even across the edge: 2147483647
  // plus 1 gives -2147483648, and minus 1 gives 2147483647 again.
  budget->used_ = static_cast<int32_t>(static_cast<uint32_t>(budget->used_) - static_cast<uint32_t>(bytes));
}

uni_char* DocMemoryBudget::ScratchBuffer(int index) const {
  if (index < 0 || index >= SCRATCH_BUFFER_COUNT) return nullptr;
  return scratch_[index];
}

MemoryPool* DocMemoryBudget::SwapAllocationPool(MemoryPool* pool) {
  MemoryPool* previous = allocation_pool_;
  allocation_pool_ = pool;
  return previous;
}

void DocMemoryBudget::SetLimit(uint32_t bytes) {
  limit_ = bytes;
  Enforce();
}

void DocMemoryBudget::SetImageCacheLimit(int32_t bytes) {
  image_cache_limit_ = bytes;
  if (policy_) policy_->SetImageCacheLimit(bytes);
  // Reads the field again instead of passing bytes, because the policy may have replaced it: asked
  // for 500000, a policy that stores 0 makes the hook receive 0.
  if (image_purge_hook_) image_purge_hook_->SetImageCacheLimit(image_cache_limit_);
}

void DocMemoryBudget::Enforce() {
  if (policy_) policy_->Enforce();
}

int DocMemoryBudget::FreeCachedDocuments(uint32_t bytes) { return policy_ ? policy_->FreeCachedDocuments(bytes) : 0; }

Status DocMemoryBudget::AddCachedDocument(BaseDocument* document) {
  return policy_ ? policy_->AddCachedDocument(document) : STATUS_OK;
}

void DocMemoryBudget::RemoveCachedDocument(BaseDocument* document) {
  if (policy_) policy_->RemoveCachedDocument(document);
}

void DocMemoryBudget::CheckScriptMemory() {
  if (policy_) policy_->CheckScriptMemory();
}

void DocMemoryBudget::FreeForLowMemory() {
  (void)FreeCachedDocuments(0xFFFFFFFFu);
  if (!image_purge_hook_) return;
  // A limit of 0 purges the image cache; the old limit comes back after.
  int32_t old_limit = image_cache_limit_;
  // Uses the setter rather than a plain store, so that policy and hook both hear of the 0 before
  // PurgeImages runs.
  SetImageCacheLimit(0);
  // The old limit comes back even when the purge raises.
  Status purged = RecoveryFrame::Run([this] { image_purge_hook_->PurgeImages(); });
  // Both are told again here; the policy may still settle on another value than old_limit.
  SetImageCacheLimit(old_limit);
  RaiseIfError(purged);
}
