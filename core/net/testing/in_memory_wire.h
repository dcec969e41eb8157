// InMemoryWire: a connection whose incoming bytes a test sets. It reads them
// out in order, ends once `ended` is set and all are read, and tells the
// layer above as a socket would (Connect, Arrive, End).
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

#include "core/net/net_node.h"

class InMemoryWire : public NetNode {
 public:
  InMemoryWire() noexcept : NetNode(nullptr, nullptr) {}
  void HandleMessage(MessageId, MessageParam, MessageParam) override {}
  Status AttachListener(MessageListener*, NetNode*) override { return STATUS_OK; }
  int Load() override { return 1; }
  void SendBytes(Own<uint8_t[]>, uint32_t) override {}
  uint32_t ReadRaw(uint8_t* buffer, uint32_t capacity) override {
    const uint32_t count = std::min<uint32_t>(capacity, static_cast<uint32_t>(incoming.size()));
    std::copy_n(incoming.data(), count, buffer);
    incoming.erase(0, count);
    return count;
  }
  void Close(int) override {}
  int IsConnected(int, int) override { return 1; }
  int AtEnd() override { return ended && incoming.empty() ? 1 : 0; }
  void SetNoRetry(int flag, int) override { no_retry = flag; }
  int IsClosed() override { return 0; }

  void Connect() {
    NetNode::OnConnected();
    NetNode::OnSendReady();
  }
  void Arrive(const std::string& bytes) {
    incoming += bytes;
    NetNode::OnDataReady(0);
  }
  void End() {
    ended = true;
    NetNode::OnDataReady(0);
  }

  std::string incoming;
  bool ended = false;
  int no_retry = 0;
};
