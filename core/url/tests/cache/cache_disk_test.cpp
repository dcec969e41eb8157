/*
 * Takes URLs with finished data through the disk cache and back: the bytes go to a body file, the
 * entry goes to an index, and a second DiskCache reading that index plays the next run. Store
 * offers a URL to the cache and may be refused by the settings, while MoveToDiskCache asks for a
 * file regardless of them. Index tests work either on dcache4.url in a host folder or on bytes in
 * memory, where damage is easy to place. A body still being read when its entry goes is counted as
 * doomed and deleted later, so the order of emptying content, checking and saving matters
 * throughout.
 */
#include "core/url/cache/disk_cache.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/base/console/console_module.h"
#include "core/base/console/message_console.h"
#include "core/base/messages/message_router.h"
#include "core/base/testing/core_fixture.h"
#include "core/file/tests/device_folder_fixture.h"
#include "core/url/headers/name_value_list.h"
#include "core/url/resource/cache_content.h"
#include "core/url/resource/content_codes.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_reader.h"
#include "core/url/resource/url_record.h"
#include "core/url/resource/url_resource.h"
#include "core/url/service/url_service.h"
#include "core/url/testing/damaged_record_files.h"
#include "core/url/testing/http_info_double.h"
#include "core/url/testing/url_data.h"

namespace {

// A fixed time handed to the cache in place of the clock, so that results do not depend on when
// the tests run.
constexpr int64_t NOW = 1800000000;
const std::u16string CACHE_FOLDER = u"\\Profile\\cache\\";

// Both bases have their own SetUp and TearDown, so the overrides call each by name, with the core
// up first and down last.
class DiskCacheTest : public CoreFixture, public DeviceFolder {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    DeviceFolder::SetUp();
    // The folder id must resolve to an existing folder before a cache with the default folder
    // writes its first body or index.
    resolver_.folders[FOLDER_ID_CACHE] = CACHE_FOLDER;
    std::filesystem::create_directories(Host(CACHE_FOLDER));
    // The console has to be installed before InitCore, because Mark and Messages count what the
    // cache reports there.
    ASSERT_EQ(g_core.InstallModule(ConsoleModule::SLOT, &console_module_), STATUS_OK);
    ASSERT_TRUE(InitCore().IsOk());
    ASSERT_EQ(service_.Init(), STATUS_OK);
    SetUrlHttpInfoFactory(&HttpInfoDouble::Make);
  }
  void TearDown() override {
    SetUrlHttpInfoFactory(nullptr);
    DeviceFolder::TearDown();
    CoreFixture::TearDown();
  }
  // The service is a parameter because a second one plays the next run: it shares no URL records
  // with service_, so what its URLs know must come from the cache.
  UrlHandle Url(UrlService& service, const char* name) {
    UrlHandle url;
    EXPECT_EQ(service.MakeUrlNarrow(&url, nullptr, name, false), STATUS_OK) << name;
    return url;
  }
  // The URL as a finished load of the bytes leaves it.
  UrlHandle Loaded(UrlService& service, const char* name, const std::string& bytes, int code = CONTENT_HTML) {
    UrlHandle url = Url(service, name);
    CacheContent* content = nullptr;
    EXPECT_EQ(url.EnsureResource()->EnsureContent(&content), STATUS_OK);
    content->SetContentCode(code);
    EXPECT_EQ(content->SetMimeType("text/html"), STATUS_OK);
    EXPECT_EQ(content->Write(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), STATUS_OK);
    content->Finish();
    // No loader runs here, so the load state is written by hand once the content is finished.
    EXPECT_EQ(url.SetIntAttribute(URL_INT_LOAD_STATE, URL_LOAD_STATE_LOADED), STATUS_OK);
    return url;
  }
  std::string Data(const UrlHandle& url) { return UrlData(url); }
  std::string Text(const UrlHandle& url, int id) {
    ByteString text;
    EXPECT_EQ(url.CopyStringAttribute(id, &text), STATUS_OK);
    return text.CStr();
  }
  // Gives the index as bytes without touching the index file, so a test can cut or alter it and
  // pass it to Load.
  std::string Saved(const DiskCache& cache) {
    MemoryRecordFileIo io;
    EXPECT_EQ(cache.Save(&io), STATUS_OK);
    return std::string(reinterpret_cast<const char*>(io.Written().Data()), io.Written().Length());
  }
  // Reads entries from the bytes alone and does not ask for their bodies: the hand-written indexes
  // below load although no body file exists. LoadIndex is the one that drops entries without a
  // body.
  Status Load(DiskCache& cache, const std::string& bytes) {
    MemoryRecordFileIo io(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    return cache.Load(&io);
  }
  bool BodyExists(const DiskCacheEntry* entry) {
    return std::filesystem::exists(Host(CACHE_FOLDER + std::u16string(entry->file.CStr())));
  }
  uint32_t Mark() { return GetCoreConsole()->Newest(); }
  // Newest gives a running number, so the distance from an earlier mark is the count of messages
  // posted since. The subtraction is unsigned and stays right if the number wraps.
  int Messages(uint32_t mark) { return static_cast<int>(GetCoreConsole()->Newest() - mark); }

  ConsoleModule console_module_;
  UrlService service_;
};

TEST(UrlCacheNameTest, CountsDigitsThenLettersWithCarry) {
  const struct {
    const char16_t* before;
    const char16_t* after;
    bool wrapped;
  } cases[] = {
      {u"nbr00000c", u"nbr00001c", false}, {u"nbr00009c", u"nbr0000Ac", false},
      {u"nbr0000Zc", u"nbr00010c", false}, {u"nbr0000zc", u"nbr00010c", false},
      {u"nbr0000-c", u"nbr00000c", false}, {u"nbr0000_c", u"nbr00000c", false},
      {u"nbr0000ac", u"nbr0000bc", false}, {u"nbr0ZZZZc", u"nbr10000c", false},
      {u"nbrZZZZZc", u"nbr00000c", true},
  };
  // Just the five characters between "nbr" and the final "c" count, through 0 to 9 and then A to
  // Z, which gives 36^5 = 60466176 names. In nbr0ZZZZc four places turn to 0 and carry, leaving
  // nbr10000c. The result is true only when the carry runs out of the first place, as from
  // nbrZZZZZc. A lower-case z carries like Z, and a '-' or '_' becomes 0 without a carry.
  for (const auto& c : cases) {
    // The name is changed in place, so the literal is copied into a writable string first.
    std::u16string name = c.before;
    EXPECT_EQ(UrlCacheIncrementName(name.data(), 8, CACHE_NAME_FIRST_COUNTED, CACHE_NAME_LAST_COUNTED), c.wrapped);
    EXPECT_EQ(name, c.after);
  }
  // A position past the name's end counts from its last character.
  std::u16string short_name = u"nbr09";
  UrlCacheIncrementName(short_name.data(), 4, CACHE_NAME_FIRST_COUNTED, CACHE_NAME_LAST_COUNTED);
  EXPECT_EQ(short_name, u"nbr0A");
}

TEST_F(DiskCacheTest, NextNameCountsOnPastTakenNamesAndGivesUpOnAFolderWhereEveryCheckFails) {
  PutFile(CACHE_FOLDER + u"nbr00001c", "taken");
  PutFile(CACHE_FOLDER + u"nbr00002c", "taken");
  UniString counter, name;
  // An empty counter starts the search at nbr00001c. The two taken names are passed over, so the
  // first result is nbr00003c.
  ASSERT_EQ(UrlCacheNextFileName(&counter, FOLDER_ID_CACHE, &name), STATUS_OK);
  EXPECT_EQ(std::u16string(name.CStr()), u"nbr00003c");
  // No file was made for nbr00003c, yet the next call gives nbr00004c: the counter moves on by
  // itself and does not depend on the caller having used the name.
  ASSERT_EQ(UrlCacheNextFileName(&counter, FOLDER_ID_CACHE, &name), STATUS_OK);
  EXPECT_EQ(std::u16string(name.CStr()), u"nbr00004c");

  // A folder id nobody resolves: no name can ever be checked.
  constexpr int32_t UNKNOWN_FOLDER = 77;
  UniString stuck;
  // Counting on would be endless here, since no name can be found free. The call has to fail and
  // leave the name empty.
  EXPECT_EQ(UrlCacheNextFileName(&stuck, UNKNOWN_FOLDER, &name), STATUS_ERROR);
  EXPECT_TRUE(name.IsEmpty());
  // Given up at the first name: the folder fails every name alike.
  EXPECT_EQ(std::u16string(stuck.CStr()), u"nbr00001c");
  DiskCache cache(UNKNOWN_FOLDER);
  UrlHandle page = Loaded(service_, "http://example.com/p", "data");
  // Without a file name the move fails before the data leaves memory, so the page can still be
  // read.
  EXPECT_EQ(page.MoveToDiskCache(&cache, NOW), CACHE_ERR_NO_FILE_NAME);
  EXPECT_EQ(Data(page), "data");
}

TEST_F(DiskCacheTest, AStoredUrlComesBackByteExactAfterARestart) {
  std::string body(20000, '\0');
  // Since 7 is odd, i * 7 runs through all 256 byte values, NUL included, in every 256 bytes. A
  // step that treated the body as text would change it.
  for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 7);
  {
    DiskCache cache;
    // The user name, password and fragment are no part of the entry's name: the next run finds the
    // entry under the plain address.
    UrlHandle page = Loaded(service_, "http://user:pw@example.com/a/page.html#part", body);
    ASSERT_EQ(page.SetStringAttribute(URL_STR_ETAG, "\"v1\""), STATUS_OK);
    ASSERT_EQ(page.SetStringAttribute(URL_STR_LAST_MODIFIED, "Tue, 01 Jan 2026 00:00:00 GMT"), STATUS_OK);
    ASSERT_EQ(page.SetStringAttribute(URL_STR_CHARSET, "utf-8"), STATUS_OK);
    ASSERT_EQ(page.SetIntAttribute(URL_INT_HTTP_STATUS, 200), STATUS_OK);
    // Store returns 0 for success and a CACHE_ERR_ code otherwise, not a Status.
    ASSERT_EQ(cache.Store(page, NOW), 0);
    EXPECT_EQ(Data(page), body);  // now read from the body file
    ASSERT_EQ(cache.SaveIndex(), STATUS_OK);
    EXPECT_EQ(Contents(CACHE_FOLDER + u"dcache4.url").find("pw"), std::string::npos);
  }
  UrlService next;
  ASSERT_EQ(next.Init(), STATUS_OK);
  DiskCache cache;
  ASSERT_EQ(cache.LoadIndex(), STATUS_OK);
  ASSERT_EQ(cache.GetCount(), 1);
  UrlHandle page = Url(next, "http://example.com/a/page.html");
  bool restored = false;
  ASSERT_EQ(cache.Restore(page, NOW, &restored), STATUS_OK);
  ASSERT_TRUE(restored);
  MessageRouter router;
  // The document load must be answered from the restored data without going to the network.
  EXPECT_EQ(LoadDocumentUrl(page, &router, UrlHandle(), DocumentLoadOptions()), DOCUMENT_LOAD_FROM_STORE);
  EXPECT_EQ(Data(page), body);
  EXPECT_EQ(Text(page, URL_STR_ETAG), "\"v1\"");
  EXPECT_EQ(Text(page, URL_STR_LAST_MODIFIED), "Tue, 01 Jan 2026 00:00:00 GMT");
  EXPECT_EQ(Text(page, URL_STR_CHARSET), "utf-8");
  EXPECT_EQ(Text(page, URL_STR_MIME_TYPE), "text/html");
  EXPECT_EQ(page.GetIntAttribute(URL_INT_HTTP_STATUS), 200);
  EXPECT_EQ(page.GetIntAttribute(URL_INT_CONTENT_CODE), CONTENT_HTML);

  UrlHandle other = Url(next, "http://example.com/a/other.html");
  // The flag is still true from the page above, so this also checks that a miss resets it. A URL
  // that is not in the cache is no error.
  ASSERT_EQ(cache.Restore(other, NOW, &restored), STATUS_OK);
  EXPECT_FALSE(restored);
}

TEST_F(DiskCacheTest, EvictionKeepsUnderTheSizeLeastRecentlyUsedFirst) {
  DiskCache cache;
  DiskCache::Settings settings;
  // The limit is 2048 bytes. Two bodies of 900 make 1800 and fit; the third would make 2700, so
  // one has to go.
  settings.size_kilobytes = 2;
  cache.SetSettings(settings);
  UrlHandle a = Loaded(service_, "http://example.com/a", std::string(900, 'a'));
  UrlHandle b = Loaded(service_, "http://example.com/b", std::string(900, 'b'));
  UrlHandle c = Loaded(service_, "http://example.com/c", std::string(900, 'c'));
  ASSERT_EQ(cache.Store(a, NOW), 0);
  ASSERT_EQ(cache.Store(b, NOW), 0);
  const DiskCacheEntry* first = cache.Find("http://example.com/a");
  ASSERT_NE(first, nullptr);
  // The names are copied out of the entries because an entry found here may be gone after the next
  // eviction.
  const std::u16string a_file = first->file.CStr();
  // Using a makes b the least recent.
  bool restored = false;
  ASSERT_EQ(cache.Restore(a, NOW, &restored), STATUS_OK);
  ASSERT_TRUE(restored);
  const std::u16string b_file = cache.Find("http://example.com/b")->file.CStr();
  ASSERT_EQ(cache.Store(c, NOW), 0);
  EXPECT_LE(cache.TotalBytes(), 2 * 1024);
  EXPECT_EQ(cache.Find("http://example.com/b"), nullptr);
  // b still reads its body, which goes once b lets go of it.
  EXPECT_EQ(Data(b), std::string(900, 'b'));
  // Evicting b removes its entry at once, but its URL still reads from the file, so the body stays
  // on disk as doomed.
  EXPECT_EQ(cache.DoomedCount(), 1);
  // Emptying the content lets go of the file, and the CheckSize that follows is what deletes it.
  // Without this order the body would still be in use.
  b.EnsureResource()->Content()->Empty();
  cache.CheckSize();
  EXPECT_EQ(cache.DoomedCount(), 0);
  EXPECT_FALSE(std::filesystem::exists(Host(CACHE_FOLDER + b_file)));
  EXPECT_NE(cache.Find("http://example.com/a"), nullptr);
  EXPECT_TRUE(std::filesystem::exists(Host(CACHE_FOLDER + a_file)));

  // Lowering the size and checking evicts down to it.
  settings.size_kilobytes = 1;
  cache.SetSettings(settings);
  cache.CheckSize();
  EXPECT_EQ(cache.GetCount(), 1);
  EXPECT_LE(cache.TotalBytes(), 1024);

  // A size of 0 keeps nothing.
  settings.size_kilobytes = 0;
  cache.SetSettings(settings);
  cache.CheckSize();
  EXPECT_EQ(cache.GetCount(), 0);
  EXPECT_EQ(cache.TotalBytes(), 0);
  UrlHandle d = Loaded(service_, "http://example.com/d", "d");
  // With a limit of 0 Store declines and the URL keeps its data in memory.
  EXPECT_EQ(cache.Store(d, NOW), CACHE_ERR_NOT_CACHED);
  // A caller that needs the file still gets one.
  EXPECT_EQ(d.MoveToDiskCache(&cache, NOW), 0);
  EXPECT_EQ(Data(d), "d");
}

// Three switches choose by content and https is a further condition on top. The refusing rows show
// which switch rules: CSS falls under docs and GIF under figures although other is on, and unknown
// content falls under other.
TEST_F(DiskCacheTest, TheSettingsChooseWhatIsKept) {
  const struct {
    bool docs, figures, other, https;
    int type, code;
    bool kept;
  } cases[] = {
      {true, true, true, false, URL_TYPE_HTTP, CONTENT_HTML, true},
      {true, true, true, false, URL_TYPE_HTTPS, CONTENT_HTML, false},
      {true, true, true, true, URL_TYPE_HTTPS, CONTENT_HTML, true},
      {false, true, true, false, URL_TYPE_HTTP, CONTENT_CSS, false},
      {false, true, true, false, URL_TYPE_HTTP, CONTENT_PNG, true},
      {true, false, true, false, URL_TYPE_HTTP, CONTENT_GIF, false},
      {true, false, true, false, URL_TYPE_HTTP, CONTENT_TEXT, true},
      {true, true, false, false, URL_TYPE_HTTP, CONTENT_UNKNOWN, false},
      {true, true, false, false, URL_TYPE_HTTP, CONTENT_JPEG, true},
  };
  for (const auto& c : cases) {
    DiskCache cache;
    DiskCache::Settings settings;
    settings.docs = c.docs;
    settings.figures = c.figures;
    settings.other = c.other;
    settings.https = c.https;
    cache.SetSettings(settings);
    EXPECT_EQ(cache.MayStore(c.type, c.code), c.kept) << c.type << " " << c.code;
  }
}

TEST_F(DiskCacheTest, ADamagedIndexKeepsWhatCameBeforeTheDamage) {
  DiskCache cache;
  ASSERT_EQ(cache.Store(Loaded(service_, "http://example.com/1", "one"), NOW), 0);
  ASSERT_EQ(cache.Store(Loaded(service_, "http://example.com/2", "two"), NOW), 0);
  const std::string file = Saved(cache);
  // Looks from the end for a byte 1 followed by two zero bytes, the place the huge record is built
  // around. The zeros need their explicit length of 2, because a plain literal would end at the
  // first one.
  const size_t last = file.rfind('\x01' + std::string("\x00\x00", 2));
  ASSERT_NE(last, std::string::npos);

  const struct {
    const char* what;
    std::string bytes;
    int kept;
  } cases[] = {
      {"cut short", file.substr(0, file.size() - 5), 1},
      {"a 100 KB record", url_testing::WithHugeRecordAfterFirst(file, last), 1},
      {"garbage", url_testing::GarbageRecordFile(), 0},
      {"empty", std::string(), 0},
  };
  for (const auto& c : cases) {
    DiskCache loaded;
    const uint32_t mark = Mark();
    // The status reports the damage even when entries were kept, so a caller must not take
    // STATUS_BAD_FORMAT to mean an empty cache.
    EXPECT_EQ(Load(loaded, c.bytes), STATUS_BAD_FORMAT) << c.what;
    EXPECT_EQ(loaded.GetCount(), c.kept) << c.what;
    EXPECT_GE(Messages(mark), c.bytes.empty() ? 0 : 1) << c.what;
  }
  // An entry whose body is gone is no entry.
  std::filesystem::remove(Host(CACHE_FOLDER + std::u16string(cache.Find("http://example.com/1")->file.CStr())));
  PutFile(CACHE_FOLDER + u"dcache4.url", file);
  DiskCache loaded;
  // A missing body is not damage to the index: the entry is dropped and the status stays
  // STATUS_OK.
  EXPECT_EQ(loaded.LoadIndex(), STATUS_OK);
  EXPECT_EQ(loaded.GetCount(), 1);
  EXPECT_NE(loaded.Find("http://example.com/2"), nullptr);
}

// Index records written field by field: each text a child of the entry.
struct IndexRecord {
  std::string url = "http://example.com/r";
  std::string file = "nbr00001c";
  std::vector<std::pair<uint32_t, std::string>> texts;
  bool has_size = true;
};

// Builds an index by hand so that it can hold records that break the rules. Inside an entry the
// tags are 0x01 for the URL, 0x02 for the body name, 0x03 to 0x07 for MIME type, charset, last
// modified, ETag and date, and 0x08 for the size.
std::string WriteIndex(const std::vector<IndexRecord>& records) {
  MemoryRecordFileIo io;
  RecordFile file;
  EXPECT_EQ(file.OpenForWriting(&io, DiskCache::FILE_APP_VERSION, 1, 4), STATUS_OK);
  for (const IndexRecord& r : records) {
    // The outer 0x01 marks an entry. The 0x01 written inside it is the URL, and the two do not
    // clash because they stand at different levels.
    FileRecord record(0x01, file);
    if (!r.url.empty()) {
      EXPECT_EQ(record.WriteStringRecord(0x01, r.url.data(), static_cast<int>(r.url.size())), STATUS_OK);
    }
    EXPECT_EQ(record.WriteStringRecord(0x02, r.file.data(), static_cast<int>(r.file.size())), STATUS_OK);
    for (const auto& [tag, text] : r.texts) {
      EXPECT_EQ(record.WriteStringRecord(tag, text.data(), static_cast<int>(text.size())), STATUS_OK);
    }
    if (r.has_size) {
      EXPECT_EQ(record.WriteInt64Record(0x08, 3), STATUS_OK);
    }
    // The entry goes into the file only after its fields are complete, and the file is closed
    // before its bytes are taken.
    EXPECT_EQ(record.WriteInto(file), STATUS_OK);
  }
  EXPECT_EQ(file.Close(), STATUS_OK);
  return std::string(reinterpret_cast<const char*>(io.Written().Data()), io.Written().Length());
}

TEST_F(DiskCacheTest, IndexRecordsBreakingTheRulesAreSkippedAndTheTextsOfTheRestStandApart) {
  IndexRecord full;
  full.url = "http://example.com/full";
  full.texts = {{0x03, "text/html"}, {0x04, "utf-8"}, {0x05, "Tue, 01 Jan 2026"}, {0x06, "\"e1\""}, {0x07, "Wed"}};
  IndexRecord bare;
  bare.url = "http://example.com/bare";
  bare.file = "nbr00002c";
  // An ETag written with length 0 must read back just like the texts this record does not have at
  // all.
  bare.texts = {{0x06, ""}};
  const struct {
    const char* what;
    // Each record breaks one rule and is otherwise well formed. The explicit lengths 22 and 2 keep
    // the NUL inside the strings. The name nbr000007c has ten characters instead of nine, while
    // ../x0001c has the right length but would lead out of the cache folder.
    IndexRecord record;
  } broken[] = {
      {"NUL in the URL", {std::string("http://example.com/a\0b", 22), "nbr00003c", {}, true}},
      {"NUL in a text", {"http://example.com/n", "nbr00004c", {{0x06, std::string("e\0", 2)}}, true}},
      {"no URL", {"", "nbr00005c", {}, true}},
      {"no size", {"http://example.com/s", "nbr00006c", {}, false}},
      {"a long body name", {"http://example.com/l", "nbr000007c", {}, true}},
      {"a body name of another form", {"http://example.com/f", "../x0001c", {}, true}},
  };
  // The good records stand first and last, so skipping a broken one must neither undo what came
  // before nor end the reading.
  std::vector<IndexRecord> records = {full};
  for (const auto& b : broken) records.push_back(b.record);
  records.push_back(bare);

  DiskCache cache;
  const uint32_t mark = Mark();
  EXPECT_EQ(Load(cache, WriteIndex(records)), STATUS_BAD_FORMAT);
  // One message is expected for each skipped record, so a single summary message would not do.
  EXPECT_EQ(Messages(mark), static_cast<int>(std::size(broken)));
  ASSERT_EQ(cache.GetCount(), 2);
  // Saved and read again, the texts keep their lengths and ends.
  DiskCache again;
  // Loading succeeds now because the skipped records were not saved again.
  ASSERT_EQ(Load(again, Saved(cache)), STATUS_OK);
  // Both caches get the same checks, so a text lost or lengthened by saving shows up in the second
  // one.
  for (const DiskCache* c : {&cache, &again}) {
    const DiskCacheEntry* e = c->Find("http://example.com/full");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(std::string(e->url.CStr()), "http://example.com/full");
    EXPECT_EQ(std::string(e->mime_type.CStr()), "text/html");
    EXPECT_EQ(std::string(e->charset.CStr()), "utf-8");
    EXPECT_EQ(e->last_modified.View(), "Tue, 01 Jan 2026");
    EXPECT_EQ(e->etag.View(), "\"e1\"");
    EXPECT_EQ(e->date.Length(), 3);
    EXPECT_EQ(std::u16string(e->file.CStr()), u"nbr00001c");
    const DiskCacheEntry* b = c->Find("http://example.com/bare");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(std::u16string(b->file.CStr()), u"nbr00002c");
    for (const DiskCacheText* t : {&b->mime_type, &b->charset, &b->last_modified, &b->etag, &b->date}) {
      EXPECT_TRUE(t->IsEmpty());
      // A text that is not there still gives an empty string and not null, so callers can use CStr
      // without a test.
      EXPECT_STREQ(t->CStr(), "");
    }
  }
}

TEST_F(DiskCacheTest, ADamagedIndexFileFallsBackToOldAndOtherFilesStay) {
  PutFile(CACHE_FOLDER + u"notes.txt", "mine");
  DiskCache cache;
  ASSERT_EQ(cache.Store(Loaded(service_, "http://example.com/1", "one"), NOW), 0);
  ASSERT_EQ(cache.SaveIndex(), STATUS_OK);
  ASSERT_EQ(cache.Store(Loaded(service_, "http://example.com/2", "two"), NOW), 0);
  ASSERT_EQ(cache.SaveIndex(), STATUS_OK);  // the first index is now ".old"
  // Contents gives "<missing>" for a file that does not exist, so this checks that the second save
  // kept the first index.
  EXPECT_NE(Contents(CACHE_FOLDER + u"dcache4.url.old"), "<missing>");

  PutFile(CACHE_FOLDER + u"dcache4.url", url_testing::GarbageRecordFile());
  DiskCache damaged;
  // The old index knows page 1 but not page 2, which was stored after it was written. The bad
  // status is still returned although the fallback supplied entries.
  EXPECT_EQ(damaged.LoadIndex(), STATUS_BAD_FORMAT);
  EXPECT_NE(damaged.Find("http://example.com/1"), nullptr);
  EXPECT_EQ(damaged.Find("http://example.com/2"), nullptr);

  // Clearing leaves no index, ".old" or body, and nothing the cache did not make.
  ASSERT_EQ(cache.Clear(), STATUS_OK);
  EXPECT_EQ(cache.GetCount(), 0);
  EXPECT_EQ(Listing(CACHE_FOLDER), "notes.txt");
}

TEST_F(DiskCacheTest, EmptyOnExitClearsInsteadOfSaving) {
  DiskCache cache;
  DiskCache::Settings settings;
  settings.empty_on_exit = true;
  cache.SetSettings(settings);
  ASSERT_EQ(cache.Store(Loaded(service_, "http://example.com/1", "one"), NOW), 0);
  // With empty_on_exit set, saving is the step that clears: it succeeds, writes no index and
  // deletes the stored body.
  ASSERT_EQ(cache.SaveIndex(), STATUS_OK);
  EXPECT_EQ(Listing(CACHE_FOLDER), "");
}

TEST_F(DiskCacheTest, MovingNeedsFinishedData) {
  DiskCache cache;
  // A handle without a URL and a URL that was never loaded give the same error, so the caller need
  // not tell them apart.
  EXPECT_EQ(UrlHandle().MoveToDiskCache(&cache, NOW), CACHE_ERR_NO_DATA);
  UrlHandle unloaded = Url(service_, "http://example.com/none");
  EXPECT_EQ(unloaded.MoveToDiskCache(&cache, NOW), CACHE_ERR_NO_DATA);
  UrlHandle page = Loaded(service_, "http://example.com/p", "abc");
  ASSERT_EQ(page.MoveToDiskCache(&cache, NOW), 0);
  // Once in its file, moving again makes no second body.
  ASSERT_EQ(page.MoveToDiskCache(&cache, NOW), 0);
  EXPECT_EQ(cache.GetCount(), 1);
  EXPECT_TRUE(BodyExists(cache.Find("http://example.com/p")));
}

}  // namespace

namespace {

TEST_F(DiskCacheTest, ABodyStillOpenAtSaveIsDeletedAtTheNextLoad) {
  DiskCache cache;
  UrlHandle page = Loaded(service_, "http://example.com/p", "abc");
  ASSERT_EQ(cache.Store(page, NOW), 0);
  const std::u16string body = cache.Find("http://example.com/p")->file.CStr();
  // The page still reads its body, so Remove can take only the entry away and the file becomes
  // doomed.
  cache.Remove("http://example.com/p");
  ASSERT_EQ(cache.DoomedCount(), 1);
  // The save comes before the page lets go, so the index has to carry the name of the doomed body
  // for the next run.
  ASSERT_EQ(cache.SaveIndex(), STATUS_OK);
  page.EnsureResource()->Content()->Empty();

  DiskCache next;
  // Loading deletes the listed body and leaves nothing doomed, since nobody in the new run reads
  // it.
  ASSERT_EQ(next.LoadIndex(), STATUS_OK);
  EXPECT_EQ(next.DoomedCount(), 0);
  EXPECT_FALSE(std::filesystem::exists(Host(CACHE_FOLDER + body)));
}

// A GET form with a password control puts the password into the query: its
// name must reach no file of the cache folder, while the same form without
// a password is kept as before.
TEST_F(DiskCacheTest, AnAnswerToARequestThatCarriedAPasswordNeverReachesTheIndex) {
  const char* with_password = "http://example.com/login?user=ann&pass=s3cr3t";
  const char* without_password = "http://example.com/find?q=plain";
  {
    DiskCache cache;
    UrlHandle login = Loaded(service_, with_password, "welcome ann");
    // The mark must be set before Store, which decides by it. Here the attribute is the reason for
    // the refusal, as the settings are the defaults that keep the other page.
    ASSERT_EQ(login.SetIntAttribute(URL_INT_SENT_PASSWORD, 1), STATUS_OK);
    EXPECT_EQ(cache.Store(login, NOW), CACHE_ERR_NOT_CACHED);
    EXPECT_EQ(cache.Find(with_password), nullptr);
    EXPECT_EQ(Data(login), "welcome ann");  // still in memory
    ASSERT_EQ(cache.Store(Loaded(service_, without_password, "found"), NOW), 0);
    ASSERT_EQ(cache.SaveIndex(), STATUS_OK);
    ASSERT_EQ(cache.GetCount(), 1);
    EXPECT_NE(cache.Find(without_password), nullptr);
  }
  const std::string index = Contents(CACHE_FOLDER + u"dcache4.url");
  EXPECT_EQ(index.find("s3cr3t"), std::string::npos);
  EXPECT_NE(index.find("q=plain"), std::string::npos);
  // Searching the index for the address is not enough: a body file could hold the answer without
  // naming it, so each file in the folder is searched for its text.
  for (const auto& file : std::filesystem::directory_iterator(Host(CACHE_FOLDER)))
    EXPECT_EQ(Contents(CACHE_FOLDER + file.path().filename().u16string()).find("welcome ann"),
              std::string::npos);
  DiskCache next;
  ASSERT_EQ(next.LoadIndex(), STATUS_OK);
  EXPECT_EQ(next.GetCount(), 1);
  EXPECT_NE(next.Find(without_password), nullptr);
}

// A caller that needs the data in a file gets one, but the entry lives only
// in this run: the saved index lists its body to delete, never its name.
TEST_F(DiskCacheTest, APasswordAnswerMovedToAFileIsForgottenWithTheRun) {
  const char* with_password = "http://example.com/login?pass=s3cr3t";
  std::u16string body;
  {
    DiskCache cache;
    UrlHandle login = Loaded(service_, with_password, "welcome ann");
    ASSERT_EQ(login.SetIntAttribute(URL_INT_SENT_PASSWORD, 1), STATUS_OK);
    ASSERT_EQ(login.MoveToDiskCache(&cache, NOW), 0);
    const DiskCacheEntry* entry = cache.Find(with_password);
    ASSERT_NE(entry, nullptr);
    // The flag is what keeps the entry out of the saved index, while Find still works during this
    // run.
    EXPECT_TRUE(entry->flags & DiskCacheEntry::THIS_RUN_ONLY);
    body = entry->file.CStr();
    EXPECT_EQ(Data(login), "welcome ann");
    // A run that stops without dropping them: the next load deletes the body.
    ASSERT_EQ(cache.SaveIndex(), STATUS_OK);
    EXPECT_EQ(Contents(CACHE_FOLDER + u"dcache4.url").find("s3cr3t"), std::string::npos);
    // The content is emptied only after the save and nothing checks the cache afterwards, so the
    // body is still on disk when this run ends.
    login.EnsureResource()->Content()->Empty();
  }
  ASSERT_TRUE(std::filesystem::exists(Host(CACHE_FOLDER + body)));
  DiskCache next;
  ASSERT_EQ(next.LoadIndex(), STATUS_OK);
  EXPECT_EQ(next.GetCount(), 0);
  EXPECT_FALSE(std::filesystem::exists(Host(CACHE_FOLDER + body)));

  // The run's own end drops the entry and its body at once.
  UrlHandle again = Loaded(service_, "http://example.com/login?pass=other", "hello");
  ASSERT_EQ(again.SetIntAttribute(URL_INT_SENT_PASSWORD, 1), STATUS_OK);
  ASSERT_EQ(again.MoveToDiskCache(&next, NOW), 0);
  // The content lets go first, so that DropThisRunEntries can delete the body at once and need not
  // leave it doomed.
  again.EnsureResource()->Content()->Empty();
  next.DropThisRunEntries();
  EXPECT_EQ(next.GetCount(), 0);
  ASSERT_EQ(next.SaveIndex(), STATUS_OK);
  // Two index files remain because this save renamed the one written by the first cache to ".old".
  EXPECT_EQ(Listing(CACHE_FOLDER), "dcache4.url dcache4.url.old");  // no body left
  EXPECT_EQ(Contents(CACHE_FOLDER + u"dcache4.url").find("pass="), std::string::npos);
}

}  // namespace

namespace {

// Keeps each URL's links the way the network layer's records would.
struct LinkDouble {
  struct Link {
    std::string value, target, parameters;
  };
  static inline std::map<const UrlRecord*, std::vector<Link>> links;
  // Passes on value and target but not the parameters, and stops at the first error the visitor
  // returns.
  static Status Each(const UrlHandle& url, DiskCacheLinkHooks::Visit visit, void* context) {
    for (const Link& link : links[url.Record()]) RETURN_IF_ERROR(visit(context, link.value, link.target));
    return STATUS_OK;
  }
  // Joins the parameters into one string such as "rel=next;", in the order they arrive, so that a
  // test can compare them at once.
  static Status Add(const UrlHandle& url, std::string_view value, std::string_view target,
                    const NameValueList& parameters) {
    std::string text;
    for (const NameValueItem* item = parameters.First(); item; item = parameters.Next(item)) {
      text += std::string(item->Name()) + "=" + std::string(item->Value()) + ";";
    }
    links[url.Record()].push_back({std::string(value), std::string(target), text});
    return STATUS_OK;
  }
};

// Adds the link hooks to the cache fixture. They are set after the base is up and put back to
// empty ones before it goes down, so other tests run without them.
class DiskCacheLinkTest : public DiskCacheTest {
 protected:
  void SetUp() override {
    DiskCacheTest::SetUp();
    LinkDouble::links.clear();
    DiskCacheLinkHooks hooks;
    hooks.each_link = &LinkDouble::Each;
    hooks.add_stored = &LinkDouble::Add;
    SetDiskCacheLinkHooks(hooks);
  }
  void TearDown() override {
    SetDiskCacheLinkHooks(DiskCacheLinkHooks());
    LinkDouble::links.clear();
    DiskCacheTest::TearDown();
  }
};

TEST_F(DiskCacheLinkTest, LinksComeBackWithTheirEntryAndGoWithASkippedOne) {
  DiskCache cache;
  UrlHandle styled = Loaded(service_, "http://example.com/a-styled", "s");
  UrlHandle plain = Loaded(service_, "http://example.com/b-plain", "p");
  // The three values cover a quoted parameter, one without a space after the semicolon, and one
  // with neither a closing bracket nor a target.
  LinkDouble::links[styled.Record()] = {
      {"<http://example.com/a.css>; rel=stylesheet; title=\"main\"", "http://example.com/a.css", ""},
      {"<next.html>;rel=next", "next.html", ""},
      {"<odd", "", ""},
  };
  ASSERT_EQ(cache.Store(styled, NOW), 0);
  ASSERT_EQ(cache.Store(plain, NOW), 0);
  const std::string saved = Saved(cache);

  // A new service makes new records, so links found under them can have come only from the loaded
  // index.
  UrlService next;
  ASSERT_EQ(next.Init(), STATUS_OK);
  DiskCache loaded;
  ASSERT_EQ(Load(loaded, saved), STATUS_OK);
  UrlHandle again = Url(next, "http://example.com/a-styled");
  bool restored = false;
  ASSERT_EQ(loaded.Restore(again, NOW, &restored), STATUS_OK);
  ASSERT_TRUE(restored);
  const auto& back = LinkDouble::links[again.Record()];
  ASSERT_EQ(back.size(), 3u);
  EXPECT_EQ(back[0].value, "<http://example.com/a.css>; rel=stylesheet; title=\"main\"");
  EXPECT_EQ(back[0].target, "http://example.com/a.css");
  // The parameters were not stored as such: they were empty in the setup and the double never
  // hands them over. They are parsed again from the value, which also takes the quotes off the
  // title.
  EXPECT_EQ(back[0].parameters, "rel=stylesheet;title=main;");
  EXPECT_EQ(back[1].parameters, "rel=next;");
  // A value that cannot be parsed still comes back, with an empty target and no parameters.
  EXPECT_EQ(back[2].target, "");
  EXPECT_EQ(back[2].parameters, "");
  UrlHandle plain_again = Url(next, "http://example.com/b-plain");
  ASSERT_EQ(loaded.Restore(plain_again, NOW, &restored), STATUS_OK);
  // The entry after the styled one must not inherit its links.
  EXPECT_TRUE(LinkDouble::links[plain_again.Record()].empty());

  // An entry whose body name breaks the rules is skipped, and its links
  // with it; the entry after them stands.
  std::string broken = saved;
  // The search starts at the styled URL, so the first "nbr" after it is that entry's body name.
  const size_t name = broken.find("nbr", broken.find("a-styled"));
  ASSERT_NE(name, std::string::npos);
  // Replacing one letter keeps the lengths intact, so the name is the one thing wrong and the
  // records after it can still be read.
  broken[name] = 'x';
  DiskCache damaged;
  EXPECT_EQ(Load(damaged, broken), STATUS_BAD_FORMAT);
  EXPECT_EQ(damaged.GetCount(), 1);
  // Saving again shows whether the links of the skipped entry were attached to the one that
  // stands.
  EXPECT_EQ(Saved(damaged).find("stylesheet"), std::string::npos);
}

}  // namespace
