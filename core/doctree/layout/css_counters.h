// The counters of CSS generated content. Box creation feeds the document's
// CounterSet the counter-reset and counter-increment declarations of each
// element; the generated-content text asks it for counter() and counters()
// texts; an element's removal takes its entries out; the values are
// recomputed lazily through dirty flags before a reflow reads them. Walks
// run in loops, however deep the scopes nest.
//
// Core thread only.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/containers/list_item.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"
#include "core/base/strings/uni_string.h"

class MarkupNode;
class PageDocumentView;
class TextBuffer;

// What the counters ask of the style code above the tree: list-style
// keywords by name and list-marker texts.
class CounterStyleHost {
 public:
  virtual ~CounterStyleHost();
  // The keyword id of the name, or 0.
  virtual int32_t LookupKeyword(std::u16string_view name) = 0;
  // The marker text of the number in the list style; its length.
  virtual int32_t FormatMarker(int32_t number, int32_t style, uni_char* out, int32_t capacity) = 0;
};

inline constexpr int32_t COUNTER_STYLE_DECIMAL = 352;
// The generated-content functions, by the style parser's value codes.
inline constexpr int32_t COUNTER_FUNCTION_COUNTER = 2061;
inline constexpr int32_t COUNTER_FUNCTION_COUNTERS = 2062;
// Array declaration kind and item types of a counter-reset or
// counter-increment value.
inline constexpr int32_t COUNTER_DECL_ARRAY = 6;
inline constexpr int32_t COUNTER_ITEM_STRING = 2050;
inline constexpr int32_t COUNTER_ITEM_INTEGER = 288;

// One item of an array declaration, as the cascade hands it over.
struct CounterDeclItem {
  int32_t type = 0;
  std::u16string_view text;
  int32_t number = 0;
};

class CounterEntry : public ListItem {
 public:
  static constexpr int32_t KIND_RESET = 0;
  static constexpr int32_t KIND_INCREMENT = 1;
  static constexpr int32_t KIND_USE = 2;

  CounterEntry(MarkupNode* element, int32_t kind, int32_t value) noexcept
      : element(element), kind(kind), value(value) {}
  CounterEntry* NextEntry() const noexcept { return static_cast<CounterEntry*>(Next()); }
  CounterEntry* PreviousEntry() const noexcept { return static_cast<CounterEntry*>(Previous()); }

  MarkupNode* element;
  int32_t kind;
  // The reset value, the increment, or a use's value as last computed.
  int32_t value;
};

class CssCounter : public ListItem {
 public:
  ~CssCounter() override;

  // Null when out of memory. The element is marked referenced.
  CounterEntry* AddEntry(MarkupNode* element, int32_t kind, int32_t value, bool in_order) noexcept;
  // Values from the entry on, starting at value, within the scope of the
  // reset element (null: none). The first entry outside the scope, or null.
  // Use entries whose value changes mark their element's structure dirty in
  // the document (null: no marking).
  static CounterEntry* Recompute(CounterEntry* first, PageDocumentView* document, MarkupNode* scope,
                                 int32_t value) noexcept;
  void RecomputeIfDirty(PageDocumentView* document) noexcept;
  // True when a run of the element's entries went.
  bool RemoveEntriesOf(const MarkupNode* element) noexcept;
  // The element's use text: counters() with a separator, counter() without.
  [[nodiscard]] Status AppendText(MarkupNode* element, std::u16string_view* separator,
                                  int32_t style, bool in_order, CounterStyleHost* host,
                                  TextBuffer* out) noexcept;

  // The value at the use entry just appended as the last, carried on from
  // the walk that reached the entry before it; false when no walk can be
  // carried on (the caller recomputes the whole counter).
  bool ContinueWalkTo(CounterEntry* use) noexcept;

  const UniString& Name() const noexcept { return name_; }
  const ListHead& Entries() const noexcept { return entries_; }
  CounterEntry* FirstEntry() const noexcept { return static_cast<CounterEntry*>(entries_.First()); }
  bool IsDirty() const noexcept { return dirty_; }
  void SetDirty(bool dirty) noexcept { dirty_ = dirty; }
  CssCounter* NextCounter() const noexcept { return static_cast<CssCounter*>(Next()); }

 private:
  friend class CounterSet;
  struct TailWalk;
  CssCounter() noexcept = default;
  CounterEntry* FindUseEntry(const MarkupNode* element, bool in_order) const noexcept;
  void ForgetWalk() noexcept;

  UniString name_;
  ListHead entries_;
  bool dirty_ = false;
  // Where the last walk over the entries stopped, so that entries appended
  // in document order are valued one by one; null when none can go on.
  TailWalk* walk_ = nullptr;
};

class CounterSet {
 public:
  CounterSet() noexcept = default;
  CounterSet(const CounterSet&) = delete;
  CounterSet& operator=(const CounterSet&) = delete;
  ~CounterSet();

  // A counter-reset (reset) or counter-increment declaration of the
  // element; declarations of other kinds do nothing.
  [[nodiscard]] Status ApplyDeclaration(MarkupNode* element, int32_t declaration_kind,
                                        const CounterDeclItem* items, int32_t count,
                                        bool reset) noexcept;
  CssCounter* Find(std::u16string_view name) const noexcept;
  void RecomputeAll(PageDocumentView* document) noexcept;
  void RemoveElement(const MarkupNode* element) noexcept;
  // The text of a counter() or counters() argument at the element,
  // appended; a malformed argument appends nothing.
  [[nodiscard]] Status AppendCounterText(MarkupNode* element, int32_t function_type,
                                         std::u16string_view argument, CounterStyleHost* host,
                                         TextBuffer* out) noexcept;
  // Every counter goes (a new box tree counts from nothing).
  void DeleteAll() noexcept { counters_.DeleteAll(); }

  CssCounter* FirstCounter() const noexcept { return static_cast<CssCounter*>(counters_.First()); }
  bool IsDirty() const noexcept { return dirty_; }
  void SetDirty(bool dirty) noexcept { dirty_ = dirty; }
  bool IsInOrder() const noexcept { return in_order_; }
  void SetInOrder(bool in_order) noexcept { in_order_ = in_order; }

 private:
  ListHead counters_;
  bool dirty_ = false;
  bool in_order_ = false;
};
