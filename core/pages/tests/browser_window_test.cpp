// One browser window: what its type lets it do, how its history positions
// are trimmed, a close asked for inside a host call waiting for the call's
// end, the offline question, the zoom steps and the auto-scroll margin.
#include "core/pages/windows/browser_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "core/base/messages/message_ids.h"
#include "core/base/messages/message_router.h"
#include "core/pages/navigation/navigation_manager.h"
#include "core/pages/testing/window_list_fixture.h"
#include "core/pages/windows/browser_window_list.h"
#include "core/pages/windows/recording_window_control.h"
#include "core/url/resource/content_codes.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_resource.h"
#include "core/url/testing/http_info_double.h"

namespace {

class BrowserWindowTest : public WindowListFixture {
 protected:
  void SetUp() override {
    WindowListFixture::SetUp();
    // After a failed base set-up there may be no list or host, and making a window would go
    // through null pointers.
    if (HasFatalFailure()) return;
    window_ = MakeWindow(&control_);
    ASSERT_NE(window_, nullptr);
  }

  // Borrowed: the host has adopted the control, so its events can still be read after the window
  // is closed.
  RecordingWindowControl* control_ = nullptr;
  BrowserWindow* window_ = nullptr;
};

TEST_F(BrowserWindowTest, SuggestedFileNamesStayPlainNamesWithTheirPagesExtension) {
  // An extension that already fits the content is kept in its own case (PAGE.HTM, d.wmlc), jpeg
  // becomes jpg, and one of another kind stays with the right one added after it (index.php.html).
  // The size counts the terminator: 4 leaves room for "abc", 7 cuts "abc.html" to "abc.ht", and 1
  // holds only the empty string.
  const struct {
    const char* url;
    const char16_t* server_name;
    int code;
    int32_t size;
    std::u16string name;
  } cases[] = {
      // Without a path: the host past its first label.
      {"http://www.example.com/", nullptr, CONTENT_HTML, 260, u"example.com.html"},
      {"http://a.test/dir/PAGE.HTM", nullptr, CONTENT_HTML, 260, u"PAGE.HTM"},
      {"http://a.test/x/index.php?q=1", nullptr, CONTENT_HTML, 260, u"index.php.html"},
      {"http://a.test/x/pic.jpeg", nullptr, CONTENT_JPEG, 260, u"pic.jpg"},
      {"http://a.test/deck", nullptr, CONTENT_WML, 260, u"deck.wml"},
      {"http://a.test/d.wmlc", nullptr, CONTENT_WML, 260, u"d.wmlc"},
      // The server's name comes first, cleaned of what a path or the shell
      // would read.
      {"http://a.test/x/y.bin", u"re\"port<1>|*.zip", CONTENT_UNKNOWN, 260, u"report1.zip"},
      {"http://a.test/x/y.bin", u"bell\x07tab\t.txt", CONTENT_UNKNOWN, 260, u"belltab.txt"},
      {"http://a.test/x/y.bin", u"..", CONTENT_UNKNOWN, 260, u""},
      {"http://a.test/x/y.bin", u".", CONTENT_HTML, 260, u""},
      // The buffer bounds the name and the added extension.
      {"http://a.test/abcdef", nullptr, CONTENT_UNKNOWN, 4, u"abc"},
      {"http://a.test/abc", nullptr, CONTENT_HTML, 7, u"abc.ht"},
      {"http://a.test/abc", nullptr, CONTENT_HTML, 1, u""},
  };
  // Server names live in the HTTP part of a URL.
  SetUrlHttpInfoFactory(&HttpInfoDouble::Make);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    UrlHandle url = Url(c.url);
    if (c.server_name) {
      ASSERT_NE(url.EnsureResource(), nullptr);
      ASSERT_EQ(url.SetUniStringAttribute(URL_USTR_FILE_NAME, c.server_name), STATUS_OK);
    }
    ASSERT_EQ(url.SetIntAttribute(URL_INT_SET_CONTENT_CODE, c.code), STATUS_OK);
    uni_char out[260];
    // The filler makes a missing or misplaced terminator show up as '#' characters in the compared
    // name.
    std::fill(std::begin(out), std::end(out), u'#');
    window_->SuggestFileName(url, out, c.size);
    EXPECT_EQ(std::u16string(out), c.name);
  }
  // The factory is global, so it is taken out again before other tests run.
  SetUrlHttpInfoFactory(nullptr);
  // A URL handle without a URL gives an empty name, and the old text must not survive in the
  // buffer.
  uni_char out[8] = u"stale";
  window_->SuggestFileName(UrlHandle(), out, 8);
  EXPECT_EQ(out[0], 0);
}

TEST_F(BrowserWindowTest, TrimmingKeepsTheCurrentPositionInsideTheLimit) {
  const struct {
    int32_t current, highest;
    int32_t lowest_after, highest_after;
  } cases[] = {
      {40, 45, 15, 45},  // the oldest go
      {2, 45, 2, 32},    // the newest go once the oldest reach the current one
      {10, 20, 1, 20},   // inside the limit nothing changes
      {31, 31, 1, 31},   // limit + 1 entries are kept
  };
  // The limit bounds the distance from lowest to highest. For 40 of 45 the lowest rises to 45 - 30
  // = 15. For 2 of 45 it may rise only to the current position, 2, so the highest falls to 2 + 30
  // = 32. Both ends are set again for each row, because trimming moves them.
  for (const auto& c : cases) {
    window_->SetHistoryBounds(1, c.highest);
    window_->SetHistoryPosition(c.current, false);
    window_->TrimHistory(30);
    EXPECT_EQ(window_->GetLowestHistoryPosition(), c.lowest_after) << c.current << " " << c.highest;
    EXPECT_EQ(window_->GetHighestHistoryPosition(), c.highest_after) << c.current << " " << c.highest;
    EXPECT_EQ(window_->GetCurrentHistoryPosition(), c.current);
  }
}

// Keeping a history and reloading are separate abilities: types 6 and 19 reload without a history,
// while 1 and 10 do neither.
TEST_F(BrowserWindowTest, WindowTypesDecideHistoryAndReload) {
  const struct {
    int32_t type;
    bool keeps_history;
    bool reloads;
    bool menu;
  } cases[] = {{0, true, true, false}, {1, false, false, false}, {5, true, true, false},
               {6, false, true, true}, {10, false, false, true}, {19, false, true, false}};
  for (const auto& c : cases) {
    window_->SetType(c.type);
    window_->ApplyWindowType(c.type);
    EXPECT_EQ(window_->HasCapability(WINDOW_CAN_KEEP_HISTORY), c.keeps_history) << c.type;
    EXPECT_EQ(window_->HasCapability(WINDOW_CAN_RELOAD), c.reloads) << c.type;
    EXPECT_EQ(IsMenuWindowType(c.type), c.menu) << c.type;
    // Back moves only in windows that keep a history.
    window_->SetHistoryBounds(1, 3);
    // Starting at the newest of three entries gives a step back somewhere to go, so staying at 3
    // can only come from the window's type.
    window_->SetHistoryPosition(3, false);
    window_->HistoryBack();
    EXPECT_EQ(window_->GetCurrentHistoryPosition(), c.keeps_history ? 2 : 3) << c.type;
  }
  // Windows of types 2 to 4 become ordinary ones; others keep their type.
  for (int32_t type : {2, 3, 4, 5, 6}) {
    window_->SetType(type);
    window_->ResetWindowType();
    EXPECT_EQ(window_->GetType(), type <= 4 ? 0 : type) << type;
  }
  // A deliberately non-null start value, never followed, so that the null check below proves Clone
  // wrote to it.
  BrowserWindow* copy = reinterpret_cast<BrowserWindow*>(1);
  window_->SetType(6);
  // A menu window is not cloned: the call succeeds with no window, and the host is not asked for
  // one.
  EXPECT_EQ(window_->Clone(&copy, false), STATUS_OK);
  EXPECT_EQ(copy, nullptr);
  EXPECT_TRUE(host_->requests.empty());
}

// Calls nest, and only the end of the outermost one releases the close. Even then the close is
// carried out from the message queue, not inside EndCall, so the caller can still finish with the
// window.
TEST_F(BrowserWindowTest, ACloseInsideAHostCallWaitsForTheOutermostEnd) {
  window_->BeginCall();
  window_->BeginCall();
  EXPECT_EQ(window_->Close(), 1);
  EXPECT_TRUE(window_->IsClosePending());
  window_->EndCall();
  // Running the queue here shows that the inner end posted nothing.
  RunDue();
  EXPECT_TRUE(control_->events.empty());
  window_->EndCall();
  EXPECT_FALSE(window_->IsClosePending());
  // The pending mark is already gone, but the control hears of the close only when the queue runs.
  EXPECT_TRUE(control_->events.empty());
  RunDue();
  EXPECT_EQ(control_->events, (std::vector<std::string>{"close", "destroy"}));
}

TEST_F(BrowserWindowTest, TheOfflineQuestionNamesTheAddressAsTextOnly) {
  // With this preference at 1 the window counts as offline; a positive answer at the end of the
  // test sets it back to 0.
  ASSERT_EQ(CurrentPrefGroup(PREF_GROUP_NETWORK)->WriteInt(72, 1), STATUS_OK);
  // The state goes from not asked, to asked once the question is put, to not read after the
  // answer.
  EXPECT_EQ(window_->IsOffline(), OFFLINE_NOT_ASKED);
  // A %1 or %2 in the address is never read as a place for an argument.
  const std::string name = "http://example.test/%251%2" + std::string(120, 'a');
  ASSERT_EQ(window_->AskGoOnline(Url(name.c_str())), STATUS_OK);
  ASSERT_EQ(control_->questions.size(), 1u);
  const std::u16string& question = control_->questions[0];
  EXPECT_NE(question.find(u"http://example.test/%251%2aaa"), std::u16string::npos);
  // Long addresses are cut to 90 characters and an ellipsis.
  EXPECT_NE(question.find(u"..."), std::u16string::npos);
  // The address starts with 26 other characters, so a cut at 90 leaves 64 of the 120 letters, and
  // a run of 80 would mean that it was not cut.
  EXPECT_EQ(question.find(std::u16string(80, u'a')), std::u16string::npos);
  EXPECT_EQ(window_->GetOfflineState(), OFFLINE_ASKED);
  // Asked once per window.
  ASSERT_EQ(window_->AskGoOnline(Url(name.c_str())), STATUS_OK);
  EXPECT_EQ(control_->questions.size(), 1u);

  ASSERT_EQ(control_->asked, window_);
  // The answer comes back through the window the control noted with the question, as it would from
  // a real dialog.
  control_->asked->OnQuestionAnswered(1);
  EXPECT_EQ(CurrentPrefGroup(PREF_GROUP_NETWORK)->GetInt(72), 0);
  EXPECT_EQ(window_->IsOffline(), OFFLINE_NOT_READ);
}

TEST_F(BrowserWindowTest, ZoomStepsStopAtTwentyPercent) {
  // The low 16 bits of the parameter are a signed step and the high 16 an absolute zoom. 65526 is
  // 65536 - 10, a step of -10, so 25 would go to 15 and stops at 20; 150 shifted up by 16 sets 150
  // outright, and 5 given that way also stops at 20.
  const struct {
    int32_t zoom;
    MessageParam second;
    int32_t after;
  } cases[] = {{25, 65526, 20}, {25, 10, 35}, {100, MessageParam{150} << 16, 150}, {100, MessageParam{5} << 16, 20}};
  for (const auto& c : cases) {
    window_->SetZoom(c.zoom);
    // Posting only queues the change; the zoom moves when the queue runs.
    ASSERT_EQ(window_->GetMessageRouter()->Post(MSG_WINDOW_ZOOM, 0, c.second), 1);
    RunDue();
    EXPECT_EQ(window_->GetZoom(), c.after) << c.zoom << " " << c.second;
  }
}

TEST_F(BrowserWindowTest, TheZoomIsClampedAndItsControlToldOfChangesOnly) {
  // The rows build on each other, as the zoom is not reset between them, so their order matters.
  const struct {
    int32_t asked, stored;
  } cases[] = {{150, 150}, {150, 150}, {5, 20}, {20, 20}, {5000, 1000}, {100, 100}};
  for (const auto& c : cases) {
    window_->SetZoom(c.asked);
    EXPECT_EQ(window_->GetZoom(), c.stored) << c.asked;
    EXPECT_EQ(window_->GetZoomPercent(), c.stored) << c.asked;
  }
  // Changes are judged after clamping to 20 to 1000: 5 is stored and told as 20, so the 20 asked
  // next is no change, and neither is the second 150.
  EXPECT_EQ(control_->zooms, (std::vector<int32_t>{150, 20, 1000, 100}));
}

TEST_F(BrowserWindowTest, TheAutoScrollMarginFollowsTheScreenDensityOnce) {
  EXPECT_EQ(AutoScrollMarginForDpi(96), 10);
  EXPECT_EQ(AutoScrollMarginForDpi(131), 15);
  EXPECT_EQ(AutoScrollMarginForDpi(192), 20);
  // A density without a margin of its own gives -1 instead of the nearest one.
  EXPECT_EQ(AutoScrollMarginForDpi(120), -1);
  window_->ComputeAutoScrollMargin(192, true);
  EXPECT_EQ(window_->GetAutoScrollMargin(), 20);
  // A density of 96 alone would give 10, but the margin computed first stays.
  window_->ComputeAutoScrollMargin(96, true);
  EXPECT_EQ(window_->GetAutoScrollMargin(), 20);

  // A second window is needed because the first already has its margin; with no density known, the
  // margin is 15.
  RecordingWindowControl* other = host_->Adopt(MakeOwn<RecordingWindowControl>());
  BrowserWindow* unknown = list_->CreateWindow(nullptr, other, 240, 320);
  ASSERT_NE(unknown, nullptr);
  unknown->ComputeAutoScrollMargin(0, false);
  EXPECT_EQ(unknown->GetAutoScrollMargin(), 15);
}

// A second start or end while the first is still queued adds no event. The queue runs between the
// two pairs, so the start has been delivered before the end is asked for.
TEST_F(BrowserWindowTest, TheLoadingEventsReachTheHostOncePerLoad) {
  window_->StartLoading(true, true);
  window_->StartLoading(true, true);
  EXPECT_TRUE(window_->IsStartPosted());
  RunDue();
  window_->EndLoading();
  window_->EndLoading();
  RunDue();
  EXPECT_EQ(control_->LoadEvents(), (std::vector<std::string>{"started", "ended 3"}));
  EXPECT_EQ(window_->GetSecurityLevel(), 10);
}

}  // namespace
