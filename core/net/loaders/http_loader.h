// UrlHttpLoader: the loader of http and https URLs. It turns the URL's
// state into a started HttpTransaction (target, proxy, cookies, referrer,
// validators, ranges, body, credentials), judges the answer (headers into
// URL attributes, redirects, 304, challenges, errors, content type) and
// ends the load.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/base/containers/list_item.h"
#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/base/strings/byte_string.h"
#include "core/net/http_transaction.h"
#include "core/net/loaders/loader_contract.h"

class AuthElement;
class HttpPartStore;
class UrlHost;
class UrlHttpInfo;
class UrlResource;

// The loader's bits of the HTTP information's flag word.
inline constexpr uint32_t HTTP_INFO_TUNNEL_NEEDS_PROXY_AUTH = 1u << 4;
inline constexpr uint32_t HTTP_INFO_VALIDATE_STORED = 1u << 5;
inline constexpr uint32_t HTTP_INFO_RELOAD_UNVALIDATED = 1u << 10;
inline constexpr uint32_t HTTP_INFO_HEADERS_REPORTED = 1u << 11;
inline constexpr uint32_t HTTP_INFO_REQUEST_IN_PROGRESS = 1u << 12;
inline constexpr uint32_t HTTP_INFO_RESPONSE_FINISHED = 1u << 17;

// Where one start sends its request, with what the URL names of the
// origin's credentials (borrowed from the URL).
struct HttpRequestPlan {
  Own<HttpRequestTarget> target;
  bool via_proxy = false;
  std::string_view user;
  std::string_view password;
  // Where the path begins in the request text (after the host for a
  // proxy's full URL; npos when the text has none).
  size_t path_at = 0;
};

// Builds the plan for the URL: the preference proxy of the scheme (never for 127.0.0.1, for names without a
// "." only when asked, never for a "No Proxy Servers" host). False when
// nothing can be fetched (a scheme this loader does not serve without a
// proxy, no host table); STATUS_NO_MEMORY raises.
bool BuildHttpRequestPlan(const UrlHandle& url, HttpRequestPlan* plan);

// The text an "Authorization: Basic" header carries for the URL's own
// user and password, percent-escapes undone; empty when both are empty or
// the pair does not fit 8192 bytes. The scratch copy is wiped.
Status MakeUrlBasicCredentials(std::string_view user, std::string_view password, ByteString* out);

// What the loaders share: the HTTP server entries and the user-agent
// texts. Filled by the composition's network module.
const HttpComposeContext* GetHttpLoaderContext() noexcept;
void SetHttpLoaderContext(const HttpComposeContext* context) noexcept;

// The maker the composition puts in the URL loader table for http and
// https; null without a context or memory.
Own<UrlLoader> MakeUrlHttpLoader(UrlResource* resource, MessageRouter* router, const UrlHandle& referrer);

// Stops and drops the request of every loader (their URLs' loads stay
// without one); before the server entries go.
void DropEveryHttpLoaderRequest() noexcept;

class UrlHttpLoader final : public NetUrlLoader {
 public:
  // Flag word bits.
  static constexpr uint32_t BODY_NOT_DOCUMENT = 1u << 3;
  static constexpr uint32_t VERIFY_SERVER_INFO = 1u << 4;
  static constexpr uint32_t VERIFY_PROXY_INFO = 1u << 5;
  // Read again this long after the headers are reported.
  static constexpr uint32_t HEADERS_WAIT_MS = 100;
  static constexpr size_t CREDENTIALS_LIMIT = 8192;

  UrlHttpLoader(UrlRecord* record, const HttpComposeContext& context) noexcept;
  ~UrlHttpLoader() override;

  // 1 when the request is under way or was answered at once, 0 when it
  // failed (the transaction then goes).
  int Load() override;
  void HandleMessage(MessageId id, MessageParam first, MessageParam second) override;
  uint32_t ReadRaw(uint8_t* buffer, uint32_t capacity) override;
  size_t ReadRaw(uint8_t* buffer, size_t size) override { return NetUrlLoader::ReadRaw(buffer, size); }
  void ReportProgress(int kind, int value, const char* text, void* answer) override;
  using NetUrlLoader::ReportProgress;
  void Stop(bool abort) override;
  using NetUrlLoader::Stop;
  // The user's credentials: the request goes again with them.
  void ApplyCredentials(UrlAuthElement* element) override;
  bool IsWaitingForCredentials(const UrlAuthElement* element, bool proxy) override;
  // The challenge's answer is a page saying so, with the refusal's error
  // when credentials were sent and refused.
  bool GiveUpCredentials(int reason) override;

  // 1 when the "Cookie" header is set or none is wanted, 4 while the
  // cookie store is still loading; raises otherwise.
  int AddCookies();
  HttpTransaction* Transaction() const noexcept { return static_cast<HttpTransaction*>(const_cast<UrlHttpLoader*>(this)->Sink()); }
  uint32_t Flags() const noexcept { return flags_; }

 private:
  friend void DropEveryHttpLoaderRequest() noexcept;

  // The start; raises.
  int Start(UrlAuthElement* credentials);
  // The element's text as the request's credentials (the proxy's for a
  // proxy element) with its id; a Digest element's answer is to be
  // verified. False when it gave no text; raises on memory.
  bool SendCredentials(HttpTransaction* transaction, AuthElement* element, bool proxy);
  bool RefuseAddressKind(HttpTransaction* transaction, UrlHost* origin, bool https);
  void AddValidators(HttpTransaction* transaction, UrlResource* resource, UrlHttpInfo* info, bool http);
  // False when the load ended at once (a stored user other than the URL's).
  bool PreAuthenticate(HttpTransaction* transaction, const HttpRequestPlan& plan, UrlHttpInfo* info, UrlHost* server,
                       uint16_t server_port, UrlHost* origin, uint16_t origin_port, const std::string& path);
  void ContinueAfterCookies();
  void DropTransaction() noexcept;
  // A body element the request borrowed from the URL goes back to it.
  void ReturnBodyElement() noexcept;
  void LeaveAuthQueue();

  // Response side.
  void HeaderStep();
  // The "Authentication-Info" checks the flag word asks for; a check that
  // needs the whole body stays asked. False when one failed (the load then
  // fails with its code).
  bool VerifyAuthenticationAnswers(const NameValueList& headers, bool body_complete);
  // A 417 to a request that asked to confirm its body: once, the request
  // goes again without asking. False when it is not repeated.
  bool RepeatWithoutContinue();
  // A multipart response: its parts go to a new part store of the URL,
  // through the decoders of its Content-Encoding. Raises on memory.
  void SetUpParts(const NameValueList& headers, const NameValueItem* type_header, int code);
  // The store this loader fills, while the URL still keeps it.
  HttpPartStore* Parts() const noexcept;
  // What the transaction has goes into the part store; ended: the body is
  // complete and the decoders give what they hold.
  void FeedParts(uint8_t* buffer, uint32_t capacity, bool ended);
  // False when the step ended the load.
  bool DecideStatus(HttpResponse* response, NameValueList& headers, int* status);
  bool TakeChallenge(NameValueList& headers, bool proxy, int* status);
  void SettleContent(HttpResponse* response, NameValueList& headers, int status);
  void ReportHeadersIfDue(int status, const NameValueList& headers, bool multipart);
  void ReportHeadersNow();
  void EndWithStatus(int status);
  void FinishStep();
  void FailStep(int error);
  // 1 when the queue took the request over.
  int CredentialsStep(int status);
  void WriteRedirectPage();
  void WriteProxyRefusalPage();
  bool RedirectsAllowed() const;
  void ReportRequestStarts();

  UrlHttpInfo* Info() const;

  HttpComposeContext context_;
  uint32_t flags_ = 0;
  bool waiting_for_cookies_ = false;
  bool cookie_listener_ = false;
  // The credentials the next start is to send (the user's answer).
  UrlAuthElement* pending_credentials_ = nullptr;
  bool repeated_without_continue_ = false;
  bool body_lent_ = false;
  // The challenge the URL waits on: server or proxy.
  bool challenged_ = false;
  bool challenged_proxy_ = false;
  // Body bytes that went to the document.
  bool received_body_ = false;
  // The header step ran for the current response: the body may be read.
  bool headers_done_ = false;
  // The body as the part decoders read it.
  class BodyStream final : public DataDecoderStream {
   public:
    explicit BodyStream(UrlHttpLoader* owner) noexcept : owner_(owner) {}
    size_t ReadBytes(uint8_t* buffer, size_t size) override;

   private:
    UrlHttpLoader* owner_;
  };
  HttpPartStore* parts_ = nullptr;  // the resource's
  ListHead part_decoders_;
  BodyStream body_stream_{this};
  UrlHttpLoader* next_loader_;
  UrlHttpLoader* previous_loader_ = nullptr;
};
