// NetNode and NetLayer: the chain every network load runs through. Down
// calls go from a layer to its sink, up notices from a node to its parent.
// A node is never deleted while one of its own calls is on the stack: it
// waits on the deferred-deletion list for a housekeeping pass.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/messages/message_listener.h"
#include "core/base/status/status.h"

class MessageRouter;
class NetNode;

// Raises a node's call depth for its scope, a raise included.
class NetCallGuard {
 public:
  explicit NetCallGuard(NetNode* node) noexcept;
  ~NetCallGuard();
  NetCallGuard(const NetCallGuard&) = delete;
  NetCallGuard& operator=(const NetCallGuard&) = delete;

 private:
  NetNode* node_;
};

class NetNode : public MessageListener {
 public:
  // The URL module must be there for ids and deferred deletion; without it
  // ids are 0 and nodes that are busy are not scheduled.
  NetNode(NetNode* parent, MessageRouter* target) noexcept;
  ~NetNode() override;
  NetNode(const NetNode&) = delete;
  NetNode& operator=(const NetNode&) = delete;

  void HandleMessage(MessageId id, MessageParam first, MessageParam second) override = 0;
  virtual Status AttachListener(MessageListener* listener, NetNode* requester) = 0;
  virtual int Load() = 0;
  // Answers 2 when a node above refuses the connection.
  virtual int OnConnected();
  // Ownership of the buffer passes with the call.
  virtual void SendBytes(Own<uint8_t[]> buffer, uint32_t length) = 0;
  virtual void OnSendReady();
  virtual uint32_t ReadBytes(uint8_t* buffer, uint32_t capacity);
  virtual uint32_t ReadRaw(uint8_t* buffer, uint32_t capacity) = 0;
  virtual void OnDataReady(MessageParam argument);
  virtual void OnSideDataReady(MessageParam argument);
  virtual void ReportSecurity() {}
  virtual int SecurityLevel() { return 0; }
  virtual int AuxQuery(int /*first*/, int /*second*/) { return 0; }
  // The text of most kinds; the answer slot of kinds 27, 29 and 35 (null
  // when the reporter wants no answer).
  virtual void ReportProgress(int kind, int value, const char* text, void* answer);
  virtual void OnDisconnected(int first, int second);
  virtual void Close(int argument) = 0;
  virtual int IsConnected(int first, int second) = 0;
  virtual int AtEnd() = 0;
  virtual void Stop();
  virtual int IsBusyAbove();
  virtual void SetConnectedKind(int /*kind*/, int /*argument*/) {}
  virtual void SetConnectingKind(int /*kind*/, int /*argument*/) {}
  virtual int IsIdle(int first, int second);
  virtual void ScheduleDelete();
  virtual NetNode* Sink() { return nullptr; }
  virtual int HasId(uint32_t id, int argument);
  virtual void AddToDeferredList();
  virtual void ProcessDeferredList();
  virtual void SetNoRetry(int flag, int argument) = 0;
  virtual int IsClosed() = 0;

  // The one way to dispose of a node that may be in use; null does nothing.
  static void DestroyWhenIdle(NetNode* node);
  // 1 when the node or one above it runs without a user.
  static int IsUnattended(const NetNode* node) noexcept;
  // Deletes the listed nodes that are idle now and frees finished entries;
  // what the network housekeeping message runs for nodes.
  static void ProcessDeferredNodes();

  NetNode* Parent() const noexcept { return parent_; }
  MessageRouter* Target() const noexcept { return target_; }
  uint32_t Id() const noexcept { return id_; }
  int32_t CallDepth() const noexcept { return call_depth_; }
  bool IsConnectedFlag() const noexcept { return connected_; }
  void SetUnattended(bool unattended) noexcept { unattended_ = unattended; }
  // A hold from outside the node's own calls (one node keeping another
  // alive); every raise is matched by a lowering.
  void RaiseCallDepth() noexcept { ++call_depth_; }
  void LowerCallDepth() noexcept { --call_depth_; }

 protected:
  void SetParent(NetNode* parent) noexcept { parent_ = parent; }
  void SetConnectedFlag(bool connected) noexcept { connected_ = connected; }
  // Posts to the target (nothing without one); answers the router's result.
  int Post(MessageId id, MessageParam second, uint32_t delay_ms = 0);

 private:
  friend class NetCallGuard;
  friend class NetLayer;

  NetNode* parent_;
  MessageRouter* target_;
  uint32_t id_;
  int32_t call_depth_ = 0;
  bool connected_ = false;
  bool unattended_ = false;
};

// A node that owns the node below it.
class NetLayer : public NetNode {
 public:
  NetLayer(NetNode* parent, MessageRouter* target, NetNode* sink) noexcept;
  ~NetLayer() override;

  Status AttachListener(MessageListener* listener, NetNode* requester) override;
  int Load() override;
  void SendBytes(Own<uint8_t[]> buffer, uint32_t length) override;
  uint32_t ReadBytes(uint8_t* buffer, uint32_t capacity) override;
  uint32_t ReadRaw(uint8_t* buffer, uint32_t capacity) override;
  void Close(int /*argument*/) override {}
  int IsConnected(int /*first*/, int /*second*/) override { return 0; }
  int AtEnd() override { return 1; }
  void Stop() override;
  int IsIdle(int first, int second) override;
  NetNode* Sink() override { return sink_; }
  int HasId(uint32_t id, int argument) override;
  void SetNoRetry(int /*flag*/, int /*argument*/) override {}
  int IsClosed() override { return 1; }

  // The old sink is disposed of when idle; the new one is ours.
  virtual void SetSink(NetNode* sink);
  // The caller owns the answer.
  virtual NetNode* DetachSink();

 private:
  NetNode* sink_;
};
