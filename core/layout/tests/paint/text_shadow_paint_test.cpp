// Text shadows as the paint walk draws them: each in list order under the
// text, at its offsets and in its colour, a blurred one inside a blur
// layer whose radius stays within 1 to 100.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/layout/tests/paint/laid_out_page_fixture.h"
#include "core/layout/tests/paint/paint_doubles.h"

namespace {

const char kShadows[] =
    "<!DOCTYPE html><html><head><style>"
    "html,body,p{margin:0;padding:0;border:0;display:block}"
    "body{font-family:\"DejaVu Sans\";font-size:16px;line-height:20px;color:#000000}"
    "#p{text-shadow:1px 2px #ff0000,3px 4px 300px #0000ff,-1px 0 #00ff00}"
    "</style></head><body><p id=\"p\">Hi</p><p id=\"plain\">Ho</p></body></html>";

// The recording view takes colours with blue first.
constexpr int32_t Bgr(int32_t rgb) {
  return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

struct TextRun {
  int32_t x = 0, y = 0;
  std::string word;
  int32_t color = 0;
};

class TextShadowPaintTest : public layout_test::LaidOutPageFixture {
 protected:
  void SetUp() override {
    LaidOutPageFixture::SetUp();
    LayOut(kShadows);
  }
  // The text and blur calls in order, the runs parsed.
  std::vector<std::string> TextAndBlur() const {
    std::vector<std::string> out;
    for (const std::string& call : view_.calls) {
      const layout_test::RecordedCall split = layout_test::SplitCall(call);
      const std::string kind(split.call);
      if (kind.rfind("text ", 0) == 0 || kind.rfind("blur ", 0) == 0 || kind == "end blur") {
        out.push_back(kind);
      }
    }
    return out;
  }
  static bool Parse(const std::string& call, TextRun* run) {
    char word[16] = {};
    unsigned color = 0;
    int flags = 0;
    if (std::sscanf(call.c_str(), "text %d,%d \"%15[^\"]\" #%x flags %d", &run->x, &run->y, word,
                    &color, &flags) != 5) {
      return false;
    }
    run->word = word;
    run->color = static_cast<int32_t>(color);
    return true;
  }
};

TEST_F(TextShadowPaintTest, ThreeShadowsDrawTheTextFourTimesTheBlurCutTo100) {
  layout_test::PaintDocumentDouble document;
  Paint(&document);
  const std::vector<std::string> calls = TextAndBlur();
  std::vector<TextRun> hi;
  int32_t ho = 0;
  size_t blur_at = calls.size(), end_blur_at = calls.size(), blue_at = calls.size();
  for (size_t i = 0; i < calls.size(); ++i) {
    TextRun run;
    if (calls[i].rfind("blur ", 0) == 0) {
      blur_at = i;
      EXPECT_NE(calls[i].find("radius 100"), std::string::npos) << calls[i];
    } else if (calls[i] == "end blur") {
      end_blur_at = i;
    } else if (Parse(calls[i], &run)) {
      if (run.word == "Ho") ++ho;
      if (run.word != "Hi") continue;
      if (run.color == Bgr(0x0000FF)) blue_at = i;
      hi.push_back(run);
    }
  }
  // The unshadowed paragraph is drawn once.
  EXPECT_EQ(ho, 1);
  ASSERT_EQ(hi.size(), 4u);
  // Shadows first, in list order, each at its offsets from the text.
  const TextRun& text = hi[3];
  EXPECT_EQ(text.color, 0);
  struct Expected {
    int32_t dx, dy, rgb;
  } shadows[] = {{1, 2, 0xFF0000}, {3, 4, 0x0000FF}, {-1, 0, 0x00FF00}};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(hi[i].x - text.x, shadows[i].dx);
    EXPECT_EQ(hi[i].y - text.y, shadows[i].dy);
    EXPECT_EQ(hi[i].color, Bgr(shadows[i].rgb));
  }
  // Only the blurred one is drawn inside the blur layer.
  EXPECT_LT(blur_at, blue_at);
  EXPECT_LT(blue_at, end_blur_at);
  EXPECT_EQ(end_blur_at, blue_at + 1);
}

}  // namespace
