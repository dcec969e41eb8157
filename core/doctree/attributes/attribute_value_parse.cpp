// How a tag token's attribute is stored on its element: the rules of each
// namespace choose the kind and convert the text, and the finishing steps
// keep the source text wherever the stored form would not give it back.
#include <cstring>
#include <string_view>

#include "core/base/format/uni_integer.h"
#include "core/base/memory/core_alloc.h"
#include "core/base/memory/scratch_buffers.h"
#include "core/base/unicode/uni_char_class.h"
#include "core/doctree/attributes/attr_keywords.h"
#include "core/doctree/attributes/attr_value_object.h"
#include "core/doctree/attributes/attr_values.h"
#include "core/doctree/hooks/markup_environment.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/doctree/document/markup_module.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/names/markup_names.h"
#include "core/doctree/text/attribute_keywords.h"
#include "core/doctree/text/attribute_url.h"
#include "core/doctree/text/document_text.h"
#include "core/doctree/attributes/token_attribute.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/service/url_module.h"
#include "core/xml/xml_ns_registry.h"

XmlEventsListener::~XmlEventsListener() = default;

// The copy is complete before the field is replaced, so running out of memory leaves the old text
// in place.
Status XmlEventsListener::Store(Own<uni_char[]>* field, std::u16string_view text) noexcept {
  Own<uni_char[]> copy = MakeOwnArray<uni_char>(text.size() + 1);
  if (!copy) return STATUS_NO_MEMORY;
  if (!text.empty()) memcpy(copy.get(), text.data(), text.size() * sizeof(uni_char));
  copy[text.size()] = 0;
  *field = std::move(copy);
  return STATUS_OK;
}

MarkupEnvironment::~MarkupEnvironment() = default;

namespace {

// One unit is held back for the terminator that IntoScratch writes.
constexpr int32_t SCRATCH_LIMIT = CoreScratchBuffers::TEXT_UNITS - 1;
constexpr int32_t MAX_LIST_NUMBERS = CoreScratchBuffers::INT_COUNT;
constexpr int32_t PRIVATE_LISTENER = XmlEventsListener::PRIVATE_CODE;
constexpr int32_t PRIVATE_YES_FLAG = 38;

// The shared empty text is recognised by its address. It belongs to no slot, so code that writes
// into or frees a stored string has to test for it first, as OwnString and FreeMade do.
uintptr_t EmptyValue() noexcept { return reinterpret_cast<uintptr_t>(MARKUP_EMPTY_TEXT); }

bool IsSpace(uni_char c) noexcept {
  int cls = UniCharClass(c);
  return cls >= UNI_CLASS_ZL && cls <= UNI_CLASS_ZS;
}
bool IsDigit(uni_char c) noexcept { return c >= u'0' && c <= u'9'; }
bool StartsNumber(uni_char c) noexcept { return IsDigit(c) || c == u'-' || c == u'+'; }

uni_char AsciiUpper(uni_char c) noexcept {
  return c >= u'a' && c <= u'z' ? static_cast<uni_char>(c - 32) : c;
}

// The whole text is the word, without regard to ASCII case.
bool IsWord(std::u16string_view text, const char* word) noexcept {
  // Both sides are raised, so the word may be given in either case. The lengths must agree first,
  // so "fixed" followed by a blank is not the word FIXED.
  size_t length = strlen(word);
  if (text.size() != length) return false;
  for (size_t i = 0; i < length; ++i) {
    if (AsciiUpper(text[i]) != AsciiUpper(static_cast<uni_char>(word[i]))) return false;
  }
  return true;
}

// With case.
bool IsExactly(std::u16string_view text, const char* word) noexcept {
  size_t length = strlen(word);
  if (text.size() != length) return false;
  for (size_t i = 0; i < length; ++i) {
    if (text[i] != static_cast<uni_char>(word[i])) return false;
  }
  return true;
}

// An empty text still gets a block holding just the terminator, so null means out of memory and
// nothing else.
uni_char* CopyText(std::u16string_view text) noexcept {
  auto* copy = static_cast<uni_char*>(CoreAlloc((text.size() + 1) * sizeof(uni_char)));
  if (!copy) return nullptr;
  if (!text.empty()) memcpy(copy, text.data(), text.size() * sizeof(uni_char));
  copy[text.size()] = 0;
  return copy;
}

// The shared 4096-character text, or a buffer of the same size while no
// scratch buffers are installed (the core thread only).
uni_char* NumberScratch() noexcept {
  static uni_char fallback[CoreScratchBuffers::TEXT_UNITS + 1];
  uni_char* shared = CoreNumberTextBuffer();
  return shared ? shared : fallback;
}

// At most 4095 characters of the text, terminated, in the shared text.
uni_char* IntoScratch(std::u16string_view text, int32_t* length = nullptr) noexcept {
  // A longer text is cut, not refused. There is one scratch text, so the next call overwrites what
  // an earlier one returned; use the result before calling again.
  uni_char* scratch = NumberScratch();
  int32_t n = static_cast<int32_t>(text.size() > SCRATCH_LIMIT ? SCRATCH_LIMIT : text.size());
  if (n > 0) memcpy(scratch, text.data(), static_cast<size_t>(n) * sizeof(uni_char));
  scratch[n] = 0;
  if (length) *length = n;
  return scratch;
}

// Room for MAX_LIST_NUMBERS integers, shared between calls; NumberListRule checks the bound itself
// and copies the numbers out before it returns.
int32_t* IntScratch() noexcept {
  static int32_t fallback[CoreScratchBuffers::INT_COUNT];
  CoreScratchBuffers* shared = CoreScratchBuffers::Shared();
  return shared ? shared->Ints() : fallback;
}

// The working state for one attribute. A rule reads the token through Text, Missing and Empty, and
// leaves its result in kind and value; kind 0 means that nothing is to be stored. The state may be
// null, and then Environment is null as well. A next_slot that is not null means the element's
// slots are still being filled.
struct ParseContext {
  MarkupNode* element;
  MarkupDocState* state;
  TokenAttribute* token;
  bool take_over;
  const TokenAttribute* token_attributes;
  int32_t* next_slot;
  // A number, a flag or a pointer, as kind says. A pointer made by a rule stays this record's to
  // free until ParseAttributeValue hands it out.
  uintptr_t value = 0;
  uint32_t kind = 0;
  bool handler = false;

  // For a missing value the view has null data, which Url has to allow for.
  std::u16string_view Text() const noexcept {
    return token->value ? std::u16string_view(token->value, static_cast<size_t>(token->value_length))
                        : std::u16string_view();
  }
  // Missing and Empty differ: an attribute written as x="" is empty but not missing. Both read the
  // token's pointer, so both are true once String has taken the buffer over.
  bool Missing() const noexcept { return token->value == nullptr; }
  bool Empty() const noexcept { return !token->value || token->value_length == 0; }
  MarkupEnvironment* Environment() const noexcept {
    return state ? state->Environment() : nullptr;
  }
  // The element is the HTML element of the type.
  bool On(int32_t html_type) const noexcept {
    return element->IsType(html_type, XML_NS_TYPE_HTML);
  }
  void Number(int32_t n) noexcept {
    kind = ATTR_NUMBER;
    // Going through uint32_t keeps a negative number in the low 32 bits without spreading its
    // sign: -50 is stored as 0xFFFFFFCE, and readers cast back to int32_t to get -50.
    value = static_cast<uint32_t>(n);
  }
  void Bool(bool on) noexcept {
    kind = ATTR_BOOL;
    value = on ? 1 : 0;
  }
  // The value as a string: the token's own buffer when handed over, the
  // shared empty text for an empty value, else a copy.
  Status String() noexcept {
    kind = ATTR_STRING;
    if (Empty()) {
      value = EmptyValue();
      return STATUS_OK;
    }
    // Clearing token->value leaves one holder of the buffer. From here on Text reads as empty, so
    // a rule that still needs the text must use it before calling String.
    if (take_over) {
      value = reinterpret_cast<uintptr_t>(token->value);
      token->value = nullptr;
      return STATUS_OK;
    }
    uni_char* copy = CopyText(Text());
    if (!copy) {
      // The kind is taken back so that a failed copy does not leave a string kind without a
      // string.
      kind = 0;
      return STATUS_NO_MEMORY;
    }
    value = reinterpret_cast<uintptr_t>(copy);
    return STATUS_OK;
  }
  // The stored string, writable; null for the shared empty text.
  uni_char* OwnString() const noexcept {
    // Callers edit the stored string in place through this pointer, so their edits must not make
    // it longer.
    return value == EmptyValue() ? nullptr : reinterpret_cast<uni_char*>(value);
  }
  Status Url(std::u16string_view text) noexcept {
    Own<UrlAttrValue> url = MakeOwn<UrlAttrValue>();
    if (!url) return STATUS_NO_MEMORY;
    // SetText takes a null text to mean no text at all, so an empty view is passed as an empty
    // string. The kind and value are set after this step, so a failure frees the new record and
    // leaves nothing behind.
    RETURN_IF_ERROR(url->SetText(text.data() ? text.data() : u"", static_cast<int32_t>(text.size())));
    kind = ATTR_URL_TEXT;
    value = reinterpret_cast<uintptr_t>(url.release());
    return STATUS_OK;
  }
  // The record takes over the object here; nothing in this step can fail, and the status lets a
  // rule return the call directly.
  Status Object(Own<AttrValueObject> object) noexcept {
    kind = ATTR_VALUE_OBJECT;
    value = reinterpret_cast<uintptr_t>(object.release());
    return STATUS_OK;
  }
  // Marks the token and stores nothing. ParseAttributeValue sees the mark after the rule returns
  // and keeps the attribute under its written name, with its text.
  void UnknownName() noexcept { token->code = MARKUP_UNKNOWN_ATTRIBUTE; }
};

// A copy cleaned as a URL in the document's charset, as a string.
Status CleanedString(ParseContext& c) {
  // The cleaned text is a new array, so the token keeps its buffer even when take_over is set.
  AttributeUrlDocument document;
  if (c.state) c.state->FillAttributeUrlDocument(&document);
  Own<uni_char[]> cleaned = CleanAttributeUrlCopy(c.Text(), &document);
  if (!cleaned) return STATUS_NO_MEMORY;
  c.kind = ATTR_STRING;
  c.value = reinterpret_cast<uintptr_t>(cleaned.release());
  return STATUS_OK;
}

// Gives false when the value is no number and is to be kept as text.
bool ReadHtmlNumber(const ParseContext& c, int32_t code, int32_t* out) noexcept {
  // The text stays in the scratch buffer through the whole function, since the percent search
  // below reads it again from the start.
  const uni_char* text = IntoScratch(c.Text());
  const uni_char* p = text;
  while (*p && IsSpace(*p)) ++p;
  int32_t n;
  if (StartsNumber(*p)) {
    n = UniAtoi(p);
  } else {
    // A border that is not a number still means something: 1 on a table, 0 on other elements.
    // Other attributes are kept as text.
    if (code != HTML_ATTRIBUTE_BORDER) return false;
    if (c.On(HTML_ELEMENT_TABLE)) {
      *out = 1;
      return true;
    }
    n = 0;
  }
  if (c.On(HTML_ELEMENT_CANVAS) && n < 1) return false;
  // Negative numbers become 0 before the percent step, so a negative width, height or charoff left
  // after it can only be a percentage. The three repeat attributes keep their sign.
  if (n < 0 && code != HTML_ATTRIBUTE_REPEAT_MIN && code != HTML_ATTRIBUTE_REPEAT_MAX &&
      code != HTML_ATTRIBUTE_REPEAT_START)
    n = 0;
  switch (code) {
    case HTML_ATTRIBUTE_SPAN:
    case HTML_ATTRIBUTE_COLSPAN:
      // Too large a span falls back to 1 and is not cut to the limit: 1000 stays 1000, 1001 gives
      // 1. The limits further down do cut, so an hspace of 300 gives 253.
      if (n > 1000) n = 1;
      break;
    case HTML_ATTRIBUTE_WIDTH:
    case HTML_ATTRIBUTE_HEIGHT:
    case HTML_ATTRIBUTE_CHAROFF:
      // A percentage is stored as a negative number: "50%" is read as 50 and becomes -50. The sign
      // may stand anywhere in the text.
      for (const uni_char* q = text; *q; ++q) {
        if (*q == u'%') {
          n = -n;
          break;
        }
      }
      break;
    case HTML_ATTRIBUTE_VSPACE:
    case HTML_ATTRIBUTE_HSPACE:
      if (n > 253) n = 253;
      break;
    case HTML_ATTRIBUTE_ROWSPAN:
      if (n > 32767) n = 32767;
      break;
    default:
      break;
  }
  *out = n;
  return true;
}

Status SizeRule(ParseContext& c) {
  if (c.Empty()) return c.String();
  const uni_char* text = IntoScratch(c.Text());
  if (c.On(HTML_ELEMENT_FONT)) {
    // A leading sign makes the size relative to the basefont size. With a basefont size of 3, "+2"
    // gives 5, "-4" gives -1 and is raised to 1, and a plain "9" is lowered to 7.
    uni_char sign = *text == u'+' || *text == u'-' ? *text : 0;
    // A size without digits ("abc", a sign alone) is no size: the text
    // keeps the size it has instead of dropping to the smallest.
    const uni_char* end = nullptr;
    // The sign is skipped here because it is applied below. An end pointer that has not moved
    // means no digits were read.
    int32_t n = UniStrToOrRaise(sign ? text + 1 : text, &end, 10, nullptr);
    if (end == (sign ? text + 1 : text)) return c.String();
    int32_t base = c.state ? c.state->BasefontSize() : MarkupDocState::DEFAULT_BASEFONT_SIZE;
    // Worked out in 64 bits so that adding the base to a very large number cannot overflow before
    // the range 1 to 7 is applied.
    int64_t size = sign == u'+' ? int64_t{base} + n : sign == u'-' ? int64_t{base} - n : n;
    c.Number(static_cast<int32_t>(size < 1 ? 1 : size > 7 ? 7 : size));
    return STATUS_OK;
  }
  const uni_char* end = nullptr;
  int32_t n = UniStrToOrRaise(text, &end, 10, nullptr);
  if (end == text) return c.String();
  // A number run into a letter is not a plain size: "10pt" stays text, while "10;" gives 10.
  if (*end) {
    int cls = UniCharClass(*end);
    if ((cls >= UNI_CLASS_LL && cls <= UNI_CLASS_LU) || cls == UNI_CLASS_NL) return c.String();
  }
  c.Number(n);
  return STATUS_OK;
}

// On a table in a WML document the text is kept as written. Elsewhere an empty value gives 0, and
// other text is looked up as a keyword and then mapped for the element type and attribute, so the
// same word may be stored differently on different elements.
Status KeywordRule(ParseContext& c, int32_t code) {
  if (c.On(HTML_ELEMENT_TABLE) && c.state && c.state->IsWmlDocument()) return c.String();
  if (c.Empty()) {
    c.Number(0);
    return STATUS_OK;
  }
  c.Number(MapAttributeKeyword(c.element->Type(), code, LookupAttributeKeyword(c.Text())));
  return STATUS_OK;
}

// Collects runs of digits and signs and skips what lies between them. "10,20 x-5" gives 10, 20 and
// 0, as negative numbers become 0. The text is kept beside the list, since the numbers alone could
// not give it back; GetAttributeAsStringAt returns that text.
Status NumberListRule(ParseContext& c) {
  if (c.Empty()) return c.String();
  std::u16string_view text = c.Text();
  int32_t* numbers = IntScratch();
  int32_t count = 0;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && !StartsNumber(text[i])) ++i;
    int32_t n = 0;
    if (i < text.size()) {
      // Digits and signs only, so the run ends the number.
      size_t end = i;
      while (end < text.size() && StartsNumber(text[end])) ++end;
      n = UniAtoi(IntoScratch(text.substr(i, end - i)));
      i = end;
    }
    // Numbers past the limit are still read, so the loop reaches the end, but they are not kept.
    // The list's text keeps the whole source.
    if (count < MAX_LIST_NUMBERS) numbers[count++] = n < 0 ? 0 : n;
  }
  // Until release below, the list is freed on a failing return and the context still says that
  // nothing was made.
  Own<IntListValue> list = IntListValue::Create(count);
  if (!list) return STATUS_NO_MEMORY;
  if (count > 0) memcpy(list->Items(), numbers, static_cast<size_t>(count) * sizeof(int32_t));
  RETURN_IF_ERROR(list->Text().Set(text.data(), static_cast<int32_t>(text.size())));
  c.kind = ATTR_NUMBER_LIST;
  c.value = reinterpret_cast<uintptr_t>(list.release());
  return STATUS_OK;
}

Status StartRule(ParseContext& c) {
  if (c.Empty()) return c.String();
  std::u16string_view text = c.Text();
  if (c.On(HTML_ELEMENT_OL)) {
    size_t i = 0;
    while (i < text.size() && IsSpace(text[i])) ++i;
    if (i == text.size()) {
      c.Number(1);
      return STATUS_OK;
    }
    int32_t n = UniAtoi(IntoScratch(text.substr(i)));
    // UniAtoi gives 0 both for a zero and for no number, so the first character tells them apart:
    // "0" gives 0 and "abc" gives 1, the same as a value of nothing but white space.
    c.Number(n != 0 ? n : text[i] == u'0' ? 0 : 1);
    return STATUS_OK;
  }
  if (c.On(HTML_ELEMENT_IMG)) {
    bool mouseover = false;
    bool fileopen = false;
    size_t i = 0;
    for (;;) {
      // Reads names from the front, each with an optional comma after it, and stops at the first
      // text that is neither. "fileopen,mouseover" moves i to 8, 9 and then 18, finds both and
      // stores 2; mouseover alone stores 1, and anything else 0. The index never passes the end,
      // so substr stays in range.
      std::u16string_view rest = text.substr(i);
      if (rest.size() >= 9 && IsWord(rest.substr(0, 9), "MOUSEOVER")) {
        mouseover = true;
        i += 9;
      } else if (rest.size() >= 8 && IsWord(rest.substr(0, 8), "FILEOPEN")) {
        fileopen = true;
        i += 8;
      } else {
        break;
      }
      if (i < text.size() && text[i] == u',') ++i;
    }
    c.Number(mouseover && fileopen ? 2 : mouseover ? 1 : 0);
    return STATUS_OK;
  }
  return c.String();
}

// The text is stored unresolved, and an empty or missing value still makes a URL record, with
// empty text. The data attribute goes through DupCollapsedText first; the others keep their text
// as written.
Status UrlRule(ParseContext& c, int32_t code) {
  if (c.Empty()) return c.Url(u"");
  if (code != HTML_ATTRIBUTE_DATA) return c.Url(c.Text());
  Own<uni_char[]> collapsed = DupCollapsedText(c.Text(), true);
  if (!collapsed) return STATUS_NO_MEMORY;
  return c.Url(collapsed.get());
}

// Cleans the text in the document's charset at once, unlike UrlRule. Without a document state
// there is no charset to clean for, and the text is stored as it stands.
Status ActionOrBackgroundRule(ParseContext& c, int32_t code) {
  if (c.Missing()) return c.Url(u"");
  if (!c.state || c.Empty()) return c.Url(c.Text());
  AttributeUrlDocument document;
  c.state->FillAttributeUrlDocument(&document);
  Own<uni_char[]> cleaned = CleanAttributeUrlCopy(c.Text(), &document);
  if (!cleaned) return STATUS_NO_MEMORY;
  // A background is also resolved now, against the document's present base URL, and stored as a
  // full URL, so a base that changes later does not move it. Without a URL service it falls
  // through to the cleaned text, as an action does.
  if (code == HTML_ATTRIBUTE_BACKGROUND) {
    UrlModule* urls = UrlModule::Current();
    if (urls && urls->Facade()) {
      UrlHandle resolved;
      RETURN_IF_ERROR(urls->Facade()->GetUrlRelative(&resolved, c.state->GetBaseUrl(),
                                                     cleaned.get(), false));
      UniString full;
      RETURN_IF_ERROR(resolved.CopyUniStringAttribute(URL_USTR_FULL, &full));
      return c.Url(std::u16string_view(full.CStr(), static_cast<size_t>(full.Length())));
    }
  }
  return c.Url(cleaned.get());
}

bool IsListElement(const ParseContext& c) noexcept {
  return c.On(HTML_ELEMENT_LI) || c.On(HTML_ELEMENT_UL) || c.On(HTML_ELEMENT_OL) ||
         c.On(HTML_ELEMENT_DIR) || c.On(HTML_ELEMENT_MENU);
}

Status TypeRule(ParseContext& c, int32_t code) {
  if (c.Empty()) return c.String();
  bool list = IsListElement(c);
  if (!list && !c.On(HTML_ELEMENT_INPUT) && !c.On(HTML_ELEMENT_BUTTON)) return c.String();
  std::u16string_view text = c.Text();
  // Case matters for a single character: "a" and "A" choose different list markers, so these are
  // settled before the keyword lookup. Any other single character on a list element gives 1.
  if (list && text.size() == 1) {
    switch (text[0]) {
      case u'a': c.Number(CSS_KEYWORD_LOWER_ALPHA); break;
      case u'A': c.Number(CSS_KEYWORD_UPPER_ALPHA); break;
      case u'i': c.Number(CSS_KEYWORD_LOWER_ROMAN); break;
      case u'I': c.Number(CSS_KEYWORD_UPPER_ROMAN); break;
      case u'1': c.Number(CSS_KEYWORD_DECIMAL); break;
      default: c.Number(1); break;
    }
    return STATUS_OK;
  }
  c.Number(MapAttributeKeyword(c.element->Type(), code, LookupAttributeKeyword(text)));
  return STATUS_OK;
}

// Every "--" with more than two characters after its start goes.
void RemoveCommentDashes(uni_char* text) noexcept {
  size_t length = 0;
  while (text[length]) ++length;
  size_t out = 0;
  size_t i = 0;
  while (i < length) {
    // In "a--b" three characters remain from the first dash, so the pair is dropped and "ab" is
    // left. In "a--" just two remain and the pair stays. Writing in place works because out never
    // passes i.
    if (text[i] == u'-' && i + 1 < length && text[i + 1] == u'-' && length - i > 2) {
      i += 2;
      continue;
    }
    text[out++] = text[i++];
  }
  text[out] = 0;
}

void NormalizeInPlace(uni_char* text) noexcept {
  // OwnString gives null for the shared empty text, which must not be written to.
  if (!text) return;
  int32_t length = 0;
  while (text[length]) ++length;
  NormalizeAttributeText(text, &length);
}

// Takes the attributes that have no case of their own in ParseHtml. Most end as strings, some of
// them tidied in place after the copy is made; a few are numbers, depending on the element that
// carries them.
Status StringRule(ParseContext& c, int32_t code) {
  if (c.Missing()) return c.String();
  uint32_t own_type = c.element->GetNamespaceType();
  int32_t type = c.element->Type();
  // On these elements a value attribute is free text. On others, such as a list item, it is a
  // number, so value="7" there is stored as 7 and an empty value as 0.
  bool value_is_text = own_type == XML_NS_TYPE_WML || type == NODE_TYPE_UNKNOWN_ELEMENT ||
                       c.On(HTML_ELEMENT_A) || c.On(HTML_ELEMENT_INPUT) ||
                       c.On(HTML_ELEMENT_PARAM) || c.On(HTML_ELEMENT_SELECT) ||
                       c.On(HTML_ELEMENT_OPTION) || c.On(HTML_ELEMENT_BUTTON) ||
                       c.On(HTML_ELEMENT_TEXTAREA);
  bool rows_or_cols = code == HTML_ATTRIBUTE_ROWS || code == HTML_ATTRIBUTE_COLS;
  if ((code == HTML_ATTRIBUTE_VALUE && !value_is_text) ||
      (rows_or_cols && (c.On(HTML_ELEMENT_INPUT) || c.On(HTML_ELEMENT_TEXTAREA)))) {
    c.Number(c.Empty() ? 0 : UniAtoi(IntoScratch(c.Text())));
    return STATUS_OK;
  }
  if (code == HTML_ATTRIBUTE_CONTENT && type == NODE_TYPE_COMMENT) {
    RETURN_IF_ERROR(c.String());
    if (uni_char* text = c.OwnString()) RemoveCommentDashes(text);
    return STATUS_OK;
  }
  // Leaves kind at 0, so an empty rows or cols on a frameset stores nothing.
  if (rows_or_cols && c.Empty() && c.On(HTML_ELEMENT_FRAMESET)) return STATUS_OK;
  if (code == HTML_ATTRIBUTE_PLUGINSPACE && c.On(HTML_ELEMENT_EMBED) && !c.Empty()) {
    Own<uni_char[]> collapsed = DupCollapsedText(c.Text(), true);
    if (!collapsed) return STATUS_NO_MEMORY;
    c.kind = ATTR_STRING;
    c.value = reinterpret_cast<uintptr_t>(collapsed.release());
  } else {
    RETURN_IF_ERROR(c.String());
  }
  if (code == HTML_ATTRIBUTE_CODE ||
      ((code == HTML_ATTRIBUTE_NAME || code == HTML_ATTRIBUTE_VALUE) && c.On(HTML_ELEMENT_PARAM)))
    NormalizeInPlace(c.OwnString());
  // Tells the caller through the token that this attribute is an id; the SVG and xml: rules set
  // the same mark.
  if (code == HTML_ATTRIBUTE_ID) c.token->id = 1;
  return STATUS_OK;
}

// The document learns of the handler, and an element with a script object
// gets it at once.
Status NoteHandler(ParseContext& c, int32_t code) {
  // Set before the environment is looked for, so the attribute is reported as a handler even when
  // there is no environment to tell.
  c.handler = true;
  MarkupEnvironment* environment = c.Environment();
  if (!environment) return STATUS_OK;
  int32_t event = c.element->GetHandlerEventType(code, c.token->namespace_index);
  environment->NoteHandlerType(event);
  if (c.element->GetScriptObject()) {
    Status status = environment->CompileEventHandler(c.element, event, c.Text());
    // Other compile failures are passed over: the handler's text is still stored as the
    // attribute's value.
    if (status == STATUS_NO_MEMORY) return status;
  }
  return STATUS_OK;
}

Status EventRule(ParseContext& c, int32_t code) {
  // While an element is built the first handler of a name wins.
  if (c.next_slot && c.element->HasAttribute(code, c.token->namespace_index, false)) return STATUS_OK;
  // This must come before String: the compile step reads the token's text, which String may move
  // away.
  RETURN_IF_ERROR(NoteHandler(c, code));
  return c.String();
}

Status StyleRule(ParseContext& c) {
  MarkupEnvironment* environment = c.Environment();
  if (environment) {
    Own<AttrValueObject> style;
    // The state can be used without a check, because Environment gives null when there is no
    // state.
    RETURN_IF_ERROR(environment->ParseStyleAttribute(c.Text(), c.state->GetBaseUrl(), &style));
    if (style) return c.Object(std::move(style));
  }
  // Without an environment, or when parsing makes no object, the style is kept as text.
  return c.String();
}

Status ColorNumber(ParseContext& c, bool strict) {
  c.Number(ParseColorValue(c.Text(), true, true, strict));
  return STATUS_OK;
}

// Picks the stored kind by attribute code. A case that returns STATUS_OK without setting a kind
// drops the attribute, while one that calls UnknownName has it kept under its written name.
// Numbers and flags need not keep the source here, since ParseAttributeValue does that for them
// all afterwards.
Status ParseHtml(ParseContext& c) {
  int32_t code = c.token->code;
  switch (code) {
    case HTML_ATTRIBUTE_ROLE:
    case HTML_ATTRIBUTE_SEQNUM:
    case HTML_ATTRIBUTE_ONEVENT:
    case HTML_ATTRIBUTE_PRECISION:
    case HTML_ATTRIBUTE_RIGHTMARGIN:
    case HTML_ATTRIBUTE_BOTTOMMARGIN:
      c.UnknownName();
      return STATUS_OK;
    case HTML_ATTRIBUTE_EVENT:
    case HTML_ATTRIBUTE_ONABORT:
      return c.Missing() ? STATUS_OK : c.String();
    case HTML_ATTRIBUTE_TABINDEX: {
      int32_t n = 0;
      // Text that is no decimal number is kept as a string instead of being turned into 0.
      if (ParseDecimalAttribute(c.Text(), &n)) {
        c.Number(n);
        return STATUS_OK;
      }
      return c.String();
    }
    case HTML_ATTRIBUTE_NOWRAP:
      // A table stores no nowrap at all; other elements store true whatever the value says.
      if (c.On(HTML_ELEMENT_TABLE)) return STATUS_OK;
      c.Bool(true);
      return STATUS_OK;
    case HTML_ATTRIBUTE_HIDDEN:
    case HTML_ATTRIBUTE_MULTIPLE:
      // The keyword for false is the one value that switches these off; a missing or unknown value
      // counts as true.
      c.Bool(LookupAttributeKeyword(c.Text()) != ATTR_KEYWORD_FALSE);
      return STATUS_OK;
    case HTML_ATTRIBUTE_ISMAP:
    case HTML_ATTRIBUTE_DEFER:
    case HTML_ATTRIBUTE_NOHREF:
    case HTML_ATTRIBUTE_COMPACT:
    case HTML_ATTRIBUTE_CHECKED:
    case HTML_ATTRIBUTE_NOSHADE:
    case HTML_ATTRIBUTE_DECLARE:
    case HTML_ATTRIBUTE_SELECTED:
    case HTML_ATTRIBUTE_DISABLED:
    case HTML_ATTRIBUTE_NORESIZE:
    case HTML_ATTRIBUTE_READONLY:
    case HTML_ATTRIBUTE_REQUIRED:
    case HTML_ATTRIBUTE_AUTOFOCUS:
      // Being present is enough: disabled="false" is stored as true.
      c.Bool(true);
      return STATUS_OK;
    case HTML_ATTRIBUTE_FRAMEBORDER:
      c.Bool(IsExactly(c.Text(), "1"));
      return STATUS_OK;
    case HTML_ATTRIBUTE_COLOR:
      return ColorNumber(c, false);
    case HTML_ATTRIBUTE_LOOP:
      c.Number(ParseLoopCount(c.Text()));
      return STATUS_OK;
    case HTML_ATTRIBUTE_SPAN:
    case HTML_ATTRIBUTE_WIDTH:
    case HTML_ATTRIBUTE_HEIGHT:
    case HTML_ATTRIBUTE_BORDER:
    case HTML_ATTRIBUTE_VSPACE:
    case HTML_ATTRIBUTE_HSPACE:
    case HTML_ATTRIBUTE_COLSPAN:
    case HTML_ATTRIBUTE_ROWSPAN:
    case HTML_ATTRIBUTE_CHAROFF:
    case HTML_ATTRIBUTE_MAXLENGTH:
    case HTML_ATTRIBUTE_TOPMARGIN:
    case HTML_ATTRIBUTE_LEFTMARGIN:
    case HTML_ATTRIBUTE_REPEAT_MIN:
    case HTML_ATTRIBUTE_REPEAT_MAX:
    case HTML_ATTRIBUTE_CELLSPACING:
    case HTML_ATTRIBUTE_CELLPADDING:
    case HTML_ATTRIBUTE_MARGINWIDTH:
    case HTML_ATTRIBUTE_SCROLLDELAY:
    case HTML_ATTRIBUTE_MARGINHEIGHT:
    case HTML_ATTRIBUTE_FRAMESPACING:
    case HTML_ATTRIBUTE_SCROLLAMOUNT:
    case HTML_ATTRIBUTE_REPEAT_START: {
      int32_t n = 0;
      if (!ReadHtmlNumber(c, code, &n)) return c.String();
      c.Number(n);
      return STATUS_OK;
    }
    case HTML_ATTRIBUTE_SIZE:
      return SizeRule(c);
    case HTML_ATTRIBUTE_DIR:
    case HTML_ATTRIBUTE_ALIGN:
    case HTML_ATTRIBUTE_CLEAR:
    case HTML_ATTRIBUTE_SHAPE:
    case HTML_ATTRIBUTE_METHOD:
    case HTML_ATTRIBUTE_VALIGN:
    case HTML_ATTRIBUTE_BEHAVIOR:
    case HTML_ATTRIBUTE_DIRECTION:
    case HTML_ATTRIBUTE_SCROLLING:
      return KeywordRule(c, code);
    case HTML_ATTRIBUTE_FRAME:
    case HTML_ATTRIBUTE_RULES: {
      int32_t keyword = LookupAttributeKeyword(c.Text());
      // Keyword 0 means the word was not recognised, so the text is kept.
      if (!keyword) return c.String();
      c.Number(keyword);
      return STATUS_OK;
    }
    case HTML_ATTRIBUTE_COORDS:
      return NumberListRule(c);
    case HTML_ATTRIBUTE_START:
      return StartRule(c);
    case HTML_ATTRIBUTE_SRC:
    case HTML_ATTRIBUTE_HREF:
    case HTML_ATTRIBUTE_DATA:
    case HTML_ATTRIBUTE_CITE:
    case HTML_ATTRIBUTE_DYNSRC:
    case HTML_ATTRIBUTE_USEMAP:
    case HTML_ATTRIBUTE_CODEBASE:
    case HTML_ATTRIBUTE_LONGDESC:
    case HTML_ATTRIBUTE_CONTENTEDITABLE:
      return UrlRule(c, code);
    case HTML_ATTRIBUTE_TYPE:
      return TypeRule(c, code);
    case HTML_ATTRIBUTE_BGPROPERTIES:
      // Any other word stores nothing, so the attribute is treated as absent.
      if (IsWord(c.Text(), "FIXED")) c.Bool(true);
      return STATUS_OK;
    case HTML_ATTRIBUTE_TEXT:
    case HTML_ATTRIBUTE_LINK:
    case HTML_ATTRIBUTE_VLINK:
    case HTML_ATTRIBUTE_ALINK:
    case HTML_ATTRIBUTE_BGCOLOR:
      if (c.Empty()) return c.String();
      // Colours are read strictly just in standards mode; without a document state the loose
      // reading applies.
      return ColorNumber(c, c.state && c.state->StandardsMode());
    case HTML_ATTRIBUTE_MEDIA: {
      if (MarkupEnvironment* environment = c.Environment()) {
        Own<AttrValueObject> media;
        RETURN_IF_ERROR(environment->ParseMediaAttribute(c.Text(), &media));
        if (media) return c.Object(std::move(media));
      }
      return c.String();
    }
    case HTML_ATTRIBUTE_TITLE:
      RETURN_IF_ERROR(c.String());
      NormalizeInPlace(c.OwnString());
      return STATUS_OK;
    case HTML_ATTRIBUTE_ALT:
      RETURN_IF_ERROR(c.String());
      if (uni_char* text = c.OwnString()) {
        size_t length = 0;
        while (text[length]) ++length;
        // Each run becomes its first character, which never lengthens it.
        CollapseWhiteSpace(std::u16string_view(text, length), text, true);
      }
      return STATUS_OK;
    case HTML_ATTRIBUTE_ACTION:
    case HTML_ATTRIBUTE_BACKGROUND:
      return ActionOrBackgroundRule(c, code);
    case HTML_ATTRIBUTE_STYLE:
      return StyleRule(c);
    case HTML_ATTRIBUTE_ONLOAD:
    case HTML_ATTRIBUTE_ONBLUR:
    case HTML_ATTRIBUTE_ONCLICK:
    case HTML_ATTRIBUTE_ONERROR:
    case HTML_ATTRIBUTE_ONFOCUS:
    case HTML_ATTRIBUTE_ONRESET:
    case HTML_ATTRIBUTE_ONKEYUP:
    case HTML_ATTRIBUTE_ONINPUT:
    case HTML_ATTRIBUTE_ONCHANGE:
    case HTML_ATTRIBUTE_ONRESIZE:
    case HTML_ATTRIBUTE_ONSCROLL:
    case HTML_ATTRIBUTE_ONSUBMIT:
    case HTML_ATTRIBUTE_ONUNLOAD:
    case HTML_ATTRIBUTE_ONSELECT:
    case HTML_ATTRIBUTE_ONKEYDOWN:
    case HTML_ATTRIBUTE_ONMOUSEUP:
    case HTML_ATTRIBUTE_ONINVALID:
    case HTML_ATTRIBUTE_ONMOUSEOUT:
    case HTML_ATTRIBUTE_ONDBLCLICK:
    case HTML_ATTRIBUTE_ONKEYPRESS:
    case HTML_ATTRIBUTE_ONMOUSEOVER:
    case HTML_ATTRIBUTE_ONMOUSEDOWN:
    case HTML_ATTRIBUTE_ONMOUSEMOVE:
    case HTML_ATTRIBUTE_ONFORMINPUT:
    case HTML_ATTRIBUTE_ONFORMCHANGE:
    case HTML_ATTRIBUTE_ONMOUSEWHEEL:
      return EventRule(c, code);
    default:
      // A code inside this range without a case above is a known attribute that needs no
      // conversion of its own here; one outside it is not an HTML attribute and is kept by name.
      if (code < HTML_ATTRIBUTE_ID || code > HTML_ATTRIBUTE_REPEAT_TEMPLATE) {
        c.UnknownName();
        return STATUS_OK;
      }
      return StringRule(c, code);
  }
}

Status ParseWml(ParseContext& c) {
  if (MarkupEnvironment* environment = c.Environment()) {
    // A page without WML windows still keeps the attribute; only a context
    // that could not be made for lack of memory is a failure.
    if (environment->EnsureWmlContext() == STATUS_NO_MEMORY) c.state->SetOutOfMemory();
  }
  int32_t code = c.token->code;
  std::u16string_view text = c.Text();
  switch (code) {
    case WML_ATTRIBUTE_MODE:
      // These three read one word and treat anything else, even a missing value, as the other
      // setting: mode="nowrap" gives 0 and the rest 1, method="post" gives 1 and the rest 0,
      // cache-control="no-cache" gives 0 and the rest 1.
      c.Number(IsWord(text, "NOWRAP") ? 0 : 1);
      return STATUS_OK;
    case WML_ATTRIBUTE_METHOD:
      c.Number(IsWord(text, "POST") ? 1 : 0);
      return STATUS_OK;
    case WML_ATTRIBUTE_CACHE_CONTROL:
      c.Number(IsWord(text, "NO-CACHE") ? 0 : 1);
      return STATUS_OK;
    case WML_ATTRIBUTE_EMPTYOK:
    case WML_ATTRIBUTE_ORDERED:
    case WML_ATTRIBUTE_OPTIONAL:
    case WML_ATTRIBUTE_NEWCONTEXT:
    case WML_ATTRIBUTE_SENDREFERER:
      // Unlike the HTML flags, presence is not enough: the value has to be "1" or "true", in
      // either case.
      c.Bool(IsWord(text, "1") || IsWord(text, "TRUE"));
      return STATUS_OK;
    case WML_ATTRIBUTE_TABINDEX: {
      int32_t n = 0;
      if (ParseDecimalAttribute(text, &n)) {
        c.Number(n);
        return STATUS_OK;
      }
      return c.String();
    }
    case WML_ATTRIBUTE_MULTIPLE:
      c.UnknownName();
      return STATUS_OK;
    default:
      if (code < WML_ATTRIBUTE_ID || code > WML_ATTRIBUTE_ONENTERBACKWARD) {
        c.UnknownName();
        return STATUS_OK;
      }
      RETURN_IF_ERROR(c.String());
      if (code == WML_ATTRIBUTE_ID && !c.Empty()) c.token->id = 1;
      return STATUS_OK;
  }
}

Status SvgParser(ParseContext& c, int32_t namespace_index) {
  MarkupEnvironment* environment = c.Environment();
  if (!environment) return c.String();
  // The environment writes the kind and value straight into the context, so after a failure
  // FreeMade clears up whatever it had set.
  return environment->ParseSvgAttribute(c.element, c.token->code, namespace_index, c.Text(),
                                        &c.value, &c.kind);
}

Status ParseSvg(ParseContext& c) {
  int32_t code = c.token->code;
  // Without a document state no SVG value can be parsed, so the attribute is kept by name, as it
  // is on an element of unknown type.
  if (c.element->Type() == NODE_TYPE_UNKNOWN_ELEMENT || code == MARKUP_UNKNOWN_ATTRIBUTE ||
      !c.state) {
    c.UnknownName();
    return STATUS_OK;
  }
  switch (code) {
    case SVG_ATTRIBUTE_ID:
    case SVG_ATTRIBUTE_CONTENT_STYLE_TYPE:
    case SVG_ATTRIBUTE_CONTENT_SCRIPT_TYPE:
      RETURN_IF_ERROR(CleanedString(c));
      if (code == SVG_ATTRIBUTE_ID) c.token->id = 1;
      return STATUS_OK;
    case SVG_ATTRIBUTE_STYLE:
      return StyleRule(c);
    case SVG_ATTRIBUTE_TYPE: {
      // On these SVG elements type is plain text; on the others it has a value for the SVG parser
      // to read. The namespace is tested first, because the type codes below count just for SVG
      // elements.
      bool own_type = false;
      if (c.element->GetNamespaceType() == XML_NS_TYPE_SVG) {
        switch (c.element->Type()) {
          case SVG_ELEMENT_AUDIO:
          case SVG_ELEMENT_STYLE:
          case SVG_ELEMENT_VIDEO:
          case SVG_ELEMENT_SCRIPT:
          case SVG_ELEMENT_HANDLER:
            own_type = true;
            break;
          default:
            break;
        }
      }
      return own_type ? c.String() : SvgParser(c, XML_NS_INDEX_SVG);
    }
    default:
      break;
  }
  // Handlers are caught before the parser, so their script is stored as text. As in EventRule, the
  // document is told before String can take the buffer.
  if (c.element->GetHandlerEventType(code, c.token->namespace_index) != HANDLER_EVENT_NONE) {
    RETURN_IF_ERROR(NoteHandler(c, code));
    return c.String();
  }
  return SvgParser(c, XML_NS_INDEX_SVG);
}

// The element's listener, made, stored and registered when missing.
Status FindOrAddListener(ParseContext& c, MarkupEnvironment* environment,
                         XmlEventsListener** out) {
  *out = reinterpret_cast<XmlEventsListener*>(c.element->GetAttribute(
      PRIVATE_LISTENER, ATTR_EVENT_BINDING, 0, ATTR_GROUP_MARKUP, true));
  if (*out) return STATUS_OK;
  Own<XmlEventsListener> listener = MakeOwn<XmlEventsListener>();
  if (!listener) return STATUS_NO_MEMORY;
  XmlEventsListener* record = listener.get();
  auto value = reinterpret_cast<uintptr_t>(record);
  // While the element is built, the listener goes into the next slot and the caller's index moves
  // past it, so the slot is not filled twice. With no slot left, or on a finished element,
  // SetAttribute stores it instead.
  if (c.next_slot && c.element->Slots() && *c.next_slot < c.element->SlotCount()) {
    c.element->SetAttributeAt(*c.next_slot, PRIVATE_LISTENER, ATTR_EVENT_BINDING, value,
                              ATTR_GROUP_MARKUP, true, true, false, false, false);
    ++*c.next_slot;
  } else if (c.element->SetAttribute(PRIVATE_LISTENER, ATTR_EVENT_BINDING, value, true,
                                     ATTR_GROUP_MARKUP, true, false, false, false, false) < 0) {
    return STATUS_NO_MEMORY;
  }
  // Ownership is given up once a slot holds the record and not before, so a failed store still
  // frees it. If registering fails after this, the record stays with its slot.
  listener.release();
  *out = record;
  return environment->RegisterXmlEventsListener(c.element, record);
}

// Feeds the attribute into the element's one listener record when scripts can run, then stores the
// text in either case, so the attribute can be read back. String comes last because it may move
// the text that the listener setters read.
Status ParseXmlEvents(ParseContext& c) {
  MarkupEnvironment* environment = c.Environment();
  if (environment) {
    if (environment->ConstructScriptEnvironment() == STATUS_NO_MEMORY) return STATUS_NO_MEMORY;
    if (environment->HasScriptEnvironment()) {
      XmlEventsListener* listener = nullptr;
      RETURN_IF_ERROR(FindOrAddListener(c, environment, &listener));
      std::u16string_view text = c.Text();
      // A new event name, target, handler or observer changes what the listener is attached to, so
      // it is bound again. The other codes set a flag on the record or nothing, and need no new
      // binding.
      bool rebind = true;
      switch (c.token->code) {
        case 10: RETURN_IF_ERROR(listener->SetEventName(text)); break;
        case 12: RETURN_IF_ERROR(listener->SetTargetId(text)); break;
        case 13: RETURN_IF_ERROR(listener->SetHandler(text)); break;
        case 14: RETURN_IF_ERROR(listener->SetObserverId(text)); break;
        case 11: listener->SetCapture(IsExactly(text, "capture")); rebind = false; break;
        case 15: listener->SetStopPropagation(IsExactly(text, "stop")); rebind = false; break;
        case 16: listener->SetCancelDefault(IsExactly(text, "cancel")); rebind = false; break;
        default: rebind = false; break;
      }
      if (rebind) RETURN_IF_ERROR(environment->RebindXmlEventsListener(c.element, listener));
    }
  }
  return c.String();
}

// The id code and the two after it keep a cleaned string, and space becomes a flag that is true
// just for the word preserve, in either case. Other codes are kept by name.
Status ParseXml(ParseContext& c) {
  switch (c.token->code) {
    case 8:
      RETURN_IF_ERROR(CleanedString(c));
      c.token->id = 1;
      return STATUS_OK;
    case 9:
    case 10:
      return CleanedString(c);
    case 11:
      c.Bool(IsWord(c.Text(), "PRESERVE"));
      return STATUS_OK;
    default:
      c.UnknownName();
      return STATUS_OK;
  }
}

Status ParseXlink(ParseContext& c) {
  switch (c.token->code) {
    case 8:
      if (c.Missing()) return STATUS_OK;
      // The parser needs the document state; without one the link is kept as a plain string.
      return c.state ? SvgParser(c, XML_NS_INDEX_XLINK) : c.String();
    case 9:
    case 10:
      return c.String();
    default:
      c.UnknownName();
      return STATUS_OK;
  }
}

// Handles tokens marked special, which carry values of the program's own and not page attributes.
// ParseAttributeValue returns straight after this, so owns must be set here for whatever needs
// freeing.
Status ParsePrivate(ParseContext& c, bool* owns) {
  if (c.token->namespace_index != ATTR_GROUP_MARKUP) return STATUS_OK;
  switch (c.token->code) {
    case ATTR_PRIVATE_ELEMENT_NAME: {
      if (c.Missing()) return STATUS_OK;
      std::u16string_view text = c.Text();
      // The first two characters are not part of the name: "01p:a" gives "p:a", and a text of two
      // characters or fewer gives an empty name.
      text = text.size() > 2 ? text.substr(2) : std::u16string_view();
      Own<uni_char[]> copy(CopyText(text));
      if (!copy) return STATUS_NO_MEMORY;
      XmlQName qname;
      qname.SetFromQualifiedName(copy.get(), static_cast<int32_t>(text.size()));
      XmlPrefixedName name;
      RETURN_IF_ERROR(name.SetFromSpan(qname));
      Own<QualifiedNameValue> object;
      RETURN_IF_ERROR(QualifiedNameValue::Create(name, &object));
      *owns = true;
      return c.Object(std::move(object));
    }
    case ATTR_PRIVATE_TEXT_AS_WRITTEN:
      if (c.Missing()) return STATUS_OK;
      RETURN_IF_ERROR(c.String());
      *owns = c.value != EmptyValue();
      return STATUS_OK;
    case PRIVATE_YES_FLAG:
      // Any other text stores nothing. The flag stays a plain flag, since special tokens do not
      // pass through KeepSourceText.
      if (IsExactly(c.Text(), "yes")) c.Bool(true);
      return STATUS_OK;
    default:
      return STATUS_OK;
  }
}

// What a rule made, freed as its slot would free it.
void FreeMade(ParseContext& c) noexcept {
  // Kinds up to ATTR_NUMBER hold plain numbers, so there is no pointer to free. For the rest a
  // temporary entry with the owning bit and the right kind lets FreeValue choose how to free the
  // value.
  if (c.kind > ATTR_NUMBER && c.value && c.value != EmptyValue()) {
    AttrEntry made;
    made.word = AttrEntry::OWNS_BIT | (c.kind << AttrEntry::KIND_SHIFT);
    made.value = c.value;
    made.FreeValue();
  }
  c.kind = 0;
  c.value = 0;
}

// The stored number keeps its source when its text form differs.
Status KeepSourceText(ParseContext& c, uint32_t namespace_type) {
  std::u16string_view source = c.Text();
  // A number that writes back as the source is left alone: 7 from "7" needs nothing more, while 7
  // from "007" gets a block with both the number and its text. A flag skips the comparison and
  // gets a block each time, so disabled="" keeps 1 and its empty text.
  if (c.kind == ATTR_NUMBER) {
    uni_char room[MarkupNode::NUMBER_TEXT_SIZE];
    // This may give null, and then the source is kept too.
    const uni_char* text = c.element->NumberAttributeToText(
        c.token->code, namespace_type, static_cast<int32_t>(c.value), room, false);
    if (text) {
      size_t length = 0;
      while (text[length]) ++length;
      if (std::u16string_view(text, length) == source) return STATUS_OK;
    }
  }
  uintptr_t block = NumberTextBlock::Create(static_cast<int32_t>(c.value), source.data(),
                                            static_cast<int32_t>(source.size()));
  if (!block) return STATUS_NO_MEMORY;
  c.kind = ATTR_NUMBER_TEXT;
  c.value = block;
  return STATUS_OK;
}

}  // namespace

// Clears the outputs, lets the namespace's parser choose kind and value, then finishes the result:
// unknown names get a block with name and text, numbers and flags keep their source where needed,
// and a failure frees what was made. STATUS_OK with kind 0 means there is nothing to store. The
// token may come back changed: its code set to unknown, its id mark set, or its buffer gone.
Status MarkupNode::ParseAttributeValue(MarkupDocState* doc_state, TokenAttribute* token,
                                       bool take_over, uintptr_t* value, uint32_t* kind,
                                       bool* owns, bool* is_event_handler,
                                       const TokenAttribute* token_attributes,
                                       int32_t* next_slot) noexcept {
  ParseContext c{this, doc_state, token, take_over, token_attributes, next_slot};
  *value = 0;
  *kind = 0;
  *owns = false;
  *is_event_handler = false;
  // Special tokens skip the namespace rules and the finishing steps, so their values are handed
  // out just as ParsePrivate made them.
  if (token->special) {
    Status status = ParsePrivate(c, owns);
    if (status != STATUS_OK) {
      FreeMade(c);
      *owns = false;
    }
    *value = c.value;
    *kind = c.kind;
    return status;
  }
  // Code 0 ends a token's array and names no attribute.
  if (token->code == MARKUP_NO_ATTRIBUTE) return STATUS_OK;
  XmlNsRegistry* registry = MarkupModule::ActiveRegistry();
  // A token without a namespace of its own is read by the rules of the element's namespace.
  int32_t index = token->namespace_index ? token->namespace_index : NamespaceIndex();
  uint32_t namespace_type = registry ? registry->GetType(index) : 0;
  Status status = STATUS_OK;
  switch (namespace_type) {
    case XML_NS_TYPE_HTML:
      status = ParseHtml(c);
      break;
    case XML_NS_TYPE_WML:
      status = ParseWml(c);
      break;
    case XML_NS_TYPE_SVG:
      status = ParseSvg(c);
      break;
    case XML_NS_TYPE_XML_EVENTS:
      status = ParseXmlEvents(c);
      break;
    case XML_NS_TYPE_XML:
      status = ParseXml(c);
      break;
    case XML_NS_TYPE_XLINK:
      status = ParseXlink(c);
      break;
    default:
      c.UnknownName();
      break;
  }
  // Tested after the parser ran, since a rule may declare the name unknown by changing the token's
  // code. Anything made before that is freed before the block takes its place.
  if (status == STATUS_OK && token->code == MARKUP_UNKNOWN_ATTRIBUTE) {
    FreeMade(c);
    std::u16string_view text = c.Text();
    c.value = NamedTextBlock::Create(token->name, token->name_length, text.data(),
                                     static_cast<int32_t>(text.size()));
    c.kind = c.value ? uint32_t{ATTR_STRING} : 0;
    if (!c.value) status = STATUS_NO_MEMORY;
  } else if (status == STATUS_OK && (c.kind == ATTR_NUMBER || c.kind == ATTR_BOOL)) {
    // The rules that make numbers and flags leave the token's buffer alone, so the source text can
    // still be read here even under take_over.
    status = KeepSourceText(c, namespace_type);
  }
  // Resets kind and value as well, so a failed call reports no value and nothing to free.
  if (status != STATUS_OK) FreeMade(c);
  *value = c.value;
  *kind = c.kind;
  *is_event_handler = c.handler;
  *owns = c.kind > ATTR_NUMBER && !(c.kind == ATTR_STRING && c.value == EmptyValue());
  return status;
}

bool MarkupNode::SetUnknownAttribute(const uni_char* name, const uni_char* value,
                                     bool force) noexcept {
  if (!name) return false;
  // Without force just an attribute that is already there by this name, in any namespace, is given
  // the new value; with force a missing one is added.
  if (!force && FindAttributeIndex(MARKUP_UNKNOWN_ATTRIBUTE, name, NAMESPACE_ANY, false, false,
                                   false) < 0)
    return false;
  int32_t name_length = 0;
  while (name[name_length]) ++name_length;
  int32_t value_length = 0;
  while (value && value[value_length]) ++value_length;
  // A null value is stored as a text of length 0.
  uintptr_t block = NamedTextBlock::Create(name, name_length, value, value_length);
  if (!block) return false;
  // The block is this method's to free until SetAttribute has stored it, so the failing path
  // releases it here.
  if (SetAttribute(MARKUP_UNKNOWN_ATTRIBUTE, ATTR_STRING, block, true, XML_NS_INDEX_HTML, false,
                   false, false, true, false) < 0) {
    CoreFree(reinterpret_cast<void*>(block));
    return false;
  }
  return true;
}
