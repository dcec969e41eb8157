/*
 * Exercises intrusive lists whose links live inside the items: linking, moving, unlinking and
 * destruction for ListHead, then signalling and detaching for LinkedItemList. Small subclasses
 * carry a letter or number, and the tests compare strings or logs of these to see both the order
 * and which items were reached. Items on the stack are not owned by their list, while DeleteAll
 * needs items made with new.
 */
#include "core/base/containers/list_item.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/containers/linked_item.h"
#include "core/base/status/raise.h"

namespace {

struct Named : ListItem {
  explicit Named(char n) : name(n) {}
  char name;
};

// The cast is unchecked, so the list may hold nothing but Named items.
std::string Names(const ListHead& list) {
  std::string out;
  for (ListItem* item = list.First(); item; item = item->Next()) out += static_cast<Named*>(item)->name;
  // The backward walk must agree, or the last pointer is wrong.
  std::string back;
  // Each name goes in at the front, so visiting c, b, a builds c, bc, abc and can be compared with
  // the forward walk.
  for (ListItem* item = list.Last(); item; item = item->Previous()) back.insert(back.begin(), static_cast<Named*>(item)->name);
  EXPECT_EQ(out, back);
  return out;
}

TEST(ListItemTest, LinkingKeepsBothEndsRight) {
  ListHead list;
  Named a('a'), b('b'), c('c'), d('d'), e('e');
  b.AppendTo(&list);
  a.PrependTo(&list);
  d.AppendTo(&list);
  c.InsertBefore(&d);
  e.InsertAfter(&d);
  EXPECT_EQ(Names(list), "abcde");
  EXPECT_EQ(list.Count(), 5);

  EXPECT_EQ(e.Unlink(), &e);
  EXPECT_EQ(a.Unlink(), &a);
  EXPECT_EQ(Names(list), "bcd");
  EXPECT_FALSE(a.IsLinked());
  EXPECT_EQ(a.Next(), nullptr);
  EXPECT_EQ(a.Unlink(), &a);  // unlinked already: nothing happens

  // Re-linking moves the item rather than corrupting either list.
  ListHead other;
  // No Unlink comes first: appending takes c out of the old list, which goes from bcd to bd, and
  // moving b on the next line leaves d.
  c.AppendTo(&other);
  b.InsertAfter(&c);
  EXPECT_EQ(Names(list), "d");
  EXPECT_EQ(Names(other), "cb");
  a.InsertBefore(&e);  // e is in no list, so neither is a
  EXPECT_FALSE(a.IsLinked());
  EXPECT_EQ(a.GetItemName(), nullptr);
}

TEST(ListItemTest, AppendAllMovesInOrder) {
  ListHead list, other;
  Named a('a'), b('b'), c('c');
  a.AppendTo(&list);
  b.AppendTo(&other);
  c.AppendTo(&other);
  list.AppendAll(&other);
  // Appending a list to itself must change nothing.
  list.AppendAll(&list);
  EXPECT_EQ(Names(list), "abc");
  EXPECT_TRUE(other.IsEmpty());
  EXPECT_EQ(c.List(), &list);
}

TEST(ListItemTest, DestroyingEitherSideLeavesNoDanglingLinks) {
  ListHead list;
  Named a('a');
  {
    Named b('b');
    a.AppendTo(&list);
    b.AppendTo(&list);
  }
  EXPECT_EQ(Names(list), "a");
  {
    // Here the list dies before its item, so its destructor has to clear the link in a.
    ListHead temporary;
    a.AppendTo(&temporary);
  }
  EXPECT_FALSE(a.IsLinked());
}

// Owns a partner in the same list and deletes it with itself, as owners of
// dependent records do.
struct Owner : ListItem {
  Owner(std::vector<int>* log, int id) : log(log), id(id) {}
  // Logging before the delete puts the owner's id ahead of its partner's. The partner is still
  // linked when it is deleted.
  ~Owner() override {
    log->push_back(id);
    delete partner;
  }
  std::vector<int>* log;
  int id;
  Owner* partner = nullptr;
};

TEST(ListHeadTest, DeleteAllSurvivesDestructorsThatDeleteNeighbours) {
  std::vector<int> log;
  ListHead list;
  auto* first = new Owner(&log, 1);
  auto* second = new Owner(&log, 2);
  auto* third = new Owner(&log, 3);
  auto* fourth = new Owner(&log, 4);
  for (Owner* o : {first, second, third, fourth}) o->AppendTo(&list);
  first->partner = third;  // deleting 1 also unlinks and deletes 3
  list.DeleteAll();
  EXPECT_TRUE(list.IsEmpty());
  // 3 goes while 1 is being destroyed, so it appears once, ahead of 2, and DeleteAll must not
  // reach it again.
  EXPECT_EQ(log, (std::vector<int>{1, 3, 2, 4}));
}

struct Listener : LinkedItem {
  Listener(std::string* log, char id) : log(log), id(id) {}
  void Signal(int32_t code) override {
    *log += id;
    if (code == raise_on) RaiseFailure(STATUS_NOT_ALLOWED);
    if (victim) delete victim;
    victim = nullptr;
  }
  void Detach() noexcept override {
    *log += '!';
    LinkedItem::Detach();
  }
  std::string* log;
  char id;
  // -1 is none of the codes sent here, so by default nothing raises.
  int32_t raise_on = -1;
  Listener* victim = nullptr;
};

std::string Ids(const LinkedItemList& list) {
  std::string out;
  for (ListItem* item = list.First(); item; item = item->Next()) out += static_cast<Listener*>(item)->id;
  return out;
}

TEST(LinkedItemTest, BroadcastPutsBackTheUnsignalledItemsOnARaise) {
  std::string log;
  LinkedItemList list;
  Listener a(&log, 'a'), b(&log, 'b'), c(&log, 'c');
  for (Listener* l : {&a, &b, &c}) l->MoveInto(&list);
  EXPECT_EQ(list.Broadcast(7), STATUS_OK);
  EXPECT_EQ(log, "abc");

  log.clear();
  // b raises, so c gets no signal, yet all three must be back in the list in their old order.
  b.raise_on = 9;
  EXPECT_EQ(list.Broadcast(9), STATUS_NOT_ALLOWED);
  EXPECT_EQ(log, "ab");
  EXPECT_EQ(Ids(list), "abc");
  EXPECT_EQ(RecoveryFrame::Run([&] { list.BroadcastOrRaise(9); }), STATUS_NOT_ALLOWED);
  EXPECT_EQ(Ids(list), "abc");
}

TEST(LinkedItemTest, BroadcastSurvivesASignalDeletingAnotherItem) {
  std::string log;
  LinkedItemList list;
  Listener a(&log, 'a'), c(&log, 'c');
  auto* b = new Listener(&log, 'b');
  a.MoveInto(&list);
  b->MoveInto(&list);
  c.MoveInto(&list);
  a.victim = b;
  EXPECT_EQ(list.Broadcast(1), STATUS_OK);
  EXPECT_EQ(log, "ac");
  EXPECT_EQ(Ids(list), "ac");
}

TEST(LinkedItemTest, DetachAllSignalsZeroThenDetachesEvenWhenASignalRaises) {
  std::string log;
  LinkedItemList list;
  Listener a(&log, 'a'), b(&log, 'b');
  a.MoveInto(&list);
  b.MoveInto(&list);
  // DetachAll signals with code 0, so this makes a raise there. The log shows signal and detach
  // going item by item, with b still getting both.
  a.raise_on = 0;
  list.DetachAll();
  EXPECT_EQ(log, "a!b!");
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_FALSE(a.IsLinked());
}

}  // namespace
