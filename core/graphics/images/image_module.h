// ImageModule: the core's images (module slot 11). It makes the decode
// scheduler and the image manager, registers the six format factories in
// their sniffing order, hands over the image cache limit and lets the
// low-memory cycle purge the images nobody shows. At shutdown every image
// nobody paints loses its pixels, then the manager goes.
//
// Core thread only.
#pragma once

#include "core/base/memory/doc_memory_budget.h"
#include "core/base/memory/own.h"
#include "core/base/module/core_module.h"
#include "core/graphics/images/image_manager.h"

class ImageModule final : public CoreModule, private ImagePurgeHook {
 public:
  ~ImageModule() override;
  void Init(const CoreStartupInfo& info) override;
  void Destroy() override;

  // Null outside Init..Destroy.
  ImageManagerImpl* Manager() const { return manager_.get(); }
  ImageListener* NullListener() const { return manager_ ? manager_->NullListener() : nullptr; }

 private:
  void PurgeImages() override;
  void SetImageCacheLimit(int32_t bytes) override;

  Own<ImageManagerImpl> manager_;
};
