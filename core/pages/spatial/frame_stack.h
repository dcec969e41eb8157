// FrameStack: the documents a keypad move searches, newest (innermost)
// first: the top document, frameset frames and inline frames. A move marks
// where it started; entries it pops from there on are kept aside, so that
// a failed move puts the stack back as it was and a successful one drops
// them.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/containers/list_item.h"
#include "core/base/status/status.h"
#include "core/pages/spatial/navigation_scorer.h"

class MarkupNode;
class SpatialDocument;
class SpatialFrame;

class FrameStackEntry : public ListItem {
 public:
  FrameStackEntry(SpatialDocument* document, SpatialFrame* frame, const NavRect& rect,
                  MarkupNode* remembered) noexcept
      : document(document), frame(frame), rect(rect), savedRemembered(remembered) {}

  SpatialDocument* document;
  SpatialFrame* frame;
  // An inline frame's element in its parent; all 0 for the top document
  // and frameset frames.
  NavRect rect;
  MarkupNode* savedRemembered;

  bool HasRect() const noexcept { return !(rect == NavRect{}); }
  FrameStackEntry* NextEntry() const noexcept { return static_cast<FrameStackEntry*>(Next()); }
};

class FrameStack {
 public:
  FrameStack() noexcept = default;
  FrameStack(const FrameStack&) = delete;
  FrameStack& operator=(const FrameStack&) = delete;
  ~FrameStack() { Clear(); }

  [[nodiscard]] Status Push(SpatialDocument* document, SpatialFrame* frame, const NavRect& rect,
                            MarkupNode* remembered) noexcept;
  void Pop() noexcept;
  void MarkStart() noexcept;
  void Restore() noexcept;
  void Commit() noexcept;
  void Clear() noexcept;

  FrameStackEntry* First() const noexcept { return static_cast<FrameStackEntry*>(entries_.First()); }
  FrameStackEntry* Cursor() const noexcept { return cursor_; }
  bool IsEmpty() const noexcept { return entries_.IsEmpty(); }
  int32_t Count() const noexcept { return entries_.Count(); }
  // A removed element goes from every entry that remembered it.
  void ForgetElement(const MarkupNode* element) noexcept;

 private:
  ListHead entries_;
  // Popped during the move, oldest first.
  ListHead kept_;
  FrameStackEntry* cursor_ = nullptr;
  bool changed_ = false;
};
