// ftp URLs loaded through the real composition from vsftpd and pure-ftpd
// on 127.0.0.1: files byte-exact, folders as their listing page, missing
// files as failures, and logins that need credentials; bare host names
// found through the hosts table and loaded from nginx.
#include <gtest/gtest.h>
#include <wince/stand_in.h>
#include <wince/testing/device_fixture.h>
#include <wince/window.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/core_startup.h"
#include "app/tests/core_run_loop.h"
#include "core/base/messages/message_listener.h"
#include "core/base/messages/message_router.h"
#include "core/base/module/core.h"
#include "core/net/saved_page/collected_urls.h"
#include "core/net/saved_page/style_sheet_saver.h"
#include "core/prefs/pref_group.h"
#include "core/prefs/pref_module.h"
#include "core/url/auth/url_auth_queue.h"
#include "core/url/resource/content_codes.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_loader.h"
#include "core/url/resource/url_resource.h"
#include "core/url/service/net_errors.h"
#include "core/url/service/url_module.h"
#include "core/url/service/url_service.h"
#include "core/url/testing/url_data.h"
#include "platforms/winmob/port/win_network.h"
#include "testing/ftp_peers.h"
#include "testing/nginx_peer.h"

namespace {

using app_test::RunCoreUntil;
using app_test::RunCoreUntilIdle;

// Ends in a slash, so a file name can be appended to it directly.
constexpr const char* PROFILE = "Application Data/Nimbo 1.0/";

// Binary mode keeps line ends as they are on disk. A file that can't be opened gives an empty
// string, not an error, so a wrong path shows up later as a mismatch in the comparing test.
std::string HostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Builds repeatable binary content. The product alone would repeat every 256 bytes; the i / 251
// term shifts it by one more after each 251 bytes, so a lost or doubled block changes the data.
// Byte 0 is NUL, byte 47 is a carriage return and byte 174 a line feed, so a transfer that
// translates text or stops at NUL is caught as well.
std::string Pattern(size_t size) {
  std::string text(size, '\0');
  for (size_t i = 0; i < size; ++i) text[i] = static_cast<char>((i * 131 + i / 251) & 0xFF);
  return text;
}

// A generated page (UTF-16 after its byte order mark) as UTF-8.
std::string PageText(const std::string& data) {
  std::string out;
  // Starts behind the two bytes of the byte order mark and reads the low byte first. Data shorter
  // than one full unit after the mark gives an empty string, and an odd last byte is left out.
  for (size_t i = 2; i + 1 < data.size(); i += 2) {
    const uint32_t c = static_cast<uint8_t>(data[i]) | (static_cast<uint8_t>(data[i + 1]) << 8);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      // Two-byte form: U+00E9 gives 0xC0 | 3 = C3 and then 0x80 | 0x29 = A9, the bytes the listing
      // tests search for.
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

// Keeps the error codes in the order they arrive, so a test can compare the whole list and notice
// a second report as well as a wrong one.
class Errors : public MessageListener {
 public:
  void HandleMessage(MessageId id, MessageParam, MessageParam second) override {
    if (id == MSG_URL_LOAD_ERROR) codes.push_back(static_cast<int>(second));
  }
  std::vector<int> codes;
};

// Every report the loads give their windows, to prove no password shows.
class Reports : public UrlWindowHook {
 public:
  // Narrows each UTF-16 unit to one char, which keeps ASCII text such as the passwords searchable.
  // The line feed keeps the end of one report and the start of the next from forming a match
  // together.
  void ReportProgress(MessageRouter*, UrlRecord*, int, int32_t, std::u16string_view text) override {
    all += std::string(text.begin(), text.end()) + "\n";
  }
  std::string all;
};

// Answers each question with the credentials it was given.
class Answerer : public AuthQuestionListener {
 public:
  // Only records the question and returns; nothing is answered here. The load stays waiting until
  // the test passes the stored pointer to SupplyCredentials and then ResumeAuthentication.
  Status AskCredentials(AuthenticationRequest* request) override {
    asked.push_back(request);
    return STATUS_OK;
  }
  std::vector<AuthenticationRequest*> asked;
};

// Starts the core in the application's own order for each test and takes it down afterwards. The
// tests share one router: it is handed to each load and carries the load errors to errors_.
class NetLoadersCompositionTest : public wince::DeviceFixture {
 protected:
  void SetUp() override {
    wince::DeviceFixture::SetUp();
    // The language file and the charset tables are put on the device before any start-up step
    // runs, so that they are in place when the core is built.
    WriteHostFile(std::string(PROFILE) + "locale/english.lng", HostFile(NIMBO_SOURCE_DIR "/data/english.lng"));
    // The charset tables: saved sheets are written in their own charset.
    WriteHostFile(std::string(PROFILE) + "encoding.bin", HostFile(NIMBO_SOURCE_DIR "/data/encoding.bin"));
    // Each step asserts, so a failed one ends SetUp at once and the later steps don't run on a
    // half-built core. TearDown still runs then and has to cope with whatever was reached.
    ASSERT_EQ(CreateNetworkWindow(), STATUS_OK);
    ASSERT_EQ(Core::Create(), STATUS_OK);
    ASSERT_EQ(startup_.BuildFolders(), STATUS_OK);
    ASSERT_EQ(startup_.ChooseLanguage(), STATUS_OK);
    ASSERT_EQ(startup_.OpenPreferences(), STATUS_OK);
    ASSERT_EQ(startup_.InitCore(), STATUS_OK);
    ASSERT_EQ(router_.Subscribe(&errors_, MSG_URL_LOAD_ERROR, 0), STATUS_OK);
    SetUrlWindowHook(&reports_);
  }
  void TearDown() override {
    SetUrlWindowHook(nullptr);
    // An Answerer is a local of its test and is already destroyed when TearDown runs, so the queue
    // must let go of it before the modules are destroyed. Module and queue are both checked
    // because SetUp may have stopped before they existed.
    if (UrlModule* module = UrlModule::Current(); module && module->AuthQueue()) module->AuthQueue()->SetListener(nullptr);
    router_.UnsubscribeListener(&errors_);
    if (Core::Exists()) {
      // The modules go first, while the core object they belong to still exists; the core itself
      // is deleted after them.
      g_core.DestroyModules();
      Core::Delete();
    }
    wince::DeviceFixture::TearDown();
  }

  // Loads an address and returns once it is no longer loading, whether it succeeded or failed; the
  // caller checks the state. The checks are EXPECT because ASSERT can't be used in a function that
  // returns a value.
  UrlHandle Load(const std::string& address) {
    UrlHandle url;
    EXPECT_EQ(UrlModule::Current()->Facade()->GetUrlNarrow(&url, address.c_str()), STATUS_OK);
    int started = 0;
    EXPECT_EQ(url.StartLoad(&router_, UrlHandle(), &started), STATUS_OK);
    RunCoreUntil([&] { return url.GetIntAttribute(URL_INT_LOAD_STATE) != URL_LOAD_STATE_LOADING; });
    return url;
  }

  CoreStartup startup_;
  MessageRouter router_;
  Errors errors_;
  Reports reports_;
};

TEST_F(NetLoadersCompositionTest, VsftpdFilesArriveByteExactOverOneLogin) {
  nimbo_testing::VsftpdPeer vsftpd;
  nimbo_testing::VsftpdPeer::Options options;
  // The sizes and names cover separate risks: many blocks, mixed line ends that a text-mode
  // transfer would change, a single byte, no bytes at all, nested folders and a name that needs
  // escaping.
  const std::vector<std::pair<std::string, std::string>> files = {
      {"a.bin", Pattern(300000)}, {"dir/b.txt", "two\r\nlines\n"}, {"dir/sub/c.dat", Pattern(1)},
      {"empty.bin", ""},          {"with space.txt", "spaced"}};
  for (const auto& [path, content] : files) options.files[path] = content;
  ASSERT_TRUE(vsftpd.Start(options)) << vsftpd.Error();
  const std::string base = "ftp://127.0.0.1:" + std::to_string(vsftpd.Port()) + "/";
  for (const auto& [path, content] : files) {
    SCOPED_TRACE(path);
    // The peer gets the real name with its space, while the URL carries %20, so the loader has to
    // unescape the path before it asks for the file.
    const std::string escaped = path == "with space.txt" ? "with%20space.txt" : path;
    const UrlHandle url = Load(base + escaped);
    ASSERT_EQ(url.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_LOADED);
    const std::string got = UrlData(url);
    // EXPECT_TRUE with the sizes keeps hundreds of kilobytes of binary data out of a failure
    // message.
    EXPECT_TRUE(got == content) << got.size() << " bytes of " << content.size();
  }
  // Five files and one login: the control connection is kept and used again between the loads.
  EXPECT_EQ(1u, vsftpd.Logins(1));
  EXPECT_TRUE(errors_.codes.empty());
}

TEST_F(NetLoadersCompositionTest, AnAbortedDownloadLeavesTheServerForTheNextUrl) {
  nimbo_testing::VsftpdPeer vsftpd;
  nimbo_testing::VsftpdPeer::Options options;
  // 20 MB leaves plenty still to come when the first bytes are seen, so the abort lands in the
  // middle of a transfer.
  options.files["big.bin"] = Pattern(20 * 1024 * 1024);
  options.files["small.txt"] = "after";
  ASSERT_TRUE(vsftpd.Start(options)) << vsftpd.Error();
  const std::string base = "ftp://127.0.0.1:" + std::to_string(vsftpd.Port()) + "/";
  UrlHandle big;
  ASSERT_EQ(UrlModule::Current()->Facade()->GetUrlNarrow(&big, (base + "big.bin").c_str()), STATUS_OK);
  int started = 0;
  ASSERT_EQ(big.StartLoad(&router_, UrlHandle(), &started), STATUS_OK);
  RunCoreUntil([&] { return big.GetOtherAttribute(URL_PTR_LOADED_BYTES) > 0; });
  ASSERT_GT(big.GetOtherAttribute(URL_PTR_LOADED_BYTES), 0u);
  big.AbortLoad(&router_);
  // Lets the core finish the work the abort set off before the state is read and the next file is
  // asked for from the same server.
  RunCoreUntilIdle();
  EXPECT_NE(big.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_LOADING);
  const UrlHandle small = Load(base + "small.txt");
  ASSERT_EQ(small.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_LOADED) << ::testing::PrintToString(errors_.codes);
  EXPECT_EQ(UrlData(small), "after");
}

// A download stopped after 3 MB goes on from there with REST while the
// file keeps its time; the data then is the file. Once the file's time
// changed, what was held is dropped and the file comes from its start.
TEST_F(NetLoadersCompositionTest, AStoppedDownloadResumesWithRestUnlessTheFileChanged) {
  nimbo_testing::VsftpdPeer vsftpd;
  nimbo_testing::VsftpdPeer::Options options;
  const std::string file = Pattern(5 * 1024 * 1024);
  options.files["kept.bin"] = file;
  options.files["changed.bin"] = file;
  // Slow enough that a stop lands inside the file.
  options.directives = "anon_max_rate=4000000";
  ASSERT_TRUE(vsftpd.Start(options)) << vsftpd.Error();
  const std::string base = "ftp://127.0.0.1:" + std::to_string(vsftpd.Port()) + "/";
  // Restarts asked for, as the protocol log has them (REST 0 is the probe).
  const auto rests = [&] {
    std::vector<std::string> out;
    for (const std::string& line : vsftpd.ProtocolLog()) {
      const size_t at = line.find("\"REST ");
      if (at != std::string::npos && line.find("\"REST 0\"") == std::string::npos) {
        // at is the opening quote, so the text starts at at + 1 and its length is the closing
        // quote's position minus at minus 1. A log line holding "REST 3145728" in quotes gives
        // REST 3145728 without them.
        out.push_back(line.substr(at + 1, line.find('"', at + 1) - at - 1));
      }
    }
    return out;
  };
  // Starts the load and stops it once 3 MB are held; answers what is held.
  const auto stopped = [&](const std::string& name, UrlHandle* url) -> uintptr_t {
    EXPECT_EQ(UrlModule::Current()->Facade()->GetUrlNarrow(url, (base + name).c_str()), STATUS_OK);
    int started = 0;
    EXPECT_EQ(url->StartLoad(&router_, UrlHandle(), &started), STATUS_OK);
    // The second condition also ends the wait when the load finishes or fails early; the check
    // below then reports that, since nothing would be left to resume.
    RunCoreUntil([&] {
      return url->GetOtherAttribute(URL_PTR_LOADED_BYTES) >= 3u * 1024 * 1024 ||
             url->GetIntAttribute(URL_INT_LOAD_STATE) != URL_LOAD_STATE_LOADING;
    });
    EXPECT_EQ(url->GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_LOADING) << "the whole file came first";
    url->AbortLoad(&router_);
    RunCoreUntilIdle();
    // Read after the abort has settled, because more than 3 MB may have arrived by then. This
    // exact number is what the REST offset is compared with.
    return url->GetOtherAttribute(URL_PTR_LOADED_BYTES);
  };
  const auto resume = [&](const UrlHandle& url) {
    int started = 0;
    EXPECT_EQ(url.ResumeLoad(&router_, UrlHandle(), &started), STATUS_OK);
    RunCoreUntil([&] { return url.GetIntAttribute(URL_INT_LOAD_STATE) != URL_LOAD_STATE_LOADING; });
  };

  UrlHandle kept;
  const uintptr_t held = stopped("kept.bin", &kept);
  ASSERT_GE(held, 3u * 1024 * 1024);
  // The resume is only tested if something is held and something is missing: from 3145728 up to,
  // but not including, 5242880 bytes.
  ASSERT_LT(held, file.size());
  resume(kept);
  ASSERT_EQ(kept.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_LOADED) << ::testing::PrintToString(errors_.codes);
  EXPECT_TRUE(UrlData(kept) == file) << UrlData(kept).size() << " bytes of " << file.size();
  // Comparing the whole list proves that there was exactly one restart and that it began at the
  // first byte not yet held.
  EXPECT_EQ(rests(), std::vector<std::string>{"REST " + std::to_string(held)});
  // The size must be that of the whole file, not of the part fetched after the restart.
  EXPECT_EQ(kept.GetOtherAttribute(URL_PTR_CONTENT_SIZE), file.size());

  UrlHandle changed_url;
  ASSERT_GE(stopped("changed.bin", &changed_url), 3u * 1024 * 1024);
  std::string changed = file;
  // Flips the first byte, from 0x00 to 0xFF, and leaves the length alone. The change lies in the
  // part already held, so data resumed by mistake would differ from the file even though its size
  // is right.
  changed[0] = static_cast<char>(~changed[0]);
  {
    // The block closes the stream before touch runs; a later write on closing would set the file's
    // time back to now.
    std::ofstream out(vsftpd.Root() + "/changed.bin", std::ios::binary | std::ios::trunc);
    out << changed;
  }
  // MDTM has whole seconds: the new time is a day later.
  const std::string touch = "touch -d '+1 day' '" + vsftpd.Root() + "/changed.bin'";
  ASSERT_EQ(std::system(touch.c_str()), 0);
  resume(changed_url);
  ASSERT_EQ(changed_url.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_LOADED)
      << ::testing::PrintToString(errors_.codes);
  EXPECT_TRUE(UrlData(changed_url) == changed) << UrlData(changed_url).size() << " bytes of " << changed.size();
  // Still only the restart of kept.bin, so the changed file was fetched from its start.
  EXPECT_EQ(rests().size(), 1u);
}

TEST_F(NetLoadersCompositionTest, AFolderIsItsListingPageFoldersFirstWithNamesEscaped) {
  nimbo_testing::VsftpdPeer vsftpd;
  nimbo_testing::VsftpdPeer::Options options;
  // The names hold characters that HTML must escape, an accented name in UTF-8, and a folder whose
  // name sorts after two of the files, so that its place at the top can't come from the alphabet.
  options.files["pub/b & c.txt"] = "12345";
  options.files["pub/a<b.txt"] = "1";
  options.files["pub/zeta/inner"] = "x";
  options.files["pub/\xC3\xA9t\xC3\xA9.txt"] = "22";
  ASSERT_TRUE(vsftpd.Start(options)) << vsftpd.Error();
  const std::string base = "ftp://127.0.0.1:" + std::to_string(vsftpd.Port()) + "/";
  // A trailing slash and the ;type=d suffix both ask for the folder and must give the same kind of
  // page.
  for (const std::string& path : {std::string("pub/"), std::string("pub;type=d")}) {
    SCOPED_TRACE(path);
    const UrlHandle url = Load(base + path);
    ASSERT_EQ(url.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_LOADED);
    EXPECT_EQ(url.GetIntAttribute(URL_INT_GENERATED), 1);
    const std::string page = PageText(UrlData(url));
    // The surrounding > and < tie the match to the text shown for a link, not to the address
    // inside its href.
    const size_t folder = page.find(">zeta/<");
    const size_t amp = page.find(">b &amp; c.txt<");
    const size_t lt = page.find(">a&lt;b.txt<");
    const size_t accented = page.find(">\xC3\xA9t\xC3\xA9.txt<");
    // These have to stop the test: with a name missing, npos would make the order checks below
    // meaningless.
    ASSERT_NE(folder, std::string::npos) << page;
    ASSERT_NE(amp, std::string::npos) << page;
    ASSERT_NE(lt, std::string::npos) << page;
    ASSERT_NE(accented, std::string::npos) << page;
    // Folders first, then names without case.
    EXPECT_LT(folder, lt);
    EXPECT_LT(lt, amp);
    EXPECT_LT(amp, accented);
    // The link is the name's own bytes, escaped.
    EXPECT_NE(page.find("%C3%A9t%C3%A9.txt"), std::string::npos) << page;
  }
  EXPECT_TRUE(errors_.codes.empty());
}

// A server whose names are in windows-1251 (not UTF-8): each link names
// the server's own bytes, so following it fetches the file.
TEST_F(NetLoadersCompositionTest, ListingLinksNameTheServersOwnBytes) {
  nimbo_testing::VsftpdPeer vsftpd;
  nimbo_testing::VsftpdPeer::Options options;
  // Russian words in windows-1251: how they are shown is the charset
  // guess's matter; where the links lead is not.
  const std::vector<std::string> names = {
      "\xcf\xf0\xe8\xe2\xe5\xf2", "\xec\xe8\xf0", "\xe4\xee\xec", "\xf1\xeb\xee\xe2\xee",
      "\xea\xed\xe8\xe3\xe0", "\xf0\xe5\xea\xe0", "\xe3\xee\xf0\xee\xe4", "\xe2\xee\xe4\xe0",
      "\xeb\xe5\xf1", "\xed\xee\xf7\xfc", "\xe4\xe5\xed\xfc", "\xf1\xee\xeb\xed\xf6\xe5"};
  // Each file's content names the file, so a link that leads to a wrong file is noticed.
  for (const std::string& name : names) options.files["ru/" + name + ".txt"] = "text of " + name;
  ASSERT_TRUE(vsftpd.Start(options)) << vsftpd.Error();
  const std::string base = "ftp://127.0.0.1:" + std::to_string(vsftpd.Port()) + "/ru/";
  const UrlHandle folder = Load(base);
  ASSERT_EQ(folder.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_LOADED) << ::testing::PrintToString(errors_.codes);
  const std::string page = PageText(UrlData(folder));
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    std::string escaped;
    for (const char c : name) {
      char hex[4];
      // The cast to uint8_t comes first so that a byte above 0x7F isn't sign-extended: 0xCF gives
      // %CF. Three characters and the terminating NUL fill hex exactly.
      std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned>(static_cast<uint8_t>(c)));
      escaped += hex;
    }
    ASSERT_NE(page.find("href=\"" + escaped + ".txt\""), std::string::npos) << page;
    // Follows the same address the page's link holds, which proves that the server recognises the
    // name.
    const UrlHandle file = Load(base + escaped + ".txt");
    ASSERT_EQ(file.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_LOADED) << ::testing::PrintToString(errors_.codes);
    EXPECT_EQ(UrlData(file), "text of " + name);
  }
}

TEST_F(NetLoadersCompositionTest, AMissingFileFailsAsNotFound) {
  nimbo_testing::VsftpdPeer vsftpd;
  nimbo_testing::VsftpdPeer::Options options;
  options.files["here"] = "x";
  ASSERT_TRUE(vsftpd.Start(options)) << vsftpd.Error();
  // Neither the folder nor the file exists, so the failure isn't limited to the last part of the
  // path.
  const UrlHandle url = Load("ftp://127.0.0.1:" + std::to_string(vsftpd.Port()) + "/gone/nowhere.txt");
  EXPECT_EQ(url.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_FAILED);
  // Lets a report still on its way arrive before the list is compared; the list must hold this one
  // code and no other.
  RunCoreUntilIdle();
  EXPECT_EQ(errors_.codes, std::vector<int>{FTPERR_NOT_FOUND});
}

TEST_F(NetLoadersCompositionTest, PureFtpdServesTheUserNamedInTheUrlWithItsPasswordDecodedOnce) {
  nimbo_testing::PureFtpdPeer pure;
  nimbo_testing::PureFtpdPeer::Options options;
  // The password itself contains what looks like an escape. Written as p%2541ss in the URL, it
  // decodes once to p%41ss, which the server accepts; a second decoding would give pAss and the
  // login would fail.
  options.password = "p%41ss";
  options.files["docs/file.bin"] = Pattern(70000);
  ASSERT_TRUE(pure.Start(options)) << pure.Error();
  const std::string base = "ftp://" + options.user + ":p%2541ss@127.0.0.1:" + std::to_string(pure.Port()) + "/";
  // The first request of the login: its greeting has several lines, which
  // stand above the folder's listing; the one-line replies after it do not
  // wipe them.
  const UrlHandle folder = Load(base + "docs/");
  ASSERT_EQ(folder.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_LOADED) << ::testing::PrintToString(errors_.codes);
  const std::string page = PageText(UrlData(folder));
  const size_t greeting = page.find("<pre>");
  ASSERT_NE(greeting, std::string::npos) << page;
  EXPECT_NE(page.find("You are user number", greeting), std::string::npos) << page;
  // The greeting must come before the listing, not merely be somewhere on the page.
  EXPECT_LT(greeting, page.find(">file.bin<")) << page;
  EXPECT_EQ(page.find(options.password), std::string::npos) << page;

  const UrlHandle url = Load(base + "docs/file.bin");
  ASSERT_EQ(url.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_LOADED) << ::testing::PrintToString(errors_.codes);
  EXPECT_TRUE(UrlData(url) == options.files["docs/file.bin"]);
  EXPECT_EQ(url.GetIntAttribute(URL_INT_SENT_CREDENTIALS), 1);
  // Both spellings are searched for, the decoded one and the one from the URL, since a report
  // could show the address as it was written.
  EXPECT_EQ(reports_.all.find("p%41ss"), std::string::npos) << reports_.all;
  EXPECT_EQ(reports_.all.find("p%2541ss"), std::string::npos) << reports_.all;
}

TEST_F(NetLoadersCompositionTest, AWrongPasswordAsksAndTheSameRequestRestartsWithTheAnswer) {
  nimbo_testing::PureFtpdPeer pure;
  nimbo_testing::PureFtpdPeer::Options options;
  options.files["docs/file.bin"] = Pattern(5000);
  ASSERT_TRUE(pure.Start(options)) << pure.Error();
  Answerer answerer;
  UrlAuthQueue* queue = UrlModule::Current()->AuthQueue();
  ASSERT_NE(queue, nullptr);
  queue->SetListener(&answerer);
  const std::string address =
      "ftp://" + options.user + ":wrong@127.0.0.1:" + std::to_string(pure.Port()) + "/docs/file.bin";
  UrlHandle url;
  ASSERT_EQ(UrlModule::Current()->Facade()->GetUrlNarrow(&url, address.c_str()), STATUS_OK);
  int started = 0;
  ASSERT_EQ(url.StartLoad(&router_, UrlHandle(), &started), STATUS_OK);
  // The server holds a failed login back a while, longer on a busy machine.
  RunCoreUntil([&] { return !answerer.asked.empty() || url.GetIntAttribute(URL_INT_LOAD_STATE) != URL_LOAD_STATE_LOADING; },
               std::chrono::seconds(60));
  ASSERT_EQ(answerer.asked.size(), 1u) << ::testing::PrintToString(errors_.codes);
  // The load must still be open while the question waits, because the answer continues this
  // request instead of starting a new one.
  EXPECT_EQ(url.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_LOADING);
  AuthenticationRequest* request = answerer.asked[0];
  // The credentials are stored with the request before it is resumed; the restarted login needs
  // them.
  ASSERT_EQ(queue->SupplyCredentials(options.user, options.password, request), STATUS_OK);
  queue->ResumeAuthentication(request);
  RunCoreUntil([&] { return url.GetIntAttribute(URL_INT_LOAD_STATE) != URL_LOAD_STATE_LOADING; });
  ASSERT_EQ(url.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_LOADED) << ::testing::PrintToString(errors_.codes);
  EXPECT_TRUE(UrlData(url) == options.files["docs/file.bin"]);
  EXPECT_EQ(reports_.all.find(options.password), std::string::npos) << reports_.all;
}

TEST_F(NetLoadersCompositionTest, BehindAProxyNamesAreProbedWithHeadAndANotFoundTriesTheNext) {
  nimbo_testing::NginxPeer proxy;
  nimbo_testing::NginxPeer::Options options;
  // The proxy answers 200 only for the root page of web.probe.corp and 404 for any other host, so
  // just the second candidate name succeeds.
  options.server_directives =
      "location = / { if ($host = \"web.probe.corp\") { return 200; } return 404; }\n";
  ASSERT_TRUE(proxy.Start(options)) << proxy.Error();
  PrefGroup* network = CurrentPrefGroup(PREF_GROUP_NETWORK);
  ASSERT_NE(network, nullptr);
  const std::string server = "127.0.0.1:" + std::to_string(proxy.Port());
  ASSERT_EQ(network->WriteInt(network->FindInt("Proxy", "Use HTTP"), 1), STATUS_OK);
  ASSERT_EQ(network->WriteString(network->FindString("Proxy", "HTTP server"),
                                 std::u16string(server.begin(), server.end()).c_str()),
            STATUS_OK);
  ASSERT_EQ(network->WriteString(network->FindString("Network", "HostName Expansion Prefix"), u"www;web"), STATUS_OK);
  ASSERT_EQ(network->WriteString(network->FindString("Network", "HostName Expansion Postfix"), u"corp"), STATUS_OK);
  const UrlHandle url = Load("http://probe/page.html");
  // The bare address itself isn't rewritten: the name that answered is given as a redirect target,
  // which keeps the path /page.html.
  const UrlHandle target = url.GetUrlAttribute(URL_URL_REDIRECT);
  ASSERT_FALSE(target.IsEmpty()) << ::testing::PrintToString(errors_.codes);
  ByteString name;
  ASSERT_EQ(target.CopyStringAttribute(URL_STR_NAME, &name), STATUS_OK);
  EXPECT_STREQ(name.CStr(), "http://web.probe.corp/page.html");
  std::vector<std::string> probes;
  // The request line without its version, and the proxy's answer.
  for (const auto& request : proxy.Requests(2)) {
    probes.push_back(request.request_line.substr(0, request.request_line.rfind(' ')) + " " +
                     std::to_string(request.status));
  }
  // The probes ask for the root of each host with HEAD, not for the page, and in the order of the
  // prefixes.
  EXPECT_EQ(probes, (std::vector<std::string>{"HEAD http://www.probe.corp/ 404", "HEAD http://web.probe.corp/ 200"}));
}

// One round of the host name test. Names are written with the word intranet, which each round
// replaces with its own host name.
struct ExpansionCase {
  const char* note;
  std::vector<std::string> known;  // names the hosts table answers
  // Lists go into the preferences as they stand; the cases separate their entries with a semicolon
  // or with a comma and a space.
  const char* prefixes;
  const char* suffixes;
  bool check_local;
  const char* loaded_from;  // the host the page came from; null: failed
};

TEST_F(NetLoadersCompositionTest, ABareHostNameLoadsFromTheFirstNameThatAnswers) {
  nimbo_testing::NginxPeer nginx;
  nimbo_testing::NginxPeer::Options options;
  options.files["page.html"] = "<html><body>found</body></html>";
  ASSERT_TRUE(nginx.Start(options)) << nginx.Error();
  const std::vector<ExpansionCase> cases = {
      {"the plain name answers: a normal load", {"intranet", "www.intranet"}, "www", "", true, "intranet"},
      {"the plain name is tried last", {"intranet", "www.intranet"}, "www", "", false, "www.intranet"},
      {"prefix and suffix", {"web.intranet.corp"}, "www;web", "corp, lan", true, "web.intranet.corp"},
      {"an ftp. name gives an ftp URL", {"ftp.intranet"}, "ftp", "", true, "ftp.intranet"},
      {"no name answers", {}, "www", "", true, nullptr},
  };
  PrefGroup* network = CurrentPrefGroup(PREF_GROUP_NETWORK);
  ASSERT_NE(network, nullptr);
  int round = 0;
  for (const ExpansionCase& c : cases) {
    SCOPED_TRACE(c.note);
    // Each round has a host name of its own: the table keeps what it learnt.
    const std::string bare = "intranet" + std::to_string(round);
    const auto named = [&](std::string name) {
      const size_t at = name.find("intranet");
      return name.replace(at, 8, bare);
    };
    for (const std::string& known : c.known) wince::StandIn::SetHostAddresses(named(known), {"127.0.0.1"});
    ASSERT_EQ(network->WriteString(network->FindString("Network", "HostName Expansion Prefix"),
                                 std::u16string(c.prefixes, c.prefixes + std::strlen(c.prefixes)).c_str()),
              STATUS_OK);
    ASSERT_EQ(network->WriteString(network->FindString("Network", "HostName Expansion Postfix"),
                                 std::u16string(c.suffixes, c.suffixes + std::strlen(c.suffixes)).c_str()),
              STATUS_OK);
    ASSERT_EQ(network->WriteInt(network->FindInt("Network", "Check Local HostName"), c.check_local ? 1 : 0), STATUS_OK);
    // errors_ lives for the whole test, so codes from an earlier round would otherwise count in
    // this one.
    errors_.codes.clear();
    const std::string path = ":" + std::to_string(nginx.Port()) + "/page.html";
    const UrlHandle url = Load("http://" + bare + path);
    // Load returns when the bare URL stops loading, but that URL may have been redirected. This
    // waits for the target too, so no load runs on into the next round with changed preferences.
    RunCoreUntil([&] {
      const UrlHandle end = url.GetUrlAttribute(URL_URL_REDIRECT);
      const UrlHandle& last = end.IsEmpty() ? url : end;
      return last.GetIntAttribute(URL_INT_LOAD_STATE) != URL_LOAD_STATE_LOADING;
    });
    // Counted up before the branches below, since two of them leave the round with continue.
    ++round;
    if (!c.loaded_from) {
      EXPECT_EQ(url.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_FAILED);
      EXPECT_EQ(errors_.codes, std::vector<int>{NETERR_NO_HOST_CANDIDATE});
      continue;
    }
    const std::string from = named(c.loaded_from);
    const UrlHandle target = url.GetUrlAttribute(URL_URL_REDIRECT);
    // The plain name answered: the page belongs to the bare URL itself and no redirect may appear.
    if (from == bare) {
      EXPECT_TRUE(target.IsEmpty());
      EXPECT_EQ(url.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_LOADED);
      EXPECT_EQ(UrlData(url), options.files["page.html"]);
      continue;
    }
    ASSERT_FALSE(target.IsEmpty());
    ByteString name;
    ASSERT_EQ(target.CopyStringAttribute(URL_STR_NAME, &name), STATUS_OK);
    const std::string scheme = from.rfind("ftp.", 0) == 0 ? "ftp" : "http";
    EXPECT_EQ(std::string(name.CStr()), scheme + "://" + from + path);
    EXPECT_EQ(url.GetIntAttribute(URL_INT_HTTP_STATUS), 301);
    // An ftp target is checked by its name alone, because the port in it belongs to nginx, which
    // speaks HTTP.
    if (scheme == "http") {
      // The document follows the redirect as it would any other.
      const UrlHandle loaded = Load(scheme + "://" + from + path);
      EXPECT_EQ(loaded.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_LOADED);
      EXPECT_EQ(UrlData(loaded), options.files["page.html"]);
    }
  }
}

TEST_F(NetLoadersCompositionTest, AStyleSheetsResourcesAreCollectedThroughItsImportsEachReadOnce) {
  nimbo_testing::NginxPeer nginx;
  nimbo_testing::NginxPeer::Options options;
  // The sheets import each other and a.css also imports itself, so the collector must remember
  // what it has read to come to an end. The content string not.png is text, not a reference, and
  // must stay out of the list.
  options.files["css/a.css"] =
      "@import \"b.css\";\n@import url(a.css);\nbody { background: url(\"img/one.png\") }\n"
      ".x:before { content: \"not.png\" }\n";
  options.files["css/b.css"] = "@import 'a.css';\np { background: url( ../two.png ) }\n";
  ASSERT_TRUE(nginx.Start(options)) << nginx.Error();
  const std::string base = "http://127.0.0.1:" + std::to_string(nginx.Port()) + "/";
  // Both sheets are loaded beforehand, so the collector finds their text already there.
  const UrlHandle a = Load(base + "css/a.css");
  const UrlHandle b = Load(base + "css/b.css");
  ASSERT_EQ(a.GetIntAttribute(URL_INT_CONTENT_CODE), CONTENT_CSS);
  ASSERT_EQ(b.GetIntAttribute(URL_INT_CONTENT_CODE), CONTENT_CSS);
  CollectedUrlList list;
  ASSERT_EQ(CollectLinkedStyleSheetUrls(UrlModule::Current()->Service(), a, &list), STATUS_OK);
  std::vector<std::string> names;
  for (int32_t i = 0; i < list.Count(); ++i) {
    ByteString name;
    ASSERT_EQ(list.Get(i).CopyStringAttribute(URL_STR_NAME, &name), STATUS_OK);
    names.emplace_back(name.CStr());
  }
  // Sorted because the order of collecting isn't tested. Duplicates stay in the list, so a URL
  // collected twice fails the comparison. two.png sits at the root because ../ is resolved against
  // the css folder.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{base + "css/a.css", base + "css/b.css", base + "css/img/one.png",
                                             base + "two.png"}));
}

// Names resources as the page saver would, and records what it was asked.
class SaverNames final : public SavedResourceNames {
 public:
  // Returning false means there is no local name, and the reference then stays as written, as
  // full.png does. Other files go under files/, and a.png gets a name with a space so that
  // escaping inside url() is tested.
  bool LocalName(const UrlHandle& url, bool, UniString* name) override {
    ByteString text;
    if (url.CopyStringAttribute(URL_STR_NAME, &text).IsError()) return false;
    const std::string asked(text.CStr());
    const size_t slash = asked.rfind('/');
    const std::string file = asked.substr(slash + 1);
    if (file == "full.png") return false;
    const std::string local = file == "a.png" ? "files/a 1.png" : "files/" + file;
    return name->SetFrom8(local.c_str()).IsOk();
  }
};

TEST_F(NetLoadersCompositionTest, ASavedStyleSheetDiffersOnlyInsideItsUrlsAndKeepsItsCharset) {
  nimbo_testing::NginxPeer nginx;
  nimbo_testing::NginxPeer::Options options;
  // "Privet" in windows-1251, around the references.
  const std::string sheet =
      "/* \xcf\xf0\xe8\xe2\xe5\xf2 */\n@import \"b.css\";\nbody { background: url(a.png) }\n"
      ".x:before { content: \"b.css\" }\np { background: url('full.png') }\n";
  options.files["r.css"] = sheet;
  options.server_directives = "location = /r.css { types {} default_type \"text/css; charset=windows-1251\"; }\n";
  ASSERT_TRUE(nginx.Start(options)) << nginx.Error();
  const UrlHandle url = Load("http://127.0.0.1:" + std::to_string(nginx.Port()) + "/r.css");
  ASSERT_EQ(url.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_LOADED);
  SaverNames names;
  // The empty charset argument leaves the sheet in its own encoding: the windows-1251 comment must
  // come out with the same bytes.
  ASSERT_EQ(SaveStyleSheetRewritten(UrlModule::Current()->Service(), url, u"\\saved.css", "", &names, nullptr,
                                    nullptr, false),
            STATUS_OK);
  const std::string written = HostFile(wince::StandIn::HostPath(u"\\saved.css"));
  std::string expected = sheet;
  // The first quoted b.css is the import; + 1 skips its quote and 5 is the length of the name. The
  // second one, in the content property, stays as it is because it is only text.
  expected.replace(expected.find("\"b.css\"") + 1, 5, "files/b.css");
  expected.replace(expected.find("a.png"), 5, "files/a\\ 1.png");
  EXPECT_EQ(written, expected);

  // A NUL in a given sheet reads as a replacement character: nothing after
  // it is lost.
  const std::u16string given = std::u16string(u"a") + u'\0' + u"b { background: url(a.png) } c";
  const std::u16string_view view(given);
  // Here the sheet's text comes from the view instead of from the loaded data, and utf-8 is the
  // charset to write.
  ASSERT_EQ(SaveStyleSheetRewritten(UrlModule::Current()->Service(), url, u"\\nul.css", "utf-8", &names, nullptr, &view,
                                    false),
            STATUS_OK);
  // The NUL comes out as U+FFFD, three bytes in UTF-8. The literal is split after \xBD because the
  // following b would otherwise be read as another hex digit.
  EXPECT_EQ(HostFile(wince::StandIn::HostPath(u"\\nul.css")), "a\xEF\xBF\xBD" "b { background: url(files/a\\ 1.png) } c");
}

}  // namespace
