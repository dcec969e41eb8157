/*
 * Plays FTP sessions against the control link without a network. A scripted control connection
 * answers each command by a rule, OnDataReady is called until no bytes are left, and the command
 * log, the request's error and the data ports asked for are compared. A process-wide maker
 * supplies data connections that connect, are refused or stay silent, as two globals say. One
 * fixture builds a single link by hand; the other lets the server entry make its links, which
 * shows logins being shared and retried.
 */
#include "core/net/ftp/ftp_control_link.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "core/base/messages/message_ids.h"
#include "core/base/messages/message_router.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/net/ftp/ftp_request_node.h"
#include "core/net/net_connection.h"
#include "core/port/port_socket_address.h"
#include "core/url/model/url_host.h"
#include "core/url/service/net_errors.h"
#include "core/url/testing/url_module_fixture.h"

namespace {

// A rule of the in-memory server: the command line (without CR LF; a last
// "*" matches any rest) and what it answers.
struct Rule {
  std::string match;
  // Sent exactly as written, and may hold several replies at once: "150 ok" and "226 Done." in one
  // string end a transfer without a further command.
  std::string reply;
};

// The control connection: answers each command line by the first rule that
// matches, and hands its bytes over `chunk` at a time. Its own buffers are
// taken up front, so allocation failures land in the link alone.
class ScriptedControl final : public NetNode {
 public:
  ScriptedControl(const std::vector<Rule>* rules, size_t chunk)
      : NetNode(nullptr, nullptr), rules_(rules), chunk_(chunk) {
    // The longest script, the storm of 5000 lines of 20 bytes, comes to 100000 bytes and fits in
    // these 1048576, so the buffer need not grow in the middle of a session.
    incoming.reserve(1 << 20);
    sent.reserve(4096);
    log.reserve(256);
  }
  void HandleMessage(MessageId, MessageParam, MessageParam) override {}
  Status AttachListener(MessageListener*, NetNode*) override { return STATUS_OK; }
  int Load() override { return 1; }
  void SendBytes(Own<uint8_t[]> buffer, uint32_t length) override {
    sent.append(reinterpret_cast<const char*>(buffer.get()), length);
    // Takes out the complete lines and leaves an unfinished one for the next call. Answers are
    // appended in the order of the commands, so commands sent together get their replies in turn.
    for (size_t end; (end = sent.find("\r\n")) != std::string::npos;) {
      log.emplace_back(sent, 0, end);
      sent.erase(0, end + 2);
      incoming += Answer(log.back());
    }
  }
  uint32_t ReadRaw(uint8_t* buffer, uint32_t capacity) override {
    // With a chunk of 1 a reply is cut even between its CR and LF, which the link's parser has to
    // put together again.
    const auto count = static_cast<uint32_t>(std::min({static_cast<size_t>(capacity), chunk_, incoming.size()}));
    std::copy_n(incoming.data(), count, buffer);
    incoming.erase(0, count);
    return count;
  }
  void Close(int) override {}
  int IsConnected(int, int) override { return ended ? 0 : 1; }
  int AtEnd() override { return ended && incoming.empty() ? 1 : 0; }
  void SetNoRetry(int, int) override {}
  int IsClosed() override { return 0; }

  // The first match wins, so a special rule must stand above a general one: "CWD f" before "CWD
  // *". The star is cut off and the rest compared as a prefix. A command without a rule gets a
  // 502, which shows up in the log or the outcome instead of stalling the session.
  const std::string& Answer(const std::string& line) const {
    // Static because the function returns a reference, which must stay valid after the call.
    static const std::string unknown = "502 Not in the script.\r\n";
    for (const Rule& rule : *rules_) {
      const bool prefix = !rule.match.empty() && rule.match.back() == '*';
      const std::string_view head(rule.match.data(), rule.match.size() - (prefix ? 1 : 0));
      if (prefix ? std::string_view(line).substr(0, head.size()) == head : line == head) return rule.reply;
    }
    return unknown;
  }

  std::string incoming;
  std::string sent;
  std::vector<std::string> log;
  bool ended = false;

 private:
  // Borrowed, not copied: the rules have to live for as long as commands may still be answered.
  const std::vector<Rule>* rules_;
  size_t chunk_;
};

// The data connections the link asks for; none ever connects unless a test
// says so.
struct DataAttempt {
  uint16_t port;
};
// These are globals because the maker is a plain function, with no object to keep state in. The
// fixture resets them before each test.
std::vector<DataAttempt> g_attempts;
bool g_data_connects = false;
// 0 refuses nothing, since no scripted reply names port 0.
uint16_t g_refused_port = 0;  // its connect is refused at once

class DataWire final : public NetNode {
 public:
  DataWire(MessageRouter* target, bool refused) noexcept
      : NetNode(nullptr, target), refused_(refused) {}
  void HandleMessage(MessageId, MessageParam, MessageParam) override {}
  Status AttachListener(MessageListener*, NetNode*) override { return STATUS_OK; }
  // Returns 1 in each case; the outcome comes later as a posted message, so the link goes on with
  // its commands before it hears of a refusal. With neither global set nothing is posted, which
  // plays a connection that hangs.
  int Load() override {
    if (refused_) {
      Post(MSG_NODE_FAILED, NETERR_REFUSED);
    } else if (g_data_connects) {
      Post(MSG_NODE_CONNECTED, 0);
    }
    return 1;
  }
  void SendBytes(Own<uint8_t[]>, uint32_t) override {}
  uint32_t ReadRaw(uint8_t*, uint32_t) override { return 0; }
  void Close(int) override {}
  int IsConnected(int, int) override { return 0; }
  int AtEnd() override { return 0; }
  void SetNoRetry(int, int) override {}
  int IsClosed() override { return 0; }

 private:
  bool refused_;
};

// Every request for a data connection is recorded, including one that is then refused. An empty
// list therefore proves that no connection was tried at all.
Own<NetNode> RecordDataAttempt(MessageRouter* target, UrlHost*, uint16_t port) {
  g_attempts.push_back({port});
  return MakeOwn<DataWire>(target, port == g_refused_port);
}

class Recorder final : public MessageListener {
 public:
  // Room is taken up front, so that the recorder does not have to grow while allocations are being
  // made to fail.
  Recorder() { seen.reserve(64); }
  void HandleMessage(MessageId id, MessageParam, MessageParam second) override { seen.push_back({id, second}); }
  std::vector<std::pair<MessageId, MessageParam>> seen;
};

struct Scenario {
  const char* name;
  const char* path;
  const char* user;
  const char* password;
  int type;
  // Left empty, it becomes the plain "220 Hello." when the scenario goes through Run.
  std::string greeting;
  std::vector<Rule> rules;
  // The complete log in order, not a selection: one extra or missing command fails the scenario.
  std::vector<std::string> commands;
  int error;  // of the request's failure; 0: none
  // In the order they were asked for; a port that is opened twice is listed twice.
  std::vector<uint16_t> data_ports;
  // A resume: the held bytes and the time they came with.
  uint64_t resume = 0;
  const char* stored_time = "";
  // What the request holds in the end; null: not looked at.
  const char* message = nullptr;
  // Looked at, like the file size below, only when the scenario sets a resume offset.
  bool rest_accepted = false;
  uint64_t file_size = 0;
};

const std::vector<Rule> LOGIN = {
    {"USER anonymous", "331 Password please.\r\n"},
    {"PASS guest@", "230 In.\r\n"},
    {"PWD", "257 \"/\" is home.\r\n"},
    {"EPSV ALL", "200 Only EPSV.\r\n"},
    {"REST 0", "350 Restart at 0.\r\n"},
    {"TYPE I", "200 Image.\r\n"},
};
// What a first login to a server sends when the rules above answer it. A later login to a known
// server can be shorter, as what was learned about EPSV and REST is kept in the server entry.
const std::vector<std::string> LOGGED_IN = {"USER anonymous", "PASS guest@", "PWD", "EPSV ALL", "REST 0", "TYPE I"};

// The scenario's rules go in front of the login's, and the first match wins, so a scenario can
// replace a login reply: its own "REST 0" with 500 hides the 350 in LOGIN.
std::vector<Rule> With(std::vector<Rule> front) {
  front.insert(front.end(), LOGIN.begin(), LOGIN.end());
  return front;
}
std::vector<std::string> After(std::vector<std::string> rest) {
  std::vector<std::string> all = LOGGED_IN;
  all.insert(all.end(), rest.begin(), rest.end());
  return all;
}

class FtpControlLinkTest : public UrlModuleFixture {
 protected:
  void SetUp() override {
    UrlModuleFixture::SetUp();
    router_ = g_core.MainRouter();
    g_attempts.clear();
    // Taken here so that recording a port does not allocate during the sweep.
    g_attempts.reserve(64);
    g_data_connects = false;
    g_refused_port = 0;
    SetFtpDataConnectionMaker(RecordDataAttempt);
    SetUrlSocketAddressFactory(&PortSocketAddress::Create);
    servers_ = MakeOwn<FtpServerEntryList>(router_);
    ASSERT_TRUE(hosts_.Create().IsOk());
    ASSERT_TRUE(hosts_.FindOrAdd("ftp.test", true, &host_).IsOk());
    ASSERT_TRUE(host_->SetAddressFromText(u"127.0.0.1").IsOk());
  }
  void TearDown() override {
    // Tests that clean up for themselves have unsubscribed and dropped the request already, and
    // then there is nothing to undo.
    if (request_) router_->UnsubscribeListener(&recorder_);
    // The link holds plain pointers to the request and its server entry, so it goes first, then
    // the request, then the entries. Deferred nodes are worked off while the makers are still set.
    link_.reset();
    request_.reset();
    servers_.reset();
    NetNode::ProcessDeferredNodes();
    SetFtpDataConnectionMaker(nullptr);
    SetUrlSocketAddressFactory(nullptr);
    UrlModuleFixture::TearDown();
  }

  // Logs in and runs the request until the server has nothing more to say.
  ScriptedControl* Run(const Scenario& s, size_t chunk) {
    // Messages left from an earlier run would otherwise be taken for this one's, and RequestError
    // returns the first failure it finds.
    recorder_.seen.clear();
    request_ = MakeOwn<FtpRequestNode>(nullptr, router_, servers_.get());
    EXPECT_TRUE(request_->Setup(server_host_ ? server_host_ : host_, 21, s.path, s.user, s.password, s.type).IsOk());
    request_->SetResume(s.resume);
    EXPECT_TRUE(request_->ModificationTime().Set(s.stored_time).IsOk());
    for (MessageId id : {MSG_NODE_FAILED, MSG_NODE_FINISHED}) {
      EXPECT_TRUE(router_->Subscribe(&recorder_, id, request_->Id()).IsOk());
    }
    auto* control = new ScriptedControl(&s.rules, chunk);  // the link owns its sink
    // The greeting is waiting before the link exists, but nothing reads it until Drive. The
    // request is therefore assigned to a link that has not logged in yet and has to keep it
    // through the login.
    control->incoming = s.greeting.empty() ? "220 Hello.\r\n" : s.greeting;
    EXPECT_TRUE(FtpControlLink::Create(router_, control, &link_).IsOk());
    link_->SetServerEntry(request_->Entry());
    EXPECT_EQ(1, link_->AssignRequest(request_.get(), false));
    Drive(control);
    return control;
  }
  void Drive(ScriptedControl* control) {
    // Commands sent during a call put new replies into the buffer, so the loop goes on until the
    // script is silent. The guard stops a link that no longer reads. 1000 turns are enough for
    // 100000 one-byte pieces only if one call reads many pieces.
    for (int guard = 0; guard < 1000 && !control->incoming.empty(); ++guard) link_->OnDataReady(0);
    // Delivered last, so that the messages posted along the way have reached the recorder before a
    // test looks at it.
    RunDue();
  }
  // Gives the first failure. 0 means that none was heard, both for a finished request and for one
  // still waiting, as in the scenarios that stop after "150 ok".
  int RequestError() const {
    for (const auto& [id, second] : recorder_.seen) {
      if (id == MSG_NODE_FAILED) return static_cast<int>(second);
    }
    return 0;
  }

  MessageRouter* router_ = nullptr;
  UrlHostTable hosts_;
  UrlHost* host_ = nullptr;
  UrlHost* server_host_ = nullptr;  // another server than host_, when set
  Own<FtpServerEntryList> servers_;
  Own<FtpRequestNode> request_;
  Own<FtpControlLink> link_;
  Recorder recorder_;
};

// One row is one session. Rows that end with error 0 after a 150 are still open, as no 226 was
// scripted. QUIT is part of the expected log where the link gives the session up: after a failed
// login, a 421 or a bad EPSV port. After 425, 426 and 451 only the request fails and no QUIT goes
// out.
std::vector<Scenario> Scenarios() {
  // 5000 preliminary replies in a row must neither finish nor fail the request; only the 426
  // behind them does.
  const std::string storm = [] {
    std::string text;
    for (int i = 0; i < 5000; ++i) text += "150 Still opening.\r\n";
    return text;
  }();
  // When SIZE gets a 500, the link walks: CWD / and CWD a succeed, and the 550 to CWD f shows that
  // f is the file. A refused LIST on d/x leads to CDUP, a second EPSV and RETR x, hence port 40005
  // twice. A resume at 3145728 sends REST when the MDTM time equals the stored one, and leaves out
  // MODE B. A different or unreadable time drops the resume, but with no stored time and MDTM
  // refused, REST is still tried.
  return {
      {"a multi-line greeting with lines not starting with a digit is one reply", "f", "", "", 0,
       "220-Welcome\r\n  to the scripted server\r\n220-\r\n220 Ready.\r\n",
       With({{"SIZE f", "213 5\r\n"}, {"MDTM f", "213 20240101000000\r\n"}, {"MODE B", "200 Block.\r\n"},
             {"EPSV", "229 Entering (|||40001|)\r\n"}, {"RETR f", "150 Here.\r\n"}}),
       After({"SIZE f", "MDTM f", "MODE B", "EPSV", "RETR f"}), 0, {40001}},
      {"230 after USER skips PASS", "", "", "", FTP_TRANSFER_DIRECTORY, "",
       {{"USER anonymous", "230 No password needed.\r\n"}, {"EPSV ALL", "200 ok\r\n"}, {"REST 0", "350 ok\r\n"},
        {"TYPE I", "200 ok\r\n"}, {"MODE B", "200 ok\r\n"}, {"EPSV", "229 (|||40002|)\r\n"}, {"LIST", "150 ok\r\n"}},
       {"USER anonymous", "EPSV ALL", "REST 0", "TYPE I", "MODE B", "EPSV", "LIST"}, 0, {40002}},
      {"331 to a named user without a password", "f", "alice", "", 0, "", {{"USER alice", "331 Password?\r\n"}},
       {"USER alice", "QUIT"}, FTPERR_PASSWORD_REQUIRED, {}},
      {"a typed password goes out as given; 530 fails the login", "f", "bob", "p%41ss", 0, "",
       {{"USER bob", "331 Password?\r\n"}, {"PASS p%41ss", "530 Wrong.\r\n"}}, {"USER bob", "PASS p%41ss", "QUIT"},
       FTPERR_LOGIN_FAILED, {}},
      {"a raw line end in a name never reaches the wire", "f", "x\r\nDELE y", "pw", 0, "", {}, {}, FTPERR_GENERIC, {}},
      {"EPSV refused fails the request", "f", "", "", 0, "",
       With({{"SIZE f", "213 5\r\n"}, {"MDTM f", "500 no\r\n"}, {"MODE B", "502 no\r\n"},
             {"EPSV", "500 no\r\n"}}),
       After({"SIZE f", "MDTM f", "MODE B", "EPSV"}), FTPERR_GENERIC, {}},
      {"EPSV with '!' delimiters, port 21 refused", "f", "", "", 0, "",
       With({{"SIZE f", "213 5\r\n"}, {"MDTM f", "213 1\r\n"}, {"MODE B", "200 ok\r\n"},
             {"EPSV", "229 Entering (!!!21!)\r\n"}}),
       After({"SIZE f", "MDTM f", "MODE B", "EPSV", "QUIT"}), FTPERR_DATA_CONNECTION, {}},
      {"EPSV with '%' delimiters opens its port", "f", "", "", 0, "",
       With({{"SIZE f", "213 5\r\n"}, {"MDTM f", "213 1\r\n"}, {"MODE B", "200 ok\r\n"},
             {"EPSV", "229 Entering (%%%40003%)\r\n"}, {"RETR f", "150 ok\r\n"}}),
       After({"SIZE f", "MDTM f", "MODE B", "EPSV", "RETR f"}), 0, {40003}},
      {"500 to SIZE walks the path one folder at a time", "a/f", "", "", 0, "",
       With({{"SIZE a/f", "500 What?\r\n"}, {"CWD /", "250 ok\r\n"}, {"CWD a", "250 ok\r\n"},
             {"CWD f", "550 not a folder\r\n"}, {"MODE B", "200 ok\r\n"}, {"EPSV", "229 (|||40004|)\r\n"},
             {"RETR f", "150 ok\r\n"}}),
       After({"SIZE a/f", "CWD /", "CWD a", "CWD f", "MODE B", "EPSV", "RETR f"}), 0, {40004}},
      {"LIST refused inside a folder: CDUP, then RETR of the entry", "d/x", "", "", FTP_TRANSFER_DIRECTORY, "",
       With({{"SIZE d/x", "550 No size.\r\n"}, {"CWD d/x", "250 ok\r\n"}, {"MODE B", "200 ok\r\n"},
             {"EPSV", "229 (|||40005|)\r\n"}, {"LIST", "550 It is a file.\r\n"}, {"CDUP", "250 ok\r\n"},
             {"RETR x", "150 ok\r\n"}}),
       After({"SIZE d/x", "CWD d/x", "MODE B", "EPSV", "LIST", "CDUP", "EPSV", "RETR x"}), 0, {40005, 40005}},
      {"421 ends the session", "f", "", "", 0, "", With({{"SIZE f", "421 Going down.\r\n"}}), After({"SIZE f", "QUIT"}),
       FTPERR_SERVICE_UNAVAILABLE, {}},
      {"425 is a data connection failure", "f", "", "", 0, "",
       With({{"SIZE f", "213 1\r\n"}, {"MDTM f", "213 1\r\n"}, {"MODE B", "200 ok\r\n"},
             {"EPSV", "229 (|||40006|)\r\n"}, {"RETR f", "425 No data connection.\r\n"}}),
       After({"SIZE f", "MDTM f", "MODE B", "EPSV", "RETR f"}), FTPERR_DATA_CONNECTION, {40006}},
      {"426 aborts the transfer", "f", "", "", 0, "",
       With({{"SIZE f", "213 1\r\n"}, {"MDTM f", "213 1\r\n"}, {"MODE B", "200 ok\r\n"},
             {"EPSV", "229 (|||40007|)\r\n"}, {"RETR f", "150 ok\r\n426 Aborted.\r\n"}}),
       After({"SIZE f", "MDTM f", "MODE B", "EPSV", "RETR f"}), FTPERR_TRANSFER_ABORTED, {40007}},
      {"451 aborts the transfer", "f", "", "", 0, "",
       With({{"SIZE f", "213 1\r\n"}, {"MDTM f", "213 1\r\n"}, {"MODE B", "200 ok\r\n"},
             {"EPSV", "229 (|||40008|)\r\n"}, {"RETR f", "451 Local error.\r\n"}}),
       After({"SIZE f", "MDTM f", "MODE B", "EPSV", "RETR f"}), FTPERR_TRANSFER_ABORTED, {40008}},
      {"a 1xx storm during RETR", "f", "", "", 0, "",
       With({{"SIZE f", "213 1\r\n"}, {"MDTM f", "213 1\r\n"}, {"MODE B", "200 ok\r\n"},
             {"EPSV", "229 (|||40009|)\r\n"}, {"RETR f", storm + "426 Gone.\r\n"}}),
       After({"SIZE f", "MDTM f", "MODE B", "EPSV", "RETR f"}), FTPERR_TRANSFER_ABORTED, {40009}},
      {"CR LF escaped in a path stays one command", "a%0D%0ADELE%20b", "", "", 0, "",
       With({{"CWD /", "250 ok\r\n"}, {"SIZE *", "550 No.\r\n"}, {"CWD *", "550 No.\r\n"},
             {"MDTM *", "550 No.\r\n"}, {"MODE B", "200 ok\r\n"}, {"EPSV", "229 (|||40011|)\r\n"},
             {"RETR *", "550 No such file.\r\n"}}),
       After({"SIZE a%0D%0ADELE b", "CWD a%0D%0ADELE b", "CWD /", "SIZE a%0D%0ADELE b", "CWD a%0D%0ADELE b",
              "MODE B", "SIZE a%0D%0ADELE b", "MDTM a%0D%0ADELE b", "EPSV", "RETR a%0D%0ADELE b"}),
       FTPERR_NOT_FOUND, {40011}},
      {"a resume restarts after the held bytes in stream mode", "f", "", "", 0, "",
       With({{"SIZE f", "213 7340032\r\n"}, {"MDTM f", "213 20240101120000\r\n"}, {"EPSV", "229 (|||40012|)\r\n"},
             {"REST 3145728", "350 Restarting at 3145728.\r\n"}, {"RETR f", "150 ok\r\n"}}),
       After({"SIZE f", "MDTM f", "EPSV", "REST 3145728", "RETR f"}), 0, {40012}, 3145728, "20240101120000", nullptr,
       true, 7340032},
      {"a file whose time changed is fetched from the start", "f", "", "", 0, "",
       With({{"SIZE f", "213 9\r\n"}, {"MDTM f", "213 20250101120000\r\n"}, {"MODE B", "200 ok\r\n"},
             {"EPSV", "229 (|||40013|)\r\n"}, {"RETR f", "150 ok\r\n"}}),
       After({"SIZE f", "MDTM f", "MODE B", "EPSV", "RETR f"}), 0, {40013}, 3145728, "20240101120000", nullptr, false,
       9},
      {"a time that does not read proves nothing: no resume", "f", "", "", 0, "",
       With({{"SIZE f", "213 9\r\n"}, {"MDTM f", "213 \r\n"}, {"MODE B", "200 ok\r\n"},
             {"EPSV", "229 (|||40014|)\r\n"}, {"RETR f", "150 ok\r\n"}}),
       After({"SIZE f", "MDTM f", "MODE B", "EPSV", "RETR f"}), 0, {40014}, 100, "20240101120000", nullptr, false, 9},
      {"REST refused: RETR from the start", "f", "", "", 0, "",
       With({{"SIZE f", "213 9\r\n"}, {"MDTM f", "500 no\r\n"}, {"EPSV", "229 (|||40015|)\r\n"},
             {"REST 100", "502 No restarts.\r\n"}, {"RETR f", "150 ok\r\n"}}),
       After({"SIZE f", "MDTM f", "EPSV", "REST 100", "RETR f"}), 0, {40015}, 100, "", nullptr, false, 9},
      {"a server that refuses REST 0 is never asked to restart", "f", "", "", 0, "",
       With({{"REST 0", "500 What?\r\n"}, {"SIZE f", "213 9\r\n"}, {"MDTM f", "213 20240101120000\r\n"},
             {"MODE B", "200 ok\r\n"}, {"EPSV", "229 (|||40016|)\r\n"}, {"RETR f", "150 ok\r\n"}}),
       After({"SIZE f", "MDTM f", "MODE B", "EPSV", "RETR f"}), 0, {40016}, 100, "20240101120000", nullptr, false, 9},
      {"a multi-line greeting stays above a folder whose replies have one line", "d/", "", "", 0,
       "220-Welcome to the folders.\r\n220-Be nice.\r\n220 Ready.\r\n",
       With({{"CWD d/", "250 OK. Current directory is /d\r\n"}, {"MODE B", "200 ok\r\n"},
             {"EPSV", "229 (|||40017|)\r\n"}, {"LIST", "150 ok\r\n"}}),
       After({"CWD d/", "MODE B", "EPSV", "LIST"}), 0, {40017}, 0, "", "Welcome to the folders.\r\nBe nice.\r\n"},
      {"a folder's own message replaces the greeting", "d/", "", "", 0, "220-Welcome.\r\n220 Ready.\r\n",
       With({{"CWD d/", "250-Read me first.\r\n250 OK.\r\n"}, {"MODE B", "200 ok\r\n"},
             {"EPSV", "229 (|||40018|)\r\n"}, {"LIST", "150 ok\r\n"}}),
       After({"CWD d/", "MODE B", "EPSV", "LIST"}), 0, {40018}, 0, "", "Read me first.\r\n"},
  };
}

TEST_F(FtpControlLinkTest, ScenariosGiveTheirCommandLogAndOutcomeInAnyPieces) {
  for (const Scenario& s : Scenarios()) {
    // One byte splits every reply, seven cuts lines at odd places, and 65536 can bring several
    // replies in one read. The log and the outcome must not depend on it.
    for (size_t chunk : {size_t{1}, size_t{7}, size_t{65536}}) {
      SCOPED_TRACE(std::string(s.name) + ", pieces of " + std::to_string(chunk));
      // A server entry remembers what a session learned, such as EPSV or SIZE being refused, and
      // this changes the commands of the next login. A new list makes each run a first login.
      servers_ = MakeOwn<FtpServerEntryList>(router_);
      g_attempts.clear();
      ScriptedControl* control = Run(s, chunk);
      EXPECT_EQ(s.commands, control->log);
      EXPECT_EQ(s.error, RequestError());
      std::vector<uint16_t> ports;
      for (const DataAttempt& a : g_attempts) ports.push_back(a.port);
      EXPECT_EQ(s.data_ports, ports);
      if (s.message) {
        // Null and empty text count as the same here, since EXPECT_STREQ would tell them apart.
        ByteString message;
        ASSERT_TRUE(request_->CopyText(&message).IsOk());
        EXPECT_STREQ(s.message, message.CStr() ? message.CStr() : "");
      }
      if (s.resume) {
        EXPECT_EQ(s.rest_accepted, request_->RestAccepted());
        EXPECT_EQ(s.file_size, request_->FileSize());
      }
      router_->UnsubscribeListener(&recorder_);
      // The control connection goes with its link, so the log has to be read before this point.
      link_.reset();
      request_.reset();
      NetNode::ProcessDeferredNodes();
    }
  }
}

TEST_F(FtpControlLinkTest, OutOfMemoryFailsTheRequestWithNoMemoryOrLeavesTheSessionWhole) {
  // Ends with a 226, unlike most of the scenarios, so that a run that gets over its shortage can
  // reach the finish message. The data ports are not checked here.
  const Scenario walked{"walked", "a/f", "", "", 0, "220-Multi\r\n220 line.\r\n",
                        With({{"SIZE a/f", "500 What?\r\n"}, {"CWD /", "250 ok\r\n"}, {"CWD a", "250 ok\r\n"},
                              {"CWD f", "550 not a folder\r\n"}, {"MODE B", "200 ok\r\n"},
                              {"EPSV", "229 (|||40030|)\r\n"}, {"RETR f", "150 ok\r\n226 Done.\r\n"}}),
                        After({"SIZE a/f", "CWD /", "CWD a", "CWD f", "MODE B", "EPSV", "RETR f"}), 0, {}};
  // Takes the resume path: the stored time equals the MDTM reply, so REST 4 is sent and MODE B is
  // not.
  const Scenario resumed{"resumed", "f", "", "", 0, "220-Multi\r\n220 line.\r\n",
                         With({{"SIZE f", "213 9\r\n"}, {"MDTM f", "213 20240101120000\r\n"},
                               {"EPSV", "229 (|||40031|)\r\n"}, {"REST 4", "350 ok\r\n"},
                               {"RETR f", "150 ok\r\n226 Done.\r\n"}}),
                         After({"SIZE f", "MDTM f", "EPSV", "REST 4", "RETR f"}), 0, {}, 4, "20240101120000"};
  for (const Scenario& s : {walked, resumed}) {
    SCOPED_TRACE(s.name);
    // Called before and after a round. A round that returned early has left some of these objects
    // behind, and the next one must not start with them. Each reset also works on a null handle.
    auto clear = [this] {
      router_->UnsubscribeListener(&recorder_);
      link_.reset();
      request_.reset();
      servers_.reset();
      NetNode::ProcessDeferredNodes();
    };
    // The body is run again and again with a different allocation failing, so it has to build
    // everything anew and accept a failure at each step.
    const uint64_t failures = SweepAllocationFailures([&] {
      clear();
      servers_ = MakeOwn<FtpServerEntryList>(router_);
      if (!servers_) return;
      recorder_.seen.clear();
      request_ = MakeOwn<FtpRequestNode>(nullptr, router_, servers_.get());
      if (!request_) return;
      if (!request_->Setup(host_, 21, s.path, s.user, s.password, s.type).IsOk()) return;
      request_->SetResume(s.resume);
      if (!request_->ModificationTime().Set(s.stored_time).IsOk()) return;
      // A subscription that fails is let pass: the recorder then hears less, and the check on the
      // commands sent still applies.
      for (MessageId id : {MSG_NODE_FAILED, MSG_NODE_FINISHED}) (void)router_->Subscribe(&recorder_, id, request_->Id());
      ScriptedControl* control = nullptr;
      try {
        // Pieces of 5 bytes make the link assemble its replies while memory is short. The
        // constructor's reserves throw instead of returning null, hence the catch.
        control = new ScriptedControl(&s.rules, 5);
      } catch (const std::bad_alloc&) {
        return;  // the double's own buffers
      }
      control->incoming = s.greeting;
      if (FtpControlLink::Create(router_, control, &link_).IsOk()) {
        link_->SetServerEntry(request_->Entry());
        if (link_->AssignRequest(request_.get(), false) == 1) Drive(control);
        const int error = RequestError();
        // Three outcomes are allowed. A failure must carry NETERR_NO_MEMORY; a finish must come
        // with the complete log; and if nothing was heard, only the prefix check below applies.
        if (error != 0) {
          EXPECT_EQ(NETERR_NO_MEMORY, error);
        } else if (!recorder_.seen.empty()) {
          EXPECT_EQ(s.commands, control->log);
        }
        // Whatever was sent is a prefix of the session, and a failed one
        // may end with QUIT: nothing half-made goes out.
        const std::vector<std::string>& log = control->log;
        // Leaves a closing QUIT out of the count after a failure. A log of "USER anonymous",
        // "QUIT" counts as 1 and is compared with the first expected command alone.
        const size_t sent = log.size() - (error != 0 && !log.empty() && log.back() == "QUIT" ? 1 : 0);
        EXPECT_LE(sent, s.commands.size());
        EXPECT_TRUE(std::equal(log.begin(), log.begin() + static_cast<std::ptrdiff_t>(sent), s.commands.begin()));
      }
      clear();
    });
    // Shows that the sweep really reached into the session and did not end after a few
    // allocations.
    EXPECT_GT(failures, 10u);
  }
}

TEST_F(FtpControlLinkTest, PasvToAnotherHostOrPortTwentyOneIsRefusedWithNoConnect) {
  for (const char* reply : {"227 Entering (10,0,0,1,156,64)\r\n", "227 Entering (127,0,0,1,0,21)\r\n"}) {
    SCOPED_TRACE(reply);
    // Kept for both runs below, so that the second login knows what the first one learned; new for
    // each reply, so that the first run really is a first login.
    servers_ = MakeOwn<FtpServerEntryList>(router_);
    g_attempts.clear();
    Scenario s{"", "f", "", "", 0, "",
               With({{"SIZE f", "213 1\r\n"}, {"MDTM f", "213 1\r\n"}, {"MODE B", "200 ok\r\n"},
                     {"EPSV", "500 no\r\n"}, {"PASV", reply}}),
               {}, 0, {}};
    // The first login learns that EPSV is not there.
    Run(s, 64);
    router_->UnsubscribeListener(&recorder_);
    link_.reset();
    request_.reset();
    ScriptedControl* control = Run(s, 64);
    // Later logins know the server: no EPSV, REST already probed.
    const std::vector<std::string> expected = {"USER anonymous", "PASS guest@", "PWD",  "TYPE I",
                                               "SIZE f",         "MDTM f",      "MODE B", "PASV", "QUIT"};
    EXPECT_EQ(expected, control->log);
    EXPECT_EQ(FTPERR_DATA_CONNECTION, RequestError());
    // Covers both runs: the first fails at EPSV and the second at the PASV reply, so neither asks
    // for a data connection.
    EXPECT_TRUE(g_attempts.empty());
    router_->UnsubscribeListener(&recorder_);
    link_.reset();
    request_.reset();
  }
}

TEST_F(FtpControlLinkTest, PasvIsRefusedWhileTheServersAddressIsUnknown) {
  ASSERT_TRUE(hosts_.FindOrAdd("unresolved.test", true, &server_host_).IsOk());
  Scenario s{"", "f", "", "", 0, "",
             With({{"SIZE f", "213 1\r\n"}, {"MDTM f", "213 1\r\n"}, {"MODE B", "200 ok\r\n"},
                   {"EPSV", "500 no\r\n"}, {"PASV", "227 Entering (127,0,0,1,156,64)\r\n"}}),
             {}, 0, {}};
  Run(s, 64);
  router_->UnsubscribeListener(&recorder_);
  link_.reset();
  request_.reset();
  // The second run is the one that matters: the first learns that EPSV is refused, and only then
  // does the link ask for PASV.
  ScriptedControl* control = Run(s, 64);
  // The last entry is the QUIT, so the command before it is the one that was refused.
  EXPECT_EQ("PASV", control->log[control->log.size() - 2]);
  EXPECT_EQ(FTPERR_DATA_CONNECTION, RequestError());
  EXPECT_TRUE(g_attempts.empty());
}

TEST_F(FtpControlLinkTest, AReplyLongerThanTheBufferFailsAndTheLinkIsNotReused) {
  // One line of 4 + 102400 + 2 = 102406 bytes, whose CR LF comes only at the very end. The link
  // cannot find where the reply stops, so the connection must not serve another request: the rest
  // of the line could be read as the next reply.
  Scenario s{"", "f", "", "", 0, "", With({{"SIZE f", "213 " + std::string(100 * 1024, '7') + "\r\n"}}), {}, 0, {}};
  Run(s, 4096);
  EXPECT_EQ(NETERR_GENERIC, RequestError());
  EXPECT_FALSE(link_->Reusable());
  EXPECT_TRUE(link_->IsAtEnd());
}

TEST_F(FtpControlLinkTest, AnIdleLinkClosesBetweenSixtyAndOneHundredTwentySeconds) {
  Scenario s{"", "", "", "", FTP_TRANSFER_DIRECTORY, "",
             With({{"MODE B", "200 ok\r\n"}, {"EPSV", "229 (|||40010|)\r\n"}, {"LIST", "150 ok\r\n226 Done.\r\n"}}),
             {}, 0, {}};
  // Listens to the link itself, where recorder_ hears the request. It can subscribe only after
  // Run, which makes the link.
  Recorder own;
  Run(s, 64);
  ASSERT_TRUE(router_->Subscribe(&own, MSG_NODE_FINISHED, link_->Id()).IsOk());
  // The 226 has released the request, and the idle time starts to count only now.
  EXPECT_FALSE(link_->HasRequest());
  clock_.Advance(59000);
  RunDue();
  EXPECT_TRUE(own.seen.empty());
  // 59000 and 61000 make 120000 together: nothing may happen in the first step, and the link must
  // have closed by the end of the second.
  clock_.Advance(61000);
  RunDue();
  EXPECT_FALSE(own.seen.empty());
  EXPECT_LE(clock_.TickMs(), 1000 + 120000);
  // The recorder is local to this test and must be off the router before it goes out of scope.
  router_->UnsubscribeListener(&own);
}

// Logins the server entry makes, each over its own scripted control
// connection playing the same rules.
std::vector<Rule> g_rules;
// Borrowed pointers in the order of the logins: index 0 is the first control connection and index
// 1 the one made for a retry.
std::vector<ScriptedControl*> g_controls;

// The caller takes the link over from the returned pointer; null says that none could be made. A
// control is listed only after its link was created, so the list's size is the number of logins
// begun.
FtpEntryLink* MakeScriptedLink(FtpServerEntry* entry, Own<NetConnection> /*unused*/) {
  auto* control = new ScriptedControl(&g_rules, 64);  // the link owns its sink
  control->incoming = "220 Hello.\r\n";
  Own<FtpControlLink> link;
  if (!FtpControlLink::Create(entry->Router(), control, &link).IsOk()) return nullptr;
  link->SetServerEntry(entry);
  g_controls.push_back(control);
  return link.release();
}

class FtpControlLinkEntryTest : public FtpControlLinkTest {
 protected:
  void SetUp() override {
    FtpControlLinkTest::SetUp();
    g_controls.clear();
    SetFtpLinkMaker(MakeScriptedLink);
  }
  void TearDown() override {
    for (Own<FtpRequestNode>& request : requests_) router_->UnsubscribeListener(request.get());
    // The requests point to the server list and go before it. The maker is cleared after the list
    // is gone, when no entry is left that could ask for a link.
    requests_.clear();
    servers_.reset();
    NetNode::ProcessDeferredNodes();
    SetFtpLinkMaker(nullptr);
    FtpControlLinkTest::TearDown();
  }
  // Only prepares and subscribes the request; nothing is sent until the caller calls Load. User
  // and password are empty, so the requests made here can share a login.
  FtpRequestNode* Queue(const char* path) {
    requests_.push_back(MakeOwn<FtpRequestNode>(nullptr, router_, servers_.get()));
    FtpRequestNode* request = requests_.back().get();
    EXPECT_TRUE(request->Setup(host_, 21, path, "", "", FTP_TRANSFER_NOT_GIVEN).IsOk());
    for (MessageId id : {MSG_NODE_FAILED, MSG_NODE_FINISHED}) {
      EXPECT_TRUE(router_->Subscribe(&recorder_, id, request->Id()).IsOk());
    }
    return request;
  }
  // Lets every scripted server answer until all are quiet.
  void Settle() {
    for (int round = 0; round < 100; ++round) {
      bool any = false;
      // Counted by index because a call in this loop can start another login, which adds to
      // g_controls and would invalidate an iterator. A control without a parent has no link left
      // to read it and is skipped.
      for (size_t i = 0; i < g_controls.size(); ++i) {
        ScriptedControl* control = g_controls[i];
        if (control->incoming.empty() || !control->Parent()) continue;
        any = true;
        control->Parent()->OnDataReady(0);
      }
      // Runs in a quiet round too, but then the function returns at once. Work that this call
      // starts in such a round is left for the next Settle.
      RunDue();
      if (!any) return;
    }
  }
  int Count(MessageId wanted) const {
    int count = 0;
    for (const auto& [id, second] : recorder_.seen) count += id == wanted ? 1 : 0;
    return count;
  }

  std::vector<Own<FtpRequestNode>> requests_;
};

TEST_F(FtpControlLinkEntryTest, LaterRequestsOfTheSameUserShareOneLogin) {
  g_rules = With({{"SIZE *", "213 3\r\n"}, {"MDTM *", "213 1\r\n"}, {"MODE B", "200 ok\r\n"},
                  {"EPSV", "229 (|||40020|)\r\n"}, {"RETR *", "150 ok\r\n226 Done.\r\n"}});
  for (const char* path : {"a", "b", "c", "d", "e"}) {
    FtpRequestNode* request = Queue(path);
    EXPECT_EQ(1, request->Load());
    // Each request finishes before the next is loaded, so the requests find an idle link and do
    // not compete for it.
    Settle();
  }
  // One control connection means one login; had the link not been kept after a 226, there would be
  // five.
  ASSERT_EQ(1u, g_controls.size());
  const std::vector<std::string>& log = g_controls[0]->log;
  EXPECT_EQ(1, std::count(log.begin(), log.end(), "USER anonymous"));
  for (const char* retr : {"RETR a", "RETR b", "RETR c", "RETR d", "RETR e"}) {
    EXPECT_EQ(1, std::count(log.begin(), log.end(), retr)) << retr;
  }
  EXPECT_EQ(5, Count(MSG_NODE_FINISHED));
  EXPECT_EQ(0, Count(MSG_NODE_FAILED));
}

TEST_F(FtpControlLinkEntryTest, InBlockModeTheOpenDataLinkCarriesTheNextFile) {
  // The data connection has to open here, since only an open one can be kept for the second file.
  g_data_connects = true;
  g_rules = With({{"SIZE *", "213 3\r\n"}, {"MDTM *", "213 1\r\n"}, {"MODE B", "200 ok\r\n"},
                  {"EPSV", "229 (|||40022|)\r\n"}, {"RETR *", "150 ok\r\n226 Done.\r\n"}});
  for (const char* path : {"a", "b"}) {
    EXPECT_EQ(1, Queue(path)->Load());
    Settle();
  }
  ASSERT_EQ(1u, g_controls.size());
  // The second file sends neither MODE B nor EPSV: in block mode the end of a file does not need
  // the connection to close, so the first one is used again. That is also why a single port is
  // recorded.
  EXPECT_EQ(After({"SIZE a", "MDTM a", "MODE B", "EPSV", "RETR a", "SIZE b", "MDTM b", "RETR b"}),
            g_controls[0]->log);
  EXPECT_EQ(1u, g_attempts.size());
  EXPECT_EQ(2, Count(MSG_NODE_FINISHED));
}

TEST_F(FtpControlLinkEntryTest, AnEpsvDataConnectionThatNeverConnectsIsRetriedWithPasv) {
  g_rules = With({{"SIZE f", "213 3\r\n"}, {"MDTM f", "213 1\r\n"}, {"MODE B", "200 ok\r\n"},
                  {"EPSV", "229 (|||40021|)\r\n"}, {"PASV", "227 Entering (127,0,0,1,156,86)\r\n"},
                  {"RETR f", "150 ok\r\n"}});
  FtpRequestNode* request = Queue("f");
  EXPECT_EQ(1, request->Load());
  Settle();
  ASSERT_EQ(1u, g_controls.size());
  EXPECT_EQ(After({"SIZE f", "MDTM f", "MODE B", "EPSV", "RETR f"}), g_controls[0]->log);
  // One millisecond short of the limit nothing may have changed; the next millisecond sets off the
  // retry.
  clock_.Advance(FtpControlLink::EPSV_CONNECT_MS - 1);
  RunDue();
  EXPECT_EQ(1u, g_controls.size());
  clock_.Advance(1);
  // Needed although Settle runs the queue as well. This call delivers the time-out and starts the
  // second login, so its greeting is waiting when Settle begins. Settle alone would find nothing
  // to read, start the login and return before playing it.
  RunDue();
  Settle();
  ASSERT_EQ(2u, g_controls.size());
  EXPECT_EQ("QUIT", g_controls[0]->log.back());
  // The retry skips EPSV ALL and REST 0, as the server entry already knows the answers, and asks
  // for PASV where the first login used EPSV.
  const std::vector<std::string> again = {"USER anonymous", "PASS guest@", "PWD",  "TYPE I",
                                          "SIZE f",         "MDTM f",      "MODE B", "PASV", "RETR f"};
  EXPECT_EQ(again, g_controls[1]->log);
  std::vector<uint16_t> ports;
  for (const DataAttempt& a : g_attempts) ports.push_back(a.port);
  // 156 * 256 + 86 is 40022, so the second attempt goes to the port of the PASV reply and not back
  // to 40021.
  EXPECT_EQ((std::vector<uint16_t>{40021, 156 * 256 + 86}), ports);
  // The retry stays hidden from the request's listener: a failed message here would mean that the
  // first attempt's time-out was passed on.
  EXPECT_EQ(0, Count(MSG_NODE_FAILED));
}

TEST_F(FtpControlLinkEntryTest, ASizeRefusedOnceMakesLaterRequestsWalkTheirFolders) {
  // The two exact CWD rules stand above "CWD *"; below it they would never match, and f and g
  // would be taken for folders.
  g_rules = With({{"SIZE *", "500 What?\r\n"},
                  {"CWD f", "550 Not a folder.\r\n"},
                  {"CWD g", "550 Not a folder.\r\n"},
                  {"CWD *", "250 ok\r\n"},
                  {"MODE B", "200 ok\r\n"},
                  {"EPSV", "229 (|||40024|)\r\n"},
                  {"RETR *", "150 ok\r\n226 Done.\r\n"}});
  EXPECT_EQ(1, Queue("a/f")->Load());
  Settle();
  ASSERT_EQ(1u, g_controls.size());
  // Both requests share one control log, so its length now marks where the second request's
  // commands begin.
  const size_t first = g_controls[0]->log.size();
  EXPECT_EQ(1, Queue("b/g")->Load());
  Settle();
  ASSERT_EQ(1u, g_controls.size());
  const std::vector<std::string> later(
      g_controls[0]->log.begin() + static_cast<std::ptrdiff_t>(first), g_controls[0]->log.end());
  // The refusal of SIZE for a/f is remembered, so b/g starts with the folder walk without asking
  // again.
  EXPECT_EQ(0, std::count(later.begin(), later.end(), "SIZE b/g"));
  EXPECT_EQ(1, std::count(later.begin(), later.end(), "CWD b"));
  EXPECT_EQ(1, std::count(later.begin(), later.end(), "RETR g"));
}

TEST_F(FtpControlLinkEntryTest, AnEpsvPortThatRefusesIsRetriedWithPasvAndLaterLoginsUsePasv) {
  g_data_connects = true;
  // EPSV names this port, so its connection is refused by a message at once, while g_data_connects
  // lets other ports open.
  g_refused_port = 40023;
  g_rules = With({{"SIZE *", "213 3\r\n"},
                  {"MDTM *", "213 1\r\n"},
                  {"MODE B", "200 ok\r\n"},
                  {"EPSV", "229 (|||40023|)\r\n"},
                  {"PASV", "227 Entering (127,0,0,1,156,87)\r\n"},
                  {"RETR *", "150 ok\r\n"}});
  EXPECT_EQ(1, Queue("f")->Load());
  Settle();
  // The refusal comes before any clock passes: no time-out is waited for.
  ASSERT_EQ(2u, g_controls.size());
  // The refusal is posted, not returned, so RETR f is already out when the link hears of it. Only
  // then does it send QUIT and leave the request to a new login.
  EXPECT_EQ(After({"SIZE f", "MDTM f", "MODE B", "EPSV", "RETR f", "QUIT"}), g_controls[0]->log);
  const std::vector<std::string> again = {"USER anonymous", "PASS guest@", "PWD",
                                          "TYPE I",         "SIZE f",      "MDTM f",
                                          "MODE B",         "PASV",        "RETR f"};
  EXPECT_EQ(again, g_controls[1]->log);
  // As with the time-out, the refused EPSV connection must not reach the listener as a failure.
  EXPECT_EQ(0, Count(MSG_NODE_FAILED));
  std::vector<uint16_t> ports;
  for (const DataAttempt& a : g_attempts) ports.push_back(a.port);
  EXPECT_EQ((std::vector<uint16_t>{40023, 156 * 256 + 87}), ports);
}

}  // namespace
