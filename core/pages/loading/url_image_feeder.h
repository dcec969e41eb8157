// UrlImageFeeder: the content provider of one image URL (its final record
// after redirects), shared by every element that shows it. It opens a
// reader on the URL's loaded data and hands the bytes to the URL's image a
// buffer at a time, rewinding to the first byte when the image reads it
// again. It hears the URL's messages on the feeders' router and, once the
// data has started, passes them on to the documents of its owners (the
// elements' inline-load records), which continue the image. It follows
// redirects to their target and repaints its owners.
//
// UrlImageFeederTable keeps the feeders in buckets by their URL's final
// record and owns the feeders' router; the tree's inline-load records reach
// the feeders through it.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/containers/list_item.h"
#include "core/base/memory/own.h"
#include "core/base/messages/message_listener.h"
#include "core/base/messages/message_router.h"
#include "core/doctree/loads/inline_load_host.h"
#include "core/graphics/images/image_content_provider.h"
#include "core/graphics/images/image_handle.h"
#include "core/url/resource/url_handle.h"
#include "core/url/resource/url_reader.h"

class ImageManager;
class InlineLoadRecord;
class UrlImageFeederTable;
class UrlRecord;

class UrlImageFeeder final : public ListItem, public ImageContentProvider, public MessageListener {
 public:
  static constexpr int32_t MAX_SECURITY_LEVEL = 10;

  // Subscribes to nothing yet; the table's router is where its reader is
  // opened and its messages arrive.
  UrlImageFeeder(const UrlHandle& url, UrlImageFeederTable* table) noexcept;
  ~UrlImageFeeder() override;
  UrlImageFeeder(const UrlImageFeeder&) = delete;
  UrlImageFeeder& operator=(const UrlImageFeeder&) = delete;

  const UrlHandle& Url() const noexcept { return url_; }
  // The URL's final record, which files the feeder.
  UrlRecord* FinalRecord() const;
  // The URL's own record as a URL id.
  uintptr_t Key() const noexcept;
  int32_t References() const noexcept { return references_; }
  // An owner item is kept when it can be had; the count goes up regardless.
  void IncRef(InlineLoadRecord* owner) noexcept;
  // True when that was the last reference.
  bool DecRef(InlineLoadRecord* owner) noexcept;
  int32_t Owners() const noexcept { return owners_.Count(); }
  bool AllDelivered() const noexcept { return all_delivered_; }
  bool IsForwarding() const noexcept { return forwarding_; }

  // The URL's image, made by the manager for this provider when first
  // asked for; empty without a manager or memory.
  ImageHandle GetImage(ImageManager* manager);
  const ImageHandle& Image() const noexcept { return image_; }
  // Unless everything was handed out, the image decodes what arrived.
  void DecodeMore(ImageManager* manager);
  // The image's decoded data goes; it decodes again from the first byte.
  void ForgetDecoded(ImageManager* manager);
  // Each owner starts its painted rows over.
  void ResetOwners() noexcept;
  // Each owner's box is told its content changed and its area repainted.
  void RepaintOwners() noexcept;
  // The URL gives way to its redirect target (the caller files the feeder
  // again); its owners are handed the URL it left.
  void MoveToRedirectTarget(const UrlHandle& target) noexcept;
  // The level remembered when the reader was opened once the image is
  // whole, else the URL's level now.
  int32_t OwnSecurityLevel() const noexcept;
  // The lowest of 10, the levels of the URL and of the redirect steps from
  // it up to the feeder's own URL, and the feeder's own level.
  int32_t GetSecurityLevel(const UrlHandle& url) const;

  // Hears 83, 128 and 134 of the URL's final record on the router, and
  // observes the record's messages there; on failure it hears nothing.
  void Subscribe() noexcept;

  // MessageListener.
  void HandleMessage(MessageId id, MessageParam first, MessageParam second) override;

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
  struct OwnerItem : ListItem {
    InlineLoadRecord* owner = nullptr;
  };
  void Unsubscribe() noexcept;
  MessageRouter* Router() const noexcept;

  UrlHandle url_;
  Own<UrlReader> reader_;
  ImageHandle image_;
  int32_t references_ = 0;
  bool all_delivered_ = false;
  bool reset_pending_ = false;
  bool forwarding_ = false;
  ListHead owners_;
  int8_t security_level_ = MAX_SECURITY_LEVEL;
  UrlImageFeederTable* table_ = nullptr;
  // The record whose messages the router observes for this feeder.
  UrlHandle observed_;
};

class UrlImageFeederTable final : public InlineImageFeeds {
 public:
  static constexpr int32_t BUCKETS = 29;

  UrlImageFeederTable() noexcept = default;
  ~UrlImageFeederTable() override;
  UrlImageFeederTable(const UrlImageFeederTable&) = delete;
  UrlImageFeederTable& operator=(const UrlImageFeederTable&) = delete;

  int32_t Count() const noexcept;
  // The feeders' router.
  MessageRouter* Router() noexcept { return &router_; }
  // The bucket a feeder is filed in (for its final record), or -1.
  int32_t BucketIndexOf(const UrlImageFeeder* feeder) const noexcept;
  // The feeder whose URL's final record (with final, else its own record)
  // is the record, searched in the record's bucket; null for none.
  UrlImageFeeder* FindByRecord(const UrlRecord* record, bool final) const;
  // A feeder other than except whose URL's final record is the record.
  UrlImageFeeder* FindOther(const UrlRecord* record, const UrlImageFeeder* except) const;

  // The feeder's image for a URL with one; for a tv: URL the colour-fill
  // image; else empty. Makes no feeder.
  ImageHandle GetImageForUrl(const UrlHandle& url);
  // The level the URL's feeder gives it; without a feeder the lowest of 10
  // and the levels of the URL and its redirect steps.
  int32_t GetSecurityLevel(const UrlHandle& url);

  // InlineImageFeeds.
  UrlImageFeeder* Find(const UrlHandle& url) override;
  UrlImageFeeder* Create(const UrlHandle& url) override;
  void IncRef(UrlImageFeeder* feeder) override { feeder->IncRef(nullptr); }
  void DecRef(UrlImageFeeder* feeder) override { DecRefOwner(feeder, nullptr); }
  void IncRefOwner(UrlImageFeeder* feeder, InlineLoadRecord* owner) override {
    feeder->IncRef(owner);
  }
  void DecRefOwner(UrlImageFeeder* feeder, InlineLoadRecord* owner) override;
  void FollowRedirect(const UrlHandle& url) override;
  void RepaintOwners(UrlImageFeeder* feeder) override { feeder->RepaintOwners(); }
  ImageHandle GetImage(UrlImageFeeder* feeder) override { return feeder->GetImage(Manager()); }
  ImageContentProvider* Provider(UrlImageFeeder* feeder) override { return feeder; }
  uintptr_t UrlId(UrlImageFeeder* feeder) override { return feeder->Key(); }
  bool IsFinished(UrlImageFeeder* feeder) override { return feeder->AllDelivered(); }
  bool NeedsFullRepaint(UrlImageFeeder*) override { return false; }
  void UrlContentChanged(const UrlHandle& url) override;
  // The feeder of the record itself drops its image's data and resets its
  // owners.
  void ForgetImage(const UrlRecord* record) override;
  int32_t GetSecurityLevel(UrlImageFeeder* feeder, const UrlHandle& url) override {
    return feeder->GetSecurityLevel(url);
  }
  void DropDecodedFrames(UrlImageFeeder* feeder) override { feeder->ForgetDecoded(Manager()); }
  ImageHandle ColorFillImage() override;
  int64_t NowMilliseconds() override;

 private:
  // The core's image manager; null without the image module.
  static ImageManager* Manager() noexcept;
  static size_t BucketIndex(const UrlRecord* record) noexcept;
  ListHead* BucketOf(const UrlRecord* record) noexcept { return &buckets_[BucketIndex(record)]; }

  ListHead buckets_[BUCKETS];
  MessageRouter router_;
};
