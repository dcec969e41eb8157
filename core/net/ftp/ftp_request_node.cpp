/*
 * Ties one request to the entry of its server and to the link that serves it. Setup finds the
 * entry and holds it, Load hands the request to the entry's Dispatch, and most messages that then
 * arrive are posted on under the request's own node. Stopping, disconnecting, failing and
 * destruction all go through DetachFromEntry, which needs entry_ to give up the link, so
 * ReleaseEntry comes after it.
 */
#include "core/net/ftp/ftp_request_node.h"

#include "core/base/messages/message_ids.h"
#include "core/base/messages/message_router.h"
#include "core/base/records/byte_array.h"
#include "core/net/ftp/ftp_server_entry.h"

namespace {

constexpr MessageId REQUEST_MESSAGES[] = {MSG_NODE_DATA_READY, MSG_NODE_FINISHED, MSG_FTP_DATA_BEGINS,
                                          MSG_NODE_FAILED};

}  // namespace

FtpRequestNode::FtpRequestNode(NetNode* parent, MessageRouter* target, FtpServerEntryList* servers) noexcept
    : NetNode(parent, target), servers_(servers) {}

FtpRequestNode::~FtpRequestNode() {
  DetachFromEntry();
  ReleaseEntry();
  FreePassword();
}

void FtpRequestNode::FreePassword() noexcept {
  // The whole capacity is wiped and not just the length, so the tail of a longer earlier text goes
  // too.
  if (password_.Data()) WipeBytes(password_.Data(), static_cast<size_t>(password_.Capacity()));
  password_.Free();
}

Status FtpRequestNode::Setup(UrlHost* host, uint16_t port, const char* path, const char* user, const char* password,
                             int type) {
  FtpServerEntry* entry = nullptr;
  RETURN_IF_ERROR(FtpServerEntry::FindOrCreate(servers_, host, port, true, &entry));
  if (!entry) return STATUS_ERROR;
  // Setting up again for the same server keeps the one hold; a different entry takes its place
  // with a hold of its own.
  if (entry != entry_) {
    ReleaseEntry();
    entry_ = entry;
    entry_->Hold();
  }
  RETURN_IF_ERROR(path_.Set(path ? path : ""));
  RETURN_IF_ERROR(SetCredentials(user, password));
  type_ = type;
  return STATUS_OK;
}

// password must not point into password_, which is wiped before the new text is copied.
Status FtpRequestNode::SetCredentials(const char* user, const char* password) {
  RETURN_IF_ERROR(user_.Set(user ? user : ""));
  // A new buffer each time, so no copy of the old password is left behind.
  FreePassword();
  return password_.Set(password ? password : "");
}

Status FtpRequestNode::CopyText(ByteString* out) const { return out->Set(text_); }

void FtpRequestNode::Reset() noexcept {
  link_words_ = 0;
  transfer_words_ = 0;
  text_.Clear();
  // What the loader asked (a resume from its time) stays; what a server
  // answered goes.
  rest_accepted_ = false;
  file_size_ = 0;
}

void FtpRequestNode::ReleaseEntry() noexcept {
  if (!entry_) return;
  entry_->Unhold();
  entry_ = nullptr;
}

void FtpRequestNode::DetachFromEntry() {
  if (entry_) {
    entry_->DetachRequest(this);
  } else if (IsWaiting()) {
    WaitingLink()->Unlink();
  }
  link_ = nullptr;
}

Status FtpRequestNode::AttachListener(MessageListener* listener, NetNode* requester) {
  MessageListener* subscriber = requester ? requester : listener;
  if (!subscriber || !Target()) return STATUS_OK;
  // The filter is this node's id, so the subscriber hears of this request alone.
  return RouterSubscribeMany(Target(), subscriber, static_cast<MessageParam>(Id()), REQUEST_MESSAGES, 4);
}

int FtpRequestNode::Load() {
  link_words_ = 0;
  transfer_words_ = 0;
  if (!entry_) return 0;
  return entry_->Dispatch(this);
}

// On a failure the link and the entry are let go before the message is posted, so a Load after it
// returns 0 until Setup has run again. MSG_NODE_FINISHED is not passed on.
void FtpRequestNode::HandleMessage(MessageId id, MessageParam /*first*/, MessageParam second) {
  if (id == MSG_NODE_FAILED) {
    DetachFromEntry();
    ReleaseEntry();
  }
  if (id == MSG_NODE_DATA_READY || id == MSG_NODE_FAILED || id == MSG_FTP_DATA_BEGINS) Post(id, second);
}

uint32_t FtpRequestNode::ReadRaw(uint8_t* buffer, uint32_t capacity) {
  return link_ ? link_->LinkNode()->ReadRaw(buffer, capacity) : 0;
}

void FtpRequestNode::OnDisconnected(int /*first*/, int /*second*/) {
  if (IsWaiting() || link_) DetachFromEntry();
}

void FtpRequestNode::Stop() {
  if (IsWaiting() || link_) DetachFromEntry();
  NetNode::Stop();
}
