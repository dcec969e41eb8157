/*
 * Checks that a walk over a ListenerList stays correct while its callback changes the list. The
 * first test lets one probe remove probes from inside ForEach and compares the ids told, in order,
 * with a table; the second starts a walk inside another right after a removal.
 */
#include "core/prefs/listener_list.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

struct Probe {
  int id;
  std::function<void()> on_told;
};

TEST(ListenerListTest, ListenersRemovedWhileToldAreSkippedAndNoOtherIsMissed) {
  struct Case {
    const char* what;
    int remover;                // which probe removes
    std::vector<int> removes;   // the probes it removes
    std::vector<int> told;      // who is told, in order
  } cases[] = {
      {"itself", 1, {1}, {0, 1, 2, 3}},
      {"itself and an earlier one", 2, {2, 0}, {0, 1, 2, 3}},
      {"a later one", 1, {2}, {0, 1, 3}},
      {"an earlier and a later one", 2, {0, 3}, {0, 1, 2}},
      {"everyone", 0, {0, 1, 2, 3}, {0}},
  };
  for (const Case& c : cases) {
    Probe probes[4] = {{0, {}}, {1, {}}, {2, {}}, {3, {}}};
    ListenerList<Probe> list;
    for (Probe& p : probes) ASSERT_EQ(list.Add(&p), STATUS_OK);
    probes[c.remover].on_told = [&] {
      // With remover 2 and removes {2, 0}, two entries at or before the current place go, yet
      // probe 3 must still be told.
      for (int r : c.removes) list.Remove(&probes[r]);
    };
    std::vector<int> told;
    list.ForEach([&](Probe* p) {
      told.push_back(p->id);
      if (p->on_told) p->on_told();
    });
    EXPECT_EQ(told, c.told) << c.what;
  }
}

TEST(ListenerListTest, NestedNotificationsKeepTheirPlaces) {
  Probe a{0, {}}, b{1, {}}, c{2, {}};
  ListenerList<Probe> list;
  ASSERT_EQ(list.Add(&a), STATUS_OK);
  ASSERT_EQ(list.Add(&b), STATUS_OK);
  ASSERT_EQ(list.Add(&a), STATUS_OK);  // no second registration
  ASSERT_EQ(list.Add(&c), STATUS_OK);
  std::vector<int> told;
  bool nested = false;
  list.ForEach([&](Probe* p) {
    told.push_back(p->id);
    if (p == &b && !nested) {
      nested = true;
      list.Remove(&a);
      // The inner walk records ids plus 10: a is gone, so it adds 11 and 12, then the outer walk
      // goes on with c and adds 2.
      list.ForEach([&](Probe* q) { told.push_back(10 + q->id); });
    }
  });
  EXPECT_EQ(told, (std::vector<int>{0, 1, 11, 12, 2}));
  EXPECT_EQ(list.Count(), 2);
}

}  // namespace
