#include "core/net/net_node.h"

#include "core/base/messages/message_router.h"
#include "core/base/module/core.h"
#include "core/base/records/byte_array.h"
#include "core/base/status/raise.h"
#include "core/url/service/url_module_state.h"

namespace {

void RunNetHousekeeping() { NetNode::ProcessDeferredNodes(); }

void RequestHousekeeping(UrlModuleState* state) {
  state->SetHousekeeping(&RunNetHousekeeping);
  // A request that cannot be posted is made again by the next scheduling.
  RecoveryFrame::Run([state] { state->RequestDelayedNetMessage(); }).Ignore();
}

}  // namespace

NetCallGuard::NetCallGuard(NetNode* node) noexcept : node_(node) { ++node_->call_depth_; }

NetCallGuard::~NetCallGuard() { --node_->call_depth_; }

NetNode::NetNode(NetNode* parent, MessageRouter* target) noexcept
    : parent_(parent), target_(target), id_(0) {
  if (UrlModuleState* state = UrlModuleState::Current()) id_ = state->NextNodeId();
}

NetNode::~NetNode() {
  if (UrlModuleState* state = UrlModuleState::Current()) {
    for (ListItem* item = state->DeferredDeletions()->First(); item; item = item->Next()) {
      auto* entry = static_cast<NetDeferredEntry*>(item);
      if (entry->node != this) continue;
      entry->state = NetDeferredEntry::STATE_FINISHED;
      entry->node = nullptr;
    }
  }
  if (target_) {
    target_->UnsubscribeListener(this);
  } else if (Core::Exists()) {
    g_core.MainRouter()->UnsubscribeListener(this);
  }
}

int NetNode::Post(MessageId id, MessageParam second, uint32_t delay_ms) {
  return target_ ? target_->Post(id, id_, second, delay_ms) : 0;
}

int NetNode::OnConnected() {
  NetNode* current = parent_;
  if (!current) return 1;
  while (current->connected_) {
    current = current->parent_;
    if (!current) return 1;
  }
  current->connected_ = true;
  NetCallGuard guard(this);
  return current->OnConnected();
}

void NetNode::OnSendReady() {
  if (!parent_) return;
  NetCallGuard guard(this);
  parent_->OnSendReady();
}

uint32_t NetNode::ReadBytes(uint8_t* buffer, uint32_t capacity) {
  return ReadRaw(buffer, capacity);
}

void NetNode::OnDataReady(MessageParam argument) {
  if (!parent_) {
    Post(MSG_NODE_DATA_READY, 0);
    return;
  }
  NetCallGuard guard(this);
  NetNode* parent = parent_;
  if (parent->Sink() == this) {
    // A layer that has not been told of the connection is passed over.
    if (!parent->connected_ && parent->parent_) {
      parent->parent_->OnDataReady(argument);
    } else {
      parent->OnDataReady(argument);
    }
  } else {
    parent->OnSideDataReady(argument);
  }
}

void NetNode::OnSideDataReady(MessageParam argument) { OnDataReady(argument); }

void NetNode::ReportProgress(int kind, int value, const char* text, void* answer) {
  if (!parent_) return;
  NetCallGuard guard(this);
  parent_->ReportProgress(kind, value, text, answer);
}

void NetNode::OnDisconnected(int first, int second) {
  connected_ = false;
  if (!parent_) return;
  NetCallGuard guard(this);
  parent_->OnDisconnected(first, second);
}

void NetNode::Stop() { connected_ = false; }

int NetNode::IsBusyAbove() {
  if (!parent_) return 0;
  NetCallGuard guard(this);
  return parent_->IsBusyAbove();
}

int NetNode::IsIdle(int /*first*/, int /*second*/) { return call_depth_ == 0 ? 1 : 0; }

void NetNode::ScheduleDelete() { AddToDeferredList(); }

int NetNode::HasId(uint32_t id, int /*argument*/) { return id == id_ ? 1 : 0; }

void NetNode::AddToDeferredList() {
  UrlModuleState* state = UrlModuleState::Current();
  if (!state) return;
  for (ListItem* item = state->DeferredDeletions()->First(); item; item = item->Next()) {
    auto* entry = static_cast<NetDeferredEntry*>(item);
    if (entry->node == this && entry->state != NetDeferredEntry::STATE_FINISHED) return;
  }
  NetDeferredEntry* entry = state->TakeEntry();
  if (!entry) return;
  entry->node = this;
  entry->state = NetDeferredEntry::STATE_PENDING;
  entry->AppendTo(state->DeferredDeletions());
  RequestHousekeeping(state);
}

void NetNode::ProcessDeferredList() { ProcessDeferredNodes(); }

void NetNode::ProcessDeferredNodes() {
  UrlModuleState* state = UrlModuleState::Current();
  if (!state) return;
  ListHead* list = state->DeferredDeletions();
  for (ListItem* item = list->First(); item;) {
    ListItem* next = item->Next();
    auto* entry = static_cast<NetDeferredEntry*>(item);
    if (entry->state == NetDeferredEntry::STATE_PENDING && entry->node &&
        entry->node->IsIdle(0, 0)) {
      entry->state = NetDeferredEntry::STATE_FINISHED;
      Own<NetNode> node(entry->node);
      state->BeginDeletion();
      node.reset();
      state->EndDeletion();
      entry->node = nullptr;
    }
    // While a deletion runs, an outer walk frees what this one marks.
    if (state->DeletionsInProgress() == 0 && entry->state == NetDeferredEntry::STATE_FINISHED) {
      state->FreeEntry(entry);
    }
    item = next;
  }
  if (!list->IsEmpty()) RequestHousekeeping(state);
}

void NetNode::DestroyWhenIdle(NetNode* node) {
  if (!node) return;
  node->parent_ = nullptr;
  if (node->IsIdle(0, 0)) {
    Own<NetNode> deleted(node);
    return;
  }
  node->ScheduleDelete();
}

int NetNode::IsUnattended(const NetNode* node) noexcept {
  for (; node; node = node->parent_) {
    if (node->unattended_) return 1;
  }
  return 0;
}

NetLayer::NetLayer(NetNode* parent, MessageRouter* target, NetNode* sink) noexcept
    : NetNode(parent, target), sink_(sink) {
  if (sink_) sink_->parent_ = this;
}

NetLayer::~NetLayer() {
  NetNode* old = sink_;
  sink_ = nullptr;
  NetCallGuard guard(this);
  DestroyWhenIdle(old);
}

Status NetLayer::AttachListener(MessageListener* listener, NetNode* /*requester*/) {
  return sink_ ? sink_->AttachListener(listener, this) : STATUS_OK;
}

int NetLayer::Load() { return sink_ ? sink_->Load() : 1; }

void NetLayer::SendBytes(Own<uint8_t[]> buffer, uint32_t length) {
  if (sink_) {
    sink_->SendBytes(std::move(buffer), length);
    return;
  }
  if (buffer) WipeBytes(buffer.get(), length);
}

uint32_t NetLayer::ReadBytes(uint8_t* buffer, uint32_t capacity) {
  // Until the connection reached it the layer is transparent.
  if (!IsConnectedFlag() && sink_) return sink_->ReadBytes(buffer, capacity);
  return ReadRaw(buffer, capacity);
}

uint32_t NetLayer::ReadRaw(uint8_t* buffer, uint32_t capacity) {
  return sink_ ? sink_->ReadBytes(buffer, capacity) : 0;
}

void NetLayer::Stop() {
  if (sink_) sink_->Stop();
  SetConnectedFlag(false);
}

int NetLayer::IsIdle(int first, int second) {
  if (CallDepth() != 0) return 0;
  return (!sink_ || sink_->IsIdle(first, second)) ? 1 : 0;
}

int NetLayer::HasId(uint32_t id, int argument) {
  if (id == Id()) return 1;
  return sink_ ? sink_->HasId(id, argument) : 0;
}

void NetLayer::SetSink(NetNode* sink) {
  NetNode* old = sink_;
  sink_ = nullptr;
  {
    NetCallGuard guard(this);
    DestroyWhenIdle(old);
  }
  sink_ = sink;
  if (sink_) sink_->parent_ = this;
}

NetNode* NetLayer::DetachSink() {
  NetNode* sink = sink_;
  sink_ = nullptr;
  if (sink) sink->parent_ = nullptr;
  return sink;
}
