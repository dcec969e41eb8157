// The container family: contents that lay their children out in lines and
// blocks. ContainerContent serves table cells and captions; BlockContent
// block containers; ShrinkToFitContent blocks that size to fit and the
// button, root, scrollable and marquee contents built on it.
#pragma once

#include <cstdint>

#include "core/layout/content/box_content.h"

class ContainerReflowState;

class ContainerContent : public BoxContent {
 public:
  ContainerContent() noexcept = default;

  ContainerContent* GetContainerContent() noexcept override { return this; }

  // Width reports of the children while the container measures them, the
  // margins already added. Line layout receives them; here they are
  // dropped.
  virtual bool IsMeasuring() const noexcept { return false; }
  virtual void AddChildWidths(int32_t /*narrow_minimum*/, int32_t /*minimum*/,
                              int32_t /*maximum*/) noexcept {}
  virtual void AddLineWidths(LayoutContext* /*context*/, int32_t /*flags*/,
                             int32_t /*narrow_minimum*/, int32_t /*minimum*/, int32_t /*maximum*/,
                             bool /*is_float*/, bool /*left*/) noexcept {}
  virtual void AddExtraWidth(int32_t /*width*/) noexcept {}
  int32_t GetWidth() const noexcept override { return width_; }
  int32_t GetHeight() const noexcept override { return height_; }
  // Held only while the container is laid out.
  ContainerReflowState* GetReflowState() const noexcept { return reflow_state_; }

 protected:
  int32_t width_ = 0;
  int32_t height_ = 0;
  ContainerReflowState* reflow_state_ = nullptr;
};

class BlockContent : public ContainerContent {
 public:
  // The cached width before it is known; read as the largest width.
  static constexpr int16_t WIDTH_UNKNOWN = -1;

  bool IsBlockContainer() const noexcept override { return true; }
  int16_t GetCachedWidth() const noexcept { return cached_width_; }

 protected:
  int16_t cached_width_ = WIDTH_UNKNOWN;
  uint16_t block_flags_ = 0;
};

class ShrinkToFitContent : public BlockContent {
 public:
  bool IsShrinkToFit(bool /*only_when_auto*/) const noexcept override { return true; }
  int16_t GetSecondCachedWidth() const noexcept { return second_cached_width_; }

 protected:
  int16_t second_cached_width_ = WIDTH_UNKNOWN;
};

class ButtonContent : public ShrinkToFitContent {
 public:
  ButtonContent* GetButtonContent() noexcept override { return this; }
  int32_t GetSecondWord() const noexcept { return second_word_; }

 protected:
  // The button's own object, made when it is activated.
  void* owned_ = nullptr;
  int32_t first_word_ = 0;
  int32_t second_word_ = 0;
};

// The document box: like a button content whose second word is 1.
class RootContent : public ShrinkToFitContent {
 public:
  RootContent() noexcept = default;
  int32_t GetSecondWord() const noexcept { return second_word_; }

 private:
  void* owned_ = nullptr;
  int32_t first_word_ = 0;
  int32_t second_word_ = 1;
  int32_t extra_word_ = 0;
};

// What a scroll bar tells the content it scrolls.
class ScrollListener {
 public:
  virtual ~ScrollListener();
  // The name the scroll bars report; null when the listener has none.
  virtual const char* GetListenerName() const noexcept { return nullptr; }
};

class ScrollableContent : public ShrinkToFitContent, public ScrollListener {
 public:
  ScrollableContent* GetScrollableContent() noexcept override { return this; }
  const char* GetListenerName() const noexcept override { return "Scrollable Container"; }
  uint32_t GetScrollFlags() const noexcept { return scroll_flags_; }

 private:
  uint32_t scroll_flags_ = 0;
};

class MarqueeContent : public ShrinkToFitContent, public ScrollListener {
 private:
  int32_t marquee_state_ = 0;
};
