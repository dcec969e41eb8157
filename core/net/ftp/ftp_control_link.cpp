/*
 * Drives the control connection of an FTP session as a state machine: state_ holds the command
 * last sent, HandleReply judges each reply against it, and the outcome is usually another Send. An
 * attached request is led through login, the search for its path (as a whole, or segment by
 * segment), the choice of type and mode, a passive data connection and the transfer command. The
 * data side reports by messages that may come before or after the server's closing reply, so flags
 * shared by both sides decide when the request is finished. A freed link takes the next waiting
 * request, stays idle or quits.
 */
#include "core/net/ftp/ftp_control_link.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "core/base/messages/message_ids.h"
#include "core/base/messages/message_router.h"
#include "core/base/module/core.h"
#include "core/base/records/byte_array.h"
#include "core/base/strings/uni_string.h"
#include "core/base/time/core_clock.h"
#include "core/net/ftp/ftp_data_link.h"
#include "core/net/ftp/ftp_failure.h"
#include "core/net/ftp/ftp_request_node.h"
#include "core/net/net_connection.h"
#include "core/port/port_socket_address.h"
#include "core/prefs/pref_group.h"
#include "core/prefs/pref_module.h"
#include "core/url/model/url_host.h"
#include "core/url/resource/content_codes.h"
#include "core/url/service/net_errors.h"
#include "core/url/service/url_module.h"
#include "core/url/service/url_module_state.h"
#include "core/url/service/url_service.h"

namespace {

// OpenData subscribes to these under the data link's id and passes their number as a literal 4,
// which has to follow a change here.
constexpr MessageId DATA_MESSAGES[] = {MSG_NODE_DATA_READY, MSG_NODE_CONNECTED, MSG_NODE_FINISHED, MSG_NODE_FAILED};

Own<NetNode> MakeNetConnection(MessageRouter* target, UrlHost* host, uint16_t port) {
  // Told of its connect, so that EPSV's time-out can be called off.
  return NetConnection::Create(target, host, port, NetConnection::OPTION_REPORT);
}

// Read by OpenData for each new data connection, so a replacement affects later connections and
// leaves open ones alone.
FtpDataConnectionMaker g_data_maker = MakeNetConnection;

// Without a clock the time stays 0, so IdleCheck sees no time pass and closes nothing.
int32_t NowSeconds() noexcept {
  CoreClock* clock = CurrentCoreClock();
  return clock ? static_cast<int32_t>(clock->TickMs() / 1000) : 0;
}

bool OneOf(int code, std::initializer_list<int> codes) noexcept {
  for (int c : codes) {
    if (c == code) return true;
  }
  return false;
}

bool Contains(std::string_view text, std::string_view word) noexcept { return text.find(word) != std::string_view::npos; }

// Replies that say the transfer or the session broke, never that the path
// was wrong: they are reported, not walked around.
bool IsTransferFailure(int code) noexcept { return OneOf(code, {421, 425, 426, 451}); }

std::string_view WithoutSlash(std::string_view segment) noexcept {
  if (!segment.empty() && segment.back() == '/') segment.remove_suffix(1);
  return segment;
}

bool NetworkPrefOn(const char* section, const char* key) noexcept {
  const PrefGroup* network = CurrentPrefGroup(PREF_GROUP_NETWORK);
  if (!network) return false;
  const int32_t index = network->FindInt(section, key);
  return index >= 0 && network->GetInt(index) != 0;
}

}  // namespace

void SetFtpDataConnectionMaker(FtpDataConnectionMaker maker) noexcept {
  g_data_maker = maker ? maker : MakeNetConnection;
}

// Takes over the connection from the start: when no link can be made for it, it is destroyed here
// and the caller must not use it again.
Status FtpControlLink::Create(MessageRouter* target, NetNode* connection, Own<FtpControlLink>* out) {
  Own<FtpControlLink> link = MakeOwn<FtpControlLink>(target, connection);
  if (!link) {
    NetNode::DestroyWhenIdle(connection);
    return RecordErrorCondition(STATUS_NO_MEMORY);
  }
  if (target) {
    // The idle check is a delayed message the link posts under its own id and answers by posting
    // the next. A link without a router gets no such check.
    RETURN_IF_ERROR(target->Subscribe(link.get(), MSG_NODE_IDLE_CHECK, static_cast<MessageParam>(link->Id())));
    link->Post(MSG_NODE_IDLE_CHECK, 0, IDLE_CHECK_MS);
  }
  *out = std::move(link);
  return STATUS_OK;
}

FtpEntryLink* FtpControlLink::Make(FtpServerEntry* entry, Own<NetConnection> connection) {
  Own<FtpControlLink> link;
  if (!Create(entry->Router(), connection.release(), &link).IsOk()) return nullptr;
  link->SetServerEntry(entry);
  // Deleted through the node's deferred deletion, by the entry's item.
  return link.release();
}

FtpControlLink::FtpControlLink(MessageRouter* target, NetNode* connection) noexcept
    : NetLayer(nullptr, target, connection) {
  last_activity_ = NowSeconds();
}

FtpControlLink::~FtpControlLink() {
  // The request outlives the link, so its pointer back is cleared before anything else is torn
  // down.
  if (request_) request_->SetLink(nullptr);
  RouterUnsubscribeListener(Target(), this);
  DropDataLink(DATA_CLOSED);
}

void FtpControlLink::SetServerEntry(FtpServerEntry* entry) noexcept { server_ = entry; }

// What is learnt about a server is kept on its entry, so another link of the same entry skips the
// probes already made. The link's own copy serves only while it has no entry.
uint32_t FtpControlLink::Words() const noexcept { return server_ ? server_->Words() : words_; }

void FtpControlLink::SetWords(uint32_t words, bool on) noexcept {
  words_ = on ? words_ | words : words_ & ~words;
  if (server_) server_->SetWords(words, on);
}

bool FtpControlLink::DirectoryRequest() const noexcept {
  return request_ && request_->TransferType() == FTP_TRANSFER_DIRECTORY;
}

bool FtpControlLink::IsIdleForRequest() {
  // A data connection that was opened must also have had its closing reply. Otherwise that reply
  // would still be due and would be taken for the answer to the next request's command.
  return !request_ && reusable_ && !quitting_ && logged_in_ && AtEnd() == 0 && (!data_opened_ || transfer_done_);
}

int FtpControlLink::IsIdle(int first, int second) { return !request_ && NetLayer::IsIdle(first, second) ? 1 : 0; }

void FtpControlLink::Touch() noexcept { last_activity_ = NowSeconds(); }

Status FtpControlLink::AttachListener(MessageListener* listener, NetNode* requester) {
  if (listener && Target()) {
    RETURN_IF_ERROR(Target()->Subscribe(listener, MSG_NODE_FINISHED, static_cast<MessageParam>(Id())));
    RETURN_IF_ERROR(Target()->Subscribe(listener, MSG_NODE_FAILED, static_cast<MessageParam>(Id())));
  }
  return NetLayer::AttachListener(listener, requester);
}

// Sending.

void FtpControlLink::Send(int state) {
  // With no request there is nothing to ask the server, so any command but QUIT only returns the
  // link to idle. Callers rely on this when the request has gone in the meantime.
  if (!request_ && state != FTP_QUIT) {
    state_ = FTP_IDLE;
    return;
  }
  // Set before the line is composed and sent, since the reply is judged by this state.
  state_ = static_cast<FtpState>(state);
  FtpCommandInputs inputs;
  const std::string_view segment = walk_.Segment();
  if (request_) {
    inputs.user = request_->User().CStr();
    // The request keeps no password as an empty one: the anonymous
    // password stands for it.
    inputs.password = request_->Password().IsEmpty() ? nullptr : request_->Password().CStr();
    inputs.path = request_->Path().CStr();
    inputs.requested_type = request_->TransferType();
    inputs.resume_offset = static_cast<int64_t>(request_->ResumeOffset());
  }
  inputs.segment = segment;
  inputs.walk_rest = walk_.Rest();
  inputs.home = home_known_ ? home_.CStr() : nullptr;
  inputs.block_mode = block_mode_;
  inputs.bare_cwd_refused = Has(FTP_SERVER_BARE_CWD_REFUSED);

  ByteString line;
  Status status = ComposeFtpStateCommand(state, inputs, &line);
  if (status.IsOk()) {
    // new_dir_ is where the command would lead; HandleReply moves it to current_dir_ only when it
    // takes the reply as a success. From "pub", the segment "linux/" gives "pub/linux", and CDUP
    // from there gives "pub". An empty name stands for the home folder, so later code tests for
    // emptiness to see whether a CWD home is needed.
    switch (state) {
      case FTP_CWD_SEGMENT: {
        const std::string_view name = WithoutSlash(segment);
        status = new_dir_.Set(current_dir_);
        if (status.IsOk() && !current_dir_.IsEmpty()) status = new_dir_.AppendChar('/');
        if (status.IsOk()) status = new_dir_.Append(name.data(), static_cast<int>(name.size()));
        break;
      }
      case FTP_CWD_ROOT: status = new_dir_.Set("/"); break;
      case FTP_CDUP: {
        const std::string_view current = View(current_dir_);
        const size_t slash = current.rfind('/');
        status = new_dir_.Set(current.data(), slash == std::string_view::npos ? 0 : static_cast<int>(slash));
        break;
      }
      case FTP_CWD_PATH: status = new_dir_.Set(inputs.path); break;
      case FTP_CWD_HOME: status = new_dir_.Set(""); break;
      case FTP_TYPE:
        transfer_type_ = request_ && request_->TransferType() != 0 ? request_->TransferType() : FTP_TRANSFER_IMAGE;
        break;
      case FTP_TYPE_IMAGE: transfer_type_ = FTP_TRANSFER_IMAGE; break;
      default: break;
    }
  }
  if (status == STATUS_OUT_OF_RANGE) {
    // A line end the URL could not escape: the command is never sent.
    Fail(FTPERR_GENERIC);
    return;
  }
  const uint32_t length = static_cast<uint32_t>(line.Length());
  Own<uint8_t[]> wire = status.IsOk() ? MakeOwnArray<uint8_t>(length) : nullptr;
  // Covers a line that could not be composed as well as a buffer that could not be had. Either way
  // the dialogue cannot go on, so the whole connection is given up, not just the request.
  if (!wire) {
    (void)RecordErrorCondition(STATUS_NO_MEMORY);
    NetLayer::Stop();
    reusable_ = false;
    Post11(NETERR_NO_MEMORY);
    if (line.Data()) WipeBytes(line.Data(), static_cast<size_t>(line.Capacity()));
    return;
  }
  std::memcpy(wire.get(), line.CStr(), length);
  // The line may hold the password.
  WipeBytes(line.Data(), static_cast<size_t>(line.Capacity()));
  NetLayer::SendBytes(std::move(wire), length);
  Touch();
  // The answer to QUIT is not waited for: the connection is stopped and its end is posted at once,
  // and quitting_ keeps the reading loops from handling more replies.
  if (state == FTP_QUIT) {
    quitting_ = true;
    NetLayer::Stop();
    Post(MSG_NODE_FINISHED, 0);
  }
}

void FtpControlLink::PostToRequest(MessageId id, MessageParam second) {
  // The request's listeners know it by its own id, so the message goes out under that id on the
  // request's router. Without a request it goes out under the link's id.
  if (request_ && request_->Target()) {
    (void)request_->Target()->Post(id, static_cast<MessageParam>(request_->Id()), second);
  } else {
    Post(id, second);
  }
}

void FtpControlLink::Post11(int error) {
  PostToRequest(MSG_NODE_FAILED, static_cast<MessageParam>(error));
  // Tells the link's own listeners too. Without a request this is skipped, since PostToRequest has
  // already posted as the link.
  if (request_) Post(MSG_NODE_FAILED, static_cast<MessageParam>(error));
  DetachRequest();
}

// Fails the request at once; the link stays for the next.
void FtpControlLink::Fail(int error) {
  PostToRequest(MSG_NODE_FAILED, static_cast<MessageParam>(error));
  DetachRequest();
  // Idle has to be set before NextRequest, which may send a command for the next request and so
  // set a new state.
  state_ = FTP_IDLE;
  if (MayTakeNext() && AtEnd() == 0) NextRequest();
}

void FtpControlLink::DetachRequest() {
  if (!request_) return;
  FtpRequestNode* request = request_;
  // Cleared before the calls below, so that whatever they lead to finds the link without a
  // request. A second DetachRequest then does nothing.
  request_ = nullptr;
  request->SetLink(nullptr);
  if (request->IsWaiting()) request->WaitingLink()->Unlink();
  SetParent(nullptr);
}

// Requests.

int FtpControlLink::AssignRequest(FtpRequestNode* request, bool start) {
  if (request_) return 0;
  // These flags belong to one request; a value left from the last one would make the link skip its
  // data report or fetch by the wrong command.
  data_opened_ = false;
  transfer_done_ = false;
  data_reported_ = false;
  walk_fallback_ = false;
  walked_ = false;
  retr_segment_goal_ = false;
  request_ = request;
  request->SetLink(this);
  SetParent(request);
  if (!walk_.Reset(View(request->Path())).IsOk()) {
    (void)RecordErrorCondition(STATUS_NO_MEMORY);
    DetachRequest();
    return 0;
  }
  // Without start the request is only attached: the server's greeting, still to come, begins the
  // login that leads on to the path.
  if (!start) return 1;
  if (Has(FTP_SERVER_SEGMENT_WALKING) || Has(FTP_SERVER_NO_SIZE)) {
    StartFromCurrentDirectory();
    return 1;
  }
  const bool path_empty = request->Path().IsEmpty();
  const std::string_view path = View(request->Path());
  // SIZE depends on the transfer type in force, so the image type is set before any size is asked.
  // The reply leads to AfterLogin, which makes the same choice of path step as the branches below.
  if (transfer_type_ != FTP_TRANSFER_IMAGE) {
    Send(FTP_TYPE_IMAGE);
  } else if (!current_dir_.IsEmpty()) {
    // The whole-path commands are relative to the home folder, so a link left elsewhere by its
    // last request goes back first.
    Send(FTP_CWD_HOME);
  } else if (path_empty) {
    walk_.SetState(FtpPathWalk::AT_FOLDER);
    PrepareData();
  } else if (path.back() == '/') {
    walk_.SetState(FtpPathWalk::AT_FOLDER);
    Send(FTP_CWD_PATH);
  } else {
    walk_.SetState(FtpPathWalk::AT_LAST);
    // A path without a trailing "/" may name a file or a folder. SIZE decides: a size means a
    // file, and 550 or 553 makes HandleReply try CWD on the same path.
    Send(FTP_SIZE_PATH);
  }
  return 1;
}

// A walking server: from the folder the link is in when the path lies
// below it, else from the root.
void FtpControlLink::StartFromCurrentDirectory() {
  std::string_view current = View(current_dir_);
  // The request path has no leading "/", so the folder's is dropped before the two are compared.
  if (!current.empty() && current.front() == '/') current.remove_prefix(1);
  const std::string_view path = walk_.Path();
  if (current.empty()) {
    StepWalk();
    return;
  }
  // The match must end where a segment ends: a link in "pub/li" is not above "pub/linux", because
  // the character after the six matching ones is "n" and not "/".
  if (path.empty() || path.substr(0, current.size()) != current ||
      (path.size() > current.size() && path[current.size()] != '/')) {
    Send(FTP_CWD_ROOT);
    return;
  }
  if (path.size() == current.size()) {
    walk_.SetState(FtpPathWalk::AT_FOLDER);
    SendData(DataStep());
    return;
  }
  // Skip the segments already walked.
  while (walk_.Path().size() - walk_.Rest().size() < current.size() + 1) {
    if (walk_.Step() == FtpPathWalk::PAST_END) break;
  }
  StepWalk();
}

void FtpControlLink::NextRequest() {
  if (request_ || quitting_) return;
  FtpRequestNode* next = server_ ? server_->NextRequestFor(this) : nullptr;
  if (next) {
    (void)AssignRequest(next, true);
    return;
  }
  state_ = FTP_IDLE;
  const UrlModule* module = UrlModule::Current();
  const UrlService* service = module ? module->Service() : nullptr;
  // An idle connection is normally kept for reuse. It is closed when the connection limits are
  // exceeded, when keeping connections is switched off, or in offline mode.
  const bool over_limit =
      service && service->ConnectionsOverLimit(server_ ? server_->Host() : nullptr,
                                               UrlModuleState::MaxConnectionsServer(),
                                               UrlModuleState::MaxConnectionsTotal());
  if (over_limit || NetworkPrefOn("Performance", "No Connection Keepalive") ||
      NetworkPrefOn("User Prefs", "Offline Mode")) {
    Send(FTP_QUIT);
  }
}

// The path step after login, and again after each preliminary command.
void FtpControlLink::AfterLogin() {
  logged_in_ = true;
  // Each preliminary command's reply comes back here, and the first step still open is taken: the
  // REST probe, the image type, the return home, then the path itself. Every step records that it
  // was done, which is what keeps this from going round in circles.
  if (!Has(FTP_SERVER_REST_PROBED)) {
    Send(FTP_REST_PROBE);
  } else if (transfer_type_ != FTP_TRANSFER_IMAGE) {
    Send(FTP_TYPE_IMAGE);
  } else if (Walking() || Has(FTP_SERVER_NO_SIZE)) {
    // The walk starts again from the first segment, as an earlier attempt may have moved it.
    if (!request_ || !walk_.Reset(View(request_->Path())).IsOk()) {
      if (request_) Fail(NETERR_NO_MEMORY);
      else Send(FTP_IDLE);
      return;
    }
    StepWalk();
  } else if (!current_dir_.IsEmpty()) {
    Send(FTP_CWD_HOME);
  } else if (!request_ || request_->Path().IsEmpty()) {
    walk_.SetState(FtpPathWalk::AT_FOLDER);
    PrepareData();
  } else if (View(request_->Path()).back() != '/') {
    walk_.SetState(FtpPathWalk::AT_LAST);
    Send(FTP_SIZE_PATH);
  } else {
    walk_.SetState(FtpPathWalk::AT_FOLDER);
    Send(FTP_CWD_PATH);
  }
}

void FtpControlLink::StepWalk() {
  walked_ = true;
  const FtpPathWalk::State state = walk_.Step();
  const int type = request_ ? request_->TransferType() : FTP_TRANSFER_NOT_GIVEN;
  const bool explicit_type = type == FTP_TRANSFER_ASCII || type == FTP_TRANSFER_IMAGE;
  // A segment that may be a folder is probed with SIZE, or entered directly when the server lacks
  // SIZE. A last segment whose request names ASCII or image type is taken for a file and goes
  // straight to the transfer.
  if (state == FtpPathWalk::AT_FOLDER || (state == FtpPathWalk::AT_LAST && !explicit_type)) {
    Send(Has(FTP_SERVER_NO_SIZE) ? FTP_CWD_SEGMENT : FTP_SIZE_SEGMENT);
    return;
  }
  PrepareData();
}

// Used when the path failed as a whole: goes home and walks it segment by segment. Its callers are
// all in HandleReply, so a failure is left in pending_error_, which is reported at the end there.
void FtpControlLink::StartFallback() {
  if (!request_ || !walk_.Reset(View(request_->Path())).IsOk()) {
    pending_error_ = NETERR_NO_MEMORY;
    return;
  }
  DropDataLink(DATA_CLOSED);
  walk_fallback_ = true;
  Send(FTP_CWD_HOME);
}

int FtpControlLink::DataStep() const noexcept { return Has(FTP_SERVER_EPSV_UNUSABLE) ? FTP_PASV : FTP_EPSV; }

int FtpControlLink::TransferCommand() const noexcept {
  if (retr_segment_goal_) return FTP_RETR_SEGMENT;
  if (DirectoryRequest() || walk_.Current() != FtpPathWalk::AT_LAST) return FTP_LIST;
  // A resumed file needs REST directly before its RETR, so REST is sent here and its reply sends
  // RetrCommand.
  if (request_ && request_->Resumes()) return FTP_REST;
  return RetrCommand();
}

int FtpControlLink::RetrCommand() const noexcept {
  // A walked path is fetched from the folder the walk reached.
  return walked_ || Walking() ? FTP_RETR_SEGMENT : FTP_RETR_PATH;
}

// The data step: an open data link is used again.
void FtpControlLink::SendData(int goal) {
  // In block mode the end of a file does not end the connection, so the next transfer can use it
  // without another EPSV or PASV.
  if (data_link_ && data_state_ == DATA_CONNECTED && !data_link_->Ended()) {
    Send(TransferCommand());
    return;
  }
  // A RETR cannot come first without a data connection: OpenData sends it once there is one.
  if (goal == FTP_RETR_SEGMENT) goal = DataStep();
  Send(goal);
}

void FtpControlLink::Prepare(int goal) {
  if (!request_) {
    Send(FTP_QUIT);
    return;
  }
  const int requested = request_->TransferType() == 0 ? FTP_TRANSFER_IMAGE : request_->TransferType();
  // A listing does not depend on the type, so a folder request leaves it as it is and saves a
  // command.
  if (transfer_type_ != requested && !DirectoryRequest()) {
    Send(FTP_TYPE);
  } else if (Has(FTP_SERVER_NO_MODE_B)) {
    SendData(goal);
  } else if (request_->Resumes() && block_mode_) {
    // A restart needs stream mode: its data comes over a new connection.
    DropDataLink(DATA_CLOSED);
    block_mode_ = false;
    Send(FTP_MODE);
  } else if (data_link_ || block_mode_ || request_->Resumes()) {
    SendData(goal);
  } else {
    // Set before Send, which reads it to choose between "MODE B" and "MODE S". Block mode is tried
    // first; a refusal is remembered for the server and clears the flag again.
    block_mode_ = true;
    Send(FTP_MODE);
  }
}

void FtpControlLink::EndTransfer(bool listing) {
  transfer_done_ = true;
  // A transfer without a single byte had no data to announce it, so it is announced here.
  if (!data_reported_) {
    data_reported_ = true;
    ReportProgress(22, listing ? 1 : 0, nullptr, nullptr);
  }
  // In stream mode the closing reply can overtake the last bytes. The request stays attached, and
  // HandleDataEnd finishes it when the data connection ends.
  if (data_link_ && !block_mode_) {
    state_ = FTP_IDLE;
    return;
  }
  state_ = FTP_IDLE;
  replies_.Clear();
  // Tells ReadReplies that the reply it is handling has gone from the buffer and must not be
  // consumed a second time.
  replies_cleared_ = true;
  if (request_) {
    PostToRequest(MSG_NODE_FINISHED, 0);
    DetachRequest();
  }
  NextRequest();
}

// Data links.

bool FtpControlLink::PassiveAddressAllowed(const FtpPassiveAddress& address) {
  // The entry's host is the control connection's server.
  UrlHost* host = server_ ? server_->Host() : nullptr;
  PortSocketAddress* own = host ? host->GetSocketAddress() : nullptr;
  // Without the server's own address nothing can be compared: refused.
  if (!own || !own->IsValid()) return false;
  UniString text;
  if (!own->ToString(&text).IsOk()) return false;
  char wanted[16];
  // Four numbers of up to three digits, three dots and the NUL make 16 at most.
  std::snprintf(wanted, sizeof wanted, "%u.%u.%u.%u", address.address[0], address.address[1], address.address[2],
                address.address[3]);
  const std::u16string_view own_text(text.CStr(), static_cast<size_t>(text.Length()));
  const size_t size = std::strlen(wanted);
  if (own_text.size() < size) return false;
  for (size_t i = 0; i < size; ++i) {
    if (own_text[i] != static_cast<char16_t>(wanted[i])) return false;
  }
  return own_text.size() == size || own_text[size] == u':';
}

bool FtpControlLink::PortAllowed(uint16_t port) {
  // Port 0 is no port to connect to, and the FTP default port belongs to control connections.
  // Beyond these two, the URL service's list of blocked ports applies when there is a service.
  if (port == 0 || port == FtpServerEntry::DEFAULT_PORT) return false;
  const UrlModule* module = UrlModule::Current();
  const UrlService* service = module ? module->Service() : nullptr;
  return !service || !service->IsBlockedPort(server_ ? server_->Host() : nullptr, port, URL_TYPE_FTP);
}

void FtpControlLink::OpenData(uint16_t port) {
  // The entry's host is the control connection's server.
  UrlHost* host = server_ ? server_->Host() : nullptr;
  if (!request_ || !host) {
    pending_error_ = FTPERR_DATA_CONNECTION;
    return;
  }
  // A link has one data connection at a time; data_link_ and data_wire_id_ describe just that one.
  DropDataLink(DATA_CLOSED);
  Own<NetNode> wire = g_data_maker(Target(), host, port);
  Own<FtpDataLink> link = wire ? MakeOwn<FtpDataLink>(Target()) : nullptr;
  Status status = link ? STATUS_OK : STATUS_NO_MEMORY;
  // Subscribed before Load starts the connection, so no early message is missed. The link listens
  // under two ids: the data link's for data and the wire's for the raw connection's end.
  if (status.IsOk() && Target()) {
    status = RouterSubscribeMany(Target(), this, static_cast<MessageParam>(link->Id()), DATA_MESSAGES, 4);
    if (status.IsOk()) status = Target()->Subscribe(link.get(), MSG_NODE_CONNECTED, static_cast<MessageParam>(wire->Id()));
    // The connection's own end: the reader is told, so that its last read
    // finds the end, even of a file with no bytes at all.
    if (status.IsOk()) status = Target()->Subscribe(this, MSG_NODE_FINISHED, static_cast<MessageParam>(wire->Id()));
    if (status.IsOk()) status = Target()->Subscribe(this, MSG_NODE_FAILED, static_cast<MessageParam>(wire->Id()));
  }
  if (!status.IsOk()) {
    if (link) {
      RouterUnsubscribeByFilter(Target(), this, static_cast<MessageParam>(link->Id()));
      RouterUnsubscribeByFilter(Target(), this, static_cast<MessageParam>(wire->Id()));
      RouterUnsubscribeListener(Target(), link.get());
    }
    (void)RecordErrorCondition(STATUS_NO_MEMORY);
    // Running out of memory ends the control session as well, after the subscriptions made so far
    // are taken back.
    NetLayer::Stop();
    reusable_ = false;
    Post11(NETERR_NO_MEMORY);
    Post(MSG_NODE_FAILED, NETERR_NO_MEMORY);
    return;
  }
  link->SetBlockMode(block_mode_);
  // Noted before the wire is handed to the data link, as DropDataLink needs the id later to
  // unsubscribe.
  data_wire_id_ = wire->Id();
  link->SetSink(wire.release());
  data_link_ = link.release();
  data_link_->SetParentLink(this);
  data_opened_ = true;
  data_state_ = DATA_CONNECTING;
  if (data_link_->Load() == 0) {
    pending_error_ = FTPERR_DATA_CONNECTION;
    DropDataLink(DATA_FAILED);
    return;
  }
  // Sent without waiting for the connection to be made; whether it was comes as a message while
  // the transfer command is already under way.
  Send(TransferCommand());
}

void FtpControlLink::DropDataLink(DataState state) {
  if (!data_link_) return;
  FtpDataLink* link = data_link_;
  // Cleared first, so that anything set off by stopping the link finds no data link. The object
  // itself goes by deferred deletion, since this may run while one of its own messages is being
  // handled.
  data_link_ = nullptr;
  data_state_ = state;
  RouterUnsubscribeByFilter(Target(), this, static_cast<MessageParam>(link->Id()));
  RouterUnsubscribeByFilter(Target(), this, static_cast<MessageParam>(data_wire_id_));
  // The value 1 marks the time-out posted after EPSV; left pending, it would arrive for a link
  // that no longer exists.
  RouterCancelPending(Target(), MSG_NODE_FAILED, static_cast<MessageParam>(link->Id()), 1);
  data_wire_id_ = 0;
  link->Stop();
  link->SetParentLink(nullptr);
  NetNode::DestroyWhenIdle(link);
}

// The layers above read the transfer's bytes here. The replies come over the control connection,
// for which OnDataReady calls NetLayer::ReadRaw by name.
uint32_t FtpControlLink::ReadRaw(uint8_t* buffer, uint32_t capacity) {
  return data_link_ ? data_link_->ReadRaw(buffer, capacity) : 0;
}

void FtpControlLink::OnSideDataReady(MessageParam argument) {
  Touch();
  if (!data_reported_) {
    data_reported_ = true;
    ReportProgress(22, state_ == FTP_LIST ? 1 : 0, nullptr, nullptr);
  }
  if (Parent()) {
    NetNode::OnDataReady(argument);
  }
}

// Replies.

void FtpControlLink::OnDataReady(MessageParam /*argument*/) {
  NetCallGuard guard(this);
  Touch();
  // Handling a reply can stop the connection or send QUIT, so both are looked at again before each
  // read.
  while (Sink() && !quitting_) {
    char* at = nullptr;
    size_t room = 0;
    const Status status = replies_.Reserve(&at, &room);
    if (!status.IsOk()) {
      // A reply longer than the buffer may hold ends the session.
      const int error = status == STATUS_OUT_OF_RANGE ? NETERR_GENERIC : NETERR_NO_MEMORY;
      if (error == NETERR_NO_MEMORY) (void)RecordErrorCondition(STATUS_NO_MEMORY);
      replies_.Clear();
      reusable_ = false;
      NetLayer::Stop();
      Post11(error);
      Post(MSG_NODE_FAILED, static_cast<MessageParam>(error));
      return;
    }
    const uint32_t got = NetLayer::ReadRaw(reinterpret_cast<uint8_t*>(at), static_cast<uint32_t>(room));
    if (got == 0) break;
    replies_.Commit(got);
    ReadReplies();
  }
  // The server closed the connection. An attached request has not finished and fails with a
  // network error, while the link itself just ends.
  if (Sink() && !quitting_ && Sink()->AtEnd()) {
    reusable_ = false;
    if (request_) {
      PostToRequest(MSG_NODE_FAILED, NETERR_NETWORK);
      DetachRequest();
    }
    Post(MSG_NODE_FINISHED, 0);
    NetLayer::Stop();
  }
}

void FtpControlLink::ReadReplies() {
  FtpReply reply;
  while (!quitting_ && replies_.Next(&reply)) {
    replies_cleared_ = false;
    HandleReply(reply);
    // Consumed only after it was handled, and only if the handling did not empty the buffer.
    if (!replies_cleared_) replies_.Consume(reply);
  }
}

void FtpControlLink::ReportText(std::string_view text) {
  ByteString copy;
  if (!copy.Set(text.data(), static_cast<int>(text.size())).IsOk()) {
    (void)RecordErrorCondition(STATUS_NO_MEMORY);
    pending_error_ = NETERR_NO_MEMORY;
    return;
  }
  ReportProgress(30, 0, copy.CStr(), nullptr);
}

void FtpControlLink::KeepText(const FtpReply& reply) {
  if (!request_) return;
  // A reply of one line has no text to show: the greeting or banner kept
  // before it stays above the listing.
  const size_t first_end = reply.text.find('\n');
  // For "230 Welcome\n" the line end is at 11 and the text is 12 long, so nothing follows and the
  // earlier text is kept.
  if (first_end == std::string_view::npos || first_end + 1 >= reply.text.size()) return;
  request_->Text().Clear();
  if (!AppendFtpReplyMessage(reply, &request_->Text()).IsOk()) {
    (void)RecordErrorCondition(STATUS_NO_MEMORY);
    pending_error_ = NETERR_NO_MEMORY;
  }
}

// The held bytes of a resume are those of the file only while its time
// stands; a time that cannot be read proves nothing either.
void FtpControlLink::TakeModificationTime(const FtpReply& reply) {
  if (!request_) return;
  ByteString& stored = request_->ModificationTime();
  char time[FTP_MDTM_TEXT_MAX + 1] = {};
  if (!ParseFtpMdtmReply(reply.text, &time)) {
    // With no time stored there was nothing to compare against, so an unreadable reply leaves the
    // resume as it is.
    if (!stored.IsEmpty()) request_->CancelResume();
    return;
  }
  // Compared before the new time overwrites the stored one. A difference means the file has
  // changed, and the bytes already held cannot be continued.
  if (request_->Resumes() && !stored.IsEmpty() && std::strcmp(stored.CStr(), time) != 0) request_->CancelResume();
  if (!stored.Set(time).IsOk()) {
    (void)RecordErrorCondition(STATUS_NO_MEMORY);
    pending_error_ = NETERR_NO_MEMORY;
  }
}

void FtpControlLink::MapFailure(const FtpReply& reply, int* next) {
  const bool without_password = !request_ || request_->Password().IsEmpty();
  const FtpFailure failure = MapFtpFailure(reply.code, state_, without_password);
  if (failure.drop_data_link) DropDataLink(DATA_CLOSED);
  // A refused transfer never comes: the data connection opened for it
  // would carry nothing (a server may leave it open), and the link would
  // never be free again. A block-mode connection stays for the next file.
  const bool transfer = state_ == FTP_RETR_SEGMENT || state_ == FTP_RETR_PATH || state_ == FTP_LIST;
  if (transfer && data_opened_ && !transfer_done_) {
    transfer_done_ = true;
    if (!block_mode_) DropDataLink(DATA_CLOSED);
  }
  if (failure.report_text) ReportText(reply.text);
  // The error is what makes HandleReply report the failure and act on next after its switch.
  if (failure.error) pending_error_ = failure.error;
  *next = failure.next;
}

void FtpControlLink::ReportError(bool chosen, int next) {
  PostToRequest(MSG_NODE_FAILED, static_cast<MessageParam>(pending_error_));
  pending_error_ = 0;
  DetachRequest();
  if (chosen) {
    // Before settling for next, the link tries to serve another waiting request, unless the
    // failure asks for QUIT.
    if (next != FTP_QUIT && AtEnd() == 0 && MayTakeNext()) {
      NextRequest();
      if (request_ || quitting_) return;
    }
    state_ = static_cast<FtpState>(next);
    // No request is attached any more, so Send transmits only a QUIT and turns any other state
    // into idle.
    if (next != FTP_IDLE) Send(next);
    return;
  }
  // The error arose in the middle of a dialogue, such as a refused passive address. The link is no
  // longer at a point where a new request could begin, so it quits.
  if (state_ != FTP_IDLE || AtEnd() != 0) {
    Send(FTP_QUIT);
  } else if (MayTakeNext()) {
    NextRequest();
  }
}

// Handles the answer to the command in state_. A case either sends the next command, lets the
// mapped failure choose, or leaves an error in pending_error_ for the end. A folder named without
// its "/" may run: SIZE 550, CWD 250, MODE 200, EPSV 229, LIST 150, LIST 226. Preliminary codes
// 125 and 150 leave the state alone, so the closing reply is still judged as the transfer's.
void FtpControlLink::HandleReply(const FtpReply& reply) {
  const int code = reply.code;
  int next = FTP_IDLE;
  bool chosen = false;
  auto fail = [&] {
    MapFailure(reply, &next);
    chosen = true;
  };
  switch (state_) {
    case FTP_IDLE:
      // 120 announces a delay; the 220 that opens the session is still to come.
      if (code == 120) break;
      if (code == 220 && !greeted_) {
        greeted_ = true;
        if (Contains(reply.text, "WarFTPd")) SetWords(FTP_SERVER_WARFTPD, true);
        if (request_) KeepText(reply);
        Send(FTP_USER);
      } else if (code == 226 || code == 250) {
        transfer_done_ = true;
        // With a stream data connection still open the request is not complete yet; HandleDataEnd
        // finishes it.
        if (!data_link_ || block_mode_) {
          if (request_) {
            PostToRequest(MSG_NODE_FINISHED, 0);
            DetachRequest();
          }
          NextRequest();
          return;
        }
      } else if (code == 421) {
        pending_error_ = FTPERR_SERVICE_UNAVAILABLE;
        next = FTP_QUIT;
        chosen = true;
      } else if (request_) {
        KeepText(reply);
        PrepareData();
      }
      break;
    case FTP_USER:
      if (code == 230) {
        // Logged in by the name alone: PWD is skipped, so the home folder stays unknown.
        Has(FTP_SERVER_EPSV_UNUSABLE) ? AfterLogin() : Send(FTP_EPSV_ALL);
      } else if (code == 331 && request_ &&
                 (!request_->Password().IsEmpty() || request_->User().IsEmpty() ||
                  std::strcmp(request_->User().CStr(), "anonymous") == 0)) {
        // Reached only with a password to give or an anonymous user. A named user without one
        // fails here instead of having the anonymous password sent for it.
        Send(FTP_PASS);
      } else {
        fail();
      }
      break;
    case FTP_PASS:
      if (code == 230 || code == 202) {
        Send(FTP_PWD);
      } else {
        fail();
      }
      break;
    case FTP_PWD:
      if (code == 257) {
        if (ParseFtpPwdReply(reply.text, &home_)) home_known_ = true;
      }
      // PWD only helps to find the way home, so the login goes on whatever it answered.
      Has(FTP_SERVER_EPSV_UNUSABLE) ? AfterLogin() : Send(FTP_EPSV_ALL);
      break;
    case FTP_EPSV_ALL:
      if (code != 200 && code != 220 && code != 229) SetWords(FTP_SERVER_EPSV_UNUSABLE | FTP_SERVER_EPSV_DECIDED, true);
      AfterLogin();
      break;
    // Any reply will do: Send has already noted the image type, so AfterLogin does not ask for it
    // again.
    case FTP_TYPE_IMAGE: AfterLogin(); break;
    case FTP_REST_PROBE:
      SetWords(FTP_SERVER_REST_PROBED, true);
      SetWords(FTP_SERVER_REST_SUPPORTED, OneOf(code, {200, 250, 350}));
      // The server cannot start in the middle of a file, so the request gives up its resume.
      if (!OneOf(code, {200, 250, 350}) && request_) request_->CancelResume();
      Send(FTP_TYPE_IMAGE);
      break;
    case FTP_CWD_HOME:
      if (code == 501 && !Has(FTP_SERVER_BARE_CWD_REFUSED)) {
        // The word is set before asking again, so a second 501 goes to the next branch and the two
        // commands cannot repeat without end.
        SetWords(FTP_SERVER_BARE_CWD_REFUSED, true);
        Send(FTP_CWD_HOME);
      } else if (OneOf(code, {200, 250, 257, 501, 530, 550, 553})) {
        // Refusals in this list count as being home too. current_dir_ becomes empty, without which
        // AfterLogin would send the same command again.
        current_dir_.StealFrom(new_dir_);
        KeepText(reply);
        AfterLogin();
      } else {
        fail();
      }
      break;
    case FTP_CWD_SEGMENT:
    case FTP_CWD_ROOT:
      if (OneOf(code, {200, 250, 257})) {
        current_dir_.StealFrom(new_dir_);
        if (state_ == FTP_CWD_SEGMENT && AtLastSegment()) {
          // The last segment was a folder after all.
          KeepText(reply);
          walk_.SetState(FtpPathWalk::AT_FOLDER);
          PrepareData();
        } else {
          StepWalk();
        }
      } else if (OneOf(code, {501, 530, 550, 553}) && state_ == FTP_CWD_ROOT) {
        Send(Has(FTP_SERVER_NO_SIZE) ? FTP_CWD_SEGMENT : FTP_SIZE_SEGMENT);
      } else if (OneOf(code, {501, 530, 550, 553}) && AtLastSegment()) {
        // The last segment cannot be entered, so it is taken for a file and fetched from the
        // folder reached.
        PrepareData();
      } else {
        fail();
      }
      break;
    case FTP_SIZE_SEGMENT:
    case FTP_SIZE_FILE:
      if ((code == 213 || code == 250) && request_) {
        request_->SetFileSize(static_cast<uint64_t>(ParseFtpSizeReply(reply.text)));
        if (state_ == FTP_SIZE_FILE || Has(FTP_SERVER_WARFTPD)) {
          Has(FTP_SERVER_NO_MDTM) ? SendData(DataStep()) : Send(FTP_MDTM_FILE);
        } else {
          // A size alone does not settle that the segment is a file, so CWD is tried as well; its
          // refusal on the last segment does. The WarFTPd word makes the size count as proof.
          Send(FTP_CWD_SEGMENT);
        }
      } else if (OneOf(code, {500, 501, 502, 503, 504})) {
        // These codes mean the command itself is not supported, so it is noted for the server and
        // not only for this path.
        SetWords(FTP_SERVER_NO_SIZE, true);
        Send(FTP_CWD_SEGMENT);
      } else if (OneOf(code, {550, 553}) && state_ == FTP_SIZE_SEGMENT) {
        Send(FTP_CWD_SEGMENT);
      } else if (code == 550) {
        Has(FTP_SERVER_NO_MDTM) ? SendData(DataStep()) : Send(FTP_MDTM_FILE);
      } else {
        fail();
      }
      break;
    case FTP_SIZE_PATH:
      if (code == 213 || code == 250) {
        if (request_) request_->SetFileSize(static_cast<uint64_t>(ParseFtpSizeReply(reply.text)));
        walk_.SetState(FtpPathWalk::AT_LAST);
        Has(FTP_SERVER_NO_MDTM) ? PrepareData() : Send(FTP_MDTM_PATH);
      } else if (OneOf(code, {500, 501, 502, 503, 504}) && request_) {
        // Without SIZE a whole path cannot be told to be a file or a folder, so later requests to
        // this server walk from the start.
        SetWords(FTP_SERVER_NO_SIZE | FTP_SERVER_SEGMENT_WALKING, true);
        StartFallback();
      } else if (code == 550 || code == 553) {
        walk_.SetState(FtpPathWalk::AT_FOLDER);
        Send(FTP_CWD_PATH);
      } else {
        fail();
      }
      break;
    case FTP_MDTM_PATH:
    case FTP_MDTM_FILE:
      if (OneOf(code, {213, 250})) {
        TakeModificationTime(reply);
        PrepareData();
      } else if (OneOf(code, {550, 553})) {
        // The time only guards a resume; a server that does not give it can still send the file.
        PrepareData();
      } else if (OneOf(code, {500, 501, 502, 503, 504})) {
        SetWords(FTP_SERVER_NO_MDTM, true);
        PrepareData();
      } else {
        fail();
      }
      break;
    case FTP_CWD_PATH:
      if (OneOf(code, {200, 250, 257})) {
        current_dir_.StealFrom(new_dir_);
        walk_.SetState(FtpPathWalk::AT_FOLDER);
        KeepText(reply);
        PrepareData();
      } else if (OneOf(code, {501, 530, 550, 553}) && request_) {
        StartFallback();
      } else {
        fail();
      }
      break;
    case FTP_CDUP:
      if (OneOf(code, {200, 250, 257})) {
        current_dir_.StealFrom(new_dir_);
        KeepText(reply);
        // LIST was refused for what looked like a folder, so from its parent the last segment is
        // fetched as a file. The flag makes TransferCommand choose RETR once the data connection
        // is open.
        retr_segment_goal_ = true;
        Prepare(FTP_RETR_SEGMENT);
      } else {
        Has(FTP_SERVER_EPSV_UNUSABLE) ? AfterLogin() : Send(FTP_EPSV_ALL);
      }
      break;
    case FTP_MODE:
      if (code == 200 || code == 250) {
        if (Walking() && !Has(FTP_SERVER_NO_SIZE) && AtLastSegment()) {
          Send(FTP_SIZE_FILE);
        } else {
          SendData(DataStep());
        }
      } else if (OneOf(code, {202, 421, 500, 501, 502, 503, 504, 550})) {
        // Stream mode is what the connection uses anyway, so a refused MODE costs nothing but the
        // reuse of data connections.
        SetWords(FTP_SERVER_NO_MODE_B, true);
        block_mode_ = false;
        if (Walking() && !Has(FTP_SERVER_NO_SIZE) && AtLastSegment()) {
          Send(FTP_SIZE_FILE);
        } else {
          SendData(DataStep());
        }
      } else {
        fail();
      }
      break;
    case FTP_TYPE:
      if (code != 200 && code != 504) {
        fail();
      } else if (Has(FTP_SERVER_NO_MODE_B) || data_link_ || block_mode_) {
        if (!Walking()) {
          SendData(DataStep());
        } else if (Has(FTP_SERVER_NO_SIZE) || !AtLastSegment()) {
          SendData(FTP_PASV);
        } else {
          Send(FTP_SIZE_FILE);
        }
      } else {
        block_mode_ = true;
        Send(FTP_MODE);
      }
      break;
    case FTP_PASV: {
      FtpPassiveAddress address;
      if (code != 227) {
        fail();
      } else if (!ParseFtpPasvReply(reply.text, &address) || !PassiveAddressAllowed(address) ||
                 !PortAllowed(address.port)) {
        // No data connection to any other host or port (no bounce).
        ReportText(reply.text);
        // No next state is chosen, so ReportError finds the link still in the PASV state and
        // quits.
        pending_error_ = FTPERR_DATA_CONNECTION;
      } else {
        OpenData(address.port);
      }
      break;
    }
    case FTP_EPSV:
      if (code == 229) {
        const uint16_t port = ParseFtpEpsvReply(reply.text);
        if (!PortAllowed(port)) {
          ReportText(reply.text);
          pending_error_ = FTPERR_DATA_CONNECTION;
          next = FTP_QUIT;
          chosen = true;
        } else {
          OpenData(port);
          // OpenData may have failed and left no data link. Otherwise a failure marked 1 is posted
          // for later; it is cancelled when the connection is made or dropped, and if it arrives
          // first, HandleDataEnd turns to PASV.
          if (data_link_) {
            (void)Target()->Post(MSG_NODE_FAILED, static_cast<MessageParam>(data_link_->Id()), 1, EPSV_CONNECT_MS);
          }
        }
      } else {
        SetWords(FTP_SERVER_EPSV_UNUSABLE | FTP_SERVER_EPSV_DECIDED, true);
        fail();
      }
      break;
    case FTP_REST:
      if (OneOf(code, {200, 250, 350}) && request_) {
        request_->SetRestAccepted(true);
        Send(RetrCommand());
      } else if (OneOf(code, {202, 502, 504})) {
        // Without SetRestAccepted the request is not told that the server will start at its
        // offset.
        Send(RetrCommand());
      } else {
        fail();
      }
      break;
    case FTP_RETR_SEGMENT:
      if (code == 125 || code == 150) {
        // The walk succeeded where the whole path had not, so later requests to this server walk
        // at once.
        if (walk_fallback_) SetWords(FTP_SERVER_SEGMENT_WALKING, true);
      } else if (code == 226 || code == 250) {
        EndTransfer(false);
      } else {
        fail();
      }
      break;
    case FTP_RETR_PATH:
      if (code == 125 || code == 150) break;
      if (code == 226 || code == 250) {
        EndTransfer(false);
      } else if (request_ && !IsTransferFailure(code)) {
        // The path may have been refused only for being sent whole, so it is walked. A broken
        // transfer goes to the failure branch instead, as walking would not mend it.
        StartFallback();
      } else {
        fail();
      }
      break;
    case FTP_LIST:
      if (code == 125 || code == 150) break;
      if (code == 226 || code == 250) {
        if (walk_fallback_) SetWords(FTP_SERVER_SEGMENT_WALKING, true);
        EndTransfer(true);
      } else if (code == 550 && !current_dir_.IsEmpty() && View(current_dir_) != "/" && WalkToLast()) {
        // WalkToLast comes last in the condition because it moves the walk, which must stay
        // untouched when the other tests fail.
        Send(FTP_CDUP);
      } else if (request_ && !walk_fallback_ && !Has(FTP_SERVER_SEGMENT_WALKING) && !IsTransferFailure(code)) {
        if (!walk_.Reset(View(request_->Path())).IsOk()) {
          pending_error_ = NETERR_NO_MEMORY;
          break;
        }
        // Set so that a second refusal of LIST is reported and the walk from the root is not begun
        // again.
        walk_fallback_ = true;
        Send(FTP_CWD_ROOT);
      } else {
        fail();
      }
      break;
    case FTP_QUIT:
      replies_.Clear();
      replies_cleared_ = true;
      break;
    default: fail(); break;
  }
  if (pending_error_) ReportError(chosen, next);
}

// The walk stands at the path's last segment, the entry LIST refused.
bool FtpControlLink::WalkToLast() {
  if (!request_ || !walk_.Reset(View(request_->Path())).IsOk()) return false;
  for (;;) {
    const FtpPathWalk::State state = walk_.Step();
    if (state == FtpPathWalk::AT_LAST) return true;
    // The walk ended without meeting a last name, so there is nothing to fetch as a file.
    if (state == FtpPathWalk::PAST_END) return false;
  }
}

// Messages.

void FtpControlLink::HandleMessage(MessageId id, MessageParam first, MessageParam second) {
  NetCallGuard guard(this);
  // The sender's id in first tells the sources apart: the link itself, the raw data connection,
  // the data link and the control connection.
  if (id == MSG_NODE_IDLE_CHECK && first == static_cast<MessageParam>(Id())) {
    IdleCheck();
    return;
  }
  if (data_link_ && data_wire_id_ != 0 && first == static_cast<MessageParam>(data_wire_id_)) {
    if (id == MSG_NODE_FAILED && data_state_ == DATA_CONNECTING) {
      HandleDataEnd(id, second);
    } else if (id == MSG_NODE_FINISHED || id == MSG_NODE_FAILED) {
      // The connection had been made, so its end may leave bytes unread. The reader is told to
      // read on and finds the end itself.
      OnSideDataReady(0);
    }
    return;
  }
  const bool from_data = data_link_ && first == static_cast<MessageParam>(data_link_->Id());
  if (from_data) {
    if (id == MSG_NODE_CONNECTED) {
      data_state_ = DATA_CONNECTED;
      // A connection made by way of EPSV proves that it works to this server, so a later failure
      // is not blamed on EPSV.
      if (!Has(FTP_SERVER_EPSV_UNUSABLE)) SetWords(FTP_SERVER_EPSV_DECIDED, true);
      RouterCancelPending(Target(), MSG_NODE_FAILED, first, 1);
      return;
    }
    if (id == MSG_NODE_DATA_READY) {
      OnSideDataReady(0);
      return;
    }
    if (id != MSG_NODE_FAILED && id != MSG_NODE_FINISHED) return;
    // A time-out that comes after the connection did.
    if (id == MSG_NODE_FAILED && second == 1 && data_state_ == DATA_CONNECTED) return;
    HandleDataEnd(id, second);
    return;
  }
  if (id != MSG_NODE_FAILED && id != MSG_NODE_FINISHED) return;
  if (!Sink() || first != static_cast<MessageParam>(Sink()->Id())) return;
  MessageParam error = second;
  // A control connection lost during USER or PASS is reported as a failed login, even when it
  // ended without an error.
  if (state_ == FTP_USER || state_ == FTP_PASS) {
    id = MSG_NODE_FAILED;
    error = FTPERR_LOGIN_FAILED;
  } else if (state_ == FTP_IDLE && request_ && !greeted_) {
    id = MSG_NODE_FAILED;
    if (second != NETERR_HOST_NOT_FOUND) error = FTPERR_NOT_LOGGED_IN;
  }
  reusable_ = false;
  // Guarded because PostToRequest would post under the link's id without a request, and the next
  // line already does that.
  if (request_) PostToRequest(id, error);
  Post(id, error);
  DetachRequest();
}

void FtpControlLink::HandleDataEnd(MessageId id, MessageParam second) {
  // Read before DropDataLink, which overwrites the state.
  const bool was_connecting = data_state_ == DATA_CONNECTING;
  DropDataLink(DATA_CLOSED);
  if (id == MSG_NODE_FAILED) {
    const bool epsv_open = !Has(FTP_SERVER_EPSV_UNUSABLE) && !Has(FTP_SERVER_EPSV_DECIDED);
    if ((second == 1 || epsv_open) && was_connecting && state_ != FTP_PASV) {
      // EPSV connects nowhere here: later logins use PASV, and this
      // request starts again on one of them.
      SetWords(FTP_SERVER_EPSV_UNUSABLE | FTP_SERVER_EPSV_DECIDED, true);
      reusable_ = false;
      data_state_ = DATA_FAILED;
      if (request_) {
        // DetachRequest clears request_, so the pointer is kept to send the request round again.
        // This link quits and the server's entry finds the request another place; if it finds
        // none, the request fails.
        FtpRequestNode* request = request_;
        DetachRequest();
        Send(FTP_QUIT);
        request->Reset();
        if (!request->Entry() || request->Entry()->Dispatch(request) == 0) {
          (void)request->Target()->Post(MSG_NODE_FAILED, static_cast<MessageParam>(request->Id()),
                                        FTPERR_DATA_CONNECTION);
        }
        return;
      }
    }
    // Once a transfer command is out, its reply on the control connection decides how the request
    // ends. Before that no such reply is due, so the failure is passed on here.
    if (request_ && !data_reported_ && state_ != FTP_RETR_PATH && state_ != FTP_RETR_SEGMENT &&
        state_ != FTP_LIST) {
      PostToRequest(MSG_NODE_FAILED, second);
      DetachRequest();
    }
    if (request_) return;
  } else if (state_ == FTP_LIST && !data_reported_) {
    data_reported_ = true;
    ReportProgress(22, 1, nullptr, nullptr);
  }
  if (id == MSG_NODE_FINISHED && request_ && transfer_done_ && state_ == FTP_IDLE) {
    // The server's 226 came before the data's end: the transfer is whole now.
    PostToRequest(MSG_NODE_FINISHED, 0);
    DetachRequest();
  }
  if (state_ == FTP_IDLE && AtEnd() == 0 && MayTakeNext() && !request_) NextRequest();
}

void FtpControlLink::IdleCheck() {
  if (!request_ && NowSeconds() - last_activity_ > IDLE_CLOSE_SECONDS) {
    NetLayer::Stop();
    reusable_ = false;
    Post(MSG_NODE_FINISHED, 0);
    // Ends the chain of checks: nothing more is posted, and the link no longer hears any message.
    RouterUnsubscribeListener(Target(), this);
    return;
  }
  Post(MSG_NODE_IDLE_CHECK, 0, IDLE_CHECK_MS);
}

void FtpControlLink::OnDisconnected(int first, int /*second*/) {
  // The request went (its loader stopped it).
  if (request_ && first == static_cast<int>(request_->Id())) {
    // The request is on its way out, so it is only forgotten; unlike in DetachRequest, nothing is
    // called on it.
    request_ = nullptr;
    SetParent(nullptr);
  }
}

void FtpControlLink::Stop() {
  DropDataLink(DATA_CLOSED);
  reusable_ = false;
  NetLayer::Stop();
}
