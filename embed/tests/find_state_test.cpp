// A window's search state: which changes start the search afresh, and the
// search with a state that goes on after its last match and wraps to the
// start once it ran out of matches.
#include "embed/window_control/find_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/memory/core_alloc.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/base/testing/core_fixture.h"
#include "embed/calls/druv_document_services.h"

namespace {

constexpr intptr_t VALUES[] = {1, 0, 0};
constexpr intptr_t FURTHER[] = {1, 1};

class FindStateTest : public CoreFixture {};

TEST_F(FindStateTest, OnlyADifferentTextOrSearchValueStartsAfresh) {
  const struct {
    const char* change;
    std::u16string text;
    intptr_t values[3];
    intptr_t further[2];
    bool afresh;
  } cases[] = {
      {"nothing", u"abc", {1, 0, 0}, {1, 1}, false},
      {"text", u"abd", {1, 0, 0}, {1, 1}, true},
      {"text case", u"ABC", {1, 0, 0}, {1, 1}, true},
      {"empty text", u"", {1, 0, 0}, {1, 1}, true},
      {"first value", u"abc", {0, 0, 0}, {1, 1}, true},
      {"third value", u"abc", {1, 0, 7}, {1, 1}, true},
      {"further values", u"abc", {1, 0, 0}, {5, 0}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change);
    Own<FindState> state = FindState::Make(u"abc", VALUES, FURTHER);
    ASSERT_NE(state, nullptr);
    EXPECT_TRUE(state->Restart());
    state->ClearRestart();
    state->SetLastMatch(PixelRect{5, 6, 7, 8});
    ASSERT_EQ(state->SetText(c.text), STATUS_OK);
    for (int i = 0; i < FindState::VALUE_COUNT; ++i) state->SetValue(i, c.values[i]);
    state->SetFurther(c.further);
    EXPECT_EQ(state->Restart(), c.afresh);
    EXPECT_EQ(state->LastMatch() == nullptr, c.afresh);
    EXPECT_EQ(state->Text(), c.text);
    EXPECT_EQ(state->Value(2), c.values[2]);
    EXPECT_EQ(state->Further(0), c.further[0]);
  }
  // A text given to a state that had none is only stored.
  Own<FindState> state = FindState::Make(u"", VALUES, FURTHER);
  ASSERT_NE(state, nullptr);
  state->ClearRestart();
  state->SetLastMatch(PixelRect{1, 1, 1, 1});
  ASSERT_EQ(state->SetText(u"new"), STATUS_OK);
  EXPECT_FALSE(state->Restart());
  EXPECT_NE(state->LastMatch(), nullptr);
  EXPECT_EQ(state->Text(), u"new");
}

// Answers in turn; records whether each search went on after a match and
// with which text.
class ScriptedSearch final : public DruvPageSearch {
 public:
  int32_t Find(BrowserWindow*, std::u16string_view, const Options&, PixelRect*) override {
    return NOT_FOUND;
  }
  int32_t SearchFrom(BrowserWindow*, FindState* state) override {
    log += state->LastMatch() ? "after " : "start ";
    const int32_t answer = next < answers.size() ? answers[next++] : NOT_FOUND;
    if (answer == FOUND) {
      state->SetLastMatch(PixelRect{0, int32_t(next) * 10, 20, 10});
    } else {
      state->ClearLastMatch();
    }
    return answer;
  }
  std::vector<int32_t> answers;
  size_t next = 0;
  std::string log;
};

TEST_F(FindStateTest, TheSearchWrapsToTheStartOnceWhenAKnownStateRunsOutOfMatches) {
  constexpr int32_t F = DruvPageSearch::FOUND;
  constexpr int32_t N = DruvPageSearch::NOT_FOUND;
  const struct {
    std::u16string text;
    intptr_t wrap;
    std::vector<int32_t> answers;
    int32_t found;
    const char* searches;
  } steps[] = {
      // A new state: no second search however it ends.
      {u"word", 1, {N}, 0, "start "},
      {u"word", 1, {F}, 1, "start "},
      {u"word", 1, {F}, 1, "after "},
      // Out of matches: once more from the start.
      {u"word", 1, {N, F}, 1, "after start "},
      {u"word", 0, {N}, 0, "after "},
      {u"word", 1, {N, N}, 0, "start start "},
      // A new text starts afresh and does not wrap.
      {u"other", 1, {N}, 0, "start "},
  };
  ScriptedSearch search;
  Own<FindState> state;
  for (const auto& step : steps) {
    search.answers = step.answers;
    search.next = 0;
    search.log.clear();
    const intptr_t further[] = {0, step.wrap};
    EXPECT_EQ(SearchWithState(&state, &search, nullptr, step.text, VALUES, further), step.found);
    EXPECT_EQ(search.log, step.searches);
    ASSERT_NE(state, nullptr);
    EXPECT_FALSE(state->Restart());
  }
  // Without a search the state is still kept.
  Own<FindState> kept;
  EXPECT_EQ(SearchWithState(&kept, nullptr, nullptr, u"x", VALUES, FURTHER), 0);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->Text(), u"x");
}

// Finds nothing and allocates nothing, for a sweep of allocation failures.
class EmptySearch final : public DruvPageSearch {
 public:
  int32_t Find(BrowserWindow*, std::u16string_view, const Options&, PixelRect*) override {
    return NOT_FOUND;
  }
  int32_t SearchFrom(BrowserWindow*, FindState*) override { return NOT_FOUND; }
};

TEST_F(FindStateTest, AStateThatCannotBeMadeOrChangedAnswersNoMemoryAndLeaksNothing) {
  EmptySearch search;
  const uint64_t runs = SweepAllocationFailures([&] {
    Own<FindState> state;
    const int32_t made = SearchWithState(&state, &search, nullptr, u"first", VALUES, FURTHER);
    const int32_t changed =
        SearchWithState(&state, &search, nullptr, u"second text", VALUES, FURTHER);
    if (!CoreAllocator::InjectedFailureHit()) {
      EXPECT_EQ(made, 0);
      EXPECT_EQ(changed, 0);
      return;
    }
    EXPECT_TRUE(made == STATUS_NO_MEMORY.Value() || changed == STATUS_NO_MEMORY.Value());
    if (changed == STATUS_NO_MEMORY.Value()) {
      EXPECT_EQ(state->Text(), u"first");
    }
  });
  EXPECT_GE(runs, 2u);
}

}  // namespace
