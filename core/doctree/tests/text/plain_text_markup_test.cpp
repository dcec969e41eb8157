#include <gtest/gtest.h>

#include <string>

#include "core/base/memory/core_alloc.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/doctree/text/plain_text_markup.h"

namespace {

std::u16string Escaped(const std::u16string& text) {
  uni_char* out = EscapeTextForXml(text.c_str());
  EXPECT_NE(out, nullptr);
  std::u16string result = out ? out : u"(null)";
  CoreFree(out);
  return result;
}

TEST(PlainTextMarkupTest, EscapesMarkupAndShowsControlCharacters) {
  const struct {
    std::u16string text, expected;
  } kRows[] = {
      {u"", u""},
      {u"plain words, nothing to do", u"plain words, nothing to do"},
      {u"a<b>&\"c\"'", u"a&lt;b&gt;&amp;&quot;c&quot;'"},
      // TAB, LF and CR stay; form feed and vertical tab are white space
      // but shown as codes, as is every other control below 128.
      {u"\t\n\r\f\v\x01\x1f\x7f", u"\t\n\r\\0C\\0B\\01\\1F\\7F"},
      // From 128 on everything stays, C1 controls included.
      {u"\x80\x9f\u00a0\u2028\uffff", u"\x80\x9f\u00a0\u2028\uffff"},
      // No link detection.
      {u"see http://a.example/?x=1&y", u"see http://a.example/?x=1&amp;y"},
  };
  for (const auto& row : kRows) {
    EXPECT_EQ(Escaped(row.text), row.expected) << std::string(row.text.begin(), row.text.end());
  }
}

TEST(PlainTextMarkupTest, NullAndOutOfMemoryGiveNull) {
  EXPECT_EQ(EscapeTextForXml(nullptr), nullptr);
  for (const char16_t* text : {u"unchanged", u"<changed>"}) {
    uint64_t runs = SweepAllocationFailures([&] {
      uni_char* out = EscapeTextForXml(text);
      if (CoreAllocator::InjectedFailureHit()) {
        EXPECT_EQ(out, nullptr);
      }
      CoreFree(out);
    });
    EXPECT_EQ(runs, 1u);
  }
}

}  // namespace
