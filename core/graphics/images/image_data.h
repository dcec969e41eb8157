// ImageData: the one shared image behind every handle on it. It is decoded
// only while a listener shows it; data that arrives while nobody does only
// teaches the format and the size. The image manager files it by state in
// one of its lists.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/containers/list_item.h"
#include "core/base/memory/own.h"
#include "core/base/status/status.h"

class ImageContentProvider;
class ImageFrameBuilder;
class ImageListener;
class ImageManagerImpl;
class ImageSource;
class PortBitmap;

inline constexpr uint32_t IMAGE_FULLY_DECODED = 0x1;
inline constexpr uint32_t IMAGE_TYPE_KNOWN = 0x2;
inline constexpr uint32_t IMAGE_NO_MEMORY = 0x4;
inline constexpr uint32_t IMAGE_UNKNOWN_FORMAT = 0x8;
inline constexpr uint32_t IMAGE_BAD_SIZE = 0x10;
inline constexpr uint32_t IMAGE_DECODE_ERROR = 0x20;
inline constexpr uint32_t IMAGE_COLOR_FILL = 0x40;
inline constexpr uint32_t IMAGE_DATA_CONSUMED = 0x80;
inline constexpr uint32_t IMAGE_FAILED =
    IMAGE_NO_MEMORY | IMAGE_UNKNOWN_FORMAT | IMAGE_BAD_SIZE | IMAGE_DECODE_ERROR;

// Results of PeekHeader besides -2.
inline constexpr int32_t IMAGE_PEEK_WAIT = 2;
inline constexpr int32_t IMAGE_PEEK_SIZE_KNOWN = 3;

class ImageData : public ListItem {
 public:
  // Null when memory runs out, also when the header peek does.
  static ImageData* CreateForProvider(ImageManagerImpl* manager, ImageContentProvider* provider);
  // Takes the bitmap only when it answers an image.
  static ImageData* CreateFromBitmap(ImageManagerImpl* manager, Own<PortBitmap>& bitmap);
  static ImageData* CreateColorFill(ImageManagerImpl* manager);

  ImageData(const ImageData&) = delete;
  ImageData& operator=(const ImageData&) = delete;
  ~ImageData() override;

  void AddRef() { ++ref_count_; }
  // The last release unregisters and deletes the image.
  void Release();

  [[nodiscard]] Status AddListener(ImageListener* listener);
  void RemoveListener(ImageListener* listener);
  bool HasListeners() const { return !listeners_.IsEmpty(); }

  // A locked image is never purged.
  void LockBitmap();
  void UnlockBitmap() { --lock_count_; }

  int32_t PeekHeader();
  int32_t DecodeStep(ImageContentProvider* provider, bool all_data);
  void DropDecoded();
  void DropAll();
  void NotifyChanged();
  void NotifyFailed();

  // Calls call(listener) for each listener in order until one answers an error.
  template <class Call>
  Status ForEachListener(Call&& call) const {
    for (ListItem* item = listeners_.First(); item; item = item->Next()) {
      RETURN_IF_ERROR(call(static_cast<ListenerItem*>(item)->listener));
    }
    return STATUS_OK;
  }
  // For the frame builder; an animation learns that it may loop.
  void MarkFullyDecoded();
  void SetFlags(uint32_t flags) { flags_ |= flags; }
  // The bytes of a bitmap of that kind join the image's and the manager's
  // totals; the manager may purge others.
  void AddMemory(int32_t width, int32_t height, bool transparent, bool alpha, bool indexed,
                 bool offscreen);
  // The empty source becomes a size-only one; -2 when out of memory.
  [[nodiscard]] Status SetSizeOnly(int32_t width, int32_t height);
  // Replaces the source (the shared empty source is never deleted).
  void SetSource(Own<ImageSource> source);

  // A provider that goes away while handles share the image: the image
  // keeps what it decoded and reads nothing more.
  void ForgetProvider();

  uint32_t Flags() const { return flags_; }
  bool IsFailed() const { return (flags_ & IMAGE_FAILED) != 0; }
  ImageSource* Source() const { return source_; }
  ImageContentProvider* Provider() const { return provider_; }
  ImageFrameBuilder* Builder() const { return builder_.get(); }
  int32_t RefCount() const { return ref_count_; }
  int32_t LockCount() const { return lock_count_; }
  int64_t AccountedBytes() const { return accounted_bytes_; }
  ImageManagerImpl* Manager() const { return manager_; }

 private:
  struct ListenerItem : ListItem {
    ImageListener* listener = nullptr;
  };
  // A walk over the listeners in progress; removals move it past the item
  // they delete, so a listener may remove itself (or another) while told.
  struct ListenerWalk {
    ListItem* next = nullptr;
    ListenerWalk* outer = nullptr;
  };

  explicit ImageData(ImageManagerImpl* manager);
  bool ConfirmType(const uint8_t* data, int32_t length);
  ListenerItem* FindListener(ImageListener* listener) const;
  void DeleteListenerItem(ListenerItem* item);
  void UndoFirstListener(ListenerItem* item);
  void ClearAccountedBytes();
  void LastListenerLeft();
  bool IsEmptySource() const;
  template <class Call>
  void WalkListeners(Call&& call);

  ListHead listeners_;
  ImageContentProvider* provider_ = nullptr;
  ImageSource* source_ = nullptr;  // owned unless it is the shared empty source
  Own<ImageFrameBuilder> builder_;
  uint32_t flags_ = 0;
  int32_t ref_count_ = 0;
  int32_t lock_count_ = 0;
  int64_t accounted_bytes_ = 0;
  ImageManagerImpl* manager_;
  ListenerWalk* walks_ = nullptr;
  bool decoding_ = false;
  bool last_listener_left_ = false;
};
