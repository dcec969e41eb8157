// A page whose bytes end inside a character keeps one replacement for it
// in its text, however the decoded text is chunked.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/base/status/raise.h"
#include "core/base/strings/text_buffer.h"
#include "core/doctree/document/markup_document.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/testing/utf8_page_load.h"
#include "core/doctree/tests/doctree_fixture.h"

namespace page_decode_end_test {
namespace {

class PageDecodeEndTest : public doctree_test::DoctreeFixture {};

// The serializer is run inside a recovery frame, so that an error it raises ends up as a failed
// status in this check. The length is taken from the buffer rather than from a terminator.
std::u16string Written(MarkupDocument& document) {
  TextBuffer buffer;
  EXPECT_TRUE(RecoveryFrame::Run([&] {
                document.Root()->SerializeMarkup(&buffer, false, false, nullptr, false);
              }).IsOk());
  return std::u16string(buffer.CStr(), static_cast<size_t>(buffer.Length()));
}

// The cut cases hold two of three, three of four and one of two bytes of a character. However many
// bytes are there, one U+FFFD is expected for them, directly before the end of the body.
TEST_F(PageDecodeEndTest, ACutCharacterAtTheEndIsOneReplacement) {
  struct Case {
    std::string bytes;
    std::u16string text;
  };
  const Case cases[] = {
      {"<p>a\xE3\x81", u"<P>a\uFFFD</BODY>"},
      {"<p>a\xF0\x9F\x98", u"<P>a\uFFFD</BODY>"},
      {"<p>a\xC3", u"<P>a\uFFFD</BODY>"},
      // Whole, nothing is added.
      {"<p>a\xE3\x81\x82", u"<P>a\u3042</BODY>"},
  };
  for (const Case& c : cases) {
    // Chunks of 1 and 2 split the characters themselves, while 6144 is longer than any case and
    // gives the page in one piece.
    for (int chunk : {1, 2, 6144}) {
      SCOPED_TRACE(testing::Message() << c.bytes.size() << " bytes, chunk " << chunk);
      doctree_testing::Utf8PageLoader loader(chunk);
      doctree_testing::QuietPage page;
      MarkupDocument document(&page, nullptr, nullptr, nullptr);
      ASSERT_TRUE(loader.Load(&document, c.bytes));
      const std::u16string written = Written(document);
      EXPECT_NE(written.find(c.text), std::u16string::npos) << testing::PrintToString(written);
      // The search above finds the expected end but not a second replacement elsewhere; the count
      // does.
      EXPECT_EQ(std::count(written.begin(), written.end(), u'\uFFFD'),
                std::count(c.text.begin(), c.text.end(), u'\uFFFD'));
    }
  }
}

}  // namespace
}  // namespace page_decode_end_test
