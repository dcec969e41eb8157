/*
 * Turns a finite time value into the English texts that script sees from the Date string methods.
 * Each formatter has FieldsOf break the value into calendar fields, prints them into a buffer on
 * its stack and lets Finish make the engine string or raise. The three locale forms first offer
 * the same fields and buffer to the platform's hook through FromHook, and print their own form
 * only when it declines. The hook is the one piece of shared state; OfForm merely selects a
 * formatter.
 */
#include "core/script/library/script_date_text.h"

#include <cmath>
#include <cstdint>

#include "core/base/format/format_text.h"
#include "core/base/status/raise.h"
#include "core/base/time/calendar.h"
#include "core/base/time/parsed_date.h"
#include "core/script/interpreter/script_values.h"
#include "core/script/script_date.h"
#include "core/script/script_number.h"
#include "core/script/script_string.h"

namespace {

// Full names, indexed with Sunday as 0. The short forms are cut out by "%.3s" in the formats, so
// "Wednesday" prints as "Wed" and no second table is needed.
constexpr const uni_char* WEEKDAY_NAMES[7] = {u"Sunday",   u"Monday", u"Tuesday", u"Wednesday",
                                              u"Thursday", u"Friday", u"Saturday"};
constexpr const uni_char* MONTH_NAMES[12] = {u"January", u"February", u"March",     u"April",   u"May",      u"June",
                                             u"July",    u"August",   u"September", u"October", u"November", u"December"};

// One pointer for the whole process, not one for each set of engine globals.
DateLocaleHook locale_hook = nullptr;

// What a format needs: the numbers, which are also what the hook is given, with the printed offset
// and the two names. The names point into the static tables, so nothing has to be freed.
struct Fields {
  DateFields date;
  int32_t offset;
  const uni_char* weekday;
  const uni_char* month;
};

// The calendar is the core's exact one: the local time of a value near the
// end of the time range lies past that range, where the day and month
// functions of time values answer NaN.
Fields FieldsOf(double time, bool local) noexcept {
  double at = local ? LocalTime(time) : time;
  ParsedDate calendar;
  // Zeroed first, so if SecondsToCalendar refuses the value the fields are still defined and read
  // as 0.
  Fields f{};
  // Rounds down, not towards zero, which matters before 1970: -1 ms becomes second -1, the last
  // second of 31 December 1969, where truncation would give second 0 and the wrong day.
  if (SecondsToCalendar(static_cast<int64_t>(std::floor(at / 1000)), &calendar)) {
    f.date.year = calendar.years_since_1900 + 1900;
    f.date.month = calendar.month;
    f.date.weekday = calendar.weekday;
    f.date.day = calendar.day_of_month;
    f.date.hours = calendar.hours;
    f.date.minutes = calendar.minutes;
    f.date.seconds = calendar.seconds;
  }
  // None of the built-in forms prints milliseconds; they are filled in for the hook.
  f.date.milliseconds = static_cast<int32_t>(ScriptMsFromTime(at));
  // In the UTC case both arguments are equal and the offset is 0.
  f.offset = DateText::PrintedOffset(time, at);
  // The range check keeps the table index valid whatever the calendar answered.
  f.weekday = WEEKDAY_NAMES[f.date.weekday >= 0 && f.date.weekday < 7 ? f.date.weekday : 0];
  f.month = MONTH_NAMES[f.date.month >= 0 && f.date.month < 12 ? f.date.month : 0];
  return f;
}

// A negative count is the formatter's failure and is raised as lack of memory; otherwise the count
// is the text length, used without looking for a terminator.
StringCell* Finish(ScriptEngineGlobals& g, const uni_char* buffer, int written) {
  if (written < 0) RaiseFailure(Status(STATUS_NO_MEMORY));
  return MakeString(g, std::u16string_view(buffer, static_cast<size_t>(written)));
}

// The hook's text, or null when it declines.
StringCell* FromHook(ScriptEngineGlobals& g, DateLocaleKind kind, const Fields& f, uni_char* buffer) {
  if (locale_hook == nullptr) return nullptr;
  // A hook that reports success without writing anything then yields an empty text and not
  // leftover stack contents.
  buffer[0] = 0;
  int answer = locale_hook(kind, buffer, DateText::BUFFER_SIZE, f.date);
  // Tested ahead of the general negative case, which would otherwise turn running out of memory
  // into a silent fallback.
  if (answer == -2) RaiseFailure(Status(STATUS_NO_MEMORY));
  if (answer < 0) return nullptr;
  // The hook's terminator is trusted no further than the buffer.
  buffer[DateText::BUFFER_SIZE - 1] = 0;
  // The length comes from the terminator; the hook's answer only says whether there is a text.
  return MakeString(g, std::u16string_view(buffer));
}

}  // namespace

int32_t DateText::PrintedOffset(double time, double local) noexcept {
  int32_t minutes = ScriptToInt32((local - time) * (1.0 / 60000.0));
  // Integer division truncates towards zero, so western offsets work too: -210 minutes gives -210
  // + (-3) * 40 = -330, printed as -0330.
  return minutes + (minutes / 60) * 40;
}

void DateText::SetLocaleHook(DateLocaleHook hook) noexcept { locale_hook = hook; }

// For time 0 in a zone one hour east this gives "Thu, 01 Jan 1970 01:00:00 GMT+0100".
StringCell* DateText::ToString(ScriptEngineGlobals& g, double time) {
  Fields f = FieldsOf(time, true);
  uni_char buffer[BUFFER_SIZE];
  return Finish(g, buffer,
                FormatUniString(buffer, BUFFER_SIZE, u"%.3s, %02d %.3s %04d %02d:%02d:%02d GMT%+05d", f.weekday,
                                f.date.day, f.month, f.date.year, f.date.hours, f.date.minutes, f.date.seconds,
                                f.offset));
}

StringCell* DateText::ToUtcString(ScriptEngineGlobals& g, double time) {
  Fields f = FieldsOf(time, false);
  uni_char buffer[BUFFER_SIZE];
  return Finish(g, buffer,
                FormatUniString(buffer, BUFFER_SIZE, u"%.3s, %02d %.3s %04d %02d:%02d:%02d GMT", f.weekday, f.date.day,
                                f.month, f.date.year, f.date.hours, f.date.minutes, f.date.seconds));
}

StringCell* DateText::ToDateString(ScriptEngineGlobals& g, double time) {
  Fields f = FieldsOf(time, true);
  uni_char buffer[BUFFER_SIZE];
  return Finish(g, buffer,
                FormatUniString(buffer, BUFFER_SIZE, u"%.3s, %02d %.3s %04d", f.weekday, f.date.day, f.month,
                                f.date.year));
}

StringCell* DateText::ToTimeString(ScriptEngineGlobals& g, double time) {
  Fields f = FieldsOf(time, true);
  uni_char buffer[BUFFER_SIZE];
  return Finish(g, buffer,
                FormatUniString(buffer, BUFFER_SIZE, u"%02d:%02d:%02d GMT%+05d", f.date.hours, f.date.minutes,
                                f.date.seconds, f.offset));
}

StringCell* DateText::ToLocaleString(ScriptEngineGlobals& g, double time) {
  Fields f = FieldsOf(time, true);
  uni_char buffer[BUFFER_SIZE];
  // When the hook declines, the same buffer is reused for the built-in form.
  if (StringCell* text = FromHook(g, DATE_LOCALE_DATE_AND_TIME, f, buffer)) return text;
  return Finish(g, buffer,
                FormatUniString(buffer, BUFFER_SIZE, u"%s %s %02d, %02d:%02d:%02d GMT%+05d %04d", f.weekday, f.month,
                                f.date.day, f.date.hours, f.date.minutes, f.date.seconds, f.offset, f.date.year));
}

// In the fallback "%3s" is a least width, not a cut as "%.3s" is, so the names appear in full:
// "Thursday January 01, 1970".
StringCell* DateText::ToLocaleDateString(ScriptEngineGlobals& g, double time) {
  Fields f = FieldsOf(time, true);
  uni_char buffer[BUFFER_SIZE];
  if (StringCell* text = FromHook(g, DATE_LOCALE_DATE, f, buffer)) return text;
  return Finish(g, buffer,
                FormatUniString(buffer, BUFFER_SIZE, u"%3s %3s %02d, %04d", f.weekday, f.month, f.date.day,
                                f.date.year));
}

StringCell* DateText::ToLocaleTimeString(ScriptEngineGlobals& g, double time) {
  Fields f = FieldsOf(time, true);
  uni_char buffer[BUFFER_SIZE];
  if (StringCell* text = FromHook(g, DATE_LOCALE_TIME, f, buffer)) return text;
  return Finish(g, buffer,
                FormatUniString(buffer, BUFFER_SIZE, u"%02d:%02d:%02d GMT%+05d", f.date.hours, f.date.minutes,
                                f.date.seconds, f.offset));
}

StringCell* DateText::OfForm(ScriptEngineGlobals& g, DateTextForm form, double time) {
  switch (form) {
    case DATE_TEXT_FULL: return ToString(g, time);
    case DATE_TEXT_UTC: return ToUtcString(g, time);
    case DATE_TEXT_DATE: return ToDateString(g, time);
    case DATE_TEXT_TIME: return ToTimeString(g, time);
    case DATE_TEXT_LOCALE: return ToLocaleString(g, time);
    case DATE_TEXT_LOCALE_DATE: return ToLocaleDateString(g, time);
    case DATE_TEXT_LOCALE_TIME: return ToLocaleTimeString(g, time);
  }
  // Reached only by a value outside the enumerators, which gets the full form.
  return ToString(g, time);
}
