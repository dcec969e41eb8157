// Loads over a redirect graph the input scripts: up to eight http URLs,
// each answering with a redirect (to another, to itself, to a name that may
// not be followed), a whole body, a body cut short, or a failure. Every
// load ends, and ends once, where its chain ends: with data or with one
// error; a cut body is never reported complete; the chain is never longer
// than the redirect limit allows; nothing outlives the run.
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/base/messages/message_router.h"
#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/base/time/core_clock.h"
#include "core/net/http_info.h"
#include "core/url/model/url_authority.h"
#include "core/url/resource/content_codes.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_handle.h"
#include "core/url/resource/url_loader.h"
#include "core/url/resource/url_record.h"
#include "core/url/resource/url_resource.h"
#include "core/url/service/net_errors.h"
#include "core/url/service/url_module.h"
#include "core/url/service/url_module_state.h"
#include "core/url/service/url_service.h"
#include "fuzz/fuzz_support.h"

namespace {

using fuzz::Check;

constexpr int MOST_NODES = 8;

// What a node answers each time it is loaded.
struct Node {
  enum Kind { REDIRECT, WHOLE, CUT, FAIL } kind = WHOLE;
  std::string location;
  std::string body;
};

std::vector<Node> g_nodes;

class ScriptedLoader;
std::vector<ScriptedLoader*> g_made;
std::vector<Own<UrlLoader>> g_idle;

class ScriptedLoader : public UrlLoader {
 public:
  explicit ScriptedLoader(UrlRecord* record) : UrlLoader(record), id_(5000 + static_cast<MessageParam>(g_made.size())) {}
  MessageParam NodeId() const noexcept override { return id_; }
  void HandleMessage(MessageId, MessageParam, MessageParam) override {}
  int Load() override { return 1; }
  size_t ReadRaw(uint8_t* buffer, size_t size) override {
    const size_t n = std::min(size, bytes_.size());
    std::memcpy(buffer, bytes_.data(), n);
    bytes_.erase(0, n);
    return n;
  }
  void DestroyWhenIdle(Own<UrlLoader> self) override { g_idle.push_back(std::move(self)); }
  void Stop(bool) override { stopped_ = true; }

  // Answers as the node says, once.
  void Answer(UrlService* service) {
    if (answered_ || stopped_) return;
    answered_ = true;
    UrlResource* resource = static_cast<UrlResource*>(Record()->Resource());
    const Node& node = g_nodes[NodeOf(Record())];
    // An answer forgets where the last one pointed, as the HTTP loader's
    // does when its headers come.
    Check(resource->SetStringAttribute(URL_STR_REDIRECT_CHOSEN, {}).IsOk());
    switch (node.kind) {
      case Node::REDIRECT: {
        Check(resource->SetIntAttribute(URL_INT_HTTP_STATUS, 302).IsOk());
        Status followed = resource->FollowRedirect(service, node.location);
        if (followed.IsOk()) followed = resource->MoveToRedirectTarget();
        // A redirect that may not be followed fails the load, as the HTTP
        // loader's answer does.
        if (followed.IsError()) Post(MSG_NODE_FAILED, NETERR_NO_MEMORY);
        return;
      }
      case Node::WHOLE:
      case Node::CUT:
        Check(resource->SetIntAttribute(URL_INT_HTTP_STATUS, 200).IsOk());
        Check(resource->SetOtherAttribute(URL_PTR_CONTENT_SIZE, node.body.size() + (node.kind == Node::CUT)).IsOk());
        bytes_ = node.body;
        OnDataReady();
        Post(node.kind == Node::WHOLE ? MSG_NODE_FINISHED : MSG_NODE_FAILED, node.kind == Node::WHOLE ? 0 : 1);
        return;
      case Node::FAIL:
        Post(MSG_NODE_FAILED, 1);
        return;
    }
  }

  static int NodeOf(const UrlRecord* record) {
    ByteString name;
    Check(UrlHandle::OfRecord(const_cast<UrlRecord*>(record)).BuildName(URL_FORM_NO_CREDENTIALS, false, &name).IsOk());
    const char* digit = std::strrchr(name.CStr(), 'n');
    Check(digit && digit[1] >= '0' && digit[1] < '0' + MOST_NODES);
    return digit[1] - '0';
  }

 private:
  void Post(MessageId id, MessageParam second) { g_core.MainRouter()->Post(id, id_, second); }

  MessageParam id_;
  std::string bytes_;
  bool answered_ = false;
  bool stopped_ = false;
};

Own<UrlLoader> MakeScripted(UrlResource* resource, MessageRouter*, const UrlHandle&) {
  Own<ScriptedLoader> loader = MakeOwn<ScriptedLoader>(resource->Record());
  if (loader) g_made.push_back(loader.get());
  return loader;
}

class Recorder : public MessageListener {
 public:
  void HandleMessage(MessageId id, MessageParam first, MessageParam second) override {
    if (id == MSG_URL_LOAD_ERROR) ++errors[first];
    if (id == MSG_URL_MOVED) {
      // Each move starts where the last one led.
      Check(last_to == 0 || first == last_to);
      last_to = second;
      ++moves;
    }
  }
  MessageParam last_to = 0;
  std::map<MessageParam, int> errors;
  int moves = 0;
};

void RunDue() {
  for (int i = 0; i < 100000; ++i) {
    bool handled = false;
    if (g_core.RunSlice(&handled) != 0 && !handled) return;
  }
}

std::string NodeName(int i) { return "http://fuzz.example/n" + std::to_string(i); }

void Run(const uint8_t* data, size_t size) {
  const int count = 1 + data[0] % MOST_NODES;
  g_nodes.assign(count, Node());
  for (int i = 0; i < count; ++i) {
    const uint8_t a = 1 + i < static_cast<int>(size) ? data[1 + i] : 0;
    Node& node = g_nodes[i];
    node.kind = static_cast<Node::Kind>(a & 3);
    const int to = (a >> 2) % count;
    // Relative, absolute, with a fragment, or a scheme that may not follow.
    switch ((a >> 5) & 3) {
      case 0: node.location = "n" + std::to_string(to); break;
      case 1: node.location = NodeName(to); break;
      case 2: node.location = NodeName(to) + "#f"; break;
      default: node.location = (a & 0x80) ? "javascript:void(0)" : "file:/etc/passwd"; break;
    }
    node.body = std::string(1 + (a >> 3), static_cast<char>('a' + i));
  }
  UrlService* service = UrlModule::Current()->Service();
  MessageRouter router;
  Recorder recorder;
  Check(router.Subscribe(&recorder, MSG_URL_LOAD_ERROR, 0).IsOk());
  Check(router.Subscribe(&recorder, MSG_URL_MOVED, 0).IsOk());
  SetUrlLoaderMaker(URL_TYPE_HTTP, &MakeScripted);
  // Redirect targets are kept in the HTTP information.
  SetUrlHttpInfoFactory(&MakeUrlHttpInfo);
  {
    UrlHandle start;
    Check(service->MakeUrlNarrow(&start, nullptr, NodeName(0), false).IsOk());
    int started = 0;
    Check(start.StartLoad(&router, UrlHandle(), &started).IsOk());
    // Each loader answers once; every loader made is answered.
    for (size_t done = 0, rounds = 0; rounds < 1000; ++rounds) {
      RunDue();
      if (done == g_made.size()) break;
      for (; done < g_made.size(); ++done) g_made[done]->Answer(service);
    }
    RunDue();
    // The load stands where the last move the listener was told of led;
    // the chain is never longer than the limit.
    UrlHandle end = start;
    if (recorder.last_to != 0) {
      end = UrlHandle::OfRecord(reinterpret_cast<UrlRecord*>(recorder.last_to));
    }
    Check(recorder.moves <= URL_MAX_REDIRECTS);
    Check(g_made.size() <= static_cast<size_t>(URL_MAX_REDIRECTS) + 1);
    const int state = end.GetIntAttribute(URL_INT_LOAD_STATE);
    Check(state == URL_LOAD_STATE_LOADED || state == URL_LOAD_STATE_FAILED);
    // One error at most for each URL, and only for a load that failed.
    int errors = 0;
    for (const auto& [url, n] : recorder.errors) {
      Check(n == 1);
      errors += n;
    }
    Check(errors <= 1);
    if (state == URL_LOAD_STATE_FAILED) Check(errors == 1 && recorder.errors.count(recorder.last_to ? recorder.last_to : reinterpret_cast<MessageParam>(start.Record())) == 1);
    if (state == URL_LOAD_STATE_LOADED && errors == 0) {
      // Loaded: the whole body of the node where the chain ended, never a
      // cut one reported complete.
      const Node& node = g_nodes[ScriptedLoader::NodeOf(end.Record())];
      Check(node.kind != Node::CUT || end.GetIntAttribute(URL_INT_DATA_INCOMPLETE) != 0);
    }
  }
  SetUrlLoaderMaker(URL_TYPE_HTTP, nullptr);
  SetUrlHttpInfoFactory(nullptr);
  router.UnsubscribeAll(&recorder, MSG_URL_LOAD_ERROR);
  router.UnsubscribeAll(&recorder, MSG_URL_MOVED);
  g_made.clear();
  g_idle.clear();
  for (int i = 0; i < 3; ++i) UrlModuleState::Current()->RunNetHousekeeping();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static ManualClock clock(0, 1.6e12);
  SetCoreClock(&clock);
  Check(Core::Create().IsOk());
  {
    UrlModule urls;
    Check(g_core.InstallModule(UrlModule::SLOT, &urls).IsOk());
    Check(RecoveryFrame::Run([] { g_core.InitModules(CoreStartupInfo()); }).IsOk());
    Run(data, size);
    g_core.DestroyModules();
  }
  Core::Delete();
  SetCoreClock(nullptr);
  return 0;
}
