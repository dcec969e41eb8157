// MessageHandlerNode: a named node of the front end's layer trees. It keeps
// two queues of messages (served last in, first out on its display and its
// work tick, their records pooled) and passes ticks and input on to its
// children. A node does not own its children: destroying a node unlinks it
// from its parent and its children.
//
// Threads: the thread that makes the front end's direct calls only; nothing
// is locked. The tree must not change while one of its ticks runs.
#pragma once

#include <cstdint>

#include "core/base/containers/ptr_vector.h"
#include "core/base/memory/own.h"
#include "core/base/strings/uni_string.h"
#include "embed/node_transform.h"

// One queued message: id, two parameters and its thread kind (2 display,
// any other value work).
struct HandlerMessage {
  int32_t id = 0;
  int32_t first = 0;
  int32_t second = 0;
  int32_t kind = 0;
};

// Fills a working transform of a node for a time value.
class HandlerTickListener {
 public:
  virtual ~HandlerTickListener() = default;
  virtual void FillTransform(NodeTransform* transform, uint32_t time_value) = 0;
  // Run around an image node's painting with the tick count; 0 ends the
  // painting there.
  virtual int32_t RunForPaint(uint32_t) { return 1; }
};

class MessageHandlerNode {
 public:
  static constexpr int32_t DISPLAY_KIND = 2;
  static constexpr int32_t WORK_KIND = 0;
  static constexpr int32_t FULL_OPACITY = 255;

  // A factor 0 to 255 of the node's time value.
  using OpacityCallback = int32_t (*)(uint32_t time_value);
  // Called for the node that takes an input nobody else handled.
  using InputCallback = void (*)(MessageHandlerNode* node, uint32_t time_value);
  // Where the nodes' debug texts go; none (the default) prints nothing.
  using DebugOutput = void (*)(const char* text);

  MessageHandlerNode() noexcept;
  virtual ~MessageHandlerNode();
  MessageHandlerNode(const MessageHandlerNode&) = delete;
  MessageHandlerNode& operator=(const MessageHandlerNode&) = delete;

  // The transforms are made with the node; false when memory ran out, and
  // the node must then not tick.
  bool IsComplete() const { return owned_first_ && owned_second_ && transform_; }
  Status SetName(std::u16string_view name) {
    return name_.Set(name.data(), static_cast<int>(name.size()));
  }
  const UniString& Name() const { return name_; }

  virtual int32_t Kind() const { return 0; }
  NodeTransform* FirstOwnedTransform() const { return owned_first_.get(); }
  NodeTransform* SecondOwnedTransform() const { return owned_second_.get(); }
  NodeTransform* Transform() const { return transform_.get(); }
  virtual void SetEnabled(bool enabled) { enabled_ = enabled; }
  virtual bool IsEnabled() const { return enabled_; }

  // The whole subtree, parents before children, then each node's display
  // queue after its children.
  void DisplayTick(uint32_t time_value, const NodeTransform* transform, int32_t opacity);
  // Children last to first, then the node's own test; 1 when taken.
  int32_t HandleInput(uint32_t time_value, int32_t first, int32_t second, uint32_t packed_position,
                      bool handled);
  // The second owned transform takes the parent's (the node's first owned
  // one at the top) with the value; the children take it in turn.
  void LayoutTick(uint32_t time_value, int32_t value, const NodeTransform* parent = nullptr);
  void WorkTick(uint32_t time_value, int32_t parameter);

  // The node keeps the listener (null: the default) and deletes the one before.
  void SetDisplayListener(Own<HandlerTickListener> listener) {
    display_listener_ = std::move(listener);
  }
  void SetWorkListener(Own<HandlerTickListener> listener) { work_listener_ = std::move(listener); }
  void SetOpacityCallback(OpacityCallback callback) { opacity_callback_ = callback; }
  void Enable() { enabled_ = true; }

  // The child's index when it is one already; else STATUS_OK once appended
  // (taken from its previous parent), STATUS_NO_MEMORY, or STATUS_ERROR for
  // a null child, the node itself or one of its ancestors.
  int32_t AddChild(MessageHandlerNode* child);
  // To the front of the list (index 0).
  void RaiseChild(MessageHandlerNode* child);
  void RemoveChild(MessageHandlerNode* child);
  void RemoveAllChildren();
  int32_t ChildCount() const { return children_.GetCount(); }
  MessageHandlerNode* Child(int32_t index) const { return children_.Get(index); }
  MessageHandlerNode* Parent() const { return parent_; }

  // 1, or 0 when the record cannot be allocated. The record joins the queue
  // of queue_kind; then the pool of record_kind is emptied.
  int32_t PostMessage(int32_t id, int32_t first, int32_t second, int32_t record_kind,
                      int32_t queue_kind);
  // 0 when the queue is empty; else 1 with the newest record copied out
  // (and kept in the pool of its own kind).
  int32_t GetMessage(HandlerMessage* out, int32_t queue_kind);
  virtual void HandleDisplayMessage(const HandlerMessage& message);
  virtual void HandleWorkMessage(const HandlerMessage& message);

  void SetOpacity(int32_t opacity) { opacity_ = opacity; }
  int32_t Opacity() const { return opacity_; }
  void SetMode(int32_t mode) { mode_ = mode; }
  int32_t Mode() const { return mode_; }
  uint32_t Serial() const { return serial_; }
  int32_t QueuedMessages(int32_t queue_kind) const { return QueueOf(queue_kind).GetCount(); }
  int32_t PooledRecords(int32_t record_kind) const { return PoolOf(record_kind).GetCount(); }

  static void SetInputCallback(InputCallback callback);
  static void SetDebugOutput(DebugOutput output);

 protected:
  HandlerTickListener* DisplayListener() const { return display_listener_.get(); }
  HandlerTickListener* WorkListener() const { return work_listener_.get(); }
  // The node's own test of a position for input; the base node takes none.
  virtual bool AcceptsPosition(int32_t, int32_t) const { return false; }
  // Run by the first work tick.
  virtual void Start(uint32_t, int32_t) {}

 private:
  PtrVector<HandlerMessage>& QueueOf(int32_t kind) {
    return kind == DISPLAY_KIND ? display_queue_ : work_queue_;
  }
  const PtrVector<HandlerMessage>& QueueOf(int32_t kind) const {
    return kind == DISPLAY_KIND ? display_queue_ : work_queue_;
  }
  PtrVector<HandlerMessage>& PoolOf(int32_t kind) {
    return kind == DISPLAY_KIND ? display_pool_ : work_pool_;
  }
  const PtrVector<HandlerMessage>& PoolOf(int32_t kind) const {
    return kind == DISPLAY_KIND ? display_pool_ : work_pool_;
  }
  static void FreeRecords(PtrVector<HandlerMessage>* records);
  bool IsSelfOrAncestor(const MessageHandlerNode* node) const;
  // One node's share of a display tick, before its children.
  void DisplayTickSelf(uint32_t time_value, int32_t opacity, Own<NodeTransform>* working);
  void ServeQueue(int32_t kind);

  Own<NodeTransform> owned_first_;
  Own<NodeTransform> owned_second_;
  UniString name_;
  PtrVector<HandlerMessage> work_queue_{10};
  PtrVector<HandlerMessage> display_queue_{10};
  PtrVector<HandlerMessage> work_pool_{10};
  PtrVector<HandlerMessage> display_pool_{10};
  int32_t opacity_ = FULL_OPACITY;
  int32_t mode_ = 0;
  Own<NodeTransform> third_;
  Own<NodeTransform> transform_;
  Own<HandlerTickListener> display_listener_;
  Own<HandlerTickListener> work_listener_;
  OpacityCallback opacity_callback_ = nullptr;
  int32_t word_one_ = 1;
  int32_t word_zero_ = 0;
  bool enabled_ = true;
  uint32_t serial_;
  PtrVector<MessageHandlerNode> children_{10};
  MessageHandlerNode* parent_ = nullptr;
  bool work_started_ = false;
};
