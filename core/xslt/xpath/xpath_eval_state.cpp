/*
 * Keeps what an evaluation changes: typed slot arrays cut from one block, two record pools, the
 * step budget and the error text. Prepare comes first; it allocates the arrays once, and later
 * calls only null the pointer slots and arm EndRun again. During a run, values are taken from a
 * pool with one reference and go back through Release. EndRun lets go of what the slots still hold
 * and only then frees the pools, since releasing puts records back into them. The slot arrays
 * outlive the run and go with the state. Methods that hand out records raise on failure, while
 * Prepare and ReportError answer a status.
 */
#include "core/xslt/xpath/xpath_eval_state.h"

#include <cstring>
#include <new>
#include <string>
#include <type_traits>

#include "core/base/memory/core_alloc.h"
#include "core/base/status/raise.h"
#include "core/base/strings/uni_cstring.h"
#include "core/xslt/xpath/xpath_node_room.h"
#include "core/xslt/xpath/xpath_node_set.h"

// EndRun deletes these objects through base pointers, so the destructor must stay virtual for the
// derived part to be destroyed.
XPathSlotObject::~XPathSlotObject() = default;

// Each known kind gets one bit, so sets of kinds can be joined with a bitwise or. Any other kind
// gives 15, all four bits: it may turn out to be any of them.
int32_t XPathKindToBits(int32_t kind) noexcept {
  switch (kind) {
    case XPATH_KIND_NUMBER:
      return 1;
    case XPATH_KIND_BOOLEAN:
      return 2;
    case XPATH_KIND_STRING:
      return 4;
    case XPATH_KIND_NODE_SET:
      return 8;
    default:
      return 15;
  }
}

// Only a single bit names a kind. A mixed set such as 3, number or boolean, gives 0, which is
// XPATH_KIND_UNKNOWN, and so does 15.
int32_t XPathBitsToKind(int32_t bits) noexcept {
  switch (bits) {
    case 1:
      return XPATH_KIND_NUMBER;
    case 2:
      return XPATH_KIND_BOOLEAN;
    case 4:
      return XPATH_KIND_STRING;
    case 8:
      return XPATH_KIND_NODE_SET;
    default:
      return 0;
  }
}

// The value holds one reference on its item but owns its set, list and text outright. The
// collections are cleared with the frame before they are deleted. The count and pool_link are left
// alone, as they belong to Release and the pool.
void XPathValue::ClearPayload(XPathEvalFrame* frame) noexcept {
  if (item) item->Release(frame);
  item = nullptr;
  if (set) {
    set->Clear(frame);
    delete set;
    set = nullptr;
  }
  if (list) {
    list->Clear(frame);
    delete list;
    list = nullptr;
  }
  CoreFree(text);
  text = nullptr;
  text_length = 0;
  number = 0;
  boolean = false;
  kind = NONE;
}

namespace {

// Resets only the count and the kind. Payload pointers are not freed here, so they must be cleared
// before a value is given back.
void ResetRecord(XPathValue* value) noexcept {
  value->count = 0;
  value->kind = XPathValue::NONE;
}
void ResetRecord(XPathNodeItem* item) noexcept { item->Clear(); }

}  // namespace

// Gives 16 for up to 16 blocks, 32 for 17 to 32, and so on. Take relies on this rule to know when
// the table is full, so growth there must keep doubling from 16.
template <class Record>
int32_t XPathRecordPool<Record>::Capacity() const noexcept {
  int32_t capacity = 16;
  while (capacity < blocks_) capacity *= 2;
  return capacity;
}

template <class Record>
Record* XPathRecordPool<Record>::Take() {
  if (!free_) {
    int32_t capacity = Capacity();
    if (!table_ || blocks_ == capacity) {
      // A table already above 16777216 entries is not doubled again, which keeps the capacity
      // within int32_t.
      if (table_ && capacity > (1 << 24)) RaiseNoMemory();
      if (table_) capacity *= 2;
      auto* table = static_cast<Record**>(CoreAlloc(sizeof(Record*) * static_cast<size_t>(capacity)));
      if (!table) RaiseNoMemory();
      for (int32_t i = 0; i < blocks_; ++i) table[i] = table_[i];
      CoreFree(table_);
      table_ = table;
    }
    // The first 16 blocks hold 16 records each, 256 in all; the 17th comes with the doubled table
    // and holds 32.
    const int32_t size = capacity;
    // Blocks are arrays of records, freed whole by FreeAll.
    Record* block = new (std::nothrow) Record[static_cast<size_t>(size)];
    // blocks_ has not moved yet, so FreeAll still deletes just the blocks that exist. A table
    // doubled above is kept, and the next Take replaces it by another of the same size.
    if (!block) RaiseNoMemory();
    table_[blocks_++] = block;
    // Linked from the back, so that the records of a block are handed out from index 0 upwards.
    for (int32_t i = size; i-- > 0;) {
      ResetRecord(&block[i]);
      block[i].pool_link = free_;
      free_ = &block[i];
    }
  }
  // The free list is a stack: the record given back last goes out first.
  Record* record = free_;
  free_ = record->pool_link;
  record->pool_link = nullptr;
  ++outstanding_;
  return record;
}

// The record must come from this pool and be out at the time. Giving one back twice in a row would
// link it to itself, and Take would then hand it out repeatedly.
template <class Record>
void XPathRecordPool<Record>::GiveBack(Record* record) noexcept {
  ResetRecord(record);
  record->pool_link = free_;
  free_ = record;
  --outstanding_;
}

template <class Record>
void XPathRecordPool<Record>::FreeAll() noexcept {
  // A run that took no record has nothing to give back.
  if (!table_) {
    outstanding_ = 0;
    free_ = nullptr;
    return;
  }
  // Records still out are destroyed too, so no pointer to one may be used afterwards. XPathValue
  // has no destructor that frees its payload; its values must be released before this.
  for (int32_t i = 0; i < blocks_; ++i) delete[] table_[i];
  CoreFree(table_);
  table_ = nullptr;
  blocks_ = 0;
  outstanding_ = 0;
  free_ = nullptr;
}

// The member templates are defined only in this source file, so other files link against these two
// instantiations. A pool of another record type needs a line here and a ResetRecord overload.
template class XPathRecordPool<XPathValue>;
template class XPathRecordPool<XPathNodeItem>;

namespace {

// All slot arrays share one block, in slot-kind order, each array's bytes
// rounded up to 8 so that every kind starts aligned for its type.
constexpr size_t SLOT_SIZE[XPATH_SLOT_KINDS] = {
    sizeof(uint32_t),         sizeof(XPathValue*),     sizeof(double),
    sizeof(TextBuffer),       sizeof(XPathNodeItem),   sizeof(XPathNodeSet),
    sizeof(XPathNodeList),    sizeof(XPathStringSet),  sizeof(XPathPositionRecord),
    sizeof(XPathSlotObject*), sizeof(XPathSlotObject*)};
static_assert(alignof(TextBuffer) <= 8 && alignof(XPathNodeItem) <= 8 &&
                  alignof(XPathNodeSet) <= 8 && alignof(XPathNodeList) <= 8 &&
                  alignof(XPathStringSet) <= 8 && alignof(XPathPositionRecord) <= 8 &&
                  alignof(double) <= 8 && alignof(XPathValue*) <= 8,
              "every slot kind starts at a multiple of 8");

// The array of a kind at its offset, or null for none.
template <class T>
T* ArrayAt(unsigned char* block, size_t offset, uint32_t count) noexcept {
  // A block held in an expression's room is only eight-byte aligned.
  static_assert(alignof(T) <= 8);
  // An empty kind has the same offset as the kind after it, so a pointer for it would point into
  // the other array.
  return count ? reinterpret_cast<T*>(block + offset) : nullptr;
}

// The elements of a kind whose zeroed bytes are not yet objects.
template <class T>
void Construct(T* first, uint32_t count) noexcept {
  for (uint32_t i = 0; i < count; ++i) new (first + i) T;
}

// Whether destroying the element would free anything. A run puts its
// slots back empty, so the elements that never took storage go without a
// call into their classes' destructors.
bool HoldsStorage(const TextBuffer& text) noexcept { return text.Storage() != nullptr; }
bool HoldsStorage(const XPathNodeItem& item) noexcept { return item.Name().Owns(); }
bool HoldsStorage(const XPathNodeList& list) noexcept { return list.HoldsStorage(); }
// Chosen for types without an overload above, here node sets and string sets, whose destructors
// therefore always run.
template <class T>
bool HoldsStorage(const T&) noexcept {
  return true;
}

template <class T>
void Destroy(T* first, uint32_t count) noexcept {
  // Position records need no destruction, so nothing is generated for them.
  if constexpr (!std::is_trivially_destructible_v<T>) {
    for (uint32_t i = 0; first && i < count; ++i)
      if (HoldsStorage(first[i])) first[i].~T();
  }
}

}  // namespace

XPathEvalState::~XPathEvalState() {
  // Must come first: ending the run uses the slot elements destroyed below. It does nothing if the
  // run has already ended.
  EndRun();
  const uint16_t* c = lengths_;
  Destroy(texts, c[XPATH_SLOT_TEXT]);
  Destroy(items, c[XPATH_SLOT_ITEM]);
  Destroy(node_sets, c[XPATH_SLOT_NODE_SET]);
  Destroy(node_lists, c[XPATH_SLOT_NODE_LIST]);
  Destroy(string_sets, c[XPATH_SLOT_STRING_SET]);
  Destroy(positions, c[XPATH_SLOT_POSITION]);
  // slots_ is null when the arrays came from a room, whose memory is not freed here. The elements
  // in it were still destroyed above, so the room must outlive the state.
  CoreFree(slots_);
  if (HoldsStorage(scratch_)) scratch_.~TextBuffer();
}

// One block for every slot array of the expression; none is made when it
// cannot be had, and the next Prepare tries again.
Status XPathEvalState::Allocate(const XPathSlotCounts& counts, XPathNodeRoom* room) noexcept {
  const uint32_t* c = counts.count;
  size_t offset[XPATH_SLOT_KINDS];
  size_t size = 0;
  for (int32_t kind = 0; kind < XPATH_SLOT_KINDS; ++kind) {
    // Checked before any memory is taken. The limit also lets each count fit the 16 bits of
    // lengths_.
    if (c[kind] > XPATH_MAX_SLOTS) return STATUS_ERROR;
    offset[kind] = size;
    // Three integers take 12 bytes, rounded up to 16, so the value pointers start at offset 16.
    size += (SLOT_SIZE[kind] * c[kind] + 7) & ~size_t{7};
  }
  unsigned char* block = nullptr;
  // An expression without slots needs no block: its arrays are all null and the state still counts
  // as allocated.
  if (size) {
    block = static_cast<unsigned char*>(room ? room->Hold(size) : CoreAlloc(size));
    if (!block) return STATUS_NO_MEMORY;
  }
  // Integers at 0, pointers null, numbers 0 and positions cleared, as a run
  // expects them: one pass over the block instead of one a kind.
  if (size) std::memset(block, 0, size);
  integers = ArrayAt<uint32_t>(block, offset[XPATH_SLOT_INTEGER], c[XPATH_SLOT_INTEGER]);
  values = ArrayAt<XPathValue*>(block, offset[XPATH_SLOT_VALUE], c[XPATH_SLOT_VALUE]);
  numbers = ArrayAt<double>(block, offset[XPATH_SLOT_NUMBER], c[XPATH_SLOT_NUMBER]);
  texts = ArrayAt<TextBuffer>(block, offset[XPATH_SLOT_TEXT], c[XPATH_SLOT_TEXT]);
  items = ArrayAt<XPathNodeItem>(block, offset[XPATH_SLOT_ITEM], c[XPATH_SLOT_ITEM]);
  node_sets = ArrayAt<XPathNodeSet>(block, offset[XPATH_SLOT_NODE_SET], c[XPATH_SLOT_NODE_SET]);
  node_lists = ArrayAt<XPathNodeList>(block, offset[XPATH_SLOT_NODE_LIST], c[XPATH_SLOT_NODE_LIST]);
  string_sets =
      ArrayAt<XPathStringSet>(block, offset[XPATH_SLOT_STRING_SET], c[XPATH_SLOT_STRING_SET]);
  positions =
      ArrayAt<XPathPositionRecord>(block, offset[XPATH_SLOT_POSITION], c[XPATH_SLOT_POSITION]);
  provider_states = ArrayAt<XPathSlotObject*>(block, offset[XPATH_SLOT_PROVIDER_STATE],
                                              c[XPATH_SLOT_PROVIDER_STATE]);
  function_states = ArrayAt<XPathSlotObject*>(block, offset[XPATH_SLOT_FUNCTION_STATE],
                                              c[XPATH_SLOT_FUNCTION_STATE]);
  Construct(texts, c[XPATH_SLOT_TEXT]);
  Construct(items, c[XPATH_SLOT_ITEM]);
  Construct(node_sets, c[XPATH_SLOT_NODE_SET]);
  Construct(node_lists, c[XPATH_SLOT_NODE_LIST]);
  Construct(string_sets, c[XPATH_SLOT_STRING_SET]);
  Construct(positions, c[XPATH_SLOT_POSITION]);
  if (!room) slots_ = block;
  // From here on these lengths, not the caller's counts, bound every loop over the slots.
  for (int32_t kind = 0; kind < XPATH_SLOT_KINDS; ++kind) lengths_[kind] = static_cast<uint16_t>(c[kind]);
  allocated_ = true;
  return STATUS_OK;
}

// The counts and the room are used only until an allocation succeeds; later calls keep the arrays
// as they are, so a state stays with one expression's slot layout.
Status XPathEvalState::Prepare(const XPathSlotCounts& counts, XPathNodeRoom* room) noexcept {
  if (!allocated_) {
    // Fresh arrays hold no pointer yet.
    RETURN_IF_ERROR(Allocate(counts, room));
    reset_done_ = false;
    return STATUS_OK;
  }
  reset_done_ = false;
  // The pointers are dropped, not released, so EndRun must have come before. A blocked run that is
  // to go on must not pass through here either, or it loses its cached values.
  for (uint32_t i = 0; i < lengths_[XPATH_SLOT_VALUE]; ++i) values[i] = nullptr;
  for (uint32_t i = 0; i < lengths_[XPATH_SLOT_PROVIDER_STATE]; ++i) provider_states[i] = nullptr;
  for (uint32_t i = 0; i < lengths_[XPATH_SLOT_FUNCTION_STATE]; ++i) function_states[i] = nullptr;
  return STATUS_OK;
}

void XPathEvalState::EndRun() noexcept {
  if (reset_done_) return;
  reset_done_ = true;
  XPathEvalFrame frame;
  // Releasing needs a frame, so a root frame without a context node stands in. Init also sets the
  // state's generation back to 1.
  frame.Init(this, nullptr, 1, 1);
  for (uint32_t i = 0; i < lengths_[XPATH_SLOT_VALUE]; ++i) {
    if (values[i]) Release(&frame, values[i]);
    values[i] = nullptr;
  }
  for (uint32_t i = 0; i < lengths_[XPATH_SLOT_NODE_SET]; ++i) node_sets[i].Clear(&frame);
  for (uint32_t i = 0; i < lengths_[XPATH_SLOT_NODE_LIST]; ++i) node_lists[i].Clear(&frame);
  for (uint32_t i = 0; i < lengths_[XPATH_SLOT_STRING_SET]; ++i) string_sets[i].Clear();
  for (uint32_t i = 0; i < lengths_[XPATH_SLOT_ITEM]; ++i) items[i].Init(false);
  for (uint32_t i = 0; i < lengths_[XPATH_SLOT_PROVIDER_STATE]; ++i) {
    delete provider_states[i];
    provider_states[i] = nullptr;
  }
  for (uint32_t i = 0; i < lengths_[XPATH_SLOT_FUNCTION_STATE]; ++i) {
    delete function_states[i];
    function_states[i] = nullptr;
  }
  // Integer state goes back to its start, so the next run begins afresh.
  for (uint32_t i = 0; i < lengths_[XPATH_SLOT_INTEGER]; ++i) integers[i] = 0;
  for (uint32_t i = 0; i < lengths_[XPATH_SLOT_POSITION]; ++i) positions[i].Clear();
  // The pools go last, because the releases above give their records back to them.
  values_.FreeAll();
  items_.FreeAll();
}

void XPathEvalState::RaiseBudgetSpent() {
  // Cleared before the raise, so the next call has the whole budget again: with a budget of 100,
  // each call can spend another 100 steps instead of blocking at once.
  spent_ = 0;
  RaiseFailure(STATUS_XPATH_BLOCKED);
}

// start counts from 0 and end is exclusive, while the message counts from 1: 4 and 7 read
// "characters 5-7", 4 and 4 read "character 5". The value 0xFFFF in either means that the place is
// not known.
Status XPathEvalState::Compose(const char* message, uint32_t start, uint32_t end,
                               int32_t kind) noexcept {
  std::string location;
  if (start == 0xFFFF || end == 0xFFFF) {
    location = "unknown location";
  } else if (start == end) {
    location = "character " + std::to_string(start + 1);
  } else {
    location = "characters " + std::to_string(start + 1) + "-" + std::to_string(end);
  }
  TextBuffer& out = scratch_;
  out.Clear();
  RETURN_IF_ERROR(out.AppendNarrow("evaluation error ("));
  RETURN_IF_ERROR(out.AppendNarrow(location.c_str()));
  // The excerpt is quoted only when the range lies within the source text; otherwise the message
  // goes without it. An empty range gives an empty pair of quotes.
  if (source_ && start != 0xFFFF && end != 0xFFFF && static_cast<int32_t>(start) < source_length_ &&
      static_cast<int32_t>(end) <= source_length_ && start <= end) {
    RETURN_IF_ERROR(out.AppendNarrow(", \""));
    RETURN_IF_ERROR(out.Append(source_ + start, static_cast<int>(end - start)));
    RETURN_IF_ERROR(out.AppendChar(u'"'));
  }
  RETURN_IF_ERROR(out.AppendNarrow("): "));
  // Every kind but these three reads as "node-set", XPATH_KIND_UNKNOWN included.
  const char* kind_name = kind == XPATH_KIND_NUMBER    ? "number"
                          : kind == XPATH_KIND_BOOLEAN ? "boolean"
                          : kind == XPATH_KIND_STRING  ? "string"
                                                       : "node-set";
  // Only the message is a pattern, and only one "%s" in it is filled.
  const char* hole = std::strstr(message, "%s");
  // With the kind number, "expected %s here" becomes "expected number here". The text after the
  // hole is copied as it stands, a second "%s" too.
  if (hole) {
    RETURN_IF_ERROR(out.AppendNarrow(message, static_cast<int>(hole - message)));
    RETURN_IF_ERROR(out.AppendNarrow(kind_name));
    RETURN_IF_ERROR(out.AppendNarrow(hole + 2));
  } else {
    RETURN_IF_ERROR(out.AppendNarrow(message));
  }
  // The message is complete before the caller's text is touched, so a failure above adds no
  // partial message. It is appended to what the text already holds.
  return error_text_->Append(out.CStr());
}

Status XPathEvalState::ReportError(const char* message, uint32_t start, uint32_t end,
                                   int32_t kind) noexcept {
  // Compose writes through error_text_ unchecked, so this test must stay ahead of it.
  if (!error_text_) return STATUS_ERROR;
  // Running out of memory takes precedence over the evaluation error. Success is never answered,
  // which lets RaiseError raise the result directly.
  if (Compose(message, start, end, kind) == STATUS_NO_MEMORY) return STATUS_NO_MEMORY;
  return STATUS_ERROR;
}

void XPathEvalState::RaiseError(const char* message, uint32_t start, uint32_t end, int32_t kind) {
  RaiseFailure(ReportError(message, start, end, kind));
}

XPathValue* XPathEvalState::NewValue(int32_t kind) {
  XPathValue* value = values_.Take();
  // The one reference belongs to the caller, who hands it on to a slot or gives it up through
  // Release.
  value->count = 1;
  value->kind = kind;
  return value;
}

XPathValue* XPathEvalState::NewNumber(double number) {
  XPathValue* value = NewValue(XPathValue::NUMBER);
  value->number = number;
  return value;
}

XPathValue* XPathEvalState::NewBoolean(bool boolean) {
  XPathValue* value = NewValue(XPathValue::BOOLEAN);
  value->boolean = boolean;
  return value;
}

XPathValue* XPathEvalState::NewString(const uni_char* text, int32_t length) {
  XPathValue* value = NewValue(XPathValue::STRING);
  // Should the copy raise, the record goes back to the pool. Its text is still null then, so
  // GiveBack's short reset is enough.
  auto guard = OnRaise([&] { values_.GiveBack(value); });
  value->text = XPathStrDup(text, length);
  // Measured on the copy up to its terminator, so it can be less than the length passed in when
  // the text holds a null character.
  value->text_length = static_cast<int32_t>(UniStrLen(value->text));
  return value;
}

void XPathEvalState::Release(XPathEvalFrame* frame, XPathValue* value) noexcept {
  if (--value->count > 0) return;
  // The payload must go first, since GiveBack resets only the count and the kind. The value has to
  // come from this state's pool.
  value->ClearPayload(frame);
  values_.GiveBack(value);
}

// Keeps the parent's context but counts generations on its own. End writes the generation back to
// the parent, which is held by plain pointer and must outlive this frame.
void XPathEvalFrame::InitCopy(XPathEvalFrame* from) noexcept {
  state = from->state;
  parent = from;
  node = from->node;
  position = from->position;
  size = from->size;
  generation = from->generation;
}

void XPathEvalFrame::InitChild(XPathEvalFrame* from, XPathNodeItem* context_node,
                               uint32_t context_position, uint32_t context_size) noexcept {
  state = from->state;
  parent = from;
  node = context_node;
  position = context_position;
  size = context_size;
  // Carried on from the parent instead of restarting at 1 as Init does, so End never sets the
  // parent back unless the child's own number was lowered.
  generation = from->generation;
}
