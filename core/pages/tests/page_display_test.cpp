// A page on the screen: what it paints and answers while it or a document
// above it waits, the sizes it lays its frameset and view out at, whether
// it and its frames finished loading, what it drops when it leaves the
// screen, and its inline frames.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/doctree/testing/layout_node_double.h"
#include "core/pages/display/page_record.h"
#include "core/pages/document/page_document.h"
#include "core/pages/testing/page_doubles.h"
#include "core/pages/tests/page_display_doubles.h"
#include "core/prefs/pref_group.h"

namespace {

// The first element of the type in the page's tree.
MarkupNode* FindElement(PageDocument* page, int32_t type) {
  // Follows Next from the root, which goes through the tree in document order, so the match
  // nearest the start of the markup wins. The result is null when no element has the type.
  for (TreeNode* node = page->GetRootElement(); node; node = node->Next())
    if (static_cast<MarkupNode*>(node)->Type() == type) return static_cast<MarkupNode*>(node);
  return nullptr;
}

using PageDisplayTest = PageServicesFixture;

// Each case builds a fresh page with a document above it and switches on one reason to wait or one
// way to paint. A wait outranks the frameset: the waiting frameset gets -4096 and its frames are
// not painted. Only an answer of -4096 goes with a cleared rectangle.
TEST_F(PageDisplayTest, APageThatCannotPaintYetOnlyClearsTheRectangle) {
  struct Case {
    const char* name;
    bool parent_waits;
    bool own_wait;
    bool frameset;
    bool interactive;
    int32_t answer;
    bool cleared;
    int frame_paints;
  };
  const Case cases[] = {
      {"the parent waits for a redisplay", true, false, false, true, -4096, true, 0},
      {"the page waits for a redisplay", false, true, false, true, -4096, true, 0},
      {"a frameset paints its frames", false, false, true, false, 2, false, 1},
      {"a waiting frameset paints nothing", false, true, true, false, -4096, true, 0},
      {"no interactive document yet", false, false, false, false, -4096, true, 0},
      {"the interactive document answers", false, false, false, true, 7, false, 0},
  };
  for (const Case& c : cases) {
    ShownPage top("top", &log_);
    ShownPage frame("frame", &log_);
    Make(&top, "http://pages.test/top.html");
    Make(&frame, "http://pages.test/frame.html", 1);
    frame.manager.SetParentDocument(top.page.get());
    top.page->SetRedisplayRequested(c.parent_waits);
    frame.page->SetRedisplayRequested(c.own_wait);
    // Make has attached the interactive side already, so the case without one takes it away again.
    if (!c.interactive) frame.page->SetInteractiveSide(nullptr);
    FrameNode* root = frame.frames.Add(nullptr);
    if (c.frameset) frame.page->SetFramesetRoot(root);
    // 7 differs from the other answers in the table, so seeing it proves that the interactive
    // side's own result came back through the page.
    frame.side.answer = 7;

    PixelRect rect{10, 20, 100, 50};
    EXPECT_EQ(frame.page->Display(rect), c.answer) << c.name;
    ASSERT_EQ(frame.view.cleared.size(), c.cleared ? 1u : 0u) << c.name;
    if (c.cleared) {
      EXPECT_EQ(frame.view.cleared[0].x, 10) << c.name;
      EXPECT_EQ(frame.view.cleared[0].width, 100) << c.name;
      EXPECT_EQ(frame.view.cleared[0].height, 50) << c.name;
    }
    bool painted = !frame.side.log.empty() && frame.side.log.back() == "paint";
    EXPECT_EQ(painted, c.answer == 7) << c.name;
    EXPECT_EQ(frame.frames.paints, c.frame_paints) << c.name;
    // The root belongs to the frame trees double, so the page lets go of it before both are
    // destroyed at the end of the round.
    frame.page->SetFramesetRoot(nullptr);
  }
}

// A rectangle that starts 10 below INT32_MAX and is 100 wide would have a right edge outside the
// range. The page stops it at INT32_MAX, so the view sees an inclusive edge there and records a
// width of 11. A rectangle with no width clears nothing, yet the page still answers that it cannot
// paint.
TEST_F(PageDisplayTest, AClearedRectangleAtTheEdgeOfTheRangeStaysInside) {
  ShownPage top("top", &log_);
  Make(&top, "http://pages.test/edge.html");
  top.page->SetRedisplayRequested(true);
  EXPECT_EQ(top.page->Display(PixelRect{INT32_MAX - 10, 0, 100, 10}), -4096);
  ASSERT_EQ(top.view.cleared.size(), 1u);
  EXPECT_EQ(top.view.cleared[0].x, INT32_MAX - 10);
  // Summed in 64 bits because x plus the width of 11 is already INT32_MAX + 1 before the one is
  // taken off.
  EXPECT_EQ(int64_t{top.view.cleared[0].x} + top.view.cleared[0].width - 1, INT32_MAX);
  top.view.cleared.clear();
  EXPECT_EQ(top.page->Display(PixelRect{0, 0, 0, 10}), -4096);
  EXPECT_TRUE(top.view.cleared.empty());
}

// A page that asks for a redisplay paints nothing of itself until it is
// shown again; either way its whole view is to be painted afresh.
TEST_F(PageDisplayTest, ARequestedRedisplayHoldsThePaintUntilThePageIsShownAgain) {
  ShownPage top("top", &log_);
  Load(&top, "http://pages.test/redisplay.html", u"<p>text");
  // With false the view is invalidated but painting goes on; with true, further down, the page
  // also holds its own paint. The count of invalidations rises by one in both cases.
  top.page->RequestRedisplay(false);
  EXPECT_EQ(top.view.invalidated_all, 1);
  EXPECT_NE(top.page->Display(PixelRect{0, 0, 240, 320}), -4096);
  top.page->RequestRedisplay(true);
  EXPECT_EQ(top.view.invalidated_all, 2);
  EXPECT_EQ(top.page->Display(PixelRect{0, 0, 240, 320}), -4096);
  // Showing the page ends the hold, and the next paint goes through although nothing else has
  // changed.
  ASSERT_EQ(top.page->SetShown(true, false), STATUS_OK);
  EXPECT_NE(top.page->Display(PixelRect{0, 0, 240, 320}), -4096);
  ASSERT_EQ(top.page->SetShown(false, false), STATUS_OK);
}

// Runs all four pairs of preference and active frame; only the preference at 1 together with this
// page's frame being active draws the border. The border must be the last entry in the frame's
// geometry log.
TEST_F(PageDisplayTest, TheActiveFrameIsMarkedOnlyWhenThePreferenceAsksForIt) {
  for (int32_t pref : {0, 1}) {
    for (bool active : {false, true}) {
      SetPref(PREF_GROUP_DISPLAY, "Extensions", "Frames Show Active", pref);
      ShownPage top("top", &log_);
      ShownPage frame("frame", &log_);
      Make(&top, "http://pages.test/frameset.html");
      Make(&frame, "http://pages.test/left.html", 1);
      frame.manager.SetParentDocument(top.page.get());
      FrameNode* root = top.frames.Add(nullptr);
      FrameNode* left = top.frames.Add(root, frame.page.get(), 1);
      FrameNode* right = top.frames.Add(root, nullptr, 2);
      top.page->SetFramesetRoot(root);
      // The active frame is set on the document above, not on the page being painted, so the
      // frame's page has to find it through its parent document.
      top.page->SetActiveFrameNode(active ? left : right);
      EXPECT_EQ(frame.page->Display(PixelRect{0, 0, 120, 320}), 0);
      bool marked = !frame.geometry.log.empty() && frame.geometry.log.back() == "active border";
      EXPECT_EQ(marked, pref == 1 && active) << pref << active;
      top.page->SetFramesetRoot(nullptr);
    }
  }
}

// Two sources of size: a page that finds no frame of its own id uses the view, and a page that
// stands in a frame uses that frame's sizes. The view's layout size of 480 by 640 is made
// different from its shown size, so a mix-up of the two would be seen.
TEST_F(PageDisplayTest, AFramesetIsLaidOutAtItsFramesSizeOrElseAtTheViewsSize) {
  ShownPage shown("top", &log_);
  Make(&shown, "http://pages.test/sets.html");
  FrameNode* root = shown.frames.Add(nullptr);
  shown.page->SetFramesetRoot(root);
  shown.view.SetLayoutSize(480, 640);
  shown.page->LayoutFrameset();
  EXPECT_EQ(shown.frames.laid_out_at, std::make_pair(shown.view.GetVisibleWidth(), 320));
  EXPECT_EQ(shown.frames.layout_size, std::make_pair(480, 640));
  // Still the starting pair, so laying out the frameset sets no scroll size.
  EXPECT_EQ(shown.frames.scroll_size, std::make_pair(-1, -1));

  // The page stands in a frame of its own id: that frame's four sizes.
  ShownPage nested("nested", &log_);
  Make(&nested, "http://pages.test/nested.html", 5);
  FrameNode* nested_root = nested.frames.Add(nullptr);
  // Carries id 5, the same as the page, and hangs below the root because the lookup passes over
  // frames without a parent.
  FrameNode* holder = nested.frames.Add(nested_root, nullptr, 5);
  // The first two numbers are the size the frames are laid out at, 200 by 150, and the last two
  // the layout size, 400 by 300. All four differ so that none can be taken for another.
  nested.frames.frames[holder].sizes = FrameSizes{200, 150, 400, 300};
  nested.page->SetFramesetRoot(nested_root);
  nested.page->LayoutFrameset();
  EXPECT_EQ(nested.frames.laid_out_at, std::make_pair(200, 150));
  EXPECT_EQ(nested.frames.layout_size, std::make_pair(400, 300));
  nested.page->SetFramesetRoot(nullptr);
  shown.page->SetFramesetRoot(nullptr);
}

// The page itself stands at scroll 0, and the content size of 240 by 900 comes from the
// interactive side. In mode 1 a view at y 40 is therefore scrolled to 0,0, while one already at 0
// only takes the size. In mode 0 nothing reaches the geometry unless there is a view node. The
// interactive side is resized in each case, and relaid out only in the first.
TEST_F(PageDisplayTest, TheViewTakesTheContentSizeAndScrollsOnlyWhenItIsElsewhere) {
  struct Case {
    int32_t scrolling_mode;
    bool view_node;
    int32_t view_y;
    std::vector<std::string> geometry;
    std::string resize;
  };
  const Case cases[] = {
      {1, false, 0, {"content 240x900", "restore"}, "resize 240x320 relayout"},
      {1, false, 40, {"content 240x900 scroll to 0,0", "restore"}, "resize 240x320"},
      {0, true, 40, {"content 240x900", "scrollbars", "layout size", "restore"}, "resize 240x320"},
      {0, false, 40, {}, "resize 240x320"},
  };
  for (const Case& c : cases) {
    ShownPage shown("top", &log_);
    Make(&shown, "http://pages.test/geometry.html");
    shown.geometry.scrolling_mode = c.scrolling_mode;
    shown.geometry.has_view_node = c.view_node;
    shown.geometry.y = c.view_y;
    shown.view.SetLayoutSize(240, 320);
    shown.page->SyncViewGeometry(true);
    EXPECT_EQ(shown.geometry.log, c.geometry) << c.scrolling_mode << c.view_node << c.view_y;
    // Asserted rather than expected, because back() on an empty list is undefined.
    ASSERT_FALSE(shown.side.log.empty());
    EXPECT_EQ(shown.side.log.back(), c.resize);
  }
}

// A frame's page shown as slides (projection) takes its content size and
// scroll position as a scrolling view would, while "Show ScrollBars" is on
// for its host, whatever the view's own mode; off, or a top page, or a
// screen medium, it keeps to the view's mode.
TEST_F(PageDisplayTest, AFrameOnProjectionWithShowScrollBarsTakesTheViewsScrolling) {
  struct Case {
    const char* name;
    int32_t frame_id;
    bool projection;
    int32_t show_scroll_bars;
    std::vector<std::string> geometry;
  };
  const Case cases[] = {
      {"a frame of slides with the bars on",
       3,
       true,
       1,
       {"content 240x900 scroll to 0,0", "restore"}},
      {"the bars off", 3, true, 0, {"content 240x900", "scrollbars", "layout size", "restore"}},
      {"a top page of slides",
       TOP_FRAME_ID,
       true,
       1,
       {"content 240x900", "scrollbars", "layout size", "restore"}},
      {"a frame on a screen",
       3,
       false,
       1,
       {"content 240x900", "scrollbars", "layout size", "restore"}},
  };
  for (const Case& c : cases) {
    SetPref(PREF_GROUP_UI, "User Prefs", "Show ScrollBars", c.show_scroll_bars);
    ShownPage shown("slides", &log_);
    // Loaded rather than just made, because the projection flag is set on the markup document,
    // which a page without data does not have.
    Load(&shown, "http://pages.test/slides-frame.html", u"<p>slide", c.frame_id);
    shown.window.SetPresentationMode(c.projection);
    if (c.projection) shown.page->GetMarkupDocument()->State()->AddModeFlags(MEDIA_PROJECTION);
    // The view's own mode is the same in all cases and its position is off by 40, so a scroll to
    // 0,0 in the log can only come from the rule for frames on projection.
    shown.geometry.scrolling_mode = 0;
    shown.geometry.has_view_node = true;
    shown.geometry.y = 40;
    shown.view.SetLayoutSize(240, 320);
    // Drops whatever loading the page logged, so the comparison covers the one sync that follows.
    shown.geometry.log.clear();
    shown.page->SyncViewGeometry(true);
    EXPECT_EQ(shown.geometry.log, c.geometry) << c.name;
  }
  // Leaves the preference on whatever the last case in the table happened to set, for the tests
  // that run after this one.
  SetPref(PREF_GROUP_UI, "User Prefs", "Show ScrollBars", 1);
}

// Starts from a complete page and then makes it incomplete in one way at a time, undoing each
// before the next. A failing check thus points at a single cause: a counted inline load, a
// different loading URL, or an unfinished frame.
TEST_F(PageDisplayTest, APageIsCompleteOnlyOnceItsInlineLoadsAndFramesAre) {
  ShownPage shown("top", &log_);
  Load(&shown, "http://pages.test/complete.html", u"<p>text<img src=a.png>");
  EXPECT_TRUE(shown.page->IsLoadComplete());

  // One inline image still loads.
  shown.page->CountInlineLoad(false);
  EXPECT_FALSE(shown.page->IsLoadComplete());
  shown.page->CountInlineLoad(true);
  EXPECT_TRUE(shown.page->IsLoadComplete());

  // The navigation manager loads another URL into the frame.
  shown.services.loading = Url("http://pages.test/next.html");
  EXPECT_FALSE(shown.page->IsLoadComplete());
  shown.services.loading = shown.page->GetUrl();

  // An inline frame, and a frame nested in it, count until their loads end.
  MarkupNode* element = shown.page->GetRootElement();
  FrameNode* frame = shown.page->AddInlineFrame(100, 50, element, 0, 0, 0);
  ASSERT_NE(frame, nullptr);
  EXPECT_FALSE(shown.page->IsLoadComplete());
  shown.frames.frames[frame].finished = true;
  EXPECT_TRUE(shown.page->IsLoadComplete());
  // Hangs below the inline frame and not below the root, so the page turns incomplete only if its
  // check goes down the whole frame tree.
  FrameNode* inner = shown.frames.Add(frame);
  EXPECT_FALSE(shown.page->IsLoadComplete());
  shown.frames.frames[inner].finished = true;
  EXPECT_TRUE(shown.page->IsLoadComplete());
  shown.page.reset();
}

// A page with no tree and no frameset is never complete, as there is nothing that could have
// finished. With a frameset the frames alone decide: one finished out of two is not enough, both
// are, even though this page has no markup tree of its own.
TEST_F(PageDisplayTest, APageWithoutTreeOrStillLoadingIsNotComplete) {
  ShownPage shown("top", &log_);
  Make(&shown, "http://pages.test/empty.html");
  EXPECT_FALSE(shown.page->IsLoadComplete());

  ShownPage frameset("top", &log_);
  Make(&frameset, "http://pages.test/frames.html");
  FrameNode* root = frameset.frames.Add(nullptr);
  FrameNode* a = frameset.frames.Add(root);
  FrameNode* b = frameset.frames.Add(root);
  frameset.frames.frames[a].finished = true;
  frameset.page->SetFramesetRoot(root);
  EXPECT_FALSE(frameset.page->IsLoadComplete());
  frameset.frames.frames[b].finished = true;
  EXPECT_TRUE(frameset.page->IsLoadComplete());
  frameset.page->SetFramesetRoot(nullptr);
}

// The tree stays only when the caller asks to keep it and the history mode does not override that;
// mode 2 drops it even with keep set. In all three cases the interactive side drops its state, the
// answer is 1, and the page no longer reports that it is being undisplayed.
TEST_F(PageDisplayTest, UndisplayKeepsTheTreeUnlessTheHistoryModeDropsIt) {
  struct Case {
    bool keep;
    int32_t history_mode;
    bool tree_kept;
    int answer;
  };
  const Case cases[] = {
      {true, 0, true, 1},
      {true, 2, false, 1},
      {false, 0, false, 1},
  };
  for (const Case& c : cases) {
    ShownPage shown("top", &log_);
    Load(&shown, "http://pages.test/undisplay.html", u"<p>kept?");
    shown.page->SetHistoryModeOverrides(1, c.history_mode == 2 ? 2 : 0);
    // Loading may have logged events of its own, and the list compared below has to hold only what
    // undisplaying causes.
    log_.clear();
    EXPECT_EQ(shown.page->Undisplay(c.keep), c.answer);
    EXPECT_EQ(shown.page->GetMarkupDocument() != nullptr, c.tree_kept) << c.keep << c.history_mode;
    EXPECT_EQ(shown.side.log.back(), "drop");
    EXPECT_FALSE(shown.page->IsUndisplaying());
    if (!c.tree_kept) {
      // The scripts hear that the page restarts before their environment is destroyed, so the
      // order of the two entries matters as much as their presence.
      EXPECT_EQ(log_, (std::vector<std::string>{"top restarts", "top destroyed"}));
    }
  }
}

TEST_F(PageDisplayTest, UndisplayWaitsWhileTheScriptsRun) {
  ShownPage shown("top", &log_);
  Load(&shown, "http://pages.test/busy.html", u"<p>busy");
  SchedulerDouble scheduler;
  scheduler.running = true;
  shown.page->SetScriptScheduler(&scheduler);
  // An answer of 0 means not yet: the tree is untouched and the caller has to ask again. Once the
  // scheduler is idle, the same call drops the tree and answers 1.
  EXPECT_EQ(shown.page->Undisplay(false), 0);
  EXPECT_NE(shown.page->GetMarkupDocument(), nullptr);
  scheduler.running = false;
  EXPECT_EQ(shown.page->Undisplay(false), 1);
  EXPECT_EQ(shown.page->GetMarkupDocument(), nullptr);
  // The scheduler was declared after the page's holder and so is destroyed before it; the page
  // must not keep a pointer to it.
  shown.page->SetScriptScheduler(nullptr);
}

// Dooming takes the frame out of the tree at once but only posts its deletion, so code that still
// holds the pointer does not lose it in the middle of its work. The posted work then deletes it.
TEST_F(PageDisplayTest, ADoomedFrameIsDeletedOnlyByTheDeferredWork) {
  ShownPage shown("top", &log_);
  Load(&shown, "http://pages.test/doomed.html", u"<p>frame");
  FrameNode* frame = shown.page->AddInlineFrame(100, 50, shown.page->GetRootElement(), 0, 0, 0);
  ASSERT_NE(frame, nullptr);
  ASSERT_EQ(shown.page->DoomFrame(frame), STATUS_OK);
  EXPECT_EQ(shown.frames.detached, std::vector<FrameNode*>{frame});
  EXPECT_TRUE(frame->GetFlags() & 0x400000);
  EXPECT_TRUE(shown.frames.deleted.empty());
  EXPECT_TRUE(shown.page->IsDeferredWorkPosted());
  RunDue();
  EXPECT_EQ(shown.frames.deleted, std::vector<FrameNode*>{frame});
}

// Two inline frames are removed the same way and differ only in whether a script runs in the page
// they show. The idle one is detached and deleted in the same call; the busy one is detached at
// once and deleted only when the deferred work runs.
TEST_F(PageDisplayTest, AnInlineFrameRemovedWhileItsScriptRunsGoesOnlyWithTheDeferredWork) {
  ShownPage shown("top", &log_);
  ShownPage inner("inner", &log_);
  Load(&shown, "http://pages.test/host.html", u"<iframe></iframe><iframe></iframe>");
  Make(&inner, "http://pages.test/inner.html", 1);
  MarkupNode* first = FindElement(shown.page.get(), HTML_ELEMENT_IFRAME);
  ASSERT_NE(first, nullptr);
  // The two iframes stand side by side in the markup with nothing between them, so the next node
  // after the first is the second.
  auto* second = static_cast<MarkupNode*>(first->Next());
  ASSERT_TRUE(second && second->Type() == HTML_ELEMENT_IFRAME);
  FrameNode* busy = shown.page->AddInlineFrame(10, 10, first, 0, 0, 0);
  FrameNode* idle = shown.page->AddInlineFrame(10, 10, second, 0, 0, 0);
  ASSERT_TRUE(busy && idle);
  // Ties the frame to the page whose scheduler reports running; that is what makes this frame
  // busy.
  busy->SetCurrentDocument(inner.page.get());
  SchedulerDouble scheduler;
  scheduler.running = true;
  inner.page->SetScriptScheduler(&scheduler);

  ASSERT_EQ(shown.page->ForgetElementLoads(second), STATUS_OK);
  EXPECT_EQ(shown.frames.deleted, std::vector<FrameNode*>{idle}) << "an idle frame goes at once";
  ASSERT_EQ(shown.page->ForgetElementLoads(first), STATUS_OK);
  EXPECT_EQ(shown.frames.detached, (std::vector<FrameNode*>{idle, busy}));
  EXPECT_EQ(shown.frames.deleted, std::vector<FrameNode*>{idle});
  RunDue();
  EXPECT_EQ(shown.frames.deleted, (std::vector<FrameNode*>{idle, busy}));
  // The scheduler is a local that goes before the inner page does, so the page gives it up first.
  inner.page->SetScriptScheduler(nullptr);
  // An element without a frame has nothing to forget.
  EXPECT_EQ(shown.page->ForgetElementLoads(shown.page->GetRootElement()), STATUS_OK);
  EXPECT_EQ(shown.frames.deleted.size(), 2u);
}

// A frame for an element can come from three places: it is made, it is found again under the
// inline root, or it is taken from the saved state. Only the first adds a load word, so that list
// staying at one entry shows that the later calls loaded nothing.
TEST_F(PageDisplayTest, AnInlineFrameIsMadeOnceAndThenReusedForItsElement) {
  ShownPage shown("top", &log_);
  Load(&shown, "http://pages.test/inline.html", u"<p>one<p>two");
  MarkupNode* element = shown.page->GetRootElement();
  FrameNode* made = shown.page->AddInlineFrame(100, 50, element, 0, 9, 0);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(shown.frames.roots_made, 1);
  EXPECT_EQ(shown.frames.load_words, std::vector<int32_t>{9});
  EXPECT_EQ(shown.page->AddInlineFrame(120, 60, element, 0, 9, 0), made);
  EXPECT_EQ(shown.frames.roots_made, 1);
  EXPECT_EQ(shown.frames.load_words.size(), 1u);
  // A frame that is already there is reused with position -1, unlike the saved frame below, which
  // is given the history position.
  EXPECT_EQ(shown.frames.reuse_positions, std::vector<int32_t>{-1});

  // A frame the saved state kept for another element comes back shown at
  // the window's history position.
  ASSERT_EQ(shown.page->SaveState(), STATUS_OK);
  ASSERT_NE(g_made_record, nullptr);
  MarkupNode* other = element->FirstChildNode();
  ASSERT_NE(other, nullptr);
  // Has no parent, as a frame kept outside the tree would, so reusing it has to link it under the
  // page's inline root.
  FrameNode* saved = shown.frames.Add(nullptr);
  g_made_record->frame_element = other;
  g_made_record->saved_frame = saved;
  EXPECT_EQ(shown.page->AddInlineFrame(100, 50, other, 0, 9, 0), saved);
  // The 4 is the history position the load services double answers by default.
  EXPECT_EQ(shown.frames.reuse_positions, (std::vector<int32_t>{-1, 4}));
  EXPECT_EQ(shown.frames.load_words.size(), 1u);
  // Read before the page goes, since the page can no longer be asked afterwards. Only the root
  // shows up as deleted: the page does not delete the frames below it one by one.
  FrameNode* root = shown.page->GetInlineFrameRoot();
  shown.page.reset();
  EXPECT_EQ(shown.frames.deleted, std::vector<FrameNode*>{root}) << "the page's tree goes with it";
}

// Follows a reload in two halves. First the state goes into a record, the tree, the scroll
// position and the scripts go, and the new URL is taken over. Then the new data is parsed and the
// record is restored and deleted. The record has to outlive the old tree, so it is told to forget
// that tree's elements.
TEST_F(PageDisplayTest, AReloadSavesTheStateBeforeTheTreeGoesAndStartsAfresh) {
  ShownPage shown("top", &log_);
  Load(&shown, "http://pages.test/reload.html", u"<form><input value=typed></form>");
  shown.page->SetScrollY(80, false, 0);
  // The counter runs on across tests, so only the difference means anything.
  int made_before = g_records_made;
  UrlHandle next = Url("http://pages.test/reloaded.html");
  log_.clear();
  ASSERT_EQ(shown.page->ResetForReload(next, false, true), STATUS_OK);
  EXPECT_EQ(g_records_made, made_before + 1);
  ASSERT_NE(g_made_record, nullptr);
  EXPECT_EQ(g_made_record->forgotten, 1) << "the old tree's elements are let go";
  EXPECT_EQ(shown.page->GetMarkupDocument(), nullptr);
  EXPECT_EQ(shown.page->GetUrl().Record(), next.Record());
  EXPECT_EQ(shown.services.entry.Record(), next.Record());
  EXPECT_EQ(shown.page->ScrollY(), 0);
  EXPECT_EQ(log_, (std::vector<std::string>{"top restarts", "top destroyed"}));
  // The whole page was in, so it had told its interactive side it loaded.
  EXPECT_EQ(shown.side.log, (std::vector<std::string>{"loaded", "scroll 80", "save", "drop"}));

  // The new data: the record is prepared for the new tree and restored.
  ASSERT_EQ(AppendGeneratedText(next, GENERATED_RAW, u"<form><input></form>"), STATUS_OK);
  ASSERT_EQ(FinishGeneratedData(next), STATUS_OK);
  shown.services.loading = next;
  // The second load runs without a script environment, so nothing from it enters the shared log.
  shown.page->SetPageScripts(nullptr);
  ASSERT_EQ(shown.page->StartLoading(), Status(3));
  StateRecordDouble* record = g_made_record;
  // The record has no steps listed, so its first restore step answers that it is done, and the
  // page can delete it. Its destructor then sets g_made_record to null, which is what the next
  // check reads.
  ASSERT_EQ(shown.page->FinishLoading(), STATUS_OK);
  EXPECT_EQ(g_made_record, nullptr) << "a finished restore deletes its record";
  (void)record;
}

TEST_F(PageDisplayTest, SavingTheStateUnderAllocationFailuresKeepsNoHalfRecord) {
  ShownPage shown("top", &log_);
  Load(&shown, "http://pages.test/swept-save.html", u"<input value=x>");
  // The doubles' own records stay out of the sweep.
  shown.side.log.reserve(4096);
  uint64_t failures = SweepAllocationFailures([&] {
    Status saved = shown.page->SaveState();
    // Running out of memory is an accepted result as long as the page is left with no record. Any
    // other failure is caught by the check after this branch.
    if (saved == STATUS_NO_MEMORY) {
      EXPECT_EQ(shown.page->GetSavedState(), nullptr);
      return;
    }
    EXPECT_EQ(saved, STATUS_OK);
    EXPECT_NE(shown.page->GetSavedState(), nullptr);
    // Restoring uses up the record, so a later run of this body starts without one and has to
    // allocate it again.
    ASSERT_EQ(shown.page->RestoreSavedState(), STATUS_OK);
    EXPECT_EQ(shown.page->GetSavedState(), nullptr);
  });
  // Shows that the sweep really made allocations fail; with none, the checks above would have
  // proved nothing about that path.
  EXPECT_GT(failures, 0u);
}

// Each element names its source in its own way. The iframe's and the object's are resolved against
// the page in /dir/, so ../obj.html becomes /obj.html. An iframe without a source still gets a
// frame, with an empty URL. The embed is claimed by the SVG service, whose URL is used instead of
// the one in the markup.
TEST_F(PageDisplayTest, AnInlineFrameLoadsItsElementsSourceOrData) {
  ShownPage shown("top", &log_);
  Load(&shown, "http://pages.test/dir/host.html",
       u"<iframe src='inner.html'></iframe><object data='../obj.html'></object>"
       u"<embed src='/emb.svg'><iframe></iframe>");
  // Attached only after the parse, so the service plays no part in the frames that were made while
  // parsing.
  shown.AttachSvg();
  MarkupNode* iframe = FindElement(shown.page.get(), HTML_ELEMENT_IFRAME);
  MarkupNode* object = FindElement(shown.page.get(), HTML_ELEMENT_OBJECT);
  MarkupNode* embed = FindElement(shown.page.get(), HTML_ELEMENT_EMBED);
  ASSERT_TRUE(iframe && object && embed);
  MarkupNode* bare = static_cast<MarkupNode*>(iframe->Next());
  while (bare && bare->Type() != HTML_ELEMENT_IFRAME) bare = static_cast<MarkupNode*>(bare->Next());
  ASSERT_NE(bare, nullptr);
  shown.svg.claimed = embed;
  shown.svg.claimed_url = Url("http://pages.test/claimed.svg");
  for (MarkupNode* element : {iframe, object, embed, bare})
    ASSERT_NE(shown.page->AddInlineFrame(10, 10, element, 0, 0, 0), nullptr);
  // The iframes got their frames as the parser made them; asked again they
  // keep them.
  const std::vector<UrlRecord*> expected = {Url("http://pages.test/dir/inner.html").Record(),
                                            nullptr, Url("http://pages.test/obj.html").Record(),
                                            shown.svg.claimed_url.Record()};
  // The order is that of creation and not of the loop above: both iframes came first, during the
  // parse, and the object and the embed followed when the loop asked for them. Comparing record
  // pointers works because the same URL text leads to the same record.
  EXPECT_EQ(shown.frames.frame_urls, expected);
  shown.page.reset();
}

// Covers the final release from both starting points. A page that was not suspended has nothing to
// catch up on, and a later suspension no longer takes hold. A page suspended twice is freed by the
// one release, without a matching second call, and repaints once and not twice.
TEST_F(PageDisplayTest, ReleasingTheSuspensionForGoodRepaintsEverythingOnce) {
  ShownPage shown("top", &log_);
  Load(&shown, "http://pages.test/suspended.html", u"<p>styled late");
  // Not suspended: nothing to repaint, but layout never waits again.
  shown.page->ReleaseLayoutSuspension();
  EXPECT_EQ(shown.view.invalidated_all, 0);
  shown.page->SuspendLayout();
  EXPECT_FALSE(shown.page->IsLayoutSuspended());

  ShownPage waiting("top", &log_);
  Load(&waiting, "http://pages.test/waiting.html", u"<p>styled late");
  waiting.page->SuspendLayout();
  waiting.page->SuspendLayout();
  ASSERT_TRUE(waiting.page->IsLayoutSuspended());
  waiting.page->ReleaseLayoutSuspension();
  // The count does not return to 0 but to -1, which sets a page released for good apart from one
  // that merely is not suspended.
  EXPECT_EQ(waiting.page->GetLayoutSuspensionCount(), -1);
  EXPECT_EQ(waiting.view.invalidated_all, 1);
}

// Before any page is recorded the document is as high as its content, 900, and the current page
// reaches from 0 to the end of the range. After that the pages at 0, 320 and 1000 count as well,
// and the height is the larger of the content's and the last page's top plus a view.
TEST_F(PageDisplayTest, PagedMediaShowTheLastPageWholeAndCountPagesFromOne) {
  ShownPage shown("top", &log_);
  Load(&shown, "http://pages.test/slides.html", u"<p>slide");
  shown.window.SetPresentationMode(true);
  shown.page->GetMarkupDocument()->State()->AddModeFlags(MEDIA_PROJECTION);
  shown.view.SetLayoutSize(240, 320);
  EXPECT_EQ(shown.page->GetDocumentHeight(), 900) << "no pages yet";
  EXPECT_EQ(shown.page->GetCurrentPageTop(), 0);
  EXPECT_EQ(shown.page->GetCurrentPageBottom(), INT32_MAX);

  for (int32_t top : {0, 320, 1000}) {
    // The first two pages are 320 high, while the last is left open, with PAGE_OPEN as its height.
    Own<PageRecord> page = MakeOwn<PageRecord>(top, top == 1000 ? PAGE_OPEN : 320);
    ASSERT_TRUE(page);
    // Ownership passes to the page list, so the local handle must let go of the record; otherwise
    // it would be freed at the end of the round while still linked.
    page.release()->AppendTo(shown.page->GetPageList());
  }
  // 1000 for the last page's top plus 320 for the view gives 1320, which is more than the
  // content's 900. Raised to 5000 below, the content wins.
  EXPECT_EQ(shown.page->GetDocumentHeight(), 1320) << "the last page's top and a whole view";
  shown.side.height = 5000;
  EXPECT_EQ(shown.page->GetDocumentHeight(), 5000);

  // Numbers run from 1 to 3 here, so 0, a negative number and 4 all give null rather than the
  // nearest page.
  EXPECT_EQ(shown.page->GetPageByNumber(0), nullptr);
  EXPECT_EQ(shown.page->GetPageByNumber(-1), nullptr);
  ASSERT_NE(shown.page->GetPageByNumber(2), nullptr);
  EXPECT_EQ(shown.page->GetPageByNumber(2)->Top(), 320);
  EXPECT_EQ(shown.page->GetPageByNumber(4), nullptr);

  shown.page->SetCurrentPage(shown.page->GetPageByNumber(2));
  EXPECT_EQ(shown.page->GetCurrentPageTop(), 320);
  EXPECT_EQ(shown.page->GetCurrentPageOffset(), 320);
  // Top 320 plus the page's height of 320.
  EXPECT_EQ(shown.page->GetCurrentPageBottom(), 640);
  // The open last page reaches far below anything laid out.
  shown.page->SetCurrentPage(shown.page->GetPageByNumber(3));
  EXPECT_EQ(shown.page->GetCurrentPageBottom(), 1000 + PAGE_OPEN);
  // No page record stays selected when the test ends.
  shown.page->SetCurrentPage(nullptr);
}

TEST_F(PageDisplayTest, WhileASheetHoldsLayoutBackTheRootPaintsWithATemporaryStyleFirst) {
  ShownPage shown("top", &log_);
  // Held, so the page's load has not ended when layout is suspended and the rectangle is painted.
  Load(&shown, "http://pages.test/blocked.html", u"<p>waiting for a sheet", TOP_FRAME_ID, true);
  MarkupNode* root = shown.page->GetRootElement();
  // The root is given a layout box of the test's own, since the doubles lay nothing out.
  LayoutNodeDouble box(root);
  root->SetLayoutBox(&box);
  shown.page->SuspendLayout();
  EXPECT_EQ(shown.page->Display(PixelRect{0, 0, 240, 320}), 0);
  // While layout is held back the page still paints and does not answer -4096. The root's pass
  // comes first, so that the normal paint goes on top of it. After layout resumes, only the normal
  // paint is left.
  EXPECT_EQ(shown.side.log, (std::vector<std::string>{"root", "paint"}));
  shown.page->ResumeLayout();
  shown.side.log.clear();
  EXPECT_EQ(shown.page->Display(PixelRect{0, 0, 240, 320}), 0);
  EXPECT_EQ(shown.side.log, std::vector<std::string>{"paint"});
  // The box is a local and goes before the page, so the root must not point to it any longer.
  root->SetLayoutBox(nullptr);
}

// The links differ in one respect each: the first matches and has a box, the second lacks the
// fragment, the third goes elsewhere, and the fourth matches but has no box. Restyling shows as
// the computed style flag being taken away, so only the first may lose it.
TEST_F(PageDisplayTest, OnlyLaidOutLinksToTheVisitedUrlAreStyledAgain) {
  ShownPage shown("top", &log_);
  Load(&shown, "http://pages.test/links.html",
       u"<a href='seen.html#top'>a</a><a href='seen.html'>b</a><a href='other.html'>c</a>"
       u"<a href='seen.html#top'>d</a>");
  std::vector<MarkupNode*> links;
  for (TreeNode* node = shown.page->GetRootElement(); node; node = node->Next())
    if (static_cast<MarkupNode*>(node)->Type() == HTML_ELEMENT_A)
      links.push_back(static_cast<MarkupNode*>(node));
  ASSERT_EQ(links.size(), 4u);
  std::vector<LayoutNodeDouble> boxes(3);
  // The fourth link is left without a box on purpose, as the one that matches the URL but was
  // never laid out.
  for (size_t i = 0; i < 3; ++i) links[i]->SetLayoutBox(&boxes[i]);
  // Set on all four beforehand, so that a missing flag later can only come from the call under
  // test.
  for (MarkupNode* link : links) link->SetState(MarkupNode::STATE_STYLE_COMPUTED, true);

  UrlHandle seen;
  ASSERT_EQ(seen.CopyWithAnchor(Url("http://pages.test/seen.html"), "top"), STATUS_OK);
  shown.page->RestyleLinksTo(seen);
  std::vector<bool> restyled;
  for (MarkupNode* link : links)
    restyled.push_back(!link->HasState(MarkupNode::STATE_STYLE_COMPUTED));
  // The same fragment only, and never an element without a box.
  EXPECT_EQ(restyled, (std::vector<bool>{true, false, false, false}));

  // Held back layout restyles nothing.
  links[0]->SetState(MarkupNode::STATE_STYLE_COMPUTED, true);
  shown.page->SuspendLayout();
  shown.page->RestyleLinksTo(seen);
  EXPECT_TRUE(links[0]->HasState(MarkupNode::STATE_STYLE_COMPUTED));
  // The boxes live in a local vector that is destroyed before the page, so the links let go of
  // them first.
  for (MarkupNode* link : links) link->SetLayoutBox(nullptr);
}

}  // namespace
