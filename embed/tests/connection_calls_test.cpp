// The host's connection destinations through their DRUV_ functions in
// direct mode over a real core (core_window_fixture.h), with a double for
// the settings' list and the connection manager.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/memory/core_alloc.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/port/connection_manager.h"
#include "core/prefs/connection_destination_list.h"
#include "embed/druv_calls_api.h"
#include "embed/lists/druv_connections.h"
#include "embed/tests/core_window_fixture.h"

namespace {

using namespace druv_test;

// Sets the first and the last byte, so that a test can change either end alone and see that the
// whole GUID is compared.
ConnectionGuid Guid(uint8_t first) {
  ConnectionGuid guid;
  guid.bytes[0] = first;
  guid.bytes[15] = 0x5A;
  return guid;
}

// Stands in for the settings' list and the connection manager. has_list set to false gives an
// installed object without a list, a different case from having no object installed. Disconnect
// only notes the status, so its calls can be counted.
class FakeConnections final : public DruvConnections {
 public:
  ConnectionDestinationList* Destinations() override { return has_list ? &list : nullptr; }
  void Disconnect(int status) override { disconnects.push_back(status); }

  bool has_list = true;
  ConnectionDestinationList list;
  std::vector<int> disconnects;
};

class ConnectionCallsTest : public CoreWindowFixture {
 protected:
  void SetUp() override {
    CoreWindowFixture::SetUp();
    // The order of adding gives the index the host uses: Internet is 0, Wärk is 1. With Guid(2)
    // selected, the current index starts at 1.
    ASSERT_EQ(connections_.list.Add(Guid(1), u"Internet"), STATUS_OK);
    ASSERT_EQ(connections_.list.Add(Guid(2), u"W\u00e4rk"), STATUS_OK);
    ASSERT_EQ(connections_.list.Add(Guid(3), u""), STATUS_OK);
    connections_.list.SetSelected(Guid(2));
    DruvSetConnections(&connections_);
  }
  void TearDown() override {
    // Taken out first, so that no call reaches the double while its list is emptied or after the
    // fixture is destroyed.
    DruvSetConnections(nullptr);
    connections_.list.Clear();
    CoreWindowFixture::TearDown();
  }
  intptr_t Current() {
    // A value the call does not give, so an answer that writes nothing is not mistaken for -1,
    // which means no listed destination is selected.
    intptr_t index = -9;
    EXPECT_EQ(DRUV_GetCurrentConnection(&index), 0);
    return index;
  }

  FakeConnections connections_;
};

TEST_F(ConnectionCallsTest, TheSelectedDestinationIsFoundByItsWholeGuid) {
  EXPECT_EQ(Current(), 1);
  // A GUID that differs only in its last byte is another destination.
  ConnectionGuid almost = Guid(1);
  almost.bytes[15] = 0;
  // The list accepts a selection that matches none of its entries. It is the search for its index
  // that ends in -1.
  connections_.list.SetSelected(almost);
  EXPECT_EQ(Current(), -1);
  EXPECT_EQ(DRUV_GetCurrentConnection(nullptr), -3);
}

TEST_F(ConnectionCallsTest, ChoosingADestinationSelectsItAndDropsTheOldConnection) {
  // The rows run in order on the same list, each starting from what the last one left, and
  // disconnects is the running total. Index 3 keeps selection 2 and total 2 from the row before. A
  // row that is moved or added changes the numbers expected after it.
  const struct {
    intptr_t index;
    int32_t answer;
    intptr_t selected;  // afterwards
    bool cancelled;
    size_t disconnects;
  } cases[] = {
      {0, 0, 0, false, 1},
      {2, 0, 2, false, 2},
      // Past the end nothing changes and the connection stays.
      {3, 0, 2, false, 2},
      // Below 0 the user cancelled: the connection goes, the choice stays.
      {-1, -3, 2, true, 3},
      {INTPTR_MIN, -3, 2, true, 4},
      // A new choice clears the cancelled mark.
      {1, 0, 1, false, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    // An index past the end answers 0 just like a real choice, so the answer alone does not say
    // whether the selection changed.
    EXPECT_EQ(DRUV_SelectConnection(c.index), c.answer);
    EXPECT_EQ(Current(), c.selected);
    EXPECT_EQ(connections_.list.SelectionCancelled(), c.cancelled);
    EXPECT_EQ(connections_.disconnects.size(), c.disconnects);
  }
  // Cancelling passes the same status as choosing.
  for (int status : connections_.disconnects)
    EXPECT_EQ(status, ConnectionManager::DESTINATION_CHOSEN);
}

TEST_F(ConnectionCallsTest, NamesAreCountedThenCopiedWhenTheArrayHoldsThemAll) {
  intptr_t count = -1;
  // Without an array the call only counts, which lets the host size its array before the second
  // call.
  EXPECT_EQ(DRUV_ListConnections(nullptr, 0, &count), 0);
  EXPECT_EQ(count, 3);
  uni_char* names[4] = {};
  // Reset so that a count written by the refused call would show.
  count = -1;
  // Too small: nothing is copied and the count stays.
  EXPECT_EQ(DRUV_ListConnections(names, 2, &count), 1);
  EXPECT_EQ(count, -1);
  EXPECT_EQ(names[0], nullptr);
  EXPECT_EQ(DRUV_ListConnections(names, 4, nullptr), -3);
  EXPECT_EQ(DRUV_ListConnections(names, 4, &count), 0);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(std::u16string(names[0]), u"Internet");
  EXPECT_EQ(std::u16string(names[1]), u"W\u00e4rk");
  EXPECT_EQ(std::u16string(names[2]), u"");
  EXPECT_EQ(names[3], nullptr);
  // Each name is a separate allocation, freed one by one. The array is the test's own.
  for (int i = 0; i < 3; ++i) CoreFree(names[i]);  // the host's to free
}

TEST_F(ConnectionCallsTest, CopiesThatRunOutOfMemoryStopAtTheFirstFailure) {
  const size_t before = CoreAllocator::BytesInUse();
  const uint64_t runs = SweepAllocationFailures([&] {
    uni_char* names[3] = {};
    intptr_t count = -1;
    // A failed copy is not reported by the answer, which stays 0. The count says how many names
    // were made: if the second copy fails it is 1, with names[0] set and the other two null.
    ASSERT_EQ(DRUV_ListConnections(names, 3, &count), 0);
    for (intptr_t i = 0; i < 3; ++i) EXPECT_EQ(names[i] != nullptr, i < count) << i;
    for (intptr_t i = 0; i < count; ++i) CoreFree(names[i]);
  });
  EXPECT_EQ(runs, 3u);
  EXPECT_EQ(CoreAllocator::BytesInUse(), before);
}

TEST_F(ConnectionCallsTest, WithoutAListOrWithAnEmptyOneThereIsNothingToChoose) {
  // First no object is installed, then one that has no list. The host gets the same answers for
  // both. The object is put back at the end of each round, so the second round finds it installed.
  for (bool installed : {false, true}) {
    SCOPED_TRACE(installed);
    if (installed) {
      connections_.has_list = false;
    } else {
      DruvSetConnections(nullptr);
    }
    intptr_t count = -1;
    uni_char* names[2] = {};
    EXPECT_EQ(Current(), -1);
    EXPECT_EQ(DRUV_SelectConnection(0), 1);
    EXPECT_EQ(DRUV_ListConnections(nullptr, 0, &count), 1);
    EXPECT_EQ(DRUV_ListConnections(names, 2, &count), 1);
    EXPECT_EQ(count, -1);
    DruvSetConnections(&connections_);
  }
  EXPECT_TRUE(connections_.disconnects.empty());
  connections_.has_list = true;
  connections_.list.Clear();
  intptr_t count = -1;
  // Index 0 of an empty list answers 1, while an index past the end of a filled list answers 0.
  EXPECT_EQ(DRUV_SelectConnection(0), 1);
  EXPECT_EQ(DRUV_ListConnections(nullptr, 0, &count), 1);
  // A cancel still lets the connection go.
  EXPECT_EQ(DRUV_SelectConnection(-1), -3);
  EXPECT_EQ(connections_.disconnects.size(), 1u);
}

}  // namespace
