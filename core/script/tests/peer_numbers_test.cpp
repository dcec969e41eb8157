// Number texts against node's: String(x) on 1,000,000 random doubles, and
// toFixed, toExponential and toPrecision over a table of values and digit
// counts.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/script/script_number.h"
#include "core/script/tests/peer_runner.h"

namespace {

// Carries the exact bits to node, highest byte first as readDoubleBE expects, so no decimal
// conversion can hide a difference. 1.0 becomes 3ff0000000000000.
std::string Hex(double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  char text[17];
  snprintf(text, sizeof text, "%016" PRIx64, bits);
  return text;
}

// Every exponent through random bit patterns, then the values pages
// mostly hold: integers, short decimals and money-like fractions.
std::vector<double> RandomDoubles(size_t count) {
  std::vector<double> values;
  values.reserve(count);
  std::mt19937_64 random(1024);
  while (values.size() < count) {
    // Of every five values three are raw bit patterns, one is an integer and one a decimal.
    const size_t kind = values.size() % 5;
    const uint64_t bits = random();
    double value;
    if (kind < 3) {
      // Raw patterns also bring in subnormals, infinities and NaNs.
      std::memcpy(&value, &bits, sizeof value);
    } else if (kind == 3) {
      // Shifting by the low six bits, 0 to 63, spreads the integers over all magnitudes and keeps
      // their sign.
      value = static_cast<double>(static_cast<int64_t>(bits) >> (bits & 63));
    } else {
      // An integer from -1e9 to 1e9 is divided by a power of ten from 0 to 15, taken from the top
      // four bits: 1234 with power 2 gives 12.34.
      value = static_cast<double>(static_cast<int64_t>(bits % 2000000001) - 1000000000) / std::pow(10.0, bits >> 60);
    }
    values.push_back(value);
  }
  return values;
}

// Shared start of both node programs. It leaves pairs in values: the double from the first 16
// characters, and the text from column 17 on, which is empty when a line holds only the bits.
constexpr const char* kReadDoubles = R"(
const fs = require("fs");
const lines = fs.readFileSync(process.argv[2], "utf8").split("\n");
const buffer = Buffer.alloc(8);
const values = [];
for (const line of lines) {
  if (!line) continue;
  buffer.write(line.slice(0, 16), "hex");
  values.push([buffer.readDoubleBE(0), line.slice(17)]);
}
)";

TEST(PeerNumberTest, NumberTextsEqualNodesOnAMillionRandomDoubles) {
  const std::vector<double> values = RandomDoubles(1000000);
  std::vector<std::string> input;
  input.reserve(values.size());
  for (double value : values) input.push_back(Hex(value));
  const std::string program = std::string(kReadDoubles) +
                              "process.stdout.write(values.map(v => String(v[0])).join(\"\\n\") + \"\\n\");\n";
  PeerRun node = RunPeer("node", program, input);
  ASSERT_TRUE(node.ok);
  ASSERT_EQ(node.lines.size(), values.size());
  size_t mismatches = 0;
  char buffer[SCRIPT_NUMBER_BUFFER_SIZE];
  for (size_t i = 0; i < values.size(); ++i) {
    const std::string ours = ScriptNumberToString(buffer, values[i]);
    if (ours != node.lines[i] && ++mismatches <= 10) {
      ADD_FAILURE() << input[i] << ": ours " << ours << ", node " << node.lines[i];
    }
  }
  EXPECT_EQ(mismatches, 0u);
}

TEST(PeerNumberTest, FixedExponentialAndPrecisionTextsEqualNodes) {
  // Holds exact ties such as 0.5, 2.5 and 0.125 beside decimals that only look like ties: 1.005 is
  // stored slightly below its text, so two digits give 1.00, not 1.01.
  const double values[] = {0, -0.0, 1, -1, 0.5, 1.5, 2.5, -2.5, 0.125, 1.005, 1.45, 123.456, 0.000001234, 1e-7,
                           1e20, 1e21, 1.7976931348623157e308, 5e-324, 98765.4321, 1234567890123456789.0,
                           std::nan(""), INFINITY, -INFINITY, 0.1, 0.7, 299792458, 6.02214076e23, 4.35, 1.0e-10};
  struct Form {
    const char* method;
    int first, last;
    char* (*format)(char*, double, int, int) noexcept;
  };
  // The digit ranges are inclusive. toPrecision starts at 1 because node throws a RangeError for
  // 0.
  const Form forms[] = {{"toFixed", 0, 20, FormatFixed},
                        {"toExponential", 0, 20, FormatExponential},
                        {"toPrecision", 1, 21, FormatPrecision}};
  std::vector<std::string> input;
  std::vector<std::string> ours;
  // The longest text needed is 1e20 with 20 decimals: 21 digits, a point and 20 more, 42
  // characters.
  char buffer[400];
  for (const Form& form : forms) {
    // For toFixed the check below drops both infinities but keeps NaN, whose comparison is false.
    for (double value : values) {
      // Recorded choice: toFixed writes every integer digit of 1e21 and
      // above, where the language answers String(x).
      if (form.format == FormatFixed && std::fabs(value) >= 1e21) continue;
      for (int digits = form.first; digits <= form.last; ++digits) {
        input.push_back(Hex(value) + " " + form.method + " " + std::to_string(digits));
        const char* text = form.format(buffer, value, digits, sizeof buffer);
        // A null result becomes a text node does not write, so it shows up as a mismatch instead
        // of crashing the string.
        ours.push_back(text ? text : "(none)");
      }
    }
  }
  const std::string program = std::string(kReadDoubles) + R"(
const out = values.map(([x, call]) => {
  const [method, digits] = call.split(" ");
  return x[method](Number(digits));
});
process.stdout.write(out.join("\n") + "\n");
)";
  PeerRun node = RunPeer("node", program, input);
  ASSERT_TRUE(node.ok);
  ASSERT_EQ(node.lines.size(), input.size());
  for (size_t i = 0; i < input.size(); ++i) EXPECT_EQ(ours[i], node.lines[i]) << input[i];
}

}  // namespace
