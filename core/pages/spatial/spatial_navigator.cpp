// A move searches the innermost document first, climbs out of frames when
// nothing is found, steps to neighbouring frameset frames and enters inline
// frames the search chose; every level it visits is on the frame stack, so
// a failed move can be put back.
#include "core/pages/spatial/spatial_navigator.h"

#include <algorithm>
#include <limits>

#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/pages/spatial/navigation_search.h"
#include "core/xml/xml_ns_registry.h"

namespace {

// Searches again from a frame element or inside a container nest this
// deep at most; a page cannot make the move recurse without end.
constexpr int32_t MAX_SEARCH_DEPTH = 16;

// Edges are inclusive: a right edge of 10 overlaps a left edge of 10, but not one of 11.
bool Overlaps(const NavRect& a, const NavRect& b) noexcept {
  return a.left <= b.right && a.right >= b.left && a.top <= b.bottom && a.bottom >= b.top;
}

bool IsVertical(int32_t direction) noexcept {
  return direction == NAV_DIRECTION_UP || direction == NAV_DIRECTION_DOWN;
}

}  // namespace

SpatialDocument::~SpatialDocument() = default;
SpatialFrame::~SpatialFrame() = default;
SpatialWindow::~SpatialWindow() = default;

// Has to succeed before the first move, as RunMove answers 0 while there is no current filter.
Status SpatialNavigator::Init() noexcept {
  RETURN_IF_ERROR(NavigationFilter::Create(NAV_FILTER_DEFAULT, &defaultFilter_));
  currentFilter = defaultFilter_.get();
  horizontalStepPercent = 50;
  verticalStepPercent = 50;
  selectOnLoad = false;
  scrollOnHighlight = false;
  return STATUS_OK;
}

int32_t SpatialNavigator::HandleKey(int32_t key) noexcept {
  int32_t direction = 0;
  switch (key) {
    case SPATIAL_KEY_RIGHT:
      direction = NAV_DIRECTION_RIGHT;
      break;
    case SPATIAL_KEY_LEFT:
      direction = NAV_DIRECTION_LEFT;
      break;
    case SPATIAL_KEY_UP:
      direction = NAV_DIRECTION_UP;
      break;
    case SPATIAL_KEY_DOWN:
      direction = NAV_DIRECTION_DOWN;
      break;
    default:
      return 0;
  }
  // A step of 0 keeps the scroll percentages as they are. If the move neither finds, enters nor
  // scrolls anything, the focus is handed out of the page in the same direction.
  const int32_t moved = Navigate(direction, nullptr, true, 0);
  if (!moved) window->PassFocusOut(direction);
  return moved;
}

bool SpatialNavigator::FocusForm() { return currentDocument && currentDocument->BeginEditing(); }

bool SpatialNavigator::UnfocusForm() {
  if (!currentDocument || !currentDocument->ShowEditHighlight()) return false;
  window->HighlightMoved();
  return true;
}

NavigationFilter* SpatialNavigator::SetFilterType(uint32_t mask) noexcept {
  NavigationFilter* filter = nullptr;
  // Clearing the lowest set bit leaves zero for a single bit: 4 & 3 is 0, while 6 & 5 is 4. A mask
  // of 0 passes this test as well, so it is handled first and never reaches __builtin_ctz, which
  // is undefined for it.
  const bool single = mask <= NAV_FILTER_NON_LINKS && (mask & (mask - 1)) == 0;
  if (mask == NAV_FILTER_DEFAULT || mask == 0) {
    filter = defaultFilter_.get();
  } else if (single) {
    // A mask of 2 uses slot 0 and a mask of 4 slot 1. Each filter is made at its first use and
    // then kept.
    Own<NavigationFilter>& slot = singleFilters_[__builtin_ctz(mask) - 1];
    if (!slot && NavigationFilter::Create(mask, &slot) != STATUS_OK) return nullptr;
    filter = slot.get();
  } else {
    // One combined filter is kept at a time. The new one is made before the old one goes, so a
    // failure leaves the current filter usable; currentFilter is cleared first if it points at the
    // one about to be destroyed.
    if (!combination_ || combinationMask_ != mask) {
      Own<NavigationFilter> made;
      if (NavigationFilter::Create(mask, &made) != STATUS_OK) return nullptr;
      if (currentFilter == combination_.get()) currentFilter = nullptr;
      combination_ = std::move(made);
      combinationMask_ = mask;
    }
    filter = combination_.get();
  }
  if (!filter) return nullptr;
  currentFilter = filter;
  filterType = mask;
  return filter;
}

// Only the pointer is kept, so a filter passed in has to live until another one is set.
void SpatialNavigator::SetFilter(NavigationFilter* filter) noexcept {
  currentFilter = filter ? filter : defaultFilter_.get();
}

// The filter stays in force after the move: a later Navigate, which chooses none itself, searches
// with it too.
int32_t SpatialNavigator::MoveWith(uint32_t mask, int32_t direction, const SpatialPoint* start,
                                   bool allow_scrolling) noexcept {
  if (!SetFilterType(mask)) return 0;
  return RunMove(direction, start, allow_scrolling, 0);
}

int32_t SpatialNavigator::Move(int32_t direction, const SpatialPoint* start,
                               bool allow_scrolling) noexcept {
  return MoveWith(NAV_FILTER_DEFAULT, direction, start, allow_scrolling);
}
int32_t SpatialNavigator::MoveToHeading(int32_t direction, const SpatialPoint* start,
                                        bool allow_scrolling) noexcept {
  return MoveWith(NAV_FILTER_HEADINGS, direction, start, allow_scrolling);
}
int32_t SpatialNavigator::MoveToParagraph(int32_t direction, const SpatialPoint* start,
                                          bool allow_scrolling) noexcept {
  return MoveWith(NAV_FILTER_PARAGRAPHS, direction, start, allow_scrolling);
}
int32_t SpatialNavigator::MoveToNonLink(int32_t direction, const SpatialPoint* start,
                                        bool allow_scrolling) noexcept {
  return MoveWith(NAV_FILTER_NON_LINKS, direction, start, allow_scrolling);
}
int32_t SpatialNavigator::MoveToFormControl(int32_t direction, const SpatialPoint* start,
                                            bool allow_scrolling) noexcept {
  return MoveWith(NAV_FILTER_FORM_CONTROLS, direction, start, allow_scrolling);
}
int32_t SpatialNavigator::MoveToLink(int32_t direction, const SpatialPoint* start,
                                     bool allow_scrolling) noexcept {
  return MoveWith(NAV_FILTER_LINKS, direction, start, allow_scrolling);
}
int32_t SpatialNavigator::MoveToImage(int32_t direction, const SpatialPoint* start,
                                      bool allow_scrolling) noexcept {
  return MoveWith(NAV_FILTER_IMAGES, direction, start, allow_scrolling);
}

int32_t SpatialNavigator::Navigate(int32_t direction, const SpatialPoint* start,
                                   bool allow_scrolling, int32_t step_percent) noexcept {
  return RunMove(direction, start, allow_scrolling, step_percent);
}

MarkupNode* SpatialNavigator::GetCurrentElement() noexcept {
  return currentDocument ? currentDocument->GetCurrentElement() : nullptr;
}

uint32_t SpatialNavigator::GetElementFlags() noexcept {
  return GetCurrentElementFlags(GetCurrentElement(), facts_);
}

// These pointers outlast a move and own nothing, so a document has to be forgotten before it is
// destroyed.
void SpatialNavigator::ForgetDocument(SpatialDocument* document) noexcept {
  if (topDocument == document) topDocument = nullptr;
  if (currentDocument == document) currentDocument = nullptr;
  if (foundDocument == document) foundDocument = nullptr;
  // Entries name their documents: a document that goes empties the stack.
  frameStack.Clear();
}

// The remembered container and the start element are kept between moves, and stack entries can
// name elements as well, so an element that goes has to be cleared from all of them.
void SpatialNavigator::ForgetElement(MarkupNode* element) noexcept {
  if (rememberedElement == element) rememberedElement = nullptr;
  if (startElement == element) startElement = nullptr;
  if (startOverride == element) startOverride = nullptr;
  if (foundElement == element) foundElement = nullptr;
  frameStack.ForgetElement(element);
}

// Does nothing for the document that is already current. RestoreStart and Finish therefore set
// currentDocument to null first, to make sure the window is told.
void SpatialNavigator::SetCurrentDocument(SpatialDocument* document) noexcept {
  if (!document || document == currentDocument) return;
  currentDocument = document;
  topDocument = window->GetTopDocument();
  window->SetActiveDocument(document);
}

// Every move comes through here. The previous move's results are dropped first, MoveInDirection
// does the search, and Finish applies what it found. The frame stack is kept from one move to the
// next.
int32_t SpatialNavigator::RunMove(int32_t direction, const SpatialPoint* start,
                                  bool allow_scrolling, int32_t step_percent) noexcept {
  if (!IsNavigationDirection(direction) || !currentFilter) return 0;
  SpatialDocument* top = window->GetTopDocument();
  foundElement = nullptr;
  foundDocument = nullptr;
  startOverride = nullptr;
  if (!top) return 0;
  SpatialDocument* active = window->GetActiveFrameDocument();
  if (!active) active = top;
  // The window may have switched page or active frame since the last move. The kept stack would
  // then describe the wrong path, so it is emptied and MoveInDirection builds it again.
  if (top != topDocument || active != currentDocument) {
    topDocument = top;
    currentDocument = active;
    frameStack.Clear();
  }
  // This flag limits a move to one scroll: once it is set, ScrollForMove answers true without
  // scrolling and containers are not paged again.
  if (allow_scrolling) scrolled = false;
  // A nonzero step replaces both percentages for later moves too.
  if (step_percent) horizontalStepPercent = verticalStepPercent = step_percent;
  svgNavigationFlag = true;
  MarkupNode* before = GetCurrentElement();
  int32_t answer = 0;
  if (MoveInDirection(direction, start, allow_scrolling) == 1) {
    Finish();
    answer = 1;
  }
  // Compared with the element before the move, so the listener hears of a highlight that was lost,
  // not of one that was never there.
  if (before && !GetCurrentElement()) window->HighlightGone();
  return answer;
}

// The top document is the bottom entry. For a frameset the path goes on through the current
// document, if that is another one, down to a document that is no frameset. Needs topDocument set,
// which RunMove sees to.
bool SpatialNavigator::BuildStack() noexcept {
  SpatialDocument* top = topDocument;
  if (!top->IsFrameset()) return frameStack.Push(top, nullptr, {}, rememberedElement) == STATUS_OK;
  if (frameStack.Push(top, nullptr, {}, rememberedElement) != STATUS_OK) return false;
  if (currentDocument && currentDocument != top) {
    SpatialFrame* frame = nullptr;
    for (int32_t i = 0; i < top->CountFrames() && !frame; ++i) {
      SpatialFrame* at = top->GetFrame(i);
      if (at && at->GetDocument() == currentDocument) frame = at;
    }
    if (frameStack.Push(currentDocument, frame, {}, rememberedElement) != STATUS_OK) return false;
    if (!currentDocument->IsFrameset()) return true;
    return DescendIntoFrames(currentDocument);
  }
  return DescendIntoFrames(top);
}

// Pushes the first frame that has a view and a document, and goes on down until a document that is
// no frameset is on top. If that first frame is a frameset with nothing usable inside, its entry
// is popped again and the answer is false.
bool SpatialNavigator::DescendIntoFrames(SpatialDocument* document) noexcept {
  for (int32_t i = 0; i < document->CountFrames(); ++i) {
    SpatialFrame* frame = document->GetFrame(i);
    SpatialDocument* inner = frame && frame->HasView() ? frame->GetDocument() : nullptr;
    if (!inner) continue;
    inner->TakeInputFocus(SPATIAL_FOCUS_FRAME);
    if (frameStack.Push(inner, frame, {}, rememberedElement) != STATUS_OK) return false;
    if (!inner->IsFrameset() || DescendIntoFrames(inner)) return true;
    frameStack.Pop();
    return false;
  }
  return false;
}

// Compares frames by their top edges for vertical moves and their left edges for horizontal ones.
// The nearest edge beyond the current frame's wins, and a line through the current element settles
// ties.
SpatialFrame* SpatialNavigator::FindNextFrame(int32_t direction, SpatialDocument* frameset,
                                              SpatialFrame* current) noexcept {
  if (!current) return nullptr;
  const NavRect from = current->GetAbsoluteRect();
  const NavRect view = frameset->GetVisibleArea();
  const bool has_current = GetCurrentElement() != nullptr;
  const bool vertical = IsVertical(direction);
  int64_t line = 0;
  // The middle of the current element, or of the visible area without one, shifted by the frame's
  // place. An element from 100 to 200 in a frame at 300, with the view at 0, gives 150 + 300 =
  // 450. The sums use 64 bits so that large coordinates cannot overflow.
  if (vertical) {
    line = (has_current ? (int64_t{currentRect.left} + currentRect.right) / 2
                        : (int64_t{view.right} - view.left + 1) / 2) +
           from.left - view.left;
  } else {
    line = (has_current ? (int64_t{currentRect.top} + currentRect.bottom) / 2
                        : (int64_t{view.bottom} - view.top + 1) / 2) +
           from.top - view.top;
  }
  const bool growing = direction == NAV_DIRECTION_RIGHT || direction == NAV_DIRECTION_DOWN;
  int64_t best_edge =
      growing ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
  SpatialFrame* best = nullptr;
  auto edge_of = [vertical](const NavRect& r) -> int64_t { return vertical ? r.top : r.left; };
  auto spans = [vertical, line](const NavRect& r) {
    return vertical ? line >= r.left && line <= r.right : line >= r.top && line <= r.bottom;
  };
  // Zero inside the frame's span, else the gap to the nearer end: for 100 to 200, a line at 250 is
  // 50 away and one at 90 is 10 away.
  auto distance = [vertical, line](const NavRect& r) -> int64_t {
    const int64_t low = vertical ? r.left : r.top;
    const int64_t high = vertical ? r.right : r.bottom;
    return line < low ? low - line : line > high ? line - high : 0;
  };
  const int64_t own = edge_of(from);
  for (int32_t i = 0; i < frameset->CountFrames(); ++i) {
    SpatialFrame* frame = frameset->GetFrame(i);
    if (!frame || frame == current || !frame->HasView()) continue;
    const NavRect rect = frame->GetAbsoluteRect();
    const int64_t edge = edge_of(rect);
    // Frames level with the current one or behind it are passed over. Going right from left edge
    // 0, a frame at 300 beats one at 600; going left from 600, 300 beats 0.
    if (growing ? edge <= own : edge >= own) continue;
    if (growing ? edge < best_edge : edge > best_edge) {
      best = frame;
      best_edge = edge;
      continue;
    }
    if (edge != best_edge || !best) continue;
    const NavRect held = best->GetAbsoluteRect();
    // Among frames with the same edge, one the line crosses is kept. Otherwise a frame it crosses,
    // or one closer to it, takes over.
    if (spans(held)) continue;
    if (spans(rect) || distance(rect) < distance(held)) best = frame;
  }
  return best;
}

// Each pass searches the document on top of the stack, then tries to scroll, then climbs a level
// or steps to a neighbouring frame. It answers 1 when something was found, scrolled or entered.
int32_t SpatialNavigator::MoveInDirection(int32_t direction, const SpatialPoint* start,
                                          bool allow_scrolling) noexcept {
  if (frameStack.IsEmpty() && !BuildStack()) {
    frameStack.Clear();
    return 0;
  }
  startElement = GetCurrentElement();
  // The mark comes after the stack is built and the start element is read before any search,
  // because RestoreStart goes back to both when the move fails.
  frameStack.MarkStart();
  bool entered = false;
  for (;;) {
    FrameStackEntry* entry = frameStack.First();
    if (!entry) return 0;
    if (!entry->document->IsFrameset()) {
      const int32_t found = FindInDocument(direction, start, allow_scrolling, 0);
      // Once a neighbouring frame has been entered, the move counts even if its search found
      // nothing.
      if (found == SPATIAL_FIND_FOUND || found == SPATIAL_FIND_SCROLLED_CONTAINER || entered) {
        frameStack.Commit();
        return 1;
      }
      // A document that is not shown is not scrolled. When the parent cuts off the inline frame on
      // the side of the move, it is the parent that scrolls to bring more of the frame into view.
      if (found != SPATIAL_FIND_NOT_SHOWN && allow_scrolling) {
        FrameStackEntry* scroll =
            found == SPATIAL_FIND_CUT_OFF ? frameStack.First()->NextEntry() : frameStack.First();
        // The move counts as done after a scroll, but the stack, the current document and the
        // highlight go back to where they started.
        if (scroll && ScrollForMove(direction, scroll)) {
          RestoreStart();
          return 1;
        }
      }
      // The search may have pushed or popped levels, so the entry taken before it may no longer be
      // the top one.
      entry = frameStack.First();
    }
    FrameStackEntry* parent = entry->NextEntry();
    // Nothing above the level to climb to.
    if (!parent) {
      RestoreStart();
      return 0;
    }
    if (currentDocument) currentDocument->ClearSelection();
    if (parent->document->IsFrameset()) {
      rememberedElement = entry->savedRemembered;
      // Taken before the pop, since the entry is not to be read after it.
      SpatialFrame* from = entry->frame;
      frameStack.Pop();
      if (SpatialFrame* next = FindNextFrame(direction, parent->document, from)) {
        // Out of memory here ends the move where it is.
        if (!PushFrame(next)) return 0;
        entered = true;
        continue;
      }
      if (frameStack.First() == frameStack.Cursor()) {
        RestoreStart();
        return 0;
      }
      // Without a rectangle the frameset is not in an inline frame, so the climb goes on from it.
      // With one, it is left like any other inline frame below.
      if (!frameStack.First()->HasRect()) continue;
    }
    // The level is an inline frame: its parent is searched on from the
    // frame's element.
    if (currentDocument) currentDocument->SetFocusedElement(GetCurrentElement());
    // Makes the frame's element the starting point, so the next pass looks beyond the frame in the
    // parent.
    PopToParent(true);
  }
}

// The push comes before any state changes, so a failure leaves the search where it was. The entry
// saves the parent's remembered container, which is then cleared because it means nothing inside
// the frame.
bool SpatialNavigator::PushInlineFrame(MarkupNode* element, SpatialDocument* parent,
                                       const NavRect& rect) noexcept {
  SpatialFrame* frame = parent->GetInlineFrame(element);
  SpatialDocument* inner = frame ? frame->GetDocument() : nullptr;
  if (!inner) return false;
  if (frameStack.Push(inner, frame, rect, rememberedElement) != STATUS_OK) return false;
  inner->TakeInputFocus(SPATIAL_FOCUS_FRAME);
  foundDocument = inner;
  const NavRect view = inner->GetVisibleArea();
  // The frame's rectangle moved into the inner document's coordinates: with the view at 0, 500 and
  // a frame from 10, 20 to 209, 119, the result runs from 0, 500 to 199, 599.
  currentRect = NavRect{view.left, view.top, view.left + rect.right - rect.left,
                        view.top + rect.bottom - rect.top};
  rememberedElement = nullptr;
  if (currentDocument) currentDocument->ClearSelection();
  foundElement = nullptr;
  return true;
}

// The entry saves the remembered container in force now, and MoveInDirection takes it back when it
// leaves the frame. A frameset is entered down to its first usable document.
bool SpatialNavigator::PushFrame(SpatialFrame* frame) noexcept {
  SpatialDocument* inner = frame->GetDocument();
  if (!inner) return false;
  if (frameStack.Push(inner, frame, {}, rememberedElement) != STATUS_OK) return false;
  if (inner->IsFrameset()) return DescendIntoFrames(inner);
  inner->TakeInputFocus(SPATIAL_FOCUS_FRAME);
  foundDocument = inner;
  foundElement = nullptr;
  if (currentDocument) currentDocument->ClearSelection();
  return true;
}

// Copies what it needs from the entry before popping it. With activate, the parent's container and
// rectangle come back and the frame's element becomes the next starting point; without it, the
// caller sets the starting point itself.
void SpatialNavigator::PopToParent(bool activate) noexcept {
  FrameStackEntry* entry = frameStack.First();
  if (!entry) return;
  MarkupNode* element = entry->frame ? entry->frame->GetElement() : nullptr;
  const NavRect rect = entry->rect;
  MarkupNode* remembered = entry->savedRemembered;
  frameStack.Pop();
  FrameStackEntry* parent = frameStack.First();
  if (!parent) return;
  currentDocument = parent->document;
  window->SetActiveDocument(currentDocument);
  if (!activate) return;
  rememberedElement = remembered;
  startOverride = element;
  currentDocument->SetFocusedElement(element);
  currentRect = rect;
  foundDocument = currentDocument;
}

// Searches the document on top of the stack. It calls itself again to go past an inline frame that
// held nothing, to look inside a container just found, and to look outside a container that is
// exhausted; depth bounds these repeats.
int32_t SpatialNavigator::FindInDocument(int32_t direction, const SpatialPoint* start,
                                         bool allow_scrolling, int32_t depth) noexcept {
  FrameStackEntry* entry = frameStack.First();
  SpatialDocument* document = entry->document;
  currentDocument = document;
  MarkupNode* root = document->GetRoot();
  if (!root) return SPATIAL_FIND_NOT_SHOWN;
  const NavRect view = document->GetVisibleArea();
  NavRect visible = view;
  int32_t provisional = SPATIAL_FIND_NOTHING;
  // While the remembered container is in view, the search is confined to its rectangle. Once it
  // has scrolled out of view it is forgotten.
  const bool in_remembered = rememberedElement && Overlaps(rememberedRect, view);
  if (in_remembered) {
    visible = rememberedRect;
  } else {
    rememberedElement = nullptr;
    FrameStackEntry* parent = entry->NextEntry();
    if (entry->HasRect() && parent) {
      // The part of the inline frame its parent shows.
      const NavRect outer = parent->document->GetVisibleArea();
      const NavRect& frame = entry->rect;
      if (frame.bottom < outer.top || frame.right < outer.left) return SPATIAL_FIND_NOT_SHOWN;
      // With the parent showing 100 to 299 and the frame starting at 60, a view at 0 is visible
      // from 40 and at most to 239.
      visible.left = view.left + std::max(0, outer.left - frame.left);
      visible.top = view.top + std::max(0, outer.top - frame.top);
      visible.right = std::min(view.right, view.left + (outer.right - frame.left));
      visible.bottom = std::min(view.bottom, view.top + (outer.bottom - frame.top));
      // Only the side the move heads for matters. The code is returned if nothing is found, and
      // tells the caller to scroll the parent instead of this document.
      const bool cut = direction == NAV_DIRECTION_LEFT    ? frame.left < outer.left
                       : direction == NAV_DIRECTION_UP    ? frame.top < outer.top
                       : direction == NAV_DIRECTION_RIGHT ? frame.right > outer.right
                                                          : frame.bottom > outer.bottom;
      if (cut) provisional = SPATIAL_FIND_CUT_OFF;
    }
  }

  NavigationSearch::Setup setup;
  setup.direction = direction;
  setup.filter = currentFilter;
  setup.facts = facts_;
  setup.rememberedElement = rememberedElement;
  // The override comes first, so that a search which has just left a frame or container goes on
  // from there and not from the element highlighted earlier.
  MarkupNode* from = startOverride ? startOverride : document->GetCurrentElement();
  NavRect area = visible;
  if (start) {
    // A point of 40, 60 becomes the rectangle from 40, 60 to 41, 61, and the area is cut to the
    // side the move heads for.
    setup.startArea = NavRect{start->x, start->y, start->x + 1, start->y + 1};
    switch (direction) {
      case NAV_DIRECTION_UP:
        area.bottom = start->y;
        break;
      case NAV_DIRECTION_LEFT:
        area.right = start->x;
        break;
      case NAV_DIRECTION_DOWN:
        area.top = start->y;
        break;
      default:
        area.left = start->x;
        break;
    }
  } else if (from) {
    NavRect rect;
    bool joined = false;
    if (document->GetElementRect(from, visible, &rect, &joined)) {
      setup.startElement = from;
      setup.startArea = rect;
      setup.startIsUnion = joined;
      currentRect = rect;
      // The area is cut at the start element's own near edge, so candidates beside it stay in.
      // Going down from top 120 in an area of 0 to 599 leaves 120 to 599; a top of -30 is held at
      // 0, so the area never grows past what is visible.
      switch (direction) {
        case NAV_DIRECTION_UP:
          area.bottom = std::clamp(rect.bottom, area.top, area.bottom);
          break;
        case NAV_DIRECTION_LEFT:
          area.right = std::clamp(rect.right, area.left, area.right);
          break;
        case NAV_DIRECTION_DOWN:
          area.top = std::clamp(rect.top, area.top, area.bottom);
          break;
        default:
          area.left = std::clamp(rect.left, area.left, area.right);
          break;
      }
    } else {
      // The start element does not show in the visible part, so its highlight goes and the search
      // starts from the whole visible part.
      document->ClearHighlight();
      setup.startArea = visible;
    }
  } else {
    setup.startArea = visible;
  }
  setup.searchArea = area;
  setup.visibleArea = view;

  SpatialSearchResult result;
  if (document->Search(setup, &result) != 0) return provisional;
  // A named target outranks the best candidate and may lie in another document. The container is
  // dropped, as the move no longer takes place inside it.
  if (result.namedTarget) {
    foundElement = result.namedTarget;
    foundDocument = result.namedDocument ? result.namedDocument : document;
    rememberedElement = nullptr;
    return SPATIAL_FIND_FOUND;
  }
  if (result.best && document->GetInlineFrame(result.best)) {
    if (depth >= MAX_SEARCH_DEPTH) return provisional;
    if (!PushInlineFrame(result.best, document, result.bestRect)) return SPATIAL_FIND_ENTER_FAILED;
    const int32_t inner = SearchInFrame(direction, allow_scrolling, depth + 1);
    // Only an empty frame lets the search go on here. Any other answer, such as a scroll or a
    // failed entry, goes straight back to the caller.
    if (inner != SPATIAL_FIND_NOTHING) return inner;
    MarkupNode* frame_element = result.best;
    PopToParent(false);
    startOverride = frame_element;
    return FindInDocument(direction, nullptr, allow_scrolling, depth + 1);
  }
  if (result.best) {
    if (result.rememberResult == result.best) rememberedElement = result.best;
    // A container just found is not highlighted yet; the search repeats inside its rectangle. If
    // the search was already inside it, the container itself is taken as the result, which keeps
    // this from repeating.
    if (result.best == rememberedElement && !in_remembered) {
      if (depth >= MAX_SEARCH_DEPTH) return provisional;
      rememberedRect = result.bestRect;
      return FindInDocument(direction, start, allow_scrolling, depth + 1);
    }
    foundElement = result.best;
    currentRect = result.bestRect;
    foundDocument = document;
    return SPATIAL_FIND_FOUND;
  }
  if (rememberedElement && !scrolled) {
    int32_t dx = 0, dy = 0;
    document->PageScrollContainer(rememberedElement, direction, &dx, &dy);
    if (dx || dy) {
      // Content moves against the scroll: after 200 down, an element at top 300 is at 100. If it
      // has left the container's rectangle, the selection is cleared.
      if (IsVertical(direction)) {
        currentRect.top -= dy;
        currentRect.bottom -= dy;
      } else {
        currentRect.left -= dx;
        currentRect.right -= dx;
      }
      if (!Overlaps(currentRect, rememberedRect)) {
        foundElement = nullptr;
        document->ClearSelection();
      }
      scrolled = true;
      return SPATIAL_FIND_SCROLLED_CONTAINER;
    }
  }
  // The container has nothing more to offer, so the search goes on outside, starting from the
  // container itself. If that finds nothing either, the container is remembered again.
  if (rememberedElement && depth < MAX_SEARCH_DEPTH) {
    MarkupNode* container = rememberedElement;
    startOverride = container;
    rememberedElement = nullptr;
    const int32_t again = FindInDocument(direction, nullptr, allow_scrolling, depth + 1);
    if (again == SPATIAL_FIND_NOTHING) {
      foundElement = nullptr;
      rememberedElement = container;
    }
    return again;
  }
  return provisional;
}

// Searches a frame just entered without climbing above it. The override is cleared because it
// names an element of the outer document.
int32_t SpatialNavigator::SearchInFrame(int32_t direction, bool allow_scrolling,
                                        int32_t depth) noexcept {
  startOverride = nullptr;
  FrameStackEntry* entry = frameStack.First();
  if (!entry->document->IsFrameset()) {
    const int32_t found = FindInDocument(direction, nullptr, allow_scrolling, depth);
    if (found == SPATIAL_FIND_NOTHING && allow_scrolling) {
      return ScrollForMove(direction, frameStack.First()) ? SPATIAL_FIND_SCROLLED_CONTAINER
                                                          : SPATIAL_FIND_NOTHING;
    }
    // The parent hides part of the frame on this side, so the parent scrolls. If it cannot, the
    // frame counts as empty and the outer search goes past it.
    if (found == SPATIAL_FIND_CUT_OFF) {
      FrameStackEntry* parent = frameStack.First()->NextEntry();
      return parent && ScrollForMove(direction, parent) ? SPATIAL_FIND_SCROLLED_CONTAINER
                                                        : SPATIAL_FIND_NOTHING;
    }
    return found;
  }
  if (!DescendIntoFrames(entry->document)) return SPATIAL_FIND_ENTER_FAILED;
  // Tries the frameset's frames one after another in the direction of the move. The inner entry is
  // popped before the next frame is pushed, so the frameset stays beneath whichever frame is
  // searched.
  for (;;) {
    const int32_t found = FindInDocument(direction, nullptr, allow_scrolling, depth);
    if (found != SPATIAL_FIND_NOTHING) return found;
    FrameStackEntry* inner = frameStack.First();
    FrameStackEntry* frameset = inner->NextEntry();
    if (!frameset) return SPATIAL_FIND_NOTHING;
    SpatialFrame* from = inner->frame;
    frameStack.Pop();
    SpatialFrame* next = FindNextFrame(direction, frameset->document, from);
    if (!next) return SPATIAL_FIND_NOTHING;
    if (!PushFrame(next)) return SPATIAL_FIND_ENTER_FAILED;
  }
}

// A positive amount goes towards the direction: 100 for up becomes -100 vertically.
bool SpatialNavigator::ScrollDocument(int32_t direction, SpatialDocument* document,
                                      int32_t amount) noexcept {
  switch (direction) {
    case NAV_DIRECTION_RIGHT:
      return document->ScrollBy(amount, 0);
    case NAV_DIRECTION_UP:
      return document->ScrollBy(0, -amount);
    case NAV_DIRECTION_LEFT:
      return document->ScrollBy(-amount, 0);
    default:
      return document->ScrollBy(0, amount);
  }
}

bool SpatialNavigator::ScrollByStep(int32_t direction, SpatialDocument* document) noexcept {
  const NavRect view = document->GetVisibleArea();
  // Edges are inclusive, hence the 1: a view from 0 to 599 is 600 high, and 50 percent scrolls
  // 300. The product is taken in 64 bits before the division.
  const int64_t width = int64_t{view.right} - view.left + 1;
  const int64_t height = int64_t{view.bottom} - view.top + 1;
  const auto amount =
      static_cast<int32_t>(IsVertical(direction) ? height * verticalStepPercent / 100
                                                 : width * horizontalStepPercent / 100);
  return ScrollDocument(direction, document, amount);
}

// An inline frame on top of the stack is tried first. If it stays put, the current document
// scrolls, or the top one where the window lays frames out inside their parent.
int32_t SpatialNavigator::Scroll(int32_t direction, int32_t amount) noexcept {
  if (!IsNavigationDirection(direction)) return 0;
  FrameStackEntry* first = frameStack.First();
  if (first && first->HasRect() && ScrollDocument(direction, first->document, amount)) return 1;
  SpatialDocument* document = currentDocument ? currentDocument : window->GetTopDocument();
  if (window->LaysOutFramesInParent()) document = window->GetTopDocument();
  return document && ScrollDocument(direction, document, amount) ? 1 : 0;
}

// Tries the current document, then its parents from the nearest outwards, and stops at the first
// that moves. If the current document is not on the stack, no parent is tried.
int32_t SpatialNavigator::ScrollFrames(int32_t direction, int32_t amount) noexcept {
  if (!IsNavigationDirection(direction)) return 0;
  if (currentDocument && ScrollDocument(direction, currentDocument, amount)) return 1;
  // The stack's entries below the current document are its parents.
  bool below = false;
  for (FrameStackEntry* at = frameStack.First(); at; at = at->NextEntry()) {
    if (at->document == currentDocument) {
      below = true;
      continue;
    }
    if (below && ScrollDocument(direction, at->document, amount)) return 1;
  }
  return 0;
}

// The focus is cleared in the current document even when another document's highlight is the one
// to go.
void SpatialNavigator::RemoveHighlight(SpatialDocument* document) noexcept {
  if (!document) document = currentDocument;
  if (currentDocument) currentDocument->SetFocusedElement(nullptr);
  if (document) document->ClearHighlight();
}

// An element the page has already focused is left alone. Otherwise a downward move with the
// default filter, without scrolling, picks a first element.
void SpatialNavigator::OnDocumentLoaded(bool has_focused_element) noexcept {
  if (!selectOnLoad || has_focused_element) return;
  (void)Move(NAV_DIRECTION_DOWN, nullptr, false);
}

bool SpatialNavigator::ScrollForMove(int32_t direction, FrameStackEntry* entry) noexcept {
  // An earlier scroll in the same move counts as success, so climbing through several levels does
  // not scroll each of them.
  if (scrolled) return true;
  SpatialDocument* document = entry->document;
  // An entry without a rectangle is no inline frame, and in such a window the top document is
  // scrolled for it.
  if (window->LaysOutFramesInParent() && !entry->HasRect()) document = topDocument;
  if (!document || !ScrollByStep(direction, document)) return false;
  scrolled = true;
  return true;
}

void SpatialNavigator::RestoreStart() noexcept {
  frameStack.Restore();
  // The search moved the current document level by level; the window
  // learns the start's again.
  currentDocument = nullptr;
  if (FrameStackEntry* first = frameStack.First()) SetCurrentDocument(first->document);
  if (startElement && currentDocument) {
    // The start element gets its focus and highlight back without pointer events, since the
    // pointer has not moved to a new element.
    currentDocument->SetFocusedElement(startElement);
    (void)currentDocument->HighlightElement(startElement, false);
  }
}

void SpatialNavigator::Finish() noexcept {
  // A move that merely scrolled can end without a found document, and then nothing is left to
  // apply.
  if (!foundDocument) return;
  SpatialDocument* previous = currentDocument;
  // Without this, the document being left would keep its selection beside the new highlight.
  if (previous && previous != foundDocument) previous->ClearSelection();
  // Entering a frame counts as a move even without an element in it: the
  // frame becomes the active one, so that the next move starts there.
  currentDocument = nullptr;
  SetCurrentDocument(foundDocument);
  if (!foundElement) return;
  // A failed dispatch is recorded by the highlight code; the move stands.
  (void)foundDocument->HighlightElement(foundElement, true);
  window->HighlightMoved();
}
