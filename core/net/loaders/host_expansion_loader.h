// UrlHostExpansionLoader: finds the site behind a bare http or https host
// name. It looks up the plain name and the names the configured prefixes
// and suffixes make, in order; the URL's own name answering restarts the
// normal load, another name answering becomes a redirect to it, and none
// answering fails the load.
//
// Core thread only.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/containers/list_item.h"
#include "core/base/memory/own.h"
#include "core/net/loaders/host_candidate.h"
#include "core/net/loaders/loader_contract.h"
#include "core/url/resource/url_handle.h"

class NetConnection;
class UrlHost;

class UrlHostExpansionLoader final : public NetUrlLoader {
 public:
  static constexpr const char* REDIRECT_REASON = "Internal Host Redirection";
  static constexpr uint16_t LOOKUP_PORT = 80;
  static constexpr uint32_t PROBE_TIMEOUT_MS = 20000;
  // The answer code of a probe whose proxy could not be used.
  static constexpr int PROXY_UNUSABLE = 86;

  explicit UrlHostExpansionLoader(UrlRecord* record) noexcept;
  ~UrlHostExpansionLoader() override;

  // The maker the composition installs with SetUrlHostExpansionMaker.
  static Own<UrlLoader> Make(UrlResource* resource, MessageRouter* router, const UrlHandle& referrer);

  // 1 while names are tried (or the load restarts), 0 without a host name.
  int Load() override;
  void HandleMessage(MessageId id, MessageParam first, MessageParam second) override;
  // This loader gives no data.
  uint32_t ReadRaw(uint8_t* /*buffer*/, uint32_t /*capacity*/) override { return 0; }
  size_t ReadRaw(uint8_t* /*buffer*/, size_t /*size*/) override { return 0; }
  void ReportProgress(int kind, int value, const char* text, void* answer) override;
  using NetUrlLoader::ReportProgress;
  void Stop(bool abort) override;
  using NetUrlLoader::Stop;

  // The names still to try, the next first.
  const ListHead& Candidates() const noexcept { return candidates_; }

 private:
  void TryNext();
  void Answered();
  // The redirect to the candidate that answered; raises.
  void RedirectTo();
  void ReleaseCandidate() noexcept;
  void DropConnection() noexcept;
  // Through the preference proxy, when the candidate takes one: a HEAD of
  // its root. False when no proxy applies; raises.
  bool StartProbe();
  void HandleProbe(MessageId id, MessageParam code);
  void ReleaseProbe() noexcept;
  MessageParam ProbeId() const noexcept { return reinterpret_cast<MessageParam>(probe_.Record()); }

  UrlHost* host_ = nullptr;  // counted
  ListHead candidates_;
  UrlHost* candidate_ = nullptr;  // counted
  UniString candidate_name_;
  NetConnection* connection_ = nullptr;  // the sink
  bool subscribed_self_ = false;
  UrlHandle probe_;
  UrlPin probe_pin_;
  bool skip_proxy_ = false;
};
