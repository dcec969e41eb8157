// PageLayoutPointer: a laid-out page's side of its pointer: the text
// selection a press starts and a drag extends, kept as the layout's
// selection range over the page's boxes and marked on the page's view;
// the link under a point with its target; the frame borders of a frameset;
// and what the cascade asks of an element under the pointer. The page's
// layout hosts own it and hand it to the page.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/layout/traversal/selection_range.h"
#include "core/pages/events/page_pointer_side.h"
#include "core/pages/interactive/link_at_point.h"

class FrameNode;
class PageDocument;
class PageLayoutHosts;

class PageLayoutPointer final : public PagePointerSide, public LinkPointHost {
 public:
  PageLayoutPointer(PageDocument* page, PageLayoutHosts* hosts) noexcept
      : page_(page), hosts_(hosts) {}
  ~PageLayoutPointer() override;
  PageLayoutPointer(const PageLayoutPointer&) = delete;
  PageLayoutPointer& operator=(const PageLayoutPointer&) = delete;

  // The selection as painting reads it; null when there is none.
  SelectionRange* Selection() const noexcept { return selection_.get(); }
  int32_t GetSelectedText(uni_char* buffer, int32_t size) override;
  // No selection point stays in the subtree; called before it leaves the
  // tree.
  void ForgetSubtree(MarkupNode* node) noexcept;
  // The range becomes the page's selection, painted as the kind (a find's
  // match or text); its words' bounds as FlagRange gives them. 0, or -2
  // when memory ran out.
  int32_t ShowRange(const SelectionPoint& from, const SelectionPoint& to, int32_t kind,
                    TraversalRect* bounds, bool* has_bounds) noexcept;
  // The page's selection runs between the points.
  bool ShowsRange(const SelectionPoint& from, const SelectionPoint& to) const noexcept;
  // Flags (or clears) the elements of the range's words, as a selection's
  // are, without making it the selection; their bounds (document
  // coordinates, inclusive) go to *bounds when any word showed. 0 or -2.
  int32_t FlagRange(const SelectionPoint& from, const SelectionPoint& to, bool on,
                    TraversalRect* bounds, bool* has_bounds) noexcept;
  // The text between the points, as GetSelectedText gives a selection's.
  int32_t TextBetween(const SelectionPoint& from, const SelectionPoint& to, uni_char* buffer,
                      int32_t size) noexcept;
  // The tree goes as a whole: the selection with it, unwalked.
  void ForgetTree() noexcept { selection_.reset(); }
  void ForgetFrame(const FrameNode* frame) override;
  void EndFrameResize() override;

  // PagePointerSide.
  int32_t FrameBorderAt(int32_t x, int32_t y) override;
  // The window keeps no cursor of its own yet; the last one asked for is
  // kept for it.
  void SetCursor(int32_t cursor) override { cursor_ = cursor; }
  void BeginFrameResize(int32_t x, int32_t y) override;
  void DragBorder(int32_t x, int32_t y) override;
  int32_t PointerEvent(int32_t event, int32_t x, int32_t y, int32_t words) override;
  // The window has no keypad navigation mode yet.
  bool InKeypadMode() override { return false; }
  // The page's SVG side, when it has one, may take the press.
  bool SvgClaimsPress(int32_t x, int32_t y) override;
  bool HasSelection() override;
  Status StartSelectionAt(int32_t x, int32_t y) override;
  Status ExtendSelectionTo(int32_t x, int32_t y) override;
  void ClearTopSelection() override;
  Status ExpandSelection(int32_t unit) override;
  void RequestAutoScroll() override;
  void DropAutoScroll() override { auto_scroll_pending_ = false; }
  bool LinkAt(int32_t x, int32_t y, UrlHandle* url, UniString* target) override;
  bool HighlightedLink(UrlHandle* url, UniString* target) override;
  bool HasLinkUrl(MarkupNode* element) override;
  bool IsFormControl(MarkupNode* element) override;
  uint32_t FormStateBits(MarkupNode* element) override;

  // LinkPointHost.
  MarkupNode* ElementAtPoint(int32_t x, int32_t y) override;
  bool GetElementRect(MarkupNode* element, NavRect* out) override;
  const uni_char* GetBaseTarget() override;

  int32_t GetCursor() const noexcept { return cursor_; }
  bool IsAutoScrollPending() const noexcept { return auto_scroll_pending_; }

 private:
  // The link's URL resolved against its element, and its target.
  bool ResolveLink(const LinkTarget& link, UrlHandle* url, UniString* target) noexcept;

  PageDocument* page_;
  PageLayoutHosts* hosts_;
  Own<SelectionRange> selection_;
  FrameNode* resized_frame_ = nullptr;
  int32_t cursor_ = 0;
  bool auto_scroll_pending_ = false;
};
