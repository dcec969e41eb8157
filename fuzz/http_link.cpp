// Responses read by a server link over an in-memory connection with GET,
// HEAD and GET queued, the bytes arriving in slices the input picks. Body
// bytes reach each request in order and at most once, every request ends
// once (finished or failed), a finished GET of a known length got all of
// it (a cut body is never complete), and nothing outlives the run.
#include <cstdint>
#include <string>
#include <vector>

#include "core/base/console/console_module.h"
#include "core/base/messages/message_router.h"
#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/base/time/core_clock.h"
#include "core/net/http_server_entry.h"
#include "core/net/http_server_link.h"
#include "core/net/http_transaction.h"
#include "core/net/testing/in_memory_wire.h"
#include "core/url/model/url_host.h"
#include "core/url/service/url_module.h"
#include "fuzz/fuzz_support.h"

namespace {

using fuzz::Check;

constexpr size_t DEFLATE_MOST_RATIO = 1032;

using Wire = InMemoryWire;

class Reader final : public NetLayer {
 public:
  Reader() noexcept : NetLayer(nullptr, nullptr, nullptr) {}
  ~Reader() override { (void)DetachSink(); }
  void HandleMessage(MessageId id, MessageParam, MessageParam) override {
    if (id == MSG_NODE_DATA_READY) Drain();
    if (id == MSG_NODE_FINISHED) ++finished;
    if (id == MSG_NODE_FAILED) ++failed;
  }
  void OnDataReady(MessageParam) override { Drain(); }
  void Drain() {
    uint8_t buffer[61];
    for (int round = 0; round < 100000 && Sink(); ++round) {
      const uint32_t read = Sink()->ReadBytes(buffer, sizeof buffer);
      if (read == 0) return;
      body.append(reinterpret_cast<char*>(buffer), read);
    }
  }
  std::string body;
  int finished = 0, failed = 0;
};

class Dispatcher final : public HttpRequestDispatcher {
 public:
  int Dispatch(HttpTransaction*, bool) override { return 0; }
  void Rebalance(HttpServerLink*) override {}
};

struct Request {
  Own<HttpTransaction> transaction;
  Reader reader;
  ~Request() { (void)reader.DetachSink(); }
};

void RunDue() {
  for (int i = 0; i < 100000; ++i) {
    bool handled = false;
    if (g_core.RunSlice(&handled) != 0 && !handled) return;
  }
}

void Run(const uint8_t* data, size_t size, ManualClock* clock) {
  MessageRouter router;
  HttpServerEntryList servers(&router, nullptr);
  UrlHostTable hosts;
  Check(hosts.Create().IsOk());
  UrlHost* host = nullptr;
  Check(hosts.FindOrAdd("fuzz.example", true, &host).IsOk());
  HttpServerEntry* entry = nullptr;
  Check(HttpServerEntry::FindOrCreate(&servers, host, 80, false, true, &entry).IsOk());
  Dispatcher dispatcher;
  std::vector<std::unique_ptr<Request>> requests;
  {
    Own<HttpServerLink> link = MakeOwn<HttpServerLink>(&router, host, 80);
    Check(RecoveryFrame::Run([&link] { link->Init(); }).IsOk());
    link->SetEntry(entry, &dispatcher);
    link->SetLinkFlags(HttpLinkFlagsFromEntry(entry->Flags()), true);
    auto* wire = new Wire();
    link->SetSink(wire);
    Check(link->AttachListener(nullptr, nullptr).IsOk());
    for (int16_t method : {HTTP_METHOD_GET, HTTP_METHOD_HEAD, HTTP_METHOD_GET}) {
      auto request = std::make_unique<Request>();
      HttpComposeContext context;
      context.servers = &servers;
      context.router = &router;
      auto target = MakeOwn<HttpRequestTarget>(host, 80, host, 80);
      Check(target->RequestText().Set("/").IsOk());
      request->transaction = MakeOwn<HttpTransaction>(context, method, std::move(target), false);
      HttpTransaction* t = request->transaction.get();
      Check(RecoveryFrame::Run([t] { t->Prepare(); }).IsOk());
      Check(t->AttachListener(&request->reader, &request->reader).IsOk());
      request->reader.SetSink(t);
      if (link->AddRequest(t) == 0) break;
      requests.push_back(std::move(request));
    }
    wire->Connect();
    // Each slice: a length byte, then that many bytes of the stream.
    size_t at = 0;
    // A spent link drops its connection: nothing more arrives then.
    while (at < size && link->Sink() == wire) {
      const size_t slice = 1 + data[at] % 97;
      ++at;
      const size_t take = std::min(slice, size - at);
      wire->Arrive(std::string(reinterpret_cast<const char*>(data + at), take));
      at += take;
      RunDue();
      clock->Advance(500);
      RunDue();
    }
    if (link->Sink() == wire) {
      wire->End();
      // As a real connection does, the wire tells its end after the data.
      RunDue();
      if (link->Sink() == wire) link->HandleMessage(MSG_NODE_FINISHED, static_cast<MessageParam>(wire->Id()), 0);
    }
    RunDue();
    clock->Advance(3000);
    RunDue();
    for (const auto& request : requests) {
      const Reader& reader = request->reader;
      Check(reader.finished + reader.failed == 1);
      // A gzip transfer coding may give more than it took, never more
      // than deflate's greatest ratio.
      Check(reader.body.size() <= size * DEFLATE_MOST_RATIO);
      const HttpTransaction* t = request->transaction.get();
      const HttpResponse* response = t->CurrentResponse();
      if (reader.finished == 1 && t->Method() == HTTP_METHOD_GET && response && response->status == 200 &&
          (response->flags & HTTP_RESPONSE_LENGTH_KNOWN)) {
        Check(reader.body.size() == response->content_length);
      }
    }
    requests.clear();
  }
  NetNode::ProcessDeferredNodes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ManualClock clock(0, 1.6e12);
  SetCoreClock(&clock);
  Check(Core::Create().IsOk());
  {
    ConsoleModule console;
    UrlModule urls;
    Check(g_core.InstallModule(ConsoleModule::SLOT, &console).IsOk());
    Check(g_core.InstallModule(UrlModule::SLOT, &urls).IsOk());
    Check(RecoveryFrame::Run([] { g_core.InitModules(CoreStartupInfo()); }).IsOk());
    Run(data, size, &clock);
    g_core.DestroyModules();
  }
  Core::Delete();
  SetCoreClock(nullptr);
  return 0;
}
