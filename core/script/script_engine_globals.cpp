/*
 * Fills the fixed slots where the engine finds its predefined names and common strings. Tables
 * expanded at compile time from .def lists feed Seed, which interns the names into root slots and
 * cuts the common strings out of one shared buffer. Init starts the heap before the identifier
 * table, then registers and seeds the slots inside a recovery frame, whose status it returns.
 */
#include "core/script/script_engine_globals.h"

#include <iterator>
#include <string_view>

#include "core/base/status/raise.h"
#include "core/base/time/core_clock.h"
#include "core/script/script_string.h"

namespace {

struct PredefinedName {
  std::string_view text;
  bool reserved;
};

constexpr PredefinedName PREDEFINED_NAMES[] = {
#define PREDEFINED_NAME(text) {text, false},
#define PREDEFINED_RESERVED(text) {text, true},
#include "core/script/predefined_names.def"
#undef PREDEFINED_NAME
#undef PREDEFINED_RESERVED
};

constexpr std::string_view PRIVATE_NAMES[] = {
#define PRIVATE_NAME(text) text,
#include "core/script/private_names.def"
#undef PRIVATE_NAME
};

constexpr std::string_view COMMON_TEXT =
#define COMMON_STRING_TEXT(text) text
#include "core/script/common_strings.def"
#undef COMMON_STRING_TEXT
    ;

// Ties the lists to the slot numbers in the header: a name added to a list without a change to its
// count does not compile.
static_assert(std::size(PREDEFINED_NAMES) == ScriptEngineGlobals::PREDEFINED_COUNT);
static_assert(std::size(PRIVATE_NAMES) == ScriptEngineGlobals::PRIVATE_NAME_COUNT);
static_assert(COMMON_TEXT.size() + 2 * (ScriptEngineGlobals::CHAR_STRING_LIMIT - 1) ==
              ScriptEngineGlobals::COMMON_BUFFER_LENGTH);

}  // namespace

Status ScriptEngineGlobals::Init(ScriptCollectionObserver* observer) {
  // Whole seconds of the wall clock, as the device's C runtime is seeded.
  random.Seed(static_cast<uint32_t>(static_cast<int64_t>(CurrentCoreClock()->WallMs() / 1000)));
  observer_ = observer;
  RETURN_IF_ERROR(heap.Init(this));
  RETURN_IF_ERROR(identifiers.Init());
  heap.SetIdentifierTable(&identifiers);
  // The heap stores the addresses of the slots, so slots still null here are seen with their cells
  // once Seed has filled them.
  return RecoveryFrame::Run([this] {
    for (ScriptCell*& slot : root_slots) heap.AddRootSlot(&slot);
    heap.AddRootSlot(&const_name);
    for (ScriptCell*& slot : common_strings) heap.AddRootSlot(&slot);
    Seed();
  });
}

void ScriptEngineGlobals::Seed() {
  int placeholder = 0;
  for (int n = 0; n < PREDEFINED_COUNT; ++n) {
    std::string_view text = PREDEFINED_NAMES[n].text;
    // An empty text stands for the next private name, so the two lists must keep the same order.
    if (text.empty()) text = PRIVATE_NAMES[placeholder++];
    ScriptIdentifier* name = identifiers.FindOrIntern(text);
    if (PREDEFINED_NAMES[n].reserved) name->header |= CELL_OWNER_BIT;
    root_slots[FIRST_PREDEFINED_SLOT + n] = name;
  }
  ScriptIdentifier* const_word = identifiers.FindOrIntern(std::string_view("const"));
  const_word->header |= CELL_OWNER_BIT;
  const_name = const_word;

  CharBufferCell* buffer = MakeCharBuffer(heap, nullptr, COMMON_BUFFER_LENGTH, COMMON_BUFFER_LENGTH);
  char16_t* chars = buffer->Chars();
  // The cast keeps bytes above 127 from being sign-extended where char is signed.
  for (size_t i = 0; i < COMMON_TEXT.size(); ++i) chars[i] = static_cast<unsigned char>(COMMON_TEXT[i]);
  for (char16_t code = 0; code + 1 < CHAR_STRING_LIMIT; ++code) {
    chars[COMMON_TEXT.size() + 2 * code] = code;
    chars[COMMON_TEXT.size() + 2 * code + 1] = u'~';
  }
  auto view = [&](uint32_t start, uint32_t length, uint32_t small) {
    auto* string = static_cast<StringCell*>(heap.AllocateCell(sizeof(StringCell), KindBits(CELL_KIND_STRING)));
    string->buffer = buffer;
    string->length = length;
    // The start takes the low 24 bits and small the high 8.
    string->start_and_small = start | (small << 24);
    return string;
  };
  // The words and numbers each end at a "~".
  uint32_t start = 0;
  for (int slot = 0; slot < FIRST_CHAR_STRING; ++slot) {
    uint32_t end = static_cast<uint32_t>(COMMON_TEXT.find('~', start));
    // Holds the number plus one, so that 0 can mean no number: "7" gets 8.
    uint32_t small = slot >= FIRST_NUMBER_STRING ? static_cast<uint32_t>(slot - FIRST_NUMBER_STRING + 1) : 0;
    common_strings[slot] = view(start, end - start, small);
    start = end + 1;
  }
  for (uint32_t code = 0; code + 1 < CHAR_STRING_LIMIT; ++code) {
    common_strings[FIRST_CHAR_STRING + code] = view(static_cast<uint32_t>(COMMON_TEXT.size()) + 2 * code, 1, 0);
  }
  // Code 126 is "~" itself, so its string reuses the separator after code 125, the last character
  // of the buffer.
  common_strings[COMMON_STRING_COUNT - 1] = view(COMMON_BUFFER_LENGTH - 1, 1, 0);
}
