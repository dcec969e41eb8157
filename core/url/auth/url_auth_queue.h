// UrlAuthQueue: loads waiting for credentials. A loader that met a
// challenge hands its URL over; stored credentials are offered at once,
// otherwise the user is asked once for every load waiting on the same
// server, realm and kind, and the answer resumes them all or ends them.
// Credentials live only in memory: in the elements the hosts keep.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/containers/ptr_vector.h"
#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/base/strings/byte_string.h"
#include "core/url/resource/url_handle.h"

class AuthElement;
class UrlAuthQueue;
class UrlHost;
class UrlRecord;

// The kinds of a request; the odd ones follow credentials that failed.
inline constexpr int AUTH_REQUEST_SERVER = 0;
inline constexpr int AUTH_REQUEST_SERVER_RETRY = 1;
inline constexpr int AUTH_REQUEST_PROXY = 2;
inline constexpr int AUTH_REQUEST_PROXY_RETRY = 3;

// What the loader read of a challenge.
struct AuthChallengeInfo {
  bool proxy = false;
  uint32_t scheme_flags = 0;  // AUTH_FLAG_BASIC or AUTH_FLAG_DIGEST
  std::string_view realm;
  // The server's host record (for a proxy: the proxy's), its port and the
  // real URL type of its scheme.
  UrlHost* host = nullptr;
  uint32_t port = 0;
  int url_type = 0;
};

// One question to the user and the loads that wait for its answer.
class AuthenticationRequest {
 public:
  // Made by the queue.
  AuthenticationRequest() noexcept = default;
  AuthenticationRequest(const AuthenticationRequest&) = delete;
  AuthenticationRequest& operator=(const AuthenticationRequest&) = delete;
  ~AuthenticationRequest();

  int Kind() const noexcept { return kind_; }
  bool IsProxy() const noexcept { return kind_ >= AUTH_REQUEST_PROXY; }
  UrlHost* Host() const noexcept { return host_; }
  const char* Realm() const noexcept { return realm_.CStr(); }
  // The language file's text to show with the question: 0 for a first
  // question, the failure's load error after failed credentials.
  int32_t MessageId() const noexcept;
  // The first load that asked.
  const UrlHandle& Url() const noexcept { return url_; }
  uint32_t Port() const noexcept { return port_; }
  int UrlType() const noexcept { return url_type_; }
  uint32_t SchemeFlags() const noexcept { return scheme_flags_; }
  int32_t WaitingCount() const noexcept { return waiting_.GetCount(); }

 private:
  friend class UrlAuthQueue;
  bool Matches(const AuthChallengeInfo& challenge) const noexcept;

  enum class Answer { NONE, SUPPLIED, CANCELLED, FAILED };
  int kind_ = AUTH_REQUEST_SERVER;
  UrlHost* host_ = nullptr;  // counted
  ByteString realm_;
  UrlHandle url_;
  uint32_t port_ = 0;
  int url_type_ = 0;
  uint32_t scheme_flags_ = 0;
  OwningPtrVector<UrlHandle> waiting_;
  Answer answer_ = Answer::NONE;
  ByteString user_;
};

// Puts the question to the user; the embedding fills it. The answer comes
// later through SupplyCredentials or CancelCredentials, then
// ResumeAuthentication.
class AuthQuestionListener {
 public:
  virtual ~AuthQuestionListener() = default;
  virtual Status AskCredentials(AuthenticationRequest* request) = 0;
};

// Makes the element for credentials the user gave (null: memory ran out,
// or the scheme has no element here).
class AuthElementFactory {
 public:
  virtual ~AuthElementFactory() = default;
  virtual Own<AuthElement> Make(const AuthenticationRequest& request, std::string_view user,
                                std::string_view password) = 0;
};

// Basic elements for Basic and raw credentials, Digest elements for
// Digest (the loader gives them the challenge when it applies them).
class SchemeAuthElementFactory final : public AuthElementFactory {
 public:
  Own<AuthElement> Make(const AuthenticationRequest& request, std::string_view user,
                        std::string_view password) override;
};

class UrlAuthQueue {
 public:
  UrlAuthQueue() noexcept = default;
  UrlAuthQueue(const UrlAuthQueue&) = delete;
  UrlAuthQueue& operator=(const UrlAuthQueue&) = delete;
  ~UrlAuthQueue();

  // Neither is owned; without a listener nobody can be asked and a load
  // without stored credentials is given up; without a factory the scheme
  // one serves.
  void SetListener(AuthQuestionListener* listener) noexcept { listener_ = listener; }
  void SetFactory(AuthElementFactory* factory) noexcept { factory_ = factory; }

  // Takes a challenged load over: 1, or 0 after the load was failed for a
  // shortage of memory. last_failed: the credentials the request carried
  // were refused. A URL already waiting stays with its request.
  int Add(const UrlHandle& url, const AuthChallengeInfo& challenge, bool last_failed);
  // The URL waits no longer (its load stopped). By record too, for a load
  // stopped while its record goes, when no handle of it may be made.
  void Remove(const UrlHandle& url) noexcept { Remove(url.Record()); }
  void Remove(const UrlRecord* record) noexcept;
  int32_t PendingCount() const noexcept { return requests_.GetCount(); }
  AuthenticationRequest* Pending(int32_t index) const noexcept { return requests_.Get(index); }

  // The user's answer for a pending request (others are ignored): the
  // credentials become an element kept by the host, for the folder of the
  // request's path.
  Status SupplyCredentials(std::string_view user, std::string_view password, AuthenticationRequest* request);
  void CancelCredentials(AuthenticationRequest* request) noexcept;
  // Offers the new element to every load waiting on the request, or gives
  // them up when the question was cancelled; the request goes.
  void ResumeAuthentication(AuthenticationRequest* request);

 private:
  int32_t IndexOf(const AuthenticationRequest* request) const noexcept;
  AuthenticationRequest* FindWaiting(const UrlRecord* record) const noexcept;

  OwningPtrVector<AuthenticationRequest> requests_;
  AuthQuestionListener* listener_ = nullptr;
  AuthElementFactory* factory_ = nullptr;
  SchemeAuthElementFactory schemes_;
};

// A URL's side of authentication. Offering hands the element to the
// URL's loader when the loader waits for it (a server element for a URL
// that names another user fails a raw element's load, or moves the load
// to the address without the user part). Failing ends the load by the
// reason: 0 given up (shown as loaded when data came, else no network),
// 1 server, 2 proxy, 3 other, 4 and 5 memory.
void OfferAuthElement(UrlRecord* record, AuthElement* element);
void FailAuthentication(UrlRecord* record, int reason);
