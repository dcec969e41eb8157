// StyleSelectorCondition: one test of a compound selector (an attribute,
// class, id, pseudo-class, nth position, or an element type written inside
// ":not("). The kind word holds the kind and, in its top bit, the negation
// of a condition written inside ":not(". The string is owned (CoreFree).
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/containers/list_item.h"
#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"
#include "core/style/selectors/style_namespace_ref.h"

class TextBuffer;
struct StyleConditionSpec;

class StyleSelectorCondition : public ListItem {
 public:
  // Kinds.
  static constexpr int32_t ATTRIBUTE_EQUALS = 0;
  static constexpr int32_t ATTRIBUTE_INCLUDES = 1;
  static constexpr int32_t ATTRIBUTE_PRESENT = 2;
  static constexpr int32_t ATTRIBUTE_DASH_MATCH = 3;
  static constexpr int32_t ATTRIBUTE_PREFIX = 4;
  static constexpr int32_t ATTRIBUTE_SUFFIX = 5;
  static constexpr int32_t ATTRIBUTE_SUBSTRING = 6;
  static constexpr int32_t PAGE_PSEUDO_CLASS = 7;
  static constexpr int32_t PSEUDO_CLASS = 8;
  static constexpr int32_t CLASS = 9;
  static constexpr int32_t ID = 10;
  static constexpr int32_t ELEMENT_TYPE = 11;
  static constexpr int32_t NTH_CHILD = 12;
  static constexpr int32_t NTH_OF_TYPE = 13;
  static constexpr int32_t NTH_LAST_CHILD = 14;
  static constexpr int32_t NTH_LAST_OF_TYPE = 15;
  static constexpr uint16_t NEGATED = 0x8000;
  // The attribute code of a name the attribute table does not know.
  static constexpr int32_t UNKNOWN_ATTRIBUTE = 1;
  // Pseudo-class code of ":lang(".
  static constexpr int32_t PSEUDO_LANG = 1;

  // Takes the string (may be null).
  StyleSelectorCondition(int32_t kind, int32_t value, uni_char* string,
                         int32_t namespace_index) noexcept;
  // An attribute name the table does not know: the string holds the name
  // and, for kinds with a value, a terminator and the value.
  StyleSelectorCondition(int32_t kind, uni_char* string, int32_t namespace_index) noexcept;
  StyleSelectorCondition(int32_t kind, int32_t value) noexcept;
  ~StyleSelectorCondition() override;

  // A condition from the parser's description, its texts copied; the
  // parser's page kind (16) becomes kind 7 and an unknown attribute's code
  // 0 becomes 1. STATUS_NO_MEMORY.
  [[nodiscard]] static Status FromSpec(const StyleConditionSpec& spec,
                                       Own<StyleSelectorCondition>* out) noexcept;

  int32_t Kind() const noexcept { return kind_word_ & 0x7FFF; }
  bool IsNegated() const noexcept { return (kind_word_ & NEGATED) != 0; }
  void Negate() noexcept { kind_word_ |= NEGATED; }
  bool IsAttribute() const noexcept { return Kind() <= ATTRIBUTE_SUBSTRING; }
  bool IsNth() const noexcept { return Kind() >= NTH_CHILD && Kind() <= NTH_LAST_OF_TYPE; }

  // The attribute code, pseudo-class code, page bits or element type.
  int32_t Value() const noexcept { return static_cast<int32_t>(value_); }
  // The nth step a and offset b, each a signed 16-bit field.
  int32_t NthA() const noexcept { return static_cast<int16_t>(value_ >> 16); }
  int32_t NthB() const noexcept { return static_cast<int16_t>(value_ & 0xFFFF); }
  // The nth fields packed as the parser gives them: a high, b low.
  static uint32_t PackNth(int32_t a, int32_t b) noexcept {
    return (static_cast<uint32_t>(a) << 16) | (static_cast<uint32_t>(b) & 0xFFFF);
  }

  const uni_char* String() const noexcept { return string_; }
  int32_t NamespaceIndex() const noexcept { return namespace_.Index(); }
  // An attribute condition's name when the table does not know it, else
  // null; its value text (empty for none) for the kinds with one.
  const uni_char* AttributeName() const noexcept;
  const uni_char* AttributeValue() const noexcept;

  // The condition as selector text; the first failure of the buffer.
  [[nodiscard]] Status Serialize(TextBuffer* buffer) const noexcept;

 private:
  Status SerializeTest(TextBuffer* buffer) const noexcept;
  Status SerializeAttribute(TextBuffer* buffer) const noexcept;
  Status SerializeNth(TextBuffer* buffer) const noexcept;

  uint32_t value_ = 0;
  uint16_t kind_word_ = 0;
  uni_char* string_ = nullptr;
  StyleNamespaceRef namespace_;
};
