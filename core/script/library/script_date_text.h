// The texts of Date.prototype.toString and its siblings for a finite time
// value, formatted by the core's 16-bit printf. The locale forms ask the
// platform's hook first and fall back to the built-in English forms.
#pragma once

#include <cstdint>

#include "core/base/strings/uni_char.h"

struct ScriptEngineGlobals;
struct StringCell;

// The broken-down local time handed to the locale hook.
struct DateFields {
  int32_t year;
  int32_t month;    // 0 to 11
  int32_t weekday;  // 0 to 6, Sunday 0
  int32_t day;      // 1 to 31
  int32_t hours;
  int32_t minutes;
  int32_t seconds;
  int32_t milliseconds;
};

// Kinds of locale text.
enum DateLocaleKind : int { DATE_LOCALE_DATE = 0, DATE_LOCALE_TIME = 1, DATE_LOCALE_DATE_AND_TIME = 2 };

// Writes the text (terminated) into the buffer of `size` characters and
// answers 0 or more; -2 is out of memory; any other negative answer keeps
// the built-in form.
using DateLocaleHook = int (*)(int kind, uni_char* buffer, int size, const DateFields& fields);

// The order of the forms follows the instructions DateToString to
// DateToLocaleTimeString.
enum DateTextForm : int {
  DATE_TEXT_FULL = 0,
  DATE_TEXT_UTC = 1,
  DATE_TEXT_DATE = 2,
  DATE_TEXT_TIME = 3,
  DATE_TEXT_LOCALE = 4,
  DATE_TEXT_LOCALE_DATE = 5,
  DATE_TEXT_LOCALE_TIME = 6,
};

class DateText {
 public:
  static constexpr int BUFFER_SIZE = 128;

  // Each makes a new engine string; raises -2 when formatting or the hook
  // runs out of memory.
  static StringCell* ToString(ScriptEngineGlobals& globals, double time);
  static StringCell* ToUtcString(ScriptEngineGlobals& globals, double time);
  static StringCell* ToDateString(ScriptEngineGlobals& globals, double time);
  static StringCell* ToTimeString(ScriptEngineGlobals& globals, double time);
  static StringCell* ToLocaleString(ScriptEngineGlobals& globals, double time);
  static StringCell* ToLocaleDateString(ScriptEngineGlobals& globals, double time);
  static StringCell* ToLocaleTimeString(ScriptEngineGlobals& globals, double time);
  static StringCell* OfForm(ScriptEngineGlobals& globals, DateTextForm form, double time);

  // The local offset as "%+05d" prints it: minutes east of Greenwich e,
  // given as e + (e / 60) * 40, so that 90 minutes east reads +0130.
  static int32_t PrintedOffset(double time, double local) noexcept;

  // The platform's hook; null declines every kind. The port declines.
  static void SetLocaleHook(DateLocaleHook hook) noexcept;
};
