/*
 * Turns the text of date and time inputs into a DateTimeValue and back, and steps it. One value_
 * serves all six kinds, and a nonzero state_ says that it counts. While the value is in a widget,
 * text is read from and written to the widget instead, which is why stepping first pulls the
 * widget's text in. Numbers go out through ValueToText and SetText, so they land on whichever side
 * holds the value. Limits, steps and ValueToNumber must share one scale per kind: months for
 * month, milliseconds for the rest.
 */
#include "core/forms/date_time_field_value.h"

#include <cmath>
#include <new>

#include "core/base/time/calendar.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/forms/field_value_binding.h"
#include "core/forms/form_input_type.h"
#include "core/xml/xml_ns_registry.h"

namespace {

constexpr double MS_PER_WEEK = 604800000.0;
constexpr int32_t LAST_YEAR = 9999;

const uni_char* AttributeText(MarkupNode* element, int32_t code) {
  return reinterpret_cast<const uni_char*>(element->GetAttribute(code, ATTR_STRING, 0, XML_NS_INDEX_HTML, false));
}

DateTimeValue EmptyValue() {
  DateTimeValue value;
  value.Clear();
  return value;
}

// The number of a limit text of the kind, or false when it is no value.
bool LimitNumber(int32_t kind, const uni_char* text, double* out) {
  if (text == nullptr) return false;
  const std::u16string_view view(text);
  DateTimeValue value = EmptyValue();
  switch (kind) {
    case DateTimeFieldValue::DATE_TIME_KIND_TIME:
      if (!TimeValue::Parse(view, &value.time)) return false;
      *out = value.time.ToSeconds() * 1000;
      return true;
    case DateTimeFieldValue::DATE_TIME_KIND_WEEK: {
      // A week stands for the start of its first day, the same point ParseByKind stores and
      // ValueToNumber measures.
      IsoWeek week;
      if (!IsoWeek::Parse(view, &week)) return false;
      *out = week.FirstDay().DaysSinceEpoch() * MS_PER_DAY;
      return true;
    }
    case DateTimeFieldValue::DATE_TIME_KIND_MONTH: {
      MonthValue month;
      if (!MonthValue::Parse(view, &month)) return false;
      *out = month.ToNumber();
      return true;
    }
    case DateTimeFieldValue::DATE_TIME_KIND_DATE:
      if (!DateValue::Parse(view, &value.date)) return false;
      *out = value.date.DaysSinceEpoch() * MS_PER_DAY;
      return true;
    default:
      if (!DateTimeValue::Parse(view, kind == DateTimeFieldValue::DATE_TIME_KIND_DATETIME, &value)) return false;
      *out = value.ToMilliseconds();
      return true;
  }
}

}  // namespace

Status DateTimeFieldValue::Create(MarkupNode* element, Own<DateTimeFieldValue>* out) {
  int32_t kind;
  switch (element->GetInputType()) {
    case FORM_INPUT_DATE:
      kind = DATE_TIME_KIND_DATE;
      break;
    case FORM_INPUT_WEEK:
      kind = DATE_TIME_KIND_WEEK;
      break;
    case FORM_INPUT_TIME:
      kind = DATE_TIME_KIND_TIME;
      break;
    case FORM_INPUT_MONTH:
      kind = DATE_TIME_KIND_MONTH;
      break;
    case FORM_INPUT_DATETIME:
      kind = DATE_TIME_KIND_DATETIME;
      break;
    // Any other input type is taken as datetime-local, so the caller must pass only date and time
    // inputs, as FieldValue::CreateForElement does.
    default:
      kind = DATE_TIME_KIND_DATETIME_LOCAL;
  }
  Own<DateTimeFieldValue> value(new (std::nothrow) DateTimeFieldValue(kind));
  if (value == nullptr) return STATUS_NO_MEMORY;
  value->value_ = EmptyValue();
  // A value attribute that is not the kind's form leaves the control empty.
  (void)value->SetValueFromText(element->GetValueText());
  *out = std::move(value);
  return STATUS_OK;
}

const uni_char* DateTimeFieldValue::TypeName(int32_t kind) {
  switch (kind) {
    case DATE_TIME_KIND_DATETIME:
      return u"datetime";
    case DATE_TIME_KIND_DATE:
      return u"date";
    case DATE_TIME_KIND_MONTH:
      return u"month";
    case DATE_TIME_KIND_TIME:
      return u"time";
    case DATE_TIME_KIND_DATETIME_LOCAL:
      return u"datetime-local";
    default:
      return u"week";
  }
}

// Parts the kind does not parse stay cleared, and out is written only after success, so a bad text
// leaves the caller's value alone.
bool DateTimeFieldValue::ParseByKind(int32_t kind, std::u16string_view text, DateTimeValue* out) {
  DateTimeValue value = EmptyValue();
  switch (kind) {
    case DATE_TIME_KIND_DATE:
      if (!DateValue::Parse(text, &value.date)) return false;
      break;
    case DATE_TIME_KIND_TIME:
      if (!TimeValue::Parse(text, &value.time)) return false;
      break;
    case DATE_TIME_KIND_WEEK: {
      IsoWeek week;
      if (!IsoWeek::Parse(text, &week)) return false;
      value.date = week.FirstDay();
      break;
    }
    case DATE_TIME_KIND_MONTH: {
      MonthValue month;
      if (!MonthValue::Parse(text, &month)) return false;
      // Months count from 0 in a DateValue, so January is 0; the day is left 0, as a month text
      // names none.
      value.date = DateValue{month.year, month.month, 0};
      break;
    }
    default:
      if (!DateTimeValue::Parse(text, kind == DATE_TIME_KIND_DATETIME, &value)) return false;
  }
  *out = value;
  return true;
}

Status DateTimeFieldValue::SetValueFromText(const uni_char* text) {
  // Only state_ is cleared; value_ keeps its old content, which HasValue then tells readers to
  // ignore.
  if (text == nullptr || text[0] == 0) {
    state_ = 0;
    return STATUS_OK;
  }
  DateTimeValue value;
  if (!ParseByKind(kind_, text, &value)) return STATUS_ERROR;
  value_ = value;
  state_ = 1;
  return STATUS_OK;
}

Status DateTimeFieldValue::ValueToText(int32_t kind, const DateTimeValue& value, UniString* out) {
  uni_char buffer[DateTimeValue::MAX_TEXT_LENGTH + 1];
  switch (kind) {
    case DATE_TIME_KIND_DATE:
      value.date.ToText(buffer);
      break;
    case DATE_TIME_KIND_WEEK:
      // The week is worked out from the date, so any day of it gives the same text.
      IsoWeekOfDate(value.date).ToText(buffer);
      break;
    case DATE_TIME_KIND_MONTH:
      value.date.Month().ToText(buffer);
      break;
    case DATE_TIME_KIND_TIME:
      value.time.ToText(buffer);
      break;
    default:
      value.ToText(buffer, kind == DATE_TIME_KIND_DATETIME);
  }
  return out->Set(buffer);
}

double DateTimeFieldValue::ValueToNumber(int32_t kind, const DateTimeValue& value) {
  // Dates and weeks drop the time part to measure whole days. A time is pinned to 1 January 1970,
  // which makes its number the milliseconds since midnight: 00:01 gives 60000.
  DateTimeValue moment = value;
  switch (kind) {
    case DATE_TIME_KIND_MONTH:
      return value.date.Month().ToNumber();
    case DATE_TIME_KIND_DATE:
    case DATE_TIME_KIND_WEEK:
      moment.time = TimeValue{};
      return moment.ToMilliseconds();
    case DATE_TIME_KIND_TIME:
      moment.date = DateValue{1970, 0, 1};
      return moment.ToMilliseconds();
    default:
      return moment.ToMilliseconds();
  }
}

NumberLimits DateTimeFieldValue::ComputeLimits(int32_t kind, const uni_char* min, const uni_char* max,
                                               const uni_char* step) {
  NumberLimits limits;
  // Scale turns a step attribute into the kind's unit. By default the attribute is in seconds, so
  // "90" becomes 90 * 1000 = 90000, while "2" on a week input becomes 2 * 604800000 = 1209600000.
  double scale = 1000;
  switch (kind) {
    case DATE_TIME_KIND_TIME:
      limits.minimum = 0;
      limits.maximum = 86399999;
      limits.step = 60000;
      break;
    case DATE_TIME_KIND_WEEK:
      limits.step = MS_PER_WEEK;
      scale = MS_PER_WEEK;
      break;
    case DATE_TIME_KIND_MONTH:
      limits.step = 1;
      scale = 1;
      break;
    case DATE_TIME_KIND_DATE:
      limits.step = MS_PER_DAY;
      scale = MS_PER_DAY;
      break;
    default:
      limits.step = 60000;
  }
  double number = 0;
  if (LimitNumber(kind, max, &number)) {
    limits.maximum = number;
    limits.base = number;
  }
  // The minimum comes second so that it wins as the step base when both limits parse; with only a
  // maximum, that is the base.
  if (LimitNumber(kind, min, &number)) {
    limits.minimum = number;
    limits.base = number;
  }
  // "any" is kept as step 0. A text that is not a number, is negative or, on a date, is not whole
  // leaves the kind's default, so "1.5" on a date keeps one day.
  if (step != nullptr) {
    if (std::u16string_view(step) == u"any") {
      limits.step = 0;
    } else if (ParseFormNumber(step, &number) && number >= 0 &&
               (kind != DATE_TIME_KIND_DATE || IsIntegralDouble(number))) {
      limits.step = number * scale;
    }
  }
  return limits;
}

Status DateTimeFieldValue::SetValueFromNumber(MarkupNode* element, double number) {
  // NaN and infinity are refused first, since converting them to integers below is undefined.
  if (!std::isfinite(number)) return STATUS_OUT_OF_RANGE;
  DateTimeValue value = EmptyValue();
  if (kind_ == DATE_TIME_KIND_MONTH) {
    const double months = std::trunc(number);
    // Floor, not truncation, keeps months before 1970 right: -1 gives year 1970 - 1 = 1969 and
    // month -1 + 12 = 11, December.
    const double year = 1970 + std::floor(months / 12);
    if (year < 0 || year > LAST_YEAR) return STATUS_OUT_OF_RANGE;
    value.date = DateValue{static_cast<int16_t>(year), static_cast<uint8_t>(months - 12 * std::floor(months / 12)), 0};
  } else {
    // Floor again, so that a moment before 1970 falls on the earlier day: -1 is day -1 with
    // 86399999 milliseconds of that day gone.
    const double days = std::floor(number / MS_PER_DAY);
    if (kind_ != DATE_TIME_KIND_TIME) {
      ParsedDate fields;
      // Dates beyond four year digits have no text form.
      if (std::fabs(days) > 4e6 || !SecondsToCalendar(static_cast<int64_t>(days) * SECONDS_PER_DAY, &fields)) {
        return STATUS_OUT_OF_RANGE;
      }
      const int32_t year = fields.years_since_1900 + 1900;
      if (year < 0 || year > LAST_YEAR) return STATUS_OUT_OF_RANGE;
      value.date = DateValue{static_cast<int16_t>(year), static_cast<uint8_t>(fields.month),
                             static_cast<uint8_t>(fields.day_of_month)};
    }
    if (kind_ == DATE_TIME_KIND_TIME || kind_ == DATE_TIME_KIND_DATETIME ||
        kind_ == DATE_TIME_KIND_DATETIME_LOCAL) {
      const double of_day = number - MS_PER_DAY * days;
      value.time.SetFromCount(static_cast<int64_t>(std::floor(of_day)), 1000);
    }
  }
  // The result takes the same route as a text set from outside, so a widget in charge is updated
  // instead of value_.
  UniString text;
  RETURN_IF_ERROR(ValueToText(kind_, value, &text));
  return SetText(element, text.CStr());
}

FieldValueBinding* DateTimeFieldValue::WidgetOf(MarkupNode* element) const {
  return IsInWidget() ? FieldValueBindingLookup::Find(element) : nullptr;
}

Own<FieldValue> DateTimeFieldValue::CloneForElement(MarkupNode* element) const {
  Own<DateTimeFieldValue> copy(new (std::nothrow) DateTimeFieldValue(kind_));
  if (copy == nullptr) return nullptr;
  copy->state_ = state_;
  copy->value_ = value_;
  // The widget's text replaces the copied value, except when it does not parse; then the copy
  // keeps what was held here.
  if (WidgetOf(element) != nullptr) {
    UniString text;
    if (ReadElementWidgetText(element, &text).IsError()) return nullptr;
    (void)copy->SetValueFromText(text.CStr());
  }
  return copy;
}

Status DateTimeFieldValue::GetText(MarkupNode* element, UniString* out) const {
  if (WidgetOf(element) != nullptr) return ReadElementWidgetText(element, out);
  return GetCurrentText(out);
}

Status DateTimeFieldValue::GetCurrentText(UniString* out) const noexcept {
  if (!HasValue()) return out->Set(u"");
  return ValueToText(kind_, value_, out);
}

Status DateTimeFieldValue::SetCurrentText(std::u16string_view text) noexcept {
  UniString copy;
  RETURN_IF_ERROR(copy.Set(text.data(), static_cast<int>(text.size())));
  return SetValueFromText(copy.CStr());
}

Status DateTimeFieldValue::SetText(MarkupNode* element, const uni_char* text) {
  if (FieldValueBinding* binding = WidgetOf(element)) return binding->SetText(text != nullptr ? text : u"");
  return SetValueFromText(text);
}

Status DateTimeFieldValue::ResetToDefault(MarkupNode* element) {
  SetFlags(FLAG_CHANGED | FLAG_CHANGED_BY_USER, false);
  const uni_char* initial = element != nullptr ? element->GetValueText() : nullptr;
  DateTimeValue parsed;
  // Text that does not parse becomes null, which clears the control; passed on as it is,
  // SetValueFromText would refuse it and keep the old value.
  if (initial != nullptr && !ParseByKind(kind_, initial, &parsed)) initial = nullptr;
  return SetText(element, initial);
}

bool DateTimeFieldValue::PushToWidget(FieldValueBinding* binding) {
  if (!SetInWidget()) return false;
  if (!HasValue()) return true;
  UniString text;
  // A text the widget cannot take stays here.
  if (GetCurrentText(&text).IsError() || binding->SetText(text.CStr()).IsError()) {
    ClearInWidget();
    return false;
  }
  return true;
}

void DateTimeFieldValue::PullFromWidget(FieldValueBinding* binding) {
  if (!IsInWidget()) return;
  // Cleared first, so an empty, unreadable or unparsable widget text leaves no value instead of
  // bringing back the one from before the push.
  state_ = 0;
  UniString text;
  if (ReadWidgetText(binding, &text).IsOk() && !text.IsEmpty()) (void)SetValueFromText(text.CStr());
  ClearInWidget();
}

Status DateTimeFieldValue::Step(MarkupNode* element, int32_t count) {
  if (WidgetOf(element) != nullptr) {
    UniString text;
    // An empty widget text passes this test but clears state_, so the HasValue check after it is
    // what stops the step.
    if (ReadElementWidgetText(element, &text).IsError() || SetValueFromText(text.CStr()).IsError()) {
      return STATUS_NO_STEP;
    }
  }
  if (!HasValue()) return STATUS_NO_STEP;
  const NumberLimits limits =
      ComputeLimits(kind_, AttributeText(element, HTML_ATTRIBUTE_MIN), AttributeText(element, HTML_ATTRIBUTE_MAX),
                    AttributeText(element, HTML_ATTRIBUTE_STEP));
  double result = 0;
  RETURN_IF_ERROR(StepNumber(ValueToNumber(kind_, value_), limits.minimum, limits.maximum, limits.base, limits.step,
                             count, false, false, &result));
  return SetValueFromNumber(element, result);
}
