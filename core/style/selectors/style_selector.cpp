/*
 * Builds a selector from its compounds and derives what the cascade and the matcher read from it.
 * AddCompound takes the compounds subject first; once all are in, ComputeSpecificity and
 * NotePseudoElements walk the list and store the weight, the ancestor names and the flags, and
 * neither runs by itself when a compound is added later. StyleSelector::Match refuses
 * pseudo-element requests by those flags, so they have to be set before matching. Serialize walks
 * the list backwards to give the text in written order.
 */
#include "core/style/selectors/style_selector.h"

#include <climits>

#include "core/base/strings/text_buffer.h"
#include "core/base/strings/uni_cstring.h"
#include "core/style/declarations/style_decl_list.h"
#include "core/style/selectors/selector_text.h"

namespace {

// These repeat the pseudo-class codes the matcher lists as PC_AFTER, PC_BEFORE, PC_FIRST_LINE and
// PC_FIRST_LETTER; the two sets must stay equal.
constexpr int32_t PSEUDO_AFTER = 4;
constexpr int32_t PSEUDO_BEFORE = 10;
constexpr int32_t PSEUDO_FIRST_LINE = 23;
constexpr int32_t PSEUDO_FIRST_LETTER = 29;
// The "content" property.
constexpr int32_t CSS_PROPERTY_CONTENT = 31;

int32_t Cap(int32_t count, int32_t cap) noexcept { return count < cap ? count : cap; }

bool IsLetter(uni_char c) noexcept { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(uni_char c) noexcept { return c >= '0' && c <= '9'; }

}  // namespace

StyleSelector::~StyleSelector() { compounds_.DeleteAll(); }

void StyleSelector::AddCompound(StyleCompoundSelector* compound, int32_t combinator) noexcept {
  // The combinator is stored on the inner compound: for "a > b", b is added first and gets CHILD
  // when a follows. The newest compound carries DESCENDANT, which is not followed while nothing
  // comes after it.
  if (StyleCompoundSelector* last = LastCompound()) last->SetCombinator(combinator);
  compound->SetCombinator(StyleCompoundSelector::DESCENDANT);
  compound->AppendTo(&compounds_);
}

void StyleSelector::ComputeSpecificity() noexcept {
  int32_t ids = 0;
  int32_t others = 0;
  int32_t types = 0;
  flags_ &= ~(FLAG_SUBJECT_CLASS | FLAG_SUBJECT_ID);
  for (const StyleCompoundSelector* compound = Subject(); compound;
       compound = NextCompound(compound)) {
    if (compound->Type() != StyleCompoundSelector::ANY_ELEMENT) ++types;
    const bool subject = compound == Subject();
    for (const StyleSelectorCondition* c = compound->FirstCondition(); c;
         c = StyleCompoundSelector::NextCondition(c)) {
      switch (c->Kind()) {
        case StyleSelectorCondition::ID:
          ++ids;
          // A negated id adds weight but must not set the flag: an element matching ":not(#x)"
          // need not have an id.
          if (subject && !c->IsNegated()) flags_ |= FLAG_SUBJECT_ID;
          break;
        case StyleSelectorCondition::ELEMENT_TYPE:
          if (c->Value() != StyleCompoundSelector::ANY_ELEMENT) ++types;
          break;
        case StyleSelectorCondition::CLASS:
          ++others;
          if (subject && !c->IsNegated()) flags_ |= FLAG_SUBJECT_CLASS;
          break;
        default:
          ++others;
          break;
      }
    }
  }
  // Past 104 ids the 16 bits would wrap; the sum saturates instead.
  const int32_t sum =
      Cap(ids, ID_CAP) * ID_WEIGHT + Cap(others, COUNT_CAP) * OTHER_WEIGHT + Cap(types, COUNT_CAP);
  // "ul li.a" has two types and one class: 1 * 25 + 2 = 27. With all three counts at their caps
  // the sum is 65000 + 600 + 24 = 65624, which is stored as 65535.
  specificity_ = static_cast<uint16_t>(sum > 0xFFFF ? 0xFFFF : sum);
  ancestor_key_count_ =
      static_cast<uint8_t>(StyleAncestorFilter::SelectorKeys(this, ancestor_keys_));
}

void StyleSelector::NotePseudoElements(bool rule_declares_content) noexcept {
  flags_ &= ~(FLAG_BEFORE_AFTER_CONTENT | FLAG_PSEUDO_ELEMENTS);
  for (const StyleCompoundSelector* compound = Subject(); compound;
       compound = NextCompound(compound)) {
    for (const StyleSelectorCondition* c = compound->FirstCondition(); c;
         c = StyleCompoundSelector::NextCondition(c)) {
      if (c->Kind() != StyleSelectorCondition::PSEUDO_CLASS) continue;
      switch (c->Value()) {
        case PSEUDO_BEFORE:
          flags_ |= FLAG_BEFORE;
          break;
        case PSEUDO_AFTER:
          flags_ |= FLAG_AFTER;
          break;
        case PSEUDO_FIRST_LINE:
          flags_ |= FLAG_FIRST_LINE;
          break;
        case PSEUDO_FIRST_LETTER:
          flags_ |= FLAG_FIRST_LETTER;
          break;
        default:
          break;
      }
    }
  }
  // Any compound's before or after counts here, not just the subject's.
  if (rule_declares_content && (flags_ & (FLAG_BEFORE | FLAG_AFTER)))
    flags_ |= FLAG_BEFORE_AFTER_CONTENT;
}

void StyleSelector::NotePseudoElements(const StyleDeclList* declarations) noexcept {
  bool content = false;
  for (const StyleDecl* d = declarations ? declarations->FirstDecl() : nullptr; d && !content;
       d = d->NextDecl()) {
    content = d->PropertyId() == CSS_PROPERTY_CONTENT;
  }
  NotePseudoElements(content);
}

int32_t StyleSelector::SiblingDepth() const noexcept {
  int32_t longest = 0;
  int32_t run = 0;
  for (const StyleCompoundSelector* compound = Subject(); compound;
       compound = NextCompound(compound)) {
    // The outermost compound's combinator leads nowhere. In "a + b + c > d" the walk sees CHILD
    // (run 0), then two ADJACENT steps, and returns 2.
    if (!NextCompound(compound)) break;
    const int32_t combinator = compound->Combinator();
    if (combinator == StyleCompoundSelector::GENERAL_SIBLING) return INT32_MAX;
    run = combinator == StyleCompoundSelector::ADJACENT ? run + 1 : 0;
    if (run > longest) longest = run;
  }
  return longest;
}

// The list runs from the subject outwards; the text from the outermost
// compound in, so it is written from the end of the list.
Status StyleSelector::Serialize(TextBuffer* buffer, bool default_namespace) const noexcept {
  for (const StyleCompoundSelector* compound = LastCompound(); compound;
       compound = PreviousCompound(compound)) {
    RETURN_IF_ERROR(compound->Serialize(buffer, default_namespace));
    // The combinator between two compounds sits on the inner one, so it is read from the compound
    // about to be written.
    const StyleCompoundSelector* inner = PreviousCompound(compound);
    if (!inner) break;
    switch (inner->Combinator()) {
      case StyleCompoundSelector::ADJACENT:
        RETURN_IF_ERROR(buffer->AppendNarrow(" + "));
        break;
      case StyleCompoundSelector::CHILD:
        RETURN_IF_ERROR(buffer->AppendNarrow(" > "));
        break;
      case StyleCompoundSelector::GENERAL_SIBLING:
        RETURN_IF_ERROR(buffer->AppendNarrow(" ~ "));
        break;
      default:
        RETURN_IF_ERROR(buffer->AppendChar(' '));
        break;
    }
  }
  return STATUS_OK;
}

Status SerializeCssIdentifier(const uni_char* name, TextBuffer* buffer) noexcept {
  if (!name) return STATUS_OK;
  const bool leading_dash = name[0] == '-';
  for (size_t i = 0; name[i]; ++i) {
    const uni_char c = name[i];
    bool plain = c >= 128 || IsLetter(c) || IsDigit(c) || c == '_' || c == '-';
    // What the tokenizer would not read as the start of a name.
    // A leading U+FEFF would be read as the byte-order mark of the text.
    if (i == 0 && (IsDigit(c) || c == 0xFEFF || (c == '-' && !name[1]))) plain = false;
    // "-1" escapes the 1 and "--x" the second dash, while "a-1" is written as it is.
    if (i == 1 && leading_dash && (IsDigit(c) || c == '-')) plain = false;
    RETURN_IF_ERROR(plain ? buffer->AppendChar(c) : AppendCssHexEscape(c, buffer));
  }
  return STATUS_OK;
}
