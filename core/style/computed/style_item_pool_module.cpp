#include "core/style/computed/style_item_pool_module.h"

#include "core/doctree/document/markup_module.h"
#include "core/style/computed/style_item_pool.h"

StyleItemPoolModule* StyleItemPoolModule::active_ = nullptr;

StyleItemPoolModule::StyleItemPoolModule() noexcept = default;

StyleItemPoolModule::~StyleItemPoolModule() { Destroy(); }

void StyleItemPoolModule::Init(const CoreStartupInfo& /*info*/) {
  pool_ = StyleItemPool::Create();
  if (MarkupModule* markup = MarkupModule::Active()) markup->SetPresentationPool(pool_.get());
  active_ = this;
}

void StyleItemPoolModule::Destroy() {
  if (active_ == this) active_ = nullptr;
  if (!pool_) return;
  MarkupModule* markup = MarkupModule::Active();
  if (markup && markup->PresentationPool() == pool_.get()) markup->SetPresentationPool(nullptr);
  pool_.reset();
}
