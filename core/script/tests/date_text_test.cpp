// Date texts through the library (date.js, its text instructions, the
// formatting routines): the fields against node's getters in UTC and an
// hour east, the printed offsets, the locale hook and the NaN time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/script/library/script_date_text.h"
#include "core/script/tests/library_test_support.h"

namespace {

using library_testing::LibraryShell;
using library_testing::Row;
using library_testing::RunRows;
using library_testing::ZoneClock;

// Time values: the epoch and negative zero, before 1970, years below 1000
// and past 9999, a leap day, the ends of the time range, one before the
// year 0.
const char* const kTimes[] = {"0",
                              "-0",
                              "-1",
                              "951782400000",
                              "-2208988800001",
                              "-30610310400000",
                              "-62198755200000",
                              "-62198755200001",
                              "253402300799999",
                              "253402300800000",
                              "8.64e15",
                              "-8.64e15",
                              "1142424000123",
                              "1e12 + 59999"};

// Joined with '|' into one line, so that the eight texts of one time compare as a whole with the
// one line kNodeForms prints for it. The order here and in the list kNodeForms logs must stay the
// same.
const char* const kTexts =
    "[d.toString(), d.toUTCString(), d.toGMTString(), d.toDateString(), d.toTimeString(), d.toLocaleString(),"
    " d.toLocaleDateString(), d.toLocaleTimeString()].join('|')";

// Pastes the time in as source text, so a row may be an expression: "1e12 + 59999" is added up by
// the script itself, and "NaN" names the global. The array's join is the program's last value,
// which is what Evaluate gives back.
std::string Script(const char* time) { return std::string("var d = new Date(") + time + "); " + kTexts; }

// The peer's getters laid out in the texts' forms (C's "%04d" pads a
// negative year to four characters with its sign).
constexpr const char* kNodeForms = R"(
const fs = require("fs");
const two = (n) => String(n).padStart(2, "0");
const four = (n) => (n < 0 ? "-" + String(-n).padStart(3, "0") : String(n).padStart(4, "0"));
const days = ["Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"];
const months = ["January", "February", "March", "April", "May", "June", "July", "August", "September",
                "October", "November", "December"];
for (const line of fs.readFileSync(process.argv[2], "utf8").split("\n")) {
  if (line === "") continue;
  const d = new Date(eval(line));
  const e = -d.getTimezoneOffset();
  const p = e + Math.trunc(e / 60) * 40;
  const zone = "GMT" + (p < 0 ? "-" : "+") + String(Math.abs(p)).padStart(4, "0");
  const time = two(d.getHours()) + ":" + two(d.getMinutes()) + ":" + two(d.getSeconds());
  const wd = days[d.getDay()], mo = months[d.getMonth()];
  const date = wd.slice(0, 3) + ", " + two(d.getDate()) + " " + mo.slice(0, 3) + " " + four(d.getFullYear());
  const utc = days[d.getUTCDay()].slice(0, 3) + ", " + two(d.getUTCDate()) + " " +
      months[d.getUTCMonth()].slice(0, 3) + " " + four(d.getUTCFullYear()) + " " + two(d.getUTCHours()) + ":" +
      two(d.getUTCMinutes()) + ":" + two(d.getUTCSeconds()) + " GMT";
  console.log([date + " " + time + " " + zone, utc, utc, date, time + " " + zone,
               wd + " " + mo + " " + two(d.getDate()) + ", " + time + " " + zone + " " + four(d.getFullYear()),
               wd + " " + mo + " " + two(d.getDate()) + ", " + four(d.getFullYear()), time + " " + zone].join("|"));
}
)";

// Runs node once over all the times and then compares line i with our texts of time i, each from a
// fresh shell. bias_seconds counts west of UTC and must name the same zone as the TZ in
// node_command, or every local field differs.
void ExpectNodeFields(const char* node_command, int32_t bias_seconds) {
  std::vector<std::string> input(std::begin(kTimes), std::end(kTimes));
  PeerRun node = RunPeer(node_command, kNodeForms, input);
  ASSERT_TRUE(node.ok) << (node.lines.empty() ? "" : node.lines[0]);
  // Stops here on a short answer, since the loop below indexes node.lines by the input's position.
  ASSERT_EQ(node.lines.size(), input.size());
  ZoneClock clock(bias_seconds);
  for (size_t i = 0; i < input.size(); ++i) {
    LibraryShell shell;
    ASSERT_TRUE(shell.ready);
    EXPECT_EQ(shell.Evaluate(Script(kTimes[i]), 1000000, false), node.lines[i]) << kTimes[i];
  }
}

TEST(DateTextTest, TextsHoldTheFieldsNodeGivesInUtcAndAnHourEast) {
  ExpectNodeFields("TZ=UTC node", 0);
  // The zone names of the Etc area have their sign turned round: Etc/GMT-1 lies an hour east of
  // UTC, which is -3600 seconds west.
  ExpectNodeFields("TZ=Etc/GMT-1 node", -3600);
}

// node's own text of a UTC time is the same form for years 0 to 9999.
TEST(DateTextTest, UtcTextIsNodesOwn) {
  // The values sit on edges: the last millisecond of 29 February 2000, 31 December of the year
  // 999, whose year needs its leading zero, and the last millisecond of 9999.
  const std::vector<std::string> input = {
      "new Date(0).toUTCString() + '|' + new Date(-1).toGMTString() + '|' + new Date(951868799999).toUTCString()",
      "new Date(-30610310400000).toUTCString() + '|' + new Date(253402300799999).toUTCString()",
  };
  library_testing::ExpectNodeAgrees("TZ=UTC node", 0, input);
}

// The bias is west of UTC while the printed offset is east, so the sign flips: 1800 moves midnight
// back to 23:30 and prints -0030, and -49500 is 13 hours 45 minutes ahead and prints +1345. The
// odd half and three quarter hours show that minutes are printed as minutes and not as a fraction
// of an hour.
TEST(DateTextTest, OffsetsPrintAsHoursAndMinutes) {
  struct Case {
    int32_t bias_seconds;  // west of UTC
    const char* time_text;
  };
  const Case cases[] = {
      {0, "00:00:00 GMT+0000"},       {-3600, "01:00:00 GMT+0100"},   {1800, "23:30:00 GMT-0030"},
      {-5400, "01:30:00 GMT+0130"},   {19800, "18:30:00 GMT-0530"},   {-49500, "13:45:00 GMT+1345"},
      {43200, "12:00:00 GMT-1200"},
  };
  for (const Case& c : cases) {
    ZoneClock clock(c.bias_seconds);
    LibraryShell shell;
    ASSERT_TRUE(shell.ready);
    EXPECT_EQ(shell.Evaluate("new Date(0).toTimeString()", 1000000, false), c.time_text) << c.bias_seconds;
  }
}

// 8.64e15 is the last valid time, so one millisecond more makes the date NaN, and two such texts
// added give "NaNNaN". A receiver that is no Date raises TypeError, even a Number holding a usable
// time.
TEST(DateTextTest, NanTimesAndOtherReceivers) {
  ZoneClock clock(-3600);
  const std::string nan_texts = Script("NaN");
  RunRows({
      {nan_texts.c_str(), "NaN|NaN|NaN|NaN|NaN|NaN|NaN|NaN"},
      {"new Date(8.64e15 + 1).toString() + new Date('x').toUTCString()", "NaNNaN"},
      {"try { Date.prototype.toString.call({}); } catch (e) { e instanceof TypeError; }", "true"},
      {"try { Date.prototype.toLocaleTimeString.call(new Number(0)); } catch (e) { e.name; }", "TypeError"},
      {"new Date(0).toString()", "Thu, 01 Jan 1970 01:00:00 GMT+0100"},
      {"new Date(0).toLocaleString()", "Thursday January 01, 01:00:00 GMT+0100 1970"},
      {"new Date(0).toLocaleDateString()", "Thursday January 01, 1970"},
  });
}

// The texts, an hour east, read back through Date.parse to their second.
TEST(DateTextTest, TheTextsReadBackThroughDateParse) {
  // With the zone an hour off UTC, a parse that dropped the printed offset would miss by 3600000.
  // The texts hold no milliseconds: -30610310399001 is 999 past its second, so it reads back as
  // -30610310400000 and the difference is -999.
  ZoneClock clock(-3600);
  RunRows({
      {"var t = 951782400000; [Date.parse(new Date(t).toString()) - t, Date.parse(new Date(t).toUTCString()) - t]"
       ".join()",
       "0,0"},
      {"var t = -30610310399001; [Date.parse(new Date(t).toString()) - t, Date.parse(new Date(t).toGMTString()) - t]"
       ".join()",
       "-999,-999"},
  });
}

// A hook double: kind 2 written by the hook, kind 1 out of memory, kind 0
// declined; it keeps the fields it was handed.
DateFields seen_fields{};
// One bit for each kind asked, so that even kind 0 leaves a mark (1 << 0 is 1) and zero means that
// the hook was not called.
int seen_kinds = 0;

// A result of zero or more is the length written, -1 declines and -2 reports that memory ran out.
int FakeLocaleHook(int kind, uni_char* buffer, int size, const DateFields& fields) {
  seen_fields = fields;
  seen_kinds |= 1 << kind;
  if (kind == DATE_LOCALE_TIME) return -2;
  if (kind == DATE_LOCALE_DATE) return -1;
  const char16_t text[] = u"hook text";
  // Counts the closing zero too: ten units must fit, though the length returned is 9.
  if (size < static_cast<int>(sizeof text / sizeof text[0])) return -1;
  for (size_t i = 0; i < sizeof text / sizeof text[0]; ++i) buffer[i] = text[i];
  return 9;
}

TEST(DateTextTest, TheLocaleHookWritesDeclinesOrRunsOutOfMemory) {
  // The hook is set through a static call and so outlives this test's shells. The guard takes it
  // away on leaving the scope, so that later tests in the process get the library's own texts.
  struct HookGuard {
    HookGuard() { DateText::SetLocaleHook(FakeLocaleHook); }
    ~HookGuard() { DateText::SetLocaleHook(nullptr); }
  } guard;
  ZoneClock clock(-3600);
  auto evaluate = [](const char* script) {
    LibraryShell shell;
    return shell.ready ? shell.Evaluate(script, 1000000, false) : "not ready";
  };
  EXPECT_EQ(evaluate("new Date(Date.UTC(2006, 2, 15, 11, 4, 5, 678)).toLocaleString()"), "hook text");
  EXPECT_EQ(seen_fields.year, 2006);
  EXPECT_EQ(seen_fields.month, 2);
  EXPECT_EQ(seen_fields.weekday, 3);
  EXPECT_EQ(seen_fields.day, 15);
  // The hook gets local fields: 11 hours UTC is 12 an hour east. The month counts from 0, so 2 is
  // March, and weekday 3 is Wednesday.
  EXPECT_EQ(seen_fields.hours, 12);
  EXPECT_EQ(seen_fields.minutes, 4);
  EXPECT_EQ(seen_fields.seconds, 5);
  EXPECT_EQ(seen_fields.milliseconds, 678);
  // The hook declines the date, so the library writes its own form.
  EXPECT_EQ(evaluate("new Date(0).toLocaleDateString()"), "Thursday January 01, 1970");
  EXPECT_EQ(evaluate("new Date(0).toLocaleTimeString()"), "raised -2");
  // The other texts never ask the hook.
  seen_kinds = 0;
  EXPECT_EQ(evaluate("new Date(0).toString()"), "Thu, 01 Jan 1970 01:00:00 GMT+0100");
  EXPECT_EQ(seen_kinds, 0);
}

}  // namespace
