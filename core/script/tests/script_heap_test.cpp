/*
 * Drives the script heap through a fixture whose helpers build each kind of cell by hand, then
 * counts destroyed host objects to learn what a collection freed. A typical test registers `root_`
 * as a root slot, links cells under it, calls `Collect` or `RequestCollection`, and compares the
 * destruction count, the heap's statistics or a walk over its blocks with numbers worked out
 * beforehand. Many cells stay unrooted while a structure is being built, which works because
 * allocation by itself does not start a collection. Later tests switch on allocation failures to
 * reach the fallback and error paths, and the last two build their own protect table or heap
 * instead of using the fixture.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "core/base/memory/core_alloc.h"
#include "core/base/status/raise.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/script/host_object.h"
#include "core/script/script_heap.h"
#include "core/script/script_identifier.h"

namespace {

// A host object that counts its destruction and marks what it holds.
struct CountingHost : HostObject {
  explicit CountingHost(int* destroyed, ScriptCell* held = nullptr) : destroyed(destroyed), held(held) {}
  ~CountingHost() override { ++*destroyed; }
  // Runs while the collection marks the owning cell, so `held` lives through this host alone.
  // `held` is null in most tests, which means `Mark` has to accept null.
  void MarkReferences(ScriptHeap& heap) override {
    ++mark_calls;
    heap.Mark(held);
  }
  int* destroyed;
  ScriptCell* held;
  // Lets a test check that one collection asks a reachable host for its references exactly once.
  int mark_calls = 0;
};

// Stands in for the heap's owner: two members are answers a test sets before requesting a
// collection, and the third counts what the heap asked for.
class RecordingClient : public ScriptHeapClient {
 public:
  void ReleaseScratch() override { ++scratch_releases; }
  // While this is true, an explicit collection leaves the functions' activations in place.
  bool AnyContextSuspended() override { return suspended; }
  // With the default 1 a collection request returns 0; with 0 the request returns 1, the signal to
  // stop the running context.
  int CollectionEnded() override { return hook_answer; }

  int scratch_releases = 0;
  bool suspended = false;
  int hook_answer = 1;
};

class ScriptHeapTest : public ::testing::Test {
 protected:
  // A fatal failure here makes the framework skip the test body, so no test runs on a heap that
  // failed to start.
  void SetUp() override { ASSERT_TRUE(heap_.Init(&client_).IsOk()); }

  // Builds an object cell with its fields empty. `bytes` is larger for cells that extend an
  // object, and their extra fields are cleared too, so a collection finds null rather than
  // leftover bytes. The header and size in the base cell are left as the allocator wrote them.
  ScriptObjectCell* MakeObject(uint32_t object_class = OBJECT_CLASS_OBJECT, size_t bytes = sizeof(ScriptObjectCell)) {
    auto* object = static_cast<ScriptObjectCell*>(heap_.AllocateCell(bytes, ClassBits(object_class)));
    std::memset(reinterpret_cast<char*>(object) + sizeof(ScriptCell), 0, bytes - sizeof(ScriptCell));
    // Assigned one by one, so that an empty value does not depend on its representation being all
    // zero bytes.
    for (EngineValue& value : object->properties.values) value = EngineValue();
    return object;
  }
  // Makes an object cell that owns a new `CountingHost`; sweeping the cell destroys the host and
  // raises the count.
  HostObjectCell* MakeHost(int* destroyed, ScriptCell* held = nullptr, uint32_t extra = 0) {
    auto* object = static_cast<HostObjectCell*>(MakeObject(OBJECT_CLASS_OBJECT, sizeof(HostObjectCell)));
    // The young bit is held back here and set through `MakeYoung` below, because the heap has to
    // learn of a young cell and not merely find a bit in its header.
    object->header |= CELL_HOST | (extra & ~CELL_YOUNG);
    object->host = new CountingHost(destroyed, held);
    if (extra & CELL_YOUNG) heap_.MakeYoung(object);
    return object;
  }
  // Makes an array whose slots count as used from the start. They are filled with null because
  // marking reads the first `count` slots, and tests often collect before filling them all.
  CellArrayCell* MakeArray(uint32_t count) {
    auto* array = static_cast<CellArrayCell*>(
        heap_.AllocateCell(sizeof(CellArrayCell) + count * sizeof(ScriptCell*), KindBits(CELL_KIND_CELL_ARRAY)));
    array->capacity = array->count = count;
    std::fill_n(array->Cells(), count, nullptr);
    return array;
  }
  // Sets both references at once, so a node is ready to be marked as soon as it is returned.
  // `next` may be any cell, and one test ends its chains in a host object.
  ScopeNodeCell* MakeNode(ScriptCell* next, ScriptCell* object) {
    auto* node = static_cast<ScopeNodeCell*>(heap_.AllocateCell(sizeof(ScopeNodeCell), KindBits(CELL_KIND_SCOPE_NODE)));
    node->next = next;
    node->object = object;
    return node;
  }
  // A bare cell of the identifier kind, not entered in any identifier table and with its text
  // unset. It serves where a test needs a name that can be marked or swept.
  ScriptCell* MakeIdentifier(uint32_t extra = 0) {
    return heap_.AllocateCell(24, KindBits(CELL_KIND_IDENTIFIER) | extra);
  }
  // Makes a block with no used entries: an entry with a zero key and zero flags is skipped by
  // marking, so a test turns one on by setting its key or its index flag.
  PropertyBlockCell* MakeBlock(PropertyBlockCell* next) {
    auto* block =
        static_cast<PropertyBlockCell*>(heap_.AllocateCell(sizeof(PropertyBlockCell), KindBits(CELL_KIND_PROPERTY_BLOCK)));
    block->block.next = next;
    std::fill_n(block->block.flags, 4, 0);
    std::fill_n(block->block.keys, 4, 0);
    for (EngineValue& value : block->block.values) value = EngineValue();
    return block;
  }
  // Whether a cell is still an allocated block of the heap.
  bool Alive(const ScriptCell* cell) {
    bool found = false;
    heap_.ForEachBlock([&](ScriptCell* block) {
      if (block == cell && (block->header & CELL_LOW_BITS) != 0) found = true;
    });
    return found;
  }

  // Declared before `heap_`, which keeps its address, so it is destroyed after the heap.
  RecordingClient client_;
  ScriptHeap heap_;
  // Keeps nothing alive until a test passes its address to `AddRootSlot`. From then on the heap
  // reads the slot at each collection, and a plain assignment changes the root.
  ScriptCell* root_ = nullptr;
};

// Sizes round up to a multiple of 8 with a minimum of 16: a request for 1 gives 16, 17 gives 24
// and 129 gives 136.
TEST_F(ScriptHeapTest, RequestsRoundToSizeClasses) {
  struct Case {
    size_t request;
    uint32_t size;
  };
  const Case cases[] = {{1, 16}, {8, 16}, {11, 16}, {12, 16}, {16, 16}, {17, 24}, {24, 24},
                        {119, 120}, {120, 120}, {127, 128}, {128, 128}, {129, 136}, {4000, 4000}};
  for (const Case& c : cases) {
    // The second request of a small size pops the list the first refilled.
    for (int again = 0; again < 2; ++again) {
      const size_t before = heap_.Stats().allocated_bytes;
      ScriptCell* cell = heap_.Allocate(c.request);
      ASSERT_NE(cell, nullptr) << c.request;
      EXPECT_EQ(cell->size, c.size) << c.request;
      EXPECT_EQ(reinterpret_cast<uintptr_t>(cell) % 8, 0u);
      // The statistics grow by the rounded size and not by the request, so asking for 17 bytes
      // adds 24.
      EXPECT_EQ(heap_.Stats().allocated_bytes - before, c.size) << c.request;
    }
  }
}

// A chunk offers at least 4064 usable bytes. A larger request sets the size itself, rounded up to
// 8, so 4065 gives 4072 while 10000 is already a multiple and stays as it is.
TEST_F(ScriptHeapTest, ChunksGrowByTheLargerOfTheRequestAndTheGrowthSize) {
  struct Case {
    size_t request;
    size_t chunk_growth;
  };
  // Each request comes to a heap whose free space cannot serve it.
  const Case cases[] = {{16, 4064}, {4064, 4064}, {4065, 4072}, {10000, 10000}};
  for (const Case& c : cases) {
    // A fresh heap for each case; a shared one could serve the request from space left by the case
    // before, and no chunk would be added.
    ScriptHeap heap;
    ASSERT_TRUE(heap.Init().IsOk());
    ASSERT_NE(heap.Allocate(c.request), nullptr);
    EXPECT_EQ(heap.Stats().chunk_bytes, c.chunk_growth) << c.request;
    EXPECT_EQ(heap.Stats().chunk_count, 1u);
  }
}

TEST_F(ScriptHeapTest, BlocksNeverOverlapAndTheirWordsStayTheirs) {
  // Mixed sizes over many refills, splits and chunk additions.
  std::vector<ScriptCell*> cells;
  uint32_t seed = 12345;
  for (int i = 0; i < 3000; ++i) {
    // Unsigned arithmetic wraps at 32 bits, which is well defined, and the fixed seed repeats the
    // same sequence of sizes on each run.
    seed = seed * 1103515245 + 12345;
    // Takes the upper bits of the seed. Each seventh request is 1 to 600 bytes and the others 1 to
    // 120, which mixes small sizes with ones that need larger blocks.
    size_t request = 1 + (seed >> 16) % ((i % 7 == 0) ? 600 : 120);
    ScriptCell* cell = heap_.Allocate(request);
    ASSERT_NE(cell, nullptr);
    ASSERT_GE(cell->size, request);
    // Fills the block to its rounded end but spares the first 8 bytes, where the header and size
    // are. The pattern repeats after 256 cells, so the address check below covers what equal
    // patterns could hide.
    std::memset(reinterpret_cast<char*>(cell) + 8, i & 0xff, cell->size - 8);
    cell->header = KindBits(CELL_KIND_CHARS);
    cells.push_back(cell);
  }
  std::vector<std::pair<uintptr_t, uintptr_t>> spans;
  for (ScriptCell* cell : cells) {
    spans.emplace_back(reinterpret_cast<uintptr_t>(cell), reinterpret_cast<uintptr_t>(cell) + cell->size);
  }
  std::sort(spans.begin(), spans.end());
  // After sorting, each block has to end at or before the start of the next; equality is the
  // normal case of two neighbours.
  for (size_t i = 1; i < spans.size(); ++i) ASSERT_LE(spans[i - 1].second, spans[i].first);
  for (size_t i = 0; i < cells.size(); ++i) {
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(cells[i]) + 8;
    for (size_t b = 0; b + 8 < cells[i]->size; ++b) ASSERT_EQ(bytes[b], i & 0xff);
  }
  // The chunks' block walk covers exactly their usable bytes.
  size_t walked = 0;
  heap_.ForEachBlock([&](ScriptCell* block) { walked += block->size; });
  EXPECT_EQ(walked, heap_.Stats().chunk_bytes);
}

TEST_F(ScriptHeapTest, FreeBlocksTooSmallForALargeRequestServeSmallOnes) {
  // One chunk of live cells with a 128-byte gap after each, filled to its end.
  heap_.AddRootSlot(&root_);
  CellArrayCell* kept = MakeArray(32);
  root_ = kept;
  // The array lies in the same chunk as the cells, so its own size counts as used.
  size_t used = kept->size;
  std::vector<uintptr_t> gaps;
  uint32_t n = 0;
  // Each turn takes 128 + 136 = 264 bytes. The extra 256 in the condition ensures that something
  // sizeable remains for the closing cell. Fewer than 16 turns fit into 4064 bytes, so the array's
  // 32 slots are enough.
  while (heap_.Stats().chunk_bytes - used >= 264 + 256) {
    gaps.push_back(reinterpret_cast<uintptr_t>(heap_.AllocateCell(128, KindBits(CELL_KIND_CHARS))));
    // The kept cell separates two gaps. Without it the sweep could join neighbouring gaps into a
    // block large enough for the 144-byte request below.
    kept->Cells()[n++] = heap_.AllocateCell(136, KindBits(CELL_KIND_CHARS));
    used += 264;
  }
  // Takes exactly what is left, so the chunk has no free tail that could serve the later requests
  // instead of the gaps.
  kept->Cells()[n++] = heap_.AllocateCell(heap_.Stats().chunk_bytes - used, KindBits(CELL_KIND_CHARS));
  ASSERT_EQ(heap_.Stats().chunk_count, 1u);
  heap_.Collect(false);
  ASSERT_EQ(heap_.Stats().live_bytes, heap_.Stats().chunk_bytes - 128 * gaps.size());

  // No gap fits: a new chunk serves the request, and the gaps it passed go
  // to the small sizes, so small requests fill them before the new chunk.
  ASSERT_NE(heap_.Allocate(144), nullptr);
  EXPECT_EQ(heap_.Stats().chunk_count, 2u);
  // Each 128-byte gap holds two blocks of 64, so this many requests use the gaps up completely.
  for (size_t i = 0; i < 2 * gaps.size(); ++i) {
    auto at = reinterpret_cast<uintptr_t>(heap_.Allocate(64));
    // Tests a range because the second block cut from a gap starts 64 bytes after the gap does.
    EXPECT_TRUE(std::any_of(gaps.begin(), gaps.end(), [&](uintptr_t gap) { return at >= gap && at < gap + 128; }))
        << i;
  }
  EXPECT_EQ(heap_.Stats().chunk_count, 2u);
  size_t walked = 0;
  heap_.ForEachBlock([&](ScriptCell* block) { walked += block->size; });
  EXPECT_EQ(walked, heap_.Stats().chunk_bytes);
}

// A small size is normally refilled ten blocks at a time, which for 120 bytes needs a free run of
// 1200. The test first makes a refill settle for less, then checks that this does not hold back
// later refills.
TEST_F(ScriptHeapTest, ARefillCutsTenBlocksFromALargeBlockFreedAfterOneFoundNone) {
  heap_.AddRootSlot(&root_);
  CellArrayCell* kept = MakeArray(4);
  root_ = kept;
  // Leaves less than 4064 - 3000 = 1064 bytes free in the chunk, short of the 1200 needed for ten
  // blocks.
  kept->Cells()[0] = heap_.AllocateCell(3000, KindBits(CELL_KIND_CHARS));
  // The first chunk's free space is now too small for ten 120-byte blocks:
  // this refill takes a piece instead.
  ASSERT_NE(heap_.AllocateCell(120, KindBits(CELL_KIND_CHARS)), nullptr);
  ASSERT_EQ(heap_.Stats().chunk_count, 1u);
  kept->Cells()[0] = nullptr;
  heap_.Collect(false);
  // The freed run holds ten: they are cut at once and served from the list,
  // the last cut first.
  uintptr_t previous = 0;
  for (int i = 0; i < 10; ++i) {
    auto at = reinterpret_cast<uintptr_t>(heap_.AllocateCell(120, KindBits(CELL_KIND_CHARS)));
    if (i > 0) {
      // Blocks pushed on a list come back in reverse order, so each address lies exactly 120 below
      // the one before. A gap or a jump would mean the ten were not cut from a single run.
      EXPECT_EQ(at + 120, previous) << i;
    }
    previous = at;
  }
  EXPECT_EQ(heap_.Stats().chunk_count, 1u);
}

// The limit applies after rounding. `UINT32_MAX` rounds up to 2^32 and no longer fits the size
// field, while `UINT32_MAX - 10` rounds to 2^32 - 8 and does. `Allocate` reports either problem as
// null; `AllocateCell` raises a status, which the recovery frame returns.
TEST_F(ScriptHeapTest, SizesPastThirtyTwoBitsFail) {
  EXPECT_EQ(heap_.Allocate(size_t{UINT32_MAX} - 10), nullptr);
  EXPECT_EQ(heap_.Allocate(size_t{1} << 33), nullptr);
  Status too_large = RecoveryFrame::Run([&] { heap_.AllocateCell(size_t{UINT32_MAX}, 0); });
  EXPECT_EQ(too_large, STATUS_OBJECT_TOO_LARGE);
  // A size that fits but whose chunk cannot be had is out of memory.
  Status near_limit = RecoveryFrame::Run([&] { heap_.AllocateCell(size_t{UINT32_MAX} - 10, 0); });
  EXPECT_EQ(near_limit, STATUS_NO_MEMORY);
  CoreAllocator::FailNthAllocation(1, true);
  // The heap has no chunk at this point, so the request has to go to the failing allocator.
  Status no_memory = RecoveryFrame::Run([&] { heap_.AllocateCell(20000, 0); });
  CoreAllocator::FailNthAllocation(0);
  EXPECT_EQ(no_memory, STATUS_NO_MEMORY);
}

// Four host objects each have a different reason to live: the root slot, the protect table, a
// holder, and none. One reason is removed before each further collection, so the count rises by
// exactly one each time.
TEST_F(ScriptHeapTest, RootsProtectionsAndHoldersKeepCells) {
  int destroyed = 0;
  heap_.AddRootSlot(&root_);
  root_ = MakeHost(&destroyed);
  ScriptCell* protected_twice = MakeHost(&destroyed);
  // Protection is counted: after two adds and one remove the cell is still protected, and the
  // later second remove releases it.
  heap_.Protected().Add(protected_twice);
  heap_.Protected().Add(protected_twice);
  heap_.Protected().Remove(protected_twice);

  // Joins the heap's holders through its base class on construction and leaves them on
  // destruction, so `holder.reset()` is what lets its cell go.
  struct Holder : RootHolder {
    Holder(ScriptHeap& heap, ScriptCell* cell) : RootHolder(heap), cell(cell) {}
    void MarkReferences(ScriptHeap& heap) override { heap.Mark(cell); }
    ScriptCell* cell;
  };
  auto holder = std::make_unique<Holder>(heap_, MakeHost(&destroyed));
  MakeHost(&destroyed);  // garbage

  heap_.Collect(false);
  EXPECT_EQ(destroyed, 1);
  heap_.Protected().Remove(protected_twice);
  heap_.Collect(false);
  EXPECT_EQ(destroyed, 2);
  holder.reset();
  heap_.Collect(false);
  EXPECT_EQ(destroyed, 3);
  root_ = nullptr;
  heap_.Collect(false);
  EXPECT_EQ(destroyed, 4);
  EXPECT_EQ(heap_.Stats().live_bytes, 0u);
  EXPECT_EQ(heap_.Stats().chunk_count, 0u);  // an empty chunk goes back at once
}

TEST_F(ScriptHeapTest, AMarkOutsideACollectionHidesNothing) {
  int destroyed = 0;
  heap_.AddRootSlot(&root_);
  CellArrayCell* array = MakeArray(1);
  array->Cells()[0] = MakeHost(&destroyed);
  root_ = array;
  heap_.Mark(array);
  // Had the mark stuck, the coming collection would take the array for one already visited, skip
  // its slots and free the host object inside.
  EXPECT_FALSE(array->IsMarked());
  heap_.Collect(false);
  EXPECT_EQ(destroyed, 0);
}

TEST_F(ScriptHeapTest, MarkingFollowsEachKindsReferences) {
  int destroyed = 0;
  heap_.AddRootSlot(&root_);
  CellArrayCell* array = MakeArray(6);
  root_ = array;
  ScriptCell** slots = array->Cells();

  // A string keeps its buffer.
  auto* buffer = heap_.AllocateCell(32, KindBits(CELL_KIND_CHARS));
  auto* string = static_cast<StringCell*>(heap_.AllocateCell(sizeof(StringCell), KindBits(CELL_KIND_STRING)));
  string->buffer = static_cast<CharBufferCell*>(buffer);
  slots[0] = string;

  // A value vector follows its inline values, not an outside array.
  auto* inline_vector = static_cast<ValueVectorCell*>(
      heap_.AllocateCell(sizeof(ValueVectorCell) + 2 * sizeof(EngineValue), KindBits(CELL_KIND_VALUE_VECTOR)));
  inline_vector->count = 2;
  // The vector's values are followed because this pointer leads to the storage inside the cell
  // itself.
  inline_vector->values = inline_vector->InlineValues();
  ScriptCell* by_value = MakeHost(&destroyed);
  inline_vector->values[0] = EngineValue::Reference(TAG_OBJECT, by_value);
  // A plain number next to a reference: marking has to check the tag, or it would take 7 for an
  // address.
  inline_vector->values[1] = EngineValue::Int32(7);
  inline_vector->link = MakeHost(&destroyed);
  slots[1] = inline_vector;

  // A chained record pushes all three words.
  auto* record = static_cast<ChainedRecordCell*>(heap_.AllocateCell(sizeof(ChainedRecordCell), KindBits(CELL_KIND_CHAINED_RECORD)));
  for (ScriptCell*& word : record->words) word = MakeHost(&destroyed);
  slots[2] = record;

  // A compiled function: parameter names only outside slot mode.
  auto make_program = [&](uint16_t flags) {
    auto* program = static_cast<CompiledFunctionCell*>(heap_.AllocateCell(sizeof(CompiledFunctionCell), KindBits(CELL_KIND_PROGRAM)));
    // Clears what follows the header and size, so reference fields the test leaves unset are null
    // when marked.
    std::memset(reinterpret_cast<char*>(program) + 8, 0, sizeof(CompiledFunctionCell) - 8);
    program->flags = flags;
    program->name = MakeIdentifier();
    program->parameter_names = MakeHost(&destroyed);
    program->constants = MakeArray(1);
    // Reached through two steps, the constants array and then its slot, so it shows that the array
    // is itself followed and not just kept.
    static_cast<CellArrayCell*>(program->constants)->Cells()[0] = MakeHost(&destroyed);
    program->source_info = MakeHost(&destroyed);
    program->native_script = MakeHost(&destroyed);
    return program;
  };
  CompiledFunctionCell* named = make_program(0);
  CompiledFunctionCell* slotted = make_program(COMPILED_SLOT_MODE);
  ScriptCell* slotted_names = slotted->parameter_names;
  slots[3] = named;
  slots[4] = slotted;

  MakeHost(&destroyed);  // garbage
  heap_.Collect(false);
  // Each other host object made in this test hangs from the root array, so a count of two also
  // vouches for those the list below leaves out.
  EXPECT_EQ(destroyed, 2);  // the garbage and the slot-mode record's names word
  EXPECT_FALSE(Alive(slotted_names));
  for (ScriptCell* cell : {buffer, static_cast<ScriptCell*>(string), by_value, inline_vector->link, record->words[0],
                           record->words[2], named->name, named->parameter_names, named->source_info, named->native_script,
                           slotted->name, slotted->constants}) {
    EXPECT_TRUE(Alive(cell));
  }
}

TEST_F(ScriptHeapTest, PropertyWalkFollowsUsedEntriesOnly) {
  int destroyed = 0;
  heap_.AddRootSlot(&root_);
  ScriptObjectCell* object = MakeObject();
  root_ = object;
  PropertyBlock& own = object->properties;
  ScriptCell* name = MakeIdentifier();
  ScriptCell* named_value = MakeHost(&destroyed);
  own.keys[0] = reinterpret_cast<uintptr_t>(name);
  own.values[0] = EngineValue::Reference(TAG_OBJECT, named_value);
  // An entry whose name slot holds no cell: the value is followed, the name not.
  own.flags[1] = PROPERTY_INDEX_KEY;
  // Small enough that reading it as a cell address would fail, so the flag has to be checked
  // before the key is followed.
  own.keys[1] = 0x7;
  ScriptCell* unnamed_value = MakeHost(&destroyed);
  own.values[1] = EngineValue::Reference(TAG_STRING, unnamed_value);
  // An unused entry keeps nothing, and a number is no reference.
  own.values[2] = EngineValue::Reference(TAG_OBJECT, MakeHost(&destroyed));
  own.keys[3] = reinterpret_cast<uintptr_t>(MakeIdentifier());
  own.values[3] = EngineValue::Number(1.5);
  // A chain of twenty-five blocks, each holding one object.
  PropertyBlockCell* chain = nullptr;
  std::vector<ScriptCell*> chained;
  // Twenty-five blocks take more than two steps of ten and leave a remainder of five, so the walk
  // has to resume correctly and also stop inside a step.
  for (int i = 0; i < 25; ++i) {
    chain = MakeBlock(chain);
    chain->block.keys[2] = reinterpret_cast<uintptr_t>(MakeIdentifier());
    chained.push_back(MakeHost(&destroyed));
    chain->block.values[2] = EngineValue::Reference(TAG_OBJECT, chained.back());
  }
  own.next = chain;
  object->prototype = static_cast<ScriptObjectCell*>(static_cast<ScriptCell*>(MakeHost(&destroyed)));

  heap_.Collect(false);
  EXPECT_EQ(destroyed, 1);
  for (ScriptCell* cell : chained) EXPECT_TRUE(Alive(cell));
  EXPECT_TRUE(Alive(name));
  EXPECT_TRUE(Alive(unnamed_value));

  // The same chain reached as a block cell of its own walks in steps of ten.
  own.next = nullptr;
  CellArrayCell* array = MakeArray(1);
  array->Cells()[0] = chain;
  root_ = array;
  heap_.Collect(false);
  for (ScriptCell* cell : chained) EXPECT_TRUE(Alive(cell));
  // The unused entry's object went earlier. The old root object now goes too, and takes the two
  // values it named and its prototype with it: 1 + 3 = 4.
  EXPECT_EQ(destroyed, 4);
}

TEST_F(ScriptHeapTest, HostAndFunctionObjects) {
  int destroyed = 0;
  heap_.AddRootSlot(&root_);
  CellArrayCell* array = MakeArray(3);
  root_ = array;
  ScriptCell* held = MakeHost(&destroyed);
  // `held` is reachable through this host's `MarkReferences` and in no other way, which the
  // suppressed collection below depends on.
  HostObjectCell* host = MakeHost(&destroyed, held);
  array->Cells()[0] = host;

  auto* function = static_cast<FunctionObjectCell*>(MakeObject(OBJECT_CLASS_FUNCTION, sizeof(FunctionObjectCell)));
  function->code = MakeHost(&destroyed);
  function->scope = MakeNode(nullptr, MakeHost(&destroyed));
  ScriptCell* activation = MakeHost(&destroyed);
  function->activation = activation;
  array->Cells()[1] = function;

  heap_.Collect(false);
  EXPECT_EQ(destroyed, 0);
  EXPECT_EQ(static_cast<CountingHost*>(host->host)->mark_calls, 1);

  // With host marking suppressed for one collection, what only the host held goes.
  host->header |= CELL_NO_HOST_MARK;
  heap_.Collect(false);
  EXPECT_EQ(destroyed, 1);
  // The collection clears the bit itself, so the suppression does not carry over to the next one.
  EXPECT_EQ(host->header & CELL_NO_HOST_MARK, 0u);
  // The held cell has just been swept. The next collection calls `MarkReferences` again, so the
  // pointer has to be cleared first or it would mark freed memory.
  static_cast<CountingHost*>(host->host)->held = nullptr;

  // An explicit request with no context suspended drops each function's activation.
  client_.suspended = true;
  // 300 blocks of 120 bytes are 36000, above the 32768 an explicit request needs before it does
  // anything. The count restarts with each sweep, so the second request needs its own filling.
  for (int i = 0; i < 300; ++i) heap_.Allocate(120);
  EXPECT_EQ(heap_.RequestCollection(COLLECT_EXPLICIT), 0);
  EXPECT_EQ(function->activation, activation);
  client_.suspended = false;
  for (int i = 0; i < 300; ++i) heap_.Allocate(120);
  heap_.RequestCollection(COLLECT_EXPLICIT);
  EXPECT_EQ(function->activation, nullptr);
  heap_.Collect(false);
  // One more for the activation. The plain collection before this makes sure the object is gone,
  // whether the request dropped the activation before or after marking.
  EXPECT_EQ(destroyed, 2);
}

TEST_F(ScriptHeapTest, GlobalObjectFollowsItsTablesAndFreesItsPairs) {
  int destroyed = 0;
  heap_.AddRootSlot(&root_);
  auto* global = static_cast<GlobalObjectCell*>(MakeObject(OBJECT_CLASS_OBJECT, sizeof(GlobalObjectCell)));
  global->header |= CELL_HOST | KindBits(OBJECT_FLAGS_GLOBAL);
  global->host = new CountingHost(&destroyed);
  global->prototypes[15] = MakeHost(&destroyed);
  global->constructors[0] = MakeHost(&destroyed);
  for (int i = 0; i < 3; ++i) {
    // The nodes come from the core allocator and not from the heap, so the sweep cannot find them
    // as blocks; they have to be freed along with the global object that lists them.
    auto* node = static_cast<CachedPairNode*>(CoreAlloc(sizeof(CachedPairNode)));
    node->first = MakeHost(&destroyed);
    node->second = MakeHost(&destroyed);
    node->next = global->cached_pairs;
    global->cached_pairs = node;
  }
  root_ = global;
  heap_.Collect(false);
  EXPECT_EQ(destroyed, 0);
  root_ = nullptr;
  heap_.Collect(false);
  // The global's own host, one prototype, one constructor and three pairs of two: 1 + 1 + 1 + 6 =
  // 9.
  EXPECT_EQ(destroyed, 9);  // the pair nodes go with it; the leak check sees them
}

// A young cell that nothing reaches survives one collection, which clears its young bit, and is
// swept by the next. What it references survives with it, so the prototype here is freed together
// with the young object and not earlier.
TEST_F(ScriptHeapTest, YoungCellsLiveOneCollectionWithWhatTheyReference) {
  int destroyed = 0;
  IdentifierTable names(heap_);
  ASSERT_TRUE(names.Init().IsOk());
  heap_.SetIdentifierTable(&names);
  ScriptIdentifier* name = names.Intern(std::string_view("young"));
  HostObjectCell* young = MakeHost(&destroyed, nullptr, CELL_YOUNG);
  HostObjectCell* kept_by_young = MakeHost(&destroyed);
  young->prototype = kept_by_young;

  heap_.Collect(false);
  EXPECT_EQ(names.FindNarrow("young"), nullptr);  // dropped from the table at once
  // The table entry and the cell end at different times: the name can no longer be found, yet a
  // pointer already held to it stays valid until the next collection.
  EXPECT_TRUE(Alive(name));
  EXPECT_EQ(destroyed, 0);
  EXPECT_EQ(young->header & CELL_YOUNG, 0u);
  heap_.Collect(false);
  EXPECT_FALSE(Alive(name));
  EXPECT_EQ(destroyed, 2);

  // A young cell that stays reachable keeps its grace for later.
  heap_.AddRootSlot(&root_);
  root_ = names.Intern(std::string_view("kept"));
  heap_.Collect(false);
  EXPECT_NE(root_->header & CELL_YOUNG, 0u);
  EXPECT_EQ(names.FindNarrow("kept"), root_);
  // The table is local and is destroyed before the fixture's heap, so the heap has to let go of it
  // first.
  heap_.SetIdentifierTable(nullptr);
}

TEST_F(ScriptHeapTest, AYoungCellReachedForLongKeepsItsGraceForWhenItIsDropped) {
  int destroyed = 0;
  heap_.AddRootSlot(&root_);
  HostObjectCell* young = MakeHost(&destroyed, nullptr, CELL_YOUNG);
  young->prototype = MakeHost(&destroyed);
  // Marking the same cell young twice must not give it two graces; the collections after the root
  // is dropped would show that as a late sweep.
  heap_.MakeYoung(young);  // already young: once is enough
  HostObjectCell* cleared = MakeHost(&destroyed, nullptr, CELL_YOUNG);
  // Clears just the header bit, without telling the heap. The collection has to go by the bit, so
  // this cell is freed the first time although it once was made young.
  cleared->header &= ~CELL_YOUNG;  // its owner took the grace back
  root_ = young;
  for (int i = 0; i < 3; ++i) heap_.Collect(false);
  EXPECT_EQ(destroyed, 1);
  EXPECT_NE(young->header & CELL_YOUNG, 0u);

  // Blocks freed since must not be taken for young cells: fill the heap
  // with fresh ones where the swept cell was.
  for (int i = 0; i < 50; ++i) MakeObject();
  root_ = nullptr;
  heap_.Collect(false);
  // The first collection without a root uses up the grace, so the count stays at 1; the next one
  // frees the young object and its prototype, which makes 3.
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(young->header & CELL_YOUNG, 0u);
  heap_.Collect(false);
  EXPECT_EQ(destroyed, 3);

  // A cell made young at allocation gets the same grace for what it holds.
  auto* node = static_cast<ScopeNodeCell*>(
      heap_.AllocateCell(sizeof(ScopeNodeCell), KindBits(CELL_KIND_SCOPE_NODE) | CELL_YOUNG));
  node->next = nullptr;
  node->object = MakeHost(&destroyed);
  heap_.Collect(false);
  EXPECT_EQ(destroyed, 3);
  heap_.Collect(false);
  EXPECT_EQ(destroyed, 4);
}

TEST_F(ScriptHeapTest, CollectionRequestsAndThresholds) {
  heap_.AddRootSlot(&root_);
  // Under 32768 bytes since the last sweep an explicit request does nothing.
  for (int i = 0; i < 100; ++i) heap_.Allocate(64);
  EXPECT_EQ(heap_.RequestCollection(COLLECT_EXPLICIT), 0);
  EXPECT_EQ(heap_.Stats().collections, 0u);

  // Nothing while a round runs or a context is recorded as running.
  heap_.SetRoundsInProgress(1);
  EXPECT_EQ(heap_.RequestCollection(COLLECT_THRESHOLD), 0);
  heap_.SetRoundsInProgress(0);
  // The heap is given just an address to record; any non-null pointer stands for a running context
  // here.
  int dummy_context = 0;
  heap_.SetRunningContext(&dummy_context);
  heap_.Collect(false);
  EXPECT_EQ(heap_.Stats().collections, 0u);
  heap_.SetRunningContext(nullptr);

  // The hook's 0 asks to stop the running context.
  client_.hook_answer = 0;
  // A threshold request has no 32768-byte minimum, so it runs on the same 6400 bytes for which the
  // explicit request did nothing.
  EXPECT_EQ(heap_.RequestCollection(COLLECT_THRESHOLD), 1);
  // Exactly one release also shows that the requests refused above gave up before reaching the
  // client.
  EXPECT_EQ(client_.scratch_releases, 1);
  client_.hook_answer = 1;
  EXPECT_EQ(heap_.RequestCollection(COLLECT_SHUTDOWN), 0);

  struct Case {
    uint32_t live_blocks;  // of 4000 bytes
    size_t threshold_low;
    size_t threshold_high;
  };
  // 1.5 times the live bytes, at least 128 KB, at most live + 512 KB.
  const Case cases[] = {{10, 0x20000, 0x20000}, {100, 600000, 600000}, {500, 2000000 + 0x80000, 2000000 + 0x80000}};
  for (const Case& c : cases) {
    CellArrayCell* array = MakeArray(c.live_blocks);
    root_ = array;
    // Each cell is 3992 bytes, and its 8-byte slot in the array brings the total to 4000 per
    // block, which the lower bound on the live bytes relies on.
    for (uint32_t i = 0; i < c.live_blocks; ++i) array->Cells()[i] = heap_.AllocateCell(4000 - 8, KindBits(CELL_KIND_CHARS));
    heap_.RequestCollection(COLLECT_THRESHOLD);
    size_t live = heap_.Stats().live_bytes;
    ASSERT_GE(live, c.live_blocks * size_t{4000});
    // With 10 blocks, 1.5 times about 40000 is below the floor, so 131072 applies. With 100 the
    // product is about 600000 and applies directly. With 500 it would be about 3000000, so the cap
    // of live plus 524288 wins.
    size_t expected = std::min(std::max<size_t>(live * 3 / 2, 0x20000), live + 0x80000);
    EXPECT_EQ(heap_.Threshold(), expected) << c.live_blocks;
    EXPECT_GE(heap_.Threshold(), c.threshold_low);
  }
  uint64_t before = heap_.Stats().collections;
  heap_.CollectIfDue();
  EXPECT_EQ(heap_.Stats().collections, before);
  // One byte more than the room left. After the 500-block case that is 524288 + 1, and the loop's
  // 132 blocks of 3992 bytes come to 526944, enough to pass the threshold.
  size_t garbage = heap_.Threshold() - heap_.Stats().allocated_bytes + 1;
  for (size_t bytes = 0; bytes < garbage; bytes += 4000) heap_.Allocate(4000 - 8);
  heap_.CollectIfDue();
  EXPECT_EQ(heap_.Stats().collections, before + 1);
  EXPECT_GE(heap_.Stats().freed_bytes, garbage);
}

TEST_F(ScriptHeapTest, DeepStructuresNeedNoNativeRecursion) {
  int destroyed = 0;
  heap_.AddRootSlot(&root_);
  // A scope chain and a property-block chain far deeper than any native stack.
  ScriptCell* chain = nullptr;
  // Each new node points to the older ones, so `chain` ends as the head. The whole structure stays
  // unrooted until it is complete.
  for (int i = 0; i < 300000; ++i) chain = MakeNode(chain, nullptr);
  PropertyBlockCell* blocks = nullptr;
  for (int i = 0; i < 100000; ++i) blocks = MakeBlock(blocks);
  ScriptCell* tail = MakeHost(&destroyed);
  // Hangs the block chain from the head node, so a single root leads marking into both deep
  // chains.
  static_cast<ScopeNodeCell*>(chain)->object = blocks;
  // The deepest node keeps the host object.
  ScriptCell* last = chain;
  while (static_cast<ScopeNodeCell*>(last)->next) last = static_cast<ScopeNodeCell*>(last)->next;
  // Puts the host object in the node made first, so it survives only if marking gets through the
  // full length of the chain.
  static_cast<ScopeNodeCell*>(last)->object = tail;
  root_ = chain;
  heap_.Collect(false);
  EXPECT_EQ(destroyed, 0);
  root_ = nullptr;
  heap_.Collect(false);
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(heap_.Stats().live_bytes, 0u);
}

TEST_F(ScriptHeapTest, AHeapLargerThanTheCachesMarksAllItReaches) {
  // A tree of objects whose two used entries hold its halves, host objects
  // at its leaves: larger than a heap the marking reads straight on.
  int destroyed = 0;
  heap_.AddRootSlot(&root_);
  std::vector<ScriptCell*> level;
  // 65536 is 2^16, so each level has an even size until one object remains, and `level[i + side]`
  // below stays within the vector.
  for (int i = 0; i < 65536; ++i) level.push_back(MakeHost(&destroyed));
  while (level.size() > 1) {
    std::vector<ScriptCell*> up;
    for (size_t i = 0; i < level.size(); i += 2) {
      ScriptObjectCell* parent = MakeObject();
      for (int side = 0; side < 2; ++side) {
        // The left side's key is 0, and without this flag marking would take the entry for an
        // unused one and lose half of the tree.
        parent->properties.flags[side] = PROPERTY_INDEX_KEY;
        parent->properties.keys[side] = static_cast<uintptr_t>(side);
        parent->properties.values[side] = EngineValue::Reference(TAG_OBJECT, level[i + side]);
      }
      up.push_back(parent);
    }
    level = std::move(up);
  }
  root_ = level[0];
  // Guards the test's purpose: should the cells become smaller, this fails instead of letting the
  // test pass on a small heap.
  ASSERT_GT(heap_.Stats().chunk_bytes, size_t{16} << 20);
  const size_t allocated = heap_.Stats().allocated_bytes;
  heap_.Collect(false);
  EXPECT_EQ(destroyed, 0);
  // Nothing built here is garbage, so the live bytes have to match what was allocated before the
  // collection to the byte.
  EXPECT_EQ(heap_.Stats().live_bytes, allocated);
  // Cutting one half frees exactly its leaves.
  static_cast<ScriptObjectCell*>(root_)->properties.values[0] = EngineValue();
  heap_.Collect(false);
  // The cut half also contains parent objects, but those own no host and so do not show in this
  // count.
  EXPECT_EQ(destroyed, 32768);
  root_ = nullptr;
  heap_.Collect(false);
  EXPECT_EQ(destroyed, 65536);
  EXPECT_EQ(heap_.Stats().live_bytes, 0u);
}

TEST_F(ScriptHeapTest, AnExhaustedMarkStackStillMarksEverything) {
  int destroyed = 0;
  heap_.AddRootSlot(&root_);
  // Wide (more children than a segment holds) and deep at once.
  CellArrayCell* wide = MakeArray(500);
  for (uint32_t i = 0; i < 500; ++i) {
    // Each chain starts from a host object, so its last node's `next` leads to a cell of another
    // kind. With one more host per node, a chain holds 21.
    ScriptCell* chain = MakeHost(&destroyed);
    for (int depth = 0; depth < 20; ++depth) chain = MakeNode(chain, MakeHost(&destroyed));
    wide->Cells()[i] = chain;
  }
  root_ = wide;
  size_t live_before = heap_.Stats().allocated_bytes;
  // Set after the structure is built, so what fails is the marking's own demand for more stack
  // segments.
  CoreAllocator::FailNthAllocation(1, true);
  heap_.Collect(false);
  CoreAllocator::FailNthAllocation(0);
  // Proves that marking did run out of segments; otherwise the checks below would pass without
  // having tried the fallback.
  EXPECT_GT(heap_.Stats().segment_failures, 0u);
  EXPECT_EQ(destroyed, 0);
  EXPECT_EQ(heap_.Stats().live_bytes, live_before);
  root_ = nullptr;
  heap_.Collect(true);
  EXPECT_EQ(destroyed, 500 * 21);
}

TEST(ProtectTable, GrowsThroughItsBucketCounts) {
  struct Case {
    size_t current;
    size_t count;
    size_t next;
  };
  // Each count is one more than twice the current buckets, as in 95 = 2 * 47 + 1, the point where
  // the table grows. The last case takes its size from the entries instead: 199523 * 3 / 2 gives
  // 299284.
  const Case cases[] = {{47, 95, 71}, {71, 143, 103}, {66509, 133019, 99761}, {99761, 199523, 299284}};
  for (const Case& c : cases) EXPECT_EQ(ProtectTable::NextBucketCount(c.current, c.count), c.next);

  ProtectTable table;
  ASSERT_TRUE(table.Init().IsOk());
  std::vector<ScriptCell> cells(400);
  for (ScriptCell& cell : cells) table.Add(&cell);
  for (ScriptCell& cell : cells) table.Add(&cell);
  // The count is the number of protections and not of distinct cells: 400 cells added twice make
  // 800.
  EXPECT_EQ(table.Count(), 800u);
  EXPECT_EQ(table.BucketCount(), 521u);
  for (ScriptCell& cell : cells) table.Remove(&cell);
  for (ScriptCell& cell : cells) ASSERT_TRUE(table.Contains(&cell));
  table.Remove(&cells[3]);
  EXPECT_FALSE(table.Contains(&cells[3]));
  table.Remove(&cells[3]);  // nothing left to remove
  // Also shows that the extra remove left the count alone, for a decrement there would have made
  // it 398.
  EXPECT_EQ(table.Count(), 399u);
  size_t visited = 0;
  table.ForEachBlockBackward([&](ScriptCell*) { ++visited; });
  EXPECT_EQ(visited, 399u);
}

// The body is run again and again with allocations failing at different points, so its heap and
// counters are created inside it and each run starts afresh.
TEST(ScriptHeapFailures, EveryAllocationFailureIsRaisedAndLeaksNothing) {
  size_t in_use = CoreAllocator::BytesInUse();
  uint64_t runs = SweepAllocationFailures([&] {
    // Both counters live outside the inner scope, so they are still valid when the heap's
    // destructor destroys the remaining host objects.
    int destroyed = 0;
    int created = 0;
    {
      ScriptHeap heap;
      ScriptCell* root = nullptr;
      Status status = RecoveryFrame::Run([&]() -> Status {
        RETURN_IF_ERROR(heap.Init());
        heap.AddRootSlot(&root);
        for (int i = 0; i < 60; ++i) {
          auto* array = static_cast<CellArrayCell*>(heap.AllocateCell(sizeof(CellArrayCell) + 8 * 40, KindBits(CELL_KIND_CELL_ARRAY)));
          array->capacity = 40;
          // Starts at zero although there are 40 slots. Marking reads just the first `count`, so
          // the slots can stay unset, and each is written before it is counted.
          array->count = 0;
          auto* host = static_cast<HostObjectCell*>(heap.AllocateCell(sizeof(HostObjectCell), ClassBits(OBJECT_CLASS_OBJECT) | CELL_HOST));
          std::memset(reinterpret_cast<char*>(host) + 8, 0, sizeof(HostObjectCell) - 8);
          for (EngineValue& value : host->properties.values) value = EngineValue();
          host->host = new CountingHost(&destroyed);
          // Counted after the host exists, so a run cut short earlier does not expect a
          // destruction that cannot happen.
          ++created;
          array->Cells()[array->count++] = host;
          // Links to the previous array, null the first time, so the newest array keeps the whole
          // series alive through `root`.
          array->Cells()[array->count++] = root;
          root = array;
          heap.Protected().Add(host);
          // Collects after rounds 20, 40 and 60, so failures also strike between and during
          // collections, not just while the heap grows.
          if (i % 20 == 19) heap.Collect(false);
        }
        return STATUS_OK;
      });
      if (!status.IsOk()) {
        EXPECT_EQ(status, STATUS_NO_MEMORY);
      } else {
        EXPECT_EQ(destroyed, 0);
      }
    }
    // Checked once the heap is gone: however far the run got, each host made was destroyed exactly
    // once.
    EXPECT_EQ(destroyed, created);
  });
  EXPECT_GT(runs, 10u);
  EXPECT_EQ(CoreAllocator::BytesInUse(), in_use);
}

}  // namespace
