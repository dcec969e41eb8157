// The URL module's disk cache: loads that end go into it, documents that
// load come out of it, across a restart of the module.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/base/console/console_module.h"
#include "core/file/tests/device_folder_fixture.h"
#include "core/url/cache/cache_errors.h"
#include "core/url/cache/disk_cache_module.h"
#include "core/url/cache/private_data.h"
#include "core/url/model/url_host.h"
#include "core/url/auth/auth_element.h"
#include "core/base/time/current_time.h"
#include "core/url/service/net_errors.h"
#include "core/url/pages/generated_page.h"
#include "core/url/testing/http_info_double.h"
#include "core/url/testing/url_loader_double.h"
#include "core/url/service/url_module.h"

namespace {

const std::u16string CACHE_FOLDER = u"\\Profile\\cache\\";
const std::u16string PREFS_FOLDER = u"\\Profile\\prefs\\";

// Both bases define SetUp and TearDown, so the overrides call each one by name. The console and
// URL modules are members here and are only registered with g_core, which lets a test reach the
// cache, cookies and visited links through urls_ and take that one module down and up again while
// the rest keeps running.
class CacheModuleTest : public UrlLoadFixture, public DeviceFolder {
 protected:
  void SetUp() override {
    UrlLoadFixture::SetUp();
    DeviceFolder::SetUp();
    // The folders are resolvable and exist on disk before InitCore starts the modules, so the
    // cache, cookies and visited links have somewhere to read from and save to. The loader and
    // HTTP info doubles are also in place by then.
    resolver_.folders[FOLDER_ID_CACHE] = CACHE_FOLDER;
    resolver_.folders[FOLDER_USER_PREFS] = PREFS_FOLDER;
    std::filesystem::create_directories(Host(CACHE_FOLDER));
    std::filesystem::create_directories(Host(PREFS_FOLDER));
    SetUrlHttpInfoFactory(&HttpInfoDouble::Make);
    SetUrlLoaderMaker(URL_TYPE_HTTPS, &MakeDouble);
    ASSERT_EQ(g_core.InstallModule(ConsoleModule::SLOT, &console_), STATUS_OK);
    ASSERT_EQ(g_core.InstallModule(UrlModule::SLOT, &urls_), STATUS_OK);
    ASSERT_EQ(InitCore(), STATUS_OK);
  }
  void TearDown() override {
    // The handle and the idle loaders are let go while the URL module still exists, and only then
    // are the modules destroyed. The two hooks set in SetUp are global, so they are put back to
    // null to keep the doubles out of whatever test runs next.
    url_ = UrlHandle();
    LoaderDouble::idle.clear();
    g_core.DestroyModules();
    SetUrlLoaderMaker(URL_TYPE_HTTPS, nullptr);
    SetUrlHttpInfoFactory(nullptr);
    DeviceFolder::TearDown();
    UrlLoadFixture::TearDown();
  }
  UrlService* Service() { return urls_.Service(); }
  UrlHandle ModuleUrl(const char* name) {
    UrlHandle url;
    EXPECT_EQ(Service()->MakeUrlNarrow(&url, nullptr, name, false), STATUS_OK) << name;
    return url;
  }
  // What the response says, set before its data arrives.
  struct Response {
    int status = 200;
    int method = 0;
    const char* cache_control = "";
    const char* etag = "\"e1\"";
  };
  // Plays a whole load by hand: starts it, writes the response's headers onto the URL as
  // attributes, hands over the body, then posts the finish message. The attributes must be set
  // before OnDataReady, since what the response says decides whether the body may go to disk. The
  // checks are EXPECT because a gtest ASSERT can't be used in a function that returns a value.
  UrlHandle LoadThroughLoader(const char* name, const std::string& body, const Response& response) {
    UrlHandle url = ModuleUrl(name);
    DocumentLoadOptions options;
    options.cache_mode = DOCUMENT_CACHE_LOAD;
    EXPECT_EQ(LoadDocumentUrl(url, &router_, UrlHandle(), options), DOCUMENT_LOAD_STARTED) << name;
    EXPECT_EQ(url.SetIntAttribute(URL_INT_HTTP_STATUS, response.status), STATUS_OK);
    EXPECT_EQ(url.SetIntAttribute(URL_INT_METHOD, response.method), STATUS_OK);
    EXPECT_EQ(url.SetStringAttribute(URL_STR_CACHE_CONTROL, response.cache_control), STATUS_OK);
    EXPECT_EQ(url.SetStringAttribute(URL_STR_ETAG, response.etag), STATUS_OK);
    EXPECT_EQ(url.SetStringAttribute(URL_STR_MIME_TYPE, "text/html"), STATUS_OK);
    EXPECT_EQ(url.SetIntAttribute(URL_INT_CONTENT_CODE, CONTENT_HTML), STATUS_OK);
    // The load started above made the newest loader, so the last entry belongs to this URL.
    LoaderDouble* loader = LoaderDouble::made.back();
    loader->bytes = body;
    loader->OnDataReady();
    loader->Post(MSG_NODE_FINISHED);
    // The finish message is only queued by Post; the load ends when RunDue delivers it, so callers
    // get a URL whose load is over.
    RunDue();
    return url;
  }
  // Takes the same module object down and up again without touching g_core or the console. What a
  // test finds afterwards through the new stores has come by way of the files on disk.
  void Restart() {
    urls_.Destroy();
    urls_.Init(CoreStartupInfo());
  }
  std::u16string Wide(const UrlHandle& url, int id) {
    UniString text;
    EXPECT_EQ(url.CopyUniStringAttribute(id, &text), STATUS_OK);
    return text.CStr() ? std::u16string(text.CStr()) : std::u16string();
  }
  // Counts by name alone: a folder or a link whose name starts with "nbr" counts as well as a real
  // body, which the test of the killed run relies on. The search is not recursive, and rfind with
  // position 0 matches only at the start of the name.
  int BodyFiles() {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(Host(CACHE_FOLDER))) {
      if (entry.path().filename().string().rfind("nbr", 0) == 0) ++count;
    }
    return count;
  }

  ConsoleModule console_;
  UrlModule urls_;
};

TEST_F(CacheModuleTest, AStoredDocumentComesBackByteExactAfterARestartWithoutALoad) {
  std::string body(30000, '\0');
  // The step of 13 is odd, so the pattern runs through all 256 byte values before it repeats. The
  // first zero byte is at index 59 (59 * 13 + 1 = 768 = 3 * 256), so code that treated the body as
  // a C string would cut it there.
  for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 13 + 1);
  UrlHandle first = LoadThroughLoader("http://example.com/doc.html", body, Response());
  EXPECT_EQ(Data(first), body);
  // The data is read from its body file now, which wide 32 names.
  const std::u16string file = Wide(first, URL_USTR_DATA_FILE);
  EXPECT_EQ(file.rfind(CACHE_FOLDER + u"nbr", 0), 0u) << std::string(file.begin(), file.end());
  EXPECT_EQ(BodyFiles(), 1);
  first = UrlHandle();

  Restart();
  // The doubles made so far are counted and the recorded messages dropped, so the checks below see
  // only what happens after the restart. An unchanged count shows that the document came back
  // without a loader.
  const size_t loaders = LoaderDouble::made.size();
  recorder_.ids.clear();
  url_ = ModuleUrl("http://example.com/doc.html");
  // The index knows the document, but a fresh URL does not show that until a load asks for it. The
  // USE load below then fills in state, data and headers before it returns; only the messages wait
  // for RunDue.
  EXPECT_EQ(State(url_), URL_LOAD_STATE_NEVER);
  DocumentLoadOptions options;
  options.cache_mode = DOCUMENT_CACHE_USE;
  ASSERT_EQ(LoadDocumentUrl(url_, &router_, UrlHandle(), options), DOCUMENT_LOAD_FROM_STORE);
  EXPECT_EQ(LoaderDouble::made.size(), loaders);
  EXPECT_EQ(State(url_), URL_LOAD_STATE_LOADED);
  EXPECT_EQ(Data(url_), body);
  ByteString etag;
  ASSERT_EQ(url_.CopyStringAttribute(URL_STR_ETAG, &etag), STATUS_OK);
  EXPECT_STREQ(etag.CStr(), "\"e1\"");
  ByteString type;
  ASSERT_EQ(url_.CopyStringAttribute(URL_STR_MIME_TYPE, &type), STATUS_OK);
  EXPECT_STREQ(type.CStr(), "text/html") << "the type the loader gave the URL";
  // The same file name as before the restart: the stored body is used where it lies, not copied to
  // a new one.
  EXPECT_EQ(Wide(url_, URL_USTR_DATA_FILE), file);
  RunDue();
  EXPECT_EQ(recorder_.ids, (std::vector<MessageId>{MSG_URL_HEADERS_READY, MSG_URL_DATA_ARRIVED}));

  // A reload goes to the server even though the cache has the document.
  options.cache_mode = DOCUMENT_CACHE_RELOAD;
  EXPECT_EQ(LoadDocumentUrl(url_, &router_, UrlHandle(), options), DOCUMENT_LOAD_STARTED);
  EXPECT_EQ(LoaderDouble::made.size(), loaders + 1);
  // Nothing will ever finish this reload, so it is ended here and not left running into TearDown.
  url_.AbortLoad(nullptr);
}

// Each case departs from a storable response in one respect: the method, the status, the
// Cache-Control header or the scheme. The data must still be readable from the URL, while the
// empty data file name, the empty index and the folder without bodies show that nothing reached
// the disk. "private, No-Store" also needs the directive to be found in second place and whatever
// its case.
TEST_F(CacheModuleTest, LoadsTheCacheMustNotKeepStayInMemoryOnly) {
  const struct {
    const char* name;
    Response response;
  } cases[] = {
      {"http://example.com/posted", {200, 1, "", "\"p\""}},
      {"http://example.com/missing", {404, 0, "", "\"m\""}},
      {"http://example.com/private", {200, 0, "private, No-Store", "\"n\""}},
      {"https://example.com/secure", {200, 0, "", "\"s\""}},  // "Cache HTTPS" is off by default
  };
  for (const auto& c : cases) {
    const UrlHandle url = LoadThroughLoader(c.name, "body", c.response);
    EXPECT_EQ(Data(url), "body") << c.name;
    EXPECT_EQ(Wide(url, URL_USTR_DATA_FILE), u"") << c.name;
  }
  EXPECT_EQ(urls_.DiskCacheStore()->GetCount(), 0);
  EXPECT_EQ(BodyFiles(), 0);
}

// Follows the free space through its range: 1000 * 1024 = 1024000 bytes when empty, 1020000 after
// a body of 4000. With the size at 3 kilobytes the limit is 3072, less than what is stored, and
// the answer is 0, not -928.
TEST_F(CacheModuleTest, FreeSpaceIsWhatTheSizeLeavesAndEmptyOnExitLeavesNoFile) {
  DiskCache* cache = urls_.DiskCacheStore();
  ASSERT_NE(cache, nullptr);
  EXPECT_EQ(DiskCacheFreeSpace(), 1000 * 1024);
  LoadThroughLoader("http://example.com/a", std::string(4000, 'a'), Response());
  EXPECT_EQ(DiskCacheFreeSpace(), 1000 * 1024 - 4000);
  DiskCache::Settings settings = cache->GetSettings();
  settings.size_kilobytes = 3;
  cache->SetSettings(settings);
  EXPECT_EQ(DiskCacheFreeSpace(), 0);
  // The size goes back up so that the limit can't be the cause of the zero that follows: with 1000
  // kilobytes allowed, 0 can only mean that there is no cache to ask. DiskCacheFreeSpace is a free
  // function and must answer even while the module is down.
  settings.size_kilobytes = 1000;
  settings.empty_on_exit = true;
  cache->SetSettings(settings);
  urls_.Destroy();
  EXPECT_EQ(DiskCacheFreeSpace(), 0);
  EXPECT_EQ(BodyFiles(), 0);
  EXPECT_FALSE(std::filesystem::exists(Host(CACHE_FOLDER + u"dcache4.url")));
  urls_.Init(CoreStartupInfo());
  // The store is fetched anew from the module, because the pointer taken at the top belongs to the
  // run that Destroy ended.
  EXPECT_EQ(urls_.DiskCacheStore()->GetCount(), 0);
}

// One housekeeping run has to do two jobs. After 60 seconds the cookie with Max-Age=10 has expired
// and the one with 100000 has not. The two bodies take 6000 bytes against a limit of 4 * 1024 =
// 4096, so one must go, and it is the one loaded first; the remaining 3000 fit.
TEST_F(CacheModuleTest, HousekeepingDropsExpiredCookiesAndKeepsTheCacheUnderItsSize) {
  RunDue();  // the cookie file is read
  UrlFacade* facade = urls_.Facade();
  const UrlHandle page = ModuleUrl("http://example.com/");
  ASSERT_EQ(facade->SetCookie(page, "short=1; Max-Age=10", false), STATUS_OK);
  ASSERT_EQ(facade->SetCookie(page, "long=1; Max-Age=100000", false), STATUS_OK);
  LoadThroughLoader("http://example.com/old", std::string(3000, 'o'), Response());
  LoadThroughLoader("http://example.com/new", std::string(3000, 'n'), Response());
  ASSERT_EQ(urls_.DiskCacheStore()->GetCount(), 2);
  DiskCache::Settings settings = urls_.DiskCacheStore()->GetSettings();
  settings.size_kilobytes = 4;
  urls_.DiskCacheStore()->SetSettings(settings);

  clock_.Advance(60 * 1000);
  // The aggressive run frees the unused URLs first, which closes their bodies.
  Service()->PeriodicCleanup(true);
  EXPECT_EQ(urls_.Cookies()->Store().GetCount(), 1);
  ASSERT_EQ(urls_.DiskCacheStore()->GetCount(), 1);
  EXPECT_NE(urls_.DiskCacheStore()->Find("http://example.com/new"), nullptr);
  EXPECT_EQ(BodyFiles(), 1);
}

// A run that is killed keeps what it stored up to its last housekeeping,
// and its later bodies, which no index names, go at the next start; what
// is not a body file of the cache stays.
TEST_F(CacheModuleTest, AKilledRunKeepsItsIndexAsOfItsLastHousekeepingAndLeavesNoStrayBody) {
  LoadThroughLoader("http://example.com/kept", "kept body", Response());
  // This run writes the index to disk, naming "kept" only. The copy made below freezes that state,
  // and "lost" is loaded after it, so its body is on disk with no entry in the copied index.
  Service()->PeriodicCleanup(false);
  const std::filesystem::path folder = Host(CACHE_FOLDER);
  const std::filesystem::path index = folder / "dcache4.url";
  ASSERT_TRUE(std::filesystem::exists(index));
  // What the disk holds when the run is killed now.
  std::filesystem::copy_file(index, folder.parent_path() / "killed.url");
  LoadThroughLoader("http://example.com/lost", "lost body", Response());
  ASSERT_EQ(BodyFiles(), 2);
  // A folder that carries a body's name. The start-up sweep must go by what an entry is as well as
  // by its name, and leave this one alone.
  std::filesystem::create_directory(folder / "nbr0000Zc");
  { std::ofstream(folder / "keep.txt") << "mine"; }
  // Links named as bodies lead out of the folder: what they lead to stays.
  const std::filesystem::path outside = folder.parent_path() / "outside";
  std::filesystem::create_directories(outside / "inner");
  { std::ofstream(outside / "file.txt") << "outside"; }
  { std::ofstream(outside / "inner" / "deep.txt") << "deep"; }
  std::filesystem::create_symlink(outside / "file.txt", folder / "nbr0000Yc");
  std::filesystem::create_directory_symlink(outside / "inner", folder / "nbr0000Xc");

  // Destroy is an orderly end and saves an index of its own, which a killed run would never have
  // done. The earlier copy therefore replaces it, and the ".old" copy is removed so that it can't
  // supply anything either. Init then meets the folder as a kill would have left it.
  urls_.Destroy();
  std::filesystem::remove(folder / "dcache4.url.old");
  std::filesystem::rename(folder.parent_path() / "killed.url", index);
  urls_.Init(CoreStartupInfo());
  ASSERT_EQ(urls_.DiskCacheStore()->GetCount(), 1);
  EXPECT_NE(urls_.DiskCacheStore()->Find("http://example.com/kept"), nullptr);
  url_ = ModuleUrl("http://example.com/kept");
  DocumentLoadOptions options;
  options.cache_mode = DOCUMENT_CACHE_USE;
  ASSERT_EQ(LoadDocumentUrl(url_, &router_, UrlHandle(), options), DOCUMENT_LOAD_FROM_STORE);
  EXPECT_EQ(Data(url_), "kept body");
  // The kept body and the folder of that name; the lost body is gone.
  EXPECT_EQ(BodyFiles(), 2);
  // With this folder and the kept body making up the count of two, both links must have been
  // removed along with the lost body. The files under "outside" show that the links themselves
  // were deleted and never followed.
  EXPECT_TRUE(std::filesystem::is_directory(folder / "nbr0000Zc"));
  EXPECT_TRUE(std::filesystem::exists(folder / "keep.txt"));
  EXPECT_TRUE(std::filesystem::exists(outside / "file.txt"));
  EXPECT_TRUE(std::filesystem::exists(outside / "inner" / "deep.txt"));
}

// The URL with "&" must come out as "&amp;" both in the href and in the visible text. The last
// paragraph of the page is the sum of the sizes, 1234 + 66 = 1300.
TEST_F(CacheModuleTest, TheCachePageListsEveryStoredUrlEscaped) {
  LoadThroughLoader("http://example.com/a?x=1&y=2", std::string(1234, 'a'), Response());
  LoadThroughLoader("http://example.com/b", std::string(66, 'b'), Response());
  const UrlHandle page_url = ModuleUrl("nimbo:cache");
  GeneratedPage page(page_url, PAGE_FORM_HTML);
  ASSERT_EQ(WriteCachePage(&page, *urls_.DiskCacheStore(), u"Cache"), STATUS_OK);
  const std::string bytes = Data(page_url);
  std::string text;  // ASCII only: every second byte
  // The page is UTF-16 with a two-byte mark in front. Starting at 2 skips the mark, and each step
  // of 2 takes the low byte of one character, which is the whole character for ASCII.
  for (size_t i = 2; i < bytes.size(); i += 2) text += bytes[i];
  EXPECT_NE(text.find("<tr><td><a href=\"http://example.com/a?x=1&amp;y=2\">http://example.com/a?x=1&amp;y=2</a>"
                      "</td><td>text/html</td><td>1234</td></tr>\n<tr><td><a href=\"http://example.com/b\">"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("</table>\n<p>1300</p>\n</body></html>"), std::string::npos) << text;
  EXPECT_EQ(State(page_url), URL_LOAD_STATE_LOADED);
}

// VisitedAt answers 0 for a link that is not known. A visit 11 days old can be marked but is gone
// after the restart, while the fresh one keeps its exact second. The clock then moves on by 10
// days and 10 hours, 900000 seconds given in milliseconds, which takes the fresh visit past the
// expiry too.
TEST_F(CacheModuleTest, VisitsLastAcrossARestartUntilTheyExpire) {
  const int64_t now = GetCurrentTimeSeconds();
  ASSERT_EQ(urls_.Visited()->Mark("http://example.com/seen", "", now), STATUS_OK);
  ASSERT_EQ(urls_.Visited()->Mark("http://example.com/old", "", now - 11 * 86400), STATUS_OK);
  Restart();
  EXPECT_EQ(urls_.Visited()->VisitedAt("http://example.com/seen", ""), now);
  EXPECT_EQ(urls_.Visited()->VisitedAt("http://example.com/old", ""), 0);
  // The housekeeping forgets a visit once it is past the expiry.
  clock_.Advance((10 * 86400 + 10 * 3600) * 1000.0);
  Service()->PeriodicCleanup(false);
  EXPECT_EQ(urls_.Visited()->GetCount(), 0);
}

// A visit is kept for a page and, separately, for an anchor in it. MarkVisited(false) on "#top"
// records the page alone; MarkVisited(true) on "#part" records both the page and the anchor.
TEST_F(CacheModuleTest, MarkedVisitsGoToTheModulesLinksAndAnswerIntegerTwoAfterARestart) {
  UrlHandle page = ModuleUrl("http://example.com/doc");
  UrlHandle top, part;
  ASSERT_EQ(top.CopyWithAnchor(page, "top"), STATUS_OK);
  ASSERT_EQ(part.CopyWithAnchor(page, "part"), STATUS_OK);
  ASSERT_EQ(top.MarkVisited(false), STATUS_OK);
  EXPECT_EQ(urls_.Visited()->VisitedAt("http://example.com/doc", "top"), 0) << "the page only";
  ASSERT_EQ(part.MarkVisited(true), STATUS_OK);
  const int64_t now = GetCurrentTimeSeconds();
  EXPECT_EQ(urls_.Visited()->VisitedAt("http://example.com/doc", ""), now);
  EXPECT_EQ(urls_.Visited()->VisitedAt("http://example.com/doc", "part"), now);
  // Every handle is dropped before the restart, so the URLs made afterwards can know of the visits
  // only through the saved file.
  page = top = part = UrlHandle();
  Restart();
  UrlHandle again = ModuleUrl("http://example.com/doc");
  UrlHandle seen, unseen;
  ASSERT_EQ(seen.CopyWithAnchor(again, "part"), STATUS_OK);
  ASSERT_EQ(unseen.CopyWithAnchor(again, "top"), STATUS_OK);
  const struct {
    const UrlHandle* url;
    // Chooses which record is asked. For "#top", false asks about the page, which was visited, and
    // gives 1; true asks about the anchor itself, which was not, and gives 0.
    bool follow;
    int32_t visited;
  } cases[] = {
      {&again, false, 1}, {&seen, true, 1}, {&unseen, false, 1}, {&unseen, true, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.url->GetIntAttribute(URL_INT_VISITED, c.follow), c.visited)
        << (c.url->GetAnchor() ? c.url->GetAnchor() : "page") << " follow " << c.follow;
  }
  EXPECT_EQ(ModuleUrl("http://example.com/other").GetIntAttribute(URL_INT_VISITED, true), 0);
  // The pointer attribute carries the visit time itself, in seconds, as an integer; it is not an
  // address to be read through.
  EXPECT_EQ(again.GetOtherAttribute(URL_PTR_VISITED_TIME), static_cast<uintptr_t>(now));
}

// At namespace scope so that the lambda given to SetSecurityDataClearer can count its calls
// without capturing anything.
int g_security_cleared = 0;

TEST_F(CacheModuleTest, ClearingPrivateDataLeavesNoFileOldCopyOrBody) {
  RunDue();
  LoadThroughLoader("http://example.com/kept", "body", Response());
  const UrlHandle page = ModuleUrl("http://example.com/");
  ASSERT_EQ(urls_.Facade()->SetCookie(page, "id=1; Max-Age=100000", false), STATUS_OK);
  ASSERT_EQ(urls_.Visited()->Mark("http://example.com/kept", "", GetCurrentTimeSeconds()), STATUS_OK);
  Restart();  // the files
  RunDue();
  Restart();  // and their ".old" copies
  RunDue();
  // The later checks go by index: 0 and 1 belong to the cache, 2 and 3 to the cookies, 4 and 5 to
  // the visited links. Asserting that all six exist first gives meaning to their absence after the
  // clearing.
  const std::u16string files[] = {CACHE_FOLDER + u"dcache4.url", CACHE_FOLDER + u"dcache4.url.old",
                                  PREFS_FOLDER + u"cookies4.dat", PREFS_FOLDER + u"cookies4.dat.old",
                                  PREFS_FOLDER + u"vlink4.dat",   PREFS_FOLDER + u"vlink4.dat.old"};
  for (const auto& file : files) ASSERT_TRUE(std::filesystem::exists(Host(file))) << std::string(file.begin(), file.end());
  ASSERT_EQ(BodyFiles(), 1);
  UrlHost* host = urls_.Facade()->GetHostNarrow("example.com", true);
  ASSERT_NE(host, nullptr);
  // The credentials are remembered for the path "/", so the lookups for "/a" below find them until
  // they are cleared. The host owns the element after the move.
  Own<BasicAuthElement> element = MakeOwn<BasicAuthElement>(80, AUTH_FLAG_BASIC, URL_TYPE_HTTP);
  ASSERT_EQ(element->SetCredentials("r", "u", "p"), STATUS_OK);
  ASSERT_EQ(host->RememberAuthElement(std::move(element), "/"), STATUS_OK);
  g_security_cleared = 0;
  SetSecurityDataClearer([] { ++g_security_cleared; });

  // The cache alone first: the rest stays.
  ASSERT_EQ(urls_.Facade()->ClearPrivateData(CLEAR_PRIVATE_CACHE), STATUS_OK);
  EXPECT_EQ(BodyFiles(), 0);
  EXPECT_FALSE(std::filesystem::exists(Host(files[0])));
  EXPECT_FALSE(std::filesystem::exists(Host(files[1])));
  EXPECT_TRUE(std::filesystem::exists(Host(files[2])));
  EXPECT_NE(host->FindAuthElement(nullptr, 80, "/a", URL_TYPE_HTTP, 0), nullptr);

  // The cache flag is given again although the cache is already empty, and the call must still
  // succeed. The security clearer has to have run exactly once over both calls, so the first, for
  // the cache alone, must not have triggered it.
  ASSERT_EQ(urls_.Facade()->ClearPrivateData(CLEAR_PRIVATE_CACHE | CLEAR_PRIVATE_VISITED | CLEAR_PRIVATE_COOKIES |
                                             CLEAR_PRIVATE_AUTH_SECURITY),
            STATUS_OK);
  SetSecurityDataClearer(nullptr);
  // The emptied cookie store saved itself in place of the old file.
  for (size_t i = 0; i < std::size(files); ++i) {
    if (files[i] == PREFS_FOLDER + u"cookies4.dat") continue;
    EXPECT_FALSE(std::filesystem::exists(Host(files[i]))) << std::string(files[i].begin(), files[i].end());
  }
  EXPECT_EQ(urls_.Cookies()->Store().GetCount(), 0);
  EXPECT_EQ(urls_.Visited()->GetCount(), 0);
  EXPECT_EQ(host->FindAuthElement(nullptr, 80, "/a", URL_TYPE_HTTP, 0), nullptr);
  EXPECT_EQ(g_security_cleared, 1);
  // Anything left behind in a file would be loaded again here. The cookies are read by queued
  // work, hence RunDue before they are asked for.
  Restart();
  EXPECT_EQ(urls_.Visited()->GetCount(), 0);
  EXPECT_EQ(urls_.DiskCacheStore()->GetCount(), 0);
  RunDue();
  ByteString cookies;
  ASSERT_EQ(urls_.Facade()->GetCookies(ModuleUrl("http://example.com/"), &cookies), STATUS_OK);
  EXPECT_STREQ(cookies.CStr(), "");
}

// Two codes can share a status and differ only in their text: no memory and a failed write are
// both STATUS_DISK_FULL, but 34089 and 34091. The network codes serve as their own text id, and an
// unknown code such as 7 is a plain error with no text.
TEST(CacheErrorsTest, CodesMapToStatusesAndTexts) {
  const struct {
    int code;
    Status status;
    int32_t text;
  } cases[] = {
      {0, STATUS_OK, 0},
      {CACHE_ERR_NO_MEMORY, STATUS_DISK_FULL, 34089},
      {CACHE_ERR_NO_FILE_NAME, STATUS_ERROR, 34090},
      {CACHE_ERR_WRITE, STATUS_DISK_FULL, 34091},
      {CACHE_ERR_NO_DATA, STATUS_FILE_NOT_FOUND, 34092},
      {CACHE_ERR_NOT_CACHED, STATUS_NOT_ALLOWED, 34093},
      {NETERR_NETWORK, STATUS_ERROR, NETERR_NETWORK},
      {NETERR_FILE_TYPE, STATUS_ERROR, NETERR_FILE_TYPE},
      {7, STATUS_ERROR, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MapCacheError(c.code), c.status) << c.code;
    EXPECT_EQ(CacheErrorText(c.code), c.text) << c.code;
  }
}

// A status with its own text maps to 35000 plus itself, such as 404 to 35404. Other 4xx and 5xx
// statuses fall back to their class, so 418 gives 35400 and 507 gives 35500. Successes without a
// text, 304 and values outside the classes give 0.
TEST(CacheErrorsTest, HttpStatusesHaveTheirOwnTextOrTheirClasses) {
  const struct {
    int status;
    int32_t id;
  } cases[] = {
      {200, 0},     {204, 35204}, {205, 35205}, {206, 0},     {304, 0},     {400, 35400}, {401, 35401},
      {403, 35403}, {404, 35404}, {417, 35417}, {418, 35400}, {499, 35400}, {500, 35500}, {505, 35505},
      {507, 35500}, {600, 0},     {-1, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(HttpStatusToStringId(c.status), c.id) << c.status;
}

}  // namespace
