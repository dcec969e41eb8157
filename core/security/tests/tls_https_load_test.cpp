// https URLs through the HTTP loader, its server entries and the TLS link
// they make, against the crypto library's own server in its file-serving
// mode: a large file whole, the next connection resumed, and the NULL
// suites. This library's server has no finite-field DH suites here; the
// other library's carries them (tls_gnutls_peer_test.cpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/memory/core_alloc.h"
#include "core/base/messages/message_router.h"
#include "core/base/module/core.h"
#include "core/base/tests/records_test_support.h"
#include "core/security/tests/tls_https_fixture.h"
#include "core/security/tls/tls_outcome.h"
#include "core/url/cache/disk_cache.h"
#include "core/url/resource/cache_content.h"
#include "core/url/resource/url_reader.h"
#include "core/url/resource/url_resource.h"
#include "core/security/tests/dialog_user.h"
#include "core/url/service/url_module.h"
#include "core/url/service/url_service.h"
#include "core/url/service/net_errors.h"
#include "core/net/http_server_link.h"
#include "testing/scripted_server.h"
#include "testing/test_peer.h"

namespace {

using nimbo_testing::TestPeer;

struct ServerRow {
  const char* leaf;
  const char* cipher;
  uint16_t suite;
  const char* version_flags;
  uint8_t minor;
};

class TlsHttpsLoadTest : public TlsHttpsFixture {
 protected:
  // Three chains under the authority, each weak in one way: the leaf
  // name signed with the digest, name_key holding a key of the bits, and
  // name_under, sound itself, below the intermediate name_int signed with
  // the digest.
  static void MakeWeakChains(const std::string& name, const std::string& digest, int key_bits) {
    const std::string server = "subjectAltName = DNS:localhost\nextendedKeyUsage = serverAuth";
    Request(name, "/CN=localhost", RSA_KEY_COMMAND);
    Sign(name, "ca", server, "-days 30 -" + digest);
    Request(name + "_key", "/CN=localhost",
            "openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:" + std::to_string(key_bits));
    Sign(name + "_key", "ca", server);
    Request(name + "_int", "/CN=" + name + " Intermediate", RSA_KEY_COMMAND);
    Sign(name + "_int", "ca", AUTHORITY_EXTENSIONS, "-days 30 -" + digest);
    Request(name + "_under", "/CN=localhost", RSA_KEY_COMMAND);
    Sign(name + "_under", name + "_int", server);
  }
  // Every handshake message is logged; sessions go by id, not tickets.
  bool StartServer(const ServerRow& row, const std::map<std::string, std::string>& served) {
    std::vector<std::string> argv = {"openssl", "s_server"};
    std::istringstream flags(row.version_flags);
    for (std::string flag; flags >> flag;) argv.push_back(flag);
    argv.insert(argv.end(), {"-cipher", std::string(row.cipher) + ":@SECLEVEL=0", "-no_ticket", "-WWW", "-msg",
                             "-accept", "127.0.0.1:{port}", "-cert", "cert.pem", "-key", "key.pem"});
    std::map<std::string, std::string> files = LeafFiles(row.leaf);
    files.insert(served.begin(), served.end());
    return server_.Start(argv, files);
  }
  // The crypto library's server at TLS 1.0 with the leaf, and the
  // intermediate sent after it when given, serving one page.
  static bool StartChainServer(TestPeer& peer, const std::string& leaf, const char* intermediate,
                               const std::string& page) {
    std::vector<std::string> argv = {"openssl", "s_server", "-tls1", "-cipher", "AES128-SHA:@SECLEVEL=0",
                                     "-no_ticket", "-WWW", "-accept", "127.0.0.1:{port}",
                                     "-cert", "cert.pem", "-key", "key.pem"};
    std::map<std::string, std::string> files = LeafFiles(leaf);
    files["page.txt"] = page;
    if (intermediate) {
      argv.insert(argv.end(), {"-cert_chain", "chain.pem"});
      files["chain.pem"] = ReadFile(g_cert_dir + "/" + intermediate + ".pem");
    }
    return peer.Start(argv, files);
  }
  std::string ServerLog() const { return ReadFile(server_.Dir() + "/peer.log"); }
  // The records the server logged sending, by their message's name.
  std::vector<std::string> SentMessages() const {
    std::istringstream lines(ServerLog());
    std::vector<std::string> names;
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind(">>> ", 0) != 0 || line.find("RecordHeader") != std::string::npos) continue;
      std::istringstream words(line.substr(line.rfind(", ") + 2));
      std::string name;
      words >> name;
      names.push_back(name);
    }
    return names;
  }
  void Enable(const ServerRow& row) {
    TlsSettings::Global()->SetProtocolSwitches(false, true, row.minor >= 2);
    EnableOnly({row.suite});
  }
  void ExpectLoaded(const UrlHandle& url, const std::string& body, const ServerRow& row) {
    ExpectWhole(url, body, server_.Port(), row.suite, row.minor, ServerLog());
  }

  TestPeer server_;
};

TEST_F(TlsHttpsLoadTest, AMegabyteArrivesWholeAndTheNextConnectionResumes) {
  const ServerRow row{"rsa", "AES128-SHA", 0x002F, "-tls1", 1};
  Enable(row);
  const std::string file = NumberedLines(1 << 20);
  ASSERT_TRUE(StartServer(row, {{"file.txt", file}, {"small.txt", "a small file"}})) << server_.Error();
  // The clean-up a real clock runs meanwhile leaves the fixture's host.
  UrlModule::Current()->Service()->PeriodicCleanup(false);
  const UrlHandle large = LoadHttps(server_.Port(), "/file.txt");
  ExpectLoaded(large, file, row);
  EXPECT_EQ(Text(large, URL_STR_MIME_TYPE), "text/plain");
  const int level = large.GetIntAttribute(URL_INT_SECURITY_LEVEL);
  EXPECT_NE(level, 0);
  EXPECT_NE(level, 10);
  TlsSession* first = ResumableSession(server_.Port());
  ASSERT_NE(first, nullptr);
  const Bytes first_id = Collect(first->SessionId());
  EXPECT_EQ(first_id.size(), 32u);

  // The server closes after each file: the next load is a new connection.
  const UrlHandle small = LoadHttps(server_.Port(), "/small.txt");
  ExpectLoaded(small, "a small file", row);
  TlsSession* second = ResumableSession(server_.Port());
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(Collect(second->SessionId()), first_id);
  // Every connection before sent the certificate; the last went from its
  // hello through the change of cipher to its Finished: the session was
  // taken up.
  std::vector<std::string> sent;
  ASSERT_TRUE(PumpUntil([&] {
    sent = SentMessages();
    return std::count(sent.begin(), sent.end(), "Finished") >= 2;
  })) << testing::PrintToString(sent);
  const auto last_hello = std::find(sent.rbegin(), sent.rend(), "ServerHello");
  ASSERT_NE(last_hello, sent.rend());
  ASSERT_GE(std::distance(sent.rbegin(), last_hello), 2);
  EXPECT_EQ(*std::prev(last_hello, 2), "Finished");
  EXPECT_EQ(std::count(sent.begin(), sent.end(), "Certificate"), std::count(sent.begin(), sent.end(), "ServerHello") - 1);
}

// Enabled, a suite without encryption still needs the user's word, and no
// one can be asked here: the load fails, the server hears why, and nothing
// is kept to resume.
TEST_F(TlsHttpsLoadTest, AnEnabledNullSuiteGoesNoFurtherWithNoOneToAsk) {
  for (const ServerRow& row : {ServerRow{"rsa", "NULL-MD5", 0x0001, "-tls1", 1},
                               ServerRow{"rsa", "NULL-SHA", 0x0002, "-tls1", 1}}) {
    SCOPED_TRACE(row.cipher);
    Enable(row);
    ASSERT_TRUE(StartServer(row, {{"file.txt", "never sent"}})) << server_.Error();
    const UrlHandle url = LoadHttps(server_.Port(), "/file.txt");
    EXPECT_EQ(url.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_FAILED);
    EXPECT_EQ(url.GetIntAttribute(URL_INT_HTTP_STATUS), 0);
    EXPECT_EQ(ResumableSession(server_.Port()), nullptr);
    EXPECT_TRUE(PumpUntil([&] { return ServerLog().find("<<< TLS 1.0, Alert [length 0002], fatal") != std::string::npos; }))
        << ServerLog();
    server_.Stop();
  }
}

// Accepted, the same suites carry the file; the question names the URL the
// layer above is loading.
TEST_F(TlsHttpsLoadTest, AnAcceptedNullSuiteCarriesTheFileAndTheQuestionNamesTheUrl) {
  DialogUser user;
  SetTlsQuestionWindows(&user);
  for (const ServerRow& row : {ServerRow{"rsa", "NULL-MD5", 0x0001, "-tls1", 1},
                               ServerRow{"rsa", "NULL-SHA", 0x0002, "-tls1", 1}}) {
    SCOPED_TRACE(row.cipher);
    user.urls.clear();
    Enable(row);
    const std::string file = NumberedLines(100000);
    ASSERT_TRUE(StartServer(row, {{"file.txt", file}})) << server_.Error();
    ExpectLoaded(LoadHttps(server_.Port(), "/file.txt"), file, row);
    ASSERT_EQ(user.urls.size(), 1u);
    const std::string port = std::to_string(server_.Port());
    EXPECT_EQ(user.urls[0], u"https://localhost:" + std::u16string(port.begin(), port.end()) + u"/file.txt");
    server_.Stop();
  }
  SetTlsQuestionWindows(nullptr);
}

}  // namespace

namespace {

using nimbo_testing::ScriptedServer;
using nimbo_testing::ServerScript;

// A connection cut without close_notify while the length or the chunks say
// more is due is a broken load and is not kept, though the settings let the
// disk keep secure pages; a whole answer ended so still loads and is kept.
TEST_F(TlsHttpsLoadTest, ABodyCutWithoutCloseNotifyFailsAndAWholeOneLoads) {
  const ServerRow row{"rsa", "AES128-SHA", 0x002F, "-tls1", 1};
  Enable(row);
  DiskCache* cache = KeptDiskCache();
  ASSERT_NE(cache, nullptr);
  DiskCache::Settings settings = cache->GetSettings();
  settings.https = true;
  cache->SetSettings(settings);
  const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n";
  const struct {
    const char* what;
    std::string answer;
    bool loads;
  } cases[] = {
      {"shorter than its length", head + "Content-Length: 100\r\n\r\nshort", false},
      {"no last chunk", head + "Transfer-Encoding: chunked\r\n\r\n5\r\nshort\r\n", false},
      {"whole", head + "Content-Length: 5\r\n\r\nwhole", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedServer server;
    ASSERT_TRUE(server.Start(std::vector<ServerScript>(8, ServerScript().ReadRequest().Send(c.answer).Close()),
                             LeafFiles(row.leaf)))
        << server.Error();
    recorder_.Clear();
    const UrlHandle url = LoadHttps(server.Port(), "/cut");
    const bool kept = cache->Find(Text(url, URL_STR_NAME)) != nullptr;
    if (c.loads) {
      EXPECT_EQ(url.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_LOADED);
      EXPECT_EQ(UrlData(url), "whole");
      EXPECT_FALSE(recorder_.Has(MSG_URL_LOAD_ERROR));
      EXPECT_TRUE(kept);
      continue;
    }
    EXPECT_EQ(url.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_FAILED);
    EXPECT_EQ(recorder_.LoadError(), HTTP_ERROR_BROKEN);
    EXPECT_TRUE(url.EnsureResource()->NeedsRefetch(false, 0));
    EXPECT_FALSE(kept);
  }
}

// Chains no answer can make safe are refused before anyone is asked: a
// signature made with MD5 anywhere below the trusted root, an RSA key under
// 1024 bits. A sound chain of the same authority loads unasked.
TEST_F(TlsHttpsLoadTest, ChainsSignedWithMd5OrHoldingSmallKeysAreRefusedUnasked) {
  MakeWeakChains("md5", "md5", 512);
  DialogUser user;
  SetTlsQuestionWindows(&user);
  const ServerRow row{"rsa", "AES128-SHA", 0x002F, "-tls1", 1};
  Enable(row);
  const struct {
    const char* what;
    const char* leaf;
    const char* intermediate;  // sent with the leaf, or null
    bool loads;
  } cases[] = {
      {"a leaf signed with MD5", "md5", nullptr, false},
      {"a 512-bit leaf key", "md5_key", nullptr, false},
      {"an intermediate signed with MD5", "md5_under", "md5_int", false},
      {"sound", "rsa", nullptr, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestPeer peer;
    ASSERT_TRUE(StartChainServer(peer, c.leaf, c.intermediate, "safe")) << peer.Error();
    user.urls.clear();
    const UrlHandle url = LoadHttps(peer.Port(), "/page.txt");
    EXPECT_TRUE(user.urls.empty());
    if (c.loads) {
      EXPECT_EQ(url.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_LOADED);
      EXPECT_EQ(UrlData(url), "safe");
      continue;
    }
    EXPECT_EQ(url.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_FAILED);
    EXPECT_EQ(url.GetIntAttribute(URL_INT_HTTP_STATUS), 0);
    EXPECT_EQ(ResumableSession(peer.Port()), nullptr);
  }
  SetTlsQuestionWindows(nullptr);
}

// Chains that can be trusted but less: a signature made with SHA-1 below
// the root, a 1024-bit key. The user is asked once about low security, and
// the page loads only when the user accepts; a sound chain is not asked
// about. The crypto library's own server sends each chain.
TEST_F(TlsHttpsLoadTest, ChainsSignedWithSha1OrHoldingKeysOf1024BitsAskAboutLowSecurity) {
  MakeWeakChains("sha1", "sha1", 1024);
  DialogUser user;
  SetTlsQuestionWindows(&user);
  const ServerRow row{"rsa", "AES128-SHA", 0x002F, "-tls1", 1};
  Enable(row);
  const struct {
    const char* what;
    const char* leaf;
    const char* intermediate;  // sent with the leaf, or null
    bool asked;
  } cases[] = {
      {"a leaf signed with SHA-1", "sha1", nullptr, true},
      {"a 1024-bit leaf key", "sha1_key", nullptr, true},
      {"an intermediate signed with SHA-1", "sha1_under", "sha1_int", true},
      {"sound", "rsa", nullptr, false},
  };
  for (const auto& c : cases) {
    for (const MessageParam answer : {MessageParam(0), MessageParam(1)}) {
      SCOPED_TRACE(std::string(c.what) + (answer ? ", accepted" : ", refused"));
      TestPeer peer;
      ASSERT_TRUE(StartChainServer(peer, c.leaf, c.intermediate, "weak")) << peer.Error();
      user.urls.clear();
      user.kinds.clear();
      user.answer = answer;
      const UrlHandle url = LoadHttps(peer.Port(), "/page.txt");
      if (!c.asked) {
        EXPECT_TRUE(user.kinds.empty());
        EXPECT_EQ(url.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_LOADED);
        EXPECT_EQ(UrlData(url), "weak");
        TlsSession* session = ResumableSession(peer.Port());
        ASSERT_NE(session, nullptr);
        EXPECT_GT(session->SecurityLevel(), 1);
        continue;
      }
      EXPECT_EQ(user.kinds, std::vector<int>{TLS_OUTCOME_LOW_SECURITY});
      if (answer) {
        EXPECT_EQ(url.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_LOADED);
        EXPECT_EQ(UrlData(url), "weak");
        TlsSession* session = ResumableSession(peer.Port());
        ASSERT_NE(session, nullptr);
        EXPECT_EQ(session->SecurityLevel(), 1);
      } else {
        EXPECT_EQ(url.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_FAILED);
        EXPECT_EQ(ResumableSession(peer.Port()), nullptr);
      }
      // The next case asks afresh.
      TlsDeleteHostServerInfo(host_);
    }
  }
  SetTlsQuestionWindows(nullptr);
}

// An answer of a known length, or one the server ends with close_notify,
// completes as its last bytes arrive: no timer of the clock is waited for.
TEST_F(TlsHttpsLoadTest, AnAnswerThatIsWholeCompletesWithoutWaiting) {
  const ServerRow row{"rsa", "AES128-SHA", 0x002F, "-tls1", 1};
  Enable(row);
  const std::string answer = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 5\r\n\r\nwhole";
  const struct {
    const char* what;
    bool orderly;
    ServerScript script;
  } cases[] = {
      {"close_notify", true, ServerScript()},
      // The server keeps the connection: only the length says the answer is whole.
      {"a known length", false, ServerScript().ReadRequest().Send(answer).Stall()},
      {"a known length, then a close without close_notify", false, ServerScript().ReadRequest().Send(answer).Close()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const bool orderly = c.orderly;
    ScriptedServer peer;
    if (orderly) {
      ASSERT_TRUE(StartServer(row, {{"file.txt", "whole"}})) << server_.Error();
    } else {
      ASSERT_TRUE(peer.Start(std::vector<ServerScript>(4, c.script), LeafFiles(row.leaf))) << peer.Error();
    }
    UrlHandle url = Url("https://localhost:" + std::to_string(orderly ? server_.Port() : peer.Port()) + "/file.txt");
    int started = 0;
    ASSERT_EQ(url.StartLoad(&router_, UrlHandle(), &started), STATUS_OK);
    // The manual clock stands still.
    ASSERT_TRUE(PumpUntil([&] { return Ended(url); }, 10000, 0));
    EXPECT_EQ(url.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_LOADED);
    EXPECT_EQ(UrlData(url), "whole");
    if (orderly) server_.Stop();
  }
}

// A server that takes the connection and then says nothing, in the
// handshake or after the request, is given up on the manual clock: the
// handshake by its watchdog, the answer by the loading-delayed periods.
TEST_F(TlsHttpsLoadTest, SilentServersAreGivenUp) {
  const ServerRow row{"rsa", "AES128-SHA", 0x002F, "-tls1", 1};
  Enable(row);
  const struct {
    const char* what;
    bool tls;
    ServerScript script;
    int error;
  } cases[] = {
      {"silent in the handshake", false, ServerScript().Stall(), NETERR_LOAD_TIMEOUT},
      {"silent after the request", true, ServerScript().ReadRequest().Stall(), HTTP_ERROR_TIMEOUT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedServer peer;
    const std::map<std::string, std::string> files = c.tls ? LeafFiles(row.leaf) : std::map<std::string, std::string>();
    ASSERT_TRUE(peer.Start(std::vector<ServerScript>(4, c.script), files)) << peer.Error();
    recorder_.Clear();
    UrlHandle url = Url("https://localhost:" + std::to_string(peer.Port()) + "/silent");
    int started = 0;
    ASSERT_EQ(url.StartLoad(&router_, UrlHandle(), &started), STATUS_OK);
    // A second of the manual clock for each pass.
    ASSERT_TRUE(PumpUntil([&] { return Ended(url); }, 20000, 1000));
    EXPECT_EQ(url.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_FAILED);
    EXPECT_EQ(recorder_.LoadError(), c.error);
    EXPECT_EQ(std::count(recorder_.ids.begin(), recorder_.ids.end(), MSG_URL_LOAD_ERROR), 1);
  }
}

// Reads the URL as its data arrives, as a document does, comparing it with
// the expected text as it goes (a copy would count against the heap), and
// noting the most the URL's content held meanwhile.
class ReadingListener final : public MessageListener {
 public:
  ReadingListener(MessageRouter* router, const std::string& expected) : router_(router), expected_(expected) {}
  void HandleMessage(MessageId id, MessageParam first, MessageParam) override {
    if (first != reinterpret_cast<MessageParam>(url.Record())) return;
    if (!reader && (id == MSG_URL_HEADERS_READY || id == MSG_URL_DATA_ARRIVED)) {
      EXPECT_EQ(url.GetReader(router_, false, true, false, nullptr, CONTENT_UNDETERMINED, 0, &reader), STATUS_OK);
    }
    if (!reader || paused) return;
    const auto* resource = static_cast<const UrlResource*>(url.Record()->Resource());
    if (resource && resource->Content()) peak = std::max(peak, resource->Content()->MemoryHeld());
    for (;;) {
      bool more = false;
      const size_t n = reader->FetchMore(&more);
      if (same == got && got + n <= expected_.size() &&
          std::memcmp(reader->Data(), expected_.data() + got, n) == 0) {
        same += n;
      }
      got += n;
      reader->Discard(n);
      if (n == 0) break;
    }
  }
  UrlHandle url;
  Own<UrlReader> reader;
  // The bytes read, and how many of them from the start were as expected.
  size_t got = 0;
  size_t same = 0;
  uint64_t peak = 0;
  // While set, the reader is made but takes nothing.
  bool paused = false;

 private:
  MessageRouter* router_;
  const std::string& expected_;
};

// A secure body the disk may not keep streams through its reader: it loads
// whole under a heap limit it would pass several times over, its content
// holding no more than its memory limit, and it is fetched again rather
// than served from what is left of it.
TEST_F(TlsHttpsLoadTest, ALargeSecureBodyStreamsThroughItsReaderInBoundedMemory) {
  const ServerRow row{"rsa", "AES128-SHA", 0x002F, "-tls1", 1};
  Enable(row);
  DiskCache* cache = KeptDiskCache();
  ASSERT_NE(cache, nullptr);
  ASSERT_FALSE(cache->GetSettings().https);
  const std::string file = NumberedLines(24 << 20);
  ASSERT_TRUE(StartServer(row, {{"file.txt", file}})) << server_.Error();
  ReadingListener listener(&router_, file);
  for (MessageId id : {MSG_URL_HEADERS_READY, MSG_URL_DATA_ARRIVED}) {
    ASSERT_EQ(router_.Subscribe(&listener, id, 0), STATUS_OK);
  }
  listener.url = Url("https://localhost:" + std::to_string(server_.Port()) + "/file.txt");
  const size_t old_heap = CoreAllocator::HeapLimit(), old_block = CoreAllocator::AllocationLimit();
  CoreAllocator::SetLimits(CoreAllocator::HeapBytes() + 4 * 1024 * 1024, old_block);
  int started = 0;
  EXPECT_EQ(listener.url.StartLoad(&router_, UrlHandle(), &started), STATUS_OK);
  EXPECT_TRUE(PumpUntil([&] { return Ended(listener.url); }, 30000));
  CoreAllocator::SetLimits(old_heap, old_block);
  router_.UnsubscribeListener(&listener);
  EXPECT_EQ(listener.url.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_LOADED);
  EXPECT_EQ(recorder_.LoadError(), 0);
  EXPECT_EQ(listener.got, file.size());
  EXPECT_EQ(listener.same, file.size());
  EXPECT_LE(listener.peak, CacheContent::MemoryLimit(CONTENT_TEXT) + 64 * 1024);
  EXPECT_TRUE(listener.url.EnsureResource()->NeedsRefetch(false, 0));
  EXPECT_EQ(cache->Find(Text(listener.url, URL_STR_NAME)), nullptr);
  listener.reader.reset();
}

// A reader that stops taking a secure body holds its load at the body's
// memory limit, and the connection stays through the slow checks, which
// count the server's silence, not the reader's: reading again a minute and
// a half of the clock later, it gets the body whole.
TEST_F(TlsHttpsLoadTest, AReaderThatStopsTakingHoldsItsLoadWithoutAGiveUp) {
  const ServerRow row{"rsa", "AES128-SHA", 0x002F, "-tls1", 1};
  Enable(row);
  DiskCache* cache = KeptDiskCache();
  ASSERT_NE(cache, nullptr);
  ASSERT_FALSE(cache->GetSettings().https);
  const std::string file = NumberedLines(4 << 20);
  ASSERT_LT(CacheContent::MemoryLimit(CONTENT_TEXT) * 2, file.size());
  ASSERT_TRUE(StartServer(row, {{"file.txt", file}})) << server_.Error();
  ReadingListener listener(&router_, file);
  listener.paused = true;
  for (MessageId id : {MSG_URL_HEADERS_READY, MSG_URL_DATA_ARRIVED}) {
    ASSERT_EQ(router_.Subscribe(&listener, id, 0), STATUS_OK);
  }
  listener.url = Url("https://localhost:" + std::to_string(server_.Port()) + "/file.txt");
  int started = 0;
  ASSERT_EQ(listener.url.StartLoad(&router_, UrlHandle(), &started), STATUS_OK);
  uint64_t peak = 0;
  int passes = 0;
  // A second of the manual clock for each pass.
  EXPECT_TRUE(PumpUntil(
      [&] {
        const auto* resource = static_cast<const UrlResource*>(listener.url.Record()->Resource());
        if (resource && resource->Content()) peak = std::max(peak, resource->Content()->MemoryHeld());
        return Ended(listener.url) || ++passes == 90;
      },
      20000, 1000));
  ASSERT_FALSE(Ended(listener.url)) << recorder_.LoadError();
  ASSERT_NE(listener.reader, nullptr);
  EXPECT_EQ(listener.got, 0u);
  EXPECT_GE(peak, CacheContent::MemoryLimit(CONTENT_TEXT));
  EXPECT_LE(peak, CacheContent::MemoryLimit(CONTENT_TEXT) + 64 * 1024);
  listener.paused = false;
  listener.HandleMessage(MSG_URL_DATA_ARRIVED, reinterpret_cast<MessageParam>(listener.url.Record()), 0);
  EXPECT_TRUE(PumpUntil([&] { return Ended(listener.url); }, 30000));
  router_.UnsubscribeListener(&listener);
  EXPECT_EQ(listener.url.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_LOADED);
  EXPECT_EQ(recorder_.LoadError(), 0);
  EXPECT_EQ(listener.got, file.size());
  EXPECT_EQ(listener.same, file.size());
  EXPECT_LE(listener.peak, CacheContent::MemoryLimit(CONTENT_TEXT) + 64 * 1024);
  listener.reader.reset();
}

// A refused secure connection fails its load once, every time, and leaves
// nothing behind that keeps the core busy.
TEST_F(TlsHttpsLoadTest, ARefusedConnectionFailsItsLoadOnceAndLeavesTheCoreIdle) {
  const ServerRow row{"rsa", "AES128-SHA", 0x002F, "-tls1", 1};
  Enable(row);
  // Nothing listens on the port once its server has stopped.
  ScriptedServer gone;
  ASSERT_TRUE(gone.Start({ServerScript().Stall()})) << gone.Error();
  const int port = gone.Port();
  gone.Stop();
  for (int run = 0; run < 30; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    recorder_.Clear();
    const std::string path = "/x" + std::to_string(run) + ".css";
    UrlHandle url = Url("https://localhost:" + std::to_string(port) + path);
    int started = 0;
    ASSERT_EQ(url.StartLoad(&router_, UrlHandle(), &started), STATUS_OK);
    ASSERT_TRUE(PumpUntil([&] { return Ended(url); }, 10000, 10));
    EXPECT_EQ(url.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_FAILED);
    EXPECT_EQ(recorder_.LoadError(), NETERR_REFUSED);
    // Nothing more comes of it, however long the clock runs on.
    EXPECT_FALSE(PumpUntil([] { return false; }, 100, 1000));
    EXPECT_EQ(std::count(recorder_.ids.begin(), recorder_.ids.end(), MSG_URL_LOAD_ERROR), 1);
    // No message is posted again at once.
    int immediate = 0;
    for (int slice = 0; slice < 100; ++slice) {
      bool handled = false;
      if (g_core.RunSlice(&handled) == 0) ++immediate;
    }
    EXPECT_EQ(immediate, 0);
  }
}

}  // namespace
