// The box walks behind the document's element rectangles, and what they
// ask of the page document's layout. Layout walks its boxes in document
// order and tells a walk each one; the walk keeps what its question needs.
// Layout lies above the tree: it implements ElementLayoutHost and runs the
// walk. These serve until layout's own visitors (BoxTraversal and its
// ElementRectTraversal) answer the same questions.
#pragma once

#include <cstdint>

#include "core/base/status/status.h"
#include "core/doctree/hooks/layout_node.h"

class ElementBoxWalk;
class MarkupNode;

// A box as the walk passes it, in the walk's present translation. An
// element laid out in several pieces (an inline element over lines) is
// passed once per piece.
struct BoxVisit {
  LayoutNode* box = nullptr;
  LayoutRect border;
  LayoutRect content;
  // Painted: not hidden by its style.
  bool shown = true;
};

// What the element rectangles ask of the page document's layout.
class ElementLayoutHost {
 public:
  virtual ~ElementLayoutHost();
  // The page document's reflow: layout brought up to date;
  // STATUS_NO_MEMORY.
  virtual Status Reflow() = 0;
  // The window is told of out of memory.
  virtual void ReportOutOfMemory() = 0;
  virtual bool IsParsing() = 0;
  // The document view's visible area: its scroll position and size.
  virtual LayoutRect VisibleArea() = 0;
  // Walks the boxes from the root element's in document order, telling
  // the traversal each (ElementBoxWalk::Translate as it enters and leaves
  // containers and scrolled boxes); ends when the traversal is done.
  // STATUS_OK, STATUS_NO_MEMORY, or STATUS_INTERRUPTED when layout cannot
  // be walked now.
  virtual Status TraverseBoxes(ElementBoxWalk* traversal, MarkupNode* root) = 0;
  // The element's computed "position" (a POSITION_KEYWORD_), its cascade
  // chain built as needed; STATUS_NO_MEMORY when it cannot be.
  virtual Status GetComputedPosition(MarkupNode* element, int32_t* keyword) = 0;
  // Where the box lies in document coordinates (its border box), found
  // walking down from the root; by default through TraverseBoxes.
  virtual Status GetBoxOffset(MarkupNode* root, const LayoutNode* box, LayoutRect* out,
                              bool* found);
  // The page's interactive document scrolls the element into view, to the
  // view's top (alignment 1) or bottom (2); a page without one moves
  // nothing.
  virtual Status ScrollElementIntoView(MarkupNode* /*element*/, int32_t /*alignment*/) {
    return STATUS_OK;
  }
};

// The CSS keywords of "position" that offset parents tell apart.
inline constexpr int32_t POSITION_KEYWORD_FIXED = 3;
inline constexpr int32_t POSITION_KEYWORD_STATIC = 31;

class ElementBoxWalk {
 public:
  explicit ElementBoxWalk(ElementLayoutHost* layout) noexcept : layout_(layout) {}
  virtual ~ElementBoxWalk();
  ElementBoxWalk(const ElementBoxWalk&) = delete;
  ElementBoxWalk& operator=(const ElementBoxWalk&) = delete;

  Status TraverseDocument(MarkupNode* root) noexcept;

  // The walk's side.
  void Translate(int32_t dx, int32_t dy) noexcept {
    x_ += dx;
    y_ += dy;
  }
  // False skips what lies inside the box.
  virtual bool EnterBox(const BoxVisit& visit) noexcept = 0;
  virtual void LeaveBox(const BoxVisit& /*visit*/) noexcept {}
  bool IsDone() const noexcept { return done_; }

 protected:
  LayoutRect Translated(const LayoutRect& rect) const noexcept {
    return LayoutRect{rect.left + x_, rect.top + y_, rect.right + x_, rect.bottom + y_};
  }
  void SetDone() noexcept { done_ = true; }

 private:
  ElementLayoutHost* layout_;
  int32_t x_ = 0;
  int32_t y_ = 0;
  bool done_ = false;
};

// Modes of ElementRectWalk.
inline constexpr int32_t ELEMENT_RECT_CONTENT = 0;
inline constexpr int32_t ELEMENT_RECT_BORDER = 1;
// The painted extent: the element's border boxes and every box inside them.
inline constexpr int32_t ELEMENT_RECT_EXTENT = 2;

// The union of the target element's boxes in document coordinates.
class ElementRectWalk : public ElementBoxWalk {
 public:
  ElementRectWalk(ElementLayoutHost* layout, const MarkupNode* target, int32_t mode) noexcept;

  bool EnterBox(const BoxVisit& visit) noexcept override;
  void LeaveBox(const BoxVisit& visit) noexcept override;
  bool IsFound() const noexcept { return found_; }
  // One of the target's boxes is painted.
  bool IsShown() const noexcept { return shown_; }
  const LayoutRect& Rect() const noexcept { return rect_; }

 private:
  void Add(const LayoutRect& rect) noexcept;

  const MarkupNode* target_;
  int32_t mode_;
  // Boxes entered inside one of the target's.
  int32_t inside_ = 0;
  bool found_ = false;
  bool shown_ = false;
  LayoutRect rect_;
};

// Where one box lies in document coordinates: the offsets of the boxes
// passed on the way to it added up.
class BoxOffsetWalk : public ElementBoxWalk {
 public:
  BoxOffsetWalk(ElementLayoutHost* layout, const LayoutNode* box) noexcept
      : ElementBoxWalk(layout), box_(box) {}

  bool EnterBox(const BoxVisit& visit) noexcept override;
  bool IsFound() const noexcept { return found_; }
  const LayoutRect& Rect() const noexcept { return rect_; }

 private:
  const LayoutNode* box_;
  bool found_ = false;
  LayoutRect rect_;
};
