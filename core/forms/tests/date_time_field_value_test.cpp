/*
 * Checks how date and time inputs parse their text, convert it to and from numbers, step, reset
 * and compute their limits. Most tests walk a table: each case builds an input with its
 * attributes, makes the field value for it and compares status and text. The widget test instead
 * runs one value through a sequence in which each step builds on the text left by the one before.
 * Numbers are milliseconds, except for months, which are counted from January 1970.
 */
#include "core/forms/date_time_field_value.h"

#include <gtest/gtest.h>

#include <string>

#include "core/forms/form_input_type.h"
#include "core/forms/tests/forms_fixture.h"

namespace forms_test {
namespace {

class DateTimeFieldValueTest : public FormsFixture {
 protected:
  MarkupNode* Input(int32_t type, const std::map<int32_t, std::u16string>& attributes = {}) {
    return Element(HTML_ELEMENT_INPUT, type, attributes);
  }
  // Checking the kind here is what makes the unchecked cast in AsDateTime valid; values for that
  // cast should come from this method.
  Own<FieldValue> Make(MarkupNode* element) {
    Own<FieldValue> value;
    EXPECT_EQ(FieldValue::CreateForElement(element, nullptr, &value), STATUS_OK);
    EXPECT_EQ(value->GetKind(), FieldValue::KIND_DATE_TIME);
    return value;
  }
  static DateTimeFieldValue* AsDateTime(FieldValue* value) { return static_cast<DateTimeFieldValue*>(value); }
  std::u16string Text(FieldValue* value, MarkupNode* element) {
    UniString text;
    EXPECT_EQ(value->GetText(element, &text), STATUS_OK);
    return text.CStr();
  }
};

TEST_F(DateTimeFieldValueTest, ValuesByTypeWithTheirNumbers) {
  struct Case {
    int32_t type;
    const char16_t *attribute, *text, *type_name;
    // For 2009-06 it is (2009 - 1970) * 12 + 5 = 473, and for 08:30 it is 8.5 hours or 30600000
    // milliseconds after midnight.
    double number;
  };
  // The last two dates do not exist: 2005 has 52 weeks, and 2009 is not a leap year. Such a value
  // leaves the control empty.
  const Case cases[] = {
      {FORM_INPUT_WEEK, u"2009-W01", u"2009-W01", u"week", 1230508800000.0},  // the Monday, 2008-12-29
      {FORM_INPUT_MONTH, u"2009-06", u"2009-06", u"month", 473},
      {FORM_INPUT_DATE, u"2009-06-15", u"2009-06-15", u"date", 1245024000000.0},
      {FORM_INPUT_TIME, u"08:30", u"08:30", u"time", 30600000},
      {FORM_INPUT_TIME, u"12:34:56.789", u"12:34:56.789", u"time", 45296789},
      {FORM_INPUT_DATETIME, u"2009-06-15T08:30Z", u"2009-06-15T08:30Z", u"datetime", 1245054600000.0},
      {FORM_INPUT_DATETIME_LOCAL, u"2009-06-15T08:30", u"2009-06-15T08:30", u"datetime-local", 1245054600000.0},
      // Each refuses the other's forms and starts empty.
      {FORM_INPUT_DATETIME_LOCAL, u"2009-06-15T08:30Z", u"", u"datetime-local", 0},
      {FORM_INPUT_DATETIME, u"2009-06-15T08:30", u"", u"datetime", 0},
      {FORM_INPUT_WEEK, u"2005-W53", u"", u"week", 0},
      {FORM_INPUT_DATE, u"2009-02-29", u"", u"date", 0},
  };
  for (const Case& c : cases) {
    MarkupNode* input = Input(c.type, {{HTML_ATTRIBUTE_VALUE, c.attribute}});
    Own<FieldValue> value = Make(input);
    DateTimeFieldValue* date_time = AsDateTime(value.get());
    EXPECT_EQ(Text(value.get(), input), std::u16string(c.text));
    EXPECT_EQ(std::u16string(value->GetTypeName()), c.type_name);
    // An empty control has no number, so the 0 in the refused rows is not compared.
    if (date_time->HasValue()) {
      EXPECT_EQ(DateTimeFieldValue::ValueToNumber(date_time->GetDateTimeKind(), date_time->GetValue()), c.number)
          << std::u16string_view(c.attribute).size();
    }
  }
}

TEST_F(DateTimeFieldValueTest, NumbersBackToValues) {
  struct Case {
    int32_t type;
    double number;
    Status status;
    const char16_t* text;
  };
  // Months round down: 473.9 gives 473, June 2009. A time past midnight wraps, so one day and one
  // minute gives 00:01. The date limits are tested at their edges: the first millisecond of year 0
  // is accepted, the one before it is not, and neither is the first of year 10000.
  const Case cases[] = {
      {FORM_INPUT_MONTH, -1, STATUS_OK, u"1969-12"},
      {FORM_INPUT_MONTH, 473.9, STATUS_OK, u"2009-06"},
      // Milliseconds are kept, not cut to hundredths.
      {FORM_INPUT_DATETIME, -1, STATUS_OK, u"1969-12-31T23:59:59.999Z"},
      {FORM_INPUT_DATETIME_LOCAL, 1245054600000.0, STATUS_OK, u"2009-06-15T08:30"},
      {FORM_INPUT_TIME, 30600500, STATUS_OK, u"08:30:00.50"},
      {FORM_INPUT_TIME, 86400000 + 60000, STATUS_OK, u"00:01"},
      {FORM_INPUT_DATE, -62167219200000.0, STATUS_OK, u"0000-01-01"},
      {FORM_INPUT_WEEK, 1230508800000.0, STATUS_OK, u"2009-W01"},
      // No year of four digits: refused.
      {FORM_INPUT_DATE, -62167219200001.0, STATUS_OUT_OF_RANGE, u""},
      {FORM_INPUT_DATE, 253402300800000.0, STATUS_OUT_OF_RANGE, u""},
      {FORM_INPUT_MONTH, (10000.0 - 1970) * 12, STATUS_OUT_OF_RANGE, u""},
      {FORM_INPUT_DATETIME, 1e300, STATUS_OUT_OF_RANGE, u""},
  };
  for (const Case& c : cases) {
    MarkupNode* input = Input(c.type);
    Own<FieldValue> value = Make(input);
    // The input starts without a value, so a refused number must leave the text empty.
    EXPECT_EQ(AsDateTime(value.get())->SetValueFromNumber(input, c.number), c.status) << c.number;
    EXPECT_EQ(Text(value.get(), input), std::u16string(c.text)) << c.number;
  }
}

TEST_F(DateTimeFieldValueTest, StrictSteps) {
  struct Case {
    int32_t type;
    const char16_t *value, *min, *step;
    int32_t count;
    Status status;
    const char16_t* after;
  };
  // One minute after 23:59 is 86400000, just past the last millisecond of the day. Weeks begin on
  // Monday while 1970-01-01 was a Thursday, so 2009-W01 lies four days off the default grid until
  // min becomes its base. 2009-12-31 is day 14609 = 7 * 2087, on the grid of step 7, and one step
  // back gives 2009-12-24.
  const Case cases[] = {
      {FORM_INPUT_TIME, u"08:30", nullptr, nullptr, 1, STATUS_OK, u"08:31"},
      {FORM_INPUT_TIME, u"08:30", nullptr, u"0.5", 1, STATUS_OK, u"08:30:00.50"},
      {FORM_INPUT_TIME, u"23:59", nullptr, nullptr, 1, STATUS_OUT_OF_RANGE, u"23:59"},
      // The grid of a week starts on a Thursday unless min moves it.
      {FORM_INPUT_WEEK, u"2009-W01", nullptr, nullptr, 1, STATUS_OUT_OF_RANGE, u"2009-W01"},
      {FORM_INPUT_WEEK, u"2009-W01", u"2009-W01", nullptr, 1, STATUS_OK, u"2009-W02"},
      {FORM_INPUT_WEEK, u"2009-W52", u"2009-W01", nullptr, 1, STATUS_OK, u"2009-W53"},
      {FORM_INPUT_DATE, u"2009-12-31", nullptr, u"1.5", 1, STATUS_OK, u"2010-01-01"},
      {FORM_INPUT_DATE, u"2009-12-31", nullptr, u"any", 1, STATUS_NO_STEP, u"2009-12-31"},
      {FORM_INPUT_DATE, u"2009-12-31", nullptr, u"7", -1, STATUS_OK, u"2009-12-24"},
      {FORM_INPUT_MONTH, u"2009-12", nullptr, nullptr, 1, STATUS_OK, u"2010-01"},
      {FORM_INPUT_DATETIME, u"2009-06-15T23:59Z", nullptr, nullptr, 2, STATUS_OK, u"2009-06-16T00:01Z"},
      {FORM_INPUT_DATE, u"", nullptr, nullptr, 1, STATUS_NO_STEP, u""},
  };
  for (const Case& c : cases) {
    std::map<int32_t, std::u16string> attributes{{HTML_ATTRIBUTE_VALUE, c.value}};
    // Null leaves the attribute off altogether, so the default base or step applies.
    if (c.min != nullptr) attributes[HTML_ATTRIBUTE_MIN] = c.min;
    if (c.step != nullptr) attributes[HTML_ATTRIBUTE_STEP] = c.step;
    MarkupNode* input = Input(c.type, attributes);
    Own<FieldValue> value = Make(input);
    EXPECT_EQ(value->Step(input, c.count), c.status) << std::u16string_view(c.value).size();
    // Where a step fails, the last column repeats the value, which checks that a failed step
    // changes nothing.
    EXPECT_EQ(Text(value.get(), input), std::u16string(c.after));
  }
}

TEST_F(DateTimeFieldValueTest, WidgetHoldsTheTextWhileBound) {
  MarkupNode* input = Input(FORM_INPUT_DATE, {{HTML_ATTRIBUTE_VALUE, u"2009-06-15"}});
  Own<FieldValue> value = Make(input);
  RecordingBinding* widget = Bind(input);
  ASSERT_TRUE(value->PushToWidget(widget));
  EXPECT_EQ(widget->text, u"2009-06-15");
  // The new date exists only in the widget. The step must start from it and write its result back
  // there, giving 2010-02-01.
  widget->text = u"2010-01-31";
  ASSERT_EQ(value->Step(input, 1), STATUS_OK);
  EXPECT_EQ(widget->text, u"2010-02-01");
  widget->text = u"not a date";
  // Text that does not parse gives no number to step from.
  EXPECT_EQ(value->Step(input, 1), STATUS_NO_STEP);
  widget->text = u"2011-03-04";
  Own<FieldValue> copy = value->CloneForElement(input);
  ASSERT_NE(copy, nullptr);
  // Passing no element keeps the input's widget out of the reading, so the text must come from the
  // copy. It is the date typed last, not the 2010-02-01 of the earlier step.
  EXPECT_EQ(Text(copy.get(), nullptr), u"2011-03-04");
  value->PullFromWidget(widget);
  EXPECT_EQ(Text(value.get(), input), u"2011-03-04");
  // An invalid default empties the control on reset; a valid one returns.
  ASSERT_EQ(value->SetText(input, u"bad"), STATUS_ERROR);
  ASSERT_EQ(value->ResetToDefault(input), STATUS_OK);
  EXPECT_EQ(Text(value.get(), input), u"2009-06-15");
  // The default carries a zone, which datetime-local refuses. Valid text is set first, so that the
  // empty result can only come from the reset.
  MarkupNode* local = Input(FORM_INPUT_DATETIME_LOCAL, {{HTML_ATTRIBUTE_VALUE, u"2009-06-15T08:30Z"}});
  Own<FieldValue> local_value = Make(local);
  ASSERT_EQ(local_value->SetText(local, u"2009-06-15T08:30"), STATUS_OK);
  ASSERT_EQ(local_value->ResetToDefault(local), STATUS_OK);
  EXPECT_EQ(Text(local_value.get(), local), u"");
}

TEST_F(DateTimeFieldValueTest, Limits) {
  using K = DateTimeFieldValue;
  // With no attributes a time still has limits: the whole day, 0 to 24 * 3600000 - 1, in steps of
  // one minute.
  NumberLimits limits = K::ComputeLimits(K::DATE_TIME_KIND_TIME, nullptr, nullptr, nullptr);
  EXPECT_EQ(limits.minimum, 0);
  EXPECT_EQ(limits.maximum, 86399999);
  EXPECT_EQ(limits.step, 60000);
  // A date's step counts days, so "2" becomes two days in milliseconds, and a valid min is also
  // the base of the grid.
  limits = K::ComputeLimits(K::DATE_TIME_KIND_DATE, u"2009-01-02", u"2009-12-31", u"2");
  EXPECT_EQ(limits.minimum, 1230854400000.0);
  EXPECT_EQ(limits.base, limits.minimum);
  EXPECT_EQ(limits.maximum, 1262217600000.0);
  EXPECT_EQ(limits.step, 2 * 86400000.0);
  // The unreadable min sets no limit, and the base then comes from max, 2009-06 or 473. A negative
  // step falls back to one month.
  limits = K::ComputeLimits(K::DATE_TIME_KIND_MONTH, u"bad", u"2009-06", u"-1");
  EXPECT_EQ(limits.minimum, FORM_NUMBER_NO_MINIMUM);
  EXPECT_EQ(limits.base, 473);
  EXPECT_EQ(limits.step, 1);
  limits = K::ComputeLimits(K::DATE_TIME_KIND_WEEK, nullptr, nullptr, u"2");
  EXPECT_EQ(limits.step, 2 * 604800000.0);
  limits = K::ComputeLimits(K::DATE_TIME_KIND_DATETIME, u"2009-06-15T08:30", nullptr, u"any");
  EXPECT_EQ(limits.minimum, FORM_NUMBER_NO_MINIMUM);  // needs its zone
  // "any" shows as a step of 0, so code that divides by the step has to test for it first.
  EXPECT_EQ(limits.step, 0);
}

}  // namespace
}  // namespace forms_test
