#include <algorithm>
#include <climits>

#include "core/doctree/hooks/layout_context.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/layout/content/container_content.h"
#include "core/layout/content/container_reflow_state.h"
#include "core/layout/content/content_box_side.h"
#include "core/layout/content/content_extras.h"
#include "core/layout/traversal/box_traversal.h"
#include "core/style/computed/computed_style.h"
#include "core/style/computed/css_keyword_values.h"

using content_extras::Horizontal;
using content_extras::IsPercentHeight;
using content_extras::IsPercentWidth;
using content_extras::MarginBesideFloats;

namespace {

int32_t ClampWidth(int64_t width) noexcept {
  return static_cast<int32_t>(std::clamp<int64_t>(width, 0, BlockContent::WIDTH_LIMIT));
}

// Content-box widths get their borders and paddings back; border-box
// widths are never narrower than them.
int32_t AddExtras(const ComputedStyle* style, int64_t width) noexcept {
  const int32_t extras = Horizontal(style);
  if (style->boxSizing == CSS_KW_BORDER_BOX) return ClampWidth(std::max<int64_t>(width, extras));
  return ClampWidth(width + extras);
}

// The nearest box from `holder` out that sizes to fit; none past a
// positioned box, which takes its width from its own containing block.
ContainerContent* ShrinkingHolder(ContainerContent* holder) noexcept {
  while (holder && !holder->IsShrinkToFit(false)) {
    ContentBoxSide* side = holder->GetBoxSide();
    if (side && side->IsAbsolutelyPositioned()) return nullptr;
    holder = side ? side->GetParentContainer() : nullptr;
  }
  return holder;
}

// The shrinking box a percentage width resolves in, measuring itself: what
// it measures holds for this room only; a positioned box between them
// takes its width from elsewhere.
void NoteRoomWidths(ContainerContent* parent) noexcept {
  ContainerContent* holder = ShrinkingHolder(parent);
  if (holder && holder->MeasuresItself()) holder->NoteRoomWidthsWhileMeasuring();
}

// The shrinking box measuring itself whose room a percentage in `parent`
// would take: none when a box of a set width stands between them, nor a
// positioned one, whose width its own containing block gives.
ContainerContent* MeasuringRoomHolder(ContainerContent* parent) noexcept {
  for (ContainerContent* holder = parent; holder;) {
    if (holder->IsShrinkToFit(false)) return holder->MeasuresItself() ? holder : nullptr;
    ContentBoxSide* side = holder->GetBoxSide();
    const ComputedStyle* style = side ? side->GetStyle() : nullptr;
    if (!style || style->width >= 0 || side->IsAbsolutelyPositioned()) return nullptr;
    holder = side->GetParentContainer();
  }
  return nullptr;
}

}  // namespace

// BlockContent.

void BlockContent::SetReflowPending(bool pending) noexcept {
  flags_ = pending ? flags_ | REFLOW_PENDING : flags_ & ~REFLOW_PENDING;
}

void BlockContent::SetStoredWidth(int32_t width) noexcept {
  width_ = std::clamp<int32_t>(width, WIDTH_UNKNOWN, WIDTH_LIMIT);
}

int32_t BlockContent::ParentContentWidth() const noexcept { return ::ParentContentWidth(Side()); }

int32_t BlockContent::LimitWidth(const ComputedStyle* style, int32_t width) noexcept {
  if (style->HasMaxWidth() && style->maxWidth >= 0)
    width = std::min<int32_t>(width, style->maxWidth);
  if (style->minWidth > 0) width = std::max<int32_t>(width, style->minWidth);
  return width;
}

bool BlockContent::PercentageHeightResolves() noexcept {
  const ComputedStyle* style = Style();
  return style && IsPercentHeight(style->height) && ResolveHeight(style->height) != HEIGHT_AUTO;
}

int32_t BlockContent::Layout(CascadeNode* /*node*/, LayoutContext* context) noexcept {
  ContentBoxSide* side = Side();
  const ComputedStyle* style = Style();
  if (!side || !style) return CONTENT_STOP;
  const int32_t extras = Horizontal(style);
  const bool border_box = style->boxSizing == CSS_KW_BORDER_BOX;
  ContainerContent* parent = side->GetParentContainer();
  int64_t w;
  if (style->width >= 0) {
    w = style->width;
    const int32_t mode = side->GetLayoutMode();
    ContentBoxSide* parent_side = parent ? parent->GetBoxSide() : nullptr;
    const ComputedStyle* parent_style = parent_side ? parent_side->GetStyle() : nullptr;
    if ((mode == 3 || mode == 4) && parent_style && side->AllowsNarrowing() &&
        !parent_side->IsTableCell()) {
      const int32_t specified = parent_style->width;
      const int32_t used = parent->GetWidth();
      if (specified > 0 && specified > used && used >= 0) w = w * used / specified;
    }
  } else {
    int64_t containing;
    if (!parent) {
      containing = side->GetViewportWidth();
    } else if (side->IsAbsolutelyPositioned()) {
      containing = side->GetContainingBlockWidth();
    } else {
      containing = ParentContentWidth();
    }
    if (IsPercentWidth(style->width) && !side->TreatsPercentageAsAuto()) {
      // A box on a line takes nothing of the room its shrinking box is
      // measured in: that box's width would then follow the room, and a
      // relayout would take its part of the width laid out before. It
      // gets its share once the shrinking box has its width.
      ContainerContent* holder = side->SitsOnLine() ? MeasuringRoomHolder(parent) : nullptr;
      if (holder) {
        holder->NotePercentageWaiting();
        // A box between them whose width stays may keep this one at no
        // width in the pass at the settled width: it is laid out again there.
        SetReflowPending(true);
        side->RecordForReflow();
      }
      w = holder ? 0 : std::min<int64_t>(containing * -int64_t(style->width) / 100, WIDTH_LIMIT);
      NoteRoomWidths(parent);
    } else if (style->width != ComputedStyle::AUTO_16 && parent && parent->IsMeasuring()) {
      w = 0;
    } else if (parent && side->IsAbsolutelyPositioned()) {
      // The positioned box solved its width against its containing block
      // and offsets; without that, the containing width whole.
      const int32_t solved = side->GetBoxWidth();
      w = solved > 0 ? (border_box ? solved : std::max(0, solved - extras)) : containing;
    } else {
      ContentBoxSide* parent_side = parent ? parent->GetBoxSide() : nullptr;
      FloatBands* floats = parent_side ? parent_side->GetFloatBands() : nullptr;
      const ContainerReflowState* parent_state = parent ? parent->GetReflowState() : nullptr;
      int64_t margins = int64_t{style->marginLeft} + style->marginRight;
      if (floats && parent_state && side->IsFloatRoot()) {
        const int32_t top = parent_state->y + parent_state->PendingMargin();
        const FloatBand band = floats->GetBand(top, 0, static_cast<int32_t>(containing), 0, 1);
        const int32_t right = static_cast<int32_t>(containing) - band.x - band.width;
        margins = int64_t{MarginBesideFloats(style->marginLeft, band.x)} +
                  MarginBesideFloats(style->marginRight, right);
        containing = band.width;
      }
      w = containing - margins;
      if (!border_box) w -= extras;
    }
  }
  w = LimitWidth(style, ClampWidth(w));
  w = std::max<int64_t>(w, 0);
  w = side->AdjustUsedWidth(static_cast<int32_t>(w));
  const int32_t used = AddExtras(style, w);

  flags_ =
      IsPercentHeight(style->height) ? flags_ | HEIGHT_PERCENTAGE : flags_ & ~HEIGHT_PERCENTAGE;
  const bool constrained = style->width != ComputedStyle::AUTO_16 ||
                           style->height != ComputedStyle::AUTO_32 || style->minWidth > 0 ||
                           style->minHeight > 0 || style->HasMaxWidth() || style->HasMaxHeight();
  flags_ = constrained ? flags_ | SIZE_CONSTRAINED : flags_ & ~SIZE_CONSTRAINED;

  if (!parent || used != width_) {
    SetStoredWidth(used);
    return CONTENT_STOP;
  }
  if (PercentageHeightResolves()) return CONTENT_STOP;
  MarkupNode* element = side->GetElement();
  if (style->height == ComputedStyle::AUTO_32 && side->IsQuirksMode() && element &&
      (element->Type() == HTML_ELEMENT_BODY || element->Type() == HTML_ELEMENT_HTML)) {
    return CONTENT_STOP;
  }
  (void)context;
  return CONTENT_UNCHANGED;
}

void BlockContent::ApplyMeasuredWidth(LayoutContext* /*context*/, int32_t width) noexcept {
  ContainerReflowState* state = GetReflowState();
  const ComputedStyle* style = Style();
  if (!state || !style || !(state->width_flags & WIDTH_REQUEST_SHRINK)) return;
  int64_t w = width;
  if (!state->measuring) {
    w += state->float_intrusion;
    if (w < 0) w = 0;
    if (style->overflowX != CSS_KW_VISIBLE) {
      // A box of a set width keeps it whole: its bar narrows the lines only.
      const int32_t bar = style->width >= 0 ? ShownBarWidth() : 0;
      w = std::min<int64_t>(w, int64_t{state->content_width} + bar);
    }
  }
  const int32_t extras = Horizontal(style);
  const bool border_box = style->boxSizing == CSS_KW_BORDER_BOX;
  if (border_box) w += extras;
  if (!SettlesAutoWidth()) w = LimitWidth(style, ClampWidth(w));
  if (!border_box) w += extras;
  state->measured_width = std::max(state->measured_width, ClampWidth(w));
}

void BlockContent::PropagateWidths(LayoutContext* context, int32_t flags) noexcept {
  ContentBoxSide* side = Side();
  if (!side) return;
  const ContainerReflowState* state = GetReflowState();
  if (state && (state->width_flags & WIDTH_REQUEST_SHRINK)) {
    const uint32_t measured =
        static_cast<uint32_t>(std::min(state->measured_width, MEASURED_LIMIT));
    flags_ = (flags_ & ~MEASURED_MASK) | (measured << MEASURED_SHIFT);
  }
  int16_t narrow = 0;
  int16_t minimum = 0;
  int32_t maximum = 0;
  (void)GetNarrowWidths(0, &narrow, &minimum, &maximum);
  side->ReceiveWidths(context, flags, narrow, minimum, maximum, GetMeasuredWidth());
}

int32_t BlockContent::TraverseInLine(BoxTraversal* traversal, CascadeNode* node,
                                     const TraversalRect* clip, int32_t position) noexcept {
  ContentBoxSide* side = Side();
  if (!side) return 0;
  if (side->IsCoveredBy(traversal)) {
    Traverse(traversal, node);
    return 0;
  }
  return side->TraverseChildren(traversal, node, clip, position);
}

// ShrinkToFitContent.

int32_t ShrinkToFitContent::GetUsedWidth() const noexcept { return width_ < 0 ? INT_MAX : width_; }

int32_t ShrinkToFitContent::Layout(CascadeNode* node, LayoutContext* context) noexcept {
  return ShrinkToFitLayout(node, context);
}

int32_t ShrinkToFitContent::ShrinkToFitLayout(CascadeNode* /*node*/,
                                              LayoutContext* context) noexcept {
  ContentBoxSide* side = Side();
  const ComputedStyle* style = Style();
  if (!side || !style) return CONTENT_STOP;
  ContainerContent* parent = side->GetParentContainer();
  const bool settles = SettlesAutoWidth();
  int64_t available;
  if (settles) {
    available = 0x7FFF;
  } else if (side->IsAbsolutelyPositioned()) {
    // Its offsets leave it the rest of its containing block.
    available = parent ? int64_t{side->GetContainingBlockWidth()} - side->GetOffsetsRoom() : 0;
  } else {
    available = parent ? ParentContentWidth() : side->GetViewportWidth();
  }
  const bool border_box = style->boxSizing == CSS_KW_BORDER_BOX;
  int64_t m = available - style->marginLeft - style->marginRight;
  if (!border_box) m -= Horizontal(style);
  m = std::max<int64_t>(m, 0);
  m = side->AdjustUsedWidth(ClampWidth(m));
  if (!settles) m = LimitWidth(style, static_cast<int32_t>(m));
  const int32_t target = AddExtras(style, m);

  const bool known = (auto_word_ & AVAILABLE_KNOWN) != 0;
  int16_t narrow = 0;
  int16_t minimum = 0;
  int32_t maximum = 0;
  (void)GetNarrowWidths(0, &narrow, &minimum, &maximum);
  // Narrower than its narrowest content, the box wraps that content
  // otherwise in a room of its own width than in the room it was found in.
  // Found in a wider room and wider than its widest line, the box took
  // part of its width from that room (percentages inside): a room of its
  // own width gives another, as it does to a first layout there. Wider
  // than the room it was found in by such a percentage, it took that
  // width from the room too.
  const int32_t last_room = static_cast<int32_t>(auto_word_ & AVAILABLE_MASK);
  // A percentage inside that waited for the settled width gets it in a
  // pass at that width, even one as wide as the room.
  const bool waiting = (auto_word_ & PERCENTAGE_WAITING) && !(auto_word_ & MEASURED);
  if (known && !waiting && GetUsedWidth() == target && target >= minimum &&
      (last_room == target || (GetUsedWidth() > last_room && !(auto_word_ & ROOM_WIDTHS)) ||
       (!(auto_word_ & ROOM_WIDTHS) && int64_t{GetUsedWidth()} - Horizontal(style) <= maximum))) {
    // The box fits this room as it is: the room is the one it fitted last,
    // or a later pass in a room it measured before would keep a width
    // found in the room before this one.
    if (!(auto_word_ & AUTO_WIDTH)) {
      auto_word_ = (auto_word_ & ~AVAILABLE_MASK) | static_cast<uint32_t>(target);
    }
    return parent && !PercentageHeightResolves() ? CONTENT_UNCHANGED : CONTENT_STOP;
  }
  if (!known || static_cast<int32_t>(auto_word_ & AVAILABLE_MASK) != target) {
    auto_word_ = static_cast<uint32_t>(target) | AVAILABLE_KNOWN | AUTO_WIDTH;
    if (!settles) SetStoredWidth(AddExtras(style, LimitWidth(style, 0)));
    context->relayout_needed = true;
    side->RecordForReflow();
    NoteSettling(parent);
    return CONTENT_STOP;
  }
  if (auto_word_ & MEASURED) {
    return parent && !PercentageHeightResolves() ? CONTENT_UNCHANGED : CONTENT_STOP;
  }
  auto_word_ |= MEASURED;
  if (!settles && width_ >= 0) {
    const int32_t inner = border_box ? width_ : std::max(0, width_ - Horizontal(style));
    SetStoredWidth(AddExtras(style, LimitWidth(style, inner)));
  }
  context->relayout_needed = true;
  NoteSettling(parent);
  return CONTENT_STOP;
}

void ShrinkToFitContent::NoteSettling(ContainerContent* parent) noexcept {
  if (ContainerReflowState* state = parent ? parent->GetReflowState() : nullptr) {
    state->settling_inside = true;
  }
}

void ShrinkToFitContent::NoteReachWhileMeasuring(const TraversalRect& rect) noexcept {
  if (rect.left < 0 || rect.right > static_cast<int32_t>(auto_word_ & AVAILABLE_MASK)) {
    auto_word_ |= REACH_UNTOLD;
  }
}

void ShrinkToFitContent::NoteFloatOutgrewPlace() noexcept {
  if (!MeasuresItself()) return;
  // At its width the float stands lower, as the next pass places it: the
  // measure that counted it where it stood is taken again there.
  auto_word_ &= ~AVAILABLE_KNOWN;
  SetReflowPending(true);
  if (ContentBoxSide* side = Side()) side->RecordForReflow();
}

void ShrinkToFitContent::NoteWidenedAfterMeasure(LayoutContext* context) noexcept {
  ContentBoxSide* side = Side();
  ContainerContent* holder = side ? side->GetParentContainer() : nullptr;
  while (holder && !holder->IsShrinkToFit(false)) {
    ContentBoxSide* holder_side = holder->GetBoxSide();
    holder = holder_side ? holder_side->GetParentContainer() : nullptr;
  }
  if (!(auto_word_ & MEASURED)) {
    // Kept as it fitted, the box has the width a box around it measured
    // in, without the bar: that box measures again, and this one in it.
    // So too when this box measures itself in the room a box around
    // settled on: it takes the bar now, but that box measured it without.
    if (!(auto_word_ & AVAILABLE_KNOWN)) return;
    if (holder) holder->NoteWidenedAfterMeasure(context);
    // With no such box around, one that took all its room measures again
    // itself: what it holds may have grown past that room.
    if (holder || (auto_word_ & AUTO_WIDTH)) return;
    auto_word_ &= AVAILABLE_MASK;
    context->relayout_needed = true;
    SetReflowPending(true);
    if (side) side->RecordForReflow();
    return;
  }
  // A box around measuring itself in this pass takes this box as wide as
  // it is now, where the box around that one measured it narrower.
  if (holder && holder->MeasuresItself()) holder->NoteWidenedAfterMeasure(context);
  // It measures again, as a new room would have it measure, where that box
  // is as wide as it is now.
  // The box around took this one as wide as its last measure found it,
  // though it may have grown since in the room that box settled on.
  if (widened_from_ < 0) {
    widened_from_ = holder_measured_ >= 0 ? std::min(width_, holder_measured_) : width_;
  }
  auto_word_ &= AVAILABLE_MASK;
  context->relayout_needed = true;
  SetReflowPending(true);
  if (ContentBoxSide* side = Side()) side->RecordForReflow();
}

bool ShrinkToFitContent::WidensToNarrowest() const noexcept {
  // Not when a percentage inside waited for this width: content wider
  // than it now is that percentage's share of this very width, and
  // widening the box would widen the share again; it overflows.
  const bool shared = (auto_word_ & PERCENTAGE_WAITING) && (auto_word_ & MEASURED);
  const ComputedStyle* style = Style();
  return !shared && !(auto_word_ & AUTO_WIDTH) && (auto_word_ & AVAILABLE_KNOWN) && style &&
         style->overflowX != CSS_KW_VISIBLE && width_ > 0 &&
         width_ == static_cast<int32_t>(auto_word_ & AVAILABLE_MASK);
}

void ShrinkToFitContent::ResetMinMaxWidths() noexcept {
  ContainerContent::ResetMinMaxWidths();
  auto_word_ &= ~WIDTHS_KEPT;
  if (auto_word_ & AUTO_WIDTH) auto_word_ = 0;
}

int32_t ShrinkToFitContent::OnLoadProgress(LayoutPageDocument* document) noexcept {
  const int32_t status = BlockContent::OnLoadProgress(document);
  if (auto_word_ & AUTO_WIDTH) {
    ContentBoxSide* side = Side();
    // A float was placed at the width it had before measuring: at its
    // final width it stands elsewhere even when that is all the room, a
    // left one below a line it no longer fits beside.
    // One that took all its room keeps what it laid out while measuring,
    // where the reach of its children past it went untold.
    const bool untold = (auto_word_ & REACH_UNTOLD) && !(auto_word_ & MEASURED);
    // A percentage inside waited for the width the box settled on.
    const bool waiting = (auto_word_ & PERCENTAGE_WAITING) && !(auto_word_ & MEASURED);
    if (side && (side->IsFloat() || untold || waiting ||
                 GetUsedWidth() != static_cast<int32_t>(auto_word_ & AVAILABLE_MASK))) {
      side->MarkDirty();
    }
    auto_word_ &= ~(AUTO_WIDTH | REACH_UNTOLD);
  }
  return status;
}

void ShrinkToFitContent::AdjustAutoWidth(LayoutContext* context) noexcept {
  AdjustAutoWidthWithin(context, MEASURED_LIMIT);
}

void ShrinkToFitContent::AdjustAutoWidthWithin(LayoutContext* context,
                                               int32_t narrowest_limit) noexcept {
  ContainerReflowState* state = GetReflowState();
  ContentBoxSide* side = Side();
  if (!state || !side) return;
  if (!(auto_word_ & AUTO_WIDTH)) {
    // A box that clips and took all its room measured while a scroller
    // inside showed no bar yet: the bar shown since widens what it holds
    // past that room, and the box takes its narrowest content, as it does
    // measuring with the bar shown.
    const int32_t narrowest = std::min(state->content_minimum, narrowest_limit);
    if (context && WidensToNarrowest() && narrowest > width_) {
      const int32_t grown = narrowest - width_;
      SetStoredWidth(narrowest);
      side->WidenBy(grown);
      SetReflowPending(true);
      side->RecordForReflow();
      context->relayout_needed = true;
      // A shrinking box around measured this float at its room, and now
      // holds less than its margin box. One that widens to its narrowest
      // content itself needs no measure: measuring again, it would drop
      // its bar and give this float more room, where the bars inside go,
      // then this room back, for as long as the passes last.
      ContainerContent* holder =
          side->IsFloat() ? ShrinkingHolder(side->GetParentContainer()) : nullptr;
      if (holder && !holder->WidensToNarrowest()) holder->NoteWidenedAfterMeasure(context);
    }
    // Laid out again at the width it settled on, the box reports that
    // width, as the pass that measured it did: what it holds may report
    // less once kept.
    if ((auto_word_ & MEASURED) && width_ > 0) {
      // Nor more, once it kept what it measured: lines wider than its
      // width took percentages of that width, not of the room it measured in.
      state->measured_width =
          (auto_word_ & WIDTHS_KEPT) ? width_ : std::max(state->measured_width, width_);
    }
    // Percentages inside took the settled width, not the room the box
    // measured in: it reports what it measured, as in the first layout,
    // where a box around it measured while it measured too.
    if ((auto_word_ & MEASURED) && (auto_word_ & WIDTHS_KEPT)) {
      ReplaceWidths(kept_narrow_, kept_minimum_, kept_maximum_);
    }
    return;
  }
  int32_t measured = std::min(state->measured_width, WIDTH_LIMIT);
  // Content wider than the room it was given wraps there, and the box
  // takes the room, not only its widest wrapped line.
  int16_t narrow = 0;
  int16_t minimum = 0;
  int32_t maximum = 0;
  (void)GetNarrowWidths(0, &narrow, &minimum, &maximum);
  if (!(auto_word_ & MEASURED)) {
    kept_narrow_ = narrow;
    kept_minimum_ = minimum;
    kept_maximum_ = maximum;
    auto_word_ |= WIDTHS_KEPT;
  }
  const int32_t room = static_cast<int32_t>(auto_word_ & AVAILABLE_MASK);
  if (maximum >= room) measured = std::max(measured, room);
  // Lines of a box that clips were cut at the room; the box is still as
  // wide as its narrowest content, within the field reports keep. So is
  // any box whose narrowest content is wider than the room: a float in it
  // reported the width it had before a late bar widened it.
  const ComputedStyle* style = Style();
  const bool clips = style && style->overflowX != CSS_KW_VISIBLE;
  if (clips || state->content_minimum > room) {
    measured = std::max(measured, std::min(state->content_minimum, narrowest_limit));
  }
  // The box reports the width it takes, as it does once laid out at it.
  ContainerReflowState* own = GetReflowState();
  own->measured_width = std::max(own->measured_width, measured);
  if (measured > width_) {
    const int32_t grown = measured - std::max(width_, 0);
    SetStoredWidth(measured);
    side->WidenBy(grown);
  }
  // Measured again for a box inside that widened, this one came out wider
  // than the box around it had measured it: a box around that has settled
  // measures again too. Out of the flow, it widens no box around.
  ContainerContent* holder = ShrinkingHolder(side->GetParentContainer());
  if (widened_from_ >= 0 && !(auto_word_ & MEASURED)) {
    const bool wider = width_ > widened_from_ && !side->IsAbsolutelyPositioned();
    widened_from_ = -1;
    if (wider && holder && !holder->MeasuresItself()) holder->NoteWidenedAfterMeasure(context);
  }
  if (holder && holder->MeasuresItself()) holder_measured_ = width_;
}

// Lines are measured against the whole available width; once measured the
// content has its width, and its lines (a centred label among them) are
// laid out across that.
int32_t ShrinkToFitContent::GetLineWidth(const ComputedStyle* style) noexcept {
  if (!style) return 0;
  const bool measuring = (auto_word_ & AUTO_WIDTH) && !(auto_word_ & MEASURED);
  const int64_t base = measuring ? int64_t(auto_word_ & AVAILABLE_MASK) : int64_t(GetUsedWidth());
  return static_cast<int32_t>(std::clamp<int64_t>(base - Horizontal(style), 0, WIDTH_LIMIT));
}

// RootContent.

int32_t RootContent::Layout(CascadeNode* node, LayoutContext* context) noexcept {
  ContentBoxSide* side = Side();
  if (!side) return CONTENT_STOP;
  flexible_ = side->GetLayoutMode() == 0 && side->AllowsFlexibleRoot() ? 1 : 0;
  return flexible_ ? ShrinkToFitLayout(node, context) : BlockLayout(node, context);
}

bool RootContent::IsShrinkToFit(bool only_when_auto) const noexcept {
  return flexible_ && ShrinkToFitContent::IsShrinkToFit(only_when_auto);
}

int32_t RootContent::LayoutChildren(CascadeNode* node, LayoutContext* context, MarkupNode* start,
                                    int32_t position) noexcept {
  ContentBoxSide* side = Side();
  const bool resumes = start && side && start != side->GetElement() && GetReflowState();
  if (!resumes) {
    document_height_ = 0;
    child_extent_ = 0;
  }
  return ShrinkToFitContent::LayoutChildren(node, context, start, position);
}

void RootContent::RaiseExtents(int32_t bottom, bool child) noexcept {
  document_height_ = std::max(document_height_, bottom);
  if (child) child_extent_ = std::max(child_extent_, bottom);
}

void RootContent::SetContentHeight(LayoutContext* /*context*/, const ComputedStyle* style,
                                   int32_t content_height) noexcept {
  ContainerReflowState* state = GetReflowState();
  ContentBoxSide* side = Side();
  if (!state || !side || !style) return;
  const int64_t vertical = content_extras::Top(style) + content_extras::Bottom(style);
  int64_t h = int64_t(content_height) + vertical + state->PendingMargin();
  if (state->specified_height != HEIGHT_AUTO) {
    h = std::max<int64_t>(h, int64_t(state->specified_height) + vertical);
  }
  const int32_t height = static_cast<int32_t>(std::clamp<int64_t>(h, HEIGHT_MIN, HEIGHT_MAX));
  if (height != GetHeight()) {
    side->ResizeBy(height - GetHeight());
    SetStoredHeight(height);
  }
  document_height_ = std::max(document_height_, height);
}

void RootContent::PlaceChild(LayoutContext* context, int32_t positive, int32_t negative,
                             int32_t clearance, int32_t quirk,
                             const TraversalRect* overflow) noexcept {
  if (overflow && overflow->bottom != INT_MAX) RaiseExtents(overflow->bottom, true);
  ShrinkToFitContent::PlaceChild(context, positive, negative, clearance, quirk, overflow);
}

bool RootContent::AddChildBottom(CascadeNode* child, int32_t bottom, const TraversalRect* overflow,
                                 bool is_float) noexcept {
  if (overflow && overflow->bottom != INT_MAX) RaiseExtents(overflow->bottom, true);
  RaiseExtents(bottom, true);
  return ShrinkToFitContent::AddChildBottom(child, bottom, overflow, is_float);
}

void RootContent::AddOverflow(const TraversalRect& rect) noexcept {
  if (rect.bottom != INT_MAX) RaiseExtents(rect.bottom, false);
  ShrinkToFitContent::AddOverflow(rect);
}

void RootContent::SetPercentageMinimum(LayoutContext* context, int32_t fixed, int32_t width,
                                       int32_t percent) noexcept {
  if (!IsMeasuring()) {
    ShrinkToFitContent::SetPercentageMinimum(context, fixed, width, percent);
    return;
  }
  int64_t need = 0;
  if (width > 0 && percent > 0 && percent < 100) need = PercentageNeeds(width, percent);
  need = std::max<int64_t>(need, fixed);
  ApplyMeasuredWidth(context, ClampWidth(need));
}
