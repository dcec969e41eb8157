/*
 * Folds the names of an element's ancestors into a 512-bit set and lists the hashed names a
 * selector requires of them. Build() and SelectorKeys() both hash through Key(), and Add() and
 * MayHold() take the same two bit positions from a key; each pair must change together, or
 * selectors that match would be turned down. Build() must have run for the element before
 * MayHold() is asked about it.
 */
#include "core/style/selectors/style_ancestor_filter.h"

#include "core/base/strings/text_buffer.h"
#include "core/doctree/names/markup_names.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/style/selectors/style_compound_selector.h"
#include "core/style/selectors/style_selector.h"
#include "core/style/selectors/style_selector_condition.h"
#include "core/xml/xml_ns_registry.h"

namespace {

using Compound = StyleCompoundSelector;
using Condition = StyleSelectorCondition;

// Mixed into the hash first, so that an id and a class of the same spelling get different keys.
enum : uint32_t { KEY_ID = 1, KEY_CLASS = 2, KEY_TAG = 3 };

bool IsBlank(uni_char c) noexcept {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

uint32_t Mix(uint32_t hash, uint32_t unit) noexcept { return (hash ^ unit) * 16777619u; }

// Stops at end or at the terminator, whichever comes first; with a null end only the terminator
// stops it.
uint32_t Key(uint32_t kind, const uni_char* text, const uni_char* end) noexcept {
  uint32_t hash = Mix(2166136261u, kind);
  for (; text != end && *text; ++text) {
    const uni_char c = *text;
    hash = Mix(hash, c >= 'A' && c <= 'Z' ? static_cast<uint32_t>(c + 32) : c);
  }
  // The low bits pick the first bit, the high ones the second.
  return hash ^ (hash >> 15);
}

uint32_t Key(uint32_t kind, const uni_char* text) noexcept { return Key(kind, text, nullptr); }

// As selector matching walks up: styled parents that are elements.
const MarkupNode* ParentElement(const MarkupNode* element) noexcept {
  const MarkupNode* parent = element->ParentStyled();
  return parent && parent->IsElement() ? parent : nullptr;
}

}  // namespace

void StyleAncestorFilter::Add(uint32_t key) noexcept {
  // The positions come from bits 0 to 8 and 16 to 24 of the key: 0x00030005 sets bits 5 and 3,
  // both in word 0.
  const uint32_t first = key % BITS;
  const uint32_t second = (key >> 16) % BITS;
  bits_[first / 64] |= uint64_t{1} << (first % 64);
  bits_[second / 64] |= uint64_t{1} << (second % 64);
}

void StyleAncestorFilter::Build(const MarkupNode* element) noexcept {
  for (uint64_t& word : bits_) word = 0;
  element_ = element;
  everything_ = false;
  int32_t depth = 0;
  for (const MarkupNode* up = element ? ParentElement(element) : nullptr; up;
       up = ParentElement(up)) {
    if (++depth > MAX_DEPTH) {
      // From the 129th ancestor on, MayHold() answers true for everything, so the partly filled
      // bits are not looked at.
      everything_ = true;
      return;
    }
    // A type compared by its code and one compared by name both find
    // their name here.
    if (const uni_char* tag = up->GetTagName()) Add(Key(KEY_TAG, tag));
    if (up->GetNamespaceType() == XML_NS_TYPE_HTML) {
      if (const uni_char* name = GetHtmlTagName(up->Type())) Add(Key(KEY_TAG, name));
    }
    if (const uni_char* id = up->GetIdValue()) Add(Key(KEY_ID, id));
    if (!up->HasClassAttribute()) continue;
    TextBuffer buffer;
    const uni_char* text = up->GetClassValue(&buffer);
    while (text && *text) {
      while (*text && IsBlank(*text)) ++text;
      const uni_char* start = text;
      while (*text && !IsBlank(*text)) ++text;
      if (text != start) Add(Key(KEY_CLASS, start, text));
    }
  }
}

// False is certain, as a missing bit means no ancestor added that key; true may come from bits
// other names set. No keys gives true.
bool StyleAncestorFilter::MayHold(const uint32_t* keys, int32_t count) const noexcept {
  if (everything_) return true;
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t first = keys[i] % BITS;
    const uint32_t second = (keys[i] >> 16) % BITS;
    if (!(bits_[first / 64] & (uint64_t{1} << (first % 64))) ||
        !(bits_[second / 64] & (uint64_t{1} << (second % 64)))) {
      return false;
    }
  }
  return true;
}

int32_t StyleAncestorFilter::SelectorKeys(const StyleSelector* selector, uint32_t* keys) noexcept {
  int32_t count = 0;
  const Compound* at = selector ? selector->Subject() : nullptr;
  for (; at && count < KEYS; at = StyleSelector::NextCompound(at)) {
    const Compound* next = StyleSelector::NextCompound(at);
    if (!next) break;
    // Past a sibling combinator the compound is a sibling, not an ancestor.
    const int32_t combinator = at->Combinator();
    // The walk goes on past a sibling, since its ancestors are the subject's too: "div.a > p +
    // span" skips p and still yields class a and tag div.
    if (combinator != Compound::CHILD && combinator != Compound::DESCENDANT) continue;
    for (const Condition* c = next->FirstCondition(); c && count < KEYS;
         c = Compound::NextCondition(c)) {
      // A negated condition requires no name, so it must not become a key.
      if (c->IsNegated() || !c->String() || !c->String()[0]) continue;
      if (c->Kind() == Condition::ID) keys[count++] = Key(KEY_ID, c->String());
      if (c->Kind() == Condition::CLASS) keys[count++] = Key(KEY_CLASS, c->String());
    }
    // Tested again because the conditions may have filled the last place. Names left out for lack
    // of room only make the filter weaker.
    if (count >= KEYS || next->NamespaceIndex() != Compound::ANY_NAMESPACE) continue;
    const uni_char* name = next->Type() == Compound::UNKNOWN_ELEMENT ? next->Name()
                           : next->Type() == Compound::ANY_ELEMENT   ? nullptr
                                                                     : GetHtmlTagName(next->Type());
    if (name && *name) keys[count++] = Key(KEY_TAG, name);
  }
  return count;
}
