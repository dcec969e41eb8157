// The replaced family: contents that show one thing of their own (an image,
// a canvas, an SVG image, a plug-in or ActiveX control, a frame, a form
// control) instead of laying out children. They share a flag bit, a 15-bit
// width and a 15-bit height with a flag bit above it.
#pragma once

#include <cstdint>

#include "core/base/memory/core_alloc.h"
#include "core/layout/content/box_content.h"
#include "core/layout/content/container_content.h"

class ReplacedContent : public BoxContent {
 public:
  bool IsReplaced() const noexcept override { return true; }
  bool IsAtomic() const noexcept override { return true; }
  int32_t GetWidth() const noexcept override { return size_ & SIZE_MASK; }
  int32_t GetHeight() const noexcept override { return (size_ >> 16) & SIZE_MASK; }
  // A replaced thing has no children of its own to lay out.
  int32_t LayoutChildren(CascadeNode* /*node*/, LayoutContext* /*context*/, MarkupNode* /*start*/,
                         int32_t /*position*/) noexcept override {
    return CONTENT_DONE;
  }
  // Its first baseline is its bottom.
  int32_t GetBaseline() noexcept override { return GetHeight(); }
  // Values beyond 15 bits are kept at the largest.
  void SetSize(int32_t width, int32_t height) noexcept;
  bool GetFlag() const noexcept { return (size_ & FLAG_BIT) != 0; }
  void SetFlag(bool on) noexcept { size_ = on ? size_ | FLAG_BIT : size_ & ~FLAG_BIT; }
  bool GetHeightFlag() const noexcept { return (size_ & HEIGHT_FLAG_BIT) != 0; }
  void SetHeightFlag(bool on) noexcept {
    size_ = on ? size_ | HEIGHT_FLAG_BIT : size_ & ~HEIGHT_FLAG_BIT;
  }

 private:
  static constexpr uint32_t SIZE_MASK = 0x7FFF;
  static constexpr uint32_t FLAG_BIT = 0x8000;
  static constexpr uint32_t HEIGHT_FLAG_BIT = 0x80000000u;
  uint32_t size_ = 0;
};

class ImageContent : public ReplacedContent {
 public:
  bool IsImage() const noexcept override { return true; }
};

class CanvasContent : public ReplacedContent {};

class SvgImageContent : public ReplacedContent {
 public:
  SvgImageContent* GetSvgImageContent() noexcept override { return this; }
  int32_t GetLastViewScale() const noexcept { return last_view_scale_; }
  int32_t GetLastIntrinsicWidth() const noexcept { return last_intrinsic_width_; }
  int32_t GetLastIntrinsicHeight() const noexcept { return last_intrinsic_height_; }

 private:
  int32_t last_view_scale_ = 100;
  int32_t last_intrinsic_width_ = -100;
  int32_t last_intrinsic_height_ = -100;
};

// What a plug-in or ActiveX control tells its content.
class PluginListener {
 public:
  virtual ~PluginListener();
};

class PluginContent : public ReplacedContent, public PluginListener {
 public:
  static constexpr int32_t DIMENSION_UNSET = -10000;
  static constexpr uint32_t INITIAL_FLAGS = 4;

  bool IsPlugin() const noexcept override { return true; }
  int32_t GetDimension(int32_t which) const noexcept {
    return which >= 0 && which < 4 ? dimensions_[which] : DIMENSION_UNSET;
  }
  uint32_t GetPluginFlags() const noexcept { return plugin_flags_; }

 private:
  // The plug-in's second listener: its window.
  PluginListener window_listener_;
  int32_t dimensions_[4] = {DIMENSION_UNSET, DIMENSION_UNSET, DIMENSION_UNSET, DIMENSION_UNSET};
  uint32_t plugin_flags_ = INITIAL_FLAGS;
};

class ActiveXContent : public ReplacedContent, public PluginListener {
 public:
  bool IsActiveX() const noexcept override { return true; }
};

// An iframe: its size fields are read in quarter units.
class FrameContent : public ReplacedContent {};

class FormControlContent : public ReplacedContent {
 public:
  bool HasFormWidget() const noexcept override { return true; }
};

class InputContent : public FormControlContent {};

class TextAreaContent : public FormControlContent {};

// A select or keygen control. It owns its option array; each option's slot
// counts four bytes in the document memory budget while it is held.
class SelectContent : public FormControlContent {
 public:
  static constexpr int32_t OPTION_CHARGE = 4;

  ~SelectContent() override;
  SelectContent* GetSelectContent() noexcept override { return this; }
  int32_t GetOptionCount() const noexcept { return option_count_; }

 protected:
  // The slots are made and filled by the select's option operations.
  MarkupNode** options_ = nullptr;
  int32_t option_count_ = 0;
  int32_t option_capacity_ = 0;
};
