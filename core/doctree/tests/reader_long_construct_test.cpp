// A construct far longer than the reader's buffer, read in page-sized
// pieces: the unfinished tail is lexed again only each time the text after
// it has doubled, so the parse stays linear in the length.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/base/strings/text_buffer.h"
#include "core/doctree/markup_document.h"
#include "core/doctree/markup_document_xml.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/tests/document_page_doubles.h"
#include "core/doctree/tests/doctree_fixture.h"
#include "core/url/content_codes.h"

namespace document_test {
namespace {

class ReaderLongConstructTest : public doctree_test::DoctreeFixture {};

class Pieces : public Utf16Source {
 public:
  Pieces(const std::u16string& text, size_t size) : text_(text), size_(size) {}
  bool HasMoreData() override { return at_ < text_.size(); }
  bool HasDataReady() override { return true; }
  int32_t Read(uni_char* out, int32_t max) override {
    const size_t n = std::min({size_, static_cast<size_t>(max), text_.size() - at_});
    std::copy(text_.begin() + static_cast<std::ptrdiff_t>(at_), text_.begin() + static_cast<std::ptrdiff_t>(at_ + n),
              out);
    at_ += n;
    return static_cast<int32_t>(n);
  }

 private:
  const std::u16string& text_;
  size_t size_;
  size_t at_ = 0;
};

TEST_F(ReaderLongConstructTest, ATwoMegabyteAttributeInPagePiecesIsParsedALogarithmicNumberOfTimes) {
  for (const size_t length : {size_t{1} << 19, size_t{1} << 21}) {
    SCOPED_TRACE(length);
    const std::u16string text = u"<p title=\"" + std::u16string(length, u'v') + u"\">x<i>y</i>";
    {
      Pieces source(text, 6144);
      PageHost page;
      LayoutStateDouble layout;
      MarkupDocument document(&page, nullptr, nullptr, nullptr);
      document.SetLayoutState(&layout);
      ASSERT_EQ(document.LoadFromReader(&source, CONTENT_HTML), STATUS_OK);
      EXPECT_TRUE(document.IsComplete());
      MarkupNode* p = document.State()->BodyElement()->FirstChildNode();
      ASSERT_NE(p, nullptr);
      TextBuffer buffer;
      const uni_char* title = p->GetAttributeAsString(HTML_ATTRIBUTE_TITLE, 0, false, false, &buffer);
      ASSERT_NE(title, nullptr);
      EXPECT_EQ(std::u16string_view(title).size(), length);
      // Each parse ends a layout step. Offered at each piece, the tail
      // would be lexed length / 6144 times (341 for 2 MB); offered at each
      // doubling, about twice log2(length / 4096) times.
      const size_t parses = static_cast<size_t>(std::count(layout.log.begin(), layout.log.end(), 'E'));
      EXPECT_LE(parses, 2 * 10 + 6u) << layout.log;
    }
    ExpectAllReturned();
  }
}

}  // namespace
}  // namespace document_test
