// Seed loads of forms and lists: which URLs are loaded and applied, the
// refusals of other origins and of redirects that leave the origin, HTTP
// answers and content that seed nothing, and a form seeded once per load.
#include "core/forms/seeding/seed_loads.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/base/console/console_module.h"
#include "core/base/testing/core_fixture.h"
#include "core/doctree/document/markup_document_xml.h"
#include "core/doctree/document/markup_module.h"
#include "core/doctree/parse/builder/page_document_view.h"
#include "core/doctree/tests/document_page_doubles.h"
#include "core/forms/tests/form_test_page.h"
#include "core/net/http_info.h"
#include "core/url/resource/content_codes.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_resource.h"
#include "core/url/service/url_module.h"

namespace forms_test {
namespace {

// Takes forms and lists with a data attribute through registering, loading and applying a seed,
// without any network. SeedLoadPage answers in place of the page: it records which loads are asked
// for and takes load states, redirects and texts from maps keyed by the full URL that Narrow
// returns. A test registers the element, marks the URL as loaded and then calls OnSeedLoadsDone,
// after which it reads the control's value, the console messages and the pending flag.
std::string Narrow(const UrlHandle& url) {
  UniString name;
  EXPECT_EQ(url.CopyUniStringAttribute(URL_USTR_FULL, &name), STATUS_OK);
  std::string out;
  for (const uni_char* c = name.CStr(); *c; ++c) out += static_cast<char>(*c);
  return out;
}

// A page at http://example.com/ whose loads the test decides.
class SeedLoadPage : public SeedLoadDocument {
 public:
  explicit SeedLoadPage(ParsedPage* page) : page_(page), xml(CONTENT_XML, &maker) {
    xml.Load(u"<r/>", {});
  }
  MarkupDocument* GetMarkupDocument() override { return &xml.document; }
  FormAssociationDocument* GetAssociation() override { return &page_->document; }
  const DocumentContext& GetDocumentContext() override { return context; }
  MarkupNode* GetFocusedElement() override { return nullptr; }
  bool IsCompletionPopupShown() override { return false; }
  void RefreshCompletion(MarkupNode*) override {}
  const MarkupDocState* GetDocState() override { return &page_->State(); }
  bool IsSameOrigin(const UrlHandle& url) override {
    // Tests that the URL starts with the prefix. The slash after the host matters: without it the
    // URL with port 8080 would count as the same origin.
    return Narrow(url).rfind("http://example.com/", 0) == 0;
  }
  UrlHandle GetRedirectTarget(const UrlHandle& url) override {
    auto found = redirects.find(Narrow(url));
    // An empty handle stands for a URL that does not redirect.
    return found != redirects.end() ? found->second : UrlHandle();
  }
  int32_t GetLoadState(const UrlHandle& url) override {
    // Looks only at whether the key is present, so storing false would also count as loaded.
    return loaded.count(Narrow(url)) ? SEED_URL_LOADED : 0;
  }
  int32_t LoadInline(const UrlHandle& url, MarkupNode*) override {
    // Nothing is fetched here. The request is noted, and the test decides through the loaded map
    // when it has arrived.
    started.push_back(Narrow(url));
    return load_answer;
  }
  void PostConsoleMessage(std::u16string_view message) override { messages.emplace_back(message); }
  bool IsSeedingPending() override { return pending; }
  void SetSeedingPending(bool on) override { pending = on; }
  bool HasFinishedInlineLoading() override { return true; }
  bool IsRootReady() override { return true; }
  Status FeedLoadedText(const UrlHandle& url, SeedDataParser* parser) override {
    ++reads;
    // A URL without a text gets an empty entry here and is fed as zero units, so seeding from the
    // wrong URL shows up as an unchanged value.
    const std::u16string& text = texts[Narrow(url)];
    // The whole text goes in as one final piece. Of the parser's answers only out of memory is
    // passed on as a failure; a refused seed still counts as read.
    return parser->Feed(text.data(), static_cast<int32_t>(text.size()), false) ==
                   STATUS_NO_MEMORY.Value()
               ? STATUS_NO_MEMORY
               : STATUS_OK;
  }

  ParsedPage* page_;
  // Built before xml, which keeps to the order its constructor needs, as it is given this member's
  // address.
  XmlReaderParserMaker maker;
  document_test::KindPage xml;
  DocumentContext context;
  std::map<std::string, UrlHandle> redirects;
  std::map<std::string, bool> loaded;
  std::map<std::string, std::u16string> texts;
  std::vector<std::string> started;
  std::vector<std::u16string> messages;
  int32_t load_answer = SEED_LOAD_STARTED;
  bool pending = false;
  int reads = 0;
};

const std::u16string kSeed =
    u"<form xmlns='uuid:d10e4fd6-2c01-49e8-8f9d-0ab964387e32'><field "
    u"name='a'>seeded</field></form>";

class SeedLoadsTest : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    // All three modules have to be in their slots before InitCore runs. Each ASSERT ends the
    // set-up at the first failure.
    ASSERT_EQ(g_core.InstallModule(ConsoleModule::SLOT, &console_), STATUS_OK);
    ASSERT_EQ(g_core.InstallModule(UrlModule::SLOT, &urls_), STATUS_OK);
    ASSERT_EQ(g_core.InstallModule(MarkupModule::SLOT, &markup_), STATUS_OK);
    ASSERT_EQ(InitCore(), STATUS_OK);
    // HTTP answers are kept on their URLs as the network keeps them.
    SetUrlHttpInfoFactory(&MakeUrlHttpInfo);
  }
  void TearDown() override {
    // The factory is a global setting, so it is cleared here and does not carry over into other
    // tests.
    SetUrlHttpInfoFactory(nullptr);
    CoreFixture::TearDown();
  }
  UrlHandle Url(const char16_t* text) {
    UrlHandle url;
    EXPECT_EQ(urls_.Facade()->GetUrl(&url, text), STATUS_OK);
    return url;
  }
  // A page at http://example.com/page with a form seeded from data.
  std::unique_ptr<ParsedPage> Page(const std::string& data) {
    // The data goes between single quotes in the markup and so must not contain one itself.
    auto page = std::make_unique<ParsedPage>("<form id=f data='" + data +
                                             "'><input id=a name=a value=old></form>");
    // Without the base URL a relative address such as /seed.xml would not resolve to the page's
    // host.
    page->State().SetBaseUrl(Url(u"http://example.com/page"));
    return page;
  }
  static std::string ValueOf(ParsedPage& page) {
    MarkupNode* input = page.Id(u"a");
    UniString text;
    EXPECT_EQ(FieldValue::Of(input)->GetText(input, &text), STATUS_OK);
    std::string out;
    for (const uni_char* c = text.CStr(); *c; ++c) out += static_cast<char>(*c);
    return out;
  }

  // The modules are members and so outlive TearDown, where the core that points to them is shut
  // down.
  ConsoleModule console_;
  UrlModule urls_;
  MarkupModule markup_;
};

TEST_F(SeedLoadsTest, FormsLoadSeedsOnlyFromTheirOrigin) {
  const struct {
    const char* what;
    const char* data;
    const char16_t* redirect;  // where the data URL redirects, or null
    int32_t http_status;
    const char* started;      // the load asked for, or ""
    const char16_t* message;  // the start of the console message, or null
    const char* value;
  } rows[] = {
      {"same origin", "/seed.xml", nullptr, 200, "http://example.com/seed.xml", nullptr, "seeded"},
      {"not modified", "/seed.xml", nullptr, 304, "http://example.com/seed.xml", nullptr, "seeded"},
      {"another host", "http://other.example/seed.xml", nullptr, 200, "",
       u"Will not load form seed data from other domains.\n\nDocument wanted to load "
       u"http://other.example/seed.xml",
       "old"},
      {"another port", "http://example.com:8080/seed.xml", nullptr, 200, "",
       u"Will not load form seed data from other domains.", "old"},
      {"redirected away", "/seed.xml", u"http://other.example/x.xml", 200,
       "http://example.com/seed.xml",
       u"Will not load form seed data from other domains.\n\nDocument wanted to load a resource "
       u"that was redirected "
       u"to http://other.example/x.xml",
       "old"},
      {"redirected at home", "/seed.xml", u"http://example.com/moved.xml", 200,
       "http://example.com/seed.xml", nullptr, "seeded"},
      {"not found", "/seed.xml", nullptr, 404, "http://example.com/seed.xml", nullptr, "old"},
      {"not XML", "/seed.txt", nullptr, 200, "http://example.com/seed.txt", nullptr, "old"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    auto page = Page(row.data);
    SeedLoadPage loads(page.get());
    MarkupNode* form = page->Id(u"f");
    const std::string data = Narrow(*form->GetResolvedUrlAttribute(
        HTML_ATTRIBUTE_DATA, XML_NS_INDEX_HTML, false, &page->State()));
    // The characters are widened one by one, which is enough for ASCII addresses. Status and
    // content type set on this handle must be seen by the seeding code, which resolves the
    // attribute for itself.
    UrlHandle data_url = Url(std::u16string(data.begin(), data.end()).c_str());
    ASSERT_EQ(data_url.SetIntAttribute(URL_INT_HTTP_STATUS, row.http_status), STATUS_OK);
    const bool xml = std::string(row.data).find(".xml") != std::string::npos;
    // Statuses 200 and 304 both let the seed through and 404 does not. A .txt address gets the
    // HTML code and seeds nothing, although its text is a valid seed.
    ASSERT_EQ(data_url.SetIntAttribute(URL_INT_CONTENT_CODE, xml ? CONTENT_XML : CONTENT_HTML),
              STATUS_OK);
    if (row.redirect != nullptr) loads.redirects[data] = Url(row.redirect);
    // Every row has a valid seed waiting, so a value left at old comes from a refusal and not from
    // a missing text. It is stored under the address before any redirect, and the row redirected
    // at home is seeded only if that one is read.
    loads.texts[data] = kSeed;

    ASSERT_EQ(RegisterDataAttribute(&loads, form), STATUS_OK);
    // Builds a list of one entry, or of none when the expected text is empty. A redirect that
    // leaves the origin still shows a started load, since only the first address is known at that
    // point.
    EXPECT_EQ(loads.started, std::vector<std::string>(*row.started ? 1 : 0, row.started));
    // Set even when the load was refused, so OnSeedLoadsDone must clear it in every row.
    EXPECT_TRUE(loads.pending);
    loads.loaded[data] = true;
    ASSERT_EQ(OnSeedLoadsDone(&loads), STATUS_OK);
    EXPECT_FALSE(loads.pending);
    EXPECT_EQ(ValueOf(*page), row.value);
    if (row.message != nullptr) {
      ASSERT_EQ(loads.messages.size(), 1u);
      // Compares only the start of the message, so a row may give just its first sentence.
      EXPECT_EQ(loads.messages[0].rfind(row.message, 0), 0u);
    } else {
      EXPECT_TRUE(loads.messages.empty());
    }
  }
}

TEST_F(SeedLoadsTest, AFormIsSeededOncePerLoad) {
  // The double's IsSameOrigin would answer false for this address, so the form is seeded only if
  // data: URLs are not held to that answer.
  auto page = Page("data:text/xml,x");
  SeedLoadPage loads(page.get());
  MarkupNode* form = page->Id(u"f");
  UrlHandle url =
      *form->GetResolvedUrlAttribute(HTML_ATTRIBUTE_DATA, XML_NS_INDEX_HTML, false, &page->State());
  ASSERT_EQ(url.SetIntAttribute(URL_INT_CONTENT_CODE, CONTENT_XML), STATUS_OK);
  // The double finds the text by the URL's full name, so the key must come from the resolved
  // handle.
  loads.texts[Narrow(url)] = kSeed;
  loads.load_answer = SEED_LOAD_READY;
  // A data: URL is the document's own; its load answers at once.
  ASSERT_EQ(RegisterDataAttribute(&loads, form), STATUS_OK);
  loads.loaded[Narrow(url)] = true;
  ASSERT_EQ(OnSeedLoadsDone(&loads), STATUS_OK);
  EXPECT_EQ(ValueOf(*page), "seeded");
  // Applying the same load a second time must not read the text again, so the count stays at 1 and
  // anything entered since would be kept.
  ASSERT_EQ(ApplySeedData(&loads, form, url), STATUS_OK);
  EXPECT_EQ(loads.reads, 1);

  // A new load of the data seeds the form again.
  ASSERT_EQ(RegisterDataAttribute(&loads, form), STATUS_OK);
  // The URL is already marked as loaded, so registering is enough for the second read and
  // OnSeedLoadsDone is not called again.
  EXPECT_EQ(loads.reads, 2);
}

TEST_F(SeedLoadsTest, AListWaitsForItsLoad) {
  // The form also has a data attribute but is never registered or started here, so its address
  // must not appear among the loads.
  ParsedPage page(
      "<select id=s data='/opts.xml'><option>o</option></select><form id=f data='/f.xml'></form>");
  page.State().SetBaseUrl(Url(u"http://example.com/page"));
  SeedLoadPage loads(&page);
  MarkupNode* select = page.Id(u"s");
  // Unlike a form, a list asks for nothing when it is registered; its load begins with
  // StartSeedLoads.
  ASSERT_EQ(RegisterDataAttribute(&loads, select), STATUS_OK);
  EXPECT_TRUE(loads.started.empty());
  ASSERT_EQ(StartSeedLoads(&loads, select), STATUS_OK);
  EXPECT_EQ(loads.started, std::vector<std::string>{"http://example.com/opts.xml"});
  ASSERT_EQ(OnSeedLoadsDone(&loads), STATUS_OK);
  // The select's URL was never marked as loaded, so seeding has to stay pending although the
  // double reports inline loading as finished.
  EXPECT_TRUE(loads.pending);
  // Started once only.
  ASSERT_EQ(StartSeedLoads(&loads, select), STATUS_OK);
  EXPECT_EQ(loads.started.size(), 1u);
}

}  // namespace
}  // namespace forms_test
