// Save-to-file jobs through their DRUV_ calls over a real core
// (core_window_fixture.h) with a transfer manager double: what the host
// hears of each job, the backlight it holds, and the names it saves to.
#include "embed/save/save_job.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <wince/stand_in.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/memory/core_alloc.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/prefs/folder_table.h"
#include "core/prefs/pref_module.h"
#include "core/url/resource/url_attributes.h"
#include "embed/calls/druv_call_services.h"
#include "embed/druv_calls_api.h"
#include "embed/tests/core_window_fixture.h"
#include "embed/tests/fake_druv_services.h"

namespace {

using namespace druv_test;

// Fixed texts: the double makes no allocation of its own while a test
// sweeps allocation failures.
struct Text {
  char16_t units[64] = {};
  size_t length = 0;
  // Text past 64 units is cut off without any sign. Units behind length may still hold the tail of
  // an earlier, longer text, so read a Text through View().
  void Set(std::u16string_view text) {
    length = std::min(text.size(), sizeof units / sizeof units[0]);
    std::copy_n(text.begin(), length, units);
  }
  std::u16string_view View() const { return {units, length}; }
  bool operator==(std::u16string_view text) const { return View() == text; }
};

// One transfer as the double sees it. Its address serves as the job key that DRUV_SaveUrlToFile
// hands back, which lets a test cast the key and read these fields.
struct FakeItem {
  Text url;
  Text file;
  UrlHandle handle;
  bool running = false;
  uint64_t loaded = 0;
  int stops = 0;
  int restarts = 0;
  bool released = false;
};

class FakeTransfers : public DruvTransfers {
 public:
  // Callers keep pointers into items, so the vector must not move its elements. Room for 16 keeps
  // every key valid up to the sixteenth item and lets emplace_back work without allocating; a test
  // that saves more URLs needs a larger number here.
  FakeTransfers() { items.reserve(16); }
  // Matches by the whole URL text. An item stays listed after Release(), so saving the same URL
  // again yields the same item with its old file and running flag, unless the test clears items
  // first.
  void* GetTransferItem(std::u16string_view url, bool* existed) override {
    for (FakeItem& item : items) {
      if (item.url.View() == url) {
        *existed = true;
        return &item;
      }
    }
    *existed = false;
    items.emplace_back();
    items.back().url.Set(url);
    return &items.back();
  }
  // A newly made item has neither a file nor the running flag, so it does not count as running.
  // Nothing in the double clears the flag again: after AddTransfer() an item stays running to its
  // file for as long as it exists.
  bool IsRunningToFile(void* item) override {
    auto* fake = static_cast<FakeItem*>(item);
    return fake->running && fake->file.length > 0;
  }
  bool AddTransfer(void* item, const UrlHandle& url, std::u16string_view file) override {
    // The refusal comes before any field is touched, so the item remains in items with an empty
    // file and running still false.
    if (refuse) return false;
    auto* fake = static_cast<FakeItem*>(item);
    fake->handle = url;
    fake->file.Set(file);
    fake->running = true;
    return true;
  }
  UrlHandle ItemUrl(void* item) override { return static_cast<FakeItem*>(item)->handle; }
  uint64_t LoadedBytes(void* item) override { return static_cast<FakeItem*>(item)->loaded; }
  // Stops and restarts are counted and nothing more. The double sends no events of its own; a test
  // sends each one through Event().
  void Stop(void* item) override { ++static_cast<FakeItem*>(item)->stops; }
  void Restart(void* item) override { ++static_cast<FakeItem*>(item)->restarts; }
  // Marks the item and leaves it in place, so a test can still read it through the key once its
  // job is gone.
  void Release(void* item) override { static_cast<FakeItem*>(item)->released = true; }
  void SetEvents(DruvTransferEvents* listener) override { events = listener; }

  std::vector<FakeItem> items;
  // The listener that takes the transfer events, not owned. Event() calls through it without a
  // null check, so it must have been set by then.
  DruvTransferEvents* events = nullptr;
  bool refuse = false;
};

// One host message of code 23 or 24, with the message's words 0, 1 and 2 kept by value.
struct Report {
  int32_t code;
  intptr_t item;
  intptr_t bytes;
  intptr_t state;
};
// The recorder is a free function with no fixture argument, so it finds the running test's reports
// through this pointer. SetUp() sets it before installing the recorder, which writes through it
// unchecked.
std::vector<Report>* g_reports = nullptr;

// The null window is expected of every message that arrives here, whatever its code. Messages
// other than 23 and 24 are then answered with 0 and not recorded.
int32_t RecordTransfers(void*, void* window, int32_t code, DruvHostMessage* message) {
  EXPECT_EQ(window, nullptr);
  if ((code == 23 || code == 24) && message) {
    g_reports->push_back({code, message->words[0], message->words[1], message->words[2]});
  }
  return 0;
}

class SaveJobTest : public CoreWindowFixture {
 protected:
  void SetUp() override {
    CoreWindowFixture::SetUp();
    // A failed ASSERT in the base SetUp() leaves that function alone, so without this test the
    // setup would go on without a working core.
    if (HasFatalFailure()) return;
    g_reports = &reports_;
    g_host_answer = &RecordTransfers;
    DruvSetBacklight(&backlight_);
    // Both doubles are registered before the listener is made, and TearDown() drops the listener
    // before it takes them away again.
    DruvSetTransfers(&transfers_);
    listener_ = MakeOwn<SaveJobListener>();
    ASSERT_NE(listener_, nullptr);
  }
  void TearDown() override {
    // The listener goes first, while the transfer double is still registered, and the core is
    // taken down last.
    listener_.reset();
    DruvSetTransfers(nullptr);
    DruvSetBacklight(nullptr);
    g_reports = nullptr;
    CoreWindowFixture::TearDown();
  }
  void* Save(const char* url, const char* name, intptr_t report, int32_t expected = 0) {
    // The key starts as a non-null marker, so a null result shows that the call wrote it. Answer 0
    // alone does not mean a job was made: a name with nothing left and a refused transfer both
    // answer 0 with a null key, so callers must check the key.
    void* key = reinterpret_cast<void*>(1);
    EXPECT_EQ(DRUV_SaveUrlToFile(url, name, &key, report), expected) << url;
    return key;
  }
  void Event(void* item, int32_t type) { transfers_.events->TransferEvent(item, type); }
  // Flattens the reports into one list that shows their order: a code 24 report gives its state, a
  // code 23 report gives -23 in place of its third word.
  std::vector<intptr_t> States() {
    std::vector<intptr_t> states;
    for (const Report& report : reports_) states.push_back(report.code == 23 ? -23 : report.state);
    return states;
  }

  // Registered by address in SetUp(), so the doubles must live until TearDown() has unregistered
  // them. Their counts run on through a whole test.
  FakeBacklight backlight_;
  FakeTransfers transfers_;
  Own<SaveJobListener> listener_;
  std::vector<Report> reports_;
};

TEST_F(SaveJobTest, WithoutATransferManagerNothingIsSaved) {
  listener_.reset();
  DruvSetTransfers(nullptr);
  EXPECT_EQ(Save("http://a.test/x.html", "x.html", 0, 1), nullptr);
}

TEST_F(SaveJobTest, PlainNamesGoToTheDownloadFolderAndHostPathsStay) {
  // A plain name loses its separators, colons and double dots: "..a/../b:c..d" becomes "abcd". A
  // name that starts with a backslash is kept as a full path. No folder stands before the plain
  // names here; SaveJobFilesTest gives the download folder a path and finds its files there.
  const struct {
    const char* name;
    const char16_t* saved;
  } cases[] = {
      {"report.html", u"report.html"},
      {"..a/../b:c..d", u"abcd"},
      {"\\Storage\\My Documents\\page.html", u"\\Storage\\My Documents\\page.html"},
  };
  int serial = 0;
  for (const auto& c : cases) {
    // Each case needs a URL of its own, because the item of the case before is still running and a
    // second save of it would be refused.
    const std::string url = "http://a.test/" + std::to_string(++serial);
    void* key = Save(url.c_str(), c.name, 0);
    ASSERT_NE(key, nullptr) << c.name;
    EXPECT_EQ(static_cast<FakeItem*>(key)->file.View(), c.saved);
    ASSERT_NE(SaveJob::Find(key), nullptr);
    EXPECT_EQ(std::u16string(SaveJob::Find(key)->FileName().CStr()), c.saved);
  }
  // Nothing of the name is left to save to.
  EXPECT_EQ(Save("http://a.test/9", "../..", 0), nullptr);
}

TEST_F(SaveJobTest, ARunningSaveOfTheSameUrlIsRefusedAndARefusalMakesNoJob) {
  void* key = Save("http://a.test/x.html", "x.html", 0);
  ASSERT_NE(key, nullptr);
  // The second save finds the first one's running item and answers 1. The first file name must
  // survive it.
  EXPECT_EQ(Save("http://a.test/x.html", "y.html", 0, 1), nullptr);
  EXPECT_EQ(static_cast<FakeItem*>(key)->file.View(), u"x.html");
  transfers_.refuse = true;
  EXPECT_EQ(Save("http://a.test/other.html", "o.html", 0), nullptr);
  // The first two saves share one item. The refused save had already made the second item when
  // AddTransfer() said no, so the item exists but has no job.
  EXPECT_EQ(transfers_.items.size(), 2u);
  EXPECT_EQ(SaveJob::Find(&transfers_.items[1]), nullptr);
}

TEST_F(SaveJobTest, TheHostHearsStartProgressAndEndAndTheBacklightIsHeldMeanwhile) {
  for (intptr_t report : {0, 1}) {
    reports_.clear();
    // The first round's item still counts as running in the double, so the second round saves
    // another URL.
    const std::string url = "http://a.test/r" + std::to_string(report);
    void* key = Save(url.c_str(), "r.html", report);
    ASSERT_NE(key, nullptr);
    auto* item = static_cast<FakeItem*>(key);
    Event(key, DruvTransferEvents::STARTED);
    EXPECT_EQ(backlight_.users, 1);
    Event(key, DruvTransferEvents::DATA);  // nothing yet
    item->loaded = 0x100000123ull;         // the low 32 bits are reported
    Event(key, DruvTransferEvents::DATA);
    Event(key, DruvTransferEvents::FINISHED);
    EXPECT_EQ(backlight_.users, 0);
    // STARTED gives state 0 and the last report is state 2, with three reports of state 1 between
    // them. With the report argument set, a code 23 message follows the second and third of these,
    // but not the first, which comes before any bytes are loaded.
    const std::vector<intptr_t> expected = report ? std::vector<intptr_t>{0, 1, 1, -23, 1, -23, 2}
                                                  : std::vector<intptr_t>{0, 1, 1, 1, 2};
    EXPECT_EQ(States(), expected) << report;
    for (const Report& r : reports_) EXPECT_EQ(r.item, reinterpret_cast<intptr_t>(key));
    // 0x100000123 loses its top bit to the cut and arrives as 0x123.
    EXPECT_EQ(reports_.back().bytes, 0x123);
    // The backlight double is not reset between rounds, so its count adds up: 3 after the first
    // round and 6 after the second.
    EXPECT_EQ(backlight_.idle_resets, 3 * (report + 1));
  }
}

TEST_F(SaveJobTest, AFailureIsResumableOnlyWhenTheUrlTakesRanges) {
  void* plain = Save("http://a.test/plain", "p", 0);
  void* ranged = Save("http://a.test/ranged", "r", 0);
  ASSERT_TRUE(plain && ranged);
  // Set on the handle that the double returns from ItemUrl(). The plain URL is left without the
  // attribute, which is the one difference between the two jobs.
  ASSERT_EQ(static_cast<FakeItem*>(ranged)->handle.SetIntAttribute(URL_INT_RANGES, 2), STATUS_OK);
  for (void* key : {plain, ranged}) {
    reports_.clear();
    Event(key, DruvTransferEvents::STARTED);
    Event(key, DruvTransferEvents::FAILED_RESUMABLE);
    // The same event ends in state 4 for the URL with ranges and in state 3 for the other.
    EXPECT_EQ(States(), (std::vector<intptr_t>{0, key == ranged ? 4 : 3}));
    EXPECT_EQ(backlight_.users, 0);
  }
  reports_.clear();
  // This job has already failed and given up the backlight. A second failure is reported once
  // more, but must not take the user count below 0.
  Event(plain, DruvTransferEvents::FAILED);
  EXPECT_EQ(States(), (std::vector<intptr_t>{3}));
  EXPECT_EQ(backlight_.users, 0);
}

TEST_F(SaveJobTest, TheHostStopsRestartsAndForgetsAJobAndAForgottenJobLetsTheBacklightGo) {
  void* key = Save("http://a.test/x", "x", 0);
  ASSERT_NE(key, nullptr);
  auto* item = static_cast<FakeItem*>(key);
  EXPECT_EQ(DRUV_StopSaveJob(key), 0);
  EXPECT_EQ(DRUV_PauseSaveJob(key), 0);
  EXPECT_EQ(DRUV_ResumeSaveJob(key, 0), 0);
  EXPECT_EQ(DRUV_FindSaveJob(key), 0);
  // Stop and pause each stop the item, which makes two; resume is the one restart.
  EXPECT_EQ(item->stops, 2);
  EXPECT_EQ(item->restarts, 1);
  Event(key, DruvTransferEvents::STARTED);
  EXPECT_EQ(backlight_.users, 1);
  // The job is removed in mid-transfer, with no finishing event to follow, so the removal itself
  // has to give the backlight back and release the item.
  EXPECT_EQ(DRUV_RemoveSaveJob(key), 0);
  EXPECT_EQ(backlight_.users, 0);
  EXPECT_TRUE(item->released);
  EXPECT_EQ(SaveJob::Find(key), nullptr);
  // Forgetting an unknown key answers -1, while the DRUV_ stop call below answers 0 for one.
  EXPECT_EQ(SaveJob::Forget(key), -1);
  // Events of a forgotten job and calls with a made-up key do nothing.
  reports_.clear();
  Event(key, DruvTransferEvents::FINISHED);
  int made_up = 0;
  EXPECT_EQ(DRUV_StopSaveJob(&made_up), 0);
  EXPECT_TRUE(reports_.empty());
}

TEST_F(SaveJobTest, AnItemTheManagerRemovesTakesItsJobWithIt) {
  void* key = Save("http://a.test/x", "x", 0);
  ASSERT_NE(key, nullptr);
  Event(key, DruvTransferEvents::STARTED);
  // Here the manager drops the item, not the host. The job and its hold on the backlight must go
  // without a call to Release().
  transfers_.events->ItemRemoved(key);
  EXPECT_EQ(SaveJob::Find(key), nullptr);
  EXPECT_EQ(backlight_.users, 0);
  // The manager's item is not released twice.
  EXPECT_FALSE(static_cast<FakeItem*>(key)->released);
}

TEST_F(SaveJobTest, RunningOutOfMemoryMakesNoJobAndLeaksNothing) {
  // One save is made and forgotten before the count, so that memory kept after a first save is
  // part of the baseline and does not look like a leak.
  ASSERT_NE(Save("http://a.test/sweep", "s.html", 0), nullptr);
  ASSERT_EQ(SaveJob::Forget(&transfers_.items[0]), 0);
  // Clearing drops the URL handle each item holds and makes the next save start from a new item,
  // not a running one. The job must be forgotten first, since its key points into items.
  transfers_.items.clear();
  const size_t before = CoreAllocator::BytesInUse();
  SweepAllocationFailures([&] {
    void* key = nullptr;
    // Called directly because Save() would expect answer 0, and a pass with a failed allocation
    // may answer otherwise.
    const int32_t answer = DRUV_SaveUrlToFile("http://a.test/sweep", "s.html", &key, 0);
    if (answer == 0) {
      EXPECT_NE(key, nullptr);
      EXPECT_EQ(SaveJob::Forget(key), 0);
    } else {
      EXPECT_EQ(key, nullptr);
      // A failing answer is accepted only if an allocation was really made to fail in this pass.
      EXPECT_TRUE(CoreAllocator::InjectedFailureHit());
    }
    transfers_.items.clear();
  });
  EXPECT_EQ(CoreAllocator::BytesInUse(), before);
}

// The same over a fresh device root, for the data a URL loaded before
// its job was made.
class SaveJobFilesTest : public SaveJobTest {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/nimbo-save-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    SaveJobTest::SetUp();
    if (HasFatalFailure()) return;
    wince::StandIn::SetDeviceRoot(root_);
    ASSERT_EQ(CurrentFolderTable()->SetPath(FOLDER_DOWNLOAD, u"\\Downloads"), STATUS_OK);
    ASSERT_EQ(CurrentFolderTable()->SetPath(FOLDER_CACHE, u"\\Cache"), STATUS_OK);
    std::filesystem::create_directories(Host(u"\\Downloads"));
  }
  void TearDown() override {
    // The core goes down before its files are removed, so whatever it does on the way out still
    // finds its folders.
    SaveJobTest::TearDown();
    std::filesystem::remove_all(root_);
  }
  std::filesystem::path Host(const std::u16string& path) { return wince::StandIn::HostPath(path); }
  // Makes the parent folders too, so a case can name a file in a folder that SetUp() did not
  // create.
  void Put(const std::u16string& path, const std::string& bytes) {
    std::filesystem::create_directories(Host(path).parent_path());
    std::ofstream(Host(path), std::ios::binary) << bytes;
  }
  std::string Contents(const std::u16string& path) {
    std::ifstream in(Host(path), std::ios::binary);
    // A marker that differs from the empty text an existing but empty file gives.
    if (!in) return "<missing>";
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
  }
  std::string root_;
};

TEST_F(SaveJobFilesTest, DataAlreadyLoadedIsCopiedAndOnlyACacheFileGoes) {
  // The third path starts with the cache folder but its ".." leads out of it, so comparing the
  // start of the path would wrongly delete a file of the user's.
  const struct {
    const char* url;
    const char16_t* cache_file;
    bool deleted;
  } cases[] = {
      {"data:text/plain,first", u"\\Cache\\opr001.tmp", true},
      {"data:text/plain,second", u"\\Documents\\mine.txt", false},
      {"data:text/plain,third", u"\\Cache\\..\\Documents\\mine.txt", false},
  };
  int serial = 0;
  for (const auto& c : cases) {
    const std::string name = "saved" + std::to_string(++serial) + ".txt";
    UrlHandle url = Url(c.url);
    ASSERT_EQ(url.SetUniStringAttribute(URL_USTR_CACHE_FILE, c.cache_file), STATUS_OK);
    Put(c.cache_file, "cached");
    void* key = Save(c.url, name.c_str(), 0);
    ASSERT_NE(key, nullptr);
    const std::u16string saved = u"\\Downloads\\" + std::u16string(name.begin(), name.end());
    // "data:text/plain," is 16 characters long, so the first case expects "first". The saved text
    // is the URL's own data, not the "cached" bytes put in the cache file.
    EXPECT_EQ(Contents(saved), std::string(c.url).substr(16)) << c.url;
    EXPECT_EQ(Contents(c.cache_file), c.deleted ? "<missing>" : "cached") << c.url;
  }
}

}  // namespace

namespace {

TEST_F(SaveJobFilesTest, DroppingAUrlsDataDeletesOnlyItsFileInTheCacheFolder) {
  // The last row is a file: URL whose cache file is the very file it names. It lies in the cache
  // folder and must stay all the same.
  const struct {
    const char* url;
    const char16_t* cache_file;
    bool deleted;
  } cases[] = {
      {"http://pages.test/one.html", u"\\Cache\\opr010.tmp", true},
      {"http://pages.test/two.html", u"\\Documents\\mine.txt", false},
      {"http://pages.test/three.html", u"\\Cache\\..\\Documents\\other.txt", false},
      {"file:///Cache/own.txt", u"\\Cache\\own.txt", false},
  };
  for (const auto& c : cases) {
    UrlHandle url = Url(c.url);
    ASSERT_EQ(url.SetUniStringAttribute(URL_USTR_CACHE_FILE, c.cache_file), STATUS_OK);
    Put(c.cache_file, "cached");
    const std::string name(c.url);
    // Widening character by character is right here because the URLs are plain ASCII.
    const std::u16string wide(name.begin(), name.end());
    EXPECT_EQ(DRUV_DropUrlData(wide.c_str()), 0) << c.url;
    EXPECT_EQ(Contents(c.cache_file), c.deleted ? "<missing>" : "cached") << c.url;
  }
  // An empty URL and a null one get the same refusal.
  EXPECT_EQ(DRUV_DropUrlData(u""), -3);
  EXPECT_EQ(DRUV_DropUrlData(nullptr), -3);
}

}  // namespace
