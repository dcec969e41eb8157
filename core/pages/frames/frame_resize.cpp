// Resizing frames by dragging the border between two of them.
#include <algorithm>

#include "core/pages/document/page_document.h"
#include "core/pages/frames/frame_node.h"

namespace {

bool IsLeaf(const FrameNode* node) { return node->IsEmpty() && !node->IsFrameset(); }

int32_t StartAlong(const FrameNode* node, bool vertical) {
  return vertical ? node->GetY() : node->GetX();
}

int32_t LengthOf(const FrameNode* node, bool vertical) {
  return vertical ? node->GetHeight() : node->GetWidth();
}

// Where the parent's children are counted from in absolute terms; a
// root's children do not add the root's own position.
int32_t OriginAlong(const FrameNode* parent, bool vertical) {
  if (parent->GetFlags() & FrameNode::FLAG_ROOT) return 0;
  return vertical ? parent->GetAbsoluteY() : parent->GetAbsoluteX();
}

}  // namespace

// Only the axis the node splits along is tested, y for rows and x for columns. A point strictly
// inside a child is handed down in that child's coordinates, and the child's answer is final, null
// included.
FrameNode* FrameNode::FindResizeBorderAt(int32_t x, int32_t y) noexcept {
  // A leaf has no borders itself, so the question goes on, coordinates unchanged, to the frameset
  // of the page it shows.
  if (IsLeaf(this)) {
    PageDocument* page = GetPageDocument();
    FrameNode* frames = page ? page->GetFramesetRoot() : nullptr;
    return frames ? frames->FindResizeBorderAt(x, y) : nullptr;
  }
  const bool vertical = IsRows();
  const int32_t along = vertical ? y : x;
  FrameNode* previous = nullptr;
  for (FrameNode* child = FirstChildFrame(); child; child = child->NextFrame()) {
    const int64_t start = StartAlong(child, vertical);
    const int64_t end = start + LengthOf(child, vertical);
    // Both ends are left out so that a border without a gap can still be hit: when the previous
    // frame spans 0 to 100 and this one starts at 100, the point 100 is inside neither.
    if (along > start && along < end)
      return child->FindResizeBorderAt(x - child->x_, y - child->y_);
    if (previous) {
      const int64_t previous_end =
          int64_t{StartAlong(previous, vertical)} + LengthOf(previous, vertical);
      if (along >= previous_end && along <= start && previous->IsResizable() &&
          child->IsResizable())
        return child;
    }
    previous = child;
  }
  return nullptr;
}

// Called on the parent; the first child has no gap, and overlapping children count as 0.
int32_t FrameNode::GapBefore(const FrameNode* child) const noexcept {
  const FrameNode* previous = child->PreviousFrame();
  if (!previous) return 0;
  const bool vertical = IsRows();
  const int64_t gap = int64_t{StartAlong(child, vertical)} - StartAlong(previous, vertical) -
                      LengthOf(previous, vertical);
  return static_cast<int32_t>(std::max<int64_t>(gap, 0));
}

// How far the near edge can move before a frame touching it has no length left. Split along the
// axis, only the first child touches that edge; split across it, every child does, so the smallest
// answer counts.
int32_t FrameNode::SmallestFarEdge(bool vertical) const noexcept {
  if (IsEmpty()) return LengthOf(this, vertical);
  if (IsRows() == vertical) {
    const FrameNode* first = FirstChildFrame();
    return StartAlong(first, vertical) + first->SmallestFarEdge(vertical);
  }
  int32_t smallest = LengthOf(this, vertical);
  for (const FrameNode* child = FirstChildFrame(); child; child = child->NextFrame())
    smallest = std::min(smallest, StartAlong(child, vertical) + child->SmallestFarEdge(vertical));
  return smallest;
}

void FrameNode::StartResize(int32_t x, int32_t y) noexcept {
  FrameNode* parent = GetParentFrame();
  if (!parent) return;
  const bool vertical = parent->IsRows();
  drag_border_position_ =
      OriginAlong(parent, vertical) + StartAlong(this, vertical) - parent->GapBefore(this);
  // Keeps the border from jumping when it is grabbed inside the gap: border 200 and pointer 203
  // give -3, so a move to 253 asks for 250.
  drag_pointer_offset_ = drag_border_position_ - (vertical ? y : x);
}

void FrameNode::MoveResize(int32_t x, int32_t y) noexcept {
  FrameNode* parent = GetParentFrame();
  if (!parent) return;
  const bool vertical = parent->IsRows();
  const int32_t origin = OriginAlong(parent, vertical);
  const int32_t gap = parent->GapBefore(this);
  int64_t wanted = int64_t{vertical ? y : x} + drag_pointer_offset_ - origin;
  // The border lies one gap before the frame, so the gap comes off: start 204, far edge 120
  // further on and gap 4 allow 320.
  const int64_t far_limit = int64_t{StartAlong(this, vertical)} + SmallestFarEdge(vertical) - gap;
  const FrameNode* previous = PreviousFrame();
  const int64_t back_limit = previous ? StartAlong(previous, vertical) : 0;
  wanted = std::max(std::min(wanted, far_limit), back_limit);
  if (wanted + origin == drag_border_position_) return;
  drag_border_position_ = static_cast<int32_t>(wanted + origin);
  ApplyResize();
}

// With border 250, gap 4, the previous frame at 0 and a last frame in a parent 400 long, the frame
// goes to 254 with length 146 and the previous one gets 250. The gap must be read before either
// frame changes, as it is computed from both.
void FrameNode::ApplyResize() noexcept {
  FrameNode* parent = GetParentFrame();
  FrameNode* previous = PreviousFrame();
  if (!parent || !previous) return;
  const bool vertical = parent->IsRows();
  const int64_t border = int64_t{drag_border_position_} - OriginAlong(parent, vertical);
  const int32_t gap = parent->GapBefore(this);
  const int64_t start = border + gap;
  const FrameNode* next = NextFrame();
  // Frames after this one keep their place: the length ends where the next gap starts, or at the
  // parent's end.
  const int64_t end = next ? int64_t{StartAlong(next, vertical)} - parent->GapBefore(next)
                           : LengthOf(parent, vertical);
  const int32_t length = static_cast<int32_t>(std::max<int64_t>(end - start, 0));
  const int32_t previous_length =
      static_cast<int32_t>(std::max<int64_t>(border - StartAlong(previous, vertical), 0));
  (vertical ? y_ : x_) = static_cast<int32_t>(start);
  SetLengthAlong(vertical, length, ToDoc(length));
  previous->SetLengthAlong(vertical, previous_length, ToDoc(previous_length));
  // Only the moved axis is laid out again, and nothing is loaded.
  (void)Layout(vertical, !vertical, false, false, nullptr);
  (void)previous->Layout(vertical, !vertical, false, false, nullptr);
}
