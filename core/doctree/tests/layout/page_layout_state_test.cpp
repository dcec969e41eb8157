// The page layout state over a recording page document: reflows paced
// across interruptions, passes that resume or run out of memory, pending
// elements and kept contents, the viewport widths, handheld and frame-tree
// modes and the probe rectangle around a point.
#include "core/doctree/layout/page_layout_state.h"

#include <gtest/gtest.h>

#include "core/doctree/hooks/layout_context.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/doctree/testing/page_layout_host_double.h"
#include "core/doctree/testing/restyle_host_double.h"
#include "core/doctree/tests/doctree_fixture.h"
#include "core/doctree/tests/tree_builder_doubles.h"
#include "core/xml/xml_ns_registry.h"

namespace {

using doctree_test::PageLayoutHostDouble;

// Each test gets a tree of three nodes in one line, root, body and item, and a state that reaches
// it through the recording host. Tests script the host's answers, call the state, then read the
// host's logs and the marks on the nodes.
class PageLayoutStateTest : public doctree_test::DoctreeFixture {
 protected:
  void SetUp() override {
    DoctreeFixture::SetUp();
    root_ = MarkupNode::Create();
    body_ = Element(HTML_ELEMENT_BODY, XML_NS_INDEX_HTML);
    item_ = Element(HTML_ELEMENT_DIV, XML_NS_INDEX_HTML);
    body_->AppendTo(root_);
    item_->AppendTo(body_);
    host_.root = root_;
    host_.view = &page_;
  }
  // The state goes first because it can still hold pointers to nodes, such as the resume element.
  // The tree follows, and only then can the fixture check that everything was returned.
  void TearDown() override {
    state_.reset();
    MarkupNode::DeleteSubtree(root_);
    ExpectAllReturned();
    DoctreeFixture::TearDown();
  }

  MarkupNode* root_ = nullptr;
  MarkupNode* body_ = nullptr;
  MarkupNode* item_ = nullptr;
  tree_builder_test::PageDouble page_;
  PageLayoutHostDouble host_;
  // Declared after host_, because members are built in that order and the state is given the
  // host's address.
  Own<PageLayoutState> state_ = MakeOwn<PageLayoutState>(&host_);
};

TEST_F(PageLayoutStateTest, TwentyOneInterruptionsDoubleThePacingAndACompletedReflowClearsIt) {
  // This one scripted answer serves all the interrupted reflows below; stop_at names the element
  // that becomes the resume point.
  host_.answers = {LAYOUT_INTERRUPTED};
  host_.stop_at = item_;
  bool reflowed = true;
  // The first 20 interruptions only raise the count. The 21st sets the count back to 0 and the
  // pacing from 0 to 2, and 21 more double it to 4.
  for (int i = 1; i <= 20; ++i) {
    ASSERT_EQ(state_->ReflowDocument(&reflowed, false, true), LAYOUT_INTERRUPTED);
    EXPECT_FALSE(reflowed);
  }
  EXPECT_EQ(state_->YieldCount(), 20);
  EXPECT_EQ(state_->YieldPacing(), 0);
  ASSERT_EQ(state_->ReflowDocument(&reflowed, false, true), LAYOUT_INTERRUPTED);
  EXPECT_EQ(state_->YieldCount(), 0);
  EXPECT_EQ(state_->YieldPacing(), 2);
  for (int i = 0; i < 21; ++i)
    ASSERT_EQ(state_->ReflowDocument(&reflowed, false, true), LAYOUT_INTERRUPTED);
  EXPECT_EQ(state_->YieldPacing(), 4);
  // 20 + 1 + 21 interrupted reflows, each of which posted another one.
  EXPECT_EQ(host_.reflows_posted, 42);
  EXPECT_EQ(state_->ResumeElement(), item_);

  // The next pass resumes after the element it stopped at and completes.
  host_.answers = {LAYOUT_PASS_DONE};
  // The double steps through its answers by index, so a new script has to start again at 0.
  host_.next_answer = 0;
  host_.resumed_after.clear();
  ASSERT_EQ(state_->ReflowDocument(&reflowed, false, true), 0);
  EXPECT_TRUE(reflowed);
  ASSERT_EQ(host_.resumed_after.size(), 1u);
  // The node recorded is the one following the stopped element in document order, not the stopped
  // element itself.
  EXPECT_EQ(host_.resumed_after[0], item_->Next());
  EXPECT_EQ(state_->ResumeElement(), nullptr);
  EXPECT_EQ(state_->YieldPacing(), 0);
  EXPECT_EQ(state_->YieldCount(), 0);
  // The 42 interrupted calls are not counted as reflows; only the completed one is.
  EXPECT_EQ(state_->ReflowCount(), 1);
  EXPECT_GT(state_->ReflowTime(), 0);
}

TEST_F(PageLayoutStateTest,
       AFullReflowRunsUntilTheRootIsLaidOutAndAHostThatNeverFinishesStillEnds) {
  bool reflowed = false;
  // Without a box for the root there is no structure yet, so the reflow has to build it before it
  // can lay anything out.
  host_.root_has_box = false;
  ASSERT_EQ(state_->ReflowDocument(&reflowed, true, false), 0);
  EXPECT_TRUE(reflowed);
  EXPECT_EQ(host_.log, "BF");  // the root's boxes, then the cascade let go
  EXPECT_FALSE(state_->IsBuildingStructure());
  // Nothing to lay out: no pass work, no reflow counted.
  host_.log.clear();
  ASSERT_EQ(state_->ReflowDocument(&reflowed, false, true), 0);
  EXPECT_FALSE(reflowed);
  EXPECT_EQ(host_.log, "");
  // A root that keeps needing layout ends after a bounded number of passes.
  host_.clears_layout = false;
  // With clears_layout off, a pass leaves this flag standing, so the wish for layout never goes
  // away by itself.
  host_.root_needs_layout = true;
  host_.log.clear();
  ASSERT_EQ(state_->ReflowDocument(&reflowed, false, true), 0);
  // The limit is 64 passes and each writes two letters to the log, which makes 128. Without a
  // limit this call would not return.
  EXPECT_EQ(host_.log.size(), 64u * 2);
}

// A pass over a root whose style is not computed gives the parse state the
// window's layout mode; once the root's style stands, a change of the
// window's mode waits for the root to be styled again.
TEST_F(PageLayoutStateTest, APassOverAnUnstyledRootTakesTheWindowsLayoutMode) {
  MarkupDocState parse_state;
  doctree_test::LayoutPageDocumentDouble document;
  // The parse state is reached through the layout document, so both are hooked up before the first
  // reflow.
  document.parse_state = &parse_state;
  host_.layout_document = &document;
  host_.answers = {LAYOUT_PASS_DONE};
  // Starting from a mode other than the window's makes the change to 0 visible.
  ASSERT_EQ(parse_state.LayoutMode(), 1);
  bool reflowed = false;
  ASSERT_EQ(state_->ReflowDocument(&reflowed, false, false), 0);
  EXPECT_EQ(parse_state.LayoutMode(), 0);

  root_->SetState(MarkupNode::STATE_STYLE_COMPUTED, true);
  // The root counts as styled now, so the new window mode 2 must not reach the parse state until
  // the computed mark is taken away again.
  document.window_mode = 2;
  ASSERT_EQ(state_->ReflowDocument(&reflowed, false, false), 0);
  EXPECT_EQ(parse_state.LayoutMode(), 0);
  root_->SetState(MarkupNode::STATE_STYLE_COMPUTED, false);
  ASSERT_EQ(state_->ReflowDocument(&reflowed, false, false), 0);
  EXPECT_EQ(parse_state.LayoutMode(), 2);
  // The document is a local of this test, while the host lives on into TearDown, so the pointer is
  // withdrawn before it dangles.
  host_.layout_document = nullptr;
}

TEST_F(PageLayoutStateTest, OutOfMemoryInAPassClearsEveryDirtyMarkSoTheNextReflowStartsClean) {
  // Marks are set on the deepest node and on the root, so clearing has to cover the whole tree and
  // not just the node where the pass failed.
  item_->SetState(
      MarkupNode::STATE_BOX_DIRTY | MarkupNode::STATE_CHANGE_ORIGIN | MarkupNode::STATE_BOX_TOLD,
      true);
  root_->SetState(MarkupNode::STATE_STRUCTURE_DIRTY, true);
  host_.answers = {STATUS_NO_MEMORY.Value()};
  bool reflowed = false;
  EXPECT_EQ(state_->ReflowDocument(&reflowed, false, true), STATUS_NO_MEMORY.Value());
  for (MarkupNode* node : {root_, body_, item_}) {
    EXPECT_FALSE(node->HasState(MarkupNode::STATE_BOX_DIRTY | MarkupNode::STATE_STRUCTURE_DIRTY |
                                MarkupNode::STATE_BOX_TOLD | MarkupNode::STATE_CHANGE_ORIGIN));
  }
  EXPECT_NE(host_.log.find('M'), std::string::npos);
  // Failure still finishes the bookkeeping: the views are updated once and the markers cleared
  // once.
  EXPECT_EQ(host_.views_updated, 1);
  EXPECT_EQ(host_.markers_cleared, 1);
  // Styles that cannot be computed end the reflow the same way.
  doctree_test::RestyleHostDouble restyle;
  restyle.style_answer = STATUS_NO_MEMORY.Value();
  state_->SetRestyleHost(&restyle);
  EXPECT_EQ(state_->ReflowDocument(&reflowed, false, true), STATUS_NO_MEMORY.Value());
}

TEST_F(PageLayoutStateTest, PendingElementsAreToldOnceEachAndARelayoutElementAsksForAnotherPass) {
  // With false, adding the same element twice makes two entries; with true, an element already
  // waiting is not added again. So item_ counts twice and body_ once, which gives 3.
  state_->AddElementReference(item_, false);
  state_->AddElementReference(item_, false);
  state_->AddElementReference(body_, true);
  state_->AddElementReference(body_, true);
  EXPECT_EQ(state_->PendingCount(), 3);
  EXPECT_TRUE(item_->HasDocumentReferences());
  // One entry of item_ is removed, not both: the list told below still starts with it.
  state_->RemoveElementReference(item_);
  EXPECT_EQ(state_->PendingCount(), 2);
  host_.root_needs_layout = false;
  state_->SetRelayoutElement(item_);
  // The root needs no layout, so the relayout element is marked dirty and the answer 1 asks for
  // another pass.
  EXPECT_EQ(state_->ProcessElementReferences(), 1);
  EXPECT_EQ(host_.changed, (std::vector<MarkupNode*>{item_, body_}));
  EXPECT_TRUE(item_->HasState(MarkupNode::STATE_BOX_DIRTY));
  host_.root_needs_layout = true;
  // Now the root needs layout anyway, so the answer is 0. The rows of the relayout element have
  // been cleared and no entry is left.
  EXPECT_EQ(state_->ProcessElementReferences(), 0);
  EXPECT_EQ(host_.rows_cleared, std::vector<MarkupNode*>{item_});
  EXPECT_EQ(state_->PendingCount(), 0);
  state_->AddElementReference(item_, false);
  state_->DropElementReferences();
  EXPECT_EQ(state_->PendingCount(), 0);
}

TEST_F(PageLayoutStateTest, KeptContentsGoToTheElementsNewBoxOrAreDeletedAfterThePass) {
  // Contents are handled here purely as addresses. Two members lend distinct ones, which must not
  // be read through; the host notes a deletion without carrying it out.
  auto* first = reinterpret_cast<BoxContent*>(&host_);
  auto* second = reinterpret_cast<BoxContent*>(&page_);
  ASSERT_TRUE(state_->KeepContent(item_, first));
  ASSERT_TRUE(state_->KeepContent(body_, second));
  EXPECT_EQ(state_->TakeKeptContent(item_), first);
  // Taking a content removes it from the keep, so a second request gets null and the content
  // cannot end up in two boxes.
  EXPECT_EQ(state_->TakeKeptContent(item_), nullptr);
  state_->DropKeptContents();
  // Only the content nobody took is deleted; the first one now belongs to whoever took it.
  EXPECT_EQ(host_.deleted, std::vector<BoxContent*>{second});
  EXPECT_FALSE(state_->IsKeepingContents());
}

TEST_F(PageLayoutStateTest, RemovingTheResumeElementMovesTheResumePointToItsParent) {
  state_->SetResumeElement(item_);
  // body_ is an ancestor of the resume element, not the element itself, so forgetting it leaves
  // the resume point alone.
  state_->ForgetResumeElement(body_);
  EXPECT_EQ(state_->ResumeElement(), item_);
  state_->ForgetResumeElement(item_);
  EXPECT_EQ(state_->ResumeElement(), body_);
}

TEST_F(PageLayoutStateTest, WidthsComeFromTheViewportTheFittedRootTheHostOrThePage) {
  struct Row {
    const char* name;
    int32_t effective_width, layout_mode, fit_width, host_width, flex_min;
    bool top;
    int32_t viewport, media, minimum;
  };
  // Rows run from the strongest source to the weakest. A fit width of 300 counts in mode 0 but not
  // in mode 1, where the top document takes the host's 700. A frame ignores the host's width, and
  // so does a top document whose host answers -1. The last row cuts just the viewport width to
  // 32767, while media and minimum keep 40000.
  const Row rows[] = {
      {"viewport settings win in any mode", 480, 2, 300, 700, 100, true, 480, 480, 480},
      {"fitted to the window: the root box", 0, 0, 300, 700, 0, true, 333, 333, 300},
      {"fitted with a flex minimum", 0, 0, 300, 700, 250, true, 333, 250, 300},
      {"the host's width at the top", 0, 1, 300, 700, 0, true, 700, 700, 1000},
      {"a frame: the page's width", 0, 1, 0, 700, 0, false, 1000, 1000, 1000},
      {"a page wider than 16 bits", 0, 1, 0, -1, 0, true, 32767, 40000, 40000},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    PageLayoutHostDouble host;
    host.root_width = 333;
    // The third character of the name picks out the row "a page wider than 16 bits", the one row
    // with a page of 40000.
    host.width = row.name[2] == 'p' ? 40000 : 1000;
    host.layout_mode = row.layout_mode;
    host.fit_width = row.fit_width;
    host.host_width = row.host_width;
    host.flex_min_width = row.flex_min;
    host.top = row.top;
    host.view_height = 500;
    host.parsed.effective_width = row.effective_width;
    host.parsed.effective_height = 800;
    PageLayoutState state(&host);
    // The viewport settings take effect through this call, so rows with an effective width of 0
    // must skip it to stay without settings.
    if (row.effective_width) state.SetViewportMeta(u"width=480");
    EXPECT_EQ(state.GetViewportWidth(), row.viewport);
    EXPECT_EQ(state.GetMediaWidth(), row.media);
    EXPECT_EQ(state.GetMinimumWidth(), row.minimum);
    // The height follows the same choice: 800 from the viewport settings, otherwise the view's
    // 500.
    EXPECT_EQ(state.GetViewportHeight(), row.effective_width ? 800 : 500);
  }
}

TEST_F(PageLayoutStateTest, TheViewportMetaTellsTheTopWindowItsScalesAsWholePercentages) {
  host_.parsed.effective_width = 320;
  host_.parsed.initial_scale = 1.239;
  host_.parsed.minimum_scale = 0.5;
  host_.parsed.maximum_scale = 1e300;  // no int holds it: clamped
  host_.parsed.user_scalable = 0;
  // The scales come from host_.parsed and not from this text, which names no minimum or maximum.
  state_->SetViewportMeta(u"width=320, initial-scale=1.239");
  // Percentages are cut, not rounded: 1.239 becomes 123.9 and then 123. The last entry is the
  // user_scalable value.
  EXPECT_EQ(host_.scales, (std::vector<int32_t>{123, 50, INT32_MAX, 0}));
  EXPECT_TRUE(root_->HasState(MarkupNode::STATE_BOX_DIRTY));
  host_.scales.clear();
  // A frame's viewport settings must not change the scales of the window around it.
  host_.top = false;
  state_->SetViewportMeta(u"width=320");
  EXPECT_TRUE(host_.scales.empty());
}

TEST_F(PageLayoutStateTest, AHandheldDocumentNeverFitsAndSwitchingTwiceDoesNothingMore) {
  // With a fit width and the host's default layout mode the document fits at first, so the later
  // change is due to the handheld mark.
  host_.fit_width = 240;
  EXPECT_TRUE(state_->FitsToWindowWidth());
  state_->SetHandheldDocument(true);
  EXPECT_TRUE(root_->HasState(MarkupNode::STATE_STRUCTURE_DIRTY));
  // A document that fitted to the window changes its structure mark without a switch being told to
  // the host. In layout mode 1, below, the host is told once for two calls.
  EXPECT_EQ(host_.handheld_switches, 0);
  EXPECT_TRUE(state_->IsHandheldDocument());
  EXPECT_FALSE(state_->FitsToWindowWidth());
  state_->SetHandheldDocument(true);
  EXPECT_EQ(host_.handheld_switches, 0);

  PageLayoutHostDouble narrow;
  narrow.layout_mode = 1;
  PageLayoutState other(&narrow);
  other.SetHandheldDocument(true);
  other.SetHandheldDocument(true);
  EXPECT_EQ(narrow.handheld_switches, 1);
}

TEST_F(PageLayoutStateTest, TheFrameTreeModeIsSetFromTheTopDownEveryFrame) {
  PageLayoutHostDouble top_host, frame_host, inner_host;
  PageLayoutState top(&top_host), frame(&frame_host), inner(&inner_host);
  // The links have to agree in both directions: parent is the way up to the top, frames the way
  // down from it.
  top_host.frames = {&frame};
  frame_host.frames = {&inner};
  frame_host.parent = &top;
  inner_host.parent = &frame;
  // The call starts at the innermost frame, climbs to the top and sets the mode downwards from
  // there. Starting in the middle, as below, reaches all three as well.
  inner.SetModeFromTop(true);
  EXPECT_TRUE(top.IsInFrameTreeMode() && frame.IsInFrameTreeMode() && inner.IsInFrameTreeMode());
  frame.SetModeFromTop(false);
  EXPECT_FALSE(top.IsInFrameTreeMode() || frame.IsInFrameTreeMode() || inner.IsInFrameTreeMode());
  // A frame whose document still has layout to do.
  frame_host.root_needs_layout = false;
  EXPECT_FALSE(top.HasFramesNeedingLayout());
  // A resume element means an unfinished pass, which counts as layout to do even though the
  // frame's root asks for none.
  frame.SetResumeElement(item_);
  EXPECT_TRUE(top.HasFramesNeedingLayout());
}

TEST_F(PageLayoutStateTest, ThePointProbeSpansThreeWidthsRightAndStaysInsideTheDocument) {
  struct Row {
    int32_t x, y, probe_w, probe_h;
    PageLayoutHostDouble::Rect expected;
  };
  // The box reaches half a probe width left of x and three widths right, and half a probe height
  // above y and one and a half below. For 100, 100 with 20 by 10 this gives 90, 95, 160 and 115.
  // Left and top stop at 0, right and bottom at the document's size. The last row would overflow
  // 32-bit sums; its left edge is INT32_MAX - 1073741823 = 1073741824.
  const Row rows[] = {
      {100, 100, 20, 10, {90, 95, 160, 115, 100}},
      {5, 2, 20, 10, {0, 0, 65, 17, 5}},
      {990, 590, 20, 10, {980, 585, 1000, 600, 990}},
      {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, {1073741824, 1073741824, 1000, 600, INT32_MAX}},
  };
  host_.width = 1000;
  host_.height = 600;
  for (const Row& row : rows) {
    host_.probe_w = row.probe_w;
    host_.probe_h = row.probe_h;
    // The rows share one host, so older rectangles are removed before the count of 1 is checked.
    host_.traversed.clear();
    ASSERT_EQ(state_->TraverseAroundPoint(row.x, row.y), 0);
    ASSERT_EQ(host_.traversed.size(), 1u);
    const PageLayoutHostDouble::Rect& got = host_.traversed[0];
    EXPECT_EQ(got.left, row.expected.left);
    EXPECT_EQ(got.top, row.expected.top);
    EXPECT_EQ(got.right, row.expected.right);
    EXPECT_EQ(got.bottom, row.expected.bottom);
    EXPECT_EQ(got.x, row.expected.x);
  }
  host_.has_view = false;
  EXPECT_EQ(state_->TraverseAroundPoint(1, 1), -1);
}

TEST_F(PageLayoutStateTest, IncrementalStepsRunWhileParsingAndAskForIncrementalLayout) {
  host_.root_needs_layout = false;
  // The step's answer is what makes the state ask for incremental layout afterwards.
  host_.step_answer = LAYOUT_PASS_DONE;
  state_->Reflow();
  EXPECT_TRUE(state_->IsInIncrementalStep());
  EXPECT_TRUE(state_->WantsIncrementalLayout());
  EXPECT_EQ(host_.log, "I");
  state_->Reflow();  // a step already runs
  EXPECT_EQ(host_.log, "I");
  // Ending the step starts the incremental layout that was asked for and clears both flags, so a
  // new step can begin.
  EXPECT_EQ(state_->EndIncrementalStep(), STATUS_OK);
  EXPECT_TRUE(host_.incremental_started);
  EXPECT_FALSE(state_->IsInIncrementalStep() || state_->WantsIncrementalLayout());
  host_.step_answer = STATUS_NO_MEMORY.Value();
  host_.incremental_started = false;
  EXPECT_EQ(state_->IncrementalStep(nullptr), STATUS_NO_MEMORY);
  // The view follows the parse's translation.
  host_.parse_x = 70000;
  host_.parse_y = -5;
  // Refreshing reads the parse's translation and the next call moves the view by it, so the order
  // matters. 70000 is cut to 32767, while -5 fits and stays.
  state_->RefreshResumeOffset();
  state_->MoveViewToResumeOffset();
  EXPECT_EQ(host_.moves.back(), (std::pair<int32_t, int32_t>{32767, -5}));
}

TEST_F(PageLayoutStateTest, FontSizesAndNavigationFlagsReadAndWriteTheirWords) {
  // The item has no size attribute, so this is the default.
  EXPECT_EQ(GetFontSizeAttribute(item_), 3);
  NavigationLoadFlags flags;
  // All low bits are set beforehand to show that Set clears bit 0 of this word and leaves the
  // other seven.
  flags.words[3] = 0xFF;
  // The value fills the low 16 bits and the five switches follow from bit 16 up: true, false,
  // true, false, true sets bits 16, 18 and 20.
  flags.Set(0xBEEF, true, false, true, false, true);
  EXPECT_EQ(flags.words[0], 0xBEEFu | (1u << 16) | (1u << 18) | (1u << 20));
  EXPECT_EQ(flags.words[3], 0xFEu);
}

}  // namespace
