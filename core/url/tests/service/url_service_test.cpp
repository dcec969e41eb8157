#include "core/url/service/url_service.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/console/console_module.h"
#include "core/base/console/message_console.h"
#include "core/base/testing/core_fixture.h"
#include "core/url/resource/content_codes.h"

namespace {

class RecordingLog : public UrlRefusalLog {
 public:
  void NameRefused(std::string_view name_start, size_t length) override {
    starts.emplace_back(name_start);
    lengths.push_back(length);
  }
  std::vector<std::string> starts;
  std::vector<size_t> lengths;
};

class UrlServiceTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(service_.Init(), STATUS_OK); }

  UrlHandle Url(const char* name, const UrlHandle* parent = nullptr, bool unique = false) {
    UrlHandle url;
    EXPECT_EQ(service_.MakeUrlNarrow(&url, parent, name, unique), STATUS_OK) << name;
    return url;
  }

  RecordingLog log_;
  UrlService service_{&log_};
};

TEST_F(UrlServiceTest, NamesBecomeSharedOrUniqueUrls) {
  UrlHandle page = Url("http://h/dir/page#a");
  UrlHandle wide;
  ASSERT_EQ(service_.MakeUrl(&wide, nullptr, u"HTTP://h:80/dir/page#b", false), STATUS_OK);
  EXPECT_EQ(wide.Record(), page.Record());
  EXPECT_STREQ(wide.GetAnchor(), "b");
  UrlHandle relative = Url("other?x", &page);
  ByteString name;
  ASSERT_EQ(relative.BuildName(0, true, &name), STATUS_OK);
  EXPECT_STREQ(name.CStr(), "http://h/dir/other?x");
  EXPECT_NE(Url("javascript:run('#x')", nullptr, true).Record(), Url("javascript:run('#x')", nullptr, true).Record());
  EXPECT_EQ(Url("javascript:run('#x')").GetAnchor(), nullptr);

  // An empty parent is no parent; what does not parse is the empty URL.
  UrlHandle empty;
  EXPECT_EQ(Url("http://h/", &empty).Type(), URL_TYPE_HTTP);
  for (const char* bad : {"relative", "", "http://a b/", "http://h:99999/"}) {
    UrlHandle url = Url(bad);
    EXPECT_TRUE(url.IsEmpty()) << bad;
    EXPECT_EQ(url.Type(), URL_TYPE_NONE) << bad;
  }
  EXPECT_TRUE(log_.starts.empty());
}

TEST_F(UrlServiceTest, OverlongNamesAndHostsAreRefusedAndReported) {
  const std::string long_name = "http://h/" + std::string(URL_MAX_NAME_BYTES, 'a');
  UrlHandle url = Url("http://h/");
  EXPECT_EQ(service_.MakeUrlNarrow(&url, nullptr, long_name, false), STATUS_OUT_OF_RANGE);
  EXPECT_TRUE(url.IsEmpty());
  const std::string long_host = "http://" + std::string(256, 'h') + "/";
  EXPECT_EQ(service_.MakeUrlNarrow(&url, nullptr, long_host, false), STATUS_OUT_OF_RANGE);
  ASSERT_EQ(log_.lengths.size(), 2u);
  EXPECT_EQ(log_.lengths[0], long_name.size());
  EXPECT_LT(log_.starts[0].size(), 1000u);
  EXPECT_EQ(log_.starts[1].substr(0, 8), "http://h");
}

TEST_F(UrlServiceTest, InternalUrlsAreUniqueAndNeverAPageName) {
  UrlHandle first, second;
  ASSERT_EQ(service_.GetNewInternalUrl(&first), STATUS_OK);
  ASSERT_EQ(service_.GetNewInternalUrl(&second), STATUS_OK);
  EXPECT_NE(first.Record(), second.Record());
  EXPECT_EQ(first.Type(), URL_TYPE_INTERNAL);
  ByteString name;
  ASSERT_EQ(first.BuildName(0, false, &name), STATUS_OK);
  EXPECT_EQ(name.CStr()[std::string_view("nimbo:").size()], '/');
  // The same text typed in is another record.
  EXPECT_NE(Url(name.CStr()).Record(), first.Record());
}

TEST_F(UrlServiceTest, SchemesAndOpeningInPlace) {
  EXPECT_EQ(service_.SchemeTypeFromName(u"about"), URL_TYPE_INTERNAL);
  EXPECT_EQ(service_.SchemeTypeFromName("nope"), URL_TYPE_UNKNOWN);
  const UrlScheme* added = service_.FindScheme(u"wtai", true, 0);
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(Url("wtai://wp/mc;123").Type(), added->type);
  EXPECT_EQ(service_.SchemeByType(added->type), added);
  EXPECT_FALSE(UrlService::IsFetchableType(URL_TYPE_CID));
  const struct {
    const char* name;
    int opens;
  } cases[] = {{"mailto:a@b", 1}, {"javascript:x()", 0}, {"http://h/", 0}, {"relative", 0}};
  for (const auto& c : cases) EXPECT_EQ(UrlOpensInPlace(Url(c.name)), c.opens) << c.name;
}

class ConsoleUrlRefusalLogTest : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    ASSERT_TRUE(g_core.InstallModule(ConsoleModule::SLOT, &module_).IsOk());
    ASSERT_TRUE(InitCore().IsOk());
  }
  ConsoleModule module_;
};

TEST_F(ConsoleUrlRefusalLogTest, NamesTheRefusedUrlOnTheConsole) {
  ConsoleUrlRefusalLog log;
  UrlService service(&log);
  ASSERT_EQ(service.Init(), STATUS_OK);
  MessageConsole* console = GetCoreConsole();
  ASSERT_NE(console, nullptr);
  const uint32_t before = console->Newest();
  UrlHandle url;
  const std::string name = "http://h/" + std::string(URL_MAX_NAME_BYTES, 'x');
  EXPECT_EQ(service.MakeUrlNarrow(&url, nullptr, name, false), STATUS_OUT_OF_RANGE);
  ASSERT_NE(console->Newest(), before);
  const ConsoleEntry* entry = console->GetEntry(console->Newest());
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->source, CONSOLE_SOURCE_NETWORK);
  EXPECT_EQ(std::u16string(entry->url.CStr()).substr(0, 9), u"http://h/");
  EXPECT_NE(std::u16string(entry->message.CStr()).find(u"65545"), std::u16string::npos);
}

}  // namespace
