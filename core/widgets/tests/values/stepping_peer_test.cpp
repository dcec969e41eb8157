// Stepping against python3's decimal arithmetic: k steps from a base, and
// k single steps strict, lenient and round a circle, must write the text
// base + k x step has in exact decimals.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/widgets/values/form_number.h"
#include "testing/one_shot_oracle.h"

namespace {

// Reads the cases and prints, per case, the 1000 exact values in the text
// form of script numbers.
constexpr const char* kDecimalOracle = R"(
import sys
from decimal import Decimal, getcontext
getcontext().prec = 50

def js_text(d):
    if d == 0:
        return "0"
    sign = "-" if d < 0 else ""
    t = abs(d).normalize().as_tuple()
    digits = "".join(map(str, t.digits))
    k = len(digits)
    n = t.exponent + k
    if k <= n <= 21:
        body = digits + "0" * (n - k)
    elif 0 < n <= 21:
        body = digits[:n] + "." + digits[n:]
    elif -6 < n <= 0:
        body = "0." + "0" * (-n) + digits
    else:
        e = n - 1
        mantissa = digits if k == 1 else digits[0] + "." + digits[1:]
        body = mantissa + "e" + ("+" if e >= 0 else "-") + str(abs(e))
    return sign + body

out = []
for line in open(sys.argv[1] + "/cases.txt"):
    mode, base, step, span = line.split()
    base, step, span = Decimal(base), Decimal(step), int(span)
    lo, hi = base, base + span * step
    v = base
    for k in range(1, 1001):
        if mode == "wrap":
            v = v + step
            if v > hi:
                v = v + lo - hi
        else:
            v = base + k * step
        out.append(js_text(v))
sys.stdout.write("\n".join(out) + "\n")
)";

std::string Text(double value) {
  uni_char buffer[FORM_NUMBER_BUFFER_LENGTH];
  EXPECT_EQ(FormatFormNumber(value, buffer), STATUS_OK);
  return std::string(buffer, buffer + std::char_traits<char16_t>::length(buffer));
}

// Reads through the form's own parser, so stepping starts from the double a form would hold, tail
// included. The text must be ASCII, as each char is widened on its own.
double Number(const std::string& text) {
  double value = 0;
  EXPECT_TRUE(ParseFormNumber(std::u16string(text.begin(), text.end()), &value)) << text;
  return value;
}

struct Case {
  const char* mode;  // "count": k steps at once; "strict", "lenient": k single steps; "wrap"
  const char* base;
  const char* step;
  // The script reads it for the other modes too, but there it has no effect on the values.
  int span;  // the circle's length in steps, for "wrap"
};

TEST(SteppingPeerTest, MatchesExactDecimals) {
  const std::vector<Case> cases = {
      {"count", "0", "0.1", 0},      {"strict", "0", "0.1", 0},      {"lenient", "-1.5", "0.1", 0},
      {"count", "0", "0.01", 0},     {"strict", "0.5", "0.01", 0},   {"lenient", "0", "0.01", 0},
      {"count", "0", "1e-7", 0},     {"strict", "0", "1e-7", 0},     {"lenient", "0.25", "1e-7", 0},
      {"count", "0", "3", 0},        {"strict", "-1.5", "3", 0},     {"lenient", "0.5", "3", 0},
      {"wrap", "0", "0.1", 37},      {"wrap", "0", "3", 7},          {"wrap", "-2", "0.01", 250},
      {"wrap", "0", "1e-7", 13},
  };
  std::string listing;
  // The field order is the one the script splits. Base and step travel as their original text, so
  // the decimal side never sees a binary rounding.
  for (const Case& c : cases) listing += std::string(c.mode) + " " + c.base + " " + c.step + " " + std::to_string(c.span) + "\n";
  nimbo_testing::OneShotOracle oracle;
  ASSERT_TRUE(oracle.RunPython(kDecimalOracle, {{"cases.txt", listing}})) << oracle.Error();
  std::istringstream expected(oracle.Output());

  for (const Case& c : cases) {
    const std::string mode = c.mode;
    const double base = Number(c.base), step = Number(c.step);
    double minimum = FORM_NUMBER_NO_MINIMUM, maximum = FORM_NUMBER_NO_MAXIMUM;
    if (mode == "wrap") {
      minimum = base;
      // Writing the sum and reading it back drops the noise of the multiplication, so the upper
      // end is the double for the clean text, such as 3.7 for 37 steps of 0.1.
      maximum = Number(Text(base + c.span * step));
    }
    int failures = 0;
    double value = base;
    // The count must match the script's range(1, 1001). The expected lines form one stream across
    // the cases, so a different count would shift every later case.
    for (int k = 1; k <= 1000; ++k) {
      std::string want;
      std::getline(expected, want);
      double got = 0;
      Status status;
      if (mode == "count") {
        // Starts from the base each time, so this mode tests one multiplied step and no error can
        // build up.
        status = StepNumber(base, minimum, maximum, base, step, k, false, false, &got);
      } else {
        // Each result feeds the next step, so drift over 1000 steps would show. Wrapping is also
        // lenient. On the circle from 0 to 21 by 3, step 7 gives 21 itself and step 8 gives 3, as
        // in the script.
        status = StepNumber(value, minimum, maximum, base, step, 1, mode == "wrap", mode != "strict", &got);
        // A failed step leaves got at 0, so the following steps go on from 0 and will usually
        // mismatch too.
        value = got;
      }
      // The counter rises only on a mismatch, and only the first five of a case are reported,
      // which keeps one early error from flooding the log.
      if ((status != STATUS_OK || Text(got) != want) && ++failures <= 5) {
        ADD_FAILURE() << mode << " " << c.base << " + " << k << " x " << c.step << ": status "
                      << status.Value() << " text " << Text(got) << ", decimal " << want;
      }
    }
    // With "any" no step is possible at all.
    double untouched = 0;
    // Step 0 is what ReadNumberLimits returns for "any". It must be refused in each mode, wrapping
    // and lenient ones included.
    EXPECT_EQ(StepNumber(value, minimum, maximum, base, 0, 1, mode == "wrap", mode != "strict", &untouched),
              STATUS_NO_STEP);
  }
}

}  // namespace
