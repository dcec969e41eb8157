// The index of elements by id and by name that scripts ask many times:
// built on first use over the tree, kept up to date as nodes are inserted,
// committed, renamed and removed. Each key's elements are in document order.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/containers/string_key_table.h"
#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"

class MarkupNode;

class NamedElementEntry {
 public:
  NamedElementEntry() noexcept = default;
  NamedElementEntry(const NamedElementEntry&) = delete;
  NamedElementEntry& operator=(const NamedElementEntry&) = delete;

  const uni_char* Key() const noexcept { return key_.get(); }
  int32_t Count() const noexcept { return count_; }
  MarkupNode* At(int32_t index) const noexcept { return items_ ? items_[index] : single_; }
  // A copy of the text as the key; false when out of memory.
  bool SetKey(std::u16string_view text) noexcept;
  // In document order; created_now puts it at the end. False when out of
  // memory (the entry unchanged).
  bool Add(MarkupNode* element, bool created_now) noexcept;
  // Nothing when the element is not in the entry; false when a smaller
  // array could not be made (the entry still right).
  bool Remove(const MarkupNode* element) noexcept;
  bool Contains(const MarkupNode* element) const noexcept;

 private:
  // Grows to twice the count when the count is a power of two.
  bool GrowForOneMore() noexcept;

  Own<uni_char[]> key_;
  // With one element and no array it stands alone.
  MarkupNode* single_ = nullptr;
  Own<MarkupNode*[]> items_;
  int32_t count_ = 0;
};

class NamedElementTable : public StringKeyTable {
 public:
  NamedElementTable() noexcept : StringKeyTable(true, &DeleteHashData<NamedElementEntry>) {}
  ~NamedElementTable() override;
  NamedElementEntry* Find(const uni_char* key) const noexcept;
  // With the key's hash (HashKey): every such table hashes alike.
  NamedElementEntry* Find(const uni_char* key, uint32_t hash) const noexcept;
};

class NamedElementIterator {
 public:
  void Init(const NamedElementEntry* entry, const MarkupNode* ancestor, bool match_id, bool match_name) noexcept;
  void Clear() noexcept { entry_ = nullptr; }
  void Reset() noexcept { position_ = 0; }
  // The next element inside the ancestor whose id or name (as asked) is
  // the key; null at the end.
  MarkupNode* Next() noexcept;

 private:
  const NamedElementEntry* entry_ = nullptr;
  const MarkupNode* ancestor_ = nullptr;
  bool match_id_ = true;
  bool match_name_ = true;
  int32_t position_ = 0;
};

// A document's index. The document holds it and its tree's root.
class NamedElementIndex {
 public:
  explicit NamedElementIndex(const MarkupNode* root = nullptr) noexcept : root_(root) {}
  void SetRoot(const MarkupNode* root) noexcept {
    root_ = root;
    table_.reset();
    ids_.reset();
  }
  bool Exists() const noexcept { return table_ != nullptr || ids_ != nullptr; }
  // Forgets every entry: the next query builds the index again.
  void Drop() noexcept {
    table_.reset();
    ids_.reset();
  }

  // The node (or every non-generated node of its subtree) under its id and
  // name; without an index nothing unless create. STATUS_NO_MEMORY deletes
  // the index (the next query builds it again).
  Status AddNames(MarkupNode* node, bool whole_subtree, bool create) noexcept;
  // The node (or its subtree) out of the entries of its id and name; an
  // emptied entry goes. Nothing without an index or for a provisional node.
  Status RemoveNames(MarkupNode* node, bool whole_subtree) noexcept;
  // After a rename: the element out of the entries of its old id and name
  // (null: unchanged), then under its present ones.
  Status UpdateNamedElement(MarkupNode* element, const uni_char* old_id, const uni_char* old_name) noexcept;
  // Whether the elements are also kept by the values of their ID
  // attributes (MarkupNode::GetIdValue: xml:id, those a DTD declares of
  // type ID, HTML's id).
  bool HasIdValues() const noexcept { return ids_ != nullptr; }
  // After any attribute change: the element out of the entry of its old ID
  // value (null: none), then under its present one.
  Status UpdateIdValue(MarkupNode* element, const uni_char* old_value) noexcept;
  // The first element in document order whose ID value is the text, or
  // null; the keys by ID value are built on first use. STATUS_NO_MEMORY
  // drops them (the next query builds them again).
  Status FindElementByIdValue(MarkupNode** out, const uni_char* text) noexcept;
  // The first element whose id is the text (as FindNamedElements with
  // match_id alone gives it), else with by_id_value the first whose ID
  // value is (as FindElementByIdValue): the text hashed once for both
  // tables. STATUS_NO_MEMORY when an index cannot be built.
  Status FindElementById(MarkupNode** out, const uni_char* text, bool by_id_value) noexcept;
  // Builds the index when there is none (failure: -1); 0 when the text is
  // no key; else the number of elements the iterator will deliver.
  int32_t FindNamedElements(NamedElementIterator* out, const MarkupNode* ancestor, const uni_char* text,
                            bool match_id, bool match_name) noexcept;

 private:
  Status AddOne(MarkupNode* element, bool created_now) noexcept;
  Status AddIdValue(MarkupNode* element, bool created_now) noexcept;
  void RemoveFrom(const uni_char* key, const MarkupNode* element) noexcept;
  void RemoveIdValue(const uni_char* key, const MarkupNode* element) noexcept;
  Status Build() noexcept;
  Status BuildIdValues() noexcept;
  // The first of the entry's elements still in the tree whose ID value is the text.
  MarkupNode* FirstWithIdValue(const NamedElementEntry* entry, const uni_char* text) const noexcept;

  const MarkupNode* root_;
  Own<NamedElementTable> table_;
  // By ID value; built apart, as only some callers ask by it.
  Own<NamedElementTable> ids_;
};

class TextBuffer;
// The element's id text and its name attribute's text (the buffer may hold
// them); null without one.
const uni_char* ElementId(const MarkupNode* element, TextBuffer* buffer) noexcept;
const uni_char* ElementName(const MarkupNode* element, TextBuffer* buffer) noexcept;
