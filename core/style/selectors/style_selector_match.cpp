// Selector matching. A match walks from the subject compound outwards over
// an explicit stack of frames: a test frame tries one compound at one
// element, a search frame looks among the relatives a "~" or descendant
// combinator leads to for the best answer of the next compound. Searches
// are chained (the search from an element is the first relative, then the
// search from that relative), so with every frame's answer remembered each
// (compound, element) pair is tested once and each search step is taken
// once per match.
#include <climits>

#include "core/base/strings/text_buffer.h"
#include "core/base/strings/uni_cstring.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/names/markup_names.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/nodes/selector_dependencies.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/style/computed/style_query_scope.h"
#include "core/style/module/style_module.h"
#include "core/style/module/style_pending_dependencies.h"
#include "core/style/selectors/style_match_context.h"
#include "core/style/selectors/style_selector.h"
#include "core/xml/xml_ns_registry.h"

namespace {

using Answer = StyleMatchScratch::Answer;
using Frame = StyleMatchScratch::Frame;
using Condition = StyleSelectorCondition;
using Compound = StyleCompoundSelector;

// Pseudo-class codes.
enum : int32_t {
  // The values are the codes a PSEUDO_CLASS condition carries in Value(). PSEUDO_LANG and the
  // pseudo-element constants in style_selector.cpp repeat some of them, so a renumbering has to
  // reach those too.
  PC_LANG = 1,
  PC_LINK = 2,
  PC_ROOT = 3,
  PC_AFTER = 4,
  PC_EMPTY = 5,
  PC_FOCUS = 6,
  PC_HOVER = 7,
  PC_VALID = 8,
  PC_ACTIVE = 9,
  PC_BEFORE = 10,
  PC_TARGET = 11,
  PC_CHECKED = 12,
  PC_DEFAULT = 13,
  PC_ENABLED = 14,
  PC_INVALID = 15,
  PC_VISITED = 16,
  PC_DISABLED = 17,
  PC_IN_RANGE = 18,
  PC_OPTIONAL = 19,
  PC_REQUIRED = 20,
  PC_READ_ONLY = 21,
  PC_SELECTION = 22,
  PC_FIRST_LINE = 23,
  PC_LAST_CHILD = 24,
  PC_ONLY_CHILD = 25,
  PC_READ_WRITE = 26,
  PC_PREFOCUS = 27,
  PC_FIRST_CHILD = 28,
  PC_FIRST_LETTER = 29,
  PC_LAST_OF_TYPE = 30,
  PC_ONLY_OF_TYPE = 31,
  PC_OUT_OF_RANGE = 32,
  PC_FIRST_OF_TYPE = 33,
  PC_INDETERMINATE = 34,
};

// HTML attributes whose values compare without regard to case.
constexpr int32_t kCaseInsensitiveAttributes[] = {
    HTML_ATTRIBUTE_REL,       HTML_ATTRIBUTE_REV,        HTML_ATTRIBUTE_DIR,
    HTML_ATTRIBUTE_TYPE,      HTML_ATTRIBUTE_TEXT,       HTML_ATTRIBUTE_LINK,
    HTML_ATTRIBUTE_FACE,      HTML_ATTRIBUTE_AXIS,       HTML_ATTRIBUTE_LANG,
    HTML_ATTRIBUTE_ALIGN,     HTML_ATTRIBUTE_ISMAP,      HTML_ATTRIBUTE_VLINK,
    HTML_ATTRIBUTE_COLOR,     HTML_ATTRIBUTE_CLEAR,      HTML_ATTRIBUTE_MEDIA,
    HTML_ATTRIBUTE_SHAPE,     HTML_ATTRIBUTE_ALINK,      HTML_ATTRIBUTE_DEFER,
    HTML_ATTRIBUTE_FRAME,     HTML_ATTRIBUTE_RULES,      HTML_ATTRIBUTE_SCOPE,
    HTML_ATTRIBUTE_NOWRAP,    HTML_ATTRIBUTE_METHOD,     HTML_ATTRIBUTE_NOHREF,
    HTML_ATTRIBUTE_TARGET,    HTML_ATTRIBUTE_ACCEPT,     HTML_ATTRIBUTE_COMPACT,
    HTML_ATTRIBUTE_CHECKED,   HTML_ATTRIBUTE_BGCOLOR,    HTML_ATTRIBUTE_NOSHADE,
    HTML_ATTRIBUTE_ENCTYPE,   HTML_ATTRIBUTE_CHARSET,    HTML_ATTRIBUTE_DECLARE,
    HTML_ATTRIBUTE_MULTIPLE,  HTML_ATTRIBUTE_SELECTED,   HTML_ATTRIBUTE_DISABLED,
    HTML_ATTRIBUTE_LANGUAGE,  HTML_ATTRIBUTE_NORESIZE,   HTML_ATTRIBUTE_CODETYPE,
    HTML_ATTRIBUTE_HREFLANG,  HTML_ATTRIBUTE_READONLY,   HTML_ATTRIBUTE_SCROLLING,
    HTML_ATTRIBUTE_VALUETYPE, HTML_ATTRIBUTE_HTTP_EQUIV, HTML_ATTRIBUTE_ACCEPT_CHARSET,
};
// Pins the size of the list: adding or dropping a code has to change this number as well.
static_assert(sizeof kCaseInsensitiveAttributes / sizeof kCaseInsensitiveAttributes[0] == 45);

// Units of a "~=" value looked at.
constexpr int32_t INCLUDES_LIMIT = 4095;

bool IsCaseInsensitiveAttribute(int32_t code) noexcept {
  for (int32_t known : kCaseInsensitiveAttributes) {
    if (known == code) return true;
  }
  return false;
}

// Folds ASCII letters only ('A' 65 becomes 'a' 97); other letters compare by their exact unit.
uni_char Fold(uni_char c) noexcept {
  return c >= 'A' && c <= 'Z' ? static_cast<uni_char>(c + 32) : c;
}

// Reads n units from both texts without looking for a terminator, so callers compare the lengths
// first.
bool UnitsEqual(const uni_char* a, const uni_char* b, size_t n, bool case_sensitive) noexcept {
  for (size_t i = 0; i < n; ++i) {
    if (case_sensitive ? a[i] != b[i] : Fold(a[i]) != Fold(b[i])) return false;
  }
  return true;
}

bool TextsEqual(const uni_char* a, const uni_char* b, bool case_sensitive) noexcept {
  const size_t n = UniStrLen(a);
  return n == UniStrLen(b) && UnitsEqual(a, b, n, case_sensitive);
}

bool IsBlank(uni_char c) noexcept {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool IsHtml(const MarkupNode* element, int32_t type) noexcept {
  return element->IsType(type, XML_NS_TYPE_HTML);
}

// The static stack serves while no module is active. It outlives the call, so Match ends by
// calling CutBack or Commit with the height it started from.
StylePendingDependencies* PendingStack() noexcept {
  static StylePendingDependencies spare;
  StyleModule* module = StyleModule::Active();
  return module ? module->PendingDependencies() : &spare;
}

// A single scratch serves one walk at a time: ChainRun::Run restarts it with Begin.
StyleMatchScratch* Scratch() noexcept {
  static StyleMatchScratch spare;
  StyleModule* module = StyleModule::Active();
  return module ? module->MatchScratch() : &spare;
}

const MarkupNode* FirstLineElement() noexcept {
  StyleModule* module = StyleModule::Active();
  return module ? module->FirstLineElement() : nullptr;
}

bool RootReady(const StyleMatchContext* context) noexcept {
  return !context->host || context->host->IsRootReady();
}

// Elements only; the layout's first-line element stands for nothing.
MarkupNode* StyledElement(MarkupNode* node) noexcept {
  return node && node->IsElement() && node != FirstLineElement() ? node : nullptr;
}

// Gives null at a parent that is not an element, which ends the ancestor walks above the outermost
// element.
MarkupNode* ParentElement(const MarkupNode* element) noexcept {
  MarkupNode* parent = element->ParentStyled();
  return parent && parent->IsElement() ? parent : nullptr;
}

// Passes over text and other non-elements, so a "+" combinator reaches the nearest element however
// much text stands between.
MarkupNode* PreviousElement(const MarkupNode* element) noexcept {
  for (MarkupNode* walk = element->PrevSiblingStyled(); walk; walk = walk->PrevSiblingStyled()) {
    if (MarkupNode* found = StyledElement(walk)) return found;
  }
  return nullptr;
}

MarkupNode* NextElement(const MarkupNode* element) noexcept {
  for (MarkupNode* walk = element->NextSiblingStyled(); walk; walk = walk->NextSiblingStyled()) {
    if (MarkupNode* found = StyledElement(walk)) return found;
  }
  return nullptr;
}

// Whether the two namespace indexes name namespaces of one type (and, for
// namespaces of no known vocabulary, one URI).
bool SameNamespace(int32_t wanted, int32_t actual) noexcept {
  if (wanted == actual) return true;
  const XmlNsRegistry* registry = XmlNsRegistry::Current();
  if (!registry) return false;
  const uint32_t type = registry->GetType(wanted);
  // Different indexes of type 0 never match each other; a shared known type is enough, and for the
  // unknown type the URIs decide, compared without regard to ASCII case.
  if (type == 0 || type != registry->GetType(actual)) return false;
  if (type != XML_NS_TYPE_UNKNOWN) return true;
  const XmlNsEntry* a = registry->GetEntry(wanted);
  const XmlNsEntry* b = registry->GetEntry(actual);
  return a && b && a->uri_length == b->uri_length &&
         UnitsEqual(a->uri, b->uri, static_cast<size_t>(a->uri_length), false);
}

bool TypeMatches(const StyleMatchContext* context, const MarkupNode* element, int32_t type,
                 int32_t namespace_index, const uni_char* name) noexcept {
  if (!element->IsElement()) return false;
  if (namespace_index != Compound::ANY_NAMESPACE) {
    if (namespace_index == Compound::EMPTY_NAMESPACE) return false;
    if (!SameNamespace(namespace_index, element->NamespaceIndex())) return false;
  }
  if (type == Compound::ANY_ELEMENT) return true;
  // Type codes are compared for HTML elements and where the selector names a namespace, which has
  // been matched above. In the remaining case, an element of another vocabulary and a selector
  // without a namespace, the tag names are compared as text, with a known type's name taken from
  // the HTML table.
  const bool by_code = element->GetNamespaceType() == XML_NS_TYPE_HTML || namespace_index >= 0;
  if (type != Compound::UNKNOWN_ELEMENT && by_code) return element->Type() == type;
  const uni_char* wanted = type == Compound::UNKNOWN_ELEMENT ? name : GetHtmlTagName(type);
  const uni_char* actual = element->GetTagName();
  return wanted && actual && TextsEqual(wanted, actual, context->case_sensitive_names);
}

bool SameType(const StyleMatchContext* context, const MarkupNode* a, const MarkupNode* b) noexcept {
  if (a->Type() != b->Type() || a->GetNamespaceType() != b->GetNamespaceType()) return false;
  // All unknown elements share one type code, so their tag names have to tell them apart.
  if (a->Type() != NODE_TYPE_UNKNOWN_ELEMENT) return true;
  const uni_char* first = a->GetTagName();
  const uni_char* second = b->GetTagName();
  return first && second && TextsEqual(first, second, context->case_sensitive_names);
}

// One condition's reading: whether it holds now, whether it can be decided
// yet, and the dependency bit of the state it reads (0: no dynamic state).
struct Reading {
  bool holds = false;
  // When false, MatchPseudoClasses fails the compound at once, and holds is not looked at, negated
  // or not.
  bool decided = true;
  // A condition that fails with a bit may hold in another state; one that fails with 0 rules the
  // element out.
  uint32_t bit = 0;
};

Reading Holds(bool holds, uint32_t bit = 0) noexcept { return {holds, true, bit}; }

// Children and following siblings are known once the parse has ended or
// the parent has been closed; until then the document styles each element
// as it is inserted, so the answer is asked again.
bool FollowersKnown(StyleMatchContext* context, const MarkupNode* parent) noexcept {
  // For a sibling test the parent passed is the element's parent; ReadEmpty passes the element
  // itself, since its own children are the followers then.
  if (RootReady(context) || (parent && parent->IsClosed())) return true;
  if (context->host) context->host->StartIncrementalLayout();
  return false;
}

// The counts stop at most: "first" and "last" tests need only know whether
// any sibling stands there, and counting a long list for every one of its
// elements would take time growing with the square of its length.
int32_t CountBefore(const StyleMatchContext* context, const MarkupNode* element, bool same_type,
                    int32_t most = INT32_MAX) noexcept {
  // Walks outwards from the element, so with most = 1 the walk ends at the first sibling that
  // counts. An element of another type does not count towards most and the walk goes on past it.
  int32_t count = 0;
  for (const MarkupNode* walk = PreviousElement(element); walk && count < most;
       walk = PreviousElement(walk)) {
    if (!same_type || SameType(context, walk, element)) ++count;
  }
  return count;
}

int32_t CountAfter(const StyleMatchContext* context, const MarkupNode* element, bool same_type,
                   int32_t most = INT32_MAX) noexcept {
  int32_t count = 0;
  for (const MarkupNode* walk = NextElement(element); walk && count < most;
       walk = NextElement(walk)) {
    if (!same_type || SameType(context, walk, element)) ++count;
  }
  return count;
}

// Before and after counts of the element among its siblings; undecided
// when the following ones are not known yet.
Reading Position(StyleMatchContext* context, const MarkupNode* element, bool last, bool same_type,
                 int32_t* position, int32_t most = INT32_MAX) noexcept {
  // The position is 1-based and counted from the end when last is set: the second of five children
  // has position 2, or 4 from the end. With most = 1 the result is 1 or 2, which says only whether
  // a sibling stands on that side. An undecided answer leaves position untouched.
  if (last && !FollowersKnown(context, element->ParentStyled())) return {false, false, 0};
  *position = 1 + (last ? CountAfter(context, element, same_type, most)
                        : CountBefore(context, element, same_type, most));
  return Holds(true);
}

Reading ReadNth(StyleMatchContext* context, const MarkupNode* element,
                const Condition* condition) noexcept {
  const int32_t kind = condition->Kind();
  const bool last = kind == Condition::NTH_LAST_CHILD || kind == Condition::NTH_LAST_OF_TYPE;
  const bool same_type = kind == Condition::NTH_OF_TYPE || kind == Condition::NTH_LAST_OF_TYPE;
  int32_t position = 0;
  Reading reading = Position(context, element, last, same_type, &position);
  if (reading.decided)
    reading.holds = StyleSelector::MatchNth(static_cast<uint32_t>(condition->Value()), position);
  return reading;
}

// "Only" forms look both ways, so they wait for the following siblings too.
Reading ReadOnly(StyleMatchContext* context, const MarkupNode* element, bool same_type) noexcept {
  int32_t after = 0;
  // A position of 1 from the end means no sibling follows; the preceding side is counted only
  // then.
  Reading reading = Position(context, element, true, same_type, &after, 1);
  if (reading.decided)
    reading.holds = after == 1 && CountBefore(context, element, same_type, 1) == 0;
  return reading;
}

Reading ReadEmpty(StyleMatchContext* context, const MarkupNode* element) noexcept {
  if (!FollowersKnown(context, element)) return {false, false, 0};
  for (const MarkupNode* child = element->FirstChildNode(); child;
       child = child->NextSiblingNode()) {
    if (child->IsElement()) return Holds(false);
    const int32_t type = child->Type();
    // Text nodes of length 0 and nodes that are neither elements nor text leave the element empty.
    if ((type == NODE_TYPE_TEXT || type == NODE_TYPE_TEXT_GROUP) && child->GetTextLength() > 0)
      return Holds(false);
  }
  return Holds(true);
}

Reading ReadLang(const MarkupNode* element, const uni_char* wanted) noexcept {
  TextBuffer buffer;
  const uni_char* lang = element->GetLanguage(&buffer);
  if (!lang || !wanted) return Holds(false);
  const size_t n = UniStrLen(wanted);
  // The tag must end or go on with "-" after the wanted part: "en" accepts "en" and "en-US" but
  // not "eng". The length test comes first, so lang[n] is at most the terminator.
  return Holds(UniStrLen(lang) >= n && UnitsEqual(lang, wanted, n, false) &&
               (lang[n] == 0 || lang[n] == '-'));
}

Reading ReadLink(StyleMatchContext* context, const MarkupNode* element, bool visited) noexcept {
  StyleMatchHost* host = context->host;
  const UrlHandle* url = host ? host->GetAnchorUrl(element) : nullptr;
  if (!url) return Holds(false);
  // Inside a style query scope no link is looked up as visited: each link reads as unvisited, so
  // visited rules fail and link rules hold.
  const bool is_visited = !StyleQueryScope::IsActive() && host->IsUrlVisited(*url);
  return Holds(is_visited == visited, visited ? SELECTOR_DEPENDS_VISITED : SELECTOR_DEPENDS_LINK);
}

// Disabled as enabled and disabled read it; false in *applies for
// elements that are neither.
bool IsDisabledElement(const StyleMatchContext* context, const MarkupNode* element,
                       bool* applies) noexcept {
  StyleMatchHost* host = context->host;
  *applies = true;
  if (host && (host->IsFormControlElement(element) || IsHtml(element, HTML_ELEMENT_FIELDSET))) {
    return host->IsDisabled(element);
  }
  if (!IsHtml(element, HTML_ELEMENT_OPTION) && !IsHtml(element, HTML_ELEMENT_OPTGROUP)) {
    *applies = false;
    return false;
  }
  // An option or optgroup is disabled by its own attribute, by that of an option or optgroup
  // around it, or by its select, where the walk ends. An option in a disabled optgroup returns
  // true before the select is reached; without a select around it and without the attribute the
  // answer is false.
  for (const MarkupNode* walk = element; walk && walk->IsElement(); walk = walk->ParentNode()) {
    if (IsHtml(walk, HTML_ELEMENT_SELECT)) return host && host->IsDisabled(walk);
    if ((IsHtml(walk, HTML_ELEMENT_OPTION) || IsHtml(walk, HTML_ELEMENT_OPTGROUP)) &&
        walk->HasAttribute(HTML_ATTRIBUTE_DISABLED, 0, false)) {
      return true;
    }
  }
  return false;
}

Reading ReadFormState(const StyleMatchContext* context, const MarkupNode* element, uint32_t bit,
                      bool others_depend) noexcept {
  StyleMatchHost* host = context->host;
  // The bit serves both as the mask on the host's answer and as the dependency. An element that is
  // no form control gets 0 unless others_depend is set, so a plain test on it fails for good and
  // adds no dependency.
  if (!host || !host->IsFormControlElement(element)) return Holds(false, others_depend ? bit : 0);
  return Holds((host->GetPseudoClassBits(element) & bit) != 0, bit);
}

uint32_t DynamicState(const MarkupNode* element) noexcept { return element->StoredDynamicState(); }

Reading ReadPseudoClass(StyleMatchContext* context, const MarkupNode* element,
                        const Condition* condition, bool first_line_stand_in) noexcept {
  StyleMatchHost* host = context->host;
  const uint32_t request = context->pseudo_request;
  switch (condition->Value()) {
    case PC_LANG:
      return ReadLang(element, condition->String());
    case PC_LINK:
      return ReadLink(context, element, false);
    case PC_VISITED:
      return ReadLink(context, element, true);
    case PC_ROOT: {
      // Until the document state knows its document element, a direct child of the root node is
      // taken for it.
      const MarkupNode* root =
          context->doc_state ? context->doc_state->GetDocumentElement() : nullptr;
      if (root) return Holds(root == element);
      const MarkupNode* parent = element->ParentNode();
      return Holds(parent && parent->Type() == NODE_TYPE_ROOT);
    }
    case PC_AFTER:
      // The bit makes a match without this request end as OTHER_STATE instead of NO, so Match can
      // still note on the element that rules for the pseudo-element exist.
      return Holds((request & STYLE_REQUEST_AFTER) ||
                       element->GeneratedKind() == MarkupNode::GENERATED_AFTER,
                   SELECTOR_DEPENDS_AFTER);
    case PC_BEFORE:
      return Holds((request & STYLE_REQUEST_BEFORE) ||
                       element->GeneratedKind() == MarkupNode::GENERATED_BEFORE,
                   SELECTOR_DEPENDS_BEFORE);
    case PC_FIRST_LINE:
      return Holds((request & STYLE_REQUEST_FIRST_LINE) || first_line_stand_in,
                   SELECTOR_DEPENDS_FIRST_LINE);
    case PC_FIRST_LETTER:
      return Holds((request & STYLE_REQUEST_FIRST_LETTER) ||
                       element->GeneratedKind() == MarkupNode::GENERATED_FIRST_LETTER,
                   SELECTOR_DEPENDS_FIRST_LETTER);
    case PC_SELECTION:
      // No state read here makes a selection match; the bit only lets Match report that a rule for
      // it applies.
      return Holds(false, SELECTOR_DEPENDS_SELECTION);
    case PC_EMPTY:
      return ReadEmpty(context, element);
    case PC_HOVER:
      return Holds(DynamicState(element) & ELEMENT_STATE_HOVER, SELECTOR_DEPENDS_HOVER);
    case PC_ACTIVE:
      return Holds(DynamicState(element) & ELEMENT_STATE_ACTIVE, SELECTOR_DEPENDS_ACTIVE);
    case PC_FOCUS: {
      // An element the host does not call clickable gets no bit: while it lacks the focus state,
      // the condition rules it out instead of waiting for a change.
      const bool clickable = host && host->IsClickable(element);
      return Holds(DynamicState(element) & ELEMENT_STATE_FOCUS,
                   clickable ? SELECTOR_DEPENDS_FOCUS : 0);
    }
    case PC_PREFOCUS: {
      const bool clickable = host && host->IsClickable(element);
      return Holds(host && host->PrefocusElement() == element,
                   clickable ? SELECTOR_DEPENDS_PREFOCUS : 0);
    }
    case PC_TARGET:
      return Holds(host && host->TargetElement() == element);
    case PC_ENABLED:
    case PC_DISABLED: {
      bool applies = false;
      const bool disabled = IsDisabledElement(context, element, &applies);
      const bool want_disabled = condition->Value() == PC_DISABLED;
      if (!applies) return Holds(false);
      return Holds(disabled == want_disabled,
                   want_disabled ? SELECTOR_DEPENDS_DISABLED : SELECTOR_DEPENDS_ENABLED);
    }
    case PC_VALID:
      return ReadFormState(context, element, SELECTOR_DEPENDS_VALID, false);
    case PC_INVALID:
      return ReadFormState(context, element, SELECTOR_DEPENDS_INVALID, false);
    case PC_CHECKED:
      return ReadFormState(context, element, SELECTOR_DEPENDS_CHECKED, false);
    case PC_DEFAULT:
      return ReadFormState(context, element, SELECTOR_DEPENDS_DEFAULT, false);
    case PC_IN_RANGE:
      return ReadFormState(context, element, SELECTOR_DEPENDS_IN_RANGE, false);
    case PC_OUT_OF_RANGE:
      return ReadFormState(context, element, SELECTOR_DEPENDS_OUT_OF_RANGE, false);
    case PC_OPTIONAL:
      return ReadFormState(context, element, SELECTOR_DEPENDS_OPTIONAL, false);
    case PC_REQUIRED:
      return ReadFormState(context, element, SELECTOR_DEPENDS_REQUIRED, false);
    case PC_READ_WRITE:
      return ReadFormState(context, element, SELECTOR_DEPENDS_READ_WRITE, false);
    case PC_INDETERMINATE:
      return ReadFormState(context, element, SELECTOR_DEPENDS_INDETERMINATE, false);
    case PC_READ_ONLY:
      // Any other element is read-only in no state, yet still depends.
      return ReadFormState(context, element, SELECTOR_DEPENDS_READ_ONLY, true);
    case PC_FIRST_CHILD:
      return Holds(PreviousElement(element) == nullptr);
    case PC_FIRST_OF_TYPE:
      return Holds(CountBefore(context, element, true, 1) == 0);
    case PC_LAST_CHILD:
    case PC_LAST_OF_TYPE: {
      int32_t position = 0;
      Reading reading =
          Position(context, element, true, condition->Value() == PC_LAST_OF_TYPE, &position, 1);
      // Position reports holds as true whenever it is decided, so the real answer has to replace
      // it here.
      reading.holds = reading.decided && position == 1;
      return reading;
    }
    case PC_ONLY_CHILD:
      return ReadOnly(context, element, false);
    case PC_ONLY_OF_TYPE:
      return ReadOnly(context, element, true);
    default:
      // An unlisted code fails the compound unless it is negated, in which case the condition is
      // met.
      return Holds(false);
  }
}

// The value test of an attribute condition on the element's text.
bool ValueMatches(int32_t kind, const uni_char* value, const uni_char* text,
                  bool case_sensitive) noexcept {
  // Here value is the element's attribute text and text is what the selector wrote.
  const size_t value_length = UniStrLen(value);
  const size_t text_length = UniStrLen(text);
  switch (kind) {
    case Condition::ATTRIBUTE_EQUALS:
      return value_length == text_length && UnitsEqual(value, text, text_length, case_sensitive);
    case Condition::ATTRIBUTE_DASH_MATCH:
      if (value_length == text_length) return UnitsEqual(value, text, text_length, case_sensitive);
      // "en-US" passes for "en": the value is longer and its unit at index 2 is "-".
      return value_length > text_length && value[text_length] == '-' &&
             UnitsEqual(value, text, text_length, case_sensitive);
    case Condition::ATTRIBUTE_INCLUDES: {
      const size_t limit = value_length < INCLUDES_LIMIT ? value_length : INCLUDES_LIMIT;
      // Each round takes one blank-separated word. For "a bc" and "bc" the first word ends at 1
      // and has the wrong length; the second runs from 2 to 4 and matches. An empty text or one
      // holding a blank equals no word.
      for (size_t i = 0; i < limit;) {
        while (i < limit && IsBlank(value[i])) ++i;
        size_t end = i;
        while (end < limit && !IsBlank(value[end])) ++end;
        if (end > i && end - i == text_length &&
            UnitsEqual(value + i, text, text_length, case_sensitive)) {
          return true;
        }
        i = end;
      }
      return false;
    }
    // An empty text matches nothing here: every value starts, ends and
    // holds it, which no author means.
    case Condition::ATTRIBUTE_PREFIX:
      return text_length > 0 && value_length >= text_length &&
             UnitsEqual(value, text, text_length, case_sensitive);
    case Condition::ATTRIBUTE_SUFFIX:
      // Compares the tail: "a.png" with ".png" starts at 5 - 4 = 1.
      return text_length > 0 && value_length >= text_length &&
             UnitsEqual(value + value_length - text_length, text, text_length, case_sensitive);
    case Condition::ATTRIBUTE_SUBSTRING:
      if (text_length == 0 || value_length < text_length) return false;
      for (size_t i = 0; i + text_length <= value_length; ++i) {
        if (UnitsEqual(value + i, text, text_length, case_sensitive)) return true;
      }
      return false;
    default:
      return false;
  }
}

Reading ReadAttribute(const StyleMatchContext* context, const MarkupNode* element,
                      const Condition* condition) noexcept {
  const int32_t namespace_index = condition->NamespaceIndex();
  if (namespace_index == Compound::EMPTY_NAMESPACE) return Holds(false);
  const bool by_name = condition->Value() == Condition::UNKNOWN_ATTRIBUTE;
  const int32_t index =
      element->FindAttributeIndex(by_name ? MARKUP_UNKNOWN_ATTRIBUTE : condition->Value(),
                                  by_name ? condition->AttributeName() : nullptr, namespace_index,
                                  context->case_sensitive_names, false, namespace_index > 0);
  if (index < 0) return Holds(false);
  if (condition->Kind() == Condition::ATTRIBUTE_PRESENT) return Holds(true);
  TextBuffer buffer;
  const uni_char* value =
      element->GetAttributeAsStringAt(index, element->Slots()[index].Code(), false, &buffer);
  if (!value) return Holds(false);
  int32_t code = condition->Value();
  // The case rule goes by attribute code, so a name is looked up in the HTML table before it is
  // applied.
  if (by_name)
    code = LookupHtmlAttributeCode(condition->AttributeName() ? condition->AttributeName() : u"",
                                   false);
  // Takes both an HTML element and a listed attribute to ignore case: a type value "TEXT" equals
  // "text" on an HTML element, while a title value has to agree in case.
  const bool case_sensitive =
      element->GetNamespaceType() != XML_NS_TYPE_HTML || !IsCaseInsensitiveAttribute(code);
  return Holds(ValueMatches(condition->Kind(), value, condition->AttributeValue(), case_sensitive));
}

Reading ReadCondition(StyleMatchContext* context, const MarkupNode* element,
                      const Condition* condition, bool subject, bool first_line_stand_in) noexcept {
  switch (condition->Kind()) {
    case Condition::CLASS:
      // element_has_class and element_has_id describe the element being matched as subject, so
      // they may shorten the test only for the subject compound; the compounds further out ask
      // their own element.
      if ((subject && !context->element_has_class) || !element->HasClassAttribute())
        return Holds(false);
      return Holds(StyleSelector::MatchClass(context->class_cache, element, condition->String(),
                                             context->strict_mode));
    case Condition::ID: {
      if (subject && !context->element_has_id) return Holds(false);
      const uni_char* id = element->GetIdValue();
      // Ids, like classes above, are compared case-sensitively only in strict mode; quirks mode
      // folds ASCII case.
      return Holds(id && condition->String() &&
                   TextsEqual(id, condition->String(), context->strict_mode));
    }
    case Condition::ELEMENT_TYPE:
      return Holds(TypeMatches(context, element, condition->Value(), condition->NamespaceIndex(),
                               condition->String()));
    case Condition::PAGE_PSEUDO_CLASS:
      return Holds(true);
    case Condition::PSEUDO_CLASS:
      return ReadPseudoClass(context, element, condition, first_line_stand_in);
    case Condition::NTH_CHILD:
    case Condition::NTH_OF_TYPE:
    case Condition::NTH_LAST_CHILD:
    case Condition::NTH_LAST_OF_TYPE:
      return ReadNth(context, element, condition);
    default:
      return condition->IsAttribute() ? ReadAttribute(context, element, condition) : Holds(false);
  }
}

// In quirks mode a compound that names no type and has no attribute, class
// or id condition makes only links depend on hover and active, as pages
// written for such browsers expect.
bool QuirksDropsHover(const StyleMatchContext* context, const Compound* compound,
                      const MarkupNode* element) noexcept {
  // ":hover" alone on an HTML div drops the two bits; ".x:hover" and "div:hover" keep them, as
  // does an HTML a element under any selector.
  if (context->strict_mode || compound->Type() != Compound::ANY_ELEMENT ||
      IsHtml(element, HTML_ELEMENT_A)) {
    return false;
  }
  for (const Condition* c = compound->FirstCondition(); c; c = Compound::NextCondition(c)) {
    const int32_t kind = c->Kind();
    if (c->IsAttribute() || kind == Condition::CLASS || kind == Condition::ID) return false;
  }
  return true;
}

// Null when there is no such relative. The sibling combinators share the default case: they differ
// only in whether the walk goes on past the first sibling.
MarkupNode* FirstRelative(int32_t combinator, const MarkupNode* element) noexcept {
  switch (combinator) {
    case Compound::CHILD:
    case Compound::DESCENDANT:
      return ParentElement(element);
    default:
      return PreviousElement(element);
  }
}

// An ancestor whose end tag came before the element (misnested markup)
// does not contain it.
bool EndsBefore(const MarkupNode* ancestor, const MarkupNode* element) noexcept {
  // An ancestor without an end tag node is taken as containing the element; an end tag node that
  // is the element itself does not count as coming before it.
  const MarkupNode* end = ancestor->GetEndTagNode(false);
  return end && end != element && end->Precedes(element);
}

// The first ancestor of the element that contains it as the source had it.
MarkupNode* ContainingAncestor(const MarkupNode* element, const MarkupNode* from) noexcept {
  MarkupNode* walk = const_cast<MarkupNode*>(from);
  while (walk && EndsBefore(walk, element)) walk = ParentElement(walk);
  return walk;
}

// Evaluates a chain of compounds with frames on the scratch stack in place of recursion. Enter
// pushes a frame, which answers at once or names the next frame in the next_ fields; Deliver hands
// a finished answer to the frame below, which finishes too or asks again. Answers are compared by
// size, so the order NO, OTHER_STATE, NOW has to hold: a test frame takes the lesser of its own
// answer and the rest's, a search frame the greatest among the relatives. Run does not reset
// out_of_frames_ or first_rest_, so each walk gets a new object.
class ChainRun {
 public:
  ChainRun(const StyleSelector* selector, StyleMatchContext* context,
           uint32_t* dependencies) noexcept
      : selector_(selector),
        context_(context),
        dependencies_(dependencies),
        scratch_(Scratch()),
        pending_(PendingStack()) {}

  // The answer of the chain from the compound at the element; with
  // tested the compound is taken as matched.
  Answer Run(const Compound* compound, MarkupNode* element, bool tested, uint32_t* first_state,
             Answer* rest, uint32_t tested_state = 0) noexcept;

 private:
  // Pushes a frame and starts it; false when it answered at once (answer_
  // holds the answer) or the frames ran out.
  bool Enter(StyleMatchScratch::FrameKind kind, const Compound* compound,
             MarkupNode* element) noexcept;
  // Gives the answer to the frame on top; true when the frame asked
  // another frame, false when it finished too.
  bool Deliver(Answer answer) noexcept;
  void Finish(Answer answer) noexcept;

  const StyleSelector* selector_;
  StyleMatchContext* context_;
  uint32_t* dependencies_;
  StyleMatchScratch* scratch_;
  StylePendingDependencies* pending_;
  // What to enter next, or the answer a frame finished with.
  StyleMatchScratch::FrameKind next_kind_ = StyleMatchScratch::TEST;
  const Compound* next_compound_ = nullptr;
  MarkupNode* next_element_ = nullptr;
  // Valid after Enter or Deliver returned false, unless out_of_frames_ is set.
  Answer answer_ = StyleMatchScratch::NO;
  bool tested_first_ = false;
  uint32_t tested_state_ = 0;
  // Whether a descendant search may continue as the search from the next ancestor, or has to walk
  // the ancestors itself.
  bool chained_descendants_ = true;
  bool remembers_ = true;
  bool out_of_frames_ = false;
  // The bottom compound's own state bits; the field after it holds the answer of the compounds
  // beyond, which stays NOW where none follows.
  uint32_t first_state_ = 0;
  Answer first_rest_ = StyleMatchScratch::NOW;
};

Answer ChainRun::Run(const Compound* compound, MarkupNode* element, bool tested,
                     uint32_t* first_state, Answer* rest, uint32_t tested_state) noexcept {
  scratch_->Begin();
  tested_first_ = tested;
  tested_state_ = tested_state;
  // Only a chain with two searching combinators can test a pair twice;
  // any other chain gains nothing from remembering its answers.
  int32_t searches = 0;
  bool descendants = false;
  // The last compound's combinator is not counted, as nothing follows it. "a b c" has two searches
  // and remembers; "a > b c" has one and does not.
  for (const Compound* at = compound; at && StyleSelector::NextCompound(at);
       at = StyleSelector::NextCompound(at)) {
    const int32_t combinator = at->Combinator();
    descendants |= combinator == Compound::DESCENDANT;
    if (combinator == Compound::DESCENDANT || combinator == Compound::GENERAL_SIBLING) ++searches;
  }
  remembers_ = searches > 1;
  // Chained descendant searches read an ancestor's search for this
  // element; misnested ancestors make that differ, so they search alone.
  if (descendants && context_->misnesting_known_for != element) {
    // The finding is kept in the context, so further selectors matched against the same element
    // skip this walk. An end tag node on any ancestor is enough to count; whether it really
    // precedes the element is left to EndsBefore.
    context_->misnesting_known_for = element;
    context_->misnested_ancestor = false;
    for (const MarkupNode* walk = ParentElement(element); walk; walk = ParentElement(walk)) {
      if (walk->GetEndTagNode(false)) {
        context_->misnested_ancestor = true;
        break;
      }
    }
  }
  chained_descendants_ = !descendants || !context_->misnested_ancestor;
  const int32_t height = pending_->Height();
  next_kind_ = StyleMatchScratch::TEST;
  next_compound_ = compound;
  next_element_ = element;
  for (;;) {
    bool asked = Enter(next_kind_, next_compound_, next_element_);
    while (!asked) {
      if (out_of_frames_) {
        // Running out of frames is answered as NO: the dependencies gathered so far are dropped
        // and the scratch restarts, as frames are still on it.
        pending_->CutBack(height);
        scratch_->Begin();
        return StyleMatchScratch::NO;
      }
      if (scratch_->Depth() == 0) {
        if (first_state) *first_state = first_state_;
        if (rest) *rest = first_rest_;
        return answer_;
      }
      asked = Deliver(answer_);
    }
  }
}

bool ChainRun::Enter(StyleMatchScratch::FrameKind kind, const Compound* compound,
                     MarkupNode* element) noexcept {
  const int32_t known = remembers_ ? scratch_->Find(kind, compound, element) : -1;
  if (known >= 0) {
    answer_ = static_cast<Answer>(known);
    return false;
  }
  const int32_t index = scratch_->Push();
  if (index < 0) {
    out_of_frames_ = true;
    return false;
  }
  Frame& frame = scratch_->At(index);
  // The pending height is taken before the compound is tested, so Finish can drop what this frame
  // and those above it pushed.
  frame = {
      kind,    0,      StyleMatchScratch::NO, StyleMatchScratch::NO, pending_->Height(), compound,
      element, nullptr};
  const Compound* next = StyleSelector::NextCompound(compound);
  const int32_t combinator = compound->Combinator();
  if (kind == StyleMatchScratch::TEST) {
    const bool taken = index == 0 && tested_first_;
    uint32_t state = taken ? tested_state_ : 0;
    const bool matched = taken || StyleSelector::MatchSimple(compound, context_, element, selector_,
                                                             dependencies_, &state);
    frame.own = !matched ? StyleMatchScratch::NO
                : state  ? StyleMatchScratch::OTHER_STATE
                         : StyleMatchScratch::NOW;
    if (index == 0) first_state_ = state;
    if (frame.own == StyleMatchScratch::NO || !next) {
      Finish(frame.own);
      return false;
    }
    // These combinators lead to a single relative, so it is tested without a search frame.
    if (combinator == Compound::CHILD || combinator == Compound::ADJACENT) {
      frame.candidate = FirstRelative(combinator, element);
      if (!frame.candidate) {
        Finish(StyleMatchScratch::NO);
        return false;
      }
      next_kind_ = StyleMatchScratch::TEST;
      next_compound_ = next;
      next_element_ = frame.candidate;
      return true;
    }
    // The search is keyed by this compound, whose combinator it follows, and by the element it
    // starts from, not by the compound it looks for.
    next_kind_ = StyleMatchScratch::SEARCH;
    next_compound_ = compound;
    next_element_ = element;
    return true;
  }
  // A search among the relatives the compound's combinator leads to.
  MarkupNode* relative = FirstRelative(combinator, element);
  if (combinator == Compound::DESCENDANT && relative)
    relative = ContainingAncestor(element, relative);
  if (!relative) {
    Finish(StyleMatchScratch::NO);
    return false;
  }
  frame.candidate = relative;
  // Step 1 waits for the test of a relative; step 2, set in Deliver, waits for the chained search
  // of the remaining ones.
  frame.step = 1;
  next_kind_ = StyleMatchScratch::TEST;
  next_compound_ = next;
  next_element_ = relative;
  return true;
}

// For "a b" at an element whose parent p is no a but whose grandparent g is: the search from the
// element tests p and gets NO, turns to step 2 and opens the search from p, which tests g and gets
// NOW. That answer then passes through both searches to the test frame of b.
bool ChainRun::Deliver(Answer answer) noexcept {
  Frame& frame = scratch_->At(scratch_->Depth() - 1);
  if (frame.kind == StyleMatchScratch::TEST) {
    // At the bottom frame this is the answer of all compounds beyond the first, which Match needs
    // apart from the subject's own.
    if (scratch_->Depth() == 1) first_rest_ = answer;
    // The chain is only as good as its weaker part: a subject that matches now with an ancestor in
    // another state gives OTHER_STATE.
    Finish(frame.own < answer ? frame.own : answer);
    return false;
  }
  if (frame.step == 2) {
    Finish(frame.best > answer ? frame.best : answer);
    return false;
  }
  if (answer > frame.best) frame.best = answer;
  if (frame.best == StyleMatchScratch::NOW) {
    Finish(StyleMatchScratch::NOW);
    return false;
  }
  const int32_t combinator = frame.compound->Combinator();
  if (combinator == Compound::GENERAL_SIBLING || chained_descendants_) {
    // The rest of the relatives is the search from this relative.
    frame.step = 2;
    next_kind_ = StyleMatchScratch::SEARCH;
    next_compound_ = frame.compound;
    next_element_ = frame.candidate;
    return true;
  }
  // Walks on from the last candidate but checks containment against the element the search began
  // at, which a chained search could not do.
  MarkupNode* relative = ParentElement(frame.candidate);
  if (relative) relative = ContainingAncestor(frame.element, relative);
  if (!relative) {
    Finish(frame.best);
    return false;
  }
  frame.candidate = relative;
  next_kind_ = StyleMatchScratch::TEST;
  next_compound_ = StyleSelector::NextCompound(frame.compound);
  next_element_ = relative;
  return true;
}

void ChainRun::Finish(Answer answer) noexcept {
  const Frame& frame = scratch_->At(scratch_->Depth() - 1);
  // A frame answering NO takes back everything pushed since it was entered, so failed candidates
  // add no dependencies.
  if (answer == StyleMatchScratch::NO) pending_->CutBack(frame.pending_height);
  // Has to come before Pop, as frame refers to the slot being given up.
  if (remembers_) scratch_->Remember(frame.kind, frame.compound, frame.element, answer);
  scratch_->Pop();
  answer_ = answer;
}

}  // namespace

bool StyleSelector::MatchNth(uint32_t value, int32_t position) noexcept {
  // The casts bring back the sign: a half of 0xFFFF reads as -1.
  const int32_t a = static_cast<int16_t>(value >> 16);
  const int32_t b = static_cast<int16_t>(value & 0xFFFF);
  if (a == 0) return position == b;
  const int32_t offset = position - b;
  // 2n+1 at position 3: offset 2, 2 % 2 = 0 and 2 / 2 = 1, a match. -n+3 at position 5: offset 2
  // and 2 / -1 = -2, no match; at position 2, offset -1 gives 1, a match.
  return offset % a == 0 && offset / a >= 0;
}

bool StyleSelector::MatchClass(StyleClassListCache* cache, const MarkupNode* element,
                               const uni_char* name, bool case_sensitive) noexcept {
  if (!name || !*name) return false;
  TextBuffer buffer;
  const uni_char* text = element->GetClassValue(&buffer);
  if (!text) return false;
  // Text in the local buffer is gone when this call returns, so it must not reach a cache that
  // lives on; it gets one of its own instead.
  if (cache && text != buffer.Storage())
    return cache->Contains(element, text, name, case_sensitive);
  StyleClassListCache once;
  return once.Contains(element, text, name, case_sensitive);
}

bool StyleSelector::MatchPseudoClasses(const StyleCompoundSelector* compound,
                                       StyleMatchContext* context, MarkupNode* element,
                                       const StyleSelector* /*selector*/,
                                       uint32_t* /*dependencies*/, uint32_t* state_bits) noexcept {
  *state_bits = 0;
  // The layout's first-line element is matched as the element it stands
  // before.
  const bool stand_in = element && element == FirstLineElement();
  // The conditions are read on the following sibling, and stand_in lets the first-line
  // pseudo-element hold there.
  MarkupNode* subject_element = stand_in ? element->NextSiblingNode() : element;
  if (!subject_element) return false;
  const bool subject = compound->Previous() == nullptr;
  uint32_t gathered = 0;
  uint32_t state = 0;
  for (const Condition* c = compound->FirstCondition(); c;
       c = StyleCompoundSelector::NextCondition(c)) {
    const Reading reading = ReadCondition(context, subject_element, c, subject, stand_in);
    // Undecided fails the compound even under ":not(", and before anything is pushed.
    if (!reading.decided) return false;
    // Met conditions keep their bit in gathered too, because a change of that state could end the
    // match.
    gathered |= reading.bit;
    if (reading.holds != c->IsNegated()) continue;
    // Unmet and tied to no state: no change of state can help. With a bit, as for "a:hover" on a
    // link not hovered, the compound still returns true with the hover bit in state_bits.
    if (!reading.bit) return false;
    state |= reading.bit;
  }
  // Only the recorded dependency is dropped; state keeps its bits, so an element not hovered still
  // does not match now.
  if (QuirksDropsHover(context, compound, subject_element)) {
    gathered &= ~(SELECTOR_DEPENDS_HOVER | SELECTOR_DEPENDS_ACTIVE);
  }
  if (gathered) PendingStack()->Push(subject_element, gathered);
  *state_bits = state;
  return true;
}

bool StyleSelector::MatchSimple(const StyleCompoundSelector* compound, StyleMatchContext* context,
                                MarkupNode* element, const StyleSelector* selector,
                                uint32_t* dependencies, uint32_t* state_bits) noexcept {
  *state_bits = 0;
  const MarkupNode* tested = element;
  // The type is tested on the sibling the first-line element stands before, while the call below
  // gets the element itself and so can recognise it again.
  if (element && element == FirstLineElement()) tested = element->NextSiblingNode();
  if (!tested || !TypeMatches(context, tested, compound->Type(), compound->NamespaceIndex(),
                              compound->Name())) {
    return false;
  }
  if (!compound->HasConditions()) return true;
  return MatchPseudoClasses(compound, context, element, selector, dependencies, state_bits);
}

StyleMatchScratch::Answer StyleSelector::MatchCombinators(const StyleSelector* selector,
                                                          StyleMatchContext* context,
                                                          MarkupNode* element,
                                                          const StyleCompoundSelector* compound,
                                                          uint32_t* dependencies) noexcept {
  ChainRun run(selector, context, dependencies);
  // The compound counts as matched with no state bits, so the answer depends on the compounds
  // after it alone.
  return run.Run(compound, element, true, nullptr, nullptr);
}

bool StyleSelector::Match(const StyleSelector* selector, StyleMatchContext* context,
                          MarkupNode* element, uint32_t* dependencies) noexcept {
  const StyleCompoundSelector* subject = selector ? selector->Subject() : nullptr;
  if (!subject || !element) return false;
  const uint32_t flags = selector->Flags();
  const uint32_t request = context->pseudo_request;
  // A request for a pseudo-element is turned away before any test unless some compound names it;
  // the flags come from NotePseudoElements.
  if (((request & STYLE_REQUEST_BEFORE) && !(flags & FLAG_BEFORE)) ||
      ((request & STYLE_REQUEST_AFTER) && !(flags & FLAG_AFTER)) ||
      ((request & STYLE_REQUEST_FIRST_LINE) && !(flags & FLAG_FIRST_LINE)) ||
      ((request & STYLE_REQUEST_FIRST_LETTER) && !(flags & FLAG_FIRST_LETTER))) {
    return false;
  }
  StylePendingDependencies* pending = PendingStack();
  const int32_t height = pending->Height();
  uint32_t found = 0;
  uint32_t subject_state = 0;
  Answer rest = StyleMatchScratch::NOW;
  Answer answer = StyleMatchScratch::NO;
  if (!NextCompound(subject)) {
    // A lone compound needs no walk over relatives.
    if (MatchSimple(subject, context, element, selector, dependencies, &subject_state))
      answer = subject_state ? StyleMatchScratch::OTHER_STATE : StyleMatchScratch::NOW;
  } else if (MatchSimple(subject, context, element, selector, dependencies, &subject_state)) {
    // The subject is tested before the walk is set up: most elements fail
    // it, and most of the rest lack a name the ancestors must have.
    const int32_t keys = selector->AncestorKeyCount();
    // The ancestors' names are gathered once per element and serve the other selectors tried on
    // it. A no from MayHold is final; a yes is still checked by the walk.
    if (keys > 0 && context->ancestors.BuiltFor() != element) context->ancestors.Build(element);
    if (keys == 0 || context->ancestors.MayHold(selector->AncestorKeys(), keys)) {
      ChainRun run(selector, context, dependencies);
      answer = run.Run(subject, element, true, &subject_state, &rest, subject_state);
    }
  }
  if (answer == StyleMatchScratch::NO) {
    // Reached too when the ancestor filter said no, after the subject's test had pushed its
    // dependencies.
    pending->CutBack(height);
    return false;
  }
  pending->Commit(height, &found);
  // The subject's pseudo-elements mark its rules whatever its state.
  const uint32_t pseudo = subject_state & (SELECTOR_DEPENDS_AFTER | SELECTOR_DEPENDS_BEFORE);
  if (pseudo) element->NoteSelectorDependencies(pseudo);
  // Selection has to be the one thing missing: with ":hover" unmet as well, or an ancestor
  // matching only in another state, this step adds nothing.
  if (subject_state == SELECTOR_DEPENDS_SELECTION && rest == StyleMatchScratch::NOW) {
    found |= SELECTOR_DEPENDS_SELECTION;
  }
  if (dependencies) *dependencies |= found;
  // OTHER_STATE returns false as well, but with its dependencies reported.
  return answer == StyleMatchScratch::NOW;
}
