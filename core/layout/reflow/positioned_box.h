// PositionedBox: what the absolutely positioned and fixed blocks (the
// AbsoluteBlockBox classes and their list-item twins) share: the equations
// of their auto sides and margins, the height they take without a
// positioned ancestor, and the clip rectangle of a box.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/doctree/hooks/layout_node.h"

class ComputedStyle;
class MarkupNode;
struct LayoutContext;

// What positioned layout reads of the window a document is shown in; the
// page layout state implements it.
class PositionedViewport {
 public:
  virtual ~PositionedViewport();
  virtual int32_t GetViewportWidth() = 0;
  virtual int32_t GetViewportHeight() = 0;
  // The document is shown in a frame element whose content asks that
  // positioned boxes take no height from the window.
  virtual bool FrameAsksNoHeight() = 0;
  // The document's frame record: its flags, override word and the height
  // it keeps; false without one.
  virtual bool GetFrameRecord(uint32_t* flags, int32_t* override_word, int32_t* height) = 0;

  // The page layout state installs the one of the page being laid out;
  // without one fixed boxes have no room.
  static PositionedViewport* Current() noexcept;
  // Null uninstalls.
  static void Install(PositionedViewport* viewport) noexcept;
};

// What a clip rectangle is cut from: the view's size and scroll bars.
struct ClipView {
  int32_t width = 0;
  int32_t height = 0;
  int32_t vertical_scroll_bar = 0;
  int32_t horizontal_scroll_bar = 0;
  bool allows_clipping = true;
};

class PositionedBox {
 public:
  // Auto for margins and the 16-bit sides.
  static constexpr int32_t AUTO_16 = -32768;
  // Auto for the 32-bit vertical values.
  static constexpr int32_t AUTO_32 = INT32_MIN;
  // The frame record's flag that lets it keep a height for positioned boxes.
  static constexpr uint32_t FRAME_KEEPS_HEIGHT = 4;

  // Resolves the auto margins, or an auto right, of a box of width w in a
  // containing width with e of borders and paddings.
  static void SolveHorizontal(int32_t containing_width, int32_t edges, int32_t* right, int32_t left,
                              int32_t width, int32_t* margin_left, int32_t* margin_right) noexcept;
  // The same vertically; a negative height other than auto is a
  // percentage of the containing height and is resolved first. The top is
  // a length (it may be negative).
  static void SolveVertical(int32_t containing_height, int32_t edges, int32_t* top, int32_t* bottom,
                            int32_t* height, int32_t* margin_top, int32_t* margin_bottom) noexcept;
  // The width an absolutely positioned or fixed box's percentages and
  // offsets are taken of: its positioned ancestor's width inside the
  // borders, the view's width for fixed boxes and those without one.
  static int32_t GetContainingWidth(const LayoutNode* box) noexcept;
  // The containing height of a box without a positioned ancestor.
  static int32_t GetAvailableHeight(PositionedViewport* viewport, LayoutContext* context,
                                    const MarkupNode* element) noexcept;
};

// The clip rectangle of a box: the view, less its scroll bars when strict
// and the style hides overflow both ways, cut to the style's clip edges
// that are not auto.
void ClipRectOf(const ClipView& view, LayoutRect* out, const ComputedStyle* style,
                bool strict) noexcept;
