/*
 * Numbers CSS counters. For each counter name it holds a list, in document order, of the entries
 * elements make by resetting, incrementing or using it, and it values the uses by walking that
 * list with a stack of open scopes. Declarations add resets and increments and set dirty flags on
 * the counter and on the set. A request for counter text parses the argument, finds or adds the
 * element's use entry, values it if new and formats it through the host. RecomputeAll later walks
 * the dirty counters again and marks the elements whose use value changed.
 */
#include "core/doctree/layout/css_counters.h"

#include <new>

#include "core/base/containers/ptr_hash_table.h"
#include "core/base/memory/core_alloc.h"
#include "core/base/strings/text_buffer.h"
#include "core/doctree/nodes/markup_node.h"

namespace {

constexpr size_t MAX_ARGUMENT = 1023;
constexpr int32_t MARKER_CAPACITY = 100;

bool IsSpace(uni_char c) noexcept {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// The list-style keywords a counter may be written in; AppendCounterText turns any other into
// decimal.
bool IsAcceptedListStyle(int32_t style) noexcept {
  return style == 1 || (style >= 96 && style <= 99) || (style >= 352 && style <= 368);
}

// The element a counter entry scopes by: a generated wrapper stands for the
// element it belongs to.
MarkupNode* ScopeElement(MarkupNode* element) noexcept {
  // Stops at the first node below the layout origin, or at one without a parent, so the answer is
  // null only for a null element.
  while (element && element->Origin() >= NODE_ORIGIN_LAYOUT && element->ParentNode())
    element = element->ParentNode();
  return element;
}

// The open scopes of a walk: the reset element and the value of the scope
// around it. A few live on the stack; deeper nesting grows on the heap.
class ScopeStack {
 public:
  struct Scope {
    MarkupNode* element;
    int32_t value;
  };
  ScopeStack() noexcept = default;
  // items_ may point into the object's own local_, so a memberwise copy would refer to, or free,
  // another stack's storage.
  ScopeStack(const ScopeStack&) = delete;
  ScopeStack& operator=(const ScopeStack&) = delete;
  ~ScopeStack() {
    if (items_ != local_) CoreFree(items_);
  }
  // Doubles a full stack, from 16 scopes to 32 and so on. When memory runs out it answers false
  // and the scopes already open stay as they were.
  bool Push(const Scope& scope) noexcept {
    if (count_ == capacity_) {
      const size_t capacity = capacity_ * 2;
      auto* grown = static_cast<Scope*>(CoreAlloc(capacity * sizeof(Scope)));
      if (!grown) return false;
      for (size_t i = 0; i < count_; ++i) grown[i] = items_[i];
      if (items_ != local_) CoreFree(items_);
      items_ = grown;
      capacity_ = capacity;
    }
    items_[count_++] = scope;
    return true;
  }
  bool IsEmpty() const noexcept { return count_ == 0; }
  Scope Pop() noexcept { return items_[--count_]; }

 private:
  Scope local_[16];
  Scope* items_ = local_;
  size_t count_ = 0;
  size_t capacity_ = 16;
};

// Counter values wrap as 32-bit words do; the sum is never undefined.
int32_t AddValues(int32_t a, int32_t b) noexcept {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

bool Contains(const MarkupNode* outer, const MarkupNode* inner) noexcept {
  return outer && outer->IsAncestorOf(inner);
}

// A cursor over the argument text.
struct ArgumentReader {
  std::u16string_view text;
  size_t at = 0;

  void SkipSpaces() noexcept {
    while (at < text.size() && IsSpace(text[at])) ++at;
  }
  // Empty when a space, a comma or the end comes at once, which is how a missing name or style
  // shows.
  std::u16string_view Word() noexcept {
    const size_t start = at;
    while (at < text.size() && !IsSpace(text[at]) && text[at] != ',') ++at;
    return text.substr(start, at - start);
  }
  bool Take(uni_char c) noexcept {
    if (at >= text.size() || text[at] != c) return false;
    ++at;
    return true;
  }
  bool AtEnd() noexcept {
    SkipSpaces();
    return at >= text.size();
  }
};

Status AppendNumber(int32_t value, int32_t style, CounterStyleHost* host,
                    TextBuffer* out) noexcept {
  uni_char buffer[MARKER_CAPACITY];
  const int32_t length = host ? host->FormatMarker(value, style, buffer, MARKER_CAPACITY) : 0;
  if (length <= 0) return STATUS_OK;
  return out->Append(buffer, length);
}

}  // namespace

CounterStyleHost::~CounterStyleHost() = default;

// A walk left standing at the tail, so that the next appended use is valued without starting over.
// It points at a live entry, so it must be forgotten when an entry is deleted or one is inserted
// ahead of the last.
struct CssCounter::TailWalk {
  ScopeStack scopes;
  ScopeStack::Scope current{nullptr, 0};
  // The last entry the walk took in.
  CounterEntry* last = nullptr;
};

CssCounter::~CssCounter() {
  ForgetWalk();
  entries_.DeleteAll();
}

void CssCounter::ForgetWalk() noexcept {
  delete walk_;
  walk_ = nullptr;
}

// With in_order the caller promises that the element comes after those already listed, so the
// entry goes to the end without a search. Otherwise the place is found from the end backwards:
// after the element's own entries, or after the nearest element that precedes it. One element's
// entries thus stand together, which RemoveEntriesOf and FindUseEntry rely on. Null means out of
// memory, with the list unchanged.
CounterEntry* CssCounter::AddEntry(MarkupNode* element, int32_t kind, int32_t value,
                                   bool in_order) noexcept {
  auto* entry = new (std::nothrow) CounterEntry(element, kind, value);
  if (!entry) return nullptr;
  element->SetHasDocumentReferences(true);
  if (in_order || entries_.IsEmpty()) {
    entry->AppendTo(&entries_);
    return entry;
  }
  CounterEntry* before = static_cast<CounterEntry*>(entries_.Last());
  while (before && before->element != element && !before->element->Precedes(element))
    before = before->PreviousEntry();
  // Only entries added after the last keep the walk going on.
  if (before != entries_.Last()) ForgetWalk();
  if (before) {
    entry->InsertAfter(before);
  } else {
    entry->PrependTo(&entries_);
  }
  return entry;
}

// Say a list resets to 0 and each item adds 1. A list nested in the second item pushes the value
// 2, starts at 0 and numbers its own items 1, 2; the next outer item pops back to 2 and gets 3.
// The answer is the entry that fell outside the starting scope, or null when the walk ended. With
// a null document values change but no node is marked.
CounterEntry* CssCounter::Recompute(CounterEntry* first, PageDocumentView* document,
                                    MarkupNode* scope, int32_t value) noexcept {
  // Each reset opens a nested scope; the stack replaces the nested walks.
  ScopeStack scopes;
  ScopeStack::Scope current{scope, value};
  CounterEntry* entry = first;
  while (entry) {
    MarkupNode* parent = current.element ? current.element->ParentNode() : nullptr;
    // A scope covers what lies under the parent of the element that reset it, so later siblings
    // still count in it. A scope with a null element has no limit.
    if (parent && !Contains(parent, entry->element)) {
      if (scopes.IsEmpty()) return entry;
      current = scopes.Pop();
      continue;  // the outer scope goes on at this entry
    }
    if (entry->kind == CounterEntry::KIND_USE && entry->value != current.value) {
      entry->value = current.value;
      if (document) ScopeElement(entry->element)->MarkStructureDirty(document, 0);
    }
    CounterEntry* next = entry->NextEntry();
    // An increment or reset at the end of the list has no use after it to change, so its step is
    // left out.
    if (!next) return nullptr;
    if (entry->kind == CounterEntry::KIND_INCREMENT) {
      current.value = AddValues(current.value, entry->value);
    } else if (entry->kind == CounterEntry::KIND_RESET) {
      // Without memory for the scope the walk stops; the values stay as
      // they were until the next recompute.
      if (!scopes.Push(current)) return nullptr;
      current = ScopeStack::Scope{ScopeElement(entry->element), entry->value};
    }
    entry = next;
  }
  return nullptr;
}

void CssCounter::RecomputeIfDirty(PageDocumentView* document) noexcept {
  if (!dirty_) return;
  dirty_ = false;
  (void)Recompute(FirstEntry(), document, nullptr, 0);
}

bool CssCounter::RemoveEntriesOf(const MarkupNode* element) noexcept {
  CounterEntry* entry = FirstEntry();
  while (entry && entry->element != element) entry = entry->NextEntry();
  bool removed = false;
  while (entry && entry->element == element) {
    CounterEntry* next = entry->NextEntry();
    delete entry;
    removed = true;
    entry = next;
  }
  // Uses further on may have counted the removed entries, and the kept walk may point at one of
  // them.
  if (removed) {
    dirty_ = true;
    ForgetWalk();
  }
  return removed;
}

// Takes in the entries added since the last walk, up to the use, which must be the last in the
// list. On false AppendText falls back to a full Recompute, for example when entries follow the
// use or memory ran out.
bool CssCounter::ContinueWalkTo(CounterEntry* use) noexcept {
  if (!use || use->NextEntry()) return false;
  if (!walk_) walk_ = new (std::nothrow) TailWalk();
  if (!walk_) return false;
  // The steps of Recompute, resumed where the last walk stopped.
  CounterEntry* entry = walk_->last ? walk_->last->NextEntry() : FirstEntry();
  while (entry) {
    MarkupNode* parent = walk_->current.element ? walk_->current.element->ParentNode() : nullptr;
    if (parent && !Contains(parent, entry->element)) {
      // Needs no test for an empty stack: the walk begins with a null scope and pushes once for
      // each reset, so a non-null scope has one to return to.
      walk_->current = walk_->scopes.Pop();
      continue;
    }
    if (entry->kind == CounterEntry::KIND_USE) {
      entry->value = walk_->current.value;
    } else if (entry->kind == CounterEntry::KIND_INCREMENT) {
      walk_->current.value = AddValues(walk_->current.value, entry->value);
    } else if (!walk_->scopes.Push(walk_->current)) {
      ForgetWalk();
      return false;
    } else {
      walk_->current = ScopeStack::Scope{ScopeElement(entry->element), entry->value};
    }
    walk_->last = entry;
    if (entry == use) return true;
    entry = entry->NextEntry();
  }
  ForgetWalk();
  return false;
}

// In order, only the last entry is looked at. Null makes AppendText add a new use.
CounterEntry* CssCounter::FindUseEntry(const MarkupNode* element, bool in_order) const noexcept {
  if (in_order) {
    auto* last = static_cast<CounterEntry*>(entries_.Last());
    return last && last->element == element && last->kind == CounterEntry::KIND_USE ? last
                                                                                    : nullptr;
  }
  // An element's entries stand together at its place in document order:
  // from the last entry back to them, and no further.
  bool met = false;
  for (auto* entry = static_cast<CounterEntry*>(entries_.Last()); entry;
       entry = entry->PreviousEntry()) {
    if (entry->element == element) {
      met = true;
      if (entry->kind == CounterEntry::KIND_USE) return entry;
    } else if (met || entry->element->Precedes(element)) {
      return nullptr;
    }
  }
  return nullptr;
}

Status CssCounter::AppendText(MarkupNode* element, std::u16string_view* separator, int32_t style,
                              bool in_order, CounterStyleHost* host, TextBuffer* out) noexcept {
  CounterEntry* use = FindUseEntry(element, in_order);
  if (!use) {
    use = AddEntry(element, CounterEntry::KIND_USE, 0, in_order);
    if (!use) return STATUS_NO_MEMORY;
    // A use appended in document order is valued from where the last one
    // was, so a long list is not walked again for each item.
    if (!ContinueWalkTo(use)) (void)Recompute(FirstEntry(), nullptr, nullptr, 0);
  }
  if (separator) {
    // The element's ancestors, so each containment test is one look-up
    // however deep the element lies.
    PtrHashTable ancestors;
    for (const MarkupNode* node = element; node; node = node->ParentNode())
      RETURN_IF_ERROR(ancestors.Add(node, nullptr));
    auto holds_element = [&](const MarkupNode* node) { return node && ancestors.Contains(node); };
    int32_t count = 0;
    MarkupNode* scope = nullptr;
    // Writes the outer levels only. With "." as separator, an outer list reset to 0 whose items
    // have raised count to 2 gives "2." when the nested reset around the element is met; the
    // element's own level, say 1, follows after the loop from its use entry, making "2.1".
    CounterEntry* entry = FirstEntry();
    while (entry) {
      if (entry->kind == CounterEntry::KIND_RESET && !holds_element(entry->element)) {
        // A reset that does not hold the element: its subtree's entries
        // belong to another scope.
        const MarkupNode* skipped = entry->element;
        entry = entry->NextEntry();
        while (entry && Contains(skipped, entry->element)) entry = entry->NextEntry();
        continue;
      }
      // The count is written only if the scope being left still covers the element. With no scope
      // met yet there is no outer number to write.
      if (entry->kind == CounterEntry::KIND_RESET && scope &&
          (!scope->ParentNode() || holds_element(scope->ParentNode()))) {
        RETURN_IF_ERROR(AppendNumber(count, style, host, out));
        RETURN_IF_ERROR(out->Append(separator->data(), static_cast<int>(separator->size())));
      }
      if (entry->kind == CounterEntry::KIND_RESET) {
        scope = ScopeElement(entry->element);
        count = entry->value;
      } else if (entry->kind == CounterEntry::KIND_INCREMENT) {
        count = AddValues(count, entry->value);
      } else {
        count = entry->value;
      }
      // An increment or use ahead of any reset opens a scope at its own element, so that a reset
      // further in can still write its count.
      if (!scope) scope = ScopeElement(entry->element);
      entry = entry->NextEntry();
    }
  }
  return AppendNumber(use->value, style, host, out);
}

CounterSet::~CounterSet() { counters_.DeleteAll(); }

CssCounter* CounterSet::Find(std::u16string_view name) const noexcept {
  for (CssCounter* counter = FirstCounter(); counter; counter = counter->NextCounter()) {
    const UniString& own = counter->Name();
    if (std::u16string_view(own.CStr(), static_cast<size_t>(own.Length())) == name) return counter;
  }
  return nullptr;
}

// Each name may be followed by a number; without one a reset takes 0 and an increment 1. Resetting
// "a 5 b" sets a to 5 and b to 0. A failure part way keeps the entries already added.
Status CounterSet::ApplyDeclaration(MarkupNode* element, int32_t declaration_kind,
                                    const CounterDeclItem* items, int32_t count,
                                    bool reset) noexcept {
  if (declaration_kind != COUNTER_DECL_ARRAY || !element) return STATUS_OK;
  for (int32_t i = 0; i < count; ++i) {
    if (items[i].type != COUNTER_ITEM_STRING) continue;
    const std::u16string_view name = items[i].text;
    int32_t value = reset ? 0 : 1;
    if (i + 1 < count && items[i + 1].type == COUNTER_ITEM_INTEGER) value = items[++i].number;
    CssCounter* counter = Find(name);
    if (!counter) {
      counter = new (std::nothrow) CssCounter();
      if (!counter) return STATUS_NO_MEMORY;
      if (counter->name_.Set(name.data(), static_cast<int>(name.size())) != STATUS_OK) {
        delete counter;
        return STATUS_NO_MEMORY;
      }
      counter->AppendTo(&counters_);
    }
    if (!counter->AddEntry(element, reset ? CounterEntry::KIND_RESET : CounterEntry::KIND_INCREMENT,
                           value, in_order_))
      return STATUS_NO_MEMORY;
    // A new reset or increment changes the values of the uses after it.
    counter->dirty_ = true;
    dirty_ = true;
  }
  return STATUS_OK;
}

void CounterSet::RecomputeAll(PageDocumentView* document) noexcept {
  if (!dirty_) return;
  dirty_ = false;
  for (CssCounter* counter = FirstCounter(); counter; counter = counter->NextCounter()) {
    if (!counter->dirty_) continue;
    counter->dirty_ = false;
    // A counter stays in the set after its last entry is removed, so its list may be empty here.
    if (counter->FirstEntry())
      (void)CssCounter::Recompute(counter->FirstEntry(), document, nullptr, 0);
  }
}

void CounterSet::RemoveElement(const MarkupNode* element) noexcept {
  for (CssCounter* counter = FirstCounter(); counter; counter = counter->NextCounter())
    if (counter->RemoveEntriesOf(element)) dirty_ = true;
}

// Reads a name, for counters() a comma and a quoted separator, then an optional comma and style
// name. Malformed text adds nothing to out and still answers STATUS_OK.
Status CounterSet::AppendCounterText(MarkupNode* element, int32_t function_type,
                                     std::u16string_view argument, CounterStyleHost* host,
                                     TextBuffer* out) noexcept {
  ArgumentReader reader{argument.substr(0, MAX_ARGUMENT)};
  reader.SkipSpaces();
  const std::u16string_view name = reader.Word();
  std::u16string_view separator;
  const bool with_separator = function_type == COUNTER_FUNCTION_COUNTERS;
  reader.SkipSpaces();
  if (with_separator) {
    if (!reader.Take(',')) return STATUS_OK;
    reader.SkipSpaces();
    if (reader.at >= reader.text.size()) return STATUS_OK;
    const uni_char quote = reader.text[reader.at];
    if (quote != '"' && quote != '\'') return STATUS_OK;
    const size_t start = ++reader.at;
    // A quote right after a backslash does not close the separator, and the backslash stays in its
    // text.
    while (reader.at < reader.text.size() &&
           !(reader.text[reader.at] == quote && reader.text[reader.at - 1] != '\\'))
      ++reader.at;
    if (reader.at >= reader.text.size()) return STATUS_OK;
    separator = reader.text.substr(start, reader.at - start);
    ++reader.at;
    reader.SkipSpaces();
  }
  std::u16string_view style_name;
  if (reader.Take(',')) {
    reader.SkipSpaces();
    style_name = reader.Word();
  }
  if (!reader.AtEnd() || name.empty()) return STATUS_OK;
  int32_t style =
      style_name.empty() || !host ? COUNTER_STYLE_DECIMAL : host->LookupKeyword(style_name);
  if (!IsAcceptedListStyle(style)) style = COUNTER_STYLE_DECIMAL;
  CssCounter* counter = Find(name);
  // A name that no declaration has reset or incremented reads as 0, and no counter or use entry is
  // made for it.
  if (!counter) return AppendNumber(0, style, host, out);
  return counter->AppendText(element, with_separator ? &separator : nullptr, style, in_order_, host,
                             out);
}
