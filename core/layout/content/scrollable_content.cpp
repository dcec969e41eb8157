#include <algorithm>
#include <climits>

#include "core/base/memory/doc_memory_budget.h"
#include "core/doctree/attributes/attr_entry.h"
#include "core/doctree/hooks/layout_context.h"
#include "core/doctree/hooks/layout_node.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/layout/boxes/layout_cascade.h"
#include "core/layout/content/container_content.h"
#include "core/layout/content/container_reflow_state.h"
#include "core/layout/content/content_box_side.h"
#include "core/layout/content/content_extras.h"
#include "core/layout/content/content_prefs.h"
#include "core/layout/content/content_widgets.h"
#include "core/layout/lines/line_item.h"
#include "core/layout/traversal/box_traversal.h"
#include "core/prefs/input/input_action_names.h"
#include "core/prefs/input/input_command.h"
#include "core/style/computed/computed_style.h"
#include "core/style/computed/css_keyword_values.h"

namespace {

// Actions a scrollable box answers, beside the named ones.
constexpr int32_t ACTION_SCROLL = 54;
constexpr int32_t ACTION_GO_TO_START = 59;
constexpr int32_t ACTION_GO_TO_END = 60;
constexpr int32_t ACTION_PAGE_UP = 65;
constexpr int32_t ACTION_PAGE_DOWN = 66;
constexpr int32_t ACTION_PAGE_LEFT = 67;
constexpr int32_t ACTION_PAGE_RIGHT = 68;

constexpr int32_t LINE_STEP = 30;
constexpr int32_t SCROLL_STEP = 40;
constexpr int32_t PAGE_OVERLAP = 20;
constexpr int32_t MAX_SCROLLBAR_COLORS = 8;

int32_t BorderLeft(const ComputedStyle* s) noexcept {
  return content_extras::Border(s->borderLeftWidth, s->borderLeftStyle);
}
int32_t BorderRight(const ComputedStyle* s) noexcept {
  return content_extras::Border(s->borderRightWidth, s->borderRightStyle);
}
int32_t BorderTop(const ComputedStyle* s) noexcept {
  return content_extras::Border(s->borderTopWidth, s->borderTopStyle);
}
int32_t BorderBottom(const ComputedStyle* s) noexcept {
  return content_extras::Border(s->borderBottomWidth, s->borderBottomStyle);
}

void StoreScrollPosition(MarkupNode* element, int32_t code, int32_t value) noexcept {
  if (!element) return;
  (void)element->SetAttribute(code, ATTR_NUMBER,
                              static_cast<uintptr_t>(static_cast<uint32_t>(value)), false,
                              ATTR_GROUP_MARKUP, true, false, false, false, false);
}

}  // namespace

bool ScrollInputTarget::HandleInputAction(InputCommand* action) {
  return action && content_->HandleAction(action->ActionId(), action->Data());
}

bool ScrollInputTarget::GetContentArea(InputRect* rect) { return content_->GetScrollArea(rect); }

void ScrollableBarListener::OnScrollbarChanged(ContentScrollbar* bar, bool from_user) noexcept {
  content_->OnBarChanged(bar, from_user);
}

// Until Layout reads the style, the box counts as one that sizes to fit.
ScrollableContent::ScrollableContent() noexcept
    : input_(this), bar_listener_(this), scroll_flags_(SIZES_TO_FIT) {}

ScrollableContent::~ScrollableContent() {
  for (ContentScrollbar* bar : {vertical_, horizontal_}) {
    if (bar) factory_->Delete(bar);
  }
  vertical_ = horizontal_ = nullptr;
  DocMemoryBudget::DecreaseUsed(static_cast<int32_t>(bars_size_));
}

bool ScrollableContent::HasScrollWidget(int32_t /*which*/, int32_t /*flags*/) const noexcept {
  return true;
}

int32_t ScrollableContent::VerticalWidth() const noexcept {
  return vertical_ ? std::max(0, vertical_->GetThickness()) : 0;
}

int32_t ScrollableContent::HorizontalHeight() const noexcept {
  return horizontal_ ? std::max(0, horizontal_->GetThickness()) : 0;
}

bool ScrollableContent::VerticalBarOnLeft() const noexcept {
  bool left = ContentDisplayPref(CONTENT_PREF_LEFT_HANDED_UI, 0) != 0;
  const ComputedStyle* style = Style();
  if (style && style->direction == CSS_KW_RTL && ContentDisplayPref(CONTENT_PREF_RTL_FLIPS_UI, 1)) {
    left = !left;
  }
  return left;
}

int32_t ScrollableContent::Layout(CascadeNode* node, LayoutContext* context) noexcept {
  ContentBoxSide* side = Side();
  const ComputedStyle* style = Style();
  if (!side || !style) return CONTENT_STOP;
  MarkupNode* element = side->GetElement();
  const bool fits = style->IsShrinkToFit(element ? element->Type() : 0);
  margin_bottom_ = style->marginBottom;
  scroll_flags_ = fits ? scroll_flags_ | SIZES_TO_FIT : scroll_flags_ & ~SIZES_TO_FIT;
  const int32_t before = width_;
  const uint32_t word = auto_word_;
  const int32_t result = fits ? ShrinkToFitLayout(node, context) : BlockLayout(node, context);
  if ((auto_word_ ^ word) & AVAILABLE_MASK) {
    scroll_flags_ &= ~(MEASURED_AGAIN | BAR_BESIDE);
    again_width_ = -1;
    again_stale_ = false;
  }
  if (width_ != before) ClearScrollbarFound();
  // A measure at a new room starts with no bar, as the first layout's
  // did: a bar kept from the last room would narrow the lines and the
  // percentages measured here by a width this room alone does not give.
  if (fits && auto_word_ != word && (auto_word_ & AUTO_WIDTH) && !(auto_word_ & MEASURED)) {
    scroll_flags_ &=
        ~(VERTICAL_NEEDED | VERTICAL_FOUND | VERTICAL_WITHHELD | BAR_BESIDE | BAR_FROM_ROOM);
    measure_room_ = static_cast<int32_t>(auto_word_ & AVAILABLE_MASK);
    // Measured again in a room where the reach of an absolute box, held
    // back from the measure, asked for the bar once the box had its width:
    // this measure would not see that reach either, and without the bar
    // the box around would take the barless width again, then the bar,
    // for as long as the passes last.
    // Nor would a measure in any room narrower than content that was wider
    // than that room: the box settles at that content's width again, where
    // the bar comes back. Kept for one room only, two such rooms (one for
    // each width the box around takes) would drop the bar in turn.
    const bool narrower = late_bar_width_ >= 0 && measure_room_ < late_bar_width_;
    if (measure_room_ == late_bar_room_ || narrower) {
      scroll_flags_ |= VERTICAL_NEEDED | VERTICAL_FOUND;
      late_bar_room_ = -1;
    }
    // Nor would it see the reach whose bar a measure again took: the box
    // around would measure this box barless again, then widen it, and so on.
    if (reach_bar_kept_) scroll_flags_ |= VERTICAL_NEEDED | VERTICAL_FOUND;
    // Nor the height its flow takes at the width this room gives it.
    if (measure_room_ == flow_bar_room_) scroll_flags_ |= VERTICAL_NEEDED | VERTICAL_FOUND;
  }
  return result;
}

ContainerContent* ScrollableContent::SizingHolder() noexcept {
  ContentBoxSide* side = Side();
  ContainerContent* holder = side ? side->GetParentContainer() : nullptr;
  while (holder && !holder->IsShrinkToFit(false)) {
    ContentBoxSide* holder_side = holder->GetBoxSide();
    holder = holder_side ? holder_side->GetParentContainer() : nullptr;
  }
  return holder;
}

bool ScrollableContent::InsideMeasure() noexcept {
  if (scroll_flags_ & SIZES_TO_FIT) return false;
  ContainerContent* holder = SizingHolder();
  return holder && holder->MeasuresItself();
}

bool ScrollableContent::IsShrinkToFit(bool only_when_auto) const noexcept {
  return (scroll_flags_ & SIZES_TO_FIT) && ShrinkToFitContent::IsShrinkToFit(only_when_auto);
}

void ScrollableContent::ResetMinMaxWidths() noexcept {
  scroll_flags_ &= ~(VERTICAL_NEEDED | HORIZONTAL_SHOWN | VERTICAL_FOUND | VERTICAL_WITHHELD |
                     BAR_BESIDE | BAR_FROM_ROOM);
  reach_bar_kept_ = false;
  unsettled_bar_measured_ = unsettled_bar_told_ = false;
  flow_bar_room_ = late_bar_width_ = -1;
  ContainerContent::ResetMinMaxWidths();
  auto_word_ &= ~WIDTHS_KEPT;
  if (scroll_flags_ & SIZES_TO_FIT) auto_word_ = 0;
}

int32_t ScrollableContent::GetLineWidth(const ComputedStyle* style) noexcept {
  const int32_t width = ShrinkToFitContent::GetLineWidth(style);
  return (scroll_flags_ & VERTICAL_SHOWN) ? std::max(0, width - VerticalWidth()) : width;
}

bool ScrollableContent::MakeBars() noexcept {
  ContentBoxSide* side = Side();
  ContentWidgetFactory* factory = side->GetWidgetFactory();
  if (!factory || (vertical_ && horizontal_)) return true;
  factory_ = factory;
  if (!horizontal_) {
    horizontal_ = factory->MakeScrollbar(false);
    if (!horizontal_) return false;
    bars_size_ += horizontal_->GetBudgetSize();
    DocMemoryBudget::IncreaseUsed(static_cast<int32_t>(horizontal_->GetBudgetSize()), false);
  }
  if (!vertical_) {
    vertical_ = factory->MakeScrollbar(true);
    if (!vertical_) return false;
    bars_size_ += vertical_->GetBudgetSize();
    DocMemoryBudget::IncreaseUsed(static_cast<int32_t>(vertical_->GetBudgetSize()), false);
  }
  return true;
}

int32_t ScrollableContent::LayoutChildren(CascadeNode* node, LayoutContext* context,
                                          MarkupNode* start, int32_t position) noexcept {
  ContentBoxSide* side = Side();
  const ComputedStyle* style = Style();
  if (!side || !style) return LAYOUT_ABORT;
  if (start && start != side->GetElement() && GetReflowState()) {
    return ShrinkToFitContent::LayoutChildren(node, context, start, position);
  }
  if ((scroll_flags_ & HORIZONTAL_SHOWN) && horizontal_) horizontal_->RepaintArea();
  if ((scroll_flags_ & VERTICAL_NEEDED) && vertical_) vertical_->RepaintArea();
  content_height_ = 0;
  content_width_ = 0;
  scroll_flags_ &= ~(REACH_UNTOLD_IN_PASS | REACH_STALE_IN_PASS);
  document_ = context->document;

  ScrollableContent* ancestor = side->GetAncestorScrollable();
  InputTarget* parent = ancestor ? ancestor->GetInputTarget() : side->GetViewInputTarget();
  if (input_.GetParentTarget() != parent) input_.SetParentTarget(parent);

  // A box that sizes to fit around this one measures each new room with
  // this box barless, as in the first layout at that room: a bar kept from
  // the last room would narrow the content and the percentages it measures.
  // A box of its own width laid out at a new one starts barless too, as
  // a first layout there: the bar kept from the old width narrows the
  // content, which may then need the bar only because it has it.
  const bool new_width = !(scroll_flags_ & SIZES_TO_FIT) && width_ != laid_width_;
  laid_width_ = width_;
  if (new_width) ClearScrollbarFound();
  const bool was_needed = (scroll_flags_ & VERTICAL_NEEDED) && !InsideMeasure() && !new_width;
  scroll_flags_ &= ~(VERTICAL_SHOWN | VERTICAL_NEEDED | HORIZONTAL_SHOWN | X_AUTO | Y_AUTO);
  if (style->overflowX == CSS_KW_AUTO) scroll_flags_ |= X_AUTO;
  if (style->overflowY == CSS_KW_AUTO) scroll_flags_ |= Y_AUTO;
  if (style->overflowX == CSS_KW_SCROLL) scroll_flags_ |= HORIZONTAL_SHOWN;
  if (style->overflowY == CSS_KW_SCROLL) scroll_flags_ |= VERTICAL_NEEDED;
  if (was_needed || style->overflowY == CSS_KW_SCROLL) scroll_flags_ |= VERTICAL_SHOWN;

  if (!MakeBars()) return LAYOUT_ABORT;
  side->RecordScrollbarSizes(HorizontalHeight(), VerticalWidth());
  if (ContentDisplayPref(CONTENT_PREF_SCROLLBAR_COLORS, 0)) {
    int32_t colors[MAX_SCROLLBAR_COLORS];
    const int32_t count = side->GetScrollbarColors(colors, MAX_SCROLLBAR_COLORS);
    if (count > 0) {
      for (ContentScrollbar* bar : {horizontal_, vertical_}) {
        if (bar) bar->SetColors(colors, std::min(count, MAX_SCROLLBAR_COLORS));
      }
    }
  }
  for (ContentScrollbar* bar : {horizontal_, vertical_}) {
    if (bar) bar->SetListener(&bar_listener_);
  }
  translated_x_ = HorizontalHeight();
  translated_y_ = VerticalWidth();
  side->TranslateView(-translated_x_, -translated_y_);

  const uint32_t top = static_cast<uint32_t>(std::clamp(content_extras::Top(style), 0, 0xFFFF));
  scroll_flags_ = (scroll_flags_ & ~CONTENT_TOP_MASK) | (top << CONTENT_TOP_SHIFT);
  // Each measure tells again whether a reach waits for the width it finds.
  if (!start && MeasuresItself()) {
    withheld_width_ = (scroll_flags_ & REACH_WITHHELD) ? width_ : -1;
    scroll_flags_ &= ~REACH_WITHHELD;
  }
  in_setup_ = true;
  const int32_t status = ShrinkToFitContent::LayoutChildren(node, context, start, position);
  in_setup_ = false;
  return status;
}

void ScrollableContent::ClearLayoutState() noexcept {
  if ((translated_x_ || translated_y_) && Side())
    Side()->TranslateView(translated_x_, translated_y_);
  translated_x_ = translated_y_ = 0;
  ShrinkToFitContent::ClearLayoutState();
}

int32_t ScrollableContent::FinishLayout(LayoutContext* context) noexcept {
  const bool had_state = GetReflowState() != nullptr;
  const int32_t status = ShrinkToFitContent::FinishLayout(context);
  ContentBoxSide* side = Side();
  if (had_state && side && status != LAYOUT_RESTART) {
    side->TranslateView(translated_x_, translated_y_);
    translated_x_ = translated_y_ = 0;
    int32_t x = 0;
    int32_t y = 0;
    side->GetViewPosition(&x, &y);
    document_x_ = static_cast<int16_t>(std::clamp(x, INT16_MIN + 0, INT16_MAX + 0));
    document_y_ = static_cast<int16_t>(std::clamp(y, INT16_MIN + 0, INT16_MAX + 0));
  }
  return status;
}

void ScrollableContent::SetContentHeight(LayoutContext* context, const ComputedStyle* style,
                                         int32_t content_height) noexcept {
  ContainerReflowState* state = GetReflowState();
  if (!state || !style || !Side()) return;
  const bool setup = in_setup_;
  in_setup_ = false;
  // The floats the box holds stand above its bar, which goes below the
  // lowest of them, and may need the vertical one.
  int64_t h = ClosingHeight(style, content_height);
  if (!setup) {
    // While it measures itself, a box that sizes to fit is not yet as
    // wide as it will be: it widens to its content as far as its room.
    int32_t across = GetWidth();
    // A bar found after measuring widened the box beside its content:
    // the content has the width it had without the bar, as the pass that
    // found the bar measured it.
    if (scroll_flags_ & BAR_BESIDE) across = std::max(0, across - VerticalWidth());
    if (auto_word_ & AUTO_WIDTH) {
      // Content reaching past the width it widens to, though within the
      // room (a wide box inside a narrow one of a given width), shows the
      // horizontal bar, and so may ask for the vertical one beside it.
      const int32_t room = static_cast<int32_t>(auto_word_ & AVAILABLE_MASK);
      int16_t narrow = 0;
      int16_t minimum = 0;
      int32_t maximum = 0;
      (void)GetNarrowWidths(0, &narrow, &minimum, &maximum);
      across = std::max(across, maximum >= room ? room : std::min(state->measured_width, room));
      // Nor narrower than its narrowest content, within the field the
      // measure keeps, wider than the room.
      if (!style->HasMaxWidth()) {
        across = std::max(across, std::min(state->content_minimum, MEASURED_LIMIT));
      }
    }
    if ((scroll_flags_ & X_AUTO) && GetScrollContentWidth() > across) {
      scroll_flags_ |= HORIZONTAL_SHOWN;
    }
    if (scroll_flags_ & HORIZONTAL_SHOWN) h += HorizontalHeight();
  }
  // What reaches down stands above the horizontal bar as the flow does:
  // the bar leaves it only the rest of the height.
  const int64_t reach = int64_t{content_height_} +
                        (!setup && (scroll_flags_ & HORIZONTAL_SHOWN) ? HorizontalHeight() : 0);
  content_height_ =
      static_cast<int32_t>(std::max<int64_t>(content_height_, std::min<int64_t>(h, INT32_MAX)));
  // A box inside that is still measuring itself is laid out narrower,
  // and so taller, than it will be: the bar its height asks for now is
  // shown, and kept only when a later pass asks for it again. A box that
  // sizes to fit in a room that leaves its content nothing, or that
  // measures again in this room, measures beside its own bar and keeps
  // it as it was.
  const bool roomless =
      static_cast<int32_t>(auto_word_ & AVAILABLE_MASK) <= content_extras::Horizontal(style);
  const bool settling = state->settling_inside &&
                        !((scroll_flags_ & SIZES_TO_FIT) && (roomless || (scroll_flags_ & MEASURED_AGAIN)));
  int32_t height_bound = state->specified_height;
  if (style->HasMaxHeight() && style->maxHeight >= 0) {
    height_bound = height_bound == HEIGHT_AUTO ? style->maxHeight
                                               : std::min<int32_t>(height_bound, style->maxHeight);
  }
  // The bars kept for a room were asked for at the height the box had
  // there: at another height, a measure in that room starts without them.
  if (!setup && bar_bound_ != INT32_MAX && height_bound != bar_bound_) {
    reach_bar_kept_ = false;
    late_bar_room_ = flow_bar_room_ = late_bar_width_ = -1;
  }
  // Measuring again without the reach it withheld once more, the box
  // takes the bar that reach asked for at the width it settled on.
  const bool reach_bar = !setup && (auto_word_ & AUTO_WIDTH) &&
                         (scroll_flags_ & (BAR_FROM_REACH | REACH_WITHHELD)) ==
                             (BAR_FROM_REACH | REACH_WITHHELD);
  if (reach_bar) reach_bar_kept_ = true;
  if (!setup && (auto_word_ & AUTO_WIDTH)) scroll_flags_ &= ~BAR_FROM_REACH;
  // A measure in another room drops that bar, and the reach is withheld
  // in every measure: a measure in this room again takes it back.
  if (reach_bar) {
    late_bar_room_ = measure_room_;
    late_bar_width_ = -1;
  }
  // Measured by the box around beside a bar withheld so, the block keeps
  // it withheld while a box inside settles over more passes: the pass
  // where the content has settled tells whether the bar stays.
  const bool keeps_withheld = unsettled_bar_measured_ && !(scroll_flags_ & SIZES_TO_FIT);
  const bool holder_bar = !setup && holder_reach_bar_ && InsideMeasure();
  if (holder_bar) holder_reach_bar_ = false;
  auto limit = [&](int64_t bound) {
    // Content past the end of a child (text in a block of no height)
    // asks for the bar too.
    const bool needed = (scroll_flags_ & VERTICAL_FOUND) || h > bound || content_height_ > bound ||
                        reach > bound || reach_bar || holder_bar;
    h = std::min(h, bound);
    if (!(scroll_flags_ & Y_AUTO)) return;
    // A bar shown where an absolute box inside went without telling its
    // reach (it measures itself again in the room the bar leaves) stays
    // through the pass: dropped, it gives that box its old room back, to
    // measure in again, untold again, and the box around that sizes to
    // fit measures again for the bar the reach asks for once told.
    // The pass that tells the reach decides.
    const uint32_t untold = VERTICAL_SHOWN | REACH_UNTOLD_IN_PASS;
    if (!needed && (scroll_flags_ & untold) == untold) {
      scroll_flags_ |= VERTICAL_NEEDED;
      return;
    }
    if (!needed) return;
    scroll_flags_ |= VERTICAL_NEEDED;
    if (settling && (!(scroll_flags_ & VERTICAL_WITHHELD) || keeps_withheld)) {
      scroll_flags_ |= VERTICAL_WITHHELD;
    } else {
      scroll_flags_ |= VERTICAL_FOUND;
    }
  };
  if (!setup) {
    // A bar found against another height (a new window's, or percentages
    // of a new width) says nothing of this one. A box that sizes to fit
    // measured beside that bar or without it: it measures again, as a
    // first layout at this height would. A box kept as it fitted a new
    // room has measured too, in a room before.
    if (height_bound != bar_bound_) {
      ClearScrollbarFound();
      const bool measured = (scroll_flags_ & SIZES_TO_FIT) && bar_bound_ != INT32_MAX &&
                            (auto_word_ & AVAILABLE_KNOWN) && !(auto_word_ & AUTO_WIDTH);
      bar_bound_ = height_bound;
      if (measured) {
        auto_word_ &= AVAILABLE_MASK;
        context->relayout_needed = true;
        // A box kept as it was has nothing else to mark it: the follow-up
        // pass lays it out, so that it measures there.
        SetReflowPending(true);
        Side()->RecordForReflow();
      }
    }
  }
  // Whether this pass's content outgrows the box, whatever bar was kept.
  // The content's reach counts as well as its flow: an absolute box below
  // the end asks for the bar as the limit below finds it, and a bar
  // dropped while it is still needed comes back in the next pass.
  const auto outgrows_bound = [&](int64_t bound) {
    return h > bound || content_height_ > bound || reach > bound;
  };
  // Whether the flow alone outgrows it, without the reach.
  const bool flow_outgrows =
      !setup && ((state->specified_height != HEIGHT_AUTO && h > state->specified_height) ||
                 (style->HasMaxHeight() && style->maxHeight >= 0 && h > style->maxHeight));
  const bool outgrows =
      !setup &&
      ((state->specified_height != HEIGHT_AUTO && outgrows_bound(state->specified_height)) ||
       (style->HasMaxHeight() && style->maxHeight >= 0 && outgrows_bound(style->maxHeight)));
  // A bar found while the box measured itself came from content laid out
  // across the whole room, percentages inside taking all of it. At the
  // width the box settled on, content beside that bar that fits without it
  // leaves the box no bar: the box narrows by it, and the content keeps
  // the width it has, so it still fits.
  bool drops_bar = false;
  const bool withheld_bar = (scroll_flags_ & VERTICAL_WITHHELD) != 0;
  const bool from_room =
      !setup &&
      (scroll_flags_ & (BAR_FROM_ROOM | VERTICAL_SHOWN)) == (BAR_FROM_ROOM | VERTICAL_SHOWN) &&
      (scroll_flags_ & SIZES_TO_FIT) && !(auto_word_ & AUTO_WIDTH) && width_ >= VerticalWidth();
  // A box inside still measuring itself laid the content out at a width
  // it does not keep: the height says nothing yet of that bar, which stays
  // shown until a pass where that box has settled.
  const bool defers_drop = from_room && state->settling_inside;
  // A pass where an absolute box inside went without telling its reach
  // says nothing of the bar: the pass that tells it decides.
  const bool reach_untold = (scroll_flags_ & REACH_UNTOLD_IN_PASS) != 0;
  if (from_room && !defers_drop && !reach_untold) {
    // Narrowed by the bar, content that reaches past the box's new width
    // shows the horizontal bar, whose height the content must fit beside.
    const int64_t below = (scroll_flags_ & X_AUTO) && !(scroll_flags_ & HORIZONTAL_SHOWN) &&
                                  GetScrollContentWidth() > width_ - VerticalWidth()
                              ? HorizontalHeight()
                              : 0;
    const auto over = [&](int64_t bound) {
      return h + below > bound || content_height_ + below > bound || reach + below > bound;
    };
    drops_bar = !(state->specified_height != HEIGHT_AUTO && over(state->specified_height)) &&
                !(style->HasMaxHeight() && style->maxHeight >= 0 && over(style->maxHeight));
    scroll_flags_ &= ~BAR_FROM_ROOM;
    if (drops_bar) scroll_flags_ &= ~(VERTICAL_FOUND | VERTICAL_WITHHELD);
  }
  if (!setup && state->specified_height != HEIGHT_AUTO) limit(state->specified_height);
  if (!setup && style->HasMaxHeight() && style->maxHeight >= 0) limit(style->maxHeight);
  if (defers_drop) {
    scroll_flags_ |= VERTICAL_NEEDED;
    context->relayout_needed = true;
    // A box kept as it was lays out again only when marked.
    SetReflowPending(true);
    Side()->RecordForReflow();
  }
  if (drops_bar) {
    const int32_t bar = VerticalWidth();
    SetStoredWidth(width_ - bar);
    Side()->WidenBy(-bar);
    if (auto_word_ & WIDTHS_KEPT) {
      kept_narrow_ = static_cast<int16_t>(std::max(0, kept_narrow_ - bar));
      kept_minimum_ = static_cast<int16_t>(std::max(0, kept_minimum_ - bar));
      kept_maximum_ = std::max(0, kept_maximum_ - bar);
    }
    Side()->RecordForReflow();
    // A box around that sizes to fit measured this one beside a bar asked
    // for only while a box inside was still measuring, in a room that box
    // took all of: it measures again, where that box has settled. Once for
    // the room this box measured in, should the bar come back there.
    ContainerContent* holder = withheld_bar ? SizingHolder() : nullptr;
    if (holder && narrowed_room_ != measure_room_) {
      narrowed_room_ = measure_room_;
      holder->NoteWidenedAfterMeasure(context);
    }
  }
  // A box that sizes to fit measured beside a bar asked for only while a
  // box inside was still measuring: content that no longer needs it
  // leaves the box a bar too wide, so it measures again without it, once
  // for a room.
  const uint32_t withheld = VERTICAL_WITHHELD | VERTICAL_SHOWN;
  if (!setup && (scroll_flags_ & SIZES_TO_FIT) && (scroll_flags_ & withheld) == withheld &&
      !(scroll_flags_ & (VERTICAL_NEEDED | MEASURED_AGAIN)) && (auto_word_ & MEASURED) &&
      !(auto_word_ & AUTO_WIDTH)) {
    scroll_flags_ |= MEASURED_AGAIN;
    auto_word_ &= AVAILABLE_MASK;
    context->relayout_needed = true;
    Side()->RecordForReflow();
  }
  // The content grew taller only once the box had measured itself, as a
  // percentage inside took the width a box within settled on, or an
  // absolute box inside reported its reach only at the settled width: the
  // box's width was found without the bar it now needs. It measures
  // again, as a new room would have it measure, where the content already
  // has its height. So does a box whose content reached past it only
  // after it measured (an absolute box placed once the inline block
  // holding it had its width): the horizontal bar that reach asks for
  // leaves no height, and the vertical bar the measure never saw.
  const bool late_reach =
      (scroll_flags_ & (X_AUTO | HORIZONTAL_SHOWN)) == (X_AUTO | HORIZONTAL_SHOWN);
  // The measure again went by a reach styled against the room measured
  // in before. Until it is styled again, that reach says nothing of the
  // bar: shown now, the bar would narrow the room the restyle takes, and
  // the reach would stay stale. Once styled as it stays, it asks for the
  // bar the box measures again beside, once more.
  const uint32_t told = scroll_flags_ & (REACH_WITHHELD | REACH_STALE_IN_PASS);
  const bool restyled_reach = again_stale_ && told == REACH_WITHHELD;
  const bool settled = !setup && (auto_word_ & MEASURED) && !(auto_word_ & AUTO_WIDTH);
  // At its settled width, content that fits leaves the narrower rooms
  // without the bar it once asked for there.
  if (settled && !outgrows) late_bar_width_ = -1;
  if (settled && again_stale_ && told == (REACH_WITHHELD | REACH_STALE_IN_PASS) &&
      !flow_outgrows && (scroll_flags_ & (MEASURED_AGAIN | VERTICAL_SHOWN)) == MEASURED_AGAIN) {
    scroll_flags_ &= ~(VERTICAL_NEEDED | VERTICAL_FOUND | VERTICAL_WITHHELD);
  }
  // Told at the width the box settled on, a reach asking for no bar
  // leaves the measures after without the one kept for it, and the next
  // measure in this room without the bar taken for it late.
  if (settled && (reach_bar_kept_ || late_bar_room_ == measure_room_) &&
      !(scroll_flags_ & (VERTICAL_NEEDED | REACH_STALE_IN_PASS | REACH_UNTOLD_IN_PASS))) {
    reach_bar_kept_ = false;
    late_bar_room_ = -1;
  }
  // Nor did it see a flow that, narrower than the room it measured in,
  // wraps below a float it stood beside across that room, taller than
  // the box: once for the room, even after a measure again for a reach,
  // as the measures in that room take that bar from the start.
  const bool late_flow = flow_outgrows && width_ < measure_room_ && !state->settling_inside &&
                         !late_reach && flow_bar_room_ != measure_room_;
  // Kept from the measure of a box around, the box measures again only
  // with that box: its next measure in the room it had takes the bar.
  if (!setup && late_flow &&
      (scroll_flags_ & (SIZES_TO_FIT | VERTICAL_NEEDED | VERTICAL_SHOWN)) ==
          (SIZES_TO_FIT | VERTICAL_NEEDED) &&
      (auto_word_ & (MEASURED | WIDTHS_KEPT | AUTO_WIDTH)) == WIDTHS_KEPT) {
    flow_bar_room_ = measure_room_;
  }
  if (!setup &&
      (state->settling_inside || (scroll_flags_ & REACH_WITHHELD) || late_reach || late_flow) &&
      (scroll_flags_ & SIZES_TO_FIT) && (scroll_flags_ & VERTICAL_NEEDED) &&
      (restyled_reach || !(scroll_flags_ & (VERTICAL_SHOWN | MEASURED_AGAIN)) ||
       (late_flow && !(scroll_flags_ & VERTICAL_SHOWN))) &&
      (auto_word_ & MEASURED) && !(auto_word_ & AUTO_WIDTH)) {
    if (late_flow) flow_bar_room_ = measure_room_;
    // A reach told styled against the width the box measured in says
    // nothing of the bar at the width it settled on.
    if (told == REACH_WITHHELD) scroll_flags_ |= BAR_FROM_REACH;
    again_stale_ = !restyled_reach && told == (REACH_WITHHELD | REACH_STALE_IN_PASS);
    scroll_flags_ = (scroll_flags_ | MEASURED_AGAIN) & ~REACH_WITHHELD;
    auto_word_ &= AVAILABLE_MASK;
    context->relayout_needed = true;
    Side()->RecordForReflow();
    NoteSettling(Side()->GetParentContainer());
    again_width_ = width_;
  } else if (!setup && (scroll_flags_ & SIZES_TO_FIT) && (auto_word_ & (MEASURED | WIDTHS_KEPT)) &&
             !(auto_word_ & AUTO_WIDTH)) {
    // Wider than its room, or in a room that leaves its content nothing,
    // the box has the width of content that does not wrap there, measured
    // here or kept from a room it fitted as it was; a bar it finds only
    // after measuring stands beside that content, as the bar a measure
    // finds does, and goes with the bar.
    const bool needed = (scroll_flags_ & VERTICAL_NEEDED) != 0;
    const int32_t room = static_cast<int32_t>(auto_word_ & AVAILABLE_MASK);
    const int32_t bar = VerticalWidth();
    // A box with nothing across has no content for the bar to stand
    // beside: it stays without it.
    const bool across = width_ > content_extras::Horizontal(style);
    const bool beside = across && (width_ > room || room <= content_extras::Horizontal(style));
    if (needed && !(scroll_flags_ & (VERTICAL_SHOWN | BAR_BESIDE)) && beside) {
      scroll_flags_ |= BAR_BESIDE;
      NoteLateReachBar(-1);
      SetStoredWidth(width_ + bar);
      Side()->WidenBy(bar);
      // A box around that sizes to fit measured this one without the bar.
      if (ContainerContent* holder = SizingHolder()) holder->NoteWidenedAfterMeasure(context);
    } else if (needed && !(scroll_flags_ & (VERTICAL_SHOWN | BAR_BESIDE | MEASURED_AGAIN)) &&
               (scroll_flags_ & REACH_WITHHELD) && !(auto_word_ & MEASURED) &&
               reach_holder_room_ != measure_room_) {
      // Kept as the box around measured it, in a pass where an absolute
      // box inside held its reach back, the box took a width without the
      // bar that reach asks for now. Shown inside that width, the bar
      // would wrap the content; the box around measures again, where the
      // reach is told to this box's measure. Once for the room this box
      // measured in, should the reach be held back there again.
      ContainerContent* holder = SizingHolder();
      if (holder && !holder->MeasuresItself()) {
        reach_holder_room_ = measure_room_;
        holder->NoteWidenedAfterMeasure(context);
      }
    } else if (!outgrows && (scroll_flags_ & (BAR_BESIDE | REACH_UNTOLD_IN_PASS)) == BAR_BESIDE) {
      // A reach not told in this pass may still ask for the bar: the pass
      // that tells it decides.
      scroll_flags_ &= ~(BAR_BESIDE | VERTICAL_NEEDED | VERTICAL_FOUND);
      SetStoredWidth(width_ - bar);
      Side()->WidenBy(-bar);
      Side()->RecordForReflow();
    }
  }
  // A scrolling block in a box that sizes to fit, whose absolute box held
  // its reach back while that box measured: the bar the reach asks for
  // comes only now, and the box around took its width without it. It
  // measures again, as a relayout's measure, which has the reach, does.
  if (!setup && !(scroll_flags_ & SIZES_TO_FIT) && !InsideMeasure()) {
    const uint32_t late = REACH_WITHHELD | VERTICAL_NEEDED;
    if ((scroll_flags_ & (late | VERTICAL_SHOWN | HOLDER_MEASURED_AGAIN)) == late) {
      // Not a box around already as wide as the field its measure keeps:
      // content cut there measures that width beside the bar too. Its
      // measure would only lay this box out at another width and back,
      // where it drops the bar it found, and asks again for ever.
      ContainerContent* holder = SizingHolder();
      if (holder && holder->GetWidth() < MEASURED_LIMIT) {
        scroll_flags_ |= HOLDER_MEASURED_AGAIN;
        holder_reach_bar_ = true;
        holder->NoteWidenedAfterMeasure(context);
      }
    } else if ((scroll_flags_ & VERTICAL_SHOWN) ||
               !(scroll_flags_ & (VERTICAL_NEEDED | REACH_UNTOLD_IN_PASS))) {
      // Not in a pass where a reach went untold (an absolute box measuring
      // itself again in the width the measure gave): cleared there, the
      // box around would measure at every third pass, the reach withheld
      // at each.
      scroll_flags_ &= ~HOLDER_MEASURED_AGAIN;
    }
  }
  // The box around measured this one beside a bar asked for while a box
  // inside still measured (a float laid out a word a line in no room):
  // settled, the content dropped it, and that box measures again without
  // it, as a relayout's measure, where the float has its widths, does.
  // Not in a pass where an absolute box inside went without telling its
  // reach: that pass says nothing of the bar, and a measure without it
  // would leave out the bar the reach asks for once told.
  if (!setup && unsettled_bar_measured_ && !(scroll_flags_ & SIZES_TO_FIT) && !InsideMeasure()) {
    if (!(scroll_flags_ & (VERTICAL_NEEDED | REACH_UNTOLD_IN_PASS))) {
      ContainerContent* holder = unsettled_bar_told_ ? nullptr : SizingHolder();
      if (holder) {
        unsettled_bar_told_ = true;
        holder->NoteWidenedAfterMeasure(context);
      }
      unsettled_bar_measured_ = false;
    } else if (scroll_flags_ & VERTICAL_FOUND) {
      unsettled_bar_measured_ = false;
    }
  }
  // The bar goes with the height it is sized with: a layout clears the
  // bar until its end, while the box keeps the height it had with it.
  sized_bar_height_ = (scroll_flags_ & HORIZONTAL_SHOWN) ? HorizontalHeight() : 0;
  ApplyContentHeight(context, style, std::clamp<int64_t>(h, HEIGHT_MIN, HEIGHT_MAX));
}

void ScrollableContent::AdjustAutoWidth(LayoutContext* context) noexcept {
  ContainerReflowState* state = GetReflowState();
  const ComputedStyle* style = Style();
  // An auto width holds the bar beside the content in every pass, not
  // only in the one measuring the box's own width: a shrinking container
  // takes these widths, and a kept box reports them again.
  const bool auto_width = (auto_word_ & AUTO_WIDTH) || (style && style->width < -32765);
  int16_t narrow = 0;
  int16_t minimum = 0;
  int32_t maximum = 0;
  const int32_t room = static_cast<int32_t>(auto_word_ & AVAILABLE_MASK);
  bool across = false;
  if (state && style && (scroll_flags_ & VERTICAL_NEEDED) && auto_width) {
    (void)GetNarrowWidths(0, &narrow, &minimum, &maximum);
    // Without the bar the box takes its widest line, its narrowest
    // content, or all the room content wider than it wraps in. An auto
    // bar needs a padding box with something across: a box left nothing
    // holds none, as one that finds the bar only after measuring stays
    // without it, though content wider than the room (an absolute box's
    // reach) gave it a horizontal bar and so the vertical need.
    int32_t barless =
        std::max(state->measured_width, std::min(state->content_minimum, MEASURED_LIMIT));
    if (maximum >= room) barless = std::max(barless, room);
    across = !(scroll_flags_ & Y_AUTO) || barless > BorderLeft(style) + BorderRight(style);
  }
  if (!(scroll_flags_ & SIZES_TO_FIT) && InsideMeasure()) {
    unsettled_bar_measured_ =
        across && (scroll_flags_ & (VERTICAL_WITHHELD | VERTICAL_FOUND)) == VERTICAL_WITHHELD;
  }
  if (across) {
    const int32_t bar = VerticalWidth();
    RaiseWidths(narrow + bar, minimum + bar, maximum + bar);
    // The bar widens the box past the room it was given only as far as
    // its narrowest content asks: otherwise the content wraps in the room
    // left beside the bar.
    // The narrowest box still holds its paddings and borders beside the
    // bar, however little room its margins leave.
    const int32_t narrowest = std::max(state->content_minimum, content_extras::Horizontal(style));
    const int32_t widest = std::max(room, narrowest + bar);
    // Content laid out before the bar was found had the bar's room as
    // well; beside the bar it has only the rest, as in the passes after.
    // The measured width holds the paddings and borders; the content
    // width does not.
    int32_t measured = state->measured_width;
    if (!(scroll_flags_ & VERTICAL_SHOWN)) {
      // Content narrower than the bar leaves no room, but the paddings
      // and borders stay.
      const int32_t beside = std::max(0, state->content_width - bar);
      measured = std::min(measured, beside + content_extras::Horizontal(style));
    }
    state->measured_width = std::min({measured + bar, widest, WIDTH_LIMIT});
    state->content_minimum = std::min(state->content_minimum + bar, WIDTH_LIMIT);
  }
  const int32_t before = width_;
  // The bar stands beside the content as far as the field keeps it, as
  // a bar found after the measure does.
  AdjustAutoWidthWithin(context, across ? MEASURED_LIMIT + VerticalWidth() : MEASURED_LIMIT);
  NoteLateReachBar(before);
  // Measured again beside its late bar, the box came out wider than the
  // box around it had measured it: that box measures again. Only when it
  // widened: one that kept its width leaves that measure standing.
  if (again_width_ >= 0 && (auto_word_ & AUTO_WIDTH) && !(auto_word_ & MEASURED)) {
    // Out of the flow, it widens no box around.
    const bool in_flow = Side() && !Side()->IsAbsolutelyPositioned();
    ContainerContent* holder = in_flow && width_ > again_width_ ? SizingHolder() : nullptr;
    if (holder) holder->NoteWidenedAfterMeasure(context);
    again_width_ = -1;
  }
  // The last measure went without the reach an absolute box inside held
  // back, and the box around took this box as wide as it came out there:
  // told in this measure, the reach widened it by its bar, and that box
  // measures again around the width it has now.
  if (withheld_width_ >= 0 && (auto_word_ & AUTO_WIDTH) && !(auto_word_ & MEASURED)) {
    const bool in_flow = Side() && !Side()->IsAbsolutelyPositioned();
    const bool widened = (scroll_flags_ & VERTICAL_NEEDED) && width_ > withheld_width_ &&
                         !withheld_told_;
    ContainerContent* holder = in_flow && widened ? SizingHolder() : nullptr;
    if (holder) {
      withheld_told_ = true;
      holder->NoteWidenedAfterMeasure(context);
    }
    withheld_width_ = -1;
  }
  // The bar found in the measure stands beside content that takes less
  // than the room it was laid out in, or more: content wider than the
  // room wrapped there in less than the box gives it beside the bar.
  const int32_t measured_room = static_cast<int32_t>(auto_word_ & AVAILABLE_MASK);
  if (state &&
      (scroll_flags_ & (SIZES_TO_FIT | VERTICAL_NEEDED)) == (SIZES_TO_FIT | VERTICAL_NEEDED) &&
      !(scroll_flags_ & VERTICAL_SHOWN) && (auto_word_ & AUTO_WIDTH) && !(auto_word_ & MEASURED) &&
      (width_ < measured_room || width_ - VerticalWidth() > measured_room)) {
    scroll_flags_ |= BAR_FROM_ROOM;
  }
}

void ScrollableContent::NoteLateReachBar(int32_t before) noexcept {
  if (auto_word_ & AUTO_WIDTH) return;
  if (width_ <= before) return;
  if ((scroll_flags_ & (VERTICAL_NEEDED | VERTICAL_SHOWN)) != VERTICAL_NEEDED) return;
  // Content wider than the room it was measured in took its percentages
  // from that room there, and from the settled width here: the bar they
  // ask for now is one the next measure in that room would not see.
  const bool wider_than_room = measure_room_ >= 0 && width_ > measure_room_;
  if (!(scroll_flags_ & REACH_WITHHELD) && !wider_than_room) return;
  late_bar_room_ = measure_room_;
  late_bar_width_ = wider_than_room ? width_ : -1;
}

void ScrollableContent::AfterChildrenLayout(LayoutContext* context, MarkupNode* element) noexcept {
  ShrinkToFitContent::AfterChildrenLayout(context, element);
  ContentBoxSide* side = Side();
  const ComputedStyle* style = Style();
  ContainerReflowState* state = GetReflowState();
  if (!side || !style || !state) return;
  int32_t visible_width = state->content_width;
  if (style->HasMaxWidth() && style->maxWidth >= 0) {
    visible_width = std::min<int32_t>(visible_width, style->maxWidth);
  }
  int32_t visible_height = state->specified_height;
  if (style->HasMaxHeight() && style->maxHeight >= 0) {
    visible_height = visible_height == HEIGHT_AUTO
                         ? style->maxHeight
                         : std::min<int32_t>(visible_height, style->maxHeight);
  }
  if (visible_height == HEIGHT_AUTO) {
    visible_height =
        std::max(0, GetHeight() - content_extras::Top(style) - content_extras::Bottom(style));
  }
  if (((scroll_flags_ & VERTICAL_SHOWN) != 0) != ((scroll_flags_ & VERTICAL_NEEDED) != 0)) {
    side->RecordForReflow();
    return;
  }
  int32_t x = 0;
  int32_t y = 0;
  if (MarkupNode* e = side->GetElement()) e->GetSavedScrollPosition(&x, &y);
  if (horizontal_) {
    horizontal_->SetRange(0, std::max(0, GetScrollContentWidth() - visible_width), visible_width,
                          LINE_STEP, visible_width);
    (void)horizontal_->SetValue(x, false);
  }
  if (vertical_) {
    vertical_->SetRange(0, std::max(0, content_height_ - visible_height), visible_height, LINE_STEP,
                        visible_height);
    (void)vertical_->SetValue(y, false);
  }
}

namespace {

int32_t ClampRight(int64_t right) noexcept {
  return static_cast<int32_t>(std::clamp<int64_t>(right, 0, INT32_MAX));
}

}  // namespace

void ScrollableContent::RaiseExtents(const TraversalRect& rect) noexcept {
  content_width_ = std::max(content_width_, std::min(rect.right, 0x7FFF));
  const int64_t bottom = int64_t(rect.bottom) - GetContentTop();
  content_height_ = static_cast<int32_t>(
      std::max<int64_t>(content_height_, std::min<int64_t>(bottom, INT32_MAX)));
}

void ScrollableContent::PlaceChild(LayoutContext* context, int32_t positive, int32_t negative,
                                   int32_t clearance, int32_t quirk,
                                   const TraversalRect* overflow) noexcept {
  if (overflow) RaiseExtents(*overflow);
  // The child just ended reaches as far right as its content: text wider
  // than the box, or a block wider than it, is what the bars scroll to.
  // The end padding and border stand past it.
  const ContainerReflowState* state = GetReflowState();
  const ComputedStyle* style = Style();
  if (LayoutItem* item = state && style ? state->current_item : nullptr) {
    const int32_t end = content_extras::Right(style);
    TraversalRect reach;
    if (item->IsLine()) {
      const auto* line = static_cast<const LineItem*>(item);
      const int32_t used = line->GetUsedWidth() - line->GetTrailingWhitespace();
      const int32_t extent = state->line_extent_right - line->GetInlinePosition();
      reach.right = ClampRight(int64_t{line->GetX()} + std::max(used, extent) + end);
      RaiseExtents(reach);
    } else if (item->IsBlockBox()) {
      auto* block = static_cast<BlockItem*>(item);
      reach.right = ClampRight(int64_t{block->GetX()} + block->GetItemWidth() + end);
      RaiseExtents(reach);
    }
  }
  ShrinkToFitContent::PlaceChild(context, positive, negative, clearance, quirk, overflow);
}

bool ScrollableContent::AddChildBottom(CascadeNode* child, int32_t bottom,
                                       const TraversalRect* overflow, bool is_float) noexcept {
  ContentBoxSide* side = Side();
  // A positioned box reports without a child node; its reach comes in as
  // overflow when this box holds it.
  if (child && !(is_float && side && !side->IsFloatRoot())) {
    // While the box measures itself, a right float stands against the
    // room's edge; at the width the box takes it stands against the box's
    // own, and the measure counts its width already. Its reach across
    // the room would show a horizontal bar the box at its width has not.
    // Only past the room does it reach past the box.
    if (overflow) {
      TraversalRect reach = *overflow;
      const bool measuring = (auto_word_ & AUTO_WIDTH) && !(auto_word_ & MEASURED);
      const int32_t room = static_cast<int32_t>(auto_word_ & AVAILABLE_MASK);
      if (is_float && measuring && reach.right <= room) {
        LayoutCascade* cascade = LayoutCascade::Current();
        const ComputedStyle* float_style = cascade ? cascade->GetStyle(child) : nullptr;
        if (float_style && float_style->cssFloat == CSS_KW_RIGHT) reach.right = 0;
      }
      RaiseExtents(reach);
    }
    TraversalRect edge;
    edge.bottom = bottom;
    RaiseExtents(edge);
  }
  return ShrinkToFitContent::AddChildBottom(child, bottom, overflow, is_float);
}

void ScrollableContent::AddOverflow(const TraversalRect& rect) noexcept {
  RaiseExtents(rect);
  ShrinkToFitContent::AddOverflow(rect);
}

int32_t ScrollableContent::OnLoadProgress(LayoutPageDocument* document) noexcept {
  const int32_t status = ShrinkToFitContent::OnLoadProgress(document);
  ContentBoxSide* side = Side();
  if (side && ((scroll_flags_ & VERTICAL_SHOWN) != 0) != ((scroll_flags_ & VERTICAL_NEEDED) != 0)) {
    side->MarkDirty();
  }
  return status;
}

void ScrollableContent::DetachFromView() noexcept {
  for (ContentScrollbar* bar : {vertical_, horizontal_}) {
    if (bar) (void)bar->BindView(nullptr);
  }
  bound_view_ = nullptr;
}

void ScrollableContent::Traverse(BoxTraversal* traversal, CascadeNode* node) noexcept {
  // Outside a pass the box keeps no record: the walk's node has the style.
  const ComputedStyle* style = Style();
  if (!style) {
    LayoutCascade* cascade = LayoutCascade::Current();
    style = cascade && node ? cascade->GetStyle(node) : nullptr;
  }
  if (!style) return;
  const int32_t bar = (scroll_flags_ & VERTICAL_NEEDED) ? VerticalWidth() : 0;
  const int32_t port_width = GetWidth() - BorderLeft(style) - BorderRight(style) - bar;
  const int32_t port_height = GetHeight() - BorderTop(style) - BorderBottom(style) -
                              ((scroll_flags_ & HORIZONTAL_SHOWN) ? HorizontalHeight() : 0);
  const int32_t offset = VerticalBarOnLeft() ? bar : 0;
  TraversalScratch scratch;
  if (!traversal->EnterScrollArea(style, this, port_width, port_height, &scratch)) return;
  const int32_t dx = offset - (horizontal_ ? horizontal_->GetValue() : 0);
  const int32_t dy = -(vertical_ ? vertical_->GetValue() : 0);
  traversal->Translate(dx, dy);
  ShrinkToFitContent::Traverse(traversal, node);
  traversal->Translate(-dx, -dy);
  traversal->LeaveScrollArea(&scratch);
}

void ScrollableContent::PaintScrollbars(void* view) noexcept {
  ContentBoxSide* side = Side();
  const ComputedStyle* style = Style();
  if (!side || !style) return;
  int32_t x = 0;
  int32_t y = 0;
  side->GetViewPosition(&x, &y);
  document_x_ = static_cast<int16_t>(std::clamp(x, INT16_MIN + 0, INT16_MAX + 0));
  document_y_ = static_cast<int16_t>(std::clamp(y, INT16_MIN + 0, INT16_MAX + 0));
  void* previous = nullptr;
  for (ContentScrollbar* bar : {vertical_, horizontal_}) {
    if (bar) previous = bar->BindView(view);
  }
  const bool vertical = vertical_ && (scroll_flags_ & VERTICAL_NEEDED);
  const bool horizontal = horizontal_ && (scroll_flags_ & HORIZONTAL_SHOWN);
  const int32_t thickness = VerticalWidth();
  const bool left = VerticalBarOnLeft();
  const int32_t inner_left = x + BorderLeft(style);
  const int32_t inner_top = y + BorderTop(style);
  const int32_t inner_width = GetWidth() - BorderLeft(style) - BorderRight(style);
  const int32_t inner_height = GetHeight() - BorderTop(style) - BorderBottom(style);
  if (vertical) {
    const int32_t bar_x = left ? inner_left : inner_left + inner_width - thickness;
    vertical_->Place(bar_x, inner_top, thickness, inner_height - (horizontal ? thickness : 0));
    vertical_->Paint();
  }
  if (horizontal) {
    const int32_t bar_x = inner_left + (vertical && left ? thickness : 0);
    horizontal_->Place(bar_x, inner_top + inner_height - thickness,
                       inner_width - (vertical ? thickness : 0), thickness);
    horizontal_->Paint();
  }
  if (vertical && horizontal) {
    TraversalRect corner;
    corner.left = left ? inner_left : inner_left + inner_width - thickness;
    corner.top = inner_top + inner_height - thickness;
    corner.right = corner.left + thickness;
    corner.bottom = corner.top + thickness;
    side->FillScrollbarCorner(corner);
  }
  if (previous && previous != view) {
    for (ContentScrollbar* bar : {vertical_, horizontal_}) {
      if (bar) (void)bar->BindView(previous);
    }
  }
  bound_view_ = view;
}

bool ScrollableContent::HandleScrollbarPointer(int32_t event, int32_t x, int32_t y) noexcept {
  const ComputedStyle* style = Style();
  if (!style) return false;
  const int32_t thickness = VerticalWidth();
  const bool left = VerticalBarOnLeft();
  const bool vertical = vertical_ && (scroll_flags_ & VERTICAL_NEEDED);
  const bool horizontal = horizontal_ && (scroll_flags_ & HORIZONTAL_SHOWN);
  const int32_t inner_left = document_x_ + BorderLeft(style);
  const int32_t inner_top = document_y_ + BorderTop(style);
  const int32_t inner_width = GetWidth() - BorderLeft(style) - BorderRight(style);
  const int32_t inner_height = GetHeight() - BorderTop(style) - BorderBottom(style);
  auto inside = [&](int32_t bx, int32_t by, int32_t bw, int32_t bh) {
    return x >= bx && x < bx + bw && y >= by && y < by + bh;
  };
  if (vertical) {
    const int32_t bx = left ? inner_left : inner_left + inner_width - thickness;
    const int32_t bh = inner_height - (horizontal ? thickness : 0);
    if (inside(bx, inner_top, thickness, bh)) {
      if (event == WIDGET_POINTER_MOVE) vertical_->Place(bx, inner_top, thickness, bh);
      return vertical_->HandlePointer(event, x - bx, y - inner_top);
    }
  }
  if (horizontal) {
    const int32_t bx = inner_left + (vertical && left ? thickness : 0);
    const int32_t by = inner_top + inner_height - thickness;
    const int32_t bw = inner_width - (vertical ? thickness : 0);
    if (inside(bx, by, bw, thickness)) {
      if (event == WIDGET_POINTER_MOVE) horizontal_->Place(bx, by, bw, thickness);
      return horizontal_->HandlePointer(event, x - bx, y - by);
    }
  }
  return false;
}

bool ScrollableContent::HandleAction(int32_t action, int32_t amount) noexcept {
  ContentScrollbar* vertical = (scroll_flags_ & VERTICAL_NEEDED) ? vertical_ : nullptr;
  ContentScrollbar* horizontal = (scroll_flags_ & HORIZONTAL_SHOWN) ? horizontal_ : nullptr;
  const bool can_scroll =
      (vertical && vertical->CanScroll()) || (horizontal && horizontal->CanScroll());
  if (!can_scroll) return false;
  const ComputedStyle* style = Style();
  const int32_t extras_h = style ? content_extras::Top(style) + content_extras::Bottom(style) : 0;
  const int32_t extras_w = style ? content_extras::Horizontal(style) : 0;
  const int64_t step = int64_t(SCROLL_STEP) * std::max(amount, 1);
  const int64_t page_h = int64_t(GetHeight()) - extras_h - PAGE_OVERLAP;
  const int64_t page_w = int64_t(GetWidth()) - extras_w - PAGE_OVERLAP;
  // Moves: relative (delta) or absolute (to), and whether animated.
  int64_t dx = 0;
  int64_t dy = 0;
  bool set_y = false;
  int64_t to_y = 0;
  bool animated = true;
  switch (action) {
    case INPUT_ACTION_PAN_DOCUMENT:
      dx = amount;
      break;
    case INPUT_ACTION_PAN_DOCUMENT_VERTICAL:
      dy = amount;
      break;
    case ACTION_SCROLL:
      dy = std::max(amount, 1);
      break;
    case INPUT_ACTION_SCROLL_LEFT:
      dx = -step;
      break;
    case INPUT_ACTION_SCROLL_RIGHT:
      dx = step;
      break;
    case INPUT_ACTION_SCROLL_UP:
      dy = -step;
      break;
    case INPUT_ACTION_SCROLL_DOWN:
      dy = step;
      break;
    case ACTION_GO_TO_START:
      set_y = true;
      to_y = 0;
      animated = false;
      break;
    case ACTION_GO_TO_END:
      set_y = true;
      to_y = content_height_;
      animated = false;
      break;
    case ACTION_PAGE_UP:
      dy = -page_h;
      break;
    case ACTION_PAGE_DOWN:
      dy = page_h;
      break;
    case ACTION_PAGE_LEFT:
      dx = -page_w;
      break;
    case ACTION_PAGE_RIGHT:
      dx = page_w;
      break;
    default:
      return false;
  }
  auto fit = [](int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
  };
  bool changed = false;
  if (vertical && (set_y || dy != 0)) {
    const int64_t target = set_y ? to_y : int64_t(vertical->GetValue()) + dy;
    changed |= vertical->SetValue(fit(target), animated);
  }
  if (horizontal && dx != 0) {
    changed |= horizontal->SetValue(fit(int64_t(horizontal->GetValue()) + dx), animated);
  }
  return changed;
}

bool ScrollableContent::GetScrollArea(InputRect* rect) noexcept {
  if (!(scroll_flags_ & (VERTICAL_NEEDED | HORIZONTAL_SHOWN))) return false;
  ContentBoxSide* side = Side();
  int32_t x = document_x_;
  int32_t y = document_y_;
  if (side) side->GetViewPosition(&x, &y);
  rect->x = x;
  rect->y = y;
  rect->width = GetWidth() - ((scroll_flags_ & VERTICAL_NEEDED) ? VerticalWidth() : 0);
  rect->height = GetHeight() - ((scroll_flags_ & HORIZONTAL_SHOWN) ? HorizontalHeight() : 0);
  return true;
}

void ScrollableContent::OnBarChanged(ContentScrollbar* bar, bool from_user) noexcept {
  ContentBoxSide* side = Side();
  if (!side) return;
  MarkupNode* element = side->GetElement();
  if (bar == horizontal_) StoreScrollPosition(element, ATTR_PRIVATE_SCROLL_X, bar->GetValue());
  if (bar == vertical_) StoreScrollPosition(element, ATTR_PRIVATE_SCROLL_Y, bar->GetValue());
  TraversalRect rect;
  rect.left = document_x_;
  rect.top = document_y_;
  rect.right = document_x_ + GetWidth();
  rect.bottom = document_y_ + GetHeight();
  side->Repaint(rect);
  if (from_user) side->SendScrollEvent();
}
