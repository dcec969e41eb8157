/*
 * Collects the boxes of outlined elements into records and paints the outline of each record's
 * union. Begin and End bracket an element and may nest; a nested record is placed right after the
 * current one, so that End finds the enclosing record by stepping back. Painting turns the
 * rectangles into sorted edge lists and sweeps them line by line, first the horizontal lines and
 * then the vertical ones. Records outlive the paint, and the repaint and scroll methods test their
 * bounds.
 */
#include "core/display/outlines/outline_list.h"

#include <algorithm>

#include "core/base/memory/own.h"
#include "core/display/view/document_view.h"
#include "core/display/view/view_clamp.h"
#include "core/display/view/view_hosts.h"

namespace {

// Records searched for an element that begins its outline again.
constexpr int32_t RECENT_RECORDS = 6;
// More rectangles than any page's element has; the edge lists stay small.
constexpr int32_t MAX_OUTLINE_RECTS = 1 << 20;

// Moves each side inwards by the given amount, or outwards when it is negative: 10, 10, 20 by 10
// with -2 becomes 8, 8, 24 by 14. The sums are made in 64 bits and clamped.
PixelRect Shrunk(const PixelRect& rect, int32_t by) {
  return PixelRect{ClampToInt32(int64_t{rect.x} + by), ClampToInt32(int64_t{rect.y} + by),
                   ClampToInt32(int64_t{rect.width} - 2 * int64_t{by}),
                   ClampToInt32(int64_t{rect.height} - 2 * int64_t{by})};
}

}  // namespace

PixelRect OutlineRecord::Inflated(const PixelRect& rect) const { return Shrunk(rect, -width); }

Status OutlineRecord::AddVisiblePart(const PixelRect& rect) {
  return rectangles.AddUnlessCovered(Inflated(rect));
}

void OutlineRecord::GrowBounds(const PixelRect& rect) { rectangles.UnionBounds(Inflated(rect)); }

// The last tie-break puts a rectangle's start before its own end, so that a rectangle of no extent
// is counted in before it is counted out in the sweep.
void SortOutlineEdges(OutlineEdge* edges, int32_t count) {
  std::sort(edges, edges + count, [](const OutlineEdge& a, const OutlineEdge& b) {
    if (a.coordinate != b.coordinate) return a.coordinate < b.coordinate;
    if (a.index != b.index) return a.index < b.index;
    return a.start > b.start;
  });
}

int32_t SweepOutlineLine(const OutlineEdge* along, int32_t count, const PixelRect* rects,
                         bool horizontal, int64_t line, OutlineSegment* out) {
  int32_t segments = 0, touching = 0, crossing = 0;
  for (int32_t i = 0; i < count; ++i) {
    const OutlineEdge& edge = along[i];
    const int64_t c = edge.coordinate;
    const int64_t next = i + 1 < count ? along[i + 1].coordinate : c;
    const PixelRect& rect = rects[edge.index];
    const int64_t lo = horizontal ? rect.y : rect.x;
    const int64_t hi = horizontal ? rect.Bottom() : rect.Right();
    OutlineSegment* last = segments > 0 ? &out[segments - 1] : nullptr;
    int32_t start_tags = 0;
    if (hi >= line && lo <= line) {
      if (lo < line && line < hi) {
        if (edge.start) {
          ++crossing;
          // The outline stops here because another rectangle covers the line from this point on.
          if (last && last->end == c) last->tags |= OUTLINE_INNER_END;
        } else {
          --crossing;
          start_tags |= OUTLINE_INNER_START;
        }
      }
      if (edge.start) {
        if (++touching == 1) start_tags |= OUTLINE_OUTER_START;
      } else if (--touching == 0 && last) {
        last->tags |= OUTLINE_OUTER_END;
      }
    }
    if (touching > 0 && crossing == 0) {
      // A segment grows entry by entry while the outline goes on. If one rectangle ends at 10 and
      // the next starts at 10, the end has already tagged an outer corner; joining them clears
      // that tag and drops the new start tag, so no corner appears in the middle.
      if (last && last->end == c) {
        last->end = next;
        last->tags &= ~(OUTLINE_OUTER_END | OUTLINE_INNER_END);
      } else {
        out[segments++] = OutlineSegment{c, next, start_tags};
      }
    }
  }
  return segments;
}

namespace {

// Draws the segments of every line of one direction: along holds the
// entries along the lines, across (sorted) those that give the lines. Each
// line sweeps only the rectangles that reach it, kept in an active set as
// the lines advance, so an element of many boxes does not outline in
// quadratic time.
Status PaintEdges(DocumentView* view, const OutlineRecord& record, const OutlineEdge* across,
                  int32_t count, const PixelRect* rects, bool horizontal) {
  const int32_t a = record.width;
  // The list across has two entries per rectangle. That is enough for the active set, for two
  // entries along the line per active rectangle, and for the segments, since the sweep opens at
  // most one per entry.
  const size_t n = size_t(count);
  Own<int32_t[]> active = MakeOwnArray<int32_t>(n);
  Own<OutlineEdge[]> along = MakeOwnArray<OutlineEdge>(n);
  Own<OutlineSegment[]> segments = MakeOwnArray<OutlineSegment>(n);
  if (!active || !along || !segments) return STATUS_NO_MEMORY;
  int32_t live = 0, next_start = 0;
  for (int32_t i = 0; i < count;) {
    const int64_t line = across[i].coordinate;
    const bool leading = across[i].start != 0;
    while (i < count && across[i].coordinate == line) ++i;
    // Rectangles that begin at or before the line join; those that ended
    // before it leave.
    for (; next_start < count && across[next_start].coordinate <= line; ++next_start) {
      if (across[next_start].start) active[size_t(live++)] = across[next_start].index;
    }
    int32_t kept = 0, entries = 0;
    for (int32_t k = 0; k < live; ++k) {
      const PixelRect& r = rects[active[size_t(k)]];
      const int64_t hi = horizontal ? r.Bottom() : r.Right();
      // A rectangle that ends exactly on the line stays, since its closing edge lies there.
      if (hi < line) continue;
      // Compacting in place works because kept never passes k.
      active[size_t(kept++)] = active[size_t(k)];
      along[size_t(entries++)] = OutlineEdge{horizontal ? r.x : r.y, active[size_t(k)], 1};
      along[size_t(entries++)] =
          OutlineEdge{horizontal ? r.Right() : r.Bottom(), active[size_t(k)], 0};
    }
    live = kept;
    // The active set is ordered by where rectangles begin across the lines, while the sweep needs
    // its entries ordered along the line.
    SortOutlineEdges(along.get(), entries);
    const int32_t made =
        SweepOutlineLine(along.get(), entries, rects, horizontal, line, segments.get());
    for (int32_t s = 0; s < made; ++s) {
      const OutlineSegment& segment = segments[size_t(s)];
      // Entries at the same coordinate can leave segments of no length.
      if (segment.end <= segment.start) continue;
      // An outer corner is mitred; at an inner corner the segment reaches
      // across the corner's square instead, which the edge across does not
      // cover.
      const int32_t start_mitre = segment.tags & OUTLINE_OUTER_START ? a : 0;
      const int32_t end_mitre = segment.tags & OUTLINE_OUTER_END ? a : 0;
      int64_t from = segment.start, length = segment.end - segment.start;
      // With width 2, a segment from 60 to 100 that starts at an inner corner is drawn from 58
      // with length 42.
      if (segment.tags & OUTLINE_INNER_START) {
        from -= a;
        length += a;
      }
      if (segment.tags & OUTLINE_INNER_END) length += a;
      if (horizontal) {
        // An end coordinate is one past the last pixel, so a closing edge is placed at line - 1: a
        // rectangle from 8 to 22 has its last row at 21.
        view->DrawBorderEdge(ClampToInt32(from), ClampToInt32(leading ? line : line - 1),
                             ClampToInt32(length), a, record.style, record.color, true, leading,
                             start_mitre, end_mitre);
      } else {
        // Vertical pieces leave out one pixel at both ends: a segment from 8 to 22 is drawn from 9
        // with length 12.
        view->DrawBorderEdge(ClampToInt32(leading ? line : line - 1), ClampToInt32(from + 1),
                             ClampToInt32(length - 2), a, record.style, record.color, false,
                             leading, start_mitre, end_mitre);
      }
    }
  }
  return STATUS_OK;
}

}  // namespace

Status OutlineRecord::Paint(DocumentView* view) {
  const int32_t n = rectangles.Count();
  if (n == 0 || hidden) return STATUS_OK;
  // The limit also keeps twice the count within 32 bits for the casts below.
  if (n > MAX_OUTLINE_RECTS) return STATUS_NO_MEMORY;
  const size_t entries = size_t(n) * 2;
  Own<OutlineEdge[]> x = MakeOwnArray<OutlineEdge>(entries);
  Own<OutlineEdge[]> y = MakeOwnArray<OutlineEdge>(entries);
  if (!x || !y) return STATUS_NO_MEMORY;
  for (int32_t i = 0; i < n; ++i) {
    const PixelRect& r = rectangles.At(i);
    x[size_t(i) * 2] = OutlineEdge{r.x, i, 1};
    x[size_t(i) * 2 + 1] = OutlineEdge{r.Right(), i, 0};
    y[size_t(i) * 2] = OutlineEdge{r.y, i, 1};
    y[size_t(i) * 2 + 1] = OutlineEdge{r.Bottom(), i, 0};
  }
  SortOutlineEdges(x.get(), int32_t(entries));
  SortOutlineEdges(y.get(), int32_t(entries));
  // The rectangles are read as one array from the first one's address, so the region must not
  // change while it is painted. The empty case has already returned.
  const PixelRect* rects = &rectangles.At(0);
  // The row coordinates give the horizontal lines; the column coordinates follow for the vertical
  // ones.
  RETURN_IF_ERROR(PaintEdges(view, *this, y.get(), int32_t(entries), rects, true));
  return PaintEdges(view, *this, x.get(), int32_t(entries), rects, false);
}

Status OutlineList::Begin(int32_t width, uint32_t color, int32_t style, MarkupNode* element) {
  OutlineRecord* found = nullptr;
  // Without an element nothing is searched and a new record is made. A record found again keeps
  // the width, color and style it was made with, and new boxes join those it already has.
  if (element) {
    int32_t looked = 0;
    for (ListItem* item = records.Last(); item && looked < RECENT_RECORDS;
         item = item->Previous(), ++looked) {
      if (static_cast<OutlineRecord*>(item)->element == element) {
        found = static_cast<OutlineRecord*>(item);
        break;
      }
    }
  }
  if (found) {
    // The record moves behind the enclosing one, because End takes its predecessor as the next
    // current record.
    if (current && current != found) {
      found->InsertAfter(current);
    } else if (found != records.Last()) {
      found->AppendTo(&records);
    }
  } else {
    Own<OutlineRecord> made = MakeOwn<OutlineRecord>();
    if (!made) return STATUS_NO_MEMORY;
    made->width = width;
    made->color = color;
    made->style = style;
    made->element = element;
    found = made.release();
    // The list owns its records from here; RemoveByRect and Clear delete
    // them.
    if (current) {
      found->InsertAfter(current);
    } else {
      found->AppendTo(&records);
    }
  }
  current = found;
  // Reached only on success: a Begin that ran out of memory leaves depth and current as they were.
  ++depth;
  return STATUS_OK;
}

Status OutlineList::AddRect(const PixelRect& rect, const PixelRect* clip) {
  if (!current) return Status(-1);
  PixelRect visible = rect;
  if (clip) PixelRect::Intersection(&visible, rect, *clip);
  if (!visible.IsEmpty()) RETURN_IF_ERROR(current->AddVisiblePart(visible));
  // The bounds take in the whole box even when the clip hides it. A box 100 wide clipped to 60
  // stores a rectangle for the 60, while the bounds reach round the 100.
  if (clip) current->GrowBounds(rect);
  return STATUS_OK;
}

void OutlineList::NoteContent(int32_t kind) {
  if (!current) return;
  if (kind == 1) {
    current->containsImage = 1;
  } else {
    current->containsOther = 1;
  }
}

void OutlineList::End() {
  OutlineRecord* record = current;
  // Read before the record may be deleted, since its links are gone afterwards.
  OutlineRecord* before = record ? static_cast<OutlineRecord*>(record->Previous()) : nullptr;
  // A record whose boxes were all clipped away has nothing to paint, even if its bounds have
  // grown.
  if (record && record->rectangles.IsEmpty()) {
    delete record;
  } else if (record && before && record->style == OUTLINE_STYLE_HIGHLIGHT &&
             before->style == OUTLINE_STYLE_HIGHLIGHT &&
             before->rectangles.Bounds().ContainsRect(record->rectangles.Bounds())) {
    // Of two nested highlights only the inner one shows.
    before->hidden = 1;
  }
  current = before;
  // The predecessor of an outermost record is an unrelated earlier one, so current is dropped when
  // the nesting closes. A surplus End leaves depth at 0.
  if (--depth <= 0) {
    depth = 0;
    current = nullptr;
  }
}

// Makes one pass in list order: later records are tested against the rectangle as already grown,
// earlier ones are not tested again.
bool OutlineList::ExpandToOutlines(PixelRect* rect) const {
  const PixelRect before = *rect;
  for (ListItem* item = records.First(); item; item = item->Next()) {
    const auto* record = static_cast<const OutlineRecord*>(item);
    const PixelRect& bounds = record->rectangles.Bounds();
    if (!PixelRect::Intersects(bounds, *rect)) continue;
    // Inside a single box's outline, away from its line, nothing grows.
    if (record->rectangles.Count() == 1 && record->style != OUTLINE_STYLE_HIGHLIGHT &&
        Shrunk(bounds, record->width).ContainsRect(*rect)) {
      continue;
    }
    rect->UnionWith(bounds);
  }
  return rect->x != before.x || rect->y != before.y || rect->width != before.width ||
         rect->height != before.height;
}

void OutlineList::RemoveByRect(const PixelRect& rect, bool meeting) {
  ListItem* item = records.First();
  while (item) {
    ListItem* next = item->Next();
    auto* record = static_cast<OutlineRecord*>(item);
    if (PixelRect::Intersects(record->rectangles.Bounds(), rect) == meeting) {
      // AddRect then answers -1 instead of reaching a deleted record. The depth stays, so that the
      // End calls still to come balance.
      if (record == current) current = nullptr;
      delete record;
    }
    item = next;
  }
}

void OutlineList::InvalidateAfterScroll(DocumentView* view, const PixelRect& kept) const {
  DocumentViewNode* node = view->GetViewNode();
  if (node == nullptr) return;
  for (ListItem* item = records.First(); item; item = item->Next()) {
    const auto* record = static_cast<const OutlineRecord*>(item);
    const PixelRect& bounds = record->rectangles.Bounds();
    // Takes off the width that was added to the boxes, leaving the area within the line.
    const PixelRect inside = Shrunk(bounds, record->width);
    const bool overlaps = inside.y < kept.Bottom() && inside.x < kept.Right() &&
                          inside.Bottom() > kept.y && inside.Right() > kept.x;
    if (overlaps) continue;
    PixelRect screen;
    view->ScaleRectToScreen(&screen, bounds.x, bounds.y, bounds.width, bounds.height);
    // The scaled scroll position is subtracted after scaling: a scaled y of 300 with the view at
    // 200 lands at 100.
    screen.x = ClampToInt32(int64_t{screen.x} - view->GetScaledViewX());
    screen.y = ClampToInt32(int64_t{screen.y} - view->GetScaledViewY());
    node->Invalidate(screen);
  }
}

Status OutlineList::PaintAll(DocumentView* view, const PixelRect& rect) {
  depth = 0;
  current = nullptr;
  int32_t tx = 0, ty = 0;
  view->GetTranslation(&tx, &ty);
  // The rectangles already contain the translation of the time they were added, so painting with
  // one set would shift them twice.
  view->SetTranslation(0, 0);
  Status status = STATUS_OK;
  for (ListItem* item = records.First(); item; item = item->Next()) {
    auto* record = static_cast<OutlineRecord*>(item);
    if (!PixelRect::Intersects(record->rectangles.Bounds(), rect)) continue;
    status = record->Paint(view);
    // Leaves the loop rather than the method, so that the translation is restored after a failure
    // too.
    if (status.IsError()) break;
  }
  view->SetTranslation(tx, ty);
  return status;
}

void OutlineList::Clear() {
  records.DeleteAll();
  depth = 0;
  // The record it pointed to has just been deleted.
  current = nullptr;
}
