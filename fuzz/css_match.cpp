// Selector matching over small pages made from the input (elements, ids,
// classes, titles, text, comments, hover states) with selectors made from
// the rest of it, or parsed from it as written: Match agrees on every
// element with a plain exhaustive matcher written here (skipped when it
// runs past its step bound or meets a condition it does not know), the
// pending-dependency stack is empty after every match, and the dependency
// bits stay within the ones that exist. The same selectors as the rules of
// a sheet: each element hears exactly the rules, in order, that trying
// every rule of the sheet matches, with the same dependency bits.
#include <cstdint>
#include <string>
#include <vector>

#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/base/strings/text_buffer.h"
#include "core/base/strings/uni_cstring.h"
#include "core/base/time/core_clock.h"
#include "core/doctree/document/markup_document.h"
#include "core/doctree/document/markup_module.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/names/markup_names.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/nodes/selector_dependencies.h"
#include "core/doctree/testing/utf8_page_load.h"
#include "core/style/module/style_module.h"
#include "core/style/names/css_names.h"
#include "core/style/parser/css_parse.h"
#include "core/style/selectors/style_match_context.h"
#include "core/style/selectors/testing/selector_parse_target.h"
#include "core/style/sheets/style_rule_binding.h"
#include "core/style/sheets/style_sheet.h"
#include "fuzz/fuzz_support.h"

namespace {

using Condition = StyleSelectorCondition;
using Compound = StyleCompoundSelector;

// The generated selectors draw from the same tags and words as the page, so matches are frequent.
const char* const kTags[] = {"div", "span", "em", "b"};
// The list has a pair that differs only in case, a value of two words and one with a hyphen, for
// case folding, "~=" and "|=". The first three are single names, which MakeSimple relies on for
// class selectors.
const char* const kWords[] = {"a", "b", "A", "a b", "x-y", "y"};

using fuzz::Bytes;

// Builds a page of at most 14 pieces. The stack of open tags gives the nesting, and whatever is
// still open at the end is closed in reverse order, so the markup is balanced.
std::string MakePage(Bytes* bytes) {
  std::string out = "<!DOCTYPE html><html><head></head><body>";
  std::vector<std::string> open;
  for (int i = 0; i < 14 && !bytes->Done(); ++i) {
    const int step = bytes->Pick(8);
    if (step < 4) {
      const std::string tag = kTags[bytes->Pick(4)];
      out += "<" + tag;
      if (bytes->Pick(3) == 0) out += " id=\"i" + std::to_string(bytes->Pick(3)) + "\"";
      if (bytes->Pick(2) == 0) out += std::string(" class=\"") + kWords[bytes->Pick(6)] + "\"";
      if (bytes->Pick(3) == 0) out += std::string(" title=\"") + kWords[bytes->Pick(6)] + "\"";
      out += ">";
      // With six elements open, a further one is closed at once and becomes a childless sibling,
      // which bounds the depth.
      if (open.size() < 6) {
        open.push_back(tag);
      } else {
        out += "</" + tag + ">";
      }
    } else if (step == 4 && !open.empty()) {
      out += "</" + open.back() + ">";
      open.pop_back();
    } else if (step == 5) {
      // Text, comments and spaces between elements test that sibling steps skip them and that
      // ":empty" tells them apart. A closing step with nothing open also ends up as a space.
      out += "t";
    } else if (step == 6) {
      out += "<!--c-->";
    } else {
      out += " ";
    }
  }
  while (!open.empty()) {
    out += "</" + open.back() + ">";
    open.pop_back();
  }
  return out + "</body></html>";
}

// Makes one simple selector. Inside ":not()" the pick stops short of the default case, so
// negations never nest and the recursion is one level deep.
std::string MakeSimple(Bytes* bytes, bool inside_not) {
  static const char* const kOperators[] = {"=", "~=", "|=", "^=", "$=", "*="};
  static const char* const kPseudo[] = {":first-child",   ":last-child",   ":only-child",
                                        ":empty",         ":root",         ":hover",
                                        ":first-of-type", ":last-of-type", ":only-of-type"};
  static const char* const kNth[] = {":nth-child(", ":nth-last-child(", ":nth-of-type(",
                                     ":nth-last-of-type("};
  static const char* const kForms[] = {"odd", "2n+1", "-n+2", "n", "2", "3n-1"};
  switch (bytes->Pick(inside_not ? 7 : 8)) {
    case 0:
      return std::string(".") + kWords[bytes->Pick(3)];
    case 1:
      return "#i" + std::to_string(bytes->Pick(3));
    case 2:
      return "[title]";
    case 3: {
      // Word and operator are drawn in separate statements, because the order in which operands of
      // one expression are evaluated is not fixed, and the same input must give the same selector.
      const char* word = kWords[bytes->Pick(6)];
      const char* op = kOperators[bytes->Pick(6)];
      return std::string("[title") + op + "\"" + word + "\"]";
    }
    case 4:
      return kPseudo[bytes->Pick(9)];
    case 5: {
      const char* form = kForms[bytes->Pick(6)];
      const char* nth = kNth[bytes->Pick(4)];
      return std::string(nth) + form + ")";
    }
    case 6:
      // The one result without a leading mark; MakeSelector has to wrap it before appending.
      return kTags[bytes->Pick(4)];
    default:
      return ":not(" + MakeSimple(bytes, true) + ")";
  }
}

// Joins one to five compounds with random combinators.
std::string MakeSelector(Bytes* bytes) {
  static const char* const kCombinators[] = {" ", " > ", " + ", " ~ "};
  std::string out;
  const int compounds = 1 + bytes->Pick(5);
  for (int c = 0; c < compounds; ++c) {
    if (c) out += kCombinators[bytes->Pick(4)];
    const int type = bytes->Pick(3);
    std::string compound = type == 0 ? "*" : type == 1 ? kTags[bytes->Pick(4)] : "";
    // Without "*" or a tag at least one simple selector is required, as an empty compound would
    // leave two combinators side by side or an end with nothing to match.
    const int simples = (compound.empty() ? 1 : 0) + bytes->Pick(3);
    for (int s = 0; s < simples; ++s) {
      std::string simple = MakeSimple(bytes, false);
      // A bare tag name would fuse with the text before it: "div" and "em" would become the type
      // "divem". As ":not(em)" it can stand anywhere in the compound.
      if (simple[0] >= 'a' && simple[0] <= 'z') simple = ":not(" + simple + ")";
      compound += simple;
    }
    out += compound;
  }
  return out;
}

// Folds ASCII letters only; other units compare as they are.
uni_char Fold(uni_char c) { return c >= 'A' && c <= 'Z' ? static_cast<uni_char>(c + 32) : c; }

bool Same(std::u16string_view a, std::u16string_view b, bool exact) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (exact ? a[i] != b[i] : Fold(a[i]) != Fold(b[i])) return false;
  }
  return true;
}

// Null becomes an empty view, so callers that must tell a missing value from an empty one test the
// pointer first. The view borrows the text and ends at its first NUL.
std::u16string_view View(const uni_char* text) {
  return text ? std::u16string_view(text) : std::u16string_view();
}

// Runs of white space, also at either end, give no empty words: " a  b " yields "a" and "b". The
// words point into the given text.
std::vector<std::u16string_view> Words(std::u16string_view text) {
  std::vector<std::u16string_view> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && UniIsWhiteSpace(text[i])) ++i;
    size_t end = i;
    while (end < text.size() && !UniIsWhiteSpace(text[end])) ++end;
    if (end > i) words.push_back(text.substr(i, end - i));
    i = end;
  }
  return words;
}

// The reference: every relative tried, every condition read plainly.
class Reference {
 public:
  // strict makes class and id comparisons exact; otherwise they ignore ASCII case. Attribute
  // values are compared exactly in both modes.
  Reference(const MarkupNode* root_element, bool strict)
      : root_element_(root_element), strict_(strict) {}

  // Once set it stays set, and the result of Chain then means nothing. Read it after Chain, and
  // use a new object for each element.
  bool unknown = false;
  long steps = 0;

  // Starts at the subject and works leftwards: the compound must fit this element, then the next
  // one is tried on each relative its combinator allows. For "div > em b" on a b, every em
  // ancestor is tried until one has a div as parent, so a near em that fails does not end the
  // search.
  bool Chain(const Compound* compound, const MarkupNode* element) {
    // Nested ancestor and sibling walks multiply with each compound, so the total work is bounded.
    // Past the bound each remaining call returns at once.
    if (++steps > 200000) {
      unknown = true;
      return false;
    }
    if (!Simple(compound, element)) return false;
    const Compound* next = StyleSelector::NextCompound(compound);
    if (!next) return true;
    switch (compound->Combinator()) {
      case Compound::CHILD: {
        const MarkupNode* parent = Parent(element);
        return parent && Chain(next, parent);
      }
      case Compound::ADJACENT: {
        const MarkupNode* previous = Previous(element);
        return previous && Chain(next, previous);
      }
      case Compound::GENERAL_SIBLING:
        for (const MarkupNode* walk = Previous(element); walk; walk = Previous(walk)) {
          if (Chain(next, walk)) return true;
        }
        return false;
      // Any combinator not named above is read as the descendant one.
      default:
        for (const MarkupNode* walk = Parent(element); walk; walk = Parent(walk)) {
          if (Chain(next, walk)) return true;
        }
        return false;
    }
  }

 private:
  // A parent that is not an element counts as none, so ancestor walks end at the topmost element.
  static const MarkupNode* Parent(const MarkupNode* element) {
    const MarkupNode* parent = element->ParentNode();
    return parent && parent->IsElement() ? parent : nullptr;
  }
  // Text and comments in between are passed over, so "a + b" holds across them.
  static const MarkupNode* Previous(const MarkupNode* element) {
    for (const MarkupNode* walk = element->PrevSiblingNode(); walk;
         walk = walk->PrevSiblingNode()) {
      if (walk->IsElement()) return walk;
    }
    return nullptr;
  }
  static const MarkupNode* Next(const MarkupNode* element) {
    for (const MarkupNode* walk = element->NextSiblingNode(); walk;
         walk = walk->NextSiblingNode()) {
      if (walk->IsElement()) return walk;
    }
    return nullptr;
  }

  bool TypeIs(const MarkupNode* element, int32_t type, const uni_char* name,
              int32_t namespace_index) {
    // Namespaces are not modelled: the answer is still worked out, but the flag makes the caller
    // drop it.
    if (namespace_index != Compound::ANY_NAMESPACE) unknown = true;
    if (type == Compound::ANY_ELEMENT) return true;
    // Element types without a code of their own are told apart by name, ignoring ASCII case; the
    // rest by code.
    if (type == Compound::UNKNOWN_ELEMENT)
      return Same(View(name), View(element->GetTagName()), false);
    return element->Type() == type;
  }

  bool Simple(const Compound* compound, const MarkupNode* element) {
    if (!TypeIs(element, compound->Type(), compound->Name(), compound->NamespaceIndex()))
      return false;
    for (const Condition* c = compound->FirstCondition(); c; c = Compound::NextCondition(c)) {
      // Equal values mean failure: a plain condition that does not hold, or a negated one that
      // does. An unknown condition returns false and could pass when negated, but the flag
      // discards that result.
      if (Holds(c, element) == c->IsNegated()) return false;
    }
    return true;
  }

  // Counts the element siblings on one side, without the element itself, so 0 means it is the
  // first or last.
  int32_t Count(const MarkupNode* element, bool after, bool same_type) {
    int32_t count = 0;
    for (const MarkupNode* walk = after ? Next(element) : Previous(element); walk;
         walk = after ? Next(walk) : Previous(walk)) {
      if (!same_type || walk->Type() == element->Type()) ++count;
    }
    return count;
  }

  bool Holds(const Condition* c, const MarkupNode* element) {
    switch (c->Kind()) {
      case Condition::CLASS: {
        // The buffer is declared outside the loop because the words may point into it.
        TextBuffer buffer;
        for (std::u16string_view word : Words(View(element->GetClassValue(&buffer)))) {
          if (Same(word, View(c->String()), strict_)) return true;
        }
        return false;
      }
      case Condition::ID:
        return element->GetIdValue() &&
               Same(View(element->GetIdValue()), View(c->String()), strict_);
      case Condition::ELEMENT_TYPE:
        return TypeIs(element, c->Value(), c->String(), c->NamespaceIndex());
      case Condition::NTH_CHILD:
      case Condition::NTH_OF_TYPE:
      case Condition::NTH_LAST_CHILD:
      case Condition::NTH_LAST_OF_TYPE: {
        const bool after =
            c->Kind() == Condition::NTH_LAST_CHILD || c->Kind() == Condition::NTH_LAST_OF_TYPE;
        const bool same =
            c->Kind() == Condition::NTH_OF_TYPE || c->Kind() == Condition::NTH_LAST_OF_TYPE;
        // Positions start at 1, counted from the end for the two "last" kinds.
        const int32_t position = 1 + Count(element, after, same);
        const int32_t b = c->NthB();
        // No solution lies past this bound: with a positive step n is at most position + |b|, with
        // a negative one at most |b|, and with step 0 the first round decides. For "-n+2" at
        // position 1, n = 1 gives -1 + 2 = 1.
        for (int32_t n = 0; n <= position + (b < 0 ? -b : b) + 1; ++n) {
          if (c->NthA() * n + c->NthB() == position) return true;
        }
        return false;
      }
      case Condition::PSEUDO_CLASS:
        return Pseudo(c->Value(), element);
      default:
        break;
    }
    // From here on only conditions on the title attribute are judged, the one attribute the
    // generator uses in brackets. Text parsed as written can name others, and those make the
    // result unknown.
    if (!c->IsAttribute() || c->AttributeName() || c->Value() != HTML_ATTRIBUTE_TITLE) {
      unknown = true;
      return false;
    }
    TextBuffer buffer;
    const uni_char* value =
        element->GetAttributeAsString(HTML_ATTRIBUTE_TITLE, 0, false, false, &buffer);
    // Without the attribute no kind holds; an empty value goes on to the tests below.
    if (!value) return false;
    const std::u16string_view v = View(value);
    const std::u16string_view t = View(c->AttributeValue());
    switch (c->Kind()) {
      case Condition::ATTRIBUTE_PRESENT:
        return true;
      case Condition::ATTRIBUTE_EQUALS:
        return v == t;
      case Condition::ATTRIBUTE_INCLUDES:
        // Words are never empty and hold no spaces, so neither "" nor "a b" can match here.
        for (std::u16string_view word : Words(v)) {
          if (word == t) return true;
        }
        return false;
      case Condition::ATTRIBUTE_DASH_MATCH:
        // With "x-y" as the value, "x" matches because a hyphen follows it, and "x-y" matches as
        // equal. The size test guards the index.
        return v == t || (v.size() > t.size() && v.substr(0, t.size()) == t && v[t.size()] == '-');
      case Condition::ATTRIBUTE_PREFIX:
        // An empty operand matches nothing in the prefix, suffix and substring tests, although
        // every string starts with "".
        return !t.empty() && v.substr(0, t.size()) == t;
      case Condition::ATTRIBUTE_SUFFIX:
        return !t.empty() && v.size() >= t.size() && v.substr(v.size() - t.size()) == t;
      default:
        return !t.empty() && v.find(t) != std::u16string_view::npos;
    }
  }

  // Judges a pseudo-class by the code stored in the condition. The structural ones come down to
  // sibling counts of 0 on one side or both, among all elements or those of the same type.
  bool Pseudo(int32_t code, const MarkupNode* element) {
    switch (code) {
      case 3:
        return element == root_element_;
      case 5:
        // Comments and text nodes of length 0 do not count as content, but a single space does.
        for (const MarkupNode* child = element->FirstChildNode(); child;
             child = child->NextSiblingNode()) {
          if (child->IsElement() || (child->IsText() && child->GetTextLength() > 0)) return false;
        }
        return true;
      case 7:
        return element->StoredDynamicState() & ELEMENT_STATE_HOVER;
      case 24:
        return Count(element, true, false) == 0;
      case 25:
        return Count(element, true, false) == 0 && Count(element, false, false) == 0;
      case 28:
        return Count(element, false, false) == 0;
      case 30:
        return Count(element, true, true) == 0;
      case 31:
        return Count(element, true, true) == 0 && Count(element, false, true) == 0;
      case 33:
        return Count(element, false, true) == 0;
      default:
        unknown = true;
        return false;
    }
  }

  const MarkupNode* root_element_;
  bool strict_;
};

// The rules a collection reports, in order.
class HeardRules : public StyleMatchListener {
 public:
  // Both callbacks add to one list, so it keeps the order of the calls. The pointers are good only
  // while the sheet lives.
  Status RuleMatched(MarkupNode*, StyleRuleBinding* rule, uint16_t) noexcept override {
    heard.push_back(rule->Rule());
    return STATUS_OK;
  }
  Status RuleMatchedInSheet(MarkupNode* element, StyleRuleBinding* rule,
                            uint16_t specificity) noexcept override {
    return RuleMatched(element, rule, specificity);
  }
  std::vector<const CssRule*> heard;
};

// Every style rule of the sheet in document order, media rules entered by
// their media: the rules that match.
std::vector<const CssRule*> TryEveryRule(const StyleSheet& sheet, StyleMatchContext* context,
                                         MarkupNode* element, int32_t mask,
                                         uint32_t* dependencies) {
  std::vector<const CssRule*> matched;
  // The context is shared by all elements, so both flags are set again for each one; otherwise
  // they would still describe the element before.
  context->element_has_class = element->HasClassAttribute();
  context->element_has_id = element->HasAttribute(HTML_ATTRIBUTE_ID, 0, false);
  auto try_rule = [&](const CssRule* rule) {
    if (rule->GetKind() != CSS_RULE_STYLE) return;
    const auto* style = static_cast<const CssStyleRule*>(rule);
    uint16_t specificity = 0;
    uint16_t selection = 0;
    bool visited = false;
    // Rules without declarations are left out. The dependency pointer goes to every call,
    // including those for rules that do not match, while the other outputs are not compared.
    if (style->Declarations() &&
        sheet.MatchRule(style, context, element, dependencies, &specificity, &selection, &visited))
      matched.push_back(rule);
  };
  for (const CssRule* rule = sheet.FirstRule(); rule; rule = rule->NextRule()) {
    if (rule->GetKind() != CSS_RULE_MEDIA) {
      try_rule(rule);
      continue;
    }
    const auto* media = static_cast<const CssMediaRule*>(rule);
    // A media rule that does not apply is skipped whole, so its children are not tried and add no
    // dependency bits.
    if (!media->MatchesMedia(nullptr, mask)) continue;
    for (const CssRule* child = media->FirstChild(); child; child = child->NextRule())
      try_rule(child);
  }
  return matched;
}

// Uses the selectors three times, alone, under print media and in a list with p, with a "*" rule
// between. For "div", a div hears the first, third and fourth rule on screen and all four in
// print, so both filtering and order are tested.
void CheckSheet(const std::u16string& selectors, MarkupDocument* document,
                const std::vector<MarkupNode*>& elements, StyleMatchContext* context,
                StyleClassListCache* cache) {
  const std::u16string text = selectors + u" { color: red } @media print { " + selectors +
                              u" { top: 1px } } * { left: 1px } " + selectors +
                              u", p { width: 1px }";
  StyleSheet sheet(nullptr, false);
  const CssTextPiece piece{reinterpret_cast<const uni_char*>(text.data()),
                           static_cast<int32_t>(text.size())};
  // Selectors taken from raw input may not form a sheet that parses, and then there is nothing to
  // compare.
  if (CssParseStyleSheet(&sheet, UrlHandle(), document->State(), &piece, 1) != STATUS_OK) return;
  for (MarkupNode* element : elements) {
    for (int32_t mask : {CSS_MEDIA_SCREEN, CSS_MEDIA_PRINT}) {
      // Cleared before each of the two passes, so that neither works from class lists the other
      // left behind.
      cache->Clear();
      uint32_t expected_bits = 0;
      const std::vector<const CssRule*> expected =
          TryEveryRule(sheet, context, element, mask, &expected_bits);
      cache->Clear();
      HeardRules listener;
      uint32_t heard_bits = 0;
      const bool any = sheet.CollectMatches(document->State(), element, context, nullptr, mask,
                                            false, 0, &heard_bits, false, &listener);
      // Rules are compared by address, which works because both passes walk the same sheet.
      fuzz::Check(listener.heard == expected);
      fuzz::Check(any == !expected.empty());
      fuzz::Check(heard_bits == expected_bits);
    }
  }
}

// The input is spent in a fixed order: the mode bit, the page, one hover pick per element, then
// the selectors. Changing that order changes what every saved input means.
void Run(const uint8_t* data, size_t size) {
  Bytes bytes(data + 1, size - 1);
  const bool generated = data[0] & 1;
  const std::string page = MakePage(&bytes);
  doctree_testing::QuietPage quiet;
  MarkupDocument document(&quiet, nullptr, nullptr, nullptr);
  doctree_testing::Utf8PageLoader loader(4096);
  fuzz::Check(loader.Load(&document, page));
  std::vector<MarkupNode*> elements;
  for (TreeNode* walk = document.Root(); walk; walk = walk->Next()) {
    auto* node = static_cast<MarkupNode*>(walk);
    if (node->IsElement()) elements.push_back(node);
  }
  for (MarkupNode* element : elements)
    element->StoreDynamicState(bytes.Pick(5) == 0 ? ELEMENT_STATE_HOVER : 0);

  std::u16string text;
  if (generated) {
    std::string selectors = MakeSelector(&bytes);
    for (int i = 0; i < 3 && !bytes.Done(); ++i) selectors += ", " + MakeSelector(&bytes);
    for (char c : selectors) text += static_cast<char16_t>(c);
  } else {
    // At() counts from data + 1, hence the extra 1 to index data itself.
    for (size_t i = bytes.At() + 1; i < size; ++i) text += static_cast<char16_t>(data[i]);
  }
  // The empty block turns the selector list into a rule the parser can take. It is three units
  // long, and the resize further down relies on that.
  text += u" {}";
  SelectorParseTarget target;
  const CssTextPiece piece{reinterpret_cast<const uni_char*>(text.data()),
                           static_cast<int32_t>(text.size())};
  (void)CssParseStyleSheet(&target, UrlHandle(), document.State(), &piece, 1);

  StyleClassListCache cache;
  StyleMatchContext context;
  context.doc_state = document.State();
  context.class_cache = &cache;
  // Reference gets this same flag, so both matchers treat case alike.
  context.strict_mode = document.State()->StandardsMode();
  StylePendingDependencies* pending = StyleModule::Active()->PendingDependencies();
  const uint32_t known_bits =
      SELECTOR_DEPENDS_DYNAMIC | SELECTOR_DEPENDS_PSEUDO_ELEMENTS | SELECTOR_DEPENDS_SELECTION;
  for (int32_t s = 0; s < target.SelectorCount(); ++s) {
    const StyleSelector* selector = target.SelectorAt(s);
    // Cleared once per selector and then kept for all elements, so reuse of cached class lists
    // from one element to the next is tested too.
    cache.Clear();
    for (MarkupNode* element : elements) {
      uint32_t dependencies = 0;
      const bool ours = StyleSelector::Match(selector, &context, element, &dependencies);
      fuzz::Check(pending->Height() == 0);
      fuzz::Check((dependencies & ~known_bits) == 0);
      // A new object per element starts with no steps counted and the unknown flag off.
      Reference reference(document.State()->GetDocumentElement(), context.strict_mode);
      const bool expected = reference.Chain(selector->Subject(), element);
      if (!reference.unknown) fuzz::Check(ours == expected);
    }
  }
  // Takes " {}" off again, as CheckSheet adds its own blocks.
  text.resize(text.size() - 3);
  CheckSheet(text, &document, elements, &context, &cache);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // A clock with fixed start values keeps runs repeatable. It is set before the core is created
  // and taken away only after the core is deleted.
  static ManualClock clock(0, 1.6e12);
  SetCoreClock(&clock);
  fuzz::Check(Core::Create().IsOk());
  {
    // Both modules live in this block, so they outlast DestroyModules and are gone before
    // Core::Delete.
    MarkupModule markup;
    StyleModule style;
    fuzz::Check(g_core.InstallModule(MarkupModule::SLOT, &markup).IsOk());
    fuzz::Check(g_core.InstallModule(StyleModule::SLOT, &style).IsOk());
    fuzz::Check(RecoveryFrame::Run([] { g_core.InitModules(CoreStartupInfo()); }).IsOk());
    // The document is local to Run, so no page is left when the modules are taken down.
    Run(data, size);
    g_core.DestroyModules();
  }
  Core::Delete();
  SetCoreClock(nullptr);
  return 0;
}
