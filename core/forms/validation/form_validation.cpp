/*
 * Checks form controls against their HTML constraints, reports failures and runs form-wide events
 * and resets. ValidateForm walks a form's controls, filters them and collects the bits
 * ValidateControl finds by control type. With events on, each failing control goes to
 * DispatchInvalidEvent, where a script handler may take over; otherwise ShowValidationMessage
 * composes a text and passes it to the message display. The document's report-invalid flag, set
 * before the walk and cleared when a message is about to be shown, keeps a run from showing one
 * for every failing control. The two fixed expressions and the installed display are shared by the
 * whole program.
 */
#include "core/forms/validation/form_validation.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/base/format/substitute_args.h"
#include "core/base/format/uni_integer.h"
#include "core/base/language/language_module.h"
#include "core/base/memory/core_alloc.h"
#include "core/base/status/raise.h"
#include "core/base/strings/uni_string.h"
#include "core/doctree/attributes/attr_entry.h"
#include "core/doctree/attributes/form_value.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/file/core_file.h"
#include "core/forms/association/form_association.h"
#include "core/forms/check_field_value.h"
#include "core/forms/field_value.h"
#include "core/forms/form_input_type.h"
#include "core/forms/output_field_value.h"
#include "core/forms/radio_group.h"
#include "core/forms/submit/file_list.h"
#include "core/forms/validation/bubble_message_display.h"
#include "core/forms/validation/form_validation_document.h"
#include "core/forms/validation/validation_expressions.h"
#include "core/script/regexp/regexp_matcher.h"
#include "core/script/regexp/regexp_program.h"
#include "core/widgets/values/date_value.h"
#include "core/widgets/values/form_number.h"
#include "core/widgets/values/time_value.h"
#include "core/xml/xml_ns_registry.h"

namespace {

// A textarea validates as a control of its own type.
constexpr int32_t TEXTAREA_TYPE = 26;

ControlMessageDisplay* g_message_display = nullptr;

bool IsHtml(const MarkupNode* element, int32_t type) {
  // The namespace is compared too, so an element of another language with the same type number is
  // not taken for an HTML control.
  return element != nullptr && element->Type() == type && element->NamespaceIndex() == XML_NS_INDEX_HTML;
}

const uni_char* HtmlText(const MarkupNode* element, int32_t code) {
  return reinterpret_cast<const uni_char*>(element->GetAttribute(code, ATTR_STRING, 0, XML_NS_INDEX_HTML, false));
}

bool HasHtml(const MarkupNode* element, int32_t code) { return element->HasAttribute(code, XML_NS_INDEX_HTML, false); }

int32_t HtmlNumber(const MarkupNode* element, int32_t code) {
  return static_cast<int32_t>(static_cast<intptr_t>(element->GetAttribute(code, ATTR_NUMBER, 0, XML_NS_INDEX_HTML, false)));
}

// Building a string_view from a null pointer is undefined, so a null text becomes the empty view
// here.
std::u16string_view View(const uni_char* text) { return text ? std::u16string_view(text) : std::u16string_view(); }

bool IsInputOf(const MarkupNode* element, int32_t type) {
  return IsHtml(element, HTML_ELEMENT_INPUT) && element->GetInputType() == type;
}

bool IsCheckOrRadio(const MarkupNode* element) {
  return IsInputOf(element, FORM_INPUT_CHECKBOX) || IsInputOf(element, FORM_INPUT_RADIO);
}

// The text attribute as a view, and whether it is there at all.
const std::u16string_view* AttributeView(const MarkupNode* element, int32_t code, std::u16string_view* storage) {
  // Presence is asked separately from the text, so an attribute without text gives an empty view
  // and only an absent one gives null. The result points to the caller's storage and lives as long
  // as that does.
  if (!HasHtml(element, code)) return nullptr;
  *storage = View(HtmlText(element, code));
  return storage;
}

// The program of the expression; null when it does not compile.
Status CompileExpression(std::u16string_view expression, RegExpProgram** out) {
  *out = nullptr;
  // Both variables live outside the frame, so that a program created before Compile failed can
  // still be released. The count of -1 makes an interrupted run look like a failed compilation.
  RegExpProgram* program = nullptr;
  int32_t compiled = -1;
  Status status = RecoveryFrame::Run([&] {
    program = RegExpProgram::Create();
    compiled = program->Compile(expression, RegExpCompileFlags{0, 0, 0});
  });
  if (status != STATUS_OK || compiled != 0) {
    if (program != nullptr) program->Release();
    // Only a lack of memory is an error. A bad expression returns OK with a null program, which
    // callers take as "matches everything".
    return status == STATUS_NO_MEMORY ? status : STATUS_OK;
  }
  *out = program;
  return STATUS_OK;
}

// The whole text matches, or the matcher gives up: what a page writes never
// stops a form.
Status MatchWholeWith(const RegExpProgram* program, std::u16string_view text, bool* matches) {
  *matches = true;
  RegExpResumeState resume;
  std::vector<int32_t> pairs;
  int32_t count = 0;
  const Status status = RecoveryFrame::Run(
      [&] { count = program->Match(text, 0, &pairs, &resume, PATTERN_STEP_BUDGET, true); });
  // Cleared before any return, so the resume state is released whatever the outcome.
  resume.Clear();
  if (status == STATUS_NO_MEMORY) return status;
  // Any other failure leaves the answer at true. In the test below, pairs[1] is the index of the
  // last matched character: a match over all of "abcd" gives 0 and 3, and 3 + 1 equals the size.
  if (status != STATUS_OK || count < 0) return STATUS_OK;
  *matches = count > 0 && pairs[0] == 0 && static_cast<size_t>(pairs[1] + 1) == text.size();
  return STATUS_OK;
}

// An expression that does not compile matches every text.
Status MatchWhole(std::u16string_view expression, std::u16string_view text, bool* matches) {
  *matches = true;
  RegExpProgram* program = nullptr;
  RETURN_IF_ERROR(CompileExpression(expression, &program));
  if (program == nullptr) return STATUS_OK;
  // The status is held until the program is released, so a failed match does not leak it.
  const Status status = MatchWholeWith(program, text, matches);
  program->Release();
  return status;
}

// The e-mail and url expressions compile once, for the life of the
// program: a url check would otherwise spend nearly all its time compiling.
RegExpProgram* g_email_program = nullptr;
RegExpProgram* g_url_program = nullptr;

Status MatchFixed(RegExpProgram** program, const uni_char* expression, std::u16string_view text, bool* matches) {
  *matches = true;
  // Compiles on first use and keeps the program. If compiling yields nothing, the pointer stays
  // null, the text passes, and the next call tries again.
  if (*program == nullptr) RETURN_IF_ERROR(CompileExpression(expression, program));
  if (*program == nullptr) return STATUS_OK;
  return MatchWholeWith(*program, text, matches);
}

// Counts the paths that can be opened for reading and holds that count against min and max. A path
// that is empty or does not open sets the type mismatch bit and is not counted.
Status CheckFileList(const MarkupNode* control, std::u16string_view text, ValidityFlags* bits) {
  // The list is only ever what the user chose in the file widget, so the
  // files opened here are the user's own choice.
  int32_t count = 0;
  RETURN_IF_ERROR(ForEachFileListPath(text, [&](std::u16string_view path) -> Status {
    if (path.empty()) {
      *bits |= VALIDITY_TYPE_MISMATCH;
      return STATUS_OK;
    }
    UniString name;
    RETURN_IF_ERROR(name.Set(path.data(), static_cast<int>(path.size())));
    CoreFile file;
    Status status = file.Construct(name.CStr(), 0);
    if (status == STATUS_OK) status = file.Open(FILE_MODE_READ);
    // Running out of memory ends the whole walk; any other failure only marks this file, and the
    // walk goes on to the next.
    if (status == STATUS_NO_MEMORY) return status;
    if (status != STATUS_OK) {
      *bits |= VALIDITY_TYPE_MISMATCH;
    } else {
      ++count;
      (void)file.Close();
    }
    return STATUS_OK;
  }));
  if (HasHtml(control, HTML_ATTRIBUTE_MIN)) {
    const int32_t least = UniAtoi(HtmlText(control, HTML_ATTRIBUTE_MIN));
    // A negative min is ignored. With min 2 and one readable file, 2 > 1 sets the underflow bit.
    if (least >= 0 && least > count) *bits |= VALIDITY_RANGE_UNDERFLOW;
  }
  // One file is allowed unless max says more; a max of 0 or less is raised to 1 too.
  int32_t most = 1;
  if (HasHtml(control, HTML_ATTRIBUTE_MAX)) {
    most = UniAtoi(HtmlText(control, HTML_ATTRIBUTE_MAX));
    if (most < 1) most = 1;
  }
  if (count > most) *bits |= VALIDITY_RANGE_OVERFLOW;
  return STATUS_OK;
}

void CheckNumberValue(const MarkupNode* control, std::u16string_view text, ValidityFlags* bits) {
  double value = 0;
  // Text that is no number gets the mismatch bit alone, since limits and steps need a value to
  // compare.
  if (!ParseFormNumber(text, &value)) {
    *bits |= VALIDITY_TYPE_MISMATCH;
    return;
  }
  std::u16string_view min_text, max_text, step_text;
  const NumberLimits limits = ReadNumberLimits(
      IsInputOf(control, FORM_INPUT_RANGE), AttributeView(control, HTML_ATTRIBUTE_MIN, &min_text),
      AttributeView(control, HTML_ATTRIBUTE_MAX, &max_text), AttributeView(control, HTML_ATTRIBUTE_STEP, &step_text));
  if (value > limits.maximum) *bits |= VALIDITY_RANGE_OVERFLOW;
  if (value < limits.minimum) *bits |= VALIDITY_RANGE_UNDERFLOW;
  // Steps count from the base ReadNumberLimits chose, with a default step of 1. With base 0 and no
  // step attribute, 3 passes and 3.5 does not.
  if (!CheckStep(control, limits.base, value, false, false, 1)) *bits |= VALIDITY_STEP_MISMATCH;
}

// One date or time type: its parser, order and number scale.
template <class Value, class Parse, class Before, class After, class Number>
void CheckDateTimeValue(const MarkupNode* control, std::u16string_view text, Parse parse, Before before,
                        After after, Number number, bool integer_steps, double default_step, ValidityFlags* bits) {
  Value value{};
  if (!parse(text, &value)) {
    *bits |= VALIDITY_TYPE_MISMATCH;
    return;
  }
  Value max{}, min{};
  // A limit that does not parse counts as absent, so a malformed max or min rejects no value.
  const bool has_max = HasHtml(control, HTML_ATTRIBUTE_MAX) && parse(View(HtmlText(control, HTML_ATTRIBUTE_MAX)), &max);
  const bool has_min = HasHtml(control, HTML_ATTRIBUTE_MIN) && parse(View(HtmlText(control, HTML_ATTRIBUTE_MIN)), &min);
  if (has_max && after(value, max)) *bits |= VALIDITY_RANGE_OVERFLOW;
  if (has_min && before(value, min)) *bits |= VALIDITY_RANGE_UNDERFLOW;
  // Steps count from min, else from max, else from zero on the type's number scale. For a date
  // with min 2020-01-01 and step 7, 2020-01-08 is exactly one step away and passes; 2020-01-09 is
  // 8/7 steps away and fails.
  const double base = has_min ? number(min) : has_max ? number(max) : 0;
  if (!CheckStep(control, base, number(value), integer_steps, true, default_step)) *bits |= VALIDITY_STEP_MISMATCH;
}

void CheckTypedValue(const MarkupNode* control, int32_t type, std::u16string_view text, ValidityFlags* bits) {
  // Each default step is in the unit of its type's number: 60 in seconds and 60000 in milliseconds
  // are both one minute. Date, week and month accept whole steps only; the types with a time of
  // day accept fractions. A type without a case, such as text, gets no bits.
  switch (type) {
    case FORM_INPUT_NUMBER:
    case FORM_INPUT_RANGE:
      CheckNumberValue(control, text, bits);
      return;
    case FORM_INPUT_DATE:
      CheckDateTimeValue<DateValue>(
          control, text, [](std::u16string_view t, DateValue* v) { return DateValue::Parse(t, v); }, DateIsBefore,
          DateIsAfter, [](const DateValue& v) { return v.DaysSinceEpoch(); }, true, 1, bits);
      return;
    case FORM_INPUT_WEEK:
      CheckDateTimeValue<IsoWeek>(
          control, text, [](std::u16string_view t, IsoWeek* v) { return IsoWeek::Parse(t, v); },
          [](const IsoWeek& a, const IsoWeek& b) { return a.ToNumber() < b.ToNumber(); },
          [](const IsoWeek& a, const IsoWeek& b) { return a.ToNumber() > b.ToNumber(); },
          [](const IsoWeek& v) { return v.ToNumber(); }, true, 1, bits);
      return;
    case FORM_INPUT_MONTH:
      CheckDateTimeValue<MonthValue>(
          control, text, [](std::u16string_view t, MonthValue* v) { return MonthValue::Parse(t, v); },
          MonthIsBefore, MonthIsAfter, [](const MonthValue& v) { return v.ToNumber(); }, true, 1, bits);
      return;
    case FORM_INPUT_TIME:
      CheckDateTimeValue<TimeValue>(
          control, text, [](std::u16string_view t, TimeValue* v) { return TimeValue::Parse(t, v); }, TimeIsBefore,
          TimeIsAfter, [](const TimeValue& v) { return v.ToSeconds(); }, false, 60, bits);
      return;
    case FORM_INPUT_DATETIME:
    case FORM_INPUT_DATETIME_LOCAL: {
      // The two types differ only in this flag to the parser; order, scale and default step are
      // shared.
      const bool zone = type == FORM_INPUT_DATETIME;
      CheckDateTimeValue<DateTimeValue>(
          control, text,
          [zone](std::u16string_view t, DateTimeValue* v) { return DateTimeValue::Parse(t, zone, v); },
          DateTimeIsBefore, DateTimeIsAfter, [](const DateTimeValue& v) { return v.ToMilliseconds(); }, false,
          60000, bits);
      return;
    }
    default:
      return;
  }
}

bool TakesPatternAndLength(int32_t type) {
  // Types not listed, such as number or file, ignore pattern and maxlength even when the
  // attributes are set.
  return type == FORM_INPUT_TEXT || type == FORM_INPUT_PASSWORD || type == FORM_INPUT_URL ||
         type == FORM_INPUT_EMAIL || type == TEXTAREA_TYPE;
}

bool IsRequiredChecked(MarkupNode* control) {
  auto* value = static_cast<CheckFieldValue*>(FieldValue::Of(control));
  // The kind must be tested before the value is used as a CheckFieldValue. A control without such
  // a value counts as unchecked, so "required" fails.
  if (value == nullptr || value->GetKind() != FieldValue::KIND_CHECK) return false;
  if (value->IsChecked(control)) return true;
  // A radio button counts its whole group.
  return IsInputOf(control, FORM_INPUT_RADIO) && value->GetGroupFlag();
}

// Sends the event to each control, outputs included, and to the form itself last. The first
// failure ends the walk, and the form then gets no event.
Status BroadcastFormEvent(FormValidationDocument* document, MarkupNode* form, int32_t event) {
  FormControlIterator walk;
  walk.SetIncludeOutputs(true);
  walk.Init(document, form);
  for (MarkupNode* control = walk.Next(); control != nullptr; control = walk.Next()) {
    RETURN_IF_ERROR(document->HandleFormEvent(event, control));
  }
  return document->HandleFormEvent(event, form);
}

Status FireFormEvent(FormValidationDocument* document, MarkupNode* element, bool change) {
  // The broadcast reaches outputs as well, so an output that changed in answer to it could
  // otherwise start another one.
  if (IsHtml(element, HTML_ELEMENT_OUTPUT)) return STATUS_OK;
  MarkupNode* form = FindOwnerForm(document, element);
  if (form == nullptr) return STATUS_OK;
  return change ? BroadcastFormChange(document, form) : BroadcastFormInput(document, form);
}

// The message of the first bit that applies, and the text "%2" becomes.
struct MessageChoice {
  uint32_t id;
  const uni_char* second;  // null: nothing
  // Set for a text that is too long: "%1" then becomes the current length and "%2" the maxlength,
  // in place of the value and second.
  bool length_as_second;
};

// The order of the tests is the priority: a control with several failures gets one message, so a
// type mismatch hides a text that is also too long. The last return stands for a missing value,
// whose bit is not tested, so callers must pass at least one bit.
MessageChoice ChooseMessage(const MarkupNode* control, ValidityFlags bits) {
  const bool file = IsInputOf(control, FORM_INPUT_FILE);
  const bool number = IsInputOf(control, FORM_INPUT_NUMBER) || IsInputOf(control, FORM_INPUT_RANGE);
  if (bits & VALIDITY_CUSTOM_ERROR) return {0x80F73A5F, nullptr, false};
  if (bits & VALIDITY_TYPE_MISMATCH) {
    if (file) return {0x2A1AFF30, nullptr, false};
    if (IsInputOf(control, FORM_INPUT_URL)) return {0xABF18E83, nullptr, false};
    if (IsInputOf(control, FORM_INPUT_EMAIL)) return {0x6D6AD038, nullptr, false};
    if (number) return {0x305A7F19, nullptr, false};
    return {0xABF18649, nullptr, false};
  }
  if (bits & VALIDITY_RANGE_UNDERFLOW) return {file ? 0xB7C5239Fu : 0x50EAAFF4u, HtmlText(control, HTML_ATTRIBUTE_MIN), false};
  if (bits & VALIDITY_RANGE_OVERFLOW) {
    const uni_char* max = HtmlText(control, HTML_ATTRIBUTE_MAX);
    // Without a max attribute the message names 1, the limit CheckFileList uses in that case.
    if (file) return {0x18AD0852, HasHtml(control, HTML_ATTRIBUTE_MAX) ? max : u"1", false};
    return {0x728BEB52, max, false};
  }
  if (bits & VALIDITY_STEP_MISMATCH) {
    return {IsInputOf(control, FORM_INPUT_NUMBER) ? 0x4D8A7BA2u : 0x80DF0BB7u, HtmlText(control, HTML_ATTRIBUTE_STEP),
            false};
  }
  if (bits & VALIDITY_TOO_LONG) return {file ? 0xEE59BAFAu : 0x53766DF3u, nullptr, true};
  if (bits & VALIDITY_PATTERN_MISMATCH) return {0x66B61445, nullptr, false};
  return {0x441DD753, nullptr, false};
}

// Builds the message in two parts: the language string with its placeholders filled, then an
// optional second line with the custom message or the control's title.
Status ComposeMessage(MarkupNode* control, ValidityFlags bits, UniString* out) {
  const MessageChoice choice = ChooseMessage(control, bits);
  UniString text;
  RETURN_IF_ERROR(GetLanguageString(static_cast<int32_t>(choice.id), &text));
  UniString first, second;
  if (choice.second != nullptr) RETURN_IF_ERROR(second.Set(choice.second));
  FieldValue* value = FieldValue::Of(control);
  // The kind decides whether "%1" may show the value. Lists, key generators, passwords and
  // controls without a value leave it empty.
  const int32_t kind = value != nullptr ? value->GetKind() : 0;
  if (choice.length_as_second) {
    UniString current;
    if (value != nullptr) RETURN_IF_ERROR(value->GetText(control, &current));
    RETURN_IF_ERROR(first.AppendFormat(u"%d", current.Length()));
    RETURN_IF_ERROR(second.AppendFormat(u"%d", HtmlNumber(control, HTML_ATTRIBUTE_MAXLENGTH)));
  } else if (value != nullptr && kind != FieldValue::KIND_LIST && kind != FieldValue::KIND_KEYGEN &&
             !IsInputOf(control, FORM_INPUT_PASSWORD)) {
    // A password never appears in a message.
    RETURN_IF_ERROR(value->GetText(control, &first));
  }
  // Either placeholder is filled, so a text that takes only "%2" never
  // shows it raw.
  if (text.Find(u"%1") >= 0 || text.Find(u"%2") >= 0) {
    // The call without a buffer only measures; the second one writes into a buffer of that size
    // plus the terminator.
    const int needed = SubstituteTwoArgs(nullptr, 0, text.CStr(), first.CStr(), second.CStr());
    // The bound keeps needed + 1 within the range of int.
    if (needed >= INT_MAX - 1) return STATUS_NO_MEMORY;
    Own<uni_char[]> buffer = MakeOwnArray<uni_char>(static_cast<size_t>(needed) + 1);
    if (buffer == nullptr) return STATUS_NO_MEMORY;
    (void)SubstituteTwoArgs(buffer.get(), needed + 1, text.CStr(), first.CStr(), second.CStr());
    RETURN_IF_ERROR(out->Set(buffer.get()));
  } else {
    RETURN_IF_ERROR(out->Set(text.CStr()));
  }
  const uni_char* appendix = nullptr;
  // Declared outside the branch because appendix points into it until the end.
  UniString custom;
  if (bits & VALIDITY_CUSTOM_ERROR) {
    RETURN_IF_ERROR(GetCustomValidityMessage(control, &custom));
    appendix = custom.CStr();
  } else if (!(bits & (VALIDITY_TYPE_MISMATCH | VALIDITY_RANGE_UNDERFLOW | VALIDITY_RANGE_OVERFLOW |
                       VALIDITY_STEP_MISMATCH | VALIDITY_TOO_LONG)) &&
             (bits & VALIDITY_PATTERN_MISMATCH)) {
    // Reached only when the pattern failure is what the message reports, so a title is not added
    // to a message about something else.
    const uni_char* title = HtmlText(control, HTML_ATTRIBUTE_TITLE);
    if (title != nullptr && *title) appendix = title;
  }
  if (appendix != nullptr) {
    RETURN_IF_ERROR(out->AppendChar(u'\n'));
    RETURN_IF_ERROR(out->Append(appendix));
  }
  return STATUS_OK;
}

}  // namespace

bool MatchesWholePattern(std::u16string_view expression, std::u16string_view text) {
  bool matches = true;
  // A check that could not be carried out counts as a match, so a lack of memory does not make a
  // text invalid.
  return MatchWhole(expression, text, &matches) != STATUS_OK || matches;
}

bool IsValidEmail(std::u16string_view text) {
  bool matches = true;
  return MatchFixed(&g_email_program, EMAIL_EXPRESSION, text, &matches) != STATUS_OK || matches;
}

// Answers the reverse of IsValidEmail, and adds its bit without clearing those already set.
bool IsInvalidEmail(ValidityFlags* bits, std::u16string_view text) {
  if (IsValidEmail(text)) return false;
  *bits |= VALIDITY_TYPE_MISMATCH;
  return true;
}

bool IsValidUrl(std::u16string_view text) {
  bool matches = true;
  return MatchFixed(&g_url_program, URL_EXPRESSION, text, &matches) != STATUS_OK || matches;
}

bool IsInsideDatalist(const MarkupNode* element) {
  // The walk starts at the element itself, so a datalist counts as inside one.
  for (const MarkupNode* walk = element; walk != nullptr; walk = walk->ParentNode()) {
    if (IsHtml(walk, HTML_ELEMENT_DATALIST)) return true;
  }
  return false;
}

bool CheckStep(const MarkupNode* control, double base, double value, bool integer_steps, bool refuse_negative,
               double default_step) {
  const uni_char* text = HasHtml(control, HTML_ATTRIBUTE_STEP) ? HtmlText(control, HTML_ATTRIBUTE_STEP) : nullptr;
  // "any" switches the check off, whatever the default step is.
  if (text != nullptr && View(text) == u"any") return true;
  double step = 0;
  // A missing, malformed or zero step falls back to the default. A negative one does so only with
  // refuse_negative; otherwise it is used as it stands, since the sign does not change whether the
  // quotient is whole.
  if (text == nullptr || !ParseFormNumber(View(text), &step) || step == 0 || (step < 0 && refuse_negative)) {
    step = default_step;
  }
  if (step == 0) return true;
  // A step this small is no constraint: with step 0.0005 every value passes.
  if (std::fabs(step) < 0.0009) return true;
  // Where whole steps are required, a fraction is replaced, not rounded. A date step of 1.5 lies
  // 0.5 from its nearest whole number, 2, so the default of 1 is used.
  if (integer_steps && std::fabs(step - std::floor(step + 0.5)) > 0.00001) {
    step = default_step;
    if (step == 0) return true;
  }
  const double steps = (value - base) / step;
  // Adding 0.5 before floor rounds to the nearest whole number, and the tolerance absorbs
  // floating-point error. With base 0 and step 0.1, 0.3 gives about 2.9999999999999996 steps and
  // passes; 0.35 gives about 3.5 and fails.
  return std::fabs(steps - std::floor(steps + 0.5)) <= 0.00000001;
}

// Collects every failure it finds in bits. The status only tells whether the check could be
// carried out: an invalid control still returns STATUS_OK.
Status ValidateControl(MarkupNode* control, ValidityFlags* bits, bool use_proposed, const uni_char* proposed) {
  *bits = 0;
  // A custom error belongs to the control, not to a text it does not hold yet, so proposed texts
  // are checked without it.
  if (!use_proposed) {
    const uni_char* custom = reinterpret_cast<const uni_char*>(
        control->GetAttribute(ATTR_FORM_PRIVATE_CUSTOM_VALIDITY, ATTR_STRING, 0, ATTR_GROUP_FORM_STATE, true));
    if (custom != nullptr && *custom) *bits |= VALIDITY_CUSTOM_ERROR;
  }
  const bool required = HasHtml(control, HTML_ATTRIBUTE_REQUIRED);
  if (IsCheckOrRadio(control)) {
    if (required && !IsRequiredChecked(control)) *bits |= VALIDITY_VALUE_MISSING;
    // Checkboxes and radio buttons have no text to check, so "required" is their only markup
    // constraint.
    return STATUS_OK;
  }
  // For these two only the custom error counts; "required" is not looked at.
  if (IsHtml(control, HTML_ELEMENT_SELECT) || IsHtml(control, HTML_ELEMENT_KEYGEN)) return STATUS_OK;
  const int32_t type = IsHtml(control, HTML_ELEMENT_TEXTAREA) ? TEXTAREA_TYPE : control->GetInputType();
  const int32_t max_length = HtmlNumber(control, HTML_ATTRIBUTE_MAXLENGTH);
  const bool has_pattern = HasHtml(control, HTML_ATTRIBUTE_PATTERN);
  // Text and textarea have no format of their own, so without these three constraints the text
  // need not be fetched.
  if ((type == FORM_INPUT_TEXT || type == TEXTAREA_TYPE) && !required && !has_pattern && max_length <= 0) {
    return STATUS_OK;
  }
  UniString text;
  if (use_proposed) {
    RETURN_IF_ERROR(text.Set(proposed != nullptr ? proposed : u""));
  } else if (FieldValue* value = FieldValue::Of(control)) {
    RETURN_IF_ERROR(value->GetText(control, &text));
  }
  const std::u16string_view view(text.CStr(), static_cast<size_t>(text.Length()));
  // An empty text skips the pattern, length and format checks, so an optional e-mail field may
  // stay empty. A file list is still checked, because min can demand files.
  if (view.empty()) {
    if (required) *bits |= VALIDITY_VALUE_MISSING;
    if (type == FORM_INPUT_FILE) RETURN_IF_ERROR(CheckFileList(control, view, bits));
    return STATUS_OK;
  }
  if (TakesPatternAndLength(type)) {
    if (has_pattern) {
      bool matches = true;
      RETURN_IF_ERROR(MatchWhole(View(HtmlText(control, HTML_ATTRIBUTE_PATTERN)), view, &matches));
      if (!matches) *bits |= VALIDITY_PATTERN_MISMATCH;
    }
    // Zero or less means no limit. The length counts UTF-16 units: with maxlength 5, five units
    // pass and six set the bit, and a character outside the basic plane takes two.
    if (max_length > 0 && static_cast<size_t>(max_length) < view.size()) *bits |= VALIDITY_TOO_LONG;
  }
  if (type == FORM_INPUT_FILE) return CheckFileList(control, view, bits);
  if (type == FORM_INPUT_URL) {
    bool matches = true;
    RETURN_IF_ERROR(MatchFixed(&g_url_program, URL_EXPRESSION, view, &matches));
    if (!matches) *bits |= VALIDITY_TYPE_MISMATCH;
    // Url and e-mail end here, as they have no range or step to check.
    return STATUS_OK;
  }
  if (type == FORM_INPUT_EMAIL) {
    bool matches = true;
    RETURN_IF_ERROR(MatchFixed(&g_email_program, EMAIL_EXPRESSION, view, &matches));
    if (!matches) *bits |= VALIDITY_TYPE_MISMATCH;
    return STATUS_OK;
  }
  CheckTypedValue(control, type, view, bits);
  return STATUS_OK;
}

bool IsValidatable(const MarkupNode* control) {
  // Key generators are not in this list although WillValidate accepts them, so ValidateForm passes
  // over them.
  if (!IsHtml(control, HTML_ELEMENT_INPUT) && !IsHtml(control, HTML_ELEMENT_SELECT) &&
      !IsHtml(control, HTML_ELEMENT_BUTTON) && !IsHtml(control, HTML_ELEMENT_TEXTAREA)) {
    return false;
  }
  return !IsControlDisabled(control) && !IsInRepetitionTemplate(control) && !IsInsideDatalist(control);
}

Status GetControlValidity(FormAssociationDocument*, ValidityFlags* bits, MarkupNode* control) {
  *bits = 0;
  // Bits of 0 therefore mean either a valid control or one that is not checked.
  if (!IsValidatable(control)) return STATUS_OK;
  return ValidateControl(control, bits, false, nullptr);
}

Status ValidateProposedValue(FormAssociationDocument*, ValidityFlags* bits, MarkupNode* control, const uni_char* text) {
  *bits = 0;
  // Checkboxes and radio buttons are checked even when disabled or inside a template or datalist;
  // other controls then report no bits.
  if (!IsValidatable(control) && !IsCheckOrRadio(control)) return STATUS_OK;
  return ValidateControl(control, bits, true, text);
}

// With owned set, the caller vouches that the control belongs to the form, as ValidateForm does
// for the controls of its walk, and run is not used. Otherwise a run with a document is needed to
// find the owner form.
bool WillValidate(ValidationRun* run, MarkupNode* control, bool owned) {
  if (!owned && (run == nullptr || run->document == nullptr || FindOwnerForm(run->document, control) == nullptr)) {
    return false;
  }
  // Only the presence of the attribute is asked, not whether the name has any text.
  if (!HasHtml(control, HTML_ATTRIBUTE_NAME)) return false;
  const bool input = IsHtml(control, HTML_ELEMENT_INPUT);
  if (!input && !IsHtml(control, HTML_ELEMENT_SELECT) && !IsHtml(control, HTML_ELEMENT_KEYGEN) &&
      !IsHtml(control, HTML_ELEMENT_BUTTON) && !IsHtml(control, HTML_ELEMENT_TEXTAREA)) {
    return false;
  }
  if (input || IsHtml(control, HTML_ELEMENT_BUTTON)) {
    const int32_t type = control->GetInputType();
    if (input && type == FORM_INPUT_HIDDEN) return false;
    // The range test relies on the type constants from FORM_INPUT_ADD to FORM_INPUT_MOVE_DOWN
    // being consecutive; a type inserted between them would be excluded too.
    if (type == FORM_INPUT_RESET || type == FORM_INPUT_PUSHBUTTON ||
        (type >= FORM_INPUT_ADD && type <= FORM_INPUT_MOVE_DOWN)) {
      return false;
    }
  }
  // Unlike IsValidatable, this also leaves out readonly controls.
  return !IsControlDisabled(control) && !IsInRepetitionTemplate(control) && !IsInsideDatalist(control) &&
         !HasHtml(control, HTML_ATTRIBUTE_READONLY);
}

Status ValidateForm(ValidationRun* run, ValidityFlags* bits, MarkupNode* form, bool fire_events,
                    FormScriptTask* triggering_task) {
  *bits = 0;
  FormValidationDocument* document = run->document;
  // Allows a message again, since an earlier run may have used up the flag.
  if (fire_events) document->SetReportInvalid(true);
  if (FormPageDocument* page = document->GetPageDocument()) {
    // Must come before the walk: a required radio button is judged by its group's flag, and a
    // stale flag would give the wrong answer.
    RETURN_IF_ERROR(RefreshRadioGroupFlagsOfForm(page, form));
  }
  // Gathered apart from the output, which stays 0 when an error ends the walk early. Callers must
  // look at the status before trusting a 0.
  ValidityFlags all = 0;
  FormControlIterator walk;
  walk.SetIncludeOutputs(true);
  walk.Init(document, form);
  for (MarkupNode* control = walk.Next(); control != nullptr; control = walk.Next()) {
    if (!WillValidate(run, control, true)) continue;
    if (!IsValidatable(control) && !IsCheckOrRadio(control)) continue;
    ValidityFlags one = 0;
    RETURN_IF_ERROR(ValidateControl(control, &one, false, nullptr));
    all |= one;
    // The event depends on this control's own bits, not on the sum, so valid controls after a
    // failing one get none.
    if (fire_events && one != 0) RETURN_IF_ERROR(DispatchInvalidEvent(run, control, triggering_task));
  }
  *bits = all;
  return STATUS_OK;
}

Status DispatchInvalidEvent(ValidationRun* run, MarkupNode* control, FormScriptTask* triggering_task) {
  FormValidationDocument* document = run->document;
  if (document->HasEventHandler(control, FORM_EVENT_INVALID)) {
    RETURN_IF_ERROR(document->ConstructScriptEnvironment());
    // The task is made for the first control that needs one and kept in the run, so later invalid
    // controls share it.
    if (run->task == nullptr) RETURN_IF_ERROR(document->MakeScriptTask(triggering_task, &run->task));
    bool queued = false;
    RETURN_IF_ERROR(document->SendDomEvent(FORM_EVENT_INVALID, control, run->task, &queued));
    // Once the event is queued, the default action below is not taken here, and waiting tells the
    // owner of the run that script still has to finish.
    if (queued) {
      run->waiting = true;
      return STATUS_OK;
    }
  }
  // The default action of "invalid".
  const Status shown = ShowValidationMessage(document, control);
  // STATUS_ERROR comes back when there is no message text to show, which must not stop the
  // validation of the form. Other failures are passed on.
  return shown == STATUS_ERROR ? STATUS_OK : shown;
}

Status ShowValidationMessage(FormValidationDocument* document, MarkupNode* control) {
  // Returns before the flag is cleared, so a control without a layout object leaves the message to
  // the next invalid one.
  if (!document->GetReportInvalid() || !document->HasLayoutObject(control)) return STATUS_OK;
  ValidityFlags bits = 0;
  // The bits are computed afresh, so a control that has become valid since the event shows
  // nothing.
  RETURN_IF_ERROR(GetControlValidity(document, &bits, control));
  if (bits == 0) return STATUS_OK;
  // Cleared before the message is composed, so a control whose message fails still uses up the
  // turn.
  document->SetReportInvalid(false);
  document->HighlightElement(control);
  UniString message;
  RETURN_IF_ERROR(ComposeMessage(control, bits, &message));
  if (message.Length() == 0) return STATUS_ERROR;
  ShowControlMessage(control, message.CStr());
  return STATUS_OK;
}

void ShowControlMessage(MarkupNode* control, const uni_char* text) {
  // Built on the first call and kept for the life of the program; it serves whenever no display is
  // installed.
  static BubbleMessageDisplay bubbles;
  (g_message_display != nullptr ? g_message_display : &bubbles)->ShowMessage(control, text);
}

// Only the pointer is kept, so the display must outlive its installation. Null brings the bubbles
// back.
void ControlMessageDisplay::Install(ControlMessageDisplay* display) { g_message_display = display; }
ControlMessageDisplay* ControlMessageDisplay::Installed() { return g_message_display; }

Status GetCustomValidityMessage(const MarkupNode* control, UniString* out) {
  const uni_char* custom = reinterpret_cast<const uni_char*>(
      control->GetAttribute(ATTR_FORM_PRIVATE_CUSTOM_VALIDITY, ATTR_STRING, 0, ATTR_GROUP_FORM_STATE, true));
  // STATUS_ERROR means that no custom message is set, and out is left as it was. Otherwise the
  // message is appended to what out already holds.
  if (custom == nullptr || !*custom) return STATUS_ERROR;
  return out->Append(custom);
}

Status SetCustomValidityMessage(MarkupNode* control, const uni_char* text) {
  // An empty message removes the attribute, which is how a script makes the control valid again.
  if (text == nullptr || !*text) {
    (void)control->RemoveAttribute(ATTR_FORM_PRIVATE_CUSTOM_VALIDITY, ATTR_GROUP_FORM_STATE, true);
    return STATUS_OK;
  }
  const size_t length = std::char_traits<uni_char>::length(text);
  // The attribute needs a copy that outlives the caller's text; one extra unit holds the
  // terminator.
  auto* copy = static_cast<uni_char*>(CoreAlloc((length + 1) * sizeof(uni_char)));
  if (copy == nullptr) return STATUS_NO_MEMORY;
  std::memcpy(copy, text, (length + 1) * sizeof(uni_char));
  if (control->SetAttribute(ATTR_FORM_PRIVATE_CUSTOM_VALIDITY, ATTR_STRING, reinterpret_cast<uintptr_t>(copy), true,
                            ATTR_GROUP_FORM_STATE, true, false, false, false, false) < 0) {
    // The element takes over the copy only when SetAttribute succeeds, so on failure it is still
    // ours to free.
    CoreFree(copy);
    return STATUS_NO_MEMORY;
  }
  return STATUS_OK;
}

Status BroadcastFormInput(FormValidationDocument* document, MarkupNode* form) {
  return BroadcastFormEvent(document, form, FORM_EVENT_FORMINPUT);
}

Status BroadcastFormChange(FormValidationDocument* document, MarkupNode* form) {
  return BroadcastFormEvent(document, form, FORM_EVENT_FORMCHANGE);
}

// Takes a control and finds its form, where BroadcastFormInput takes the form itself. A control
// without an owner form does nothing.
Status FireFormInput(FormValidationDocument* document, MarkupNode* element) {
  return FireFormEvent(document, element, false);
}

Status FireFormChange(FormValidationDocument* document, MarkupNode* element) {
  return FireFormEvent(document, element, true);
}

// Resets every control that has a value, then broadcasts one change event, so handlers see the
// form fully reset. A failure stops at that control: the later ones keep their values and no event
// is sent.
Status ResetForm(FormValidationDocument* document, MarkupNode* form) {
  FormControlIterator walk;
  walk.SetIncludeOutputs(true);
  walk.Init(document, form);
  const DocumentContext context = document->GetDocumentContext();
  for (MarkupNode* control = walk.Next(); control != nullptr; control = walk.Next()) {
    FieldValue* value = FieldValue::Of(control);
    if (value == nullptr) continue;
    if (IsHtml(control, HTML_ELEMENT_OUTPUT)) {
      // An output resets through its own method, which needs the document context that
      // ResetToDefault does not take.
      RETURN_IF_ERROR(static_cast<OutputFieldValue*>(value)->Reset(control, context));
    } else {
      RETURN_IF_ERROR(value->ResetToDefault(control));
    }
  }
  return BroadcastFormChange(document, form);
}
