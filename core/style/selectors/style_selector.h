// StyleSelector: one selector of a style rule, a list of compounds that
// starts with the subject (the rightmost compound of the text) and goes on
// in the order the combinators lead away from it, with the flags and the
// specificity the rule index and the cascade use. Matching an element is
// in style_selector_match.cpp. Core thread only.
#pragma once

#include <cstdint>

#include "core/base/containers/list_item.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"
#include "core/style/selectors/style_ancestor_filter.h"
#include "core/style/selectors/style_compound_selector.h"
#include "core/style/selectors/style_match_scratch.h"

class MarkupNode;
class StyleClassListCache;
class StyleDeclList;
class TextBuffer;
struct StyleMatchContext;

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
  // subject's class and id flags; notes the names the subject's ancestors
  // must have.
  void ComputeSpecificity() noexcept;
  // The names (StyleAncestorFilter keys) the ancestors must have.
  const uint32_t* AncestorKeys() const noexcept { return ancestor_keys_; }
  int32_t AncestorKeyCount() const noexcept { return ancestor_key_count_; }
  // The pseudo-element flags from the conditions; the content flag when
  // the rule declares "content" and the selector ends in before or after.
  void NotePseudoElements(bool rule_declares_content) noexcept;
  // The same from the rule's declarations (null for none): whether one of
  // them sets "content".
  void NotePseudoElements(const StyleDeclList* declarations) noexcept;
  // The longest run of consecutive "+" combinators; INT32_MAX with a "~".
  int32_t SiblingDepth() const noexcept;

  // The selector as text, in the order it was written.
  [[nodiscard]] Status Serialize(TextBuffer* buffer, bool default_namespace = false) const noexcept;

  // Matching (style_selector_match.cpp); it never fails. Whether the
  // selector matches the element now. When it would match in some state
  // (now or another), the dependency bits of the states and pseudo-elements
  // the answer depends on are ORed into dependencies and noted on the
  // elements concerned.
  static bool Match(const StyleSelector* selector, StyleMatchContext* context, MarkupNode* element,
                    uint32_t* dependencies) noexcept;
  // The compound's type test and conditions at the element: false when it
  // cannot match in any state; otherwise state_bits holds the dependency
  // bits of the states that keep it from matching now (0: it matches). The
  // element's dependencies are pushed on the pending stack.
  static bool MatchSimple(const StyleCompoundSelector* compound, StyleMatchContext* context,
                          MarkupNode* element, const StyleSelector* selector,
                          uint32_t* dependencies, uint32_t* state_bits) noexcept;
  // The conditions alone, answered as MatchSimple does.
  static bool MatchPseudoClasses(const StyleCompoundSelector* compound, StyleMatchContext* context,
                                 MarkupNode* element, const StyleSelector* selector,
                                 uint32_t* dependencies, uint32_t* state_bits) noexcept;
  // The compounds after this one (which matched the element) along their
  // combinators: NOW, OTHER_STATE (matches only in other dynamic states) or
  // NO. Each (compound, element) pair is tested at most once.
  static StyleMatchScratch::Answer MatchCombinators(const StyleSelector* selector,
                                                    StyleMatchContext* context, MarkupNode* element,
                                                    const StyleCompoundSelector* compound,
                                                    uint32_t* dependencies) noexcept;
  // Whether position = a * n + b for some n >= 0, a and b packed as the
  // nth conditions hold them.
  static bool MatchNth(uint32_t value, int32_t position) noexcept;
  // Whether the element's class list holds the name (cache may be null).
  static bool MatchClass(StyleClassListCache* cache, const MarkupNode* element,
                         const uni_char* name, bool case_sensitive) noexcept;

 private:
  ListHead compounds_;
  uint32_t flags_ = 0;
  uint16_t specificity_ = 0;
  uint8_t ancestor_key_count_ = 0;
  uint32_t ancestor_keys_[StyleAncestorFilter::KEYS] = {};
};

// Writes the name as a CSS identifier that reads back as the same name:
// letters, digits, "_", "-" and units from 128 on as they are, any other
// unit and a digit that would start the identifier (alone or after "-") as
// a hex escape ended by a blank.
[[nodiscard]] Status SerializeCssIdentifier(const uni_char* name, TextBuffer* buffer) noexcept;
