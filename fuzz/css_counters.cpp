// CSS counters over random trees: the first bytes shape a tree of up to 48
// elements, the rest are resets, increments, uses and removals of three
// counters on its elements. The entries stay in document order, and after
// a recompute every use holds the value a naive reading gives: the latest
// reset before it whose parent holds it, plus the increments after that
// reset that the same reset owns. counter() texts say the same value. When
// every element is removed, every counter's list is empty. The input read as
// a counter function's argument text never reads past it.
#include "core/doctree/layout/css_counters.h"

#include <cstdint>
#include <string>
#include <vector>

#include "core/base/strings/text_buffer.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/xml/xml_ns_registry.h"
#include "fuzz/markup_fuzz.h"

namespace {

using fuzz::Check;

class DecimalStyle final : public CounterStyleHost {
 public:
  int32_t LookupKeyword(std::u16string_view) override { return 0; }
  int32_t FormatMarker(int32_t number, int32_t, uni_char* out, int32_t capacity) override {
    const std::string text = std::to_string(number);
    int32_t length = 0;
    for (char c : text)
      if (length < capacity) out[length++] = static_cast<uni_char>(c);
    return length;
  }
};

const char16_t* const NAMES[] = {u"a", u"b", u"c"};

bool Contains(const MarkupNode* outer, const MarkupNode* inner) {
  return outer && outer->IsAncestorOf(inner);
}

// The reset that owns the entry: the latest one before it whose parent
// holds the entry's element (a reset at the top holds everything).
const CounterEntry* Owner(const CssCounter* counter, const CounterEntry* target) {
  const CounterEntry* owner = nullptr;
  for (const CounterEntry* entry = counter->FirstEntry(); entry && entry != target;
       entry = entry->NextEntry()) {
    if (entry->kind != CounterEntry::KIND_RESET) continue;
    const MarkupNode* parent = entry->element->ParentNode();
    if (!parent || Contains(parent, target->element)) owner = entry;
  }
  return owner;
}

int32_t NaiveValue(const CssCounter* counter, const CounterEntry* use) {
  const CounterEntry* owner = Owner(counter, use);
  int32_t value = owner ? owner->value : 0;
  const CounterEntry* entry = owner ? owner->NextEntry() : counter->FirstEntry();
  for (; entry && entry != use; entry = entry->NextEntry())
    if (entry->kind == CounterEntry::KIND_INCREMENT && Owner(counter, entry) == owner)
      value += entry->value;
  return value;
}

void CheckCounters(CounterSet* counters, DecimalStyle* style) {
  counters->RecomputeAll(nullptr);
  for (CssCounter* counter = counters->FirstCounter(); counter; counter = counter->NextCounter()) {
    const CounterEntry* previous = nullptr;
    for (const CounterEntry* entry = counter->FirstEntry(); entry; entry = entry->NextEntry()) {
      if (previous && previous->element != entry->element)
        Check(previous->element->Precedes(entry->element));
      previous = entry;
      if (entry->kind != CounterEntry::KIND_USE) continue;
      const int32_t expected = NaiveValue(counter, entry);
      Check(entry->value == expected);
      TextBuffer text;
      const std::u16string_view name(counter->Name().CStr(),
                                     static_cast<size_t>(counter->Name().Length()));
      Check(
          counters->AppendCounterText(entry->element, COUNTER_FUNCTION_COUNTER, name, style, &text)
              .IsOk());
      const std::string digits = std::to_string(expected);
      Check(text.Length() == static_cast<int>(digits.size()));
      for (size_t i = 0; i < digits.size(); ++i)
        Check(text.CStr()[i] == static_cast<uni_char>(digits[i]));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  fuzz::WithMarkupCore([&] {
    fuzz::MarkupBalance balance(MarkupModule::ActiveRegistry());
    {
      const size_t count = 1 + data[0] % 48;
      std::vector<MarkupNode*> elements;
      MarkupNode* root = MarkupNode::Create();
      Check(root != nullptr);
      size_t at = 1;
      for (size_t i = 0; i < count; ++i) {
        MarkupNode* element = MarkupNode::Create();
        Check(element != nullptr);
        element->SetType(HTML_ELEMENT_DIV);
        element->SetNamespaceIndex(XML_NS_INDEX_HTML);
        const uint8_t pick = at < size ? data[at++] : 0;
        MarkupNode* parent = elements.empty() || pick % (elements.size() + 1) == 0
                                 ? root
                                 : elements[pick % elements.size()];
        element->AppendTo(parent);
        elements.push_back(element);
      }
      CounterSet counters;
      DecimalStyle style;
      for (; at + 1 < size; at += 2) {
        MarkupNode* element = elements[data[at + 1] % elements.size()];
        const char16_t* name = NAMES[(data[at] >> 2) % 3];
        const int32_t value = static_cast<int8_t>(data[at]) >> 4;
        CounterDeclItem items[2] = {{COUNTER_ITEM_STRING, name, 0},
                                    {COUNTER_ITEM_INTEGER, {}, value}};
        switch (data[at] & 3) {
          case 0:
            Check(counters.ApplyDeclaration(element, COUNTER_DECL_ARRAY, items, 2, true).IsOk());
            break;
          case 1:
            Check(counters.ApplyDeclaration(element, COUNTER_DECL_ARRAY, items, 2, false).IsOk());
            break;
          case 2: {
            TextBuffer text;
            Check(counters
                      .AppendCounterText(element, COUNTER_FUNCTION_COUNTERS,
                                         std::u16string(name) + u", \".\"", &style, &text)
                      .IsOk());
            break;
          }
          default:
            counters.RemoveElement(element);
            break;
        }
      }
      CheckCounters(&counters, &style);
      // The input itself as argument text: read without reading past it;
      // a separator longer than the argument's limit is never written.
      std::u16string argument;
      for (size_t i = 0; i < size; ++i)
        argument += static_cast<char16_t>(data[i] < 0x80 ? data[i] : 0x100 + data[i]);
      for (int32_t function : {COUNTER_FUNCTION_COUNTER, COUNTER_FUNCTION_COUNTERS}) {
        TextBuffer text;
        Check(
            counters.AppendCounterText(elements.back(), function, argument, &style, &text).IsOk());
        Check(text.Length() <= static_cast<int>((elements.size() + 1) * (1023 + 12)));
      }
      for (MarkupNode* element : elements) counters.RemoveElement(element);
      for (CssCounter* counter = counters.FirstCounter(); counter; counter = counter->NextCounter())
        Check(counter->FirstEntry() == nullptr);
      MarkupNode::DeleteSubtree(root);
    }
    balance.CheckBack();
  });
  return 0;
}
