// Around a page's load: the end-of-load work and its icon, the "load"
// events of a frameset and its frames in order, client refresh, whether a
// page kept in the history must be loaded again, the address the window
// shows, showing and hiding, and the saved state restored inside the
// script thread that holds other scripts back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/doctree/testing/inline_load_doubles.h"
#include "core/net/http_info.h"
#include "core/pages/completion/load_wait_task.h"
#include "core/pages/document/page_document.h"
#include "core/pages/tests/page_display_doubles.h"
#include "core/prefs/pref_group.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_resource.h"

namespace {

using PageCompletionTest = PageServicesFixture;

// Takes every thread it is given; the test runs them.
class QueueingScheduler : public SchedulerDouble {
 public:
  Status AddTask(Own<ScriptTask>* task, ScriptTask*) override {
    tasks.push_back(std::move(*task));
    return SCRIPT_QUEUED;
  }
  std::vector<Own<ScriptTask>> tasks;
};

class CachedListDouble : public CachedDocumentPolicy {
 public:
  int FreeCachedDocuments(uint32_t) override { return 0; }
  void Enforce() override {}
  void SetImageCacheLimit(int32_t) override {}
  Status AddCachedDocument(BaseDocument* document) override {
    std::erase(cached, document);
    cached.push_back(document);
    return STATUS_OK;
  }
  void RemoveCachedDocument(BaseDocument* document) override { std::erase(cached, document); }
  std::vector<BaseDocument*> cached;
};

TEST_F(PageCompletionTest, ClientRefreshFollowsThePreferenceForItselfAndWaitsOnLocalPages) {
  struct Case {
    const char* name;
    const char* page;
    const char* target;  // null: the page refreshes itself
    int32_t delay;
    int32_t pref;
    bool hidden;
    int64_t expected_ms;  // -1: not scheduled
  };
  const Case cases[] = {
      {"itself, preference off", "http://pages.test/r1.html", nullptr, 5, 0, false, -1},
      {"itself, preference on", "http://pages.test/r2.html", nullptr, 5, 1, false, 5000},
      {"itself named, preference off", "http://pages.test/r3.html", "http://pages.test/r3.html", 5,
       0, false, -1},
      {"elsewhere, preference off", "http://pages.test/r4.html", "http://pages.test/to.html", 3, 0,
       false, 3000},
      {"elsewhere, hidden", "http://pages.test/r5.html", "http://pages.test/to.html", 3, 1, true,
       -1},
      {"a local page after 1 s waits 2 s", "http://pages.test/r6.html", "file:///tmp/local.html", 1,
       0, false, 2000},
      {"a local page after 0 s waits 2 s", "http://pages.test/r7.html", "file:///tmp/local.html", 0,
       0, false, 2000},
      {"a local page after 3 s waits 3 s", "http://pages.test/r8.html", "file:///tmp/local.html", 3,
       0, false, 3000},
      {"the longest delay", "http://pages.test/r9.html", "http://pages.test/to.html", 32767, 0,
       false, 32767000},
      {"no refresh declared", "http://pages.test/r10.html", "http://pages.test/to.html", -1, 1,
       false, -1},
  };
  for (const Case& c : cases) {
    SetPref(PREF_GROUP_NETWORK, "User Prefs", "Client Refresh", c.pref);
    ShownPage shown("page", &log_);
    Load(&shown, c.page, u"<p>refreshing");
    if (c.hidden) {
      ASSERT_EQ(shown.page->SetShown(true, false), STATUS_OK);
      ASSERT_EQ(shown.page->SetShown(false, false), STATUS_OK);
    }
    UrlHandle target = c.target ? Url(c.target) : UrlHandle();
    shown.page->GetMarkupDocument()->State()->SetRefresh(target, c.delay);
    ASSERT_EQ(shown.page->ScheduleClientRefresh(), STATUS_OK) << c.name;
    if (c.expected_ms < 0) {
      EXPECT_TRUE(shown.services.refreshes.empty()) << c.name;
      continue;
    }
    ASSERT_EQ(shown.services.refreshes.size(), 1u) << c.name;
    EXPECT_EQ(shown.services.refreshes[0].record, shown.page->GetUrl().Record()) << c.name;
    EXPECT_EQ(shown.services.refreshes[0].delay_ms, static_cast<uint32_t>(c.expected_ms)) << c.name;
  }
}

// The server confirming the page's stored copy schedules its refresh; the
// same notice about another URL does not.
TEST_F(PageCompletionTest, TheStoredCopyConfirmedSchedulesTheRefresh) {
  ShownPage shown("page", &log_);
  Load(&shown, "http://pages.test/confirmed.html", u"<p>kept");
  shown.page->GetMarkupDocument()->State()->SetRefresh(Url("http://pages.test/next.html"), 4);
  ASSERT_EQ(shown.page->HandleUrlMessage(MSG_URL_NOT_MODIFIED,
                                         Url("http://pages.test/other.html").Record(), 0),
            STATUS_OK);
  EXPECT_TRUE(shown.services.refreshes.empty());
  ASSERT_EQ(shown.page->HandleUrlMessage(MSG_URL_NOT_MODIFIED, shown.page->GetUrl().Record(), 0),
            STATUS_OK);
  ASSERT_EQ(shown.services.refreshes.size(), 1u);
  EXPECT_EQ(shown.services.refreshes[0].record, shown.page->GetUrl().Record());
  EXPECT_EQ(shown.services.refreshes[0].delay_ms, 4000u);
}

TEST_F(PageCompletionTest, TheRefreshUrlIsThePagesOwnOrTheOneItNames) {
  ShownPage shown("page", &log_);
  Load(&shown, "http://pages.test/refresh-url.html", u"<p>x");
  MarkupDocState* state = shown.page->GetMarkupDocument()->State();
  UrlRecord* own = shown.page->GetUrl().Record();
  EXPECT_TRUE(shown.page->GetRefreshUrl(own).IsEmpty()) << "none declared";
  state->SetRefresh(UrlHandle(), 0);
  EXPECT_EQ(shown.page->GetRefreshUrl(own).Record(), own);
  UrlHandle next = Url("http://pages.test/next.html");
  state->SetRefresh(next, 4);
  EXPECT_EQ(shown.page->GetRefreshUrl(own).Record(), next.Record());
  EXPECT_TRUE(shown.page->GetRefreshUrl(next.Record()).IsEmpty()) << "not the page's record";
}

TEST_F(PageCompletionTest, AFramesetSendsItsLoadOnlyAfterEveryFrameAndEachFrameFirst) {
  ShownPage top("top", &log_);
  ShownPage left("left", &log_);
  ShownPage right("right", &log_);
  Load(&top, "http://pages.test/frameset.html", u"<frameset cols='50%,50%'><frame><frame>",
       TOP_FRAME_ID, true);
  Load(&left, "http://pages.test/left.html", u"<p>left", 1, true);
  Load(&right, "http://pages.test/right.html", u"<p>right", 2, true);
  MarkupNode* element = top.page->GetRootElement();
  FrameNode* root = top.frames.Add(nullptr);
  FrameNode* left_frame = top.frames.Add(root, left.page.get(), 1);
  FrameNode* right_frame = top.frames.Add(root, right.page.get(), 2);
  top.frames.frames[left_frame].element = element;
  top.frames.frames[right_frame].element = element;
  // A nested frameset whose one frame has finished long ago.
  FrameNode* nested = top.frames.Add(root, nullptr, 3);
  FrameNode* nested_leaf = top.frames.Add(nested, nullptr, 4);
  top.frames.frames[nested].element = element->FirstChildNode();
  top.frames.frames[nested_leaf].phase = 3;
  top.page->SetFramesetRoot(root);
  top.frames.on_completed = [&](FrameNode*) {
    EXPECT_EQ(top.page->SendLoadEventWhenComplete(), STATUS_OK);
  };
  for (ShownPage* frame : {&left, &right}) {
    frame->manager.SetParentDocument(top.page.get());
    frame->page->SetFrameTrees(nullptr);
  }
  left.manager.SetFrame(left_frame);
  right.manager.SetFrame(right_frame);

  // The frames' last data end their loads.
  ASSERT_EQ(top.page->FinishLoading(), STATUS_OK);
  ASSERT_EQ(left.page->FeedData(false), STATUS_OK);
  EXPECT_TRUE(left.page->IsLoadFinished());
  EXPECT_TRUE(log_.empty()) << log_.front();
  EXPECT_FALSE(top.page->IsAllLoaded());
  ASSERT_EQ(right.page->FeedData(false), STATUS_OK);
  EXPECT_TRUE(top.page->IsAllLoaded());
  const std::vector<std::string> expected = {
      "left document 19", "top element 19",  "right document 19",
      "top element 19",   "top document 19", "top element 19",
  };
  EXPECT_EQ(log_, expected);
  EXPECT_EQ(top.frames.completed, (std::vector<FrameNode*>{left_frame, right_frame}));

  // "load" goes out once.
  ASSERT_EQ(top.page->SendLoadEvents(false), STATUS_OK);
  ASSERT_EQ(right.page->StopLoading(true, 1), STATUS_OK);
  EXPECT_EQ(log_, expected);
  top.page->SetFramesetRoot(nullptr);
}

// A frame's document that loads to its end repaints the elements showing
// its URL's picture only when the frame is an iframe the system made.
TEST_F(PageCompletionTest, ASystemMadeFramesDocumentRepaintsTheOwnersOfItsPicture) {
  doctree_test::TestImageFeeds feeds(nullptr);
  SetInlineImageFeeds(&feeds);
  struct Case {
    const char* name;
    bool iframe;
    int32_t origin;
    bool repainted;
  };
  const Case cases[] = {
      {"system iframe", true, NODE_ORIGIN_SYSTEM, true},
      {"source iframe", true, NODE_ORIGIN_SOURCE, false},
      {"system element of another kind", false, NODE_ORIGIN_SYSTEM, false},
  };
  for (const Case& c : cases) {
    ShownPage top("top", &log_);
    ShownPage inner("inner", &log_);
    Load(&top, "http://pages.test/host.html", u"<body><iframe></iframe><p>x", TOP_FRAME_ID, true);
    const std::string name = std::string("http://pages.test/") + (c.iframe ? "a" : "b") +
                             std::to_string(c.origin) + ".svg";
    MarkupNode* element = top.page->GetRootElement();
    MarkupNode* iframe = element;
    while (iframe && !iframe->IsType(HTML_ELEMENT_IFRAME, XML_NS_TYPE_HTML))
      iframe = iframe->NextNonGenerated();
    ASSERT_NE(iframe, nullptr);
    MarkupNode* shown = c.iframe ? iframe : iframe->NextSiblingNode();
    ASSERT_NE(shown, nullptr);
    const int32_t origin = shown->Origin();
    shown->SetOrigin(c.origin);
    FrameNode* frame = top.frames.Add(top.frames.Add(nullptr), inner.page.get(), 1);
    top.frames.frames[frame].element = shown;
    inner.manager.SetParentDocument(top.page.get());
    inner.manager.SetFrame(frame);
    auto feed = MakeOwn<doctree_test::TestFeed>();
    ASSERT_NE(feed, nullptr);
    const UrlHandle picture = Url(name.c_str());
    feed->url_id = picture.GetOtherAttribute(URL_PTR_ID);
    feeds.feeds.push_back(std::move(feed));
    feeds.repainted.clear();

    Load(&inner, name.c_str(), u"<p>drawn", 1);
    EXPECT_TRUE(inner.page->IsLoadFinished()) << c.name;
    EXPECT_EQ(feeds.repainted.size(), c.repainted ? 1u : 0u) << c.name;
    if (c.repainted && !feeds.repainted.empty()) {
      EXPECT_EQ(feeds.repainted[0], feeds.feeds.back().get());
    }
    shown->SetOrigin(origin);
  }
  SetInlineImageFeeds(nullptr);
}

// The end-of-load work runs by itself once the last data are fed and no
// inline load is outstanding: the interactive side hears it and "load"
// goes out once; a page whose URL still loads waits.
TEST_F(PageCompletionTest, APageFinishesItsLoadAsItsLastDataAreFed) {
  ShownPage whole("whole", &log_);
  Load(&whole, "http://pages.test/whole.html", u"<p>all here");
  EXPECT_TRUE(whole.page->IsLoadFinished());
  EXPECT_EQ(log_, (std::vector<std::string>{"whole document 19"}));
  EXPECT_EQ(whole.side.log, (std::vector<std::string>{"loaded"}));
  ASSERT_EQ(whole.page->FeedData(false), STATUS_OK);
  EXPECT_EQ(log_.size(), 1u) << "once";

  log_.clear();
  ShownPage held("held", &log_);
  Load(&held, "http://pages.test/held.html", u"<p>more to come", TOP_FRAME_ID, true);
  EXPECT_FALSE(held.page->IsLoadFinished());
  EXPECT_TRUE(log_.empty());
  EXPECT_TRUE(held.side.log.empty());
  ASSERT_EQ(held.page->FeedData(false), STATUS_OK);
  EXPECT_TRUE(held.page->IsLoadFinished());
  EXPECT_EQ(log_, (std::vector<std::string>{"held document 19"}));
}

TEST_F(PageCompletionTest, AStartedIconLoadDefersTheEndOfLoadWork) {
  for (int32_t pref : {1, 0}) {
    SetPref(PREF_GROUP_UI, "Images", "Always load favicon", pref);
    ShownPage shown("page", &log_);
    // The end-of-load work runs as the whole page is fed.
    shown.services.icon_answer = Status(3);
    Load(&shown, "http://pages.test/dir/iconic.html", u"<title>t</title><p>x");
    if (pref == 0) {
      EXPECT_TRUE(shown.services.icons.empty());
      EXPECT_TRUE(shown.page->IsLoadFinished());
      continue;
    }
    ASSERT_EQ(shown.services.icons.size(), 1u);
    EXPECT_EQ(shown.services.icons[0], Url("http://pages.test/favicon.ico").Record());
    EXPECT_FALSE(shown.page->IsLoadFinished());
    EXPECT_TRUE(log_.empty());
    // The icon is in: the rest runs, without a second icon load.
    shown.AttachSvg();
    ASSERT_EQ(shown.page->FinishLoading(), STATUS_OK);
    EXPECT_TRUE(shown.page->IsLoadFinished());
    EXPECT_EQ(shown.services.icons.size(), 1u);
    EXPECT_EQ(log_, (std::vector<std::string>{"page document 19", "svg load"}));
    log_.clear();
  }
}

TEST_F(PageCompletionTest, APageWhoseDataAreGoneMustBeLoadedAgain) {
  struct Case {
    int32_t load_state;
    bool expected;
  };
  const Case cases[] = {
      {URL_LOAD_STATE_LOADED, false}, {URL_LOAD_STATE_UNLOADED, true},
      {URL_LOAD_STATE_LOADING, true}, {URL_LOAD_STATE_ABORTED, true},
      {URL_LOAD_STATE_FAILED, true},
  };
  int serial = 0;
  for (const Case& c : cases) {
    ShownPage shown("page", &log_);
    std::string name = "http://pages.test/kept" + std::to_string(++serial) + ".html";
    Load(&shown, name.c_str(), u"<p>kept");
    UrlHandle url = shown.page->GetUrl();
    ASSERT_EQ(url.SetIntAttribute(URL_INT_LOAD_STATE, c.load_state), STATUS_OK);
    EXPECT_EQ(shown.page->NeedsReload(2), c.expected) << c.load_state;
  }
}

TEST_F(PageCompletionTest, ARedirectTargetWhoseDataAreGoneOrARevalidationNeedsAReload) {
  SetUrlHttpInfoFactory(&MakeUrlHttpInfo);
  struct Case {
    const char* name;
    int32_t target_state;
    int32_t must_revalidate;
    bool expected;
  };
  const Case cases[] = {
      {"the target is loaded", URL_LOAD_STATE_LOADED, 0, false},
      {"the target was dropped", URL_LOAD_STATE_UNLOADED, 0, true},
      {"the target failed", URL_LOAD_STATE_FAILED, 0, true},
      {"the page must be revalidated", URL_LOAD_STATE_LOADED, 1, true},
  };
  int serial = 0;
  for (const Case& c : cases) {
    ShownPage shown("page", &log_);
    std::string name = "http://pages.test/moved" + std::to_string(++serial) + ".html";
    Load(&shown, name.c_str(), u"<p>moved");
    UrlHandle url = shown.page->GetUrl();
    UrlHandle target = Url(("http://pages.test/target" + std::to_string(serial) + ".html").c_str());
    ASSERT_EQ(url.Record()->SetUrlAttribute(URL_URL_REDIRECT, target), STATUS_OK);
    ASSERT_EQ(url.SetIntAttribute(URL_INT_LOAD_STATE, URL_LOAD_STATE_LOADED), STATUS_OK);
    ASSERT_EQ(target.SetIntAttribute(URL_INT_LOAD_STATE, c.target_state), STATUS_OK);
    ASSERT_EQ(url.SetIntAttribute(URL_INT_MUST_REVALIDATE, c.must_revalidate), STATUS_OK);
    EXPECT_EQ(shown.page->NeedsReload(2), c.expected) << c.name;
  }
  SetUrlHttpInfoFactory(nullptr);
}

TEST_F(PageCompletionTest, TheDocumentUrlChangesWithTheAddressAndTheHistoryEntry) {
  ShownPage shown("page", &log_);
  Make(&shown, "about:blank");
  EXPECT_FALSE(shown.page->WasBlank());
  UrlHandle moved = Url("http://pages.test/moved.html#part");
  ASSERT_EQ(shown.page->SetShown(true, false), STATUS_OK);
  log_.clear();
  shown.services.phase = 0;
  shown.page->SetDocumentUrl(moved);
  EXPECT_TRUE(shown.page->WasBlank());
  EXPECT_EQ(shown.page->GetUrl().Record(), moved.Record());
  EXPECT_EQ(shown.services.entry.Record(), moved.Record());
  EXPECT_EQ(shown.services.loading.Record(), moved.Record());
  EXPECT_EQ(shown.services.address, u"http://pages.test/moved.html#part");
  EXPECT_EQ(log_, std::vector<std::string>{"page url changed"});
  EXPECT_EQ(shown.services.security, 0) << "a plain page is never reported secure";

  // The address never shows a password.
  shown.page->UpdateWindowAddress(Url("http://user:secret@pages.test/private.html"));
  EXPECT_EQ(shown.services.address.find(u"secret"), std::u16string::npos) << "shown";
  EXPECT_NE(shown.services.address.find(u"pages.test/private.html"), std::u16string::npos);

  // A frame's page leaves the window's address alone.
  ShownPage frame("frame", &log_);
  Load(&frame, "http://pages.test/frame.html", u"<p>f", 1);
  frame.manager.SetParentDocument(shown.page.get());
  frame.manager.SetFrame(frame.frames.Add(nullptr, frame.page.get(), 1));
  frame.page->UpdateWindowAddress(moved);
  EXPECT_TRUE(frame.services.address.empty());
}

TEST_F(PageCompletionTest, ShowingAndHidingMoveThePageOffAndOntoTheCachedList) {
  CachedListDouble cached;
  budget_->SetCachedDocumentPolicy(&cached);
  {
    ShownPage shown("page", &log_);
    Load(&shown, "http://pages.test/shown.html", u"<p>shown");
    shown.services.entry_y = 120;
    shown.services.entry_x = 5;
    ASSERT_EQ(shown.page->SetShown(true, false), STATUS_OK);
    EXPECT_TRUE(shown.page->IsShown());
    EXPECT_TRUE(cached.cached.empty());
    EXPECT_EQ(shown.geometry.log.back(), "pending 5,120");
    EXPECT_EQ(shown.side.log.back(), "show");
    EXPECT_EQ(shown.page->GetViewFlags() & 3u, 3u);

    shown.window.SetLoadsImages(false);
    shown.page->GetMarkupDocument()->State()->SetRefresh(UrlHandle(), 1);
    ASSERT_EQ(shown.page->SetShown(false, false), STATUS_OK);
    EXPECT_FALSE(shown.page->IsShown());
    EXPECT_TRUE(shown.page->IsHidden());
    EXPECT_EQ(shown.services.cancels, 1);
    EXPECT_EQ(cached.cached, std::vector<BaseDocument*>{shown.page.get()});
    EXPECT_EQ(shown.side.log.back(), "hide");
    EXPECT_EQ(shown.page->GetViewFlags() & 3u, 2u);
    // Hiding twice changes nothing more.
    ASSERT_EQ(shown.page->SetShown(false, false), STATUS_OK);
    EXPECT_EQ(shown.services.cancels, 1);
    shown.page.reset();
    EXPECT_TRUE(cached.cached.empty());
  }
  budget_->SetCachedDocumentPolicy(nullptr);
}

TEST_F(PageCompletionTest, AHiddenPageTheHistoryDoesNotKeepDropsItsTreeLater) {
  for (bool keeps : {true, false}) {
    ShownPage shown("page", &log_);
    Load(&shown, "http://pages.test/dropped.html", u"<p>drop me");
    shown.page->SetHistoryModeOverrides(1, 2);
    shown.services.entry_keeps = keeps;
    ASSERT_EQ(shown.page->SetShown(true, false), STATUS_OK);
    ASSERT_EQ(shown.page->SetShown(false, false), STATUS_OK);
    EXPECT_NE(shown.page->GetMarkupDocument(), nullptr) << "not while it is being hidden";
    RunDue();
    EXPECT_EQ(shown.page->GetMarkupDocument() != nullptr, keeps);
  }
}

TEST_F(PageCompletionTest, TheSavedStateIsRestoredInsideTheLoadWaitThread) {
  ShownPage shown("page", &log_);
  Load(&shown, "http://pages.test/restored.html", u"<input value=typed>");
  QueueingScheduler scheduler;
  shown.scripts.enabled = true;
  shown.scripts.scheduler = &scheduler;
  ASSERT_EQ(shown.page->SaveState(), STATUS_OK);
  ASSERT_NE(g_made_record, nullptr);
  StateRecordDouble* record = g_made_record;
  record->steps = {STATE_RESTORE_YIELDS, STATE_RESTORE_DONE};

  ASSERT_EQ(shown.page->RestoreSavedState(), STATUS_OK);
  EXPECT_EQ(record->prepared, 1);
  EXPECT_EQ(record->stepped, 0) << "the thread runs the steps";
  ASSERT_EQ(scheduler.tasks.size(), 1u);
  LoadWaitTask* task = shown.page->GetLoadWaitTask();
  ASSERT_EQ(task, static_cast<LoadWaitTask*>(scheduler.tasks[0].get()));
  EXPECT_TRUE(shown.page->IsInLoadWaitTask(task));
  // A second thread is never made while one waits.
  ASSERT_EQ(shown.page->CreateLoadWaitTask(), STATUS_OK);
  EXPECT_EQ(scheduler.tasks.size(), 1u);

  // A change handler runs inside the thread: the thread goes on later.
  record->on_step = [&] {
    shown.scripts.has_change_handler = true;
    shown.scripts.handler_runs = true;
    EXPECT_EQ(shown.page->RestoreFormControl(shown.page->GetRootElement()), STATE_RESTORE_YIELDS);
    record->on_step = nullptr;
  };
  ASSERT_EQ(task->Evaluate(), STATUS_OK);
  EXPECT_EQ(record->stepped, 1);
  EXPECT_FALSE(task->TaskFlags() & SCRIPT_TASK_FLAG_FINISHED);
  EXPECT_EQ(log_.back(), "page element 24 in task");
  ASSERT_EQ(task->Evaluate(), STATUS_OK);
  EXPECT_TRUE(task->TaskFlags() & SCRIPT_TASK_FLAG_FINISHED);
  EXPECT_EQ(shown.page->GetSavedState(), nullptr);

  ASSERT_EQ(task->Signal(SCRIPT_THREAD_COMPLETED), STATUS_OK);
  EXPECT_EQ(shown.page->GetLoadWaitTask(), nullptr);
  EXPECT_FALSE(shown.page->IsInLoadWaitTask(task));
  scheduler.tasks.clear();
}

TEST_F(PageCompletionTest, AThreadThatOutlivesItsPageRestoresNothing) {
  QueueingScheduler scheduler;
  {
    ShownPage shown("page", &log_);
    Load(&shown, "http://pages.test/gone.html", u"<input>");
    shown.scripts.enabled = true;
    shown.scripts.scheduler = &scheduler;
    ASSERT_EQ(shown.page->SaveState(), STATUS_OK);
    ASSERT_EQ(shown.page->RestoreSavedState(), STATUS_OK);
    ASSERT_EQ(scheduler.tasks.size(), 1u);
  }
  auto* task = static_cast<LoadWaitTask*>(scheduler.tasks[0].get());
  EXPECT_EQ(task->Page(), nullptr);
  ASSERT_EQ(task->Evaluate(), STATUS_OK);
  EXPECT_TRUE(task->TaskFlags() & SCRIPT_TASK_FLAG_FINISHED);
  scheduler.tasks.clear();
}

TEST_F(PageCompletionTest, StoppingDropsTheReaderStopsTheFramesAndFinishesTheLoad) {
  ShownPage shown("page", &log_);
  UrlHandle url = Url("http://pages.test/stopped.html");
  ASSERT_EQ(url.SetIntAttribute(URL_INT_LOAD_STATE, URL_LOAD_STATE_LOADING), STATUS_OK);
  ASSERT_EQ(AppendGeneratedText(url, GENERATED_RAW, u"<p>half a pa"), STATUS_OK);
  shown.page = MakeOwn<PageDocument>(&shown.manager, url, 240, 320, TOP_FRAME_ID, false);
  shown.Attach();
  shown.services.loading = url;
  ASSERT_EQ(shown.page->StartLoading(), Status(3));
  ASSERT_TRUE(shown.page->HasReader());
  FrameNode* frame = shown.page->AddInlineFrame(10, 10, shown.page->GetRootElement(), 0, 0, 0);
  ASSERT_NE(frame, nullptr);
  ASSERT_EQ(shown.page->StopLoading(true, 1), STATUS_OK);
  EXPECT_TRUE(shown.page->IsLoadingStopped());
  EXPECT_FALSE(shown.page->HasReader());
  EXPECT_EQ(shown.frames.stops, 1);
  ASSERT_EQ(url.SetIntAttribute(URL_INT_LOAD_STATE, URL_LOAD_STATE_ABORTED), STATUS_OK);
  EXPECT_TRUE(shown.page->NeedsReload(0));
  shown.page.reset();
}

TEST_F(PageCompletionTest, RestoringUnderAllocationFailuresLeavesNoThreadBehind) {
  ShownPage shown("page", &log_);
  Load(&shown, "http://pages.test/swept-restore.html", u"<input value=typed>");
  QueueingScheduler scheduler;
  scheduler.tasks.reserve(64);
  log_.reserve(4096);
  shown.side.log.reserve(4096);
  shown.scripts.enabled = true;
  shown.scripts.scheduler = &scheduler;
  uint64_t failures = SweepAllocationFailures([&] {
    Status saved = shown.page->SaveState();
    if (saved == STATUS_NO_MEMORY) {
      EXPECT_EQ(shown.page->GetSavedState(), nullptr);
      return;
    }
    ASSERT_EQ(saved, STATUS_OK);
    Status restored = shown.page->RestoreSavedState();
    if (restored == STATUS_NO_MEMORY) {
      EXPECT_EQ(shown.page->GetLoadWaitTask(), nullptr);
      EXPECT_TRUE(scheduler.tasks.empty());
      EXPECT_NE(shown.page->GetSavedState(), nullptr) << "the state waits for another try";
    } else {
      ASSERT_EQ(restored, STATUS_OK);
      ASSERT_EQ(scheduler.tasks.size(), 1u);
      LoadWaitTask* task = shown.page->GetLoadWaitTask();
      ASSERT_NE(task, nullptr);
      EXPECT_EQ(task->Evaluate(), STATUS_OK);
      EXPECT_EQ(shown.page->GetSavedState(), nullptr);
      EXPECT_EQ(task->Signal(SCRIPT_THREAD_COMPLETED), STATUS_OK);
      scheduler.tasks.clear();
    }
    // The next round starts with nothing saved.
    while (shown.page->GetSavedState()) (void)shown.page->RestoreStep(false);
  });
  EXPECT_GT(failures, 0u);
}

}  // namespace
