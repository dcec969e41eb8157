// Number texts through the library (number.js and its text instructions):
// radix digits and the fixed, exponential and precision forms against
// node where ES3 and node agree, then the library's own bounds and forms.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/script/tests/library_test_support.h"

namespace {

using library_testing::ExpectNodeAgrees;
using library_testing::RunRows;

// Integers on both sides of 2^31 (the integer and the floating loops),
// near 2^53, and digits that a product with 1 / radix gets wrong; past
// 2^53 only powers of two, whose digits node gives exactly in the radices
// that are powers of two.
struct RadixValue {
  const char* text;
  bool every_radix;
};
const RadixValue kRadixValues[] = {
    {"0", true},          {"-0", true},         {"1", true},          {"-1", true},
    {"35", true},         {"2147483646", true}, {"2147483647", true}, {"2147483648", true},
    {"-2147483648", true}, {"4294967296", true}, {"9007199254740991", true}, {"-9007199254740991", true},
    {"7084051569781699", true}, {"7259941703678989", true}, {"123456789012345", true},
    {"Math.pow(2, 60)", false}, {"-Math.pow(2, 1023)", false}, {"1.7976931348623157e308", false},
};

TEST(NumberTextTest, RadixDigitsGiveWhatNodeGives) {
  std::vector<std::string> input;
  for (const RadixValue& value : kRadixValues) {
    std::string line = "[";
    for (int radix : {2, 3, 5, 7, 8, 16, 31, 32, 36}) {
      if (!value.every_radix && (radix & (radix - 1)) != 0) continue;
      if (line.size() > 1) line += ", ";
      line += "(" + std::string(value.text) + ").toString(" + std::to_string(radix) + ")";
    }
    input.push_back(line + "].join(' ')");
  }
  ExpectNodeAgrees("TZ=UTC node", 0, input);
}

TEST(NumberTextTest, FixedExponentialAndPrecisionGiveWhatNodeGives) {
  ExpectNodeAgrees("TZ=UTC node", 0,
                   {
                       "[(0).toFixed(2), (-0).toFixed(2), (-1.5).toFixed(0), (2.5).toFixed(0), (1.005).toFixed(2)].join()",
                       "[(1e21).toFixed(2), (-1e21).toFixed(), (999999999999999900000).toFixed(1), (0.1).toFixed(20)].join()",
                       "[(NaN).toFixed(2), (1 / 0).toFixed(1), (-1 / 0).toExponential(), (NaN).toPrecision(3)].join()",
                       "[(123.456).toExponential(0), (0).toExponential(), (-0).toExponential(2), (1e-7).toExponential()].join()",
                       "[(5e-324).toExponential(), (1.7976931348623157e308).toExponential(20), (1e21).toExponential(3)].join()",
                       "[(123.456).toPrecision(1), (0.000001).toPrecision(2), (0.0000001).toPrecision(2), (1e21).toPrecision(3)].join()",
                       "[(123456).toPrecision(21), (-0).toPrecision(1), (99.99).toPrecision(3), (1.45).toPrecision(2)].join()",
                       "[(12).toFixed('1'), (12).toFixed(1.9), (12).toExponential(void 0), (12).toPrecision(void 0)].join()",
                   });
}

// Where ES3 bounds the counts (node allows up to 100) and gives decimal
// text for a number that is not integral in another radix.
TEST(NumberTextTest, CountsOutsideTheirBoundsRaiseRangeError) {
  RunRows({
      {"try { (1).toFixed(21); } catch (e) { e.name; }", "RangeError"},
      {"try { (1).toFixed(-1); } catch (e) { e.name; }", "RangeError"},
      {"(1).toFixed(20) + ' ' + (1).toExponential(20).length + ' ' + (1).toPrecision(21).length", "1.00000000000000000000 25 22"},
      {"try { (1).toExponential(21); } catch (e) { e.name; }", "RangeError"},
      {"try { (1).toPrecision(0); } catch (e) { e.name; }", "RangeError"},
      {"try { (1).toPrecision(22); } catch (e) { e.name; }", "RangeError"},
      {"try { (NaN).toFixed(21); } catch (e) { e.name; }", "RangeError"},
      {"try { Number.prototype.toFixed.call('1', 1); } catch (e) { e.name; }", "TypeError"},
      {"(0.5).toString(2) + ' ' + (255).toString(37) + ' ' + (255).toString(1) + ' ' + (255).toString(16.9)",
       "0.5 255 255 ff"},
      {"(-255).toString(2) + ' ' + (1 / 0).toString(16) + ' ' + (NaN).toString(2)", "-11111111 Infinity NaN"},
  });
}

}  // namespace
