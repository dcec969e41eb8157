// ImageManager: the one manager of the core's images. It files every image
// by state, finds the image of a content provider, keeps the format
// factories, decodes visible images in the background one step per core
// message, and keeps the decoded bytes of images nobody shows within the
// image cache limit.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/containers/list_item.h"
#include "core/base/containers/ptr_hash_table.h"
#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/graphics/images/image_decoder_registry.h"
#include "core/graphics/images/image_handle.h"
#include "core/graphics/images/image_listener.h"
#include "core/graphics/images/image_source.h"

class ImageContentProvider;
class ImageData;
class ImageDecodeScheduler;
class PortBitmap;

class ImageManager {
 public:
  virtual ~ImageManager() = default;
  virtual void Purge() = 0;
  // Mode 0 purges hidden unlocked images, mode 1 also shown ones.
  virtual void SetCacheLimit(int64_t limit, int32_t mode) = 0;
  // Takes the factory only when it answers 0; -2 when out of memory.
  [[nodiscard]] virtual Status RegisterFactory(Own<ImageDecoderFactory>& factory, int32_t content_type,
                                               bool sniffable) = 0;
  // Takes the bitmap only when the handle is not empty.
  virtual ImageHandle CreateImageFromBitmap(Own<PortBitmap>& bitmap) = 0;
  // Empty when memory runs out.
  virtual ImageHandle GetImageForProvider(ImageContentProvider* provider) = 0;
  virtual void ForgetDecoded(ImageContentProvider* provider) = 0;
  virtual int32_t DetectType(const uint8_t* data, int32_t length) = 0;
  virtual bool IsTypeSupported(int32_t content_type) = 0;
  virtual void DecodePending() = 0;
  virtual ImageHandle GetColorFillImage() = 0;
};

// Does nothing: registered by callers that want an image decoded without
// showing it.
class NullImageListener final : public ImageListener {
 public:
  void OnImageChanged() override {}
  void OnImageFailed(Status) override {}
};

class ImageManagerImpl final : public ImageManager {
 public:
  // Takes the scheduler on success; null when memory runs out.
  static ImageManagerImpl* Create(Own<ImageDecodeScheduler>& scheduler);
  ImageManagerImpl(const ImageManagerImpl&) = delete;
  ImageManagerImpl& operator=(const ImageManagerImpl&) = delete;
  ~ImageManagerImpl() override;

  void Purge() override;
  void SetCacheLimit(int64_t limit, int32_t mode) override;
  [[nodiscard]] Status RegisterFactory(Own<ImageDecoderFactory>& factory, int32_t content_type,
                                       bool sniffable) override;
  ImageHandle CreateImageFromBitmap(Own<PortBitmap>& bitmap) override;
  ImageHandle GetImageForProvider(ImageContentProvider* provider) override;
  void ForgetDecoded(ImageContentProvider* provider) override;
  int32_t DetectType(const uint8_t* data, int32_t length) override { return factories_.DetectType(data, length); }
  bool IsTypeSupported(int32_t content_type) override { return factories_.IsTypeSupported(content_type); }
  void DecodePending() override;
  ImageHandle GetColorFillImage() override { return color_fill_; }

  // What images ask of their manager.
  ImageDecoderFactory* FindFactory(int32_t content_type) const { return factories_.FindFactory(content_type); }
  ImageData* FindImage(ImageContentProvider* provider) const;
  void Refile(ImageData* image);
  void Unregister(ImageData* image);
  [[nodiscard]] Status QueueDecode(ImageData* image);
  void RemovePending(ImageData* image);
  bool IsPending(const ImageData* image) const;
  void AddBytes(int64_t bytes) { bytes_in_use_ += bytes; }
  EmptyImageSource* SharedEmptySource() { return &empty_source_; }
  ImageListener* NullListener() { return &null_listener_; }

  int64_t BytesInUse() const { return bytes_in_use_; }
  int64_t CacheLimit() const { return cache_limit_; }
  // The lists, for tests and benchmarks: 0 hidden, 1 visible, 2 empty, 3 bitmap, 4 pending.
  int32_t ListCount(int32_t list) const;

 private:
  struct PendingItem : ListItem {
    ImageData* image = nullptr;
  };

  ImageManagerImpl() = default;
  PendingItem* FindPending(const ImageData* image) const;
  void DeleteImagesOf(ListHead* list);

  ListHead hidden_;
  ListHead visible_;
  ListHead empty_;
  ListHead bitmaps_;
  ListHead pending_;
  ImageDecoderRegistry factories_;
  Own<ImageDecodeScheduler> scheduler_;
  int64_t cache_limit_ = 0;
  int64_t bytes_in_use_ = 0;
  int32_t purge_mode_ = 0;
  PtrHashTable providers_;
  ImageHandle color_fill_;
  EmptyImageSource empty_source_;
  NullImageListener null_listener_;
};
