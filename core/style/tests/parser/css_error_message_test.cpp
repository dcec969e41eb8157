/*
 * Checks the text that FormatCssErrorMessage writes for a tokenizer's cursor: the given message,
 * the line number, the line itself, and dashes up to a caret. The cursor is placed by reading a
 * number of tokens from a StyleSourceBuffer, so the expected strings depend on how the tokenizer
 * splits the text.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/style/parser/css_error_message.h"
#include "core/style/parser/style_source_buffer.h"
#include "core/style/parser/style_tokenizer.h"

namespace {

// The message with the cursor after the first `tokens` tokens.
std::u16string MessageAfter(const std::u16string& text, int tokens) {
  StyleSourceBuffer source;
  EXPECT_TRUE(source.AllocSegments(2));
  // Cutting at the middle makes the excerpt join two segments; for the one-unit text the first
  // half is empty.
  source.AddSegment(text.data(), static_cast<int32_t>(text.size() / 2));
  source.AddSegment(text.data() + text.size() / 2, static_cast<int32_t>(text.size() - text.size() / 2));
  StyleTokenizer tokenizer(&source);
  for (int i = 0; i < tokens; ++i) (void)tokenizer.NextToken();
  UniString out;
  EXPECT_EQ(FormatCssErrorMessage(tokenizer, u"Declaration syntax error", &out), STATUS_OK);
  return out.CStr();
}

// The tab is shown as one blank and counts as one unit: tab, d, blank and e give the four dashes.
TEST(CssErrorMessageTest, ShowsTheLineWithACaretAtTheCursor) {
  // Ten tokens end after the "e" of line 2: the caret stands under the ";".
  EXPECT_EQ(MessageAfter(u"a{b:c;\n\td e;f}", 10),
            u"Declaration syntax error\n\nLine 2:\n   d e;f}\n  ----^");
  EXPECT_EQ(MessageAfter(u"x", 0), u"Declaration syntax error\n\nLine 1:\n  x\n  ^");
}

TEST(CssErrorMessageTest, ShowsAtMostEightyUnitsOfALongLine) {
  std::u16string line(1 << 20, u'a');
  line[(1 << 20) - 100] = u' ';  // the cursor stops after the blank
  const std::u16string message = MessageAfter(line, 2);
  // The cursor is at 2^20 - 99, just past the blank, so the excerpt is the 80 units that end
  // there.
  const std::u16string excerpt = line.substr((1 << 20) - 99 - 80, 80);
  EXPECT_EQ(message, u"Declaration syntax error\n\nLine 1:\n  " + excerpt + u"\n  " + std::u16string(80, u'-') + u"^");
}

TEST(CssErrorMessageTest, OutOfMemoryIsReported) {
  const std::u16string text = u"a{b:c;\n\td e;f}";
  StyleSourceBuffer source;
  ASSERT_TRUE(source.AllocSegments(1));
  source.AddSegment(text.data(), static_cast<int32_t>(text.size()));
  StyleTokenizer tokenizer(&source);
  for (int i = 0; i < 10; ++i) (void)tokenizer.NextToken();
  const uint64_t failures = SweepAllocationFailures([&] {
    UniString out;
    const Status status = FormatCssErrorMessage(tokenizer, u"Declaration syntax error", &out);
    EXPECT_TRUE(status == STATUS_OK || status == STATUS_NO_MEMORY);
  });
  EXPECT_GT(failures, 0u);
}

}  // namespace
