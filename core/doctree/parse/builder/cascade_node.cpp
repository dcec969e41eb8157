/*
 * Allocates cascade nodes and keeps the chain they form. While a storage is installed, a node and
 * its part can share one pool block; otherwise the node comes from the heap without a part. A push
 * reuses the node that follows when there is one, so clearing empties nodes in place and leaves
 * them linked for the next push.
 */
#include "core/doctree/parse/builder/cascade_node.h"

#include <new>

#include "core/base/memory/core_alloc.h"

namespace {

// Shared by all nodes and not owned here.
CascadeNodeStorage* g_storage = nullptr;

// Every node block starts with a word telling where it came from, so a node
// made before the cascade started never reaches its pool.
constexpr std::size_t BLOCK_HEADER = alignof(std::max_align_t);
constexpr uint32_t FROM_HEAP = 0x48454150u;
constexpr uint32_t FROM_POOL = 0x504F4F4Cu;

uint32_t* HeaderOf(void* node) noexcept {
  return reinterpret_cast<uint32_t*>(static_cast<char*>(node) - BLOCK_HEADER);
}

// Rounds the node's size up so that a part behind it is aligned: with 16-byte alignment, 100 bytes
// would span 112.
constexpr std::size_t NodeSpan() noexcept {
  return (sizeof(CascadeNode) + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) *
         alignof(std::max_align_t);
}

}  // namespace

CascadePartBase::~CascadePartBase() = default;

CascadeNodeStorage::~CascadeNodeStorage() {
  // A storage that has already been replaced must not uninstall its successor.
  if (g_storage == this) g_storage = nullptr;
}

CascadeNodeStorage* CascadeNodeStorage::Current() noexcept { return g_storage; }

void CascadeNodeStorage::Install(CascadeNodeStorage* storage) noexcept { g_storage = storage; }

void* CascadeNode::operator new(std::size_t size) noexcept {
  void* block = nullptr;
  uint32_t origin = FROM_HEAP;
  if (g_storage && g_storage->BlockSize() >= BLOCK_HEADER + size) {
    block = g_storage->TakeBlock();
    origin = FROM_POOL;
  } else {
    block = CoreAlloc(BLOCK_HEADER + size);
  }
  // Because this operator is noexcept, a null result makes the new expression skip the constructor
  // and yield null, which Make tests for.
  if (!block) return nullptr;
  *static_cast<uint32_t*>(block) = origin;
  return static_cast<char*>(block) + BLOCK_HEADER;
}

void CascadeNode::operator delete(void* node) noexcept {
  if (!node) return;
  void* block = HeaderOf(node);
  if (*HeaderOf(node) == FROM_POOL && g_storage)
    g_storage->GiveBlock(block);
  else
    CoreFree(block);
}

// Only for a node made by new.
static void* RoomAfter(CascadeNode* node) noexcept {
  if (!g_storage || *HeaderOf(node) != FROM_POOL) return nullptr;
  if (g_storage->BlockSize() < BLOCK_HEADER + NodeSpan()) return nullptr;
  return reinterpret_cast<char*>(node) + NodeSpan();
}

CascadeNode* CascadeNode::Make() noexcept {
  CascadeNode* node = new CascadeNode;
  if (!node || !g_storage) return node;
  node->part_room_ = RoomAfter(node);
  CascadePartBase* part = g_storage->MakePart(node->part_room_);
  if (!part) {
    // The caller gets either a node with its part or nothing while a storage is installed.
    delete node;
    return nullptr;
  }
  node->part_ = part;
  return node;
}

CascadeNode::~CascadeNode() {
  if (own_list_) {
    ListHead* list = own_list_;
    own_list_ = nullptr;
    // The node leaves its list first, or DeleteAll would reach the node being destroyed.
    Unlink();
    list->DeleteAll();
    delete list;
  }
  if (part_) {
    CascadePartBase* part = part_;
    part_ = nullptr;
    part->Destroy();
  }
}

void CascadeNode::SetPart(CascadePartBase* part) noexcept {
  // Setting the same part again must not destroy it.
  if (part_ && part_ != part) part_->Destroy();
  part_ = part;
}

bool CascadeNode::EnsurePart() noexcept {
  if (part_) return true;
  if (!g_storage) return false;
  part_ = g_storage->MakePart(part_room_);
  return part_ != nullptr;
}

CascadeNode* CascadeNode::NextOrNew() noexcept {
  if (CascadeNode* next = Next()) return next;
  // Only a node outside any list makes one, so the followers, being in it, never own lists
  // themselves.
  if (!List()) {
    own_list_ = new (std::nothrow) ListHead;
    if (!own_list_) return nullptr;
    AppendTo(own_list_);
  }
  CascadeNode* next = Make();
  if (next) next->InsertAfter(this);
  return next;
}

CascadeNode* CascadeNode::PushChild(MarkupNode* element) noexcept {
  CascadeNode* next = NextOrNew();
  if (!next) return nullptr;
  next->Clear();
  next->element_ = element;
  // Clear leaves this flag alone, so a reused node needs it reset here.
  next->end_known_ = false;
  return next;
}

void CascadeNode::Clear() noexcept {
  element_ = nullptr;
  closed_ = false;
  has_alt_style_ = false;
  pending_end_ = false;
  before_resume_ = false;
  no_paint_ = false;
  background_per_line_ = false;
  if (part_) part_->Clear();
}

uint32_t CascadeNode::ClearFollowing(bool include_self) noexcept {
  uint32_t closed = 0;
  if (include_self) {
    closed |= closed_ ? 1u : 0u;
    Clear();
  }
  // Stops at the first node without an element; closed_ is read before Clear resets it.
  for (CascadeNode* node = Next(); node && node->element_; node = node->Next()) {
    closed |= node->closed_ ? 1u : 0u;
    node->Clear();
  }
  return closed;
}
