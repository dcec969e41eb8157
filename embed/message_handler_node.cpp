#include "embed/message_handler_node.h"

#include <atomic>
#include <cstdio>
#include <new>
#include <vector>

#include "embed/druv_async_queue.h"
#include "embed/druv_platform.h"

namespace {

std::atomic<uint32_t> g_next_serial{1};
std::atomic<MessageHandlerNode::InputCallback> g_input_callback{nullptr};
std::atomic<MessageHandlerNode::DebugOutput> g_debug_output{nullptr};

// Without a listener of its own a node has its transform set itself up.
class SelfSetUpListener : public HandlerTickListener {
 public:
  void FillTransform(NodeTransform* transform, uint32_t time_value) override {
    transform->SetUpFor(time_value);
  }
};

void Debug(const char* format, int count) {
  MessageHandlerNode::DebugOutput output = g_debug_output.load();
  if (!output) return;
  char text[96];
  std::snprintf(text, sizeof(text), format, count);
  output(text);
}

void DebugText(const char* text) {
  if (MessageHandlerNode::DebugOutput output = g_debug_output.load()) output(text);
}

uint32_t CurrentTick(uint32_t fallback) {
  DruvPlatform* platform = DruvAsyncQueue::Get().Platform();
  return platform ? platform->TickCount() : fallback;
}

// A listener fills the working transform; a missing one is installed as
// the self set-up one, which fills it for the tick's own time value.
void Fill(Own<HandlerTickListener>* listener, NodeTransform* transform, uint32_t time_value) {
  if (!transform) return;
  if (*listener) {
    (*listener)->FillTransform(transform, CurrentTick(time_value));
    return;
  }
  *listener = MakeOwn<SelfSetUpListener>();
  if (*listener) (*listener)->FillTransform(transform, time_value);
}

}  // namespace

MessageHandlerNode::MessageHandlerNode() noexcept
    : owned_first_(MakeNodeTransform()),
      owned_second_(MakeNodeTransform()),
      transform_(MakeNodeTransform()),
      serial_(g_next_serial.fetch_add(1)) {}

MessageHandlerNode::~MessageHandlerNode() {
  if (parent_) parent_->RemoveChild(this);
  for (MessageHandlerNode* child : children_) child->parent_ = nullptr;
  children_.Clear();
  FreeRecords(&work_queue_);
  FreeRecords(&display_queue_);
  FreeRecords(&work_pool_);
  FreeRecords(&display_pool_);
}

void MessageHandlerNode::SetInputCallback(InputCallback callback) {
  g_input_callback.store(callback);
}

void MessageHandlerNode::SetDebugOutput(DebugOutput output) { g_debug_output.store(output); }

void MessageHandlerNode::FreeRecords(PtrVector<HandlerMessage>* records) {
  for (HandlerMessage* record : *records) delete record;
  records->Clear();
}

bool MessageHandlerNode::IsSelfOrAncestor(const MessageHandlerNode* node) const {
  for (const MessageHandlerNode* at = this; at; at = at->parent_) {
    if (at == node) return true;
  }
  return false;
}

int32_t MessageHandlerNode::AddChild(MessageHandlerNode* child) {
  if (!child || child == this) return STATUS_ERROR.Value();
  // Only a node with children can be an ancestor: a leaf costs no walk.
  if (child->children_.GetCount() > 0 && IsSelfOrAncestor(child)) return STATUS_ERROR.Value();
  int32_t index = children_.Find(child);
  if (index >= 0) return index;
  Status status = children_.Add(child);
  if (status.IsError()) return status.Value();
  if (child->parent_) child->parent_->RemoveChild(child);
  child->parent_ = this;
  return status.Value();
}

void MessageHandlerNode::RaiseChild(MessageHandlerNode* child) {
  int32_t index = children_.Find(child);
  if (index <= 0) return;
  children_.Remove(index);
  // Room is there: the item just left.
  static_cast<void>(children_.Insert(0, child));
}

void MessageHandlerNode::RemoveChild(MessageHandlerNode* child) {
  if (children_.RemoveByItem(child).IsOk() && child->parent_ == this) child->parent_ = nullptr;
}

void MessageHandlerNode::RemoveAllChildren() {
  for (MessageHandlerNode* child : children_) child->parent_ = nullptr;
  children_.Clear();
}

int32_t MessageHandlerNode::PostMessage(int32_t id, int32_t first, int32_t second,
                                        int32_t record_kind, int32_t queue_kind) {
  Own<HandlerMessage> record = MakeOwn<HandlerMessage>();
  if (!record) return 0;
  record->id = id;
  record->first = first;
  record->second = second;
  record->kind = record_kind;
  PtrVector<HandlerMessage>& queue = QueueOf(queue_kind);
  if (queue.Add(record.get()).IsError()) return 0;
  static_cast<void>(record.release());
  FreeRecords(&PoolOf(record_kind));
  Debug("PostMessage sucessful. Messages in queue (including this): %d\n", queue.GetCount());
  return 1;
}

int32_t MessageHandlerNode::GetMessage(HandlerMessage* out, int32_t queue_kind) {
  PtrVector<HandlerMessage>& queue = QueueOf(queue_kind);
  if (queue.GetCount() == 0) return 0;
  Debug("GetMessage() successful. Messages in queue (including this): %d\n", queue.GetCount());
  HandlerMessage* record = queue.Remove(queue.GetCount() - 1);
  if (out) *out = *record;
  if (PoolOf(record->kind).Add(record).IsError()) delete record;
  return 1;
}

void MessageHandlerNode::HandleDisplayMessage(const HandlerMessage&) {
  DebugText("DisplayThreadMessageHandler\n");
}

void MessageHandlerNode::HandleWorkMessage(const HandlerMessage&) {
  DebugText("WorkThreadMessageHandler\n");
}

void MessageHandlerNode::ServeQueue(int32_t kind) {
  HandlerMessage message;
  while (GetMessage(&message, kind)) {
    if (kind == DISPLAY_KIND) {
      HandleDisplayMessage(message);
    } else {
      HandleWorkMessage(message);
    }
  }
}

void MessageHandlerNode::DisplayTickSelf(uint32_t time_value, int32_t opacity,
                                         Own<NodeTransform>* working) {
  working[0] = MakeNodeTransform();
  working[1] = MakeNodeTransform();
  Fill(&display_listener_, working[0].get(), time_value);
  Fill(&work_listener_, working[1].get(), time_value);
  if (working[1] && transform_) working[1]->ApplyTo(transform_.get());
  const int32_t factor = opacity_callback_ ? opacity_callback_(time_value) : FULL_OPACITY;
  opacity_ = static_cast<int32_t>(static_cast<int64_t>(opacity) * factor / FULL_OPACITY);
}

// The ticks walk the tree with a stack of their own, so a deep tree costs
// memory, not the thread's stack. A stack that cannot grow ends the walk.
void MessageHandlerNode::DisplayTick(uint32_t time_value, const NodeTransform*, int32_t opacity) {
  struct Frame {
    MessageHandlerNode* node;
    int32_t next;
    Own<NodeTransform> working[2];
  };
  if (!enabled_) return;
  try {
    std::vector<Frame> stack;
    stack.push_back(Frame{this, 0, {}});
    DisplayTickSelf(time_value, opacity, stack.back().working);
    while (!stack.empty()) {
      Frame& top = stack.back();
      MessageHandlerNode* node = top.node;
      if (top.next < node->children_.GetCount()) {
        MessageHandlerNode* child = node->children_.Get(top.next++);
        if (!child->enabled_) continue;
        stack.push_back(Frame{child, 0, {}});
        child->DisplayTickSelf(time_value, node->opacity_, stack.back().working);
        continue;
      }
      node->ServeQueue(DISPLAY_KIND);
      stack.pop_back();
    }
  } catch (const std::bad_alloc&) {
  }
}

int32_t MessageHandlerNode::HandleInput(uint32_t time_value, int32_t first, int32_t second,
                                        uint32_t packed_position, bool handled) {
  static_cast<void>(first);
  static_cast<void>(second);
  struct Frame {
    MessageHandlerNode* node;
    int32_t next;
    bool handled;
  };
  const auto x = static_cast<int32_t>(static_cast<int16_t>(packed_position & 0xFFFF));
  const auto y = static_cast<int32_t>(static_cast<int16_t>(packed_position >> 16));
  try {
    std::vector<Frame> stack;
    stack.push_back(Frame{this, children_.GetCount() - 1, handled});
    for (;;) {
      Frame& top = stack.back();
      if (top.next >= 0) {
        MessageHandlerNode* child = top.node->children_.Get(top.next--);
        stack.push_back(Frame{child, child->children_.GetCount() - 1, top.handled});
        continue;
      }
      bool taken = top.handled;
      InputCallback callback = g_input_callback.load();
      if (!taken && callback && top.node->AcceptsPosition(x, y)) {
        callback(top.node, time_value);
        taken = true;
      }
      stack.pop_back();
      if (stack.empty()) return taken ? 1 : 0;
      if (taken) stack.back().handled = true;
    }
  } catch (const std::bad_alloc&) {
    return handled ? 1 : 0;
  }
}

void MessageHandlerNode::LayoutTick(uint32_t, int32_t value, const NodeTransform* parent) {
  struct Frame {
    MessageHandlerNode* node;
    int32_t next;
  };
  auto own_share = [value](MessageHandlerNode* node, const NodeTransform* from) {
    if (!node->owned_second_) return;
    node->owned_second_->Take(from ? from : node->owned_first_.get(), value);
    if (value != 0) node->owned_second_->SetValue(value);
  };
  if (!enabled_) return;
  try {
    std::vector<Frame> stack;
    own_share(this, parent);
    stack.push_back(Frame{this, 0});
    while (!stack.empty()) {
      Frame& top = stack.back();
      if (top.next >= top.node->children_.GetCount()) {
        stack.pop_back();
        continue;
      }
      MessageHandlerNode* child = top.node->children_.Get(top.next++);
      if (!child->enabled_) continue;
      own_share(child, top.node->owned_second_.get());
      stack.push_back(Frame{child, 0});
    }
  } catch (const std::bad_alloc&) {
  }
}

void MessageHandlerNode::WorkTick(uint32_t time_value, int32_t parameter) {
  struct Frame {
    MessageHandlerNode* node;
    int32_t next;
  };
  // Started once, enabled or not; only an enabled node goes on to its children.
  auto enter = [time_value, parameter](MessageHandlerNode* node) {
    if (!node->work_started_) {
      node->Start(time_value, parameter);
      node->work_started_ = true;
    }
    return node->enabled_;
  };
  if (!enter(this)) return;
  try {
    std::vector<Frame> stack;
    stack.push_back(Frame{this, 0});
    while (!stack.empty()) {
      Frame& top = stack.back();
      if (top.next < top.node->children_.GetCount()) {
        MessageHandlerNode* child = top.node->children_.Get(top.next++);
        if (enter(child)) stack.push_back(Frame{child, 0});
        continue;
      }
      top.node->ServeQueue(WORK_KIND);
      stack.pop_back();
    }
  } catch (const std::bad_alloc&) {
  }
}
