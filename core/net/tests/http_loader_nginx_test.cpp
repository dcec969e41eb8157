// URLs loaded through the HTTP loader from a real nginx: reporting,
// redirects and their refusal, cookies, validating reloads and the
// statuses that end a load early.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/net/tests/http_loader_fixture.h"
#include "core/url/cache/cache_errors.h"
#include "core/base/memory/core_alloc.h"
#include "core/url/cache/disk_cache.h"
#include "core/url/resource/cache_content.h"
#include "core/url/resource/url_record.h"
#include "core/url/resource/url_resource.h"
#include "core/url/resource/content_codes.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/service/net_errors.h"
#include "core/url/testing/url_data.h"
#include "testing/nginx_peer.h"

namespace {

using nimbo_testing::NginxPeer;
using namespace http_loader_testing;

class HttpLoaderNginxTest : public HttpLoaderFixture {
 protected:
  bool StartNginx(const NginxPeer::Options& options) {
    if (!nginx_.Start(options)) return false;
    port_ = nginx_.Port();
    return true;
  }
  NginxPeer nginx_;
};

const char* const PAGE = "<html><body>a page</body></html>";

TEST_F(HttpLoaderNginxTest, APageReportsItsHeadersThenItsData) {
  NginxPeer::Options options;
  options.files["a.html"] = PAGE;
  ASSERT_TRUE(StartNginx(options)) << nginx_.Error();
  const UrlHandle url = Load("/a.html");
  EXPECT_EQ(url.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_LOADED);
  const std::vector<MessageId> ids = IdsOf(url);
  ASSERT_GE(ids.size(), 2u);
  EXPECT_EQ(ids.front(), MSG_URL_HEADERS_READY);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), MSG_URL_HEADERS_READY), 1);
  EXPECT_EQ(ids.back(), MSG_URL_DATA_ARRIVED);
  EXPECT_EQ(UrlData(url), PAGE);
  EXPECT_EQ(url.GetIntAttribute(URL_INT_HTTP_STATUS), 200);
  EXPECT_EQ(url.GetIntAttribute(URL_INT_CONTENT_CODE), CONTENT_HTML);
  EXPECT_EQ(Text(url, URL_STR_MIME_TYPE), "text/html");
  EXPECT_FALSE(Text(url, URL_STR_ETAG).empty());
  EXPECT_FALSE(Text(url, URL_STR_LAST_MODIFIED).empty());
  EXPECT_EQ(url.GetIntAttribute(URL_INT_RANGES), 2);
  // Reporting the headers marks the page visited.
  EXPECT_EQ(url.GetIntAttribute(URL_INT_VISITED), 1);
}

TEST_F(HttpLoaderNginxTest, RedirectChainsAreFollowedAndLocalTargetsRefused) {
  NginxPeer::Options options;
  options.files["end.html"] = PAGE;
  options.server_directives =
      "location = /r1 { return 302 /r2; }\n"
      "location = /r2 { return 301 /end.html; }\n"
      "location = /to-file { return 302 file:///etc/passwd; }\n"
      "location = /to-config { return 307 nimbo:config; }\n";
  ASSERT_TRUE(StartNginx(options)) << nginx_.Error();
  const UrlHandle end = Load("/r1");
  EXPECT_EQ(std::count(recorder_.ids.begin(), recorder_.ids.end(), MSG_URL_MOVED), 2);
  EXPECT_EQ(Text(end, URL_STR_NAME), "http://127.0.0.1:" + std::to_string(nginx_.Port()) + "/end.html");
  EXPECT_EQ(end.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_LOADED);
  EXPECT_EQ(UrlData(end), PAGE);

  for (const char* path : {"/to-file", "/to-config"}) {
    SCOPED_TRACE(path);
    recorder_.Clear();
    UrlHandle url = Url(path);
    int started = 0;
    ASSERT_EQ(url.StartLoad(&router_, UrlHandle(), &started), STATUS_OK);
    ASSERT_TRUE(PumpUntil([&] { return Ended(url); }));
    EXPECT_TRUE(url.GetUrlAttribute(URL_URL_REDIRECT).IsEmpty());
    EXPECT_FALSE(recorder_.Has(MSG_URL_MOVED));
    EXPECT_EQ(url.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_FAILED);
    ASSERT_TRUE(recorder_.Has(MSG_URL_LOAD_ERROR));
  }
}

// Redirects that never reach a page end with the error of a redirect that
// cannot be followed, once; twenty redirects are still followed.
TEST_F(HttpLoaderNginxTest, RedirectLoopsAndOverlongChainsFailOnce) {
  NginxPeer::Options options;
  options.files["end.html"] = PAGE;
  options.server_directives =
      "location = /self { return 302 /self; }\n"
      "location = /self307 { return 307 /self307; }\n"
      "location = /whole { return 302 http://$host:$server_port/whole#part; }\n"
      "location = /a { return 302 /b; }\n"
      "location = /b { return 301 /a; }\n"
      "location = /x1 { return 302 /x2; }\n"
      "location = /x2 { return 303 /x3; }\n"
      "location = /x3 { return 302 /x1; }\n";
  // /cN and /dN: chains of 20 and 21 redirects to the page.
  for (const char* name : {"c", "d"}) {
    const int hops = name[0] == 'c' ? URL_MAX_REDIRECTS : URL_MAX_REDIRECTS + 1;
    for (int i = 1; i <= hops; ++i) {
      const std::string next = i == hops ? std::string("/end.html") : "/" + std::string(name) + std::to_string(i + 1);
      options.server_directives +=
          "location = /" + std::string(name) + std::to_string(i) + " { return 302 " + next + "; }\n";
    }
  }
  ASSERT_TRUE(StartNginx(options)) << nginx_.Error();
  DiskCache* cache = KeptDiskCache();
  ASSERT_NE(cache, nullptr);
  // Self loops by a path and by the whole URL with a fragment, cycles of
  // two and three, and a self loop tried again after it failed.
  const struct {
    const char* path;
    bool loads;
  } rows[] = {{"/self", false}, {"/self307", false}, {"/whole", false}, {"/a", false},
              {"/x1", false},   {"/c1", true},       {"/d1", false},    {"/self", false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.path);
    recorder_.Clear();
    const int kept = cache->GetCount();
    const UrlHandle end = Load(row.path);
    // Nothing more comes.
    EXPECT_FALSE(PumpUntil([] { return false; }, 300));
    if (row.loads) {
      EXPECT_EQ(end.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_LOADED);
      EXPECT_EQ(UrlData(end), PAGE);
      EXPECT_FALSE(recorder_.Has(MSG_URL_LOAD_ERROR));
      // The page at the end is kept, as the cache keeps any.
      EXPECT_NE(cache->Find(Text(end, URL_STR_NAME)), nullptr);
      continue;
    }
    EXPECT_EQ(cache->GetCount(), kept);
    EXPECT_EQ(cache->Find(Text(end, URL_STR_NAME)), nullptr);
    EXPECT_EQ(end.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_FAILED);
    EXPECT_EQ(std::count(recorder_.ids.begin(), recorder_.ids.end(), MSG_URL_LOAD_ERROR), 1);
    EXPECT_EQ(recorder_.LoadError(), NETERR_NO_MEMORY);
    EXPECT_EQ(IdsOf(end).back(), MSG_URL_LOAD_ERROR);
    if (row.path[1] == 'd') {
      EXPECT_EQ(Text(end, URL_STR_NAME), "http://127.0.0.1:" + std::to_string(port_) + "/d21");
    }
  }
}

using HttpLoaderChainTest = HttpLoaderFixture;

// Targets that lead back to the start are a cycle: the walk to the end of
// the chain fails once instead of going round for ever.
TEST_F(HttpLoaderChainTest, TheWalkToTheEndOfAChainStopsAtACycle) {
  port_ = 1;  // nothing is loaded
  UrlHandle a = Url("/a");
  UrlHandle b = Url("/b");
  const UrlHandle c = Url("/c");
  ASSERT_EQ(a.SetStringAttribute(URL_STR_REDIRECT_CHOSEN, "/b"), STATUS_OK);
  ASSERT_EQ(b.SetStringAttribute(URL_STR_REDIRECT_CHOSEN, "/a"), STATUS_OK);
  ASSERT_EQ(a.GetUrlAttribute(URL_URL_REDIRECT).Record(), b.Record());
  UrlHandle end = a;
  EXPECT_NONFATAL_FAILURE(end = Final(a), "cycle");
  EXPECT_TRUE(end.IsEmpty());
  ASSERT_EQ(b.SetStringAttribute(URL_STR_REDIRECT_CHOSEN, "/c"), STATUS_OK);
  EXPECT_EQ(Final(a).Record(), c.Record());
}

TEST_F(HttpLoaderNginxTest, ACookieTheServerSetsComesBack) {
  NginxPeer::Options options;
  options.server_directives =
      "location = /set { add_header Set-Cookie \"flavour=oat; Path=/\"; return 200 \"set\"; }\n"
      "location = /echo { default_type text/plain; return 200 \"cookie=$http_cookie\"; }\n";
  ASSERT_TRUE(StartNginx(options)) << nginx_.Error();
  ASSERT_EQ(UrlData(Load("/set")), "set");
  const UrlHandle echo = Load("/echo");
  EXPECT_EQ(UrlData(echo), "cookie=flavour=oat");
  // A server's text/plain is shown as text, never sniffed into markup.
  EXPECT_EQ(echo.GetIntAttribute(URL_INT_CONTENT_CODE), CONTENT_TEXT);
}

TEST_F(HttpLoaderNginxTest, AValidatingReloadKeepsTheCopyUntilTheFileChanges) {
  NginxPeer::Options options;
  options.files["v.html"] = PAGE;
  ASSERT_TRUE(StartNginx(options)) << nginx_.Error();
  UrlHandle url = Load("/v.html");
  ASSERT_EQ(UrlData(url), PAGE);
  recorder_.Clear();
  int started = 0;
  ASSERT_EQ(url.StartReload(&router_, UrlHandle(), true, &started), STATUS_OK);
  ASSERT_TRUE(PumpUntil([&] { return Ended(url); }));
  EXPECT_TRUE(recorder_.Has(MSG_URL_NOT_MODIFIED));
  EXPECT_EQ(url.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_LOADED);
  EXPECT_EQ(UrlData(url), PAGE);
  std::vector<NginxPeer::Request> requests = nginx_.Requests(2);
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].status, 304);

  const std::string path = nginx_.Dir() + "/html/v.html";
  { std::ofstream(path) << "changed"; }
  struct utimbuf later = {time(nullptr) + 100, time(nullptr) + 100};
  ASSERT_EQ(utime(path.c_str(), &later), 0);
  recorder_.Clear();
  ASSERT_EQ(url.StartReload(&router_, UrlHandle(), true, &started), STATUS_OK);
  ASSERT_TRUE(PumpUntil([&] { return Ended(url) && recorder_.Has(MSG_URL_DATA_ARRIVED); }));
  EXPECT_FALSE(recorder_.Has(MSG_URL_NOT_MODIFIED));
  EXPECT_EQ(UrlData(url), "changed");
}

// A body larger than the heap may hold goes to a file of the cache folder
// as it arrives: the load ends whole under a heap limit it would pass
// many times over, also when the server forbids keeping it.
TEST_F(HttpLoaderNginxTest, ALargeBodyLoadsWithoutBeingHeldInMemory) {
  std::string body(24 * 1024 * 1024, '\0');
  for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>("0123456789abcdef"[(i * 31 + i / 65536) & 15]);
  NginxPeer::Options options;
  options.files["big.txt"] = body;
  options.files["unkept.txt"] = body;
  options.server_directives = "location = /unkept.txt { add_header Cache-Control no-store; }\n";
  ASSERT_TRUE(StartNginx(options)) << nginx_.Error();
  DiskCache* cache = KeptDiskCache();
  ASSERT_NE(cache, nullptr);
  for (const char* path : {"/big.txt", "/unkept.txt"}) {
    SCOPED_TRACE(path);
    const size_t old_heap = CoreAllocator::HeapLimit(), old_block = CoreAllocator::AllocationLimit();
    CoreAllocator::SetLimits(CoreAllocator::HeapBytes() + 4 * 1024 * 1024, old_block);
    const UrlHandle url = Load(path);
    CoreAllocator::SetLimits(old_heap, old_block);
    EXPECT_EQ(url.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_LOADED);
    const auto* resource = static_cast<const UrlResource*>(url.Record()->Resource());
    ASSERT_NE(resource, nullptr);
    ASSERT_NE(resource->Content(), nullptr);
    EXPECT_LT(resource->Content()->MemoryHeld(), 64u * 1024);
    EXPECT_TRUE(UrlData(url) == body);
  }
}

TEST_F(HttpLoaderNginxTest, NoContentAndResetEndAsLoadedWithTheirText) {
  NginxPeer::Options options;
  options.server_directives = "location = /n204 { return 204; }\nlocation = /n205 { return 205; }\n";
  ASSERT_TRUE(StartNginx(options)) << nginx_.Error();
  for (int status : {204, 205}) {
    SCOPED_TRACE(status);
    recorder_.Clear();
    const UrlHandle url = Load("/n" + std::to_string(status));
    EXPECT_EQ(url.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_LOADED);
    const std::vector<MessageId> ids = IdsOf(url);
    ASSERT_EQ(ids, std::vector<MessageId>{MSG_URL_LOAD_ERROR});
    EXPECT_EQ(recorder_.seconds[0], static_cast<MessageParam>(HttpStatusToStringId(status)));
    // The page that was shown stays, and no window hears this URL again.
    EXPECT_EQ(url.EnsureResource()->Listeners(), 0);
  }
}

TEST_F(HttpLoaderNginxTest, AnErrorBodyIsShownAsTheDocument) {
  NginxPeer::Options options;
  options.files["present.html"] = PAGE;
  ASSERT_TRUE(StartNginx(options)) << nginx_.Error();
  const UrlHandle url = Load("/missing.html");
  EXPECT_EQ(url.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_LOADED);
  EXPECT_EQ(url.GetIntAttribute(URL_INT_HTTP_STATUS), 404);
  const std::vector<MessageId> ids = IdsOf(url);
  ASSERT_FALSE(ids.empty());
  EXPECT_EQ(ids.front(), MSG_URL_HEADERS_READY);
  EXPECT_NE(UrlData(url).find("404"), std::string::npos);
}

}  // namespace
