// The script heap: variable-sized blocks carved from chunks of the core
// allocator, reclaimed by a non-moving mark-and-sweep collector whose mark
// stack is explicit, so no structure depth reaches the native stack.
// Core thread only. Allocation never collects.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/base/status/status.h"
#include "core/script/script_cell.h"

class IdentifierTable;
class ScriptHeap;

// Engine structures outside the heap that hold cell references. A holder
// links itself into the heap's list for its lifetime.
class RootHolder {
 public:
  explicit RootHolder(ScriptHeap& heap) noexcept;
  RootHolder(const RootHolder&) = delete;
  RootHolder& operator=(const RootHolder&) = delete;
  virtual ~RootHolder();
  virtual void MarkReferences(ScriptHeap& heap);

 private:
  friend class ScriptHeap;
  RootHolder() noexcept;  // the list's sentinel
  RootHolder* previous_;
  RootHolder* next_;
};

// A multiset of host-held cells.
class ProtectTable {
 public:
  static constexpr size_t ENTRIES_PER_BLOCK = 128;

  ProtectTable() noexcept = default;
  ProtectTable(const ProtectTable&) = delete;
  ProtectTable& operator=(const ProtectTable&) = delete;
  ~ProtectTable();

  // Builds the first bucket array; STATUS_NO_MEMORY when it cannot.
  Status Init();
  // Raises STATUS_NO_MEMORY when no entry or bucket array can be had.
  void Add(ScriptCell* cell);
  // Removes one protection; nothing when the cell has none.
  void Remove(ScriptCell* cell) noexcept;
  size_t Count() const noexcept { return count_; }
  size_t BucketCount() const noexcept { return bucket_count_; }
  bool Contains(const ScriptCell* cell) const noexcept;
  // Drops every protection and frees the table.
  void Clear() noexcept;

  template <class Visit>
  void ForEachBlockBackward(Visit&& visit) const {
    for (EntryBlock* block = blocks_; block; block = block->next) {
      for (size_t i = ENTRIES_PER_BLOCK; i-- > 0;) {
        if (block->entries[i].cell) visit(block->entries[i].cell);
      }
    }
  }

  static size_t NextBucketCount(size_t current, size_t count) noexcept;

 private:
  struct Entry {
    ScriptCell* cell;
    Entry* next;
  };
  struct EntryBlock {
    EntryBlock* next;
    Entry entries[ENTRIES_PER_BLOCK];
  };
  size_t BucketOf(const ScriptCell* cell, size_t bucket_count) const noexcept {
    return (reinterpret_cast<uintptr_t>(cell) / 16) % bucket_count;
  }
  void Grow();

  Entry** buckets_ = nullptr;
  size_t bucket_count_ = 0;
  size_t count_ = 0;
  Entry* free_ = nullptr;
  EntryBlock* blocks_ = nullptr;
};

// What the heap asks of the engine around a collection.
class ScriptHeapClient {
 public:
  virtual ~ScriptHeapClient() = default;
  // Before a requested collection: the compiler's scratch buffer goes.
  virtual void ReleaseScratch() = 0;
  virtual bool AnyContextSuspended() = 0;
  // The hook's answer to "a collection has just ended"; 0 asks to stop the
  // running context.
  virtual int CollectionEnded() = 0;
};

struct ScriptHeapStats {
  static constexpr int RING = 10;
  size_t chunk_bytes = 0;
  size_t chunk_count = 0;
  size_t chunk_peak = 0;
  size_t allocated_bytes = 0;
  size_t live_bytes = 0;
  size_t freed_bytes = 0;
  size_t peak_heap_bytes = 0;
  uint64_t total_allocated = 0;
  size_t segments_in_use = 0;
  size_t segments_peak = 0;
  size_t segments_allocated = 0;
  size_t segment_failures = 0;
  uint64_t collections = 0;
  double total_collection_ms = 0;
  double total_ms[RING] = {};
  double mark_ms[RING] = {};
  double sweep_ms[RING] = {};
  int ring_index = 0;
};

enum CollectionMode : int {
  COLLECT_THRESHOLD = 0,
  COLLECT_EXPLICIT = 1,
  COLLECT_SHUTDOWN = 2,
};

class ScriptHeap {
 public:
  static constexpr size_t GROWTH_BYTES = 4064;
  static constexpr size_t SMALL_LIMIT = 128;
  static constexpr size_t LIST_COUNT = SMALL_LIMIT / 8;
  static constexpr size_t INITIAL_THRESHOLD = 0x20000;
  static constexpr size_t THRESHOLD_HEADROOM = 0x80000;
  // The threshold after a collection is this many times the live bytes.
  static constexpr double GROWTH_FACTOR = 1.5;
  static constexpr size_t EXPLICIT_MINIMUM = 32768;
  static constexpr int SEGMENT_SLOTS = 50;

  ScriptHeap() noexcept = default;
  ScriptHeap(const ScriptHeap&) = delete;
  ScriptHeap& operator=(const ScriptHeap&) = delete;
  // Drops the root slots and protections, collects (without the client)
  // until nothing more goes, then returns whatever chunks remain.
  ~ScriptHeap();

  Status Init(ScriptHeapClient* client = nullptr);
  bool Initialised() const noexcept { return initialised_; }
  // The weak table that drops the names a mark phase did not reach; null
  // detaches it.
  void SetIdentifierTable(IdentifierTable* table) noexcept { identifiers_ = table; }

  // A block of at least `bytes` with its size word set, or null. A small
  // size whose list has a block is a pop, in line.
  ScriptCell* Allocate(size_t bytes) noexcept {
    if (bytes <= SMALL_LIMIT - 8) {
      const size_t n = bytes <= 16 ? 2 : (bytes + 7) / 8;
      if (FreeBlock* block = lists_[n]) {
        lists_[n] = block->next;
        stats_.allocated_bytes += block->size;
        return block;
      }
    }
    return AllocateSlow(bytes);
  }
  // Allocate, or a raise: STATUS_OBJECT_TOO_LARGE for a size past 32 bits,
  // else STATUS_NO_MEMORY. The header is set to `header`.
  ScriptCell* AllocateCell(size_t bytes, uint32_t header) {
    ScriptCell* cell = Allocate(bytes);
    if (!cell) RaiseAllocationFailure(bytes);
    cell->header = header;
    if (header & CELL_YOUNG) ListYoung(cell);
    return cell;
  }
  [[noreturn]] static void RaiseAllocationFailure(size_t bytes);
  // Gives a cell one collection of grace. Cells that hold references are
  // listed so that their grace keeps what they reach without a walk of the
  // heap; raises STATUS_NO_MEMORY when the list cannot grow. AllocateCell
  // does this for a header with CELL_YOUNG.
  void MakeYoung(ScriptCell* cell);

  // Raises STATUS_NO_MEMORY when the slot vector cannot grow.
  void AddRootSlot(ScriptCell** slot);
  ProtectTable& Protected() noexcept { return protect_; }

  // Marks the cell and everything it reaches; during a mark phase it only
  // marks and queues.
  void Mark(ScriptCell* cell);
  // Sets the mark bit without scanning.
  static void MarkOnly(ScriptCell* cell) noexcept {
    if (cell) cell->header |= CELL_MARK;
  }
  bool Marking() const noexcept { return marking_; }

  void Collect(bool release_spares);
  // Answers 1 when the hook asked to stop the running context.
  int RequestCollection(int mode);
  // A threshold collection when the allocated bytes are over the
  // threshold; answers as RequestCollection (1: stop the running context).
  int CollectIfDue();

  // The interpreter records the context it runs and counts its rounds;
  // neither runs a collection while set.
  void SetRunningContext(const void* context) noexcept { running_context_ = context; }
  void SetRoundsInProgress(uint32_t rounds) noexcept { rounds_in_progress_ = rounds; }

  size_t Threshold() const noexcept { return threshold_; }
  const ScriptHeapStats& Stats() const noexcept { return stats_; }
  bool Collecting() const noexcept { return collecting_; }
  // Set only during an explicitly requested collection with no context
  // suspended: function objects then drop their current activation.
  bool NoContextSuspended() const noexcept { return no_context_suspended_; }

  // Walks every block of every chunk, newest chunk first.
  template <class Visit>
  void ForEachBlock(Visit&& visit) {
    for (Chunk* chunk = chunks_; chunk; chunk = chunk->next) {
      for (char* at = chunk->begin; at < chunk->end;) {
        ScriptCell* cell = reinterpret_cast<ScriptCell*>(at);
        at += cell->size;
        visit(cell);
      }
    }
  }

 private:
  friend class RootHolder;
  struct Chunk {
    char* begin;
    char* end;
    Chunk* next;
  };
  struct MarkSegment {
    ScriptCell* slots[SEGMENT_SLOTS];
    ScriptCell** top;
    MarkSegment* previous;
  };
  static constexpr size_t CHUNK_OVERHEAD = sizeof(Chunk) + 8;

  ScriptCell* AllocateSlow(size_t bytes) noexcept;
  bool AddChunk(size_t usable) noexcept;
  void PushFree(ScriptCell* block, size_t size) noexcept;
  FreeBlock* PopList(size_t index) noexcept;
  bool Refill(size_t n) noexcept;
  bool SplitFromList(size_t from, size_t n) noexcept;
  ScriptCell* TakeLarge(size_t size) noexcept;
  ScriptCell* TakeFromList(FreeBlock** head, size_t size, size_t* largest) noexcept;
  void PushOnList(char* at, size_t size, size_t list) noexcept;
  void CutInto(char*& at, size_t& left, size_t n, size_t count) noexcept;

  MarkSegment* NewSegment() noexcept;
  void Push(ScriptCell* cell) noexcept;
  void QueueInNewSegment(ScriptCell* cell) noexcept;
  void Drain();
  void Scan(ScriptCell* cell);
  void ScanObject(ScriptObjectCell* object);
  void WalkProperties(PropertyBlock& block) noexcept;
  void PushSoon(ScriptCell* cell) noexcept;
  bool PushOldestSoon() noexcept;
  void PushValue(const EngineValue& value) noexcept {
    if (value.CarriesReference()) PushSoon(value.AsCell());
  }
  void MarkRoots();
  void RescanWhileOverflow();
  void KeepYoung();
  void ListYoung(ScriptCell* cell);
  void Sweep();
  void Finalise(ScriptCell* cell) noexcept;
  void FreeSpareSegments() noexcept;

  bool initialised_ = false;
  bool collecting_ = false;
  bool marking_ = false;
  bool overflow_ = false;
  bool no_context_suspended_ = false;
  ScriptHeapClient* client_ = nullptr;
  IdentifierTable* identifiers_ = nullptr;
  const void* running_context_ = nullptr;
  uint32_t rounds_in_progress_ = 0;

  FreeBlock* lists_[LIST_COUNT] = {};
  FreeBlock* large_ = nullptr;
  // At least the size of every block on the large list; lowered to the
  // true largest whenever a walk of the whole list learns it.
  size_t large_bound_ = 0;
  // Large blocks a whole walk found too small, set aside until the sweep so
  // that the next requests of that size do not walk past them again; looked
  // at only for a request no larger than their bound.
  FreeBlock* set_aside_ = nullptr;
  size_t set_aside_bound_ = 0;
  // Newest first, in no address order: the sweep and the rescans visit
  // every chunk once and nothing looks a chunk up, so a new chunk joins in
  // constant time.
  Chunk* chunks_ = nullptr;

  MarkSegment* segment_ = nullptr;
  MarkSegment* spares_ = nullptr;
  // References the scan found, first in first out, waiting on their
  // headers' memory: a cell is marked and queued only when the line is full
  // or the stack runs dry, so the misses of several cells overlap instead
  // of following one another.
  static constexpr unsigned SOON_SLOTS = 64;
  static constexpr size_t FETCH_AHEAD_HEAP = size_t{16} << 20;
  bool fetch_ahead_ = false;
  ScriptCell* soon_[SOON_SLOTS] = {};
  unsigned soon_first_ = 0;
  unsigned soon_count_ = 0;

  ScriptCell*** root_slots_ = nullptr;
  size_t root_count_ = 0;
  size_t root_capacity_ = 0;
  ProtectTable protect_;
  RootHolder holders_;
  // Young cells that hold references; every listed cell outlives the next
  // sweep, so the list never points at a free block.
  ScriptCell** young_ = nullptr;
  size_t young_count_ = 0;
  size_t young_capacity_ = 0;

  size_t threshold_ = INITIAL_THRESHOLD;
  ScriptHeapStats stats_;
};

// An empty engine array (cell kind 5) of the capacity, every cell cleared;
// raises as AllocateCell does.
CellArrayCell* MakeCellArray(ScriptHeap& heap, uint32_t capacity);
