// What the URL layer does with data it holds beyond loading it: saving it
// to a file, an error page in its place, the cache mode of inline loads.
#include <gtest/gtest.h>

#include <string>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/file/tests/device_folder_fixture.h"
#include "core/url/cache/cache_errors.h"
#include "core/url/cache/disk_cache.h"
#include "core/url/pages/error_page.h"
#include "core/url/pages/generated_text.h"
#include "core/url/resource/mime_message_process.h"
#include "core/url/service/net_errors.h"
#include "core/url/testing/http_info_double.h"
#include "core/url/testing/url_loader_double.h"
#include "core/url/testing/url_prefs_running.h"

namespace {

// Joins two fixtures that each have their own SetUp and TearDown, so both pairs must be called by
// name. The URL side comes up first and goes down last, with the device folder inside it.
class UrlSavedDataTest : public UrlLoadFixture, public DeviceFolder {
 protected:
  void SetUp() override {
    UrlLoadFixture::SetUp();
    DeviceFolder::SetUp();
  }
  void TearDown() override {
    // Free functions install these two hooks, so they are not tied to the life of one test. Both
    // are taken back here whether or not the test set them, or the next test would run with this
    // one's maker or factory.
    SetMimeMessagePartMaker(nullptr);
    SetUrlHttpInfoFactory(nullptr);
    DeviceFolder::TearDown();
    UrlLoadFixture::TearDown();
  }
  // Reads the URL's data as text by joining byte pairs, low byte first, from offset 2 on. The loop
  // condition drops an odd last byte, and data of two bytes or fewer gives an empty string.
  std::u16string Text(const UrlHandle& url) {
    const std::string bytes = Data(url);
    std::u16string text;
    // Generated data: UTF-16 little-endian after its mark.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
      // The bytes go through unsigned char because a signed char of 0x80 or more would extend its
      // sign and fill the high half. The shift binds tighter than the OR, so 3C 00 becomes 0x003C,
      // which is '<'.
      text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8);
    }
    return text;
  }
};

// Takes the save through three stages of a URL: never loaded, half loaded and fully loaded. The
// first two must give the same error, since a half-written file would look like a complete one to
// the user.
TEST_F(UrlSavedDataTest, SavingThroughTheCacheWritesOnlyDataThatIsAllThere) {
  const std::u16string saved = u"\\Profile\\saved.html";
  EXPECT_EQ(Url("http://h/never").CopyDataToFileViaCache(saved.c_str()), CACHE_ERR_NO_DATA);
  url_ = Url("http://h/loading");
  ASSERT_EQ(Start(url_), 1);
  // Data has arrived but the loader has not reported its end, so the content exists and is still
  // incomplete.
  LoaderDouble::made.back()->bytes = "half";
  LoaderDouble::made.back()->OnDataReady();
  EXPECT_EQ(url_.CopyDataToFileViaCache(saved.c_str()), CACHE_ERR_NO_DATA);
  // Checked after both refusals: neither may create the target, not even as an empty file.
  EXPECT_EQ(Contents(saved), "<missing>");
  EXPECT_EQ(MapCacheError(CACHE_ERR_NO_DATA), STATUS_FILE_NOT_FOUND);

  const UrlHandle loaded = LoadedOverHttp("http://h/page", "<p>page</p>");
  EXPECT_EQ(loaded.CopyDataToFileViaCache(saved.c_str()), 0);
  EXPECT_EQ(Contents(saved), "<p>page</p>");
  // The data is complete this time and only the target is at fault, so the error has to be the one
  // for writing, not the one for missing data.
  std::filesystem::create_directories(Host(u"\\Profile\\folder"));
  EXPECT_EQ(loaded.CopyDataToFileViaCache(u"\\Profile\\folder"), CACHE_ERR_WRITE) << "a folder is no file";
}

// Source and target are the same file here. A copy that opened its target for writing first would
// cut the source to nothing before reading it, yet the call must still answer 0. The second save,
// to another path, shows that the content can still be read afterwards.
TEST_F(UrlSavedDataTest, ALocalFileSavedOntoItselfKeepsItsBytes) {
  const std::u16string path = u"\\Profile\\own.txt";
  PutFile(path, "the user's own text");
  url_ = Url("file:///Profile/own.txt");
  CacheContent* content = nullptr;
  ASSERT_EQ(url_.EnsureResource()->EnsureContent(&content), STATUS_OK);
  // Ties the content directly to the file on the device, so the bytes to save come from that path
  // and no loader is started.
  ASSERT_EQ(content->ConstructLocalFile(path.c_str()), STATUS_OK);
  EXPECT_EQ(url_.CopyDataToFileViaCache(path.c_str()), 0);
  EXPECT_EQ(Contents(path), "the user's own text");
  EXPECT_EQ(url_.CopyDataToFileViaCache(u"\\Profile\\copy.txt"), 0);
  EXPECT_EQ(Contents(u"\\Profile\\copy.txt"), "the user's own text");
}

// Shows nothing; enough for an archive to be decoded.
class SilentPart final : public MimeMessagePart {
 public:
  Status Feed(const uint8_t*, size_t) override { return STATUS_OK; }
  Status Finish() override { return STATUS_OK; }
  Status Display() override { return STATUS_OK; }
};
// Writes "shown" into the message's own URL as generated data before handing out the part, which
// gives the URL a display that differs from the message it was made from. If the append fails, the
// macro returns early and the out parameter stays as it was.
Status MakeSilentPart(std::string_view, const MimeMessageSettings&, const UrlHandle& message,
                      Own<MimeMessagePart>* out) {
  RETURN_IF_ERROR(AppendGeneratedTextNarrow(message, GENERATED_RAW, "shown"));
  *out = MakeOwn<SilentPart>();
  return *out ? STATUS_OK : STATUS_NO_MEMORY;
}

TEST_F(UrlSavedDataTest, AnArchiveIsSavedAsTheMessageNotItsDisplay) {
  SetMimeMessagePartMaker(&MakeSilentPart);
  const std::string message = "Subject: s\r\n\r\nbody";
  url_ = LoadedOverHttp("http://h/a.mht", message.c_str());
  ASSERT_EQ(url_.SetIntAttribute(URL_INT_CONTENT_CODE, CONTENT_MIME_ARCHIVE), STATUS_OK);
  ASSERT_EQ(url_.EnsureResource()->DecodeMimeArchive(), STATUS_OK);
  // Reading the URL now gives the display, so the save below has to get the original message from
  // somewhere other than an ordinary read.
  EXPECT_EQ(Text(url_), u"shown");
  EXPECT_EQ(url_.CopyDataToFileViaCache(u"\\Profile\\a.mht"), 0);
  EXPECT_EQ(Contents(u"\\Profile\\a.mht"), message);
}

// Notes the error it was asked about and answers with whatever the test put in handles. The 0 in
// asked stands until the first question.
class DeclaringProvider : public ErrorPageProvider {
 public:
  bool HandlesErrorPage(const UrlHandle&, int error) override {
    asked = error;
    return handles;
  }
  bool handles = true;
  int asked = 0;
};

// Follows one URL from a running load through its failure to the page that replaces its data.
// Along the way it checks when a page may be written, who may show one instead, how the address
// appears in it, which messages it sends and what a reader opened earlier still sees.
TEST_F(UrlSavedDataTest, AnErrorPageTakesThePlaceOfTheDataAndRunsNoScript) {
  url_ = Url("http://user:secret@h/<a>&\"q'");
  ASSERT_EQ(Start(url_), 1);
  LoaderDouble::made.back()->bytes = "partial";
  LoaderDouble::made.back()->OnDataReady();
  EXPECT_EQ(WriteErrorPage(url_, NETERR_NO_NETWORK, nullptr), STATUS_NOT_ALLOWED) << "still loading";
  Own<UrlReader> reader;
  // Opened on the partial data before the failure and kept to the end of the test, to show that
  // replacing the content does not take the bytes from a reader that holds them.
  ASSERT_EQ(url_.GetReader(nullptr, false, true, false, nullptr, CONTENT_UNDETERMINED, 0, &reader), STATUS_OK);
  // The failure is a posted message, so the state changes only when RunDue delivers it.
  LoaderDouble::made.back()->Post(MSG_NODE_FAILED, NETERR_NO_NETWORK);
  RunDue();
  ASSERT_EQ(State(url_), URL_LOAD_STATE_FAILED);

  DeclaringProvider provider;
  // A provider that answers true makes the call succeed without writing a page, so success alone
  // does not mean that the data was replaced.
  EXPECT_EQ(WriteErrorPage(url_, NETERR_NO_NETWORK, &provider), STATUS_OK);
  EXPECT_EQ(provider.asked, NETERR_NO_NETWORK);
  EXPECT_EQ(Data(url_), "partial") << "the provider shows it";

  // Forgets the messages of the failed load, so that the comparison further down sees only those
  // sent for the page.
  recorder_.ids.clear();
  provider.handles = false;
  ASSERT_EQ(WriteErrorPage(url_, NETERR_NO_NETWORK, &provider), STATUS_OK);
  RunDue();
  const std::u16string page = Text(url_);
  // Searching backwards from position 0 can match only at the very start, so this is a test for a
  // prefix. The page is narrowed just to print it on failure.
  EXPECT_EQ(page.rfind(u"<!DOCTYPE HTML>\n", 0), 0u) << std::string(page.begin(), page.end());
  EXPECT_NE(page.find(u"<title>Error 33366</title>"), std::u16string::npos);
  // The address appears without its user name and password, and the characters that mean something
  // in HTML become entities: <a> turns into &lt;a&gt;. That keeps the address as text inside the
  // paragraph instead of letting it add elements to the page.
  EXPECT_NE(page.find(u"<p>http://h/&lt;a&gt;&amp;&quot;q&#39;</p>"), std::u16string::npos)
      << std::string(page.begin(), page.end());
  EXPECT_EQ(page.find(u"secret"), std::u16string::npos);
  // The closing tags are 7 characters each, so the last 14 must be exactly these. This shows that
  // the page was written to its end.
  EXPECT_EQ(page.substr(page.size() - 14), u"</body></html>");
  EXPECT_EQ(url_.GetIntAttribute(URL_INT_GENERATED), 1);
  EXPECT_EQ(State(url_), URL_LOAD_STATE_LOADED);
  // The vectors must match in order and number: headers once, then data once, as listeners would
  // see for an ordinary load.
  EXPECT_EQ(recorder_.ids, (std::vector<MessageId>{MSG_URL_HEADERS_READY, MSG_URL_DATA_ARRIVED}));
  // The reader opened before keeps reading what it opened.
  bool more = false;
  const size_t n = reader->FetchMore(&more);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(reader->Data()), n), "partial");
}

// The window's side of a failed load, as far as the URL layer decides it:
// what the error message brings is shown through ShowLoadError.
class NavigationDouble : public MessageListener {
 public:
  // Passes the URL the window asked for, even when a redirect target is the one that failed, and
  // leaves it to ShowLoadError to report the real target. The message's second parameter carries
  // the error code.
  void HandleMessage(MessageId id, MessageParam, MessageParam second) override {
    if (id != MSG_URL_LOAD_ERROR) return;
    status = ShowLoadError(loading, static_cast<int>(second), revalidating, provider, &shown, &target);
  }
  UrlHandle loading;
  bool revalidating = false;
  ErrorPageProvider* provider = nullptr;
  Status status = STATUS_ERROR;
  LoadErrorDisplay shown = LoadErrorDisplay::NOT_REPORTED;
  UrlHandle target;
};

// Each row is one failed load, and most rows differ from a neighbour in one respect. Partial data
// with a timeout stays on show, but the same data gives way to an error page after a server
// authentication failure, or when the resend and trusted integers are both set.
TEST_F(UrlSavedDataTest, AFailedWindowLoadShowsAnErrorPageOnlyWhenNothingWorthShowingArrived) {
  using D = LoadErrorDisplay;
  const struct {
    const char* data;
    int error;
    bool resend_trusted;  // integers 16 and 11
    bool revalidating;
    bool provider_shows;
    bool redirected;
    D shown;
  } cases[] = {
      {"", NETERR_TIMEOUT, false, false, false, false, D::ERROR_PAGE},
      {"partial", NETERR_TIMEOUT, false, false, false, false, D::LOADED_DATA},
      {"partial", NETERR_SERVER_AUTH_FAILED, false, false, false, false, D::ERROR_PAGE},
      {"partial", NETERR_TIMEOUT, true, false, false, false, D::ERROR_PAGE},
      {"", NETERR_TIMEOUT, false, false, false, true, D::ERROR_PAGE},
      {"", NETERR_TIMEOUT, false, false, true, false, D::BY_PROVIDER},
      {"", NETERR_TIMEOUT, false, true, false, false, D::NOT_REPORTED},
      {"", NETERR_DECLINED, false, false, false, false, D::NOT_REPORTED},
      {"", NETERR_NO_NETWORK, false, false, false, false, D::NOT_REPORTED},
  };
  NavigationDouble navigation;
  // One subscription serves all the cases, so the loop must set the listener's inputs afresh
  // before each load starts.
  ASSERT_EQ(router_.Subscribe(&navigation, MSG_URL_LOAD_ERROR, 0), STATUS_OK);
  // The redirect target is kept in the URL's HTTP information.
  SetUrlHttpInfoFactory(&HttpInfoDouble::Make);
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(n);
    // Each case gets its own address, so it cannot meet data or a failure left by an earlier one.
    // The increment comes after the trace has taken n, so both carry the same number.
    const std::string name = "http://h/window" + std::to_string(n++);
    navigation.loading = Url(name.c_str());
    UrlHandle failing = navigation.loading;
    if (c.redirected) {
      failing = Url((name + "/moved").c_str());
      ASSERT_EQ(navigation.loading.EnsureResource()->SetUrlAttribute(URL_URL_REDIRECT, failing), STATUS_OK);
    }
    // Lives for this case only, while the listener keeps a pointer to it. The failure must
    // therefore be delivered by the RunDue below, before the iteration ends.
    DeclaringProvider provider;
    provider.handles = c.provider_shows;
    navigation.provider = &provider;
    navigation.revalidating = c.revalidating;
    // Set back to an error so that the OK expected below proves the message arrived in this case
    // and is not left over from the one before.
    navigation.status = STATUS_ERROR;
    ASSERT_EQ(Start(failing), 1);
    if (c.resend_trusted) {
      ASSERT_EQ(failing.SetIntAttribute(URL_INT_RESEND_BODY, 1), STATUS_OK);
      ASSERT_EQ(failing.SetIntAttribute(URL_INT_TRUSTED, 1), STATUS_OK);
    }
    LoaderDouble::made.back()->bytes = c.data;
    LoaderDouble::made.back()->OnDataReady();
    LoaderDouble::made.back()->Post(MSG_NODE_FAILED, c.error);
    RunDue();
    EXPECT_EQ(navigation.status, STATUS_OK);
    EXPECT_EQ(navigation.shown, c.shown);
    // When nothing is reported there is no target to compare, and the target field may still hold
    // the previous case's URL.
    if (c.shown == D::NOT_REPORTED) continue;
    // Compares the records behind the handles, so in the redirected case the target must be the
    // moved URL and not the one the window asked for.
    EXPECT_EQ(navigation.target.Record(), failing.Record());
    if (c.shown == D::ERROR_PAGE) {
      const std::u16string page = Text(failing);
      const std::string code = std::to_string(c.error);
      EXPECT_NE(page.find(u"<title>Error " + std::u16string(code.begin(), code.end())), std::u16string::npos);
      EXPECT_EQ(State(failing), URL_LOAD_STATE_LOADED);
      EXPECT_EQ(failing.GetIntAttribute(URL_INT_CONTENT_CODE), CONTENT_HTML);
    } else {
      // Reached for data kept on show and for a provider that takes over. In both cases the bytes
      // stay as they arrived and the URL stays failed, since no page was written.
      EXPECT_EQ(Data(failing), c.data);
      EXPECT_EQ(State(failing), URL_LOAD_STATE_FAILED);
    }
  }
}

// Runs the page writing again and again with a different allocation failing, always on the same
// URL, so each run starts from whatever the last one left behind.
TEST_F(UrlSavedDataTest, AnErrorPageThatRunsOutOfMemoryCanBeWrittenAgain) {
  url_ = LoadedOverHttp("http://h/old", "old data");
  const uint64_t failures = SweepAllocationFailures([&] {
    // Taken anew in each run: the first starts with the loaded old data, while a later one may
    // start from a failed URL without content.
    const int before = State(url_);
    // Kept only to compare addresses. It must not be followed after the write, which may have
    // freed the content.
    const CacheContent* before_content = url_.EnsureResource()->Content();
    const Status written = WriteErrorPage(url_, NETERR_TIMEOUT, nullptr);
    if (written == STATUS_OK) {
      EXPECT_EQ(State(url_), URL_LOAD_STATE_LOADED);
    } else {
      EXPECT_EQ(written, STATUS_NO_MEMORY);
      const CacheContent* content = url_.EnsureResource()->Content();
      // Untouched, or emptied: never half a page.
      EXPECT_TRUE((State(url_) == before && content == before_content) ||
                  (State(url_) == URL_LOAD_STATE_FAILED && content == nullptr));
    }
  });
  // Without this, a sweep in which no allocation failed would pass without having tested anything.
  EXPECT_GT(failures, 0u);
  ASSERT_EQ(WriteErrorPage(url_, NETERR_TIMEOUT, nullptr), STATUS_OK);
  const std::u16string page = Text(url_);
  EXPECT_NE(page.find(u"<title>Error 32869</title>"), std::u16string::npos);
  // The search starts at 1 to step over the page's own first character, so a hit would mean that a
  // second page was appended to the first.
  EXPECT_EQ(page.find(u"<!DOCTYPE", 1), std::u16string::npos) << "one page, not one page after another";
  EXPECT_EQ(State(url_), URL_LOAD_STATE_LOADED);
}

// Here no loader takes part: text is appended, then finished by hand. Appending alone must not
// make the URL loaded, and once it is finished further text is refused, so loaded data cannot
// change under its readers.
TEST_F(UrlSavedDataTest, GeneratedDataFinishedThroughTheHandleIsLoaded) {
  url_ = Url("nimbo:made");
  // No load is started that would bring a listener along, so the router is added by hand. The
  // recorder sees the messages through it.
  ASSERT_EQ(url_.EnsureResource()->AddListener(&router_), STATUS_OK);
  ASSERT_EQ(AppendGeneratedText(url_, GENERATED_ESCAPED, u"a<b"), STATUS_OK);
  EXPECT_NE(State(url_), URL_LOAD_STATE_LOADED);
  ASSERT_EQ(url_.FinishGeneratedData(), STATUS_OK);
  RunDue();
  EXPECT_EQ(State(url_), URL_LOAD_STATE_LOADED);
  EXPECT_EQ(Text(url_), u"a&lt;b");
  EXPECT_EQ(recorder_.ids, (std::vector<MessageId>{MSG_URL_HEADERS_READY, MSG_URL_DATA_ARRIVED}));
  EXPECT_EQ(AppendGeneratedText(url_, GENERATED_RAW, u"more"), STATUS_NOT_ALLOWED);
}

class CheckExpiryTest : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    prefs_.Start();
  }
  void TearDown() override {
    prefs_.Stop();
    CoreFixture::TearDown();
  }
  UrlPrefsRunning prefs_;
};

// Asks for the mode of an ordinary show with false and of a show from history with true. The first
// two checks read the defaults, so they must come before the loop changes the preferences.
TEST_F(CheckExpiryTest, ThePreferencesGiveTheInlineCacheModeAndNeverOneThatDropsData) {
  EXPECT_EQ(CheckExpiryCacheMode(false), DOCUMENT_CACHE_USE);
  EXPECT_EQ(CheckExpiryCacheMode(true), DOCUMENT_CACHE_BY_EXPIRY);
  // Only 0 and 3 have modes of their own. The other values tried, 77 among them, fall back to
  // going by expiry.
  const struct {
    int32_t value;
    int mode;
  } cases[] = {
      {0, DOCUMENT_CACHE_USE},      {1, DOCUMENT_CACHE_BY_EXPIRY}, {2, DOCUMENT_CACHE_BY_EXPIRY},
      {3, DOCUMENT_CACHE_VALIDATE}, {4, DOCUMENT_CACHE_BY_EXPIRY}, {77, DOCUMENT_CACHE_BY_EXPIRY},
  };
  for (const auto& c : cases) {
    prefs_.SetInt("Cache", "Check Expiry Load", c.value);
    // The history preference stays at 0 while the load preference changes, so an answer for
    // history that followed the wrong one would show up at 3.
    prefs_.SetInt("Cache", "Check Expiry History", 0);
    EXPECT_EQ(CheckExpiryCacheMode(false), c.mode) << c.value;
    EXPECT_EQ(CheckExpiryCacheMode(true), DOCUMENT_CACHE_USE);
  }
}

class InlineLoadTest : public UrlLoadFixture {
 protected:
  void SetUp() override {
    UrlLoadFixture::SetUp();
    prefs_.Start();
  }
  void TearDown() override {
    prefs_.Stop();
    UrlLoadFixture::TearDown();
  }
  UrlPrefsRunning prefs_;
};

// In each row the preference that does not apply has the opposite value, so reading the wrong one
// flips the answer. With load 3 and history 0, an ordinary show validates while a show from
// history uses the store.
TEST_F(InlineLoadTest, InlineLoadsKeepOrValidateTheDataByThePreferenceOfTheirKindOfShow) {
  const struct {
    int32_t load;
    int32_t history;
    bool from_history;
    int answer;
  } cases[] = {
      {0, 3, false, DOCUMENT_LOAD_FROM_STORE},
      {3, 0, false, DOCUMENT_LOAD_STARTED},
      {3, 0, true, DOCUMENT_LOAD_FROM_STORE},
      {0, 3, true, DOCUMENT_LOAD_STARTED},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(n);
    const std::string name = "http://h/image" + std::to_string(n++) + ".png";
    const UrlHandle image = LoadedOverHttp(name.c_str(), "png bytes");
    prefs_.SetInt("Cache", "Check Expiry Load", c.load);
    prefs_.SetInt("Cache", "Check Expiry History", c.history);
    // Counted after the image was loaded, because that load made a loader too.
    const size_t loaders = LoaderDouble::made.size();
    EXPECT_EQ(LoadInlineUrl(image, &router_, UrlHandle(), c.from_history), c.answer);
    // Validation asks the server; using the store starts nothing.
    EXPECT_EQ(LoaderDouble::made.size(), loaders + (c.answer == DOCUMENT_LOAD_STARTED ? 1 : 0));
    if (c.answer == DOCUMENT_LOAD_FROM_STORE) {
      EXPECT_EQ(Data(image), "png bytes");
    }
    // Where a validation was started it is still running at this point, so it is stopped before
    // the next case begins.
    image.AbortLoad(nullptr);
  }
}

}  // namespace
