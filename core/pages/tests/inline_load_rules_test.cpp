// The rules of a page's inline loads over URLs whose data the URL layer
// made itself: which loads are refused, what a URL already there answers,
// how idle inline URLs are trimmed, the icon's rules, the security state
// the window is told and the listeners of generic loads.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/encodings/charsets/charset_module.h"
#include "core/encodings/mime/charset_data_decoder.h"
#include "core/net/loaders/internal_loader.h"
#include "core/pages/document/page_document.h"
#include "core/pages/testing/counting_inline_listener.h"
#include "core/pages/testing/page_doubles.h"
#include "core/pages/testing/pages_fixture.h"
#include "core/prefs/pref_groups.h"
#include "core/url/pages/generated_text.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_reader.h"
#include "core/url/resource/url_record.h"
#include "core/url/resource/url_resource.h"
#include "core/url/testing/reader_charsets.h"

namespace {

// Exercises a page's inline loading against URLs whose bytes are made in memory, with no server
// behind them. This host stands in for the window: it records what the page tells it and gives
// scripted offline answers. The fixture opens a page, hands it the host, and each test drives the
// page's inline loads by direct calls or a hand-sent message, then compares return codes, records
// in the page's table and the host's lists. Host, settings and URLs are shared by the rounds of a
// test, so loops clear or restore what an earlier round left. Pages must go before the router
// registrations are counted.
class RecordingHost : public PageInlineHost {
 public:
  void SetSecurityState(int32_t level, const UniString*) override { levels.push_back(level); }
  // With a handler present for every element and URL, a refused plugin load can only come from the
  // window or the preference.
  bool HasPluginHandler(MarkupNode*, const UrlHandle&) override { return true; }
  Status ApplyStyleSheet(MarkupNode* element, const UrlHandle& url) override {
    // Runs before the sheet is recorded, so a test can change the page's loads in the middle of a
    // delivery. It stays empty in tests that do not need this.
    if (on_sheet) on_sheet(element);
    ByteString name;
    url.GetStringAttribute(URL_STR_NAME, &name);
    // Building a std::string from a null pointer is undefined, so a URL without a name is recorded
    // as an empty string.
    sheets.push_back(name.CStr() ? name.CStr() : "");
    return STATUS_OK;
  }
  Status ApplyFormSeed(MarkupNode* form, const UrlHandle&, bool) override {
    seeded.push_back(form);
    return STATUS_OK;
  }
  bool IsOffline() override { return offline; }
  int32_t OnlineAnswer() override { return answer; }
  // Changing the answer here is what lets a test see that the question is put once: a page that
  // reads OnlineAnswer again finds ONLINE_ASKED and has no reason to ask a second time.
  void AskToGoOnline() override {
    ++asked;
    answer = ONLINE_ASKED;
  }
  std::vector<int32_t> levels;
  std::vector<std::string> sheets;
  std::function<void(MarkupNode*)> on_sheet;
  std::vector<MarkupNode*> seeded;
  bool offline = false;
  int32_t answer = ONLINE_NOT_ASKED;
  int asked = 0;
};

using Listener = CountingInlineListener;

// Gives each test one page at a time, held in page_, on top of the shared core set-up. The helpers
// Open, Made and Load cover the usual path: open a page, make a URL with finished data, ask the
// page to load it.
class InlineLoadRulesTest : public PagesFixture {
 protected:
  Status InstallMore() override { return g_core.InstallModule(CharsetModule::SLOT, &charsets_); }
  void SetUp() override {
    PagesFixture::SetUp();
    SetUrlReaderHook(&hook_);
    // The baseline is read after the base set-up and before a page exists, so what a page or a
    // test adds later shows up as a difference in TearDown.
    registrations_ = setting_.router.RegistrationCount();
  }
  // The page goes first and due work runs next, because both may still touch the router and the
  // reader hook. Only then does the registration count show whether a page left a subscription
  // behind. A forwarder local to a test is already gone by this point.
  void TearDown() override {
    page_.reset();
    RunDue();
    EXPECT_EQ(setting_.router.RegistrationCount(), registrations_);
    SetUrlReaderHook(nullptr);
    PagesFixture::TearDown();
  }
  // A page as its loader leaves it: a server's page is not held as local.
  PageDocument* Open(const char* name) { return Open(Url(name)); }
  // Returns null when the attribute cannot be set or the page cannot be made, which the allocation
  // sweep depends on. After the first kind of failure page_ keeps its former page. The new page is
  // built before the assignment replaces the old one, so tests that need the old page gone first
  // reset page_ themselves.
  PageDocument* Open(UrlHandle url) {
    if (url.SetIntAttribute(URL_INT_STORAGE_KIND, 0) != STATUS_OK) return nullptr;
    page_ = MakeOwn<PageDocument>(&setting_.manager, url, 240, 320, TOP_FRAME_ID, false);
    if (page_) {
      // The page gets a plain pointer to the fixture's host, so the host must outlive the page.
      page_->InlineWork().SetHost(&host_);
      page_->SetShown(true);
    }
    return page_.get();
  }
  // A URL whose data is there.
  UrlHandle Made(const char* name, const char* text = "data") {
    UrlHandle url = Url(name);
    EXPECT_EQ(AppendGeneratedTextNarrow(url, GENERATED_RAW, text), STATUS_OK);
    // Appending alone leaves a URL unfinished. Tests that need a load still under way append
    // without this step and set the loading state by hand.
    EXPECT_EQ(FinishGeneratedData(url), STATUS_OK);
    return url;
  }
  // The short form for loads without element or listener and with every flag off. It uses page_
  // unchecked, so Open must have succeeded before.
  int32_t Load(const UrlHandle& url, int32_t kind) {
    return page_->InlineWork().LoadInline(url, kind, nullptr, nullptr, false, false, false, false);
  }
  // Counts the URLs in the page's table, not the loads on them: two loads of one image count as
  // one. Detached URLs are outside the table and are not counted.
  int32_t InlineUrls() {
    int32_t count = 0;
    InlineLoadIterator walk;
    walk.Init(&page_->GetInlineLoads());
    for (ListItem* item = walk.First(); item; item = walk.Next()) ++count;
    return count;
  }

  CharsetModule charsets_;
  ReaderCharsets hook_;
  PageSetting setting_;
  RecordingHost host_;
  // Declared after the setting and the host, so that even without the reset in TearDown it would
  // be destroyed before the objects it points to.
  Own<PageDocument> page_;
  int registrations_ = 0;
};

// Each row goes through CheckInlineLoad, and refused rows also go through LoadInline, which must
// answer INLINE_LOAD_REFUSED. Every refused row has allow false, which agrees with Load passing
// false for all its flags. Allowed rows are only checked, so no load is begun for them.
TEST_F(InlineLoadRulesTest, RefusedInlineUrls) {
  const struct {
    const char* document;
    bool image_document;
    const char* inline_url;
    int32_t kind;
    bool allow;
    bool allowed;
  } cases[] = {
      // A local file only from a local page or with the allow flag.
      {"http://pages.test/p.html", false, "file:///tmp/secret.png", 1, false, false},
      {"http://pages.test/p.xml", false, "file:///tmp/secret.xml", 128, false, false},
      {"http://pages.test/p.html", false, "file:///tmp/secret.png", 1, true, true},
      {"file:///tmp/p.html", false, "file:///tmp/own.png", 1, false, true},
      // The internal scheme gives a page only the blank page, and an image
      // page its sheet.
      {"http://pages.test/p.html", false, "nimbo:blank", 128, false, true},
      {"http://pages.test/p.html", false, "nimbo:config", 128, false, false},
      {"http://pages.test/p.html", false, "nimbo:style/image.css", 64, false, false},
      {"http://pages.test/p.gif", true, "nimbo:style/image.css", 64, false, true},
      {"http://pages.test/p.html", false, "http://elsewhere.test/i.png", 1, false, true},
  };
  for (const auto& c : cases) {
    PageDocument* page = Open(c.document);
    if (c.image_document) {
      // The mark is set through a second handle made from the same text. This works because Url
      // gives access to the same underlying URL the page was opened with.
      ASSERT_EQ(Url(c.document).SetIntAttribute(URL_INT_IS_IMAGE, 1), STATUS_OK);
    }
    EXPECT_EQ(page->InlineWork().CheckInlineLoad(Url(c.inline_url), c.kind, c.allow), c.allowed)
        << c.document << " " << c.inline_url;
    if (!c.allowed) {
      EXPECT_EQ(Load(Url(c.inline_url), c.kind), INLINE_LOAD_REFUSED) << c.inline_url;
    }
    if (c.image_document) {
      // The URL can outlive this round's page, so the mark is taken off again before the next row.
      ASSERT_EQ(Url(c.document).SetIntAttribute(URL_INT_IS_IMAGE, 0), STATUS_OK);
    }
  }
}

// The two conditions are switched off one at a time. The window's restriction is lifted before the
// preference is cleared, so the second refusal has the preference as its only cause. The embed
// check at the end runs with the preference still off.
TEST_F(InlineLoadRulesTest, PluginDataNeedsThePreferenceAndAnOpenWindow) {
  PageDocument* page = Open("http://pages.test/p.html");
  UrlHandle data = Url("http://pages.test/movie.swf");
  EXPECT_TRUE(page->InlineWork().CheckInlineLoad(data, INLINE_KIND_PLUGIN, false));
  setting_.window.SetRestricted(true);
  EXPECT_FALSE(page->InlineWork().CheckInlineLoad(data, INLINE_KIND_PLUGIN, false));
  setting_.window.SetRestricted(false);
  SetPref(PREF_GROUP_DISPLAY, "Extensions", "Plugins", 0);
  EXPECT_FALSE(page->InlineWork().CheckInlineLoad(data, INLINE_KIND_PLUGIN, false));
  // Other kinds do not read it.
  EXPECT_TRUE(page->InlineWork().CheckInlineLoad(data, INLINE_KIND_EMBED, false));
}

TEST_F(InlineLoadRulesTest, ImagesOffFetchNothingButLocalImagesStillShow) {
  setting_.window.SetLoadsImages(false);
  Open("http://pages.test/p.html");
  UrlHandle remote = Url("http://pages.test/i.png");
  EXPECT_EQ(Load(remote, INLINE_KIND_IMAGE), INLINE_LOAD_NOT_MADE);
  // The answer alone would not show that nothing was fetched; the untouched load state does.
  EXPECT_EQ(remote.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_NEVER);
  // An image that was not made must not leave the page waiting for it.
  EXPECT_TRUE(page_->InlineWork().AreInlineLoadsDone());
  // A background image is deferred alike; no-defer loads it.
  EXPECT_EQ(Load(remote, INLINE_KIND_BACKGROUND), INLINE_LOAD_NOT_MADE);
  page_.reset();

  Open("file:///tmp/p.html");
  // The data is complete before the load is asked for, so the local image can answer as present
  // even though the window has images turned off.
  UrlHandle local = Made("file:///tmp/local.png");
  EXPECT_EQ(Load(local, INLINE_KIND_IMAGE), INLINE_LOAD_PRESENT);
}

TEST_F(InlineLoadRulesTest, ASecondUserOfALoadedUrlJoinsItsInlineUrl) {
  Open("http://pages.test/p.html");
  UrlHandle sheet = Made("http://pages.test/s.css", "p { color: red }");
  UrlHandle image = Made("http://pages.test/i.png");
  EXPECT_EQ(Load(image, INLINE_KIND_IMAGE), INLINE_LOAD_PRESENT);
  EXPECT_EQ(Load(image, INLINE_KIND_IMAGE), INLINE_LOAD_PRESENT);
  EXPECT_EQ(Load(sheet, INLINE_KIND_SHEET), INLINE_LOAD_PRESENT);
  EXPECT_EQ(InlineUrls(), 2);
  InlineUrlRecord* shared = page_->InlineWork().FindInlineUrlRecord(image.Record(), true);
  ASSERT_TRUE(shared);
  // Both image loads hang on one record, though neither names an element: the second request adds
  // a load instead of replacing the first.
  EXPECT_EQ(shared->Loads().Count(), 2);
  EXPECT_TRUE(shared->HasFlag(InlineUrlRecord::FLAG_LOADED));
  InlineProgressTotals totals = page_->InlineWork().SumInlineProgress();
  // Progress counts URLs, not loads. Three loads were asked for, two of the image and one of the
  // sheet, and the totals are 2 started and 2 done.
  EXPECT_EQ(totals.loads_started, 2);
  EXPECT_EQ(totals.loads_done, 2);
  EXPECT_TRUE(page_->InlineWork().AreInlineLoadsDone());
  TransferTotals transfer = page_->InlineWork().SumTransferProgress();
  EXPECT_EQ(transfer.inline_loads.loads_done, 2);
  // Both URLs arrived in full, so nothing may remain expected beyond what was loaded.
  EXPECT_EQ(transfer.loaded_bytes, transfer.expected_bytes);
  // A sheet already there holds layout only while it is applied.
  EXPECT_EQ(page_->GetLayoutSuspensionCount(), 0);
  EXPECT_FALSE(page_->IsParseEndDone());
  EXPECT_EQ(Load(Made("http://pages.test/t.css", "a { color: blue }"), INLINE_KIND_SHEET),
            INLINE_LOAD_PRESENT);
  EXPECT_EQ(page_->GetLayoutSuspensionCount(), 0);
  // A missing URL is never made.
  EXPECT_EQ(Load(UrlHandle(), INLINE_KIND_IMAGE), INLINE_LOAD_NOT_MADE);
}

// The same image is opened under two window types. Both rounds must produce a wrapper document, so
// a missing sheet in the second round is due to the window type and not to a wrapper that failed
// to appear.
TEST_F(InlineLoadRulesTest, AnImagePageLoadsTheImageSheetUnlessItsWindowShowsThePlainWrapper) {
  for (int32_t window_type : {0, 9}) {
    // The host serves both rounds, so the sheet of the first would otherwise be found in the
    // second.
    host_.sheets.clear();
    setting_.window.SetType(window_type);
    // The image sheet has an internal URL, so its loader must be in place before the page starts
    // loading and asks for it.
    SetUrlLoaderMaker(URL_TYPE_INTERNAL, &MakeInternalLoader);
    UrlHandle url = Url("http://pages.test/picture.gif");
    ASSERT_EQ(url.SetIntAttribute(URL_INT_IS_IMAGE, 1), STATUS_OK);
    Open(url);
    ASSERT_EQ(page_->StartLoading(), Status(3));
    ASSERT_TRUE(page_->IsWrapperDocument());
    // The sheet's load finishes through queued work; looking for its loaded state before this
    // would be too early.
    RunDue();
    InlineUrlRecord* sheet =
        page_->InlineWork().FindInlineUrlRecord(Url("nimbo:style/image.css").Record(), true);
    if (window_type == 9) {
      EXPECT_EQ(sheet, nullptr);
      EXPECT_TRUE(host_.sheets.empty());
    } else {
      ASSERT_NE(sheet, nullptr);
      EXPECT_EQ(sheet->Url().GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_LOADED);
      EXPECT_TRUE(page_->InlineWork().AreInlineLoadsDone());
      EXPECT_EQ(host_.sheets, std::vector<std::string>{"nimbo:style/image.css"});
    }
    // The page is destroyed and its queued work run while the internal loader is still installed;
    // only then is the loader taken away.
    page_.reset();
    RunDue();
    SetUrlLoaderMaker(URL_TYPE_INTERNAL, nullptr);
  }
}

// Guards the walk over a URL's loads against changes made by the host it calls. Three elements
// share one arriving sheet, and applying it for the first removes the load of the second. The walk
// must go on to the third without touching the removed load, so the elements applied are links[0]
// and links[2].
TEST_F(InlineLoadRulesTest, ElementRecordsDeletedWhileTheirUrlIsDeliveredAreSkipped) {
  Open("http://pages.test/p.html");
  PageMessageForwarder forwarder(&setting_.router, TOP_FRAME_ID);
  forwarder.page = page_.get();
  // Not an HTTP URL: its data counts as a whole answer.
  UrlHandle sheet = Url("ftp://pages.test/shared.css");
  ASSERT_EQ(sheet.SetIntAttribute(URL_INT_LOAD_STATE, URL_LOAD_STATE_LOADING), STATUS_OK);
  // Half a rule is enough for the load to be started rather than answered as present; the rest is
  // appended once all three elements have joined.
  ASSERT_EQ(AppendGeneratedTextNarrow(sheet, GENERATED_RAW, "p {"), STATUS_OK);
  MarkupNode* links[3] = {};
  for (MarkupNode*& link : links) {
    link = MarkupNode::Create();
    ASSERT_TRUE(link);
    link->SetType(HTML_ELEMENT_LINK);
    EXPECT_EQ(page_->InlineWork().LoadInline(sheet, INLINE_KIND_SHEET, nullptr, link, false, false,
                                             false, false),
              INLINE_LOAD_STARTED);
  }
  InlineUrlRecord* shared = page_->InlineWork().FindInlineUrlRecord(sheet.Record(), true);
  ASSERT_TRUE(shared);
  ASSERT_EQ(shared->Loads().Count(), 3);
  // Applying the first sheet removes the second element's load.
  std::vector<MarkupNode*> applied;
  host_.on_sheet = [&](MarkupNode* element) {
    applied.push_back(element);
    if (element == links[0]) {
      EXPECT_EQ(shared->RemoveLoad(links[1], INLINE_KIND_SHEET), 1);
    }
  };
  ASSERT_EQ(AppendGeneratedTextNarrow(sheet, GENERATED_RAW, " color: red }"), STATUS_OK);
  ASSERT_EQ(FinishGeneratedData(sheet), STATUS_OK);
  ASSERT_EQ(sheet.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_LOADED);
  // The arrival is delivered by a direct call, so the result can be checked at once. The message
  // names the URL by its record pointer, which the sheet handle keeps alive.
  page_->HandleMessage(MSG_URL_DATA_ARRIVED, reinterpret_cast<MessageParam>(sheet.Record()), 0);
  EXPECT_EQ(applied, (std::vector<MarkupNode*>{links[0], links[2]}));
  EXPECT_TRUE(page_->InlineWork().AreInlineLoadsDone());
  // The removed sheet's hold on layout lasts until the suspension ends.
  EXPECT_EQ(page_->GetLayoutSuspensionCount(), 1);
  // Moves the test clock past the end of the layout suspension; RunDue then runs the work that has
  // fallen due.
  clock_.Advance(500);
  RunDue();
  EXPECT_LT(page_->GetLayoutSuspensionCount(), 0);
  // The callback refers to locals of this test while the host lives on in the fixture, so it is
  // cleared before they go out of scope. The forwarder's page pointer is likewise cleared before
  // the page is deleted.
  host_.on_sheet = nullptr;
  forwarder.page = nullptr;
  page_.reset();
  // The test owns these nodes, and loads on the page refer to them, so they are deleted after the
  // page.
  for (MarkupNode* link : links) MarkupNode::DeleteSubtree(link);
}

// An element gives up its load of one kind: the URL stays while another
// load holds it, and leaves the page, its load stopped, with the last one.
TEST_F(InlineLoadRulesTest, AnElementGivesUpItsLoadAndTheLastOneTakesTheUrlAway) {
  // Neither the sheet nor its load is ever completed here, so the change of load state at the end
  // can only come from the removals.
  Open("http://pages.test/p.html");
  UrlHandle sheet = Url("ftp://pages.test/shared.css");
  ASSERT_EQ(sheet.SetIntAttribute(URL_INT_LOAD_STATE, URL_LOAD_STATE_LOADING), STATUS_OK);
  MarkupNode* links[2] = {};
  for (MarkupNode*& link : links) {
    link = MarkupNode::Create();
    ASSERT_TRUE(link);
    link->SetType(HTML_ELEMENT_LINK);
    ASSERT_EQ(page_->InlineWork().LoadInline(sheet, INLINE_KIND_SHEET, nullptr, link, false, false,
                                             false, false),
              INLINE_LOAD_STARTED);
  }
  EXPECT_EQ(page_->GetInlineUrlById(sheet.Record()).Record(), sheet.Record());
  // Another kind, or an element that loads nothing, takes nothing away.
  page_->RemoveInlineLoad(sheet, links[0], INLINE_KIND_SOUND);
  // A null element does not act as a wildcard: both loads belong to real elements and must stay,
  // hence the count of 2 below.
  page_->RemoveInlineLoad(sheet, nullptr, INLINE_KIND_SHEET);
  InlineUrlRecord* shared = page_->InlineWork().FindInlineUrlRecord(sheet.Record(), true);
  ASSERT_TRUE(shared);
  EXPECT_EQ(shared->Loads().Count(), 2);
  page_->RemoveInlineLoad(sheet, links[0], INLINE_KIND_SHEET);
  // The record must be the very same object, not one made anew for the remaining element.
  ASSERT_EQ(page_->InlineWork().FindInlineUrlRecord(sheet.Record(), true), shared);
  EXPECT_EQ(shared->Loads().Count(), 1);
  page_->RemoveInlineLoad(sheet, links[1], INLINE_KIND_SHEET);
  // The record leaves with its last load, so the shared pointer must not be used from here on.
  EXPECT_EQ(page_->InlineWork().FindInlineUrlRecord(sheet.Record(), true), nullptr);
  EXPECT_TRUE(page_->GetInlineUrlById(sheet.Record()).IsEmpty());
  EXPECT_NE(sheet.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_LOADING);
  EXPECT_TRUE(page_->GetInlineUrlById(nullptr).IsEmpty());
  page_.reset();
  for (MarkupNode* link : links) MarkupNode::DeleteSubtree(link);
}

// A seed can arrive before the form it belongs to exists. The test loads it once too early and
// once with the parsed form, then delivers it again to show that the handled load is remembered.
TEST_F(InlineLoadRulesTest, FormSeedDataIsAppliedOnceTheTreeIsReady) {
  UrlHandle document =
      Made("http://pages.test/form.html", "<html><body><form id=f></form></body></html>");
  Open(document);
  UrlHandle seed = Made("http://pages.test/seed.xml", "<seed/>");
  // Before the tree is ready a seed waits for the next delivery.
  EXPECT_EQ(Load(seed, INLINE_KIND_FORM_SEED), INLINE_LOAD_PRESENT);
  EXPECT_TRUE(host_.seeded.empty());
  // Takes away the record left by the early load, so the next call begins anew and the form is the
  // only element that can be seeded.
  page_->InlineWork().RemoveInlineUrl(page_->InlineWork().FindInlineUrlRecord(seed.Record(), true));
  ASSERT_EQ(page_->StartLoading(), Status(3));
  ASSERT_TRUE(page_->IsRootReady());
  // The form can be looked up only after StartLoading has parsed the document's text.
  MarkupNode* form = page_->GetMarkupDocument()->FindById(u"f");
  ASSERT_TRUE(form);
  EXPECT_EQ(page_->InlineWork().LoadInline(seed, INLINE_KIND_FORM_SEED, nullptr, form, false, false,
                                           false, false),
            INLINE_LOAD_PRESENT);
  EXPECT_EQ(host_.seeded, std::vector<MarkupNode*>{form});
  // Delivered again, a handled seed is not applied twice.
  page_->HandleMessage(MSG_URL_DATA_ARRIVED, reinterpret_cast<MessageParam>(seed.Record()), 0);
  EXPECT_EQ(host_.seeded.size(), 1u);
}

// Idle means a record with no loads. In these cases trimming needs more than ten idle records that
// also make up most of the table, and it cuts the idle ones down to ten. Of 15 with 11 idle, one
// goes and 14 stay; of 22 all idle, twelve go. With 11 idle of 30 they are the minority, and with
// 10 idle of 12 there is no excess, so both tables stay whole.
TEST_F(InlineLoadRulesTest, IdleInlineUrlsAreTrimmedOnlyWhenTheyAreMost) {
  const struct {
    int32_t total;
    int32_t idle;
    int32_t left;
  } cases[] = {{15, 11, 14}, {30, 11, 30}, {12, 10, 12}, {22, 22, 10}};
  for (const auto& c : cases) {
    Open("http://pages.test/p.html");
    for (int32_t i = 0; i < c.total; ++i) {
      UrlHandle url = Url(("http://pages.test/u" + std::to_string(i)).c_str());
      Own<InlineUrlRecord> record = InlineUrlRecord::Create(url, INLINE_KIND_IMAGE);
      ASSERT_TRUE(record);
      // The first c.idle records stay without a load and the later ones get one, so the idle
      // records are also the oldest in the table.
      if (i >= c.idle) {
        ASSERT_TRUE(record->AddLoad(nullptr, INLINE_KIND_SCRIPT_SOURCE, nullptr, url, false));
      }
      // The Own gives up the record only after Add has succeeded; if the assertion fails, the
      // record is still freed here.
      ASSERT_EQ(page_->GetInlineLoads().Add(record.get()), STATUS_OK);
      (void)record.release();
    }
    page_->InlineWork().TrimUnusedInlineUrls();
    EXPECT_EQ(InlineUrls(), c.left) << c.total << " " << c.idle;
    // The oldest idle ones went first.
    if (c.left < c.total) {
      EXPECT_FALSE(
          page_->InlineWork().FindInlineUrlRecord(Url("http://pages.test/u0").Record(), true));
    }
  }
}

// The first row is the one that loads; each other row changes a single thing, the window type, the
// preference or the URL's scheme, and must be turned down. A refused icon must also leave the page
// without an icon URL.
TEST_F(InlineLoadRulesTest, IconRules) {
  const struct {
    int32_t window_type;
    int32_t favicon_pref;
    const char* icon;
    int32_t answer;
  } cases[] = {
      {0, 1, "http://pages.test/favicon.ico", 3},
      {8, 1, "http://pages.test/favicon.ico", 2},
      {0, 0, "http://pages.test/favicon.ico", 2},
      {0, 1, "ftp://pages.test/favicon.ico", 2},
  };
  for (const auto& c : cases) {
    setting_.window.SetType(c.window_type);
    SetPref(PREF_GROUP_UI, "Images", "Always load favicon", c.favicon_pref);
    Open("http://pages.test/p.html");
    UrlHandle icon = c.answer == 3 ? Url(c.icon) : Url(c.icon);
    if (c.answer == 3) {
      // A load that runs: the URL is made loading by its data arriving.
      ASSERT_EQ(icon.SetIntAttribute(URL_INT_LOAD_STATE, URL_LOAD_STATE_LOADING), STATUS_OK);
      ASSERT_EQ(AppendGeneratedTextNarrow(icon, GENERATED_RAW, "ico"), STATUS_OK);
    }
    int32_t answer = page_->InlineWork().StartIconLoad(icon, nullptr);
    EXPECT_EQ(answer, c.answer) << c.window_type << " " << c.favicon_pref << " " << c.icon;
    EXPECT_EQ(page_->InlineWork().GetIconUrl().IsEmpty(), c.answer != 3);
    if (c.answer == 3) {
      EXPECT_EQ(icon.GetIntAttribute(URL_INT_RAW), 1);
      // The same icon again is not loaded twice.
      EXPECT_EQ(page_->InlineWork().StartIconLoad(icon, nullptr), 2);
      // The data is finished only after the repeated request, so that request meets an icon whose
      // load is still running.
      ASSERT_EQ(FinishGeneratedData(icon), STATUS_OK);
    }
    page_.reset();
    RunDue();
  }
}

// The level reaches the window only when the headers were reported: level 3 without them tells
// nothing, while with them levels 3 and 0 are passed on unchanged. The list must match exactly, so
// an extra report fails as well.
TEST_F(InlineLoadRulesTest, ReportedHeadersAloneNeverMakeAPageSecure) {
  const struct {
    bool reported;
    int32_t level;
    std::vector<int32_t> told;
  } cases[] = {{false, 3, {}}, {true, 3, {3}}, {true, 0, {0}}};
  for (const auto& c : cases) {
    host_.levels.clear();
    Open("https://pages.test/p.html");
    UrlHandle url = Url("https://pages.test/p.html");
    ASSERT_TRUE(url.EnsureResource());
    ASSERT_EQ(url.SetIntAttribute(URL_INT_HEADERS_REPORTED, c.reported ? 1 : 0), STATUS_OK);
    ASSERT_EQ(url.SetIntAttribute(URL_INT_SECURITY_LEVEL, c.level), STATUS_OK);
    // Reading both attributes back makes sure the row's values really took hold, so an empty list
    // cannot be blamed on a failed set-up.
    ASSERT_EQ(url.GetIntAttribute(URL_INT_HEADERS_REPORTED), c.reported ? 1 : 0);
    ASSERT_EQ(url.GetIntAttribute(URL_INT_SECURITY_LEVEL), c.level);
    page_->UpdateSecurityState();
    EXPECT_EQ(host_.levels, c.told) << c.reported << " " << c.level;
  }
  // A counted inline URL whose headers never came tells the lowest level.
  host_.levels.clear();
  // The document is now a data URL, which brings the inline image's state to the fore. The image
  // claims level 3 but has no reported headers, so the window is told 0, twice in all since the
  // list was cleared.
  Open("data:text/html,page");
  UrlHandle image = Made("http://pages.test/i.png");
  ASSERT_TRUE(image.EnsureResource());
  ASSERT_EQ(image.SetIntAttribute(URL_INT_SECURITY_LEVEL, 3), STATUS_OK);
  ASSERT_EQ(image.SetIntAttribute(URL_INT_HEADERS_REPORTED, 0), STATUS_OK);
  EXPECT_EQ(Load(image, INLINE_KIND_IMAGE), INLINE_LOAD_PRESENT);
  page_->UpdateSecurityState();
  EXPECT_EQ(host_.levels, (std::vector<int32_t>{0, 0}));
}

TEST_F(InlineLoadRulesTest, ListenersOfGenericLoads) {
  Open("http://pages.test/p.html");
  UrlHandle data = Made("http://pages.test/d.json", "{}");
  Listener listener;
  EXPECT_EQ(page_->InlineWork().LoadInlineWithListener(data, &listener), INLINE_LOAD_PRESENT);
  // The data was already there, so the listener is called before LoadInlineWithListener returns.
  // It must also be unlinked by then, because it lives on the stack and would otherwise leave a
  // dangling entry.
  EXPECT_EQ(listener.loaded, 1);
  EXPECT_FALSE(listener.IsLinked());
}

// A URL met while the window is offline is moved out of the page's table, where lookups still find
// it but it does not keep the page waiting. The two rounds cover both ways out: going online puts
// the record back and loads it, a refusal drops it.
TEST_F(InlineLoadRulesTest, OfflineLoadsWaitDetachedUntilTheWindowIsOnline) {
  for (bool declined : {false, true}) {
    host_.offline = true;
    host_.answer = ONLINE_NOT_ASKED;
    host_.asked = 0;
    Open("http://pages.test/p.html");
    // Each round has its own URL, since the first round fills its URL with data and the second
    // needs one that is not loaded.
    UrlHandle url =
        Url(declined ? "http://pages.test/declined.png" : "http://pages.test/later.png");
    ASSERT_EQ(url.SetIntAttribute(URL_INT_LOAD_STATE, URL_LOAD_STATE_UNLOADED), STATUS_OK);
    // The record is built and added by hand, so ProcessInlineProgress can be called on it directly
    // without a load having been started.
    Own<InlineUrlRecord> made = InlineUrlRecord::Create(url, INLINE_KIND_IMAGE);
    ASSERT_TRUE(made);
    ASSERT_TRUE(made->AddLoad(nullptr, INLINE_KIND_IMAGE, &page_->InlineWork(), url, false));
    ASSERT_EQ(page_->GetInlineLoads().Add(made.get()), STATUS_OK);
    InlineUrlRecord* record = made.release();
    PageInlineLoads& loads = page_->InlineWork();

    // The user is asked once; the URL waits outside the table.
    EXPECT_TRUE(loads.ProcessInlineProgress(record, nullptr, false));
    // The second call finds the record already detached and the question already asked: neither
    // count may rise above 1.
    EXPECT_TRUE(loads.ProcessInlineProgress(record, nullptr, false));
    EXPECT_EQ(host_.asked, 1);
    EXPECT_EQ(loads.DetachedCount(), 1);
    EXPECT_FALSE(page_->GetInlineLoads().Contains(record));
    EXPECT_EQ(loads.FindInlineUrlRecord(url.Record(), true), record);
    EXPECT_TRUE(loads.AreInlineLoadsDone());

    if (declined) {
      host_.answer = ONLINE_DECLINED;
      loads.ResumeOfflineInlineLoads();
      EXPECT_EQ(loads.DetachedCount(), 0);
      // The record is gone after a refusal, so the local pointer to it is not used again in this
      // branch.
      EXPECT_EQ(loads.FindInlineUrlRecord(url.Record(), true), nullptr);
    } else {
      // Online again: the URL is back in the table and its elements load.
      host_.offline = false;
      // The data is put in place before resuming, so the load can finish at once and the loaded
      // flag can be checked without running queued work.
      ASSERT_EQ(AppendGeneratedTextNarrow(url, GENERATED_RAW, "png"), STATUS_OK);
      ASSERT_EQ(FinishGeneratedData(url), STATUS_OK);
      loads.ResumeOfflineInlineLoads();
      EXPECT_EQ(loads.DetachedCount(), 0);
      ASSERT_EQ(loads.FindInlineUrlRecord(url.Record(), true), record);
      EXPECT_TRUE(page_->GetInlineLoads().Contains(record));
      EXPECT_TRUE(record->HasFlag(InlineUrlRecord::FLAG_LOADED));
    }
    page_.reset();
  }
}

// Stopping a page ends its loads still arriving and stops counting them;
// what arrived stays counted, and a page showing an image keeps it all.
TEST_F(InlineLoadRulesTest, StoppingEndsTheLoadsStillArriving) {
  for (bool image_page : {false, true}) {
    SCOPED_TRACE(image_page);
    // The image mark is written in both rounds and before the page opens, because it decides how
    // stopping treats the loads.
    UrlHandle document = Url(image_page ? "http://pages.test/i.gif" : "http://pages.test/p.html");
    ASSERT_EQ(document.SetIntAttribute(URL_INT_IS_IMAGE, image_page ? 1 : 0), STATUS_OK);
    Open(document);
    UrlHandle arriving = Url(image_page ? "ftp://pages.test/b.css" : "ftp://pages.test/a.css");
    ASSERT_EQ(arriving.SetIntAttribute(URL_INT_LOAD_STATE, URL_LOAD_STATE_LOADING), STATUS_OK);
    ASSERT_EQ(AppendGeneratedTextNarrow(arriving, GENERATED_RAW, "p {"), STATUS_OK);
    PageMessageForwarder forwarder(&setting_.router, TOP_FRAME_ID);
    EXPECT_EQ(Load(Made("http://pages.test/i.png"), INLINE_KIND_IMAGE), INLINE_LOAD_PRESENT);
    EXPECT_EQ(Load(arriving, INLINE_KIND_SHEET), INLINE_LOAD_STARTED);
    EXPECT_FALSE(page_->InlineWork().AreInlineLoadsDone());

    EXPECT_EQ(page_->StopInlineLoads(), 2);
    InlineProgressTotals totals = page_->InlineWork().SumInlineProgress();
    // One image has arrived and one sheet is arriving. An ordinary page drops the sheet from the
    // count, giving 1 started and 1 done. An image page keeps it, giving 2 started and 1 done, so
    // it still waits.
    EXPECT_EQ(totals.loads_started, image_page ? 2 : 1);
    EXPECT_EQ(totals.loads_done, 1);
    EXPECT_EQ(page_->InlineWork().AreInlineLoadsDone(), !image_page);
    InlineUrlRecord* record = page_->InlineWork().FindInlineUrlRecord(arriving.Record(), true);
    // Stopping does not remove the record, even on the ordinary page: only its loading flag and
    // the URL's own loading state are ended.
    ASSERT_TRUE(record);
    EXPECT_EQ(record->HasFlag(InlineUrlRecord::FLAG_LOADING), image_page);
    EXPECT_EQ(arriving.GetIntAttribute(URL_INT_LOAD_STATE) == URL_LOAD_STATE_LOADING, image_page);
    page_.reset();
    RunDue();
  }
}

// Repeats one whole page life while allocations are made to fail. Each load must either give its
// normal answer or report lack of memory, and afterwards neither registrations nor bytes may have
// grown. The URLs are made outside the repeated part, so their own set-up is not put under
// failure.
TEST_F(InlineLoadRulesTest, LoadsUnderAllocationFailuresAnswerNoMemoryAndLeakNothing) {
  UrlHandle image = Made("http://pages.test/i.png");
  UrlHandle sheet = Made("http://pages.test/s.css", "p { color: red }");
  // A sheet still arriving: its load subscribes and holds layout.
  UrlHandle arriving = Url("ftp://pages.test/arriving.css");
  ASSERT_EQ(arriving.SetIntAttribute(URL_INT_LOAD_STATE, URL_LOAD_STATE_LOADING), STATUS_OK);
  ASSERT_EQ(AppendGeneratedTextNarrow(arriving, GENERATED_RAW, "p {"), STATUS_OK);
  UrlHandle document = Url("http://pages.test/p.html");
  PageMessageForwarder forwarder(&setting_.router, TOP_FRAME_ID);
  // Counted after the forwarder is made, so whatever it registers belongs to the baseline and only
  // the page's own subscriptions can make a difference.
  const int registrations = setting_.router.RegistrationCount();
  auto run = [&] {
    // Failing to open the page is an accepted outcome under failure, and Load may not be called
    // without one.
    if (!Open(document)) return;
    for (const auto& [url, kind] :
         {std::pair{image, INLINE_KIND_IMAGE}, std::pair{sheet, INLINE_KIND_SHEET},
          std::pair{image, INLINE_KIND_IMAGE}}) {
      int32_t answer = Load(url, kind);
      EXPECT_TRUE(answer == INLINE_LOAD_PRESENT || answer == STATUS_NO_MEMORY.Value()) << answer;
    }
    int32_t answer = Load(arriving, INLINE_KIND_SHEET);
    EXPECT_TRUE(answer == INLINE_LOAD_STARTED || answer == STATUS_NO_MEMORY.Value()) << answer;
    page_.reset();
    // Nothing of the page is subscribed or still to come.
    EXPECT_EQ(setting_.router.RegistrationCount(), registrations);
    // Lets delayed work left by the page fall due and run inside the same round, so it cannot be
    // counted as a leak or spill into the next one.
    clock_.Advance(1000);
    RunDue();
  };
  // What the URLs keep once they were read stays with them.
  run();
  // Measured after one undisturbed run, so memory the URLs keep from being read is already
  // included and the comparison at the end can ask for exact equality.
  size_t in_use = CoreAllocator::BytesInUse();
  uint64_t runs = SweepAllocationFailures(run);
  // Guards against a sweep that did nothing, which would make the byte comparison pass without
  // testing anything.
  EXPECT_GT(runs, 0u);
  EXPECT_EQ(CoreAllocator::BytesInUse(), in_use);
}

}  // namespace
