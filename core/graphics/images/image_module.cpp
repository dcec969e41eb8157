/*
 * Builds the image manager with its scheduler and decoder factories at start-up, links it to the
 * document memory budget, and takes both down again. Init must run first; without a manager, the
 * purge and limit calls do nothing.
 */
#include "core/graphics/images/image_module.h"

#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/graphics/images/image_decode_scheduler.h"
#include "core/graphics/images/image_factories.h"

namespace {

template <class Factory>
void RegisterOrRaise(ImageManagerImpl* manager) {
  Own<ImageDecoderFactory> factory = MakeOwn<Factory>();
  if (!factory) RaiseFailure(STATUS_NO_MEMORY);
  // The last argument marks each format as one that can be recognized from its data.
  RaiseIfError(manager->RegisterFactory(factory, Factory::CONTENT_TYPE, true));
}

}  // namespace

ImageModule::~ImageModule() { Destroy(); }

void ImageModule::Init(const CoreStartupInfo&) {
  Own<ImageDecodeScheduler> scheduler = ImageDecodeScheduler::Create(g_core.MainRouter());
  if (!scheduler) RaiseFailure(STATUS_NO_MEMORY);
  manager_.reset(ImageManagerImpl::Create(scheduler));
  // The code below uses manager_ unchecked and so relies on RaiseFailure not returning.
  if (!manager_) RaiseFailure(STATUS_NO_MEMORY);
  RegisterOrRaise<GifDecoderFactory>(manager_.get());
  RegisterOrRaise<JpegDecoderFactory>(manager_.get());
  RegisterOrRaise<PngDecoderFactory>(manager_.get());
  RegisterOrRaise<IcoDecoderFactory>(manager_.get());
  RegisterOrRaise<BmpDecoderFactory>(manager_.get());
  RegisterOrRaise<WbmpDecoderFactory>(manager_.get());
  // Without a budget the limit stays 0, and a purge then drops every hidden image it may.
  if (DocMemoryBudget* budget = DocMemoryBudget::Current()) {
    manager_->SetCacheLimit(budget->ImageCacheLimit(), 0);
    budget->SetImagePurgeHook(this);
  }
}

void ImageModule::Destroy() {
  if (DocMemoryBudget* budget = DocMemoryBudget::Current();
      budget && budget->ImagePurge() == this) {
    // Cleared only if it is still this module's, and before the manager goes, so the budget keeps
    // no pointer to a dead module.
    budget->SetImagePurgeHook(nullptr);
  }
  if (!manager_) return;
  manager_->SetCacheLimit(0, 1);
  manager_.reset();
}

// The low-memory cycle: every hidden, unlocked image loses its pixels, and
// the manager keeps its limit for what is decoded next.
void ImageModule::PurgeImages() {
  if (!manager_) return;
  // Saved first, because the purge works by setting the limit to 0, which overwrites it.
  const int64_t limit = manager_->CacheLimit();
  manager_->SetCacheLimit(0, 0);
  manager_->SetCacheLimit(limit, 0);
}

// A limit set after start-up (a preference change) reaches the manager.
void ImageModule::SetImageCacheLimit(int32_t bytes) {
  // A lower limit purges at once. Without a manager the value is not remembered.
  if (manager_) manager_->SetCacheLimit(bytes, 0);
}
