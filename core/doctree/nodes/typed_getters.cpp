// The common attributes other subsystems read, with their defaults.
#include "core/base/strings/uni_cstring.h"
#include "core/doctree/attributes/attr_keywords.h"
#include "core/doctree/names/markup_names.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/xml/xml_ns_registry.h"

namespace {

constexpr int32_t INPUT_TYPE_TEXT = 1;
constexpr int32_t INPUT_TYPE_SUBMIT = 4;
constexpr int32_t INPUT_TYPE_BUTTON = 9;
constexpr int32_t INPUT_TYPE_PUSHBUTTON = 10;
constexpr int32_t LIST_TYPE_DEFAULT = 1;

// The fallback travels as a uintptr_t and is cut back to 32 bits, so a negative one such as -1
// comes out unchanged.
int32_t NumberOf(const MarkupNode* node, int32_t code, int32_t fallback, int32_t namespace_index) noexcept {
  return static_cast<int32_t>(
      node->GetAttribute(code, ATTR_NUMBER, static_cast<uintptr_t>(fallback), namespace_index, false));
}

// The default of 0 turns into a null pointer, which GetNameText and GetValueText take as the sign
// to try the next namespace.
const uni_char* TextOf(const MarkupNode* node, int32_t code, int32_t namespace_index) noexcept {
  return reinterpret_cast<const uni_char*>(node->GetAttribute(code, ATTR_STRING, 0, namespace_index, false));
}

// Both tests must hold: an element of another namespace type answers false even when it carries
// the WML attribute, and its caller then reads the HTML one.
bool HasWml(const MarkupNode* node, int32_t code) noexcept {
  return node->GetNamespaceType() == XML_NS_TYPE_WML &&
         node->FindAttributeIndex(code, nullptr, XML_NS_INDEX_WML, false, false, false) >= 0;
}

bool IsHtml(const MarkupNode* node, int32_t type) noexcept { return node->IsType(type, XML_NS_TYPE_HTML); }

}  // namespace

// A WML type is returned as stored. On the HTML path the default depends on the element, submit
// (4) for a button and text (1) for the others, and a stored 9 is answered as 10, so callers see a
// single value for push buttons.
int32_t MarkupNode::GetInputType() const noexcept {
  if (HasWml(this, WML_ATTRIBUTE_TYPE)) return NumberOf(this, WML_ATTRIBUTE_TYPE, INPUT_TYPE_TEXT, XML_NS_INDEX_WML);
  int32_t fallback = Type() == HTML_ELEMENT_BUTTON ? INPUT_TYPE_SUBMIT : INPUT_TYPE_TEXT;
  int32_t type = NumberOf(this, HTML_ATTRIBUTE_TYPE, fallback, XML_NS_INDEX_HTML);
  return type == INPUT_TYPE_BUTTON ? INPUT_TYPE_PUSHBUTTON : type;
}

int32_t MarkupNode::GetFormMethod() const noexcept {
  if (HasWml(this, WML_ATTRIBUTE_METHOD)) return NumberOf(this, WML_ATTRIBUTE_METHOD, 0, XML_NS_INDEX_WML);
  return NumberOf(this, HTML_ATTRIBUTE_METHOD, 0, XML_NS_INDEX_HTML);
}

// Answers for this element alone: an input does not look at its form, so a caller that wants the
// form's setting has to ask the form as well.
bool MarkupNode::IsAutocompleteOff() const noexcept {
  if (!IsHtml(this, HTML_ELEMENT_INPUT) && !IsHtml(this, HTML_ELEMENT_FORM)) return false;
  // Looked up by name, with the unknown-attribute code. The value is compared without case, so
  // "off" and "Off" both count, while a missing attribute or a null text means not off.
  int32_t index = FindAttributeIndex(MARKUP_UNKNOWN_ATTRIBUTE, u"AUTOCOMPLETE", 0, false, false, false);
  if (index < 0) return false;
  const uni_char* text = GetAttributeAsStringAt(index, HTML_ATTRIBUTE_AUTOCOMPLETE, false, nullptr);
  return text && UniStrCompareNoCase(text, u"OFF") == 0;
}

// The answer is either the number stored for the type attribute or, when that is the default, a
// CSS keyword chosen by the element where the climb ended. A plain li inside an ol without a type
// climbs to the ol and gives CSS_KEYWORD_DECIMAL; inside a parent that is no list it gives
// LIST_TYPE_DEFAULT.
int32_t MarkupNode::GetListStyleType() const noexcept {
  const MarkupNode* node = this;
  int32_t type = NumberOf(node, HTML_ATTRIBUTE_TYPE, LIST_TYPE_DEFAULT, XML_NS_INDEX_HTML);
  // A plain li takes its list's style, up through nested items.
  while (type == LIST_TYPE_DEFAULT && node->Type() == HTML_ELEMENT_LI && node->ParentNode()) {
    node = node->ParentNode();
    type = NumberOf(node, HTML_ATTRIBUTE_TYPE, LIST_TYPE_DEFAULT, XML_NS_INDEX_HTML);
  }
  // A stored value equal to the default cannot be told from a missing attribute, and both go on to
  // the element's own style.
  if (type != LIST_TYPE_DEFAULT) return type;
  switch (node->Type()) {
    case HTML_ELEMENT_UL:
    case HTML_ELEMENT_MENU:
      return CSS_KEYWORD_DISC;
    case HTML_ELEMENT_OL:
      return CSS_KEYWORD_DECIMAL;
    default:
      return type;
  }
}

// -1 stands for no color, and is also the answer for elements other than cells and tables.
int32_t MarkupNode::GetCellBackgroundColor() const noexcept {
  int32_t type = Type();
  if (type != HTML_ELEMENT_TH && type != HTML_ELEMENT_TD && type != HTML_ELEMENT_TABLE) return -1;
  int32_t color = NumberOf(this, HTML_ATTRIBUTE_BGCOLOR, -1, XML_NS_INDEX_HTML);
  const MarkupNode* parent = ParentNode();
  // Only a cell inherits, and only from a direct tr parent; the colors of row groups and of the
  // table are not looked at here.
  if (color == -1 && type != HTML_ELEMENT_TABLE && parent && parent->Type() == HTML_ELEMENT_TR)
    color = NumberOf(parent, HTML_ATTRIBUTE_BGCOLOR, -1, XML_NS_INDEX_HTML);
  return color;
}

// Only a null WML text falls through to HTML; an empty string that is not null would be returned
// as the name.
const uni_char* MarkupNode::GetNameText() const noexcept {
  if (const uni_char* wml = TextOf(this, WML_ATTRIBUTE_NAME, XML_NS_INDEX_WML)) return wml;
  return TextOf(this, HTML_ATTRIBUTE_NAME, XML_NS_INDEX_HTML);
}

const uni_char* MarkupNode::GetValueText() const noexcept {
  if (const uni_char* wml = TextOf(this, WML_ATTRIBUTE_VALUE, XML_NS_INDEX_WML)) return wml;
  return TextOf(this, HTML_ATTRIBUTE_VALUE, XML_NS_INDEX_HTML);
}

namespace {

// The attributes whose stored number is a flag; value parsing keeps their
// text beside it, so they arrive as a number with text as often as not.
bool IsFlagAttribute(uint32_t namespace_type, int32_t code) noexcept {
  // Codes are compared within their own namespace type. An attribute not listed here and stored as
  // a number with text counts by its presence in GetBooleanAttribute, whatever its number.
  switch (namespace_type) {
    case XML_NS_TYPE_HTML:
      switch (code) {
        case HTML_ATTRIBUTE_NOWRAP:
        case HTML_ATTRIBUTE_ISMAP:
        case HTML_ATTRIBUTE_DEFER:
        case HTML_ATTRIBUTE_NOHREF:
        case HTML_ATTRIBUTE_HIDDEN:
        case HTML_ATTRIBUTE_COMPACT:
        case HTML_ATTRIBUTE_CHECKED:
        case HTML_ATTRIBUTE_NOSHADE:
        case HTML_ATTRIBUTE_DECLARE:
        case HTML_ATTRIBUTE_MULTIPLE:
        case HTML_ATTRIBUTE_SELECTED:
        case HTML_ATTRIBUTE_DISABLED:
        case HTML_ATTRIBUTE_NORESIZE:
        case HTML_ATTRIBUTE_READONLY:
        case HTML_ATTRIBUTE_REQUIRED:
        case HTML_ATTRIBUTE_AUTOFOCUS:
        case HTML_ATTRIBUTE_FRAMEBORDER:
        case HTML_ATTRIBUTE_BGPROPERTIES:
          return true;
        default:
          return false;
      }
    case XML_NS_TYPE_WML:
      return code == WML_ATTRIBUTE_EMPTYOK || code == WML_ATTRIBUTE_ORDERED ||
             code == WML_ATTRIBUTE_OPTIONAL || code == WML_ATTRIBUTE_NEWCONTEXT ||
             code == WML_ATTRIBUTE_SENDREFERER;
    case XML_NS_TYPE_XML:
      return code == 11;  // space
    default:
      return false;
  }
}

}  // namespace

// A missing attribute is false, a flag answers by its stored value, and anything else is true by
// being present. The specified_only argument narrows that last case alone.
bool MarkupNode::GetBooleanAttribute(int32_t code, const uni_char* name, int32_t namespace_index,
                                     bool specified_only) const noexcept {
  int32_t index = FindAttributeIndex(code, name, namespace_index,
                                     NamespaceIndex() != XML_NS_INDEX_HTML, false, true);
  if (index < 0) return false;
  const AttrEntry& entry = Slots()[index];
  // A slot with namespace 0 belongs to the element's own namespace, which has to be put in before
  // the registry is asked for the type.
  int32_t slot_namespace = entry.Namespace() ? entry.Namespace() : NamespaceIndex();
  XmlNsRegistry* registry = XmlNsRegistry::Current();
  // Without a registry the type is 0; an ATTR_BOOL entry is still read as a flag, as its kind
  // alone decides.
  uint32_t namespace_type = registry ? registry->GetType(slot_namespace) : 0;
  bool flag = entry.Kind() == ATTR_BOOL ||
              (entry.Kind() == ATTR_NUMBER_TEXT && IsFlagAttribute(namespace_type, entry.Code()));
  if (!flag) return !specified_only || entry.IsSpecified();
  // This flag is true whenever it is present, its number unread.
  if (namespace_type == XML_NS_TYPE_HTML && entry.Code() == HTML_ATTRIBUTE_FRAMEBORDER) return true;
  // An ATTR_BOOL entry holds its value in the slot, while a number with text keeps it in a block
  // that NumberTextBlock reads.
  int32_t value = entry.Kind() == ATTR_BOOL ? static_cast<int32_t>(entry.value)
                                            : NumberTextBlock::Number(entry.value);
  return value != 0;
}
