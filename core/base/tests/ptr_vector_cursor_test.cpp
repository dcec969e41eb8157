/*
 * Checks that a cursor walking a pointer vector stays correct while items are removed or the
 * vector itself goes away. The tests fill vectors with addresses from one static array in which
 * each value equals its index, so a walk can be compared as plain integers. Rest drains a cursor
 * to its end, so a second call on the same cursor would find nothing.
 */
#include "core/base/containers/ptr_vector_cursor.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

int items[6] = {0, 1, 2, 3, 4, 5};

std::vector<int> Rest(PtrVectorCursor* cursor) {
  std::vector<int> seen;
  while (cursor->HasNext()) seen.push_back(*static_cast<int*>(cursor->Next()));
  return seen;
}

TEST(PtrVectorCursorTest, RemovalsAroundTheCursorVisitEachRemainingItemOnce) {
  struct Case {
    int visited_first;  // items taken through the cursor before the removal
    int removed;
    std::vector<int> rest;
  };
  const Case cases[] = {
      {2, 1, {2, 3, 4}},     // the item just visited
      {2, 0, {2, 3, 4}},     // one further back
      {2, 2, {3, 4}},        // the next one
      {2, 4, {2, 3}},        // one further on
      {0, 0, {1, 2, 3, 4}},  // before the walk began
      {5, 4, {}},            // at the end
  };
  for (const Case& c : cases) {
    PtrVector<int> v;
    for (int i = 0; i < 5; ++i) ASSERT_EQ(v.Add(&items[i]), STATUS_OK);
    PtrVectorCursor cursor(&v);
    // In the row {2, 0}, items 0 and 1 are taken here. Removing item 0 then shifts item 2 from
    // index 2 to 1, so the cursor must follow it down or skip it.
    for (int i = 0; i < c.visited_first; ++i) cursor.Next();
    v.RemoveKeepingCursors(&items[c.removed]);
    EXPECT_EQ(Rest(&cursor), c.rest) << "removed " << c.removed << " after " << c.visited_first;
    EXPECT_EQ(v.GetCount(), 4);
  }
}

TEST(PtrVectorCursorTest, EveryOpenCursorIsKeptAndAnAbsentItemChangesNothing) {
  PtrVector<int> v;
  for (int i = 0; i < 4; ++i) ASSERT_EQ(v.Add(&items[i]), STATUS_OK);
  PtrVectorCursor early(&v);
  PtrVectorCursor late(&v);
  late.Next();
  late.Next();
  late.Next();
  {
    // A cursor that closes leaves the others linked.
    PtrVectorCursor brief(&v);
  }
  v.RemoveKeepingCursors(&items[5]);
  EXPECT_EQ(v.GetCount(), 4);
  // Item 1 is still ahead of early but already behind late, so one removal tests both sides.
  v.RemoveKeepingCursors(&items[1]);
  EXPECT_EQ(Rest(&early), (std::vector<int>{0, 2, 3}));
  EXPECT_EQ(Rest(&late), (std::vector<int>{3}));
  EXPECT_EQ(late.Next(), nullptr);
}

TEST(PtrVectorCursorTest, AVectorDestroyedFirstLeavesItsCursorsAtTheEnd) {
  auto* v = new PtrVector<int>;
  ASSERT_EQ(v->Add(&items[0]), STATUS_OK);
  PtrVectorCursor cursor(v);
  delete v;
  EXPECT_FALSE(cursor.HasNext());
  EXPECT_EQ(cursor.Next(), nullptr);
}

}  // namespace
