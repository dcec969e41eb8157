// StyleSelector: one selector of a style rule, a list of compounds that
// starts with the subject (the rightmost compound of the text) and goes on
// in the order the combinators lead away from it, with the flags and the
// specificity the rule index and the cascade use. Matching an element is
// in style_selector_match.cpp. Core thread only.
#pragma once

#include <cstdint>

#include "core/base/containers/list_item.h"
#include "core/base/status/status.h"
#include "core/style/selectors/style_compound_selector.h"

class TextBuffer;

class StyleSelector : public ListItem {
 public:
  // Flags.
  static constexpr uint32_t FLAG_BEFORE_AFTER_CONTENT = 1u << 16;
  static constexpr uint32_t FLAG_SUBJECT_CLASS = 1u << 17;
  static constexpr uint32_t FLAG_SUBJECT_ID = 1u << 18;
  static constexpr uint32_t FLAG_BEFORE = 1u << 19;
  static constexpr uint32_t FLAG_AFTER = 1u << 20;
  static constexpr uint32_t FLAG_FIRST_LINE = 1u << 21;
  static constexpr uint32_t FLAG_FIRST_LETTER = 1u << 22;
  static constexpr uint32_t FLAG_PSEUDO_ELEMENTS =
      FLAG_BEFORE | FLAG_AFTER | FLAG_FIRST_LINE | FLAG_FIRST_LETTER;

  // Specificity weights; counts above the caps count as the cap, so the
  // sum stays within 16 bits (the last few id steps saturate).
  static constexpr int32_t ID_WEIGHT = 625;
  static constexpr int32_t OTHER_WEIGHT = 25;
  static constexpr int32_t COUNT_CAP = 24;
  static constexpr int32_t ID_CAP = 104;

  StyleSelector() noexcept = default;
  ~StyleSelector() override;

  // Takes the compound (never null) and appends it; the combinator leads
  // from the compound before it (nothing for the first) to this one.
  void AddCompound(StyleCompoundSelector* compound, int32_t combinator) noexcept;
  StyleCompoundSelector* Subject() const noexcept {
    return static_cast<StyleCompoundSelector*>(compounds_.First());
  }
  StyleCompoundSelector* LastCompound() const noexcept {
    return static_cast<StyleCompoundSelector*>(compounds_.Last());
  }
  static StyleCompoundSelector* NextCompound(const StyleCompoundSelector* compound) noexcept {
    return static_cast<StyleCompoundSelector*>(compound->Next());
  }
  static StyleCompoundSelector* PreviousCompound(const StyleCompoundSelector* compound) noexcept {
    return static_cast<StyleCompoundSelector*>(compound->Previous());
  }
  int32_t CompoundCount() const noexcept { return compounds_.Count(); }

  uint32_t Flags() const noexcept { return flags_; }
  uint16_t Specificity() const noexcept { return specificity_; }
  // Counts ids, other conditions and types over all compounds and sets the
  // subject's class and id flags.
  void ComputeSpecificity() noexcept;
  // The pseudo-element flags from the conditions; the content flag when
  // the rule declares "content" and the selector ends in before or after.
  void NotePseudoElements(bool rule_declares_content) noexcept;
  // The longest run of consecutive "+" combinators; INT32_MAX with a "~".
  int32_t SiblingDepth() const noexcept;

  // The selector as text, in the order it was written.
  [[nodiscard]] Status Serialize(TextBuffer* buffer, bool default_namespace = false) const noexcept;

 private:
  ListHead compounds_;
  uint32_t flags_ = 0;
  uint16_t specificity_ = 0;
};

// Writes the name as a CSS identifier that reads back as the same name:
// letters, digits, "_", "-" and units from 128 on as they are, any other
// unit and a digit that would start the identifier (alone or after "-") as
// a hex escape ended by a blank.
[[nodiscard]] Status SerializeCssIdentifier(const uni_char* name, TextBuffer* buffer) noexcept;
