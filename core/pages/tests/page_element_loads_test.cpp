// A page from nginx, laid out through its own layout hosts, loads what its
// elements name by itself: its linked sheets (one held back by a scripted
// server, one importing another), its images and its icon. Layout waits for
// the sheets until the wait times out, the shared image is one inline URL
// with two element records, the sheets' rules reach the boxes, an icon that
// never comes stops after its wait, and a served page never reads a local
// file.
#include <gtest/gtest.h>

#include <string>

#include "core/doctree/document/markup_module.h"
#include "core/doctree/loads/inline_load_host.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/encodings/mime/charset_data_decoder.h"
#include "core/layout/text/testing/fixed_advance_view.h"
#include "core/net/loaders/file_loader.h"
#include "core/net/tests/http_loader_fixture.h"
#include "core/pages/document/page_document.h"
#include "core/pages/layout/page_layout_hosts.h"
#include "core/pages/layout/page_restyle.h"
#include "core/pages/loading/url_image_feeder.h"
#include "core/pages/testing/page_doubles.h"
#include "core/url/testing/reader_charsets.h"
#include "core/style/computed/cascade_pools_module.h"
#include "core/style/computed/style_item_pool_module.h"
#include "core/style/module/style_module.h"
#include "core/url/resource/url_reader.h"
#include "core/url/testing/url_prefs_running.h"
#include "testing/nginx_peer.h"
#include "testing/scripted_server.h"

namespace {

using nimbo_testing::NginxPeer;
using nimbo_testing::ScriptedServer;
using nimbo_testing::ServerScript;

// Hands the page the messages of its own URL, as its navigation manager does.
class OwnUrlForwarder : public MessageListener {
 public:
  void HandleMessage(MessageId id, MessageParam first, MessageParam second) override {
    if (page) (void)page->HandleUrlMessage(id, reinterpret_cast<const UrlRecord*>(first), second);
  }
  PageDocument* page = nullptr;
};

struct Box {
  int32_t width = -1;
  int32_t height = -1;
  bool operator==(const Box&) const = default;
};

class PageElementLoadsTest : public http_loader_testing::HttpLoaderFixture {
 protected:
  Status StartModules() override {
    RETURN_IF_ERROR(g_core.InstallModule(MarkupModule::SLOT, &markup_));
    RETURN_IF_ERROR(g_core.InstallModule(StyleModule::SLOT, &style_));
    RETURN_IF_ERROR(g_core.InstallModule(CascadePoolsModule::SLOT, &pools_));
    RETURN_IF_ERROR(g_core.InstallModule(StyleItemPoolModule::SLOT, &item_pool_));
    CoreStartupInfo info = prefs_.Install();
    return RecoveryFrame::Run([&] { g_core.InitModules(info); });
  }
  void SetUp() override {
    HttpLoaderFixture::SetUp();
    SetUrlReaderHook(&charsets_hook_);
    SetInlineImageFeeds(&feeds_);
    setting_.manager.SetMessageRouter(&router_);
    for (MessageId id : {MSG_URL_DATA_ARRIVED, MSG_URL_RESTART})
      ASSERT_EQ(router_.Subscribe(&forwarder_, id, 0), STATUS_OK);
  }
  void TearDown() override {
    ClosePage();
    EXPECT_EQ(feeds_.Count(), 0);
    router_.UnsubscribeListener(&forwarder_);
    SetInlineImageFeeds(nullptr);
    SetUrlReaderHook(nullptr);
    nginx_.Stop();
    late_.Stop();
    silent_.Stop();
    HttpLoaderFixture::TearDown();
    prefs_.RemoveFolder();
  }
  std::string At(const ScriptedServer& server, const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(server.Port()) + path;
  }
  bool StartNginx(const NginxPeer::Options& options) {
    if (!nginx_.Start(options)) return false;
    port_ = nginx_.Port();
    return true;
  }
  // The page's load started with its own layout; pumps until its data is
  // parsed.
  void OpenPage(const std::string& name) {
    registrations_at_start_ = router_.RegistrationCount();
    UrlHandle url = Url(name);
    page_ = MakeOwn<PageDocument>(&setting_.manager, url, 240, 320, TOP_FRAME_ID, false);
    page_->SetShown(true);
    Own<PageLayoutHosts> hosts = MakeOwn<PageLayoutHosts>(page_.get());
    ASSERT_NE(hosts, nullptr);
    hosts_ = hosts.get();
    hosts_->SetView(&view_);
    page_->AdoptLayout(std::move(hosts));
    forwarder_.page = page_.get();
    reflows_ = MakeOwn<PageMessageForwarder>(&router_, TOP_FRAME_ID);
    reflows_->page = page_.get();
    int started = 0;
    ASSERT_EQ(url.StartLoad(&router_, UrlHandle(), &started), STATUS_OK);
    ASSERT_EQ(page_->StartLoading(), Status(3));
    ASSERT_TRUE(PumpUntil([&] { return Ended(url) && !page_->HasReader(); }, 10000, 0));
  }
  void ClosePage() {
    if (!page_) return;
    reflows_.reset();
    forwarder_.page = nullptr;
    hosts_ = nullptr;
    page_.reset();
    RunDue();
    EXPECT_EQ(router_.RegistrationCount(), registrations_at_start_);
  }
  MarkupNode* ById(const char16_t* id) { return page_->GetMarkupDocument()->FindById(id); }
  InlineUrlRecord* Inline(const std::string& name) {
    return page_->InlineWork().FindInlineUrlRecord(Url(name).Record(), true);
  }
  int32_t Records(const std::string& name) {
    InlineUrlRecord* record = Inline(name);
    return record ? record->Loads().Count() : -1;
  }
  // Whether the element holds the text of a sheet it loaded.
  static bool HoldsSheetText(MarkupNode* element) {
    for (MarkupNode* child = element ? element->FirstChildNode() : nullptr; child;
         child = child->NextSiblingNode())
      if (child->IsStyleSheetText()) return true;
    return false;
  }
  Box BoxOf(const char16_t* id) {
    int32_t left = 0, top = 0, right = -1, bottom = -1;
    MarkupNode* element = ById(id);
    if (!element || !hosts_->RestyleOf()->GetBorderRect(element, &left, &top, &right, &bottom))
      return {};
    return {right - left + 1, bottom - top + 1};
  }

  MarkupModule markup_;
  StyleModule style_;
  CascadePoolsModule pools_;
  StyleItemPoolModule item_pool_;
  UrlPrefsRunning prefs_;
  ReaderCharsets charsets_hook_;
  UrlImageFeederTable feeds_;
  NginxPeer nginx_;
  ScriptedServer late_;
  ScriptedServer silent_;
  PageSetting setting_;
  FixedAdvanceView view_;
  OwnUrlForwarder forwarder_;
  Own<PageMessageForwarder> reflows_;
  Own<PageDocument> page_;
  PageLayoutHosts* hosts_ = nullptr;
  int registrations_at_start_ = 0;
};

TEST_F(PageElementLoadsTest, ThePageLoadsWhatItsElementsNameAndLaysOutWithTheSheets) {
  ASSERT_TRUE(late_.Start({ServerScript().ReadRequest().Sleep(900).Send(
      "HTTP/1.1 200 OK\r\nContent-Type: text/css\r\nContent-Length: 41\r\n\r\n"
      "div.late { width: 70px; height: 9px }   \n")}))
      << late_.Error();
  ASSERT_TRUE(silent_.Start({ServerScript().ReadRequest().Stall()})) << silent_.Error();
  NginxPeer::Options options;
  options.files["a.css"] = "@import \"b.css\";\ndiv.early { width: 120px }\n";
  options.files["b.css"] = "div.early { height: 11px; width: 30px }\n";
  options.files["one.gif"] = "GIF89a-one";
  options.files["two.gif"] = "GIF89a-two";
  options.files["page.html"] =
      "<html><head><style>head { display: none }</style>"
      "<link id=first rel=stylesheet href=\"/a.css\">"
      "<link id=second rel=stylesheet href=\"" + At(late_, "/late.css") + "\">"
      "<link rel=icon href=\"" + At(silent_, "/icon.ico") + "\"></head>"
      "<body><div id=early class=early></div><img id=i1 src=\"/one.gif\">"
      "<img id=i2 src=\"/one.gif\"><img id=i3 src=\"/two.gif\"><div id=late class=late></div>"
      "</body></html>";
  ASSERT_TRUE(StartNginx(options)) << nginx_.Error();

  const int64_t opened_at = static_cast<int64_t>(clock_.TickMs());
  OpenPage("/page.html");
  PageInlineLoads& loads = page_->InlineWork();
  // The late sheet holds layout until the wait for it ends.
  EXPECT_TRUE(page_->IsLayoutSuspended());
  ASSERT_TRUE(PumpUntil([&] { return page_->GetLayoutSuspensionCount() < 0; }));
  EXPECT_GE(static_cast<int64_t>(clock_.TickMs()) - opened_at, 500);
  EXPECT_FALSE(HoldsSheetText(ById(u"second")));
  // Laid out without it meanwhile: the first sheet and the one it imports
  // are in, the images are asked for by the boxes.
  ASSERT_TRUE(PumpUntil([&] { return Inline("/two.gif") != nullptr; }));
  EXPECT_TRUE(HoldsSheetText(ById(u"first")));
  // The imported sheet comes on its own and is placed before its importer.
  ASSERT_TRUE(PumpUntil([&] { return BoxOf(u"early").height == 11; }));
  EXPECT_EQ(BoxOf(u"early"), (Box{120, 11}));
  EXPECT_EQ(BoxOf(u"late"), (Box{240, 0}));
  // The shared image is one inline URL with two element records.
  EXPECT_EQ(Records("/one.gif"), 2);
  EXPECT_EQ(Records("/two.gif"), 1);

  // The late sheet reaches the boxes when it comes.
  ASSERT_TRUE(PumpUntil([&] { return HoldsSheetText(ById(u"second")); }));
  RunDue();
  EXPECT_EQ(BoxOf(u"late"), (Box{70, 9}));

  // Only the icon is left; it is waited for 3000 ms and then stopped.
  InlineUrlRecord* icon = Inline(At(silent_, "/icon.ico"));
  ASSERT_TRUE(icon);
  EXPECT_TRUE(icon->HasFlag(InlineUrlRecord::FLAG_LOADING));
  EXPECT_FALSE(loads.AreInlineLoadsDone());
  const int64_t all_but_icon = static_cast<int64_t>(clock_.TickMs());
  ASSERT_TRUE(PumpUntil([&] { return loads.AreInlineLoadsDone(); }, 10000));
  EXPECT_GE(static_cast<int64_t>(clock_.TickMs()) - all_but_icon, 2900);
  EXPECT_LT(static_cast<int64_t>(clock_.TickMs()) - all_but_icon, 3500);
}

// A link element that leaves the page takes its sheet's load along: the
// URL nothing else uses goes, its load stops and the page's loads are
// done; a sheet another link still loads stays.
TEST_F(PageElementLoadsTest, ALinkThatLeavesThePageTakesItsStalledSheetAlong) {
  ASSERT_TRUE(silent_.Start({ServerScript().ReadRequest().Stall()})) << silent_.Error();
  NginxPeer::Options options;
  options.files["a.css"] = "div { width: 20px }\n";
  options.files["page.html"] =
      "<html><head><style>head { display: none }</style>"
      "<link id=stalled rel=stylesheet href=\"" +
      At(silent_, "/stall.css") +
      "\">"
      "<link id=one rel=stylesheet href=\"/a.css\"><link id=two rel=stylesheet href=\"/a.css\">"
      "</head><body><div></div></body></html>";
  ASSERT_TRUE(StartNginx(options)) << nginx_.Error();
  OpenPage("/page.html");
  PageInlineLoads& loads = page_->InlineWork();
  ASSERT_TRUE(PumpUntil([&] { return HoldsSheetText(ById(u"one")); }));
  InlineUrlRecord* stalled = Inline(At(silent_, "/stall.css"));
  ASSERT_NE(stalled, nullptr);
  EXPECT_TRUE(stalled->HasFlag(InlineUrlRecord::FLAG_LOADING));
  EXPECT_FALSE(loads.AreInlineLoadsDone());
  ASSERT_EQ(Records("/a.css"), 2);

  hosts_->TreeView()->NodeRemoved(ById(u"stalled"));
  EXPECT_EQ(Inline(At(silent_, "/stall.css")), nullptr);
  EXPECT_TRUE(loads.AreInlineLoadsDone());
  hosts_->TreeView()->NodeRemoved(ById(u"one"));
  EXPECT_EQ(Records("/a.css"), 1);
}

// An element that leaves the page takes its loads along: an image's from
// its slot, a form's from the URL records; a URL nothing else loads stops
// and no longer counts as outstanding.
TEST_F(PageElementLoadsTest, AnElementThatLeavesThePageTakesItsLoadsAlong) {
  ASSERT_TRUE(
      silent_.Start({ServerScript().ReadRequest().Stall(), ServerScript().ReadRequest().Stall(),
                     ServerScript().ReadRequest().Stall()}))
      << silent_.Error();
  NginxPeer::Options options;
  options.files["page.html"] = "<html><body><img id=i><img id=j><form id=f></form></body></html>";
  ASSERT_TRUE(StartNginx(options)) << nginx_.Error();
  OpenPage("/page.html");
  PageInlineLoads& loads = page_->InlineWork();
  const struct {
    const char16_t* id;
    std::string url;
    int32_t kind;
  } elements[] = {{u"f", At(silent_, "/f.xml"), INLINE_KIND_TABLE_ONLY},
                  {u"i", At(silent_, "/i.gif"), INLINE_KIND_IMAGE},
                  {u"j", At(silent_, "/j.gif"), INLINE_KIND_IMAGE}};
  for (const auto& e : elements) {
    ASSERT_EQ(loads.LoadInline(Url(e.url), e.kind, nullptr, ById(e.id), false, false, false, false),
              INLINE_LOAD_STARTED);
    ASSERT_EQ(Records(e.url), 1);
  }
  auto Outstanding = [&] {
    const InlineProgressTotals totals = loads.SumInlineProgress();
    return totals.loads_started - totals.loads_done;
  };
  for (size_t n = 0; n < std::size(elements); ++n) {
    MarkupNode* element = ById(elements[n].id);
    ASSERT_NE(element, nullptr);
    const int64_t outstanding = Outstanding();
    hosts_->TreeView()->NodeRemoved(element);
    EXPECT_EQ(Outstanding(), outstanding - 1) << n;
    EXPECT_EQ(Inline(elements[n].url), nullptr) << n;
    if (n + 1 < std::size(elements)) {
      EXPECT_EQ(Records(elements[n + 1].url), 1) << n;
    }
  }
}

TEST_F(PageElementLoadsTest, AServedPageNeverReadsALocalFile) {
  prefs_.Folder().PutFile(u"\\site\\local.css", "div.box { width: 50px }");
  prefs_.Folder().PutFile(u"\\site\\local.gif", "GIF89a-local");
  NginxPeer::Options options;
  options.files["page.html"] =
      "<html><head><style>head { display: none }</style>"
      "<link id=local rel=stylesheet href=\"file:///site/local.css\"></head>"
      "<body><div id=box class=box></div><img id=i src=\"file:///site/local.gif\"></body></html>";
  ASSERT_TRUE(StartNginx(options)) << nginx_.Error();
  // The files could be read: only the page's origin bars them.
  SetUrlLoaderMaker(URL_TYPE_FILE, &UrlFileLoader::Make);
  OpenPage("/page.html");
  ASSERT_TRUE(PumpUntil([&] { return page_->InlineWork().AreInlineLoadsDone(); }));
  RunDue();
  ASSERT_EQ(page_->Reflow(true, false, false), 0);
  // Neither the sheet nor the image became an inline load.
  EXPECT_EQ(Inline("file:///site/local.css"), nullptr);
  EXPECT_EQ(Inline("file:///site/local.gif"), nullptr);
  EXPECT_FALSE(HoldsSheetText(ById(u"local")));
  EXPECT_EQ(BoxOf(u"box").width, 240);
  // Asked for directly, both are refused.
  EXPECT_EQ(page_->InlineWork().LoadInline(Url("file:///site/local.css"), INLINE_KIND_SHEET,
                                           nullptr, ById(u"local"), false, false, false, false),
            INLINE_LOAD_REFUSED);
  EXPECT_EQ(page_->InlineWork().LoadInline(Url("file:///site/local.gif"), INLINE_KIND_IMAGE,
                                           nullptr, ById(u"i"), false, false, false, false),
            INLINE_LOAD_REFUSED);
  SetUrlLoaderMaker(URL_TYPE_FILE, nullptr);
}

}  // namespace
