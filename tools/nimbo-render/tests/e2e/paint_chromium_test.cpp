// What the whole program paints of outlines and bevelled borders, against
// chromium's screenshot of the same page: a block's outline outside its
// offset, an inline's outline round both of its lines and round an inline
// block taller than its line, the outset and inset greys of a table with a
// border attribute, a rule drawn as a grey bevel rather than in black, and
// bevels of no given colour in greys.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "testing/one_shot_oracle.h"
#include "tools/nimbo-render/tests/command_run.h"

namespace {

constexpr int kWidth = 300;
constexpr int kHeight = 200;
constexpr uint32_t WHITE = 0xFFFFFF;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Any PNG (filtered rows, alpha or none), as 0xRRGGBB words.
bool ReadImage(const std::string& path, Image* image, std::string* error) {
  std::string output;
  const int status = RunCommand(
      "python3 -c \"import sys; sys.path.insert(0, '" NIMBO_RENDER_TESTS
      "'); import png_rows; w, h, rows = png_rows.read_rows(sys.argv[1]); print(w, h); "
      "[print(' '.join('%02x%02x%02x' % tuple(r[i:i + 3]) for i in range(0, len(r), 3))) "
      "for r in rows]\" '" +
          path + "'",
      &output);
  if (status != 0) {
    *error = output;
    return false;
  }
  std::istringstream in(output);
  in >> image->width >> image->height;
  std::string word;
  while (in >> word) image->pixels.push_back(static_cast<uint32_t>(std::stoul(word, nullptr, 16)));
  if (image->pixels.size() != static_cast<size_t>(image->width) * image->height) {
    *error = "short image " + path;
    return false;
  }
  return true;
}

class PaintChromiumTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/nimbo-paint-chromium-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    const std::string page = NIMBO_RENDER_TESTS "/paint/outlines_and_bevels.html";
    std::string errors;
    ASSERT_EQ(
        RunCommand(std::string(NIMBO_RENDER) + " --width " + std::to_string(kWidth) + " --height " +
                       std::to_string(kHeight) + " 'file://" + page + "' '" + dir_ + "/ours.png'",
                   &errors),
        0)
        << errors;
    ASSERT_TRUE(ReadImage(dir_ + "/ours.png", &ours_, &errors)) << errors;

    std::vector<std::string> argv = {"/usr/bin/chromium", "--headless"};
    if (geteuid() == 0) argv.push_back("--no-sandbox");
    argv.insert(argv.end(), {"--disable-gpu", "--no-first-run", "--disable-background-networking",
                             "--disable-component-update", "--disable-sync", "--hide-scrollbars",
                             "--user-data-dir={dir}/profile"});
    argv.push_back("--window-size=" + std::to_string(kWidth) + "," + std::to_string(kHeight));
    argv.push_back("--screenshot=" + dir_ + "/theirs.png");
    argv.push_back("file://{dir}/case.html");
    nimbo_testing::OneShotOracle chromium;
    ASSERT_TRUE(chromium.Run(argv, {{"case.html", ReadFile(page)}}, 120000)) << chromium.Error();
    ASSERT_TRUE(ReadImage(dir_ + "/theirs.png", &theirs_, &errors)) << errors;
    ASSERT_EQ(ours_.width, theirs_.width);
    ASSERT_EQ(ours_.height, theirs_.height);
  }
  void TearDown() override {
    std::string ignored;
    static_cast<void>(RunCommand("rm -rf '" + dir_ + "'", &ignored));
  }
  // The pixels of [left, right) × [top, bottom) where the two differ, as
  // text, at most a few.
  std::string Differences(int left, int top, int right, int bottom, int* count) const {
    std::string out;
    *count = 0;
    for (int y = top; y < bottom; ++y) {
      for (int x = left; x < right; ++x) {
        if (ours_.At(x, y) == theirs_.At(x, y)) continue;
        if (++*count <= 6) {
          char text[64];
          std::snprintf(text, sizeof text, " (%d,%d) ours %06x theirs %06x", x, y, ours_.At(x, y),
                        theirs_.At(x, y));
          out += text;
        }
      }
    }
    return out;
  }

  std::string dir_;
  Image ours_;
  Image theirs_;
};

TEST_F(PaintChromiumTest, OutlinesOfABlockAndOfAnInlineOverTwoLinesPaintAsChromiums) {
  struct Area {
    const char* name;
    int left, top, right, bottom;
  } areas[] = {
      {"block outline with an offset", 0, 0, 90, 45},
      {"inline outline over two lines", 90, 0, 220, 60},
  };
  for (const Area& area : areas) {
    SCOPED_TRACE(area.name);
    int count = 0;
    const std::string differences =
        Differences(area.left, area.top, area.right, area.bottom, &count);
    EXPECT_EQ(count, 0) << differences;
    // Something was drawn there, in the outline's colour.
    bool inked = false;
    for (int y = area.top; y < area.bottom; ++y) {
      for (int x = area.left; x < area.right; ++x) inked = inked || ours_.At(x, y) != WHITE;
    }
    EXPECT_TRUE(inked);
  }
  EXPECT_EQ(ours_.At(5, 5), 0x0000FFu) << "the outline lies outside the offset";
  EXPECT_EQ(ours_.At(10, 10), 0xFFE0E0u) << "and does not cover the box";
}

TEST_F(PaintChromiumTest, AnInlineBlockTallerThanItsLineJoinsTheOutlineOfTheInlineItIsIn) {
  // Equal but the inner corner where the line's bottom edge meets the
  // block's side, whose one pixel chromium fills.
  int count = 0;
  const std::string differences = Differences(140, 90, 260, 150, &count);
  EXPECT_LE(count, 1) << differences;
  // The outline runs round the taller block's bottom, below the line.
  bool below = false;
  for (int x = 150; x < 260; ++x) below = below || ours_.At(x, 137) == 0xA000A0u;
  EXPECT_TRUE(below);
}

TEST_F(PaintChromiumTest, ABorderedTableShadesItsBevelsInChromiumsGreys) {
  // The corners, where chromium blends the two shades along the
  // diagonal, are left out.
  int count = 0;
  const std::string differences = Differences(0, 55, 100, 100, &count);
  EXPECT_LE(count, 6) << differences;
  // Outset table and inset cells: light above, dark below, no black.
  for (int y = 55; y < 100; ++y) {
    for (int x = 0; x < 100; ++x) EXPECT_NE(ours_.At(x, y), 0u) << x << "," << y;
  }
}

TEST_F(PaintChromiumTest, ARuleIsAnInsetGreyBevelWhereChromiumDrawsIt) {
  // Where chromium inks the rule, so do we, in its two greys; only the
  // two end pixels, which chromium blends, may differ.
  int top_row = -1, bottom_row = -1, left = kWidth, right = -1;
  for (int y = 120; y < 145; ++y) {
    for (int x = 5; x < 140; ++x) {
      const bool theirs = theirs_.At(x, y) != WHITE;
      EXPECT_EQ(ours_.At(x, y) != WHITE, theirs) << x << "," << y;
      if (!theirs) continue;
      if (top_row < 0) top_row = y;
      bottom_row = y;
      left = std::min(left, x);
      right = std::max(right, x);
    }
  }
  ASSERT_GE(top_row, 0);
  ASSERT_GT(bottom_row, top_row);
  int count = 0;
  const std::string differences = Differences(left + 1, top_row, right, bottom_row + 1, &count);
  EXPECT_EQ(count, 0) << differences;
  EXPECT_EQ(ours_.At(60, top_row), 0x9A9A9Au);
  EXPECT_EQ(ours_.At(60, bottom_row), 0xEEEEEEu);
}

TEST_F(PaintChromiumTest, BevelsWithoutAGivenColourShadeInChromiumsGreys) {
  // Boxes 28 px square, 4 px sides, 32 px apart, in dark red text: inset,
  // groove and outset currentColor take the greys; the corner squares,
  // which chromium blends along the diagonal, are left out.
  constexpr int kLeft = 270, kTop = 70, kSize = 28, kSide = 4, kStep = 32;
  const char* names[] = {"inset", "groove", "outset currentColor"};
  for (int box = 0; box < 3; ++box) {
    SCOPED_TRACE(names[box]);
    const int top = kTop + box * kStep;
    struct Strip {
      int left, top, right, bottom;
    } strips[] = {
        {kLeft + kSide, top, kLeft + kSize - kSide, top + kSide},
        {kLeft + kSide, top + kSize - kSide, kLeft + kSize - kSide, top + kSize},
        {kLeft, top + kSide, kLeft + kSide, top + kSize - kSide},
        {kLeft + kSize - kSide, top + kSide, kLeft + kSize, top + kSize - kSide},
    };
    for (const Strip& strip : strips) {
      int count = 0;
      const std::string differences =
          Differences(strip.left, strip.top, strip.right, strip.bottom, &count);
      EXPECT_EQ(count, 0) << differences;
      EXPECT_NE(ours_.At(strip.left, strip.top), WHITE);
    }
  }
  // A given colour keeps shades of its own, a quarter of the way towards
  // black and towards white (chromium draws #6C0000 and #FF0000).
  const int given_top = kTop + 3 * kStep;
  EXPECT_EQ(ours_.At(kLeft + kSize / 2, given_top + 1), 0x900000u);
  EXPECT_EQ(ours_.At(kLeft + kSize / 2, given_top + kSize - 2), 0xD14141u);
}

}  // namespace
