/*
 * Gives chain nodes their memory and holds the pointer to the installed boxes implementation. A
 * block comes from the active pools module or, without one, from the heap, and a node's layout
 * part is built either inside that block or in a heap allocation of its own. The part remembers
 * which, and that decides whether destroying it frees memory.
 */
#include <cstddef>
#include <new>

#include "core/base/memory/core_alloc.h"
#include "core/layout/cascade/cascade_node.h"
#include "core/style/computed/cascade_pools_module.h"

namespace {

CascadeBoxes* g_boxes = nullptr;

// Rounds up to the strictest alignment: where that is 16, 40 becomes 48 and 48 stays 48.
constexpr std::size_t Round(std::size_t size) noexcept {
  return (size + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) *
         alignof(std::max_align_t);
}

// A block holds a header word, the node and its part; every block has this
// size whether it comes from the pool or the heap, so either may end in the
// pool.
constexpr std::size_t BLOCK_SIZE =
    alignof(std::max_align_t) + Round(sizeof(CascadeNode)) + Round(sizeof(CascadeNodePart));

class PooledNodeStorage final : public CascadeNodeStorage {
 public:
  void* TakeBlock() noexcept override {
    CascadePoolsModule* module = CascadePoolsModule::Active();
    return module ? module->NodePool().Take(BLOCK_SIZE) : CoreAlloc(BLOCK_SIZE);
  }
  void GiveBlock(void* block) noexcept override {
    CascadePoolsModule* module = CascadePoolsModule::Active();
    if (module)
      module->NodePool().Give(block);
    else
      CoreFree(block);
  }
  std::size_t BlockSize() const noexcept override { return BLOCK_SIZE; }
  CascadePartBase* MakePart(void* room) noexcept override {
    if (room) return new (room) CascadeNodePart(true);
    void* block = CoreAlloc(sizeof(CascadeNodePart));
    return block ? new (block) CascadeNodePart(false) : nullptr;
  }
};

PooledNodeStorage g_storage;

}  // namespace

CascadeNodePart::~CascadeNodePart() { FreeComputedStyle(alt_style); }

void CascadeNodePart::Clear() noexcept {
  FreeComputedStyle(alt_style);
  alt_style = nullptr;
  container = nullptr;
  marker_style = nullptr;
}

void CascadeNodePart::Destroy() noexcept {
  // Read first, because the destructor ends the object's life. A part inside a node's block goes
  // back with the block.
  bool in_block = in_block_;
  this->~CascadeNodePart();
  if (!in_block) CoreFree(this);
}

void InstallCascadeNodeStorage() noexcept { CascadeNodeStorage::Install(&g_storage); }

CascadeNode* AllocateCascadeNode() noexcept {
  InstallCascadeNodeStorage();
  return CascadeNode::Make();
}

void FreeCascadeNode(CascadeNode* node) noexcept { delete node; }

CascadeBoxes::~CascadeBoxes() {
  // Destroying an implementation that was already replaced leaves its successor installed.
  if (g_boxes == this) g_boxes = nullptr;
}

CascadeBoxes* CascadeBoxes::Current() noexcept { return g_boxes; }

void CascadeBoxes::Install(CascadeBoxes* boxes) noexcept { g_boxes = boxes; }
