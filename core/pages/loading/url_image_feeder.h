// UrlImageFeeder: the content provider of one image URL, shared by every
// element that shows it. It opens a reader on the URL's loaded data and
// hands the bytes to the URL's image a buffer at a time, rewinding to the
// first byte when the image reads it again. UrlImageFeederTable keeps the
// feeders by URL and is what the tree's inline-load records reach them
// through. The pages' inline loads hear their URLs' messages themselves
// and decode as data arrives, so the feeder subscribes to nothing.
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/containers/list_item.h"
#include "core/base/memory/own.h"
#include "core/doctree/loads/inline_load_host.h"
#include "core/graphics/images/image_content_provider.h"
#include "core/graphics/images/image_handle.h"
#include "core/url/resource/url_handle.h"
#include "core/url/resource/url_reader.h"

class ImageManager;
class MessageRouter;

class UrlImageFeeder final : public ListItem, public ImageContentProvider {
 public:
  explicit UrlImageFeeder(const UrlHandle& url) noexcept : url_(url) {}
  ~UrlImageFeeder() override;
  UrlImageFeeder(const UrlImageFeeder&) = delete;
  UrlImageFeeder& operator=(const UrlImageFeeder&) = delete;

  const UrlHandle& Url() const noexcept { return url_; }
  uintptr_t Key() const noexcept;
  int32_t References() const noexcept { return references_; }
  void IncRef() noexcept { ++references_; }
  // True when that was the last reference.
  bool DecRef() noexcept { return --references_ <= 0; }
  bool AllDelivered() const noexcept { return all_delivered_; }

  // The URL's image, made by the manager for this provider when first
  // asked for; empty without a manager or memory.
  ImageHandle GetImage(ImageManager* manager);
  const ImageHandle& Image() const noexcept { return image_; }
  // The image's decoded data goes; it decodes again from the first byte.
  void ForgetDecoded(ImageManager* manager);

  // ImageContentProvider.
  bool IsUrlFeeder() override { return true; }
  [[nodiscard]] Status GetData(const uint8_t** data, int32_t* length, bool* more) override;
  [[nodiscard]] Status GrowBuffer() override;
  void Consume(int32_t count) override;
  int32_t GetContentType() override;
  void SetContentType(int32_t content_type) override;
  void Rewind() override;
  bool IsSameSource(ImageContentProvider* other) override;
  bool IsLoaded() override;

 private:
  UrlHandle url_;
  Own<UrlReader> reader_;
  ImageHandle image_;
  int32_t references_ = 0;
  bool all_delivered_ = false;
  bool reset_pending_ = false;
};

class UrlImageFeederTable final : public InlineImageFeeds {
 public:
  static constexpr int32_t BUCKETS = 29;

  UrlImageFeederTable() noexcept = default;
  ~UrlImageFeederTable() override;
  UrlImageFeederTable(const UrlImageFeederTable&) = delete;
  UrlImageFeederTable& operator=(const UrlImageFeederTable&) = delete;

  int32_t Count() const noexcept;

  // InlineImageFeeds.
  UrlImageFeeder* Find(const UrlHandle& url) override;
  UrlImageFeeder* Create(const UrlHandle& url) override;
  void IncRef(UrlImageFeeder* feeder) override { feeder->IncRef(); }
  void DecRef(UrlImageFeeder* feeder) override;
  ImageHandle GetImage(UrlImageFeeder* feeder) override { return feeder->GetImage(Manager()); }
  ImageContentProvider* Provider(UrlImageFeeder* feeder) override { return feeder; }
  uintptr_t UrlId(UrlImageFeeder* feeder) override { return feeder->Key(); }
  bool IsFinished(UrlImageFeeder* feeder) override { return feeder->AllDelivered(); }
  bool NeedsFullRepaint(UrlImageFeeder*) override { return false; }
  void UrlContentChanged(const UrlHandle& url) override;
  void DropDecodedFrames(UrlImageFeeder* feeder) override { feeder->ForgetDecoded(Manager()); }
  ImageHandle ColorFillImage() override;
  int64_t NowMilliseconds() override;

 private:
  // The core's image manager; null without the image module.
  static ImageManager* Manager() noexcept;
  ListHead* BucketOf(uintptr_t key) noexcept { return &buckets_[key % BUCKETS]; }

  ListHead buckets_[BUCKETS];
};
