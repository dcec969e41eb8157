// The window's display settings reach the page it shows: turning images
// off stops their loads and shows the pages without them, turning them on
// fetches them again; nginx serves the pages.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/display/view/document_view.h"
#include "core/doctree/loads/inline_url_record.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/graphics/raster/bitmap_painter.h"
#include "core/graphics/testing/one_pixel_gif.h"
#include "core/graphics/testing/recording_font_engine.h"
#include "core/graphics/testing/test_pixel_routines.h"
#include "core/pages/layout/page_layout_hosts.h"
#include "core/pages/layout/page_restyle.h"
#include "core/pages/loading/inline_load_table.h"
#include "core/pages/testing/window_pages_fixture.h"

namespace {

using nimbo_testing::NginxPeer;

std::string Page(const std::string& body) {
  return "<!DOCTYPE html><html><head><title>t</title></head><body>" + body + "</body></html>";
}

class WindowDisplaySettingsTest : public WindowPagesFixture {
 protected:
  static MarkupNode* ElementById(PageDocument* page, const std::u16string& id) {
    for (TreeNode* node = page ? page->GetRootElement() : nullptr; node; node = node->Next()) {
      auto* e = static_cast<MarkupNode*>(node);
      const uni_char* value = e->IsElement() ? e->GetIdValue() : nullptr;
      if (value && id == value) return e;
    }
    return nullptr;
  }
  // The element's border-box width once the page is laid out, -1 without
  // a box.
  int32_t WidthOf(PageDocument* page, const std::u16string& id) {
    EXPECT_EQ(page->Reflow(true, false, false), 0);
    auto* hosts = dynamic_cast<PageLayoutHosts*>(page->GetLayoutHost());
    MarkupNode* element = ElementById(page, id);
    int32_t left = 0, top = 0, right = -1, bottom = -1;
    if (!hosts || !element ||
        !hosts->RestyleOf()->GetBorderRect(element, &left, &top, &right, &bottom))
      return -1;
    return right - left + 1;
  }
  // Whether the page counts the URL's load as still arriving.
  static bool Loading(PageDocument* page, const UrlHandle& url) {
    InlineUrlRecord* record = page->InlineWork().FindInlineUrlRecord(url.Record(), true);
    return record && record->HasFlag(InlineUrlRecord::FLAG_LOADING);
  }
};

// Images turned off on a shown page: the load still arriving stops and the
// window's load ends, the picture that came gives way to its alternative;
// turned on again, the pictures are asked for again and shown.
TEST_F(WindowDisplaySettingsTest, ImagesTurnedOffAndOnReachTheShownPage) {
  NginxPeer::Options options;
  // One byte a second holds the load.
  options.server_directives = "location = /slow.gif { limit_rate 1; }";
  options.files = {{"page.html", Page("<p><img id=pic src=/pic.gif alt='A long alternative'>"
                                      "<img id=slow src=/slow.gif></p>")},
                   {"pic.gif", test_images::OnePixelGif()},
                   {"slow.gif", test_images::OnePixelGif()}};
  ASSERT_TRUE(StartNginx(options)) << nginx_.Error();
  window_->SetViewSize(240, 200);
  ASSERT_EQ(window_->GetImageMode(), 3);
  control_->image_modes.clear();
  OpenUrlOptions typed;
  typed.trusted = typed.user_requested = true;
  ASSERT_EQ(manager_->OpenUrl(Url("/page.html"), UrlHandle(), typed), STATUS_OK);
  ASSERT_TRUE(PumpUntil([&] {
    PageDocument* shown = manager_->CurrentPage();
    return shown && shown->IsParseEndDone();
  }));
  PageDocument* page = manager_->CurrentPage();
  const UrlHandle pic = Url("/pic.gif");
  const UrlHandle slow = Url("/slow.gif");
  ASSERT_TRUE(
      PumpUntil([&] { return pic.GetIntAttribute(URL_INT_LOAD_STATE) == URL_LOAD_STATE_LOADED; }));
  ASSERT_TRUE(Loading(page, slow));
  ASSERT_TRUE(window_->IsLoading());
  EXPECT_EQ(WidthOf(page, u"pic"), 1);

  window_->SetImageMode(1);
  EXPECT_EQ(page->GetViewFlags() & (PAGE_VIEW_LOADS_IMAGES | PAGE_VIEW_SHOWS_IMAGES), 0u);
  EXPECT_FALSE(Loading(page, slow));
  EXPECT_NE(slow.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_LOADING);
  ASSERT_TRUE(PumpUntil([&] { return !window_->IsLoading() && !window_->IsEndPosted(); }))
      << "the window waits for the stopped image";
  // The alternative text is wider than the one pixel of the picture.
  EXPECT_GT(WidthOf(page, u"pic"), 10);

  // Shown again: what is in the cache shows, nothing is fetched.
  window_->SetImageMode(2);
  EXPECT_EQ(page->GetViewFlags() & (PAGE_VIEW_LOADS_IMAGES | PAGE_VIEW_SHOWS_IMAGES),
            PAGE_VIEW_SHOWS_IMAGES);
  EXPECT_EQ(WidthOf(page, u"pic"), 1);
  EXPECT_FALSE(Loading(page, slow));

  // Loaded again: the stopped picture is asked for anew.
  window_->SetImageMode(3);
  EXPECT_EQ(page->GetViewFlags() & PAGE_VIEW_LOADS_IMAGES, PAGE_VIEW_LOADS_IMAGES);
  EXPECT_TRUE(Loading(page, slow));
  EXPECT_EQ(slow.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_LOADING);
  EXPECT_TRUE(PumpUntil([&] { return window_->IsLoading(); }));
  EXPECT_EQ(WidthOf(page, u"pic"), 1);
  // The host heard each mode: none, loaded ones only, all.
  EXPECT_EQ(control_->image_modes, (std::vector<int32_t>{0, 1, 2}));
  nginx_.Stop();
}

}  // namespace

// A forced encoding decodes the shown page again: bytes that read one way
// in UTF-8 and another in windows-1252 follow the window's choice over the
// charset the server declares, and no forced encoding gives the declared
// one back. The page is read again in its place: no history step is added.
TEST_F(WindowDisplaySettingsTest, AForcedEncodingReadsTheShownPageAgainInIt) {
  NginxPeer::Options options;
  options.files = {{"/utf8.html", "<p id=t>caf\xC3\xA9</p>"},
                   {"/latin.html", "<p id=t>caf\xE9</p>"}};
  options.server_directives = "charset utf-8;";
  ASSERT_TRUE(StartNginx(options));
  auto text = [&] {
    MarkupNode* p = ById(manager_->CurrentPage(), u"t");
    uni_char buffer[32] = {};
    if (p) p->GetTextContentInto(buffer, 32);
    return std::u16string(buffer);
  };
  const struct {
    const char* page;
    const char* forced;
    std::u16string shown;
  } cases[] = {
      {"/utf8.html", "windows-1252", u"caf\u00C3\u00A9"},
      {"/utf8.html", "", u"caf\u00E9"},
      {"/latin.html", "windows-1252", u"caf\u00E9"},
      {"/latin.html", "iso-8859-1", u"caf\u00E9"},
      {"/latin.html", "", u"caf\uFFFD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.page) + " " + c.forced);
    ASSERT_EQ(window_->SetForcedEncoding("windows-1250", true), STATUS_OK);
    ASSERT_EQ(window_->SetForcedEncoding("", true), STATUS_OK);
    Open(c.page);
    const std::u16string declared = text();
    ASSERT_EQ(declared, std::string(c.page) == "/utf8.html" ? u"caf\u00E9" : u"caf\uFFFD");
    const int32_t position = window_->GetHighestHistoryPosition();
    ASSERT_EQ(window_->SetForcedEncoding(c.forced, false), STATUS_OK);
    ASSERT_TRUE(PumpUntil([&] { return Settled(); }));
    EXPECT_EQ(text(), c.shown);
    EXPECT_EQ(window_->GetHighestHistoryPosition(), position);
  }
}

// Decoding that finds the page in another charset than the one it began
// with reads the stored bytes again from the start in the new one: by the
// guesser when much accented UTF-8 comes after a buffer of plain text, by
// a meta element that comes after such a buffer (too few accents for the
// guesser). The request is not sent again and one history step is added.
TEST_F(WindowDisplaySettingsTest, ACharsetFoundLateDecodesThePageAgain) {
  auto accents = [](int n) {
    std::string bytes;
    for (int i = 0; i < n; ++i) bytes += "caf\xC3\xA9 ";
    return bytes;
  };
  const std::string filler = "<!--" + std::string(9000, 'x') + "-->";
  NginxPeer::Options options;
  // The slow copy arrives in many small parts.
  options.server_directives = "location = /slow.html { limit_rate 8000; }";
  options.files = {
      {"/guessed.html", "<html><body>" + filler + "<p id=t>" + accents(40) + "</p></body></html>"},
      {"/slow.html", "<html><body>" + filler + "<p id=t>" + accents(40) + "</p></body></html>"},
      {"/meta.html", "<html><head>" + filler +
                         "<meta http-equiv=Content-Type content=\"text/html; "
                         "charset=utf-8\"></head><body><p id=t>" +
                         accents(3) + "</p></body></html>"},
  };
  ASSERT_TRUE(StartNginx(options));
  const struct {
    const char* path;
    int accents;
  } cases[] = {{"/guessed.html", 40}, {"/meta.html", 3}, {"/slow.html", 40}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    std::u16string expected;
    for (int i = 0; i < c.accents; ++i) expected += u"caf\u00E9 ";
    const size_t requests = nginx_.Requests().size();
    const int32_t position = window_->GetHighestHistoryPosition();
    Open(c.path);
    // The restart comes from the queue: a few more rounds let it run.
    int rounds = 0;
    ASSERT_TRUE(PumpUntil([&] { return ++rounds > 20 && Settled(); }));
    PageDocument* page = manager_->CurrentPage();
    ASSERT_NE(page, nullptr);
    MarkupNode* p = ById(page, u"t");
    ASSERT_NE(p, nullptr);
    std::vector<uni_char> buffer(expected.size() + 8);
    p->GetTextContentInto(buffer.data(), static_cast<int32_t>(buffer.size()));
    EXPECT_EQ(std::u16string(buffer.data()), expected);
    ByteString charset;
    ASSERT_EQ(page->GetUrl().CopyStringAttribute(URL_STR_CHARSET, &charset), STATUS_OK);
    EXPECT_STRCASEEQ(charset.CStr() ? charset.CStr() : "", "utf-8");
    EXPECT_EQ(nginx_.Requests(requests + 1).size(), requests + 1);
    EXPECT_EQ(window_->GetHighestHistoryPosition(), position + 1);
  }
  nginx_.Stop();
}

// A page bigger than memory keeps for it, with no cache folder to spill
// to, streams: what the reader took is gone by the time a late meta
// element names another charset. The page is fetched again (the server is
// asked anew, with no condition it could answer with the gone bytes) and
// read in the new charset, still with one history step; a whole copy is
// read again with no request, as above.
TEST_F(WindowDisplaySettingsTest, ACharsetFoundLateFetchesThePageAgainWhenItsBytesAreGone) {
  PrefGroup* core = CurrentPrefGroup(PREF_GROUP_CORE);
  ASSERT_NE(core, nullptr);
  const int32_t limit = core->FindInt("Cache", "Document");
  ASSERT_GE(limit, 0);
  ASSERT_EQ(core->WriteInt(limit, 64), STATUS_OK);
  const std::filesystem::path cache = prefs_.Folder().Host(u"\\Profile\\cache");
  std::filesystem::remove_all(cache);
  std::filesystem::create_directories(cache.parent_path());
  std::ofstream(cache) << "not a folder";

  const std::string filler = "<!--" + std::string(160 * 1024, 'x') + "-->";
  NginxPeer::Options options;
  // Arriving in parts, the page's reader takes each before the next comes.
  options.server_directives = "location = /big.html { limit_rate 400k; }";
  options.files = {{"/big.html", "<html><head>" + filler +
                                     "<meta http-equiv=Content-Type content=\"text/html; "
                                     "charset=utf-8\"></head><body><p id=t>caf\xC3\xA9 caf\xC3\xA9"
                                     "</p></body></html>"}};
  ASSERT_TRUE(StartNginx(options)) << nginx_.Error();
  const int32_t position = window_->GetHighestHistoryPosition();
  Open("/big.html");
  int rounds = 0;
  ASSERT_TRUE(PumpUntil([&] { return ++rounds > 20 && Settled(); }));
  PageDocument* page = manager_->CurrentPage();
  ASSERT_NE(page, nullptr);
  MarkupNode* p = ById(page, u"t");
  ASSERT_NE(p, nullptr) << "the page came out blank";
  uni_char text[16] = {};
  p->GetTextContentInto(text, 16);
  EXPECT_EQ(std::u16string(text), u"caf\u00E9 caf\u00E9");
  // The page streamed: its first bytes went as they were read.
  EXPECT_FALSE(page->GetUrl().HoldsDataFromStart());
  const std::vector<NginxPeer::Request> requests = nginx_.Requests(2);
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].status, 200);
  EXPECT_EQ(window_->GetHighestHistoryPosition(), position + 1);
  nginx_.Stop();
}

// A reflow for a changed setting lets go of the pictures' element records
// so the next layout asks for them under the new settings: the boxes are
// built again, each picture has a record again, is drawn where it stands
// and keeps its own size; nothing is fetched again. Sheets keep theirs.
TEST_F(WindowDisplaySettingsTest, AReflowWithAReasonAsksForThePicturesAgain) {
  NginxPeer::Options options;
  options.files = {{"page.html",
                    "<!DOCTYPE html><html><head><link rel=stylesheet href=/s.css>"
                    "</head><body><p><img id=a src=/pic.gif><img id=b src=/pic.gif>"
                    "</p></body></html>"},
                   {"s.css", "p { margin: 0 }"},
                   {"pic.gif", test_images::OnePixelGif()}};
  ASSERT_TRUE(StartNginx(options)) << nginx_.Error();
  window_->SetViewSize(240, 200);
  Open("/page.html");
  const UrlHandle pic = Url("/pic.gif");
  ASSERT_TRUE(
      PumpUntil([&] { return pic.GetIntAttribute(URL_INT_LOAD_STATE) == URL_LOAD_STATE_LOADED; }));
  ASSERT_TRUE(PumpUntil([&] { return Settled(); }));
  PageDocument* page = manager_->CurrentPage();
  ASSERT_NE(page, nullptr);
  PaintShown(page);
  // The element's record under the picture's URL is there and drawn.
  auto placed = [&](const std::u16string& id) {
    InlineUrlRecord* url = page->InlineWork().FindInlineUrlRecord(pic.Record(), true);
    for (InlineLoadRecord* r = url ? url->FirstLoad() : nullptr; r; r = r->NextRecord())
      if (r->Element() == ById(page, id)) return !r->IsHidden();
    return false;
  };
  ASSERT_TRUE(placed(u"a"));
  ASSERT_TRUE(placed(u"b"));
  const UrlHandle sheet = Url("/s.css");
  InlineUrlRecord* sheet_url = page->InlineWork().FindInlineUrlRecord(sheet.Record(), true);
  ASSERT_TRUE(sheet_url && sheet_url->FirstLoad());
  const InlineLoadRecord* sheet_load = sheet_url->FirstLoad();
  const size_t requests = nginx_.Requests(3).size();

  page->PostReflowMessage(true, true);
  ASSERT_EQ(page->Reflow(true, false, false), 0);
  // The sheet's record is the same one; the pictures' are new ones, not
  // drawn yet.
  EXPECT_EQ(sheet_url->FirstLoad(), sheet_load);
  EXPECT_FALSE(placed(u"a"));
  PaintShown(page);
  ASSERT_TRUE(PumpUntil([&] { return Settled(); }));
  PaintShown(page);
  EXPECT_TRUE(placed(u"a"));
  EXPECT_TRUE(placed(u"b"));
  EXPECT_EQ(WidthOf(page, u"a"), 1);
  EXPECT_EQ(WidthOf(page, u"b"), 1);
  InlineUrlRecord* pic_url = page->InlineWork().FindInlineUrlRecord(pic.Record(), true);
  ASSERT_NE(pic_url, nullptr);
  int records = 0;
  for (InlineLoadRecord* r = pic_url->FirstLoad(); r; r = r->NextRecord()) ++records;
  EXPECT_EQ(records, 2);
  EXPECT_EQ(nginx_.Requests().size(), requests);
  nginx_.Stop();
}
