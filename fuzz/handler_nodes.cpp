// Byte-coded trees of message handler nodes, rings attempted included, with
// posts, takes and every kind of tick: after each step every child names its
// parent, every parent lists its child once, and no node is its own ancestor.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "embed/message_handler_node.h"

namespace {

constexpr int NODES = 8;

// Walks the live nodes and aborts on the first broken link. Both directions are tested, since a
// child's parent pointer and the parent's list could each go wrong alone.
void Check(std::unique_ptr<MessageHandlerNode>* nodes) {
  for (int i = 0; i < NODES; ++i) {
    MessageHandlerNode* node = nodes[i].get();
    if (!node) continue;
    for (int c = 0; c < node->ChildCount(); ++c) {
      MessageHandlerNode* child = node->Child(c);
      if (!child || child->Parent() != node) std::abort();
      for (int d = c + 1; d < node->ChildCount(); ++d) {
        if (node->Child(d) == child) std::abort();
      }
    }
    int steps = 0;
    for (MessageHandlerNode* at = node->Parent(); at; at = at->Parent()) {
      // Meeting the node itself means it is in a ring. The step limit catches a ring further up
      // that does not include it, where the walk would never end: 8 nodes allow at most 7
      // ancestors.
      if (at == node || ++steps > NODES) std::abort();
    }
    if (MessageHandlerNode* parent = node->Parent()) {
      int found = 0;
      for (int c = 0; c < parent->ChildCount(); ++c) found += parent->Child(c) == node;
      if (found != 1) std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::unique_ptr<MessageHandlerNode> nodes[NODES];
  for (auto& node : nodes) node = std::make_unique<MessageHandlerNode>();
  size_t at = 0;
  // Gives 0 past the end, so the last operation still runs when its arguments are cut off.
  auto next = [&]() -> uint8_t { return at < size ? data[at++] : 0; };
  while (at < size) {
    const uint8_t op = next();
    // The two picks may be the same node, and b may be an empty slot.
    MessageHandlerNode* a = nodes[next() % NODES].get();
    MessageHandlerNode* b = nodes[next() % NODES].get();
    // The new node goes into the slot op selects, not necessarily the empty one: op 21 fills slot
    // 5.
    if (!a) {
      nodes[op % NODES] = std::make_unique<MessageHandlerNode>();
      continue;
    }
    switch (op % 13) {
      case 0:
        // Called without a null test, so AddChild also meets null, the node itself and its own
        // ancestors; Check then shows whether a ring was formed.
        a->AddChild(b);
        break;
      case 1:
        if (b) a->RemoveChild(b);
        break;
      case 2:
        if (b) a->RaiseChild(b);
        break;
      case 3:
        a->RemoveAllChildren();
        break;
      case 4: {
        // Arguments are read into locals one by one, because the evaluation order inside a call is
        // unspecified and an input has to replay the same way everywhere.
        const int queue_kind = next() % 3;
        const int record_kind = next() % 3;
        const uint8_t second = next();
        const uint8_t first = next();
        const uint8_t id = next();
        a->PostMessage(id, first, second, record_kind, queue_kind);
        break;
      }
      case 5: {
        HandlerMessage message;
        a->GetMessage(&message, next() % 3);
        break;
      }
      case 6: {
        const uint8_t opacity = next();
        const uint8_t time_value = next();
        a->DisplayTick(time_value, nullptr, opacity);
        break;
      }
      case 7: {
        const uint8_t parameter = next();
        const uint8_t time_value = next();
        a->WorkTick(time_value, parameter);
        break;
      }
      case 8: {
        const auto value = static_cast<int8_t>(next());
        const uint8_t time_value = next();
        a->LayoutTick(time_value, value);
        break;
      }
      case 9: {
        const bool handled = next() & 1;
        // Repeats one byte in all four places: 0x12 becomes 0x12121212.
        const uint32_t packed_position = static_cast<uint32_t>(next()) * 0x01010101u;
        const uint8_t time_value = next();
        a->HandleInput(time_value, 0, 0, packed_position, handled);
        break;
      }
      case 10:
        a->SetEnabled(next() & 1);
        break;
      // The slot again comes from op: op 24 is case 11 and empties slot 0. The check below then
      // needs the destroyed node gone from its parent's list and from its children's parent
      // pointers.
      case 11:
        // A node goes and another takes its place.
        nodes[op % NODES].reset();
        break;
      default:
        a->SetOpacity(next());
        break;
    }
    Check(nodes);
  }
  return 0;
}
