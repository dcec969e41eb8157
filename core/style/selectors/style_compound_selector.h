// StyleCompoundSelector: one compound of a selector, an element type test
// and its conditions, with the combinator that leads from this compound to
// the next one of its selector's list (from the subject outwards). The
// name (for type 255) is owned (CoreFree); the conditions are owned.
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/containers/list_item.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"
#include "core/style/selectors/style_namespace_ref.h"
#include "core/style/selectors/style_selector_condition.h"

class TextBuffer;

class StyleCompoundSelector : public ListItem {
 public:
  static constexpr int32_t ANY_ELEMENT = 254;
  static constexpr int32_t UNKNOWN_ELEMENT = 255;
  // Combinators.
  static constexpr int32_t DESCENDANT = 0;
  static constexpr int32_t ADJACENT = '+';
  static constexpr int32_t CHILD = '>';
  static constexpr int32_t GENERAL_SIBLING = '~';
  // Namespace indexes besides the registry's.
  static constexpr int32_t ANY_NAMESPACE = -2;
  static constexpr int32_t EMPTY_NAMESPACE = -1;

  explicit StyleCompoundSelector(int32_t type) noexcept;
  ~StyleCompoundSelector() override;

  int32_t Type() const noexcept { return type_; }
  int32_t Combinator() const noexcept { return combinator_; }
  void SetCombinator(int32_t combinator) noexcept {
    combinator_ = static_cast<uint16_t>(combinator);
  }
  int32_t NamespaceIndex() const noexcept { return namespace_.Index(); }
  void SetNamespace(int32_t index) noexcept { namespace_.Set(index); }
  // Takes the condition (never null) and appends it.
  void AddCondition(StyleSelectorCondition* condition) noexcept;
  StyleSelectorCondition* FirstCondition() const noexcept {
    return static_cast<StyleSelectorCondition*>(conditions_.First());
  }
  StyleSelectorCondition* LastCondition() const noexcept {
    return static_cast<StyleSelectorCondition*>(conditions_.Last());
  }
  static StyleSelectorCondition* NextCondition(const StyleSelectorCondition* condition) noexcept {
    return static_cast<StyleSelectorCondition*>(condition->Next());
  }
  bool HasConditions() const noexcept { return !conditions_.IsEmpty(); }
  // Takes the name (may be null), freeing the old one.
  void SetName(uni_char* name) noexcept;
  const uni_char* Name() const noexcept { return name_; }

  // The compound as selector text. With default_namespace the sheet
  // declares one, so "any namespace" must be written.
  [[nodiscard]] Status Serialize(TextBuffer* buffer, bool default_namespace) const noexcept;

 private:
  uint16_t type_ = ANY_ELEMENT;
  uint16_t combinator_ = DESCENDANT;
  ListHead conditions_;
  uni_char* name_ = nullptr;
  StyleNamespaceRef namespace_{ANY_NAMESPACE};
};
