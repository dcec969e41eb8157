// ftp URLs loaded through the FTP loader from vsftpd and pure-ftpd: a
// folder's listing page holds the rows the folder has, and a URL naming a
// user without a password takes it from a stored FTP element only.
#include <gtest/gtest.h>
#include <utime.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "core/net/ftp/ftp_control_link.h"
#include "core/net/ftp/ftp_server_entry.h"
#include "core/net/loaders/ftp_loader.h"
#include "core/net/tests/http_loader_fixture.h"
#include "core/url/auth/auth_element.h"
#include "core/url/model/url_host.h"
#include "core/url/resource/cache_content.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_loader.h"
#include "core/url/service/net_errors.h"
#include "core/url/service/url_module.h"
#include "core/url/testing/url_data.h"
#include "core/url/testing/url_prefs_running.h"
#include "testing/ftp_peers.h"

namespace {

using namespace http_loader_testing;

FtpServerEntryList* g_ftp_servers = nullptr;

// The composition's FTP share: the loader, the module's server entries and
// their control links.
class FtpUrlLoadFixture : public HttpAuthLoaderFixture {
 protected:
  void SetUp() override {
    HttpAuthLoaderFixture::SetUp();
    if (HasFatalFailure()) return;
    g_ftp_servers = loaders_.FtpServers();
    SetFtpLinkMaker(&FtpControlLink::Make);
    SetFtpLoaderServerSource([]() { return g_ftp_servers; });
    SetUrlLoaderMaker(URL_TYPE_FTP, &UrlFtpLoader::Make);
  }
  void TearDown() override {
    SetUrlLoaderMaker(URL_TYPE_FTP, nullptr);
    SetFtpLoaderServerSource(nullptr);
    SetFtpLinkMaker(nullptr);
    HttpAuthLoaderFixture::TearDown();
    g_ftp_servers = nullptr;
  }
};

// A generated page (UTF-16 after its byte order mark) as UTF-8.
std::string PageText(const std::string& data) {
  std::string out;
  for (size_t i = 2; i + 1 < data.size(); i += 2) {
    const uint32_t c = static_cast<uint8_t>(data[i]) | (static_cast<uint8_t>(data[i + 1]) << 8);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::string Unescaped(std::string text) {
  for (const auto& [entity, c] :
       {std::pair{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&amp;", "&"}}) {
    for (size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1)) {
      text.replace(at, std::strlen(entity), c);
    }
  }
  return text;
}

struct Row {
  std::string name;
  std::string size;
  std::string time;
  bool operator==(const Row&) const = default;
};

void PrintTo(const Row& row, std::ostream* out) {
  *out << row.name << " | " << row.size << " | " << row.time;
}

// The listing page's rows: name, size and time as shown.
std::vector<Row> RowsOf(const std::string& page) {
  std::vector<Row> rows;
  const auto cell = [&](size_t* at, const char* open, const char* close) {
    const size_t from = page.find(open, *at);
    if (from == std::string::npos) return std::string();
    const size_t begin = from + std::strlen(open);
    const size_t stop = page.find(close, begin);
    *at = stop == std::string::npos ? page.size() : stop;
    return page.substr(begin, *at - begin);
  };
  for (size_t at = page.find("<tr><td><a href="); at != std::string::npos;
       at = page.find("<tr><td><a href=", at)) {
    Row row;
    row.name = Unescaped(cell(&at, "\">", "</a>"));
    row.size = cell(&at, "<td>", "</td>");
    row.time = cell(&at, "<td>", "</td>");
    rows.push_back(row);
  }
  return rows;
}

// The time as vsftpd writes it (UTC) and the page shows it.
std::string Shown(time_t seconds) {
  char text[32];
  std::tm parts{};
  gmtime_r(&seconds, &parts);
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &parts);
  return text;
}

class FtpListingPageTest : public FtpUrlLoadFixture {};

TEST_F(FtpListingPageTest, TheRowsAreTheFoldersEntriesWithTheirSizesAndTimes) {
  nimbo_testing::VsftpdPeer vsftpd;
  nimbo_testing::VsftpdPeer::Options options;
  options.files["pub/b & c.txt"] = "12345";
  options.files["pub/a<b.txt"] = "1";
  options.files["pub/with space.txt"] = std::string(70000, 's');
  options.files["pub/\xC3\xA9t\xC3\xA9.txt"] = "22";
  options.files["pub/old.txt"] = "ancient";
  options.files["pub/zeta/inner"] = "x";
  ASSERT_TRUE(vsftpd.Start(options)) << vsftpd.Error();
  // Two days ago has its time and no year in the listing, read by the
  // core's clock; a file of 2004 has its year and no time.
  clock_.SetWallMs(static_cast<double>(std::time(nullptr)) * 1000.0);
  const time_t recent = (std::time(nullptr) - 2 * 86400) / 60 * 60;
  const time_t old = 1078142400;  // 2004-03-01 12:00 UTC
  for (const auto& [path, content] : options.files) {
    const std::string file = vsftpd.Root() + "/" + path;
    const utimbuf times{recent, path == "pub/old.txt" ? old : recent};
    ASSERT_EQ(utime(file.c_str(), &times), 0) << file;
  }
  const utimbuf folder_times{recent, recent};
  ASSERT_EQ(utime((vsftpd.Root() + "/pub/zeta").c_str(), &folder_times), 0);

  const UrlHandle url = Load("ftp://127.0.0.1:" + std::to_string(vsftpd.Port()) + "/pub/");
  ASSERT_EQ(url.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_LOADED)
      << recorder_.LoadError();
  // Folders first, then the names without case.
  const std::vector<Row> expected = {
      {"zeta/", "", Shown(recent)},
      {"a<b.txt", "1", Shown(recent)},
      {"b & c.txt", "5", Shown(recent)},
      {"old.txt", "7", "2004-03-01 00:00"},
      {"with space.txt", "70000", Shown(recent)},
      {"\xC3\xA9t\xC3\xA9.txt", "2", Shown(recent)},
  };
  EXPECT_EQ(RowsOf(PageText(UrlData(url))), expected);
}

// Paths of several folders and ";type=d" on a folder named without its
// slash, over one login; then a file that is not there.
TEST_F(FtpListingPageTest, NestedPathsAndTypeDShareALoginAndAMissingFileIsNotFound) {
  nimbo_testing::VsftpdPeer vsftpd;
  nimbo_testing::VsftpdPeer::Options options;
  options.files["pub/deep/inner/x.txt"] = "nested file";
  options.files["pub/deep/y.txt"] = "yy";
  ASSERT_TRUE(vsftpd.Start(options)) << vsftpd.Error();
  const std::string base = "ftp://127.0.0.1:" + std::to_string(vsftpd.Port());
  const struct {
    std::string path;
    std::string data;            // a file's bytes, or
    std::vector<std::string> rows;  // a listing's names
    int error;
  } cases[] = {
      {"/pub/deep/inner/x.txt", "nested file", {}, 0},
      {"/pub/deep;type=d", "", {"inner/", "y.txt"}, 0},
      {"/pub/deep/inner/", "", {"x.txt"}, 0},
      {"/pub/deep/y.txt", "yy", {}, 0},
      {"/pub/deep/nothing.txt", "", {}, FTPERR_NOT_FOUND},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    recorder_.Clear();
    const UrlHandle url = Load(base + c.path);
    if (c.error != 0) {
      EXPECT_EQ(url.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_FAILED);
      EXPECT_EQ(recorder_.LoadError(), c.error);
      continue;
    }
    ASSERT_EQ(url.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_LOADED)
        << recorder_.LoadError();
    if (c.rows.empty()) {
      EXPECT_EQ(UrlData(url), c.data);
      continue;
    }
    std::vector<std::string> names;
    for (const Row& row : RowsOf(PageText(UrlData(url)))) names.push_back(row.name);
    EXPECT_EQ(names, c.rows);
  }
  EXPECT_EQ(vsftpd.Logins(1), 1u);
}

// With "No Connection Keepalive" a login ends with its request: the next
// URL logs in again.
class FtpNoKeepaliveTest : public FtpUrlLoadFixture {
 protected:
  Status StartModules() override {
    const CoreStartupInfo info = prefs_.Install();
    return RecoveryFrame::Run([&] { g_core.InitModules(info); });
  }
  void TearDown() override {
    FtpUrlLoadFixture::TearDown();
    prefs_.RemoveFolder();
  }
  UrlPrefsRunning prefs_;
};

TEST_F(FtpNoKeepaliveTest, EachUrlHasALoginOfItsOwn) {
  prefs_.SetInt("Performance", "No Connection Keepalive", 1);
  nimbo_testing::VsftpdPeer vsftpd;
  nimbo_testing::VsftpdPeer::Options options;
  options.files["a.txt"] = "first";
  options.files["b.txt"] = "second";
  ASSERT_TRUE(vsftpd.Start(options)) << vsftpd.Error();
  const std::string base = "ftp://127.0.0.1:" + std::to_string(vsftpd.Port()) + "/";
  for (const auto& [name, content] : options.files) {
    const UrlHandle url = Load(base + name);
    ASSERT_EQ(url.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_LOADED)
        << recorder_.LoadError();
    EXPECT_EQ(UrlData(url), content);
  }
  EXPECT_EQ(vsftpd.Logins(2), 2u);
  const std::vector<std::string> log = vsftpd.ProtocolLog();
  EXPECT_GE(std::count_if(
                log.begin(), log.end(),
                [](const std::string& line) { return line.find("\"QUIT\"") != std::string::npos; }),
            1);
}

class FtpUrlCredentialsTest : public FtpUrlLoadFixture {};

TEST_F(FtpUrlCredentialsTest, AUrlsPasswordIsDecodedOnceBeforeItIsSent) {
  nimbo_testing::PureFtpdPeer pure;
  nimbo_testing::PureFtpdPeer::Options options;
  options.password = "pAss";
  options.files["f.txt"] = "decoded";
  ASSERT_TRUE(pure.Start(options)) << pure.Error();
  const UrlHandle url =
      Load("ftp://" + options.user + ":p%41ss@127.0.0.1:" + std::to_string(pure.Port()) + "/f.txt");
  ASSERT_EQ(url.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_LOADED)
      << recorder_.LoadError();
  EXPECT_EQ(UrlData(url), "decoded");
  EXPECT_TRUE(questions_.asked.empty());
}

// pure-ftpd greets in several lines: the listing page shows them above its
// rows.
TEST_F(FtpUrlCredentialsTest, PureFtpdsGreetingStandsAboveItsListing) {
  nimbo_testing::PureFtpdPeer pure;
  nimbo_testing::PureFtpdPeer::Options options;
  options.files["docs/a.txt"] = "a";
  ASSERT_TRUE(pure.Start(options)) << pure.Error();
  const UrlHandle url = Load("ftp://" + options.user + ":" + options.password + "@127.0.0.1:" +
                             std::to_string(pure.Port()) + "/docs/");
  ASSERT_EQ(url.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_LOADED)
      << recorder_.LoadError();
  const std::string page = PageText(UrlData(url));
  const size_t greeting = page.find("Welcome to Pure-FTPd");
  const size_t second = page.find("\nYou are user number 1 of");
  const size_t table = page.find("<table>");
  ASSERT_NE(greeting, std::string::npos) << page;
  ASSERT_NE(second, std::string::npos) << page;
  ASSERT_NE(table, std::string::npos) << page;
  EXPECT_LT(greeting, second);
  EXPECT_LT(second, table);
  // The lines lose their reply codes.
  EXPECT_EQ(page.find("220-"), std::string::npos) << page;
  const std::vector<Row> rows = RowsOf(page);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].name, "a.txt");
}

class FtpStoredCredentialsTest : public FtpUrlLoadFixture {
 protected:
  void SetUp() override {
    FtpUrlLoadFixture::SetUp();
    if (HasFatalFailure()) return;
    options_.files["docs/file.bin"] = std::string(3000, 'f');
    ASSERT_TRUE(pure_.Start(options_)) << pure_.Error();
    address_ =
        "ftp://" + options_.user + "@127.0.0.1:" + std::to_string(pure_.Port()) + "/docs/file.bin";
  }
  // Stores an element of the kind for the server's host and port.
  void Store(uint32_t flags) {
    UrlHost* host = UrlModule::Current()->Facade()->GetHostNarrow("127.0.0.1", true);
    ASSERT_NE(host, nullptr);
    auto element =
        MakeOwn<BasicAuthElement>(static_cast<uint32_t>(pure_.Port()), flags, URL_TYPE_FTP);
    ASSERT_NE(element, nullptr);
    ASSERT_EQ(element->SetCredentials("", options_.user, options_.password), STATUS_OK);
    ASSERT_EQ(host->RememberAuthElement(std::move(element), "/"), STATUS_OK);
  }

  nimbo_testing::PureFtpdPeer pure_;
  nimbo_testing::PureFtpdPeer::Options options_;
  std::string address_;
};

TEST_F(FtpStoredCredentialsTest, AStoredFtpElementGivesItsPassword) {
  Store(AUTH_FLAG_RAW);
  const UrlHandle url = Load(address_);
  ASSERT_EQ(url.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_LOADED)
      << recorder_.LoadError();
  EXPECT_EQ(UrlData(url), options_.files["docs/file.bin"]);
  EXPECT_TRUE(questions_.asked.empty());
}

TEST_F(FtpStoredCredentialsTest, AnElementOfAnotherKindIsNotUsedAndTheUserIsAsked) {
  Store(AUTH_FLAG_BASIC);
  UrlHandle url = Url(address_);
  int started = 0;
  ASSERT_EQ(url.StartLoad(&router_, UrlHandle(), &started), STATUS_OK);
  ASSERT_TRUE(PumpUntil([&] { return !questions_.asked.empty() || Ended(url); }));
  ASSERT_EQ(questions_.asked.size(), 1u) << recorder_.LoadError();
  EXPECT_EQ(url.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_LOADING);
  EXPECT_NE(recorder_.LoadError(), NETERR_NO_MEMORY);
  Answer(options_.user.c_str(), options_.password.c_str());
  // pure-ftpd holds the refused login back for seconds before the retry.
  ASSERT_TRUE(PumpUntil([&] { return Ended(url); }, 60000));
  ASSERT_EQ(url.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_LOADED)
      << recorder_.LoadError();
  EXPECT_EQ(UrlData(url), options_.files["docs/file.bin"]);
}

// A file past the memory limit goes to the cache folder as it arrives, the
// data link's reads (a byte short of what they are offered) included.
class FtpFileLoadTest : public FtpUrlLoadFixture {};

TEST_F(FtpFileLoadTest, AFilePastTheMemoryLimitLoadsWholeThroughTheCacheFolder) {
  ASSERT_NE(KeptDiskCache(), nullptr);
  std::string body(3 * 1024 * 1024 + 17, '\0');
  for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>((i * 31 + i / 4099) & 0xFF);
  nimbo_testing::VsftpdPeer vsftpd;
  nimbo_testing::VsftpdPeer::Options options;
  options.files["big.bin"] = body;
  ASSERT_TRUE(vsftpd.Start(options)) << vsftpd.Error();
  const UrlHandle url = Load("ftp://127.0.0.1:" + std::to_string(vsftpd.Port()) + "/big.bin");
  ASSERT_EQ(url.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_LOADED) << recorder_.LoadError();
  const auto* resource = static_cast<const UrlResource*>(url.Record()->Resource());
  ASSERT_NE(resource, nullptr);
  ASSERT_NE(resource->Content(), nullptr);
  EXPECT_TRUE(resource->Content()->IsSpilled());
  EXPECT_TRUE(UrlData(url) == body);
}

// A download stopped part way goes on from where it stopped (REST at the
// bytes held) while the file keeps its modification time, and the cached
// data is the file; a file changed since starts again from its first byte.
TEST_F(FtpFileLoadTest, AStoppedDownloadResumesWithRestUnlessTheFileChanged) {
  ASSERT_NE(KeptDiskCache(), nullptr);
  std::string body(8 * 1024 * 1024 + 5, '\0');
  for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>((i * 29 + i / 3001) & 0xFF);
  std::string changed = body;
  std::reverse(changed.begin(), changed.end());
  for (const bool change : {false, true}) {
    SCOPED_TRACE(change ? "changed" : "the same");
    nimbo_testing::VsftpdPeer vsftpd;
    nimbo_testing::VsftpdPeer::Options options;
    options.files["big.bin"] = body;
    // Slow enough that the load is stopped part way.
    options.directives = "anon_max_rate=4000000\n";
    ASSERT_TRUE(vsftpd.Start(options)) << vsftpd.Error();
    const std::string path = vsftpd.Root() + "/big.bin";
    const utimbuf first_time{1700000000, 1700000000};
    ASSERT_EQ(utime(path.c_str(), &first_time), 0);
    recorder_.Clear();
    const UrlHandle url = Url("ftp://127.0.0.1:" + std::to_string(vsftpd.Port()) + "/big.bin");
    int started = 0;
    ASSERT_EQ(url.StartLoad(&router_, UrlHandle(), &started), STATUS_OK);
    ASSERT_TRUE(
        PumpUntil([&] { return Ended(url) || url.GetContentLoaded() >= 3 * 1024 * 1024; }, 60000));
    ASSERT_FALSE(Ended(url));
    url.AbortLoad(nullptr);
    const uint64_t held = url.GetContentLoaded();
    ASSERT_GE(held, 3u * 1024 * 1024);
    ASSERT_LT(held, body.size());
    if (change) {
      std::ofstream(path, std::ios::binary | std::ios::trunc) << changed;
      const utimbuf later{1700003600, 1700003600};
      ASSERT_EQ(utime(path.c_str(), &later), 0);
    }
    recorder_.Clear();
    ASSERT_EQ(url.ResumeLoad(&router_, UrlHandle(), &started), STATUS_OK);
    ASSERT_TRUE(PumpUntil([&] { return Ended(url); }, 60000));
    ASSERT_EQ(url.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_LOADED)
        << recorder_.LoadError();
    EXPECT_TRUE(UrlData(url) == (change ? changed : body));
    const std::vector<std::string> log = vsftpd.ProtocolLog();
    const std::string rest = "\"REST " + std::to_string(held) + "\"";
    const bool restarted = std::any_of(log.begin(), log.end(), [&](const std::string& line) {
      return line.find(rest) != std::string::npos;
    });
    EXPECT_EQ(restarted, !change);
  }
}

// A file the server refuses after its data connection opened leaves the
// login free: missing files, more of them than the server's links, each
// fail as not found, and the next file loads over the same login.
TEST_F(FtpListingPageTest, MissingFilesLeaveTheLoginFreeForTheNextUrl) {
  nimbo_testing::VsftpdPeer vsftpd;
  nimbo_testing::VsftpdPeer::Options options;
  options.files["y.txt"] = "yy";
  ASSERT_TRUE(vsftpd.Start(options)) << vsftpd.Error();
  const std::string base = "ftp://127.0.0.1:" + std::to_string(vsftpd.Port());
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    recorder_.Clear();
    const UrlHandle url = Load(base + "/no" + std::to_string(i) + ".txt");
    EXPECT_EQ(url.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_FAILED);
    EXPECT_EQ(recorder_.LoadError(), FTPERR_NOT_FOUND);
  }
  const UrlHandle url = Load(base + "/y.txt");
  ASSERT_EQ(url.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_LOADED)
      << recorder_.LoadError();
  EXPECT_EQ(UrlData(url), "yy");
  EXPECT_EQ(vsftpd.Logins(1), 1u);
}

}  // namespace
