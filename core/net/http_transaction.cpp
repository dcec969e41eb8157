/*
 * Composes one HTTP request and hands its answer upward. Preparation picks a server entry and
 * fills in the lasting headers; building then adds the request line and whatever depends on the
 * link, the entry and the body, and writes the block out, with later body bytes fetched
 * separately. Answer bytes come from the link, through transfer decoders if there are some, and
 * the digest sides see what was read. Notices from the link and the reads share the link pointer,
 * the decoder list and the mark that the end was told, which together decide who reports the end.
 * Building raises a failure unless preparation came first.
 */
#include "core/net/http_transaction.h"

#include <cstring>

#include "core/base/messages/message_router.h"
#include "core/base/records/byte_array.h"
#include "core/base/status/raise.h"
#include "core/base/strings/uni_string.h"
#include "core/base/time/core_clock.h"
#include "core/encodings/mime/deflate_decoder.h"
#include "core/net/http_server_entry.h"
#include "core/net/http_server_link.h"
#include "core/prefs/host/host_pref_group.h"
#include "core/prefs/ua/user_agent_builder.h"
#include "core/url/model/url_host.h"

namespace {

// Indexed by the method number, so the order must follow the HTTP_METHOD values up to
// HTTP_METHOD_SEARCH.
constexpr const char* METHOD_NAMES[] = {"GET", "POST", "HEAD", "CONNECT", "PUT", "OPTIONS", "DELETE", "TRACE", "SEARCH"};
// The closing "*;q=0" refuses every coding not named before it.
constexpr const char* ACCEPT_ENCODING = "deflate, gzip, x-gzip, identity, *;q=0";
constexpr const char* TE_CODINGS = "deflate, gzip, chunked, identity, trailers";
constexpr const char* JAD_TYPE = "text/vnd.sun.j2me.app-descriptor";
constexpr const char* FORM_TYPE = "application/x-www-form-urlencoded";
constexpr int32_t USER_AGENT_BYTES = 8192;

// Bridges the calls that return a Status to the void builders here, which report failure by
// raising.
void RaiseUnless(Status status) {
  if (status != STATUS_OK) RaiseFailure(status);
}

// Only the text is lowered, and only in ASCII, so the ending must be passed in lower case:
// "/A.JAD" matches ".jad".
bool EndsWithNoCase(std::string_view text, std::string_view end) noexcept {
  if (text.size() < end.size()) return false;
  for (size_t i = 0; i < end.size(); ++i) {
    char c = text[text.size() - end.size() + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != end[i]) return false;
  }
  return true;
}

// The network text preference, as UTF-8; empty without preferences.
void NetworkText(const HostPrefGroup* prefs, int32_t index, ByteString* out) {
  // Cleared before anything else, because Prepare reuses one string for several preferences and an
  // old value must not pass for the next.
  out->Clear();
  if (!prefs) return;
  UniString text;
  RaiseUnless(prefs->GetString(&text, index));
  RaiseUnless(out->SetUtf8(text.CStr()));
}

// The fallback counts only when there is no preference object; otherwise the stored value is
// returned as it is.
int32_t NetworkInt(const HostPrefGroup* prefs, int32_t index, int32_t fallback, const uni_char* host = nullptr) {
  return prefs ? prefs->GetInt(index, host) : fallback;
}

}  // namespace

// "METHOD target version" and its line end, written first.
class HttpTransaction::RequestLine final : public MimeHeaderField {
 public:
  RequestLine() noexcept : MimeHeaderField(MIME_SEPARATOR_SPACE, MIME_FIELD_ELEMENT) {}
  // Must count exactly what Write puts out: "GET / HTTP/1.1" has 14 characters, and CR LF makes
  // 16.
  size_t GetLength() const noexcept override { return text_.Size() + 2; }
  char* Write(char* out) const noexcept override {
    std::memcpy(out, text_.View().data(), text_.Size());
    out += text_.Size();
    *out++ = '\r';
    *out++ = '\n';
    return out;
  }
  // Filled by SetRequestLine on each build, without a line end, which Write adds.
  HeaderBytes text_;
};

// The last release hands the object to an owner that deletes it at once, so a caller must not
// touch the response afterwards.
void HttpResponse::Release() noexcept {
  if (--references_ == 0) Own<HttpResponse> gone(this);
}

// Empties the response in place for the next answer. The reference count and the method stay, so
// other holders keep a valid object.
void HttpResponse::Clear() noexcept {
  reason_.Clear();
  status = 0;
  content_length = 0;
  request_time = 0;
  // Drops the low four bits only: 0x35 becomes 0x30.
  flags = static_cast<uint8_t>(flags & ~0xF);
}

// Takes one reference on each host that is given, and the destructor returns them; either host may
// be null.
HttpRequestTarget::HttpRequestTarget(UrlHost* server, uint16_t server_port, UrlHost* origin,
                                     uint16_t origin_port) noexcept
    : server_(server), server_port_(server_port), origin_(origin), origin_port_(origin_port) {
  if (server_) server_->AddRef();
  if (origin_) origin_->AddRef();
}

HttpRequestTarget::~HttpRequestTarget() {
  if (server_) server_->Release();
  if (origin_) origin_->Release();
}

HttpTransaction::HttpTransaction(const HttpComposeContext& context, int16_t method, Own<HttpRequestTarget> target,
                                 bool https) noexcept
    : NetLayer(nullptr, context.router, nullptr), context_(context), target_(std::move(target)), method_(method) {
  if (target_ && target_->ViaProxy()) {
    flags_ |= HTTP_TX_VIA_PROXY;
    SetConnectingKind(6, 0);
  }
  if (https) flags_ |= HTTP_TX_HTTPS;
  (void)SetTransferEncoding(POST_ENCODING_NONE, nullptr);
}

// Undoes the ties in order: the link forgets the request while the call guard is up, then the
// entry drops it from its waiting list while still held, and only then is the hold given back. A
// tie left standing would point at a dead request.
HttpTransaction::~HttpTransaction() {
  ReleaseDigestSessions();
  {
    NetCallGuard guard(this);
    if (link_) link_->RemoveRequest(this);
    LeaveLink();
  }
  if (entry_) {
    entry_->RemoveWaitingRequest(this);
    entry_->Unhold();
  }
  ReleaseTunnel();
  transfer_decoders_.DeleteAll();
  if (response_) response_->Release();
}

void HttpTransaction::LeaveLink() noexcept {
  // The link belongs to its server entry, never to the request it answers.
  if (link_ && Sink() == link_->LinkNode()) DetachSink();
  link_ = nullptr;
}

// Keeps one raise of the call depth for the tunnel it points at, matched by one lowering in
// ReleaseTunnel. Setting the same tunnel again changes nothing, so the count stays balanced.
void HttpTransaction::SetTunnel(HttpTransaction* tunnel) noexcept {
  if (tunnel == tunnel_) return;
  ReleaseTunnel();
  tunnel_ = tunnel;
  if (tunnel_) tunnel_->RaiseCallDepth();
}

void HttpTransaction::ReleaseTunnel() noexcept {
  if (!tunnel_) return;
  HttpTransaction* tunnel = tunnel_;
  // Cleared before the depth is lowered, so a call that finds its way back here cannot lower it
  // twice.
  tunnel_ = nullptr;
  tunnel->LowerCallDepth();
}

Status HttpTransaction::AttachListener(MessageListener* listener, NetNode* second) {
  static constexpr MessageId IDS[] = {MSG_NODE_DATA_READY, MSG_NODE_FINISHED, MSG_NODE_FAILED};
  MessageRouter* router = NetNode::Target();
  const auto id = static_cast<MessageParam>(Id());
  if (router) {
    // Skipped when both are the same object, which would otherwise be subscribed twice. For
    // CONNECT the main listener is not subscribed here.
    if (second && second != listener) RETURN_IF_ERROR(router->SubscribeMany(second, id, IDS, 3));
    if (listener && method_ != HTTP_METHOD_CONNECT) RETURN_IF_ERROR(router->SubscribeMany(listener, id, IDS, 3));
  }
  return NetLayer::AttachListener(listener, this);
}

// Returns 0 while there is no entry, so Prepare has to choose one before a load can be dispatched.
int HttpTransaction::Load() { return entry_ ? entry_->Dispatch(this, true) : 0; }

void HttpTransaction::HandleMessage(MessageId id, MessageParam /*first*/, MessageParam second) {
  switch (id) {
    case MSG_NODE_OPTIONS_RESTART:
      // The subscription was made in ReportProgress for one restart; it is taken back before
      // loading so that the next restart subscribes anew.
      RouterUnsubscribe(NetNode::Target(), this, MSG_NODE_OPTIONS_RESTART, static_cast<MessageParam>(Id()));
      (void)Load();
      return;
    case MSG_NODE_DATA_READY:
      OnDataReady(0);
      return;
    case MSG_NODE_FAILED:
      LeaveLink();
      ReleaseTunnel();
      // The failure is the answer's end: what the decoders still hold
      // never finishes it.
      end_told_ = true;
      Post(MSG_NODE_FAILED, second);
      return;
    case MSG_NODE_FINISHED: {
      // The link goes first: reads that follow this notice then run the decoders without a stream,
      // so they can drain and see the end.
      LeaveLink();
      ReleaseTunnel();
      // With an unfinished decoder only "data ready" is posted here. The reader comes back through
      // ReadRaw, and ReadDecoded posts the end itself once the decoder is done.
      const auto* first_decoder = static_cast<const Data_Decoder*>(transfer_decoders_.First());
      // What a decoder still holds is read before the end is told.
      Post(first_decoder && !first_decoder->IsFinished() ? MSG_NODE_DATA_READY : MSG_NODE_FINISHED, 0);
      if (MessageRouter* router = NetNode::Target()) router->UnsubscribeListener(this);
      return;
    }
    default:
      return;
  }
}

// Other methods ignore the notice; only a CONNECT request passes it on to the layer's own
// handling.
void HttpTransaction::OnSendReady() {
  if (method_ == HTTP_METHOD_CONNECT) NetLayer::OnSendReady();
}

size_t HttpTransaction::LinkStream::ReadBytes(uint8_t* buffer, size_t size) {
  NetNode* link = owner_->Sink();
  if (!link) return 0;
  // Clamped rather than cut: a 64-bit size of 0x100000000 would become 0 as a 32-bit number and
  // read nothing.
  const auto capacity = static_cast<uint32_t>(size > UINT32_MAX ? UINT32_MAX : size);
  return link->ReadRaw(buffer, capacity);
}

// Reads the answer. Without decoders the bytes come straight from the sink; with them they go
// through ReadDecoded. Either way the digest sides get the bytes the caller gets, after the
// transfer codings are removed.
uint32_t HttpTransaction::ReadRaw(uint8_t* buffer, uint32_t capacity) {
  NetCallGuard guard(this);
  if (!transfer_decoders_.First()) {
    const uint32_t read = Sink() ? Sink()->ReadRaw(buffer, capacity) : 0;
    FeedDigestBody(buffer, read);
    return read;
  }
  // Counts reads now inside the decoders. If the response is reset during one, ResetResponse only
  // marks the decoders stale, and the outermost read deletes them here on its way out; deleting
  // them earlier would pull them from under the running call.
  ++decoder_reads_;
  const uint32_t read = ReadDecoded(buffer, capacity);
  if (--decoder_reads_ == 0 && stale_decoders_) {
    stale_decoders_ = false;
    transfer_decoders_.DeleteAll();
  }
  FeedDigestBody(buffer, read);
  return read;
}

void HttpTransaction::FeedDigestBody(const uint8_t* bytes, size_t length) noexcept {
  server_digest_.FeedBody(bytes, length);
  proxy_digest_.FeedBody(bytes, length);
}

void HttpTransaction::ReleaseDigestSessions() noexcept {
  server_digest_.Release();
  proxy_digest_.Release();
}

// True for CONNECT itself and for an HTTPS request sent through a proxy, which needs a tunnel
// before it can start.
bool HttpTransaction::DigestSide::OpensTunnel() const {
  return owner_->method_ == HTTP_METHOD_CONNECT ||
         ((owner_->flags_ & HTTP_TX_HTTPS) && owner_->target_ && owner_->target_->ViaProxy());
}

// The view points into the target's own string, so it holds only while the target and its text
// stay unchanged.
std::string_view HttpTransaction::DigestSide::Path() const {
  if (!owner_->target_) return {};
  const ByteString& text = owner_->target_->RequestText();
  return std::string_view(text.CStr(), static_cast<size_t>(text.Length()));
}

// Names the origin even when the request goes through a proxy.
std::string_view HttpTransaction::DigestSide::TargetHost() const {
  UrlHost* origin = owner_->target_ ? owner_->target_->Origin() : nullptr;
  if (!origin) return {};
  return std::string_view(origin->Name().CStr(), static_cast<size_t>(origin->Name().Length()));
}

uint16_t HttpTransaction::DigestSide::TargetPort() const {
  return owner_->target_ ? owner_->target_->OriginPort() : 0;
}

size_t HttpTransaction::DigestSide::ReadBody(char* buffer, size_t room, bool* done) {
  bool more = false;
  // The three-argument ReadRaw reads the request's body, not the answer. It reports whether more
  // is left, which is turned round for the caller's "done".
  const size_t read = owner_->ReadRaw(buffer, room, &more);
  *done = !more;
  return read;
}

// Expects at least one decoder and a raised decoder_reads_, as ReadRaw arranges, so the chain
// outlives the call even if the answer is reset meanwhile.
uint32_t HttpTransaction::ReadDecoded(uint8_t* buffer, uint32_t capacity) {
  auto* first = static_cast<Data_Decoder*>(transfer_decoders_.First());
  bool reached = false;
  // Without the link the body has all come: the decoders see its end.
  const size_t read = first->ReadFromStream(buffer, capacity, Sink() ? &link_stream_ : nullptr, &reached);
  // The answer was given up while it was read (the request goes again).
  if (stale_decoders_) return 0;
  if (Data_Decoder::ChainFailed(first)) {
    // Told once, and only while the end was not told; later reads find
    // nothing. Coded data that stops before its own end is a body cut
    // short, as a broken connection leaves it; anything else is damage.
    if (!end_told_) {
      // Set before the disconnect and the post, so a read that either one sets off does not report
      // the failure again.
      end_told_ = true;
      OnDisconnected(0, 0);
      Post(MSG_NODE_FAILED, ChainEndedShort(&transfer_decoders_) ? HTTP_ERROR_BROKEN : HTTP_ERROR_UNDECODABLE);
    }
    return 0;
  }
  // Asked of the first decoder alone, since that is the one the caller's bytes come out of.
  const bool finished = first->IsFinished();
  // A decoder that ran dry waits for the link's next notice.
  const bool expects_input = !finished && read < capacity;
  // While the link is there, a full buffer means more may be waiting, so another read is prompted
  // at once: 4096 of 4096 bytes posts, 1000 of 4096 does not. A finished decoder posts after
  // DECODED_RETRY_MS, as the end itself is told when the link reports it.
  if (link_) {
    if (!expects_input) Post(MSG_NODE_DATA_READY, 0, finished ? DECODED_RETRY_MS : 0);
  } else if (!end_told_) {
    // Without a link no further notice will come, so this read must post the next step itself. The
    // mark goes up with the finish, and later reads post nothing.
    end_told_ = finished;
    Post(finished ? MSG_NODE_FINISHED : MSG_NODE_DATA_READY, 0);
  }
  return static_cast<uint32_t>(read);
}

// Picks the progress kinds whose text names both hosts; without a proxy there are none.
bool HttpTransaction::ProgressNamesProxy(int kind) const noexcept {
  if (!(flags_ & HTTP_TX_VIA_PROXY)) return false;
  switch (kind) {
    case 4: case 6: case 7: case 8: case 16: case 17: case 19: case 21: case 26:
      return true;
    default:
      return false;
  }
}

void HttpTransaction::ReportProgress(int kind, int value, const char* text, void* answer) {
  if (kind == 22 && method_ == HTTP_METHOD_OPTIONS) {
    // The answer to OPTIONS is not the loader's; the request starts over.
    MessageRouter* router = NetNode::Target();
    // The restart goes by message, and HandleMessage does the loading. If subscribing fails
    // nothing is posted, and in both cases the report goes no further up.
    if (router && router->Subscribe(this, MSG_NODE_OPTIONS_RESTART, static_cast<MessageParam>(Id())).IsOk()) {
      Post(MSG_NODE_OPTIONS_RESTART, 0);
    }
    return;
  }
  if (ProgressNamesProxy(kind) && target_ && target_->Origin() && target_->Server()) {
    ByteString named;
    // For origin "shop" behind proxy "cache" the listener sees "shop (cache)". If the text can't
    // be built, the caller's own text is passed on below.
    if (named.AppendFormat("%s (%s)", target_->Origin()->Name().CStr(), target_->Server()->Name().CStr()) ==
        STATUS_OK) {
      NetLayer::ReportProgress(kind, value, named.CStr(), answer);
      return;
    }
  }
  NetLayer::ReportProgress(kind, value, text, answer);
}

void HttpTransaction::OnDisconnected(int /*first*/, int /*second*/) {
  SetConnectedFlag(false);
  // An entry is asked to forget the transaction; without one, the transaction stops itself.
  if (entry_) {
    entry_->ForgetTransaction(this);
  } else {
    Stop();
  }
}

// Takes the request off the link and the waiting list but keeps the hold on the entry, so Load can
// still dispatch it later.
void HttpTransaction::Stop() {
  NetCallGuard guard(this);
  // Comes before LeaveLink, which clears link_ and would leave nothing to remove the request from.
  if (link_) link_->RemoveRequest(this);
  LeaveLink();
  if (entry_) entry_->RemoveWaitingRequest(this);
  SetConnectedFlag(false);
}

const char* HttpTransaction::MethodName() const noexcept {
  // A number outside the table falls back to "GET" instead of reading past the array.
  return method_ >= 0 && method_ <= HTTP_METHOD_SEARCH ? METHOD_NAMES[method_] : METHOD_NAMES[0];
}

// Adds the port only when it isn't the scheme's normal one: 8080 gives "host:8080", while 443 is
// dropped with HTTPS and written without it.
void HttpTransaction::AppendHostText(ByteString* out, UrlHost* host, uint16_t port) const {
  const ByteString& name = host->Name();
  // Keeps 50 bytes free below the limit for what follows the name; a longer name raises a failure.
  if (name.Length() + 50 > HOST_TEXT_LIMIT) RaiseFailure(STATUS_ERROR);
  RaiseUnless(out->Append(name.CStr()));
  const uint16_t normal = (flags_ & HTTP_TX_HTTPS) ? 443 : 80;
  if (port != normal) RaiseUnless(out->AppendFormat(":%d", static_cast<int>(port)));
}

// Sets up what doesn't depend on a particular link. It may run again on the same transaction: the
// entry is swapped if it changed, the request line is kept, and the response is replaced.
void HttpTransaction::Prepare() {
  if (!target_ || !target_->Server() || !target_->Origin() || !context_.servers) RaiseFailure(STATUS_ERROR);
  Reset();
  MimeHeaderSet& headers = Headers();
  headers.SetSeparatorAll(MIME_SEPARATOR_COMMA);
  // Passing null makes a new response; a holder of the old one keeps it through its own reference.
  RaiseUnless(SetResponse(nullptr));

  // Inside a tunnel the connection belongs to the origin, so the entry is the origin's. With proxy
  // p:8080 and origin o, plain HTTP uses the entry for p:8080, and HTTPS the one for o:443.
  const bool tunnelled = (flags_ & HTTP_TX_HTTPS) && (flags_ & HTTP_TX_VIA_PROXY);
  UrlHost* entry_host = tunnelled ? target_->Origin() : target_->Server();
  const uint16_t entry_port = tunnelled ? target_->OriginPort() : target_->ServerPort();
  HttpServerEntry* entry = nullptr;
  if (HttpServerEntry::FindOrCreate(context_.servers, entry_host, entry_port, (flags_ & HTTP_TX_HTTPS) != 0, true,
                                    &entry) != STATUS_OK ||
      !entry) {
    RaiseNoMemory();
  }
  if (entry != entry_) {
    // The new entry is held before the old one is let go; an unchanged entry gains no second hold.
    entry->Hold();
    if (entry_) entry_->Unhold();
    entry_ = entry;
  }

  // Made once and placed ahead of the other fields, since the request line must open the block.
  // Its text is filled in later by SetRequestLine.
  if (!request_line_) {
    Own<RequestLine> line = MakeOwn<RequestLine>();
    if (!line) RaiseNoMemory();
    request_line_ = line.release();
    headers.PlaceField(request_line_, MIME_PLACE_FRONT, {});
  }

  const HostPrefGroup* prefs = context_.servers->Prefs();
  {
    Own<char[]> agent = MakeOwnArray<char>(USER_AGENT_BYTES);
    if (!agent) RaiseNoMemory();
    int32_t length = 0;
    if (context_.user_agent) {
      length = context_.user_agent->Compose(agent.get(), USER_AGENT_BYTES, target_->Server(), 0);
    }
    RaiseUnless(headers.ReplaceValue("User-Agent", length > 0 ? std::string_view(agent.get(), length)
                                                              : std::string_view(HTTP_FALLBACK_USER_AGENT)));
  }
  ByteString host;
  AppendHostText(&host, target_->Origin(), target_->OriginPort());
  RaiseUnless(headers.ReplaceValue("Host", std::string_view(host.CStr(), host.Length())));

  // CONNECT only asks the proxy for a tunnel, so the headers that negotiate content are left out.
  if (method_ == HTTP_METHOD_CONNECT) {
    RaiseUnless(headers.ReplaceValue("Connection", "Keep-Alive"));
    RaiseUnless(headers.SetSeparator("Connection", MIME_SEPARATOR_COMMA));
    RaiseUnless(headers.ReplaceValue("Proxy-Connection", "Keep-Alive"));
    return;
  }

  ByteString text;
  NetworkText(prefs, NET_TEXT_HTTP_ACCEPT, &text);
  RaiseUnless(headers.ReplaceValue("Accept", text.Length() > 0 ? text.CStr() : HTTP_DEFAULT_ACCEPT));
  RaiseUnless(headers.SetSeparator("Accept", MIME_SEPARATOR_COMMA));
  const ByteString& request_text = target_->RequestText();
  const std::string_view request(request_text.CStr(), request_text.Length());
  // Adds the descriptor type beside the types already accepted.
  if (request.size() > 3 && EndsWithNoCase(request, ".jad")) RaiseUnless(headers.SetValue("Accept", JAD_TYPE));
  NetworkText(prefs, NET_TEXT_HTTP_ACCEPT_CHARSET, &text);
  RaiseUnless(headers.ReplaceValue("Accept-Charset", text.CStr()));
  RaiseUnless(headers.ReplaceValue("Accept-Encoding", ACCEPT_ENCODING));
  NetworkText(prefs, NET_TEXT_HTTP_ACCEPT_LANGUAGE, &text);
  RaiseUnless(headers.ReplaceValue("Accept-Language", text.CStr()));
  if (NetworkInt(prefs, NET_UAPROF_ENABLED, 0)) {
    NetworkText(prefs, NET_TEXT_UAPROF_URL, &text);
    if (text.Length() > 0) RaiseUnless(headers.ReplaceParameter("X-Wap-Profile", {}, text.CStr(), true));
  }
}

// Both headers are cleared first, so an empty text removes the cookies of an earlier call.
Status HttpTransaction::SetCookies(std::string_view text, int version, int second_version) {
  MimeHeaderSet& headers = Headers();
  headers.ClearValues("Cookie");
  headers.ClearValues("Cookie2");
  if (text.empty()) return STATUS_OK;
  if (version > 0) {
    RETURN_IF_ERROR(headers.SetSeparator("Cookie", MIME_SEPARATOR_SEMICOLON));
    // The version is set before the cookie text because it has to lead the line.
    char number[16];
    const int n = std::snprintf(number, sizeof number, "%d", version);
    RETURN_IF_ERROR(headers.SetParameter("Cookie", "$Version", std::string_view(number, n), false));
  }
  // Cookie2 is left out only when this comes to 1. Versions 0 and 1 give 0, so it is sent; 1 and 1
  // give 1, so it isn't; 1 and 2 give 2, so it is.
  const int combined = version == 0 ? 0 : (version > second_version ? version : second_version);
  if (combined != 1) RETURN_IF_ERROR(headers.SetParameter("Cookie2", "$Version", "1", false));
  return headers.SetValue("Cookie", text);
}

Status HttpTransaction::SetReferer(std::string_view text) {
  // Cleared before the preference is asked, so a host with referrers turned off keeps no older
  // value. Without preferences they are on.
  Headers().ClearValues("Referer");
  const HostPrefGroup* prefs = context_.servers ? context_.servers->Prefs() : nullptr;
  const uni_char* host = target_ && target_->Server() ? target_->Server()->GetHostName() : nullptr;
  if (!NetworkInt(prefs, NET_REFERRER_ENABLED, 1, host)) return STATUS_OK;
  return Headers().ReplaceValue("Referer", text);
}

Status HttpTransaction::SetContentType(std::string_view type) noexcept {
  // A type without a slash is no media type and becomes the form type: "form" is replaced,
  // "text/plain" stays, and an empty type stays empty.
  if (!type.empty() && type.find('/') == std::string_view::npos) type = FORM_TYPE;
  return Headers().ReplaceValue("Content-Type", type);
}

// Takes the set over, so the caller can't use it afterwards; null adds nothing.
void HttpTransaction::AddHeaders(Own<MimeHeaderSet> headers) {
  if (!headers) return;
  headers->SetSeparatorAll(MIME_SEPARATOR_COMMA);
  Headers().MergeFrom(headers.get(), MIME_PLACE_END, {});
}

void HttpTransaction::SetBodyElement(Own<PostPart> body) { body_ = std::move(body); }

// Text that includes headers has its header lines joined to the request's own block by
// WriteHeader. Otherwise the part is marked as having none, and only its bytes follow.
Status HttpTransaction::SetBodyText(std::string_view text, bool includes_headers) {
  Own<PostBufferPart> body = MakeOwn<PostBufferPart>();
  if (!body) return STATUS_NO_MEMORY;
  RETURN_IF_ERROR(body->SetData(text.data(), text.size(), includes_headers ? POST_DATA_HEADERS : POST_DATA_COPY, {},
                                {}, POST_ENCODING_NONE, nullptr));
  if (!includes_headers) body->SetNoHeader(true);
  size_t prepared = 0;
  RETURN_IF_ERROR(body->Prepare(nullptr, POST_MODE_HTTP, &prepared));
  // Replaced only after every step has worked, so a failure leaves the earlier body in place.
  body_ = std::move(body);
  return STATUS_OK;
}

// A nonzero point starts with the first half and forgets the known total; zero turns splitting
// off.
void HttpTransaction::SetSplitPoint(uint64_t point) noexcept {
  split_point_ = point;
  if (point) {
    flags_ = (flags_ | HTTP_TX_SPLIT) & ~HTTP_TX_SPLIT_SECOND;
    total_length_ = 0;
  } else {
    flags_ &= ~HTTP_TX_SPLIT;
  }
}

void HttpTransaction::SetRange(bool has_first, uint64_t first, bool has_last, uint64_t last) noexcept {
  // The flags decide which ends count; the numbers are stored regardless, since 0 is a valid first
  // byte.
  SetFlags(HTTP_TX_RANGE_FIRST, has_first);
  SetFlags(HTTP_TX_RANGE_LAST, has_last);
  range_first_ = first;
  range_last_ = last;
}

// Readies the transaction for a new answer. The response is cleared in place, not replaced, so
// those who share it see it emptied.
void HttpTransaction::ResetResponse() noexcept {
  flags_ &= ~(HTTP_TX_QUEUED | HTTP_TX_WRITING | HTTP_TX_WRITTEN | HTTP_TX_HEADER_RECEIVED | HTTP_TX_TUNNEL_ANSWER |
              HTTP_TX_TUNNEL_OPEN);
  options_ &= ~HTTP_OPT_BEHIND_OTHER;
  if (response_) response_->Clear();
  // Each answer brings its own transfer codings; a decoder in use goes
  // when its read returns.
  if (decoder_reads_ > 0) {
    stale_decoders_ = true;
  } else {
    transfer_decoders_.DeleteAll();
  }
  end_told_ = false;
}

HttpResponse* HttpTransaction::CurrentResponse() const noexcept {
  // Until this request has been written, the answer that matters is the tunnel's, which may in
  // turn ask a tunnel of its own.
  if (tunnel_ && !(flags_ & HTTP_TX_WRITTEN)) return tunnel_->CurrentResponse();
  return response_;
}

Status HttpTransaction::SetResponse(HttpResponse* response) {
  if (!response) {
    response = MakeOwn<HttpResponse>().release();
    if (!response) return STATUS_NO_MEMORY;
  } else {
    // The new reference is taken before the old one is released, so setting the same response
    // again doesn't destroy it.
    response->AddRef();
  }
  if (response_) response_->Release();
  response_ = response;
  response_->method = method_;
  return STATUS_OK;
}

void HttpTransaction::SetRequestLine() {
  ByteString line;
  RaiseUnless(line.Set(MethodName()));
  RaiseUnless(line.AppendChar(' '));
  if (method_ == HTTP_METHOD_CONNECT) {
    // CONNECT names the host and always the port, even the normal one, instead of a path.
    RaiseUnless(line.AppendFormat("%s:%d", target_->Origin()->Name().CStr(), static_cast<int>(target_->OriginPort())));
  } else {
    const ByteString& request = target_->RequestText();
    const int length = request.Length();
    // The string's own length counts a NUL inside it; the text stops there.
    if (length != static_cast<int>(std::strlen(request.CStr()))) RaiseFailure(STATUS_ERROR);
    for (int i = 0; i < length; ++i) {
      const auto byte = static_cast<unsigned char>(request.CStr()[i]);
      // A line end inside the target would close the request line early and turn the rest into a
      // header, so it raises instead of being escaped.
      if (byte == '\r' || byte == '\n') RaiseFailure(STATUS_ERROR);
      // A path may hold raw bytes (a name that was not UTF-8): on the wire
      // only their escapes, so the line stays one line of ASCII.
      if (byte <= 0x20 || byte >= 0x7F) {
        // A space goes out as %20 and byte 0xE9 as %E9. A percent sign is left alone, so escapes
        // already present aren't escaped twice.
        RaiseUnless(line.AppendFormat("%%%02X", static_cast<unsigned>(byte)));
      } else {
        RaiseUnless(line.AppendChar(static_cast<char>(byte)));
      }
    }
  }
  const bool plain_proxy = (flags_ & HTTP_TX_VIA_PROXY) && !(flags_ & HTTP_TX_HTTPS);
  bool http10 = false;
  if (plain_proxy) {
    const HostPrefGroup* prefs = context_.servers->Prefs();
    const bool http11_for_proxy = NetworkInt(prefs, NET_HTTP11_FOR_PROXY, 0) != 0;
    const bool start_http11 = NetworkInt(prefs, NET_START_HTTP11_FOR_PROXY, 0) != 0;
    const uint32_t known = HTTP_SERVER_VERSION_KNOWN | HTTP_SERVER_HTTP11;
    // Unless the proxy is already known to speak 1.1 or the preference allows assuming so, link
    // and entry are marked as 1.0. BuildRequest reads the link's flags after this.
    if ((entry_->Flags() & known) != known && !http11_for_proxy) {
      if (link_) link_->SetLinkFlags(HTTP_LINK_VERSION_SEEN | HTTP_LINK_HTTP10, true);
      entry_->SetFlags(HTTP_SERVER_VERSION_KNOWN, true);
      entry_->SetFlags(HTTP_SERVER_HTTP11, false);
    }
    // A plain proxy gets 1.1 only with both preferences on; direct and tunnelled requests use 1.1
    // regardless.
    http10 = !start_http11 || !http11_for_proxy;
  }
  RaiseUnless(line.Append(http10 ? " HTTP/1.0" : " HTTP/1.1"));
  RaiseUnless(request_line_->text_.Set(std::string_view(line.CStr(), line.Length())));
}

// A split takes precedence over the range from SetRange. With a split point of 1000 the first half
// is 0-999; the second is 1000-4999 if the total is 5000, or 1000- while it is unknown.
void HttpTransaction::SetRangeHeader() {
  MimeHeaderSet& headers = Headers();
  headers.ClearValues("Range");
  bool has_first = false, has_last = false;
  uint64_t first = 0, last = 0;
  if ((flags_ & HTTP_TX_SPLIT) && split_point_ > 0) {
    if (!(flags_ & HTTP_TX_SPLIT_SECOND)) {
      has_first = has_last = true;
      last = split_point_ - 1;
    } else {
      has_first = true;
      first = split_point_;
      if (total_length_) {
        has_last = true;
        last = total_length_ - 1;
      }
    }
  } else {
    has_first = (flags_ & HTTP_TX_RANGE_FIRST) != 0;
    has_last = (flags_ & HTTP_TX_RANGE_LAST) != 0;
    first = range_first_;
    last = range_last_;
  }
  // One end is enough: a last value of 500 alone gives "-500", which in HTTP asks for the final
  // 500 bytes.
  if (!has_first && !has_last) return;
  ByteString value;
  if (has_first) RaiseUnless(value.AppendFormat("%llu", static_cast<unsigned long long>(first)));
  RaiseUnless(value.AppendChar('-'));
  if (has_last) RaiseUnless(value.AppendFormat("%llu", static_cast<unsigned long long>(last)));
  RaiseUnless(headers.SetParameter("Range", "bytes", std::string_view(value.CStr(), value.Length()), false));
}

bool HttpTransaction::HeaderBlockIsClean(const char* block, size_t length) const noexcept {
  // Every line ends in CR LF, none is folded, and only the last is empty.
  if (length < 4 || block[length - 1] != '\n' || block[length - 2] != '\r') return false;
  for (size_t i = 0; i < length; ++i) {
    const char c = block[i];
    if (c == '\0') return false;
    if (c == '\n' && (i == 0 || block[i - 1] != '\r')) return false;
    if (c != '\r') continue;
    if (i + 1 >= length || block[i + 1] != '\n') return false;
    // This CR opens the closing pair, so no further line follows to look at.
    if (i + 2 == length) break;
    const char next = block[i + 2];
    // A line that starts with a space or tab would continue the one before it.
    if (next == ' ' || next == '\t') return false;
    // A CR right after a line end is an empty line, allowed only as the last four bytes. In "A: b"
    // with two line ends, 8 bytes long, the CR at 4 passes because 4 + 4 is 8.
    if (next == '\r' && i + 4 != length) return false;
  }
  return true;
}

// Returns the header block with as much of the body as fits and sets the length to the bytes
// filled. The rest comes from ReadBody while body_left_ is set.
Own<char[]> HttpTransaction::BuildRequest(size_t* length) {
  *length = 0;
  if (!target_ || !entry_ || !request_line_ || !response_) RaiseFailure(STATUS_ERROR);
  MimeHeaderSet& headers = Headers();
  // Runs before the link's flags are read below, since it may mark the link as HTTP/1.0.
  SetRequestLine();
  // A body known to be empty is dropped, so the length and the writing both treat the request as
  // having none.
  if (body_ && body_->IsBodyLengthKnown() && body_->GetRawLength() == 0) body_.reset();

  // These depend on the link, the body and the options of this build, so values from an earlier
  // one must not linger.
  for (const char* name : {"Connection", "Proxy-Connection", "TE", "Content-Length", "Expect", "Cache-Control"}) {
    headers.ClearValues(name);
  }
  const bool via_proxy = (flags_ & HTTP_TX_VIA_PROXY) != 0;
  // The port gives every host the kind "any".
  constexpr int32_t HOST_ADDRESS_KIND = 3;
  if (address_kind_ != 3 &&
      ((!via_proxy && address_kind_ != HOST_ADDRESS_KIND) || (via_proxy && address_kind_ <= 1))) {
    headers.ClearValues("Referer");
  }

  CoreClock* clock = CurrentCoreClock();
  request_time_ = clock ? static_cast<int32_t>(clock->WallMs() / 1000) : 0;
  response_->request_time = request_time_;
  expect_state_ = 0;

  if (method_ == HTTP_METHOD_POST || method_ == HTTP_METHOD_PUT) {
    const uint64_t body_length = BodyLength();
    RaiseUnless(headers.ReplaceValue("Content-Length", std::to_string(body_length)));
    const uint32_t entry_flags = entry_->Flags();
    // An empty body never waits for permission. Otherwise the server must have asked for it, or
    // the body must exceed the threshold on a 1.1 server marked as coping with Expect.
    if (body_length > 0 &&
        ((entry_flags & HTTP_SERVER_WANTS_100_CONTINUE) ||
         (body_length > EXPECT_THRESHOLD && (entry_flags & HTTP_SERVER_HTTP11) && (entry_flags & HTTP_SERVER_EXPECT_OK)))) {
      RaiseUnless(headers.ReplaceValue("Expect", "100-continue"));
      expect_state_ = 1;
    }
    options_ &= ~HTTP_OPT_BODY_MAY_FOLLOW;
  }

  const uint32_t link_flags = link_ ? link_->LinkFlags() : 0;
  if (flags_ & HTTP_TX_RELOAD) {
    if ((link_flags & HTTP_LINK_HTTP10) || !(link_flags & HTTP_LINK_VERSION_SEEN)) {
      RaiseUnless(headers.ReplaceValue("Pragma", "no-cache"));
    }
    RaiseUnless(headers.ReplaceValue("Cache-Control", "no-cache"));
  }

  if (method_ != HTTP_METHOD_CONNECT) {
    const char* persistence = (options_ & HTTP_OPT_CLOSE) ? "close" : "Keep-Alive";
    const bool known11 = (link_flags & HTTP_LINK_VERSION_SEEN) && !(link_flags & HTTP_LINK_HTTP10);
    // Connection is used when the request goes straight to the origin, through a tunnel, or over a
    // link known to speak 1.1. A plain proxy not known to do so gets Proxy-Connection instead.
    if (!via_proxy || (flags_ & HTTP_TX_HTTPS) || known11) {
      RaiseUnless(headers.ReplaceValue("Connection", persistence));
      RaiseUnless(headers.SetSeparator("Connection", MIME_SEPARATOR_COMMA));
      if (via_proxy || (link_flags & (HTTP_LINK_VERSION_SEEN | HTTP_LINK_HTTP10))) {
        // TE holds for one hop only, so Connection has to name it as well.
        RaiseUnless(headers.SetValue("Connection", "TE"));
        RaiseUnless(headers.ReplaceValue("TE", TE_CODINGS));
      }
    } else {
      RaiseUnless(headers.ReplaceValue("Proxy-Connection", persistence));
      headers.ClearValues("Connection");
    }
  }
  SetRangeHeader();

  size_t prepared = 0;
  RaiseUnless(PostPart::Prepare(nullptr, POST_MODE_HTTP, &prepared));
  // Measured after the last header change, because this length sizes the buffer and marks where
  // the check of the block ends.
  const size_t header_length = GetHeaderLength();
  // The extra room is needed: WriteHeader refuses a buffer that the header would fill exactly.
  // What is left over can take the first body bytes.
  const size_t size = header_length + WRITE_SLACK;
  Own<char[]> buffer = MakeOwnArray<char>(size);
  if (!buffer) RaiseNoMemory();
  size_t room = size;
  bool done = false;
  Read(buffer.get(), &room, &done);
  if (!IsHeaderWritten() || !HeaderBlockIsClean(buffer.get(), header_length)) {
    // The block may carry cookies, so it is wiped before the buffer is freed.
    WipeBytes(buffer.get(), size);
    RaiseFailure(STATUS_ERROR);
  }
  *length = size - room;
  body_left_ = !done;
  return buffer;
}

// Returns the bytes written, and keeps body_left_ up to date so that the sender knows whether to
// call again.
size_t HttpTransaction::ReadBody(char* buffer, size_t room, bool* done) noexcept {
  *done = false;
  size_t left = room;
  char* end = Read(buffer, &left, done);
  body_left_ = !*done;
  return static_cast<size_t>(end - buffer);
}

uint64_t HttpTransaction::BodyLength() const noexcept {
  if (!body_) return 0;
  const uint64_t total = body_->GetTotalLength();
  // Headers the body brings go into the request's block and don't count as content: a total of 150
  // with 50 of headers gives 100.
  return body_->HasNoHeader() ? total : total - body_->GetHeaderLength();
}

// Each length counts its own blank line, but the joined block has only one, so 2 bytes come off:
// 200 and 50 give 248. WriteHeader must write exactly this many.
size_t HttpTransaction::GetHeaderLength() const noexcept {
  const size_t own = PostPart::GetHeaderLength();
  if (!body_ || body_->HasNoHeader()) return own;
  // The body's own lines join the block before its blank line.
  return own + body_->GetHeaderLength() - 2;
}

char* HttpTransaction::WriteHeader(char* buffer, size_t* room, bool* done) noexcept {
  if (!body_ || body_->HasNoHeader() || IsHeaderWritten()) return PostPart::WriteHeader(buffer, room, done);
  *done = false;
  const size_t length = GetHeaderLength();
  // All or nothing: with too little room no byte is written, and the header stays unwritten for a
  // later call.
  if (length >= *room) return buffer;
  char* out = Headers().Write(buffer);
  out = body_->Headers().Write(out);
  *out++ = '\r';
  *out++ = '\n';
  *room -= length;
  // Keeps a following call from writing the joined block again.
  MarkHeaderWritten();
  *done = true;
  return out;
}

size_t HttpTransaction::ReadRaw(char* buffer, size_t length, bool* more) noexcept {
  if (!body_) {
    *more = false;
    return 0;
  }
  return body_->ReadRaw(buffer, length, more);
}

uint64_t HttpTransaction::GetRawLength() const noexcept { return body_ ? body_->GetRawLength() : 0; }

// Takes the body back to its start, so that it can be read from the beginning again.
void HttpTransaction::RewindRaw() noexcept {
  if (body_) body_->RewindRaw();
}
