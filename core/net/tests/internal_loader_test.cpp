/*
 * Loads nimbo: and tv: addresses through the real URL module and checks the messages posted, the
 * final load state and the data. The fixture installs the modules and loader makers, then each
 * test calls Load and reads what the recorder and the URL hold. Built-in pages, the help redirect,
 * feed answers and registered handlers go through the internal loader, with ModeHandler and
 * FeedDouble standing in for the code that would answer. The last test drives multipart events
 * directly to see which sources may store cookies. Makers and handlers are set globally, so
 * TearDown has to take them back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/console/console_module.h"
#include "core/net/loaders/internal_loader.h"
#include "core/net/loaders/multipart_content.h"
#include "core/url/cookies/cookie_manager.h"
#include "core/url/headers/name_value_list.h"
#include "core/net/loaders/tv_loader.h"
#include "core/net/tests/local_load_fixture.h"
#include "core/url/service/net_errors.h"
#include "core/url/pages/generated_text.h"
#include "core/url/testing/http_info_double.h"
#include "core/url/testing/url_loader_double.h"
#include "core/url/testing/url_prefs_running.h"
#include "core/url/service/url_module.h"

namespace {

// A handler of one mode that counts what it was asked.
class ModeHandler : public InternalPageHandler {
 public:
  ModeHandler(std::u16string_view name, bool prefix, Mode mode) : InternalPageHandler(name, prefix), mode_(mode) {}
  Mode ModeFor(const UrlHandle&) override { return mode_; }
  // The answer goes out through status. A negative one leaves file_name untouched, and an empty
  // file sets it to an empty name.
  void Provide(UniString* file_name, const UrlHandle&, int* status) override {
    ++asked;
    *status = answer;
    if (answer >= 0) file.empty() ? file_name->Set(u"").Ignore() : file_name->Set(file.c_str()).Ignore();
  }
  // A negative answer returns before any text is made. Otherwise the page has to be finished after
  // the text is appended, which completes the load.
  int Write(const UrlHandle& url) override {
    ++asked;
    if (answer < 0) return answer;
    EXPECT_EQ(AppendGeneratedText(url, GENERATED_RAW, u"<p>written</p>"), STATUS_OK);
    EXPECT_EQ(FinishGeneratedData(url), STATUS_OK);
    return answer;
  }
  // Makes the loader whatever the answer is, so a test can pair a loader with a failing status and
  // see what becomes of it.
  int MakeLoader(const UrlHandle& url, Own<UrlLoader>* out) override {
    ++asked;
    *out = MakeOwn<LoaderDouble>(url.Record());
    return answer;
  }
  // Counts the calls that do the work; ModeFor is not counted. Zero therefore means the request
  // was refused before the handler was used.
  int asked = 0;
  int answer = 0;
  std::u16string file;

 private:
  Mode mode_;
};

// Globals, because the feed handler is registered as a plain function and cannot carry state of
// its own.
int g_feed_answer = 0;
std::string g_feed_text;
int FeedDouble(std::string_view text, const UrlHandle&) {
  g_feed_text = std::string(text);
  return g_feed_answer;
}

class InternalLoaderTest : public LocalLoadFixture {
 protected:
  void SetUp() override {
    LocalLoadFixture::SetUp();
    ASSERT_EQ(g_core.InstallModule(ConsoleModule::SLOT, &console_), STATUS_OK);
    ASSERT_EQ(g_core.InstallModule(UrlModule::SLOT, &urls_), STATUS_OK);
    prefs_.Start();
    ASSERT_NE(UrlModule::Current(), nullptr);
    // The help test's targets are built on this address, and the config page must list it.
    prefs_.SetString("User Prefs", "Help URL", u"http://127.0.0.1:8080/help/");
    SetUrlLoaderMaker(URL_TYPE_INTERNAL, &MakeInternalLoader);
    SetUrlLoaderMaker(URL_TYPE_TV, &MakeTvLoader);
    SetFeedIdUrlHandler(&FeedDouble);
    // The redirect target lives in the HTTP information.
    SetUrlHttpInfoFactory(&HttpInfoDouble::Make);
    for (MessageId id : {MSG_URL_MOVED}) ASSERT_EQ(router_.Subscribe(&recorder_, id, 0), STATUS_OK);
  }
  void TearDown() override {
    SetFeedIdUrlHandler(nullptr);
    SetUrlHttpInfoFactory(nullptr);
    SetUrlLoaderMaker(URL_TYPE_INTERNAL, nullptr);
    SetUrlLoaderMaker(URL_TYPE_TV, nullptr);
    // Lets go of the last URL while the preferences and modules are still running.
    url_ = UrlHandle();
    prefs_.Stop();
    LocalLoadFixture::TearDown();
  }
  // An address without a redirect gives an empty string, which the refused help cases compare
  // against.
  std::string Target(const UrlHandle& url) {
    const UrlHandle target = url.GetUrlAttribute(URL_URL_REDIRECT);
    return target.IsEmpty() ? "" : target.Record()->Name().CStr();
  }
  // The order is part of the check: headers come before data, and no other message may appear. No
  // listener may be left on the resource once the page is loaded.
  void ExpectLoadedPage(const UrlHandle& url) {
    EXPECT_EQ(State(url), URL_LOAD_STATE_LOADED);
    EXPECT_EQ(recorder_.ids, (std::vector<MessageId>{MSG_URL_HEADERS_READY, MSG_URL_DATA_ARRIVED}));
    EXPECT_EQ(url.EnsureResource()->Listeners(), 0);
  }

  ConsoleModule console_;
  UrlModule urls_;
  UrlPrefsRunning prefs_;
};

TEST_F(InternalLoaderTest, PageNamesFindTheirPagesWithoutCase) {
  // Case and a query behind the name make no difference to which page is found.
  for (const char* name : {"nimbo:blank", "nimbo:BLANK", "nimbo:Blank?x"}) {
    SCOPED_TRACE(name);
    UrlHandle url = Load(name);
    ExpectLoadedPage(url);
    const std::string page = Narrow(Data(url));
    EXPECT_NE(page.find("<body"), std::string::npos) << page;
    EXPECT_EQ(page.find("Nimbo"), std::string::npos) << page;
  }
  for (const char* name : {"nimbo:about", "nimbo:about?x"}) {
    SCOPED_TRACE(name);
    UrlHandle url = Load(name);
    ExpectLoadedPage(url);
    EXPECT_NE(Narrow(Data(url)).find("About Nimbo"), std::string::npos);
  }
  UrlHandle cache = Load("nimbo:Cache");
  ExpectLoadedPage(cache);
  EXPECT_NE(Narrow(Data(cache)).find("<p>0</p>"), std::string::npos) << Narrow(Data(cache));
  // The preferences as they are, escaped as markup.
  UrlHandle config = Load("nimbo:config");
  ExpectLoadedPage(config);
  EXPECT_EQ(config.GetIntAttribute(URL_INT_NO_SHARE), 1);
  const std::string prefs = Narrow(Data(config));
  EXPECT_NE(prefs.find("<td>User Prefs</td><td>Help URL</td><td>http://127.0.0.1:8080/help/</td>"), std::string::npos)
      << prefs;
  EXPECT_NE(prefs.find("<td>No Local File</td><td>0</td>"), std::string::npos);
  // The second argument changes the result: /help is found with false and not with true, while
  // Feed-ID is found with true. Case is ignored here as well.
  EXPECT_EQ(FindInternalPage("/help", false), INTERNAL_PAGE_HELP);
  EXPECT_EQ(FindInternalPage("/help", true), INTERNAL_PAGE_NONE);
  EXPECT_EQ(FindInternalPage("a", false), INTERNAL_PAGE_NONE);
  EXPECT_EQ(FindInternalPage("Feed-ID", true), INTERNAL_PAGE_FEED_ID);
}

TEST_F(InternalLoaderTest, HelpMovesToTheHelpAddress) {
  const struct {
    const char* name;
    const char* target;  // empty: refused
  } cases[] = {
      {"nimbo:help", "http://127.0.0.1:8080/help/index.html"},
      {"nimbo:/help/", "http://127.0.0.1:8080/help/index.html"},
      {"nimbo:/HELP/topic.html", "http://127.0.0.1:8080/help/topic.html"},
      {"nimbo:help/a%20b.html", "http://127.0.0.1:8080/help/a%20b.html"},
      {"nimbo:/help/../secret", ""},
      {"nimbo:/help/%2E%2E/secret", ""},
      {"nimbo:/help/a%25b", ""},
      {"nimbo:/help/.%5Cx", ""},
      {"nimbo:/help/C:x", ""},
  };
  // Refusal looks at the decoded path. %2E%2E is two dots, %5C is a backslash and %25 is a percent
  // sign, which could hide a second layer of encoding. The harmless %20 stays encoded in the
  // target.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UrlHandle url = Load(c.name);
    if (*c.target) {
      EXPECT_EQ(Target(url), c.target);
      EXPECT_EQ(url.GetIntAttribute(URL_INT_TRUSTED), 1);
      EXPECT_NE(std::find(recorder_.ids.begin(), recorder_.ids.end(), MSG_URL_MOVED), recorder_.ids.end());
    } else {
      EXPECT_EQ(State(url), URL_LOAD_STATE_FAILED);
      EXPECT_EQ(Target(url), "");
      // A refused path is reported with this code, and exactly one message may carry it.
      EXPECT_EQ(recorder_.seconds, std::vector<MessageParam>{NETERR_NO_MEMORY});
    }
  }
}

TEST_F(InternalLoaderTest, UnknownNamesAndFeedAnswersGiveAnEmptyPage) {
  UrlHandle url = Load("nimbo:nothing-here");
  // The error is announced first, and an empty page is still delivered after it, so the load ends
  // as loaded and not as failed.
  EXPECT_EQ(recorder_.ids, (std::vector<MessageId>{MSG_URL_LOAD_ERROR, MSG_URL_HEADERS_READY, MSG_URL_DATA_ARRIVED}));
  EXPECT_EQ(recorder_.seconds.front(), static_cast<MessageParam>(NETERR_BAD_ADDRESS));
  EXPECT_EQ(State(url), URL_LOAD_STATE_LOADED);

  const struct {
    int answer;
    std::vector<MessageId> ids;
    int state;
  } cases[] = {
      {1, {}, URL_LOAD_STATE_LOADING},
      {2, {MSG_URL_LOAD_ERROR, MSG_URL_HEADERS_READY, MSG_URL_DATA_ARRIVED}, URL_LOAD_STATE_LOADED},
      {4, {MSG_URL_LOAD_ERROR}, URL_LOAD_STATE_FAILED},
      {0, {MSG_URL_HEADERS_READY, MSG_URL_DATA_ARRIVED}, URL_LOAD_STATE_LOADED},
  };
  // Answer 1 leaves the load open with no message, 2 reports an error and gives the empty page, 4
  // reports an error and fails, and 0 gives the page without an error.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    g_feed_answer = c.answer;
    const std::string name = "nimbo:feed-id/" + std::to_string(c.answer) + "?entry=3";
    url = Load(name.c_str());
    EXPECT_EQ(recorder_.ids, c.ids);
    EXPECT_EQ(State(url), c.state);
  }
  // The handler receives what follows feed-id/, query included. The text is that of the last case,
  // so the row with answer 0 has to stay at the end of the table.
  EXPECT_EQ(g_feed_text, "0?entry=3");
}

TEST_F(InternalLoaderTest, RegisteredHandlersOfEachMode) {
  prefs_.Folder().PutFile(u"\\styles\\look.css", "p{}");
  // Registered as a prefix, so style/look.css matches and the rest of the path is left for the
  // checks below. The other two handlers need the whole path to match.
  ModeHandler files(u"style/", true, InternalPageHandler::PROVIDE_FILE);
  files.file = u"\\styles\\look.css";
  ModeHandler writer(u"written", false, InternalPageHandler::WRITE_PAGE);
  ModeHandler maker(u"made", false, InternalPageHandler::MAKE_LOADER);
  for (InternalPageHandler* h : std::initializer_list<InternalPageHandler*>{&files, &writer, &maker}) {
    ASSERT_EQ(RegisterInternalPageHandler(h), STATUS_OK);
  }

  UrlHandle url = Load("nimbo:style/look.css");
  ExpectLoadedPage(url);
  EXPECT_EQ(Data(url), "p{}");
  EXPECT_EQ(url.GetIntAttribute(URL_INT_CONTENT_CODE), CONTENT_CSS);

  // The rest of the path may not leave the handler's folder.
  for (const char* name : {"nimbo:style/../secret.dat", "nimbo:style/%2e%2e/x", "nimbo:style/%252e", "nimbo:style/.\\x",
                           "nimbo:style/%2Fetc"}) {
    SCOPED_TRACE(name);
    // Reset for each name, so that a count of 0 proves the path was refused before Provide was
    // called. %252e decodes once to %2e, which is still encoded and is refused too.
    files.asked = 0;
    url = Load(name);
    EXPECT_EQ(State(url), URL_LOAD_STATE_FAILED);
    EXPECT_EQ(files.asked, 0);
  }

  url = Load("nimbo:written");
  ExpectLoadedPage(url);
  EXPECT_NE(Narrow(Data(url)).find("<p>written</p>"), std::string::npos);
  url = Load("nimbo:written?no");  // the whole path must match
  EXPECT_EQ(recorder_.seconds.front(), static_cast<MessageParam>(NETERR_BAD_ADDRESS));

  // Clears the record of loaders made by earlier tests.
  LoaderDouble::made.clear();
  url = Load("nimbo:made");
  ASSERT_NE(url.EnsureResource()->Loader(), nullptr);
  // The double never finishes by itself, so the load stays open with its loader attached.
  EXPECT_EQ(State(url), URL_LOAD_STATE_LOADING);
  EXPECT_EQ(maker.asked, 1);

  // With a negative answer Write produces nothing, so the load has to fail instead of showing an
  // empty page.
  writer.answer = -3;
  url = Load("nimbo:written");
  EXPECT_EQ(State(url), URL_LOAD_STATE_FAILED);
  EXPECT_EQ(recorder_.seconds, std::vector<MessageParam>{NETERR_NO_MEMORY});
  // A loader made with a failure is not kept.
  maker.answer = INTERNAL_STATUS_DROP;
  url = Load("nimbo:made");
  EXPECT_EQ(url.EnsureResource()->Loader(), nullptr);
  EXPECT_EQ(recorder_.seconds.front(), static_cast<MessageParam>(NETERR_BAD_ADDRESS));
}

TEST_F(InternalLoaderTest, TvUrlsLoadAtOnceWithoutData) {
  UrlHandle url = Load("tv:channel-5");
  EXPECT_EQ(State(url), URL_LOAD_STATE_LOADED);
  EXPECT_EQ(url.GetIntAttribute(URL_INT_CONTENT_CODE), CONTENT_TV);
  ByteString mime;
  ASSERT_EQ(url.CopyStringAttribute(URL_STR_MIME_TYPE, &mime), STATUS_OK);
  EXPECT_STREQ(mime.CStr(), "image/atvef");
  // Nothing is loaded and no loader stays behind, yet the usual two messages are sent and the
  // visit time is set, as for a page with data.
  EXPECT_EQ(url.GetContentLoaded(), 0u);
  EXPECT_EQ(url.EnsureResource()->Loader(), nullptr);
  EXPECT_NE(url.GetOtherAttribute(URL_PTR_VISITED_TIME), 0u);
  EXPECT_EQ(recorder_.ids, (std::vector<MessageId>{MSG_URL_HEADERS_READY, MSG_URL_DATA_ARRIVED}));
}

// A part's cookies come only from http and https, never from the same host
// name under another protocol.
TEST_F(InternalLoaderTest, PartCookiesReachTheStoreOnlyFromHttp) {
  CookieManager* cookies = UrlModule::Current()->Cookies();
  ASSERT_NE(cookies, nullptr);
  NameValueList headers;
  ASSERT_EQ(headers.Parse("Set-Cookie: part=1\r\n\r\n", NV_PARSE_HEADER_BLOCK), STATUS_OK);
  const UrlHandle web = Url("http://parts.example/");
  // The http source has to come last. All three rounds read the same store through the web
  // address, so a cookie stored earlier would still be there when the ftp and file rounds expect
  // none.
  for (const char* name : {"ftp://parts.example/x", "file:///x", "http://parts.example/push"}) {
    SCOPED_TRACE(name);
    UrlHandle source = Url(name);
    UrlMultipartEvents events(source.EnsureResource());
    events.PartCookies(headers);
    ByteString got;
    ASSERT_EQ(cookies->GetCookies(web, &got), STATUS_OK);
    // The text pointer may be null when no cookie was found, so it is turned into an empty string
    // before the comparison.
    EXPECT_STREQ(got.CStr() ? got.CStr() : "", std::string_view(name).substr(0, 4) == "http" ? "part=1" : "");
  }
}

}  // namespace
