#include "core/layout/content/box_content.h"

#include "core/base/memory/core_alloc.h"
#include "core/base/memory/doc_memory_budget.h"
#include "core/layout/content/container_content.h"
#include "core/layout/content/replaced_content.h"
#include "core/layout/content/table_content.h"

BoxContent::~BoxContent() = default;

void* BoxContent::operator new(std::size_t size, const std::nothrow_t&) noexcept {
  void* block = CoreAlloc(size);
  if (block) DocMemoryBudget::IncreaseUsed(static_cast<int32_t>(size), false);
  return block;
}

void BoxContent::operator delete(void* block, std::size_t size) noexcept {
  if (!block) return;
  DocMemoryBudget::DecreaseUsed(static_cast<int32_t>(size));
  CoreFree(block);
}

void BoxContent::operator delete(void* block, const std::nothrow_t&) noexcept { CoreFree(block); }

ScrollListener::~ScrollListener() = default;

PluginListener::~PluginListener() = default;

TableContent::TableContent() noexcept
    : flags_((FRAME_DEFAULT << FRAME_SHIFT) | (RULES_DEFAULT << RULES_SHIFT)) {}

void TableContent::SetFrameAndRules(uint32_t frame, uint32_t rules) noexcept {
  flags_ = (flags_ & ~(FRAME_MASK | RULES_MASK)) | ((frame << FRAME_SHIFT) & FRAME_MASK) |
           ((rules << RULES_SHIFT) & RULES_MASK);
}

bool TableContent::HasOwnFrameOrRules() const noexcept {
  return ((flags_ & FRAME_MASK) >> FRAME_SHIFT) != FRAME_DEFAULT ||
         ((flags_ & RULES_MASK) >> RULES_SHIFT) != RULES_DEFAULT;
}

void ReplacedContent::SetSize(int32_t width, int32_t height) noexcept {
  auto clamp = [](int32_t v) -> uint32_t {
    return v < 0 ? 0u : v > int32_t(SIZE_MASK) ? SIZE_MASK : uint32_t(v);
  };
  size_ = (size_ & (FLAG_BIT | HEIGHT_FLAG_BIT)) | clamp(width) | (clamp(height) << 16);
}

SelectContent::~SelectContent() {
  CoreFree(options_);
  DocMemoryBudget::DecreaseUsed(option_count_ * OPTION_CHARGE);
}
