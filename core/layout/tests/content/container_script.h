// A scripted box side for container tests: its child walk replays a list of
// container calls as the box layer makes them (words, spaces, breaks,
// inline boxes, block children with their margins), its queries answer from
// fields, and it records what the container hands back. Floats answer bands
// from a table; a recording traversal logs the lines' visits.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/base/memory/core_alloc.h"
#include "core/doctree/hooks/layout_context.h"
#include "core/doctree/hooks/layout_node.h"
#include "core/layout/content/container_content.h"
#include "core/layout/content/container_reflow_state.h"
#include "core/layout/content/content_box_side.h"
#include "core/layout/content/content_widgets.h"
#include "core/layout/content/layout_item.h"
#include "core/layout/content/page_break_item.h"
#include "core/layout/lines/line_item.h"
#include "core/layout/traversal/box_traversal.h"
#include "core/style/computed/computed_style.h"
#include "core/style/computed/css_keyword_values.h"

namespace layout_test {

// Runs a container layout with the 1st, 2nd ... allocation failing until a
// run completes: each failed run stops (LAYOUT_ABORT or CONTENT_STOP) and,
// its layout state cleared, leaves only whole, linked items; the complete
// run is done. setup() makes fresh state with allocation working, run()
// lays out and answers the status, content() is the container it laid
// out. Answers the failed runs.
template <typename Setup, typename RunLayout, typename Content>
uint64_t SweepContainerLayout(Setup setup, RunLayout run, Content content,
                              uint64_t max_runs = 300) {
  uint64_t failures = 0;
  for (uint64_t nth = 1; nth < max_runs; ++nth) {
    setup();
    CoreAllocator::FailNthAllocation(nth);
    const int32_t status = run();
    const bool hit = CoreAllocator::InjectedFailureHit();
    CoreAllocator::FailNthAllocation(0);
    if (!hit) {
      EXPECT_EQ(status, CONTENT_DONE);
      break;
    }
    ++failures;
    EXPECT_TRUE(status == LAYOUT_ABORT || status == CONTENT_STOP) << nth << ": " << status;
    ContainerContent* container = content();
    container->ClearLayoutState();
    for (ListItem* i = container->Items().First(); i; i = i->Next()) EXPECT_TRUE(i->IsLinked());
  }
  return failures;
}

// A style with every box value at its initial value and auto sizes.
inline void ResetStyle(ComputedStyle* style) {
  style->Reset(nullptr, nullptr, false);
  style->width = ComputedStyle::AUTO_16;
  style->height = ComputedStyle::AUTO_32;
  style->fontSize = 12;
  style->textAlign = CSS_KW_LEFT;
  style->direction = CSS_KW_LTR;
}

// A block child: a box of a fixed height with its own style.
class BlockItemDouble : public BlockItem {
 public:
  BlockItemDouble() { ResetStyle(&style); }
  bool HasContent(bool) const noexcept override { return height > 0 || has_content; }
  int32_t GetHeight() const noexcept override { return height; }
  int32_t GetY() const noexcept override { return y; }
  int32_t GetX() const noexcept override { return x; }
  const ComputedStyle* GetItemStyle() noexcept override { return &style; }
  void SetPosition(int32_t new_x, int32_t new_y) noexcept override {
    x = new_x;
    y = new_y;
  }
  int32_t GetItemWidth() noexcept override { return width; }
  int32_t GetLastLineBaseline() noexcept override {
    return inner_baseline < 0 ? -1 : y + inner_baseline;
  }
  void MarkMovedByClearance() noexcept override { cleared = true; }
  void SetStaticX(int32_t x_value) noexcept override { static_x = x_value; }
  MarkupNode* GetItemElement() noexcept override { return element; }
  bool AllowsBreakAfter() const noexcept override { return allows_break_after; }
  void SetBreakBefore(bool on) noexcept override { break_before = on; }
  bool HasBreakBefore() const noexcept override { return break_before; }
  int32_t CollapseTopMargin(CascadeNode*, LayoutContext*, MarginAccumulators* margins,
                            bool include_own) noexcept override {
    if (include_own) {
      margins->Fold(style.marginTop,
                    (style.styleFlags & ComputedStyle::STYLE_FLAG_MARGIN_TOP_QUIRK) != 0);
    }
    return CONTENT_STOP;
  }
  int32_t CollapseBottomMargin(CascadeNode*, LayoutContext*, MarginAccumulators* margins,
                               bool include_own) noexcept override {
    if (include_own) {
      margins->Fold(style.marginBottom,
                    (style.styleFlags & ComputedStyle::STYLE_FLAG_MARGIN_BOTTOM_QUIRK) != 0);
    }
    return CONTENT_STOP;
  }

  ComputedStyle style;
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  // The baseline of its own last line, from its top; -1 without lines.
  int32_t inner_baseline = -1;
  int32_t height = 0;
  bool has_content = false;
  bool cleared = false;
  bool allows_break_after = false;
  bool break_before = false;
  int32_t static_x = -1;
  MarkupNode* element = nullptr;
};

// Bands beside floats: rows of [top, bottom) with the band's left and
// width; below the last row the whole content box.
class FloatTable : public FloatBands {
 public:
  struct Row {
    int32_t top;
    int32_t bottom;
    int32_t x;
    int32_t width;
  };
  FloatBand GetBand(int32_t y, int32_t left, int32_t content_width, int32_t width,
                    int32_t /*height*/) noexcept override {
    for (const Row& row : rows) {
      if (y >= row.bottom) continue;
      if (y < row.top) break;
      if (row.width >= width) return FloatBand{row.x, y, row.width, row.bottom - y};
      y = row.bottom;
    }
    return FloatBand{left, y, content_width, 0x7FFF};
  }
  int32_t GetClearanceY(int32_t /*clear*/, int32_t y) noexcept override {
    return clear_y > y ? clear_y : y;
  }
  std::vector<Row> rows;
  int32_t clear_y = 0;
};

// A float manager: the floats registered so far, left or right, and the
// bands their margin boxes leave.
class PlacedFloats : public FloatBands {
 public:
  struct Placed {
    bool left;
    int32_t x, y, width, height;
  };
  // Room made up front: registering never allocates inside a layout whose
  // allocations are made to fail.
  PlacedFloats() {
    items.reserve(16);
    placed.reserve(16);
  }
  FloatBand GetBand(int32_t y, int32_t left, int32_t content_width, int32_t width,
                    int32_t /*height*/) noexcept override {
    for (int guard = 0; guard < 1000; ++guard) {
      int32_t from = left;
      int32_t to = left + content_width;
      int32_t next = INT32_MAX;
      for (const Placed& f : placed) {
        if (y < f.y || y >= f.y + f.height) continue;
        if (f.left) {
          from = std::max(from, f.x + f.width);
        } else {
          to = std::min(to, f.x);
        }
        next = std::min(next, f.y + f.height);
      }
      if (to - from >= width || next == INT32_MAX) {
        return FloatBand{from, y, std::max(0, to - from), next == INT32_MAX ? 0x7FFF : next - y};
      }
      y = next;
    }
    return FloatBand{left, y, content_width, 0x7FFF};
  }
  int32_t GetClearanceY(int32_t clear, int32_t y) noexcept override {
    for (const Placed& f : placed) {
      const bool hit = clear == CSS_KW_BOTH || (clear == CSS_KW_LEFT) == f.left;
      if (hit) y = std::max(y, f.y + f.height);
    }
    return y;
  }
  int32_t GetLowestFloatTop() noexcept override { return placed.empty() ? 0 : placed.back().y; }
  void RegisterFloat(BlockItem* item) noexcept override {
    const ComputedStyle* s = item->GetItemStyle();
    Placed f{s->cssFloat != CSS_KW_RIGHT, item->GetX() - s->marginLeft, item->GetY() - s->marginTop,
             item->GetItemWidth() + s->marginLeft + s->marginRight,
             item->GetHeight() + s->marginTop + s->marginBottom};
    for (size_t i = 0; i < items.size(); ++i) {
      if (items[i] == item) {
        placed[i] = f;
        return;
      }
    }
    items.push_back(item);
    placed.push_back(f);
  }
  std::vector<BlockItem*> items;
  std::vector<Placed> placed;
};

// One call of the box layer into its container.
struct Call {
  enum Op {
    WORD,         // a: width, b: ascent, c: descent
    RTL_WORD,     // a word that starts with a Hebrew letter
    NUMBER_WORD,  // a word that starts with a digit
    SPACE,        // a: width
    TAB,          // a tab: a space of the next tab stop
    FLUSH,        // a break opportunity
    BREAK,        // a forced break
    WORD_AT,      // a word of element a (index into the side's line elements), width b
    BOX,          // an inline box: a width
    BLOCK,        // a block child: index into the side's blocks
    PUSH_RTL,     // an embedding
    POP,
    FLOAT,        // a float: index into the side's blocks (BeginFloat, PlaceFloat)
    CLEAR,        // a br: a the clear keyword, b the extra space
    OUT_OF_FLOW,  // an absolutely positioned child: index into the side's blocks
    PAGE_BREAK,   // the breaks of a page-break keyword a
  };
  Op op;
  int32_t a = 0;
  int32_t b = 10;
  int32_t c = 2;
  // WORD_AT: 0 a Latin, 1 a Hebrew, 2 a digit first character.
  int32_t d = 0;
};

class ScriptedBoxSide : public ContentBoxSide {
 public:
  // The records have room for what they keep, so recording never
  // allocates inside a layout whose allocations are made to fail.
  ScriptedBoxSide() {
    ResetStyle(&style);
    for (std::vector<int32_t>* record : {&widths, &bottom_margin, &top_margin, &percentage}) {
      record->reserve(3);
    }
    repaints.reserve(16);
  }

  MarkupNode* GetElement() noexcept override { return element; }
  const ComputedStyle* GetStyle() noexcept override { return &style; }
  // From start, the replay begins at the first word of that element.
  int32_t ReflowChildren(CascadeNode*, LayoutContext* context, MarkupNode* start,
                         int32_t) noexcept override {
    ++walks;
    bool started = start == nullptr;
    for (const Call& call : script) {
      if (!started) {
        started =
            call.op == Call::WORD_AT && line_elements.at(static_cast<size_t>(call.a)) == start;
        if (!started) continue;
      }
      const int32_t status = Replay(call, context);
      if (status != CONTENT_DONE) return status;
    }
    return CONTENT_DONE;
  }
  int32_t Replay(const Call& call, LayoutContext* context) {
    ContainerContent* c = container;
    static const char16_t kLatin = u'a';
    static const char16_t kHebrew = u'\u05D0';
    static const char16_t kDigit = u'1';
    switch (call.op) {
      case Call::WORD:
        return c->AddWord(word_element, context, call.a, call.a, call.b, call.c, 0, 0, 0, 0, 0,
                          &kLatin, false, false);
      case Call::RTL_WORD:
        return c->AddWord(word_element, context, call.a, call.a, call.b, call.c, 0, 0, 0, 0, 0,
                          &kHebrew, false, false);
      case Call::NUMBER_WORD:
        return c->AddWord(word_element, context, call.a, call.a, call.b, call.c, 0, 0, 0, 0, 0,
                          &kDigit, false, false);
      case Call::WORD_AT:
        return c->AddWord(line_elements.at(static_cast<size_t>(call.a)), context, call.b, call.b,
                          10, 2, 0, 0, 0, 0, 0,
                          call.d == 1   ? &kHebrew
                          : call.d == 2 ? &kDigit
                                        : &kLatin,
                          false, false);
      case Call::SPACE:
        return c->AddSpace(context, call.a, word_element) ? CONTENT_DONE : LAYOUT_ABORT;
      case Call::TAB:
        return c->AddSpace(context, c->NextTabStop(), word_element) ? CONTENT_DONE : LAYOUT_ABORT;
      case Call::FLUSH:
        return c->FlushLine(context, false, false);
      case Call::BREAK:
        return c->BreakLine(context, word_element, true);
      case Call::BOX:
        return c->AddInlineBox(word_element, call.a, call.a, 0, 0, 0, 0, 0) ? CONTENT_DONE
                                                                            : LAYOUT_ABORT;
      case Call::PUSH_RTL:
        return c->PushDirection(context, true, false) ? CONTENT_DONE : LAYOUT_ABORT;
      case Call::POP:
        return c->PopDirection(context) ? CONTENT_DONE : LAYOUT_ABORT;
      case Call::FLOAT: {
        BlockItemDouble* box = blocks.at(static_cast<size_t>(call.a));
        const int32_t status = c->BeginFloat(context, nullptr, box);
        if (status != CONTENT_DONE) return status;
        c->PlaceFloat(context, nullptr, box);
        return CONTENT_DONE;
      }
      case Call::CLEAR:
        return c->AddClearance(context, word_element, call.a, call.b);
      case Call::PAGE_BREAK:
        return c->InsertKeywordBreaks(context, call.a) ? CONTENT_DONE : LAYOUT_ABORT;
      case Call::OUT_OF_FLOW:
        return c->PlaceOutOfFlowBox(context, blocks.at(static_cast<size_t>(call.a)));
      case Call::BLOCK: {
        BlockItemDouble* child = blocks.at(static_cast<size_t>(call.a));
        int32_t status = c->BeginBlockChild(context, nullptr, child);
        if (status != CONTENT_DONE) return status;
        MarginAccumulators top;
        (void)child->CollapseTopMargin(nullptr, context, &top, true);
        c->MergeChildTopMargin(context, top.positive, top.negative, top.kept, top.quirk, false);
        status = c->PlaceBlockHorizontally(context, nullptr, child);
        if (status != CONTENT_DONE) return status;
        MarginAccumulators bottom;
        (void)child->CollapseBottomMargin(nullptr, context, &bottom, true);
        c->PlaceChild(context, bottom.positive, bottom.negative, bottom.kept, bottom.quirk,
                      nullptr);
        return CONTENT_DONE;
      }
    }
    return LAYOUT_ABORT;
  }

  bool IsFloatRoot() noexcept override { return float_root; }
  ContainerContent* GetParentContainer() noexcept override { return parent; }
  int32_t GetViewportWidth() noexcept override { return viewport_width; }
  int32_t GetContainingBlockWidth() noexcept override { return containing_width; }
  bool IsAbsolutelyPositioned() noexcept override { return absolute; }
  bool AdmitsFloats() noexcept override { return admits_floats; }
  bool AllowsFlexibleRoot() noexcept override { return flexible_root; }
  int32_t GetLayoutMode() noexcept override { return layout_mode; }
  void MarkDirty() noexcept override { ++dirty; }
  void RecordForReflow() noexcept override { ++recorded; }
  void WidenBy(int32_t delta) noexcept override { widened += delta; }
  bool IsCoveredBy(BoxTraversal*) noexcept override { return covered; }
  ContentWidgetFactory* GetWidgetFactory() noexcept override { return factory; }
  void GetViewPosition(int32_t* x, int32_t* y) noexcept override {
    *x = view_x;
    *y = view_y;
  }
  InputTarget* GetViewInputTarget() noexcept override { return view_input; }
  MarqueeProgress* GetMarqueeProgress() noexcept override { return &marquee; }
  LayoutPageList* GetPageList() noexcept override { return pages; }
  void TranslateView(int32_t dx, int32_t dy) noexcept override {
    view_dx += dx;
    view_dy += dy;
  }
  void RecordScrollbarSizes(int32_t horizontal, int32_t vertical) noexcept override {
    bar_sizes = {horizontal, vertical};
  }
  void SendScrollEvent() noexcept override { ++scroll_events; }
  void Repaint(const TraversalRect& rect) noexcept override { repaints.push_back(rect); }
  bool IsQuirksMode() noexcept override { return quirks; }
  bool MarginCollapses() noexcept override { return true; }
  bool IsTableCell() noexcept override { return table_cell; }
  bool IsFloatingOrPositioned() noexcept override { return floating; }
  bool TracksAbsolutePositions() noexcept override { return tracks_absolute; }
  bool SitsOnLine() noexcept override { return sits_on_line; }
  int32_t GetBoxWidth() noexcept override { return box_width; }
  int32_t GetCellFixedWidth() noexcept override { return cell_fixed_width; }
  bool CellHasNowrap() noexcept override { return cell_nowrap; }
  FloatBands* GetFloatBands() noexcept override { return floats; }
  bool GetHeightAncestor(int32_t index, HeightAncestor* ancestor) noexcept override {
    if (index < 0 || index >= static_cast<int32_t>(ancestors.size())) return false;
    *ancestor = ancestors[static_cast<size_t>(index)];
    return true;
  }
  void GetStrut(int32_t* line_height, int32_t* ascent, int32_t* descent) noexcept override {
    *line_height = strut_height;
    *ascent = strut_ascent;
    *descent = strut_descent;
  }
  int32_t GetSpaceWidth() noexcept override { return space_width; }
  void ResizeBy(int32_t delta) noexcept override { resized += delta; }
  void ReceiveWidths(LayoutContext*, int32_t flags, int32_t narrow, int32_t minimum,
                     int32_t maximum, int32_t) noexcept override {
    widths_flags = flags;
    widths = {narrow, minimum, maximum};
  }
  void ReceivePendingMargin(int32_t positive, int32_t negative, int32_t kept,
                            int32_t quirk) noexcept override {
    bottom_margin = {positive, negative, kept};
    bottom_quirk = quirk;
  }
  void ReceivePercentageMinimum(int32_t fixed, int32_t width, int32_t percent) noexcept override {
    percentage = {fixed, width, percent};
  }
  void ReceiveTopMargin(int32_t positive, int32_t negative, int32_t kept,
                        int32_t quirk) noexcept override {
    top_margin = {positive, negative, kept};
    top_quirk = quirk;
  }
  MarkupNode* NextLineElement(MarkupNode* e) noexcept override {
    for (size_t i = 0; i + 1 < line_elements.size(); ++i) {
      if (line_elements[i] == e) return line_elements[i + 1];
    }
    return nullptr;
  }
  // A visit in a direction run stands for the run's words alone: it ends
  // the run's visit, and a run read right to left is marked.
  bool VisitLineElement(BoxTraversal* traversal, CascadeNode*, LineItem* line, MarkupNode* e,
                        LineJustification* justification,
                        const LineWindow* window) noexcept override {
    size_t index = 0;
    while (index < line_elements.size() && line_elements[index] != e) ++index;
    std::string entry =
        "e" + std::to_string(index) + "@" + std::to_string(traversal->GetTranslationX());
    if (window && window->mirrored) entry += " rtl";
    if (justification->active) {
      for (int32_t i = 0; i < line->GetOpportunities(); ++i) {
        entry += " j" + std::to_string(JustificationOffset(justification->free_space,
                                                           justification->next_index++,
                                                           justification->opportunities));
      }
    }
    visits.push_back(entry);
    return window == nullptr;
  }

  ContainerContent* container = nullptr;
  ContainerContent* parent = nullptr;
  ContentWidgetFactory* factory = nullptr;
  InputTarget* view_input = nullptr;
  int32_t viewport_width = 0;
  int32_t containing_width = 0;
  bool absolute = false;
  bool admits_floats = true;
  bool flexible_root = false;
  bool covered = false;
  int32_t layout_mode = 0;
  int32_t dirty = 0;
  int32_t recorded = 0;
  int32_t widened = 0;
  int32_t view_x = 0;
  int32_t view_y = 0;
  int32_t scroll_events = 0;
  std::vector<TraversalRect> repaints;
  std::vector<int32_t> bar_sizes;
  LayoutPageList* pages = nullptr;
  int32_t view_dx = 0;
  int32_t view_dy = 0;
  MarqueeProgress marquee;
  ComputedStyle style;
  MarkupNode* element = nullptr;
  MarkupNode* word_element = nullptr;
  std::vector<Call> script;
  std::vector<BlockItemDouble*> blocks;
  std::vector<HeightAncestor> ancestors;
  std::vector<MarkupNode*> line_elements;
  FloatBands* floats = nullptr;
  bool float_root = false;
  bool quirks = false;
  bool table_cell = false;
  bool floating = false;
  bool tracks_absolute = false;
  bool sits_on_line = false;
  int32_t cell_fixed_width = -1;
  bool cell_nowrap = false;
  int32_t box_width = 200;
  int32_t strut_height = 0;
  int32_t strut_ascent = 0;
  int32_t strut_descent = 0;
  int32_t space_width = 4;
  int32_t resized = 0;
  int32_t widths_flags = -1;
  std::vector<int32_t> widths;
  std::vector<int32_t> bottom_margin;
  std::vector<int32_t> top_margin;
  // The default margins of a quirks document, handed up apart.
  int32_t bottom_quirk = 0;
  int32_t top_quirk = 0;
  std::vector<int32_t> percentage;
  std::vector<std::string> visits;
  int walks = 0;
};

// The container's items as text, one per item: "line x,y w=used/width
// h=height b=baseline" or "block x,y h=height".
inline std::vector<std::string> DescribeItems(ContainerContent* container) {
  std::vector<std::string> out;
  for (ListItem* i = container->Items().First(); i; i = i->Next()) {
    LayoutItem* item = static_cast<LayoutItem*>(i);
    if (item->IsLine()) {
      LineItem* line = static_cast<LineItem*>(item);
      out.push_back("line " + std::to_string(line->GetX()) + "," + std::to_string(line->GetY()) +
                    " w=" + std::to_string(line->GetUsedWidth()) + "/" +
                    std::to_string(line->GetWidth()) +
                    " h=" + std::to_string(line->GetRawHeight()) +
                    " b=" + std::to_string(line->GetBaselineOffset()));
    } else if (item->IsBlockBox()) {
      BlockItemDouble* block = static_cast<BlockItemDouble*>(item);
      out.push_back("block " + std::to_string(block->x) + "," + std::to_string(block->y) +
                    " h=" + std::to_string(block->height));
    } else if (item->IsVerticalSpace()) {
      out.push_back("space " + std::to_string(item->GetY()) +
                    (item->HasBreakBefore() ? " break-before" : ""));
    } else if (item->IsPageBreak()) {
      out.push_back(std::string(item->IsBreakBeforeItem()  ? "break-before-item "
                                : item->IsAutomaticBreak() ? "auto-break "
                                                           : "break ") +
                    std::to_string(item->GetY()));
    } else {
      out.push_back("other");
    }
  }
  return out;
}

// Logs where each line is entered.
class RecordingTraversal : public BoxTraversal {
 public:
  RecordingTraversal() : BoxTraversal(nullptr) { state = TRAVERSAL_SECOND_PASS; }
  int32_t GetTranslationX() noexcept override { return x; }
  int32_t GetTranslationY() noexcept override { return y; }
  void Translate(int32_t dx, int32_t dy) noexcept override {
    x += dx;
    y += dy;
  }
  bool EnterLine(CascadeNode*, LineItem*, MarkupNode*, TraversalScratch*) noexcept override {
    log.push_back("line@" + std::to_string(x) + "," + std::to_string(y));
    return true;
  }
  int32_t x = 0;
  int32_t y = 0;
  std::vector<std::string> log;
};

}  // namespace layout_test
