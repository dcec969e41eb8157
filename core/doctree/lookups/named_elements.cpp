/*
 * Keeps two hash tables from a text to the elements that carry it: table_ by id and name
 * attribute, ids_ by GetIdValue. A query that finds its table missing builds it by walking the
 * tree; after that the add, remove and update methods edit single entries through AddUnder and
 * RemoveUnder. When memory runs out in such an edit the table concerned is dropped whole, so that
 * a later query rebuilds it and never reads a partial one. The update methods take the old text,
 * because an entry can be found only by the key it was filed under.
 */
#include "core/doctree/lookups/named_elements.h"

#include <cstring>
#include <string>

#include "core/base/strings/text_buffer.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"

namespace {

bool IsPowerOfTwo(int32_t n) noexcept { return n > 0 && (n & (n - 1)) == 0; }

bool SameText(const uni_char* a, const uni_char* b) noexcept {
  return a && b && std::u16string_view(a) == std::u16string_view(b);
}

bool IsIndexed(const MarkupNode* node) noexcept {
  // Layout-generated nodes pass this test; the walks over the tree skip them on their own.
  return node->IsElement() && node->Origin() != NODE_ORIGIN_DEFERRED_EVENTS;
}

}  // namespace

const uni_char* ElementId(const MarkupNode* element, TextBuffer* buffer) noexcept {
  // The returned text may lie in the buffer, so the buffer must live as long as the text is used,
  // and two texts held at once need two buffers.
  if (!element->HasAttribute(HTML_ATTRIBUTE_ID, 0, false)) return nullptr;
  return element->GetAttributeAsString(HTML_ATTRIBUTE_ID, 0, false, false, buffer);
}

const uni_char* ElementName(const MarkupNode* element, TextBuffer* buffer) noexcept {
  if (!element->HasAttribute(HTML_ATTRIBUTE_NAME, 0, false)) return nullptr;
  return element->GetAttributeAsString(HTML_ATTRIBUTE_NAME, 0, false, false, buffer);
}

bool NamedElementEntry::SetKey(std::u16string_view text) noexcept {
  key_ = MakeOwnArray<uni_char>(text.size() + 1);
  if (!key_) return false;
  std::copy(text.begin(), text.end(), key_.get());
  key_[text.size()] = 0;
  return true;
}

bool NamedElementEntry::Contains(const MarkupNode* element) const noexcept {
  for (int32_t i = count_ - 1; i >= 0; --i)
    if (At(i) == element) return true;
  return false;
}

// The array is full just when the count is a power of two: 1 grows to 2, 2 to 4, 4 to 8, while
// counts 5 to 7 still have room. A count of 0 needs no array, since the first element goes into
// single_.
bool NamedElementEntry::GrowForOneMore() noexcept {
  if (count_ == 0) return true;
  if (!IsPowerOfTwo(count_)) return true;
  Own<MarkupNode*[]> grown = MakeOwnArray<MarkupNode*>(static_cast<size_t>(count_) * 2);
  if (!grown) return false;
  // At reads the old store, single_ or the array, so the copy must be finished before items_ is
  // replaced.
  for (int32_t i = 0; i < count_; ++i) grown[i] = At(i);
  items_ = std::move(grown);
  single_ = nullptr;
  return true;
}

bool NamedElementEntry::Add(MarkupNode* element, bool created_now) noexcept {
  // Makes a second add harmless. AddNames relies on this when an element is already filed under an
  // unchanged key.
  if (Contains(element)) return true;
  if (count_ == 0) {
    single_ = element;
    count_ = 1;
    return true;
  }
  if (!GrowForOneMore()) return false;
  int32_t at;
  // created_now is the caller's word that the element follows those already here; it saves the
  // comparisons, and a wrong word would break the document order.
  if (created_now || !element->Next() || At(count_ - 1)->Precedes(element)) {
    at = count_;
  } else if (element->Precedes(At(0))) {
    // With two elements, one that is neither after the last nor before the first can only go
    // between them.
    at = 0;
  } else if (count_ == 2) {
    at = 1;
  } else {
    // Between positions 1 and count - 1: the first that follows it.
    int32_t low = 1, high = count_ - 1;
    // The element is known to come before the last one, so the search always has an answer. Adding
    // D to A, C, E, G: middle 2 is E, which D precedes, so high is 2; middle 1 is C, which it does
    // not, so low is 2 and D goes in before E.
    while (low < high) {
      const int32_t middle = (low + high) / 2;
      if (element->Precedes(items_[middle]))
        high = middle;
      else
        low = middle + 1;
    }
    at = low;
  }
  // Moves from the end down, so that no element is overwritten before it has been copied.
  for (int32_t i = count_; i > at; --i) items_[i] = items_[i - 1];
  items_[at] = element;
  ++count_;
  return true;
}

bool NamedElementEntry::Remove(const MarkupNode* element) noexcept {
  int32_t at = -1;
  for (int32_t i = count_ - 1; i >= 0 && at < 0; --i)
    if (At(i) == element) at = i;
  if (at < 0) return true;
  if (count_ == 1) {
    single_ = nullptr;
    count_ = 0;
    return true;
  }
  // Two or more elements are always held in the array, so items_ can be used directly here.
  for (int32_t i = at; i + 1 < count_; ++i) items_[i] = items_[i + 1];
  --count_;
  // Back to the form for one element: single_ is read from the array before the array is freed.
  if (count_ == 1) {
    single_ = items_[0];
    items_.reset();
    return true;
  }
  // Keeps the size that GrowForOneMore expects: going from 5 to 4 swaps the array of 8 for one of
  // 4. If that fails the element is already out, and false reports only the missing memory.
  if (IsPowerOfTwo(count_)) {
    Own<MarkupNode*[]> smaller = MakeOwnArray<MarkupNode*>(static_cast<size_t>(count_));
    if (!smaller) return false;
    for (int32_t i = 0; i < count_; ++i) smaller[i] = items_[i];
    items_ = std::move(smaller);
  }
  return true;
}

NamedElementTable::~NamedElementTable() = default;

NamedElementEntry* NamedElementTable::Find(const uni_char* key) const noexcept {
  return key ? Find(key, HashKey(key)) : nullptr;
}

NamedElementEntry* NamedElementTable::Find(const uni_char* key, uint32_t hash) const noexcept {
  void* entry = nullptr;
  // The hash must come from HashKey for this same key. Any status but OK reads as not found.
  if (!key || GetDataHashed(key, hash, &entry) != STATUS_OK) return nullptr;
  return static_cast<NamedElementEntry*>(entry);
}

void NamedElementIterator::Init(const NamedElementEntry* entry, const MarkupNode* ancestor, bool match_id,
                                bool match_name) noexcept {
  // The entry is borrowed, not copied. RemoveUnder deletes an entry that becomes empty, so an
  // iterator must not be used after such a change.
  entry_ = entry;
  ancestor_ = ancestor;
  match_id_ = match_id;
  match_name_ = match_name;
  position_ = 0;
}

MarkupNode* NamedElementIterator::Next() noexcept {
  if (!entry_) return nullptr;
  while (position_ < entry_->Count()) {
    MarkupNode* element = entry_->At(position_++);
    if (ancestor_ && !ancestor_->IsAncestorOf(element)) continue;
    // With both flags set no text is compared, since an element is in the entry only because its
    // id or name was the key. With one flag the attribute is read again, and with neither nothing
    // matches.
    if (!(match_id_ && match_name_)) {
      TextBuffer buffer;
      const bool matches = match_id_ ? SameText(ElementId(element, &buffer), entry_->Key())
                                     : match_name_ && SameText(ElementName(element, &buffer), entry_->Key());
      if (!matches) continue;
    }
    return element;
  }
  return nullptr;
}

namespace {

Status AddUnder(NamedElementTable* table, const uni_char* key, MarkupNode* element,
                bool created_now) noexcept {
  NamedElementEntry* entry = table->Find(key);
  if (entry) return entry->Add(element, created_now) ? STATUS_OK : STATUS_NO_MEMORY;
  Own<NamedElementEntry> made = MakeOwn<NamedElementEntry>();
  // Until the table has accepted the entry, made owns it, so each failing return frees it.
  // Releasing it before the table's Add succeeds would leak it.
  if (!made || !made->SetKey(key) || !made->Add(element, created_now)) return STATUS_NO_MEMORY;
  RETURN_IF_ERROR(table->Add(made->Key(), made.get()));
  made.release();
  return STATUS_OK;
}

// Drops an emptied entry; false when the entry could not shrink.
bool RemoveUnder(NamedElementTable* table, const uni_char* key,
                 const MarkupNode* element) noexcept {
  NamedElementEntry* entry = table->Find(key);
  if (!entry) return true;
  if (!entry->Remove(element)) return false;
  if (entry->Count() == 0) {
    void* data = nullptr;
    // The entry leaves the table before it is deleted, because its own key is the one used to look
    // it up.
    if (table->Remove(entry->Key(), &data) == STATUS_OK)
      delete static_cast<NamedElementEntry*>(data);
  }
  return true;
}

}  // namespace

Status NamedElementIndex::AddIdValue(MarkupNode* element, bool created_now) noexcept {
  // Does nothing until the table exists; BuildIdValues picks the element up later.
  if (!ids_ || !IsIndexed(element)) return STATUS_OK;
  const uni_char* value = element->GetIdValue();
  if (!value || !*value) return STATUS_OK;
  if (AddUnder(ids_.get(), value, element, created_now) != STATUS_OK) {
    // A table that lacks one element would give wrong answers, so all of it goes.
    ids_.reset();
    return STATUS_NO_MEMORY;
  }
  return STATUS_OK;
}

void NamedElementIndex::RemoveIdValue(const uni_char* key, const MarkupNode* element) noexcept {
  if (ids_ && key && !RemoveUnder(ids_.get(), key, element)) ids_.reset();
}

Status NamedElementIndex::BuildIdValues() noexcept {
  ids_ = MakeOwn<NamedElementTable>();
  if (!ids_) return STATUS_NO_MEMORY;
  for (TreeNode* walk = root_ ? root_->FirstChild() : nullptr; walk; walk = walk->Next()) {
    MarkupNode* node = static_cast<MarkupNode*>(walk);
    if (node->Origin() == NODE_ORIGIN_LAYOUT) continue;
    // The walk runs in document order, so true may append each element without comparing
    // positions. On failure AddIdValue has already dropped the table.
    RETURN_IF_ERROR(AddIdValue(node, true));
  }
  return STATUS_OK;
}

Status NamedElementIndex::UpdateIdValue(MarkupNode* element, const uni_char* old_value) noexcept {
  if (!ids_ || !IsIndexed(element)) return STATUS_OK;
  const uni_char* value = element->GetIdValue();
  if (old_value && value && SameText(old_value, value)) return STATUS_OK;
  // The old value must go first, as the element would otherwise stay filed under both. If the
  // removal drops the table, there is nothing left to add to.
  RemoveIdValue(old_value, element);
  return ids_ ? AddIdValue(element, false) : STATUS_NO_MEMORY;
}

Status NamedElementIndex::FindElementByIdValue(MarkupNode** out, const uni_char* text) noexcept {
  *out = nullptr;
  if (!ids_) RETURN_IF_ERROR(BuildIdValues());
  *out = FirstWithIdValue(text && *text ? ids_->Find(text) : nullptr, text);
  return STATUS_OK;
}

MarkupNode* NamedElementIndex::FirstWithIdValue(const NamedElementEntry* entry,
                                                const uni_char* text) const noexcept {
  for (int32_t i = 0; entry && i < entry->Count(); ++i) {
    // The entries are kept up to date; a node unlinked past the document's
    // hooks is still told apart by its top.
    MarkupNode* element = entry->At(i);
    const TreeNode* top = element;
    while (top->Parent()) top = top->Parent();
    if (top == root_ && SameText(element->GetIdValue(), text)) return element;
  }
  return nullptr;
}

Status NamedElementIndex::FindElementById(MarkupNode** out, const uni_char* text,
                                          bool by_id_value) noexcept {
  *out = nullptr;
  if (!text) return STATUS_OK;
  if (!table_ && Build() != STATUS_OK) return STATUS_NO_MEMORY;
  // Both tables hash alike; an empty one (a document without ids) is not
  // asked, so the text is hashed only for a table that may hold it.
  uint32_t hash = 0;
  bool hashed = false;
  // The hash is kept for the second table, which is asked only when no element has the text as its
  // id.
  if (table_->GetCount() > 0) {
    hash = table_->HashKey(text);
    hashed = true;
    if (const NamedElementEntry* entry = table_->Find(text, hash)) {
      // The entry may hold elements that only have the text as their name. The iterator passes
      // those over, and with none left the search goes on by ID value.
      NamedElementIterator found;
      found.Init(entry, nullptr, true, false);
      *out = found.Next();
      if (*out) return STATUS_OK;
    }
  }
  if (!by_id_value) return STATUS_OK;
  if (!ids_) RETURN_IF_ERROR(BuildIdValues());
  if (!*text || ids_->GetCount() == 0) return STATUS_OK;
  if (!hashed) hash = ids_->HashKey(text);
  *out = FirstWithIdValue(ids_->Find(text, hash), text);
  return STATUS_OK;
}

Status NamedElementIndex::AddOne(MarkupNode* element, bool created_now) noexcept {
  if (!IsIndexed(element)) return STATUS_OK;
  TextBuffer id_buffer, name_buffer;
  const uni_char* id = ElementId(element, &id_buffer);
  const uni_char* name = ElementName(element, &name_buffer);
  // An element whose id and name are the same text is filed once. A failure on the second key
  // leaves the first one filed, so callers drop the table.
  for (const uni_char* key : {id, SameText(id, name) ? nullptr : name}) {
    if (key) RETURN_IF_ERROR(AddUnder(table_.get(), key, element, created_now));
  }
  return STATUS_OK;
}

Status NamedElementIndex::Build() noexcept {
  table_ = MakeOwn<NamedElementTable>();
  if (!table_) return STATUS_NO_MEMORY;
  for (TreeNode* walk = root_ ? root_->FirstChild() : nullptr; walk; walk = walk->Next()) {
    MarkupNode* node = static_cast<MarkupNode*>(walk);
    if (node->Origin() == NODE_ORIGIN_LAYOUT) continue;
    // Nodes come in document order, which is what created_now needs.
    if (AddOne(node, true) != STATUS_OK) {
      table_.reset();
      return STATUS_NO_MEMORY;
    }
  }
  return STATUS_OK;
}

Status NamedElementIndex::AddNames(MarkupNode* node, bool whole_subtree, bool create) noexcept {
  // A table built now has the node already.
  const bool built_now = !table_ && create;
  Status status = built_now ? Build() : STATUS_OK;
  // A failed build need not end the work: ids_ may still exist and must take in the nodes.
  if (!table_ && !ids_) return status;
  const TreeNode* end = whole_subtree ? node->NextAfterSubtree() : node->Next();
  // With whole_subtree false the end is the next node, so the loop handles just the one. It stops
  // early once both tables are lost.
  for (TreeNode* walk = node; walk && walk != end && (table_ || ids_); walk = walk->Next()) {
    MarkupNode* each = static_cast<MarkupNode*>(walk);
    if (whole_subtree && each->Origin() == NODE_ORIGIN_LAYOUT) continue;
    if (table_ && !built_now && AddOne(each, false) != STATUS_OK) {
      table_.reset();
      status = STATUS_NO_MEMORY;
    }
    // Runs even when the name table was just built, since ids_ is a table of its own. The status
    // is only ever set to the error, so a later success does not hide it.
    if (AddIdValue(each, false) != STATUS_OK) status = STATUS_NO_MEMORY;
  }
  return status;
}

// The table must exist on entry and may be gone on return, so callers test table_ again before the
// next key.
void NamedElementIndex::RemoveFrom(const uni_char* key, const MarkupNode* element) noexcept {
  if (!RemoveUnder(table_.get(), key, element)) table_.reset();
}

Status NamedElementIndex::RemoveNames(MarkupNode* node, bool whole_subtree) noexcept {
  if (!table_ && !ids_) return STATUS_OK;
  // Remembered because the removals below return no status; a table lost on the way shows only by
  // comparison at the end.
  const bool had_table = table_ != nullptr;
  const bool had_ids = ids_ != nullptr;
  const TreeNode* end = whole_subtree ? node->NextAfterSubtree() : node->Next();
  for (TreeNode* walk = node; walk && walk != end && (table_ || ids_); walk = walk->Next()) {
    const MarkupNode* each = static_cast<const MarkupNode*>(walk);
    if (!IsIndexed(each)) continue;
    // The keys are read from the node's present attributes, so the node must still have the values
    // it was filed under. After a change the old text has to come through the update methods.
    RemoveIdValue(each->GetIdValue(), each);
    if (!table_) continue;
    TextBuffer id_buffer, name_buffer;
    const uni_char* id = ElementId(each, &id_buffer);
    const uni_char* name = ElementName(each, &name_buffer);
    if (id) RemoveFrom(id, each);
    // When id and name are equal the second removal finds the element gone and does nothing.
    if (name && table_) RemoveFrom(name, each);
  }
  return (had_table && !table_) || (had_ids && !ids_) ? STATUS_NO_MEMORY : STATUS_OK;
}

Status NamedElementIndex::UpdateNamedElement(MarkupNode* element, const uni_char* old_id,
                                             const uni_char* old_name) noexcept {
  if (!table_ || !IsIndexed(element)) return STATUS_OK;
  if (old_id) RemoveFrom(old_id, element);
  if (old_name && table_) RemoveFrom(old_name, element);
  if (!table_) return STATUS_NO_MEMORY;
  // Files the element under both present keys; for one that did not change, Add finds the element
  // already there. Passing false for create keeps this from building an index.
  return AddNames(element, false, false);
}

int32_t NamedElementIndex::FindNamedElements(NamedElementIterator* out, const MarkupNode* ancestor,
                                             const uni_char* text, bool match_id, bool match_name) noexcept {
  // Cleared first, so that the iterator delivers nothing if the build fails or the text is no key.
  out->Clear();
  if (!table_ && Build() != STATUS_OK) return -1;
  const NamedElementEntry* entry = table_->Find(text);
  if (!entry) return 0;
  out->Init(entry, ancestor, match_id, match_name);
  // No filter applies here, so the entry's count is exact. Otherwise the iterator is run once to
  // count, which takes time in proportion to the entry, and is then set back to its start for the
  // caller.
  if (!ancestor && match_id && match_name) return entry->Count();
  int32_t count = 0;
  while (out->Next()) ++count;
  out->Reset();
  return count;
}
