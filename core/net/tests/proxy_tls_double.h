// Stands where the TLS link goes, for https through a proxy tunnel: passes
// bytes through unchanged.
#pragma once

#include "core/net/net_node.h"

class ClearTls final : public NetLayer {
 public:
  explicit ClearTls(NetNode* bottom) noexcept : NetLayer(nullptr, nullptr, bottom) {}
  void HandleMessage(MessageId, MessageParam, MessageParam) override {}
  int AtEnd() override { return Sink() ? Sink()->AtEnd() : 1; }
  int IsClosed() override { return Sink() ? Sink()->IsClosed() : 1; }
};
