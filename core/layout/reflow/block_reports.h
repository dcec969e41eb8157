// What a block tells around it once it is placed: the container it is
// laid out in learns where its content reaches (ContainerReportSink, which
// the container content implements), and the view learns what to paint
// again (InvalidationTarget, which the display's view implements and
// installs).
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/layout/boxes/box_records.h"

class BlockBox;
class CascadeNode;
class ComputedStyle;
struct TraversalRect;

class ContainerReportSink {
 public:
  virtual ~ContainerReportSink();
  // A rectangle the container's overflow takes in, in its coordinates.
  virtual void AddOverflow(const BoxRect& rect) = 0;
  // A child's bottom and the rectangle its content covers, in the
  // container's coordinates.
  virtual void AddChildBottom(CascadeNode* child, int32_t bottom, const BoxRect& overflow,
                              bool is_float) = 0;
};

class InvalidationTarget {
 public:
  // Invalidate's flag for layout changes.
  static constexpr int32_t LAYOUT_CHANGE = 1;

  virtual ~InvalidationTarget();
  // Where the container being laid out lies in the view.
  virtual void GetViewTranslation(int32_t* x, int32_t* y) = 0;
  // The view's scroll position, where fixed boxes lie.
  virtual void GetScrollPosition(int32_t* x, int32_t* y) = 0;
  virtual void Invalidate(const BoxRect& rect, int32_t flag) = 0;
  // A block moves the translation to itself while its children are laid
  // out, and back after.
  virtual void Translate(int32_t /*dx*/, int32_t /*dy*/) {}

  static InvalidationTarget* Current() noexcept;
  // Null uninstalls.
  static void Install(InvalidationTarget* target) noexcept;
};

// The box's bounds, with the overflow of its content unless a positioned
// box or the style hides it, at the box's place in its container.
void GetPlacedBounds(const BlockBox* box, const ComputedStyle* style, BoxRect* out) noexcept;
// The same bounds as edges; content reaching down without limit keeps an
// open bottom.
void GetPlacedRect(const BlockBox* box, const ComputedStyle* style, TraversalRect* out) noexcept;
// Tells the container the box's overflow.
void ReportBoundsToContainer(const BlockBox* box, const ComputedStyle* style,
                             ContainerReportSink* container) noexcept;
// Tells the container the box's bottom and overflow.
void ReportExtentToContainer(const BlockBox* box, CascadeNode* node, const ComputedStyle* style,
                             ContainerReportSink* container) noexcept;
