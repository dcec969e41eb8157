// The frameset layout: rows and cols entries turned into rectangles, the
// stacked and fitted modes, and the leaf's borders and load.
#include <algorithm>
#include <limits>

#include "core/doctree/attributes/attr_entry.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/pages/document/page_document.h"
#include "core/pages/frames/frame_node.h"
#include "core/pages/frames/frame_owner.h"
#include "core/pages/frames/frameset_size_list.h"
#include "core/pages/navigation/navigation_manager.h"
#include "core/xml/xml_ns_registry.h"

namespace {

int32_t Clamp32(int64_t value) noexcept {
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// Lengths are never negative: a remainder that went below zero becomes 0.
int32_t ClampLength(int64_t value) noexcept { return Clamp32(std::max<int64_t>(value, 0)); }

int32_t ClampLength(double value) noexcept {
  // Written as a negated test so that NaN gives 0 as well.
  if (!(value > 0)) return 0;
  // Converting a double beyond the int32 range is undefined, so large values are cut off before
  // the cast.
  if (value >= static_cast<double>(std::numeric_limits<int32_t>::max()))
    return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(value);
}

// What a child is worth in the frameset's distribution.
struct ChildShare {
  int32_t type = FRAMESET_SIZE_ABSOLUTE;
  int64_t value = 0;
};

}  // namespace

// Entry point for each node of the tree. A frameset with no children goes to LayoutFrameset, which
// answers RESULT_NOT_FRAMESET for it; any other childless node is a leaf.
Status FrameNode::Layout(bool rows, bool cols, bool load, bool keep_geometry, FrameNode* old) {
  if (IsEmpty() && !IsFrameset()) return LayoutLeaf(load, old);
  return LayoutFrameset(rows, cols, load, keep_geometry, old);
}

// Sizes the children first, then lays each one out, which recurses through Layout. The result is
// that of the last child, unless memory runs out, which ends the loop at once.
Status FrameNode::LayoutFrameset(bool rows, bool cols, bool load, bool keep_geometry,
                                 FrameNode* old) {
  if (IsEmpty()) {
    if (load) (void)CheckLoaded();
    return RESULT_NOT_FRAMESET;
  }
  const bool vertical = IsRows();
  const bool stacked = FrameMode() == FRAME_MODE_STACKED;
  // In stacked mode each child takes the full width. Heights are not shared out here; they are
  // added up below once the children are laid out.
  if (stacked) {
    for (FrameNode* child = FirstChildFrame(); child; child = child->NextFrame()) {
      child->width_ = width_;
      child->doc_width_ = doc_width_;
    }
  } else {
    // Only the flag for the frameset's own direction counts: `rows` for a rows frameset, `cols`
    // for the other kind.
    DistributeAlongAxis(vertical ? rows : cols);
  }
  Status result = RESULT_NOT_FRAMESET;
  int64_t stacked_height = 0;
  for (FrameNode* child = FirstChildFrame(); child; child = child->NextFrame()) {
    // SetGeometry works out the document sizes again from the pixel sizes, replacing the units
    // that the distribution gave. `keep_geometry` leaves both as they are.
    if (!keep_geometry) child->SetGeometry(child->x_, child->y_, child->width_, child->height_);
    result = child->Layout(rows, cols, load, keep_geometry, old);
    if (result == STATUS_NO_MEMORY) return result;
    // Read after the child's Layout, since a stacked leaf sets its height from its document there.
    stacked_height += child->height_;
  }
  if (stacked) {
    height_ = ClampLength(stacked_height);
    doc_height_ = ToDoc(height_);
  }
  return result;
}

// Shares the frameset's length among its children. A first pass adds up the absolute and percent
// entries, a second hands out the fixed sizes, and what is left goes to the relative entries by
// weight. Pixels and document units are counted side by side. When `along` is false, the children
// get only their size across the axis and keep their lengths.
void FrameNode::DistributeAlongAxis(bool along) {
  const bool vertical = IsRows();
  const bool fitted = FrameMode() == FRAME_MODE_FITTED;
  const int32_t gap = GapWidth();
  // Sizes of a rendering mode are written for a desktop screen.
  const bool desktop = fitted && GetLayoutMode() != 0 && owner_;
  // The window's length against the desktop base scales absolute entries: a window half as long as
  // the base halves each of them. Percent and relative entries follow the frameset's length anyway
  // and stay unscaled.
  const int64_t desktop_length =
      desktop ? (vertical ? owner_->GetWindowViewHeight() : owner_->GetWindowViewWidth()) : 0;
  const int64_t desktop_base = vertical ? DESKTOP_HEIGHT : DESKTOP_WIDTH;
  auto share_of = [&](const FrameNode* child) {
    ChildShare share{child->GetSizeType(), child->size_value_};
    if (share.type == FRAMESET_SIZE_ABSOLUTE && desktop)
      share.value = share.value * desktop_length / desktop_base;
    return share;
  };

  // `length` counts screen pixels and `units` document units; every step below has to change both,
  // or the two sizes of a child drift apart.
  int64_t length = vertical ? height_ : width_;
  int64_t units = vertical ? doc_height_ : doc_width_;
  int64_t absolute = 0, absolute_units = 0, percent = 0;
  int32_t absolute_count = 0, percent_count = 0, relative_count = 0, count = 0;
  if (along) {
    for (FrameNode* child = FirstChildFrame(); child; child = child->NextFrame(), ++count) {
      const ChildShare share = share_of(child);
      if (share.type == FRAMESET_SIZE_ABSOLUTE) {
        absolute_units += share.value;
        absolute += ToScreen(Clamp32(share.value));
        ++absolute_count;
      } else if (share.type == FRAMESET_SIZE_PERCENT) {
        percent += share.value;
        ++percent_count;
      } else {
        ++relative_count;
      }
      // One gap for each child after the first, so three children give up two gaps.
      if (count > 0) {
        length -= gap;
        units -= ToDoc(gap);
      }
    }
    // If either count is used up, both go to zero, so no later step divides up a negative length.
    if (length < 0 || units < 0) length = units = 0;
  }
  int64_t fixed = absolute;
  // Absolute entries are shrunk when they do not fit, and stretched when there are no others to
  // take the rest. Entries of 100 and 300 in a length of 200 at a scale of one to one give `fixed`
  // 200 and `absolute` 400, so the first gets 100 * 200 / 400 = 50 and the last the other 150.
  if (absolute > length || absolute_count == count) {
    fixed = length;
    absolute_units = units;
  }
  // Percents are taken of the whole length after gaps, not of what the absolute entries leave.
  int64_t percent_total = length * percent / 100;
  int64_t percent_units = units * percent / 100;
  // Absolute entries win over percents: in a length of 400 with 300 fixed, 50 percent asks for 200
  // but is cut to the 100 left.
  if (fixed + percent_total > length) {
    percent_total = length - fixed;
    percent_units = units - absolute_units;
  }
  // With no relative entry to take up the rest, the percents serve as weights, so the children
  // still fill the frameset when their sum is not 100.
  const bool percent_as_relative = percent_count > 0 && relative_count == 0;
  // When percent frames would average less than PERCENT_MINIMUM beside absolute ones, the absolute
  // ones give up pixels for them, at most half of what they hold. Lowering `fixed` also helps when
  // percents act as weights, as more is then left to divide.
  if (percent_count > 0 && percent_total / percent_count < PERCENT_MINIMUM && absolute_count > 0) {
    const int64_t taken = std::min<int64_t>(int64_t{PERCENT_MINIMUM} * percent_count, fixed / 2);
    fixed -= taken;
    percent_total += taken;
    percent_units += ToDoc(Clamp32(taken));
  }

  // Second pass: the fixed shares, and the weights of the relative ones.
  const bool any_relative = relative_count > 0 || percent_as_relative;
  int64_t given = 0, given_units = 0, weight = 0;
  for (FrameNode* child = FirstChildFrame(); child; child = child->NextFrame()) {
    if (vertical) {
      child->width_ = width_;
      child->doc_width_ = doc_width_;
    } else {
      child->height_ = height_;
      child->doc_height_ = doc_height_;
    }
    if (!along) continue;
    const ChildShare share = share_of(child);
    int64_t pixels = 0, child_units = 0;
    const bool relative = share.type == FRAMESET_SIZE_RELATIVE ||
                          (share.type == FRAMESET_SIZE_PERCENT && percent_as_relative);
    // Reached only when all entries are absolute. The last child takes the exact remainder, so
    // rounding in the earlier ones leaves no strip uncovered.
    if (!child->NextFrame() && !any_relative) {
      pixels = length - given;
      child_units = units - given_units;
    } else if (relative) {
      // Relative children get a length of zero for now; the pass below replaces it if any length
      // is left.
      weight += share.value;
    } else if (share.type == FRAMESET_SIZE_ABSOLUTE) {
      // `fixed / absolute` is the shrink or stretch factor, applied to the entry in document units
      // and then converted to pixels. A zero sum skips the division.
      child_units = std::max<int64_t>(absolute ? share.value * fixed / absolute : share.value, 0);
      pixels = ToScreen(Clamp32(child_units));
    } else if (percent > 0) {
      // Percents beside a relative entry. For 50 percent and one relative child in a length of
      // 600, `percent_total` is 300 and this gives 50 * 300 / 50 = 300; the relative child gets
      // the other 300.
      pixels = share.value * percent_total / percent;
      child_units = share.value * percent_units / percent;
    }
    child->SetLengthAlong(vertical, ClampLength(pixels), ClampLength(child_units));
    // Adds the length as stored, after clamping, so the remainder matches what the children really
    // hold.
    given += child->LengthAlong(vertical);
    given_units += vertical ? child->doc_height_ : child->doc_width_;
  }
  // If the fixed shares used everything, the relative children keep the zero length from the pass
  // above.
  if (along && any_relative && given < length) {
    // With 300 pixels left and weights 1 and 2, `per_weight` is 100. If all weights are zero, 1
    // stands in as the divisor and the last relative child takes everything left.
    const double per_weight =
        static_cast<double>(length - given) / static_cast<double>(weight ? weight : 1);
    const double units_per_weight =
        static_cast<double>(units - given_units) / static_cast<double>(weight ? weight : 1);
    FrameNode* last_relative = nullptr;
    for (FrameNode* child = FirstChildFrame(); child; child = child->NextFrame()) {
      const ChildShare share = share_of(child);
      if (share.type == FRAMESET_SIZE_RELATIVE ||
          (share.type == FRAMESET_SIZE_PERCENT && percent_as_relative))
        last_relative = child;
    }
    for (FrameNode* child = FirstChildFrame(); child; child = child->NextFrame()) {
      const ChildShare share = share_of(child);
      if (!(share.type == FRAMESET_SIZE_RELATIVE ||
            (share.type == FRAMESET_SIZE_PERCENT && percent_as_relative)))
        continue;
      // The last relative child gets the remainder, not its product, so cut-off fractions are not
      // lost: 100 pixels over three equal weights become 33, 33 and 34.
      if (child == last_relative) {
        child->SetLengthAlong(vertical, ClampLength(length - given),
                              ClampLength(units - given_units));
        break;
      }
      const int32_t pixels = ClampLength(static_cast<double>(share.value) * per_weight);
      const int32_t child_units = ClampLength(static_cast<double>(share.value) * units_per_weight);
      child->SetLengthAlong(vertical, pixels, child_units);
      given += pixels;
      given_units += child_units;
    }
  }
  // Keeps the size that the layout gave, apart from later growth. FitChildren starts from it
  // again, and LayoutLeaf checks it for zero.
  for (FrameNode* child = FirstChildFrame(); child; child = child->NextFrame()) {
    child->layout_width_ = child->width_;
    child->layout_height_ = child->height_;
  }
  // Positions depend on the final lengths, so placing comes last.
  PlaceAlongAxis();
}

// The gap used for both sharing and placing. Both must ask here, or the children would not end
// where the frameset does.
int32_t FrameNode::GapWidth() const noexcept {
  if (FrameMode() == FRAME_MODE_FITTED) return 0;
  // Gaps that do not fit are narrowed, so no frame lies outside its
  // frameset.
  const int64_t gaps = int64_t{Count()} - 1;
  const int64_t length = LengthAlong(IsRows());
  // Four frames with a border of 6 need 18 pixels of gaps; in a length of 10 each gap becomes 10 /
  // 3 = 3. A single child has no gap, which also avoids dividing by zero.
  if (gaps <= 0 || gaps * border_width_ <= length) return border_width_;
  return static_cast<int32_t>(length / gaps);
}

void FrameNode::PlaceAlongAxis() noexcept {
  const bool vertical = IsRows();
  const int64_t gap = GapWidth();
  // The first child keeps its position. Each later one starts where the one before ends, plus the
  // gap: 0 with a length of 200 and a gap of 6 puts the next at 206.
  const FrameNode* previous = nullptr;
  for (FrameNode* child = FirstChildFrame(); child; child = child->NextFrame()) {
    if (previous) {
      const int64_t start =
          int64_t{vertical ? previous->y_ : previous->x_} + previous->LengthAlong(vertical) + gap;
      (vertical ? child->y_ : child->x_) = Clamp32(start);
    }
    previous = child;
  }
}

// The order matters: the border sides are found and the view is sized before a load starts. With
// an `old` tree nothing is loaded, and a stacked leaf takes its document's height only when it is
// not loading.
Status FrameNode::LayoutLeaf(bool load, FrameNode* old) {
  if (flags_ & FLAG_BORDER) FindBorderSides();
  PlaceView();
  if (old) return RESULT_LEAF;
  if (load) return LoadUrl();
  if (FrameMode() == FRAME_MODE_STACKED && current_document_) {
    // A frame written as absolute 0, or one that the layout left without width or height, stays
    // closed whatever its document's height.
    height_ = IsZeroAbsolute() || !layout_width_ || !layout_height_
                  ? 0
                  : std::max(current_document_->GetDocumentHeight(), 0);
    doc_height_ = ToDoc(height_);
  }
  return RESULT_LEAF;
}

void FrameNode::FindBorderSides() noexcept {
  uint32_t sides = 0;
  // An inline frame has no neighbours to share a line with, so it gets all four sides.
  if (flags_ & FLAG_INLINE) {
    sides = FLAG_BORDER_SIDES;
  } else {
    // Climbs through the nested framesets, because a neighbour at any level means a line on that
    // side. The first of two rows inside the second column gets the bottom from its own frameset
    // and the left from the outer one.
    for (const FrameNode* node = this;;) {
      const FrameNode* parent = node->GetParentFrame();
      if (!parent || !parent->IsFrameset()) break;
      if (parent->IsRows()) {
        if (node->PreviousFrame()) sides |= FLAG_BORDER_TOP;
        if (node->NextFrame()) sides |= FLAG_BORDER_BOTTOM;
      } else {
        if (node->PreviousFrame()) sides |= FLAG_BORDER_LEFT;
        if (node->NextFrame()) sides |= FLAG_BORDER_RIGHT;
      }
      node = parent;
    }
  }
  // The sides are replaced, not added to, so a new layout does not keep sides from an earlier one.
  flags_ = (flags_ & ~FLAG_BORDER_SIDES) | sides;
}

Status FrameNode::LoadUrl() {
  const MarkupNode* element = GetFrameElement();
  const uni_char* url = nullptr;
  if (element && element->GetNamespaceType() == XML_NS_TYPE_HTML) {
    // An object element names its page in `data`, other elements in `src`.
    const int32_t code =
        element->Type() == HTML_ELEMENT_OBJECT ? HTML_ATTRIBUTE_DATA : HTML_ATTRIBUTE_SRC;
    url = reinterpret_cast<const uni_char*>(
        element->GetAttribute(code, ATTR_STRING, 0, XML_NS_INDEX_HTML, false));
  }
  // A missing or empty address opens a blank page, so the frame still gets a load. Without an
  // element `url` stays null and is passed on as it is.
  if (element && (!url || !*url)) url = u"about:blank";
  const Status status = owner_ ? owner_->OpenFrameUrl(this, url) : STATUS_OK;
  // Only a lack of memory is told apart; any other failed opening still counts as a leaf, so the
  // layout of the other frames goes on.
  return status == STATUS_NO_MEMORY ? RESULT_URL_NO_MEMORY : RESULT_LEAF;
}

// Shows or hides the whole subtree. A failure does not stop the walk: the remaining frames are
// still switched, and the lowest status value seen is returned.
Status FrameNode::SetActive(bool active) {
  Status worst = STATUS_OK;
  auto note = [&worst](Status status) {
    if (status.Value() < worst.Value()) worst = status;
  };
  // Pre-order over this node and the nodes below it, without recursion.
  for (FrameNode* node = this; node;) {
    // The loaded mark survives only on a frame that is being shown and has a document. Elsewhere
    // CheckLoaded has to set it anew.
    if (!active || !node->current_document_) node->flags_ &= ~FLAG_LOADED;
    if (node->navigation_manager_) note(node->navigation_manager_->Subscribe(active));
    if (node->view_ && node->IsEmpty()) {
      // An inline frame being shown is first put up and left by its own size, 300 by 150 at -300,
      // -150, so its rectangle ends at the origin.
      if (active && (node->flags_ & FLAG_INLINE)) {
        node->SetGeometry(-node->width_, -node->height_, node->width_, node->height_);
        node->PlaceView();
      }
      node->view_->SetShown(active);
    }
    if (PageDocument* page = node->GetPageDocument()) note(page->SetShown(active, false));
    FrameNode* next = node->FirstChildFrame();
    // After a subtree is done, looks for a sibling on the way up, but never past `this`, whose own
    // siblings are not part of the call.
    for (FrameNode* up = node; !next && up && up != this; up = up->GetParentFrame())
      next = up->NextFrame();
    node = next;
  }
  return worst;
}

Status FrameNode::Reload() {
  // A frameset has no document of its own to reload, so it passes the call to its children and
  // returns the last answer. An empty one only reports whether it is loaded, as 1 or 0.
  if (IsFrameset() || !IsEmpty()) {
    if (IsEmpty()) return Status(CheckLoaded() ? 1 : 0);
    Status answer = STATUS_OK;
    for (FrameNode* child = FirstChildFrame(); child; child = child->NextFrame()) {
      answer = child->Reload();
      if (answer == STATUS_NO_MEMORY) return answer;
    }
    return answer;
  }
  // Nothing was shown here yet, so the frame is laid out with loading on and opens its address for
  // the first time.
  if (!current_document_) return Layout(true, true, true, false, nullptr);
  if (!navigation_manager_) return STATUS_OK;
  OpenUrlOptions options;
  options.reload = true;
  const UrlHandle url = current_document_->GetUrl();
  // The owner's document gives the second address; without an owner or a document an empty handle
  // is passed.
  BaseDocument* parent = owner_ ? owner_->GetDocument() : nullptr;
  return navigation_manager_->OpenUrl(url, parent ? parent->GetUrl() : UrlHandle(), options);
}

// The modes that lay frames out inside their page.

void FrameNode::ResetLayout(bool stacked) noexcept {
  // Stacking turns every frameset into rows. FLAG_ROWS_AS_GIVEN keeps the direction from the
  // markup, so a call with `stacked` false brings it back.
  SetFlag(FLAG_ROWS, stacked || (flags_ & FLAG_ROWS_AS_GIVEN));
  SetFlag(FLAG_INLINE, stacked && (flags_ & FLAG_ROOT));
  // Positions and sizes start again from zero, so Layout must run before the geometry is used.
  x_ = y_ = width_ = height_ = doc_width_ = doc_height_ = 0;
  for (FrameNode* child = FirstChildFrame(); child; child = child->NextFrame())
    child->ResetLayout(stacked);
}

void FrameNode::SetFittedMode(bool fitted) noexcept {
  (void)fitted;
  // Only the geometry is cleared. The mode itself is read from the owner through FrameMode
  // whenever it is needed.
  x_ = y_ = width_ = height_ = doc_width_ = doc_height_ = 0;
  for (FrameNode* child = FirstChildFrame(); child; child = child->NextFrame())
    child->SetFittedMode(fitted);
}

// Sizes a frame after its document. Stacked mode sets the height to the content's, larger or
// smaller; fitted mode only lets both sizes grow. Nodes with children go to FitChildren, which
// calls back here for each child.
void FrameNode::FitToContent(int32_t mode) noexcept {
  if (IsEmpty() && !IsFrameset()) {
    PageDocument* page = GetPageDocument();
    // A frameset inside the page is fitted first, before the document's height and width are read.
    if (page && page->GetFramesetRoot()) page->GetFramesetRoot()->FitToContent(mode);
    if (!current_document_) return;
    const int32_t content_height = std::max(current_document_->GetDocumentHeight(), 0);
    if (mode == FRAME_MODE_STACKED) {
      height_ = IsZeroAbsolute() ? 0 : ToScreen(content_height);
      doc_height_ = IsZeroAbsolute() ? 0 : content_height;
    } else if (mode == FRAME_MODE_FITTED) {
      // The units grow first, and the pixels are then compared with the grown value, so both sizes
      // cover the content.
      doc_height_ = std::max(doc_height_, content_height);
      height_ = std::max(height_, ToScreen(doc_height_));
      doc_width_ = std::max(doc_width_, std::max(current_document_->GetDocumentWidth(), 0));
      width_ = std::max(width_, ToScreen(doc_width_));
    }
    return;
  }
  FitChildren(mode);
}

void FrameNode::FitChildren(int32_t mode) noexcept {
  if (mode == FRAME_MODE_STACKED) {
    int64_t total = 0;
    for (FrameNode* child = FirstChildFrame(); child; child = child->NextFrame()) {
      // The child's place needs only the heights above it, so it is set before the child is
      // fitted. Heights of 200 and 300 put a third child at 500.
      child->y_ = Clamp32(total);
      child->width_ = width_;
      child->doc_width_ = doc_width_;
      child->FitToContent(mode);
      total += child->height_;
    }
    height_ = ClampLength(total);
    doc_height_ = ToDoc(height_);
    return;
  }
  if (mode != FRAME_MODE_FITTED) return;
  const bool vertical = IsRows();
  // Starts from the size the layout gave, so fitting again does not build on the growth of the
  // last time.
  SetSize(layout_width_, layout_height_);
  int64_t running = 0;
  // Starting from the frameset's own size across the axis keeps it from ending up smaller than its
  // layout.
  int32_t widest = vertical ? width_ : height_;
  int32_t widest_units = vertical ? doc_width_ : doc_height_;
  for (FrameNode* child = FirstChildFrame(); child; child = child->NextFrame()) {
    (vertical ? child->y_ : child->x_) = Clamp32(running);
    child->FitToContent(mode);
    running += child->LengthAlong(vertical);
    if (child->LengthAlong(!vertical) > widest) {
      widest = child->LengthAlong(!vertical);
      widest_units = vertical ? child->doc_width_ : child->doc_height_;
    }
  }
  SetLengthAlong(vertical, ClampLength(running), ToDoc(ClampLength(running)));
  SetLengthAlong(!vertical, widest, widest_units);
  for (FrameNode* child = FirstChildFrame(); child; child = child->NextFrame()) {
    const int32_t extra = widest - child->LengthAlong(!vertical);
    // Brings all children to the same size across the axis. In a rows frameset 900 wide with
    // children 800 and 1000 wide, `widest` is 1000 and the first child is given 200 more.
    if (extra > 0) child->DistributeExtra(vertical ? extra : 0, vertical ? 0 : extra);
  }
}

void FrameNode::DistributeExtra(int32_t extra_width, int32_t extra_height) noexcept {
  extra_width = std::max(extra_width, 0);
  extra_height = std::max(extra_height, 0);
  width_ = ClampLength(int64_t{width_} + extra_width);
  height_ = ClampLength(int64_t{height_} + extra_height);
  doc_width_ = ToDoc(width_);
  doc_height_ = ToDoc(height_);
  if (IsEmpty() && !IsFrameset()) {
    PageDocument* page = GetPageDocument();
    // The frameset inside the page has to grow with its frame, or the added space would stay
    // outside it.
    if (page && page->GetFramesetRoot())
      page->GetFramesetRoot()->DistributeExtra(extra_width, extra_height);
    return;
  }
  const int64_t count = Count();
  // A frameset without frames has nothing to pass on, and the divisions below need a count above
  // zero.
  if (count == 0) return;
  const int64_t width_share = (extra_width + count - 1) / count;
  // Shares are rounded up and the later ones cut to what is left: an extra height of 10 over three
  // rows is handed out as 4, 4 and 2.
  const int64_t height_share = (extra_height + count - 1) / count;
  int64_t given_width = 0, given_height = 0;
  const bool vertical = IsRows();
  for (FrameNode* child = FirstChildFrame(); child; child = child->NextFrame()) {
    // A child moves by what the children before it were given, so the frames do not overlap after
    // growing.
    if (vertical)
      child->y_ = Clamp32(child->y_ + given_height);
    else
      child->x_ = Clamp32(child->x_ + given_width);
    // The shares never add up to more than the extra.
    const int64_t width_part = std::min(width_share, extra_width - given_width);
    const int64_t height_part = std::min(height_share, extra_height - given_height);
    child->DistributeExtra(static_cast<int32_t>(width_part), static_cast<int32_t>(height_part));
    given_width += width_part;
    given_height += height_part;
  }
}
