// Form number texts against node's String(x), the language's own number to
// text: random doubles of every magnitude and short decimals that binary
// arithmetic has touched. They agree except where the noise is trimmed,
// and those are listed.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/script/script_number.h"
#include "core/widgets/values/form_number.h"
#include "testing/one_shot_oracle.h"

namespace {

constexpr const char* kNodeScript = R"(
const fs = require("fs");
const lines = fs.readFileSync(process.argv[1] + "/numbers.txt", "utf8").trim().split("\n");
const out = [];
const buffer = new DataView(new ArrayBuffer(8));
for (const hex of lines) {
  buffer.setBigUint64(0, BigInt("0x" + hex));
  out.push(String(buffer.getFloat64(0)));
}
process.stdout.write(out.join("\n") + "\n");
)";

TEST(NumberTextPeerTest, MatchesNodeButForTrimmedNoise) {
  std::mt19937_64 random(20261231);
  std::vector<double> numbers;
  for (int i = 0; i < 50000; ++i) {
    uint64_t bits = random();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    numbers.push_back(value);
  }
  // Sums and products of short decimals: where noise comes from.
  std::uniform_int_distribution<int> digits(-99999, 99999);
  std::uniform_int_distribution<int> scale(0, 6);
  for (int i = 0; i < 50000; ++i) {
    const double a = digits(random) / std::pow(10.0, scale(random));
    const double b = digits(random) / std::pow(10.0, scale(random));
    numbers.push_back(i % 2 == 0 ? a + b : a * b);
  }
  std::string listing;
  for (double value : numbers) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016" PRIx64, bits);
    listing += hex;
    listing += '\n';
  }
  nimbo_testing::OneShotOracle node;
  ASSERT_TRUE(node.Run({"/usr/bin/node", "-e", kNodeScript, "{dir}"}, {{"numbers.txt", listing}}, 120000))
      << node.Error();
  std::istringstream lines(node.Output());
  int trimmed = 0, wrong = 0;
  std::string listed;
  for (double value : numbers) {
    std::string want;
    ASSERT_TRUE(std::getline(lines, want));
    uni_char buffer[FORM_NUMBER_BUFFER_LENGTH];
    ASSERT_EQ(FormatFormNumber(value, buffer), STATUS_OK);
    const std::string got(buffer, buffer + std::char_traits<char16_t>::length(buffer));
    if (got == want) continue;
    char raw[SCRIPT_NUMBER_BUFFER_SIZE];
    ScriptNumberToString(raw, value);
    char trimmed_text[SCRIPT_NUMBER_BUFFER_SIZE];
    std::strcpy(trimmed_text, raw);
    TrimFloatNoise(trimmed_text);
    // Only the trimming may differ, and then only by dropping noise.
    if (want != raw || got != trimmed_text) {
      if (++wrong <= 10) ADD_FAILURE() << "node " << want << ", form number " << got;
      continue;
    }
    if (++trimmed <= 20) listed += "  " + want + " -> " + got + "\n";
  }
  EXPECT_EQ(wrong, 0);
  // Trimming is for arithmetic noise: rare among random bits, common among
  // sums of decimals, never most of them.
  EXPECT_GT(trimmed, 0);
  EXPECT_LT(trimmed, 20000);
  std::printf("%d texts trimmed of noise, the first of them:\n%s", trimmed, listed.c_str());
}

}  // namespace
