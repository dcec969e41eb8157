// The compositor's tree operations. Every walk over a subtree follows the
// parent, child and sibling links instead of recursing, and positions summed
// over the ancestors are kept in 64 bits.
#include "core/port/compositor_view.h"

#include <algorithm>
#include <climits>

#include "core/graphics/raster/pixel_buffer.h"
#include "core/port/compositor_root.h"

namespace {

// Keeps the view tree, tracks what must be repainted and paints it through the root. Changes call
// Invalidate, which collects dirty rectangles in view coordinates, and MarkRegionDirty, which
// makes ComputeVisibleRegion rebuild a view's region in root coordinates. RequestPaint passes the
// pending flag up; PaintNow walks down and paints where dirty rectangles and region meet. Changes
// inside layered views are redirected to the view below, which draws them over itself. Rect64
// carries rectangles between the two coordinate systems without overflow.
struct Rect64 {
  int64_t x = 0;
  int64_t y = 0;
  int64_t width = 0;
  int64_t height = 0;

  bool IsEmpty() const { return width <= 0 || height <= 0; }
  int64_t Right() const { return x + width; }
  int64_t Bottom() const { return y + height; }
};

Rect64 To64(const PixelRect& r) { return Rect64{r.x, r.y, r.width, r.height}; }

Rect64 Intersect(const Rect64& a, const Rect64& b) {
  const int64_t left = std::max(a.x, b.x);
  const int64_t top = std::max(a.y, b.y);
  const int64_t right = std::min(a.Right(), b.Right());
  const int64_t bottom = std::min(a.Bottom(), b.Bottom());
  // Edges that merely touch give the empty rectangle, not one of zero or negative size at some
  // position: 0 to 10 and 10 to 20 share nothing.
  if (right <= left || bottom <= top) return Rect64{};
  return Rect64{left, top, right - left, bottom - top};
}

bool Overlaps(const Rect64& a, const Rect64& b) { return !Intersect(a, b).IsEmpty(); }

// Callers clip first, so the rectangle fits.
PixelRect To32(const Rect64& r) {
  if (r.IsEmpty()) return PixelRect{};
  return PixelRect{static_cast<int32_t>(r.x), static_cast<int32_t>(r.y),
                   static_cast<int32_t>(r.width), static_cast<int32_t>(r.height)};
}

Rect64 Moved(const Rect64& r, int64_t dx, int64_t dy) {
  return Rect64{r.x + dx, r.y + dy, r.width, r.height};
}

// Limits a 64-bit sum to the 32-bit range, so that extreme coordinates stick at the edge instead
// of wrapping to the other side.
int32_t Saturate(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

Rect64 OwnBox(const CompositorView* v) { return Rect64{0, 0, v->rect.width, v->rect.height}; }

int64_t Area(const PixelRect& r) { return r.IsEmpty() ? 0 : int64_t{r.width} * r.height; }

CompositorRoot* RootOf(const CompositorView* v) { return static_cast<CompositorRoot*>(v->root); }

// The sum of the positions of the view and of each ancestor that has a parent.
void RootOffset(const CompositorView* v, int64_t* x, int64_t* y) {
  *x = 0;
  *y = 0;
  for (; v != nullptr && v->parent != nullptr; v = v->parent) {
    *x += v->rect.x;
    *y += v->rect.y;
  }
}

Rect64 RootBox(const CompositorView* v) {
  const CompositorView* top = v;
  while (top->parent != nullptr) top = top->parent;
  return OwnBox(top);
}

// The part of the root that the view can reach: its rectangle cut by every
// ancestor's, in root coordinates.
Rect64 ViewExtent(const CompositorView* v) {
  int64_t x, y;
  RootOffset(v, &x, &y);
  Rect64 extent = RootBox(v);
  // x and y are the root position of a. A 100 x 100 view at (5, 5) in a 50 x 50 parent at (10, 10)
  // starts at (15, 15); the parent ends at 60, so the extent is 45 x 45.
  for (const CompositorView* a = v; a->parent != nullptr; a = a->parent) {
    extent = Intersect(extent, Rect64{x, y, a->rect.width, a->rect.height});
    if (extent.IsEmpty()) break;
    // Taking off a's own position leaves that of its parent, ready for the next round.
    x -= a->rect.x;
    y -= a->rect.y;
  }
  return extent;
}

// The view's own target in the back buffer: its (0, 0) at the view's
// origin, its bounds the part of it within all its ancestors.
void ViewTarget(const CompositorView* v, const PixelBuffer& back, PixelBuffer* out) {
  if (v->parent == nullptr) {
    *out = back;
    out->SetClip(out->bounds);
    return;
  }
  const Rect64 extent = ViewExtent(v);
  int64_t x, y;
  RootOffset(v, &x, &y);
  if (extent.IsEmpty()) {
    *out = back;
    // Empty bounds tell PaintOne that no part of the view can be reached.
    out->bounds = PixelRect{};
    out->clip = PixelRect{};
    return;
  }
  back.MakeSubBuffer(
      PixelRect{static_cast<int32_t>(x), static_cast<int32_t>(y), v->rect.width, v->rect.height},
      out);
  // The extent is in root coordinates, while the target's bounds count from the view's own corner,
  // so it is moved back by the view's offset.
  PixelRect::Intersection(&out->bounds, To32(Moved(extent, -x, -y)), out->bounds);
  out->clip = out->bounds;
}

bool HasLayeredSelfOrAncestor(const CompositorView* v) {
  for (; v != nullptr; v = v->parent) {
    if (v->layered) return true;
  }
  return false;
}

// Visits every view below top (not top itself) in paint order; visit
// answers whether to go below the view it was given.
template <class Visit>
void WalkBelow(CompositorView* top, Visit&& visit) {
  CompositorView* cur = top->firstChild;
  while (cur != nullptr) {
    // A false answer skips the whole subtree. The links are read after the visit, so visit must
    // not unlink the view it is given.
    if (visit(cur) && cur->firstChild != nullptr) {
      cur = cur->firstChild;
      continue;
    }
    while (cur != top && cur->nextSibling == nullptr) cur = cur->parent;
    // Climbing stops at top, so the siblings of top are not visited.
    cur = cur == top ? nullptr : cur->nextSibling;
  }
}

void SetSubtreeRoot(CompositorView* top, CompositorView* root) {
  top->root = root;
  WalkBelow(top, [root](CompositorView* v) {
    v->root = root;
    return true;
  });
}

bool GrownOverlap(const PixelRect& a, const PixelRect& b) {
  auto grow = [](const PixelRect& r) {
    // Only the left and top edges move out, by a quarter of the size plus 20; the right and bottom
    // edges stay. A 40 wide rectangle at x 100 reaches back to 70, so it counts as near one that
    // ends at 71.
    const int64_t gw = (r.width >> 2) + 20;
    const int64_t gh = (r.height >> 2) + 20;
    return Rect64{r.x - gw, r.y - gh, r.width + gw, r.height + gh};
  };
  return Overlaps(grow(a), grow(b));
}

// Merges c into the dirty list, biased towards few rectangles: nearby ones
// join unless that would waste most of a large union.
void MergeDirty(RectList* list, PixelRect c, const PixelRect& bounds) {
  int32_t current = -1;  // where c stands in the list once it merged
  bool merged = false;
  for (int32_t i = 0; i < list->Count();) {
    if (i == current) {
      ++i;
      continue;
    }
    const PixelRect l = (*list)[i];
    if (!GrownOverlap(l, c)) {
      ++i;
      continue;
    }
    PixelRect u;
    PixelRect::Union(&u, l, c);
    PixelRect cut = c;
    const int64_t union_area = Area(u);
    // Two 10 x 10 rectangles at (0, 0) and (25, 25) have a union of 1225 and a joint area of 200,
    // less than a fifth, so they stay apart. This also needs c without l to be a single rectangle.
    if (union_area > 1024 && Area(l) + Area(c) < union_area / 5 &&
        PixelRect::SubtractIfSingle(&cut, l)) {
      c = cut;
      if (current >= 0) list->Set(current, c);
      ++i;
      continue;
    }
    list->RemoveAt(i);
    // Removing an earlier entry shifts c's place in the list down by one.
    if (current > i) --current;
    c = u;
    merged = true;
    if (current < 0) {
      if (!list->Push(c.x, c.y, c.width, c.height)) {
        // An empty list beside a non-empty dirtyBounds means that the whole bounds are dirty, so
        // running out of memory costs extra painting but loses no area.
        list->Free();
        return;
      }
      current = list->Count() - 1;
    } else {
      list->Set(current, c);
    }
    // The grown c may now be near rectangles that were passed over before, so the scan starts
    // again.
    i = 0;
  }
  if (merged) {
    // The union may overlap entries it was kept apart from. Pairs are joined until no two
    // intersect, and since each join removes an entry, the loop ends.
    for (bool joined = true; joined;) {
      joined = false;
      for (int32_t j = 0; j < list->Count() && !joined; ++j) {
        for (int32_t k = j + 1; k < list->Count(); ++k) {
          if (!PixelRect::Intersects((*list)[j], (*list)[k])) continue;
          PixelRect u;
          PixelRect::Union(&u, (*list)[j], (*list)[k]);
          list->Set(j, u);
          list->RemoveAt(k);
          joined = true;
          break;
        }
      }
    }
  } else if (list->Count() == 0) {
    // The empty list stood for the earlier bounds. Pushing c alone would lose that area, so the
    // new bounds, which already include c, go in.
    if (!list->Push(bounds.x, bounds.y, bounds.width, bounds.height)) list->Free();
  } else if (!list->Push(c.x, c.y, c.width, c.height)) {
    list->Free();
  }
  // More than five rectangles are given up in favour of the bounds.
  if (list->Count() > 5) list->Free();
}

void AddDirty(CompositorView* v, const Rect64& r64) {
  // A hidden view collects nothing; SetVisible invalidates it in full when it is shown again.
  if (r64.IsEmpty() || !v->visible) return;
  // Only the view's own area is ever painted, so that is all that is kept.
  const Rect64 inside = Intersect(r64, OwnBox(v));
  if (inside.IsEmpty()) return;
  const PixelRect r = To32(inside);
  if (v->dirtyBounds.IsEmpty()) {
    v->dirtyBounds = r;
    // Without memory the empty list stands for the bounds.
    if (!v->dirtyList.SetSingle(r.x, r.y, r.width, r.height)) v->dirtyList.Free();
  } else {
    // The bounds grow first, because MergeDirty may fall back on them.
    v->dirtyBounds.UnionWith(r);
    MergeDirty(&v->dirtyList, r, v->dirtyBounds);
  }
  CompositorView::RequestPaint(v);
}

void AddDirtyUnlessRegionless(CompositorView* v, const Rect64& r, bool only_with_region) {
  // Skips a view whose region is up to date and empty. While the region is still to be computed,
  // the view may turn out to be visible, so it is kept.
  if (only_with_region && !v->regionDirty && v->visibleRegion.Count() == 0) return;
  AddDirty(v, r);
}

void InvalidateTree(CompositorView* view, const Rect64& rect, bool with_children,
                    bool only_with_region) {
  // Set by Invalidate on the views a change was redirected from, so that the walk coming down from
  // below does not enter them.
  if (view->redirectGuard) return;
  AddDirtyUnlessRegionless(view, rect, only_with_region);
  if (!with_children) return;
  // pr: the rectangle in the coordinates of cur's parent.
  Rect64 pr = rect;
  CompositorView* cur = view->firstChild;
  while (cur != nullptr) {
    bool descend = false;
    Rect64 own;
    if (!cur->redirectGuard && Overlaps(To64(cur->rect), pr)) {
      // With cur at (10, 20), a rectangle at (15, 25) in its parent becomes (5, 5) in cur; the
      // climb below adds the same offset back.
      own = Moved(pr, -int64_t{cur->rect.x}, -int64_t{cur->rect.y});
      AddDirtyUnlessRegionless(cur, own, only_with_region);
      descend = cur->visible && cur->firstChild != nullptr;
    }
    if (descend) {
      pr = own;
      cur = cur->firstChild;
      continue;
    }
    while (cur != view && cur->nextSibling == nullptr) {
      cur = cur->parent;
      // pr was in the coordinates of this view's children and moves to those of its siblings. At
      // the starting view the walk ends, so no move is needed.
      if (cur != view) pr = Moved(pr, cur->rect.x, cur->rect.y);
    }
    cur = cur == view ? nullptr : cur->nextSibling;
  }
}

// Subtracts c from every rectangle of region; 0 when memory runs out.
int32_t SubtractFromRegion(RectList* region, const PixelRect& c) {
  bool any = false;
  // The list is rebuilt only if something intersects, which spares allocations for views that
  // cover nothing here.
  for (int32_t i = 0; i < region->Count() && !any; ++i)
    any = PixelRect::Intersects((*region)[i], c);
  if (!any) return 1;
  RectList pieces;
  for (int32_t i = 0; i < region->Count(); ++i) {
    const PixelRect& r = (*region)[i];
    if (PixelRect::Intersects(r, c)) {
      if (!pieces.AddDifference(r, c)) return 0;
    } else if (!pieces.Push(r.x, r.y, r.width, r.height)) {
      return 0;
    }
  }
  // The pieces replace the region once they are complete, so a failure halfway leaves the old
  // region as it was.
  region->Swap(pieces);
  return 1;
}

void JoinVertically(RectList* region) {
  // One pass may line up rectangles for another join, so passes repeat until the count stays the
  // same.
  for (int32_t before = -1; before != region->Count();) {
    before = region->Count();
    region->MergeVertical();
  }
}

// The root-coordinate rectangle of a view whose parent's root offset is
// (px, py), clipped to the root.
PixelRect RootRectOf(const CompositorView* v, int64_t px, int64_t py, const Rect64& root_box) {
  return To32(
      Intersect(Rect64{px + v->rect.x, py + v->rect.y, v->rect.width, v->rect.height}, root_box));
}

// Paints the view and its shown descendants over area (root coordinates),
// each with its plain Paint: the layered views over what lies below them.
void PaintTree(CompositorView* top, const PixelRect& area, const PixelBuffer& back) {
  auto paint = [&](CompositorView* v) {
    // Answering false keeps WalkBelow out of a hidden view's children. A view that is merely
    // outside area still answers true.
    if (!v->visible) return false;
    PixelBuffer target;
    ViewTarget(v, back, &target);
    int64_t x, y;
    RootOffset(v, &x, &y);
    PixelRect local = To32(Intersect(Moved(To64(area), -x, -y), To64(target.bounds)));
    if (!local.IsEmpty()) {
      target.SetClip(local);
      v->Paint(local, &target);
    }
    return true;
  };
  if (!paint(top)) return;
  WalkBelow(top, paint);
}

void PaintLayeredOver(CompositorView* v, const PixelRect& area, const PixelBuffer& back) {
  for (CompositorView* c = v->firstChild; c != nullptr; c = c->nextSibling) {
    if (c->layered) PaintTree(c, area, back);
  }
  // Siblings later in the list lie above the view, and those of an ancestor lie above the
  // ancestor's whole subtree. Going outwards from the view's own children keeps the order from
  // bottom to top.
  for (CompositorView* a = v; a->parent != nullptr; a = a->parent) {
    for (CompositorView* s = a->nextSibling; s != nullptr; s = s->nextSibling) {
      if (s->layered) PaintTree(s, area, back);
    }
  }
}

enum class PaintResult { kSkipped, kPainted, kAborted };

// Paints one view's pending work; kPainted leaves its in-paint flag set for
// the walk over its children.
PaintResult PaintOne(CompositorView* v, CompositorRoot* root, const PixelBuffer& back,
                     RectList* updates, bool clear_pending) {
  // A layered view is only ever painted over what lies below it; a flag
  // left pending would stop later requests from reaching the root.
  if (v->layered && clear_pending) v->paintPending = false;
  if (!v->paintPending || !CompositorView::IsShown(v) || v->updateLockCount > 0 || v->inPaint ||
      v->layered)
    return PaintResult::kSkipped;
  // These are areas that Scroll has already moved in the back buffer but not yet reported; they
  // join this paint's updates and are cleared once all have been taken over.
  for (int32_t i = 0; i < v->pendingUpdates.Count(); ++i) {
    const PixelRect& r = v->pendingUpdates[i];
    if (!updates->AddWithoutOverlap(r.x, r.y, r.width, r.height)) {
      root->RequestFullRepaint();
      return PaintResult::kAborted;
    }
  }
  v->pendingUpdates.Free();
  if (clear_pending) v->paintPending = false;
  PixelBuffer target;
  ViewTarget(v, back, &target);
  // No pixel of the view can show, so its dirty area is dropped. Its children are skipped too, as
  // they are cut by the same ancestors.
  if (target.bounds.IsEmpty()) {
    v->dirtyList.Free();
    PixelRect::Clear(&v->dirtyBounds);
    return PaintResult::kSkipped;
  }
  v->inPaint = true;
  // From here on each failure must clear the in-paint flag, or later paints of this view would be
  // skipped.
  auto abort = [&] {
    v->inPaint = false;
    root->RequestFullRepaint();
    return PaintResult::kAborted;
  };
  if (!v->dirtyBounds.IsEmpty()) {
    if (!CompositorView::ComputeVisibleRegion(v, true)) return abort();
    // The dirty area stays as it is and the view asks again, so the work is tried in a later pass.
    if (v->visibleRegion.Count() > 0 && !v->IsReadyToPaint()) {
      v->inPaint = false;
      CompositorView::RequestPaint(v);
      return PaintResult::kSkipped;
    }
  }
  // IsReadyToPaint is a virtual hook that may have hidden the view or changed the tree, so
  // visibility and region are checked again.
  if (!CompositorView::IsShown(v)) {
    v->inPaint = false;
    return PaintResult::kSkipped;
  }
  // Having nothing dirty here still counts as painted, so that the walk goes on to children with
  // work of their own.
  if (v->dirtyBounds.IsEmpty()) return PaintResult::kPainted;

  if (!CompositorView::ComputeVisibleRegion(v, true)) return abort();
  // Painting may change the region and the dirty area; work on copies.
  RectList region;
  for (int32_t i = 0; i < v->visibleRegion.Count(); ++i) {
    const PixelRect& r = v->visibleRegion[i];
    if (!region.Push(r.x, r.y, r.width, r.height)) return abort();
  }
  RectList dirty;
  // The dirty list and bounds are taken away before painting, so an area invalidated by the paint
  // itself is recorded for the next pass instead of being wiped.
  dirty.Swap(v->dirtyList);
  const PixelRect former = v->dirtyBounds;
  PixelRect::Clear(&v->dirtyBounds);
  int64_t ox, oy;
  RootOffset(v, &ox, &oy);
  const Rect64 root_box = RootBox(v);
  // With an empty list the former bounds are painted in a single round.
  const int32_t count = dirty.Count() == 0 ? 1 : dirty.Count();
  for (int32_t k = 0; k < count; ++k) {
    const Rect64 d = Intersect(To64(dirty.Count() == 0 ? former : dirty[k]), OwnBox(v));
    const Rect64 a = Intersect(Moved(d, ox, oy), root_box);
    if (a.IsEmpty()) continue;
    // Overlays come down before the pixels beneath them change; RepaintAndEnd puts them back
    // afterwards.
    root->TakeDownOverlaysOver(To32(a));
    for (int32_t g = 0; g < region.Count(); ++g) {
      const Rect64 piece = Intersect(To64(region[g]), a);
      if (piece.IsEmpty()) continue;
      // For a view at (15, 15) a dirty 10 x 10 at (0, 0) lies at (15, 15) on the root. A region
      // starting at (20, 15) leaves the piece (20, 15, 5, 10), which is painted as (5, 0, 5, 10).
      const PixelRect local = To32(Moved(piece, -ox, -oy));
      target.SetClip(local);
      const bool ok = v->PaintChecked(local, &target) != 0;
      const PixelRect painted = To32(piece);
      // Painting the view has overwritten the layered views above it, so they are drawn again over
      // the same piece.
      if (ok && v->layeredOverlapCount > 0) PaintLayeredOver(v, painted, back);
      root->OnRegionPainted(painted);
      if (ok && !updates->AddWithoutOverlap(painted.x, painted.y, painted.width, painted.height))
        return abort();
    }
  }
  return PaintResult::kPainted;
}

// Paints top and, with clear_pending, its subtree; false when memory ran out.
bool PaintSubtree(CompositorView* top, CompositorRoot* root, const PixelBuffer& back,
                  RectList* updates, bool clear_pending) {
  PaintResult result = PaintOne(top, root, back, updates, clear_pending);
  if (result == PaintResult::kAborted) return false;
  if (result == PaintResult::kSkipped) return true;
  if (!clear_pending || top->firstChild == nullptr) {
    top->inPaint = false;
    return true;
  }
  CompositorView* cur = top->firstChild;
  // Views on the way down keep their in-paint flag until the walk has left their subtree. A
  // skipped view's children are not visited.
  for (;;) {
    result = PaintOne(cur, root, back, updates, clear_pending);
    if (result == PaintResult::kAborted) {
      // The failing view's own flag is already clear. Those of its ancestors up to top are still
      // set and must be cleared here.
      for (CompositorView* a = cur->parent; a != nullptr && a != top->parent; a = a->parent)
        a->inPaint = false;
      return false;
    }
    if (result == PaintResult::kPainted && cur->firstChild != nullptr) {
      cur = cur->firstChild;
      continue;
    }
    if (result == PaintResult::kPainted) cur->inPaint = false;
    // The last sibling is done, so its parent is finished too; arriving at top ends the walk.
    while (cur->nextSibling == nullptr) {
      cur = cur->parent;
      cur->inPaint = false;
      if (cur == top) return true;
    }
    cur = cur->nextSibling;
  }
}

void RepaintAndEnd(CompositorRoot* root, const RectList* updates, bool repaint_overlays) {
  if (repaint_overlays) root->RepaintOverlays();
  root->EndPaint(updates);
}

bool IsInSubtree(const CompositorView* v, const CompositorView* top) {
  for (; v != nullptr; v = v->parent) {
    if (v == top) return true;
  }
  return false;
}

}  // namespace

void CompositorView::MakeRoot(CompositorRoot* view, int32_t width, int32_t height) {
  view->ClearRootState();
  // The root link has to be set before the invalidation below, which may reach the host and start
  // a paint at once.
  SetSubtreeRoot(view, view);
  view->rect.width = width;
  view->rect.height = height;
  Invalidate(view, PixelRect{0, 0, width, height}, false);
  MarkRegionDirty(view, true);
}

void CompositorView::AddChild(CompositorView* parent, CompositorView* child,
                              CompositorView* after) {
  // A view has one parent at a time. Moving it this way also drops a mouse capture held inside it,
  // unlike Restack.
  if (child->parent != nullptr) RemoveChild(child->parent, child, false);
  // If after is null or belongs to another parent, the child becomes the first sibling and is
  // painted below the others.
  if (after != nullptr && after->parent == parent) {
    child->nextSibling = after->nextSibling;
    after->nextSibling = child;
  } else {
    child->nextSibling = parent->firstChild;
    parent->firstChild = child;
  }
  child->parent = parent;
  SetSubtreeRoot(child, parent->root);
  // The new view can cover its siblings and what lies inside them, so the regions of the parent's
  // whole subtree are out of date.
  MarkRegionDirty(parent, true);
  Invalidate(child, PixelRect{0, 0, child->rect.width, child->rect.height}, true);
  child->OnAttached();
}

void CompositorView::RemoveChild(CompositorView* parent, CompositorView* child, bool keep_capture) {
  if (child->parent != parent) return;
  // Walking the links themselves means that the first child needs no special case when it is taken
  // out.
  for (CompositorView** link = &parent->firstChild; *link != nullptr;
       link = &(*link)->nextSibling) {
    if (*link != child) continue;
    *link = child->nextSibling;
    break;
  }
  // Nothing may keep pointing into a subtree that leaves the tree.
  CompositorRoot* root = RootOf(child);
  // Done before the links are cut, because the check climbs from the captured view through its
  // parents to child, and the root is found through child.
  if (!keep_capture && root != nullptr && IsInSubtree(root->captureView, child))
    root->captureView = nullptr;
  SetSubtreeRoot(child, nullptr);
  child->parent = nullptr;
  child->nextSibling = nullptr;
  child->OnDetached();
  MarkRegionDirty(parent, true);
  // The rectangle is already in the parent's coordinates; everything the child used to cover there
  // is repainted.
  if (child->visible) Invalidate(parent, child->rect, true);
}

void CompositorView::Restack(CompositorView* view, int32_t how) {
  CompositorView* parent = view->parent;
  if (parent == nullptr || view->root == view) return;
  if (how == RESTACK_TOP) {
    if (view->nextSibling == nullptr) return;
    // The last sibling is looked up first, because RemoveChild clears the view's sibling link.
    CompositorView* last = view->nextSibling;
    while (last->nextSibling != nullptr) last = last->nextSibling;
    // Passing true keeps the mouse capture, since the view leaves the tree only for a moment.
    RemoveChild(parent, view, true);
    AddChild(parent, view, last);
  } else if (how == RESTACK_BOTTOM) {
    RemoveChild(parent, view, true);
    AddChild(parent, view, nullptr);
  }
}

void CompositorView::SetRect(CompositorView* view, const PixelRect& rect, bool invalidate) {
  const PixelRect old = view->rect;
  if (rect.x == old.x && rect.y == old.y && rect.width == old.width && rect.height == old.height)
    return;
  // Runs while the old rectangle is still set, so the walk also finds the view itself at its old
  // place and marks its contents dirty, along with what it uncovers.
  if (view->parent != nullptr && view->visible && invalidate) Invalidate(view->parent, old, true);
  view->rect = rect;
  if (invalidate && IsShown(view)) {
    // Only the added strip needs painting: growing from 100 to 130 wide invalidates 30 columns
    // from x 100.
    if (rect.width > old.width)
      Invalidate(view,
                 PixelRect{old.width, 0, Saturate(int64_t{rect.width} - old.width), rect.height},
                 true);
    if (rect.height > old.height)
      Invalidate(view,
                 PixelRect{0, old.height, rect.width, Saturate(int64_t{rect.height} - old.height)},
                 true);
  }
  // Inside a translucent subtree the new place is repainted from below: the
  // view's own invalid area is never painted there.
  if (HasLayeredSelfOrAncestor(view))
    Invalidate(view, PixelRect{0, 0, rect.width, rect.height}, false);
  // Moving changes what siblings show as well, so the parent's whole subtree is marked. Below a
  // hidden parent just this view's subtree is.
  if (view->parent != nullptr && view->parent->visible) {
    MarkRegionDirty(view->parent, true);
  } else {
    MarkRegionDirty(view, true);
  }
  if (rect.width != old.width || rect.height != old.height)
    view->OnSizeChanged(old.width, old.height);
}

void CompositorView::SetVisible(CompositorView* view, bool visible) {
  if (view->visible == visible) return;
  // Set before the calls below, since AddDirty ignores hidden views.
  view->visible = visible;
  if (visible) {
    // Whatever was pending is painted anew in full.
    PixelRect::Clear(&view->dirtyBounds);
    view->dirtyList.Free();
    view->paintPending = false;
    Invalidate(view, PixelRect{0, 0, view->rect.width, view->rect.height}, true);
  } else if (view->parent != nullptr) {
    Invalidate(view->parent, view->rect, true);
  }
  if (view->parent != nullptr) MarkRegionDirty(view->parent, true);
}

void CompositorView::SetLayered(CompositorView* view, bool layered) {
  if (view->layered == layered) return;
  view->layered = layered;
  if (view->parent == nullptr) return;
  Invalidate(view->parent, view->rect, true);
  // A view anywhere in the tree may lie beneath this one, and its region subtracts plain views but
  // only counts layered ones, so every region is rebuilt.
  CompositorView* top = view;
  while (top->parent != nullptr) top = top->parent;
  MarkRegionDirty(top, true);
}

bool CompositorView::IsShown(const CompositorView* view) {
  for (; view != nullptr; view = view->parent) {
    if (!view->visible) return false;
  }
  return true;
}

CompositorView* CompositorView::LocalToRoot(const CompositorView* view, int32_t* x, int32_t* y) {
  int64_t ox, oy;
  RootOffset(view, &ox, &oy);
  *x = Saturate(*x + ox);
  *y = Saturate(*y + oy);
  const CompositorView* top = view;
  while (top->parent != nullptr) top = top->parent;
  return const_cast<CompositorView*>(top);
}

void CompositorView::RootToLocal(const CompositorView* view, int32_t* x, int32_t* y) {
  int64_t ox, oy;
  RootOffset(view, &ox, &oy);
  *x = Saturate(*x - ox);
  *y = Saturate(*y - oy);
}

void CompositorView::OffsetChildren(CompositorView* view, int32_t dx, int32_t dy) {
  for (CompositorView* c = view->firstChild; c != nullptr; c = c->nextSibling) {
    // Changes the places only; the caller has to mark the regions and invalidate.
    c->rect.x = Saturate(int64_t{c->rect.x} + dx);
    c->rect.y = Saturate(int64_t{c->rect.y} + dy);
  }
}

void CompositorView::MarkRegionDirty(CompositorView* view, bool with_descendants) {
  view->regionDirty = true;
  if (!with_descendants) return;
  WalkBelow(view, [](CompositorView* v) {
    v->regionDirty = true;
    return true;
  });
}

void CompositorView::LockUpdates(CompositorView* view, bool lock) {
  if (lock) {
    ++view->updateLockCount;
    return;
  }
  --view->updateLockCount;
  // Locks nest, and a paint is requested only when the last is released. The view's own flag is
  // still set from before, so the request starts at the parent.
  if (view->updateLockCount == 0 && view->paintPending && view->parent != nullptr)
    RequestPaint(view->parent);
}

void CompositorView::Invalidate(CompositorView* view, const PixelRect& rect, bool with_children,
                                bool only_with_region) {
  if (view->redirectGuard) return;
  if (view->parent == nullptr || !HasLayeredSelfOrAncestor(view)) {
    InvalidateTree(view, To64(rect), with_children, only_with_region);
    return;
  }
  // Anything inside a translucent subtree repaints what lies below it: the
  // area goes to the parent of the outermost layered view, whose walk skips
  // the guarded views on the way.
  CompositorView* target = view;
  // The loop does not stop at the first layered view, so target ends as the outermost one.
  for (CompositorView* v = view; v != nullptr; v = v->parent) {
    if (v->layered) target = v;
  }
  Rect64 moved = To64(rect);
  // Sums the positions on the way up. A rectangle at (1, 1) in a view at (5, 5) inside a layered
  // view at (20, 30) arrives at (26, 36) in the layered view's parent.
  for (CompositorView* v = view; v != target->parent; v = v->parent) {
    v->redirectGuard = true;
    moved = Moved(moved, v->rect.x, v->rect.y);
  }
  CompositorView* below = target->parent;
  if (below != nullptr) InvalidateTree(below, moved, true, false);
  // The guards last for this one walk; left set, they would make later invalidations of these
  // views do nothing.
  for (CompositorView* v = view; v != below; v = v->parent) v->redirectGuard = false;
}

void CompositorView::RequestPaint(CompositorView* view) {
  for (CompositorView* v = view; v != nullptr; v = v->parent) {
    // A hidden view ends the climb, so nothing above it is told of work that cannot show.
    if (!v->visible) break;
    // The view's own flag may be left from a pass that could not paint it;
    // its ancestors are asked all the same.
    if (v->paintPending) {
      if (v == view) continue;
      // An ancestor that is already pending has passed its own request on, which is why the host
      // is not called again.
      break;
    }
    // Set first, so that a host painting at once finds the work pending.
    v->paintPending = true;
    v->OnPaintRequested();
  }
}

int32_t CompositorView::ComputeVisibleRegion(CompositorView* view, bool subtract_children) {
  // The kept region does not record whether children were subtracted. A caller that needs the
  // other kind has to set regionDirty first, as Scroll does.
  if (!view->regionDirty) return 1;
  view->visibleRegion.Clear(false);
  if (view->rect.width <= 0 || view->rect.height <= 0 || !view->visible) return 1;
  const Rect64 start64 = ViewExtent(view);
  if (start64.IsEmpty()) {
    view->layeredOverlapCount = 0;
    view->regionDirty = false;
    return 1;
  }
  const PixelRect start = To32(start64);
  // Returning 0 leaves regionDirty set, so the next call tries again from the start.
  if (!view->visibleRegion.Push(start.x, start.y, start.width, start.height)) return 0;
  const Rect64 root_box = RootBox(view);
  int32_t layered = 0;
  // px and py are the root position of s's parent. Plain views are cut out of the region; layered
  // ones let what is below show through, so they are only counted for PaintLayeredOver and Scroll.
  auto cover = [&](const CompositorView* s, int64_t px, int64_t py) {
    if (!s->visible || s->rect.width <= 0 || s->rect.height <= 0) return 1;
    const PixelRect r = RootRectOf(s, px, py, root_box);
    if (s->layered) {
      if (PixelRect::Intersects(r, start)) ++layered;
      return 1;
    }
    return SubtractFromRegion(&view->visibleRegion, r);
  };
  // Later siblings are above the view, and so are those of each ancestor; earlier siblings lie
  // below and take nothing away.
  for (const CompositorView* a = view; a->parent != nullptr; a = a->parent) {
    int64_t px, py;
    RootOffset(a->parent, &px, &py);
    for (const CompositorView* s = a->nextSibling; s != nullptr; s = s->nextSibling) {
      if (!cover(s, px, py)) return 0;
    }
  }
  if (subtract_children) {
    int64_t px, py;
    RootOffset(view, &px, &py);
    for (const CompositorView* c = view->firstChild; c != nullptr; c = c->nextSibling) {
      if (!cover(c, px, py)) return 0;
    }
  }
  JoinVertically(&view->visibleRegion);
  view->layeredOverlapCount = layered;
  view->regionDirty = false;
  return 1;
}

void CompositorView::PaintNow(CompositorView* view, bool clear_pending) {
  if (!view->paintPending || !IsShown(view) || view->updateLockCount > 0 || view->inPaint) return;
  CompositorView* outer = nullptr;
  // A view inside a layered one cannot be painted alone. The parent of the outermost layered view
  // is painted instead and draws the layered views over itself.
  for (CompositorView* v = view; v != nullptr; v = v->parent) {
    if (v->layered) outer = v;
  }
  if (outer != nullptr) {
    if (outer->parent != nullptr) PaintNow(outer->parent, clear_pending);
    return;
  }
  CompositorRoot* root = RootOf(view);
  if (root == nullptr) return;
  RectList updates;
  PixelBuffer* back = root->BeginPaint();
  if (back != nullptr) PaintSubtree(view, root, *back, &updates, clear_pending);
  // Also runs when BeginPaint gave no buffer or the walk failed, so each BeginPaint here has its
  // EndPaint.
  RepaintAndEnd(root, &updates, true);
}

void CompositorView::Scroll(CompositorView* view, const PixelRect& rect, int32_t dx, int32_t dy,
                            bool with_children) {
  CompositorRoot* root = RootOf(view);
  const bool shown = IsShown(view);
  // Negated in 64 bits, because the smallest 32-bit value has no positive counterpart.
  const int64_t adx = dx < 0 ? -int64_t{dx} : dx;
  const int64_t ady = dy < 0 ? -int64_t{dy} : dy;
  auto move_children = [&] {
    if (!with_children || view->firstChild == nullptr) return;
    OffsetChildren(view, dx, dy);
    // The view's own region leaves out its children, so it changes too.
    MarkRegionDirty(view, true);
  };
  // Invalidates before and after the move, so that children are marked both where they were and
  // where they arrive.
  auto repaint_instead = [&] {
    if (shown) Invalidate(view, rect, true);
    move_children();
    if (shown) Invalidate(view, rect, true);
  };
  // When the shift is at least as large as the rectangle, no pixel stays inside it and there is
  // nothing to copy.
  if (root == nullptr || view->updateLockCount > 0 || adx >= rect.width || ady >= rect.height ||
      !shown || HasLayeredSelfOrAncestor(view)) {
    repaint_instead();
    return;
  }
  auto give_up = [&] {
    Invalidate(view, rect, true);
    root->RequestFullRepaint();
  };
  if (!ComputeVisibleRegion(view, true)) {
    give_up();
    return;
  }
  // The pixels on the screen include the layered views above, and copying them would drag those
  // views' image along with the content.
  if (view->layeredOverlapCount > 0) {
    repaint_instead();
    return;
  }
  // The dirty area follows the content when it lies inside the moved area;
  // otherwise it grows to cover both places.
  if (!view->dirtyBounds.IsEmpty()) {
    if (rect.ContainsRect(view->dirtyBounds)) {
      view->dirtyBounds.x = Saturate(int64_t{view->dirtyBounds.x} + dx);
      view->dirtyBounds.y = Saturate(int64_t{view->dirtyBounds.y} + dy);
      // The list moves with the bounds so that both go on describing the same area.
      view->dirtyList.Offset(dx, dy);
    } else {
      PixelRect moved = view->dirtyBounds;
      moved.x = Saturate(int64_t{moved.x} + dx);
      moved.y = Saturate(int64_t{moved.y} + dy);
      view->dirtyBounds.UnionWith(moved);
      // With the list empty the larger bounds count as dirty as a whole.
      view->dirtyList.Free();
    }
  }
  int64_t ox, oy;
  RootOffset(view, &ox, &oy);
  const Rect64 root_box = RootBox(view);
  const Rect64 s = Intersect(Moved(To64(rect), ox, oy), root_box);
  // Children move together with the content, so the region is built again without cutting them
  // out, and before they are moved.
  if (with_children && view->firstChild != nullptr) {
    view->regionDirty = true;
    if (!ComputeVisibleRegion(view, false)) {
      give_up();
      return;
    }
    OffsetChildren(view, dx, dy);
  }
  RectList temporary;
  RectList* updates = &view->pendingUpdates;
  // If earlier updates are waiting, they are taken out and go to EndPaint together with the new
  // ones. Otherwise the new ones are left in pendingUpdates for the next paint to report.
  const bool started = view->pendingUpdates.Count() > 0;
  if (started) {
    temporary.Swap(view->pendingUpdates);
    updates = &temporary;
  }
  PixelBuffer* back = root->BeginPaint();
  if (!s.IsEmpty()) root->TakeDownOverlaysOver(To32(s));
  bool out_of_memory = false;
  // The region may not be touched while strips are invalidated.
  RectList region;
  for (int32_t i = 0; i < view->visibleRegion.Count() && !out_of_memory; ++i) {
    const PixelRect& r = view->visibleRegion[i];
    out_of_memory = !region.Push(r.x, r.y, r.width, r.height);
  }
  for (int32_t i = 0; i < region.Count() && !out_of_memory && back != nullptr; ++i) {
    const Rect64 a = Intersect(To64(region[i]), s);
    if (a.IsEmpty()) continue;
    // Each piece moves only within itself: its neighbours' pixels may be
    // another view's, and they may have moved already.
    const Rect64 d = Intersect(a, Moved(a, dx, dy));
    // For a piece 50 high at y 0 and dy -10, the destination is rows 0 to 39. The strip below then
    // invalidates the remaining rows, from 0 + 50 - 10 = 40 on.
    if (!d.IsEmpty()) {
      const PixelRect dest = To32(d);
      // The buffer may still carry a clip from earlier painting, which would cut the copy short.
      back->SetClip(back->bounds);
      back->Scroll(dest, dx, dy);
      if (!updates->AddWithoutOverlap(dest.x, dest.y, dest.width, dest.height)) {
        out_of_memory = true;
        break;
      }
    }
    const Rect64 local = Moved(a, -ox, -oy);
    const int64_t lx = local.x, ly = local.y, lw = local.width, lh = local.height;
    // Cutting the strip to the piece matters for narrow ones: where the shift exceeds the piece's
    // width or height, the whole piece is repainted.
    auto strip = [&](int64_t x, int64_t y, int64_t w, int64_t h) {
      const Rect64 r = Intersect(Rect64{x, y, w, h}, local);
      if (!r.IsEmpty()) Invalidate(view, To32(r), with_children);
    };
    if (dx < 0) strip(lx + lw + dx, ly, -int64_t{dx}, lh);
    if (dy < 0) strip(lx, ly + lh + dy, lw, -int64_t{dy});
    if (dx > 0) strip(lx, ly, dx, lh);
    if (dy > 0) strip(lx, ly, lw, dy);
  }
  // The region computed above includes the children's area and must not serve for ordinary
  // painting.
  if (with_children && view->firstChild != nullptr) MarkRegionDirty(view, true);
  // When the view scrolls during its own paint, the paint around it brings the overlays back at
  // its end.
  RepaintAndEnd(root, started ? &temporary : nullptr, !view->inPaint);
  if (out_of_memory) give_up();
}
