/*
 * Checks when a page lays itself out and what stops it. Requests made on page_ travel as messages
 * through the router in setting_, and forwarder_ passes them to the page and records the reflow
 * ones, so a test counts deliveries after moving the clock with Wait or running due work with
 * RunDue. The later fixture swaps in a page that has a tree and a counting layout host, so the
 * layouts themselves can be counted too. Throughout, forwarder_.page is cleared before the page it
 * points to is destroyed, and the router must then be back to two registrations.
 */
#include <gtest/gtest.h>

#include "core/display/view/document_view.h"
#include "core/display/view/view_hosts.h"
#include "core/pages/document/page_document.h"
#include "core/pages/reflow/layout_waiter.h"
#include "core/pages/testing/page_doubles.h"
#include "core/pages/testing/pages_fixture.h"
#include "core/url/resource/url_attributes.h"

namespace {

class CountingWaiter : public LayoutWaiter {
 public:
  void ResumeAfterLayout() override { ++resumed; }
  int resumed = 0;
};

class CountingCallback : public DeferredElementCallback {
 public:
  void RunDeferred() override { ++runs; }
  int runs = 0;
};

class PageReflowTest : public PagesFixture {
 protected:
  void SetUp() override {
    PagesFixture::SetUp();
    page_ = MakeOwn<PageDocument>(&setting_.manager, Url("http://pages.test/r.html"), 240, 320,
                                  TOP_FRAME_ID, false);
    ASSERT_TRUE(page_);
    forwarder_.page = page_.get();
    page_->SetScriptScheduler(&scheduler_);
  }
  void TearDown() override {
    // The forwarder holds only the address taken from page_.get(), so it must let go before the
    // page is destroyed.
    forwarder_.page = nullptr;
    page_.reset();
    // Only the forwarder's registrations are left.
    EXPECT_EQ(setting_.router.RegistrationCount(), 2);
    PagesFixture::TearDown();
  }
  // Moves the clock by steps and runs what fell due.
  void Wait(double ms) {
    clock_.Advance(ms);
    RunDue();
  }

  PageSetting setting_;
  PageMessageForwarder forwarder_{&setting_.router, TOP_FRAME_ID};
  SchedulerDouble scheduler_;
  // Declared last, so it is destroyed first: the page was handed the addresses of the manager in
  // setting_ and of scheduler_, which have to outlive it.
  Own<PageDocument> page_;
};

TEST_F(PageReflowTest, RequestsWhileLoadingCoalesceAndAnImmediateOneReplacesThem) {
  setting_.manager.SetLoadPhase(NavigationManager::LOAD_PHASE_LOADING);
  page_->PostReflowMessage(false, false);
  page_->PostReflowMessage(false, false);
  EXPECT_TRUE(page_->IsReflowDelayed());
  // While loading, the delay is 2000 ms: nothing at 1999, then one delivery at 2000 for the two
  // requests.
  Wait(1999);
  EXPECT_TRUE(forwarder_.reflows.empty());
  Wait(1);
  EXPECT_EQ(forwarder_.reflows.size(), 1u);
  EXPECT_FALSE(page_->IsReflowPosted());

  page_->PostReflowMessage(false, false);
  page_->PostReflowMessage(true, false);
  EXPECT_FALSE(page_->IsReflowDelayed());
  RunDue();
  EXPECT_EQ(forwarder_.reflows.size(), 2u);
  // Longer than the 2000 ms delay, so a delayed request that survived the immediate one would show
  // up here as a third reflow.
  Wait(3000);
  EXPECT_EQ(forwarder_.reflows.size(), 2u);
}

// One row of conditions and the wait in milliseconds expected from them; reason is the second
// argument of PostReflowMessage.
struct DelayCase {
  bool loading;
  bool scripts;
  bool reason;
  double delay;
};

TEST_F(PageReflowTest, DelaysByLoadingScriptsAndReason) {
  // Delays don't add up: loading gives 2000 whatever else is set, while running scripts or a
  // reason give 500, and with none of the three the reflow is due at once.
  const DelayCase cases[] = {
      {false, false, false, 0},   {false, false, true, 500}, {false, true, false, 500},
      {true, false, false, 2000}, {true, true, true, 2000},
  };
  for (const DelayCase& c : cases) {
    setting_.manager.SetLoadPhase(c.loading ? NavigationManager::LOAD_PHASE_LOADING : 0);
    scheduler_.running = c.scripts;
    // All rows share one page and one recorder, so each row is measured against the count it
    // started with.
    size_t before = forwarder_.reflows.size();
    page_->PostReflowMessage(false, c.reason);
    // With a delay of 500 this waits 499 and then 1 below; a delay of 0 skips the early check,
    // which would otherwise move the clock by -1.
    if (c.delay > 0) {
      Wait(c.delay - 1);
      EXPECT_EQ(forwarder_.reflows.size(), before) << c.loading << c.scripts << c.reason;
    }
    Wait(1);
    EXPECT_EQ(forwarder_.reflows.size(), before + 1) << c.loading << c.scripts << c.reason;
  }
}

TEST_F(PageReflowTest, StructureReflowIsPostedOnce) {
  page_->PostStructureReflow();
  page_->PostStructureReflow();
  EXPECT_TRUE(page_->IsImmediateReflowPosted());
  RunDue();
  // Comparing the whole list checks two things at once: a single message came through for the two
  // requests, and its parameter was 1.
  EXPECT_EQ(forwarder_.reflows, std::vector<MessageParam>{1});
  EXPECT_FALSE(page_->IsImmediateReflowPosted());
}

TEST_F(PageReflowTest, ASheetThatNeverArrivesHoldsLayoutForAtMost500Ms) {
  CountingWaiter waiter;
  // Suspensions nest: two of them less the single ResumeLayout below leave one outstanding, so the
  // waiter is not resumed until the posted end falls due at 500 ms.
  page_->SuspendLayout();
  page_->SuspendLayout();
  page_->AddLayoutWaiter(&waiter);
  ASSERT_EQ(setting_.router.Post(MSG_DOC_SUSPENSION_END, TOP_FRAME_ID, 0, 500), 1);
  page_->ResumeLayout();
  EXPECT_TRUE(page_->IsLayoutSuspended());
  EXPECT_EQ(waiter.resumed, 0);
  Wait(499);
  EXPECT_TRUE(page_->IsLayoutSuspended());
  Wait(1);
  EXPECT_FALSE(page_->IsLayoutSuspended());
  // Here -1 is a state and not a tally: the timed end leaves it behind, and the SuspendLayout that
  // follows no longer has an effect.
  EXPECT_EQ(page_->GetLayoutSuspensionCount(), -1);
  EXPECT_EQ(waiter.resumed, 1);
  // Never suspended again for this load.
  page_->SuspendLayout();
  EXPECT_FALSE(page_->IsLayoutSuspended());
}

TEST_F(PageReflowTest, TheLastSheetResumesTheWaiters) {
  CountingWaiter first;
  CountingWaiter removed;
  page_->SuspendLayout();
  page_->AddLayoutWaiter(&first);
  page_->AddLayoutWaiter(&removed);
  // Taken out before the resume, so the final ResumeLayout reaches only the waiter still
  // registered.
  page_->RemoveLayoutWaiter(&removed);
  page_->ResumeLayout();
  EXPECT_EQ(first.resumed, 1);
  EXPECT_EQ(removed.resumed, 0);
}

TEST_F(PageReflowTest, DeferredWorkRunsOnceAndWaitsForScriptsToUndisplay) {
  CountingCallback callback;
  // A callback alone posts the work that runs it.
  ASSERT_EQ(page_->AddDeferredElementCallback(&callback), STATUS_OK);
  EXPECT_TRUE(page_->IsDeferredWorkPosted());
  // Adding the callback has already posted the work; asking again succeeds but must not lead to a
  // second run.
  ASSERT_EQ(page_->PostDeferredWork(), STATUS_OK);
  RunDue();
  EXPECT_EQ(callback.runs, 1);
  EXPECT_FALSE(page_->IsDeferredWorkPosted());

  // Leaving every subscription keeps a posted deferred work unless dropped.
  ASSERT_EQ(page_->AddDeferredElementCallback(&callback), STATUS_OK);
  ASSERT_EQ(page_->UnsubscribeAll(false), STATUS_OK);
  RunDue();
  EXPECT_EQ(callback.runs, 2);
  ASSERT_EQ(page_->AddDeferredElementCallback(&callback), STATUS_OK);
  ASSERT_EQ(page_->UnsubscribeAll(true), STATUS_OK);
  RunDue();
  EXPECT_EQ(callback.runs, 2);
  // The last registration never ran, and the callback is a local that ends before TearDown
  // destroys the page, so it is unlinked while both still exist.
  callback.Unlink();
}

TEST_F(PageReflowTest, IdleScriptsRepostADelayedReflowWithoutTheWait) {
  page_->SetShown(true);
  scheduler_.running = true;
  page_->PostReflowMessage(false, false);
  ASSERT_TRUE(page_->IsReflowDelayed());
  scheduler_.running = false;
  page_->OnScriptsIdle();
  EXPECT_FALSE(page_->IsReflowDelayed());
  // The clock has not moved since the request, so a delivery here proves the 500 ms wait for
  // scripts was dropped and not merely served out.
  RunDue();
  EXPECT_EQ(forwarder_.reflows.size(), 1u);
}

TEST_F(PageReflowTest, ADestroyedPageLeavesNothingPending) {
  CountingWaiter waiter;
  page_->SuspendLayout();
  page_->AddLayoutWaiter(&waiter);
  setting_.manager.SetLoadPhase(NavigationManager::LOAD_PHASE_LOADING);
  page_->PostReflowMessage(false, false);
  page_->PostStructureReflow();
  ASSERT_EQ(page_->PostDeferredWork(), STATUS_OK);
  page_->SetTicking(true);
  forwarder_.page = nullptr;
  page_.reset();
  // Destroying the page resumes a waiter that is still registered, even though ResumeLayout was
  // never called, so nobody is left waiting on a page that is gone.
  EXPECT_EQ(waiter.resumed, 1);
  EXPECT_EQ(setting_.router.RegistrationCount(), 2);
  Wait(5000);
  EXPECT_TRUE(forwarder_.reflows.empty());
}

// Each kind of pending work on its own: a page destroyed with it leaves no
// subscription behind, and nothing reaches it once it is gone (the inline
// time-outs, 60, have their own test with a server that never answers).
TEST_F(PageReflowTest, APageDestroyedWithAnyOneKindPendingLeavesNothingBehind) {
  // The entries are lambdas without captures, so they convert to plain function pointers and
  // receive the page and router as arguments. An ASSERT inside one returns from that lambda only,
  // and the loop goes on.
  const struct {
    const char* what;
    void (*pend)(PageDocument* page, MessageRouter* router);
  } cases[] = {
      {"deferred work (25)",
       [](PageDocument* page, MessageRouter*) { ASSERT_EQ(page->PostDeferredWork(), STATUS_OK); }},
      {"a sheet held back (95)",
       [](PageDocument* page, MessageRouter*) { ASSERT_EQ(page->CanApplyStyleSheetNow(), 0); }},
      {"a reflow (99)",
       [](PageDocument* page, MessageRouter*) { page->PostReflowMessage(true, false); }},
      {"a delayed reflow (99)",
       [](PageDocument* page, MessageRouter*) { page->PostReflowMessage(false, true); }},
      {"a reparse as HTML (107)",
       [](PageDocument* page, MessageRouter*) {
         ASSERT_EQ(page->ReparseAsHtml(false), STATUS_OK);
       }},
      {"a suspension's end (141)",
       [](PageDocument* page, MessageRouter* router) {
         page->SuspendLayout();
         ASSERT_EQ(router->Post(MSG_DOC_SUSPENSION_END, TOP_FRAME_ID, 0, 500), 1);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    forwarder_.page = nullptr;
    // The new page is built before the assignment destroys the previous one, so for a moment both
    // exist; the baseline count below is therefore taken afterwards.
    page_ = MakeOwn<PageDocument>(&setting_.manager, Url("http://pages.test/r.html"), 240, 320,
                                  TOP_FRAME_ID, false);
    ASSERT_TRUE(page_);
    page_->SetScriptScheduler(&scheduler_);
    forwarder_.page = page_.get();
    const int32_t registrations = setting_.router.RegistrationCount();
    c.pend(page_.get(), &setting_.router);
    forwarder_.page = nullptr;
    page_.reset();
    EXPECT_LE(setting_.router.RegistrationCount(), registrations);
    EXPECT_EQ(setting_.router.RegistrationCount(), 2);
    // Under the address sanitizer a message reaching the page would fail.
    Wait(5000);
    EXPECT_TRUE(forwarder_.reflows.empty());
  }
}

// A page with a tree: an image URL shows its wrapper page at once.
class PageTreeReflowTest : public PageReflowTest {
 protected:
  void SetUp() override {
    PageReflowTest::SetUp();
    forwarder_.page = nullptr;
    page_.reset();
    UrlHandle image = Url("http://pages.test/p.gif");
    // Set before the page is built and loaded from this URL, because the wrapper tree the tests
    // rely on depends on it.
    ASSERT_EQ(image.SetIntAttribute(URL_INT_IS_IMAGE, 1), STATUS_OK);
    page_ = MakeOwn<PageDocument>(&setting_.manager, image, 240, 320, TOP_FRAME_ID, false);
    forwarder_.page = page_.get();
    page_->SetLayoutHost(&layout_);
    page_->SetScriptScheduler(&scheduler_);
    ASSERT_EQ(page_->StartLoading(), Status(3));
    ASSERT_TRUE(page_->GetRootElement());
    // The end of the parse laid the page out once.
    RunDue();
    ASSERT_EQ(layout_.reflows, 1);
    // Clears the traces of the initial layout, so the tests below count from zero.
    layout_.reflows = 0;
    forwarder_.reflows.clear();
  }
  // As a member of the derived class this is destroyed before the base's page_, but TearDown has
  // reset the page by then, so the page never holds a host that is gone.
  LayoutHostDouble layout_;
};

TEST_F(PageTreeReflowTest, ReflowLaysOutUnlessSuspendedOrTheFrameGoes) {
  EXPECT_EQ(page_->Reflow(false, false, true), 0);
  EXPECT_EQ(layout_.reflows, 1);
  EXPECT_EQ(setting_.view.GetUpdateLockCount(), 0);

  // A suspended page still answers 0, so the unchanged count is what shows that layout was
  // skipped.
  page_->SuspendLayout();
  EXPECT_EQ(page_->Reflow(false, false, true), 0);
  EXPECT_EQ(layout_.reflows, 1);
  page_->ResumeLayout();

  // The host is reached and fails: its count goes from 1 to 2, its error is returned, and both the
  // reflowing flag and the update lock are released all the same.
  layout_.answer = STATUS_NO_MEMORY;
  EXPECT_EQ(page_->Reflow(false, false, true), STATUS_NO_MEMORY.Value());
  EXPECT_FALSE(page_->IsReflowing());
  EXPECT_EQ(setting_.view.GetUpdateLockCount(), 0);
  layout_.answer = STATUS_OK;

  FrameNode frame;
  frame.SetBeingDeleted(true);
  setting_.manager.SetFrame(&frame);
  EXPECT_EQ(page_->Reflow(false, false, true), 0);
  EXPECT_EQ(layout_.reflows, 2);
  // The frame is a local, so the manager has to forget it before the test ends.
  setting_.manager.SetFrame(nullptr);
}

// The view's node, telling whether its container was locked.
class LockRecordingNode final : public DocumentViewNode {
 public:
  bool IsShownInTree() override { return true; }
  void Invalidate(const PixelRect&) override {}
  void LockUpdates(bool) override {}
  // Keeps a running balance: 1 while locked once, 0 again when each lock has been matched by an
  // unlock.
  void LockContainerUpdates(bool lock) override { container_locks += lock ? 1 : -1; }
  void GetContainerPosition(int32_t* x, int32_t* y) override { *x = *y = 0; }
  int container_locks = 0;
};

// Lays out while the test looks at the view's container.
class LockCheckingLayout final : public LayoutHostDouble {
 public:
  Status ReflowTree(MarkupNode* root, bool reason, bool layout) override {
    // Sampled at the moment of layout, since the balance is back to 0 once Reflow returns; -1
    // marks a layout with no node attached and cannot pass for a lock.
    locked_during = node ? node->container_locks : -1;
    return LayoutHostDouble::ReflowTree(root, reason, layout);
  }
  LockRecordingNode* node = nullptr;
  int locked_during = 0;
};

TEST_F(PageTreeReflowTest, TheViewsContainerStaysLockedWhileThePageLaysOut) {
  LockRecordingNode node;
  LockCheckingLayout layout;
  layout.node = &node;
  setting_.view.SetViewNode(&node);
  page_->SetLayoutHost(&layout);
  // The failing answer is tried as well, because an error path that skipped the unlock would leave
  // the balance at 1.
  for (const Status answer : {STATUS_OK, STATUS_NO_MEMORY}) {
    layout.answer = answer;
    layout.locked_during = 0;
    (void)page_->Reflow(false, false, true);
    EXPECT_EQ(layout.locked_during, 1) << answer.Value();
    EXPECT_EQ(node.container_locks, 0) << answer.Value();
  }
  // Both locals are detached before they go out of scope, as the page and the view live on until
  // after the test body.
  page_->SetLayoutHost(&layout_);
  setting_.view.SetViewNode(nullptr);
}

TEST_F(PageTreeReflowTest, ThePostedReflowCarriesItsReasonAndAReflowCancelsIt) {
  page_->PostReflowMessage(false, true);
  EXPECT_TRUE(page_->IsReflowDelayed());
  EXPECT_EQ(page_->Reflow(false, false, false), 0);
  // Every argument of the direct call is false, so the reason can only have come from the pending
  // message, which the call absorbs and cancels.
  EXPECT_EQ(layout_.reasoned, 1);
  EXPECT_FALSE(page_->IsReflowPosted());
  Wait(1000);
  EXPECT_TRUE(forwarder_.reflows.empty());
}

TEST_F(PageTreeReflowTest, ReleasingASuspensionLaysTheRootOut) {
  page_->SuspendLayout();
  ASSERT_EQ(setting_.router.Post(MSG_DOC_SUSPENSION_END, TOP_FRAME_ID, 0, 500), 1);
  // The end of the suspension falls due here and leads to one reflow message, which the forwarder
  // records and the page turns into one layout.
  Wait(500);
  RunDue();
  EXPECT_EQ(layout_.reflows, 1);
  EXPECT_EQ(forwarder_.reflows.size(), 1u);
}

TEST_F(PageTreeReflowTest, BlinkingTextIsRepaintedEverySecondOnlyOutsideAReflow) {
  page_->SetTicking(true);
  Wait(1000);
  EXPECT_EQ(layout_.blinks, 1);
  Wait(1000);
  EXPECT_EQ(layout_.blinks, 2);
  page_->SetTicking(false);
  // A full period after ticking is switched off, the count must stand still at 2.
  Wait(1000);
  EXPECT_EQ(layout_.blinks, 2);
}

}  // namespace
