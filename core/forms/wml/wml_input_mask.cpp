#include "core/forms/wml/wml_input_mask.h"

#include "core/base/host/error_message_box.h"
#include "core/base/string_ids.h"
#include "core/base/strings/uni_string.h"
#include "core/base/unicode/uni_char_class.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/names/markup_names.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/wml/wml_context.h"
#include "core/forms/field_value.h"
#include "core/forms/field_value_binding.h"
#include "core/forms/wml/wml_form_document.h"
#include "core/xml/xml_ns_registry.h"

namespace {

bool IsMaskLetter(uni_char c) {
  return std::u16string_view(u"AaNnXxMm").find(c) != std::u16string_view::npos;
}

bool IsPunctuationOrSymbol(int cls) {
  switch (cls) {
    case UNI_CLASS_PC:
    case UNI_CLASS_PD:
    case UNI_CLASS_PS:
    case UNI_CLASS_PE:
    case UNI_CLASS_PO:
    case UNI_CLASS_SM:
    case UNI_CLASS_SC:
    case UNI_CLASS_SK:
    case UNI_CLASS_SO:
      return true;
    default:
      return false;
  }
}

bool IsDecimalDigit(uni_char c) { return c >= u'0' && c <= u'9'; }

// Every character of the rest matches the letter.
bool AllMatch(uni_char letter, std::u16string_view rest) {
  for (uni_char c : rest) {
    if (!WmlFormatCharMatches(letter, c)) return false;
  }
  return true;
}

std::u16string_view View(const uni_char* text) {
  return text ? std::u16string_view(text) : std::u16string_view();
}

const uni_char* MaskOf(const MarkupNode* element) {
  const auto* wml = reinterpret_cast<const uni_char*>(
      element->GetAttribute(WML_ATTRIBUTE_FORMAT, ATTR_STRING, 0, XML_NS_INDEX_WML, false));
  if (wml != nullptr) return wml;
  const int32_t index =
      element->FindAttributeIndex(MARKUP_UNKNOWN_ATTRIBUTE, u"FORMAT", 0, false, false, false);
  return index >= 0
             ? element->GetAttributeAsStringAt(index, MARKUP_UNKNOWN_ATTRIBUTE, false, nullptr)
             : nullptr;
}

bool HasWmlAttribute(const MarkupNode* element, int32_t code) {
  return element->HasAttribute(code, XML_NS_INDEX_WML, false);
}

}  // namespace

bool WmlFormatCharMatches(uni_char letter, uni_char c) {
  const int cls = UniCharClass(c);
  const bool upper = cls == UNI_CLASS_LU || cls == UNI_CLASS_LM;
  const bool lower = cls == UNI_CLASS_LL || cls == UNI_CLASS_LM;
  const bool digit = cls == UNI_CLASS_ND;
  const bool other = IsPunctuationOrSymbol(cls);
  switch (letter) {
    case u'A':
      return upper || other;
    case u'a':
      return lower || other;
    case u'N':
      return digit;
    case u'n':
      return digit || other;
    case u'X':
      return upper || digit || other;
    case u'x':
      return lower || digit || other;
    case u'M':
    case u'm':
      return true;
    default:
      return false;
  }
}

bool WmlMaskAccepts(std::u16string_view mask, std::u16string_view value) {
  if (mask.empty()) return true;
  size_t m = 0;
  size_t v = 0;
  while (m < mask.size()) {
    const uni_char c = mask[m];
    if (IsMaskLetter(c)) {
      if (v >= value.size() || !WmlFormatCharMatches(c, value[v])) return false;
      ++m;
      ++v;
    } else if (c == u'<') {
      // "<" up to ">" stands for any one character.
      const size_t close = mask.find(u'>', m + 1);
      if (close == std::u16string_view::npos) return true;
      if (v >= value.size()) return false;
      m = close + 1;
      ++v;
    } else if (c == u'*') {
      if (m + 2 != mask.size() || !IsMaskLetter(mask[m + 1])) return true;
      return AllMatch(mask[m + 1], value.substr(v));
    } else if (IsDecimalDigit(c)) {
      // Counted only as far as it matters: past the value's length every
      // count allows all of it.
      size_t count = 0;
      while (m < mask.size() && IsDecimalDigit(mask[m])) {
        if (count <= value.size()) count = count * 10 + (mask[m] - u'0');
        ++m;
      }
      if (m + 1 != mask.size() || !IsMaskLetter(mask[m])) return true;
      const std::u16string_view rest = value.substr(v);
      return rest.size() <= count && AllMatch(mask[m], rest);
    } else if (c == u'\\') {
      if (m + 1 >= mask.size()) return true;
      if (v >= value.size() || value[v] != mask[m + 1]) return false;
      m += 2;
      ++v;
    } else {
      return true;
    }
  }
  return v == value.size();
}

bool CheckWmlFormat(const MarkupNode* element, std::u16string_view value) {
  if (value.empty() && HasWmlAttribute(element, WML_ATTRIBUTE_EMPTYOK)) {
    return element->GetBooleanAttribute(WML_ATTRIBUTE_EMPTYOK, nullptr, XML_NS_INDEX_WML, false);
  }
  return WmlMaskAccepts(View(MaskOf(element)), value);
}

bool WmlInputMaskCheck(MarkupNode* input) {
  FieldValue* value = FieldValue::Of(input);
  UniString text;
  if (value == nullptr || value->GetText(input, &text).IsError()) return true;
  return CheckWmlFormat(input, View(text.CStr()));
}

Status CommitWmlInput(WmlFormDocument* document, MarkupNode* input, bool* committed) {
  *committed = true;
  if (!document->IsWmlDocument() && !HasWmlAttribute(input, WML_ATTRIBUTE_FORMAT) &&
      !HasWmlAttribute(input, WML_ATTRIBUTE_EMPTYOK)) {
    return STATUS_OK;
  }
  // Read whole, however long: a cut text would be checked as another one.
  FieldValueBinding* widget = FieldValueBindingLookup::Find(input);
  UniString text;
  if (widget != nullptr) RETURN_IF_ERROR(FieldValue::ReadWidgetText(widget, &text));
  WmlContext* context = document->GetWmlContext();
  if (CheckWmlFormat(input, View(text.CStr()))) {
    const uni_char* name = input->GetNameText();
    if (context != nullptr && name != nullptr &&
        context->SetVariable(name, View(text.CStr())) == nullptr) {
      return STATUS_NO_MEMORY;
    }
    return STATUS_OK;
  }
  if (widget == nullptr) return STATUS_OK;
  if (context != nullptr) {
    WmlState* state = context->CurrentState();
    if (state == nullptr) return STATUS_NO_MEMORY;
    state->SetFlags(WML_STATE_INPUT_FAILED, true);
  }
  *committed = false;
  return STATUS_OK;
}

const uni_char* GetWmlInputInitialValue(WmlContext* context, const MarkupNode* input) {
  const uni_char* name = input->GetNameText();
  if (context != nullptr && name != nullptr) {
    const uni_char* variable = context->GetVariable(name);
    if (variable != nullptr && CheckWmlFormat(input, variable)) return variable;
  }
  const uni_char* value = input->GetValueText();
  return value != nullptr && CheckWmlFormat(input, value) ? value : nullptr;
}

Status CheckWmlInputs(WmlFormDocument* document, bool* passed) {
  *passed = true;
  MarkupNode* card = document->GetCurrentCard();
  if (card == nullptr) return STATUS_OK;
  WmlContext* context = document->GetWmlContext();
  auto failure_marked = [&] {
    WmlState* state = context != nullptr ? context->CurrentState() : nullptr;
    return state != nullptr && (state->Flags() & WML_STATE_INPUT_FAILED) != 0;
  };
  const TreeNode* end = card->NextAfterSubtree();
  MarkupNode* failed = nullptr;
  for (TreeNode* walk = card; walk != nullptr && walk != end && !failure_marked();
       walk = walk->Next()) {
    auto* input = static_cast<MarkupNode*>(walk);
    if (!input->IsType(HTML_ELEMENT_INPUT, XML_NS_TYPE_HTML)) continue;
    bool committed = true;
    RETURN_IF_ERROR(CommitWmlInput(document, input, &committed));
    if (!committed && failed == nullptr) {
      failed = input;
      document->FocusInput(input);
    }
  }
  if (failed == nullptr && !failure_marked()) return STATUS_OK;
  (void)ShowErrorMessageBox(0, STR_WML_INPUT_FORMAT_ERROR, document->GetMessageBoxWindow());
  if (WmlState* state = context != nullptr ? context->CurrentState() : nullptr) {
    state->SetFlags(WML_STATE_INPUT_FAILED, false);
  }
  *passed = false;
  return STATUS_OK;
}
