// A page from nginx loads its sheets, script, images and icon through the
// URL service as inline loads: one inline URL per URL, one record per
// element, layout held while sheets load, the counters reaching done and an
// icon that never arrives stopped after its wait.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/doctree/document/markup_module.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/tests/tree_builder_feeder.h"
#include "core/encodings/mime/charset_data_decoder.h"
#include "core/graphics/images/image_module.h"
#include "core/graphics/testing/memory_bitmap.h"
#include "core/modules/module_slots.h"
#include "core/net/loaders/file_loader.h"
#include "core/net/tests/http_loader_fixture.h"
#include "core/pages/document/page_document.h"
#include "core/pages/loading/document_support_module.h"
#include "core/pages/loading/url_image_feeder.h"
#include "core/pages/testing/allocator_balance.h"
#include "core/pages/testing/counting_inline_listener.h"
#include "core/pages/testing/page_doubles.h"
#include "core/url/resource/url_reader.h"
#include "core/url/resource/url_resource.h"
#include "core/url/testing/reader_charsets.h"
#include "core/url/testing/url_prefs_running.h"
#include "testing/nginx_peer.h"
#include "testing/scripted_server.h"

namespace {

using nimbo_testing::NginxPeer;
using nimbo_testing::ScriptedServer;
using nimbo_testing::ServerScript;

// Hands the page the messages of its own URL, as its navigation manager does.
class UrlMessageForwarder : public MessageListener {
 public:
  void HandleMessage(MessageId id, MessageParam first, MessageParam second) override {
    if (page) (void)page->HandleUrlMessage(id, reinterpret_cast<const UrlRecord*>(first), second);
  }
  PageDocument* page = nullptr;
};

std::string Narrow(const UrlHandle& url) {
  ByteString name;
  url.GetStringAttribute(URL_STR_NAME, &name);
  return name.CStr() ? name.CStr() : "";
}

// The window and element code as the page's inline loads see them.
class InlineHostDouble : public PageInlineHost {
 public:
  Status ApplyStyleSheet(MarkupNode*, const UrlHandle& url) override {
    UniString text;
    EXPECT_EQ(PageInlineLoads::ReadUrlText(url, router, &text), STATUS_OK);
    std::string narrow;
    for (int32_t i = 0; i < text.Length(); ++i) narrow += static_cast<char>(text.CStr()[i]);
    sheets.push_back(narrow);
    return STATUS_OK;
  }
  void UpdateIcon(const UrlHandle& url) override { icons.push_back(Narrow(url)); }
  void SetSecurityState(int32_t level, const UniString*) override { levels.push_back(level); }
  void UpdateProgress(const InlineProgressTotals& totals) override { progress.push_back(totals); }
  void SetLoadingRuns() override { ++loading_runs; }

  MessageRouter* router = nullptr;
  std::vector<std::string> sheets;
  std::vector<std::string> icons;
  std::vector<int32_t> levels;
  std::vector<InlineProgressTotals> progress;
  int loading_runs = 0;
};

using Listener = CountingInlineListener;

class InlineLoadPeerTest : protected AllocatorBalance,
                           public http_loader_testing::HttpLoaderFixture {
 protected:
  // The preferences run over a device folder, where file: URLs are read.
  Status StartModules() override {
    RETURN_IF_ERROR(g_core.InstallModule(MarkupModule::SLOT, &markup_));
    RETURN_IF_ERROR(g_core.InstallModule(MODULE_SLOT_IMAGES, &images_));
    RETURN_IF_ERROR(g_core.InstallModule(DocumentSupportModule::SLOT, &support_));
    CoreStartupInfo info = prefs_.Install();
    return RecoveryFrame::Run([&] { g_core.InitModules(info); });
  }
  void SetUp() override {
    HttpLoaderFixture::SetUp();
    SetUrlReaderHook(&charsets_hook_);
    setting_.manager.SetMessageRouter(&router_);
    host_.router = &router_;
    for (MessageId id : {MSG_URL_DATA_ARRIVED, MSG_URL_RESTART})
      ASSERT_EQ(router_.Subscribe(&url_forwarder_, id, 0), STATUS_OK);
  }
  void TearDown() override {
    reflows_.reset();
    page_.reset();
    EXPECT_EQ(router_.RegistrationCount(), registrations_at_start_);
    router_.UnsubscribeListener(&url_forwarder_);
    SetUrlReaderHook(nullptr);
    nginx_.Stop();
    scripted_.Stop();
    HttpLoaderFixture::TearDown();
    prefs_.RemoveFolder();
  }
  std::string NginxUrl(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(nginx_.Port()) + path;
  }
  std::string ScriptedUrl(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(scripted_.Port()) + path;
  }
  bool StartNginx(const NginxPeer::Options& options) {
    if (!nginx_.Start(options)) return false;
    port_ = nginx_.Port();
    return true;
  }
  // Starts the page's load; pumps until its own data is parsed.
  void OpenPage(const std::string& name) {
    registrations_at_start_ = router_.RegistrationCount();
    UrlHandle url = Url(name);
    page_ = MakeOwn<PageDocument>(&setting_.manager, url, 240, 320, TOP_FRAME_ID, false);
    page_->InlineWork().SetHost(&host_);
    // The inline loads on their own: no manager ends the page's load, so no
    // site icon is asked for beside the ones the tests load.
    page_->SetLoadServices(nullptr);
    page_->SetShown(true);
    url_forwarder_.page = page_.get();
    reflows_ = MakeOwn<PageMessageForwarder>(&router_, TOP_FRAME_ID);
    reflows_->page = page_.get();
    int started = 0;
    ASSERT_EQ(url.StartLoad(&router_, UrlHandle(), &started), STATUS_OK);
    ASSERT_EQ(page_->StartLoading(), Status(3));
    ASSERT_TRUE(PumpUntil([&] { return Ended(url) && !page_->HasReader(); }, 10000, 0));
  }
  // The images of the page's three image elements, as layout asks for them.
  void LoadImages(const std::string& base) {
    EXPECT_GT(Load(base + "one.gif", INLINE_KIND_IMAGE, ById(u"i1")), 0);
    EXPECT_GT(Load(base + "one.gif", INLINE_KIND_IMAGE, ById(u"i2")), 0);
    EXPECT_GT(Load(base + "two.gif", INLINE_KIND_IMAGE, ById(u"i3")), 0);
  }
  void ClosePage() {
    reflows_.reset();
    url_forwarder_.page = nullptr;
    page_.reset();
  }
  MarkupNode* ById(const char16_t* id) { return page_->GetMarkupDocument()->FindById(id); }
  std::string Tree() { return tree_builder_test::Dump(page_->GetRootElement()); }
  int32_t Load(const std::string& name, int32_t kind, MarkupNode* element) {
    return page_->InlineWork().LoadInline(Url(name), kind, nullptr, element, false, false, false,
                                          false);
  }
  InlineUrlRecord* Inline(const std::string& name) {
    return page_->InlineWork().FindInlineUrlRecord(Url(name).Record(), true);
  }
  int32_t Records(const std::string& name) {
    InlineUrlRecord* record = Inline(name);
    return record ? record->Loads().Count() : -1;
  }

  MarkupModule markup_;
  ImageModule images_;
  DocumentSupportModule support_;
  UrlPrefsRunning prefs_;
  ReaderCharsets charsets_hook_;
  NginxPeer nginx_;
  ScriptedServer scripted_;
  PageSetting setting_;
  UrlMessageForwarder url_forwarder_;
  InlineHostDouble host_;
  Own<PageMessageForwarder> reflows_;
  Own<PageDocument> page_;
  int registrations_at_start_ = 0;
};

TEST_F(InlineLoadPeerTest, APageLoadsItsSheetsImagesScriptAndIconAsInlineLoads) {
  // The icon, which the page asks for as its link arrives, never comes;
  // the second sheet comes late. Each has a server of its own: which of
  // two connections a server accepts first is not the order the loads
  // started in.
  ScriptedServer icons;
  ASSERT_TRUE(icons.Start({ServerScript().ReadRequest().Stall()})) << icons.Error();
  const std::string icon_url = "http://127.0.0.1:" + std::to_string(icons.Port()) + "/icon.ico";
  ASSERT_TRUE(scripted_.Start({ServerScript().ReadRequest().Sleep(400).Send(
      http_loader_testing::Response("200 OK", "Content-Type: text/css\r\n", "p { color: blue }"))}))
      << scripted_.Error();
  NginxPeer::Options options;
  options.files["a.css"] = "h1 { color: red }";
  options.files["one.gif"] = "GIF89a-one";
  options.files["two.gif"] = "GIF89a-two";
  options.files["s.js"] = "var x = 1;";
  options.files["page.html"] =
      "<html><head><link rel=stylesheet href=\"/a.css\"><link rel=icon id=icon href=\"" + icon_url +
      "\"></head><body><h1>Head</h1><img id=i1 src=\"/one.gif\"><img id=i2 src=\"/one.gif\"><img "
      "id=i3 "
      "src=\"/two.gif\"><script id=s src=\"/s.js\"></script></body></html>";
  ASSERT_TRUE(StartNginx(options)) << nginx_.Error();

  OpenPage("/page.html");
  ASSERT_TRUE(page_->GetRootElement());
  PageInlineLoads& loads = page_->InlineWork();
  // The element code asks for the second sheet, the images and the icon.
  const int64_t asked_at = static_cast<int64_t>(clock_.TickMs());
  EXPECT_EQ(Load(ScriptedUrl("/b.css"), INLINE_KIND_SHEET, ById(u"icon")), INLINE_LOAD_STARTED);
  EXPECT_TRUE(page_->IsLayoutSuspended());
  EXPECT_EQ(Load("/one.gif", INLINE_KIND_IMAGE, ById(u"i1")), INLINE_LOAD_STARTED);
  EXPECT_EQ(Load("/two.gif", INLINE_KIND_IMAGE, ById(u"i3")), INLINE_LOAD_STARTED);
  // The icon link started the icon already.
  const int64_t icon_asked_at = static_cast<int64_t>(clock_.TickMs());
  EXPECT_EQ(loads.StartIconLoad(Url(icon_url), ById(u"icon")), 2);
  EXPECT_EQ(Narrow(loads.GetIconUrl()), icon_url);
  EXPECT_FALSE(loads.AreInlineLoadsDone());
  EXPECT_GT(host_.loading_runs, 0);

  // Layout waits for the late sheet until the time-out ends the wait.
  ASSERT_TRUE(PumpUntil([&] { return page_->GetLayoutSuspensionCount() < 0; }));
  EXPECT_GE(static_cast<int64_t>(clock_.TickMs()) - asked_at, 500);
  EXPECT_LT(static_cast<int64_t>(clock_.TickMs()) - asked_at, 600);

  // The shared image is one inline URL with two element records; the
  // second element gets the loaded data at once.
  ASSERT_TRUE(PumpUntil([&] { return Ended(Url("/one.gif")); }));
  RunDue();
  EXPECT_EQ(Load("/one.gif", INLINE_KIND_IMAGE, ById(u"i2")), INLINE_LOAD_PRESENT);
  EXPECT_EQ(Records("/one.gif"), 2);
  EXPECT_EQ(Records("/two.gif"), 1);

  // Everything but the icon arrives; the icon is waited for 3000 ms from
  // its start, however long the rest took.
  ASSERT_TRUE(PumpUntil([&] { return host_.sheets.size() == 2; }));
  EXPECT_EQ(host_.sheets[0], "h1 { color: red }");
  EXPECT_EQ(host_.sheets[1], "p { color: blue }");
  InlineUrlRecord* icon = Inline(icon_url);
  ASSERT_TRUE(icon);
  EXPECT_TRUE(icon->HasFlag(InlineUrlRecord::FLAG_LOADING));
  ASSERT_TRUE(PumpUntil([&] { return loads.AreInlineLoadsDone(); }));
  EXPECT_GE(static_cast<int64_t>(clock_.TickMs()) - icon_asked_at, 2900);
  EXPECT_TRUE(host_.icons.empty());
  ASSERT_FALSE(host_.progress.empty());
  const InlineProgressTotals& last = host_.progress.back();
  EXPECT_EQ(last.loads_started, last.loads_done);
  ClosePage();
  icons.Stop();
}

TEST_F(InlineLoadPeerTest, TheSameFilesAsFileUrlsGiveTheSameTreeAndLoads) {
  NginxPeer::Options options;
  options.files["a.css"] = "h1 { color: red }";
  options.files["one.gif"] = "GIF89a-one";
  options.files["two.gif"] = "GIF89a-two";
  options.files["page.html"] =
      "<html><head><link rel=stylesheet href=\"a.css\"></head><body><h1>Head</h1><img id=i1 "
      "src=\"one.gif\"><img id=i2 src=\"one.gif\"><img id=i3 src=\"two.gif\"></body></html>";
  ASSERT_TRUE(StartNginx(options)) << nginx_.Error();
  for (const auto& [name, text] : options.files) {
    std::u16string path = u"\\site\\";
    for (char c : name) path += static_cast<char16_t>(c);
    prefs_.Folder().PutFile(path, text);
  }
  SetUrlLoaderMaker(URL_TYPE_FILE, &UrlFileLoader::Make);

  struct Seen {
    std::string tree;
    std::vector<std::string> sheets;
    int32_t one = 0;
    int32_t two = 0;
  };
  auto load = [&](const std::string& base) {
    host_.sheets.clear();
    // The file loader leaves the default storage kind, which reads as a
    // page kept locally and bars every inline load; a page read from the
    // device is taken as a server's page is.
    if (base.starts_with("file:")) {
      EXPECT_EQ(Url(base + "page.html").SetIntAttribute(URL_INT_STORAGE_KIND, 0), STATUS_OK);
    }
    OpenPage(base + "page.html");
    LoadImages(base);
    EXPECT_TRUE(PumpUntil([&] { return page_->InlineWork().AreInlineLoadsDone(); }));
    Seen seen{Tree(), host_.sheets, Records(base + "one.gif"), Records(base + "two.gif")};
    ClosePage();
    return seen;
  };
  Seen served = load(NginxUrl("/"));
  Seen local = load("file:///site/");
  SetUrlLoaderMaker(URL_TYPE_FILE, nullptr);
  EXPECT_EQ(local.tree, served.tree);
  EXPECT_EQ(local.sheets, served.sheets);
  EXPECT_EQ(served.sheets, std::vector<std::string>{"h1 { color: red }"});
  EXPECT_EQ(served.one, 2);
  EXPECT_EQ(served.two, 1);
  EXPECT_EQ(local.one, 2);
  EXPECT_EQ(local.two, 1);
}

TEST_F(InlineLoadPeerTest, AScriptWhoseLoadIsReleasedIsDroppedUnrun) {
  ASSERT_TRUE(scripted_.Start({ServerScript()
                                   .ReadRequest()
                                   .Send("HTTP/1.1 200 OK\r\nContent-Type: "
                                         "text/javascript\r\nContent-Length: 100\r\n\r\nvar ran")
                                   .Stall()}))
      << scripted_.Error();
  NginxPeer::Options options;
  options.files["page.html"] =
      "<html><body><p>before</p><script id=s></script><p>after</p></body></html>";
  ASSERT_TRUE(StartNginx(options)) << nginx_.Error();
  OpenPage("/page.html");
  UrlHandle script = Url(ScriptedUrl("/s.js"));
  EXPECT_EQ(Load(ScriptedUrl("/s.js"), INLINE_KIND_SCRIPT_SOURCE, ById(u"s")), INLINE_LOAD_STARTED);
  ASSERT_TRUE(PumpUntil([&] { return script.GetContentLoaded() > 0; }));
  RunDue();
  InlineUrlRecord* record = Inline(ScriptedUrl("/s.js"));
  ASSERT_TRUE(record);
  EXPECT_TRUE(record->HasFlag(InlineUrlRecord::FLAG_LOADING));
  EXPECT_FALSE(record->FirstLoad()->HasFlag(InlineLoadRecord::FLAG_LOADED));
  EXPECT_FALSE(page_->InlineWork().AreInlineLoadsDone());

  ASSERT_EQ(
      router_.Post(MSG_URL_SCRIPT_RELEASED, reinterpret_cast<MessageParam>(script.Record()), 0), 1);
  RunDue();
  // The load stopped and counts no more; the element's record is done with.
  EXPECT_NE(script.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_LOADING);
  EXPECT_TRUE(page_->InlineWork().AreInlineLoadsDone());
  record = Inline(ScriptedUrl("/s.js"));
  ASSERT_TRUE(record);
  EXPECT_FALSE(record->HasFlag(InlineUrlRecord::FLAG_LOADING));
  EXPECT_TRUE(record->FirstLoad()->HasFlag(InlineLoadRecord::FLAG_LOADED));
  ClosePage();
}

TEST_F(InlineLoadPeerTest, AGenericLoadTellsItsListenersAndFollowsARedirect) {
  NginxPeer::Options options;
  options.files["data.txt"] = "payload";
  options.files["page.html"] = "<html><body>page</body></html>";
  options.server_directives = "location = /moved { return 302 /data.txt; }";
  ASSERT_TRUE(StartNginx(options)) << nginx_.Error();
  OpenPage("/page.html");
  Listener waiting;
  EXPECT_EQ(page_->InlineWork().LoadInlineWithListener(Url("/data.txt"), &waiting),
            INLINE_LOAD_STARTED);
  EXPECT_TRUE(waiting.IsLinked());
  ASSERT_TRUE(PumpUntil([&] { return waiting.loaded > 0; }));
  EXPECT_EQ(waiting.loaded, 1);
  page_->InlineWork().RemoveInlineLoadListener(Url("/data.txt"), &waiting);
  EXPECT_FALSE(waiting.IsLinked());
  // The URL that moved, once its redirect is known.
  Listener first;
  EXPECT_GT(page_->InlineWork().LoadInlineWithListener(Url("/moved"), &first), 0);
  ASSERT_TRUE(PumpUntil([&] { return Ended(Url("/moved")); }));
  RunDue();
  ASSERT_FALSE(Url("/moved").GetUrlAttribute(URL_URL_REDIRECT).IsEmpty());
  page_->InlineWork().RemoveInlineLoadListener(Url("/moved"), &first);
  Listener leaving;
  leaving.leave_on_redirect = true;
  EXPECT_EQ(page_->InlineWork().LoadInlineWithListener(Url("/moved"), &leaving),
            INLINE_LOAD_NOT_MADE);
  EXPECT_EQ(leaving.redirected, 1);
  EXPECT_EQ(leaving.loaded, 0);
  Listener staying;
  EXPECT_EQ(page_->InlineWork().LoadInlineWithListener(Url("/moved"), &staying),
            INLINE_LOAD_PRESENT);
  EXPECT_EQ(staying.redirected, 1);
  EXPECT_EQ(staying.loaded, 1);
  ClosePage();
}

TEST_F(InlineLoadPeerTest, APageDestroyedWithItsTimeOutsPendingLeavesNothingBehind) {
  ASSERT_TRUE(
      scripted_.Start({ServerScript().ReadRequest().Stall(), ServerScript().ReadRequest().Stall()}))
      << scripted_.Error();
  NginxPeer::Options options;
  options.files["one.gif"] = "GIF89a-one";
  options.files["two.gif"] = "GIF89a-two";
  options.files["page.html"] =
      "<html><head><link rel=icon id=icon></head><body><img id=i1><img id=i2><img "
      "id=i3></body></html>";
  options.files["sheet.html"] = "<html><head><link rel=stylesheet href=\"" +
                                ScriptedUrl("/late.css") + "\"></head><body>text</body></html>";
  ASSERT_TRUE(StartNginx(options)) << nginx_.Error();
  for (bool with_sheet : {false, true}) {
    const int before_page = router_.RegistrationCount();
    OpenPage(with_sheet ? "/sheet.html" : "/page.html");
    int before_loads = router_.RegistrationCount();
    if (with_sheet) {
      // A sheet that never comes: its suspension time-out is pending.
      EXPECT_TRUE(page_->IsLayoutSuspended());
      EXPECT_TRUE(Inline(ScriptedUrl("/late.css")));
    } else {
      // An icon that never comes after the images: its wait is pending.
      ASSERT_EQ(page_->InlineWork().StartIconLoad(Url(ScriptedUrl("/icon.ico")), ById(u"icon")), 3);
      LoadImages(NginxUrl("/"));
      ASSERT_TRUE(PumpUntil([&] { return Ended(Url("/one.gif")) && Ended(Url("/two.gif")); }));
      RunDue();
      // The icon's subscriptions and its time-out's.
      EXPECT_EQ(router_.RegistrationCount(), before_loads + 8);
    }
    ClosePage();
    // No registration is left through which a time-out could reach it.
    EXPECT_EQ(router_.RegistrationCount(), before_page) << with_sheet;
    clock_.Advance(5000);
    RunDue();
  }
}

TEST_F(InlineLoadPeerTest, AnIconThatComesWithinItsWaitIsShownOnce) {
  ASSERT_TRUE(scripted_.Start({ServerScript().ReadRequest().Sleep(300).Send(
      http_loader_testing::Response("200 OK", "Content-Type: image/x-icon\r\n", "icon-bytes"))}))
      << scripted_.Error();
  NginxPeer::Options options;
  options.files["one.gif"] = "GIF89a-one";
  options.files["two.gif"] = "GIF89a-two";
  options.files["page.html"] =
      "<html><head><link rel=icon id=icon></head><body><img id=i1><img id=i2><img "
      "id=i3></body></html>";
  ASSERT_TRUE(StartNginx(options)) << nginx_.Error();
  OpenPage("/page.html");
  const int before_loads = router_.RegistrationCount();
  ASSERT_EQ(page_->InlineWork().StartIconLoad(Url(ScriptedUrl("/icon.ico")), ById(u"icon")), 3);
  LoadImages(NginxUrl("/"));
  ASSERT_TRUE(PumpUntil([&] { return page_->InlineWork().AreInlineLoadsDone(); }));
  EXPECT_EQ(host_.icons, std::vector<std::string>{ScriptedUrl("/icon.ico")});
  EXPECT_EQ(Url(ScriptedUrl("/icon.ico")).GetIntAttribute(URL_INT_RAW), 0);
  // Nothing of the icon's wait is left.
  EXPECT_EQ(router_.RegistrationCount(), before_loads);
  clock_.Advance(5000);
  RunDue();
  EXPECT_EQ(host_.icons.size(), 1u);
  ClosePage();
}

TEST_F(InlineLoadPeerTest, ImagesOffFetchNothingUntilTheImagesAreReloaded) {
  NginxPeer::Options options;
  options.files["one.gif"] = "GIF89a-one";
  options.files["two.gif"] = "GIF89a-two";
  options.files["page.html"] = "<html><body><img id=i1><img id=i2><img id=i3></body></html>";
  ASSERT_TRUE(StartNginx(options)) << nginx_.Error();
  setting_.window.SetLoadsImages(false);
  OpenPage("/page.html");
  setting_.window.SetLoadsImages(true);
  const size_t page_requests = nginx_.Requests(1).size();
  EXPECT_EQ(Load("/one.gif", INLINE_KIND_IMAGE, ById(u"i1")), INLINE_LOAD_NOT_MADE);
  EXPECT_EQ(Load("/one.gif", INLINE_KIND_IMAGE, ById(u"i2")), INLINE_LOAD_NOT_MADE);
  EXPECT_EQ(Load("/two.gif", INLINE_KIND_IMAGE, ById(u"i3")), INLINE_LOAD_NOT_MADE);
  EXPECT_TRUE(page_->InlineWork().AreInlineLoadsDone());
  PumpUntil([] { return false; }, 200);
  EXPECT_EQ(nginx_.Requests(0, 0).size(), page_requests);
  EXPECT_EQ(Url("/one.gif").GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_NEVER);

  // The user asks for the images: each URL is fetched once for its elements.
  EXPECT_EQ(page_->InlineWork().ReloadImages(false), 3);
  EXPECT_FALSE(page_->InlineWork().AreInlineLoadsDone());
  ASSERT_TRUE(PumpUntil([&] { return page_->InlineWork().AreInlineLoadsDone(); }));
  EXPECT_EQ(nginx_.Requests(page_requests + 2).size(), page_requests + 2);
  EXPECT_EQ(Url("/one.gif").GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_LOADED);
  EXPECT_EQ(Records("/one.gif"), 2);
  ClosePage();
}

// Counts the URL messages the feeders' router hears.
class HeardMessages : public MessageListener {
 public:
  void HandleMessage(MessageId id, MessageParam, MessageParam) override { ++heard[id]; }
  std::map<MessageId, int> heard;
};

TEST_F(InlineLoadPeerTest, ImageFeedersFromNginxAreSharedHearTheirUrlsAndFollowARedirect) {
  // The redirect's target comes in two parts, the second a while later.
  ASSERT_TRUE(scripted_.Start({ServerScript()
                                   .ReadRequest()
                                   .Send("HTTP/1.1 200 OK\r\nContent-Type: image/gif\r\n"
                                         "Content-Length: 20\r\n\r\nGIF89a-two")
                                   .Sleep(300)
                                   .Send("-and-more")
                                   .Send("!")}))
      << scripted_.Error();
  NginxPeer::Options options;
  options.files["one.gif"] = "GIF89a-one";
  options.files["page.html"] =
      "<html><body><img id=i1 src=\"/one.gif\"><img id=i2 src=\"/one.gif\"><img id=i3 "
      "src=\"/moved.gif\"></body></html>";
  options.server_directives =
      "location = /moved.gif { return 302 " + ScriptedUrl("/two.gif") + "; }";
  ASSERT_TRUE(StartNginx(options)) << nginx_.Error();
  UrlImageFeederTable& feeds = *support_.Feeders();
  EXPECT_EQ(GetInlineImageFeeds(), &feeds);
  HeardMessages heard;
  for (MessageId id : {MSG_URL_DATA_STARTED, MSG_URL_DATA_ARRIVED, MSG_URL_MOVED})
    ASSERT_EQ(feeds.Router()->Subscribe(&heard, id, 0), STATUS_OK);
  OpenPage("/page.html");
  EXPECT_GT(Load("/one.gif", INLINE_KIND_IMAGE, ById(u"i1")), 0);
  EXPECT_GT(Load("/one.gif", INLINE_KIND_IMAGE, ById(u"i2")), 0);
  EXPECT_GT(Load("/moved.gif", INLINE_KIND_IMAGE, ById(u"i3")), 0);
  ASSERT_TRUE(PumpUntil([&] { return page_->InlineWork().AreInlineLoadsDone(); }));
  RunDue();

  // Two elements of one URL share its feeder: one owner each.
  ASSERT_EQ(feeds.Count(), 2);
  UrlImageFeeder* shared = feeds.Find(Url("/one.gif"));
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(shared->Owners(), 2);
  // The redirected one is filed and found by its target.
  const UrlHandle target = Url(ScriptedUrl("/two.gif"));
  UrlImageFeeder* moved = feeds.Find(target);
  ASSERT_NE(moved, nullptr);
  EXPECT_NE(moved, shared);
  EXPECT_EQ(moved->Url().Record(), target.Record());
  EXPECT_EQ(feeds.BucketIndexOf(moved),
            int32_t(reinterpret_cast<uintptr_t>(target.Record()) % UrlImageFeederTable::BUCKETS));
  EXPECT_EQ(feeds.Find(Url("/moved.gif")), moved);
  EXPECT_EQ(Records(ScriptedUrl("/two.gif")), 1);
  // The feeders' router heard the URL layer's messages; with no restart of
  // the data, nothing went on to the owners.
  EXPECT_GT(heard.heard[MSG_URL_DATA_ARRIVED], 0);
  EXPECT_FALSE(shared->IsForwarding());
  EXPECT_FALSE(moved->IsForwarding());
  ClosePage();
  EXPECT_EQ(feeds.Count(), 0);
  feeds.Router()->UnsubscribeListener(&heard);
}

// A white BMP of 2 x 1 pixels, as netpbm's ppmtobmp writes it.
const std::string kWhiteBmp(
    "\x42\x4d\x42\x00\x00\x00\x00\x00\x00\x00\x3e\x00\x00\x00\x28\x00\x00\x00\x02\x00\x00\x00\x01"
    "\x00\x00\x00\x01\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
    "\x00\x00\x00\x00\x00\x00\x00\x00\xff\xff\xff\x00\x00\x00\x00\x00\x00\x00\x00\x00",
    66);

class QuietImageListener : public ImageListener {
 public:
  void OnImageChanged() override {}
  void OnImageFailed(Status) override {}
};

// An image whose answer is cut after its headers is fetched again: the URL
// layer says its data starts over (and that what was decoded of it is
// void), the feeder passes the restart on to its owners' documents, and
// the picture is the repeated answer's.
TEST_F(InlineLoadPeerTest, AnImageWhoseAnswerIsCutStartsOverForEveryOwner) {
  const std::string& bmp = kWhiteBmp;
  const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: image/bmp\r\nContent-Length: " +
                           std::to_string(bmp.size()) + "\r\n\r\n";
  ASSERT_TRUE(scripted_.Start({
      ServerScript().ReadRequest().Send(head + bmp.substr(0, 14)).Sleep(300).Close(),
      ServerScript().ReadRequest().Send(head + bmp).Close(),
  })) << scripted_.Error();
  NginxPeer::Options options;
  options.files["page.html"] = "<html><body><img id=i1><img id=i2></body></html>";
  ASSERT_TRUE(StartNginx(options)) << nginx_.Error();
  UrlImageFeederTable& feeds = *support_.Feeders();
  HeardMessages at_feeders;
  ASSERT_EQ(feeds.Router()->Subscribe(&at_feeders, MSG_URL_DATA_STARTED, 0), STATUS_OK);
  OpenPage("/page.html");
  HeardMessages at_page;
  ASSERT_EQ(router_.Subscribe(&at_page, MSG_URL_DATA_STARTED, 0), STATUS_OK);
  ASSERT_EQ(router_.Subscribe(&at_page, MSG_URL_DATA_RESET, 0), STATUS_OK);
  ASSERT_EQ(router_.Subscribe(&setting_.manager, MSG_URL_DATA_RESET, 0), STATUS_OK);
  // Frame bitmaps are kept in memory.
  MemoryBitmap::Install();
  const std::string name = ScriptedUrl("/pic.bmp");
  EXPECT_EQ(Load(name, INLINE_KIND_IMAGE, ById(u"i1")), INLINE_LOAD_STARTED);
  EXPECT_EQ(Load(name, INLINE_KIND_IMAGE, ById(u"i2")), INLINE_LOAD_STARTED);
  UrlImageFeeder* feeder = feeds.Find(Url(name));
  ASSERT_NE(feeder, nullptr);
  EXPECT_EQ(feeder->Owners(), 2);
  ImageHandle image = feeds.GetImage(feeder);
  QuietImageListener shown;
  ASSERT_EQ(image.IncVisible(&shown), STATUS_OK);
  // The first bytes are read before the cut.
  ASSERT_TRUE(PumpUntil([&] { return Url(name).GetContentLoaded() > 0; }));
  RunDue();
  EXPECT_FALSE(feeder->IsForwarding());
  ASSERT_TRUE(PumpUntil([&] { return Ended(Url(name)); }));
  RunDue();
  EXPECT_EQ(Url(name).GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_LOADED);
  EXPECT_EQ(http_loader_testing::RequestsOf(scripted_).size(), 2u);
  EXPECT_EQ(at_feeders.heard[MSG_URL_DATA_STARTED], 1);
  EXPECT_TRUE(feeder->IsForwarding());
  // The URL's own notice and one from the feeder for each owner.
  EXPECT_EQ(at_page.heard[MSG_URL_DATA_STARTED], 3);
  EXPECT_EQ(at_page.heard[MSG_URL_DATA_RESET], 1);
  // The picture is the repeated answer's, read from its first byte.
  (void)image.OnLoadAll(feeder);
  for (int i = 0; i < 50 && !image.IsFullyDecoded() && !image.IsFailed(); ++i) RunDue();
  EXPECT_TRUE(image.IsFullyDecoded());
  EXPECT_FALSE(image.IsFailed());
  EXPECT_EQ(image.Width(), 2);
  // Told once more that the data was reset, the window's manager has the
  // image drop what it decoded.
  EXPECT_GT(router_.Post(MSG_URL_DATA_RESET, reinterpret_cast<MessageParam>(Url(name).Record()), 0),
            0);
  RunDue();
  EXPECT_FALSE(image.IsFullyDecoded());
  EXPECT_EQ(image.Width(), 0);
  image.DecVisible(&shown);
  image = ImageHandle();
  router_.UnsubscribeListener(&setting_.manager);
  router_.UnsubscribeListener(&at_page);
  feeds.Router()->UnsubscribeListener(&at_feeders);
  ClosePage();
  EXPECT_EQ(feeds.Count(), 0);
}

}  // namespace
