#include "core/script/script_heap.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "core/base/memory/core_alloc.h"
#include "core/base/status/raise.h"
#include "core/base/time/core_clock.h"
#include "core/script/host_object.h"
#include "core/script/objects/script_regexp_object.h"
#include "core/script/script_identifier.h"

namespace {

constexpr size_t MIN_BLOCK = 16;
// A remainder under this is absorbed by the block before it.
constexpr size_t MIN_REMAINDER = 12;

constexpr size_t BUCKET_COUNTS[] = {47,    71,    103,   157,   229,   347,  521,
                                    769,   1163,  1733,  2609,  3907,  5839, 8761,
                                    13147, 19709, 29567, 44351, 66509, 99761};

// Kinds 2 and 4 to 9 hold references; kinds 1, 3 and the rest do not.
constexpr uint32_t REFERENCE_KINDS =
    (1u << CELL_KIND_STRING) | (1u << CELL_KIND_PROGRAM) | (1u << CELL_KIND_CELL_ARRAY) |
    (1u << CELL_KIND_VALUE_VECTOR) | (1u << CELL_KIND_SCOPE_NODE) |
    (1u << CELL_KIND_CHAINED_RECORD) | (1u << CELL_KIND_PROPERTY_BLOCK);

inline bool HoldsNoReferences(uint32_t header) noexcept {
  if (header & CELL_CLASS_MASK) return false;
  return ((REFERENCE_KINDS >> ((header & CELL_KIND_MASK) >> CELL_KIND_SHIFT)) & 1) == 0;
}

inline bool HoldsNoReferences(const ScriptCell* cell) noexcept {
  return HoldsNoReferences(cell->header);
}

double NowMs() { return CurrentCoreClock()->TickMs(); }

}  // namespace

// ---- Root holders ----

RootHolder::RootHolder() noexcept : previous_(this), next_(this) {}

RootHolder::RootHolder(ScriptHeap& heap) noexcept {
  RootHolder& sentinel = heap.holders_;
  previous_ = sentinel.previous_;
  next_ = &sentinel;
  previous_->next_ = this;
  sentinel.previous_ = this;
}

RootHolder::~RootHolder() {
  previous_->next_ = next_;
  next_->previous_ = previous_;
}

void RootHolder::MarkReferences(ScriptHeap&) {}

// ---- Protect table ----

ProtectTable::~ProtectTable() { Clear(); }

Status ProtectTable::Init() {
  Clear();
  buckets_ = static_cast<Entry**>(CoreAlloc(BUCKET_COUNTS[0] * sizeof(Entry*)));
  if (!buckets_) return STATUS_NO_MEMORY;
  std::fill_n(buckets_, BUCKET_COUNTS[0], nullptr);
  bucket_count_ = BUCKET_COUNTS[0];
  return STATUS_OK;
}

void ProtectTable::Clear() noexcept {
  while (blocks_) {
    EntryBlock* next = blocks_->next;
    CoreFree(blocks_);
    blocks_ = next;
  }
  CoreFree(buckets_);
  buckets_ = nullptr;
  bucket_count_ = 0;
  count_ = 0;
  free_ = nullptr;
}

size_t ProtectTable::NextBucketCount(size_t current, size_t count) noexcept {
  constexpr size_t listed = sizeof BUCKET_COUNTS / sizeof BUCKET_COUNTS[0];
  for (size_t i = 0; i + 1 < listed; ++i) {
    if (BUCKET_COUNTS[i] == current) return BUCKET_COUNTS[i + 1];
  }
  return count + count / 2;
}

void ProtectTable::Grow() {
  size_t new_count = NextBucketCount(bucket_count_, count_);
  Entry** fresh = static_cast<Entry**>(CoreAlloc(new_count * sizeof(Entry*)));
  if (!fresh) RaiseNoMemory();
  std::fill_n(fresh, new_count, nullptr);
  for (size_t b = 0; b < bucket_count_; ++b) {
    for (Entry* entry = buckets_[b]; entry;) {
      Entry* next = entry->next;
      size_t to = BucketOf(entry->cell, new_count);
      entry->next = fresh[to];
      fresh[to] = entry;
      entry = next;
    }
  }
  CoreFree(buckets_);
  buckets_ = fresh;
  bucket_count_ = new_count;
}

void ProtectTable::Add(ScriptCell* cell) {
  if (!buckets_) RaiseIfError(Init());
  if (count_ > 2 * bucket_count_) Grow();
  if (!free_) {
    EntryBlock* block = static_cast<EntryBlock*>(CoreAlloc(sizeof(EntryBlock)));
    if (!block) RaiseNoMemory();
    block->next = blocks_;
    blocks_ = block;
    for (size_t i = ENTRIES_PER_BLOCK; i-- > 0;) {
      block->entries[i].cell = nullptr;
      block->entries[i].next = free_;
      free_ = &block->entries[i];
    }
  }
  Entry* entry = free_;
  free_ = entry->next;
  size_t bucket = BucketOf(cell, bucket_count_);
  entry->cell = cell;
  entry->next = buckets_[bucket];
  buckets_[bucket] = entry;
  ++count_;
}

void ProtectTable::Remove(ScriptCell* cell) noexcept {
  if (!buckets_) return;
  for (Entry** link = &buckets_[BucketOf(cell, bucket_count_)]; *link; link = &(*link)->next) {
    Entry* entry = *link;
    if (entry->cell != cell) continue;
    *link = entry->next;
    entry->cell = nullptr;
    entry->next = free_;
    free_ = entry;
    --count_;
    return;
  }
}

bool ProtectTable::Contains(const ScriptCell* cell) const noexcept {
  if (!buckets_) return false;
  for (Entry* entry = buckets_[BucketOf(cell, bucket_count_)]; entry; entry = entry->next) {
    if (entry->cell == cell) return true;
  }
  return false;
}

// ---- Heap life ----

Status ScriptHeap::Init(ScriptHeapClient* client) {
  client_ = client;
  RETURN_IF_ERROR(protect_.Init());
  segment_ = NewSegment();
  if (!segment_) return STATUS_NO_MEMORY;
  stats_.segments_in_use = stats_.segments_peak = stats_.segments_allocated = 1;
  threshold_ = INITIAL_THRESHOLD;
  initialised_ = true;
  return STATUS_OK;
}

ScriptHeap::~ScriptHeap() {
  // The engine around the heap is already gone.
  client_ = nullptr;
  identifiers_ = nullptr;
  root_count_ = 0;
  protect_.Clear();
  running_context_ = nullptr;
  rounds_in_progress_ = 0;
  if (segment_) {
    collecting_ = true;
    size_t previous;
    do {
      previous = stats_.live_bytes;
      Collect(true);
    } while (stats_.live_bytes < previous);
    collecting_ = false;
  }
  // What holders still keep goes now; the holders are cut loose.
  while (chunks_) {
    Chunk* chunk = chunks_;
    chunks_ = chunk->next;
    for (char* at = chunk->begin; at < chunk->end;) {
      ScriptCell* cell = reinterpret_cast<ScriptCell*>(at);
      at += cell->size;
      Finalise(cell);
    }
    CoreFree(chunk);
  }
  for (RootHolder* holder = holders_.next_; holder != &holders_;) {
    RootHolder* next = holder->next_;
    holder->previous_ = holder->next_ = holder;
    holder = next;
  }
  holders_.previous_ = holders_.next_ = &holders_;
  FreeSpareSegments();
  while (segment_) {
    MarkSegment* previous = segment_->previous;
    CoreFree(segment_);
    segment_ = previous;
  }
  CoreFree(root_slots_);
  CoreFree(young_);
}

void ScriptHeap::AddRootSlot(ScriptCell** slot) {
  if (root_count_ == root_capacity_) {
    size_t capacity = root_capacity_ ? root_capacity_ * 2 : 16;
    void* grown = CoreRealloc(root_slots_, capacity * sizeof(ScriptCell**));
    if (!grown) RaiseNoMemory();
    root_slots_ = static_cast<ScriptCell***>(grown);
    root_capacity_ = capacity;
  }
  root_slots_[root_count_++] = slot;
}

// ---- Allocation ----

void ScriptHeap::PushOnList(char* at, size_t size, size_t list) noexcept {
  FreeBlock* block = reinterpret_cast<FreeBlock*>(at);
  block->header = 0;
  block->size = static_cast<uint32_t>(size);
  if (list < LIST_COUNT) {
    block->next = lists_[list];
    lists_[list] = block;
  } else {
    block->next = large_;
    large_ = block;
    large_bound_ = std::max(large_bound_, size);
  }
}

void ScriptHeap::PushFree(ScriptCell* block, size_t size) noexcept {
  PushOnList(reinterpret_cast<char*>(block), size, size < SMALL_LIMIT ? size / 8 : LIST_COUNT);
}

FreeBlock* ScriptHeap::PopList(size_t index) noexcept {
  FreeBlock* block = lists_[index];
  if (block) {
    lists_[index] = block->next;
  }
  return block;
}

ScriptCell* ScriptHeap::TakeFromList(FreeBlock** head, size_t size, size_t* largest_left) noexcept {
  // Walked even when no block fits, for the small blocks it passes.
  size_t largest = 0;
  for (FreeBlock** link = head; *link;) {
    FreeBlock* block = *link;
    if (block->size < size) {
      // A half made below may join this list at its head, behind the walk.
      largest = std::max<size_t>(largest, block->size);
      // A block too small for this request that two small ones can make
      // would be walked past by every request of its size until the next
      // sweep: it serves the small lists instead.
      if (block->size < 2 * SMALL_LIMIT) {
        *link = block->next;
        const size_t whole = block->size;
        const size_t half = (whole / 2 + 7) & ~size_t{7};
        PushFree(reinterpret_cast<ScriptCell*>(block), half);
        PushFree(reinterpret_cast<ScriptCell*>(reinterpret_cast<char*>(block) + half),
                 whole - half);
      } else {
        link = &block->next;
      }
      continue;
    }
    *link = block->next;
    size_t rest = block->size - size;
    if (rest >= MIN_REMAINDER) {
      block->size = static_cast<uint32_t>(size);
      PushFree(reinterpret_cast<ScriptCell*>(reinterpret_cast<char*>(block) + size), rest);
    }
    return block;
  }
  // The walk passed every block, each smaller than `size`.
  *largest_left = largest;
  return nullptr;
}

ScriptCell* ScriptHeap::TakeLarge(size_t size) noexcept {
  size_t largest = 0;
  if (ScriptCell* block = TakeFromList(&large_, size, &largest)) return block;
  // Each chunk a run of large requests uses up leaves a piece too small for
  // them; walked again by every later request, those pieces made the time
  // between two sweeps grow with the square of the chunks added.
  if (FreeBlock* passed = large_) {
    FreeBlock* last = passed;
    while (last->next) last = last->next;
    last->next = set_aside_;
    set_aside_ = passed;
    large_ = nullptr;
    set_aside_bound_ = std::max(set_aside_bound_, largest);
  }
  large_bound_ = 0;
  if (size > set_aside_bound_) return nullptr;
  if (ScriptCell* block = TakeFromList(&set_aside_, size, &largest)) return block;
  set_aside_bound_ = largest;
  return nullptr;
}

void ScriptHeap::CutInto(char*& at, size_t& left, size_t n, size_t count) noexcept {
  const size_t piece = 8 * n;
  for (size_t i = 0; i < count && left >= piece; ++i) {
    size_t size = left - piece < MIN_REMAINDER ? left : piece;
    PushOnList(at, size, n);
    at += size;
    left -= size;
  }
}

bool ScriptHeap::SplitFromList(size_t from, size_t n) noexcept {
  FreeBlock* block = PopList(from);
  if (!block) return false;
  size_t size = block->size;
  char* at = reinterpret_cast<char*>(block);
  PushOnList(at, 8 * n, n);
  PushFree(reinterpret_cast<ScriptCell*>(at + 8 * n), size - 8 * n);
  return true;
}

bool ScriptHeap::Refill(size_t n) noexcept {
  const size_t piece = 8 * n;
  // Without a block of ten pieces the walk of the large list is skipped; a
  // walk that finds none learns the largest block it passed.
  size_t largest = 0;
  for (FreeBlock** link = 10 * piece <= large_bound_ ? &large_ : nullptr; link && *link;) {
    FreeBlock* block = *link;
    if (block->size < 10 * piece) {
      // A block two small ones can make would be walked past by every
      // refill until the next sweep, as by TakeLarge: it serves the small
      // lists instead.
      if (block->size < 2 * SMALL_LIMIT) {
        *link = block->next;
        const size_t whole = block->size;
        const size_t half = (whole / 2 + 7) & ~size_t{7};
        PushFree(reinterpret_cast<ScriptCell*>(block), half);
        PushFree(reinterpret_cast<ScriptCell*>(reinterpret_cast<char*>(block) + half),
                 whole - half);
        continue;
      }
      largest = std::max<size_t>(largest, block->size);
      link = &block->next;
      continue;
    }
    *link = block->next;
    char* at = reinterpret_cast<char*>(block);
    size_t left = block->size;
    CutInto(at, left, n, 10);
    if (left >= piece && left < 10 * piece) CutInto(at, left, n, SIZE_MAX);
    if (left) PushFree(reinterpret_cast<ScriptCell*>(at), left);
    return true;
  }
  if (10 * piece <= large_bound_) large_bound_ = largest;
  for (size_t from = 2 * n; from < LIST_COUNT; from += n) {
    if (SplitFromList(from, n)) return true;
  }
  if (n + 1 < LIST_COUNT && lists_[n + 1]) {
    FreeBlock* block = PopList(n + 1);
    PushOnList(reinterpret_cast<char*>(block), block->size, n);
    return true;
  }
  for (size_t from = n + 3; from < LIST_COUNT; ++from) {
    if (SplitFromList(from, n)) return true;
  }
  if (ScriptCell* block = TakeLarge(piece)) {
    PushOnList(reinterpret_cast<char*>(block), block->size, n);
    return true;
  }
  return false;
}

bool ScriptHeap::AddChunk(size_t usable) noexcept {
  void* raw = CoreAlloc(usable + CHUNK_OVERHEAD);
  if (!raw) return false;
  Chunk* chunk = static_cast<Chunk*>(raw);
  uintptr_t begin = (reinterpret_cast<uintptr_t>(chunk + 1) + 7) & ~uintptr_t{7};
  chunk->begin = reinterpret_cast<char*>(begin);
  chunk->end = chunk->begin + usable;
  chunk->next = chunks_;
  chunks_ = chunk;
  stats_.chunk_bytes += usable;
  stats_.chunk_peak = std::max(++stats_.chunk_count, stats_.chunk_peak);
  PushFree(reinterpret_cast<ScriptCell*>(chunk->begin), usable);
  return true;
}

ScriptCell* ScriptHeap::AllocateSlow(size_t bytes) noexcept {
  if (bytes > UINT32_MAX - CHUNK_OVERHEAD - 7) return nullptr;
  size_t size = std::max((bytes + 7) & ~size_t{7}, MIN_BLOCK);
  size_t growth = std::max(size, GROWTH_BYTES);
  ScriptCell* block;
  if (size < SMALL_LIMIT) {
    size_t n = size / 8;
    while (!lists_[n]) {
      if (!Refill(n) && !AddChunk(growth)) return nullptr;
    }
    block = PopList(n);
  } else {
    block = TakeLarge(size);
    if (!block) {
      if (!AddChunk(growth)) return nullptr;
      block = TakeLarge(size);
      if (!block) return nullptr;
    }
  }
  stats_.allocated_bytes += block->size;
  return block;
}

void ScriptHeap::RaiseAllocationFailure(size_t bytes) {
  if (bytes > UINT32_MAX - 7) RaiseFailure(STATUS_OBJECT_TOO_LARGE);
  RaiseNoMemory();
}

void ScriptHeap::MakeYoung(ScriptCell* cell) {
  if (cell->header & CELL_YOUNG) return;
  cell->header |= CELL_YOUNG;
  ListYoung(cell);
}

void ScriptHeap::ListYoung(ScriptCell* cell) {
  // A young cell without references needs nothing past the sweep's own
  // check of the bit.
  if (HoldsNoReferences(cell)) return;
  if (young_count_ == young_capacity_) {
    size_t capacity = young_capacity_ ? young_capacity_ * 2 : 16;
    void* grown = CoreRealloc(young_, capacity * sizeof(ScriptCell*));
    if (!grown) {
      cell->header &= ~CELL_YOUNG;
      RaiseNoMemory();
    }
    young_ = static_cast<ScriptCell**>(grown);
    young_capacity_ = capacity;
  }
  young_[young_count_++] = cell;
}

// ---- Marking ----

ScriptHeap::MarkSegment* ScriptHeap::NewSegment() noexcept {
  MarkSegment* segment = spares_;
  if (segment) {
    spares_ = segment->previous;
  } else {
    segment = static_cast<MarkSegment*>(CoreAlloc(sizeof(MarkSegment)));
    if (!segment) return nullptr;
    ++stats_.segments_allocated;
  }
  segment->slots[0] = nullptr;
  segment->top = &segment->slots[0];
  segment->previous = nullptr;
  return segment;
}

// Every reference the scan meets comes here: the checks stay in line and
// only a full segment leaves it.
__attribute__((always_inline)) inline void ScriptHeap::Push(ScriptCell* cell) noexcept {
  if (!cell) return;
  uint32_t header = cell->header;
  if (header & CELL_MARK) return;
  cell->header = header | CELL_MARK;
  if (HoldsNoReferences(header)) return;
  if (segment_->top != &segment_->slots[SEGMENT_SLOTS - 1]) {
    *++segment_->top = cell;
    return;
  }
  QueueInNewSegment(cell);
}

__attribute__((always_inline)) inline void ScriptHeap::PushSoon(ScriptCell* cell) noexcept {
  if (!cell) return;
  // A heap the caches hold has no wait to overlap, nor has a scan with
  // nothing else to do.
  if (!fetch_ahead_ ||
      (!soon_count_ && segment_->top == &segment_->slots[0] && !segment_->previous)) {
    Push(cell);
    return;
  }
  __builtin_prefetch(cell, 1);
  __builtin_prefetch(reinterpret_cast<char*>(cell) + 64);
  __builtin_prefetch(reinterpret_cast<char*>(cell) + 128);
  if (soon_count_ == SOON_SLOTS) {
    Push(soon_[soon_first_]);
    soon_[soon_first_] = cell;
    soon_first_ = (soon_first_ + 1) % SOON_SLOTS;
    return;
  }
  soon_[(soon_first_ + soon_count_++) % SOON_SLOTS] = cell;
}

// Answers false when nothing was waiting.
bool ScriptHeap::PushOldestSoon() noexcept {
  if (!soon_count_) return false;
  --soon_count_;
  Push(soon_[soon_first_]);
  soon_first_ = (soon_first_ + 1) % SOON_SLOTS;
  return true;
}

void ScriptHeap::QueueInNewSegment(ScriptCell* cell) noexcept {
  if (MarkSegment* fresh = NewSegment()) {
    fresh->previous = segment_;
    segment_ = fresh;
    stats_.segments_peak = std::max(++stats_.segments_in_use, stats_.segments_peak);
  } else {
    // The cells queued here stay marked; the rescan after the phase finds
    // their references.
    overflow_ = true;
    ++stats_.segment_failures;
    segment_->top = &segment_->slots[0];
  }
  *++segment_->top = cell;
}

void ScriptHeap::WalkProperties(PropertyBlock& block) noexcept {
  for (int i = 0; i < 4; ++i) {
    bool index_key = (block.flags[i] & PROPERTY_INDEX_KEY) != 0;
    if (!index_key && !block.keys[i]) continue;
    PushValue(block.values[i]);
    if (!index_key) MarkOnly(block.NameAt(i));
  }
}

void ScriptHeap::ScanObject(ScriptObjectCell* object) {
  Push(object->prototype);
  PropertyBlock& own = object->properties;
  if (own.flags[0] & PROPERTY_STRUCTURE) {
    for (int pair = 0; pair < 4; pair += 2) {
      if (!own.values[pair].CarriesReference()) continue;
      MarkOnly(own.values[pair].AsCell());
      PushSoon(own.values[pair + 1].AsCell());
    }
  } else {
    WalkProperties(own);
    for (PropertyBlockCell* block = own.next; block; block = block->block.next) {
      MarkOnly(block);
      WalkProperties(block->block);
    }
  }
  if (object->IsHost()) {
    HostObjectCell* host = static_cast<HostObjectCell*>(object);
    if (host->host && !(host->header & CELL_NO_HOST_MARK)) host->host->MarkReferences(*this);
    if (host->Kind() == OBJECT_FLAGS_GLOBAL) {
      GlobalObjectCell* global = static_cast<GlobalObjectCell*>(host);
      for (ScriptCell* prototype : global->prototypes) PushSoon(prototype);
      for (ScriptCell* constructor : global->constructors) PushSoon(constructor);
      for (CachedPairNode* node = global->cached_pairs; node; node = node->next) {
        PushSoon(node->first);
        PushSoon(node->second);
      }
    }
  } else if (object->ObjectClass() == OBJECT_CLASS_FUNCTION) {
    FunctionObjectCell* function = static_cast<FunctionObjectCell*>(object);
    PushSoon(function->code);
    PushSoon(function->construct_code);
    PushSoon(function->scope);
    if (no_context_suspended_) {
      function->activation = nullptr;
    } else {
      PushSoon(function->activation);
    }
  }
}

// In line in the drain loop, the one place that scans often.
__attribute__((always_inline)) inline void ScriptHeap::Scan(ScriptCell* cell) {
  if (cell->IsObject()) {
    ScanObject(static_cast<ScriptObjectCell*>(cell));
    return;
  }
  switch (cell->Kind()) {
    case CELL_KIND_STRING:
      PushSoon(static_cast<StringCell*>(cell)->buffer);
      break;
    case CELL_KIND_PROGRAM: {
      CompiledFunctionCell* program = static_cast<CompiledFunctionCell*>(cell);
      MarkOnly(program->name);
      if (!(program->flags & COMPILED_SLOT_MODE)) PushSoon(program->parameter_names);
      PushSoon(program->constants);
      PushSoon(program->source_info);
      PushSoon(program->native_script);
      break;
    }
    case CELL_KIND_CELL_ARRAY: {
      CellArrayCell* array = static_cast<CellArrayCell*>(cell);
      ScriptCell** cells = array->Cells();
      for (uint32_t i = 0; i < array->count; ++i) PushSoon(cells[i]);
      break;
    }
    case CELL_KIND_VALUE_VECTOR: {
      ValueVectorCell* vector = static_cast<ValueVectorCell*>(cell);
      PushSoon(vector->link);
      if (vector->values == vector->InlineValues()) {
        for (uint32_t i = 0; i < vector->count; ++i) PushValue(vector->values[i]);
      }
      break;
    }
    case CELL_KIND_SCOPE_NODE: {
      ScopeNodeCell* node = static_cast<ScopeNodeCell*>(cell);
      PushSoon(node->next);
      PushSoon(node->object);
      break;
    }
    case CELL_KIND_CHAINED_RECORD: {
      ChainedRecordCell* record = static_cast<ChainedRecordCell*>(cell);
      PushSoon(record->words[2]);
      PushSoon(record->words[1]);
      PushSoon(record->words[0]);
      break;
    }
    case CELL_KIND_PROPERTY_BLOCK: {
      // Ten blocks in place, then the rest of a long chain goes to the queue.
      PropertyBlockCell* block = static_cast<PropertyBlockCell*>(cell);
      for (int walked = 1;; ++walked) {
        WalkProperties(block->block);
        block = block->block.next;
        if (!block || block->IsMarked()) break;
        if (walked == 10) {
          PushSoon(block);
          break;
        }
        MarkOnly(block);
      }
      break;
    }
    default:
      break;
  }
}

void ScriptHeap::Drain() {
  for (;;) {
    ScriptCell* cell = *segment_->top;
    if (!cell) {
      if (!segment_->previous) {
        if (PushOldestSoon()) continue;
        return;
      }
      MarkSegment* emptied = segment_;
      segment_ = emptied->previous;
      emptied->previous = spares_;
      spares_ = emptied;
      --stats_.segments_in_use;
      continue;
    }
    --segment_->top;
    Scan(cell);
  }
}

void ScriptHeap::Mark(ScriptCell* cell) {
  // Outside a mark phase a mark would outlive it and hide the cell's
  // references from the next one.
  if (marking_) Push(cell);
}

void ScriptHeap::MarkRoots() {
  for (size_t i = root_count_; i-- > 0;) Push(*root_slots_[i]);
  protect_.ForEachBlockBackward([this](ScriptCell* cell) { Push(cell); });
  Drain();
  for (RootHolder* holder = holders_.next_; holder != &holders_; holder = holder->next_) {
    holder->MarkReferences(*this);
    Drain();
  }
}

void ScriptHeap::RescanWhileOverflow() {
  // Marked blocks are scanned where they lie; only unmarked references are
  // queued, so every pass that overflows has marked something new.
  while (overflow_) {
    overflow_ = false;
    ForEachBlock([this](ScriptCell* cell) {
      if (!cell->IsMarked() || HoldsNoReferences(cell)) return;
      Scan(cell);
      Drain();
    });
  }
}

void ScriptHeap::KeepYoung() {
  // A young cell nothing reached lives one collection more, and so must
  // everything it references. Only a cell still young and reached stays
  // listed; the others are marked now or were never young, and a cell
  // whose owner cleared the bit may be swept.
  size_t kept = 0;
  for (size_t i = 0; i < young_count_; ++i) {
    ScriptCell* cell = young_[i];
    if (!(cell->header & CELL_YOUNG)) continue;
    if (cell->IsMarked()) {
      young_[kept++] = cell;
      continue;
    }
    cell->header &= ~CELL_YOUNG;
    Push(cell);
    Drain();
  }
  young_count_ = kept;
  RescanWhileOverflow();
}

// ---- Sweeping ----

void ScriptHeap::Finalise(ScriptCell* cell) noexcept {
  if (!cell->IsObject()) return;
  if (!cell->IsHost()) {
    auto* object = static_cast<ScriptObjectCell*>(cell);
    if (object->ObjectClass() == OBJECT_CLASS_REGEXP && object->word != 0)
      RegExpObject::Finalise(object);
    return;
  }
  HostObjectCell* host = static_cast<HostObjectCell*>(cell);
  delete std::exchange(host->host, nullptr);
  if (host->Kind() == OBJECT_FLAGS_GLOBAL) {
    GlobalObjectCell* global = static_cast<GlobalObjectCell*>(host);
    while (CachedPairNode* node = global->cached_pairs) {
      global->cached_pairs = node->next;
      CoreFree(node);
    }
  }
}

namespace {
// How far into the next chunk the sweep asks for memory beyond its own
// place in this one. A whole chunk asked for at once outruns what the core
// can have in flight and stalls the walk; a line or two ahead of the same
// offset keeps the next chunk arriving at the walk's pace.
constexpr ptrdiff_t SWEEP_LEAD_BYTES = 128;
}  // namespace

void ScriptHeap::Sweep() {
  std::fill_n(lists_, LIST_COUNT, nullptr);
  large_ = nullptr;
  large_bound_ = 0;
  set_aside_ = nullptr;
  set_aside_bound_ = 0;
  stats_.live_bytes = 0;
  stats_.freed_bytes = 0;
  for (Chunk** link = &chunks_; *link;) {
    Chunk* chunk = *link;
    // Chunks lie in no address order, so no stream of the hardware's own
    // carries the walk from one into the next: the next one is asked for
    // while this one is walked.
    const char* ahead = nullptr;
    ptrdiff_t ahead_bytes = 0;
    if (const Chunk* next = chunk->next) {
      ahead = next->begin;
      ahead_bytes = next->end - next->begin;
      const char* end = ahead + std::min(ahead_bytes, SWEEP_LEAD_BYTES);
      for (const char* line = ahead; line < end; line += 64) __builtin_prefetch(line, 1);
    }
    char* run = nullptr;
    size_t run_size = 0;
    size_t live = 0;
    for (char *at = chunk->begin, *end = chunk->end; at < end;) {
      ScriptCell* cell = reinterpret_cast<ScriptCell*>(at);
      if (const ptrdiff_t lead = at - chunk->begin + SWEEP_LEAD_BYTES; lead < ahead_bytes) {
        __builtin_prefetch(ahead + lead, 1);
      }
      const uint32_t header = cell->header;
      const size_t size = cell->size;
      at += size;
      if (header & (CELL_MARK | CELL_YOUNG)) {
        // A marked cell keeps its grace; an unmarked young one spends it.
        cell->header =
            header & ~(CELL_MARK | CELL_NO_HOST_MARK | (header & CELL_MARK ? 0 : CELL_YOUNG));
        live += size;
        if (run) {
          PushFree(reinterpret_cast<ScriptCell*>(run), run_size);
          stats_.freed_bytes += run_size;
          run = nullptr;
        }
        continue;
      }
      // Only objects have anything to let go of.
      if (header & CELL_CLASS_MASK) Finalise(cell);
      if (!run) {
        run = reinterpret_cast<char*>(cell);
        run_size = 0;
      }
      run_size += size;
    }
    stats_.live_bytes += live;
    if (run && run == chunk->begin) {
      *link = chunk->next;
      stats_.freed_bytes += run_size;
      stats_.chunk_bytes -= static_cast<size_t>(chunk->end - chunk->begin);
      --stats_.chunk_count;
      CoreFree(chunk);
      continue;
    }
    if (run) {
      PushFree(reinterpret_cast<ScriptCell*>(run), run_size);
      stats_.freed_bytes += run_size;
    }
    link = &chunk->next;
  }
  stats_.allocated_bytes = stats_.live_bytes;
}

void ScriptHeap::FreeSpareSegments() noexcept {
  while (spares_) {
    MarkSegment* next = spares_->previous;
    CoreFree(spares_);
    spares_ = next;
  }
}

// ---- Collections ----

void ScriptHeap::Collect(bool release_spares) {
  if (running_context_ || !segment_) return;
  stats_.peak_heap_bytes = std::max(stats_.peak_heap_bytes, stats_.chunk_bytes);
  stats_.total_allocated += stats_.allocated_bytes - stats_.live_bytes;
  overflow_ = false;
  double start = NowMs();
  fetch_ahead_ = stats_.chunk_bytes >= FETCH_AHEAD_HEAP;
  marking_ = true;
  MarkRoots();
  RescanWhileOverflow();
  marking_ = false;
  // Before the young cells get their grace, so that a young name nothing
  // reached leaves the table now and its cell goes in the next collection.
  if (identifiers_) identifiers_->Purge();
  marking_ = true;
  KeepYoung();
  marking_ = false;
  double marked = NowMs();
  Sweep();
  if (release_spares) FreeSpareSegments();
  double end = NowMs();
  int ring = stats_.ring_index;
  stats_.mark_ms[ring] = marked - start;
  stats_.sweep_ms[ring] = end - marked;
  stats_.total_ms[ring] = end - start;
  stats_.total_collection_ms += end - start;
  ++stats_.collections;
  stats_.ring_index = (ring + 1) % ScriptHeapStats::RING;
}

int ScriptHeap::RequestCollection(int mode) {
  if (rounds_in_progress_ || collecting_) return 0;
  if (mode == COLLECT_EXPLICIT) {
    if (stats_.allocated_bytes - stats_.live_bytes < EXPLICIT_MINIMUM) return 0;
    if (!client_ || !client_->AnyContextSuspended()) no_context_suspended_ = true;
  }
  if (client_) client_->ReleaseScratch();
  collecting_ = true;
  Collect(false);
  collecting_ = false;
  size_t live = stats_.live_bytes;
  threshold_ = std::min(
      std::max(static_cast<size_t>(static_cast<double>(live) * GROWTH_FACTOR), INITIAL_THRESHOLD),
      live + THRESHOLD_HEADROOM);
  no_context_suspended_ = false;
  return client_ && client_->CollectionEnded() == 0 ? 1 : 0;
}

int ScriptHeap::CollectIfDue() {
  return stats_.allocated_bytes > threshold_ ? RequestCollection(COLLECT_THRESHOLD) : 0;
}

CellArrayCell* MakeCellArray(ScriptHeap& heap, uint32_t capacity) {
  auto* array = static_cast<CellArrayCell*>(
      heap.AllocateCell(sizeof(CellArrayCell) + size_t{capacity} * sizeof(ScriptCell*),
                        KindBits(CELL_KIND_CELL_ARRAY)));
  array->capacity = capacity;
  array->count = 0;
  std::fill_n(array->Cells(), capacity, nullptr);
  return array;
}
