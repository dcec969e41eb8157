// Random creation, moves, sizes, visibility, detaching, pointer events with
// capture, scrolls, paints and deletions in a view tree over memory platform
// views, with listeners that delete nodes while they are called: nothing
// dangles (the sanitizer sees), and every invalidation that reaches a
// platform view lies inside it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/display/testing/memory_child_view.h"
#include "core/display/tree/container_view_node.h"
#include "core/display/tree/plugin_view_node.h"
#include "core/display/tree/view_node.h"
#include "core/graphics/testing/test_pixel_routines.h"
#include "fuzz/fuzz_support.h"

namespace {

constexpr size_t SLOTS = 24;

// Listener keeps a pointer to Tree and Tree owns listeners, so Maybe can be defined only once Tree
// is complete.
struct Tree;

// Deletes the node in its victim slot when the byte it was given says so.
class Listener : public ViewNodeInputListener {
 public:
  // Bits 1 to 32 of the code choose the events that delete, and bit 128 arms them all. Code 129
  // deletes on a pointer move, code 1 deletes on nothing. Bit 1 is also the answer of OnWheel, and
  // bit 64 makes RedirectHit return null.
  Listener(Tree* tree, uint8_t code) : tree_(tree), code_(code) {}
  void OnPointerMove(PainterPoint, ViewNode*) override { Maybe(1); }
  void OnPointerDown(PainterPoint, int32_t, int32_t, ViewNode*) override { Maybe(2); }
  void OnPointerUp(PainterPoint, int32_t, ViewNode*) override { Maybe(4); }
  void OnPointerLeave() override { Maybe(8); }
  int32_t OnWheel(int32_t, int32_t, ViewNode*) override {
    // The deletion may take the very node being called, but Tree::Delete leaves the listeners
    // alone, so code_ can still be read afterwards.
    Maybe(16);
    return code_ & 1;
  }
  void OnPointerEnter() override { Maybe(32); }
  ViewNode* RedirectHit(PainterPoint p, ViewNode* node) override {
    return (code_ & 64) != 0 ? nullptr : node->ChildAt(p.x, p.y);
  }
  void OnSubtreeNotice(ViewNode*) override {}

 private:
  void Maybe(uint8_t bit);
  Tree* tree_;
  uint8_t code_;
};

class Hook : public ViewPaintHook {
 public:
  bool BeforePaint(intptr_t) override { return true; }
  void Paint(const PixelRect& rect, PortPainter* painter, ViewNode* node, int32_t,
             int32_t) override {
    // The rectangle to paint is expected in the node's own coordinates, with its top left corner
    // at 0, 0.
    fuzz::Check(PixelRect{0, 0, node->Width(), node->Height()}.ContainsRect(rect));
    painter->FillRect(rect);
  }
};

// A slot holds either a plain node or a plug-in entry, and At looks at both. Nodes keep raw
// pointers to the listeners and the hook, so those have to stay alive as long as the nodes.
// Deleting a node therefore leaves its listener in the slot until a later one replaces it.
struct Tree {
  Own<ViewNode> nodes[SLOTS];
  Own<PluginViewEntry> plugins[SLOTS];
  Own<Listener> listeners[SLOTS];
  Hook hook;
  size_t victim = 0;

  ViewNode* At(size_t slot) {
    // Any byte is a valid slot: 25 means slot 1, and 24 and 48 mean the root.
    slot %= SLOTS;
    if (nodes[slot] != nullptr) return nodes[slot].get();
    return plugins[slot] != nullptr ? plugins[slot]->GetNode() : nullptr;
  }
  void Delete(size_t slot) {
    slot %= SLOTS;
    if (slot == 0) return;  // the root container stays
    nodes[slot].reset();
    plugins[slot].reset();
  }
};

void Listener::Maybe(uint8_t bit) {
  // The victim stays the same for a whole operation, so a second event in it finds the slot
  // already empty and the reset does nothing.
  if ((code_ & bit) != 0 && (code_ & 128) != 0) tree_->Delete(tree_->victim);
}

class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool More() const { return at_ < size_; }
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  // Gives -64 to 63, rounding toward 0: byte 200 is -56 and becomes -28, while 255 is -1 and
  // becomes 0. Sizes read this way can be negative too.
  int32_t Coordinate() { return static_cast<int8_t>(Byte()) / 2; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TestPixelRoutines routines;
  MemoryViewFactory factory;
  Tree tree;
  {
    Own<ContainerViewNode> root;
    if (ContainerViewNode::Create(&root, nullptr, nullptr, nullptr).IsError()) return 0;
    root->SetSize(MemoryChildView::BUFFER_SIZE, MemoryChildView::BUFFER_SIZE);
    root->SetVisible(true);
    tree.nodes[0] = std::move(root);
  }
  // The root is the first node made, so the first platform view belongs to it. Delete refuses slot
  // 0, which keeps this pointer usable through the loop.
  MemoryChildView* root_view = factory.made[0];
  Reader in(data, size);
  // The second condition stops the loop once 60 platform views have been made, however long the
  // input is.
  while (in.More() && factory.made.size() < 60) {
    const uint8_t op = in.Byte();
    const size_t slot = in.Byte();
    ViewNode* node = tree.At(slot);
    // Set before the operation runs, because a listener may be called, and delete, in the middle
    // of it.
    tree.victim = in.Byte();
    switch (op % 14) {
      case 0:
      case 1: {  // a plain child or a container in a free slot
        const size_t free_slot = in.Byte() % SLOTS;
        // Needs a living parent and an empty slot; filling a used one would destroy the node in it
        // as a side effect. Slot 0 holds the root and so is never free.
        if (node == nullptr || tree.At(free_slot) != nullptr) break;
        if (op % 14 == 0) {
          static_cast<void>(ViewNode::CreateChild(&tree.nodes[free_slot], node));
        } else {
          // Create fills an Own of the container type, so the node goes through a local before it
          // moves into the slot of the base type.
          Own<ContainerViewNode> made;
          if (ContainerViewNode::Create(&made, nullptr, nullptr, node).IsOk())
            tree.nodes[free_slot] = std::move(made);
        }
        break;
      }
      case 2: {
        const size_t free_slot = in.Byte() % SLOTS;
        // Read before the check, so the bytes consumed don't depend on whether the node exists.
        const PixelRect rect{in.Coordinate(), in.Coordinate(), in.Coordinate(), in.Coordinate()};
        if (node == nullptr || tree.At(free_slot) != nullptr) break;
        if (PluginViewNode::Create(&tree.plugins[free_slot], rect, node).IsOk()) {
          tree.plugins[free_slot]->GetNode()->SetPluginRect(rect);
          tree.plugins[free_slot]->GetNode()->UpdatePlacement();
        }
        break;
      }
      case 3:
        tree.Delete(slot);
        break;
      case 4: {
        const uint8_t flags = in.Byte();
        const int32_t x = in.Coordinate(), y = in.Coordinate();
        if (node != nullptr) node->SetPosition(x, y, flags & 1, flags & 2);
        break;
      }
      case 5: {
        const int32_t w = in.Coordinate(), h = in.Coordinate();
        if (node != nullptr) node->SetSize(w, h);
        break;
      }
      case 6: {
        const uint8_t flags = in.Byte();
        if (node == nullptr) break;
        node->SetVisible(flags & 1);
        node->SetFlag(VIEW_DETACHED, flags & 2);
        node->SetFlag(VIEW_HIT_TESTABLE, flags & 4);
        node->SetFlag(VIEW_NO_SCROLL_COPY, flags & 8);
        // The bit only sets the hook; without it a hook set earlier stays.
        if ((flags & 16) != 0) node->SetPaintHook(&tree.hook);
        break;
      }
      case 7: {
        const uint8_t code = in.Byte();
        if (node == nullptr) break;
        // Assigning destroys the listener the slot held before, to which the node may still point.
        // The next line has to follow at once, with no call into the tree between them.
        tree.listeners[slot % SLOTS] = MakeOwn<Listener>(&tree, code);
        node->SetInputListener(tree.listeners[slot % SLOTS].get());
        break;
      }
      case 8: {  // pointer input at the root's platform view
        const uint8_t kind = in.Byte();
        // Gives -32 to 95, so points left of and above the view occur as well.
        const int32_t x = in.Coordinate() + 32, y = in.Coordinate() + 32;
        ViewInputListener* input = root_view->input_listener;
        switch (kind % 5) {
          case 0:
            input->PointerMoved(PainterPoint{x, y}, root_view);
            break;
          case 1:
            // The remainder by 5 picks the event and the quotient the button: kind 11 is a press
            // (11 % 5 = 1) of button 2 (11 / 5 % 3 = 2).
            input->ButtonPressed(kind / 5 % 3, 1, root_view);
            break;
          case 2:
            input->ButtonReleased(kind / 5 % 3, root_view);
            break;
          case 3:
            input->WheelTurned(1, 0);
            break;
          default:
            input->PointerLeft();
            break;
        }
        break;
      }
      case 9: {
        const int32_t dx = in.Coordinate(), dy = in.Coordinate();
        if (node != nullptr) node->Scroll(dx, dy);
        break;
      }
      case 10: {
        // May reach outside the node or have a negative size; the check after the switch requires
        // that what arrives at a platform view lies inside it all the same.
        const PixelRect rect{in.Coordinate(), in.Coordinate(), in.Coordinate(), in.Coordinate()};
        if (node != nullptr) node->Invalidate(rect);
        break;
      }
      case 11:
        if (node != nullptr) node->UpdateNow();
        break;
      case 12:
        if (node != nullptr) {
          // OnSubtreeNotice deletes nothing, so the node is still there for the second call.
          node->NotifySubtree();
          static_cast<void>(node->PrepareTree(0));
        }
        break;
      default:
        if (node != nullptr) {
          // Here y comes first in the input, and both bytes are read only when the node exists.
          const int32_t y = in.Coordinate();
          const int32_t x = in.Coordinate();
          static_cast<void>(node->HitTest(x, y));
          static_cast<void>(node->GetVisibleRect());
        }
        break;
    }
    for (MemoryChildView* view : factory.made) fuzz::Check(view->outside_invalidations == 0);
  }
  // Children first or parents first, by the input.
  for (size_t i = 0; i < SLOTS; ++i) tree.Delete((size % 2 == 0) ? i : SLOTS - 1 - i);
  // Delete skips slot 0, so the root is released by hand, after all other nodes and while the
  // listeners and the hook are still alive.
  tree.nodes[0].reset();
  return 0;
}
