// The undo history: merging typed characters, replacements, the cost
// budget, moving records, and out-of-memory leaving the history as it was.
#include "core/widgets/edit/undo_history.h"

#include <gtest/gtest.h>

#include "core/base/memory/core_alloc.h"

namespace widgets_test {
namespace {

// Insertions of one character join the last record when they start where its text ends. Letters at
// 0, 1 and 2 make the single record "abc", which ends at 3, so the "x" at 10 starts a new one.
TEST(UndoHistoryTest, TypingOneCharacterAtATimeMergesUntilTheCaretJumps) {
  UndoHistory history;
  const uni_char* letters = u"abc";
  for (int32_t i = 0; i < 3; ++i) ASSERT_EQ(history.RecordInsertion(i, letters + i, false, 1), STATUS_OK);
  ASSERT_EQ(history.UndoCount(), 1);
  EXPECT_EQ(history.LastUndo()->text.Compare(u"abc"), 0);
  EXPECT_TRUE(history.LastUndo()->extended);
  // A record costs its length plus 18, times 2: (3 + 18) * 2 = 42. Merging adds 2 for a character,
  // while three separate records would cost 38 each.
  EXPECT_EQ(history.TotalCost(), (3 + 18) * 2);

  ASSERT_EQ(history.RecordInsertion(10, u"x", false, 1), STATUS_OK);
  EXPECT_EQ(history.UndoCount(), 2);
  // No merge when asked not to, or for more than one character.
  ASSERT_EQ(history.RecordInsertion(11, u"y", true, 1), STATUS_OK);
  // Position 12 directly follows the "y" at 11, so it is the length of 2 that prevents the merge
  // here.
  ASSERT_EQ(history.RecordInsertion(12, u"zz", false, 2), STATUS_OK);
  EXPECT_EQ(history.UndoCount(), 4);
}

// Typing over a selection makes two records, the removed text below and the inserted text on top,
// so the removal is reached through Previous().
TEST(UndoHistoryTest, ReplacingASelectionRecordsTheRemovedTextThenTheInsertion) {
  UndoHistory history;
  const uni_char* text = u"hello";
  // The second and third arguments are the start and end of the removed range: 1 to 3 of "hello"
  // is "el".
  ASSERT_EQ(history.RecordReplacement(1, 1, 3, text + 1), STATUS_OK);
  ASSERT_EQ(history.RecordInsertion(1, u"a", false, 1), STATUS_OK);
  ASSERT_EQ(history.UndoCount(), 2);
  auto* replacement = static_cast<UndoRecord*>(history.LastUndo()->Previous());
  EXPECT_FALSE(replacement->IsInsertion());
  EXPECT_EQ(replacement->text.Compare(u"el"), 0);
  EXPECT_TRUE(history.LastUndo()->IsInsertion());
  // The insertion was passed position 1 but holds -1, so start must not be read as a text position
  // in a record that follows a replacement.
  EXPECT_EQ(history.LastUndo()->start, -1);
}

// A replacement clears the redo side just as an insertion would, since the undone text no longer
// fits what is there now.
TEST(UndoHistoryTest, AnyNewChangeDropsWhatCouldBeRedone) {
  UndoHistory history;
  ASSERT_EQ(history.RecordInsertion(0, u"ab", false, 2), STATUS_OK);
  ASSERT_NE(history.MoveToRedo(), nullptr);
  EXPECT_TRUE(history.CanRedo());
  ASSERT_EQ(history.RecordReplacement(0, 0, 1, u"q"), STATUS_OK);
  EXPECT_FALSE(history.CanRedo());
}

TEST(UndoHistoryTest, ARecordOverTheBudgetIsDroppedAtOnce) {
  UndoHistory history;
  uni_char text[1011];
  for (uni_char& c : text) c = u'x';
  text[1010] = 0;
  ASSERT_EQ(history.RecordInsertion(0, u"a", false, 1), STATUS_OK);
  // This record alone costs (1010 + 18) * 2 = 2056. The call still reports STATUS_OK, yet the
  // history ends up empty: the earlier "a" is dropped along with the long text.
  ASSERT_EQ(history.RecordInsertion(5, text, false, 1010), STATUS_OK);
  EXPECT_EQ(history.UndoCount(), 0);
  EXPECT_EQ(history.TotalCost(), 0);
}

// Moving a record to redo must take its cost off the total, and moving it back must add it again.
// If the 48 of each round stayed counted, 200 rounds would reach 9600 with nothing left to undo.
TEST(UndoHistoryTest, MovedRecordsTakeTheirCostWithThemSoTheBudgetNeverDrifts) {
  UndoHistory history;
  // Many rounds of change, undo and a new change: only undo records count.
  for (int round = 0; round < 200; ++round) {
    ASSERT_EQ(history.RecordInsertion(0, u"abcdef", false, 6), STATUS_OK);
    ASSERT_NE(history.MoveToRedo(), nullptr);
    EXPECT_EQ(history.TotalCost(), 0) << round;
  }
  ASSERT_EQ(history.RecordInsertion(0, u"abcdef", false, 6), STATUS_OK);
  ASSERT_NE(history.MoveToRedo(), nullptr);
  ASSERT_NE(history.MoveToUndo(), nullptr);
  EXPECT_EQ(history.TotalCost(), (6 + 18) * 2);
  EXPECT_EQ(history.UndoCount(), 1);
  // The single redo record has already been moved, so a further call answers null.
  EXPECT_EQ(history.MoveToUndo(), nullptr);
}

// Every round starts from a fresh history of two records, "ab" and "x", costing 40 + 38 = 78.
// Three changes follow with the nth allocation failing, and the expected totals are built from the
// changes that reported success.
TEST(UndoHistoryTest, OutOfMemoryLeavesTheRecordsAsTheyWere) {
  // Each allocation of a merge, an addition and a replacement fails in turn.
  int failed_runs = 0;
  for (int nth = 1; nth < 50; ++nth) {
    UndoHistory history;
    ASSERT_EQ(history.RecordInsertion(0, u"ab", false, 2), STATUS_OK);
    ASSERT_EQ(history.RecordInsertion(9, u"x", false, 1), STATUS_OK);
    const int32_t cost = history.TotalCost();
    CoreAllocator::FailNthAllocation(nth);
    // 10 is right after the "x" at 9, so this merges: success adds 2 to the cost and no record to
    // the count.
    const Status merged = history.RecordInsertion(10, u"y", false, 1);
    const Status added = history.RecordInsertion(20, u"long text", false, 9);
    const Status replaced = history.RecordReplacement(0, 0, 2, u"ab");
    // Read before the injection is switched off on the next line, so that it speaks of the three
    // calls above.
    const bool hit = CoreAllocator::InjectedFailureHit();
    CoreAllocator::FailNthAllocation(0);
    int32_t expected_cost = cost;
    int32_t expected_count = 2;
    if (merged.IsOk()) expected_cost += 2;
    if (added.IsOk()) {
      expected_cost += (9 + 18) * 2;
      ++expected_count;
    }
    if (replaced.IsOk()) {
      expected_cost += (2 + 18) * 2;
      ++expected_count;
    }
    for (Status s : {merged, added, replaced}) EXPECT_TRUE(s.IsOk() || s == STATUS_NO_MEMORY);
    EXPECT_EQ(history.TotalCost(), expected_cost) << nth;
    EXPECT_EQ(history.UndoCount(), expected_count) << nth;
    // nth has gone past the last allocation the three calls make, so later rounds would not fail
    // anywhere either.
    if (!hit) break;
    failed_runs += merged.IsError() || added.IsError() || replaced.IsError() ? 1 : 0;
  }
  // Guards against a loop that ends without having seen real failures.
  EXPECT_GE(failed_runs, 2);
}

}  // namespace
}  // namespace widgets_test
