/*
 * Answers whether a node belongs to a computed pattern by running the pattern's producer once per
 * tree and keeping the results in a hash set. Prepare must come before Match: it finds or adds the
 * index for the pattern's serial and the tree, evaluates from the given root and marks the index
 * complete. Match never evaluates anything; it looks the node up in that index. The indexes live
 * in a linked list owned by the cache that the evaluation state points to.
 */
#include "core/xslt/xpath/xpath_computed_pattern.h"

#include "core/base/memory/core_alloc.h"
#include "core/base/status/raise.h"
#include "core/xml/views/xml_tree_view.h"

namespace {

// Indexes are keyed by this number, not by the pattern's address, so a pattern built where a freed
// one stood cannot pick up its nodes.
uint64_t next_serial = 1;

// Must be a power of two, since Probe masks with the capacity minus one.
constexpr uint32_t FIRST_CAPACITY = 32;

}  // namespace

XPathPatternNodeIndex::XPathPatternNodeIndex(uint64_t pattern, XmlTreeView* tree) noexcept
    : pattern_(pattern), tree_(tree), tree_serial_(tree->Serial()) {}

XPathPatternNodeIndex::~XPathPatternNodeIndex() {
  for (uint32_t i = 0; i < capacity_; ++i)
    if (table_[i]) table_[i]->Release(nullptr);
  CoreFree(table_);
  // Unlinks the list in a loop, so a long one does not nest a destructor call per index.
  Own<XPathPatternNodeIndex> walk = std::move(next);
  while (walk) walk = std::move(walk->next);
}

// Returns the slot holding an equal node, or the empty slot where it would go. With 32 slots and
// hash 33 it tries slot 1, then (5 + 33 + 1) & 31 = 7, then (35 + 1 + 1) & 31 = 5. It needs a
// table with an empty slot, or the loop would not end.
uint32_t XPathPatternNodeIndex::Probe(const XPathNodeItem& item) const noexcept {
  const uint32_t mask = capacity_ - 1;
  uint32_t perturb = item.Hash();
  uint32_t j = perturb & mask;
  while (table_[j] && !XPathNodeItem::Equals(*table_[j], item)) {
    j = (5 * j + perturb + 1) & mask;
    perturb >>= 5;
  }
  return j;
}

bool XPathPatternNodeIndex::Contains(const XPathNodeItem& item) const noexcept {
  // The count test also keeps Probe away from a table not yet allocated.
  if (!count_ || item.Tree() != tree_) return false;
  return table_[Probe(item)] != nullptr;
}

void XPathPatternNodeIndex::Grow() {
  const uint32_t capacity = capacity_ ? capacity_ * 2 : FIRST_CAPACITY;
  if (capacity < capacity_ || capacity > (1u << 30)) RaiseNoMemory();
  auto** table = static_cast<XPathNodeItem**>(CoreAlloc(sizeof(XPathNodeItem*) * capacity));
  if (!table) RaiseNoMemory();
  for (uint32_t i = 0; i < capacity; ++i) table[i] = nullptr;
  XPathNodeItem** old = table_;
  const uint32_t old_capacity = capacity_;
  // Probe reads both members, so they must change before the old entries are placed again; the
  // pointers move over without new copies.
  table_ = table;
  capacity_ = capacity;
  for (uint32_t i = 0; i < old_capacity; ++i)
    if (old[i]) table_[Probe(*old[i])] = old[i];
  CoreFree(old);
}

void XPathPatternNodeIndex::Add(const XPathNodeItem& item) {
  if (item.Tree() != tree_) return;
  // Keeps the table at most half full: with 32 slots, a call that finds 16 nodes stored doubles it
  // first.
  if (2 * (count_ + 1) > capacity_) Grow();
  const uint32_t at = Probe(item);
  if (table_[at]) return;
  XPathNodeItem* copy = XPathNodeItem::Acquire(nullptr, true);
  auto guard = OnRaise([&] { copy->Release(nullptr); });
  copy->CopyFrom(item);
  table_[at] = copy;
  ++count_;
}

Status XPathPatternCache::Make(Own<XPathPatternCache>* out) noexcept {
  *out = MakeOwn<XPathPatternCache>();
  return *out ? STATUS_OK : STATUS_NO_MEMORY;
}

XPathPatternCache::~XPathPatternCache() = default;

void XPathPatternCache::ForgetTree(XmlTreeView* tree) noexcept {
  Own<XPathPatternNodeIndex>* link = &head_;
  while (*link) {
    if ((*link)->tree_ == tree) {
      // The link stays put after a removal, so the entry that slid into its place is tested too.
      Own<XPathPatternNodeIndex> gone = std::move(*link);
      *link = std::move(gone->next);
    } else {
      link = &(*link)->next;
    }
  }
}

XPathPatternNodeIndex* XPathPatternCache::Find(uint64_t pattern, XmlTreeView* tree) noexcept {
  const uint64_t serial = tree->Serial();
  Own<XPathPatternNodeIndex>* link = &head_;
  while (*link) {
    if ((*link)->tree_ == tree && (*link)->tree_serial_ != serial) {
      // Its view was freed and this one made in its place.
      Own<XPathPatternNodeIndex> gone = std::move(*link);
      *link = std::move(gone->next);
      continue;
    }
    if ((*link)->pattern_ == pattern && (*link)->tree_ == tree) {
      if (link != &head_) {
        // Moves the hit to the front, so repeated lookups of one pattern and tree end at once.
        Own<XPathPatternNodeIndex> found = std::move(*link);
        *link = std::move(found->next);
        found->next = std::move(head_);
        head_ = std::move(found);
      }
      return head_.get();
    }
    link = &(*link)->next;
  }
  return nullptr;
}

XPathPatternNodeIndex* XPathPatternCache::FindOrAdd(uint64_t pattern, XmlTreeView* tree) {
  if (XPathPatternNodeIndex* found = Find(pattern, tree)) return found;
  Own<XPathPatternNodeIndex> made = MakeOwn<XPathPatternNodeIndex>(pattern, tree);
  if (!made) RaiseNoMemory();
  made->next = std::move(head_);
  head_ = std::move(made);
  return head_.get();
}

uint32_t XPathPatternCache::Count() const noexcept {
  uint32_t count = 0;
  for (const XPathPatternNodeIndex* walk = head_.get(); walk; walk = walk->next.get()) ++count;
  return count;
}

XPathComputedPattern::XPathComputedPattern(Own<XPathNodeProducer> producer) noexcept
    : producer_(std::move(producer)), serial_(next_serial++) {}

XPathComputedPattern::~XPathComputedPattern() = default;

void XPathComputedPattern::Prepare(XPathEvalFrame* frame, XmlTreeView* tree, XmlTreeNode root) {
  XPathPatternCache* cache = frame->state->pattern_cache;
  if (!cache) RaiseFailure(STATUS_ERROR);
  XPathPatternNodeIndex* index = cache->FindOrAdd(serial_, tree);
  if (index->state == XPathPatternNodeIndex::COMPLETE) return;
  XPathNodeItem context;
  context.SetFixedSlot(true);
  context.AddRef();
  context.SetNode(tree, root);
  XPathEvalFrame inner;
  inner.InitChild(frame, &context, 1, 1);
  if (index->state == XPathPatternNodeIndex::EMPTY) {
    producer_->Reset(&inner, false);
    index->state = XPathPatternNodeIndex::FILLING;
  }
  for (;;) {
    XPathNodeItem* item = producer_->Next(&inner);
    if (!item) break;
    auto release = OnRaise([&] { item->Release(&inner); });
    index->Add(*item);
    item->Release(&inner);
    release.Pop();
  }
  inner.End();
  // Set only after the producer runs dry, because Match reports false for an index in any other
  // state.
  index->state = XPathPatternNodeIndex::COMPLETE;
}

bool XPathComputedPattern::Match(XPathEvalFrame* frame, XPathNodeItem* item) {
  XPathPatternCache* cache = frame->state->pattern_cache;
  XPathPatternNodeIndex* index = cache ? cache->Find(serial_, item->Tree()) : nullptr;
  return index && index->state == XPathPatternNodeIndex::COMPLETE && index->Contains(*item);
}
