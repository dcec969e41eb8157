#include "core/script/interpreter/property_table.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/script/script_engine_globals.h"
#include "core/script/script_heap.h"

namespace {

struct Slot {
  uint8_t flags = 0;
  uintptr_t key = 0;
  EngineValue value;
};

bool IsEmpty(const PropertyBlock* block, int i) noexcept { return block->flags[i] == 0 && block->keys[i] == 0; }
bool IsIndexEntry(const PropertyBlock* block, int i) noexcept { return (block->flags[i] & PROPERTY_INDEX_KEY) != 0; }
Slot Get(const PropertyBlock* block, int i) noexcept { return {block->flags[i], block->keys[i], block->values[i]}; }
void Set(PropertyBlock* block, int i, const Slot& slot) noexcept {
  block->flags[i] = slot.flags;
  block->keys[i] = slot.key;
  block->values[i] = slot.value;
}
void Clear(PropertyBlock* block, int i) noexcept { Set(block, i, Slot()); }
PropertyBlock* Next(const PropertyBlock* block) noexcept { return block->next ? &block->next->block : nullptr; }

void ClearBlock(PropertyBlock* block) noexcept {
  block->next = nullptr;
  for (int i = 0; i < 4; ++i) Clear(block, i);
}

PropertyBlockCell* NewBlock(ScriptHeap& heap) {
  auto* cell =
      static_cast<PropertyBlockCell*>(heap.AllocateCell(sizeof(PropertyBlockCell), KindBits(CELL_KIND_PROPERTY_BLOCK)));
  ClearBlock(&cell->block);
  return cell;
}

EngineValue CellValue(ScriptCell* cell) noexcept { return EngineValue::Reference(TAG_CELL, cell); }

// ---- Compact chains ----

uint32_t ChainLength(const PropertyBlock* first) noexcept {
  uint32_t length = 0;
  for (const PropertyBlock* block = first; block; block = Next(block)) {
    for (int i = 0; i < 4; ++i) {
      if (IsEmpty(block, i)) return length;
      ++length;
    }
  }
  return length;
}

uint32_t BlockCount(const PropertyBlock* first) noexcept {
  uint32_t count = 0;
  for (const PropertyBlock* block = first; block; block = Next(block)) ++count;
  return count;
}

PropertyBlock* BlockAt(PropertyBlock* first, uint32_t n) noexcept {
  PropertyBlock* block = first;
  while (block && n-- > 0) block = Next(block);
  return block;
}

PropertyEntry EntryAt(PropertyBlock* first, uint32_t position) noexcept {
  return {BlockAt(first, position / 4), static_cast<int>(position % 4)};
}

uint32_t PositionOf(PropertyBlock* first, const PropertyEntry& entry) noexcept {
  uint32_t base = 0;
  for (PropertyBlock* block = first; block != entry.block; block = Next(block)) base += 4;
  return base + static_cast<uint32_t>(entry.position);
}

// Whether inserting into a chain of this length needs one more block.
bool NeedsBlock(uint32_t length) noexcept { return length > 0 && length % 4 == 0; }

// A block record's block follows its two header words directly.
static_assert(alignof(PropertyBlock) <= sizeof(ScriptCell));
PropertyBlockCell* CellOfBlock(PropertyBlock* block) noexcept {
  return reinterpret_cast<PropertyBlockCell*>(reinterpret_cast<char*>(block) - sizeof(ScriptCell));
}

PropertyBlock* BlockOfCell(ScriptCell* cell) noexcept { return &reinterpret_cast<PropertyBlockCell*>(cell)->block; }

// A chain's blocks: walked from its first, or, in the indexed layout, read
// from a list. The index chain's list is the block array, first to last;
// the named chain's is kept in the name index's cells past its pairs, from
// the last cell backwards, starting with the chain's second block.
struct Chain {
  PropertyBlock* first = nullptr;
  ScriptCell** blocks = nullptr;  // the list's entry for block `base`
  uint32_t base = 0;
  int step = 1;
  uint32_t count = 0;  // blocks in the chain, when listed

  PropertyBlock* Block(uint32_t n) const noexcept {
    if (!blocks) return BlockAt(first, n);
    if (n < base) return first;
    return BlockOfCell(blocks[step * static_cast<long>(n - base)]);
  }
  PropertyBlock* Last() const noexcept {
    if (blocks) return Block(count - 1);
    PropertyBlock* last = first;
    while (last->next) last = Next(last);
    return last;
  }
};

// Puts the slot at `position`, moving every later entry one place on; the
// spare block, given when the chain is full, goes at its end. Answers the
// block the slot went into.
// The slot comes by reference and an append reads it field by field: a
// slot passed by value is read back whole from the caller's stores of its
// parts, which the processor cannot forward.
PropertyBlock* InsertAt(const Chain& chain, uint32_t length, uint32_t position,
                        const Slot& inserted, PropertyBlockCell* spare) noexcept {
  if (spare) chain.Last()->next = spare;
  PropertyBlock* block = spare && position == length ? &spare->block : chain.Block(position / 4);
  PropertyBlock* written = block;
  int i = static_cast<int>(position % 4);
  // An append, as most are, moves nothing.
  if (position == length) {
    Set(block, i, inserted);
    return written;
  }
  Slot slot = inserted;
  for (uint32_t at = position; at <= length; ++at) {
    Slot moved = Get(block, i);
    Set(block, i, slot);
    slot = moved;
    if (++i == 4) {
      i = 0;
      block = Next(block);
    }
  }
  return written;
}

// Entries from `from` on move one place back, the last taking the first
// entry of `next`: field by field, so that with `from` known each field is
// a few plain moves.
inline void ShiftBack(PropertyBlock* block, int from, const PropertyBlock* next) noexcept {
  for (int j = from; j < 3; ++j) block->flags[j] = block->flags[j + 1];
  for (int j = from; j < 3; ++j) block->keys[j] = block->keys[j + 1];
  for (int j = from; j < 3; ++j) block->values[j] = block->values[j + 1];
  block->flags[3] = next->flags[0];
  block->keys[3] = next->keys[0];
  block->values[3] = next->values[0];
}

// Removes the entry at `position`, moving every later one back in one walk,
// a block at a time; a block left empty after the first is unlinked. With
// `back_links`, every block past the one of `position` is left linked to
// the block before instead, for RepointMoved; the chain must be listed.
void RemoveAt(const Chain& chain, uint32_t length, uint32_t position, bool back_links = false) noexcept {
  if (position >= length) return;
  uint32_t ordinal = position / 4;
  const uint32_t last = (length - 1) / 4;
  PropertyBlock* block = chain.Block(ordinal);
  PropertyBlock* previous = nullptr;
  int i = static_cast<int>(position % 4);
  // A listed chain's blocks are read from its list, a few ahead of the
  // walk, so the walk waits on no link.
  constexpr uint32_t AHEAD = 8;
  while (ordinal < last) {
    PropertyBlock* next = chain.blocks ? chain.Block(ordinal + 1) : Next(block);
    if (chain.blocks && ordinal + AHEAD <= last) {
      // Every line of the block, for writing.
      const PropertyBlock* ahead = chain.Block(ordinal + AHEAD);
      __builtin_prefetch(ahead, 1);
      __builtin_prefetch(&ahead->values[1], 1);
      __builtin_prefetch(&ahead->values[3], 1);
    }
    if (i == 0) {
      ShiftBack(block, 0, next);
    } else {
      ShiftBack(block, i, next);
    }
    if (back_links) next->next = CellOfBlock(block);
    previous = block;
    block = next;
    ++ordinal;
    i = 0;
  }
  const int used = static_cast<int>(length - 4 * last);
  for (int j = i; j + 1 < used; ++j) Set(block, j, Get(block, j + 1));
  Clear(block, used - 1);
  // The last entry was the only one of its block, which is not the first.
  if (used == 1 && last > 0 && !back_links) {
    if (!previous) previous = chain.Block(last - 1);
    previous->next = nullptr;
  }
}

// ---- The indexed layout's structure ----

PropertyBlock* ChainOf(const PropertyBlock& table, int which) noexcept {
  const EngineValue& value = table.values[which];
  return value.IsUndefined() ? nullptr : &reinterpret_cast<PropertyBlockCell*>(value.AsCell())->block;
}

CellArrayCell* ArrayOf(const PropertyBlock& table, int which) noexcept {
  const EngineValue& value = table.values[which];
  return value.IsUndefined() ? nullptr : reinterpret_cast<CellArrayCell*>(value.AsCell());
}

CellArrayCell* Grown(ScriptHeap& heap, CellArrayCell* array) {
  CellArrayCell* grown = MakeCellArray(heap, array->capacity * 2);
  std::copy_n(array->Cells(), array->count, grown->Cells());
  grown->count = array->count;
  return grown;
}

uint32_t IndexedIndexCount(const PropertyBlock& table) noexcept {
  CellArrayCell* blocks = ArrayOf(table, PropertyTable::BLOCK_ARRAY);
  if (!blocks || blocks->count == 0) return 0;
  auto* last = reinterpret_cast<PropertyBlockCell*>(blocks->Cells()[blocks->count - 1]);
  return 4 * (blocks->count - 1) + ChainLength(&last->block);
}

uint32_t IndexedNameCount(const PropertyBlock& table) noexcept {
  CellArrayCell* index = ArrayOf(table, PropertyTable::NAME_INDEX);
  return index ? index->count / 2 : 0;
}

// Blocks of a named chain of this length: the first stays when emptied.
uint32_t NamedBlocks(uint32_t length) noexcept { return length == 0 ? 1 : (length + 3) / 4; }

// Cells of a name index with room for this many names and a list of their
// blocks one longer than they fill, for a chain that starts part-way into
// its first block.
uint32_t NameIndexCells(uint32_t names) noexcept { return 2 * names + NamedBlocks(names); }

// The most names a name index of `capacity` cells holds with that list:
// 4m + r names take 9m cells, and 3, 5 or 7 more for r = 1, 2, 3.
inline uint32_t PairRoom(uint32_t capacity) noexcept {
  return static_cast<uint32_t>(4 * uint64_t{capacity} / 9);
}

// The sorted pairs of a name index. Its free pairs lie as one gap among
// them, where the last insertion or removal left it, so that changes near
// one another move few pairs; the pairs after the gap end where the room
// for the block list starts. The gap's place, in pairs, is the key word of
// the table's name index entry.
//
// The named chain's list runs from the array's last cell backwards, block 1
// first. A block dropped from the front of the chain leaves its cell
// behind, so that removing the oldest names moves no part of the list. The
// key word of the named chain entry holds the empty entries before the
// first name in the first block (two bits) and the cells left behind.
struct NameIndex {
  CellArrayCell* array = nullptr;
  uint32_t gap = 0;  // the pairs before the gap
  uint32_t start = 0;
  uint32_t dropped = 0;

  static NameIndex Of(const PropertyBlock& table) noexcept {
    const uintptr_t offsets = table.keys[PropertyTable::NAMED_CHAIN];
    return {ArrayOf(table, PropertyTable::NAME_INDEX),
            static_cast<uint32_t>(table.keys[PropertyTable::NAME_INDEX]),
            static_cast<uint32_t>(offsets & 3), static_cast<uint32_t>(offsets >> 2)};
  }
  void Keep(PropertyBlock& table) const noexcept {
    table.keys[PropertyTable::NAME_INDEX] = gap;
    table.keys[PropertyTable::NAMED_CHAIN] = start | uintptr_t{dropped} << 2;
  }

  uint32_t Names() const noexcept { return array->count / 2; }
  // The named chain's entries, counting the empty ones before its first.
  uint32_t Length() const noexcept { return start + Names(); }
  uint32_t Blocks() const noexcept { return NamedBlocks(Length()); }
  // The cell of the chain's block 1; block k's is k - 1 cells before it.
  ScriptCell** List() const noexcept { return array->Cells() + array->capacity - 1 - dropped; }
  // Cells past the pairs, for the list and the cells it left behind.
  uint32_t ListRoom() const noexcept { return array->capacity - 2 * PairRoom(array->capacity); }
  // The gap's width in pairs.
  uint32_t Room() const noexcept { return PairRoom(array->capacity) - Names(); }
  ScriptCell** Pair(uint32_t n) const noexcept { return array->Cells() + 2 * (n < gap ? n : n + Room()); }

  // The pair position of a name, or where it goes, and in *pair where that
  // position's pair stands: either side of the gap is searched as a plain
  // sorted run.
  uint32_t Lower(uintptr_t name, ScriptCell*** pair = nullptr) const noexcept {
    ScriptCell** cells = array->Cells();
    uint32_t low = 0;
    uint32_t high = gap;
    if (gap == 0 || reinterpret_cast<uintptr_t>(cells[2 * (gap - 1)]) < name) {
      low = gap;
      high = Names();
      cells += 2 * Room();
    }
    while (low < high) {
      uint32_t middle = (low + high) / 2;
      if (reinterpret_cast<uintptr_t>(cells[2 * middle]) < name) {
        low = middle + 1;
      } else {
        high = middle;
      }
    }
    if (pair) *pair = cells + 2 * low;
    return low;
  }
  ScriptCell** Find(uintptr_t name) const noexcept {
    ScriptCell** pair;
    if (Lower(name, &pair) >= Names()) return nullptr;
    return reinterpret_cast<uintptr_t>(pair[0]) == name ? pair : nullptr;
  }

  // Only the pairs between the gap's old and new places move.
  void MoveGap(uint32_t to) noexcept {
    const uint32_t room = Room();
    ScriptCell** cells = array->Cells();
    if (room > 0 && to < gap) {
      std::memmove(cells + 2 * (to + room), cells + 2 * to, 2 * size_t{gap - to} * sizeof(ScriptCell*));
    } else if (room > 0 && to > gap) {
      std::memmove(cells + 2 * gap, cells + 2 * (gap + room), 2 * size_t{to - gap} * sizeof(ScriptCell*));
    }
    gap = to;
  }
  // Needs a free pair, and takes the gap's last place: names each below
  // the one before leave the gap at the front, where a search need not
  // look at it.
  void Insert(ScriptCell* name, PropertyBlock* block) noexcept {
    const uint32_t at = Lower(reinterpret_cast<uintptr_t>(name));
    MoveGap(at);
    ScriptCell** pair = array->Cells() + 2 * (at + Room() - 1);
    pair[0] = name;
    pair[1] = CellOfBlock(block);
    array->count += 2;
  }
  // The pair at `n` joins the gap.
  void RemovePair(uint32_t n) noexcept {
    MoveGap(n);
    array->count -= 2;
  }
  bool Remove(uintptr_t name) noexcept {
    const uint32_t at = Lower(name);
    if (at >= Names() || reinterpret_cast<uintptr_t>(Pair(at)[0]) != name) return false;
    RemovePair(at);
    return true;
  }

  // Twice the room, the pairs on either side of the gap and the block list
  // each copied to their places; no cell is left behind.
  void Grow(ScriptHeap& heap) {
    CellArrayCell* grown = MakeCellArray(heap, array->capacity * 2);
    const uint32_t names = Names();
    std::copy_n(array->Cells(), 2 * gap, grown->Cells());
    std::copy_n(Pair(gap), 2 * (names - gap), grown->Cells() + 2 * (PairRoom(grown->capacity) - names + gap));
    const uint32_t listed = Blocks() - 1;
    std::copy_n(List() + 1 - listed, listed, grown->Cells() + grown->capacity - listed);
    grown->count = array->count;
    array = grown;
    dropped = 0;
  }
  // The list moved back to the array's end, over the cells left behind.
  void CloseList() noexcept {
    const uint32_t listed = Blocks() - 1;
    ScriptCell** end = array->Cells() + array->capacity;
    std::memmove(end - listed, List() + 1 - listed, size_t{listed} * sizeof(ScriptCell*));
    dropped = 0;
  }
};

Chain NamedChain(const PropertyBlock& table, const NameIndex& index) noexcept {
  return {ChainOf(table, PropertyTable::NAMED_CHAIN), index.List(), 1, -1, index.Blocks()};
}

// The named chain's block `ordinal` (from 1) goes into its list.
void ListNamedBlock(const NameIndex& index, uint32_t ordinal, PropertyBlockCell* block) noexcept {
  index.List()[1 - static_cast<long>(ordinal)] = block;
}

Chain IndexChain(const PropertyBlock& table, CellArrayCell* blocks) noexcept {
  return {ChainOf(table, PropertyTable::INDEX_CHAIN), blocks->Cells(), 0, 1, blocks->count};
}

void SetStructure(PropertyBlock& table, int which, ScriptCell* cell) noexcept {
  table.values[which] = cell ? CellValue(cell) : EngineValue();
}

// Chain position of the n-th index entry of a linear table, or its length.
uint32_t LinearIndexPosition(PropertyBlock& table, uint32_t n) noexcept {
  uint32_t position = 0;
  uint32_t seen = 0;
  for (PropertyBlock* block = &table; block; block = Next(block)) {
    for (int i = 0; i < 4; ++i, ++position) {
      if (IsEmpty(block, i)) return position;
      if (IsIndexEntry(block, i) && seen++ == n) return position;
    }
  }
  return position;
}

}  // namespace

// ---- Lookups ----

bool PropertyTable::FindIndexedName(PropertyBlock& table, const ScriptCell* name, PropertyEntry* entry) noexcept {
  uintptr_t key = reinterpret_cast<uintptr_t>(name);
  const NameIndex index = NameIndex::Of(table);
  if (!index.array) return false;
  ScriptCell** pair = index.Find(key);
  if (!pair) return false;
  PropertyBlock* block = &reinterpret_cast<PropertyBlockCell*>(pair[1])->block;
  for (int i = 0; i < 4; ++i) {
    if (block->keys[i] == key && !IsIndexEntry(block, i)) {
      *entry = {block, i};
      return true;
    }
  }
  return false;
}

bool PropertyTable::FindIndex(PropertyBlock& table, uint32_t index, PropertyEntry* entry, uint32_t* count) noexcept {
  uint32_t below = 0;
  if (!IsIndexed(table)) {
    for (PropertyBlock* block = &table; block; block = Next(block)) {
      for (int i = 0; i < 4; ++i) {
        if (IsEmpty(block, i)) {
          *count = below;
          return false;
        }
        if (!IsIndexEntry(block, i)) continue;
        if (block->keys[i] >= index) {
          *count = below;
          *entry = {block, i};
          return block->keys[i] == index;
        }
        ++below;
      }
    }
    *count = below;
    return false;
  }
  CellArrayCell* blocks = ArrayOf(table, BLOCK_ARRAY);
  *count = 0;
  if (!blocks || blocks->count == 0) return false;
  // Keys ascend, so a key equal to its position has exactly that many
  // below it: a dense array finds every element without a search.
  if (index / 4 < blocks->count) {
    PropertyBlock* block = BlockOfCell(blocks->Cells()[index / 4]);
    int i = static_cast<int>(index % 4);
    if (!IsEmpty(block, i) && block->keys[i] == index) {
      *count = index;
      *entry = {block, i};
      return true;
    }
  }
  // Past the last entry: an append.
  PropertyBlock* last = BlockOfCell(blocks->Cells()[blocks->count - 1]);
  uint32_t in_last = ChainLength(last);
  if (in_last > 0 && last->keys[in_last - 1] < index) {
    *count = 4 * (blocks->count - 1) + in_last;
    return false;
  }
  auto first_of = [&](uint32_t k) { return BlockOfCell(blocks->Cells()[k])->keys[0]; };
  // The last block whose first index is not above the wanted one.
  uint32_t low = 0;
  uint32_t high = blocks->count;
  while (low < high) {
    uint32_t middle = (low + high) / 2;
    if (first_of(middle) <= index) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  if (low == 0) return false;
  uint32_t k = low - 1;
  PropertyBlock* block = &reinterpret_cast<PropertyBlockCell*>(blocks->Cells()[k])->block;
  for (int i = 0; i < 4; ++i) {
    if (IsEmpty(block, i) || block->keys[i] >= index) {
      *count = 4 * k + static_cast<uint32_t>(i);
      if (!IsEmpty(block, i) && block->keys[i] == index) {
        *entry = {block, i};
        return true;
      }
      return false;
    }
  }
  *count = 4 * k + 4;
  return false;
}

// ---- Adding ----

void PropertyTable::AddName(ScriptHeap& heap, PropertyBlock& table, ScriptCell* name,
                            uint8_t attributes, const EngineValue& value) {
  if (!IsIndexed(table)) {
    // The end of the chain and its length in one walk.
    PropertyBlock* last = &table;
    int used = 0;
    uint32_t blocks = 1;
    for (;;) {
      while (used < 4 && !IsEmpty(last, used)) ++used;
      if (used < 4 || !last->next) break;
      last = Next(last);
      used = 0;
      ++blocks;
    }
    if (used == 4) {
      // The table turns indexed before the entry that would need a fourth
      // block, so a failure leaves it as it was.
      if (blocks + 1 >= INDEXED_BLOCKS) {
        ConvertToIndexed(heap, table);
        AddName(heap, table, name, attributes, value);
        return;
      }
      PropertyBlockCell* spare = NewBlock(heap);
      last->next = spare;
      last = &spare->block;
      used = 0;
    }
    // Written field by field: a whole entry built aside and copied in
    // would be read back before its parts had been stored.
    last->flags[used] = static_cast<uint8_t>(attributes & PROPERTY_ATTRIBUTES);
    last->keys[used] = reinterpret_cast<uintptr_t>(name);
    last->values[used] = value;
    return;
  }
  Slot slot{static_cast<uint8_t>(attributes & PROPERTY_ATTRIBUTES),
            reinterpret_cast<uintptr_t>(name), value};
  NameIndex index = NameIndex::Of(table);
  CellArrayCell* old_index = index.array;
  // Everything that can fail comes first.
  PropertyBlockCell* first = nullptr;
  PropertyBlockCell* spare = nullptr;
  bool close_list = false;
  if (!old_index) {
    index = {MakeCellArray(heap, NameIndexCells(4))};
    first = NewBlock(heap);
  } else {
    const bool needs_block = NeedsBlock(index.Length());
    bool grow = index.Names() + 1 > PairRoom(old_index->capacity);
    // A new block's list cell may find the cells left behind in its way:
    // they are closed up when that frees a good share of the list's
    // length, and the list moves to a larger array otherwise, so that
    // neither is done again soon.
    if (!grow && needs_block && index.dropped + index.Blocks() > index.ListRoom()) {
      close_list = 4 * index.dropped >= index.Blocks();
      grow = !close_list;
    }
    if (grow) index.Grow(heap);
    if (needs_block) spare = NewBlock(heap);
  }
  if (close_list) index.CloseList();
  if (first) SetStructure(table, NAMED_CHAIN, first);
  if (index.array != old_index) SetStructure(table, NAME_INDEX, index.array);
  const uint32_t length = index.Length();
  PropertyBlock* written = InsertAt(NamedChain(table, index), length, length, slot, spare);
  if (spare) ListNamedBlock(index, length / 4, spare);
  index.Insert(name, written);
  index.Keep(table);
}

void PropertyTable::InsertIndex(ScriptHeap& heap, PropertyBlock& table, uint32_t position, uint32_t index,
                                uint8_t attributes, const EngineValue& value) {
  Slot slot{static_cast<uint8_t>((attributes & PROPERTY_ATTRIBUTES) | PROPERTY_INDEX_KEY), index, value};
  if (!IsIndexed(table)) {
    uint32_t length = ChainLength(&table);
    if (NeedsBlock(length) && BlockCount(&table) + 1 >= INDEXED_BLOCKS) {
      ConvertToIndexed(heap, table);
      InsertIndex(heap, table, position, index, attributes, value);
      return;
    }
    PropertyBlockCell* spare = NeedsBlock(length) ? NewBlock(heap) : nullptr;
    InsertAt({&table}, length, LinearIndexPosition(table, position), slot, spare);
    return;
  }
  CellArrayCell* blocks = ArrayOf(table, BLOCK_ARRAY);
  uint32_t length = IndexedIndexCount(table);
  CellArrayCell* new_blocks = nullptr;
  PropertyBlockCell* spare = nullptr;
  if (!blocks) {
    new_blocks = MakeCellArray(heap, 4);
    spare = NewBlock(heap);
  } else if (NeedsBlock(length)) {
    if (blocks->count == blocks->capacity) new_blocks = Grown(heap, blocks);
    spare = NewBlock(heap);
  }
  if (!blocks) {
    SetStructure(table, BLOCK_ARRAY, new_blocks);
    SetStructure(table, INDEX_CHAIN, spare);
    new_blocks->Cells()[new_blocks->count++] = spare;
    Set(&spare->block, 0, slot);
    return;
  }
  if (new_blocks) {
    SetStructure(table, BLOCK_ARRAY, new_blocks);
    blocks = new_blocks;
  }
  InsertAt(IndexChain(table, blocks), length, position, slot, spare);
  if (spare) blocks->Cells()[blocks->count++] = spare;
}

bool PropertyTable::AppendIndex(ScriptHeap& heap, PropertyBlock& table, uint32_t index,
                                uint8_t attributes, const EngineValue& value) {
  const Slot slot{static_cast<uint8_t>((attributes & PROPERTY_ATTRIBUTES) | PROPERTY_INDEX_KEY),
                  index, value};
  if (!IsIndexed(table)) {
    // Elements keep ascending order along the chain, so the last one is
    // the largest: one below the new index puts it last. It is looked for
    // from the chain's end, where an array's elements lie.
    PropertyBlock* last = &table;
    uint32_t blocks = 1;
    for (; last->next; last = Next(last)) ++blocks;
    int used = 0;
    while (used < 4 && !IsEmpty(last, used)) ++used;
    if (used == 0 && blocks > 1) return false;
    int largest = used - 1;
    while (largest >= 0 && !IsIndexEntry(last, largest)) --largest;
    if (largest >= 0) {
      if (last->keys[largest] >= index) return false;
    } else {
      for (PropertyBlock* block = &table; block != last; block = Next(block)) {
        for (int i = 0; i < 4; ++i) {
          if (IsIndexEntry(block, i) && block->keys[i] >= index) return false;
        }
      }
    }
    if (used < 4) {
      Set(last, used, slot);
      return true;
    }
    // The switch to the indexed layout is the general way's.
    if (blocks + 1 >= INDEXED_BLOCKS) return false;
    PropertyBlockCell* spare = NewBlock(heap);
    last->next = spare;
    Set(&spare->block, 0, slot);
    return true;
  }
  CellArrayCell* blocks = ArrayOf(table, BLOCK_ARRAY);
  if (!blocks || blocks->count == 0) return false;
  PropertyBlock* last = BlockOfCell(blocks->Cells()[blocks->count - 1]);
  const uint32_t used = ChainLength(last);
  if (used == 0 || last->keys[used - 1] >= index) return false;
  if (used < 4) {
    Set(last, static_cast<int>(used), slot);
    return true;
  }
  // A new block, and a longer list when the list is full: both made
  // before anything is linked, so a failure leaves the table whole.
  CellArrayCell* grown = blocks->count == blocks->capacity ? Grown(heap, blocks) : nullptr;
  PropertyBlockCell* spare = NewBlock(heap);
  if (grown) {
    SetStructure(table, BLOCK_ARRAY, grown);
    blocks = grown;
  }
  last->next = spare;
  Set(&spare->block, 0, slot);
  blocks->Cells()[blocks->count++] = spare;
  return true;
}

void PropertyTable::ConvertToIndexed(ScriptHeap& heap, PropertyBlock& table) {
  uint32_t named = 0;
  uint32_t indexed = 0;
  for (PropertyBlock* block = &table; block; block = Next(block)) {
    for (int i = 0; i < 4 && !IsEmpty(block, i); ++i) ++(IsIndexEntry(block, i) ? indexed : named);
  }
  // The new chains and arrays first: a failure leaves the linear table.
  auto make_chain = [&](uint32_t entries) -> PropertyBlockCell* {
    PropertyBlockCell* head = nullptr;
    for (uint32_t k = (entries + 3) / 4; k-- > 0;) {
      PropertyBlockCell* block = NewBlock(heap);
      block->block.next = head;
      head = block;
    }
    return head;
  };
  PropertyBlockCell* named_chain = make_chain(named);
  PropertyBlockCell* index_chain = make_chain(indexed);
  NameIndex name_index{named ? MakeCellArray(heap, NameIndexCells(named + 3)) : nullptr};
  uint32_t index_blocks = (indexed + 3) / 4;
  CellArrayCell* block_array = indexed ? MakeCellArray(heap, index_blocks + 3) : nullptr;

  PropertyBlock embedded = table;
  uint32_t named_at = 0;
  uint32_t indexed_at = 0;
  for (PropertyBlock* block = &embedded; block; block = Next(block)) {
    for (int i = 0; i < 4 && !IsEmpty(block, i); ++i) {
      Slot slot = Get(block, i);
      if (IsIndexEntry(block, i)) {
        PropertyEntry to = EntryAt(&index_chain->block, indexed_at++);
        Set(to.block, to.position, slot);
      } else {
        PropertyEntry to = EntryAt(&named_chain->block, named_at++);
        Set(to.block, to.position, slot);
        name_index.Insert(reinterpret_cast<ScriptCell*>(slot.key), to.block);
      }
    }
  }
  uint32_t ordinal = 0;
  for (PropertyBlockCell* block = named_chain; block; block = block->block.next) {
    if (ordinal > 0) ListNamedBlock(name_index, ordinal, block);
    ++ordinal;
  }
  for (PropertyBlockCell* block = index_chain; block; block = block->block.next) {
    block_array->Cells()[block_array->count++] = block;
  }
  ClearBlock(&table);
  for (int i = 0; i < 4; ++i) table.flags[i] = PROPERTY_STRUCTURE;
  SetStructure(table, NAME_INDEX, name_index.array);
  name_index.Keep(table);
  SetStructure(table, NAMED_CHAIN, named_chain);
  SetStructure(table, BLOCK_ARRAY, block_array);
  SetStructure(table, INDEX_CHAIN, index_chain);
}

// ---- Removing ----

namespace {

// One pass over every pair: a name no longer in the block its pair gives
// moved into the block that block's link leads to.
void RepointToLinked(NameIndex& index) noexcept {
  // The blocks are read a few pairs ahead, and every pair written, as
  // which ones move cannot be foreseen.
  constexpr uint32_t AHEAD = 2 * 16;
  auto repoint = [](ScriptCell** cells, uint32_t count) {
    for (uint32_t n = 0; n < count; n += 2) {
      if (n + AHEAD < count) {
        // The link and the keys, which may straddle two lines.
        const PropertyBlock* ahead = BlockOfCell(cells[n + AHEAD + 1]);
        __builtin_prefetch(&ahead->next);
        __builtin_prefetch(&ahead->keys[3]);
      }
      const PropertyBlock* block = BlockOfCell(cells[n + 1]);
      const uintptr_t name = reinterpret_cast<uintptr_t>(cells[n]);
      const uintptr_t stayed = (block->keys[0] == name) | (block->keys[1] == name) | (block->keys[2] == name) |
                               (block->keys[3] == name);
      // Chosen by a mask: which pairs moved follows no pattern a branch
      // could learn.
      const uintptr_t keep = 0 - stayed;
      cells[n + 1] = reinterpret_cast<ScriptCell*>((reinterpret_cast<uintptr_t>(cells[n + 1]) & keep) |
                                                   (reinterpret_cast<uintptr_t>(block->next) & ~keep));
    }
  };
  repoint(index.array->Cells(), 2 * index.gap);
  repoint(index.Pair(index.gap), 2 * (index.Names() - index.gap));
}

// After a compaction by RemoveAt with back links: a name that moved went
// into the block before, which its old block's link now leads to. The pair
// of `removed` is dropped, the pairs repointed, and then the chain's links
// lead forward again.
void RepointMoved(const Chain& chain, NameIndex& index, uint32_t ordinal, uint32_t last,
                  uint32_t length, uintptr_t removed) noexcept {
  index.Remove(removed);
  RepointToLinked(index);
  for (uint32_t k = ordinal + 1; k <= last; ++k) {
    chain.Block(k)->next = k < last ? CellOfBlock(chain.Block(k + 1)) : nullptr;
  }
  // The last block was emptied: the one before ends the chain.
  if ((length - 1) % 4 == 0) chain.Block(last - 1)->next = nullptr;
}

// Entries before `to` move one place on, the first taking the last entry
// of `previous`: field by field, as ShiftBack.
inline void ShiftOn(PropertyBlock* block, int to, const PropertyBlock* previous) noexcept {
  for (int j = to; j > 0; --j) block->flags[j] = block->flags[j - 1];
  for (int j = to; j > 0; --j) block->keys[j] = block->keys[j - 1];
  for (int j = to; j > 0; --j) block->values[j] = block->values[j - 1];
  block->flags[0] = previous->flags[3];
  block->keys[0] = previous->keys[3];
  block->values[0] = previous->values[3];
}

// Removes the entry at `position` of a listed chain whose entries begin at
// `start` of its first block, moving every earlier one on one place; the
// place at `start` is left empty.
void RemoveTowardsFront(const Chain& chain, uint32_t start, uint32_t position) noexcept {
  uint32_t ordinal = position / 4;
  PropertyBlock* block = chain.Block(ordinal);
  int i = static_cast<int>(position % 4);
  constexpr uint32_t AHEAD = 8;
  while (ordinal > 0) {
    if (ordinal > AHEAD) {
      const PropertyBlock* ahead = chain.Block(ordinal - AHEAD);
      __builtin_prefetch(ahead, 1);
      __builtin_prefetch(&ahead->values[1], 1);
      __builtin_prefetch(&ahead->values[3], 1);
    }
    PropertyBlock* previous = chain.Block(ordinal - 1);
    if (i == 3) {
      ShiftOn(block, 3, previous);
    } else {
      ShiftOn(block, i, previous);
    }
    block = previous;
    --ordinal;
    i = 3;
  }
  for (int j = i; j > static_cast<int>(start); --j) Set(block, j, Get(block, j - 1));
  Clear(block, static_cast<int>(start));
}

}  // namespace

void PropertyTable::RemoveEntry(PropertyBlock& table, const PropertyEntry& entry) noexcept {
  if (!IsIndexed(table)) {
    RemoveAt({&table}, ChainLength(&table), PositionOf(&table, entry));
    return;
  }
  NameIndex index = NameIndex::Of(table);
  const uint32_t names = index.Names();
  const uint32_t length = index.Length();
  Chain chain = NamedChain(table, index);
  // Searched from both ends of the block list at once, as removals come
  // mostly near one of them.
  uint32_t front = 0;
  uint32_t back = chain.count - 1;
  while (front < back && chain.Block(front) != entry.block && chain.Block(back) != entry.block) {
    ++front;
    --back;
  }
  const uint32_t ordinal = chain.Block(front) == entry.block ? front : chain.Block(back) == entry.block ? back : 0;
  const uint32_t position = 4 * ordinal + static_cast<uint32_t>(entry.position);
  const uintptr_t name = entry.Key();
  const uint32_t before = position - index.start;
  // The shorter side moves: the names before it one place on, or those
  // after it one place back. Removing the oldest name moves none.
  if (before < names - 1 - before) {
    RemoveTowardsFront(chain, index.start, position);
    index.Remove(name);
    // The last entry of each earlier block moved into the block after,
    // where that block's link leads.
    if (ordinal * 16 >= names) {
      RepointToLinked(index);
    } else {
      for (uint32_t k = 1; k <= ordinal; ++k) {
        PropertyBlock* block = chain.Block(k);
        if (ScriptCell** pair = index.Find(block->keys[0])) pair[1] = CellOfBlock(block);
      }
    }
    // A first block left empty is dropped; its list cell stays behind.
    if (++index.start == 4) {
      SetStructure(table, NAMED_CHAIN, CellOfBlock(chain.Block(1)));
      index.start = 0;
      ++index.dropped;
    }
    index.Keep(table);
    return;
  }
  const uint32_t last = (length - 1) / 4;
  const uint32_t moving = last - ordinal;
  // The first entry of each later block moves into the block before. Few
  // such names are found by search; many, in one pass over every pair,
  // which also drops the removed name's pair.
  if (moving > 0 && moving * 16 >= names) {
    RemoveAt(chain, length, position, true);
    RepointMoved(chain, index, ordinal, last, length, name);
  } else {
    RemoveAt(chain, length, position);
    if (moving > 0) {
      PropertyBlock* block = entry.block;
      for (uint32_t k = ordinal; k < last; ++k, block = Next(block)) {
        if (ScriptCell** pair = index.Find(block->keys[3])) pair[1] = CellOfBlock(block);
      }
    }
    index.Remove(name);
  }
  // An emptied chain starts again at the front of its first block.
  if (names == 1) index.start = 0;
  index.Keep(table);
}

void PropertyTable::RemoveIndexAt(PropertyBlock& table, uint32_t position) noexcept {
  if (!IsIndexed(table)) {
    RemoveAt({&table}, ChainLength(&table), LinearIndexPosition(table, position));
    return;
  }
  uint32_t length = IndexedIndexCount(table);
  if (position >= length) return;
  CellArrayCell* blocks = ArrayOf(table, BLOCK_ARRAY);
  if (length == 1) {
    SetStructure(table, BLOCK_ARRAY, nullptr);
    SetStructure(table, INDEX_CHAIN, nullptr);
    return;
  }
  RemoveAt(IndexChain(table, blocks), length, position);
  blocks->count = (length - 1 + 3) / 4;
}

void PropertyTable::RemoveIndexesFrom(PropertyBlock& table, uint32_t first) noexcept {
  PropertyEntry entry;
  for (;;) {
    uint32_t count = Count(table).indexes;
    if (count == 0 || !IndexAt(table, count - 1, &entry) || entry.Key() < first) return;
    RemoveIndexAt(table, count - 1);
  }
}

// ---- Counting and enumeration ----

PropertyCounts PropertyTable::Count(const PropertyBlock& table) noexcept {
  PropertyCounts counts;
  if (IsIndexed(table)) {
    counts.names = IndexedNameCount(table);
    counts.indexes = IndexedIndexCount(table);
    return counts;
  }
  for (const PropertyBlock* block = &table; block; block = Next(block)) {
    for (int i = 0; i < 4 && !IsEmpty(block, i); ++i) ++(IsIndexEntry(block, i) ? counts.indexes : counts.names);
  }
  return counts;
}

void PropertyTable::VisitKeys(PropertyBlock& table, KeyVisit visit, void* data) noexcept {
  if (IsIndexed(table)) {
    const uint32_t indexes = IndexedIndexCount(table);
    CellArrayCell* blocks = ArrayOf(table, BLOCK_ARRAY);
    for (uint32_t n = 0; n < indexes; ++n) {
      PropertyBlock& block = reinterpret_cast<PropertyBlockCell*>(blocks->Cells()[n / 4])->block;
      if (!visit(data, block.keys[n % 4], block.flags[n % 4])) return;
    }
    if (!ArrayOf(table, NAME_INDEX)) return;
    const NameIndex index = NameIndex::Of(table);
    const uint32_t end = index.Length();
    PropertyBlock* block = ChainOf(table, NAMED_CHAIN);
    for (uint32_t n = index.start; n < end && block != nullptr; ++n) {
      if (!visit(data, block->keys[n % 4], block->flags[n % 4])) return;
      if (n % 4 == 3) block = Next(block);
    }
    return;
  }
  for (PropertyBlock* block = &table; block; block = Next(block)) {
    for (int i = 0; i < 4 && !IsEmpty(block, i); ++i) {
      if (!visit(data, block->keys[i], block->flags[i])) return;
    }
  }
}

bool PropertyTable::NameAt(PropertyBlock& table, uint32_t n, PropertyEntry* entry) noexcept {
  if (IsIndexed(table)) {
    if (n >= IndexedNameCount(table)) return false;
    const NameIndex index = NameIndex::Of(table);
    const uint32_t position = index.start + n;
    *entry = {NamedChain(table, index).Block(position / 4), static_cast<int>(position % 4)};
    return true;
  }
  uint32_t seen = 0;
  for (PropertyBlock* block = &table; block; block = Next(block)) {
    for (int i = 0; i < 4 && !IsEmpty(block, i); ++i) {
      if (!IsIndexEntry(block, i) && seen++ == n) {
        *entry = {block, i};
        return true;
      }
    }
  }
  return false;
}

bool PropertyTable::IndexAt(PropertyBlock& table, uint32_t n, PropertyEntry* entry) noexcept {
  if (IsIndexed(table)) {
    CellArrayCell* blocks = ArrayOf(table, BLOCK_ARRAY);
    if (!blocks || n / 4 >= blocks->count) return false;
    // Every block but the last is full: only the last needs reading here.
    PropertyBlock* block = BlockOfCell(blocks->Cells()[n / 4]);
    int i = static_cast<int>(n % 4);
    if (n / 4 + 1 == blocks->count && IsEmpty(block, i)) return false;
    *entry = {block, i};
    return true;
  }
  uint32_t position = LinearIndexPosition(table, n);
  PropertyEntry at = EntryAt(&table, position);
  if (!at.block || IsEmpty(at.block, at.position)) return false;
  *entry = at;
  return true;
}

// ---- Stores, arrays and the global object ----

void OverwriteEntry(const PropertyEntry& entry, const EngineValue& value, uint8_t attributes) noexcept {
  if (attributes & PROPERTY_FORCE) {
    entry.Flags() = static_cast<uint8_t>((entry.Flags() & ~PROPERTY_ATTRIBUTES) | (attributes & PROPERTY_ATTRIBUTES));
  } else if (entry.Flags() & PROPERTY_READ_ONLY) {
    return;
  }
  entry.Value() = value;
}

void StoreOwnNamed(ScriptHeap& heap, PropertyBlock& table, ScriptCell* name, const EngineValue& value,
                   uint8_t attributes) {
  PropertyEntry entry;
  if (PropertyTable::FindName(table, name, &entry)) {
    OverwriteEntry(entry, value, attributes);
  } else {
    PropertyTable::AddName(heap, table, name, attributes, value);
  }
}

void StoreOwnIndexed(ScriptHeap& heap, PropertyBlock& table, uint32_t index, const EngineValue& value,
                     uint8_t attributes) {
  PropertyEntry entry;
  uint32_t position;
  if (PropertyTable::FindDenseIndex(table, index, &entry)) {
    OverwriteEntry(entry, value, attributes);
  } else if (PropertyTable::AppendIndex(heap, table, index, attributes, value)) {
    return;
  } else if (PropertyTable::FindIndex(table, index, &entry, &position)) {
    OverwriteEntry(entry, value, attributes);
  } else {
    PropertyTable::InsertIndex(heap, table, position, index, attributes, value);
  }
}

namespace {

void InitObject(ScriptObjectCell* object, ScriptObjectCell* prototype, size_t bytes) noexcept {
  std::memset(reinterpret_cast<char*>(object) + sizeof(ScriptCell), 0, bytes - sizeof(ScriptCell));
  object->prototype = prototype;
  ClearBlock(&object->properties);
}

void SetLength(ScriptEngineGlobals& globals, ArrayObjectCell* array, uint32_t length) noexcept {
  array->length = length;
  // "length" is the array's first named entry and cannot be deleted, so it
  // stays first in either layout: looked at there before any search.
  EngineValue* first =
      PropertyTable::FirstNamedValue(array->properties, globals.Predefined(ScriptEngineGlobals::PREDEFINED_LENGTH));
  if (first != nullptr) {
    first->SetUnsigned(length);
    return;
  }
  PropertyEntry entry;
  if (PropertyTable::FindName(array->properties, globals.Predefined(ScriptEngineGlobals::PREDEFINED_LENGTH), &entry)) {
    entry.Value().SetUnsigned(length);
  }
}

}  // namespace

ArrayObjectCell* ScriptArray::Create(ScriptEngineGlobals& globals, ScriptObjectCell* prototype) {
  auto* array = static_cast<ArrayObjectCell*>(
      globals.heap.AllocateCell(sizeof(ArrayObjectCell), ClassBits(OBJECT_CLASS_ARRAY) | KindBits(OBJECT_FLAGS_PLAIN)));
  InitObject(array, prototype, sizeof(ArrayObjectCell));
  PropertyTable::AddName(globals.heap, array->properties, globals.Predefined(ScriptEngineGlobals::PREDEFINED_LENGTH),
                         PROPERTY_DONT_ENUM | PROPERTY_DONT_DELETE, EngineValue::Int32(0));
  return array;
}

void ScriptArray::PutIndex(ScriptEngineGlobals& globals, ArrayObjectCell* array, uint32_t index,
                           const EngineValue& value, uint8_t attributes) {
  if (index >= array->length && index != UINT32_MAX) SetLength(globals, array, index + 1);
  StoreOwnIndexed(globals.heap, array->properties, index, value, attributes & ~PROPERTY_FORCE);
}

ArrayPutResult ScriptArray::PutName(ScriptEngineGlobals& globals, ArrayObjectCell* array, ScriptCell* name,
                                    const EngineValue& value, uint8_t attributes) {
  if (name != globals.Predefined(ScriptEngineGlobals::PREDEFINED_LENGTH)) {
    StoreOwnNamed(globals.heap, array->properties, name, value, attributes);
    return ARRAY_PUT_DONE;
  }
  if (value.IsObject()) return ARRAY_PUT_NEEDS_NUMBER;
  double number = value.ToNumber();
  if (!(number >= 0 && number < 4294967296.0 && number == std::floor(number))) return ARRAY_PUT_RANGE_ERROR;
  uint32_t length = static_cast<uint32_t>(number);
  if (length < array->length) PropertyTable::RemoveIndexesFrom(array->properties, length);
  SetLength(globals, array, length);
  return ARRAY_PUT_DONE;
}

GlobalObjectCell* ScriptGlobalObject::Create(ScriptHeap& heap, HostObject* host_data) {
  auto* global = static_cast<GlobalObjectCell*>(heap.AllocateCell(
      sizeof(GlobalObjectCell), ClassBits(OBJECT_CLASS_OBJECT) | CELL_HOST | KindBits(OBJECT_FLAGS_GLOBAL)));
  InitObject(global, nullptr, sizeof(GlobalObjectCell));
  global->host = host_data;
  return global;
}
