// Control-connection bytes framed into replies, once whole and once in
// pieces the input picks: both give the same replies with the same texts
// and messages, the buffer never passes its limit, and the passive address
// readers take any reply text. The same bytes as a server's answers to a
// control link: in pieces it sends the commands it sends for the whole,
// each one line, and ends its request the same way.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/base/console/console_module.h"
#include "core/base/messages/message_ids.h"
#include "core/base/messages/message_router.h"
#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/base/time/core_clock.h"
#include "core/net/ftp/ftp_control_link.h"
#include "core/net/ftp/ftp_reply.h"
#include "core/net/ftp/ftp_request_node.h"
#include "core/url/model/url_host.h"
#include "core/url/service/url_module.h"
#include "fuzz/fuzz_support.h"

namespace {

using fuzz::Check;

// The result of one framing pass. Each reply is kept as code, text and message joined by "|", so
// two passes compare as plain strings.
struct Framed {
  std::vector<std::string> replies;
  bool refused = false;
};

// Feeds the stream to a fresh buffer and takes out all complete replies after each piece. With no
// pieces the first round takes everything. After a refused Append the replies already held are
// still drained, then the loop stops.
Framed Frame(const std::string& stream, const std::vector<size_t>& pieces) {
  Framed framed;
  FtpReplyBuffer buffer;
  size_t at = 0;
  for (size_t i = 0; at < stream.size() && !framed.refused; ++i) {
    const size_t take = i < pieces.size() ? pieces[i] : stream.size() - at;
    if (!buffer.Append(std::string_view(stream).substr(at, take)).IsOk()) framed.refused = true;
    at += take;
    Check(buffer.Capacity() <= FtpReplyBuffer::LIMIT);
    FtpReply reply;
    while (buffer.Next(&reply)) {
      // A reply is handed out only once its last line has ended, so the text always closes with a
      // newline.
      Check(reply.code > 0 && !reply.text.empty() && reply.text.back() == '\n');
      ByteString message;
      Check(AppendFtpReplyMessage(reply, &message).IsOk());
      Check(static_cast<size_t>(message.Length()) <= reply.text.size());
      FtpPassiveAddress address;
      (void)ParseFtpPasvReply(reply.text, &address);
      const uint16_t port = ParseFtpEpsvReply(reply.text);
      (void)port;
      ByteString folder;
      if (ParseFtpPwdReply(reply.text, &folder)) Check(static_cast<size_t>(folder.Length()) < reply.text.size());
      Check(ParseFtpSizeReply(reply.text) >= 0);
      // One char more than the limit leaves room for the NUL, which strlen needs; the array is
      // read only when the parser succeeds.
      char time[FTP_MDTM_TEXT_MAX + 1];
      if (ParseFtpMdtmReply(reply.text, &time)) Check(std::strlen(time) <= FTP_MDTM_TEXT_MAX);
      framed.replies.push_back(std::to_string(reply.code) + "|" + std::string(reply.text) + "|" + message.CStr());
      // Consume comes last, after every reader is done with the reply and its text has been copied
      // into the result.
      buffer.Consume(reply);
    }
  }
  return framed;
}

// The control connection: what the server says, as the test hands it over.
class Control final : public NetNode {
 public:
  Control() noexcept : NetNode(nullptr, nullptr) {}
  void HandleMessage(MessageId, MessageParam, MessageParam) override {}
  Status AttachListener(MessageListener*, NetNode*) override { return STATUS_OK; }
  int Load() override { return 1; }
  // The buffer is freed when this returns, so the bytes are copied into sent, which gathers all
  // commands in order.
  void SendBytes(Own<uint8_t[]> buffer, uint32_t length) override {
    sent.append(reinterpret_cast<const char*>(buffer.get()), length);
  }
  // Hands over at most capacity bytes and keeps the rest for the next read; 0 means nothing is
  // waiting, not that the connection has ended.
  uint32_t ReadRaw(uint8_t* buffer, uint32_t capacity) override {
    const auto count = static_cast<uint32_t>(std::min<size_t>(capacity, incoming.size()));
    std::copy_n(incoming.data(), count, buffer);
    incoming.erase(0, count);
    return count;
  }
  void Close(int) override {}
  int IsConnected(int, int) override { return 1; }
  // The end shows only after the last byte has been read, so ended may be set while data still
  // waits.
  int AtEnd() override { return ended && incoming.empty() ? 1 : 0; }
  void SetNoRetry(int, int) override {}
  int IsClosed() override { return 0; }
  std::string incoming;
  std::string sent;
  bool ended = false;
};

// Data connections are asked for and never connect.
class DataWire final : public NetNode {
 public:
  // Neither connected nor at its end, so a transfer waiting on it gets no data and no close.
  explicit DataWire(MessageRouter* target) noexcept : NetNode(nullptr, target) {}
  void HandleMessage(MessageId, MessageParam, MessageParam) override {}
  Status AttachListener(MessageListener*, NetNode*) override { return STATUS_OK; }
  int Load() override { return 1; }
  void SendBytes(Own<uint8_t[]>, uint32_t) override {}
  uint32_t ReadRaw(uint8_t*, uint32_t) override { return 0; }
  void Close(int) override {}
  int IsConnected(int, int) override { return 0; }
  int AtEnd() override { return 0; }
  void SetNoRetry(int, int) override {}
  int IsClosed() override { return 0; }
};

// The host and port are ignored, so whatever address a reply names, no real connection comes from
// this maker.
Own<NetNode> MakeDataWire(MessageRouter* target, UrlHost*, uint16_t) { return MakeOwn<DataWire>(target); }

// Logs each notice as "id:second;" in order of arrival, so a missing, repeated or reordered one
// changes the string.
class Outcome final : public MessageListener {
 public:
  void HandleMessage(MessageId id, MessageParam, MessageParam second) override {
    seen += std::to_string(id) + ":" + std::to_string(second) + ";";
  }
  std::string seen;
};

// Stops when a slice returns nonzero and handled nothing. The bound ends the loop even if messages
// keep posting new ones.
void RunDue() {
  for (int i = 0; i < 100000; ++i) {
    bool handled = false;
    if (g_core.RunSlice(&handled) != 0 && !handled) return;
  }
}

struct Session {
  std::string commands;
  std::string outcome;
};

// The last path holds an encoded line break followed by a second command; decoded and sent as it
// is, it would break the one-line check in Play.
constexpr const char* PATHS[] = {"", "f", "a/b/c", "d/", "a%0D%0ADELE%20b"};
constexpr const char* USERS[] = {"", "alice"};

// Runs one request over a control link against the stream as the server's answers, and returns
// what the link sent and which notices it posted. Everything is built anew, so two calls share
// only the core and its router.
Session Play(const std::string& stream, const std::vector<size_t>& pieces, uint8_t choice) {
  Session session;
  MessageRouter* router = g_core.MainRouter();
  UrlHostTable hosts;
  Check(hosts.Create().IsOk());
  UrlHost* host = nullptr;
  Check(hosts.FindOrAdd("ftp.test", true, &host).IsOk());
  Outcome outcome;
  {
    FtpServerEntryList servers(router);
    Own<FtpRequestNode> request = MakeOwn<FtpRequestNode>(nullptr, router, &servers);
    Check(request != nullptr);
    // One byte sets the whole request: 69 gives path 69 % 5 = 4, the one with the line break, user
    // 13 % 2 = 1, "alice", a password because bit 0x40 is set, and 4 % 4 = 0 for the last
    // argument.
    Check(request->Setup(host, 21, PATHS[choice % 5], USERS[(choice / 5) % 2], (choice & 0x40) ? "pw" : "",
                         (choice >> 4) % 4)
              .IsOk());
    // Subscribed before the link gets the request, so even a notice posted at once is seen.
    Check(router->Subscribe(&outcome, MSG_NODE_FAILED, request->Id()).IsOk());
    Check(router->Subscribe(&outcome, MSG_NODE_FINISHED, request->Id()).IsOk());
    auto* control = new Control();  // the link owns its sink
    Own<FtpControlLink> link;
    Check(FtpControlLink::Create(router, control, &link).IsOk());
    link->SetServerEntry(request->Entry());
    Check(link->AssignRequest(request.get(), false) == 1);
    size_t at = 0;
    for (size_t i = 0; at < stream.size(); ++i) {
      // Pieces may be empty; the link is then told of data and finds none, which must change
      // nothing.
      const size_t take = i < pieces.size() ? pieces[i] : stream.size() - at;
      control->incoming += stream.substr(at, take);
      at += take;
      link->OnDataReady(0);
    }
    // One more call after the end is set lets the link see the close with all input read.
    control->ended = true;
    link->OnDataReady(0);
    // Notices are delivered by the router's loop, so it must run before the listener is
    // unsubscribed.
    RunDue();
    // Copied while the link still lives, because control dies with it.
    session.commands = control->sent;
    router->UnsubscribeListener(&outcome);
    request.reset();
    link.reset();
  }
  // Runs after the request and link are gone, while hosts still exists.
  NetNode::ProcessDeferredNodes();
  session.outcome = outcome.seen;
  // Every command is one line: nothing of a path or a name breaks it.
  for (size_t line = 0; line < session.commands.size();) {
    // A command without its CR LF fails here; the check below then finds any stray CR or LF inside
    // a line.
    const size_t end = session.commands.find("\r\n", line);
    Check(end != std::string::npos);
    const std::string_view text(session.commands.data() + line, end - line);
    Check(text.find('\r') == std::string_view::npos && text.find('\n') == std::string_view::npos);
    line = end + 2;
  }
  return session;
}

void Run(const uint8_t* data, size_t size) {
  if (size < 1) return;
  const uint8_t choice = data[0];
  // Pieces: a length byte, then that many bytes of the stream.
  std::string stream;
  std::vector<size_t> pieces;
  for (size_t at = 1; at < size;) {
    // A length byte of 40 gives 40 % 33 = 7 bytes, or fewer at the end of the input. A length byte
    // in last place gives an empty piece.
    const size_t take = std::min<size_t>(data[at] % 33, size - at - 1);
    stream.append(reinterpret_cast<const char*>(data + at + 1), take);
    pieces.push_back(take);
    at += 1 + take;
  }
  const Framed whole = Frame(stream, {});
  const Framed cut = Frame(stream, pieces);
  // A stream that overflows refuses as a whole; in pieces it may get further.
  if (!whole.refused && !cut.refused) Check(whole.replies == cut.replies);

  // Both sessions get the same choice, so only the cutting of the stream can make them differ.
  const Session all = Play(stream, {}, choice);
  const Session split = Play(stream, pieces, choice);
  Check(all.commands == split.commands);
  Check(all.outcome == split.outcome);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ManualClock clock(0, 1.6e12);
  SetCoreClock(&clock);
  Check(Core::Create().IsOk());
  // Set before any link exists and taken back only after the modules are destroyed, so each data
  // connection made in between is a DataWire.
  SetFtpDataConnectionMaker(MakeDataWire);
  {
    ConsoleModule console;
    UrlModule urls;
    Check(g_core.InstallModule(ConsoleModule::SLOT, &console).IsOk());
    Check(g_core.InstallModule(UrlModule::SLOT, &urls).IsOk());
    Check(RecoveryFrame::Run([] { g_core.InitModules(CoreStartupInfo()); }).IsOk());
    Run(data, size);
    g_core.DestroyModules();
  }
  SetFtpDataConnectionMaker(nullptr);
  Core::Delete();
  SetCoreClock(nullptr);
  return 0;
}
