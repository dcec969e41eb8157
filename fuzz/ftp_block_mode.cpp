// MODE B data read by the FTP data link over an in-memory connection, once
// whole and once in slices the input picks, into a reader buffer whose size
// the input picks. Both give the same file bytes, at most one finished
// notice each, and no read stores more than its buffer minus the NUL.
#include <cstdint>
#include <string>
#include <vector>

#include "core/base/console/console_module.h"
#include "core/base/messages/message_ids.h"
#include "core/base/messages/message_router.h"
#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/base/time/core_clock.h"
#include "core/net/ftp/ftp_data_link.h"
#include "core/net/testing/in_memory_wire.h"
#include "core/url/service/url_module.h"
#include "fuzz/fuzz_support.h"

namespace {

using fuzz::Check;

using Wire = InMemoryWire;

class Finished final : public MessageListener {
 public:
  void HandleMessage(MessageId, MessageParam, MessageParam) override { ++count; }
  int count = 0;
};

void RunDue() {
  for (int i = 0; i < 100000; ++i) {
    bool handled = false;
    if (g_core.RunSlice(&handled) != 0 && !handled) return;
  }
}

struct Reading {
  std::string file;
  int finished = 0;
};

void Drain(FtpDataLink* link, uint32_t room, std::string* out) {
  std::vector<uint8_t> buffer(room + 1);
  for (int round = 0; round < 1000000; ++round) {
    const uint32_t got = link->ReadRaw(buffer.data(), room);
    Check(got + 1 <= std::max<uint32_t>(room, 1));
    if (room > 0) Check(buffer[got] == 0);
    if (got == 0) return;
    out->append(reinterpret_cast<const char*>(buffer.data()), got);
  }
}

// slices empty: the stream arrives whole.
Reading Read(const std::string& stream, const std::vector<size_t>& slices, uint32_t room) {
  Reading reading;
  MessageRouter* router = g_core.MainRouter();
  Finished finished;
  {
    Own<FtpDataLink> link = MakeOwn<FtpDataLink>(router);
    Check(link != nullptr);
    auto* wire = new Wire();
    link->SetSink(wire);
    link->SetBlockMode(true);
    Check(router->Subscribe(&finished, MSG_NODE_FINISHED, link->Id()).IsOk());
    size_t at = 0;
    for (size_t i = 0; at < stream.size(); ++i) {
      const size_t take = i < slices.size() ? slices[i] : stream.size() - at;
      wire->incoming += stream.substr(at, take);
      at += take;
      Drain(link.get(), room, &reading.file);
    }
    wire->ended = true;
    Drain(link.get(), room, &reading.file);
    RunDue();
    router->UnsubscribeListener(&finished);
  }
  NetNode::ProcessDeferredNodes();
  reading.finished = finished.count;
  return reading;
}

void Run(const uint8_t* data, size_t size) {
  if (size < 2) return;
  const uint32_t room = 2 + data[0] % 40;
  // Then slices: a length byte and that many bytes of the stream each.
  std::string stream;
  std::vector<size_t> slices;
  for (size_t at = 1; at < size;) {
    const size_t take = std::min<size_t>(data[at] % 17, size - at - 1);
    stream.append(reinterpret_cast<const char*>(data + at + 1), take);
    slices.push_back(take);
    at += 1 + take;
  }
  const Reading whole = Read(stream, {}, 64);
  const Reading cut = Read(stream, slices, room);
  Check(whole.file == cut.file);
  Check(whole.finished == 1 && cut.finished == 1);
  Check(whole.file.size() <= stream.size());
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
    Run(data, size);
    g_core.DestroyModules();
  }
  Core::Delete();
  SetCoreClock(nullptr);
  return 0;
}
