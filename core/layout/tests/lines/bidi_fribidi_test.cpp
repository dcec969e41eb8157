// The visual order of mixed-direction lines against fribidi's on texts
// without brackets or isolates. Each character is one pixel wide, so a
// run's inline positions are its characters; a right-to-left segment reads
// its characters backwards.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/layout/lines/bidi_resolver.h"
#include "core/layout/lines/line_segments.h"
#include "core/layout/tests/content/container_script.h"
#include "core/layout/tests/layout_fixture.h"
#include "testing/one_shot_oracle.h"

namespace layout_test {
namespace {

std::string ToUtf8(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// fribidi's visual-to-logical map of the text in a paragraph of the
// direction, as the character indexes in visual order; empty with the
// launcher's reason in *error when fribidi could not answer.
std::string Fribidi(const std::u16string& text, bool rtl, std::string* error) {
  nimbo_testing::OneShotOracle oracle;
  if (!oracle.Run({"/usr/bin/fribidi", "--nopad", "--nobreak", "--novisual", "--vtol",
                   rtl ? "--rtl" : "--ltr", "{dir}/line.txt"},
                  {{"line.txt", ToUtf8(text) + "\n"}})) {
    *error = oracle.Error();
    return {};
  }
  std::string out = oracle.Output();
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

class BidiFribidiTest : public LayoutFixture {};

// Lays the text out word by word in one line and answers the character
// indexes in visual order, fribidi's way.
std::string OurVisualLine(const std::u16string& text, bool rtl) {
  ScriptedBoxSide side;
  side.box_width = 2000;
  side.quirks = true;
  side.style.direction = rtl ? CSS_KW_RTL : CSS_KW_LTR;
  Own<ContainerContent> content = MakeOwn<ContainerContent>();
  content->SetBoxSide(&side);
  side.container = content.get();
  LayoutContext context(nullptr);
  context.bidi_mode = 0;
  if (content->LayoutChildren(nullptr, &context, nullptr, CONTENT_FROM_START) != CONTENT_DONE) {
    return "layout failed";
  }
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == u' ') {
      if (!content->AddSpace(&context, 1, nullptr)) return "space failed";
      if (content->FlushLine(&context, false, false) != CONTENT_DONE) return "flush failed";
      ++i;
      continue;
    }
    size_t end = i;
    while (end < text.size() && text[end] != u' ') ++end;
    // A word of one script; a change of class inside it starts a new piece.
    size_t piece = i;
    while (piece < end) {
      size_t next = piece + 1;
      while (next < end && GetBidiClass(text[next]) == GetBidiClass(text[piece])) ++next;
      if (content->AddWord(nullptr, &context, static_cast<int32_t>(next - piece), 0, 10, 2, 0, 0, 0,
                           0, 0, &text[piece], false, false) != CONTENT_DONE) {
        return "word failed";
      }
      piece = next;
    }
    i = end;
  }
  if (content->FinishLayout(&context) != CONTENT_DONE) return "finish failed";
  const LineItem* line = static_cast<const LineItem*>(content->Items().First());
  if (!line || line->NextItem()) return "not one line";
  LineSegment segments[MAX_LINE_SEGMENTS];
  const int32_t count =
      BuildLineSegments(content->GetBidiRuns(), line, segments, MAX_LINE_SEGMENTS);
  if (count <= 0) return "no segments";
  ReorderSegments(segments, count);
  std::string visual;
  for (int32_t s = 0; s < count; ++s) {
    const int32_t first = segments[s].start - line->GetInlinePosition();
    for (int32_t k = 0; k < segments[s].width; ++k) {
      const int32_t index = (segments[s].level & 1) ? first + segments[s].width - 1 - k : first + k;
      if (!visual.empty()) visual += ' ';
      visual += std::to_string(index);
    }
  }
  return visual;
}

TEST_F(BidiFribidiTest, VisualOrderAgreesWithFribidi) {
  struct Row {
    const char16_t* text;
    bool rtl;
  };
  const Row rows[] = {
      {u"abc \u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD def", false},
      {u"abc \u05E9\u05DC\u05D5\u05DD 123 \u05E2\u05D5\u05DC\u05DD", false},
      {u"\u05E9\u05DC\u05D5\u05DD abc \u05E2\u05D5\u05DC\u05DD", false},
      {u"\u05E9\u05DC\u05D5\u05DD 12 34 \u05E2\u05D5\u05DC\u05DD xyz", false},
      {u"123 456 abc", false},
      {u"abc def \u05E9\u05DC\u05D5\u05DD", true},
      {u"\u05D0\u05D1 abc 42 \u05D2\u05D3", true},
      {u"\u0627\u0644\u0633\u0644\u0627\u0645 abc \u0639\u0644\u064A\u0643\u0645", false},
  };
  for (const Row& row : rows) {
    std::string error;
    const std::string expected = Fribidi(row.text, row.rtl, &error);
    ASSERT_FALSE(expected.empty()) << "fribidi did not answer: " << error;
    EXPECT_EQ(OurVisualLine(row.text, row.rtl), expected) << ToUtf8(row.text);
  }
}

}  // namespace
}  // namespace layout_test
