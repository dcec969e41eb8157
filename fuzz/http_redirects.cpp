// Loads through the HTTP loader, its server entries and server links over a
// redirect graph the input scripts: each URL answers, on every connection
// made to it, with a redirect (to another URL, to itself, to a name that may
// not be followed), a whole body, an error page, a body cut short, nothing
// at all, or a byte a second, the bytes arriving in slices the input picks.
// Graphs are free (up to eight URLs: self loops, cycles) or chains of 1 to
// 30 hops. Every load ends, and ends once, where the graph says: with the
// body it ends on, or with one error (a loop or a chain over the redirect
// limit with that of a redirect that cannot be followed, a silent or
// trickling server with the time-out, after the loading-delayed notice); a
// cut body is never reported complete; no failure is taken for a memory
// shortage; nothing outlives the run.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/base/console/console_module.h"
#include "core/base/memory/low_memory_manager.h"
#include "core/base/messages/message_router.h"
#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/base/time/core_clock.h"
#include "core/net/http_info.h"
#include "core/net/http_server_entry.h"
#include "core/net/http_server_link.h"
#include "core/net/loaders/http_loader.h"
#include "core/net/loaders/http_loader_module.h"
#include "core/net/net_node.h"
#include "core/url/model/url_authority.h"
#include "core/url/resource/content_codes.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_handle.h"
#include "core/url/resource/url_loader.h"
#include "core/url/resource/url_reader.h"
#include "core/url/resource/url_record.h"
#include "core/url/resource/url_resource.h"
#include "core/url/service/net_errors.h"
#include "core/url/service/url_module.h"
#include "core/url/service/url_module_state.h"
#include "core/url/service/url_service.h"
#include "fuzz/fuzz_support.h"

namespace {

using fuzz::Check;

constexpr int MOST_FREE_NODES = 8;
constexpr int MOST_CHAIN_HOPS = 30;
constexpr int ROUND_MS = 10;
constexpr int MOST_ROUNDS = 40000;
// Far longer than two loading-delayed periods at a byte a second.
constexpr size_t TRICKLED_BYTES = 400;

// What a URL answers each time it is asked.
struct Node {
  enum Kind { REDIRECT, REFUSED, WHOLE, NOT_FOUND, CUT, SILENT, TRICKLE } kind = WHOLE;
  int to = 0;            // the target of a redirect
  int form = 0;          // relative, absolute, absolute with a fragment
  int status = 302;      // of a redirect
  bool moved_body = false;
  bool keep = false;     // the connection stays open after the answer
  size_t slice = 1;      // bytes a send
  int gap_ms = 0;        // between sends
  std::string body;
};

std::vector<Node> g_nodes;

std::string NodeName(int i) { return "https://127.0.0.1/n" + std::to_string(i); }

std::string AnswerOf(const Node& node) {
  std::string head;
  std::string body;
  switch (node.kind) {
    case Node::REDIRECT:
    case Node::REFUSED: {
      std::string location;
      if (node.kind == Node::REFUSED) {
        location = node.form == 0 ? "file:///etc/passwd" : "javascript:void(0)";
      } else if (node.form == 0) {
        location = "n" + std::to_string(node.to);
      } else {
        location = NodeName(node.to) + (node.form == 2 ? "#f" : "");
      }
      head = "HTTP/1.1 " + std::to_string(node.status) + " Moved\r\nLocation: " + location + "\r\n";
      if (node.moved_body) body = "<a href=\"" + location + "\">moved</a>";
      break;
    }
    case Node::WHOLE:
      head = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n";
      body = node.body;
      break;
    case Node::SILENT:
      return {};
    case Node::TRICKLE:
      head = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n";
      body = std::string(TRICKLED_BYTES, 't');
      break;
    case Node::NOT_FOUND:
      head = "HTTP/1.1 404 Not Found\r\nContent-Type: text/plain\r\n";
      body = node.body;
      break;
    case Node::CUT:
      // More is announced than comes before the close.
      head = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(node.body.size() + 7) +
             "\r\nConnection: close\r\n\r\n";
      return head + node.body;
  }
  return head + "Content-Length: " + std::to_string(body.size()) + (node.keep ? "\r\n\r\n" : "\r\nConnection: close\r\n\r\n") +
         body;
}

class ServerWire;
std::vector<ServerWire*> g_wires;

// Stands where the TLS link goes, over a connection that never connects:
// it plays the server, answering the request it is sent as the node of the
// request's path says, a slice a round, then closing.
class ServerWire final : public NetLayer {
 public:
  explicit ServerWire(NetNode* bottom) noexcept : NetLayer(nullptr, g_core.MainRouter(), bottom) { g_wires.push_back(this); }
  ~ServerWire() override {
    if (Target()) Target()->UnsubscribeListener(this);
    g_wires.erase(std::find(g_wires.begin(), g_wires.end(), this));
  }
  Status AttachListener(MessageListener* listener, NetNode* requester) override {
    MessageListener* hearer = requester ? static_cast<MessageListener*>(requester) : listener;
    static constexpr MessageId ENDS[] = {MSG_NODE_FINISHED, MSG_NODE_FAILED};
    if (hearer) RETURN_IF_ERROR(Target()->SubscribeMany(hearer, static_cast<MessageParam>(Id()), ENDS, 2));
    return STATUS_OK;
  }
  void HandleMessage(MessageId, MessageParam, MessageParam) override {}
  int Load() override {
    connect_due_ = !up_;
    return 1;
  }
  void SendBytes(Own<uint8_t[]> buffer, uint32_t length) override {
    if (!buffer) return;
    requests_.append(reinterpret_cast<const char*>(buffer.get()), length);
  }
  uint32_t ReadRaw(uint8_t* buffer, uint32_t capacity) override {
    const uint32_t count = std::min<uint32_t>(capacity, static_cast<uint32_t>(incoming_.size()));
    std::memcpy(buffer, incoming_.data(), count);
    incoming_.erase(0, count);
    return count;
  }
  void Close(int) override { closed_ = true; }
  void Stop() override { closed_ = true; }
  int IsConnected(int, int) override { return up_ ? 1 : 0; }
  int AtEnd() override { return ended_ && incoming_.empty() ? 1 : 0; }
  int IsClosed() override { return closed_ ? 1 : 0; }
  void SetNoRetry(int, int) override {}

  // One round of the server at the clock's time; true when it did
  // something.
  bool Step(double now_ms) {
    NetCallGuard guard(this);
    if (closed_ || ended_) return false;
    if (connect_due_) {
      connect_due_ = false;
      up_ = true;
      SetConnectedFlag(true);
      NetNode::OnConnected();
      NetNode::OnSendReady();
      return true;
    }
    if (!answering_ && !TakeRequest()) return false;
    if (silent_ || now_ms < next_send_ms_) return false;
    next_send_ms_ = now_ms + gap_ms_;
    if (sent_ < answer_.size()) {
      const size_t take = std::min(slice_, answer_.size() - sent_);
      incoming_.append(answer_, sent_, take);
      sent_ += take;
      NetNode::OnDataReady(0);
      return true;
    }
    // A persistent answer leaves the connection for the next request.
    answering_ = false;
    if (keep_) return true;
    ended_ = true;
    NetNode::OnDataReady(0);
    // As a connection does, the end is told after the data.
    Post(MSG_NODE_FINISHED, 0);
    return true;
  }

 private:
  // Starts the answer to the first whole request that came; false when
  // none has.
  bool TakeRequest() {
    const size_t end = requests_.find("\r\n\r\n");
    if (end == std::string::npos) return false;
    // "GET /nI HTTP/1.1": a request line with anything else in it is no
    // request this server knows.
    const size_t at = requests_.find(" /n");
    Check(requests_.compare(0, 4, "GET ") == 0 && at == 3);
    const int node = std::atoi(requests_.c_str() + at + 3);
    Check(node >= 0 && node < static_cast<int>(g_nodes.size()));
    requests_.erase(0, end + 4);
    const Node& answering = g_nodes[node];
    answer_ = AnswerOf(answering);
    sent_ = 0;
    slice_ = answering.slice;
    gap_ms_ = answering.gap_ms;
    silent_ = answering.kind == Node::SILENT;
    keep_ = answering.keep && answering.kind != Node::CUT;
    answering_ = true;
    return true;
  }

  std::string requests_;
  std::string answer_;
  std::string incoming_;
  size_t sent_ = 0;
  size_t slice_ = 1;
  int gap_ms_ = 0;
  double next_send_ms_ = 0;
  bool silent_ = false;
  bool keep_ = false;
  bool answering_ = false;
  bool connect_due_ = false;
  bool up_ = false;
  bool ended_ = false;
  bool closed_ = false;
};

// The chain above owns what this makes, and the wire the connection.
NetNode* MakeServerWire(NetNode* bottom, UrlHost*, uint16_t) { return MakeOwn<ServerWire>(bottom).release(); }

class Recorder : public MessageListener {
 public:
  void HandleMessage(MessageId id, MessageParam first, MessageParam second) override {
    if (id == MSG_URL_LOAD_ERROR) {
      ++errors;
      error = static_cast<int>(second);
      error_url = first;
    }
    if (id == MSG_URL_SCRIPT_RELEASED) ++delayed[first];
    if (id == MSG_URL_MOVED) {
      // Each move starts where the last one led.
      Check(last_to == 0 || first == last_to);
      last_to = second;
      // As a window does, the listener holds where it was moved to; the
      // chain's other URLs are held by nobody.
      at = UrlHandle::OfRecord(reinterpret_cast<UrlRecord*>(second));
      ++moves;
    }
  }
  // The loading-delayed notices, by URL.
  std::map<MessageParam, int> delayed;
  UrlHandle at;
  MessageParam last_to = 0;
  MessageParam error_url = 0;
  int errors = 0;
  int error = 0;
  int moves = 0;
};

// Memory never runs short here: a shortage reported is a failure taken
// for one (its clean-up empties every cache).
class ShortageCounter final : public LowMemoryReportHook {
 public:
  Status ReportLowMemoryStatus(Status status) override {
    ++reports;
    return status;
  }
  int reports = 0;
};

void RunDue() {
  for (int i = 0; i < 100000; ++i) {
    bool handled = false;
    if (g_core.RunSlice(&handled) != 0 && !handled) return;
  }
}

// Steps every server once; true when one did something.
bool StepServers(ManualClock* clock) {
  bool busy = false;
  const std::vector<ServerWire*> now = g_wires;
  for (ServerWire* wire : now) {
    if (std::find(g_wires.begin(), g_wires.end(), wire) == g_wires.end()) continue;
    busy = wire->Step(clock->TickMs()) || busy;
  }
  return busy;
}

std::string DataOf(const UrlHandle& url) {
  Own<UrlReader> reader;
  Check(url.GetReader(nullptr, false, true, false, nullptr, CONTENT_UNDETERMINED, 0, &reader).IsOk());
  Check(reader != nullptr);
  std::string got;
  for (int i = 0; i < 100000; ++i) {
    bool more = false;
    const size_t n = reader->FetchMore(&more);
    if (n == 0) break;
    got.append(reinterpret_cast<const char*>(reader->Data()), n);
    reader->Discard(n);
  }
  return got;
}

// The node a load that starts at n0 ends on, and whether it fails there.
struct Expected {
  int node = 0;
  int hops = 0;
  bool fails = false;
  int error = 0;  // 0: any
};

Expected Walk() {
  Expected out;
  for (;;) {
    const Node& node = g_nodes[out.node];
    if (node.kind == Node::REDIRECT && out.hops < URL_MAX_REDIRECTS) {
      ++out.hops;
      out.node = node.to;
      continue;
    }
    switch (node.kind) {
      case Node::REDIRECT:
      case Node::REFUSED:
        out.fails = true;
        out.error = NETERR_NO_MEMORY;
        break;
      case Node::SILENT:
      case Node::TRICKLE:
        out.fails = true;
        out.error = HTTP_ERROR_TIMEOUT;
        break;
      case Node::CUT:
        out.fails = true;
        break;
      case Node::WHOLE:
      case Node::NOT_FOUND:
        break;
    }
    return out;
  }
}

uint8_t At(const uint8_t* data, size_t size, size_t i) { return i < size ? data[i] : 0; }

// shape: the status of a redirect, whether it has a body, the length of a
// page, whether the connection persists; extra: the form of a location,
// the slice size.
void ShapeAnswer(Node* node, uint8_t shape, uint8_t extra, int i) {
  static constexpr int STATUSES[] = {301, 302, 303, 307};
  node->status = STATUSES[shape & 3];
  node->moved_body = (shape & 4) != 0;
  node->body = std::string(1 + ((shape >> 3) & 15), static_cast<char>('a' + i % 26));
  node->keep = (shape & 0x80) != 0;
  node->form = (extra & 3) % 3;
  node->slice = 1 + (extra >> 2) * 3;
}

void EndAs(Node* node, int kind) {
  static constexpr Node::Kind ENDS[] = {Node::WHOLE, Node::CUT, Node::REFUSED, Node::SILENT, Node::TRICKLE, Node::NOT_FOUND};
  node->kind = ENDS[kind];
  if (node->kind == Node::TRICKLE) {
    node->slice = 1;
    node->gap_ms = 1000;
  }
}

void Script(const uint8_t* data, size_t size) {
  const uint8_t mode = At(data, size, 0);
  if (mode & 0x80) {
    // A chain of redirects, then an end the input picks, or a redirect
    // back into the chain.
    const int hops = 1 + (mode & 0x7f) % MOST_CHAIN_HOPS;
    g_nodes.assign(hops + 1, Node());
    for (int i = 0; i <= hops; ++i) {
      Node& node = g_nodes[i];
      ShapeAnswer(&node, At(data, size, 2 + 2 * i), At(data, size, 3 + 2 * i), i);
      node.kind = Node::REDIRECT;
      node.to = i + 1;
    }
    const uint8_t end = At(data, size, 1);
    Node& last = g_nodes[hops];
    if ((end & 7) < 6) {
      EndAs(&last, end & 7);
    } else {
      last.to = (end >> 3) % (hops + 1);
    }
    return;
  }
  // Three bytes a node: the kind (low half: redirect for 0 to 7, else an
  // end) and target (high half), the shape, the extra.
  const int count = 1 + mode % MOST_FREE_NODES;
  g_nodes.assign(count, Node());
  for (int i = 0; i < count; ++i) {
    const uint8_t kind = At(data, size, 1 + 3 * i);
    Node& node = g_nodes[i];
    ShapeAnswer(&node, At(data, size, 2 + 3 * i), At(data, size, 3 + 3 * i), i);
    node.kind = Node::REDIRECT;
    node.to = (kind >> 4) % count;
    if ((kind & 15) >= 8) EndAs(&node, ((kind & 15) - 8) % 6);
  }
}

void Run(const uint8_t* data, size_t size, ManualClock* clock) {
  Script(data, size);
  const Expected expected = Walk();
  UrlService* service = UrlModule::Current()->Service();
  MessageRouter router;
  Recorder recorder;
  Check(router.Subscribe(&recorder, MSG_URL_LOAD_ERROR, 0).IsOk());
  Check(router.Subscribe(&recorder, MSG_URL_MOVED, 0).IsOk());
  Check(router.Subscribe(&recorder, MSG_URL_SCRIPT_RELEASED, 0).IsOk());
  {
    UrlHandle start;
    Check(service->MakeUrlNarrow(&start, nullptr, NodeName(0), false).IsOk());
    int started = 0;
    Check(start.StartLoad(&router, UrlHandle(), &started).IsOk());
    auto loading = [&start, &recorder] {
      return start.GetIntAttribute(URL_INT_LOAD_STATE) == URL_LOAD_STATE_LOADING ||
             recorder.at.GetIntAttribute(URL_INT_LOAD_STATE) == URL_LOAD_STATE_LOADING;
    };
    int round = 0;
    for (; round < MOST_ROUNDS; ++round) {
      RunDue();
      const bool busy = StepServers(clock);
      RunDue();
      if (!busy && !loading()) break;
      // An idle round waits for the link's timers.
      clock->Advance(busy ? ROUND_MS : 1000);
    }
    // Every load ends.
    Check(round < MOST_ROUNDS);
    // Nothing more comes once it has.
    const int errors = recorder.errors;
    const int moves = recorder.moves;
    for (int i = 0; i < 4; ++i) {
      clock->Advance(3000);
      RunDue();
      StepServers(clock);
      RunDue();
    }
    Check(recorder.errors == errors && recorder.moves == moves);

    Check(recorder.moves == expected.hops);
    const UrlHandle end = recorder.at.IsEmpty() ? start : recorder.at;
    ByteString name;
    Check(end.BuildName(URL_FORM_NO_CREDENTIALS, false, &name).IsOk());
    Check(std::string(name.CStr()) == NodeName(expected.node));
    const int state = end.GetIntAttribute(URL_INT_LOAD_STATE);
    // A server that holds its answer back brings the loading-delayed
    // notice before it is given up; answers that come at once bring none.
    const Node::Kind kind = g_nodes[expected.node].kind;
    const bool slow = kind == Node::SILENT || kind == Node::TRICKLE;
    if (slow) {
      Check(recorder.delayed.size() == 1 && recorder.delayed.count(reinterpret_cast<MessageParam>(end.Record())) == 1);
    } else {
      Check(recorder.delayed.empty());
    }
    if (expected.fails) {
      // Once, with its error, for the URL where the chain ended.
      Check(state == URL_LOAD_STATE_FAILED);
      Check(recorder.errors == 1 && recorder.error_url == reinterpret_cast<MessageParam>(end.Record()));
      if (expected.error != 0) Check(recorder.error == expected.error);
    } else {
      Check(state == URL_LOAD_STATE_LOADED);
      Check(recorder.errors == 0);
      Check(end.GetIntAttribute(URL_INT_HTTP_STATUS) == (g_nodes[expected.node].kind == Node::WHOLE ? 200 : 404));
      Check(DataOf(end) == g_nodes[expected.node].body);
    }
  }
  router.UnsubscribeAll(&recorder, MSG_URL_LOAD_ERROR);
  router.UnsubscribeAll(&recorder, MSG_URL_MOVED);
  router.UnsubscribeAll(&recorder, MSG_URL_SCRIPT_RELEASED);
  recorder.at = UrlHandle();
  for (int i = 0; i < 3; ++i) UrlModuleState::Current()->RunNetHousekeeping();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ManualClock clock(0, 1.6e12);
  SetCoreClock(&clock);
  Check(Core::Create().IsOk());
  {
    ConsoleModule console;
    UrlModule urls;
    HttpLoaderModule loaders;
    Check(g_core.InstallModule(ConsoleModule::SLOT, &console).IsOk());
    Check(g_core.InstallModule(UrlModule::SLOT, &urls).IsOk());
    Check(RecoveryFrame::Run([] { g_core.InitModules(CoreStartupInfo()); }).IsOk());
    Check(RecoveryFrame::Run([&loaders] { loaders.Init(CoreStartupInfo()); }).IsOk());
    SetUrlLoaderMaker(URL_TYPE_HTTPS, &MakeUrlHttpLoader);
    SetUrlHttpInfoFactory(&MakeUrlHttpInfo);
    SetHttpTlsLinkMaker(&MakeServerWire);
    ShortageCounter shortages;
    g_core.LowMemory()->SetReportHook(&shortages);
    Run(data, size, &clock);
    Check(shortages.reports == 0);
    g_core.LowMemory()->SetReportHook(nullptr);
    SetHttpTlsLinkMaker(nullptr);
    SetUrlLoaderMaker(URL_TYPE_HTTPS, nullptr);
    SetUrlHttpInfoFactory(nullptr);
    loaders.Destroy();
    NetNode::ProcessDeferredNodes();
    Check(g_wires.empty());
    g_core.DestroyModules();
  }
  Core::Delete();
  SetCoreClock(nullptr);
  return 0;
}
