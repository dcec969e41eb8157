/*
 * Collects XPath items and strings for evaluations: a list that keeps duplicates, a set of items
 * that drops them, and a set of copied strings. The list and the item set hold references that
 * only a call with a frame can release, so ReleaseAll has to run before they are destroyed. Both
 * sort into document order in one of two ways: a large collection from a single tree is placed by
 * one walk over that tree, and anything else, or a walk that misses nodes, goes to a merge sort.
 * The flags and the single tree noted while items are added decide which way is open. Out of
 * memory is raised, not returned.
 */
#include "core/xslt/xpath/xpath_node_set.h"

#include <cstring>

#include "core/base/memory/core_alloc.h"
#include "core/base/status/raise.h"
#include "core/xslt/xpath/xpath_eval_state.h"

namespace {

// Counts beyond this never fit an item array of 32-bit count.
constexpr uint32_t MAX_ITEMS = 0x10000000u;

// Returns a larger copy and leaves the old array alone, so a raise here costs the caller nothing;
// the caller frees the old one.
XPathNodeItem** GrowArray(XPathNodeItem** items, uint32_t count, uint32_t capacity) {
  auto* grown = static_cast<XPathNodeItem**>(CoreAlloc(sizeof(XPathNodeItem*) * capacity));
  if (!grown) RaiseNoMemory();
  if (count) std::memcpy(grown, items, sizeof(XPathNodeItem*) * count);
  return grown;
}

// The end of the ascending run that starts at the index.
uint32_t RunEnd(XPathNodeItem** items, uint32_t start, uint32_t count) {
  uint32_t end = start + 1;
  while (end < count && XPathNodeItem::Precedes(*items[end - 1], *items[end])) ++end;
  return end;
}

// Natural merge sort: runs already in order (the members of a union, the
// origins of a step) are merged as they stand.
void MergeSort(XPathNodeItem** items, XPathNodeItem** scratch, uint32_t count) {
  for (;;) {
    // Counts the merged pairs of a pass, not the single runs. For 5 1 3 2 the first pass merges 5
    // with 1 3 and copies 2 over, which counts two; the second merges 1 3 5 with 2, counts one and
    // ends the sort.
    uint32_t runs = 0;
    for (uint32_t low = 0; low < count;) {
      const uint32_t middle = RunEnd(items, low, count);
      ++runs;
      if (middle >= count) {
        // A last run without a partner must still reach scratch, since the whole of scratch is
        // copied back below.
        std::memcpy(scratch + low, items + low, sizeof(XPathNodeItem*) * (count - low));
        break;
      }
      const uint32_t high = RunEnd(items, middle, count);
      uint32_t left = low;
      uint32_t right = middle;
      uint32_t out = low;
      while (left < middle && right < high) {
        if (XPathNodeItem::Precedes(*items[left], *items[right]))
          scratch[out++] = items[left++];
        else
          scratch[out++] = items[right++];
      }
      while (left < middle) scratch[out++] = items[left++];
      while (right < high) scratch[out++] = items[right++];
      low = high;
    }
    std::memcpy(items, scratch, sizeof(XPathNodeItem*) * count);
    if (runs <= 1) return;
  }
}

}  // namespace

void XPathSortItems(XPathNodeItem** items, uint32_t count) {
  if (count < 2) return;
  // A pair needs no scratch array, so this case cannot raise for lack of memory.
  if (count == 2) {
    if (!XPathNodeItem::Precedes(*items[0], *items[1])) std::swap(items[0], items[1]);
    return;
  }
  auto* scratch = static_cast<XPathNodeItem**>(CoreAlloc(sizeof(XPathNodeItem*) * count));
  if (!scratch) RaiseNoMemory();
  MergeSort(items, scratch, count);
  CoreFree(scratch);
}

// Frees the arrays only: without a frame the items' references cannot be given back here.
XPathNodeList::~XPathNodeList() {
  CoreFree(items_);
  CoreFree(lookup_);
}

// Must run before count_ is raised, because a count of zero marks the first item, whose tree
// starts the record. Once a second tree is seen single_tree_ turns null and stays so until the
// list is empty again.
void XPathNodeList::Note(const XPathNodeItem& item) noexcept {
  if (item.Kind() == XPATH_NODE_ATTRIBUTE) flags_ |= HAS_ATTRIBUTE;
  if (item.Kind() == XPATH_NODE_NAMESPACE) flags_ |= HAS_NAMESPACE;
  if (count_ == 0) {
    single_tree_ = item.Tree();
  } else if (single_tree_ != item.Tree()) {
    single_tree_ = nullptr;
  }
}

void XPathNodeList::Append(XPathEvalFrame* frame, XPathNodeItem* item) {
  // Room is made before the item is shared, so a failed growth leaves no reference behind.
  // Capacity goes 8, 16, 32 and so on.
  if (count_ == capacity_) {
    if (capacity_ >= MAX_ITEMS) RaiseNoMemory();
    const uint32_t grown = capacity_ ? capacity_ * 2 : 8;
    XPathNodeItem** items = GrowArray(items_, count_, grown);
    CoreFree(items_);
    items_ = items;
    capacity_ = grown;
  }
  XPathNodeItem* shared = XPathNodeItem::Share(frame, item, false);
  Note(*shared);
  items_[count_++] = shared;
}

void XPathNodeList::AppendAll(XPathEvalFrame* frame, const XPathNodeList& other) {
  for (uint32_t i = 0; i < other.count_; ++i) Append(frame, other.items_[i]);
}

void XPathNodeList::ReleaseAll(XPathEvalFrame* frame) noexcept {
  for (uint32_t i = 0; i < count_; ++i) items_[i]->Release(frame);
  count_ = 0;
}

// The list's reference passes to the caller, who must release it. The index must be below count_.
// The flags and single_tree_ are not worked out again, which can only rule out the walk, never
// wrongly allow it.
XPathNodeItem* XPathNodeList::RemoveAt(uint32_t index) noexcept {
  XPathNodeItem* item = items_[index];
  std::memmove(items_ + index, items_ + index + 1, sizeof(XPathNodeItem*) * (count_ - index - 1));
  --count_;
  return item;
}

// Returns true when items_ is in document order; false leaves every item in items_, in some order,
// for the merge sort. The lookup is a power of two of at least twice the count, so probing always
// meets a free slot: 100 items take 256.
bool XPathNodeList::SortByWalk() {
  uint32_t capacity = 64;
  while (capacity < count_ * 2) capacity *= 2;
  if (capacity > lookup_capacity_) {
    auto* grown = static_cast<LookupEntry*>(CoreAlloc(sizeof(LookupEntry) * capacity));
    if (!grown) RaiseNoMemory();
    CoreFree(lookup_);
    lookup_ = grown;
    lookup_capacity_ = capacity;
  }
  std::memset(lookup_, 0, sizeof(LookupEntry) * lookup_capacity_);
  const uint32_t mask = lookup_capacity_ - 1;
  int32_t bits = 0;
  while ((1u << bits) < lookup_capacity_) ++bits;
  // Node addresses share their low bits; the product's high bits do not.
  auto slot_of = [&](XmlTreeNode node) {
    // Takes the top bits of the product as the slot; with 256 slots bits is 8 and the shift 56.
    // Linear probing then stops at the node's own entry or at a free one.
    uint32_t at = static_cast<uint32_t>((static_cast<uint64_t>(node) * 0x9E3779B97F4A7C15ull) >> (64 - bits));
    while (lookup_[at].node && lookup_[at].node != node) at = (at + 1) & mask;
    return at;
  };
  for (uint32_t i = 0; i < count_; ++i) {
    const XmlTreeNode node = items_[i]->Node();
    const uint32_t at = slot_of(node);
    // A node twice: the merge sort keeps both.
    if (lookup_[at].node) return false;
    // The entry keeps the item pointer as well, because the walk below overwrites items_.
    lookup_[at] = LookupEntry{node, items_[i]};
  }
  XmlTreeView* tree = single_tree_;
  tree->ClearFilters();
  uint32_t placed = 0;
  // Stops as soon as every item is placed, so nodes after the last one are not visited.
  for (XmlTreeNode node = tree->GetRoot(items_[0]->Node()); node && placed < count_;
       node = tree->GetNextInDocument(node)) {
    const LookupEntry& entry = lookup_[slot_of(node)];
    if (entry.node) items_[placed++] = entry.item;
  }
  if (placed == count_) return true;
  // Nodes the walk did not meet: all of them again, for the merge sort.
  placed = 0;
  for (uint32_t i = 0; i < lookup_capacity_; ++i)
    if (lookup_[i].node) items_[placed++] = lookup_[i].item;
  return false;
}

void XPathNodeList::Sort() {
  // The tree's order test can cost a scan of siblings; one walk costs the
  // tree once.
  if (count_ > XPathNodeSet::WALK_SORT_ABOVE && single_tree_ && !(flags_ & (HAS_ATTRIBUTE | HAS_NAMESPACE)) &&
      SortByWalk())
    return;
  XPathSortItems(items_, count_);
}

XPathNodeSet::~XPathNodeSet() { CoreFree(items_); }

void XPathNodeSet::ReleaseAll(XPathEvalFrame* frame) noexcept {
  for (uint32_t i = 0; i < count_; ++i) items_[i]->Release(frame);
  // The table repeats the pointers of items_, so it has to be emptied too, or Find would compare
  // against released items. The block itself is kept for reuse.
  if (table_) std::memset(table_, 0, sizeof(XPathNodeItem*) * capacity_);
  count_ = 0;
}

// Follows the probe sequence that Insert uses; the two must stay alike. With 16 slots, hash 4
// tries slots 4, 9, 14 and 7. Once p has been shifted to zero, the step 5 * j + 1 reaches every
// slot of a power-of-two table, so the search ends as long as one is free.
XPathNodeItem* XPathNodeSet::Find(const XPathNodeItem& item) const noexcept {
  if (!table_) return nullptr;
  const uint32_t mask = capacity_ - 1;
  uint32_t p = item.Hash();
  uint32_t j = p;
  for (XPathNodeItem* entry = table_[j & mask]; entry; entry = table_[j & mask]) {
    if (XPathNodeItem::Equals(*entry, item)) return entry;
    j = p + 5 * j + 1;
    p >>= 5;
  }
  return nullptr;
}

// Makes no check for an equal item and needs a free slot: Add calls Find and Grow first.
void XPathNodeSet::Insert(XPathNodeItem* item) noexcept {
  const uint32_t mask = capacity_ - 1;
  uint32_t p = item->Hash();
  uint32_t j = p;
  while (table_[j & mask]) {
    j = p + 5 * j + 1;
    p >>= 5;
  }
  table_[j & mask] = item;
}

void XPathNodeSet::Grow() {
  // The items array (limit entries) and the table are one block.
  const uint32_t capacity = capacity_ ? capacity_ * 2 : 16;
  // The limit is half the table: 8 items with 16 slots, then 16 with 32. That keeps the table at
  // most half full.
  const uint32_t limit = capacity_ ? capacity_ : 8;
  if (capacity > MAX_ITEMS) RaiseNoMemory();
  const size_t bytes = sizeof(XPathNodeItem*) * (static_cast<size_t>(limit) + capacity);
  auto* block = static_cast<XPathNodeItem**>(CoreAlloc(bytes));
  if (!block) RaiseNoMemory();
  std::memset(block, 0, bytes);
  if (count_) std::memcpy(block, items_, sizeof(XPathNodeItem*) * count_);
  // Frees the old table as well, since it lies in the same block; only items_ may ever be passed
  // to CoreFree.
  CoreFree(items_);
  items_ = block;
  table_ = block + limit;
  capacity_ = capacity;
  limit_ = limit;
  // Slots depend on the mask, so every item is entered anew in the larger table.
  for (uint32_t i = 0; i < count_; ++i) Insert(items_[i]);
}

// Returns 1 when the item was added and 0 when an equal one is present; the first one stays, and
// the caller keeps its own reference in both cases.
int32_t XPathNodeSet::Add(XPathEvalFrame* frame, XPathNodeItem* item) {
  if (Find(*item)) return 0;
  // Growing comes before sharing, so that a raise leaves no unowned reference, and before Insert,
  // which needs the free slot.
  if (count_ == limit_) Grow();
  XPathNodeItem* shared = XPathNodeItem::Share(frame, item, false);
  if (item->Kind() == XPATH_NODE_ATTRIBUTE) flags_ |= XPathNodeList::HAS_ATTRIBUTE;
  if (item->Kind() == XPATH_NODE_NAMESPACE) flags_ |= XPathNodeList::HAS_NAMESPACE;
  if (count_ == 0) {
    single_tree_ = shared->Tree();
  } else if (single_tree_ != shared->Tree()) {
    single_tree_ = nullptr;
  }
  Insert(shared);
  items_[count_++] = shared;
  return 1;
}

bool XPathNodeSet::SortByWalk() noexcept {
  XmlTreeView* tree = single_tree_;
  // The walk must see every node: no filter may hide one.
  tree->ClearFilters();
  // A probe on the stack lets each node of the walk be looked up by value, without allocating an
  // item.
  XPathNodeItem probe;
  uint32_t placed = 0;
  const XmlTreeNode root = tree->GetRoot(items_[0]->Node());
  for (XmlTreeNode node = root; node && placed < count_; node = tree->GetNextInDocument(node)) {
    probe.SetNode(tree, node);
    // Only the first node of a text run is an XPath node; the others are
    // not in the set.
    if (XPathNodeItem* found = Find(probe)) items_[placed++] = found;
  }
  // Every item was found once, and overwriting items_ on the way was harmless because the table
  // still held all the pointers.
  if (placed == count_) return true;
  // Nodes the walk did not meet (a detached subtree, nodes the view hides):
  // the whole set again from the table, for the merge sort.
  placed = 0;
  for (uint32_t i = 0; i < capacity_; ++i)
    if (table_[i]) items_[placed++] = table_[i];
  return false;
}

void XPathNodeSet::Sort(XPathEvalFrame*) {
  walked_ = false;
  if (count_ < 2) return;
  if (count_ > WALK_SORT_ABOVE && !(flags_ & (XPathNodeList::HAS_ATTRIBUTE | XPathNodeList::HAS_NAMESPACE)) &&
      single_tree_) {
    // Records that the walk was tried, even if it falls back to the merge sort.
    walked_ = true;
    if (SortByWalk()) return;
  }
  XPathSortItems(items_, count_);
}

// Starts from the length and runs from the last character to the first. For "ab" that is 3 * 2 +
// 98 = 104, then 3 * 104 + 97 = 409, which is slot 9 of 16.
uint32_t XPathStringSet::HashOf(const uni_char* text, int32_t length) noexcept {
  uint32_t hash = static_cast<uint32_t>(length);
  for (int32_t i = length; i-- > 0;) hash = 3 * hash + text[i];
  return hash;
}

// Gives the slot of the equal string or, failing that, the free slot where it belongs; the caller
// tells them apart by whether text is null. The table must exist and have a free slot, or the loop
// would not end.
int32_t XPathStringSet::Probe(const uni_char* text, int32_t length, uint32_t hash) const noexcept {
  const uint32_t mask = capacity_ - 1;
  for (uint32_t i = hash & mask;; i = (i + 1) & mask) {
    const Entry& entry = table_[i];
    if (!entry.text) return static_cast<int32_t>(i);
    if (entry.hash == hash && entry.length == length &&
        std::memcmp(entry.text, text, sizeof(uni_char) * static_cast<size_t>(length)) == 0)
      return static_cast<int32_t>(i);
  }
}

void XPathStringSet::Grow() {
  const uint32_t capacity = capacity_ ? capacity_ * 2 : 16;
  if (capacity > MAX_ITEMS) RaiseNoMemory();
  auto* table = static_cast<Entry*>(CoreAlloc(sizeof(Entry) * capacity));
  if (!table) RaiseNoMemory();
  std::memset(table, 0, sizeof(Entry) * capacity);
  Entry* old = table_;
  const uint32_t old_capacity = capacity_;
  // Probe reads table_ and capacity_, so both are switched before the old entries are moved. Their
  // stored hashes are reused and their texts change owner without being copied.
  table_ = table;
  capacity_ = capacity;
  for (uint32_t i = 0; i < old_capacity; ++i)
    if (old[i].text) table_[Probe(old[i].text, old[i].length, old[i].hash)] = old[i];
  CoreFree(old);
}

namespace {
// The empty string is stored as this one shared text, never copied.
uni_char g_empty_text[1] = {0};
}  // namespace

int32_t XPathStringSet::Add(const uni_char* text, int32_t length) {
  if (!text) length = 0;
  if (Contains(text, length)) return 0;
  // Keeps the table at most half full: 16 slots take 8 strings, and the ninth doubles them. A
  // string already present returns earlier and never causes growth.
  if ((count_ + 1) * 2 > capacity_) Grow();
  const uint32_t hash = HashOf(text, length);
  // A slot counts as taken when its text is not null, so the empty string needs a real address
  // too.
  uni_char* copy = g_empty_text;
  if (length > 0) {
    copy = static_cast<uni_char*>(CoreAlloc(sizeof(uni_char) * (static_cast<size_t>(length) + 1)));
    if (!copy) RaiseNoMemory();
    std::memcpy(copy, text, sizeof(uni_char) * static_cast<size_t>(length));
    copy[length] = 0;
  }
  table_[Probe(copy, length, hash)] = Entry{copy, length, hash};
  ++count_;
  return 1;
}

bool XPathStringSet::Contains(const uni_char* text, int32_t length) const noexcept {
  if (!table_) return false;
  if (!text) {
    text = g_empty_text;
    length = 0;
  }
  return table_[Probe(text, length, HashOf(text, length))].text != nullptr;
}

void XPathStringSet::Clear() noexcept {
  // The table stays for the next run.
  for (uint32_t i = 0; i < capacity_; ++i) {
    // The shared empty text is static storage and must not reach CoreFree; the other texts are
    // copies this set owns.
    if (table_[i].text && table_[i].text != g_empty_text) CoreFree(table_[i].text);
    table_[i] = Entry{nullptr, 0, 0};
  }
  count_ = 0;
}

XPathStringSet::~XPathStringSet() {
  // The copies are reachable only through the table, so they are freed before it.
  Clear();
  CoreFree(table_);
}
