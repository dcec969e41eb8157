/*
 * Holds CssParseColor() to a table of chosen texts and to generated ones judged by tinycss2, and
 * ParseHexColor() to spans of a tokenizer's source. Colours are numbers with red in the lowest
 * byte, then green, blue and, for CssParseColor(), alpha. Parse() turns a refusal into one marker
 * value, so the tests can compare a single number. In the generated test a tag on each line
 * decides whether the result has to match exactly, may be one step off, or is not held to tinycss2
 * at all.
 */
#include "core/style/values/css_color.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/style/parser/css_hex_color.h"
#include "core/style/parser/style_source_buffer.h"
#include "core/style/parser/style_tokenizer.h"
#include "testing/one_shot_oracle.h"

namespace {

// Full alpha in the top byte. Combined with 0x0000FF it is opaque red, because red is the lowest
// byte.
constexpr uint32_t OPAQUE = 0xFF000000u;

// The colour of the text, or 0xDEADBEEF when it is none.
uint32_t Parse(const std::u16string& text) {
  // Set before the call so that a refusal shows as this marker. It works as long as no tested text
  // stands for that very colour.
  uint32_t color = 0xDEADBEEF;
  const int32_t found = CssParseColor(text.data(), static_cast<int32_t>(text.size()), &color);
  // Checks two promises at once: a result of 1 comes with a colour written, and any other result
  // leaves the output untouched.
  EXPECT_EQ(found == 1, color != 0xDEADBEEF);
  return color;
}

TEST(CssParseColorTest, AcceptsNamesHexAndTheFourFunctions) {
  // Expected colours read from the right as red, green, blue. In rgb(50%, 150%, -10%) red is
  // 127.5, rounded to 0x80, green is clamped to 0xFF and blue to 0, which gives 0x00FF80. In
  // hsl(120.5, 100%, 50%) the half degree past green adds 0.5 / 60 * 255, about 2, to blue, hence
  // 0x02FF00.
  struct Row {
    const char16_t* text;
    uint32_t color;
  } rows[] = {
      // The edge cases of colour text.
      {u"rgb(100%, 0%, 0%)", OPAQUE | 0x0000FF},
      {u"rgb(100%, 0, 0)", 0xDEADBEEF},
      {u"rgba(0, 0, 0, 0.5)", 0x80000000},  // 127.5 rounds up
      {u"hsl(120, 100%, 50%)", OPAQUE | 0x00FF00},
      {u"hsl(-240, 100%, 50%)", OPAQUE | 0x00FF00},
      {u"transparent", 0},
      {u"nosuchcolour", 0xDEADBEEF},
      {u"red blue", 0xDEADBEEF},
      {u"#fff 1", 0xDEADBEEF},
      // Names, hex and white space.
      {u"  Red  ", OPAQUE | 0x0000FF},
      {u"/* a */ red /* b */", OPAQUE | 0x0000FF},
      {u"r\\65 d", OPAQUE | 0x0000FF},
      {u"#0f8", OPAQUE | 0x88FF00},
      {u"#00Ff88", OPAQUE | 0x88FF00},
      {u"#\\30 f8", OPAQUE | 0x88FF00},
      {u"#0f", 0xDEADBEEF},
      {u"#0f8a", 0xDEADBEEF},
      {u"#0g8", 0xDEADBEEF},
      {u"#", 0xDEADBEEF},
      {u"", 0xDEADBEEF},
      {u"inherit", 0xDEADBEEF},
      // Functions: clamping, signs, alpha, arity, an open end.
      {u"rgb(300, -5, 128)", OPAQUE | 0x8000FF},
      {u"RGB( 1 , 2 , 3 )", OPAQUE | 0x030201},
      {u"rgb(+1,2,3)", OPAQUE | 0x030201},
      {u"rgb(- 1,2,3)", 0xDEADBEEF},
      {u"rgb(1.5,2,3)", 0xDEADBEEF},
      {u"rgb(1,2)", 0xDEADBEEF},
      {u"rgb(1,2,3,)", 0xDEADBEEF},
      {u"rgb(1 2 3)", 0xDEADBEEF},
      {u"rgb(50%, 150%, -10%)", OPAQUE | 0x00FF80},
      {u"rgba(1,2,3,2)", OPAQUE | 0x030201},
      {u"rgba(1,2,3,-0.5)", 0x030201},
      {u"rgba(1,2,3,50%)", 0xDEADBEEF},
      {u"rgb(1,2,3,0)", 0x030201},
      {u"rgba(1,2,3)", OPAQUE | 0x030201},
      {u"rgb(1,2,3", OPAQUE | 0x030201},
      {u"rgb(1,2,3) x", 0xDEADBEEF},
      {u"rgb(1,2,3))", 0xDEADBEEF},
      {u"hsl(0, 0%, 50%)", OPAQUE | 0x808080},
      {u"hsl(120.5, 100%, 50%)", OPAQUE | 0x02FF00},
      {u"hsl(120, 100, 50%)", 0xDEADBEEF},
      {u"hsl(120deg, 100%, 50%)", 0xDEADBEEF},
      {u"hsl(120, 100%, 50%, 1)", 0xDEADBEEF},
      {u"hsla(120, 100%, 50%, 0)", 0x0000FF00},
      {u"hsla(120, 100%, 50%)", 0xDEADBEEF},
      {u"rgb (1,2,3)", 0xDEADBEEF},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.text, row.text + std::char_traits<char16_t>::length(row.text)));
    EXPECT_EQ(Parse(row.text), row.color);
  }
  // An arbitrary start value, to show that null text of length 0 is refused and that the output is
  // left alone.
  uint32_t color = 7;
  EXPECT_EQ(CssParseColor(nullptr, 0, &color), 0);
  EXPECT_EQ(color, 7u);
}

TEST(CssParseColorTest, SystemColoursComeFromThePlatformBlackWithoutIt) {
  // OPAQUE by itself has no red, green or blue, which is opaque black. It also differs from the
  // marker, so the names are accepted as colours.
  EXPECT_EQ(Parse(u"ButtonFace"), OPAQUE);
  EXPECT_EQ(Parse(u"windowtext"), OPAQUE);
}

TEST(CssParseColorTest, OutOfMemoryIsNoColour) {
  SweepAllocationFailures([] {
    uint32_t color = 1;
    const int32_t found = CssParseColor(u"red", 3, &color);
    // Two outcomes are allowed when memory runs out: a refusal that leaves the output at 1, or the
    // complete colour. A refusal with a changed output, or a partly built colour, fails.
    EXPECT_TRUE(found == 0 ? color == 1 : color == (OPAQUE | 0xFF));
  });
}

// python3-tinycss2's color3.parse_color on generated texts, its channels
// times 255 rounded half up: equal, but for the listed deviations, and
// within one step where a channel lies at a half (single against double
// precision).
TEST(CssParseColorTest, AgreesWithTinycss2) {
  nimbo_testing::OneShotOracle oracle;
  // The fixed seed gives the same sequence of random choices on each run. Each output line has
  // three fields split by tabs: the text, the expected channels and a tag. The text is written as
  // hex of its UTF-16 bytes, because some generated texts contain tabs themselves. "near" is added
  // to the end of the tag when any channel lies within 0.002 of a half.
  ASSERT_TRUE(oracle.RunPython(R"PY(
import colorsys, math, random
from tinycss2 import color3
random.seed(5)
rows = []
def add(text, tag='', override=None):
    rows.append((text, tag, override))
def signed(n):
    return random.choice(['', '', '-', '+']) + n if not n.startswith('-') else n
def number(low, high, decimals):
    v = random.uniform(low, high)
    return ('%.' + str(decimals) + 'f') % v
for name in sorted(color3._COLOR_KEYWORDS):
    add(name, 'current' if name == 'currentcolor' else '')
    add(name.upper(), 'current' if name == 'currentcolor' else '')
for name in ['gray0', 'antiquewhite1', 'menu', 'ButtonFace', 'windowtext', 'reds', 'rgb']:
    add(name, 'extra-name')
for _ in range(300):
    digits = ''.join(random.choice('0123456789abcdefABCDEF') for _ in range(random.choice([3, 6, 6, 3, 4, 8, 5, 7, 2])))
    add('#' + digits, 'hex48' if len(digits) in (4, 8) else '')
add('#12g'); add('#'); add('#1234567'); add('#\\31 23', 'escape')
spaces = ['', ' ', '  ', '\t']
for _ in range(600):
    kind = random.choice(['int', 'int', 'pct', 'mix', 'frac'])
    args = []
    for i in range(3):
        if kind == 'int' or (kind == 'mix' and i == 1):
            args.append(signed(str(random.randint(-300, 600))))
        elif kind == 'frac':
            args.append(number(0, 255, 1))
        else:
            args.append(signed(number(-50, 150, random.choice([0, 1, 2]))) + '%')
    fn = random.choice(['rgb', 'rgba', 'RGB', 'rgba'])
    alpha = fn.lower() == 'rgba'
    tag = ''
    if random.random() < 0.1:
        alpha = not alpha
        tag = 'arity'
    if alpha:
        args.append(random.choice([number(-0.5, 1.5, random.choice([1, 2, 3])), str(random.randint(-1, 2)), '0.5', '50%']))
    s = random.choice(spaces)
    close = ')' if random.random() < 0.95 else ''
    add(fn + '(' + s + (s + ',' + s).join(args) + s + close, tag)
for _ in range(600):
    hue_decimal = random.random() < 0.15
    hue = signed(number(-720, 720, 1)) if hue_decimal else signed(str(random.randint(-720, 720)))
    args = [hue] + [signed(number(-20, 120, random.choice([0, 1]))) + '%' for _ in range(2)]
    fn = random.choice(['hsl', 'hsla', 'HSL'])
    alpha = fn.lower() == 'hsla'
    if alpha:
        args.append(random.choice([number(-0.5, 1.5, 2), '1', '0']))
    # CSS 3 clips saturation and lightness, which tinycss2 does not: where
    # they lie outside 0% to 100%, colorsys over the clipped values.
    override = None
    s_value, l_value = [float(a.rstrip('%')) / 100 for a in args[1:3]]
    if not (0 <= s_value <= 1 and 0 <= l_value <= 1):
        clip = lambda v: min(1.0, max(0.0, v))
        override = colorsys.hls_to_rgb((float(hue) / 360) % 1.0, clip(l_value), clip(s_value))
    add(fn + '(' + ', '.join(args) + ')', 'hue-number' if hue_decimal else '', override)
for text in ['rgb(1,2,3) x', 'red;', 'rgb()', 'hsl()', 'rgb(1,2,3,4,5)', 'rgba(1,2,3,4,5)', 'hsla(1,2%,3%,4,5)',
             'rgb(- 1,2,3)', 'rgb(1 2 3)', 'rgb(1,,2,3)', ' rgb( 1 , 2 , 3 ) ', 'hsl(1,2,3)', 'rgba(1,2,3,1%)']:
    add(text)
for text, tag, override in rows:
    c = color3.parse_color(text)
    if override is not None and c is not None:
        c = tuple(override) + (c[3],)
    out = 'none'
    near = False
    if c == 'currentColor':
        out = 'current'
    elif c is not None:
        values = []
        for v in c:
            x = round(min(1.0, max(0.0, v)) * 255, 9)
            frac = x - math.floor(x)
            near = near or abs(frac - 0.5) < 0.002
            values.append(str(int(math.floor(x + 0.5))))
        out = ' '.join(values)
    print(text.encode('utf-16-le').hex() + '\t' + out + '\t' + tag + ('near' if near else ''))
)PY",
                               {}))
      << oracle.Error();
  std::istringstream lines(oracle.Output());
  std::string line;
  int rows = 0, compared = 0;
  while (std::getline(lines, line)) {
    const size_t tab1 = line.find('\t');
    const size_t tab2 = line.find('\t', tab1 + 1);
    // Also catches a line without any tab: npos + 1 wraps to 0, and the second search then finds
    // nothing either.
    ASSERT_NE(tab2, std::string::npos) << line;
    std::u16string text;
    // Four hex digits make one UTF-16 unit, low byte first: "7200" is 0x72 with a high byte of 0,
    // the letter r.
    for (size_t i = 0; i + 3 < tab1; i += 4) {
      const unsigned low = std::stoul(line.substr(i, 2), nullptr, 16);
      const unsigned high = std::stoul(line.substr(i + 2, 2), nullptr, 16);
      text += static_cast<char16_t>(low | high << 8);
    }
    const std::string expected = line.substr(tab1 + 1, tab2 - tab1 - 1);
    const std::string tag = line.substr(tab2 + 1);
    const std::string shown(text.begin(), text.end());
    SCOPED_TRACE(shown + " tinycss2: " + expected + " " + tag);
    // Counts all lines, while compared counts those held against tinycss2, so the two limits at
    // the end can tell short output from too many exceptions.
    ++rows;
    const uint32_t ours = Parse(text);
    // The listed deviations: currentColor is no colour here; four and eight
    // hex digits are CSS 4; rgb() takes an alpha and rgba() may leave it
    // out; a hue may have a fraction; X11 and system colour names are
    // colours here.
    if (tag.rfind("current", 0) == 0 || tag.rfind("hex48", 0) == 0) {
      // Tags are matched by their beginning, since "near" may follow. These texts still have a
      // fixed answer here, a refusal, whatever tinycss2 says.
      EXPECT_EQ(ours, 0xDEADBEEF);
      continue;
    }
    // No expected value is checked for these, but Parse() has already verified that its result and
    // its output agree.
    if (tag.rfind("arity", 0) == 0 || tag.rfind("hue-number", 0) == 0 || tag.rfind("extra-name", 0) == 0) {
      continue;
    }
    ++compared;
    if (expected == "none") {
      EXPECT_EQ(ours, 0xDEADBEEF);
      continue;
    }
    // Fatal, because the marker would otherwise be split into four channels and reported as wrong
    // colours.
    ASSERT_NE(ours, 0xDEADBEEF);
    std::istringstream channels(expected);
    // The script prints red, green, blue and alpha, the order of the bytes from the lowest up:
    // "255 0 0 255" stands for 0xFF0000FF.
    int want[4];
    channels >> want[0] >> want[1] >> want[2] >> want[3];
    const bool near = tag.find("near") != std::string::npos;
    for (int i = 0; i < 4; ++i) {
      const int got = static_cast<int>((ours >> (8 * i)) & 0xFF);
      // The tag belongs to the whole text, so one channel near a half allows a step of difference
      // in all four.
      if (near) {
        EXPECT_LE(std::abs(got - want[i]), 1) << "channel " << i;
      } else {
        EXPECT_EQ(got, want[i]) << "channel " << i;
      }
    }
  }
  // Output that ends early would otherwise pass, since the loop checks just the lines it gets.
  EXPECT_GT(rows, 1500);
  EXPECT_GT(compared, 1200);
}

// The hex-colour rule over a tokenizer's source.
TEST(ParseHexColorTest, ReadsThreeOrSixDigitsWithEscapesResolved) {
  struct Row {
    const char16_t* text;
    // Signed so that -1 can mean failure. A colour has no alpha byte here and is at most 0xFFFFFF,
    // so it cannot be negative.
    int32_t color;
  } rows[] = {
      {u"0f8", 8978176},  // red 0, green 255, blue 136
      {u"00ff88", 0x88FF00},
      {u"ABCDEF", 0xEFCDAB},
      {u"0f8a7", -1},
      {u"0f", -1},
      {u"0g8", -1},
      {u"\\30 f8", 8978176},
      {u"\\000030\\000066\\000038", 8978176},
      {u"\\000030 \\000066 \\000038 \\000030 \\000066 \\000038", 0xF8800F},
      {u"\\000030 \\000066 \\000038 \\000030 \\000066 \\000038  ", -1},  // the second blank is no part of the escape
  };
  for (const Row& row : rows) {
    const std::u16string text = row.text;
    SCOPED_TRACE(std::string(text.begin(), text.end()));
    StyleSourceBuffer source;
    // One segment is reserved before it is added, and the tokenizer is then built over the filled
    // source.
    ASSERT_TRUE(source.AllocSegments(1));
    source.AddSegment(text.data(), static_cast<int32_t>(text.size()));
    StyleTokenizer tokenizer(&source);
    // The last two arguments are a start and a length, not a start and an end, as the call with 50
    // and 3 below shows.
    EXPECT_EQ(ParseHexColor(&tokenizer, 0, static_cast<int32_t>(text.size())), row.color);
  }
  // Spans outside 3 to 54 units fail before they are read.
  const std::u16string long_text(55, u'0');
  // Made of zeros throughout, so the two failures below come from the length of the span and not
  // from a bad digit.
  StyleSourceBuffer source;
  ASSERT_TRUE(source.AllocSegments(1));
  source.AddSegment(long_text.data(), 55);
  StyleTokenizer tokenizer(&source);
  EXPECT_EQ(ParseHexColor(&tokenizer, 0, 55), -1);
  EXPECT_EQ(ParseHexColor(&tokenizer, 0, 2), -1);
  // Three zeros near the end of the same source are read as black, which shows that the limit is
  // on the span and not on the size of the source.
  EXPECT_EQ(ParseHexColor(&tokenizer, 50, 3), 0);
}

}  // namespace
