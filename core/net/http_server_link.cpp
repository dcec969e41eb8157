/*
 * Carries a queue of requests over one connection and reads their answers in the same order. The
 * head of the queue is normally current_, whose answer is being read, while sending_ is the
 * request being written; with pipelining the two differ. Input passes through CollectHeader and
 * ParseStatusAndHeaders and then through ReadBody or ReadChunked, and bytes read too far wait in
 * pending_. FinishResponse moves on to the next request, while OnConnectionLost and HandOnRequests
 * settle which requests end, are repeated or go to another link. Calls to a request or the
 * dispatcher can come back into the link, so current_ is tested again after them.
 */
#include "core/net/http_server_link.h"

#include <algorithm>
#include <cstring>

#include "core/base/console/console_entry.h"
#include "core/base/console/console_module.h"
#include "core/base/console/message_console.h"
#include "core/base/messages/message_router.h"
#include "core/base/records/byte_array.h"
#include "core/base/status/raise.h"
#include "core/base/time/core_clock.h"
#include "core/encodings/mime/deflate_decoder.h"
#include "core/net/http_transaction.h"
#include "core/prefs/pref_group.h"
#include "core/prefs/pref_module.h"
#include "core/url/model/url_host.h"
#include "core/url/service/url_module.h"
#include "core/url/service/url_module_state.h"
#include "core/url/service/url_service.h"

namespace {

constexpr uint32_t LINK_CHUNK_SIZE_LINE = 0x40;
constexpr uint32_t LINK_TRAILER_ANNOUNCED = 0x80;
constexpr uint32_t LINK_TRAILER = 0x100;
// These bits describe one answer and are cleared as a group when a request becomes current, when a
// chunked body ends and when an answer is not chunked. A bit left over would make the next body be
// read in the wrong format.
constexpr uint32_t LINK_CHUNK_FLAGS = HTTP_LINK_CHUNKED | LINK_CHUNK_SIZE_LINE | LINK_TRAILER_ANNOUNCED | LINK_TRAILER;

HttpServerVersionNotice g_server_version_notice = nullptr;

constexpr int32_t PREF_LOADING_DELAYED = 41;
constexpr int32_t PREF_NO_KEEPALIVE = 45;
constexpr int32_t PREF_OFFLINE = 72;

constexpr MessageId LINK_OWN_MESSAGES[] = {MSG_HTTP_LOAD_DELAYED, MSG_NODE_NEXT_RESPONSE};
constexpr MessageId LISTENER_MESSAGES[] = {MSG_NODE_FINISHED, MSG_NODE_FAILED};

int32_t NetworkPref(int32_t index, int32_t fallback) noexcept {
  const PrefGroup* network = CurrentPrefGroup(PREF_GROUP_NETWORK);
  return network ? network->GetInt(index) : fallback;
}

// Without a clock the time is 0, so the difference between two such readings is 0 as well.
int32_t NowSeconds() noexcept {
  CoreClock* clock = CurrentCoreClock();
  return clock ? static_cast<int32_t>(clock->WallMs() / 1000) : 0;
}

bool IsUnsafe(int16_t method) noexcept {
  return method == HTTP_METHOD_POST || method == HTTP_METHOD_PUT || method == HTTP_METHOD_DELETE;
}

bool IsRedirect(int32_t status) noexcept { return (status >= 300 && status <= 303) || status == 307; }

// A request counts as written from the moment its writing starts, because part of it may already
// have reached the server. Code that needs the whole request sent tests HTTP_TX_WRITTEN alone.
bool Written(const HttpTransaction* t) noexcept { return (t->Flags() & (HTTP_TX_WRITING | HTTP_TX_WRITTEN)) != 0; }

bool HeaderReceived(const HttpTransaction* t) noexcept { return (t->Flags() & HTTP_TX_HEADER_RECEIVED) != 0; }

bool EqualNoCase(std::string_view a, std::string_view b) noexcept {
  return a.size() == b.size() && NameCompareNoCase(a, b) == 0;
}

std::string_view TrimBlank(std::string_view text) noexcept {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Calls the function for each comma-separated token of a value.
template <typename Each>
void ForEachToken(std::string_view value, Each each) {
  // Empty tokens are dropped: "close, , keep-alive" gives two calls. Without a comma substr takes
  // the whole rest and the loop ends after it.
  while (!value.empty()) {
    const size_t comma = value.find(',');
    const std::string_view token = TrimBlank(value.substr(0, comma));
    if (!token.empty()) each(token);
    if (comma == std::string_view::npos) break;
    value.remove_prefix(comma + 1);
  }
}

// Codes of a connection that never stood, as a proxy gives them.
int32_t ProxyCode(int32_t code) noexcept {
  switch (code) {
    case 32869: return 32897;
    case 32871: return 32898;
    case 32872: return 32899;
    case 32873: return 32900;
    default: return code;
  }
}

// The TLS link's own failures are never worth a repeat.
bool IsTlsFailure(int32_t code) noexcept {
  return code == HTTP_ERROR_TLS_FAILED || code == HTTP_ERROR_TLS_REFUSED || code == HTTP_ERROR_TLS_ABORTED;
}

void NoteOverlongHeader(const UrlHost* host) noexcept {
  MessageConsole* console = GetCoreConsole();
  if (!console) return;
  // Filling the entry can raise for lack of memory. The frame catches that, so a failed console
  // note does not disturb the handling of the answer.
  const Status status = RecoveryFrame::Run([&] {
    ConsoleEntry entry;
    entry.source = CONSOLE_SOURCE_NETWORK;
    entry.severity = CONSOLE_SEVERITY_ERROR;
    entry.context.SetFrom8OrRaise("HTTP response");
    entry.message.SetFrom8OrRaise("A response header over 64 KB was refused from ");
    const char* name = host ? host->Name().CStr() : "";
    entry.message.Append8OrRaise(name, static_cast<int>(std::strlen(name)));
    (void)console->AddMessage(entry);
  });
  if (status.IsError()) RecordErrorCondition(status).Ignore();
}

}  // namespace

void SetHttpServerVersionNotice(HttpServerVersionNotice notice) noexcept { g_server_version_notice = notice; }

HttpServerLink::HttpServerLink(MessageRouter* target, UrlHost* origin, uint16_t origin_port) noexcept
    : NetLayer(nullptr, target, nullptr), origin_(origin), origin_port_(origin_port) {
  if (origin_) origin_->AddRef();
}

HttpServerLink::~HttpServerLink() {
  {
    // The requests are handed on while the link is still whole, because Detach uses the response
    // objects released further down. The inner block ends the guard before the members are freed.
    NetCallGuard guard(this);
    flags_ |= HTTP_LINK_NO_MORE;
    HandOnRequests(Head(), false);
  }
  header_.Clear();
  FreePending();
  // The item outlives the link here; with its pointer cleared, its destructor skips the link.
  if (item_) item_->ClearLink();
  if (response_) response_->Release();
  if (own_response_) own_response_->Release();
  queue_.DeleteAll();
  if (origin_) origin_->Release();
}

void HttpServerLink::Init() {
  if (UrlModuleState* state = UrlModuleState::Current()) {
    size_t size = 0;
    // The shared receive buffer is asked for now, so lack of memory shows before any request is
    // queued rather than in the middle of an answer.
    if (!state->ReceiveBuffer(&size)) RaiseNoMemory();
  }
  if (!own_response_) {
    own_response_ = MakeOwn<HttpResponse>().release();
    if (!own_response_) RaiseNoMemory();
  }
  if (!response_) {
    // response_ points at the current request's response, or at the link's own while there is
    // none. Each pointer holds a reference of its own, so the two can be released separately.
    response_ = own_response_;
    response_->AddRef();
  }
  if (MessageRouter* router = Target()) {
    const Status status = router->Subscribe(this, MSG_NODE_IDLE_CHECK, static_cast<MessageParam>(Id()));
    if (!status.IsOk()) RaiseFailure(status);
  }
  // Starts the periodic check. IdleCheck posts the next one itself as long as the link goes on.
  Post(MSG_NODE_IDLE_CHECK, 0, IDLE_CHECK_MS);
  last_activity_ = NowSeconds();
}

uint32_t HttpServerLink::EntryFlags() const noexcept { return entry_ ? entry_->Flags() : 0; }

void HttpServerLink::SetEntryFlags(uint32_t flags, bool on) noexcept {
  if (entry_) entry_->SetFlags(flags, on);
}

void HttpServerLink::Touch() noexcept { last_activity_ = NowSeconds(); }

void HttpServerLink::CancelFor(const HttpTransaction* transaction, MessageId id) {
  if (!transaction) return;
  // Both ids are given, so timers of other requests on this link stay pending.
  RouterCancelPending(Target(), id, static_cast<MessageParam>(Id()), static_cast<MessageParam>(transaction->Id()));
}

HttpServerLink::QueueItem* HttpServerLink::ItemOf(const HttpTransaction* transaction) const noexcept {
  for (QueueItem* item = Head(); item; item = NextItem(item)) {
    if (item->transaction == transaction) return item;
  }
  return nullptr;
}

Status HttpServerLink::SubscribeTransaction(HttpTransaction* transaction) {
  MessageRouter* router = Target();
  if (!router) return STATUS_OK;
  return router->Subscribe(transaction, MSG_NODE_DATA_READY, static_cast<MessageParam>(Id()));
}

void HttpServerLink::UnsubscribeTransaction(HttpTransaction* transaction) {
  RouterUnsubscribeByFilter(Target(), transaction, static_cast<MessageParam>(Id()));
}

Status HttpServerLink::MakeCurrent(HttpTransaction* transaction) {
  // Subscribing is the one step that can fail, and it comes before any change, so on failure the
  // link still has its former state.
  RETURN_IF_ERROR(SubscribeTransaction(transaction));
  current_ = transaction;
  HttpResponse* response = transaction->CurrentResponse();
  // The new response gets its reference before the old one is released. If both are the same
  // object, the count cannot drop to zero in between.
  if (response) response->AddRef();
  if (response_) response_->Release();
  response_ = response;
  transaction->SetLink(this);
  transaction->SetSink(this);
  // A connection that stands already is one for the new request too.
  if (Has(HTTP_LINK_CONNECTED_SEEN)) NetNode::OnConnected();
  // Pending bytes stay: they are this request's answer.
  header_.Clear();
  body_length_ = 0;
  body_delivered_ = 0;
  chunks_.Reset();
  flags_ &= ~(LINK_CHUNK_FLAGS | HTTP_LINK_PARSING_STATUS);
  return STATUS_OK;
}

// Undoes MakeCurrent and the subscriptions, but leaves the queue item to the caller. Calling it
// again for a request that is already detached changes nothing on the link, which HandOnRequests
// relies on after RepeatCurrent.
void HttpServerLink::Detach(HttpTransaction* transaction) {
  if (transaction == current_) {
    current_ = nullptr;
    if (response_) response_->Release();
    response_ = own_response_;
    if (response_) response_->AddRef();
  }
  if (transaction == sending_) sending_ = nullptr;
  UnsubscribeTransaction(transaction);
  CancelFor(transaction, MSG_HTTP_LOAD_DELAYED);
  // A request that has moved to another link must keep that one, so it leaves only when it still
  // points here.
  if (transaction->Link() == this) transaction->LeaveLink();
}

int HttpServerLink::AddRequest(HttpTransaction* transaction) {
  QueueItem* last = static_cast<QueueItem*>(queue_.Last());
  // An emptied slot at the end was left by RemoveRequest on a link that takes no more requests, so
  // nothing may be queued behind it.
  if (last && !last->transaction) return 0;
  Own<QueueItem> own = MakeOwn<QueueItem>();
  if (!own) return 0;
  QueueItem* item = own.release();
  item->transaction = transaction;
  item->AppendTo(&queue_);
  ++queue_count_;
  if (Head() == item && MakeCurrent(transaction) != STATUS_OK) {
    delete item;
    return 0;
  }
  ++requests_;
  transaction->SetLink(this);
  if (transaction->Options() & HTTP_OPT_CLOSE) flags_ |= HTTP_LINK_NO_MORE;

  auto* before = static_cast<QueueItem*>(item->Previous());
  HttpTransaction* previous = before ? before->transaction : nullptr;
  bool held = false;
  // A request behind one whose header has not arrived may have to be held back with
  // HTTP_TX_QUEUED. That is so when either method is unsafe, when the server is not known to
  // handle several requests in flight, or when the request before is being repeated or must not
  // share. A GET behind a POST, for example, waits until the answer to the POST is through.
  if (previous && !HeaderReceived(previous)) {
    const uint32_t entry = EntryFlags();
    const bool known11 = (entry & (HTTP_SERVER_VERSION_KNOWN | HTTP_SERVER_HTTP11)) ==
                         (HTTP_SERVER_VERSION_KNOWN | HTTP_SERVER_HTTP11);
    held = IsUnsafe(transaction->Method()) || Has(HTTP_LINK_KEEPALIVE) ||
           (Has(HTTP_LINK_FIRST_RESPONSE) && !known11 && before == Head()) || (known11 && !Has(HTTP_LINK_PIPELINE)) ||
           (previous->Options() & HTTP_OPT_RESEND_ELSEWHERE) ||
           (current_ && (current_->Options() & HTTP_OPT_NEVER_SHARE) && transaction->Target()) ||
           IsUnsafe(previous->Method());
    if (held) transaction->SetFlags(HTTP_TX_QUEUED, true);
  }
  if ((transaction->Flags() & HTTP_TX_VIA_PROXY) && !(transaction->Flags() & HTTP_TX_HTTPS) &&
      NetworkPref(NET_HTTP11_FOR_PROXY, 0) == 0) {
    flags_ |= HTTP_LINK_NO_MORE;
  }
  if (!AtEnd() && Has(HTTP_LINK_STARTED)) {
    // A held request behind one that is fully written gives the writer nothing to do. held is true
    // only when previous is set, so the flags can be read here.
    if (!(held && (previous->Flags() & HTTP_TX_WRITTEN))) OnSendReady();
  }
  return 1;
}

bool HttpServerLink::CanTakeRequest() {
  if (Has(HTTP_LINK_NO_MORE)) return false;
  if (Sink() && (Sink()->AtEnd() || Sink()->IsClosed())) return false;
  if (Has(HTTP_LINK_HTTP10) && !Has(HTTP_LINK_KEEPALIVE) && !(EntryFlags() & HTTP_SERVER_CLOSE_10)) return false;
  // The limit comes from the "max" value of a Keep-Alive header. With max=5 the link takes five
  // requests in its life and refuses the sixth; TakeBackRequest lowers the count again for a
  // request that is taken away.
  if (request_limit_ > 0 && requests_ >= request_limit_) return false;
  auto* last = static_cast<QueueItem*>(queue_.Last());
  return !last || last->transaction != nullptr;
}

bool HttpServerLink::IsIdleAndUsable() {
  // The queue must be truly empty: a slot without a transaction still makes the link count as in
  // use.
  return queue_.IsEmpty() && !(Sink() && Sink()->IsClosed()) && CanTakeRequest();
}

int32_t HttpServerLink::CountUnwritten() const noexcept {
  int32_t count = 0;
  for (QueueItem* item = Head(); item; item = NextItem(item)) {
    if (item->transaction && !Written(item->transaction)) ++count;
  }
  return count;
}

// The outer listener hears only that the link finished or failed, and second is preferred when
// both are given. The base class receives the link itself, so messages from below arrive in
// HandleMessage.
Status HttpServerLink::AttachListener(MessageListener* listener, NetNode* second) {
  MessageRouter* router = Target();
  const auto id = static_cast<MessageParam>(Id());
  if (router) {
    MessageListener* hearer = second ? static_cast<MessageListener*>(second) : listener;
    if (hearer) RETURN_IF_ERROR(router->SubscribeMany(hearer, id, LISTENER_MESSAGES, 2));
    RETURN_IF_ERROR(router->SubscribeMany(this, id, LINK_OWN_MESSAGES, 2));
  }
  return NetLayer::AttachListener(this, this);
}

int HttpServerLink::Load() {
  NetCallGuard guard(this);
  if (current_ && current_->Method() != HTTP_METHOD_CONNECT) {
    // The preference is in seconds and the router takes milliseconds. The message leads to
    // progress 31 if the request is still current when it arrives. A CONNECT gets no such timer,
    // here or when it is written.
    Post(MSG_HTTP_LOAD_DELAYED, static_cast<MessageParam>(current_->Id()),
         static_cast<uint32_t>(NetworkPref(PREF_LOADING_DELAYED, LOADING_DELAYED_DEFAULT_SECONDS)) * 1000);
  }
  // LoseCurrent reads this count to stop repeating when no connection ever stands.
  if (current_) current_->CountRetry();
  return NetLayer::Load();
}

int HttpServerLink::OnConnected() {
  NetCallGuard guard(this);
  flags_ |= HTTP_LINK_CONNECTED_SEEN;
  if (current_) {
    current_->ReleaseTunnel();
    CancelFor(current_, MSG_HTTP_LOAD_DELAYED);
  }
  if (!current_) {
    if (dispatcher_) dispatcher_->Rebalance(this);
    // Rebalance may have put a request on this link through AddRequest, which sets current_, so
    // the test is made a second time.
    if (!current_) {
      Touch();
      return 1;
    }
  }
  // For a CONNECT only the way to the proxy stands so far. The layers above are told when the
  // proxy answers 200, in FinishHeader.
  if (current_->Method() == HTTP_METHOD_CONNECT) return 1;
  return NetNode::OnConnected();
}

// Writing.

void HttpServerLink::OnSendReady() {
  NetCallGuard guard(this);
  if (!Has(HTTP_LINK_STARTED)) {
    if (Sink()) Sink()->SetNoRetry(1, 0);
    flags_ |= HTTP_LINK_STARTED;
  }
  if (!sending_) {
    WalkQueue();
    if (queue_.IsEmpty() && !Has(HTTP_LINK_NO_MORE) && dispatcher_) dispatcher_->Rebalance(this);
  } else if (sending_->Method() != HTTP_METHOD_CONNECT) {
    WriteBody(sending_);
    // A finished body leaves sending_ null, and the next request may follow at once in the same
    // call.
    if (!sending_) WalkQueue();
  }
  // Once the CONNECT has its answer, room to send belongs to the layer that uses the tunnel.
  if (current_ && current_->Method() == HTTP_METHOD_CONNECT && HeaderReceived(current_)) NetNode::OnSendReady();
}

// Walks from the head and writes requests until one has a body left to send or must wait. With
// three requests of which the first is written, the second goes out only if the pipelining flags
// allow it, and the third follows when the second is through. Stopping at the first request that
// may not go keeps the writing order equal to the order in which answers are read.
void HttpServerLink::WalkQueue() {
  for (QueueItem* item = Head(); item && !sending_; item = NextItem(item)) {
    HttpTransaction* request = item->transaction;
    if (!request) continue;
    Touch();
    if (request->Flags() & HTTP_TX_WRITTEN) {
      if (request->Flags() & HTTP_TX_QUEUED) return;
      continue;
    }
    if (request != current_) {
      const uint32_t entry = EntryFlags();
      // Writing ahead of the current answer takes three findings: the entry still tries
      // pipelining, the server has kept connections open, and the link was judged able to
      // pipeline.
      const bool pipelining = (entry & HTTP_SERVER_PIPELINE_TRY) && (entry & HTTP_SERVER_KEEPS_OPEN) &&
                              Has(HTTP_LINK_PIPELINE);
      if (!pipelining) return;
    }
    if (request->Flags() & (HTTP_TX_QUEUED | HTTP_TX_WRITING)) return;

    if (Sink()) Sink()->SetConnectedKind(36, 0);
    flags_ &= ~HTTP_LINK_UNREQUESTED_100;
    // The reset comes before the writing mark is set, because it also takes off the marks of an
    // earlier attempt.
    request->ResetResponse();
    request->SetFlags(HTTP_TX_WRITING, true);
    if (request != current_) request->SetOptions(HTTP_OPT_BEHIND_OTHER, true);
    if (request != current_ || NextItem(item)) {
      for (QueueItem* later = NextItem(item); later; later = NextItem(later)) {
        if (later->transaction) later->transaction->SetOptions(HTTP_OPT_PIPELINED, false);
      }
    }
    sending_ = request;
    Own<char[]> bytes;
    size_t length = 0;
    // Building the text can raise; the frame turns this into a status, and the link treats it like
    // a lost connection.
    const Status built = RecoveryFrame::Run([&] { bytes = request->BuildRequest(&length); });
    if (!built.IsOk()) {
      OnConnectionLost(HTTP_ERROR_NO_MEMORY);
      return;
    }
    if (request == current_) {
      request->CountWrite();
      if (request->Method() != HTTP_METHOD_CONNECT) {
        Post(MSG_HTTP_LOAD_DELAYED, static_cast<MessageParam>(request->Id()),
             static_cast<uint32_t>(NetworkPref(PREF_LOADING_DELAYED, LOADING_DELAYED_DEFAULT_SECONDS)) * 1000);
      }
    } else {
      request->CountWrite();
      if (current_ && Written(current_)) request->SetOptions(HTTP_OPT_PIPELINED, true);
    }
    if (request->Method() != HTTP_METHOD_CONNECT && Sink() && Sink()->SecurityLevel() != 10) Sink()->ReportSecurity();
    if (request->ExpectState() != 0) {
      MessageRouter* router = Target();
      if (router && router->Subscribe(this, MSG_HTTP_EXPECT_WAIT, static_cast<MessageParam>(Id())).IsOk() &&
          Post(MSG_HTTP_EXPECT_WAIT, static_cast<MessageParam>(request->Id()), EXPECT_WAIT_MS) != 0) {
      } else {
        // If the timer cannot be set up, nothing would end the wait for a 100 answer. The
        // expectation is dropped instead, and WriteBody sends the body straight away.
        request->SetExpectState(0);
      }
    }
    Own<uint8_t[]> wire = MakeOwnArray<uint8_t>(length ? length : 1);
    if (!wire) {
      WipeBytes(bytes.get(), length);
      OnConnectionLost(HTTP_ERROR_NO_MEMORY);
      return;
    }
    std::memcpy(wire.get(), bytes.get(), length);
    // The request text can hold cookies or credentials, so this copy is wiped before its memory is
    // given back. The other copy goes to the connection.
    WipeBytes(bytes.get(), length);
    SendBytes(std::move(wire), static_cast<uint32_t>(length));
    if (request->Method() == HTTP_METHOD_CONNECT) {
      request->SetFlags(HTTP_TX_WRITTEN, true);
      // A CONNECT has no body and counts as written at once. Clearing sending_ lets the loop
      // condition hold for the next item.
      sending_ = nullptr;
      continue;
    }
    WriteBody(request);
  }
}

// Sends at most one buffer per call; OnSendReady calls again when there is room. With a buffer of
// 8192 bytes a body of 20000 goes out as 8192, 8192 and 3616, and the call that reports done also
// clears sending_.
void HttpServerLink::WriteBody(HttpTransaction* sending) {
  if (!sending->HasBodyToSend()) {
    sending->SetFlags(HTTP_TX_WRITTEN, true);
    flags_ &= ~HTTP_LINK_WRITING_BODY;
    sending_ = nullptr;
    return;
  }
  // The body waits until a 100 answer or the expect timer sets HTTP_OPT_BODY_MAY_FOLLOW; both then
  // call OnSendReady, which leads back here.
  if (sending->ExpectState() != 0 && !(sending->Options() & HTTP_OPT_BODY_MAY_FOLLOW)) return;
  flags_ |= HTTP_LINK_WRITING_BODY;
  if (Sink()) Sink()->SetConnectedKind(11, 0);
  const size_t size = UrlModuleState::NetworkBufferBytes();
  Own<uint8_t[]> buffer = MakeOwnArray<uint8_t>(size);
  if (!buffer) {
    NetLayer::Stop();
    EndCurrent(MSG_NODE_FAILED, HTTP_ERROR_NO_MEMORY);
    Post(MSG_NODE_FAILED, HTTP_ERROR_NO_MEMORY);
    return;
  }
  bool done = false;
  const size_t length = sending->ReadBody(reinterpret_cast<char*>(buffer.get()), size, &done);
  // The value packs two part counts that every body part answers with 0.
  // The link reports to the request whose answer it reads, which need
  // not be this one: the body's progress goes to its own request.
  sending->ReportProgress(20, 0, nullptr, nullptr);
  SendBytes(std::move(buffer), static_cast<uint32_t>(length));
  if (done) {
    sending->ReportProgress(12, 0, nullptr, nullptr);
    if (Sink()) Sink()->SetConnectedKind(21, 0);
    sending->SetFlags(HTTP_TX_WRITTEN, true);
    flags_ &= ~HTTP_LINK_WRITING_BODY;
    sending_ = nullptr;
  }
}

// Reading.

void HttpServerLink::OnDataReady(MessageParam /*argument*/) {
  NetCallGuard guard(this);
  // One pass reads the connection at most once, so a fast server cannot keep the program in this
  // loop. passes_ tells ReadRaw that it runs inside a pass and must leave the mark alone.
  flags_ &= ~HTTP_LINK_READ_ONCE;
  ++passes_;
  ReadLoop();
  // A pass that took only pending bytes still reads the connection once:
  // the socket tells of later bytes only after a receive. A reader that
  // left a buffer's worth pending reads the connection itself when it comes
  // back, so pending bytes never grow past that while it waits.
  if (!Has(HTTP_LINK_READ_ONCE) && current_ && Sink()) {
    UrlModuleState* state = UrlModuleState::Current();
    size_t size = 0;
    uint8_t* buffer = state ? state->ReceiveBuffer(&size) : nullptr;
    const uint32_t read = buffer && PendingSize() < size ? ReadSink(buffer, static_cast<uint32_t>(size - 1)) : 0;
    if (read > 0) {
      if (AppendPending(buffer, read)) {
        // The bytes just stored will cause no further notice from the socket, so the link sends
        // itself a message to go on with them.
        Post(MSG_NODE_NEXT_RESPONSE, 0);
      } else {
        NetLayer::Stop();
        EndCurrent(MSG_NODE_FAILED, HTTP_ERROR_NO_MEMORY);
        Post(MSG_NODE_FAILED, HTTP_ERROR_NO_MEMORY);
      }
      WipeBytes(buffer, read);
    }
  }
  --passes_;
  flags_ &= ~HTTP_LINK_READ_ONCE;
}

// Ends a link whose current request changed or went while unread bytes remain: the layers above
// hear of the break, the connection below is stopped and let go, and the listeners get the
// finished message.
void HttpServerLink::Spent() {
  NetNode::OnDisconnected(0, 0);
  NetLayer::Stop();
  SetSink(nullptr);
  Post(MSG_NODE_FINISHED, 0);
}

void HttpServerLink::ReadLoop() {
  for (;;) {
    if (!current_) {
      NetLayer::Stop();
      Post(MSG_NODE_FINISHED, 0);
      return;
    }
    // Remembered to notice that a call further down replaced the current request; the bytes at
    // hand may then not belong to the new one.
    HttpTransaction* noted = current_;
    Touch();
    // With the header in, the data belongs to the reader above, which fetches it through ReadRaw.
    if (HeaderReceived(current_) && !parsing_) {
      NetNode::OnDataReady(0);
      return;
    }
    bool ready = false;
    const Status collected = RecoveryFrame::Run([&] { ready = CollectHeader(); });
    if (!collected.IsOk()) {
      RecordErrorCondition(collected).Ignore();
      NetLayer::Stop();
      EndCurrent(MSG_NODE_FAILED, HTTP_ERROR_NO_MEMORY);
      Post(MSG_NODE_FAILED, HTTP_ERROR_NO_MEMORY);
      return;
    }
    if (ready) {
      if (current_ != noted || !current_) {
        Spent();
        return;
      }
      last_status_ = response_ ? response_->status : 0;
      const bool known = response_ && (response_->flags & HTTP_RESPONSE_LENGTH_KNOWN);
      // An answer to HEAD, a 304 and a known length of 0 have no body and are finished below
      // without waiting for a reader. An unknown length counts as a body.
      const bool has_body = current_->Method() != HTTP_METHOD_HEAD && last_status_ != 304 &&
                            (!known || response_->content_length > 0);
      if (has_body) {
        if (current_->Method() == HTTP_METHOD_CONNECT) {
          if (current_->Flags() & HTTP_TX_TUNNEL_OPEN) {
            NetNode::OnDataReady(0);
          } else {
            NetNode::ReportProgress(25, 0, nullptr, nullptr);
          }
          return;
        }
        QueueItem* item = ItemOf(current_);
        QueueItem* next = item ? NextItem(item) : nullptr;
        // If the server closes after this answer, the requests behind it can get none here and
        // move to another link now, before the body is read. Otherwise the next one may be
        // released for writing.
        if (response_->flags & HTTP_RESPONSE_CLOSES) {
          if (next) HandOnRequests(next, false);
        } else if (next && next->transaction && (current_->Flags() & HTTP_TX_WRITTEN) &&
                   !Written(next->transaction) && !(current_->Options() & HTTP_OPT_RESEND_ELSEWHERE)) {
          next->transaction->SetFlags(HTTP_TX_QUEUED, false);
          OnSendReady();
        }
        if (current_) NetNode::OnDataReady(0);
        return;
      }
      NetNode::ReportProgress(14, 0, nullptr, nullptr);
      FinishResponse();
      // Bytes left after an answer without a body are the start of the next one, so the loop reads
      // on with the new current request.
      if (current_ && PendingSize() > 0) continue;
      if (!current_ && PendingSize() > 0) Spent();
      return;
    }
    // The header was not completed but bytes remain, as after a provisional 100 that arrived
    // together with the final answer. The loop takes the next header from them.
    if (PendingSize() > 0 && (current_ != noted || (current_ && !HeaderReceived(current_)))) continue;
    if (AtEnd() && PendingSize() == 0 && !queue_.IsEmpty()) {
      OnConnectionLost(0);
      return;
    }
    if (current_ && !Written(current_)) OnSendReady();
    return;
  }
}

uint32_t HttpServerLink::ReadSink(uint8_t* buffer, uint32_t capacity) {
  // Marked before the read, so a read that gives nothing also uses up the pass.
  flags_ |= HTTP_LINK_READ_ONCE;
  const uint32_t read = Sink() ? Sink()->ReadBytes(buffer, capacity) : 0;
  // AnswerTooSlow compares this running total between two periods.
  received_ += read;
  return read;
}

void HttpServerLink::FreePending() noexcept {
  if (pending_) WipeBytes(pending_.get(), pending_length_);
  pending_.reset();
  pending_position_ = 0;
  pending_length_ = 0;
  pending_capacity_ = 0;
}

void HttpServerLink::ConsumePending(size_t count) noexcept {
  pending_position_ += count;
  // Consuming only moves the position, and the buffer is wiped and freed when its end is reached.
  // Of 1000 pending bytes, using 300 leaves 700 in place without a copy.
  if (pending_position_ >= pending_length_) FreePending();
}

// Puts bytes back in front of what is pending: "AB" put back before a pending "C" gives "ABC".
// Raises when memory runs out.
void HttpServerLink::SetPending(const uint8_t* bytes, size_t length) {
  // What is still pending from before follows these bytes.
  const size_t rest = PendingSize();
  Own<uint8_t[]> buffer = MakeOwnArray<uint8_t>(length + rest);
  if (!buffer) RaiseNoMemory();
  std::memcpy(buffer.get(), bytes, length);
  if (rest) std::memcpy(buffer.get() + length, PendingData(), rest);
  FreePending();
  pending_ = std::move(buffer);
  pending_length_ = length + rest;
  pending_capacity_ = pending_length_;
}

bool HttpServerLink::AppendPending(const uint8_t* bytes, size_t length) {
  // Only room behind the last byte counts. With 1000 bytes unread and 500 new ones that do not
  // fit, the new buffer holds 3000 and is filled to 1500, so another 1500 bytes fit without moving
  // anything.
  if (pending_ && pending_capacity_ - pending_length_ >= length) {
    std::memcpy(pending_.get() + pending_length_, bytes, length);
    pending_length_ += length;
    return true;
  }
  // Bytes that pile up while the reader is behind get room for as much
  // again, so they are not all copied again at every read.
  const size_t rest = PendingSize();
  const size_t capacity = rest > 0 ? 2 * (rest + length) : length;
  Own<uint8_t[]> buffer = MakeOwnArray<uint8_t>(capacity);
  if (!buffer) return false;
  if (rest) std::memcpy(buffer.get(), PendingData(), rest);
  std::memcpy(buffer.get() + rest, bytes, length);
  FreePending();
  pending_ = std::move(buffer);
  pending_length_ = length + rest;
  pending_capacity_ = capacity;
  return true;
}

// Collects and parses one header, and returns true when the caller can go on at once, either with
// body bytes at hand or because there is no body. False means that more input is needed or that
// the answer was already dealt with. Lack of memory is raised.
bool HttpServerLink::CollectHeader() {
  // Parsing can call out and come back here. A second header must not be started while header_ is
  // still in use.
  if (parsing_) return false;
  UrlModuleState* state = UrlModuleState::Current();
  size_t size = 0;
  uint8_t* buffer = state ? state->ReceiveBuffer(&size) : nullptr;
  if (!buffer) RaiseNoMemory();
  // One byte is kept free for the zero written behind the input.
  const size_t room = std::min(size - 1, UrlModuleState::NetworkBufferBytes());
  size_t length = 0;
  // Input read from the pending bytes stays pending until the header has
  // taken its part, so what follows a header is never copied again (a
  // read holding many pipelined answers would be copied once for each).
  size_t from_pending = 0;
  auto take_pending = [&] {
    ConsumePending(from_pending);
    from_pending = 0;
  };
  if (PendingSize() > 0) {
    length = std::min(room, PendingSize());
    std::memcpy(buffer, PendingData(), length);
    from_pending = length;
  } else if (!Has(HTTP_LINK_READ_ONCE)) {
    length = ReadSink(buffer, static_cast<uint32_t>(room));
  }
  buffer[length] = 0;
  const char* input = reinterpret_cast<const char*>(buffer);
  // Fewer than five bytes cannot be judged, so they are collected first and checked together with
  // the next input below.
  if (header_.IsEmpty() && length >= 5 && !CheckHttpStart(input, length)) {
    // The bytes are taken off pending_ first because NotHttpAnswer may put them back as body;
    // otherwise they would stand there twice.
    take_pending();
    NotHttpAnswer(input, length);
    return false;
  }
  const size_t held = header_.Text().size();
  if (held > 0 && held < 5 && held + length >= 5) {
    // The start came in slices too small to judge alone.
    Own<char[]> joined = MakeOwnArray<char>(held + length);
    if (!joined) RaiseNoMemory();
    std::memcpy(joined.get(), header_.Text().data(), held);
    std::memcpy(joined.get() + held, input, length);
    // With "HT" held and "TP/1.1 200" arriving, only the joined text shows that this is an HTTP
    // answer.
    if (!CheckHttpStart(joined.get(), held + length)) {
      take_pending();
      header_.Clear();
      NotHttpAnswer(joined.get(), held + length);
      WipeBytes(joined.get(), held + length);
      return false;
    }
    WipeBytes(joined.get(), held + length);
  }
  const bool at_end = AtEnd() != 0;
  if (length == 0 && !at_end) return false;
  // When the connection has ended and nothing was collected, there is no header to complete, and
  // ReadLoop deals with the loss.
  if (length == 0 && header_.IsEmpty()) return false;
  size_t consumed = 0;
  const HttpHeaderCollector::Result result = header_.Add(input, length, at_end, &consumed);
  // Input that came from pending_ loses only the part the header took. Input fresh from the
  // connection is not stored yet, so here the unused tail has to be saved.
  if (from_pending > 0) {
    from_pending = consumed;
    take_pending();
  } else if (consumed < length) {
    SetPending(buffer + consumed, length - consumed);
  }
  switch (result) {
    case HttpHeaderCollector::Result::kMore:
      return false;
    case HttpHeaderCollector::Result::kNoMemory:
      RaiseNoMemory();
      return false;
    case HttpHeaderCollector::Result::kTooLong:
      NoteOverlongHeader(origin_);
      header_.Clear();
      FreePending();
      // The current request fails first, so the calls that follow find it gone and do not send it
      // again. The requests behind it are handed to other links.
      EndCurrent(MSG_NODE_FAILED, HTTP_ERROR_GENERIC);
      HandOnRequests(Head(), true);
      OnConnectionLost(0);
      NetLayer::Stop();
      return false;
    case HttpHeaderCollector::Result::kComplete:
      break;
  }
  parsing_ = true;
  flags_ |= HTTP_LINK_PARSING_STATUS;
  bool go_on = false;
  const Status parsed = RecoveryFrame::Run([&] { go_on = ParseStatusAndHeaders(); });
  // The marks are cleared and the header text wiped before a failure is raised again, so the link
  // is not left in the parsing state.
  parsing_ = false;
  flags_ &= ~HTTP_LINK_PARSING_STATUS;
  header_.Clear();
  if (!parsed.IsOk()) RaiseFailure(parsed);
  if (!go_on || !current_) return false;
  FinishHeader();
  if (!current_) return false;
  const bool known = response_->flags & HTTP_RESPONSE_LENGTH_KNOWN;
  return (HeaderReceived(current_) && PendingSize() > 0) ||
         (HeaderReceived(current_) && ((known && response_->content_length == 0) || response_->status == 304));
}

// Acts on a parsed header by its status: a 200 to CONNECT opens the tunnel, a code outside 100 to
// 199 is the final answer, and a provisional one is dropped so that the next header can be
// collected.
void HttpServerLink::FinishHeader() {
  HttpTransaction* t = current_;
  const int32_t status = response_->status;
  if (t->Method() == HTTP_METHOD_CONNECT && status == 200) {
    t->SetFlags(HTTP_TX_TUNNEL_OPEN | HTTP_TX_HEADER_RECEIVED, true);
    NetNode::OnConnected();
    if (!current_) return;
    if (t->SetResponse(nullptr) != STATUS_OK) {
      NetLayer::Stop();
      EndCurrent(MSG_NODE_FAILED, HTTP_ERROR_NO_MEMORY);
      Post(MSG_NODE_FAILED, HTTP_ERROR_NO_MEMORY);
      return;
    }
    HttpResponse* fresh = t->CurrentResponse();
    fresh->AddRef();
    response_->Release();
    // The answer to the CONNECT is complete, so the link takes over the response the request has
    // after SetResponse. The new one is referenced before the old one is released.
    response_ = fresh;
    NetNode::OnSendReady();
    return;
  }
  if (sending_ && sending_->ExpectState() != 0) {
    // An answer has come, so the wait for one is over and its timer must not trigger later.
    CancelFor(sending_, MSG_HTTP_EXPECT_WAIT);
    RouterCancelPending(Target(), MSG_HTTP_EXPECT_WAIT, static_cast<MessageParam>(Id()),
                        static_cast<MessageParam>(sending_->Id()));
  }
  if (status < 100 || status >= 200) {
    if (Has(HTTP_LINK_UNREQUESTED_100)) {
      CancelFor(t, MSG_HTTP_CONTINUE_TIMER);
      flags_ &= ~HTTP_LINK_UNREQUESTED_100;
    }
    t->SetFlags(HTTP_TX_HEADER_RECEIVED, true);
    NetNode::ReportProgress(22, 0, nullptr, nullptr);
    return;
  }
  if (status == 100 && (t->Method() == HTTP_METHOD_POST || t->Method() == HTTP_METHOD_PUT) &&
      t->ExpectState() == 0 && !Has(HTTP_LINK_UNREQUESTED_100)) {
    MessageRouter* router = Target();
    if (router && router->Subscribe(this, MSG_HTTP_CONTINUE_TIMER, static_cast<MessageParam>(Id())).IsOk()) {
      // A 100 that was not asked for starts a timer. If no final answer comes in time,
      // HandleMessage marks the entry as a server that wants the 100 exchange and fails the
      // request.
      flags_ |= HTTP_LINK_UNREQUESTED_100;
      Post(MSG_HTTP_CONTINUE_TIMER, static_cast<MessageParam>(t->Id()), UNREQUESTED_CONTINUE_MS);
    }
    NetNode::ReportProgress(9, 0, nullptr, nullptr);
  }
  if (status == 100) {
    // Permits the body that WriteBody holds back; the OnSendReady call at the end sends it. The
    // request being written can be another than the one whose answer is read, so both are marked.
    t->SetOptions(HTTP_OPT_BODY_MAY_FOLLOW, true);
    if (sending_) sending_->SetOptions(HTTP_OPT_BODY_MAY_FOLLOW, true);
  }
  // A provisional answer is dropped; the final one is collected anew.
  response_->Clear();
  response_->Headers().Clear();
  OnSendReady();
}

// Handles input that does not start like HTTP. Where a proper answer came before, or the server is
// known to speak HTTP/1.1, the bytes are suspect and a repeatable request goes to another link. In
// the other cases they are shown as the body of a header-less answer.
void HttpServerLink::NotHttpAnswer(const char* input, size_t length) {
  HttpTransaction* t = current_;
  const uint32_t entry = EntryFlags();
  const bool known11 = (entry & (HTTP_SERVER_VERSION_KNOWN | HTTP_SERVER_HTTP11)) ==
                       (HTTP_SERVER_VERSION_KNOWN | HTTP_SERVER_HTTP11);
  QueueItem* item = ItemOf(t);
  if (!Has(HTTP_LINK_FIRST_RESPONSE) || known11) {
    flags_ |= HTTP_LINK_NO_MORE;
    const int16_t method = t->Method();
    const bool idempotent = method != HTTP_METHOD_POST && method != HTTP_METHOD_PUT &&
                            method != HTTP_METHOD_OPTIONS && method != HTTP_METHOD_DELETE;
    // Only a request that does no harm when sent twice, has not reached the write limit and may
    // share a link is repeated. item is the current request, so it moves together with those
    // behind it.
    if (idempotent && t->WriteCount() < WRITE_LIMIT && !(t->Options() & HTTP_OPT_NEVER_SHARE)) {
      HandOnRequests(item, false);
      return;
    }
    if (item && NextItem(item)) HandOnRequests(NextItem(item), false);
  }
  // The bytes are the body of an HTTP/0.9 answer that runs to the close.
  SetPending(reinterpret_cast<const uint8_t*>(input), length);
  t->SetFlags(HTTP_TX_HEADER_RECEIVED, true);
  response_->status = 200;
  // Such an answer has no length, so only the end of the connection ends the body.
  response_->flags = static_cast<uint8_t>((response_->flags | HTTP_RESPONSE_CLOSES) &
                                          ~(HTTP_RESPONSE_HTTP11 | HTTP_RESPONSE_LENGTH_KNOWN));
  flags_ |= HTTP_LINK_NO_MORE;
  item = ItemOf(t);
  if (item && NextItem(item)) HandOnRequests(NextItem(item), false);
  NetNode::ReportProgress(22, 0, nullptr, nullptr);
  last_status_ = 200;
  NetNode::OnDataReady(0);
}

// Turns the collected text into the response: version, status, fields, body length, persistence
// and transfer codings. Each later step can override an earlier one. "HTTP/1.0" first sets closes,
// a keep-alive header clears it, and a missing length sets it again. Returns false when the answer
// was ended here or when a call made on the way replaced the current request.
bool HttpServerLink::ParseStatusAndHeaders() {
  HttpTransaction* t = current_;
  HttpResponse* response = response_;
  const std::string_view text = header_.Text();
  const HttpStatusLine line = ParseHttpStatusLine(text);
  bool http11 = false;
  bool closes = false;
  auto as_http10 = [&] {
    SetEntryFlags(HTTP_SERVER_HTTP11, false);
    closes = true;
    http11 = false;
    flags_ |= HTTP_LINK_HTTP10;
  };
  // 1.1 and 2.0 count as above 1.0, while 1.0 and 0.9 do not.
  const bool above10 = line.version_read && (line.major > 1 || (line.major == 1 && line.minor > 0));
  if (line.version_missing) {
    SetEntryFlags(HTTP_SERVER_HTTP11, false);
    SetEntryFlags(HTTP_SERVER_VERSION_KNOWN, true);
    closes = true;
    flags_ |= HTTP_LINK_HTTP10 | HTTP_LINK_VERSION_SEEN;
  } else if (Has(HTTP_LINK_VERSION_SEEN)) {
    if (!line.version_read || above10) {
      // On a link whose version was settled before, an answer without a readable version, or with
      // a higher one, follows what the link already knows.
      http11 = !Has(HTTP_LINK_HTTP10);
      closes = !http11;
    } else {
      as_http10();
    }
  } else {
    if (line.version_read && !above10) {
      as_http10();
    } else if (line.version_read) {
      http11 = true;
      flags_ &= ~HTTP_LINK_HTTP10;
    } else {
      http11 = !Has(HTTP_LINK_HTTP10);
      closes = !http11;
    }
    SetEntryFlags(HTTP_SERVER_VERSION_KNOWN, true);
    flags_ |= HTTP_LINK_VERSION_SEEN;
  }
  response->flags &= static_cast<uint8_t>(~(HTTP_RESPONSE_HTTP11 | HTTP_RESPONSE_CLOSES | HTTP_RESPONSE_LENGTH_KNOWN));
  if (line.status < 100) {
    // It began as an HTTP answer but gave no code: no page can be shown.
    FramingError();
    return false;
  }
  response->status = line.status;
  if (line.status >= 200 || line.status < 100) last_status_ = line.status;
  if (line.reason.empty()) {
    response->Reason().Clear();
  } else if (response->Reason().Set(line.reason.data(), static_cast<int>(line.reason.size())) != STATUS_OK) {
    RaiseNoMemory();
  }
  response->request_time = t->RequestTime();
  NameValueList& headers = response->Headers();
  headers.Clear();
  // substr throws when the start lies past the end, so the start is limited to the text's size.
  const std::string_view fields = text.substr(std::min(line.fields_start, text.size()));
  if (!fields.empty()) {
    const Status parsed = headers.Parse(fields, NV_PARSE_HEADER_BLOCK);
    if (!parsed.IsOk()) RaiseFailure(parsed);
  }

  uint64_t length = 0;
  bool known = false;
  switch (ReadContentLength(headers, &length)) {
    case HttpLengthResult::kKnown:
      known = true;
      break;
    case HttpLengthResult::kConflict:
      FramingError();
      return false;
    case HttpLengthResult::kNone:
    case HttpLengthResult::kUnreadable:
      length = 0;
      break;
  }
  // Holds the bytes this connection will deliver. length may be changed below to the size of the
  // whole resource, which must not decide where the body ends.
  body_length_ = length;

  if (line.status == 206) {
    // A split fetch's second stage named its first byte as an explicit range does.
    const bool second_stage = t->IsSplitSecondStage();
    const bool explicit_first = second_stage || (t->Flags() & HTTP_TX_RANGE_FIRST) != 0;
    const uint64_t first = second_stage ? t->SplitPoint() : t->RangeFirst();
    // For a range from byte 500 with a Content-Length of 100, length becomes 600, the end of the
    // range. If "bytes 500-599/1000" passes the check, the total of 1000 becomes content_length
    // while body_length_ stays at 100.
    if (explicit_first) length = first + length;
    if (const NameValueItem* range = headers.FindByName("Content-Range", NV_FIND_WITH_VALUE)) {
      const HttpContentRangeText fields_read = ScanContentRange(range->Value());
      if (fields_read.fields > 0) {
        const HttpRangeVerdict verdict = JudgeContentRange(fields_read, explicit_first, first, length);
        if (verdict.failed) {
          response->flags |= HTTP_RESPONSE_CLOSES;
          t->SetFlags(HTTP_TX_RANGE_FIRST | HTTP_TX_RANGE_LAST, false);
          // The range is taken off the request before it is handed on, so the repeat asks for the
          // whole resource and cannot fail on the same check.
          t->SetRange(false, 0, false, 0);
          flags_ |= HTTP_LINK_NO_MORE;
          HandOnRequests(Head(), false);
          NetLayer::Stop();
          Post(MSG_NODE_FINISHED, 0);
          return false;
        }
        if (verdict.has_total) {
          if (t->Flags() & HTTP_TX_SPLIT) t->SetTotalLength(verdict.total);
          length = verdict.total;
          known = true;
        }
      }
    }
  }
  response->content_length = length;

  const int persistence = ApplyConnectionHeader(http11);
  if (persistence == PERSIST_KEEP_ALIVE) closes = false;
  if (persistence == PERSIST_CLOSE) closes = true;

  if (!Has(HTTP_LINK_QUIRKS_CHECKED)) {
    // Marked before the check: the server is judged by the first answer that gets this far, and
    // later answers on the link skip the step.
    flags_ |= HTTP_LINK_QUIRKS_CHECKED;
    const NameValueItem* server = headers.FindByName("Server", NV_FIND_WITH_VALUE);
    const std::string_view server_value = server ? server->Value() : std::string_view();
    const bool plain_proxy = (t->Flags() & HTTP_TX_VIA_PROXY) && !(t->Flags() & HTTP_TX_HTTPS);
    const HttpServerQuirks quirks =
        CheckServerQuirks(server && !server_value.empty() ? &server_value : nullptr, plain_proxy, http11);
    if (quirks.header_seen) SetEntryFlags(HTTP_SERVER_HEADER_SEEN, true);
    if (quirks.iis_version >= 0 && (t->Flags() & HTTP_TX_HTTPS) && g_server_version_notice) {
      g_server_version_notice(origin_, origin_port_, quirks.iis_version > 4);
    }
    if (quirks.one_per_connection) {
      SetEntryFlags(HTTP_SERVER_ONE_PER_CONNECTION, true);
      flags_ |= HTTP_LINK_NO_MORE;
      QueueItem* item = ItemOf(t);
      if (item && NextItem(item)) HandOnRequests(NextItem(item), false);
    }
    SetLinkFlags(HTTP_LINK_PIPELINE, quirks.pipelining);
    SetEntryFlags(HTTP_SERVER_PIPELINE_ALLOWED, quirks.pipelining);
  }

  bool chunked = false;
  while (const NameValueItem* coding = headers.FindByName("Transfer-Encoding")) {
    const HttpTransferCodings codings = ReadTransferCodings(coding->Value());
    if (codings.chunked) chunked = true;
    for (int i = 0; i < codings.decoder_count; ++i) {
      // Content-Length counts encoded bytes, while readers see decoded ones, so the length no
      // longer counts as known.
      known = false;
      bool usable = false;
      const int kind = codings.decoders[i] == HTTP_CODING_GZIP ? DEFLATE_KIND_GZIP : DEFLATE_KIND_DEFLATE;
      if (AddTransferCodingDecoder(t->TransferDecoders(), kind, &usable) != STATUS_OK) RaiseNoMemory();
    }
    // Removing the field lets the next search find a further one and ends the loop. It also keeps
    // later readers of the headers from decoding a second time.
    headers.Remove(coding);
  }
  if (chunked && line.status != 304) {
    // The chunks mark the end of the body themselves, so a Content-Length given beside them is
    // ignored.
    known = false;
    body_length_ = 0;
    flags_ = (flags_ | HTTP_LINK_CHUNKED | LINK_CHUNK_SIZE_LINE) & ~(LINK_TRAILER_ANNOUNCED | LINK_TRAILER);
    chunks_.Reset();
    if (headers.FindByName("Trailer")) flags_ |= LINK_TRAILER_ANNOUNCED;
  } else {
    flags_ &= ~LINK_CHUNK_FLAGS;
  }
  // Without a length or chunks, the body ends where the connection does, so the connection cannot
  // be used again.
  if (!known && !Has(HTTP_LINK_CHUNKED) && line.status != 304) closes = true;
  if (t->Method() == HTTP_METHOD_CONNECT && line.status == 200) {
    known = false;
    closes = true;
  }
  if (EntryFlags() & HTTP_SERVER_ONE_PER_CONNECTION) closes = true;
  if (line.status != 304 && known && length == 0 && closes) {
    // A length of 0 on a closing connection is not taken at its word. It is treated as unknown for
    // a short time, and if no body byte was delivered when the timer runs out, the answer is
    // ended.
    known = false;
    MessageRouter* router = Target();
    if (router && router->Subscribe(this, MSG_HTTP_CLOSE_CHECK, static_cast<MessageParam>(Id())).IsOk()) {
      Post(MSG_HTTP_CLOSE_CHECK, 0, EMPTY_BODY_GRACE_MS);
    }
  }
  uint8_t flags = static_cast<uint8_t>(response->flags & ~(HTTP_RESPONSE_HTTP11 | HTTP_RESPONSE_CLOSES |
                                                          HTTP_RESPONSE_LENGTH_KNOWN));
  if (http11) flags |= HTTP_RESPONSE_HTTP11;
  if (closes) flags |= HTTP_RESPONSE_CLOSES;
  if (known) flags |= HTTP_RESPONSE_LENGTH_KNOWN;
  response->flags = flags;
  if (!known) response->content_length = Has(HTTP_LINK_CHUNKED) ? 0 : response->content_length;

  if (closes) {
    flags_ |= HTTP_LINK_NO_MORE;
    QueueItem* item = ItemOf(t);
    if (item && NextItem(item)) HandOnRequests(NextItem(item), false);
  } else if (Has(HTTP_LINK_FIRST_RESPONSE)) {
    // The first answer that does not close the connection shows that it can be reused. This lifts
    // the hold on the next request, provided the current one is fully sent.
    flags_ &= ~HTTP_LINK_FIRST_RESPONSE;
    QueueItem* item = ItemOf(t);
    QueueItem* next = item ? NextItem(item) : nullptr;
    if (next && next->transaction && !Written(next->transaction) && (t->Flags() & HTTP_TX_WRITTEN) &&
        !(t->Options() & HTTP_OPT_RESEND_ELSEWHERE)) {
      next->transaction->SetFlags(HTTP_TX_QUEUED, false);
      OnSendReady();
    }
  }
  body_delivered_ = 0;
  if (t->Method() != HTTP_METHOD_CONNECT && Sink() && Sink()->SecurityLevel() != 10) Sink()->ReportSecurity();
  return current_ == t;
}

// Returns what the Connection header says about reuse, which overrides the default of the HTTP
// version. For HTTP/1.1 only "close" matters; for older answers "keep-alive" matters too, and
// "close" wins when both are given.
int HttpServerLink::ApplyConnectionHeader(bool http11) {
  HttpTransaction* t = current_;
  NameValueList& headers = response_->Headers();
  const NameValueItem* header = nullptr;
  // Proxy-Connection is looked at first for an older answer through a proxy, and Connection is
  // used when it is missing.
  if (!http11 && (t->Flags() & HTTP_TX_VIA_PROXY)) header = headers.FindByName("Proxy-Connection");
  if (!header) header = headers.FindByName("Connection");
  if (!header) {
    if (http11 && headers.GetCount() > 0) SetEntryFlags(HTTP_SERVER_KEEPS_OPEN, true);
    return PERSIST_NONE;
  }
  bool close = false;
  bool keep_alive = false;
  // Copied: removing headers below frees the value.
  ByteString value;
  if (value.Set(header->Value().data(), static_cast<int>(header->Value().size())) != STATUS_OK) RaiseNoMemory();
  const std::string_view tokens(value.CStr(), value.Length());
  ForEachToken(tokens, [&](std::string_view token) {
    if (EqualNoCase(token, "close")) close = true;
    if (EqualNoCase(token, "keep-alive")) keep_alive = true;
  });
  if (http11) {
    if (close) return PERSIST_CLOSE;
    SetEntryFlags(HTTP_SERVER_KEEPS_OPEN, true);
    return PERSIST_NONE;
  }
  headers.Remove(header);
  int persistence = PERSIST_NONE;
  if (close) {
    SetEntryFlags(HTTP_SERVER_CLOSE_10, true);
    flags_ &= ~HTTP_LINK_KEEPALIVE;
    persistence = PERSIST_CLOSE;
  } else if (keep_alive) {
    SetEntryFlags(HTTP_SERVER_KEEPALIVE_10, true);
    flags_ |= HTTP_LINK_KEEPALIVE;
    persistence = PERSIST_KEEP_ALIVE;
    // Read before the loop below, because "Connection: keep-alive" names this very field and so
    // has it removed.
    if (const NameValueItem* alive = headers.FindByName("Keep-Alive")) {
      const int32_t max = ReadKeepAliveMax(alive->Value());
      if (max > 0) request_limit_ = max;
    }
  }
  // Fields named by the header apply to this connection alone. "keep-alive, X-Test" removes both
  // Keep-Alive and X-Test; "close" is a plain token and names no field.
  ForEachToken(tokens, [&](std::string_view token) {
    if (EqualNoCase(token, "close")) return;
    while (const NameValueItem* named = headers.FindByName(token)) headers.Remove(named);
  });
  return persistence;
}

// A chunked body is cut until its end was decoded, one of known length until that many bytes were
// delivered. With neither, a cut cannot be recognised and the answer counts as whole.
bool HttpServerLink::IsCutShort() const noexcept {
  if (Has(HTTP_LINK_CHUNKED)) return !chunks_.Ended();
  return response_ && (response_->flags & HTTP_RESPONSE_LENGTH_KNOWN) && body_delivered_ < body_length_;
}

uint32_t HttpServerLink::ReadRaw(uint8_t* buffer, uint32_t capacity) {
  NetCallGuard guard(this);
  const uint32_t read = ReadBody(buffer, capacity);
  // Outside a data-ready pass each read may go to the connection once.
  if (passes_ == 0) flags_ &= ~HTTP_LINK_READ_ONCE;
  return read;
}

uint32_t HttpServerLink::ReadBody(uint8_t* buffer, uint32_t capacity) {
  if (!current_) return 0;
  // The first read of the body shows that the answer has begun, so the notice of a slow load is
  // dropped.
  if (body_delivered_ == 0) CancelFor(current_, MSG_HTTP_LOAD_DELAYED);
  if (Has(HTTP_LINK_CHUNKED)) return ReadChunked(buffer, capacity);
  const bool known = response_ && (response_->flags & HTTP_RESPONSE_LENGTH_KNOWN);
  uint64_t limit = capacity;
  // Never asks for more than the rest of this body: with 100 bytes in all, 80 delivered and room
  // for 4096, the limit is 20. The comparison keeps the unsigned subtraction from wrapping.
  if (known) limit = std::min<uint64_t>(limit, body_length_ > body_delivered_ ? body_length_ - body_delivered_ : 0);
  uint32_t read = 0;
  if (PendingSize() > 0) {
    read = static_cast<uint32_t>(std::min<uint64_t>(limit, PendingSize()));
    std::memcpy(buffer, PendingData(), read);
    ConsumePending(read);
    // More of the body is due, but a read from pending bytes produces no socket notice, so the
    // reader is called again by message.
    if ((!known || body_delivered_ + read < body_length_) && !Has(HTTP_LINK_READ_ONCE)) Post(MSG_NODE_DATA_READY, 0);
  } else if (!Has(HTTP_LINK_READ_ONCE) && limit > 0) {
    read = ReadSink(buffer, static_cast<uint32_t>(limit));
  }
  body_delivered_ += read;
  if (PendingSize() == 0 && AtEnd()) {
    // OnConnectionLost also handles a body that is complete at this point, since LoseCurrent ends
    // such an answer as finished.
    OnConnectionLost(0);
  } else if (known && body_delivered_ >= body_length_) {
    FinishResponse();
    // What is left belongs to the next response.
    if (PendingSize() > 0) Post(MSG_NODE_NEXT_RESPONSE, 0);
  }
  return read;
}

// Decodes from pending_ into the caller's buffer and refills pending_ from the connection when the
// decoder can go no further. It stops when the buffer is full, the body ends, the input runs dry
// or this pass has had its one read.
uint32_t HttpServerLink::ReadChunked(uint8_t* buffer, uint32_t capacity) {
  UrlModuleState* state = UrlModuleState::Current();
  size_t delivered = 0;
  bool ended = false;
  bool blocked = false;
  for (;;) {
    size_t consumed = 0;
    size_t given = 0;
    const HttpChunkDecoder::Result result =
        chunks_.Decode(reinterpret_cast<const char*>(PendingData()), PendingSize(), AtEnd() != 0,
                       reinterpret_cast<char*>(buffer) + delivered, capacity - delivered, &consumed, &given);
    delivered += given;
    if (result == HttpChunkDecoder::Result::kEnded) {
      // The trailer is parsed before FinishResponse runs, because making the next request current
      // resets the decoder.
      const std::string_view trailer = chunks_.Trailer();
      if (!trailer.empty()) {
        if (response_->Trailers().Parse(trailer, NV_PARSE_HEADER_BLOCK).IsOk()) {
          response_->flags |= HTTP_RESPONSE_TRAILERS;
          NetNode::ReportProgress(22, 0, nullptr, nullptr);
        } else {
          RecordErrorCondition(STATUS_NO_MEMORY).Ignore();
        }
      }
      ConsumePending(consumed);
      ended = true;
      break;
    }
    ConsumePending(consumed);
    if (result == HttpChunkDecoder::Result::kError || result == HttpChunkDecoder::Result::kTooLong) {
      body_delivered_ += delivered;
      if (result == HttpChunkDecoder::Result::kTooLong) NoteOverlongHeader(origin_);
      FramingError();
      return static_cast<uint32_t>(delivered);
    }
    if (delivered >= capacity) break;
    // As long as the decoder takes input or gives output, it is run again before new bytes are
    // read.
    if (consumed > 0 || given > 0) continue;
    if (Has(HTTP_LINK_READ_ONCE)) {
      blocked = true;
      break;
    }
    if (AtEnd()) break;
    size_t size = 0;
    uint8_t* receive = state ? state->ReceiveBuffer(&size) : nullptr;
    if (!receive) break;
    const uint32_t read = ReadSink(receive, static_cast<uint32_t>(size - 1));
    if (read == 0) break;
    if (!AppendPending(receive, read)) {
      // The receive buffer is shared, so the bytes are wiped on this path as on the normal one.
      WipeBytes(receive, read);
      Post(MSG_NODE_FAILED, HTTP_ERROR_NO_MEMORY);
      NetNode::OnDisconnected(0, 0);
      NetLayer::Stop();
      SetSink(nullptr);
      return static_cast<uint32_t>(delivered);
    }
    WipeBytes(receive, read);
  }
  body_delivered_ += delivered;
  if (ended) {
    // Cleared before the response is finished, so that the link no longer counts the ended body as
    // chunked when the next request takes over.
    flags_ &= ~LINK_CHUNK_FLAGS;
    FinishResponse();
    if (PendingSize() > 0) Post(MSG_NODE_NEXT_RESPONSE, 0);
  } else if (delivered > 0 || blocked) {
    // After a partial read, or when the read of this pass was used up, a message brings the reader
    // back. Bytes already in pending_ would otherwise lie there without a notice.
    Post(MSG_NODE_DATA_READY, 0);
  } else if (AtEnd()) {
    // The connection ended before the last chunk; IsCutShort reports this to the loss handling.
    OnConnectionLost(0);
  }
  return static_cast<uint32_t>(delivered);
}

void HttpServerLink::FramingError() {
  // After a framing error nobody can tell where the next answer starts, so the unread bytes are
  // thrown away.
  FreePending();
  // The body is not what the server meant to send: the answer fails.
  HttpTransaction* t = current_;
  // A pipelined request that is not fully written is spared here and goes to another link with the
  // rest of the queue.
  if (t && !((t->Options() & HTTP_OPT_PIPELINED) && !(t->Flags() & HTTP_TX_WRITTEN))) {
    EndCurrent(MSG_NODE_FAILED, HTTP_ERROR_GENERIC);
  }
  if (entry_) {
    // Each framing error counts against the server. Past the entry's failure limit it gets one
    // request per connection.
    entry_->CountFailure();
    entry_->SetFlags(HTTP_SERVER_PIPELINE_ALLOWED, false);
  }
  HandOnRequests(Head(), false);
  OnConnectionLost(0);
  NetLayer::Stop();
}

// Queue.

void HttpServerLink::EndCurrent(MessageId id, int32_t code) {
  HttpTransaction* t = current_;
  if (!t) return;
  // The request leaves the queue and the link before it is told, since its reaction may start new
  // work on this link or dispose of the request.
  if (QueueItem* item = ItemOf(t)) delete item;
  Detach(t);
  NetCallGuard guard(t);
  t->HandleMessage(id, static_cast<MessageParam>(Id()), static_cast<MessageParam>(code));
}

void HttpServerLink::FinishResponse() {
  HttpTransaction* c = current_;
  if (!c) return;
  UnsubscribeTransaction(c);
  CancelFor(c, MSG_HTTP_LOAD_DELAYED);
  QueueItem* item = ItemOf(c);
  // Worked out before Detach, which puts the link's own response in place of the request's.
  const bool split = c->IsSplitFirstStage() && response_ && response_->status == 206;
  const bool was_sending = c == sending_;
  if (item) delete item;
  Detach(c);
  if (split) {
    c->ResetResponse();
    // The first part of a split fetch is in. The same request is dispatched again for its second
    // part, on whichever link the dispatcher picks.
    c->SetFlags(HTTP_TX_SPLIT_SECOND, true);
    NetCallGuard guard(c);
    if (!dispatcher_ || dispatcher_->Dispatch(c, false) == 0) {
      c->OnDisconnected(0, 0);
      c->HandleMessage(MSG_NODE_FAILED, static_cast<MessageParam>(Id()), HTTP_ERROR_NO_MEMORY);
    }
  } else {
    NetCallGuard guard(c);
    c->HandleMessage(MSG_NODE_FINISHED, static_cast<MessageParam>(Id()), 0);
  }
  if (was_sending) {
    // The answer came before the request was all written.
    flags_ |= HTTP_LINK_NO_MORE;
    HandOnRequests(Head(), false);
    NetNode::OnDisconnected(0, 0);
    NetLayer::Stop();
    Post(MSG_NODE_FINISHED, 0);
    return;
  }

  QueueItem* head = Head();
  HttpTransaction* next = head ? head->transaction : nullptr;
  if (next) {
    if (AtEnd() && PendingSize() == 0) {
      OnConnectionLost(0);
      return;
    }
    if (MakeCurrent(next) != STATUS_OK) {
      HandOnRequests(Head(), false);
      NetLayer::Stop();
      return;
    }
    const char* host = origin_ ? origin_->Name().CStr() : nullptr;
    // A request that was held or not written yet is written now. One that was pipelined earlier
    // only waits for its answer, so just the delay timer is started.
    if ((next->Flags() & HTTP_TX_QUEUED) || !(next->Flags() & HTTP_TX_WRITTEN)) {
      NetNode::ReportProgress(8, 0, host, nullptr);
      next->SetFlags(HTTP_TX_QUEUED, false);
      if (!sending_) WalkQueue();
    } else if (next->Method() != HTTP_METHOD_CONNECT) {
      NetNode::ReportProgress(8, 0, host, nullptr);
      Post(MSG_HTTP_LOAD_DELAYED, static_cast<MessageParam>(next->Id()),
           static_cast<uint32_t>(NetworkPref(PREF_LOADING_DELAYED, LOADING_DELAYED_DEFAULT_SECONDS)) * 1000);
    }
    return;
  }
  // Slots whose transaction was removed can still be queued here; the link is then neither reused
  // nor closed at this point.
  if (!queue_.IsEmpty()) return;
  bool keep = (!Has(HTTP_LINK_HTTP10) || Has(HTTP_LINK_KEEPALIVE)) && !IsClosed() && !Has(HTTP_LINK_NO_MORE) &&
              NetworkPref(PREF_NO_KEEPALIVE, 0) == 0 && NetworkPref(PREF_OFFLINE, 0) == 0;
  if (keep) {
    UrlModule* module = UrlModule::Current();
    UrlService* service = module ? module->Service() : nullptr;
    UrlModuleState* state = UrlModuleState::Current();
    if ((service && service->ConnectionsOverLimit(origin_, UrlModuleState::MaxConnectionsServer(),
                                                  UrlModuleState::MaxConnectionsTotal())) ||
        (state && state->CountDeferred(NetConnectionEntry::STATE_WAITING) > 0)) {
      // An idle connection is given up when the limits are exceeded or other connections wait for
      // room.
      keep = false;
    }
  }
  if (keep) {
    Touch();
    // Keeps the connection and asks the entry for a request from a busier link.
    if (dispatcher_) dispatcher_->Rebalance(this);
    return;
  }
  NetNode::OnDisconnected(0, 0);
  NetLayer::Stop();
  SetSink(nullptr);
  Post(MSG_NODE_FINISHED, 0);
}

void HttpServerLink::OnConnectionLost(int32_t code) {
  // Ending or handing on requests below can lead back here. The mark makes the inner call return,
  // so one loss is handled once.
  if (Has(HTTP_LINK_LOSS_RUNNING)) return;
  flags_ |= HTTP_LINK_LOSS_RUNNING;
  NetCallGuard guard(this);
  // Pending bytes a read could not use (a trailer or header never ended)
  // wait for nothing more: the loss is handled once they stop shrinking.
  const bool stuck = PendingSize() == lost_pending_;
  lost_pending_ = PendingSize();
  if (PendingSize() > 0 && !stuck) {
    if (current_ && !IsCutShort() && HeaderReceived(current_) &&
        (response_->flags & HTTP_RESPONSE_LENGTH_KNOWN)) {
      FinishResponse();
    }
    if (current_) {
      Post(MSG_NODE_DATA_READY, 0);
      flags_ &= ~HTTP_LINK_LOSS_RUNNING;
      return;
    }
  }
  // LoseCurrent either ends the request itself or returns true, and RepeatCurrent then decides
  // whether it goes out again.
  if (current_ && LoseCurrent(code)) RepeatCurrent();
  sending_ = nullptr;
  HandOnRequests(Head(), true);
  Post(MSG_NODE_FINISHED, 0);
  flags_ &= ~HTTP_LINK_LOSS_RUNNING;
}

// Decides the fate of the current request when its connection is gone. False means the request was
// ended here, as failed or finished; true leaves it current so that it can be repeated.
bool HttpServerLink::LoseCurrent(int32_t code) {
  HttpTransaction* c = current_;
  const int16_t method = c->Method();
  const bool unsafe = IsUnsafe(method) || (c->Options() & HTTP_OPT_NEVER_SHARE);
  const bool direct = !(c->Flags() & HTTP_TX_VIA_PROXY);
  const bool header = HeaderReceived(c);
  const int32_t status = response_ ? response_->status : 0;
  const bool known = response_ && (response_->flags & HTTP_RESPONSE_LENGTH_KNOWN);
  const bool cut = IsCutShort();
  if (!Has(HTTP_LINK_CONNECTED_SEEN)) {
    if (code != 0) {
      EndCurrent(MSG_NODE_FAILED, direct ? code : ProxyCode(code));
      return false;
    }
    if (c->Tunnel()) {
      // A request whose tunnel never opened is finished and not failed, which leaves the proxy's
      // own answer to be shown.
      EndCurrent(MSG_NODE_FINISHED, 0);
      return false;
    }
    // Without any error code the attempt may be repeated, but not without end: from the fifth
    // counted load on, the request fails.
    if (c->RetryCount() > 4) {
      EndCurrent(MSG_NODE_FAILED, HTTP_ERROR_NEVER_CONNECTED);
      return false;
    }
  }
  if (header && direct && cut) {
    // A cut body is never complete: only a redirect, whose body is not
    // shown, finishes; the rest fail or are repeated.
    if (IsRedirect(status)) {
      EndCurrent(MSG_NODE_FINISHED, 0);
      return false;
    }
    if (unsafe) {
      EndCurrent(MSG_NODE_FAILED, HTTP_ERROR_BROKEN);
      return false;
    }
    return true;
  }
  if (header) {
    const bool reached = !cut;
    if (!direct && known && !reached && (c->Options() & HTTP_OPT_PIPELINED)) {
      if (Has(HTTP_LINK_PIPELINE)) {
        // The proxy broke off a pipelined answer. The first finding ends pipelining for the
        // server; if the link was not pipelining anyway, the server gets one request per
        // connection.
        SetEntryFlags(HTTP_SERVER_PIPELINE_ALLOWED, false);
      } else {
        SetEntryFlags(HTTP_SERVER_ONE_PER_CONNECTION, true);
      }
    }
    // A direct answer that broke with an error is repeated if its length was known and not
    // reached, or if its end could not be known. Unsafe methods fail instead, and errors of name
    // lookup or TLS do not come into question.
    if (code != 0 && code != HTTP_ERROR_HOST_NOT_FOUND && !IsTlsFailure(code) && direct &&
        ((known && !reached && (EntryFlags() & HTTP_SERVER_PIPELINE_TRY)) ||
         (!known && (Has(HTTP_LINK_CHUNKED) || code != HTTP_ERROR_BROKEN))) &&
        !IsRedirect(status)) {
      if (unsafe) {
        EndCurrent(MSG_NODE_FAILED, HTTP_ERROR_BROKEN);
        return false;
      }
      return true;
    }
    if (code == HTTP_ERROR_GENERIC || code == HTTP_ERROR_HOST_NOT_FOUND) {
      EndCurrent(MSG_NODE_FAILED, code);
    } else {
      EndCurrent(MSG_NODE_FINISHED, 0);
    }
    return false;
  }
  // The server may have acted on the request although no answer came. Sending a POST again could
  // carry it out twice, so it fails.
  if (Written(c) && unsafe) {
    EndCurrent(MSG_NODE_FAILED, HTTP_ERROR_BROKEN);
    return false;
  }
  // 407 is the proxy asking for credentials. The request finishes so that this answer can be dealt
  // with.
  if (code == 0 && c->Tunnel() && c->Tunnel()->CurrentResponse() && c->Tunnel()->CurrentResponse()->status == 407) {
    EndCurrent(MSG_NODE_FINISHED, 0);
    return false;
  }
  if (code == HTTP_ERROR_HOST_NOT_FOUND || IsTlsFailure(code)) {
    EndCurrent(MSG_NODE_FAILED, code);
    return false;
  }
  return true;
}

// Repeats the current request or gives it up, judging by how often it was written and whether the
// last repeat got any further. A body of 1000 bytes that broke after 400 is noted as 400 delivered
// and 600 missing; breaking at the same point again counts as no progress.
void HttpServerLink::RepeatCurrent() {
  HttpTransaction* c = current_;
  const bool header = HeaderReceived(c);
  const bool direct = !(c->Flags() & HTTP_TX_VIA_PROXY);
  const bool known = response_ && (response_->flags & HTTP_RESPONSE_LENGTH_KNOWN);
  const uint64_t delivered = body_delivered_;
  const uint64_t missing = known && body_length_ > delivered ? body_length_ - delivered : 0;
  const bool continued = (c->Options() & HTTP_OPT_CONTINUED) != 0;
  const bool same_break = c->BreakDelivered() == delivered && c->BreakMissing() == missing;
  auto mark_repeat = [&] {
    c->ResetResponse();
    c->SetOptions(HTTP_OPT_RESEND_ELSEWHERE | HTTP_OPT_CONTINUED, true);
    c->SetBreakCounts(delivered, missing);
    NetNode::ReportProgress(27, 0, nullptr, nullptr);
  };
  if ((!Has(HTTP_LINK_HTTP10) || Has(HTTP_LINK_KEEPALIVE)) && c->WriteCount() < WRITE_LIMIT && header && direct &&
      IsCutShort()) {
    const bool no_progress = continued && (c->BreakDelivered() == 0 || c->BreakDelivered() == delivered ||
                                           c->BreakMissing() == missing);
    if (!no_progress && entry_) {
      entry_->CountFailure();
      QueueItem* item = ItemOf(c);
      QueueItem* next = item ? NextItem(item) : nullptr;
      // With no unwritten request behind it, the break is put down to pipelining and the entry
      // stops allowing it. More than two writes limit the server to one request per connection.
      if (!next || !next->transaction || Written(next->transaction)) {
        entry_->SetFlags(HTTP_SERVER_PIPELINE_ALLOWED, false);
      }
      if (c->WriteCount() > 2) entry_->SetFlags(HTTP_SERVER_ONE_PER_CONNECTION, true);
    }
    if (!(c->Options() & HTTP_OPT_NEVER_RESEND)) {
      mark_repeat();
      // It stays queued and goes on with the rest.
      Detach(c);
      return;
    }
  }
  // No further repeat when a proxy had already begun the answer, when the write limit was reached
  // without a header, or when a repeated answer broke at the very same place.
  if ((!direct && header) || (c->WriteCount() >= WRITE_LIMIT && !header) || (continued && header && same_break)) {
    if (c->Method() == HTTP_METHOD_CONNECT && !header) {
      EndCurrent(MSG_NODE_FAILED, 32897);
    } else if (!header || (IsCutShort() && !IsRedirect(response_ ? response_->status : 0))) {
      // No answer, or a cut one, is no loaded page.
      EndCurrent(MSG_NODE_FAILED, HTTP_ERROR_BROKEN);
    } else {
      EndCurrent(MSG_NODE_FINISHED, 0);
    }
    return;
  }
  if ((c->Options() & HTTP_OPT_NEVER_RESEND) || (continued && header)) {
    const int32_t code = c->WriteCount() > 1 ? HTTP_ERROR_NEVER_RESEND : HTTP_ERROR_BROKEN;
    if (c->WriteCount() > 1) SetEntryFlags(HTTP_SERVER_PIPELINE_TRY, false);
    EndCurrent(MSG_NODE_FAILED, code);
    return;
  }
  mark_repeat();
  // Only the tie to the link is cut. The queue item remains, and OnConnectionLost hands it on
  // together with the others.
  Detach(c);
}

void HttpServerLink::Redispatch(HttpTransaction* transaction, bool report) {
  NetCallGuard guard(this);
  NetCallGuard hold(transaction);
  // A request that finds no link is failed here, since nobody else would tell its owner.
  if (!dispatcher_ || dispatcher_->Dispatch(transaction, report) == 0) {
    transaction->OnDisconnected(0, 0);
    transaction->HandleMessage(MSG_NODE_FAILED, static_cast<MessageParam>(Id()), HTTP_ERROR_NO_MEMORY);
  }
}

// Moves the requests from the given item to the end of the queue to other links, and closes this
// one to new requests even when there is nothing to move. Order is kept, and the last request
// alone is dispatched with reporting on.
void HttpServerLink::HandOnRequests(QueueItem* from, bool mark_resend) {
  flags_ |= HTTP_LINK_NO_MORE;
  if (!from) return;
  // The items leave first, so a dispatch that comes back here finds none.
  ListHead moving;
  for (QueueItem* item = from; item;) {
    QueueItem* next = NextItem(item);
    item->AppendTo(&moving);
    item = next;
  }
  while (auto* item = static_cast<QueueItem*>(moving.First())) {
    HttpTransaction* t = item->transaction;
    const bool last = item->Next() == nullptr;
    delete item;
    if (!t) continue;
    Detach(t);
    const int16_t method = t->Method();
    // These methods may already have had their effect on the server, so once written and
    // unanswered they fail instead of being sent a second time. A GET in the same position is
    // dispatched again.
    if (Written(t) && !HeaderReceived(t) &&
        (method == HTTP_METHOD_POST || method == HTTP_METHOD_PUT || method == HTTP_METHOD_OPTIONS ||
         method == HTTP_METHOD_DELETE)) {
      NetCallGuard hold(t);
      t->HandleMessage(MSG_NODE_FAILED, static_cast<MessageParam>(Id()), HTTP_ERROR_BROKEN);
      continue;
    }
    if (mark_resend && Written(t)) t->SetOptions(HTTP_OPT_RESEND_ELSEWHERE, true);
    t->ResetResponse();
    Redispatch(t, last);
  }
}

void HttpServerLink::RemoveRequest(HttpTransaction* transaction) {
  QueueItem* item = ItemOf(transaction);
  if (!item) return;
  NetCallGuard guard(this);
  if (Written(transaction)) {
    // The answer to a written request will still arrive and would be taken for the next request's.
    // The link therefore takes no more, and the requests behind move away.
    flags_ |= HTTP_LINK_NO_MORE;
    if (NextItem(item)) HandOnRequests(NextItem(item), false);
  }
  if (transaction == current_) {
    // Without the current request the rest of its answer has no reader, so the whole connection
    // ends and the remaining requests go to other links.
    delete item;
    Detach(transaction);
    Post(MSG_NODE_FINISHED, 0);
    NetNode::OnDisconnected(0, 0);
    HandOnRequests(Head(), false);
    NetLayer::Stop();
    SetSink(nullptr);
    return;
  }
  Detach(transaction);
  if (Has(HTTP_LINK_NO_MORE)) {
    // The slot stays as an empty place in the queue of a closing link; AddRequest and
    // CanTakeRequest refuse to go past it.
    item->transaction = nullptr;
  } else {
    delete item;
  }
}

// Gives up one request for an idle link. The first unwritten one is preferred, unless it stands
// alone on a link that has not started. Failing that, the last request is taken if it is not being
// written, may share a link and has a method that can be repeated.
HttpTransaction* HttpServerLink::TakeBackRequest(HttpServerLink* /*idle*/) {
  QueueItem* chosen = nullptr;
  for (QueueItem* item = Head(); item; item = NextItem(item)) {
    HttpTransaction* t = item->transaction;
    if (!t || Written(t)) continue;
    if (item->Previous() || item->Next() || Has(HTTP_LINK_STARTED)) {
      chosen = item;
      break;
    }
  }
  if (!chosen) {
    auto* last = static_cast<QueueItem*>(queue_.Last());
    HttpTransaction* t = last ? last->transaction : nullptr;
    if (t && !(t->Flags() & HTTP_TX_WRITING) && !(t->Options() & HTTP_OPT_NEVER_SHARE) && !IsUnsafe(t->Method())) {
      chosen = last;
    }
  }
  if (!chosen) return nullptr;
  HttpTransaction* t = chosen->transaction;
  QueueItem* successor = NextItem(chosen);
  if ((t->Flags() & HTTP_TX_QUEUED) && successor && successor->transaction) {
    // The hold was meant for this place in the queue, so it passes to the request that moves up.
    successor->transaction->SetFlags(HTTP_TX_QUEUED, true);
  }
  const bool was_current = t == current_;
  delete chosen;
  // The request no longer counts against the server's Keep-Alive limit on this link.
  --requests_;
  Detach(t);
  t->ResetResponse();
  t->SetFlags(HTTP_TX_QUEUED, false);
  if (was_current && Head() && Head()->transaction && MakeCurrent(Head()->transaction) != STATUS_OK) {
    HandOnRequests(Head(), false);
  }
  return t;
}

// Uses a header that the end of the connection cut off, such as a status line and one field
// without the blank line. Adding empty input with at_end set closes the header, so status and
// fields are kept for the request instead of being lost.
void HttpServerLink::ParsePartialHeader() {
  if (!current_ || header_.IsEmpty() || HeaderReceived(current_)) return;
  const std::string_view text = header_.Text();
  if (!CheckHttpStart(text.data(), text.size())) return;
  size_t consumed = 0;
  // The connection ended: what was collected is the whole header.
  if (header_.Add("", 0, true, &consumed) != HttpHeaderCollector::Result::kComplete) return;
  parsing_ = true;
  bool go_on = false;
  const Status parsed = RecoveryFrame::Run([&] { go_on = ParseStatusAndHeaders(); });
  parsing_ = false;
  header_.Clear();
  if (parsed.IsOk() && go_on && current_) {
    current_->SetFlags(HTTP_TX_HEADER_RECEIVED, true);
    NetNode::ReportProgress(22, 0, nullptr, nullptr);
  }
}

void HttpServerLink::OnDisconnected(int /*first*/, int /*second*/) {
  NetCallGuard guard(this);
  flags_ |= HTTP_LINK_NO_MORE;
  // The partial header is read before the request is removed, because afterwards there is no
  // current response to put it in.
  ParsePartialHeader();
  if (current_) RemoveRequest(current_);
}

void HttpServerLink::Stop() {
  NetCallGuard guard(this);
  OnDisconnected(0, 0);
  // Removing the current request can drop the sink, so it is looked up only after OnDisconnected.
  if (Sink()) {
    Sink()->Close(0);
    Sink()->Stop();
  }
  SetConnectedFlag(false);
}

int HttpServerLink::IsBusyAbove() {
  QueueItem* head = Head();
  return head && head->transaction && Written(head->transaction) ? 1 : 0;
}

int HttpServerLink::IsIdle(int first, int second) {
  // Empty slots do not count. A link with a request still attached is not idle, which holds off
  // DestroyWhenIdle.
  for (QueueItem* item = Head(); item; item = NextItem(item)) {
    if (item->transaction) return 0;
  }
  return NetLayer::IsIdle(first, second);
}

void HttpServerLink::ReportProgress(int kind, int value, const char* text, void* answer) {
  NetCallGuard guard(this);
  if (kind == 32) {
    // Progress 32 asks the link to wind down: written requests stay for their answers and
    // unwritten ones go elsewhere. An unwritten current request means nothing behind it was
    // written either, so the whole queue moves in one step.
    flags_ |= HTTP_LINK_NO_MORE;
    for (QueueItem* item = Head(); item;) {
      QueueItem* next = NextItem(item);
      HttpTransaction* t = item->transaction;
      if (t && !Written(t)) {
        if (t == current_) {
          HandOnRequests(item, false);
          break;
        }
        delete item;
        Detach(t);
        Redispatch(t, false);
      }
      item = next;
    }
    // The other links of the entry are told too. They receive the value 1 from StopLinks, so the
    // notice is not passed round again.
    if (value != 1 && entry_) entry_->StopLinks(this);
    return;
  }
  if (kind == 27) {
    HttpTransaction* c = current_;
    // The layer below asks whether to connect again and reads the reply through answer. It is
    // refused when a connection stood and the method is unsafe or the header is already in; the
    // request is then removed.
    if (!c || (IsConnectedFlag() && (IsUnsafe(c->Method()) || HeaderReceived(c))) || !answer) {
      OnDisconnected(0, 0);
      return;
    }
    // Written again once the new connection's handshake is through: a
    // request still marked started would stop every later queue walk.
    c->ResetResponse();
    *static_cast<int*>(answer) = 1;
    return;
  }
  if (kind == 19) {
    // The connection's count of body bytes sent: the request whose body
    // it is hears it.
    if (HttpTransaction* body = sending_ ? sending_ : current_)
      body->ReportProgress(kind, value, text, answer);
    return;
  }
  if (kind == 35) {
    // Shared by requests, the link has no parent: the window to ask in is
    // that of the request it serves, or of the first one waiting.
    HttpTransaction* asking = current_;
    for (QueueItem* item = Head(); !asking && item; item = NextItem(item)) asking = item->transaction;
    if (asking) asking->ReportProgress(kind, value, text, answer);
    return;
  }
  // Allows one more read from the connection within the same pass.
  if (kind == 25) flags_ &= ~HTTP_LINK_READ_ONCE;
  NetNode::ReportProgress(kind, value, text, answer);
}

// True when two periods in a row each brought fewer than SLOW_PERIOD_BYTES. With a period of 60
// seconds a silent server is given up after about 120 seconds, and one good period in between
// starts the count anew.
bool HttpServerLink::AnswerTooSlow() {
  const int32_t now = NowSeconds();
  // The periods start once the request is all written: a long upload is
  // no silence of the server.
  if (!current_ || !(current_->Flags() & HTTP_TX_WRITTEN) || current_ == sending_) {
    timed_request_ = 0;
    return false;
  }
  // A new current request starts its own period, so it is not blamed for the slowness of the
  // answer before it.
  if (timed_request_ != current_->Id()) {
    timed_request_ = current_->Id();
    period_start_ = now;
    period_received_ = received_;
    slow_period_ = false;
    return false;
  }
  // A reader that left a buffer's worth untaken stopped the reading: the
  // wait is its own, not the server's, and the period starts again.
  if (PendingSize() >= UrlModuleState::NetworkBufferBytes()) {
    period_start_ = now;
    period_received_ = received_;
    slow_period_ = false;
    return false;
  }
  if (now - period_start_ < NetworkPref(PREF_LOADING_DELAYED, LOADING_DELAYED_DEFAULT_SECONDS)) return false;
  const bool slow = received_ - period_received_ < SLOW_PERIOD_BYTES;
  const bool give_up = slow && slow_period_;
  period_start_ = now;
  period_received_ = received_;
  slow_period_ = slow;
  return give_up;
}

void HttpServerLink::IdleCheck() {
  // A server that holds the answer back, or trickles it, holds the load
  // without limit: it is given up, not repeated.
  if (AnswerTooSlow()) {
    // The request is ended before OnConnectionLost runs, which would otherwise consider repeating
    // it.
    EndCurrent(MSG_NODE_FAILED, HTTP_ERROR_TIMEOUT);
    HandOnRequests(Head(), true);
    OnConnectionLost(0);
    NetLayer::Stop();
    return;
  }
  const int32_t idle = NowSeconds() - last_activity_;
  if (!current_) {
    if (idle > IDLE_CLOSE_SECONDS) {
      // An unused connection is closed after the idle limit. This path returns without posting the
      // next check, and the link stops listening.
      NetLayer::Stop();
      Post(MSG_NODE_FINISHED, 0);
      RouterUnsubscribeListener(Target(), this);
      return;
    }
  } else if (idle > STALL_SECONDS && !(current_->Options() & HTTP_OPT_NEVER_SHARE)) {
    QueueItem* item = ItemOf(current_);
    QueueItem* next = item ? NextItem(item) : nullptr;
    // Silence is blamed on pipelining when the current request or the next was written behind
    // another one, or when the current one carries the pipelined mark and nothing follows it.
    const bool stall = (current_->Options() & HTTP_OPT_BEHIND_OTHER) ||
                       (next && next->transaction && (next->transaction->Options() & HTTP_OPT_BEHIND_OTHER)) ||
                       ((current_->Options() & HTTP_OPT_PIPELINED) && (!next || !next->transaction));
    if (stall) {
      if (entry_) {
        entry_->CountFailure();
        entry_->SetFlags(HTTP_SERVER_PIPELINE_ALLOWED, false);
      }
      NetNode::ReportProgress(27, 0, nullptr, nullptr);
      QueueItem* behind = item ? NextItem(item) : nullptr;
      if (behind) HandOnRequests(behind, true);
      // The requests behind have already moved away, so the loss concerns the current request,
      // which may be repeated on a new connection.
      OnConnectionLost(HTTP_ERROR_BROKEN);
      return;
    }
  }
  Post(MSG_NODE_IDLE_CHECK, 0, IDLE_CHECK_MS);
}

void HttpServerLink::HandleMessage(MessageId id, MessageParam first, MessageParam second) {
  NetCallGuard guard(this);
  const bool own = first == static_cast<MessageParam>(Id());
  // Timer messages carry the id of their request, so one that was set for an earlier request is
  // ignored.
  const bool for_current = current_ && second == static_cast<MessageParam>(current_->Id());
  switch (id) {
    case MSG_NODE_FAILED:
    case MSG_NODE_FINISHED:
      // These are the messages the link posts about itself. Only those from the connection below,
      // which carry another id, mean that the connection has ended.
      if (own) return;
      flags_ |= HTTP_LINK_NO_MORE;
      ParsePartialHeader();
      OnConnectionLost(id == MSG_NODE_FAILED ? static_cast<int32_t>(second) : 0);
      return;
    case MSG_NODE_NEXT_RESPONSE:
          // The pending bytes may have been used up between posting and delivery; then there is
          // nothing to do.
          if (PendingSize() > 0) OnDataReady(0);
      return;
    case MSG_NODE_IDLE_CHECK:
      IdleCheck();
      return;
    case MSG_HTTP_CONTINUE_TIMER:
      if (!for_current) return;
      flags_ &= ~HTTP_LINK_UNREQUESTED_100;
      if (entry_) entry_->SetWants100Continue(true);
      EndCurrent(MSG_NODE_FAILED, HTTP_ERROR_NO_FINAL_ANSWER);
      return;
    case MSG_HTTP_EXPECT_WAIT:
      if (!sending_ || second != static_cast<MessageParam>(sending_->Id())) return;
      // The server did not answer the expectation in time. The entry remembers this for later
      // requests, and the body is sent without waiting longer.
      SetEntryFlags(HTTP_SERVER_EXPECT_OK, false);
      sending_->SetOptions(HTTP_OPT_BODY_MAY_FOLLOW, true);
      OnSendReady();
      return;
    case MSG_HTTP_LOAD_DELAYED:
      if (for_current) NetNode::ReportProgress(31, 0, nullptr, nullptr);
      return;
    case MSG_HTTP_CLOSE_CHECK:
      RouterUnsubscribe(Target(), this, MSG_HTTP_CLOSE_CHECK, static_cast<MessageParam>(Id()));
      // If body bytes were delivered within the grace time, the length of 0 was wrong and reading
      // goes on. Otherwise the empty answer is ended now, without waiting for the server to close.
      if (!current_ || body_delivered_ == 0) OnConnectionLost(0);
      return;
    default:
      return;
  }
}
