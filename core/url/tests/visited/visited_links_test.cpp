#include "core/url/visited/visited_links.h"

#include <gtest/gtest.h>

#include <string>

#include "core/base/console/console_module.h"
#include "core/base/console/message_console.h"
#include "core/base/records/record_file.h"
#include "core/url/testing/damaged_record_files.h"
#include "core/base/testing/core_fixture.h"
#include "core/prefs/pref_group.h"
#include "core/prefs/pref_tables.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_handle.h"
#include "core/url/resource/url_record.h"
#include "core/url/model/url_scheme_table.h"

namespace {

constexpr int64_t NOW = 1800000000;
constexpr int64_t DAY = 24 * 3600;

class VisitedLinksTest : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    ASSERT_EQ(g_core.InstallModule(ConsoleModule::SLOT, &console_module_), STATUS_OK);
    ASSERT_TRUE(InitCore().IsOk());
    ASSERT_EQ(table_.Create(), STATUS_OK);
  }
  UrlHandle Make(UrlTable& table, const char* name) {
    UrlParts parts;
    EXPECT_EQ(ParseUrlName(schemes_, name, nullptr, &parts), STATUS_OK) << name;
    UrlHandle url;
    EXPECT_EQ(UrlHandle::Make(&table, parts, false, &url), STATUS_OK) << name;
    return url;
  }
  std::string Saved(const VisitedLinks& links, int64_t now, int64_t max_age) {
    MemoryRecordFileIo io;
    EXPECT_EQ(links.Save(&io, now, max_age), STATUS_OK);
    return std::string(reinterpret_cast<const char*>(io.Written().Data()), io.Written().Length());
  }
  Status Load(VisitedLinks& links, const std::string& bytes, int64_t now, int64_t max_age) {
    MemoryRecordFileIo io(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    return links.Load(&io, now, max_age);
  }
  int Messages(uint32_t mark) { return static_cast<int>(GetCoreConsole()->Newest() - mark); }
  uint32_t Mark() { return GetCoreConsole()->Newest(); }

  ConsoleModule console_module_;
  UrlSchemeTable schemes_;
  UrlTable table_;
};

TEST_F(VisitedLinksTest, AVisitSurvivesARestart) {
  VisitedLinks before;
  UrlHandle page = Make(table_, "http://user:secret@www.example.com/a/page.html#part");
  ASSERT_EQ(page.MarkVisited(&before, NOW), STATUS_OK);
  EXPECT_EQ(page.GetIntAttribute(URL_INT_VISITED), 1);
  const std::string file = Saved(before, NOW, VisitExpirySeconds(10, 10));
  EXPECT_EQ(file.find("secret"), std::string::npos);

  // A new table stands for the next run.
  UrlTable next;
  ASSERT_EQ(next.Create(), STATUS_OK);
  VisitedLinks after;
  ASSERT_EQ(Load(after, file, NOW + DAY, VisitExpirySeconds(10, 10)), STATUS_OK);
  EXPECT_EQ(after.VisitedAt("http://www.example.com/a/page.html", "part"), NOW);
  EXPECT_EQ(after.VisitedAt("http://www.example.com/a/page.html", ""), NOW);
  EXPECT_EQ(after.VisitedAt("http://www.example.com/a/page.html", "other"), 0);

  UrlHandle again = Make(next, "http://www.example.com/a/page.html");
  UrlHandle never = Make(next, "http://www.example.com/a/other.html");
  EXPECT_EQ(again.GetIntAttribute(URL_INT_VISITED), 0);
  ASSERT_EQ(after.ApplyTo(&again), STATUS_OK);
  ASSERT_EQ(after.ApplyTo(&never), STATUS_OK);
  EXPECT_EQ(again.GetIntAttribute(URL_INT_VISITED), 1);
  EXPECT_EQ(never.GetIntAttribute(URL_INT_VISITED), 0);
  // The visit's time too, before and after the restart.
  EXPECT_EQ(page.GetOtherAttribute(URL_PTR_VISITED_TIME), static_cast<uintptr_t>(NOW));
  EXPECT_EQ(again.GetOtherAttribute(URL_PTR_VISITED_TIME), static_cast<uintptr_t>(NOW));
  EXPECT_EQ(never.GetOtherAttribute(URL_PTR_VISITED_TIME), 0u);
}

// "Link" "Expiry" and "Expiry (Hours)" as the network group answers them.
class LinkExpiryDouble final : public PrefGroup {
 public:
  LinkExpiryDouble(int32_t days, int32_t hours) : PrefGroup(PREF_GROUP_NETWORK, NETWORK_PREF_TABLE), days_(days), hours_(hours) {}
  int32_t GetInt(int32_t index, const uni_char*, bool*) const override {
    return index == PREF_LINK_EXPIRY_DAYS ? days_ : index == PREF_LINK_EXPIRY_HOURS ? hours_ : 0;
  }

 private:
  int32_t days_, hours_;
};

TEST(VisitExpiryTest, TheLinkSectionSetsTheAge) {
  EXPECT_EQ(VisitExpirySeconds(nullptr), (10 * 24 + 10) * 3600);
  const PrefGroup defaults(PREF_GROUP_NETWORK, NETWORK_PREF_TABLE);
  EXPECT_EQ(VisitExpirySeconds(&defaults), (10 * 24 + 10) * 3600);
  const struct {
    int32_t days, hours;
    int64_t seconds;
  } cases[] = {{1, 0, DAY}, {0, 5, 5 * 3600}, {2, 3, 2 * DAY + 3 * 3600}, {-1, 4, 4 * 3600}, {0, 0, 0}};
  for (const auto& c : cases) {
    const LinkExpiryDouble network(c.days, c.hours);
    EXPECT_EQ(VisitExpirySeconds(&network), c.seconds) << c.days << " " << c.hours;
  }
}

TEST_F(VisitedLinksTest, VisitsPastTheExpiryAreDropped) {
  struct Case {
    int32_t days, hours;
    int64_t age;
    bool kept;
  };
  const Case cases[] = {
      {10, 10, 10 * DAY + 10 * 3600 - 1, true},
      {10, 10, 10 * DAY + 10 * 3600, false},
      {0, 1, 3599, true},
      {0, 1, 3600, false},
      {1, 0, DAY + 1, false},
      {0, 0, 0, false},
      {-5, 2, 7199, true},
  };
  for (const Case& c : cases) {
    const int64_t max_age = VisitExpirySeconds(c.days, c.hours);
    VisitedLinks links;
    ASSERT_EQ(links.Mark("http://h/old", "", NOW - c.age), STATUS_OK);
    ASSERT_EQ(links.Mark("http://h/new", "", NOW), STATUS_OK);
    const std::string file = Saved(links, NOW, max_age);
    VisitedLinks loaded;
    ASSERT_EQ(Load(loaded, file, NOW, max_age), STATUS_OK);
    EXPECT_EQ(loaded.VisitedAt("http://h/old", "") != 0, c.kept) << c.days << "d " << c.hours << "h " << c.age;

    // Saved while current, expired by the time it is read.
    VisitedLinks wide;
    ASSERT_EQ(Load(wide, Saved(links, NOW, VisitExpirySeconds(100, 0)), NOW, max_age), STATUS_OK);
    EXPECT_EQ(wide.VisitedAt("http://h/old", "") != 0, c.kept);

    links.RemoveExpired(NOW, max_age);
    EXPECT_EQ(links.VisitedAt("http://h/old", "") != 0, c.kept);
    EXPECT_EQ(links.GetCount(), (c.kept ? 1 : 0) + (max_age > 0 ? 1 : 0));
  }
}

TEST_F(VisitedLinksTest, ALaterVisitReplacesTheEarlierOne) {
  VisitedLinks links;
  ASSERT_EQ(links.Mark("http://h/b", "", NOW - 50), STATUS_OK);
  ASSERT_EQ(links.Mark("http://h/a", "x", NOW - 40), STATUS_OK);
  ASSERT_EQ(links.Mark("http://h/b", "", NOW - 10), STATUS_OK);
  EXPECT_EQ(links.GetCount(), 2);
  EXPECT_EQ(links.VisitedAt("http://h/b", ""), NOW - 10);
  EXPECT_EQ(links.VisitedAt("http://h/a", "x"), NOW - 40);
  EXPECT_EQ(links.VisitedAt("http://h/a", ""), 0);
}

TEST_F(VisitedLinksTest, ADamagedFileKeepsWhatCameBeforeTheDamage) {
  const int64_t max_age = VisitExpirySeconds(10, 0);
  VisitedLinks one;
  ASSERT_EQ(one.Mark("http://h/first", "", NOW), STATUS_OK);
  const size_t first_end = Saved(one, NOW, max_age).size();
  VisitedLinks three;
  ASSERT_EQ(three.Mark("http://h/first", "", NOW), STATUS_OK);
  ASSERT_EQ(three.Mark("http://h/second", "s", NOW), STATUS_OK);
  ASSERT_EQ(three.Mark("http://h/third", "", NOW), STATUS_OK);
  const std::string file = Saved(three, NOW, max_age);

  // A record claiming 100 KB after the first one.
  const std::string huge = url_testing::WithHugeRecordAfterFirst(file, first_end);

  // A record with no time, then a good one: the bad one alone goes.
  std::string no_time = file.substr(0, RecordFile::HEADER_SIZE);
  no_time += std::string("\x01\x00\x00\x00\x0A\x01\x00\x00\x00\x05x://y", 15);
  no_time += file.substr(RecordFile::HEADER_SIZE);

  const std::string garbage = url_testing::GarbageRecordFile();

  struct Case {
    const char* what;
    std::string bytes;
    int count;
    bool damaged;
  };
  const Case cases[] = {
      {"whole", file, 3, false},
      {"cut in the second record", file.substr(0, first_end + 9), 1, true},
      {"a 100 KB record", huge, 1, true},
      {"a record without a time", no_time, 3, true},
      {"garbage", garbage, 0, true},
      {"empty", "", 0, true},
  };
  for (const Case& c : cases) {
    VisitedLinks links;
    const uint32_t mark = Mark();
    const Status status = Load(links, c.bytes, NOW, max_age);
    EXPECT_EQ(links.GetCount(), c.count) << c.what;
    EXPECT_EQ(status.IsError(), c.damaged) << c.what;
    EXPECT_EQ(Messages(mark) > 0, c.damaged) << c.what;
    if (c.count > 0) {
      EXPECT_EQ(links.VisitedAt("http://h/first", ""), NOW) << c.what;
    }
  }
}

}  // namespace
