/*
 * Checks what happens to URL data once it is on the device: file and data URLs load without a
 * loader, stored bytes are copied into files, and FreeLoadedData, PurgeUrls and DropResource
 * release what no reader or pin needs. Other tests remove a router from all its loads and run the
 * periodic housekeeping. Files live in a test folder, and HTTP content comes from the loader
 * double through LoadedOverHttp. Two further fixtures run the preference, charset and URL modules
 * for the tests that depend on them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/file/tests/device_folder_fixture.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/url/testing/http_info_double.h"
#include "core/url/testing/url_loader_double.h"
#include "core/url/testing/url_module_fixture.h"
#include "core/url/testing/url_prefs_running.h"
#include "core/url/model/url_authority.h"
#include "core/encodings/charsets/charset_module.h"
#include "core/url/model/url_local_path.h"

namespace {

// Adds a device folder to the load fixture. The folder is torn down last, so it still exists while
// the URLs are being released, and the HTTP information factory is reset here for the tests that
// install one.
class UrlLocalDataTest : public UrlLoadFixture {
 protected:
  void SetUp() override {
    UrlLoadFixture::SetUp();
    folder_.SetUp();
  }
  void TearDown() override {
    SetUrlHttpInfoFactory(nullptr);
    UrlLoadFixture::TearDown();
    folder_.TearDown();
  }
  std::string MimeType(const UrlHandle& url) {
    ByteString text;
    EXPECT_EQ(url.CopyStringAttribute(URL_STR_MIME_TYPE, &text), STATUS_OK);
    return text.CStr();
  }

  DeviceFolder folder_;
};

// Slashes become backslashes and escapes are decoded: in "a%231%25.htm", %23 gives "#" and %25
// gives "%", so the name is "a#1%.htm". A host turns into a leading \\server, except localhost,
// which is dropped. An invalid escape such as %zz stays as written, while an encoded null
// character, an address without a file name and a scheme other than file are refused.
TEST_F(UrlLocalDataTest, FileUrlsNameDevicePaths) {
  const struct {
    const char* name;
    Status status;
    std::u16string path;
  } cases[] = {
      {"file:///dir/x.htm", STATUS_OK, u"\\dir\\x.htm"},
      {"file:///C:/dir/x.txt", STATUS_OK, u"C:\\dir\\x.txt"},
      {"file://server/share/x", STATUS_OK, u"\\\\server\\share\\x"},
      {"file://localhost/a", STATUS_OK, u"\\a"},
      {"file:rootless.txt", STATUS_OK, u"\\rootless.txt"},
      {"file:///My%20Documents/a%231%25.htm", STATUS_OK, u"\\My Documents\\a#1%.htm"},
      {"file:///caf%C3%A9/%zz", STATUS_OK, u"\\caf\u00e9\\%zz"},
      {"file:///a%00b", STATUS_BAD_FORMAT, u""},
      // A step up, however it is spelt, would leave the folder it names.
      {"file:///dir/%2e%2e/x", STATUS_BAD_FORMAT, u""},
      {"file:///dir/%2E%2e%2fx", STATUS_BAD_FORMAT, u""},
      {"file:///dir/..%2fx", STATUS_BAD_FORMAT, u""},
      {"file:///dir/..%5cx", STATUS_BAD_FORMAT, u""},
      {"file:///C:/dir/%2e%2E", STATUS_BAD_FORMAT, u""},
      {"file://server/share/%2e.%20/x", STATUS_BAD_FORMAT, u""},
      {"file:///dir/a..b/.x/...x", STATUS_OK, u"\\dir\\a..b\\.x\\...x"},
      {"file:///", STATUS_BAD_FORMAT, u""},
      {"http://h/x", STATUS_BAD_FORMAT, u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UrlHandle url = Url(c.name);
    ASSERT_FALSE(url.IsEmpty());
    UniString path;
    EXPECT_EQ(UrlLocalFilePath(url.Record()->Parts(), &path), c.status);
    // The path is compared on success alone; nothing is promised about it after an error.
    if (c.status == STATUS_OK) {
      EXPECT_EQ(std::u16string(path.CStr()), c.path);
    }
  }
}

// LoadLocalNow completes the load before it returns, with no listener and no loader. It answers
// whether the data is there, so a URL already loaded gives true again.
TEST_F(UrlLocalDataTest, LocalUrlsLoadAtOnce) {
  folder_.PutFile(u"\\Docs\\page one.html", "<p>local");
  url_ = Url("file:///Docs/page%20one.html");
  EXPECT_TRUE(url_.LoadLocalNow());
  EXPECT_EQ(State(url_), URL_LOAD_STATE_LOADED);
  EXPECT_EQ(Data(url_), "<p>local");
  EXPECT_EQ(url_.GetIntAttribute(URL_INT_CONTENT_CODE), CONTENT_HTML);
  // "<p>local" is 3 + 5 = 8 bytes.
  EXPECT_EQ(url_.GetContentLoaded(), 8u);
  EXPECT_TRUE(url_.LoadLocalNow());  // loaded already

  UrlHandle data = Url("data:text/css,p{}");
  EXPECT_TRUE(data.LoadLocalNow());
  EXPECT_EQ(Data(data), "p{}");
  EXPECT_EQ(MimeType(data), "text/css");

  // Three ways to fail: a file that does not exist, a scheme that needs the network, and a
  // malformed data URL. The http case must answer false and not start a loader, which the check
  // after the loop confirms.
  for (const char* name : {"file:///Docs/missing.html", "http://h/x", "data:no-comma"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(Url(name).LoadLocalNow());
  }
  EXPECT_TRUE(LoaderDouble::made.empty());
  EXPECT_TRUE(recorder_.ids.empty());
}

TEST_F(UrlLocalDataTest, AllocationFailuresInLocalLoadsLeaveNothingBehind) {
  folder_.PutFile(u"\\Docs\\s.txt", "sweep");
  int n = 0;
  char name[64];
  const uint64_t failures = SweepAllocationFailures([&]() -> Status {
    // The query makes every run a different URL, although all of them read the same file.
    snprintf(name, sizeof name, "file:///Docs/s.txt?%d", n++);
    UrlHandle url;
    RETURN_IF_ERROR(service_.MakeUrlNarrow(&url, nullptr, name, false));
    if (!url.LoadLocalNow()) return STATUS_NO_MEMORY;
    // A load that claims success must have all 5 bytes of "sweep"; a shorter result counts as a
    // failed run.
    return url.GetContentLoaded() == 5 ? STATUS_OK : STATUS_NO_MEMORY;
  });
  // Guards the test itself: a sweep that hit hardly any allocations would prove nothing.
  EXPECT_GT(failures, 5u);
  EXPECT_EQ(service_.Table().Count(), 0);
}

// The 11 new bytes replace a file of 24, so the exact comparison also shows that no tail of the
// old content is left.
TEST_F(UrlLocalDataTest, LoadedDataIsCopiedIntoAFile) {
  url_ = LoadedOverHttp("http://h/save", "saved bytes");
  folder_.PutFile(u"\\Docs\\old.bin", "an older and longer file");
  EXPECT_EQ(url_.CopyDataToFile(u"\\Docs\\old.bin"), STATUS_OK);
  EXPECT_EQ(folder_.Contents(u"\\Docs\\old.bin"), "saved bytes");
  // A URL without loaded data is refused before the file is created, so a failed copy leaves no
  // empty file behind.
  EXPECT_EQ(Url("http://h/none").CopyDataToFile(u"\\Docs\\none.bin"), STATUS_NOT_ALLOWED);
  EXPECT_EQ(folder_.Contents(u"\\Docs\\none.bin"), "<missing>");
}

// Four loaded URLs: one with an open reader, one with a data pin and two that nobody needs.
// Freeing and purging may touch just the last two until the reader and the pin are gone.
TEST_F(UrlLocalDataTest, DataNeededByAReaderOrAPinStays) {
  SetUrlHttpInfoFactory(&HttpInfoDouble::Make);
  UrlHandle read = LoadedOverHttp("http://h/read", "r");
  UrlHandle pinned = LoadedOverHttp("http://h/pinned", "p");
  UrlHandle idle = LoadedOverHttp("http://h/idle", "i");
  UrlHandle emptied = LoadedOverHttp("http://h/emptied", "e");
  // An attribute set by hand, to tell freeing from purging later: it survives the first and is
  // lost with the resource in the second.
  ASSERT_EQ(emptied.SetStringAttribute(URL_STR_MIME_TYPE, "text/plain"), STATUS_OK);
  Own<UrlReader> reader;
  ASSERT_EQ(read.GetReader(nullptr, false, true, false, nullptr, CONTENT_UNDETERMINED, 0, &reader), STATUS_OK);
  UrlDataPin pin;
  ASSERT_EQ(pin.SetUrl(pinned), STATUS_OK);
  EXPECT_EQ(pinned.EnsureResource()->LoadedDataCount(), 1);

  EXPECT_FALSE(read.DropResource());
  // A refused drop returns false and leaves the data as it was; both URLs still deliver their
  // bytes further down.
  EXPECT_FALSE(pinned.DropResource());
  // Emptied data keeps the URL's other attributes; purged URLs lose them.
  EXPECT_EQ(service_.FreeLoadedData(), 2);
  EXPECT_EQ(State(emptied), URL_LOAD_STATE_UNLOADED);
  EXPECT_EQ(emptied.GetContentLoaded(), 0u);
  EXPECT_EQ(MimeType(emptied), "text/plain");
  // The two URLs without a user lose their whole resource, even though their data was freed
  // before.
  EXPECT_EQ(service_.PurgeUrls(), 2);
  EXPECT_EQ(emptied.Record()->Resource(), nullptr);
  EXPECT_EQ(idle.Record()->Resource(), nullptr);
  EXPECT_EQ(Data(read), "r");
  EXPECT_EQ(Data(pinned), "p");

  reader.reset();
  pin.UnsetUrl();
  EXPECT_EQ(pinned.EnsureResource()->LoadedDataCount(), 0);
  // With reader and pin released, the remaining two are purged. Until then their data could still
  // be read in full.
  EXPECT_EQ(service_.PurgeUrls(), 2);
  EXPECT_EQ(State(pinned), URL_LOAD_STATE_UNLOADED);
  // There is nothing left to drop, and that counts as success, as it does for an empty handle.
  EXPECT_TRUE(read.DropResource());
  EXPECT_TRUE(UrlHandle().DropResource());
}

// The loop's own handles are gone after each turn, so the content alone keeps the part URLs alive.
TEST_F(UrlLocalDataTest, PurgedDataLetsGoOfThePartUrlsItKept) {
  url_ = LoadedOverHttp("http://h/message", "m");
  CacheContent* content = url_.EnsureResource()->Content();
  for (int i = 0; i < 20; ++i) {
    UrlHandle part = Url(("http://h/part" + std::to_string(i)).c_str());
    ASSERT_EQ(content->AddPartUrl(part, false, 0, true), STATUS_OK);
  }
  // The message and its 20 parts. The purge removes one resource, the message's, and with it the
  // references to the parts, leaving just the URL that url_ holds.
  EXPECT_EQ(service_.Table().Count(), 21);
  EXPECT_EQ(service_.PurgeUrls(), 1);
  EXPECT_EQ(service_.Table().Count(), 1);
}

// UrlPin guards the URL against both freeing and purging, and the same purge succeeds as soon as
// it is unset.
TEST_F(UrlLocalDataTest, AUrlInUseIsNotPurged) {
  url_ = LoadedOverHttp("http://h/used", "u");
  UrlPin pin;
  pin.SetUrl(url_);
  EXPECT_EQ(service_.FreeLoadedData(), 0);
  EXPECT_EQ(service_.PurgeUrls(), 0);
  pin.UnsetUrl();
  EXPECT_EQ(service_.PurgeUrls(), 1);
}

// Removing a router acts like aborting each of its loads on its behalf: a load with no other
// listener is aborted, a shared one goes on for whoever is left.
TEST_F(UrlLocalDataTest, ADroppedRouterLeavesEveryLoad) {
  UrlHandle alone = Url("http://h/alone");
  UrlHandle shared = Url("http://h/shared");
  ASSERT_EQ(Start(alone), 1);
  ASSERT_EQ(Start(shared), 1);
  MessageRouter other;
  int started = 0;
  ASSERT_EQ(shared.StartLoad(&other, UrlHandle(), &started), STATUS_OK);
  service_.RemoveRouter(&router_);
  EXPECT_EQ(State(alone), URL_LOAD_STATE_ABORTED);
  // The first loader made belongs to the URL started first, the one that router_ alone was waiting
  // for.
  EXPECT_EQ(LoaderDouble::made[0]->aborts, 1);
  EXPECT_EQ(State(shared), URL_LOAD_STATE_LOADING);
  EXPECT_EQ(shared.FirstListener(), &other);
  EXPECT_EQ(alone.FirstListener(), nullptr);
}

// Mixes loaded, loading and untouched URLs over two routers, so that removing one has to find all
// its entries and no others. Keepers() counts the URLs that hold a router as listener, and must
// stay exact through moves, aborts and drops.
TEST_F(UrlLocalDataTest, ARouterRemovedAmongManyUrlsLeavesNoneKeepingIt) {
  MessageRouter other;
  MessageRouter moved_to;
  std::vector<UrlHandle> urls;
  int other_keeps = 0;
  for (int i = 0; i < 300; ++i) {
    const std::string name = "http://h/many" + std::to_string(i);
    // Loaded ones keep their listeners after the load ends.
    UrlHandle url = i % 7 == 0 ? LoadedOverHttp(name.c_str(), "x") : Url(name.c_str());
    if (i % 7 != 0 && i % 3 == 0) {
      ASSERT_EQ(Start(url), 1);
    }
    if (i % 4 == 0) {
      int started = 0;
      // On some URLs this joins router_'s load, on others it starts the first load, and on loaded
      // ones it adds a listener without leaving them loading.
      ASSERT_EQ(url.StartLoad(&other, UrlHandle(), &started), STATUS_OK);
      ++other_keeps;
    }
    urls.push_back(url);
  }
  // A listener moved away and one given up no longer count.
  urls[3].MoveListener(&router_, &moved_to);
  // 6 is divisible by 3 but by neither 4 nor 7, so router_ was its one listener and the load ends
  // here.
  urls[6].AbortLoad(&router_);
  EXPECT_EQ(moved_to.Keepers(), 1);
  ASSERT_GT(router_.Keepers(), 0);
  // A URL whose resource goes lets go of its listeners.
  UrlHandle dropped = LoadedOverHttp("http://h/dropped", "x");
  const int32_t before_drop = router_.Keepers();
  EXPECT_TRUE(dropped.DropResource());
  EXPECT_EQ(router_.Keepers(), before_drop - 1);

  service_.RemoveRouter(&router_);
  EXPECT_EQ(router_.Keepers(), 0);
  int still_loading = 0;
  for (const UrlHandle& url : urls) {
    UrlResource* resource = url.EnsureResource();
    ASSERT_NE(resource, nullptr);
    EXPECT_FALSE(resource->IsListener(&router_));
    if (State(url) == URL_LOAD_STATE_LOADING) ++still_loading;
  }
  // The other router's entries are untouched: one for each multiple of 4 below 300, which is 75.
  EXPECT_EQ(other.Keepers(), other_keeps);
  EXPECT_TRUE(urls[3].EnsureResource()->IsListener(&moved_to));
  // Loads only the removed router had stop; those another router has go on.
  int others_loads = 0;
  // Of the 75 multiples of 4, 11 are also multiples of 7 and were already loaded, which leaves 64.
  // URL 3, moved to another router, makes 65 loads that must still run.
  for (int i = 0; i < 300; ++i) others_loads += i % 7 != 0 && (i % 4 == 0 || i == 3) ? 1 : 0;
  EXPECT_EQ(still_loading, others_loads);
  service_.RemoveRouter(&other);
  service_.RemoveRouter(&moved_to);
  EXPECT_EQ(other.Keepers(), 0);
  EXPECT_EQ(moved_to.Keepers(), 0);
}

// The name is built from the end of the redirect chain, with the relative "/b?q" resolved against
// the first URL and the credentials left out. A URL without a redirect gives its own name.
TEST_F(UrlLocalDataTest, TheFollowedNameIsTheRedirectTargets) {
  SetUrlHttpInfoFactory(&HttpInfoDouble::Make);
  url_ = Url("http://user:pw@h/a");
  ASSERT_EQ(url_.EnsureResource()->FollowRedirect(&service_, "/b?q"), STATUS_OK);
  UniString name;
  ASSERT_EQ(url_.BuildUniNameFollow(URL_FORM_NO_CREDENTIALS, false, &name), STATUS_OK);
  EXPECT_EQ(std::u16string(name.CStr()), u"http://h/b?q");
  UrlHandle plain = Url("http://h/plain");
  ASSERT_EQ(plain.BuildUniNameFollow(URL_FORM_NO_CREDENTIALS, false, &name), STATUS_OK);
  EXPECT_EQ(std::u16string(name.CStr()), u"http://h/plain");
}

// The same with the preference and charset modules running.
class UrlModulesDataTest : public UrlLoadFixture {
 protected:
  void SetUp() override {
    UrlLoadFixture::SetUp();
    ASSERT_EQ(g_core.InstallModule(MODULE_SLOT_CHARSETS, &charsets_), STATUS_OK);
    prefs_.Start();
  }
  void TearDown() override {
    // The handle is given up first, so the URL is released while the preferences are still
    // running.
    url_ = UrlHandle();
    prefs_.Stop();
    UrlLoadFixture::TearDown();
  }
  UrlPrefsRunning prefs_;
  CharsetModule charsets_;
};

// Pulling goes on until a read finds nothing, so there is one read more than there are pieces.
// 3000 bytes fit into one piece of 8192, giving 2 reads; with 1024 they come as 1024, 1024 and
// 952, giving 4.
TEST_F(UrlModulesDataTest, DataIsPulledInPiecesOfTheBufferPreference) {
  const struct {
    int32_t kilobytes;  // 0: the default
    size_t size;
    int reads;  // the last one finds nothing
  } cases[] = {
      {0, 8192, 2},
      {1, 1024, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kilobytes);
    // The default case has to come first: a preference once set is not reset between the cases. It
    // is also set before the load starts.
    if (c.kilobytes) prefs_.SetInt("Performance", "Network Buffer Size", c.kilobytes);
    url_ = Url(c.kilobytes ? "http://h/small" : "http://h/default");
    ASSERT_EQ(Start(url_), 1);
    LoaderDouble* loader = LoaderDouble::made.back();
    loader->bytes = std::string(3000, 'x');
    loader->OnDataReady();
    EXPECT_EQ(loader->read_size, c.size);
    EXPECT_EQ(loader->reads, c.reads);
    EXPECT_EQ(url_.GetContentLoaded(), 3000u);
  }
}

TEST_F(UrlModulesDataTest, AReaderWithoutDecodersNamesItsCharsetThroughTheRegistry) {
  url_ = LoadedOverHttp("http://h/charset", "text");
  const uint16_t id = charsets_.Registry().IdOf("windows-1250");
  // 0 means that no charset was given, so an unknown name here would make the two readers below
  // the same.
  ASSERT_NE(id, 0);
  Own<UrlReader> named;
  Own<UrlReader> unnamed;
  ASSERT_EQ(url_.GetReader(nullptr, false, true, false, nullptr, CONTENT_TEXT, id, &named), STATUS_OK);
  ASSERT_EQ(url_.GetReader(nullptr, false, true, false, nullptr, CONTENT_TEXT, 0, &unnamed), STATUS_OK);
  ASSERT_NE(named, nullptr);
  ASSERT_NE(unnamed, nullptr);
  ASSERT_NE(named->GetCharset(), nullptr);
  EXPECT_STREQ(named->GetCharset(), "windows-1250");
  EXPECT_EQ(unnamed->GetCharset(), nullptr);
}

// Records the flag of each run in order, so a test can check how often a part ran as well as how.
class HousekeepingDouble : public UrlHousekeeping {
 public:
  void RunHousekeeping(bool aggressive) override { runs.push_back(aggressive); }
  std::vector<bool> runs;
};

TEST_F(UrlLocalDataTest, HousekeepingRunsEveryRegisteredPart) {
  HousekeepingDouble cookies, cache;
  ASSERT_EQ(service_.AddHousekeeping(&cookies), STATUS_OK);
  // Adding the same part again succeeds but does not make it run twice: cookies ends with one
  // entry per cleanup.
  ASSERT_EQ(service_.AddHousekeeping(&cookies), STATUS_OK);
  ASSERT_EQ(service_.AddHousekeeping(&cache), STATUS_OK);
  url_ = LoadedOverHttp("http://h/kept", "k");
  EXPECT_EQ(service_.PeriodicCleanup(false), 0);
  EXPECT_NE(url_.Record()->Resource(), nullptr);
  // Only the aggressive cleanup purges loaded URLs; the ordinary one above left the resource in
  // place and reported 0.
  EXPECT_EQ(service_.PeriodicCleanup(true), 1);
  EXPECT_EQ(url_.Record()->Resource(), nullptr);
  service_.RemoveHousekeeping(&cache);
  service_.PeriodicCleanup(false);
  EXPECT_EQ(cookies.runs, (std::vector<bool>{false, true, false}));
  EXPECT_EQ(cache.runs, (std::vector<bool>{false, true}));
}

class UrlModuleHousekeepingTest : public UrlModuleFixture {};

// The timer gives ordinary runs, one per interval, and starts itself again after each. Releasing
// caches runs the parts at once, without the queue, and hands on its own flag.
TEST_F(UrlModuleHousekeepingTest, TheModuleRunsHousekeepingOnItsTimerAndWhenCachesAreReleased) {
  HousekeepingDouble part;
  UrlService* service = urls_.Service();
  ASSERT_EQ(service->AddHousekeeping(&part), STATUS_OK);
  // One millisecond short of the interval nothing may run; the single step below completes it.
  clock_.Advance(UrlModule::HOUSEKEEPING_MS - 1);
  RunDue();
  EXPECT_TRUE(part.runs.empty());
  clock_.Advance(1);
  RunDue();
  clock_.Advance(UrlModule::HOUSEKEEPING_MS);
  RunDue();
  EXPECT_EQ(part.runs, (std::vector<bool>{false, false}));
  urls_.ReleaseCaches(true);
  EXPECT_EQ(part.runs, (std::vector<bool>{false, false, true}));
  // The service was given the address of a local, so the part is taken out before it goes out of
  // scope.
  service->RemoveHousekeeping(&part);
  facade_->NotifyStop(true);
  EXPECT_TRUE(service->IsStopping());
  EXPECT_EQ(facade_->GoOffline(), STATUS_OK);
}

}  // namespace
