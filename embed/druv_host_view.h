// DruvHostView: a host view object of the globals' view list: a pixel
// buffer the core paints into for the host. Each links itself into the list
// and is deleted with it.
//
// Threads: the thread that runs implementations.
#pragma once

#include <cstdint>

#include "core/base/containers/list_item.h"

class DruvBitmapView;

class DruvHostView : public ListItem {
 public:
  DruvHostView(int32_t width, int32_t height, int32_t kind) noexcept
      : width_(width), height_(height), kind_(kind) {}
  ~DruvHostView() override = default;

  virtual DruvBitmapView* AsBitmapView() { return nullptr; }

  int32_t Width() const noexcept { return width_; }
  int32_t Height() const noexcept { return height_; }
  int32_t Kind() const noexcept { return kind_; }
  intptr_t RowLength() const noexcept { return row_length_; }
  void* Pixels() const noexcept { return pixels_; }
  // A locked view is being painted or read and cannot be resized.
  bool Locked() const noexcept { return lock_count_ > 0; }
  void Lock() noexcept { ++lock_count_; }
  void Unlock() noexcept {
    if (lock_count_ > 0) --lock_count_;
  }

  // The view takes the new size with the row length and pixels as its two
  // host words.
  void Resize(int32_t width, int32_t height, intptr_t row_length, void* pixels) noexcept {
    width_ = width;
    height_ = height;
    row_length_ = row_length;
    pixels_ = pixels;
  }

  // The pixel kinds a view may have.
  static constexpr bool IsKind(intptr_t kind) {
    return kind == 0 || kind == 1 || kind == 2 || kind == 3 || kind == 7 || kind == 8;
  }

 private:
  int32_t width_;
  int32_t height_;
  int32_t kind_;
  intptr_t row_length_ = 0;
  void* pixels_ = nullptr;
  int32_t lock_count_ = 0;
};
