// The common content operations: what a content answers when it does not
// decide otherwise, the inline content's word, the column record's start,
// and a load's effect on image maps.
#include <gtest/gtest.h>

#include "core/doctree/attributes/attr_entry.h"
#include "core/doctree/names/markup_codes.h"
#include "core/layout/content/content_load_queries.h"
#include "core/layout/content/inline_content.h"
#include "core/layout/content/replaced_content.h"
#include "core/layout/table/table_column.h"
#include "core/layout/tests/content/container_script.h"
#include "core/layout/tests/layout_fixture.h"
#include "core/xml/xml_ns_registry.h"

namespace layout_test {
namespace {

// A content that overrides only what must be given.
class PlainContent : public BoxContent {
 public:
  // The height of 7 and the baseline of 5 differ from each other and from 0, so a default that
  // forwards to one of them can be told from one that answers a constant.
  int32_t GetHeight() const noexcept override { return 7; }
  int32_t LayoutChildren(CascadeNode*, LayoutContext*, MarkupNode*, int32_t) noexcept override {
    return CONTENT_DONE;
  }
  int32_t GetBaseline() noexcept override { return 5; }
};

class BoxContentTest : public LayoutFixture {};

TEST_F(BoxContentTest, DefaultsAnswerWhatAContentWithoutAnOpinionSays) {
  Own<PlainContent> content = MakeOwn<PlainContent>();
  ASSERT_NE(content, nullptr);
  LayoutContext context(nullptr);
  EXPECT_EQ(content->FinishLayout(&context), CONTENT_DONE);
  // Unlike FinishLayout, which reports done, the default Layout answers CONTENT_STOP, so a caller
  // must not read the two statuses alike.
  EXPECT_EQ(content->Layout(nullptr, &context), CONTENT_STOP);
  EXPECT_EQ(content->GetWidth(), 0);
  // The 5 comes from the GetBaseline override: without its own first baseline, a content answers
  // its ordinary one, not its height of 7 and not 0.
  EXPECT_EQ(content->GetTopBaseline(nullptr, false), 5);
  EXPECT_EQ(content->OnPagedLayout(&context, 0, false, 0, 100), CONTENT_UNCHANGED);
  EXPECT_EQ(content->GetContentClass(), 2);
  EXPECT_EQ(content->GetFitPercent(), 100);
  EXPECT_EQ(content->AddOption(nullptr), -1);
  EXPECT_EQ(content->GetPlatformWindow(), 0u);
  EXPECT_EQ(content->GetFormWidget(&context, 0), nullptr);
  // Both start at 9, so the zeros below show that the call writes its outputs even for a content
  // with no children.
  int16_t x = 9;
  int32_t y = 9;
  content->GetLastChildOrigin(&x, &y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  int16_t narrow = 0;
  int16_t minimum = 0;
  int32_t maximum = 0;
  EXPECT_FALSE(content->GetNarrowWidths(0, &narrow, &minimum, &maximum));
  // Every query runs while the list is built, before the first check, and a failure does not say
  // which one answered true. The braced list needs one common type, so a query added here must
  // return plain bool.
  for (bool answer :
       {content->IsBlockContainer(), content->IsInline(), content->IsReplaced(),
        content->HasEditableText(), content->IsImage(), content->IsEmbeddedObject(),
        content->IsPlugin(), content->IsDetachable(), content->IsActiveX(),
        content->IsShrinkToFit(false), content->IsRunInPending(), content->IsInlineFrame(),
        content->IsAtomic(), content->IsEmpty(), content->IsHeightPercentage(),
        content->ShrinksPaddingInNarrowMode(), content->HasFormWidget()}) {
    EXPECT_FALSE(answer);
  }
  EXPECT_EQ(content->GetContainerContent(), nullptr);
  EXPECT_EQ(content->GetTableContent(), nullptr);
  EXPECT_EQ(content->GetButtonContent(), nullptr);
}

// A button answers the container cast as well as its own, while a plain container answers false to
// IsBlockContainer. A non-null GetContainerContent is therefore no proof of a block container.
TEST_F(BoxContentTest, CastsAnswerTheirOwnKindOnly) {
  Own<ContainerContent> cell = MakeOwn<ContainerContent>();
  Own<ButtonContent> button = MakeOwn<ButtonContent>();
  Own<ScrollableContent> scrollable = MakeOwn<ScrollableContent>();
  EXPECT_EQ(cell->GetContainerContent(), cell.get());
  EXPECT_FALSE(cell->IsBlockContainer());
  EXPECT_EQ(button->GetButtonContent(), button.get());
  EXPECT_EQ(button->GetContainerContent(), button.get());
  EXPECT_TRUE(button->IsBlockContainer());
  EXPECT_EQ(scrollable->GetScrollableContent(), scrollable.get());
  EXPECT_EQ(cell->GetScrollableContent(), nullptr);
}

TEST_F(BoxContentTest, OwnMarginsFoldOnlyWhenAsked) {
  // Declared before the content that is given its address, so it is destroyed after it.
  ScriptedBoxSide side;
  side.style.marginTop = -12;
  side.style.marginBottom = 9;
  Own<PlainContent> content = MakeOwn<PlainContent>();
  content->SetBoxSide(&side);
  LayoutContext context(nullptr);
  MarginAccumulators margins{3, 4, 5};
  EXPECT_EQ(content->CollapseBottomMargin(nullptr, &context, &margins, false), CONTENT_STOP);
  EXPECT_EQ(margins, (MarginAccumulators{3, 4, 5}));
  // Folding keeps the larger value instead of adding: the bottom margin of 9 replaces the 3, where
  // a sum would give 12.
  EXPECT_EQ(content->CollapseBottomMargin(nullptr, &context, &margins, true), CONTENT_STOP);
  EXPECT_EQ(margins, (MarginAccumulators{9, 4, 5}));
  // A negative margin goes by its magnitude into the second accumulator: -12 turns 4 into 12 and
  // leaves the 9 alone. The third accumulator stays 5 throughout.
  EXPECT_EQ(content->CollapseTopMargin(nullptr, &context, &margins, true), CONTENT_STOP);
  EXPECT_EQ(margins, (MarginAccumulators{9, 12, 5}));
}

// A table's parts answer no style once their record is gone; a block
// asking them for margins gets none and goes on.
class StylelessSide : public ScriptedBoxSide {
 public:
  // The margins set on the style member stay in place but cannot be reached through this call, so
  // a fold that got at them another way would show up as 20 or 30.
  const ComputedStyle* GetStyle() noexcept override { return nullptr; }
};

TEST_F(BoxContentTest, ABoxWithoutAStyleBringsNoMargin) {
  StylelessSide side;
  side.style.marginTop = 20;
  side.style.marginBottom = 30;
  Own<PlainContent> content = MakeOwn<PlainContent>();
  content->SetBoxSide(&side);
  LayoutContext context(nullptr);
  MarginAccumulators margins{3, 4, 5};
  // The fold flag is true in both calls, so it is the null style that keeps the accumulators
  // unchanged, not the flag.
  EXPECT_EQ(content->CollapseTopMargin(nullptr, &context, &margins, true), CONTENT_STOP);
  EXPECT_EQ(content->CollapseBottomMargin(nullptr, &context, &margins, true), CONTENT_STOP);
  EXPECT_EQ(margins, (MarginAccumulators{3, 4, 5}));
}

TEST_F(BoxContentTest, ReplacedFirstBaselineIsItsBottom) {
  Own<ImageContent> image = MakeOwn<ImageContent>();
  image->SetSize(40, 30);
  // The answer is the height of 30, not the width of 40.
  EXPECT_EQ(image->GetTopBaseline(nullptr, false), 30);
}

TEST_F(BoxContentTest, InlineWidthIsThirtyOneBitsBesideThePendingMark) {
  Own<InlineContent> content = MakeOwn<InlineContent>();
  content->SetReflowPending(true);
  // A negative sum must come back with its sign, and the mark set beforehand must survive the
  // write to the word it shares.
  content->AddWidth(-5);
  EXPECT_EQ(content->GetWidth(), -5);
  EXPECT_TRUE(content->IsReflowPending());
  content->SetWidth(0x3FFFFFFF);
  // 0x3FFFFFFF + 1 is 0x40000000, which sets the top bit of a 31-bit field. Read back as signed,
  // that is -0x40000000.
  content->AddWidth(1);
  // Past the largest 31-bit width it wraps inside its field, never into the mark.
  EXPECT_EQ(content->GetWidth(), -0x40000000);
  EXPECT_TRUE(content->IsReflowPending());
}

TEST_F(BoxContentTest, InlineLaidOutFromTheStartReportsOnlyTheNewWidth) {
  ScriptedBoxSide side;
  Own<InlineContent> content = MakeOwn<InlineContent>();
  content->SetBoxSide(&side);
  LayoutContext context(nullptr);
  content->AddWidth(50);
  // Any start other than CONTENT_FROM_START, here 3, continues the earlier layout and keeps the 50
  // gathered so far.
  EXPECT_EQ(content->LayoutChildren(nullptr, &context, nullptr, 3), CONTENT_DONE);
  EXPECT_EQ(content->GetWidth(), 50);
  EXPECT_EQ(content->LayoutChildren(nullptr, &context, nullptr, CONTENT_FROM_START), CONTENT_DONE);
  EXPECT_EQ(content->GetWidth(), 0);
  // Widths added after a fresh start count from 0; without the reset this would read 70.
  content->AddWidth(20);
  EXPECT_EQ(content->GetWidth(), 20);
}

TEST_F(BoxContentTest, NewColumnsStartWithUsedWidth1000AndCost24BytesEach) {
  const int32_t before = Used();
  TableColumn* columns = TableColumn::NewArray(3);
  ASSERT_NE(columns, nullptr);
  // Three columns of 24 bytes make exactly 72, with nothing extra for a stored count; DeleteArray
  // is handed the count again.
  EXPECT_EQ(Used() - before, 72);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(columns[i].used_width, 1000);
    EXPECT_EQ(columns[i].width_word, 0u);
    EXPECT_EQ(columns[i].span_word, 0u);
    EXPECT_EQ(columns[i].maximum_width, 0);
    EXPECT_EQ(columns[i].minimum_width, 0);
    EXPECT_EQ(columns[i].narrow_minimum_width, 0);
    EXPECT_EQ(columns[i].element_box, nullptr);
  }
  TableColumn::DeleteArray(columns, 3);
  EXPECT_EQ(Used(), before);
  EXPECT_EQ(TableColumn::NewArray(0), nullptr);
  // INT32_MAX columns of 24 bytes come to over 51 billion bytes, more than 32 bits can hold. The
  // answer must be null, not a small block from a wrapped size. Null thus stands for both an empty
  // and a refused request.
  EXPECT_EQ(TableColumn::NewArray(INT32_MAX), nullptr);
}

// Answers the load queries from its fields and counts the rebuild requests. It is installed for
// its own lifetime, and its destructor installs null, not whatever stood before, so two of these
// must not overlap: the first to end would remove the other.
class LoadQueriesDouble : public ContentLoadQueries {
 public:
  LoadQueriesDouble() { Install(this); }
  ~LoadQueriesDouble() override { Install(nullptr); }
  bool IsImageSizeKnown(MarkupNode*, LayoutPageDocument*) override { return size_known; }
  bool KeepsImageMapsAsImages(LayoutPageDocument*) override { return keeps_maps; }
  int32_t ClassifyImageForRenderMode(MarkupNode*, LayoutPageDocument*) override {
    return render_class;
  }
  void MarkStructureDirty(MarkupNode*, LayoutPageDocument*) override { ++marked; }
  bool size_known = true;
  bool keeps_maps = true;
  int32_t render_class = 0;
  int marked = 0;
};

// Two separate rules lead to a mark. An img or object with a usemap needs a known size and the
// setting that keeps maps as images; a replacement candidate needs render class 2. The first six
// rows switch the second rule off, and the last three the first.
TEST_F(BoxContentTest, LoadRebuildsAnImageMapOnceItsSizeIsKnown) {
  struct Row {
    int32_t type;
    bool usemap;
    bool size_known;
    bool keeps_maps;
    bool candidate;
    int32_t render_class;
    // An exact count, so marking twice for one load fails as well.
    int marks;
  };
  const Row rows[] = {
      {HTML_ELEMENT_IMG, true, true, true, false, 0, 1},
      {HTML_ELEMENT_OBJECT, true, true, true, false, 0, 1},
      {HTML_ELEMENT_IMG, false, true, true, false, 0, 0},
      {HTML_ELEMENT_IMG, true, false, true, false, 0, 0},
      {HTML_ELEMENT_IMG, true, true, false, false, 0, 0},
      {HTML_ELEMENT_DIV, true, true, true, false, 0, 0},
      // The render-mode rule, whatever the size and the setting.
      {HTML_ELEMENT_IMG, false, false, false, true, 2, 1},
      {HTML_ELEMENT_IMG, false, false, false, true, 0, 0},
      {HTML_ELEMENT_IMG, false, false, false, false, 2, 0},
  };
  for (const Row& row : rows) {
    // Made anew for each row, so the count starts at 0 and the answers are in place before the
    // load is reported.
    LoadQueriesDouble queries;
    queries.size_known = row.size_known;
    queries.keeps_maps = row.keeps_maps;
    queries.render_class = row.render_class;
    MarkupNode* element = Element(row.type);
    if (row.usemap) {
      ASSERT_GE(element->SetAttribute(HTML_ATTRIBUTE_USEMAP, ATTR_NUMBER, 1, false,
                                      XML_NS_INDEX_HTML, false, false, false, true, false),
                0);
    }
    element->SetState(MarkupNode::STATE_IMAGE_REPLACEMENT_CANDIDATE, row.candidate);
    ScriptedBoxSide side;
    side.element = element;
    Own<InlineContent> content = MakeOwn<InlineContent>();
    content->SetBoxSide(&side);
    // The status is CONTENT_DONE in every row, so a caller cannot tell from it whether a rebuild
    // was asked for.
    EXPECT_EQ(content->OnLoadProgress(nullptr), CONTENT_DONE);
    EXPECT_EQ(queries.marked, row.marks) << row.type << " " << row.usemap << " " << row.candidate;
  }
}

TEST_F(BoxContentTest, SizeChangeIsTakenOnce) {
  Own<InlineContent> content = MakeOwn<InlineContent>();
  EXPECT_FALSE(content->TakeSizeChange(nullptr));
  content->SetReflowPending(true);
  // Taking the change reads the pending mark and clears it in one call, so a second caller is told
  // nothing changed. Whoever takes it must act on it.
  EXPECT_TRUE(content->TakeSizeChange(nullptr));
  EXPECT_FALSE(content->IsReflowPending());
  EXPECT_FALSE(content->TakeSizeChange(nullptr));
}

}  // namespace
}  // namespace layout_test
