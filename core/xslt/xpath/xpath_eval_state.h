// XPathEvalState: everything an evaluation changes, held apart from the
// compiled expression, so one compiled tree serves several evaluations and
// any run can stop (blocked, out of budget) and go on where it stopped. The
// compiled nodes address their state by slot index in eleven typed arrays;
// node items and values of one run come from pools freed whole at its end.
// XPathEvalFrame is one activation over a state: a context node, position
// and size. Core thread only.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/base/strings/text_buffer.h"
#include "core/base/strings/uni_string.h"
#include "core/xslt/xpath/xpath_node_item.h"
#include "core/xslt/xpath/xpath_node_set.h"

// Slot kinds, in counter order.
enum XPathSlotKind : int32_t {
  XPATH_SLOT_INTEGER = 0,
  XPATH_SLOT_VALUE = 1,
  XPATH_SLOT_NUMBER = 2,
  XPATH_SLOT_TEXT = 3,
  XPATH_SLOT_ITEM = 4,
  XPATH_SLOT_NODE_SET = 5,
  XPATH_SLOT_NODE_LIST = 6,
  XPATH_SLOT_STRING_SET = 7,
  XPATH_SLOT_POSITION = 8,
  XPATH_SLOT_PROVIDER_STATE = 9,
  XPATH_SLOT_FUNCTION_STATE = 10,
  XPATH_SLOT_KINDS = 11,
};
inline constexpr uint32_t XPATH_MAX_SLOTS = 1024;

struct XPathSlotCounts {
  uint32_t count[XPATH_SLOT_KINDS] = {};
  // The index of a new slot of the kind.
  uint32_t Reserve(XPathSlotKind kind) noexcept { return count[kind]++; }
};

// Counts as a compiled expression keeps them, in 16 bits a kind: one past
// the limit stands for any count a state refuses.
struct XPathSlotLengths {
  uint16_t count[XPATH_SLOT_KINDS] = {};
  void Keep(const XPathSlotCounts& counts) noexcept {
    for (int32_t kind = 0; kind < XPATH_SLOT_KINDS; ++kind)
      count[kind] = static_cast<uint16_t>(
          counts.count[kind] > XPATH_MAX_SLOTS ? XPATH_MAX_SLOTS + 1 : counts.count[kind]);
  }
  XPathSlotCounts Counts() const noexcept {
    XPathSlotCounts counts;
    for (int32_t kind = 0; kind < XPATH_SLOT_KINDS; ++kind) counts.count[kind] = count[kind];
    return counts;
  }
};

// Proximity position counter and size of one step or filter.
struct XPathPositionRecord {
  uint32_t position = 0;
  uint32_t size = 0;
  void Clear() noexcept { position = size = 0; }
};

// Owned per-call objects of slot kinds 9 and 10.
class XPathSlotObject {
 public:
  virtual ~XPathSlotObject();
};

// Result kinds and the kind bits of sets of kinds.
inline constexpr int32_t XPATH_KIND_UNKNOWN = 0;
inline constexpr int32_t XPATH_KIND_NODE_SET = 2;
inline constexpr int32_t XPATH_KIND_NUMBER = 4;
inline constexpr int32_t XPATH_KIND_BOOLEAN = 5;
inline constexpr int32_t XPATH_KIND_STRING = 6;
int32_t XPathKindToBits(int32_t kind) noexcept;
int32_t XPathBitsToKind(int32_t bits) noexcept;

class XPathValue {
 public:
  enum Kind : int32_t {
    NONE = 0,
    NODE = 1,
    NODE_SET = 2,
    NODE_LIST = 3,
    NUMBER = 4,
    BOOLEAN = 5,
    STRING = 6
  };

  int32_t count = 0;
  int32_t kind = NONE;
  double number = 0;
  bool boolean = false;
  uni_char* text = nullptr;
  int32_t text_length = 0;
  XPathNodeItem* item = nullptr;
  XPathNodeSet* set = nullptr;
  XPathNodeList* list = nullptr;
  XPathValue* pool_link = nullptr;

  const uni_char* Text() const noexcept { return text ? text : u""; }
  // Releases items, frees texts and collections; the record stays.
  void ClearPayload(XPathEvalFrame* frame) noexcept;
};

// Records handed out from blocks: the first block holds 16, the block table
// doubles when full, FreeAll returns every block.
template <class Record>
class XPathRecordPool {
 public:
  XPathRecordPool() noexcept = default;
  XPathRecordPool(const XPathRecordPool&) = delete;
  XPathRecordPool& operator=(const XPathRecordPool&) = delete;
  ~XPathRecordPool() {
    if (table_) FreeAll();
  }
  // Raises STATUS_NO_MEMORY.
  Record* Take();
  void GiveBack(Record* record) noexcept;
  void FreeAll() noexcept;
  int32_t Blocks() const noexcept { return blocks_; }
  int32_t Outstanding() const noexcept { return outstanding_; }

 private:
  // The table's capacity, and the size of the next block: the least of 16,
  // 32, 64... that holds the blocks made, so it need not be kept.
  int32_t Capacity() const noexcept;

  Record** table_ = nullptr;
  Record* free_ = nullptr;
  int32_t blocks_ = 0;
  int32_t outstanding_ = 0;
};
using XPathValuePool = XPathRecordPool<XPathValue>;
using XPathNodeItemPool = XPathRecordPool<XPathNodeItem>;

class XPathPatternCache;
class XPathNodeRoom;

class XPathEvalState {
 public:
  XPathEvalState() noexcept = default;
  ~XPathEvalState();
  XPathEvalState(const XPathEvalState&) = delete;
  XPathEvalState& operator=(const XPathEvalState&) = delete;

  // Allocates the arrays on the first call (-1 above 1024 slots of a kind,
  // -2 out of memory), from the room when one is given (a state that lives
  // as long as it), else from the heap; every call clears the per-run
  // pointer slots.
  [[nodiscard]] Status Prepare(const XPathSlotCounts& counts, XPathNodeRoom* room = nullptr) noexcept;
  // Releases what the run cached and frees both pools; at most once a run.
  void EndRun() noexcept;

  // Where composed messages go (not owned; null records none) and the
  // expression text they quote.
  void SetErrorText(UniString* text) noexcept { error_text_ = text; }
  void SetSourceText(const uni_char* text, int32_t length) noexcept {
    source_ = text;
    source_length_ = length;
  }
  // The message after "evaluation error (location[, "excerpt"]): ", with one
  // "%s" filled by the name of the kind; answers -1, or -2 out of memory.
  [[nodiscard]] Status ReportError(const char* message, uint32_t start, uint32_t end,
                                   int32_t kind) noexcept;
  [[noreturn]] void RaiseError(const char* message, uint32_t start, uint32_t end, int32_t kind);

  // Steps a run may take before it raises the block (0: no limit); the
  // count starts again with every budget given.
  void SetStepBudget(uint64_t steps) noexcept {
    budget_ = steps;
    spent_ = 0;
  }
  // The same budget again, counted from nothing.
  void RestartStepCount() noexcept { spent_ = 0; }
  // At the entry of a step, before it changes anything: raises
  // STATUS_XPATH_BLOCKED once the budget is spent. The next call enters the
  // same steps again, and they go on from their slots.
  void CountStep() {
    if (budget_ && spent_ >= budget_) RaiseBudgetSpent();
  }
  // Where a step has done a unit of work and kept it in its slots.
  void SpendStep() noexcept { ++spent_; }
  // Steps spent since the budget was given or the last block.
  uint64_t StepsSpent() const noexcept { return spent_; }

  XPathValue* NewValue(int32_t kind);
  XPathValue* NewNumber(double number);
  XPathValue* NewBoolean(bool value);
  XPathValue* NewString(const uni_char* text, int32_t length);
  void AddRef(XPathValue* value) noexcept { ++value->count; }
  void Release(XPathEvalFrame* frame, XPathValue* value) noexcept;

  XPathValuePool& Values() noexcept { return values_; }
  XPathNodeItemPool& Items() noexcept { return items_; }
  TextBuffer& Scratch() noexcept { return scratch_; }
  // Handed unchanged to every variable provider and extension function.
  void* extension_data = nullptr;
  // Where computed match patterns keep their node sets (not owned).
  XPathPatternCache* pattern_cache = nullptr;

  uint32_t* integers = nullptr;
  XPathValue** values = nullptr;
  double* numbers = nullptr;
  TextBuffer* texts = nullptr;
  XPathNodeItem* items = nullptr;
  XPathNodeSet* node_sets = nullptr;
  XPathNodeList* node_lists = nullptr;
  XPathStringSet* string_sets = nullptr;
  XPathPositionRecord* positions = nullptr;
  XPathSlotObject** provider_states = nullptr;
  XPathSlotObject** function_states = nullptr;
  uint32_t Length(XPathSlotKind kind) const noexcept { return lengths_[kind]; }

 private:
  [[noreturn]] void RaiseBudgetSpent();
  Status Allocate(const XPathSlotCounts& counts, XPathNodeRoom* room) noexcept;
  Status Compose(const char* message, uint32_t start, uint32_t end, int32_t kind) noexcept;

  XPathValuePool values_;
  XPathNodeItemPool items_;
  // Destroyed by hand, only when it took storage: most runs never compose
  // a message.
  union {
    TextBuffer scratch_{};
  };
  UniString* error_text_ = nullptr;
  const uni_char* source_ = nullptr;
  // The heap block the slot arrays above live in; null when they came from
  // a room.
  unsigned char* slots_ = nullptr;
  uint64_t budget_ = 0;
  uint64_t spent_ = 0;
  int32_t source_length_ = 0;

 public:
  uint32_t generation = 0;

 private:
  uint16_t lengths_[XPATH_SLOT_KINDS] = {};
  bool allocated_ = false;
  bool reset_done_ = false;
};

class XPathEvalFrame {
 public:
  // A root frame: generation 1, also the state's.
  void Init(XPathEvalState* s, XPathNodeItem* context_node, uint32_t context_position,
            uint32_t context_size) noexcept {
    state = s;
    parent = nullptr;
    node = context_node;
    position = context_position;
    size = context_size;
    generation = 1;
    if (state) state->generation = 1;
  }
  void InitCopy(XPathEvalFrame* parent) noexcept;
  void InitChild(XPathEvalFrame* parent, XPathNodeItem* node, uint32_t position,
                 uint32_t size) noexcept;
  void End() noexcept {
    if (parent) parent->generation = generation;
  }

  XPathEvalState* state = nullptr;
  XPathEvalFrame* parent = nullptr;
  XPathNodeItem* node = nullptr;
  uint32_t position = 1;
  uint32_t size = 1;
  uint32_t generation = 0;

  uint32_t& Integer(uint32_t slot) noexcept { return state->integers[slot]; }
  XPathValue*& Value(uint32_t slot) noexcept { return state->values[slot]; }
  double& Number(uint32_t slot) noexcept { return state->numbers[slot]; }
  TextBuffer& Text(uint32_t slot) noexcept { return state->texts[slot]; }
  XPathNodeItem& Item(uint32_t slot) noexcept { return state->items[slot]; }
  XPathNodeSet& NodeSet(uint32_t slot) noexcept { return state->node_sets[slot]; }
  XPathNodeList& NodeList(uint32_t slot) noexcept { return state->node_lists[slot]; }
  XPathStringSet& StringSet(uint32_t slot) noexcept { return state->string_sets[slot]; }
  XPathPositionRecord& Position(uint32_t slot) noexcept { return state->positions[slot]; }
};
