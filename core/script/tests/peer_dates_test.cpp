// Date texts against peers: ScriptParseDate against node's Date.parse on
// RFC 1123 texts (with GMT, a numeric zone, or none, read in a fixed zone
// three hours east), and ParseW3cDateTime against python3's
// datetime.fromisoformat on generated W3C date-time texts.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "core/base/time/core_clock.h"
#include "core/script/script_date.h"
#include "core/script/tests/peer_runner.h"

namespace {

// The order starts at Thursday because the index is Civil::weekday, which counts from the weekday
// of 1970-01-01.
const char* const kDays[] = {"Thu", "Fri", "Sat", "Sun", "Mon", "Tue", "Wed"};
const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

struct Civil {
  int year, month, day, hour, minute, second;
  int weekday;  // 0 a Thursday, as 1970-01-01 was
};

// The civil date of a count of days since 1970 (proleptic Gregorian).
Civil FromSeconds(int64_t seconds) {
  // Division truncates toward zero, so a time before 1970 leaves a negative rest, which is moved
  // into the day before. Second -1 gives day 0 and rest -1, corrected to day -1 and rest 86399:
  // 1969-12-31 23:59:59.
  int64_t days = seconds / 86400;
  int64_t rest = seconds % 86400;
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  Civil c{};
  // The second modulo keeps the index in 0 to 6 for negative days too: day -1 gives 6, "Wed".
  c.weekday = static_cast<int>(((days % 7) + 7) % 7);
  // Days are recounted from 0000-03-01, so that a leap day falls at the end of its counted year.
  // An era is 400 years, or 146097 days. Day 0 gives z 719468, era 4, doe 135080, yoe 369, doy 306
  // and mp 10, which is 1 January 1970.
  int64_t z = days + 719468;
  // Subtracting 146096 first turns truncation into rounding down for negative z: -1 belongs to era
  // -1, not era 0.
  int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  int64_t doe = z - era * 146097;
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int64_t mp = (5 * doy + 2) / 153;
  c.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  c.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February close a year counted from March, so their civil year is one higher.
  c.year = static_cast<int>(yoe + era * 400 + (c.month <= 2));
  c.hour = static_cast<int>(rest / 3600);
  c.minute = static_cast<int>(rest / 60 % 60);
  c.second = static_cast<int>(rest % 60);
  return c;
}

std::string Pad(int value, int width) {
  std::string text = std::to_string(value);
  while (static_cast<int>(text.size()) < width) text.insert(0, "0");
  return text;
}

std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// NaN is settled before the cast, since converting NaN to an integer is undefined. A NaN on one
// side only is a mismatch.
bool SameTime(double ours, const std::string& peer) {
  if (peer == "NaN") return std::isnan(ours);
  return !std::isnan(ours) && std::to_string(static_cast<int64_t>(ours)) == peer;
}

TEST(PeerDateTest, ParseDateEqualsNodeOnRfc1123TextsInAFixedZone) {
  ManualClock clock(0, 1142424000000.0);
  // The bias is negative for a zone east of Greenwich. Node's Etc/GMT-3 has the same reversed sign
  // and also means UTC+3, so both sides read the texts without a zone alike.
  clock.SetTimeZoneBiasSeconds(-3 * 3600);
  SetCoreClock(&clock);
  // A fixed seed, and modulo instead of a library distribution, give the same texts on each run
  // and platform.
  std::mt19937_64 random(1123);
  std::vector<std::string> input;
  const char* const zones[] = {" GMT", " +0200", " -0830", ""};
  for (int i = 0; i < 10000; ++i) {
    // 1970 to 2037.
    const Civil c = FromSeconds(static_cast<int64_t>(random() % 2145916800));
    std::string text = std::string(kDays[c.weekday]) + ", " + Pad(c.day, 2) + " " + kMonths[c.month - 1] + " " +
                       std::to_string(c.year) + " " + Pad(c.hour, 2) + ":" + Pad(c.minute, 2) + ":" +
                       Pad(c.second, 2) + zones[i % 4];
    input.push_back(text);
  }
  PeerRun node = RunPeer("TZ=Etc/GMT-3 node", R"(
const fs = require("fs");
const lines = fs.readFileSync(process.argv[2], "utf8").split("\n").filter(l => l);
process.stdout.write(lines.map(l => String(Date.parse(l))).join("\n") + "\n");
)", input);
  // The clock is a local and an ASSERT returns from the test, so the global pointer is cleared
  // before the checks and set again just around each parse.
  SetCoreClock(nullptr);
  ASSERT_TRUE(node.ok);
  ASSERT_EQ(node.lines.size(), input.size());
  size_t mismatches = 0;
  for (size_t i = 0; i < input.size(); ++i) {
    SetCoreClock(&clock);
    const double ours = ScriptParseDate(Wide(input[i]));
    SetCoreClock(nullptr);
    // Every mismatch is counted, but only the first 20 are printed.
    if (!SameTime(ours, node.lines[i]) && ++mismatches <= 20) {
      ADD_FAILURE() << input[i] << ": ours " << ours << ", node " << node.lines[i];
    }
  }
  EXPECT_EQ(mismatches, 0u);
}

TEST(PeerDateTest, W3cDateTimeEqualsPythonFromIsoFormat) {
  std::mt19937_64 random(3339);
  std::vector<std::string> input;
  for (int i = 0; i < 10000; ++i) {
    // Years 1 to 9999, fractions of 1 to 6 digits, zones to +-12:59 (zone
    // hours stop at 12 here).
    const Civil c = FromSeconds(static_cast<int64_t>(random() % 315537897600ull) - 62135596800ll);
    std::string text = Pad(c.year, 4) + "-" + Pad(c.month, 2) + "-" + Pad(c.day, 2) + "T" + Pad(c.hour, 2) + ":" +
                       Pad(c.minute, 2) + ":" + Pad(c.second, 2);
    // One random word decides the whole shape: a fraction for a third of the texts, "Z" for a
    // quarter, and otherwise a signed offset whose size comes from bit 40 up.
    const uint64_t shape = random();
    if (shape % 3 == 0) {
      const int digits = 1 + static_cast<int>((shape >> 8) % 6);
      std::string fraction;
      for (int d = 0; d < digits; ++d) fraction += static_cast<char>('0' + (shape >> (12 + 4 * d)) % 10);
      text += "." + fraction;
    }
    if (shape % 4 == 0) {
      text += "Z";
    } else {
      // The largest value is 779 minutes, written as 12:59.
      const int minutes = static_cast<int>((shape >> 40) % (13 * 60));
      text += (shape & 2 ? "+" : "-") + Pad(minutes / 60, 2) + ":" + Pad(minutes % 60, 2);
    }
    input.push_back(text);
  }
  // Microseconds since 1970, exact. The seconds and their fraction are read
  // as one double here, so a time keeps its fraction of a millisecond and
  // equals the exact value to within the double's rounding.
  PeerRun python = RunPeer("python3", R"(
import sys
from datetime import datetime, timezone
epoch = datetime(1970, 1, 1, tzinfo=timezone.utc)
out = []
for line in open(sys.argv[1]).read().split("\n"):
    if not line:
        continue
    text = line[:-1] + "+00:00" if line.endswith("Z") else line
    delta = datetime.fromisoformat(text) - epoch
    micros = (delta.days * 86400 + delta.seconds) * 1000000 + delta.microseconds
    out.append(str(micros))
print("\n".join(out))
)", input, ".py");
  // The runner sends error output to the same file, so after a failed run the last line usually
  // holds Python's error.
  ASSERT_TRUE(python.ok) << (python.lines.empty() ? "" : python.lines.back());
  ASSERT_EQ(python.lines.size(), input.size());
  size_t mismatches = 0;
  for (size_t i = 0; i < input.size(); ++i) {
    const double ours = ParseW3cDateTime(Wide(input[i]));
    const long double exact = std::stold(python.lines[i]) / 1000;
    // The spacing of doubles grows with the value, so the tolerance is taken at each result; for
    // dates near 2000 it is about 0.00012 ms.
    const double ulp = std::nextafter(std::fabs(ours), INFINITY) - std::fabs(ours);
    // The negated comparison also counts a NaN from our parser as a mismatch, because any
    // comparison with NaN is false.
    if (!(std::fabs(static_cast<long double>(ours) - exact) <= 2 * ulp) && ++mismatches <= 20) {
      ADD_FAILURE() << input[i] << ": ours " << ours << ", python " << python.lines[i];
    }
  }
  EXPECT_EQ(mismatches, 0u);
}

}  // namespace
