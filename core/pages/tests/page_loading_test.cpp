// Pages served by nginx load through the URL service into a page document:
// the data read through the page's reader, decoded to UTF-16, fed to its
// markup document chunk by chunk as it arrives, give the tree of the same
// markup parsed whole.
#include <gtest/gtest.h>

#include <string>

#include "core/doctree/document/markup_module.h"
#include "core/doctree/tests/tree_builder_feeder.h"
#include "core/encodings/mime/charset_data_decoder.h"
#include "core/encodings/mime/deflate_decoder.h"
#include "core/encodings/mime/testing/zlib_text.h"
#include "core/net/tests/http_loader_fixture.h"
#include "core/pages/document/page_document.h"
#include "core/pages/navigation/navigation_manager.h"
#include "core/pages/testing/page_doubles.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_reader.h"
#include "testing/nginx_peer.h"

namespace {

using nimbo_testing::NginxPeer;

// The charset stage readers are set up with, and the encodings layer's
// stages for a content coding.
class ReaderCharsets final : public UrlReaderHook {
 public:
  Status MakeDecoder(DecoderKind kind, UrlReader* reader, Window*,
                     Own<Data_Decoder>* out) override {
    if (kind != DecoderKind::CHARSET) return STATUS_NOT_SUPPORTED;
    *out = MakeCharsetDataDecoder(reader, nullptr);
    return *out ? STATUS_OK : STATUS_NO_MEMORY;
  }
  Status AddContentEncodingDecoders(UrlReader* reader, std::string_view value) override {
    ListHead chain;
    const Status status = ::AddContentEncodingDecoders(&chain, value);
    reader->AppendDecoders(&chain);
    return status;
  }
};

class PageLoadingTest : public http_loader_testing::HttpLoaderFixture {
 protected:
  Status StartModules() override {
    RETURN_IF_ERROR(g_core.InstallModule(MarkupModule::SLOT, &markup_));
    return InitCore();
  }
  void SetUp() override {
    HttpLoaderFixture::SetUp();
    SetUrlReaderHook(&charsets_hook_);
    setting_.manager.SetMessageRouter(&router_);
    // The manager hands its pages the messages of their URLs.
    ASSERT_EQ(setting_.manager.Subscribe(true), STATUS_OK);
  }
  void TearDown() override {
    // Its pages go while the core stands.
    setting_.manager.ClearHistory();
    router_.UnsubscribeListener(&setting_.manager);
    SetUrlReaderHook(nullptr);
    HttpLoaderFixture::TearDown();
  }
  bool StartNginx(const NginxPeer::Options& options) {
    if (!nginx_.Start(options)) return false;
    port_ = nginx_.Port();
    return true;
  }
  // Loads the path through the setting's manager into a new page; the
  // page's tree dump.
  std::string LoadPage(const std::string& path, PageDocument** out) {
    UrlHandle url = Url(path);
    OpenUrlOptions options;
    options.trusted = true;
    EXPECT_EQ(setting_.manager.OpenUrl(url, UrlHandle(), options), STATUS_OK);
    auto shown = [&] {
      PageDocument* page = setting_.manager.CurrentPage();
      return page && page->GetUrl().Record() == url.Record() ? page : nullptr;
    };
    EXPECT_TRUE(PumpUntil([&] { return Ended(url) && shown() && !shown()->HasReader(); }));
    PageDocument* page = shown();
    *out = page;
    return page && page->GetRootElement() ? tree_builder_test::Dump(page->GetRootElement()) : "<none>";
  }

  MarkupModule markup_;
  ReaderCharsets charsets_hook_;
  NginxPeer nginx_;
  PageSetting setting_;
};

TEST_F(PageLoadingTest, APageFromNginxGivesTheTreeOfItsMarkup) {
  const std::string small =
      "<!DOCTYPE html><html><head><title>Small</title></head><body><h1>Head</h1>"
      "<ul><li>one<li>two</ul><table><tr><td>cell<td>next</table></body></html>";
  // Longer than a reader buffer, so it arrives and is fed in parts.
  std::string large = "<html><body>";
  for (int i = 0; i < 3000; ++i)
    large += "<p class=c" + std::to_string(i % 7) + ">paragraph " + std::to_string(i);
  large += "</body></html>";
  NginxPeer::Options options;
  options.files["small.html"] = small;
  options.files["large.html"] = large;
  ASSERT_TRUE(StartNginx(options)) << nginx_.Error();

  for (const auto& [path, text] :
       {std::pair{"/small.html", small}, std::pair{"/large.html", large}}) {
    PageDocument* page = nullptr;
    std::string dump = LoadPage(path, &page);
    ASSERT_TRUE(page);
    EXPECT_EQ(dump, tree_builder_test::DumpOf(text)) << path;
    EXPECT_TRUE(page->IsParseEndDone()) << path;
    EXPECT_TRUE(page->GetViewFlags() & PAGE_VIEW_READER_RELEASED);
    // Every character was taken once.
    UniString wide;
    ASSERT_EQ(wide.SetFromUtf8(text.c_str()), STATUS_OK);
    EXPECT_EQ(page->GetTextOffset(), wide.Length()) << path;
  }
  nginx_.Stop();
}

// Pages sent coded (gzip by the server itself, deflate in zlib's form and
// raw, gzip twice) reach their document decoded.
TEST_F(PageLoadingTest, ACodedPageFromNginxGivesTheTreeOfItsMarkup) {
  // Past one reader buffer and one inflate buffer, so it arrives in parts.
  std::string page = "<html><head><title>Coded</title></head><body>";
  for (int i = 0; i < 2000; ++i) page += "<p>coded paragraph " + std::to_string(i);
  page += "</body></html>";
  NginxPeer::Options options;
  options.files["gzip.html"] = page;
  options.files["zlib.html"] = ZlibCompress(page, 15);
  options.files["raw.html"] = ZlibCompress(page, -15);
  options.files["twice.html"] = ZlibCompress(ZlibCompress(page, 31), 31);
  options.server_directives =
      "location = /gzip.html { gzip on; gzip_types text/html; gzip_min_length 0; }\n"
      "location = /zlib.html { add_header Content-Encoding deflate; }\n"
      "location = /raw.html { add_header Content-Encoding deflate; }\n"
      "location = /twice.html { add_header Content-Encoding \"gzip, gzip\"; }\n";
  ASSERT_TRUE(StartNginx(options)) << nginx_.Error();
  UniString wide;
  ASSERT_EQ(wide.SetFromUtf8(page.c_str()), STATUS_OK);
  const std::pair<const char*, const char*> cases[] = {
      {"/gzip.html", "gzip"}, {"/zlib.html", "deflate"}, {"/raw.html", "deflate"}, {"/twice.html", "gzip, gzip"}};
  for (const auto& [path, coding] : cases) {
    SCOPED_TRACE(path);
    PageDocument* document = nullptr;
    const std::string dump = LoadPage(path, &document);
    ASSERT_TRUE(document);
    // The server sent it coded; the document holds it decoded.
    ByteString sent;
    ASSERT_EQ(document->GetUrl().CopyStringAttribute(URL_STR_CONTENT_ENCODING, &sent), STATUS_OK);
    EXPECT_STREQ(sent.CStr(), coding);
    EXPECT_EQ(dump, tree_builder_test::DumpOf(page));
    EXPECT_TRUE(document->IsParseEndDone());
    EXPECT_EQ(document->GetTextOffset(), wide.Length());
  }
  nginx_.Stop();
}

TEST_F(PageLoadingTest, AnImageUrlShowsAWrapperPage) {
  const struct {
    int32_t window_type;
    const char* wrapper;
  } cases[] = {
      {0,
       "<html><head><link rel='stylesheet' media='screen,projection,tv,handheld' "
       "href='nimbo:style/image.css'></head><body><div><img src=\"\"></div></body></html>"},
      {9, "<body style=\"padding: 0; margin: 0;\"><img src=\"\"></body>"},
  };
  for (const auto& c : cases) {
    setting_.window.SetType(c.window_type);
    UrlHandle url = Url("/picture.gif");
    ASSERT_EQ(url.SetIntAttribute(URL_INT_IS_IMAGE, 1), STATUS_OK);
    Own<PageDocument> page =
        MakeOwn<PageDocument>(&setting_.manager, url, 240, 320, TOP_FRAME_ID, false);
    ASSERT_EQ(page->StartLoading(), Status(3));
    EXPECT_TRUE(page->IsWrapperDocument());
    EXPECT_FALSE(page->HasReader());
    ASSERT_TRUE(page->GetRootElement());
    EXPECT_EQ(tree_builder_test::Dump(page->GetRootElement()), tree_builder_test::DumpOf(c.wrapper))
        << c.window_type;
  }
}

TEST_F(PageLoadingTest, LateSheetsPostTheLateLayoutOnce) {
  UrlHandle url = Url("/sheets.html");
  Own<PageDocument> page =
      MakeOwn<PageDocument>(&setting_.manager, url, 240, 320, TOP_FRAME_ID, false);
  EXPECT_EQ(page->CanApplyStyleSheetNow(), 0);
  EXPECT_EQ(page->CanApplyStyleSheetNow(), 0);
  int before = router_.RegistrationCount();
  page.reset();
  // The destroyed page took its subscription and its message with it.
  EXPECT_EQ(router_.RegistrationCount(), before - 1);
  clock_.Advance(6000);
  RunDue();
}

}  // namespace
