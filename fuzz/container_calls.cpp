// Byte-coded call sequences of the box layer into a container of random
// width and mode: words, spaces, tabs, inline boxes, forced breaks, block
// children with margins and clearance beside a table of float bands, and
// bidi embeddings, with widths up to +-40000. After the element's end: no
// line wider than its field, lines of one run in ascending y, no negative
// height, the reflow state back in its pool and the document budget back
// once the content is gone.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/base/memory/doc_memory_budget.h"
#include "core/base/memory/own.h"
#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/doctree/hooks/layout_context.h"
#include "core/doctree/hooks/layout_node.h"
#include "core/layout/content/container_content.h"
#include "core/layout/content/container_reflow_state.h"
#include "core/layout/content/content_box_side.h"
#include "core/layout/content/layout_item.h"
#include "core/layout/content/page_break_item.h"
#include "core/layout/lines/line_item.h"
#include "core/layout/traversal/box_traversal.h"
#include "core/style/computed/computed_style.h"
#include "core/style/computed/css_keyword_values.h"
#include "fuzz/fuzz_support.h"

namespace {

// Block and Side both start from this style, so the fields they do not set afterwards have known
// values.
void ResetStyle(ComputedStyle* style) {
  style->Reset(nullptr, nullptr, false);
  style->width = ComputedStyle::AUTO_16;
  style->height = ComputedStyle::AUTO_32;
  style->fontSize = 12;
}

// A box whose geometry is plain fields: Side::ReflowChildren writes the sizes and margins, and
// SetPosition stores where the container puts it. A height of zero counts as having no content.
class Block : public BlockItem {
 public:
  Block() { ResetStyle(&style); }
  bool HasContent(bool) const noexcept override { return height != 0; }
  int32_t GetHeight() const noexcept override { return height; }
  int32_t GetY() const noexcept override { return y; }
  int32_t GetX() const noexcept override { return x; }
  const ComputedStyle* GetItemStyle() noexcept override { return &style; }
  void SetPosition(int32_t new_x, int32_t new_y) noexcept override {
    x = new_x;
    y = new_y;
  }
  int32_t GetItemWidth() noexcept override { return width; }
  ComputedStyle style;
  int32_t x = 0, y = 0, width = 0, height = 0;
};

// Models a single float that starts at the top and ends at bottom, enough to make lines and blocks
// narrow, move down or clear.
class Bands : public FloatBands {
 public:
  FloatBand GetBand(int32_t y, int32_t left, int32_t content_width, int32_t width,
                    int32_t) noexcept override {
    // A float of intrusion pixels stands left of every band above bottom.
    if (y < bottom && content_width - intrusion >= width) {
      // With intrusion 30, bottom 60, left 0 and content width 200, a box 100 wide at y 10 gets
      // the band at x 30, 170 wide and 50 high. A box 180 wide does not fit beside the float and
      // gets the full width from y 60.
      return FloatBand{left + intrusion, y, content_width - intrusion, bottom - y};
    }
    return FloatBand{left, y < bottom ? bottom : y, content_width, 0x7FFF};
  }
  int32_t GetClearanceY(int32_t, int32_t y) noexcept override { return y < bottom ? bottom : y; }
  int32_t intrusion = 0;
  int32_t bottom = 0;
};

// Pages of 300 px one after another, at most 40.
class Pages : public LayoutPageList {
 public:
  int32_t GetCurrentPageTop() noexcept override { return current * 300; }
  int32_t GetCurrentPageBottom() noexcept override { return current * 300 + 300; }
  bool CloseCurrentPage(int32_t) noexcept override {
    // Page 39 is the last, and refusing to close it keeps a layout from adding pages without end.
    if (current + 1 >= 40) return false;
    ++current;
    return true;
  }
  bool SetCurrentPageAt(int32_t y) noexcept override {
    // Positions are clamped to the page range: -5 gives page 0, 750 gives page 2 and 20000 gives
    // page 39.
    current = y < 0 ? 0 : y / 300 < 40 ? y / 300 : 39;
    return true;
  }
  int32_t GetCurrentPageNumber() noexcept override { return current + 1; }
  bool KeepsLastPassBreaks() noexcept override { return keeps_last_pass_breaks; }
  int32_t current = 0;
  bool keeps_last_pass_breaks = false;
};

// Plays the element's part for the container. The container asks it for style, width, bands and
// pages, and calls its ReflowChildren, which replays the input as calls back into that container.
class Side : public ContentBoxSide {
 public:
  Side() { ResetStyle(&style); }
  MarkupNode* GetElement() noexcept override { return nullptr; }
  const ComputedStyle* GetStyle() noexcept override { return &style; }
  int32_t ReflowChildren(CascadeNode*, LayoutContext* context, MarkupNode*,
                         int32_t) noexcept override;
  bool IsQuirksMode() noexcept override { return quirks; }
  bool IsTableCell() noexcept override { return cell; }
  int32_t GetBoxWidth() noexcept override { return width; }
  FloatBands* GetFloatBands() noexcept override { return &bands; }
  LayoutPageList* GetPageList() noexcept override { return paged ? &pages : nullptr; }
  void GetStrut(int32_t* line_height, int32_t* ascent, int32_t* descent) noexcept override {
    *line_height = 14;
    *ascent = 10;
    *descent = 3;
  }
  int32_t GetSpaceWidth() noexcept override { return 4; }

  ComputedStyle style;
  ContainerContent* container = nullptr;
  // Points into the fuzz input, three bytes per operation, and is not copied.
  const uint8_t* ops = nullptr;
  size_t count = 0;
  // Owns the boxes that the container receives as raw pointers, so it must live longer than the
  // content. It is not emptied between two layouts, so the limit of 64 covers both together.
  std::vector<std::unique_ptr<Block>> blocks;
  Bands bands;
  Pages pages;
  bool paged = false;
  bool quirks = false;
  bool cell = false;
  int32_t width = 0;
};

// Reads two bytes, high byte first, and centres them on zero: 0x0000 gives -40960, 0x8000 gives 0
// and 0xFFFF gives 40958.
int32_t Value(const uint8_t* p) {
  const int32_t raw = (int32_t(p[0]) << 8 | p[1]) - 32768;
  return raw + raw / 4;  // about +-40000
}

// AddWord takes a pointer to the word's first character, hence named objects. The three are a
// left-to-right letter, a right-to-left letter and a digit, which bidi treats differently.
const char16_t LATIN = u'a';
const char16_t HEBREW = 0x05D0;
const char16_t DIGIT = u'7';

int32_t Side::ReflowChildren(CascadeNode*, LayoutContext* context, MarkupNode*, int32_t) noexcept {
  ContainerContent* c = container;
  // One or two bytes left over at the end are ignored.
  for (size_t i = 0; i + 3 <= count; i += 3) {
    // The top bit of the same byte also serves as a flag in some operations. For example 0x81 is
    // 129, and 129 % 17 = 10, so it is a block child with the clear flag set.
    const uint8_t op = ops[i] % 17;
    const int32_t v = Value(ops + i + 1);
    int32_t status = CONTENT_DONE;
    switch (op) {
      case 0:
      case 1:
      case 2: {
        const char16_t* first = op == 0 ? &LATIN : op == 1 ? &HEBREW : &DIGIT;
        status = c->AddWord(nullptr, context, v, v / 2, ops[i + 1] % 20, ops[i + 2] % 8, 0,
                            ops[i + 1] % 5, ops[i + 2] % 700, 0, 0, first, ops[i] & 0x80, false);
        break;
      }
      case 3:
        // Calls that answer with a bool report failure as false. It becomes LAYOUT_ABORT, which
        // ends the replay below.
        if (!c->AddSpace(context, v % 50, nullptr)) status = LAYOUT_ABORT;
        break;
      case 4:
        status = c->FlushLine(context, ops[i + 1] & 1, ops[i + 2] & 1);
        break;
      case 5:
        status = c->BreakLine(context, nullptr, ops[i + 1] & 1);
        break;
      case 6:
        if (!c->AddInlineBox(nullptr, v, v / 3, 0, ops[i + 1] % 40, ops[i + 2] % 40, 0, 0)) {
          status = LAYOUT_ABORT;
        }
        break;
      case 7:
        if (!c->AddSpace(context, c->NextTabStop(), nullptr)) status = LAYOUT_ABORT;
        break;
      case 8:
        if (!c->PushDirection(context, ops[i + 1] & 1, ops[i + 2] & 1)) status = LAYOUT_ABORT;
        break;
      case 9:
        if (!c->PopDirection(context)) status = LAYOUT_ABORT;
        break;
      case 10: {
        // This leaves the switch only. The status is still CONTENT_DONE, so at the limit the
        // operation is skipped and the replay goes on.
        if (blocks.size() >= 64) break;
        blocks.push_back(std::make_unique<Block>());
        Block* block = blocks.back().get();
        block->height = ops[i + 1] % 64;
        block->width = (ops[i + 2] * 7) % 400;
        // The remainder keeps the sign of v, so margins run from -299 to 299. For v = -1000 the
        // top margin is -100 and the bottom one -142.
        block->style.marginTop = static_cast<int16_t>(v % 300);
        block->style.marginBottom = static_cast<int16_t>((v / 7) % 300);
        if (ops[i] & 0x80) block->style.clear = CSS_KW_BOTH;
        status = c->BeginBlockChild(context, nullptr, block);
        // A status other than done skips the placement and goes to the checks after the switch.
        if (status != CONTENT_DONE) break;
        const int32_t top = block->style.marginTop;
        // Positive and negative margins travel as two separate amounts, both non-negative: a top
        // margin of -100 is passed as 0 and 100.
        c->MergeChildTopMargin(context, top > 0 ? top : 0, top < 0 ? -top : 0, 0, 0, false);
        status = c->PlaceBlockHorizontally(context, nullptr, block);
        if (status != CONTENT_DONE) break;
        const int32_t bottom = block->style.marginBottom;
        c->PlaceChild(context, bottom > 0 ? bottom : 0, bottom < 0 ? -bottom : 0, 0, 0, nullptr);
        break;
      }
      case 11:
        c->AddUnbreakableWidth(nullptr, v, ops[i + 1] & 1);
        break;
      case 12: {
        if (blocks.size() >= 64) break;
        blocks.push_back(std::make_unique<Block>());
        Block* block = blocks.back().get();
        block->height = ops[i + 1] % 90;
        // Negative widths down to -499 are possible here, unlike for block children.
        block->width = v % 500;
        block->style.cssFloat = (ops[i] & 0x80) ? CSS_KW_RIGHT : CSS_KW_LEFT;
        block->style.marginLeft = static_cast<int16_t>(ops[i + 2] % 20);
        block->style.marginTop = static_cast<int16_t>(ops[i + 2] % 13);
        if (ops[i + 2] & 0x80) block->style.clear = CSS_KW_BOTH;
        status = c->BeginFloat(context, nullptr, block);
        if (status == CONTENT_DONE) c->PlaceFloat(context, nullptr, block);
        break;
      }
      case 13: {
        static const int16_t CLEAR[] = {CSS_KW_NONE, CSS_KW_LEFT, CSS_KW_RIGHT, CSS_KW_BOTH};
        status = c->AddClearance(context, nullptr, CLEAR[ops[i + 1] & 3], v % 200);
        break;
      }
      case 14: {
        if (blocks.size() >= 64) break;
        blocks.push_back(std::make_unique<Block>());
        status = c->PlaceOutOfFlowBox(context, blocks.back().get());
        break;
      }
      case 15: {
        static const int16_t KEYWORD[] = {CSS_KW_ALWAYS, CSS_KW_LEFT, CSS_KW_RIGHT, CSS_KW_AUTO};
        if (!c->InsertKeywordBreaks(context, KEYWORD[ops[i + 1] & 3])) status = LAYOUT_ABORT;
        break;
      }
      case 16: {
        // The range is one page high and starts at one of the first eight page tops, 0 to 2100,
        // whatever page the list currently stands on.
        const int32_t top = (ops[i + 2] % 8) * 300;
        const int32_t answer =
            c->PagedLayout(context, ops[i + 1] & 3, (ops[i + 1] >> 2) % 3, top, top + 300);
        fuzz::Check(answer >= 0 && answer <= 3);
        break;
      }
    }
    // A restart goes on with the next operation and does not repeat this one. Any other status but
    // done goes back to the container at once.
    if (status == LAYOUT_RESTART) continue;
    if (status != CONTENT_DONE) return status;
  }
  return CONTENT_DONE;
}

// Adds up the translations made during a traversal. Run checks that both sums return to zero,
// which means each shift was undone.
class Walk : public BoxTraversal {
 public:
  Walk() : BoxTraversal(nullptr) { state = TRAVERSAL_SECOND_PASS; }
  int32_t GetTranslationX() noexcept override { return x; }
  int32_t GetTranslationY() noexcept override { return y; }
  void Translate(int32_t dx, int32_t dy) noexcept override {
    x += dx;
    y += dy;
  }
  int32_t x = 0, y = 0;
};

void Run(const uint8_t* data, size_t size) {
  // The pool is made once and kept for the life of the process, so its count can differ from one
  // input to the next. That is why Run compares with a starting count and not with zero.
  static ContainerReflowPool* pool = [] {
    ContainerReflowPool* made = new ContainerReflowPool();
    made->Init();
    return made;
  }();
  const uint32_t held_before = pool->Pool().Count();
  const int32_t used_before = DocMemoryBudget::Current()->Used();

  auto side = std::make_unique<Side>();
  // Gives widths from -100 up, so negative and very narrow containers are covered: byte 0 gives
  // -100 and byte 40 gives 1480 % 1200 - 100 = 180.
  side->width = (data[0] * 37) % 1200 - 100;
  side->quirks = data[1] & 1;
  side->cell = data[1] & 2;
  side->style.direction = (data[1] & 4) ? CSS_KW_RTL : CSS_KW_LTR;
  static const int16_t ALIGN[] = {CSS_KW_LEFT, CSS_KW_RIGHT, CSS_KW_CENTER, CSS_KW_JUSTIFY};
  side->style.textAlign = ALIGN[(data[1] >> 3) & 3];
  side->style.paddingTop = static_cast<int16_t>(data[2] % 9);
  // The byte is taken as signed, so 0xF0 is an indent of -16. The same byte also sets the float's
  // bottom and the paging choices below.
  side->style.textIndent = static_cast<int16_t>(int8_t(data[3]));
  if (data[1] & 0x80) side->style.pseudoFlags = ComputedStyle::PSEUDO_FIRST_LINE;
  side->bands.intrusion = data[2] % 120;
  side->bands.bottom = data[3] * 3;
  side->ops = data + 4;
  // Cannot wrap, because the entry point turns away inputs shorter than the four setting bytes.
  side->count = size - 4;

  Own<ContainerContent> content = MakeOwn<ContainerContent>();
  if (!content) return;
  content->SetBoxSide(side.get());
  side->container = content.get();
  LayoutContext context(nullptr);
  // Two bits give 0 to 3, and the remainder folds 3 back to 0, leaving modes 0 to 2.
  context.bidi_mode = ((data[1] >> 5) & 3) % 3;
  context.paged_medium = (data[2] & 0x80) ? PAGED_PAGINATE : PAGED_NONE;
  // The page list depends on a different byte than paged_medium, so a paged layout without a page
  // list is also tried.
  side->paged = (data[3] & 1) != 0;

  int32_t status = content->LayoutChildren(nullptr, &context, nullptr, CONTENT_FROM_START);
  if (status == CONTENT_DONE) status = content->FinishLayout(&context);
  // Runs after a failed or aborted layout as well, since the check below expects the reflow state
  // to be gone in either case.
  content->ClearLayoutState();
  // The same pages laid out again keep the breaks that still match.
  if (side->paged && (data[3] & 2)) {
    // The first layout may have moved to a later page, so the second has to start again from the
    // first one.
    side->pages.current = 0;
    // As the pass after one that paged on past breaks before placed items.
    side->pages.keeps_last_pass_breaks = (data[3] & 4) != 0;
    context.paged_medium = PAGED_REPAGINATE;
    status = content->LayoutChildren(nullptr, &context, nullptr, CONTENT_FROM_START);
    if (status == CONTENT_DONE) status = content->FinishLayout(&context);
    content->ClearLayoutState();
  }
  fuzz::Check(content->GetReflowState() == nullptr);
  fuzz::Check(pool->Pool().Count() >= held_before);

  const LayoutItem* previous = nullptr;
  for (ListItem* i = content->Items().First(); i; i = i->Next()) {
    const LayoutItem* item = static_cast<LayoutItem*>(i);
    fuzz::Check(item->GetHeight() >= 0);
    if (item->IsVerticalSpace()) fuzz::Check(item->GetY() >= 0);
    if (item->IsLine()) {
      const LineItem* line = static_cast<const LineItem*>(item);
      fuzz::Check(line->GetUsedWidth() >= 0 && line->GetUsedWidth() <= LINE_MAX_WIDTH);
      fuzz::Check(line->GetWidth() >= 0 && line->GetWidth() <= LINE_MAX_WIDTH);
      // Only neighbouring lines are compared. Any other item between two lines starts a new run,
      // and equal positions are allowed.
      if (previous && previous->IsLine()) fuzz::Check(line->GetY() >= previous->GetY());
    }
    previous = item;
  }
  fuzz::Check(content->GetHeight() >= 0);
  Walk walk;
  content->Traverse(&walk, nullptr);
  fuzz::Check(walk.x == 0 && walk.y == 0);
  // The content goes first because it holds pointers to the side and its blocks. Both must be gone
  // before the budget is compared with its starting value.
  content.reset();
  side.reset();
  fuzz::Check(DocMemoryBudget::Current()->Used() == used_before);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  fuzz::Check(Core::Create().IsOk());
  // The modules are initialised inside a recovery frame, so an error raised there comes back as a
  // status that can be checked.
  fuzz::Check(RecoveryFrame::Run([] { g_core.InitModules(CoreStartupInfo()); }).IsOk());
  Run(data, size);
  // Run has already released its content and side by now. Modules and core are then taken down in
  // the reverse order of their creation, so the next input starts with a new core.
  g_core.DestroyModules();
  Core::Delete();
  return 0;
}
