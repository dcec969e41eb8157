// Stands where the TLS link goes, for https through a proxy tunnel: passes
// bytes through unchanged. Like a TLS link, it hears the end of what lies
// below (the connection, or the tunnel's request) and tells it to the link
// above as its own.
#pragma once

#include "core/base/messages/message_router.h"
#include "core/base/module/core.h"
#include "core/net/net_node.h"

class ClearTls final : public NetLayer {
 public:
  explicit ClearTls(NetNode* bottom) noexcept : NetLayer(nullptr, g_core.MainRouter(), bottom) {}
  ~ClearTls() override {
    if (Target()) Target()->UnsubscribeListener(this);
  }
  Status AttachListener(MessageListener* listener, NetNode* requester) override {
    MessageListener* hearer = requester ? static_cast<MessageListener*>(requester) : listener;
    static constexpr MessageId ENDS[] = {MSG_NODE_FINISHED, MSG_NODE_FAILED};
    if (Target() && hearer) RETURN_IF_ERROR(Target()->SubscribeMany(hearer, static_cast<MessageParam>(Id()), ENDS, 2));
    return NetLayer::AttachListener(listener, this);
  }
  void HandleMessage(MessageId id, MessageParam first, MessageParam second) override {
    const bool below = Sink() && first == static_cast<MessageParam>(Sink()->Id());
    if (below && (id == MSG_NODE_FINISHED || id == MSG_NODE_FAILED)) Post(id, second);
  }
  int AtEnd() override { return Sink() ? Sink()->AtEnd() : 1; }
  int IsClosed() override { return Sink() ? Sink()->IsClosed() : 1; }
};
