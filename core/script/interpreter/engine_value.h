// EngineValue: the engine's value, a payload and a tag word. The tag word
// tells the type; a tag word whose signed value is at most DOUBLE_TAG_MAX is
// the high word of a double whose low word is the payload. The payload is
// pointer-wide so that it can hold a cell reference on any host; everything
// reads and writes it through these accessors, so a device form of two
// 32-bit words changes this header only.
#pragma once

#include <cstdint>
#include <cmath>
#include <cstring>

struct ScriptCell;  // a block of the script heap
struct GlobalObjectCell;
struct ScriptEngineGlobals;
struct ScriptObjectCell;
struct StringCell;

inline constexpr int32_t DOUBLE_TAG_MAX = 0x7ffffff8;
inline constexpr int32_t TAG_INT32 = 0x7ffffff9;
inline constexpr int32_t TAG_UNDEFINED = 0x7ffffffa;
inline constexpr int32_t TAG_NULL = 0x7ffffffb;
inline constexpr int32_t TAG_BOOLEAN = 0x7ffffffc;
inline constexpr int32_t TAG_CELL = 0x7ffffffd;
inline constexpr int32_t TAG_STRING = 0x7ffffffe;
inline constexpr int32_t TAG_OBJECT = 0x7fffffff;

class EngineValue {
 public:
  static constexpr uint32_t ALIAS_MARKER_PAYLOAD = 666;
  constexpr EngineValue() noexcept = default;

  static EngineValue Undefined() noexcept { return EngineValue(); }
  static EngineValue Null() noexcept { return EngineValue(TAG_NULL, 0); }
  static EngineValue Boolean(bool value) noexcept { return EngineValue(TAG_BOOLEAN, value ? 1 : 0); }
  static EngineValue Int32(int32_t value) noexcept {
    return EngineValue(TAG_INT32, static_cast<uint32_t>(value));
  }
  static EngineValue Number(double value) noexcept {
    EngineValue v;
    v.SetNumber(value);
    return v;
  }
  // What an arguments object's element holds while it follows its parameter.
  static EngineValue AliasMarker() noexcept { return EngineValue(TAG_BOOLEAN, ALIAS_MARKER_PAYLOAD); }
  bool IsAliasMarker() const noexcept { return tag_ == TAG_BOOLEAN && PayloadWord() == ALIAS_MARKER_PAYLOAD; }
  static EngineValue Reference(int32_t tag, ScriptCell* cell) noexcept {
    EngineValue v;
    v.SetReference(tag, cell);
    return v;
  }

  int32_t Tag() const noexcept { return tag_; }
  bool IsDouble() const noexcept { return tag_ <= DOUBLE_TAG_MAX; }
  bool IsInt32() const noexcept { return tag_ == TAG_INT32; }
  bool IsNumber() const noexcept { return IsDouble() || IsInt32(); }
  bool IsUndefined() const noexcept { return tag_ == TAG_UNDEFINED; }
  bool IsNull() const noexcept { return tag_ == TAG_NULL; }
  bool IsBoolean() const noexcept { return tag_ == TAG_BOOLEAN; }
  bool IsString() const noexcept { return tag_ == TAG_STRING; }
  bool IsObject() const noexcept { return tag_ == TAG_OBJECT; }
  // The tags the collector follows.
  bool CarriesReference() const noexcept { return tag_ > TAG_BOOLEAN; }

  // The low 32 bits of the payload: an int32, a boolean or a double's low word.
  uint32_t PayloadWord() const noexcept { return static_cast<uint32_t>(payload_); }
  int32_t AsInt32() const noexcept { return static_cast<int32_t>(PayloadWord()); }
  bool AsBoolean() const noexcept { return PayloadWord() != 0; }
  double AsDouble() const noexcept {
    uint64_t bits;
    if constexpr (WIDE_PAYLOAD) {
      bits = payload_;
    } else {
      bits = (static_cast<uint64_t>(static_cast<uint32_t>(tag_)) << 32) | PayloadWord();
    }
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }
  // An int32 or a double as a double.
  double AsNumber() const noexcept { return IsInt32() ? AsInt32() : AsDouble(); }
  ScriptCell* AsCell() const noexcept { return reinterpret_cast<ScriptCell*>(payload_); }

  // The conversions of the value rules (interpreter/script_values.cpp).
  // Booleans and int32s, which most conditions test, answer in line.
  bool ToBoolean() const noexcept {
    return tag_ == TAG_BOOLEAN || tag_ == TAG_INT32 ? PayloadWord() != 0 : OtherToBoolean();
  }
  // A number for any primitive; an object gives NaN.
  double ToNumber() const noexcept;
  // The string of a primitive; raises when the heap is exhausted.
  StringCell* ToString(ScriptEngineGlobals& globals) const;
  // An array index stays (or becomes) a number, anything else a string.
  EngineValue ToPropertyKey(ScriptEngineGlobals& globals) const;
  // An object as it is; a primitive in a wrapper of the runtime's
  // prototype; null for undefined and null (the caller's TypeError).
  ScriptObjectCell* ToObject(ScriptEngineGlobals& globals, GlobalObjectCell* runtime) const;

  void SetUndefined() noexcept { Set(TAG_UNDEFINED, 0); }
  void SetNull() noexcept { Set(TAG_NULL, 0); }
  void SetBoolean(bool value) noexcept { Set(TAG_BOOLEAN, value ? 1 : 0); }
  void SetInt32(int32_t value) noexcept { Set(TAG_INT32, static_cast<uint32_t>(value)); }

  // An integral value in the int32 range other than -0 becomes an int32;
  // anything else is stored as a double.
  void SetNumber(double value) noexcept {
    // One test of the magnitude lets every value that can be an int32
    // through but -2147483648 itself, which the double side catches.
    if (std::fabs(value) < 2147483648.0) {
      int32_t integer = static_cast<int32_t>(value);
      if (integer == value && !(integer == 0 && std::signbit(value))) {
        SetInt32(integer);
        return;
      }
    } else if (value == -2147483648.0) {
      SetInt32(INT32_MIN);
      return;
    }
    SetDouble(value);
  }
  // Below 2^31 an int32, from there a double.
  void SetUnsigned(uint32_t value) noexcept {
    if (value < 0x80000000u) {
      SetInt32(static_cast<int32_t>(value));
    } else {
      SetDouble(value);
    }
  }
  // Stored as its two words, whatever its value. A high word past
  // DOUBLE_TAG_MAX belongs to a NaN and would read as a tag, so it is
  // clamped there; the value stays a NaN.
  void SetDouble(double value) noexcept {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    SetDoubleBits(bits);
  }
  void SetDoubleBits(uint64_t bits) noexcept {
    int32_t high = static_cast<int32_t>(static_cast<uint32_t>(bits >> 32));
    if (high > DOUBLE_TAG_MAX) {
      high = DOUBLE_TAG_MAX;
      bits = (uint64_t{static_cast<uint32_t>(DOUBLE_TAG_MAX)} << 32) | static_cast<uint32_t>(bits);
    }
    tag_ = high;
    if constexpr (WIDE_PAYLOAD) {
      payload_ = static_cast<uintptr_t>(bits);
    } else {
      payload_ = static_cast<uint32_t>(bits);
    }
  }
  void SetReference(int32_t tag, ScriptCell* cell) noexcept {
    tag_ = tag;
    payload_ = reinterpret_cast<uintptr_t>(cell);
  }

 private:
  // Where the payload has room, a double keeps all 64 bits there (its high
  // word also in the tag), so reading one is a single load.
  static constexpr bool WIDE_PAYLOAD = sizeof(uintptr_t) >= sizeof(uint64_t);
  EngineValue(int32_t tag, uint32_t word) noexcept : payload_(word), tag_(tag) {}
  bool OtherToBoolean() const noexcept;
  void Set(int32_t tag, uint32_t word) noexcept {
    tag_ = tag;
    payload_ = word;
  }

  uintptr_t payload_ = 0;
  int32_t tag_ = TAG_UNDEFINED;
};
