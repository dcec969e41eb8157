// A style sheet's resources collected and the sheet saved through a writer
// double: references resolved against the sheet, each URL listed once, the
// saver's names written, and a shortage of memory reported with nothing
// half made.
#include "core/net/saved_page/style_sheet_saver.h"
#include "core/net/saved_page/collected_urls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/encodings/charsets/text_file.h"
#include "core/net/saved_page/style_token_walk.h"
#include "core/url/testing/url_loader_double.h"

namespace {

// The URL tokens of a source: each "url(" up to the next ")".
class UrlScan final : public StyleTokenWalk {
 public:
  // Keeps a view, not a copy, so the source text must outlive the walk.
  explicit UrlScan(std::u16string_view source) : source_(source) {}
  // In "a { b: url(x.png) }" the "url(" is at 7 and the ")" at 16, so the text starts at 11 and
  // has 16 - 7 - 4 = 5 characters. Quotes would count as part of the text, and a "url(" that is
  // not closed ends the walk.
  bool Next(SavedPageStyleToken* token) override {
    const size_t open = source_.find(u"url(", at_);
    if (open == std::u16string_view::npos) return false;
    const size_t close = source_.find(u')', open);
    if (close == std::u16string_view::npos) return false;
    token->kind = SavedPageStyleToken::URL;
    token->text_start = open + 4;
    token->text_length = close - open - 4;
    at_ = close + 1;
    return true;
  }

 private:
  std::u16string_view source_;
  size_t at_ = 0;
};

Own<StyleTokenWalk> MakeScan(std::u16string_view source) { return MakeOwn<UrlScan>(source); }

// Write appends, so a sheet handed over in several pieces ends up whole in `written`.
class Writer final : public TextFileWriter {
 public:
  void Write(const uni_char* text, int length) override { written.append(text, static_cast<size_t>(length)); }
  Status Close() override { return STATUS_OK; }
  std::u16string written;
};

// The resolved URL's last path part under "files/".
class Names final : public SavedResourceNames {
 public:
  bool LocalName(const UrlHandle& url, bool, UniString* name) override {
    ByteString text;
    if (url.CopyStringAttribute(URL_STR_NAME, &text).IsError()) return false;
    asked.emplace_back(text.CStr());
    const std::string whole(text.CStr());
    return name->SetFrom8(("files/" + whole.substr(whole.rfind('/') + 1)).c_str()).IsOk();
  }
  std::vector<std::string> asked;
};

class StyleSheetSaverTest : public UrlLoadFixture {
 protected:
  // The scan is put in after the base fixture is up and taken out before that goes down, so it
  // does not stay behind for tests outside this fixture.
  void SetUp() override {
    UrlLoadFixture::SetUp();
    SetStyleTokenWalkMaker(&MakeScan);
  }
  void TearDown() override {
    SetStyleTokenWalkMaker(nullptr);
    UrlLoadFixture::TearDown();
  }
};

// Seen from /css/site.css, "../img/one.png" climbs to /img/one.png and "two.png" stays in /css.
// The names double is asked with the resolved URLs, not with the text of the sheet.
TEST_F(StyleSheetSaverTest, ReferencesResolveAgainstTheSheetAndTakeTheSaversNames) {
  const UrlHandle sheet = Url("http://h.test/css/site.css");
  const std::u16string source = u"a { b: url(../img/one.png) } c { d: url(two.png) }";
  const std::u16string_view view(source);
  Writer writer;
  Names names;
  ASSERT_EQ(SaveStyleSheetRewritten(&service_, sheet, nullptr, "utf-8", &names, &writer, &view, false), STATUS_OK);
  EXPECT_TRUE(writer.written == u"a { b: url(files/one.png) } c { d: url(files/two.png) }");
  EXPECT_EQ(names.asked, (std::vector<std::string>{"http://h.test/img/one.png", "http://h.test/css/two.png"}));
}

TEST_F(StyleSheetSaverTest, AShortageOfMemoryIsReportedAndNothingIsWritten) {
  const UrlHandle sheet = Url("http://h.test/css/site.css");
  const std::u16string source = u"a { b: url(../img/one.png) } c { d: url(two.png) }";
  const std::u16string_view view(source);
  const uint64_t failures = SweepAllocationFailures([&] {
    Writer writer;
    Names names;
    const Status status = SaveStyleSheetRewritten(&service_, sheet, nullptr, "utf-8", &names, &writer, &view, false);
    // The written text is checked only on a shortage. After STATUS_OK it may still hold an old
    // reference, because a name lookup that ran out of memory answers false.
    if (status == STATUS_NO_MEMORY) {
      EXPECT_TRUE(writer.written.empty());
    } else {
      EXPECT_EQ(status, STATUS_OK);
    }
  });
  EXPECT_GT(failures, 0u);
}

// "x.png" and "./x.png" both resolve to /css/x.png, so three references give two entries, in the
// order they first appear. "/y.png" starts from the root of the host.
TEST_F(StyleSheetSaverTest, CollectingListsEachUrlOnceOrReportsAShortageOfMemory) {
  const UrlHandle sheet = Url("http://h.test/css/site.css");
  const std::u16string source = u"a { b: url(x.png) } c { d: url(./x.png) } e { f: url(/y.png) }";
  {
    CollectedUrlList list;
    ASSERT_EQ(CollectStyleSheetUrls(&service_, sheet, source, &list), STATUS_OK);
    ASSERT_EQ(list.Count(), 2);
    ByteString first, second;
    ASSERT_EQ(list.Get(0).CopyStringAttribute(URL_STR_NAME, &first), STATUS_OK);
    ASSERT_EQ(list.Get(1).CopyStringAttribute(URL_STR_NAME, &second), STATUS_OK);
    EXPECT_STREQ(first.CStr(), "http://h.test/css/x.png");
    EXPECT_STREQ(second.CStr(), "http://h.test/y.png");
  }
  const uint64_t failures = SweepAllocationFailures([&] {
    CollectedUrlList list;
    const Status status = CollectStyleSheetUrls(&service_, sheet, source, &list);
    // Success has to mean a full list: a URL dropped for want of memory must not pass as STATUS_OK
    // with a count below 2.
    if (status != STATUS_NO_MEMORY) {
      EXPECT_EQ(status, STATUS_OK);
      EXPECT_EQ(list.Count(), 2);
    }
  });
  EXPECT_GT(failures, 0u);
}

}  // namespace
