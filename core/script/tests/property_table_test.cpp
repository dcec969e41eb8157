/*
 * Drives the property table behind script objects through adds, stores, removals and garbage
 * collections, and compares what it reads back with expected lists or with plain vectors and maps
 * changed in step. The fixture holds an engine, one registered root slot and the object whose
 * table the helpers reach, so a test that swaps the object must set both root_ and object_. Many
 * tests push the table from its linear layout into the indexed one and repeat their checks there,
 * some down to the links between blocks. The last two tests do without the fixture: one lays out
 * blocks by hand, the other makes allocations fail partway through a build-up.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/base/memory/core_alloc.h"
#include "core/base/status/raise.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/script/host_object.h"
#include "core/script/interpreter/property_table.h"
#include "core/script/script_engine_globals.h"
#include "core/script/script_string.h"

namespace {

class PropertyTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so no test works on an engine
    // that failed to start.
    ASSERT_TRUE(g_.Init().IsOk());
    // The heap is given the slot's address, not its value, so assigning root_ later changes which
    // object is kept alive.
    g_.heap.AddRootSlot(&root_);
    root_ = object_ = MakeObject();
  }
  // The new object is not rooted here; the caller must make it reachable before the next
  // collection.
  ScriptObjectCell* MakeObject() {
    auto* object = static_cast<ScriptObjectCell*>(g_.heap.AllocateCell(sizeof(ScriptObjectCell), ClassBits(OBJECT_CLASS_OBJECT)));
    // Clears everything behind the cell header, which AllocateCell has filled in and which must
    // stay. The values are then set to EngineValue's own default instead of being left as zero
    // bytes.
    std::memset(reinterpret_cast<char*>(object) + sizeof(ScriptCell), 0, sizeof(ScriptObjectCell) - sizeof(ScriptCell));
    for (EngineValue& value : object->properties.values) value = EngineValue();
    return object;
  }
  ScriptCell* Name(const std::string& text) {
    ScriptIdentifier* name = g_.identifiers.FindOrIntern(std::string_view(text));
    names_.push_back(name);  // kept by the table's keys once stored
    return name;
  }
  // Looks up object_ on every call, so the helpers follow a test that points it at another object.
  PropertyBlock& Table() { return object_->properties; }
  // Goes straight to the table's own add, not through StoreOwnNamed; the tests pass names the
  // table does not hold at that moment.
  void AddName(const std::string& text, int32_t value, uint8_t attributes = 0) {
    PropertyTable::AddName(g_.heap, Table(), Name(text), attributes, EngineValue::Int32(value));
  }
  // Storing at an index already present replaces its value, and the count of indexes stays as it
  // was.
  void PutIndex(uint32_t index, const EngineValue& value) { StoreOwnIndexed(g_.heap, Table(), index, value, 0); }
  // Reads by position until NameAt fails, then compares with Count, so a walk that stops early or
  // runs past the last name fails here.
  std::vector<std::u16string> NamesInOrder() {
    std::vector<std::u16string> out;
    PropertyEntry entry;
    for (uint32_t n = 0; PropertyTable::NameAt(Table(), n, &entry); ++n) {
      out.emplace_back(reinterpret_cast<ScriptIdentifier*>(entry.Key())->Text());
    }
    EXPECT_EQ(out.size(), PropertyTable::Count(Table()).names);
    return out;
  }
  // The key of an index entry is the index itself, so no look-up is needed to read it back.
  std::vector<uint32_t> IndexesInOrder() {
    std::vector<uint32_t> out;
    PropertyEntry entry;
    for (uint32_t n = 0; PropertyTable::IndexAt(Table(), n, &entry); ++n) out.push_back(static_cast<uint32_t>(entry.Key()));
    EXPECT_EQ(out.size(), PropertyTable::Count(Table()).indexes);
    return out;
  }
  // Returns -1 both for text that was never interned and for a name the table lacks, so tests
  // using it store Int32 values of zero or more.
  int32_t ValueOf(const std::string& text) {
    PropertyEntry entry;
    ScriptIdentifier* name = g_.identifiers.FindNarrow(text);
    if (!name || !PropertyTable::FindName(Table(), name, &entry)) return -1;
    return entry.Value().AsInt32();
  }

  ScriptEngineGlobals g_;
  ScriptCell* root_ = nullptr;
  ScriptObjectCell* object_ = nullptr;
  std::vector<ScriptCell*> names_;
};

TEST_F(PropertyTableTest, NamesKeepInsertionOrderInBothLayouts) {
  AddName("b", 1);
  AddName("a", 2);
  AddName("c", 3);
  EXPECT_EQ(NamesInOrder(), (std::vector<std::u16string>{u"b", u"a", u"c"}));
  for (int i = 0; i < 9; ++i) AddName("n" + std::to_string(i), 10 + i);
  EXPECT_FALSE(PropertyTable::IsIndexed(Table()));  // twelve stay linear
  // The thirteenth name is the one that converts the table; the conversion must carry over the
  // order as well as the values.
  AddName("last", 99);
  EXPECT_TRUE(PropertyTable::IsIndexed(Table()));
  std::vector<std::u16string> names = NamesInOrder();
  ASSERT_EQ(names.size(), 13u);
  EXPECT_EQ(std::vector<std::u16string>(names.begin(), names.begin() + 3), (std::vector<std::u16string>{u"b", u"a", u"c"}));
  EXPECT_EQ(names.back(), u"last");
  EXPECT_EQ(ValueOf("a"), 2);
  EXPECT_EQ(ValueOf("n8"), 18);
  EXPECT_EQ(ValueOf("last"), 99);

  // Deleting every name leaves an empty index that takes names again.
  for (const char* text : {"a", "n3", "last", "b", "c"}) {
    PropertyEntry entry;
    ASSERT_TRUE(PropertyTable::FindName(Table(), g_.identifiers.FindNarrow(text), &entry));
    // An entry is a block and a position, and a removal shifts the entries behind it, so each name
    // is looked up afresh just before it goes.
    PropertyTable::RemoveEntry(Table(), entry);
    EXPECT_EQ(ValueOf(text), -1);
  }
  EXPECT_EQ(ValueOf("n8"), 18);
  // Eight of the thirteen names are left here; each is taken from position 0, so the rest move up
  // every time.
  while (PropertyTable::Count(Table()).names > 0) {
    PropertyEntry entry;
    ASSERT_TRUE(PropertyTable::NameAt(Table(), 0, &entry));
    PropertyTable::RemoveEntry(Table(), entry);
  }
  // An emptied table does not fall back to the linear layout.
  EXPECT_TRUE(PropertyTable::IsIndexed(Table()));
  AddName("again", 5);
  AddName("more", 6);
  EXPECT_EQ(NamesInOrder(), (std::vector<std::u16string>{u"again", u"more"}));
  EXPECT_EQ(ValueOf("more"), 6);
}

TEST_F(PropertyTableTest, IndexesStayAscendingInBothLayouts) {
  // Stored out of order on purpose: 1 goes in before 5, and 3 between them.
  for (uint32_t index : {5u, 1u, 3u}) PutIndex(index, EngineValue::Int32(static_cast<int32_t>(index)));
  EXPECT_EQ(IndexesInOrder(), (std::vector<uint32_t>{1, 3, 5}));
  AddName("x", 1);
  PutIndex(0, EngineValue::Int32(0));
  // This is 2^32 - 2, the highest array index; 2^32 - 1 stays free for the probe past every entry.
  PutIndex(4294967294u, EngineValue::Int32(7));
  EXPECT_EQ(IndexesInOrder(), (std::vector<uint32_t>{0, 1, 3, 5, 4294967294u}));
  struct Probe {
    uint32_t index;
    bool found;
    uint32_t below;
  };
  // below is the number of stored indexes smaller than the probe, found or not. With 0, 1, 3, 5
  // and 4294967294 stored, 2 has two below it and 6 has four.
  const Probe probes[] = {{0, true, 0}, {2, false, 2}, {5, true, 3}, {6, false, 4}};
  auto check = [&] {
    PropertyEntry past;
    uint32_t all = 0;
    // A probe above every entry finds nothing but still counts, so its count must equal the number
    // of indexes.
    EXPECT_FALSE(PropertyTable::FindIndex(Table(), 4294967295u, &past, &all));
    EXPECT_EQ(all, PropertyTable::Count(Table()).indexes);
    for (const Probe& p : probes) {
      PropertyEntry entry;
      // No probe expects 99, so a count that FindIndex failed to write shows up.
      uint32_t below = 99;
      EXPECT_EQ(PropertyTable::FindIndex(Table(), p.index, &entry, &below), p.found) << p.index;
      EXPECT_EQ(below, p.below) << p.index;
    }
  };
  check();
  // Many more push the table into the indexed layout; the order holds.
  std::vector<uint32_t> expected = {0, 1, 3, 5, 4294967294u};
  uint32_t seed = 7;
  for (int i = 0; i < 60; ++i) {
    // Unsigned arithmetic wraps by definition, and the seed is fixed, so the same indexes come up
    // in every run.
    seed = seed * 1103515245 + 12345;
    // Draws land in 1000 to 5999, above the small probes and below the last entry, so the counts
    // in probes still hold when check runs again.
    uint32_t index = 1000 + (seed >> 8) % 5000;
    PutIndex(index, EngineValue::Int32(static_cast<int32_t>(index)));
    // A repeated draw only overwrites the value, so it is listed once.
    if (std::find(expected.begin(), expected.end(), index) == expected.end()) expected.push_back(index);
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_TRUE(PropertyTable::IsIndexed(Table()));
  EXPECT_EQ(IndexesInOrder(), expected);
  check();
  EXPECT_EQ(NamesInOrder(), (std::vector<std::u16string>{u"x"}));
}

TEST_F(PropertyTableTest, RemovalsCompactAndCutFromAnIndex) {
  // Six indexes and a name stay linear, thirty and a name do not; the assertion below makes sure
  // each pass tests the layout it means to.
  for (bool indexed : {false, true}) {
    // Each pass needs a fresh object, as an indexed table stays indexed. The root moves with it to
    // keep the new one alive.
    root_ = object_ = MakeObject();
    std::vector<uint32_t> expected;
    for (uint32_t i = 0; i < (indexed ? 30u : 6u); ++i) {
      PutIndex(i * 2, EngineValue::Int32(static_cast<int32_t>(i)));
      expected.push_back(i * 2);
    }
    AddName("keep", 1);
    ASSERT_EQ(PropertyTable::IsIndexed(Table()), indexed);
    // Takes a position, not an index: position 1 holds index 2, which leaves 0, 4, 6 and so on.
    PropertyTable::RemoveIndexAt(Table(), 1);
    expected.erase(expected.begin() + 1);
    EXPECT_EQ(IndexesInOrder(), expected);
    // Takes an index, not a position, and it need not be present: with even indexes only, cutting
    // from 7 keeps 0, 4 and 6.
    PropertyTable::RemoveIndexesFrom(Table(), 7);
    expected.erase(std::remove_if(expected.begin(), expected.end(), [](uint32_t i) { return i >= 7; }), expected.end());
    EXPECT_EQ(IndexesInOrder(), expected);
    // A cut from 0 takes every index but must leave the names alone.
    PropertyTable::RemoveIndexesFrom(Table(), 0);
    EXPECT_TRUE(IndexesInOrder().empty());
    EXPECT_EQ(ValueOf("keep"), 1);
    PutIndex(3, EngineValue::Int32(3));
    EXPECT_EQ(IndexesInOrder(), (std::vector<uint32_t>{3}));
  }
}

// The index chain of the indexed layout, through appends, sparse stores far
// past the end, inserts, removals at either end and cuts: its entries, the
// counts of every look-up, and the chain's links against its block array.
TEST_F(PropertyTableTest, IndexChainKeepsItsOrderAndBlockArrayThroughAppendsAndRemovals) {
  // A map keeps its keys ascending, so its n-th element is the table's n-th index, and both can be
  // addressed by the same position.
  std::map<uint32_t, int32_t> model;
  AddName("keep", 1);
  auto put = [&](uint32_t index) {
    // The remainder keeps large indexes within int32: 4294967294 is stored with the value 67294.
    PutIndex(index, EngineValue::Int32(static_cast<int32_t>(index % 100000)));
    model[index] = static_cast<int32_t>(index % 100000);
  };
  auto remove_at = [&](uint32_t position) {
    PropertyTable::RemoveIndexAt(Table(), position);
    model.erase(std::next(model.begin(), position));
  };
  // An ASSERT inside this lambda leaves the lambda only; the test goes on to its next step, and
  // the trace tells which step failed.
  auto check = [&](const std::string& step) {
    SCOPED_TRACE(step);
    std::vector<uint32_t> keys;
    for (auto& [index, value] : model) keys.push_back(index);
    ASSERT_EQ(IndexesInOrder(), keys);
    // Every key, and the one past it when that is absent, with its count.
    uint32_t rank = 0;
    for (auto& [index, value] : model) {
      PropertyEntry entry;
      uint32_t below = 99;
      ASSERT_TRUE(PropertyTable::FindIndex(Table(), index, &entry, &below)) << index;
      EXPECT_EQ(below, rank) << index;
      EXPECT_EQ(entry.Value().AsInt32(), value) << index;
      ++rank;
      // The first condition keeps index + 1 from wrapping round to 0.
      if (index < UINT32_MAX && !model.count(index + 1)) {
        EXPECT_FALSE(PropertyTable::FindIndex(Table(), index + 1, &entry, &below)) << index + 1;
        EXPECT_EQ(below, rank) << index + 1;
      }
    }
    uint32_t below = 99;
    PropertyEntry entry;
    // Index 0 has nothing below it whether it is present or not; this also covers the empty table,
    // where the loop above checks nothing.
    EXPECT_EQ(PropertyTable::FindIndex(Table(), 0, &entry, &below), model.count(0) == 1);
    EXPECT_EQ(below, 0u);
    // The value slots read below hold the block array and the chain in the indexed layout, so a
    // linear table must not get that far.
    if (!PropertyTable::IsIndexed(Table()) || model.empty()) return;
    // The chain holds exactly the listed blocks, in order.
    auto* blocks = reinterpret_cast<CellArrayCell*>(Table().values[PropertyTable::BLOCK_ARRAY].AsCell());
    auto* block = reinterpret_cast<PropertyBlockCell*>(Table().values[PropertyTable::INDEX_CHAIN].AsCell());
    // Four entries to a block, rounded up: 40 indexes need 10 blocks and 41 need 11. A block left
    // half empty in the middle, or kept after its last entry went, breaks the count.
    ASSERT_EQ(blocks->count, (model.size() + 3) / 4);
    // Steps through the chain and the array together; the chain must also end where the array
    // does, which the null check after the loop shows.
    for (uint32_t k = 0; k < blocks->count; ++k, block = block->block.next) {
      ASSERT_EQ(static_cast<ScriptCell*>(block), blocks->Cells()[k]) << k;
    }
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(ValueOf("keep"), 1);
  };
  put(0);
  put(1);
  // Calls the table directly because the model's iterator would run off its end at these
  // positions.
  for (uint32_t position : {2u, 9u}) PropertyTable::RemoveIndexAt(Table(), position);  // past the end: nothing goes
  check("linear");
  EXPECT_EQ(NamesInOrder(), (std::vector<std::u16string>{u"keep"}));
  for (uint32_t i = 2; i < 40; ++i) put(i);
  ASSERT_TRUE(PropertyTable::IsIndexed(Table()));
  // Forty indexes fill positions 0 to 39, so 40 is the first position past the end, now in the
  // indexed layout.
  PropertyTable::RemoveIndexAt(Table(), 40);
  check("dense");
  put(1000000000);
  put(40);  // below the last: an insert, not an append
  check("sparse far past the end");
  // Two removals at position 0 take indexes 0 and 1 and shift every later entry towards the front
  // of the chain.
  remove_at(0);
  remove_at(0);
  put(41);
  put(42);
  check("appends after removals at the front");
  while (model.size() % 4 != 1) remove_at(static_cast<uint32_t>(model.size() - 2));
  // The loop before removes the next-to-last entry until one more than a multiple of four is left.
  // The last block then holds a single entry, and removing it must drop the block from both chain
  // and array.
  remove_at(static_cast<uint32_t>(model.size() - 1));
  check("the last block emptied");
  put(4294967294u);
  // Goes in before 4294967294, which has just opened a new last block.
  put(43);
  put(0);
  check("a new last block, then an insert at the front");
  PropertyTable::RemoveIndexesFrom(Table(), 20);
  // The same cut on the model: lower_bound finds the first key of 20 or more, so 0 and 2 to 19
  // remain and the next store is an append.
  model.erase(model.lower_bound(20), model.end());
  put(20);
  check("cut, then an append");
  while (model.size() > 1) remove_at(static_cast<uint32_t>(model.size() / 2));
  check("one left");
  // Removes the last index, so the stores of 7 and 8 have to start the chain again.
  remove_at(0);
  put(7);
  put(8);
  check("emptied and begun again");
}

// Names removed from an indexed table: every later block's first entry moves
// back, and the name index must follow each one.
TEST_F(PropertyTableTest, IndexedNameRemovalsKeepEveryNameFound) {
  std::vector<std::string> names;
  for (int i = 0; i < 30; ++i) {
    names.push_back("n" + std::to_string(i));
    // The value equals the number in the name, so the expected value can be read back from the
    // text after any shuffle of positions.
    AddName(names.back(), i);
  }
  ASSERT_TRUE(PropertyTable::IsIndexed(Table()));
  // These are positions in a list that shrinks by one each round, so the second 0 removes a
  // different name from the first, and 26 is near the end of the 28 names left by then.
  for (size_t victim : {size_t{0}, size_t{5}, size_t{26}, size_t{13}, size_t{0}}) {
    PropertyEntry entry;
    ASSERT_TRUE(PropertyTable::FindName(Table(), g_.identifiers.FindNarrow(names[victim]), &entry));
    PropertyTable::RemoveEntry(Table(), entry);
    names.erase(names.begin() + static_cast<long>(victim));
    std::vector<std::u16string> expected;
    for (const std::string& name : names) {
      expected.emplace_back(name.begin(), name.end());
      EXPECT_EQ(ValueOf(name), std::stoi(name.substr(1))) << name << " after removing " << victim;
    }
    EXPECT_EQ(NamesInOrder(), expected);
  }
  AddName("late", 99);
  EXPECT_EQ(ValueOf("late"), 99);
}

// The named chain of the indexed layout is read by position without a
// walk: after every add and removal, name n must be the chain's n-th entry
// counted from its first name, with no empty entry among them and only the
// first block holding empty entries before them, and every name found
// where it is.
TEST_F(PropertyTableTest, IndexedNamesStayReachableByPositionThroughGrowthAndRemovals) {
  std::vector<std::string> model;
  // Counts up for the whole test, so a removed name is never added again and a stale find cannot
  // pass for a new entry.
  int made = 0;
  auto add = [&](int count) {
    for (int i = 0; i < count; ++i) {
      model.push_back("m" + std::to_string(made));
      // The increment comes after the name is built, so name and value carry the same number: "m7"
      // holds 7.
      AddName(model.back(), made++);
    }
  };
  auto remove_at = [&](size_t victim) {
    PropertyEntry entry;
    ASSERT_TRUE(PropertyTable::FindName(Table(), g_.identifiers.FindNarrow(model[victim]), &entry));
    PropertyTable::RemoveEntry(Table(), entry);
    model.erase(model.begin() + static_cast<long>(victim));
  };
  auto check = [&](const char* label) {
    SCOPED_TRACE(label);
    ASSERT_TRUE(PropertyTable::IsIndexed(Table()));
    ASSERT_EQ(PropertyTable::Count(Table()).names, model.size());
    auto* block = &reinterpret_cast<PropertyBlockCell*>(Table().values[PropertyTable::NAMED_CHAIN].AsCell())->block;
    // Captures the block pointer by reference, so it tests whichever block the walk below has
    // reached. A slot is empty when both key and flags are zero.
    auto empty = [&](int i) { return block->keys[i] == 0 && block->flags[i] == 0; };
    int position = 0;
    while (!model.empty() && position < 4 && empty(position)) ++position;
    // The loop before skips the empty slots ahead of the first name. Reaching 4 would mean a first
    // block with nothing in it, which must have left the chain.
    ASSERT_LT(position, 4) << "a first block with no name";
    // Walks the blocks by hand alongside NameAt: both must arrive at the same block and slot for
    // every n. Starting at position 2, name 0 is in slot 2, name 1 in slot 3 and name 2 in slot 0
    // of the next block.
    for (uint32_t n = 0; n < model.size(); ++n, ++position) {
      if (position == 4) {
        ASSERT_NE(block->next, nullptr) << n;
        block = &block->next->block;
        position = 0;
      }
      PropertyEntry entry;
      ASSERT_TRUE(PropertyTable::NameAt(Table(), n, &entry)) << n;
      ASSERT_EQ(entry.block, block) << n;
      ASSERT_EQ(entry.position, position) << n;
      EXPECT_EQ(entry.Flags(), 0) << n;  // added without attributes, and no mark left by a removal
      EXPECT_EQ(reinterpret_cast<ScriptIdentifier*>(entry.Key())->Text(), std::u16string(model[n].begin(), model[n].end()));
      EXPECT_EQ(ValueOf(model[n]), std::stoi(model[n].substr(1)));
    }
    PropertyEntry entry;
    EXPECT_FALSE(PropertyTable::NameAt(Table(), static_cast<uint32_t>(model.size()), &entry));
    // Slots behind the last name must be cleared, and no block may follow, so a removal leaves
    // neither old keys nor spare blocks at the end.
    for (; position < 4; ++position) EXPECT_TRUE(empty(position)) << position;
    EXPECT_EQ(block->next, nullptr);
  };
  // One name over the linear limit, the smallest table that check accepts.
  add(13);
  check("converted");
  add(300);
  check("grown past several index sizes");
  remove_at(0);
  remove_at(150);
  remove_at(model.size() - 1);
  remove_at(4);  // a block's first entry
  check("removed at the front, middle and end");
  while (model.size() % 4 != 1) remove_at(model.size() - 2);
  remove_at(model.size() - 1);
  check("the last block emptied");
  add(9);
  check("blocks added after the removals");
  while (model.size() > 3) remove_at(model.size() / 3);
  check("a few left");
  while (!model.empty()) remove_at(0);
  add(70);
  check("emptied and filled again");
  // Nine removals are more than two blocks' worth, so the first block passes through each of its
  // fill levels and is dropped along the way.
  for (int k = 0; k < 9; ++k) {
    remove_at(0);
    check("the oldest removed");
  }
  // Queues of several lengths: the newest name in, the oldest out, so
  // that blocks leave the front as fast as they join at the end.
  for (size_t length : {size_t{61}, size_t{14}, size_t{250}}) {
    while (model.size() < length) add(1);
    while (model.size() > length) remove_at(0);
    for (int round = 0; round < 1500; ++round) {
      add(1);
      // One in and one out keeps the length constant. Every seventh round removes the second
      // oldest instead, so the gap is not at the very front each time.
      remove_at(round % 7 == 0 ? 1 : 0);
      // A check walks the whole table, so it runs in every 101st round only, and once more at the
      // end.
      if (round % 101 == 0) check("a queue");
    }
    check("a queue");
  }
  // Either side of the middle, and near the front of a long chain.
  for (size_t victim :
       {size_t{2}, size_t{5}, model.size() / 2 - 1, model.size() / 2, model.size() / 2 + 1}) {
    // The positions are worked out once, before the first removal, from the 250 names the last
    // queue leaves: 2, 5, 124, 125 and 126.
    remove_at(victim);
    check("removed near the front or the middle");
  }
  add(5);
  check("added after those");
}

// Names added and removed at scattered places of the name index, which
// grows while changes are under way in its middle: every name kept is found
// with its value, none removed is, and the table order is insertion order.
TEST_F(PropertyTableTest, TheNameIndexFollowsChangesAtScatteredPlaces) {
  std::vector<ScriptCell*> pool;
  // Interned up front, so the test can add by pointer and can also look up names the table does
  // not hold.
  for (int i = 0; i < 400; ++i) pool.push_back(Name("s" + std::to_string(i)));
  uint32_t seed = 7;
  auto next = [&] {
    seed = seed * 1103515245 + 12345;
    // Drops the low eight bits, which repeat after short cycles in a generator of this kind.
    return seed >> 8;
  };
  std::vector<size_t> order(pool.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Shuffles from the end down, giving a fixed permutation: each pool position comes up once, in
  // an order unrelated to that of interning.
  for (size_t i = order.size(); i > 1; --i) std::swap(order[i - 1], order[next() % i]);
  std::vector<size_t> model;  // pool positions in table order
  std::vector<bool> held(pool.size(), false);
  auto add = [&](size_t k) {
    // The pool position serves as the value, so a look-up that lands on another name's entry is
    // noticed.
    PropertyTable::AddName(g_.heap, Table(), pool[k], 0, EngineValue::Int32(static_cast<int32_t>(k)));
    model.push_back(k);
    held[k] = true;
  };
  auto check = [&](int step) {
    PropertyEntry entry;
    // Looks up the whole pool, so names never added and names since removed must be missing, not
    // just the held ones present.
    for (size_t k = 0; k < pool.size(); ++k) {
      ASSERT_EQ(PropertyTable::FindName(Table(), pool[k], &entry), held[k]) << k << " at step " << step;
      if (held[k]) {
        ASSERT_EQ(entry.Key(), reinterpret_cast<uintptr_t>(pool[k]));
        ASSERT_EQ(entry.Value().AsInt32(), static_cast<int32_t>(k));
      }
    }
    ASSERT_EQ(PropertyTable::Count(Table()).names, model.size());
    for (uint32_t n = 0; n < model.size(); ++n) {
      ASSERT_TRUE(PropertyTable::NameAt(Table(), n, &entry));
      ASSERT_EQ(entry.Key(), reinterpret_cast<uintptr_t>(pool[model[n]])) << n << " at step " << step;
    }
  };
  // Twenty names are past the linear limit, so the name index exists from here on.
  for (size_t i = 0; i < 20; ++i) add(order[i]);
  size_t added = 20;
  for (int step = 0; step < 900; ++step) {
    // About two steps in three add while unused names remain, so the index grows with removals
    // mixed in; after that the steps only remove.
    if (next() % 3 != 0 && added < order.size()) {
      add(order[added++]);
    } else if (!model.empty()) {
      // Mostly near the newest entries, some anywhere.
      size_t victim = next() % 4 == 0 ? next() % model.size() : model.size() - 1 - next() % std::min<size_t>(model.size(), 5);
      PropertyEntry entry;
      ASSERT_TRUE(PropertyTable::FindName(Table(), pool[model[victim]], &entry));
      PropertyTable::RemoveEntry(Table(), entry);
      // Must come before the erase, after which model[victim] is a different name.
      held[model[victim]] = false;
      model.erase(model.begin() + static_cast<long>(victim));
    }
    if (step % 25 == 0) check(step);
    if (step == 600) {
      // Back in from the start: names the index held before.
      for (size_t k = 0; k < pool.size(); ++k) {
        if (!held[k]) add(k);
      }
      check(step);
    }
  }
  check(900);
  // Drains from the middle, so that entries on both sides of the gap have to stay reachable down
  // to the last name.
  while (!model.empty()) {
    PropertyEntry entry;
    ASSERT_TRUE(PropertyTable::FindName(Table(), pool[model[model.size() / 2]], &entry));
    PropertyTable::RemoveEntry(Table(), entry);
    held[model[model.size() / 2]] = false;
    model.erase(model.begin() + static_cast<long>(model.size() / 2));
  }
  check(901);
  // The emptied index must take names it has held before.
  for (size_t i = 0; i < 50; ++i) add(order[i]);
  check(902);
}

TEST_F(PropertyTableTest, MatchesAModelThroughCollections) {
  // Random adds, stores and removals of names and indexes, with collections
  // between them; every value is a string cell only the table keeps.
  std::vector<std::pair<std::string, std::string>> model_names;
  std::map<uint32_t, std::string> model_indexes;
  uint32_t seed = 99;
  auto next = [&] {
    seed = seed * 1103515245 + 12345;
    return seed >> 8;
  };
  auto text_of = [](const EngineValue& value) {
    std::u16string_view chars = StringText(reinterpret_cast<StringCell*>(value.AsCell()));
    return std::string(chars.begin(), chars.end());
  };
  // Set once the table is seen in the indexed layout; without that the run would have tested the
  // linear layout alone.
  bool saw_indexed = false;
  for (int step = 0; step < 1500; ++step) {
    saw_indexed |= PropertyTable::IsIndexed(Table());
    uint32_t pick = next() % 10;
    std::string text = "v" + std::to_string(step);
    // The text is different at every step, so a value left over from an earlier store cannot pass
    // for the current one.
    EngineValue value = EngineValue::Reference(TAG_STRING, MakeString8(g_, text));
    // Of ten draws, three store a name, three store an index, one removes a name, one removes an
    // index, one may cut and one collects.
    if (pick < 3) {
      // With only forty names, many stores hit one that exists. Its value then changes while its
      // place in the order stays, as in the model.
      std::string name = "p" + std::to_string(next() % 40);
      StoreOwnNamed(g_.heap, Table(), Name(name), value, 0);
      auto it = std::find_if(model_names.begin(), model_names.end(), [&](auto& e) { return e.first == name; });
      if (it == model_names.end()) {
        model_names.emplace_back(name, text);
      } else {
        it->second = text;
      }
    } else if (pick < 6) {
      uint32_t index = next() % 200;
      PutIndex(index, value);
      model_indexes[index] = text;
    } else if (pick == 6 && !model_names.empty()) {
      size_t victim = next() % model_names.size();
      PropertyEntry entry;
      ASSERT_TRUE(PropertyTable::FindName(Table(), g_.identifiers.FindNarrow(model_names[victim].first), &entry));
      PropertyTable::RemoveEntry(Table(), entry);
      model_names.erase(model_names.begin() + static_cast<long>(victim));
    } else if (pick == 7 && !model_indexes.empty()) {
      uint32_t position = next() % model_indexes.size();
      PropertyTable::RemoveIndexAt(Table(), position);
      model_indexes.erase(std::next(model_indexes.begin(), position));
    } else if (pick == 8 && next() % 8 == 0) {
      uint32_t first = next() % 200;
      PropertyTable::RemoveIndexesFrom(Table(), first);
      model_indexes.erase(model_indexes.lower_bound(first), model_indexes.end());
    } else if (pick == 9) {
      // The list's pointers are not registered as roots and may not outlive the collection, so
      // they are dropped first.
      names_.clear();
      g_.heap.Collect(false);
    }
    ASSERT_EQ(PropertyTable::Count(Table()).names, model_names.size()) << step;
    ASSERT_EQ(PropertyTable::Count(Table()).indexes, model_indexes.size()) << step;
  }
  EXPECT_TRUE(saw_indexed);
  // The contents are compared after further collections, so a key or value the table failed to
  // keep alive would show as damage.
  g_.heap.Collect(false);
  g_.heap.Collect(false);
  for (size_t n = 0; n < model_names.size(); ++n) {
    PropertyEntry entry;
    ASSERT_TRUE(PropertyTable::NameAt(Table(), static_cast<uint32_t>(n), &entry));
    EXPECT_EQ(std::u16string(reinterpret_cast<ScriptIdentifier*>(entry.Key())->Text()),
              std::u16string(model_names[n].first.begin(), model_names[n].first.end()));
    EXPECT_EQ(text_of(entry.Value()), model_names[n].second);
  }
  // The map runs in ascending order, so the running count is the number of smaller indexes that
  // FindIndex must report.
  uint32_t n = 0;
  for (auto& [index, text] : model_indexes) {
    PropertyEntry entry;
    uint32_t below;
    ASSERT_TRUE(PropertyTable::FindIndex(Table(), index, &entry, &below));
    EXPECT_EQ(below, n++);
    EXPECT_EQ(text_of(entry.Value()), text);
  }
}

TEST_F(PropertyTableTest, StoresFollowTheAttributeRules) {
  ScriptCell* name = Name("ro");
  StoreOwnNamed(g_.heap, Table(), name, EngineValue::Int32(1), PROPERTY_READ_ONLY | PROPERTY_DONT_ENUM);
  // The entry is read-only and the store carries no force flag, so it changes nothing and reports
  // nothing.
  StoreOwnNamed(g_.heap, Table(), name, EngineValue::Int32(2), 0);
  EXPECT_EQ(ValueOf("ro"), 1);  // silently left alone
  PropertyEntry entry;
  ASSERT_TRUE(PropertyTable::FindName(Table(), name, &entry));
  EXPECT_EQ(entry.Attributes(), PROPERTY_READ_ONLY | PROPERTY_DONT_ENUM);
  // The force flag gets past read-only and replaces the attributes with those given; the flag
  // itself is not stored.
  StoreOwnNamed(g_.heap, Table(), name, EngineValue::Int32(3), PROPERTY_FORCE | PROPERTY_DONT_DELETE);
  EXPECT_EQ(ValueOf("ro"), 3);
  // The entry found earlier still shows the current attributes, because it refers to the slot and
  // no entry was added or removed since.
  EXPECT_EQ(entry.Attributes(), PROPERTY_DONT_DELETE);
  // Succeeds because the forced store dropped read-only. Without force, the attributes passed here
  // have no effect on an existing entry.
  StoreOwnNamed(g_.heap, Table(), name, EngineValue::Int32(4), PROPERTY_READ_ONLY);
  EXPECT_EQ(ValueOf("ro"), 4);
  EXPECT_EQ(entry.Attributes(), PROPERTY_DONT_DELETE);  // an existing entry keeps its own
}

TEST_F(PropertyTableTest, ArrayLength) {
  ArrayObjectCell* array = ScriptArray::Create(g_, nullptr);
  // Both are moved to the array: root_ keeps it alive, object_ makes the helpers read its table.
  root_ = array;
  object_ = array;
  ScriptCell* length_name = g_.Predefined(ScriptEngineGlobals::PREDEFINED_LENGTH);
  EXPECT_EQ(static_cast<ScriptIdentifier*>(length_name)->Text(), u"length");
  // The length is a named entry in the array's own table beside the length field, so the test
  // follows both. Each reading also checks that the attributes have not changed.
  auto length_value = [&] {
    PropertyEntry entry;
    EXPECT_TRUE(PropertyTable::FindName(array->properties, length_name, &entry));
    EXPECT_EQ(entry.Attributes(), PROPERTY_DONT_ENUM | PROPERTY_DONT_DELETE);
    return entry.Value();
  };
  EXPECT_EQ(length_value().AsNumber(), 0);
  // The length is one more than the highest index stored: 5 makes it 6, and the later 1 and 3 do
  // not lower it.
  for (uint32_t index : {5u, 1u, 3u}) ScriptArray::PutIndex(g_, array, index, EngineValue::Int32(1), PROPERTY_FORCE | 1);
  EXPECT_EQ(array->length, 6u);
  EXPECT_EQ(IndexesInOrder(), (std::vector<uint32_t>{1, 3, 5}));
  PropertyEntry element;
  uint32_t below;
  ASSERT_TRUE(PropertyTable::FindIndex(array->properties, 3, &element, &below));
  EXPECT_EQ(element.Attributes(), 1);  // the force bit is not the element's

  for (uint32_t i = 0; i < 10; ++i) ScriptArray::PutIndex(g_, array, i, EngineValue::Int32(static_cast<int32_t>(i)), 0);
  // Lowering the length removes the elements from that index on, so of 0 to 9 only 0 and 1 stay.
  EXPECT_EQ(ScriptArray::PutName(g_, array, length_name, EngineValue::Int32(2), 0), ARRAY_PUT_DONE);
  EXPECT_EQ(IndexesInOrder(), (std::vector<uint32_t>{0, 1}));
  EXPECT_EQ(array->length, 2u);
  EXPECT_TRUE(length_value().IsInt32());
  EXPECT_EQ(length_value().AsInt32(), 2);

  // The length is the one expected after the store, and the cases run in order on one array: the
  // refused ones must leave 2, then "7" raises it.
  struct Case {
    EngineValue value;
    ArrayPutResult result;
    uint32_t length;
  };
  ScriptObjectCell* object = MakeObject();
  // A length must be a whole number from 0 to 2^32 - 1, which rules out 2.5, -1, 2^32 and NaN. A
  // numeric string is converted on the spot, while an object is reported back as needing
  // conversion to a number first.
  const Case cases[] = {
      {EngineValue::Number(2.5), ARRAY_PUT_RANGE_ERROR, 2},
      {EngineValue::Int32(-1), ARRAY_PUT_RANGE_ERROR, 2},
      {EngineValue::Number(4294967296.0), ARRAY_PUT_RANGE_ERROR, 2},
      {EngineValue::Number(std::nan("")), ARRAY_PUT_RANGE_ERROR, 2},
      {EngineValue::Reference(TAG_OBJECT, object), ARRAY_PUT_NEEDS_NUMBER, 2},
      {EngineValue::Reference(TAG_STRING, MakeString8(g_, "7")), ARRAY_PUT_DONE, 7},
      {EngineValue::Number(4294967295.0), ARRAY_PUT_DONE, 4294967295u},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ScriptArray::PutName(g_, array, length_name, c.value, 0), c.result);
    EXPECT_EQ(array->length, c.length);
  }
  // 4294967295 is beyond int32, so the entry holds it in another number form, unlike the 2
  // earlier.
  EXPECT_FALSE(length_value().IsInt32());
  EXPECT_EQ(length_value().AsNumber(), 4294967295.0);
  // A name other than length is stored as an ordinary property.
  EXPECT_EQ(ScriptArray::PutName(g_, array, Name("other"), EngineValue::Int32(3), 0), ARRAY_PUT_DONE);
  EXPECT_EQ(ValueOf("other"), 3);
}

TEST_F(PropertyTableTest, GlobalObjectRecord) {
  // Counts its own destructions through a pointer to the test's variable, which can still be read
  // once the host is gone.
  struct Host : HostObject {
    explicit Host(int* destroyed) : destroyed(destroyed) {}
    ~Host() override { ++*destroyed; }
    int* destroyed;
  };
  int destroyed = 0;
  GlobalObjectCell* global = ScriptGlobalObject::Create(g_.heap, new Host(&destroyed));
  EXPECT_TRUE(global->IsHost());
  EXPECT_EQ(global->Kind(), OBJECT_FLAGS_GLOBAL);
  EXPECT_EQ(global->ObjectClass(), OBJECT_CLASS_OBJECT);
  EXPECT_EQ(global->flags, 0u);
  EXPECT_EQ(std::count(std::begin(global->prototypes), std::end(global->prototypes), nullptr), 16);
  EXPECT_EQ(std::count(std::begin(global->constructors), std::end(global->constructors), nullptr), 16);
  EXPECT_EQ(global->cached_pairs, nullptr);
  // From here the fixture's first object has no root, so the helpers that go through object_ are
  // not to be used after this.
  root_ = global;
  global->prototypes[2] = MakeObject();
  g_.heap.Collect(false);
  EXPECT_EQ(destroyed, 0);
  // Without the root the global object is collected, and its host must be destroyed with it
  // exactly once.
  root_ = nullptr;
  g_.heap.Collect(false);
  EXPECT_EQ(destroyed, 1);
}

// A linear table's search compares whole keys: a key that shares either
// half of the name's bits, or an index entry holding the same bits, is no
// match. The name is never read, so plain numbers stand for addresses.
TEST(PropertyTableKeys, OnlyAWholeNamedKeyMatches) {
  // The mask cuts the pattern to the width of a pointer, so the cast loses nothing on 32-bit
  // targets.
  const uintptr_t name = static_cast<uintptr_t>(0x123456789abcdef0ull & UINTPTR_MAX);
  // The lowest bit of the upper half: bit 32 with 8-byte pointers, otherwise bit 16.
  const uintptr_t high_half = sizeof(uintptr_t) == 8 ? uintptr_t(1) << (4 * sizeof(uintptr_t)) : 0x10000;
  PropertyBlockCell chained{};
  PropertyBlock table{};
  table.next = &chained;
  table.keys[0] = name ^ 1;          // the low half differs
  table.keys[1] = name ^ high_half;  // the high half differs
  table.keys[2] = name;              // an index entry with the same bits
  table.flags[2] = PROPERTY_INDEX_KEY;
  table.keys[3] = ~name;
  chained.block.keys[0] = name ^ (high_half << 1);
  chained.block.keys[1] = name;
  PropertyEntry entry;
  // The search has to pass all four keys of the first block and one in the chained block before
  // the match in slot 1.
  ASSERT_TRUE(PropertyTable::FindName(table, reinterpret_cast<const ScriptCell*>(name), &entry));
  EXPECT_EQ(entry.block, &chained.block);
  EXPECT_EQ(entry.position, 1);
  chained.block.keys[1] = 0;
  EXPECT_FALSE(PropertyTable::FindName(table, reinterpret_cast<const ScriptCell*>(name), &entry));
  // Now the first block holds the name as well, and must be the one found.
  table.keys[1] = name;
  ASSERT_TRUE(PropertyTable::FindName(table, reinterpret_cast<const ScriptCell*>(name), &entry));
  EXPECT_EQ(entry.block, &table);
  EXPECT_EQ(entry.position, 1);
}

TEST(PropertyTableFailures, AFailedStoreLeavesTheTableWhole) {
  // Taken before any engine exists; the same figure at the end shows that the runs gave back all
  // they allocated, failed ones included.
  size_t in_use = CoreAllocator::BytesInUse();
  uint64_t runs = SweepAllocationFailures([] {
    ScriptEngineGlobals g;
    // Start-up may be what fails; such a run has no table to look at.
    if (!g.Init().IsOk()) return;
    ScriptCell* root = nullptr;
    g.heap.AddRootSlot(&root);
    // These live outside the recovery frame, so they still tell how far the work got when a failed
    // allocation ends it early.
    ArrayObjectCell* array = nullptr;
    uint32_t stored_names = 0;
    uint32_t stored_indexes = 0;
    Status status = RecoveryFrame::Run([&] {
      array = ScriptArray::Create(g, nullptr);
      root = array;
      // The array comes with its length entry, which counts as the first name.
      stored_names = 1;
      for (int i = 0; i < 40; ++i) {
        ScriptIdentifier* name = g.identifiers.FindOrIntern(std::string_view("k" + std::to_string(i)));
        StoreOwnNamed(g.heap, array->properties, name, EngineValue::Int32(i), 0);
        // Counted only once the store has returned, so a store that fails must have left no entry
        // behind, or the counts below differ.
        ++stored_names;
        // Indexes go down from 39 to 0, so each one after the first is inserted ahead of all the
        // others.
        ScriptArray::PutIndex(g, array, static_cast<uint32_t>(39 - i), EngineValue::Int32(i), 0);
        ++stored_indexes;
      }
      // Appends past the last element, through new blocks and a longer
      // block list.
      for (uint32_t i = 40; i < 120; ++i) {
        ScriptArray::PutIndex(g, array, i, EngineValue::Int32(static_cast<int32_t>(i)), 0);
        ++stored_indexes;
      }
    });
    if (!status.IsOk()) {
      EXPECT_EQ(status, STATUS_NO_MEMORY);
    }
    // Stays null when creating the array was itself what failed.
    if (array) {
      PropertyCounts counts = PropertyTable::Count(array->properties);
      EXPECT_EQ(counts.names, stored_names);
      EXPECT_EQ(counts.indexes, stored_indexes);
      // Collecting after a failure makes the heap go through the table, which must be in a state
      // it can follow.
      g.heap.Collect(false);
      EXPECT_EQ(PropertyTable::Count(array->properties).indexes, stored_indexes);
      // The descending stores keep the top of 0..39, the appends follow.
      const uint32_t first = stored_indexes <= 40 ? 40 - stored_indexes : 0;
      for (uint32_t n = 0; n < stored_indexes; ++n) {
        PropertyEntry entry;
        EXPECT_TRUE(PropertyTable::IndexAt(array->properties, n, &entry) &&
                    entry.Key() == first + n)
            << n;
      }
    }
  });
  // Guards against a sweep that ends after a handful of runs and so hardly reaches the stores.
  EXPECT_GT(runs, 5u);
  EXPECT_EQ(CoreAllocator::BytesInUse(), in_use);
}

}  // namespace
