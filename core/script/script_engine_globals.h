// The engine's process-wide state on the core thread: the heap, the
// identifier table and the root slots that name the predefined identifiers
// and the common strings.
#pragma once

#include <cstdint>
#include <limits>
#include <numbers>

#include "core/script/compiler/script_peephole_scratch.h"
#include "core/script/script_heap.h"
#include "core/script/script_identifier.h"

class ScriptEngineHook;

// The device C runtime's 15-bit generator, so that Math.random draws the
// same sequence from the same seed on every platform.
class ScriptRandomGenerator {
 public:
  void Seed(uint32_t seed) noexcept { state_ = seed; }
  uint32_t Next() noexcept {
    state_ = state_ * 214013u + 2531011u;
    return (state_ >> 16) & 0x7fff;
  }

 private:
  uint32_t state_ = 1;
};

// What the engine's contexts and its host hook answer around a requested
// collection.
class ScriptCollectionObserver {
 public:
  virtual ~ScriptCollectionObserver() = default;
  virtual bool AnyContextSuspended() = 0;
  // Hook event 8, "a collection has just ended"; 0 asks to stop the running
  // context.
  virtual int CollectionEnded() = 0;
};

// The globals are the heap's client: the compiler's scratch goes before each
// requested collection; with no observer no context exists to be suspended
// and no hook to be told.
struct ScriptEngineGlobals : private ScriptHeapClient {
  // Root slots: the predefined names fill 19 to 284; slot 18 stays clear.
  static constexpr int CLEARED_SLOT = 18;
  static constexpr int FIRST_PREDEFINED_SLOT = 19;
  static constexpr int PREDEFINED_COUNT = 266;
  static constexpr int ROOT_SLOT_COUNT = FIRST_PREDEFINED_SLOT + PREDEFINED_COUNT;
  static constexpr int RESERVED_WORD_COUNT = 29;
  static constexpr int PRIVATE_NAME_COUNT = 15;
  // Predefined names by list position.
  static constexpr int PREDEFINED_INDEX = 128;
  static constexpr int PREDEFINED_LAST_INDEX = 137;
  static constexpr int PREDEFINED_LENGTH = 140;
  static constexpr int PREDEFINED_PROTOTYPE = 175;
  static constexpr int PREDEFINED_TO_STRING = 229;
  // The library code of String.prototype's toString and valueOf.
  static constexpr int LIBRARY_STRING_TO_STRING = 134;
  // The private name "65538": a wrapper's primitive value.
  static constexpr int PREDEFINED_PRIMITIVE_SLOT = 172;
  // Common strings: 0-11 the type words, 12-111 "0" to "99", then one
  // character each for codes 0 to 126.
  static constexpr int COMMON_STRING_COUNT = 239;
  static constexpr int FIRST_NUMBER_STRING = 12;
  static constexpr int FIRST_CHAR_STRING = 112;
  static constexpr char16_t CHAR_STRING_LIMIT = 127;
  static constexpr int COMMON_BUFFER_LENGTH = 625;
  // The library's function codes; the last three are the run loop's helper
  // programs (conversion, getter call, setter call).
  static constexpr int LIBRARY_CODE_COUNT = 168;
  static constexpr int FIRST_HELPER_CODE = LIBRARY_CODE_COUNT - 3;

  ScriptEngineGlobals() noexcept = default;
  // The table goes before the heap's last collections.
  ~ScriptEngineGlobals() { heap.SetIdentifierTable(nullptr); }
  ScriptEngineGlobals(const ScriptEngineGlobals&) = delete;
  ScriptEngineGlobals& operator=(const ScriptEngineGlobals&) = delete;

  // Starts the heap and the table, seeds the names and strings and, once,
  // the random generator from the clock; a
  // failure answers its status and leaves nothing the destructor misses.
  Status Init(ScriptCollectionObserver* observer = nullptr);

  // Predefined identifier n (token 1001 + n) in list order.
  ScriptIdentifier* Predefined(int n) const noexcept {
    return static_cast<ScriptIdentifier*>(root_slots[FIRST_PREDEFINED_SLOT + n]);
  }
  StringCell* CommonString(int slot) const noexcept { return static_cast<StringCell*>(common_strings[slot]); }
  StringCell* CharString(char16_t code) const noexcept { return CommonString(FIRST_CHAR_STRING + code); }
  // "0" to "99".
  StringCell* NumberString(int value) const noexcept { return CommonString(FIRST_NUMBER_STRING + value); }

  // The number constants and the Math constants in the library's order.
  static constexpr double NAN_VALUE = std::numeric_limits<double>::quiet_NaN();
  static constexpr double NEGATIVE_ZERO = -0.0;
  static constexpr double MIN_VALUE = std::numeric_limits<double>::denorm_min();
  static constexpr double INFINITY_VALUE = std::numeric_limits<double>::infinity();
  enum MathConstant : int {
    MATH_PI, MATH_E, MATH_LN10, MATH_LN2, MATH_LOG2E, MATH_LOG10E, MATH_SQRT1_2, MATH_SQRT2,
    MATH_MAX_VALUE, MATH_MIN_VALUE, MATH_NEGATIVE_INFINITY, MATH_POSITIVE_INFINITY, MATH_NEGATIVE_ZERO, MATH_NAN,
    MATH_CONSTANT_COUNT,
  };
  static constexpr double MATH_CONSTANTS[MATH_CONSTANT_COUNT] = {
      std::numbers::pi, std::numbers::e, std::numbers::ln10, std::numbers::ln2, std::numbers::log2e,
      std::numbers::log10e, std::numbers::sqrt2 / 2, std::numbers::sqrt2, std::numeric_limits<double>::max(),
      MIN_VALUE, -INFINITY_VALUE, INFINITY_VALUE, NEGATIVE_ZERO, NAN_VALUE,
  };

  ScriptHeap heap;
  IdentifierTable identifiers{heap};
  ScriptCell* root_slots[ROOT_SLOT_COUNT] = {};
  // "const" is a reserved word outside the numbered slots.
  ScriptCell* const_name = nullptr;
  ScriptCell* common_strings[COMMON_STRING_COUNT] = {};
  // Root slots once the engine starts (ScriptEngine::Initialize).
  ScriptCell* library_code[LIBRARY_CODE_COUNT] = {};
  ScriptCell* exception_program = nullptr;
  // Numbers of hidden activation variables, engine-wide and never reset.
  uint32_t hidden_variable_counter = 0;
  // Rounds running now (runs nest through host calls), and contexts left
  // suspended or unfinished between runs.
  int32_t round_nesting = 0;
  // The engine's observer; contexts made through the host interface take it.
  ScriptEngineHook* hook = nullptr;
  int32_t suspended_contexts = 0;
  // The script serial number: one value per compilation.
  uint32_t script_serial = 0;
  ScriptRandomGenerator random;
  // The peephole pass's array, kept between compilations.
  ScriptPeepholeScratch peephole_scratch;

 private:
  void ReleaseScratch() override { peephole_scratch.Release(); }
  bool AnyContextSuspended() override { return observer_ && observer_->AnyContextSuspended(); }
  int CollectionEnded() override { return observer_ ? observer_->CollectionEnded() : 1; }
  void Seed();

  ScriptCollectionObserver* observer_ = nullptr;
};
