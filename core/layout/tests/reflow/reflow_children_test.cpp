// The child loop of a reflow pass over small trees: where a resumed pass
// starts and what the first child is handed, the stop element, statuses
// passed up, children whose structure changed, boxes made on the way, and
// the boxes that only lay out their children.
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "core/layout/boxes/block_boxes.h"
#include "core/layout/boxes/inline_boxes.h"
#include "core/layout/boxes/layout_box.h"
#include "core/layout/boxes/light_nodes.h"
#include "core/layout/content/container_content.h"
#include "core/layout/reflow/block_layout_record.h"
#include "core/layout/reflow/reflow_host.h"
#include "core/layout/tests/factory/factory_fixture.h"

namespace layout_test {
namespace {

// Child boxes that log their layout calls, and a host that logs what it is asked, make the child
// loop visible as a sequence of calls. The fixture builds html, body and a parent div; Child()
// hangs recording boxes below it, Reflow() empties the log and runs the loop, and Trace() turns
// the log into text such as "A(-,n) B(-,n)". Later tests call Layout and content notices directly,
// and the last one lays out a very deep tree of real boxes.
struct Call {
  MarkupNode* element;
  MarkupNode* resume;
  int32_t resume_value;
  bool before_resume;
};

// A child box that records its layout calls and answers a set status.
class RecordingBox : public ElementNode {
 public:
  RecordingBox(MarkupNode* element, std::vector<Call>* calls) noexcept
      : ElementNode(element), calls_(calls) {}
  int32_t Layout(CascadeNode* node, LayoutContext*, MarkupNode* resume,
                 int32_t resume_value) noexcept override {
    calls_->push_back({GetElement(), resume, resume_value, node && node->IsBeforeResume()});
    return status;
  }
  bool IsRunInInline() const noexcept override { return run_in; }
  void MarkForRebuild(LayoutPageDocument*) noexcept override { ++rebuilds; }

  int32_t status = LAYOUT_CONTINUE;
  bool run_in = false;
  int rebuilds = 0;

 private:
  // Not owned: the boxes of a test share the fixture's one list, which is what keeps calls to
  // different siblings in order.
  std::vector<Call>* calls_;
};

// The page side: rebuilds answer as the test sets them.
class HostRecorder : public ReflowHost {
 public:
  // As a fixture member this host is in place before SetUp and goes only after TearDown, so boxes
  // released there still find it installed.
  HostRecorder() { ReflowHost::Install(this); }
  ~HostRecorder() override { ReflowHost::Install(nullptr); }
  bool ApplyElementStyle(LayoutContext*, MarkupNode* element) override {
    styled.push_back(element);
    return !fail_style;
  }
  int32_t RebuildBoxes(LayoutContext*, MarkupNode* element) override {
    rebuilt.push_back(element);
    return rebuild_answer;
  }
  void MarkDirty(MarkupNode* element, LayoutPageDocument*) override { dirty.push_back(element); }
  void MarkStructureDirty(MarkupNode* element, LayoutPageDocument*) override {
    structure.push_back(element);
  }

  std::vector<MarkupNode*> styled;
  std::vector<MarkupNode*> rebuilt;
  std::vector<MarkupNode*> dirty;
  std::vector<MarkupNode*> structure;
  int32_t rebuild_answer = REBUILD_DONE;
  bool fail_style = false;
};

class ReflowChildrenTest : public FactoryFixture {
 protected:
  void SetUp() override {
    FactoryFixture::SetUp();
    root_ = Root();
    MarkupNode* html = Element(HTML_ELEMENT_HTML, root_);
    MarkupNode* body = Element(HTML_ELEMENT_BODY, html);
    parent_ = Element(HTML_ELEMENT_DIV, body);
    parent_box_ = new (std::nothrow) TextGroupBox(parent_);
    parent_->SetLayoutBox(parent_box_);
    node_ = NodeFor(parent_);
  }
  void TearDown() override {
    for (MarkupNode* root : roots_) host_.ReleaseLayoutBoxes(root);
    FactoryFixture::TearDown();
  }
  // A child of the parent (or of under) with a recording box.
  RecordingBox* Child(const char* name, MarkupNode* under = nullptr) {
    MarkupNode* element = Element(HTML_ELEMENT_DIV, under ? under : parent_);
    // Marked as computed so that the loop lays the child out without asking the host for its
    // style; a test that wants the request clears the mark.
    element->SetState(MarkupNode::STATE_STYLE_COMPUTED, true);
    auto* box = new (std::nothrow) RecordingBox(element, &calls_);
    element->SetLayoutBox(box);
    names_.push_back({element, name});
    return box;
  }
  std::string Name(MarkupNode* element) const {
    if (!element) return "-";
    if (element == parent_) return "E";
    for (const auto& entry : names_) {
      if (entry.first == element) return entry.second;
    }
    return "?";
  }
  // The calls as "element(resume,value)" joined by spaces, value "n" for
  // none.
  std::string Trace() const {
    // A resume value of INT32_MIN means none. A call that hands A the resume element B with 7,
    // ahead of the resume point, reads A(B,7,before).
    std::string out;
    for (const Call& call : calls_) {
      if (!out.empty()) out += ' ';
      out += Name(call.element) + "(" + Name(call.resume) + "," +
             (call.resume_value == INT32_MIN ? "n" : std::to_string(call.resume_value)) +
             (call.before_resume ? ",before" : "") + ")";
    }
    return out;
  }
  int32_t Reflow(MarkupNode* resume = nullptr, int32_t value = INT32_MIN) {
    calls_.clear();
    // Goes straight to the loop, past the parent box's own Layout. That matters for a resume at
    // the parent itself: the loop hands it to the first child as A(E,7), while Layout turns it
    // into A(-,0).
    return LayoutBox::ReflowChildren(parent_box_, node_, &context_, resume, value);
  }

  HostRecorder reflow_host_;
  MarkupNode* root_ = nullptr;
  MarkupNode* parent_ = nullptr;
  LayoutNode* parent_box_ = nullptr;
  CascadeNode* node_ = nullptr;
  std::vector<Call> calls_;
  std::vector<std::pair<MarkupNode*, std::string>> names_;
};

TEST_F(ReflowChildrenTest, AnElementWithoutChildrenIsDoneAtOnce) {
  EXPECT_EQ(Reflow(), LAYOUT_CONTINUE);
  EXPECT_EQ(Trace(), "");
}

TEST_F(ReflowChildrenTest, AResumedPassStartsAtTheChildHoldingTheResumeElement) {
  RecordingBox* a = Child("A");
  RecordingBox* b = Child("B");
  // A recording box does not lay out its children, so B1 stays out of the traces and only serves
  // as a resume point below B.
  RecordingBox* b1 = Child("B1", b->GetElement());
  Child("C");
  // Only the first child laid out gets the resume element and the 7; those after it start fresh.
  // Resuming inside B therefore skips A and gives B(B1,7) C(-,n). With B as a run-in the loop
  // begins at A instead, and B itself gets no Layout call from it.
  struct Row {
    const char* name;
    MarkupNode* resume;
    bool b_run_in;
    const char* trace;
  } rows[] = {
      {"no resume", nullptr, false, "A(-,n) B(-,n) C(-,n)"},
      {"inside the second child", b1->GetElement(), false, "B(B1,7) C(-,n)"},
      {"at the second child", b->GetElement(), false, "B(B,7) C(-,n)"},
      // The first child is handed the resume element and value.
      {"at the element itself", parent_, false, "A(E,7) B(-,n) C(-,n)"},
      // A run-in is placed by the container, and its siblings before it
      // are marked as laid out by the stopped pass.
      {"at a run-in", b->GetElement(), true, "A(B,7,before) C(-,n)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    b->run_in = row.b_run_in;
    EXPECT_EQ(Reflow(row.resume, row.resume == nullptr ? INT32_MIN : 7), LAYOUT_CONTINUE);
    EXPECT_EQ(Trace(), row.trace);
  }
  (void)a;
}

TEST_F(ReflowChildrenTest, TheLoopEndsAtTheStopElementAndPassesOtherStatusesUp) {
  Child("A");
  RecordingBox* b = Child("B");
  Child("C");
  // The stop element is checked before its layout, so B gets no call at all and C is not reached.
  context_.stop_element = b->GetElement();
  EXPECT_EQ(Reflow(), LAYOUT_STOPPED);
  EXPECT_EQ(Trace(), "A(-,n)");
  // Has to be cleared, or the loop would end ahead of B and the statuses set below would not be
  // returned.
  context_.stop_element = nullptr;
  for (int32_t status : {LAYOUT_STOPPED, LAYOUT_RESTART, LAYOUT_ABORT, LAYOUT_SUSPEND}) {
    SCOPED_TRACE(status);
    b->status = status;
    EXPECT_EQ(Reflow(), status);
    EXPECT_EQ(Trace(), "A(-,n) B(-,n)");
  }
}

TEST_F(ReflowChildrenTest, OnlyChildrenWithoutAComputedStyleHaveTheirStyleApplied) {
  RecordingBox* a = Child("A");
  RecordingBox* b = Child("B");
  a->GetElement()->SetState(MarkupNode::STATE_STYLE_STALE, true);
  b->GetElement()->SetState(MarkupNode::STATE_STYLE_COMPUTED, false);
  EXPECT_EQ(Reflow(), LAYOUT_CONTINUE);
  EXPECT_FALSE(a->GetElement()->HasState(MarkupNode::STATE_STYLE_STALE));
  EXPECT_EQ(reflow_host_.styled, std::vector<MarkupNode*>{b->GetElement()});
  // The recorder does not set the computed mark, so B is asked for again in this second pass, and
  // the refusal ends it before B's layout.
  reflow_host_.fail_style = true;
  EXPECT_EQ(Reflow(), LAYOUT_ABORT);
  EXPECT_EQ(Trace(), "A(-,n)");
}

TEST_F(ReflowChildrenTest, AChildWhoseStructureChangedIsRebuilt) {
  // B is missing from each trace because rebuilding takes the place of its Layout call. The answer
  // then decides about C: REBUILD_DONE goes on to it, REBUILD_FOLLOWING_WAIT marks its structure
  // dirty and still returns LAYOUT_CONTINUE, and the other three end the loop with a status of
  // their own.
  struct Row {
    const char* name;
    int32_t answer;
    int32_t status;
    const char* trace;
    bool following_marked;
  } rows[] = {
      {"rebuilt: the loop goes on after it", REBUILD_DONE, LAYOUT_CONTINUE, "A(-,n) C(-,n)", false},
      {"the rest waits for the next pass", REBUILD_FOLLOWING_WAIT, LAYOUT_CONTINUE, "A(-,n)", true},
      {"stop", REBUILD_STOP, LAYOUT_STOPPED, "A(-,n)", false},
      {"interrupted", REBUILD_INTERRUPTED, LAYOUT_SUSPEND, "A(-,n)", false},
      {"out of memory", REBUILD_NO_MEMORY, LAYOUT_ABORT, "A(-,n)", false},
  };
  Child("A");
  RecordingBox* b = Child("B");
  RecordingBox* b1 = Child("B1", b->GetElement());
  RecordingBox* c = Child("C");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    reflow_host_.rebuild_answer = row.answer;
    reflow_host_.rebuilt.clear();
    b->rebuilds = 0;
    b1->GetElement()->SetState(0xFFFFFFFFu, false);
    // The rows share one tree. Without this, the structure mark that the waiting row puts on C
    // would still be there and break the following_marked check of the next row.
    c->GetElement()->SetState(MarkupNode::STATE_BOX_DIRTY | MarkupNode::STATE_STRUCTURE_DIRTY,
                              false);
    b->GetElement()->SetState(MarkupNode::STATE_STRUCTURE_DIRTY | MarkupNode::STATE_STYLE_STALE,
                              true);
    // Taken away so that the check below shows the loop putting it back after a rebuild, which the
    // recorder does not do.
    b->GetElement()->SetState(MarkupNode::STATE_STYLE_COMPUTED, false);
    b1->GetElement()->SetState(MarkupNode::STATE_CHANGE_ORIGIN | MarkupNode::STATE_BOX_TOLD, true);

    EXPECT_EQ(Reflow(), row.status);
    EXPECT_EQ(Trace(), row.trace);
    EXPECT_EQ(reflow_host_.rebuilt, std::vector<MarkupNode*>{b->GetElement()});
    EXPECT_EQ(b->rebuilds, 1);
    // Its children are marked for layout with a new structure; the told
    // mark stays, the change origin goes.
    EXPECT_TRUE(b1->GetElement()->HasState(MarkupNode::STATE_BOX_DIRTY |
                                           MarkupNode::STATE_STRUCTURE_DIRTY));
    EXPECT_TRUE(b1->GetElement()->HasState(MarkupNode::STATE_BOX_TOLD));
    EXPECT_FALSE(b1->GetElement()->HasState(MarkupNode::STATE_CHANGE_ORIGIN));
    EXPECT_TRUE(b->GetElement()->HasState(MarkupNode::STATE_STYLE_COMPUTED));
    EXPECT_FALSE(b->GetElement()->HasState(MarkupNode::STATE_STYLE_STALE));
    EXPECT_EQ(c->GetElement()->HasState(MarkupNode::STATE_STRUCTURE_DIRTY), row.following_marked);
    b->GetElement()->SetState(MarkupNode::STATE_STRUCTURE_DIRTY | MarkupNode::STATE_BOX_DIRTY,
                              false);
  }
}

TEST_F(ReflowChildrenTest, AChildMarkedToBeToldIsToldBeforeItsLayout) {
  RecordingBox* a = Child("A");
  // Unlike a dirty structure, this mark leaves the child its Layout call; the box hears
  // MarkForRebuild once besides.
  a->GetElement()->SetState(MarkupNode::STATE_CHANGE_ORIGIN, true);
  EXPECT_EQ(Reflow(), LAYOUT_CONTINUE);
  EXPECT_EQ(a->rebuilds, 1);
  EXPECT_EQ(Trace(), "A(-,n)");
}

TEST_F(ReflowChildrenTest, MissingBoxesAreMadeUnlessTheParentIsAPlaceholder) {
  MarkupNode* p = Element(HTML_ELEMENT_P, parent_);
  Child("A");
  EXPECT_EQ(Reflow(), LAYOUT_CONTINUE);
  ASSERT_NE(p->GetLayoutBox(), nullptr);
  EXPECT_TRUE(p->GetLayoutBox()->IsBlockContainer());
  EXPECT_EQ(Trace(), "A(-,n)");

  // p already has its box from the first pass, so a new element is needed to see that none is
  // made.
  MarkupNode* q = Element(HTML_ELEMENT_P, parent_);
  LayoutNode* placeholder = new (std::nothrow) PlaceholderBox(parent_);
  delete parent_box_;
  parent_box_ = placeholder;
  // The element and parent_box_ must both point at the new box: Reflow() passes the one, and
  // TearDown releases boxes from the roots of the tree.
  parent_->SetLayoutBox(placeholder);
  EXPECT_EQ(Reflow(), LAYOUT_CONTINUE);
  EXPECT_EQ(q->GetLayoutBox(), nullptr);
  EXPECT_EQ(Trace(), "A(-,n)");
}

TEST_F(ReflowChildrenTest, AFailedPushAbortsThePass) {
  Element(HTML_ELEMENT_P, parent_);
  chain_.fail_push = true;
  EXPECT_EQ(Reflow(), LAYOUT_ABORT);
}

TEST_F(ReflowChildrenTest, ABoxWithoutGeometryClearsItsMarksAndTreatsItsOwnResumeAsNone) {
  // Its children go into a container being laid out.
  MarkupNode* outer = Element(HTML_ELEMENT_DIV, parent_->ParentNode());
  ASSERT_EQ(MakeBox(outer), ELEMENT_LAYOUT_DONE);
  auto* outer_box = static_cast<LayoutBox*>(outer->GetLayoutBox());
  // The record attached below is given the address of this local, so the records are dropped at
  // the end of the test while it still exists.
  CascadeNode outer_node;
  outer_node.SetElement(outer);
  outer_box->AttachLayoutRecord(MakeOwn<BlockLayoutRecord>(nullptr, &outer_node));
  ContainerContent* container = outer_box->GetContainerContent();
  // outer has no children, so this ends at once; it is run for the state it leaves the container
  // in, ready to take in the parent's children.
  ASSERT_EQ(container->LayoutChildren(&outer_node, &context_, nullptr, CONTENT_FROM_START),
            CONTENT_DONE);
  chain_.container = container;
  // Making the box rebuilt the chain.
  node_ = NodeFor(parent_);
  Child("A");
  Child("B");
  parent_->SetState(MarkupNode::STATE_BOX_DIRTY | MarkupNode::STATE_STRUCTURE_DIRTY |
                        MarkupNode::STATE_BOX_TOLD | MarkupNode::STATE_CHANGE_ORIGIN |
                        MarkupNode::STATE_STYLE_COMPUTED,
                    true);
  calls_.clear();
  // The resume names the box's own element, so the 9 is dropped: the first child gets no resume
  // element and the value 0, not the INT32_MIN that B gets.
  EXPECT_EQ(parent_box_->Layout(node_, &context_, parent_, 9), LAYOUT_CONTINUE);
  EXPECT_EQ(Trace(), "A(-,0) B(-,n)");
  EXPECT_FALSE(parent_->HasState(MarkupNode::STATE_BOX_DIRTY | MarkupNode::STATE_STRUCTURE_DIRTY |
                                 MarkupNode::STATE_BOX_TOLD | MarkupNode::STATE_CHANGE_ORIGIN));
  EXPECT_TRUE(parent_->HasState(MarkupNode::STATE_STYLE_COMPUTED));
  // Outside a pass (the parser brings its children in) it only gets its
  // style ready.
  chain_.container = nullptr;
  // Set again after the first Layout cleared it, so that its staying shows this call left the mark
  // alone.
  parent_->SetState(MarkupNode::STATE_BOX_DIRTY, true);
  calls_.clear();
  EXPECT_EQ(parent_box_->Layout(node_, &context_, nullptr, INT32_MIN), LAYOUT_CONTINUE);
  EXPECT_EQ(Trace(), "");
  EXPECT_TRUE(parent_->HasState(MarkupNode::STATE_BOX_DIRTY));
  outer_box->DropLayoutRecords();
}

// A content whose load left a size change to report.
class PendingContent : public BlockContent {
 public:
  bool IsReflowPending() const noexcept override { return pending; }
  void SetReflowPending(bool on) noexcept override { pending = on; }
  bool pending = false;
};

TEST_F(ReflowChildrenTest, AContentChangeMarksTheElementDirtyOnlyWhenItsSizeChanged) {
  auto content = MakeOwn<PendingContent>();
  PendingContent* pending = content.get();
  MarkupNode* element = Element(HTML_ELEMENT_DIV, parent_);
  auto* box = new (std::nothrow) BlockBox(element, std::move(content));
  element->SetLayoutBox(box);
  // Nothing is pending yet, so the notice has no effect. Once the flag is set, a notice marks the
  // element through MarkDirty and clears the flag, which keeps a repeat from marking it twice.
  box->NotifyContentChanged(nullptr);
  EXPECT_TRUE(reflow_host_.dirty.empty());
  pending->pending = true;
  box->NotifyContentChanged(nullptr);
  EXPECT_EQ(reflow_host_.dirty, std::vector<MarkupNode*>{element});
  // The change was taken: telling again changes nothing.
  EXPECT_FALSE(pending->pending);
  box->NotifyContentChanged(nullptr);
  EXPECT_EQ(reflow_host_.dirty.size(), 1u);
  EXPECT_TRUE(reflow_host_.structure.empty());
}

TEST_F(ReflowChildrenTest, AnInlineBoxToldInTheMiddleOfItsLayoutIsBuiltAgain) {
  MarkupNode* element = Element(HTML_ELEMENT_SPAN, parent_);
  auto* box = new (std::nothrow) InlineBox(element, MakeOwn<PendingContent>());
  element->SetLayoutBox(box);
  box->NotifyContentChanged(nullptr);
  EXPECT_TRUE(reflow_host_.structure.empty());
  CascadeNode node;
  // Asking for the record puts the box in the middle of a layout. The pending flag is false
  // throughout, so it is the record and not a size change that makes the second notice mark the
  // structure.
  ASSERT_NE(box->GetLayoutRecord(&node), nullptr);
  box->NotifyContentChanged(nullptr);
  EXPECT_EQ(reflow_host_.structure, std::vector<MarkupNode*>{element});
}

// The factory's chain, where each element is laid out in its parent's
// container.
class ParentContainerChain : public ChainDouble {
 public:
  // Looks the container up from the node's parent on each call instead of handing out one fixed
  // container, so nested levels each fill their own parent. A missing node, parent or box gives
  // null.
  ContainerContent* GetContainer(CascadeNode* node) override {
    MarkupNode* element = node ? node->Element() : nullptr;
    MarkupNode* parent = element ? element->ParentNode() : nullptr;
    LayoutNode* box = parent ? parent->GetLayoutBox() : nullptr;
    return box ? box->GetContainerContent() : nullptr;
  }
};

class DeepReflowTest : public ReflowChildrenTest {
 protected:
  ParentContainerChain nested_;
};

TEST_F(DeepReflowTest, AHundredThousandNestedBlocksAreLaidOutAsDeepAsBoxesAreMade) {
  MarkupNode* top = Element(HTML_ELEMENT_DIV, parent_->ParentNode());
  ASSERT_EQ(MakeBox(top), ELEMENT_LAYOUT_DONE);
  LayoutBox* top_box = static_cast<LayoutBox*>(top->GetLayoutBox());
  ASSERT_NE(top_box->GetContainerContent(), nullptr);
  MarkupNode* at = top;
  for (int i = 0; i < 100000; ++i) at = Element(HTML_ELEMENT_DIV, at);
  CascadeNode* node = NodeFor(top);
  top_box->AttachLayoutRecord(MakeOwn<BlockLayoutRecord>(nullptr, node));
  EXPECT_EQ(
      top_box->GetContainerContent()->LayoutChildren(node, &context_, nullptr, CONTENT_FROM_START),
      CONTENT_DONE);
  top_box->DropLayoutRecords();
  int32_t boxed = 0;
  // Follows first children until one has no box, with top counted as the first. Of 100,001 nested
  // divs more than 100 and fewer than 300 get a box, so the depth is capped, and the pass still
  // reports CONTENT_DONE instead of failing.
  for (MarkupNode* down = top; down && down->GetLayoutBox(); down = down->FirstChildNode()) {
    ++boxed;
  }
  EXPECT_GT(boxed, 100);
  EXPECT_LT(boxed, 300);
}

}  // namespace
}  // namespace layout_test
