// The document, view and edit-field calls through their DRUV_ functions in
// direct mode over a real core (core_window_fixture.h). The page areas
// built apart (search, selection, keypad navigation, the focused edit
// field, scripts) are doubles that record what they were asked; without
// them the calls answer as for a page without the area.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "core/base/memory/core_alloc.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/display/view/document_view.h"
#include "core/graphics/raster/painter_view.h"
#include "core/pages/navigation/navigation_manager.h"
#include "core/pages/windows/browser_window.h"
#include "core/port/compositor_view.h"
#include "core/port/port_window.h"
#include "embed/calls/druv_call_router.h"
#include "embed/calls/druv_document_services.h"
#include "embed/druv_call_types.h"
#include "embed/druv_calls.h"
#include "embed/druv_calls_api.h"
#include "embed/druv_globals.h"
#include "embed/druv_window.h"
#include "embed/tests/core_window_fixture.h"
#include "embed/window_control/embedded_window_control.h"

namespace {

using namespace druv_test;

// The doubles make no allocation while a test sweeps allocation failures.
class RecordingSearch : public DruvPageSearch {
 public:
  // With room for 64 entries up front, the appends in Find do not grow the vectors during an
  // allocation sweep, so the failures counted there belong to the calls under test.
  RecordingSearch() {
    texts.reserve(64);
    asked.reserve(64);
  }
  // The match is written whatever the answer is, so a test can change answer and next_match
  // independently.
  int32_t Find(BrowserWindow*, std::u16string_view text, const Options& options,
               PixelRect* match) override {
    texts.emplace_back(text);
    asked.push_back(options);
    *match = next_match;
    return answer;
  }
  int32_t SearchFrom(BrowserWindow*, FindState*) override {
    ++searches;
    // Never finds anything, which makes a request that may wrap go on to its next search; the
    // counter then shows how many it made.
    return NOT_FOUND;
  }
  std::vector<std::u16string> texts;
  std::vector<Options> asked;
  PixelRect next_match{0, 0, 10, 10};
  int32_t answer = FOUND;
  int searches = 0;
};

// Puts calls and their arguments into one list of strings, so a single comparison checks the order
// of the calls as well as their values.
class RecordingNavigation : public DruvSpatialNavigation {
 public:
  bool Navigate(BrowserWindow*, int32_t angle, bool has_start, int32_t x, int32_t y,
                int32_t flags) override {
    // The coordinates are logged even without a start point, so a test also sees what the call
    // passes in that case.
    log.push_back("navigate " + std::to_string(angle) + (has_start ? " from " : " none ") +
                  std::to_string(x) + "," + std::to_string(y) + " flags " + std::to_string(flags));
    return moves;
  }
  void FocusCurrent(BrowserWindow*) override { log.push_back("focus"); }
  void RefreshHighlight(BrowserWindow*) override { log.push_back("refresh"); }
  uint32_t CurrentElementFlags(BrowserWindow*) override { return flags; }
  int32_t CurrentImageInfo(BrowserWindow*) override { return image_info; }
  std::vector<std::string> log;
  bool moves = true;
  uint32_t flags = 0;
  int32_t image_info = 0;
};

// The fields play the state of the focused field, and the log holds only the calls that would
// change it. Reading the type or the selection leaves no entry.
class RecordingEdit : public DruvFocusedEdit {
 public:
  int32_t FocusedWidgetType() override { return type; }
  void GetSelection(int32_t* start, int32_t* end, int32_t* caret_out) override {
    *start = from;
    *end = to;
    *caret_out = caret;
  }
  void SetSelection(int32_t start, int32_t end) override {
    log.push_back("select " + std::to_string(start) + "-" + std::to_string(end));
  }
  void SelectNothing() override { log.push_back("select nothing"); }
  void SelectAll() override { log.push_back("select all"); }
  void SetCaret(int32_t position) override { log.push_back("caret " + std::to_string(position)); }
  Status SetText(std::u16string_view text, bool replace_selection) override {
    // Logs the length and not the text: replacing with "abc" gives "replace 3".
    log.push_back(std::string(replace_selection ? "replace " : "set ") +
                  std::to_string(text.size()));
    return STATUS_OK;
  }
  void Leave() override { log.push_back("leave"); }
  int32_t type = SINGLE_LINE;
  int32_t from = 0;
  int32_t to = 0;
  int32_t caret = 0;
  std::vector<std::string> log;
};

// Records host events only; RunScript answers 0 without a trace. The reserved vectors keep the
// recording free of growth during a sweep.
class RecordingScripts : public DruvPageScripts {
 public:
  RecordingScripts() {
    names.reserve(64);
    datas.reserve(64);
  }
  int32_t RunScript(BrowserWindow*, std::u16string_view) override { return 0; }
  int32_t DispatchHostEvent(DruvWindowControl* to, std::u16string_view name,
                            std::u16string_view data) override {
    control = to;
    // The views are copied into strings because the text behind them may be gone once the call
    // returns.
    names.emplace_back(name);
    datas.emplace_back(data);
    return 0;
  }
  DruvWindowControl* control = nullptr;
  std::vector<std::u16string> names;
  std::vector<std::u16string> datas;
};

class DocumentCallsTest : public CoreWindowFixture {
 protected:
  // Each double is a local of a test body and no longer exists at this point, so all five pointers
  // are cleared before the base class closes the window and the core.
  void TearDown() override {
    DruvSetPageSearch(nullptr);
    DruvSetPageSelection(nullptr);
    DruvSetSpatialNavigation(nullptr);
    DruvSetFocusedEdit(nullptr);
    DruvSetPageScripts(nullptr);
    CoreWindowFixture::TearDown();
  }
  // Type 205 always waits for the core thread, so it is run as the core
  // thread runs it: through the router.
  int32_t FocusedInputKind(void* instance, intptr_t* kind) {
    DruvCallArguments arguments;
    // Both pointers travel as plain integer words: word 0 is the instance, word 1 the place for
    // the answer.
    arguments.words[0] = reinterpret_cast<uintptr_t>(instance);
    arguments.words[1] = reinterpret_cast<uintptr_t>(kind);
    arguments.count = 2;
    return DruvRunDirectly(205, &arguments);
  }
  // Returns through pointers because ASSERT_EQ needs a void function. A failed assertion leaves
  // only this helper, and the -1 set beforehand then makes the caller's own checks fail too.
  void ScrollPosition(intptr_t* x, intptr_t* y) {
    *x = *y = -1;
    ASSERT_EQ(DRUV_GetScrollPosition(window_, x, y), 0);
  }
};

TEST_F(DocumentCallsTest, RowsRefuseAHandleThatIsNoWindowOrInstance) {
  // A valid address that belongs to no window or instance, so the calls must recognise their
  // handles and not merely test for null.
  int stranger = 0;
  void* other = &stranger;
  intptr_t word = 0;
  // All the calls run while the table is being built and the checks come afterwards, so the string
  // in front only labels a failure. Most rows answer -2; 205 and 211 answer -3, 80 and 212 answer
  // 1, and 207 answers 0, which is also its answer for a window with no focused image.
  const struct {
    const char* call;
    int32_t answer;
    int32_t expected;
  } rows[] = {
      {"57", DRUV_FindText(other, "a", 1, 0, 0, 0), -2},
      {"58", DRUV_ResetFind(other), -2},
      {"59", DRUV_FocusDocumentView(other), -2},
      {"60", DRUV_HideWindowView(other), -2},
      {"63", DRUV_GetZoomOption(other, &word), -2},
      {"64", DRUV_SetZoomOption(other, 1), -2},
      {"65", DRUV_GetZoom(other, &word), -2},
      {"66", DRUV_SetZoom(other, 50), -2},
      {"67", DRUV_GetSecurityState(other, &word), -2},
      {"68", DRUV_GetScrollPosition(other, &word, &word), -2},
      {"69", DRUV_ScrollTo(other, 1, 1), -2},
      {"76", DRUV_SetEncoding(other, 1), -2},
      {"77", DRUV_GetEncoding(other, &word), -2},
      {"80", DRUV_RunScript(other, "1"), 1},
      {"83", DRUV_GetDocumentSize(other, &word, &word), -2},
      {"90", DRUV_GetWindowTitle(other, &word), -2},
      {"91", DRUV_EnableScrolling(other), -2},
      {"92", DRUV_DisableScrolling(other), -2},
      {"93", DRUV_NavigateDirection(other, 0, 0, 0, 0, 0), -2},
      {"94", DRUV_ActivateHighlight(other), -2},
      {"95", DRUV_ActivateFocused(other), -2},
      {"96", DRUV_RefreshHighlight(other), -2},
      {"100", DRUV_GetFocusFlags(other, &word), -2},
      {"109", DRUV_ScrollViewTo(other, 1, 1), -2},
      {"205 stranger", FocusedInputKind(other, &word), -3},
      {"205 null", FocusedInputKind(instance_.get(), nullptr), -3},
      {"207", DRUV_GetFocusedImageInfo(other), 0},
      {"211", DRUV_SelectAll(other), -3},
      {"211 null", DRUV_SelectAll(nullptr), -3},
      {"212", DRUV_GetSelectionText(other, &word), 1},
  };
  for (const auto& row : rows) EXPECT_EQ(row.answer, row.expected) << row.call;
}

TEST_F(DocumentCallsTest, WithoutThePageAreasEachCallAnswersAsForAPageWithoutThem) {
  // Both words start at 7, so the 0 and -1 expected below can only come from the calls.
  intptr_t word = 7;
  intptr_t second = 7;
  EXPECT_EQ(DRUV_FindText(window_, "needle", 1, 0, 0, 0), 1);
  EXPECT_EQ(DRUV_NavigateDirection(window_, 1, 0, 0, 0, 0), 1);
  EXPECT_EQ(DRUV_ActivateHighlight(window_), 0);
  EXPECT_EQ(DRUV_RefreshHighlight(window_), 0);
  EXPECT_EQ(DRUV_GetFocusFlags(window_, &word), 0);
  EXPECT_EQ(word, 0);
  EXPECT_EQ(DRUV_GetFocusedImageInfo(window_), 0);
  EXPECT_EQ(DRUV_SelectAll(window_), 1);
  EXPECT_EQ(DRUV_RunScript(window_, "x = 1"), 1);
  EXPECT_EQ(DRUV_SendScriptEvent("name", "data"), 1);
  EXPECT_EQ(FocusedInputKind(instance_.get(), &word), 1);
  EXPECT_EQ(DRUV_GetEditSelection(&word, &second), 0);
  // With no field to ask, both ends are -1, which differs from a caret at position 0.
  EXPECT_EQ(word, -1);
  EXPECT_EQ(second, -1);
  // The calls that change a field answer 0 even when there is none; only the outputs of the
  // reading calls show its absence.
  EXPECT_EQ(DRUV_SetEditText(0, u"text"), 0);
  EXPECT_EQ(DRUV_SetEditSelection(0, 3), 0);
  EXPECT_EQ(DRUV_LeaveInputField(instance_.get()), 0);
  // Starts as a non-null pointer, so the check below proves that the failing call clears it.
  uni_char* selected = reinterpret_cast<uni_char*>(&word);
  EXPECT_EQ(DRUV_GetSelectionText(window_, &selected), 1);
  EXPECT_EQ(selected, nullptr);
  // A window without a page has nothing to measure.
  EXPECT_EQ(DRUV_GetDocumentSize(window_, &word, &second), 0);
  EXPECT_EQ(word, 0);
  EXPECT_EQ(second, 0);
}

TEST_F(DocumentCallsTest, FindingAgainGoesOnFromTheLastMatchUntilTheSearchIsReset) {
  RecordingSearch search;
  DruvSetPageSearch(&search);
  // After the text come forward, match_case, whole_word and wrap, in that order, as the recorded
  // options show. The text is UTF-8 and reaches the search as UTF-16.
  EXPECT_EQ(DRUV_FindText(window_, "caf\xc3\xa9", 1, 1, 0, 1), 0);
  EXPECT_EQ(DRUV_FindText(window_, "caf\xc3\xa9", 0, 0, 1, 0), 0);
  // The third call has the same text as the two before it, so only this reset can make it start
  // afresh.
  EXPECT_EQ(DRUV_ResetFind(window_), 0);
  EXPECT_EQ(DRUV_FindText(window_, "caf\xc3\xa9", 1, 0, 0, 0), 0);
  // Empty or missing texts search nothing.
  EXPECT_EQ(DRUV_FindText(window_, "", 1, 0, 0, 0), 1);
  EXPECT_EQ(DRUV_FindText(window_, nullptr, 1, 0, 0, 0), 1);
  // Five finds were made, but the empty and the null text never reach the search.
  ASSERT_EQ(search.asked.size(), 3u);
  EXPECT_EQ(search.texts[0], u"caf\u00e9");
  EXPECT_FALSE(search.asked[0].repeat);
  EXPECT_TRUE(search.asked[0].forward);
  EXPECT_TRUE(search.asked[0].match_case);
  EXPECT_FALSE(search.asked[0].whole_word);
  EXPECT_TRUE(search.asked[0].wrap);
  // Still a repeat although direction and options differ from the first call; the same text is
  // enough here.
  EXPECT_TRUE(search.asked[1].repeat);
  EXPECT_FALSE(search.asked[1].forward);
  EXPECT_TRUE(search.asked[1].whole_word);
  EXPECT_FALSE(search.asked[2].repeat);

  search.answer = DruvPageSearch::NOT_FOUND;
  EXPECT_EQ(DRUV_FindText(window_, "x", 1, 0, 0, 0), 1);
  // An error status is not passed on: the caller gets the same 1 as for no match.
  search.answer = STATUS_NO_MEMORY.Value();
  EXPECT_EQ(DRUV_FindText(window_, "x", 1, 0, 0, 0), 1);
}

TEST_F(DocumentCallsTest, AMatchOutsideTheVisibleAreaComesToItsMiddleOnlyOnTheAxisItLeaves) {
  RecordingSearch search;
  DruvSetPageSearch(&search);
  DocumentView* view = Browser(window_)->GetDocumentView();
  ASSERT_NE(view, nullptr);
  const int32_t w = view->GetVisibleWidth();
  const int32_t h = view->GetVisibleHeight();
  // The match at 5,5 with sides of 10 ends at 15, so it is inside only if the visible area is
  // larger than that.
  ASSERT_GT(w, 20);
  ASSERT_GT(h, 20);
  intptr_t x = 0;
  intptr_t y = 0;
  search.next_match = PixelRect{5, 5, 10, 10};  // inside: nothing moves
  ASSERT_EQ(DRUV_FindText(window_, "a", 1, 0, 0, 0), 0);
  ScrollPosition(&x, &y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);

  search.next_match = PixelRect{5, 3000, 10, 20};  // below: only the top moves
  ASSERT_EQ(DRUV_FindText(window_, "a", 1, 0, 0, 0), 0);
  ScrollPosition(&x, &y);
  EXPECT_EQ(x, 0);
  // A match is given as left, top, width and height, so this one spans 3000 to 3020. With a
  // visible height of 220 the new top is (3000 + 3020 - 220) / 2 = 2900, which puts the middle of
  // the view at 3010, the middle of the match.
  EXPECT_EQ(y, (3000 + 3020 - h) / 2);

  // The top is one pixel below the current scroll position and the height is 2, so the match is
  // visible vertically and only the horizontal axis may move.
  search.next_match = PixelRect{4000, static_cast<int32_t>(y) + 1, 40, 2};  // right of it
  ASSERT_EQ(DRUV_FindText(window_, "a", 1, 0, 0, 0), 0);
  // Saved first, because the helper overwrites y.
  const intptr_t kept_y = y;
  ScrollPosition(&x, &y);
  EXPECT_EQ(x, (4000 + 4040 - w) / 2);
  EXPECT_EQ(y, kept_y);
}

TEST_F(DocumentCallsTest, ASearchRequestWithoutAPageSearchesNothingAndCallsNoCompletion) {
  RecordingSearch search;
  DruvSetPageSearch(&search);
  // Static because a lambda turned into a plain function pointer cannot capture a local. The
  // assignment below resets it if the test runs more than once in a process.
  static int completions = 0;
  completions = 0;
  DruvSearchRequest request;
  request.wrap = 1;
  // The unary plus turns the lambda into a function pointer, which can then be cast to the untyped
  // completion field.
  request.completion = reinterpret_cast<void*>(+[](DruvSearchRequest*, void*) { ++completions; });
  // The answer is 0 although nothing is searched, so the counters are what proves it.
  EXPECT_EQ(DRUV_SearchPage(window_, u"text", &request), 0);
  EXPECT_EQ(DRUV_SearchPage(nullptr, u"text", &request), 0);
  EXPECT_EQ(search.searches, 0);
  EXPECT_EQ(completions, 0);
}

TEST_F(DocumentCallsTest, SearchRequestsOnAPageShareTheWindowsStateAndWrapOnceItIsKnown) {
  RecordingSearch search;
  search.texts.clear();
  DruvSetPageSearch(&search);
  NavigationManager* navigation = Browser(window_)->GetNavigationManager();
  OpenUrlOptions options;
  options.user_requested = true;
  ASSERT_EQ(navigation->OpenUrl(Url("data:text/html,<p>some text</p>"), UrlHandle(), options),
            STATUS_OK);
  // Loading goes on in work that RunDue carries out, so the loop turns until the document exists
  // and gives up after 50 rounds.
  for (int i = 0; i < 50 && !Browser(window_)->GetCurrentDocument(); ++i) RunDue();
  ASSERT_NE(Browser(window_)->GetCurrentDocument(), nullptr);
  static int completions = 0;
  completions = 0;
  DruvSearchRequest request;
  request.option_a = 1;
  request.option_c = 4;
  request.wrap = 1;
  request.completion = reinterpret_cast<void*>(+[](DruvSearchRequest*, void*) { ++completions; });
  EXPECT_EQ(DRUV_SearchPage(window_, u"text", &request), 0);
  EXPECT_EQ(search.searches, 1);
  EXPECT_EQ(DRUV_SearchPage(window_, u"text", &request), 0);
  // The first request searches once. The second finds the window's state already there, and as the
  // double finds nothing and wrap is set, it searches twice: 1 + 2 = 3.
  EXPECT_EQ(search.searches, 3);
  // Completion is called once for each request, not once for each search.
  EXPECT_EQ(completions, 2);
  const FindState* state = Control(window_)->GetFindState();
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(state->Text(), u"text");
  EXPECT_EQ(state->Value(0), 1);
  EXPECT_EQ(state->Value(2), 0);
  // The 4 given in option_c is read back here, while Value(2) above stays 0.
  EXPECT_EQ(state->Further(0), 4);
  // Taken out while the double still exists: this test leaves a page open, and TearDown only runs
  // after the local is destroyed.
  DruvSetPageSearch(nullptr);
}

TEST_F(DocumentCallsTest, ZoomIsClampedAndItsOptionKept) {
  // The range is 20 to 1000 with both ends included. The limit must be applied to the full word:
  // on a 64-bit build INTPTR_MAX cut to 32 bits would be -1 and read back as 20 instead of 1000.
  const struct {
    intptr_t set;
    intptr_t read;
  } rows[] = {{150, 150},   {5, 20},          {20, 20},          {1000, 1000},
              {5000, 1000}, {INTPTR_MIN, 20}, {INTPTR_MAX, 1000}};
  for (const auto& row : rows) {
    intptr_t percent = 0;
    EXPECT_EQ(DRUV_SetZoom(window_, row.set), 0) << row.set;
    EXPECT_EQ(DRUV_GetZoom(window_, &percent), 0);
    EXPECT_EQ(percent, row.read) << row.set;
  }
  intptr_t option = -1;
  EXPECT_EQ(DRUV_SetZoomOption(window_, 2), 0);
  EXPECT_EQ(DRUV_GetZoomOption(window_, &option), 0);
  EXPECT_EQ(option, 2);
}

TEST_F(DocumentCallsTest, EncodingsPastTheTableDecodeAutomatically) {
  // Index 44 is the last one accepted. A refused index does not keep the earlier choice: 45 comes
  // right after 44 and reads back as 0, and so does -1 after 1. Index 0 itself is valid and
  // answers 0.
  const struct {
    intptr_t set;
    int32_t answer;
    intptr_t read;
  } rows[] = {{4, 0, 4},  {44, 0, 44}, {45, 1, 0},        {1, 0, 1},
              {-1, 1, 0}, {0, 0, 0},   {INTPTR_MAX, 1, 0}};
  for (const auto& row : rows) {
    intptr_t index = -1;
    EXPECT_EQ(DRUV_SetEncoding(window_, row.set), row.answer) << row.set;
    EXPECT_EQ(DRUV_GetEncoding(window_, &index), 0);
    EXPECT_EQ(index, row.read) << row.set;
  }
}

TEST_F(DocumentCallsTest, TheSecurityStateKeepsZeroToFourAndReadsAnyOtherAsFive) {
  // 10 and -1 lie on either side of the range, and both read as 5, so the caller never sees a raw
  // level outside 0 to 5.
  const struct {
    int32_t level;
    intptr_t read;
  } rows[] = {{0, 0}, {4, 4}, {5, 5}, {10, 5}, {-1, 5}};
  for (const auto& row : rows) {
    // Only a fall below the level held counts; 10 starts again.
    Browser(window_)->SetSecurityState(10);
    Browser(window_)->SetSecurityState(row.level);
    intptr_t state = -7;
    EXPECT_EQ(DRUV_GetSecurityState(window_, &state), 0);
    EXPECT_EQ(state, row.read) << row.level;
  }
}

TEST_F(DocumentCallsTest, TheTitleComesInUtf8FromTheGlobalsBufferAndOutOfMemoryIsMinusOne) {
  // The accented letter takes two bytes in UTF-8 and the euro sign three, so a copy that merely
  // narrowed each unit would fail.
  ASSERT_EQ(Browser(window_)->SetTitle(u"Caf\u00e9 \u20ac"), STATUS_OK);
  const char* title = nullptr;
  ASSERT_EQ(DRUV_GetWindowTitle(window_, &title), 0);
  EXPECT_STREQ(title, "Caf\xc3\xa9 \xe2\x82\xac");
  // The caller receives the globals' own buffer and not a copy, so it has nothing to free and the
  // text is only good until that buffer changes.
  EXPECT_EQ(title, DruvGlobals::Get()->WindowTitle()->CStr());
  const uint64_t runs = SweepAllocationFailures([&] {
    const char* text = nullptr;
    const int32_t answer = DRUV_GetWindowTitle(window_, &text);
    // A run in which the injected failure was never reached must succeed, so the expected answer
    // depends on whether it was hit.
    EXPECT_EQ(answer, CoreAllocator::InjectedFailureHit() ? -1 : 0);
  });
  EXPECT_GE(runs, 1u);
}

TEST_F(DocumentCallsTest, ScrollingSwitchesAndTheViewMovesInsideTheDocument) {
  EmbeddedWindowControl* control = Control(window_);
  EXPECT_EQ(DRUV_DisableScrolling(window_), 0);
  EXPECT_FALSE(control->ShowsScrollbars());
  EXPECT_EQ(DRUV_EnableScrolling(window_), 0);
  EXPECT_TRUE(control->ShowsScrollbars());
  // Without a document the view may go anywhere at or after the origin.
  intptr_t x = 0;
  intptr_t y = 0;
  // No page is loaded in this test, so no document size limits the position.
  EXPECT_EQ(DRUV_ScrollTo(window_, 30, 40), 0);
  ScrollPosition(&x, &y);
  EXPECT_EQ(x, 30);
  EXPECT_EQ(y, 40);
  // -5 is raised to 0 and INTPTR_MAX is lowered to INT32_MAX, each axis on its own.
  EXPECT_EQ(DRUV_ScrollViewTo(window_, -5, INTPTR_MAX), 0);
  ScrollPosition(&x, &y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, INT32_MAX);
}

// The window control's flag reaches the window's view: its bars show when
// needed or never (the pixels are the render tool's tests).
TEST_F(DocumentCallsTest, TurningScrollingOffSetsTheWindowsViewToNeverShowBars) {
  EmbeddedWindowControl* control = Control(window_);
  ASSERT_NE(control->GetWindow(), nullptr);
  DocumentView* view = control->GetWindow()->GetDocumentView();
  ASSERT_NE(view, nullptr);
  // The view has to start in the automatic mode, or the change to never and back would prove
  // nothing.
  ASSERT_EQ(view->GetScrollingMode(), VIEW_SCROLLING_AUTO);
  EXPECT_EQ(DRUV_DisableScrolling(window_), 0);
  EXPECT_EQ(view->GetScrollingMode(), VIEW_SCROLLING_NEVER);
  EXPECT_FALSE(view->IsVerticalScrollbarVisible());
  EXPECT_EQ(DRUV_EnableScrolling(window_), 0);
  EXPECT_EQ(view->GetScrollingMode(), VIEW_SCROLLING_AUTO);
}

TEST_F(DocumentCallsTest, KeypadNavigationTurnsDirectionsIntoAnglesAndItsModesIntoStartPoints) {
  RecordingNavigation navigation;
  DruvSetSpatialNavigation(&navigation);
  // Directions run from 0 to 3. Both neighbours, 4 and -1, answer 1 before the navigation is asked
  // anything, not even to focus.
  EXPECT_EQ(DRUV_NavigateDirection(window_, 4, 1, 2, 1, 0), 1);
  EXPECT_EQ(DRUV_NavigateDirection(window_, -1, 1, 2, 1, 0), 1);
  EXPECT_TRUE(navigation.log.empty());
  // The angle is the direction times 90, so 2 gives 180. The fifth argument picks the start: 1
  // focuses the current element and then starts from the given point, 2 starts from 0,0, and 0
  // passes no start and drops the 11,12.
  EXPECT_EQ(DRUV_NavigateDirection(window_, 2, 11, 12, 1, 5), 0);
  EXPECT_EQ(DRUV_NavigateDirection(window_, 1, 11, 12, 2, 0), 0);
  EXPECT_EQ(DRUV_NavigateDirection(window_, 3, 11, 12, 0, 0), 0);
  // When the navigation finds nowhere to go, the call answers 1, the same as for a bad direction;
  // only the log tells them apart.
  navigation.moves = false;
  EXPECT_EQ(DRUV_NavigateDirection(window_, 0, 0, 0, 0, 0), 1);
  EXPECT_EQ(navigation.log,
            (std::vector<std::string>{
                "focus", "navigate 180 from 11,12 flags 5", "navigate 90 from 0,0 flags 0",
                "navigate 270 none 0,0 flags 0", "navigate 0 none 0,0 flags 0"}));
  navigation.log.clear();
  EXPECT_EQ(DRUV_ActivateHighlight(window_), 0);
  EXPECT_EQ(DRUV_ActivateFocused(window_), 0);
  EXPECT_EQ(DRUV_RefreshHighlight(window_), 0);
  // Activating the highlight and activating the focused element both end in the same focus call.
  EXPECT_EQ(navigation.log, (std::vector<std::string>{"focus", "focus", "refresh"}));
  navigation.flags = 0xFFFFFFFFu;
  intptr_t flags = 0;
  EXPECT_EQ(DRUV_GetFocusFlags(window_, &flags), 0);
  // Only the lowest 22 bits are passed on; the upper ten of the 32 set above are masked off.
  EXPECT_EQ(flags, 0x3FFFFF);
}

TEST_F(DocumentCallsTest, TheFocusedFieldsKindSelectionAndText) {
  RecordingEdit edit;
  DruvSetFocusedEdit(&edit);
  // Types 19 and 20 share one answer, and 61 and 30 are accepted with kind 0. Type 0 is refused
  // with 1 and leaves the caller's word alone, which is why -5 is expected there.
  const struct {
    int32_t type;
    int32_t answer;
    intptr_t kind;
  } kinds[] = {{19, 0, 4096}, {20, 0, 4096}, {42, 0, 0x400000}, {61, 0, 0}, {30, 0, 0}, {0, 1, -5}};
  for (const auto& row : kinds) {
    edit.type = row.type;
    intptr_t kind = -5;
    EXPECT_EQ(FocusedInputKind(instance_.get(), &kind), row.answer) << row.type;
    EXPECT_EQ(kind, row.kind) << row.type;
  }

  edit.type = DruvFocusedEdit::SINGLE_LINE;
  // The selection is still 0 to 0, that is empty, so both ends are reported as the caret's
  // position.
  edit.caret = 4;
  intptr_t start = 0;
  intptr_t end = 0;
  EXPECT_EQ(DRUV_GetEditSelection(&start, &end), 0);
  EXPECT_EQ(start, 4);
  EXPECT_EQ(end, 4);
  edit.from = 2;
  edit.to = 6;
  EXPECT_EQ(DRUV_GetEditSelection(&start, &end), 0);
  EXPECT_EQ(start, 2);
  EXPECT_EQ(end, 6);

  // Ends in the wrong order are swapped, so 5,2 selects 2-5. For types 19 and 61 the caret is then
  // put one past the higher end, 5 + 1 = 6; type 20 gets no caret call. An end of -1 selects all,
  // a negative start selects nothing, and type 42 is left untouched.
  const struct {
    int32_t type;
    intptr_t start;
    intptr_t end;
    std::vector<std::string> log;
  } selections[] = {
      {19, 5, 2, {"select 2-5", "caret 6"}},
      {61, 1, 3, {"select 1-3", "caret 4"}},
      {20, 5, 2, {"select 2-5"}},
      {19, 0, -1, {"select all"}},
      {19, -1, 3, {"select nothing"}},
      {19, -9, 3, {"select nothing"}},
      {42, 1, 2, {}},
  };
  for (const auto& row : selections) {
    edit.type = row.type;
    edit.log.clear();
    // The answer is 0 for every row, also where the field is not asked to do anything.
    EXPECT_EQ(DRUV_SetEditSelection(row.start, row.end), 0);
    EXPECT_EQ(edit.log, row.log) << row.type << " " << row.start << "," << row.end;
  }

  edit.type = DruvFocusedEdit::MULTI_LINE;
  edit.log.clear();
  // The first argument chooses between replacing the selection (1) and setting the whole text (0).
  EXPECT_EQ(DRUV_SetEditText(1, u"abc"), 0);
  EXPECT_EQ(DRUV_SetEditText(0, u"abcd"), 0);
  EXPECT_EQ(DRUV_LeaveInputField(instance_.get()), 0);
  edit.type = DruvFocusedEdit::NUMBER_FIELD;
  // Answers 0 as before but is not passed on: the log below holds a single "leave", from the
  // multi-line field.
  EXPECT_EQ(DRUV_LeaveInputField(instance_.get()), 0);
  EXPECT_EQ(edit.log, (std::vector<std::string>{"replace 3", "set 4", "leave"}));
}

TEST_F(DocumentCallsTest, AHostEventGoesToThePrimaryWindowsScriptsDecodedFromUtf8) {
  RecordingScripts scripts;
  DruvSetPageScripts(&scripts);
  // The scripts double is installed here, so the 1 comes from the missing primary window alone.
  EXPECT_EQ(DRUV_SendScriptEvent("name", "data"), 1);  // no primary window yet
  ASSERT_EQ(DRUV_SetPrimaryWindow(window_), 0);
  EXPECT_EQ(DRUV_SendScriptEvent("n\xc3\xa9", "\xe2\x82\xac"), 0);
  ASSERT_EQ(scripts.names.size(), 1u);
  EXPECT_EQ(scripts.names[0], u"n\u00e9");
  EXPECT_EQ(scripts.datas[0], u"\u20ac");
  // The event names no window; the control comes from the one set as primary.
  EXPECT_EQ(scripts.control, static_cast<DruvWindow*>(window_)->Control());
  // Every copy is freed, also when the second cannot be made.
  const uint64_t runs = SweepAllocationFailures([&] {
    const int32_t answer = DRUV_SendScriptEvent("a", "b");
    // A failed allocation is answered with 1, not with the -1 that the title call uses.
    EXPECT_EQ(answer, CoreAllocator::InjectedFailureHit() ? 1 : 0);
  });
  // Name and data are each copied, so at least two allocations can fail.
  EXPECT_GE(runs, 2u);
}

TEST_F(DocumentCallsTest, AFindWhoseTextCannotBeCopiedFindsNothingAndLeavesNothing) {
  RecordingSearch search;
  DruvSetPageSearch(&search);
  // Measured after the double has reserved its vectors, so its own memory does not count as a
  // leak.
  const size_t before = CoreAllocator::BytesInUse();
  const uint64_t runs = SweepAllocationFailures([&] {
    const int32_t answer = DRUV_FindText(window_, "needle", 1, 0, 0, 0);
    EXPECT_EQ(answer, CoreAllocator::InjectedFailureHit() ? 1 : 0);
  });
  EXPECT_GE(runs, 1u);
  // Covers the runs that succeed as well, so a find must not leave a growing copy of its text
  // behind.
  EXPECT_EQ(CoreAllocator::BytesInUse(), before);
}

TEST_F(DocumentCallsTest, HidingTheWindowsViewOnlyHidesItAndShowingBringsItBack) {
  PortWindow* port_window = static_cast<DruvWindow*>(window_)->GetPortWindow();
  ASSERT_NE(port_window, nullptr);
  // The window is shown first, so that hiding it is a real change.
  ASSERT_EQ(DRUV_ShowWindow(window_), 0);
  const int32_t children = DRUV_GetChildViewCount(window_);
  EXPECT_EQ(DRUV_HideWindowView(window_), 0);
  EXPECT_FALSE(CompositorView::IsShown(port_window->GetView()));
  // The same child count shows that the view was hidden and not removed from its parent, so
  // showing the window again is enough to bring it back.
  EXPECT_EQ(DRUV_GetChildViewCount(window_), children);
  EXPECT_EQ(DRUV_ShowWindow(window_), 0);
  EXPECT_TRUE(CompositorView::IsShown(port_window->GetView()));
  // Compared with the count taken just before, since earlier calls in the test may have asked for
  // focus too.
  const int32_t focuses = Control(window_)->FocusRequests();
  EXPECT_EQ(DRUV_FocusDocumentView(window_), 0);
  EXPECT_EQ(Control(window_)->FocusRequests(), focuses + 1);
}

}  // namespace
