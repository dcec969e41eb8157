// The value of the date, week, month, time, datetime and datetime-local
// inputs: one parsed date-time in the type's text form, and its number on
// the scale limits and steps work on (milliseconds, or months).
#pragma once

#include <cstdint>

#include "core/forms/field_value.h"
#include "core/widgets/values/form_number.h"
#include "core/widgets/values/time_value.h"

class DateTimeFieldValue : public FieldValue {
 public:
  enum DateTimeKind : int32_t {
    DATE_TIME_KIND_DATETIME = 0,
    DATE_TIME_KIND_DATE = 1,
    DATE_TIME_KIND_WEEK = 2,
    DATE_TIME_KIND_MONTH = 3,
    DATE_TIME_KIND_TIME = 4,
    DATE_TIME_KIND_DATETIME_LOCAL = 5,
  };

  [[nodiscard]] static Status Create(MarkupNode* element, Own<DateTimeFieldValue>* out);
  static const uni_char* TypeName(int32_t kind);
  // The text form of the kind; STATUS_NO_MEMORY.
  [[nodiscard]] static Status ValueToText(int32_t kind, const DateTimeValue& value, UniString* out);
  static double ValueToNumber(int32_t kind, const DateTimeValue& value);
  // Limits, base and step from the attribute texts (null when absent).
  static NumberLimits ComputeLimits(int32_t kind, const uni_char* min, const uni_char* max, const uni_char* step);

  // Null or empty: no value. STATUS_ERROR, keeping the value, for a text
  // that is not the kind's form.
  [[nodiscard]] Status SetValueFromText(const uni_char* text);
  // STATUS_OUT_OF_RANGE for a number beyond the years 0 to 9999.
  [[nodiscard]] Status SetValueFromNumber(MarkupNode* element, double number);
  int32_t GetDateTimeKind() const { return kind_; }
  bool HasValue() const { return state_ != 0; }
  const DateTimeValue& GetValue() const { return value_; }

  const uni_char* GetTypeName() const override { return TypeName(kind_); }
  Own<FieldValue> CloneForElement(MarkupNode* element) const override;
  Status GetText(MarkupNode* element, UniString* out) const override;
  Status SetText(MarkupNode* element, const uni_char* text) override;
  Status ResetToDefault(MarkupNode* element) override;
  bool PushToWidget(FieldValueBinding* binding) override;
  void PullFromWidget(FieldValueBinding* binding) override;
  Status Step(MarkupNode* element, int32_t count) override;

  Status GetCurrentText(UniString* out) const noexcept override;
  Status SetCurrentText(std::u16string_view text) noexcept override;

 private:
  explicit DateTimeFieldValue(int32_t kind) : FieldValue(KIND_DATE_TIME), kind_(kind) {}
  FieldValueBinding* WidgetOf(MarkupNode* element) const;
  // The text parsed as the kind's form, into out.
  static bool ParseByKind(int32_t kind, std::u16string_view text, DateTimeValue* out);

  int32_t kind_;
  DateTimeValue value_;
};
