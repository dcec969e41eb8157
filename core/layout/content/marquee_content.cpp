/*
 * Moves a marquee's content by a position kept in the box side's MarqueeProgress, not in the
 * content itself. Layout subscribes to the tick message and settles the axis; content_length_ is
 * the content's extent along that axis. Step advances the position by the clock and posts one
 * delayed tick, whose handler only repaints the box. Traverse turns the position into a
 * translation around the base class's walk. Movement therefore lasts only as long as Step is
 * called again after a repaint.
 */
#include <algorithm>
#include <climits>

#include "core/base/messages/message_ids.h"
#include "core/base/messages/message_router.h"
#include "core/base/module/core.h"
#include "core/base/time/core_clock.h"
#include "core/doctree/attributes/attr_entry.h"
#include "core/doctree/hooks/layout_context.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/layout/content/container_content.h"
#include "core/layout/content/container_reflow_state.h"
#include "core/layout/content/content_box_side.h"
#include "core/layout/content/content_extras.h"
#include "core/layout/content/content_prefs.h"
#include "core/layout/traversal/box_traversal.h"
#include "core/style/computed/computed_style.h"
#include "core/style/computed/css_keyword_values.h"
#include "core/xml/xml_ns_registry.h"

namespace {

// The cascade's marquee directions.
constexpr int16_t MARQUEE_RIGHT = 129;
constexpr int16_t MARQUEE_UP = 164;
constexpr int16_t MARQUEE_DOWN = 165;
constexpr int32_t DEFAULT_SCROLL_AMOUNT = 6;
// Steps a single paint catches up at most; a clock that jumped far ahead
// restarts the timing from now.
constexpr int32_t MAX_CATCH_UP_STEPS = 1000;

int32_t Border(int16_t width, int16_t style) noexcept {
  return content_extras::Border(width, style);
}

}  // namespace

MarqueeContent::MarqueeContent() noexcept { next_tick_ = CurrentCoreClock()->TickMs(); }

// A posted tick carries this pointer as its parameter, so both the subscription and any
// undelivered tick must go before the object does.
MarqueeContent::~MarqueeContent() {
  if (registered_) {
    MessageRouter* router = g_core.MainRouter();
    RouterUnsubscribeListener(router, this);
    RouterCancelPending(router, MSG_MARQUEE_TICK, reinterpret_cast<MessageParam>(this), 0);
  }
}

int32_t MarqueeContent::Layout(CascadeNode* node, LayoutContext* context) noexcept {
  const int32_t block = BlockContent::Layout(node, context);
  const ComputedStyle* style = Style();
  if (!style) return block;
  // Subscribed once per object. On failure registered_ stays false, so the destructor has nothing
  // to undo and the next layout tries again.
  if (!registered_) {
    if (RouterSubscribe(g_core.MainRouter(), this, MSG_MARQUEE_TICK,
                        reinterpret_cast<MessageParam>(this)) != STATUS_OK) {
      return CONTENT_NO_MEMORY;
    }
    registered_ = true;
  }
  const bool vertical = style->marqueeDir == MARQUEE_UP || style->marqueeDir == MARQUEE_DOWN;
  marquee_flags_ = vertical ? marquee_flags_ | VERTICAL : marquee_flags_ & ~VERTICAL;
  if (vertical) return block;
  // A horizontal marquee is laid out a second time, shrunk to fit, and this result replaces that
  // of the block pass.
  const int32_t result = ShrinkToFitLayout(node, context);
  // PropagateWidths reports nothing for a fixed width, so it is reported here, the same value for
  // all four widths.
  if (style->width > 0) {
    if (ContentBoxSide* side = Side()) {
      side->ReceiveWidths(context, WIDTH_REQUEST_REPORT | WIDTH_REQUEST_SHRINK, style->width,
                          style->width, style->width, style->width);
    }
  }
  return result;
}

bool MarqueeContent::IsShrinkToFit(bool only_when_auto) const noexcept {
  if (IsVertical()) return false;
  return !only_when_auto || (auto_word_ & AUTO_WIDTH) != 0;
}

// Vertical text wraps inside the box: width 200 with 20 of borders and paddings gives lines of
// 180. A horizontal marquee without automatic width uses the content length instead, which may
// exceed the box.
int32_t MarqueeContent::GetLineWidth(const ComputedStyle* style) noexcept {
  if (!style) return 0;
  if (IsVertical()) return std::max(0, GetWidth() - content_extras::Horizontal(style));
  if (auto_word_ & AUTO_WIDTH) return ShrinkToFitContent::GetLineWidth(style);
  return content_length_;
}

void MarqueeContent::AdjustAutoWidth(LayoutContext* /*context*/) noexcept {
  const ContainerReflowState* state = GetReflowState();
  if (!state || IsVertical() || !(auto_word_ & AUTO_WIDTH)) return;
  content_length_ = state->measured_width;
}

// For a vertical marquee the height is the length that scrolls; a horizontal one keeps its
// measured width.
void MarqueeContent::SetContentHeight(LayoutContext* context, const ComputedStyle* style,
                                      int32_t content_height) noexcept {
  if (IsVertical()) content_length_ = content_height;
  ShrinkToFitContent::SetContentHeight(context, style, content_height);
}

void MarqueeContent::PropagateWidths(LayoutContext* context, int32_t flags) noexcept {
  if (IsVertical()) {
    BlockContent::PropagateWidths(context, flags);
    return;
  }
  const ComputedStyle* style = Style();
  ContentBoxSide* side = Side();
  if (!style || !side || style->width > 0) return;
  int16_t narrow = 0;
  int16_t minimum = 0;
  int32_t maximum = 0;
  (void)GetNarrowWidths(0, &narrow, &minimum, &maximum);
  // The maximum is capped at WIDTH_LIMIT before LimitWidth sees it, and the last width never
  // exceeds the box's own.
  side->ReceiveWidths(context, flags, LimitWidth(style, narrow), LimitWidth(style, minimum),
                      LimitWidth(style, std::min(maximum, WIDTH_LIMIT)),
                      std::min(content_length_, GetWidth()));
}

// A missing or negative attribute gives 6. An explicit 0 is kept, and Step then neither moves nor
// posts a tick.
int32_t MarqueeContent::ScrollAmount() const noexcept {
  ContentBoxSide* side = Side();
  MarkupNode* element = side ? side->GetElement() : nullptr;
  if (!element) return DEFAULT_SCROLL_AMOUNT;
  const intptr_t amount = static_cast<intptr_t>(
      element->GetAttribute(HTML_ATTRIBUTE_SCROLLAMOUNT, ATTR_NUMBER, static_cast<uintptr_t>(-1),
                            XML_NS_INDEX_HTML, false));
  if (amount < 0) return DEFAULT_SCROLL_AMOUNT;
  return static_cast<int32_t>(std::min<intptr_t>(amount, INT32_MAX));
}

void MarqueeContent::Step(int32_t document_x, int32_t document_y) noexcept {
  ContentBoxSide* side = Side();
  const ComputedStyle* style = Style();
  MarqueeProgress* progress = side ? side->GetMarqueeProgress() : nullptr;
  if (!style || !progress) return;
  const int32_t amount = ScrollAmount();
  if (amount == 0 || progress->finished) return;
  const double now = CurrentCoreClock()->TickMs();
  // A delay of 0 would never let the clock run ahead of the steps.
  const int32_t delay = std::max<int32_t>(style->marqueeScrollDelay, 1);
  if (progress->stopped) {
    // Keeps the timing at the present, so time spent stopped is not caught up on resuming. A tick
    // is still posted below.
    next_tick_ = now;
  } else {
    const bool vertical = IsVertical();
    int64_t room;
    if (vertical) {
      room = int64_t(GetHeight()) - Border(style->borderBottomWidth, style->borderBottomStyle) -
             Border(style->borderTopWidth, style->borderTopStyle) -
             std::max<int32_t>(style->paddingTop, 0) - std::max<int32_t>(style->paddingBottom, 0);
    } else {
      room = int64_t(GetWidth()) - Border(style->borderRightWidth, style->borderRightStyle) -
             Border(style->borderLeftWidth, style->borderLeftStyle) -
             std::max<int32_t>(style->paddingLeft, 0) - std::max<int32_t>(style->paddingRight, 0);
    }
    // How far the position may run: with an inner extent of 300 and content of 100, alternate gets
    // 200, scroll 400 and slide 300.
    if (style->marqueeStyle == CSS_KW_ALTERNATE) room -= content_length_;
    if (style->marqueeStyle == CSS_KW_SCROLL) room += content_length_;
    const int32_t preference = ContentDisplayPref(CONTENT_PREF_MAX_MARQUEE_LOOPS, 16);
    int32_t steps = 0;
    // Makes up for every delay that has passed. With a delay of 85, next_tick_ at 1000 and now at
    // 1200, it steps for 1000, 1085 and 1170 and leaves next_tick_ at 1255.
    while (now >= next_tick_ && !progress->finished) {
      if (++steps > MAX_CATCH_UP_STEPS) {
        next_tick_ = now + delay;
        break;
      }
      next_tick_ += delay;
      progress->position =
          static_cast<int32_t>(std::min<int64_t>(int64_t(progress->position) + amount, INT32_MAX));
      if (progress->position > room) {
        if (style->marqueeStyle == CSS_KW_SLIDE) {
          // The flip holds the content where it arrived: moving left, the offset ran from the
          // extent down to 0, and reversed with position 0 it is again 0.
          progress->finished = true;
          progress->reverse = !progress->reverse;
        } else if (style->marqueeStyle == CSS_KW_ALTERNATE) {
          progress->reverse = !progress->reverse;
        }
        progress->position = 0;
        ++progress->loops;
      }
      // Whichever limit is reached first ends the movement. A style loop count of 0 or less sets
      // no limit, nor does a negative preference.
      if ((style->marqueeLoop > 0 && progress->loops >= style->marqueeLoop) ||
          (preference >= 0 && progress->loops >= preference)) {
        progress->finished = true;
      }
    }
  }
  // One tick at most is outstanding; the coordinates stay those of the Step that posted it, and
  // HandleMessage repaints there.
  if (progress->finished || IsTickPending()) return;
  marquee_flags_ |= TICK_PENDING;
  document_x_ = document_x;
  document_y_ = document_y;
  if (!RouterPostWithDelay(g_core.MainRouter(), MSG_MARQUEE_TICK,
                           reinterpret_cast<MessageParam>(this), 0, static_cast<uint32_t>(delay))) {
    // Without a posted tick no message would clear the mark, and later calls to Step could never
    // post again.
    marquee_flags_ &= ~TICK_PENDING;
  }
}

void MarqueeContent::HandleMessage(MessageId id, MessageParam first, MessageParam /*second*/) {
  if (id != MSG_MARQUEE_TICK || first != reinterpret_cast<MessageParam>(this)) return;
  // Cleared before the repaint, so a Step that follows from it can post the next tick.
  marquee_flags_ &= ~TICK_PENDING;
  ContentBoxSide* side = Side();
  if (!side) return;
  TraversalRect rect;
  rect.left = document_x_;
  rect.top = document_y_;
  rect.right = document_x_ + GetWidth();
  rect.bottom = document_y_ + GetHeight();
  side->Repaint(rect);
}

void MarqueeContent::Traverse(BoxTraversal* traversal, CascadeNode* node) noexcept {
  ContentBoxSide* side = Side();
  const ComputedStyle* style = Style();
  MarqueeProgress* progress = side ? side->GetMarqueeProgress() : nullptr;
  if (!style || !progress) {
    ShrinkToFitContent::Traverse(traversal, node);
    return;
  }
  MarkupNode* element = side->GetElement();
  const bool goes_on = element && element->Type() == HTML_ELEMENT_MARQUEE;
  // Once finished, other elements are drawn unshifted, while a marquee element keeps its final
  // offset.
  if (progress->finished && !goes_on) {
    ShrinkToFitContent::Traverse(traversal, node);
    return;
  }
  // The visit comes before the offset is computed, so a change it makes to the progress shows in
  // this same walk.
  traversal->VisitMarquee(this, node);
  const bool vertical = IsVertical();
  const bool m = style->marqueeDir == MARQUEE_RIGHT || style->marqueeDir == MARQUEE_DOWN;
  const bool h = m ? progress->reverse : !progress->reverse;
  // h measures the offset back from the far edge; s subtracts the content length. With extent 300
  // and content 100, a left scroll runs from 300 to -100 and a right one from -100 to 300. A left
  // alternate goes from 200 to 0, then back from 0 to 200.
  const bool s = style->marqueeStyle == CSS_KW_ALTERNATE ? h : m;
  int64_t offset = 0;
  if (style->marqueeLoop != 0) {
    const int32_t extent = vertical ? GetHeight() : GetWidth();
    offset = h ? int64_t(extent) - progress->position : progress->position;
    if (s) offset -= content_length_;
  }
  // Half the 32-bit range, so the negated shift that undoes the translation cannot overflow.
  const int32_t shift =
      static_cast<int32_t>(std::clamp<int64_t>(offset, INT32_MIN / 2, INT32_MAX / 2));
  const int32_t dx = vertical ? 0 : shift;
  const int32_t dy = vertical ? shift : 0;
  traversal->Translate(dx, dy);
  ShrinkToFitContent::Traverse(traversal, node);
  traversal->Translate(-dx, -dy);
}
