// Text that arrives in parts is fed to the page's markup document as it
// comes: the tree and the text offset are those of the whole text fed at
// once, whatever the cuts.
#include <gtest/gtest.h>

#include <string>

#include "core/base/strings/text_buffer.h"
#include "core/doctree/tests/tree_builder_feeder.h"
#include "core/encodings/charsets/charset_module.h"
#include "core/encodings/mime/charset_data_decoder.h"
#include "core/pages/document/page_document.h"
#include "core/pages/testing/page_doubles.h"
#include "core/pages/testing/pages_fixture.h"
#include "core/url/pages/generated_text.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_reader.h"
#include "core/url/resource/url_resource.h"
#include "core/url/testing/reader_charsets.h"

namespace {

// Tests share one life for a page: its text is appended to a URL, StartLoading begins the parse,
// FeedData carries on, and the page is destroyed before RunDue and before the fixture's members it
// points to.
class PageFeedTest : public PagesFixture {
 protected:
  Status InstallMore() override { return g_core.InstallModule(CharsetModule::SLOT, &charsets_); }
  // The hook goes in after the base set-up and comes out before the base tear-down, because the
  // pointer handed over is to a member that dies with the fixture.
  void SetUp() override {
    PagesFixture::SetUp();
    SetUrlReaderHook(&hook_);
  }
  void TearDown() override {
    SetUrlReaderHook(nullptr);
    PagesFixture::TearDown();
  }
  // Feeds the text cut at the given places; the page's tree dump.
  std::string FeedInParts(const std::u16string& text, const std::vector<size_t>& cuts,
                          int32_t* offset) {
    // A fresh address for each call (feed1, feed2 and so on) keeps one call's text from being
    // appended to that of the call before.
    UrlHandle url = Url(("http://pages.test/feed" + std::to_string(++serial_) + ".html").c_str());
    EXPECT_EQ(url.SetIntAttribute(URL_INT_LOAD_STATE, URL_LOAD_STATE_LOADING), STATUS_OK);
    Own<PageDocument> page =
        MakeOwn<PageDocument>(&setting_.manager, url, 240, 320, TOP_FRAME_ID, false);
    size_t at = 0;
    bool started = false;
    // Cuts must ascend and stay within the text. A cut below the last one would wrap the size_t
    // length, so substr would take all the rest and text would be fed twice. {10, 11, 12} gives
    // the parts 0-10, 10-11 and 11-12, and the tail from 12 follows after the loop.
    for (size_t cut : cuts) {
      EXPECT_EQ(
          AppendGeneratedText(url, GENERATED_RAW, std::u16string_view(text).substr(at, cut - at)),
          STATUS_OK);
      at = cut;
      // The load starts on the first part alone, so the parser meets the cut with nothing after
      // it; later parts go through FeedData. A good start answers Status(3), not STATUS_OK.
      if (!started) {
        EXPECT_EQ(page->StartLoading(), Status(3));
        started = true;
      } else {
        EXPECT_EQ(page->FeedData(false), STATUS_OK);
      }
    }
    EXPECT_EQ(AppendGeneratedText(url, GENERATED_RAW, std::u16string_view(text).substr(at)),
              STATUS_OK);
    EXPECT_EQ(FinishGeneratedData(url), STATUS_OK);
    // With no cuts, the load starts only now, when the text is whole and finished.
    if (!started) {
      EXPECT_EQ(page->StartLoading(), Status(3));
    }
    EXPECT_EQ(page->FeedData(false), STATUS_OK);
    EXPECT_FALSE(page->HasReader());
    *offset = page->GetTextOffset();
    // The dump walks the page's own tree, so it must be taken before the reset.
    std::string dump =
        page->GetRootElement() ? tree_builder_test::Dump(page->GetRootElement()) : "<none>";
    page.reset();
    RunDue();
    return dump;
  }

  CharsetModule charsets_;
  ReaderCharsets hook_;
  PageSetting setting_;
  int serial_ = 0;
};

TEST_F(PageFeedTest, CutsAnywhereGiveTheTreeOfTheWholeText) {
  const std::string markup =
      "<!DOCTYPE html><html><head><title>Cut &amp; fed</title><style>p{color:red}</style></head>"
      "<body><p id=a>first &lt;para&gt;<p>second<!-- a comment --><table><tr><td>x<td>y</table>"
      "<script>var a = '<p>';</script><b>bold<i>both</b>italic</i></body></html>";
  const std::u16string text = tree_builder_test::Wide(markup);
  const std::string whole = tree_builder_test::DumpOf(markup);
  // The cuts fall inside tokens: 1 just after the first "<", 10 to 12 in the doctype's name, 40
  // and 41 within "&amp;", which begins at 38, 60 and 61 within "<style>", 100 between "id" and
  // "=", 140 to 142 in the comment. The last split holds back only the final ">".
  const std::vector<std::vector<size_t>> splits = {
      {},
      {1},
      {10, 11, 12},
      {40, 41},
      {text.size() / 2},
      {5, 60, 61, 100, 140, 141, 142},
      {text.size() - 1},
  };
  for (const auto& cuts : splits) {
    int32_t offset = 0;
    EXPECT_EQ(FeedInParts(text, cuts, &offset), whole) << cuts.size();
    // The offset counts source units, not parsed characters: "&amp;" adds five, though it yields
    // one.
    EXPECT_EQ(offset, static_cast<int32_t>(text.size())) << cuts.size();
  }
}

TEST_F(PageFeedTest, TheTitleIsTheTitleElementsText) {
  UrlHandle url = Url("http://pages.test/titled.html");
  ASSERT_EQ(AppendGeneratedText(url, GENERATED_RAW, u"<title>  A \n  page </title><p>body"),
            STATUS_OK);
  ASSERT_EQ(FinishGeneratedData(url), STATUS_OK);
  Own<PageDocument> page =
      MakeOwn<PageDocument>(&setting_.manager, url, 240, 320, TOP_FRAME_ID, false);
  TextBuffer buffer;
  // Before StartLoading there is no title to give, and the answer is null rather than an empty
  // string.
  EXPECT_EQ(page->GetTitle(&buffer), nullptr);
  ASSERT_EQ(page->StartLoading(), Status(3));
  const uni_char* title = page->GetTitle(&buffer);
  ASSERT_NE(title, nullptr);
  // White space is trimmed at both ends and each inner run, line break included, becomes one
  // space.
  EXPECT_EQ(std::u16string(title), u"A page");
  page.reset();
  RunDue();
}

TEST_F(PageFeedTest, ARestartEndsTheFeedWithWhatIsThereWhileTheUrlStillLoads) {
  UrlHandle url = Url("http://pages.test/restarted.html");
  ASSERT_EQ(url.SetIntAttribute(URL_INT_LOAD_STATE, URL_LOAD_STATE_LOADING), STATUS_OK);
  ASSERT_EQ(AppendGeneratedText(url, GENERATED_RAW, u"<p>first part"), STATUS_OK);
  Own<PageDocument> page =
      MakeOwn<PageDocument>(&setting_.manager, url, 240, 320, TOP_FRAME_ID, false);
  ASSERT_EQ(page->StartLoading(), Status(3));
  // The URL is still loading and its data is never finished in this test, so the reader stays
  // until the restart takes it away.
  EXPECT_TRUE(page->HasReader());
  // Another URL's restart is not this page's.
  UrlHandle other = Url("http://pages.test/other.html");
  // Both messages answer STATUS_OK, so only the restarted flag tells whether the page took one as
  // its own.
  ASSERT_EQ(page->HandleUrlMessage(MSG_URL_RESTART, other.Record(), 0), STATUS_OK);
  EXPECT_FALSE(page->IsDataRestarted());
  ASSERT_EQ(page->HandleUrlMessage(MSG_URL_RESTART, url.Record(), 0), STATUS_OK);
  EXPECT_TRUE(page->IsDataRestarted());
  EXPECT_FALSE(page->HasReader());
  EXPECT_TRUE(page->GetViewFlags() & PAGE_VIEW_READER_RELEASED);
  // "<p>" is 3 units and "first part" 10, so all 13 that had arrived were parsed.
  EXPECT_EQ(page->GetTextOffset(), 13);
  EXPECT_FALSE(page->IsScriptWriteOpen());
  page.reset();
  RunDue();
}

// The parse runs under the page's own address, or, for a page made by a
// javascript: URL, under the address its navigation shows.
TEST_F(PageFeedTest, TheParseTakesTheNavigationsAddressForAJavascriptPage) {
  const UrlHandle shown = Url("http://pages.test/dir/shown.html");
  // Set for both cases, so the first also shows that an ordinary address wins over the manager's
  // loading URL.
  setting_.manager.SetLoadingUrl(shown);
  const struct {
    const char* address;
    const char* parsed_under;
  } cases[] = {
      {"http://pages.test/own.html", "http://pages.test/own.html"},
      {"javascript:'<p>made'", "http://pages.test/dir/shown.html"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    UrlHandle url = Url(c.address);
    ASSERT_EQ(AppendGeneratedText(url, GENERATED_RAW, u"<p><a href=x.html>made</a>"), STATUS_OK);
    ASSERT_EQ(FinishGeneratedData(url), STATUS_OK);
    Own<PageDocument> page =
        MakeOwn<PageDocument>(&setting_.manager, url, 240, 320, TOP_FRAME_ID, false);
    ASSERT_EQ(page->StartLoading(), Status(3));
    ASSERT_EQ(page->FeedData(false), STATUS_OK);
    ASSERT_NE(page->GetRootElement(), nullptr);
    // Records are compared, which relies on the same address giving the same record each time it
    // is looked up.
    EXPECT_EQ(page->GetMarkupDocument()->GetUrl().Record(), Url(c.parsed_under).Record());
    page.reset();
    RunDue();
  }
  // The manager is a fixture member and outlives TearDown, so its handle is let go here.
  setting_.manager.SetLoadingUrl(UrlHandle());
}

TEST_F(PageFeedTest, LoadingUnderAllocationFailuresAnswersNoMemoryAndLeaksNothing) {
  UrlHandle url = Url("http://pages.test/swept.html");
  ASSERT_EQ(url.SetIntAttribute(URL_INT_LOAD_STATE, URL_LOAD_STATE_LOADING), STATUS_OK);
  ASSERT_EQ(AppendGeneratedText(url, GENERATED_RAW, u"<p>one<p>two<table><tr><td>x</table>"),
            STATUS_OK);
  ASSERT_EQ(FinishGeneratedData(url), STATUS_OK);
  // The URL and its text are made once outside the sweep, so the failures strike only the making,
  // loading and feeding of a page, and each round reads the same data with a new page.
  uint64_t failures = SweepAllocationFailures([&] {
    Own<PageDocument> page =
        MakeOwn<PageDocument>(&setting_.manager, url, 240, 320, TOP_FRAME_ID, false);
    if (!page) return;
    Status status = page->StartLoading();
    // Anything but Status(3) means the start failed, and the only reason accepted is lack of
    // memory; the early return still destroys the page.
    if (status != Status(3)) {
      EXPECT_EQ(status, STATUS_NO_MEMORY);
      return;
    }
    status = page->FeedData(false);
    EXPECT_TRUE(status == STATUS_OK || status == STATUS_NO_MEMORY);
  });
  // More than ten failures show that the sweep got past the first few allocations.
  EXPECT_GT(failures, 10u);
  RunDue();
}

}  // namespace
