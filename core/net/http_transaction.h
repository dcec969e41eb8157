// HttpTransaction: one HTTP request as it is composed and written, with the
// response record it shares with the link that reads the answer. The
// request line and headers live in the part's header set, so a rebuild
// writes every header in the place it had the first time.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/containers/list_item.h"
#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/base/strings/byte_string.h"
#include "core/encodings/mime/data_decoder.h"
#include "core/net/net_node.h"
#include "core/net/post_part.h"
#include "core/net/server_entry.h"
#include "core/url/auth/digest_auth.h"
#include "core/url/headers/name_value_list.h"

class HttpEntryLink;
class HttpServerEntry;
class HttpServerEntryList;
class UrlHost;
class UserAgentBuilder;

inline constexpr int16_t HTTP_METHOD_GET = 0;
inline constexpr int16_t HTTP_METHOD_POST = 1;
inline constexpr int16_t HTTP_METHOD_HEAD = 2;
inline constexpr int16_t HTTP_METHOD_CONNECT = 3;
inline constexpr int16_t HTTP_METHOD_PUT = 4;
inline constexpr int16_t HTTP_METHOD_OPTIONS = 5;
inline constexpr int16_t HTTP_METHOD_DELETE = 6;
inline constexpr int16_t HTTP_METHOD_TRACE = 7;
inline constexpr int16_t HTTP_METHOD_SEARCH = 8;

// Transaction flags.
inline constexpr uint32_t HTTP_TX_QUEUED = 0x1;
inline constexpr uint32_t HTTP_TX_WRITING = 0x2;
inline constexpr uint32_t HTTP_TX_WRITTEN = 0x4;
inline constexpr uint32_t HTTP_TX_HEADER_RECEIVED = 0x8;
inline constexpr uint32_t HTTP_TX_VIA_PROXY = 0x40;
inline constexpr uint32_t HTTP_TX_RELOAD = 0x80;
inline constexpr uint32_t HTTP_TX_RANGE_FIRST = 0x100;
inline constexpr uint32_t HTTP_TX_RANGE_LAST = 0x200;
inline constexpr uint32_t HTTP_TX_SPLIT = 0x400;
inline constexpr uint32_t HTTP_TX_SPLIT_SECOND = 0x800;
inline constexpr uint32_t HTTP_TX_HTTPS = 0x1000;
inline constexpr uint32_t HTTP_TX_TUNNEL_ANSWER = 0x2000;
inline constexpr uint32_t HTTP_TX_TUNNEL_OPEN = 0x4000;

// Transaction options.
inline constexpr uint32_t HTTP_OPT_BODY_MAY_FOLLOW = 0x1;
inline constexpr uint32_t HTTP_OPT_RESEND_ELSEWHERE = 0x2;
inline constexpr uint32_t HTTP_OPT_NEVER_SHARE = 0x4;
inline constexpr uint32_t HTTP_OPT_CLOSE = 0x10;
inline constexpr uint32_t HTTP_OPT_UNCOUNTED = 0x20;
inline constexpr uint32_t HTTP_OPT_CONTINUED = 0x40;
inline constexpr uint32_t HTTP_OPT_PIPELINED = 0x80;
inline constexpr uint32_t HTTP_OPT_BEHIND_OTHER = 0x100;
inline constexpr uint32_t HTTP_OPT_NEVER_RESEND = 0x200;

// Link flags the composition reads and sets.
inline constexpr uint32_t HTTP_LINK_HTTP10 = 0x200;
inline constexpr uint32_t HTTP_LINK_VERSION_SEEN = 0x1000;

// Network preference rows of the composition.
inline constexpr int32_t NET_HTTP11_FOR_PROXY = 31;
inline constexpr int32_t NET_START_HTTP11_FOR_PROXY = 33;
inline constexpr int32_t NET_UAPROF_ENABLED = 37;
inline constexpr int32_t NET_REFERRER_ENABLED = 70;
inline constexpr int32_t NET_TEXT_HTTP_ACCEPT = 1;
inline constexpr int32_t NET_TEXT_HTTP_ACCEPT_CHARSET = 2;
inline constexpr int32_t NET_TEXT_HTTP_ACCEPT_LANGUAGE = 3;
inline constexpr int32_t NET_TEXT_UAPROF_URL = 18;

// Sent when the user-agent builder gives nothing.
inline constexpr const char* HTTP_FALLBACK_USER_AGENT =
    "Mozilla/5.0 (Windows Mobile; U; en) Nimbo 9.70";
inline constexpr const char* HTTP_DEFAULT_ACCEPT =
    "text/html, application/xml;q=0.9, application/xhtml+xml, image/png, image/jpeg, image/gif, "
    "image/x-xbitmap, */*;q=0.1";

// Response flag bits.
inline constexpr uint8_t HTTP_RESPONSE_HTTP11 = 0x1;
inline constexpr uint8_t HTTP_RESPONSE_CLOSES = 0x2;
inline constexpr uint8_t HTTP_RESPONSE_TRAILERS = 0x4;
inline constexpr uint8_t HTTP_RESPONSE_LENGTH_KNOWN = 0x8;

// The answer to a transaction, shared (counted) with the link reading it.
class HttpResponse {
 public:
  HttpResponse() noexcept : headers_(NV_TABLE_HEADER_NAMES), trailers_(NV_TABLE_HEADER_NAMES) {}
  HttpResponse(const HttpResponse&) = delete;
  HttpResponse& operator=(const HttpResponse&) = delete;

  void AddRef() noexcept { ++references_; }
  // Deletes the record at its last release.
  void Release() noexcept;
  int32_t References() const noexcept { return references_; }

  // Ready for another answer; the header lists are kept for the reader.
  void Clear() noexcept;

  NameValueList& Headers() noexcept { return headers_; }
  NameValueList& Trailers() noexcept { return trailers_; }
  ByteString& Reason() noexcept { return reason_; }
  int32_t status = 0;
  uint64_t content_length = 0;
  int16_t method = HTTP_METHOD_GET;
  int32_t request_time = 0;
  uint8_t flags = 0;

 private:
  ~HttpResponse() = default;
  friend struct std::default_delete<HttpResponse>;

  NameValueList headers_;
  NameValueList trailers_;
  ByteString reason_;
  int32_t references_ = 1;
};

// Where a request goes: the server it is sent to (a proxy, or the origin
// itself) and the origin it is for. The hosts are counted.
class HttpRequestTarget {
 public:
  HttpRequestTarget(UrlHost* server, uint16_t server_port, UrlHost* origin, uint16_t origin_port) noexcept;
  ~HttpRequestTarget();
  HttpRequestTarget(const HttpRequestTarget&) = delete;
  HttpRequestTarget& operator=(const HttpRequestTarget&) = delete;

  UrlHost* Server() const noexcept { return server_; }
  uint16_t ServerPort() const noexcept { return server_port_; }
  UrlHost* Origin() const noexcept { return origin_; }
  uint16_t OriginPort() const noexcept { return origin_port_; }
  bool ViaProxy() const noexcept { return server_ != origin_ || server_port_ != origin_port_; }
  // What follows the method on the request line (a path, or a whole URL
  // for a proxy).
  ByteString& RequestText() noexcept { return request_text_; }

 private:
  UrlHost* server_;
  uint16_t server_port_;
  UrlHost* origin_;
  uint16_t origin_port_;
  ByteString request_text_;
};

// What composition reads besides the request: the server entries and the
// network preferences (through the list), the user-agent texts, and the
// router the transaction posts its messages to.
struct HttpComposeContext {
  HttpServerEntryList* servers = nullptr;
  const UserAgentBuilder* user_agent = nullptr;
  MessageRouter* router = nullptr;
};

// Load error: the content could not be decoded.
inline constexpr int32_t HTTP_ERROR_UNDECODABLE = 33046;

// The request as a node: the link that answers it is its sink while it is
// answered, the loader its parent. It waits in its server entry's queue
// until a link takes it.
class HttpTransaction : public NetLayer, public PostPart, public ServerWaitingRequest {
 public:
  static constexpr uint32_t DECODED_RETRY_MS = 200;

  static constexpr int32_t HOST_TEXT_LIMIT = 8192;
  static constexpr uint64_t EXPECT_THRESHOLD = 10240;
  static constexpr size_t WRITE_SLACK = 256;

  // The target is taken. Via a proxy when the server is not the origin.
  HttpTransaction(const HttpComposeContext& context, int16_t method, Own<HttpRequestTarget> target,
                  bool https) noexcept;
  ~HttpTransaction() override;

  // A new response record, the server entry found or made, and the fixed
  // headers in their order. Raises -2 or -1 (a host name too long).
  void Prepare();
  // The body part's own preparation stays reachable beside this one.
  using PostPart::Prepare;

  Status SetCookies(std::string_view text, int version, int second_version);
  Status SetReferer(std::string_view text);
  Status SetContentType(std::string_view type) noexcept override;
  Status SetIfModifiedSince(std::string_view text) { return Headers().ReplaceValue("If-Modified-Since", text); }
  Status SetIfNoneMatch(std::string_view text) { return Headers().ReplaceValue("If-None-Match", text); }
  Status SetIfRange(std::string_view text) { return Headers().ReplaceValue("If-Range", text); }
  Status EnableAcceptEncoding(bool on) { return Headers().SetEnabled("Accept-Encoding", on); }
  // The other set's headers move to the end of this one; the set is freed.
  void AddHeaders(Own<MimeHeaderSet> headers);
  // The body is taken (made with MakeOwn), prepared; its header lines join
  // the request's.
  void SetBodyElement(Own<PostPart> body);
  Own<PostPart> TakeBodyElement() noexcept { return std::move(body_); }
  Status SetBodyText(std::string_view text, bool includes_headers);

  void SetSplitPoint(uint64_t point) noexcept;
  void SetRange(bool has_first, uint64_t first, bool has_last, uint64_t last) noexcept;
  void SetTotalLength(uint64_t total) noexcept { total_length_ = total; }
  void ResetResponse() noexcept;
  HttpResponse* CurrentResponse() const noexcept;
  // Null makes a new record (STATUS_NO_MEMORY when it cannot be made).
  Status SetResponse(HttpResponse* response);

  // The request line, headers and the start of the body in a new buffer;
  // the part goes on with the rest of the body. Raises -2, and -1 when
  // the request would carry a CR, LF or NUL where none may stand.
  Own<char[]> BuildRequest(size_t* length);

  // Node side. The listener, and the second one when it differs, hear
  // messages 9, 11 and 12 of the transaction (a CONNECT only the second).
  Status AttachListener(MessageListener* listener, NetNode* second) override;
  // Hands the transaction to its server entry: 1 when it is on a link.
  int Load() override;
  void HandleMessage(MessageId id, MessageParam first, MessageParam second) override;
  // Only a tunnel's user may send once the tunnel stands.
  void OnSendReady() override;
  // Body bytes from the link, through the transfer decoders when there are
  // any.
  uint32_t ReadRaw(uint8_t* buffer, uint32_t capacity) override;
  void ReportProgress(int kind, int value, const char* text, void* answer) override;
  // The server entry forgets the transaction.
  void OnDisconnected(int first, int second) override;
  // Off its link and out of its entry's queue.
  void Stop() override;
  NetNode* RequestNode() override { return this; }
  int AtEnd() override { return Sink() ? Sink()->AtEnd() : 1; }
  int IsClosed() override { return Sink() ? Sink()->IsClosed() : 1; }

  // Undo a "Transfer-Encoding"; the first decoder is the last stage.
  ListHead* TransferDecoders() noexcept { return &transfer_decoders_; }
  // Clears the link pointer and lets go of the link as sink without
  // disposing of it.
  void LeaveLink() noexcept;

  // The link that writes the request (not owned; null while queued).
  void SetLink(HttpEntryLink* link) noexcept { link_ = link; }
  HttpEntryLink* Link() const noexcept { return link_; }
  HttpServerEntry* ServerEntry() const noexcept { return entry_; }
  const HttpComposeContext& ComposeContext() const noexcept { return context_; }
  HttpRequestTarget* Target() const noexcept { return target_.get(); }
  int16_t Method() const noexcept { return method_; }
  uint32_t Flags() const noexcept { return flags_; }
  void SetFlags(uint32_t flags, bool on) noexcept { flags_ = on ? flags_ | flags : flags_ & ~flags; }
  uint32_t Options() const noexcept { return options_; }
  void SetOptions(uint32_t options, bool on) noexcept { options_ = on ? options_ | options : options_ & ~options; }
  uint32_t ExpectState() const noexcept { return expect_state_; }
  void SetExpectState(uint32_t state) noexcept { expect_state_ = state; }
  // Times the request was written, and times it went again before any
  // connection stood.
  int32_t WriteCount() const noexcept { return send_count_; }
  void CountWrite() noexcept { ++send_count_; }
  int32_t RetryCount() const noexcept { return resend_count_; }
  void CountRetry() noexcept { ++resend_count_; }
  // Where an earlier attempt broke: body bytes delivered and still missing.
  uint64_t BreakDelivered() const noexcept { return break_delivered_; }
  uint64_t BreakMissing() const noexcept { return break_missing_; }
  void SetBreakCounts(uint64_t delivered, uint64_t missing) noexcept {
    if (delivered > break_delivered_) break_delivered_ = delivered;
    if (missing > break_missing_) break_missing_ = missing;
  }
  uint64_t RangeFirst() const noexcept { return range_first_; }
  bool IsSplitFirstStage() const noexcept { return (flags_ & HTTP_TX_SPLIT) && !(flags_ & HTTP_TX_SPLIT_SECOND); }
  // The second stage of a split fetch asks from the split point on.
  bool IsSplitSecondStage() const noexcept {
    return (flags_ & HTTP_TX_SPLIT) && (flags_ & HTTP_TX_SPLIT_SECOND) && split_point_ > 0;
  }
  uint64_t SplitPoint() const noexcept { return split_point_; }
  // Body bytes are left after what BuildRequest gave.
  bool HasBodyToSend() const noexcept { return body_left_; }
  // The next part of the body; *done once it is all given.
  size_t ReadBody(char* buffer, size_t room, bool* done) noexcept;
  int32_t RequestTime() const noexcept { return request_time_; }
  int32_t AddressKind() const noexcept { return address_kind_; }
  void SetAddressKind(int32_t kind) noexcept { address_kind_ = kind; }
  PostPart* Body() const noexcept { return body_.get(); }
  // Sets the tunnel whose answer stands for this request's until it is
  // written. The tunnel belongs to the chain below; while held here its
  // call depth is raised so that it outlives the hold.
  void SetTunnel(HttpTransaction* tunnel) noexcept;
  HttpTransaction* Tunnel() const noexcept { return tunnel_; }
  void ReleaseTunnel() noexcept;

  // What a Digest element reads of the request, and what the request
  // keeps of the server's and the proxy's Digest texts.
  DigestRequest* DigestView() noexcept { return &digest_view_; }
  // Received body bytes for the "auth-int" checks of both records.
  void FeedDigestBody(const uint8_t* bytes, size_t length) noexcept;
  void ReleaseDigestSessions() noexcept;
  // Ids of the credentials elements the request carries (0: none).
  uint32_t ServerAuthId() const noexcept { return server_auth_id_; }
  void SetServerAuthId(uint32_t id) noexcept { server_auth_id_ = id; }
  uint32_t ProxyAuthId() const noexcept { return proxy_auth_id_; }
  void SetProxyAuthId(uint32_t id) noexcept { proxy_auth_id_ = id; }

  // The body's own bytes, for the part's reader.
  size_t ReadRaw(char* buffer, size_t length, bool* more) noexcept override;
  uint64_t GetRawLength() const noexcept override;
  void RewindRaw() noexcept override;
  bool IsBodyLengthKnown() const noexcept override { return !body_ || body_->IsBodyLengthKnown(); }
  size_t GetHeaderLength() const noexcept override;
  char* WriteHeader(char* buffer, size_t* room, bool* done) noexcept override;

 private:
  class RequestLine;
  const char* MethodName() const noexcept;
  // "name" or "name:port" when the port is not the scheme's own.
  void AppendHostText(ByteString* out, UrlHost* host, uint16_t port) const;
  void SetRequestLine();
  // What "Content-Length" announces: the body without its header lines.
  uint64_t BodyLength() const noexcept;
  void SetRangeHeader();
  bool HeaderBlockIsClean(const char* block, size_t length) const noexcept;
  bool ProgressNamesProxy(int kind) const noexcept;
  uint32_t ReadDecoded(uint8_t* buffer, uint32_t capacity);

  // The link seen from the decoders.
  class LinkStream final : public DataDecoderStream {
   public:
    explicit LinkStream(HttpTransaction* owner) noexcept : owner_(owner) {}
    size_t ReadBytes(uint8_t* buffer, size_t size) override;

   private:
    HttpTransaction* owner_;
  };

  HttpComposeContext context_;
  ListHead transfer_decoders_;
  LinkStream link_stream_{this};
  HttpEntryLink* link_ = nullptr;
  HttpServerEntry* entry_ = nullptr;  // held
  HttpResponse* response_ = nullptr;  // counted
  HttpTransaction* tunnel_ = nullptr;
  RequestLine* request_line_ = nullptr;  // one of the header set's fields
  Own<HttpRequestTarget> target_;
  class DigestSide final : public DigestRequest {
   public:
    explicit DigestSide(HttpTransaction* owner) noexcept : owner_(owner) {}
    int MethodIndex() const override { return owner_->method_; }
    bool OpensTunnel() const override;
    std::string_view Path() const override;
    std::string_view TargetHost() const override;
    uint16_t TargetPort() const override;
    DigestExchange* Exchange(bool proxy) override { return proxy ? &owner_->proxy_digest_ : &owner_->server_digest_; }
    void RewindBody() override { owner_->RewindRaw(); }
    size_t ReadBody(char* buffer, size_t room, bool* done) override;

   private:
    HttpTransaction* owner_;
  };

  Own<PostPart> body_;
  DigestExchange server_digest_;
  DigestExchange proxy_digest_;
  DigestSide digest_view_{this};
  uint32_t server_auth_id_ = 0;
  uint32_t proxy_auth_id_ = 0;
  int32_t send_count_ = 0;
  int32_t resend_count_ = 0;
  uint32_t flags_ = 0;
  uint32_t expect_state_ = 0;
  uint32_t options_ = 0;
  int16_t method_;
  uint64_t range_first_ = 0;
  uint64_t range_last_ = 0;
  uint64_t split_point_ = 0;
  uint64_t total_length_ = 0;
  int32_t request_time_ = 0;
  int32_t address_kind_ = 3;
  uint64_t break_delivered_ = 0;
  uint64_t break_missing_ = 0;
  bool body_left_ = false;
  bool end_told_ = false;  // the decoded body's end or failure was posted
  int32_t decoder_reads_ = 0;
  bool stale_decoders_ = false;  // to go once the read in progress returns
};
