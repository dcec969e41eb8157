/*
 * Manages the life of an attribute slot: packing its word, counting its namespace reference, and
 * freeing its value by kind. A slot starts with Init, changes through Set or Replace, and ends
 * with Destroy; the word written by one call tells the next what to release. The text block
 * helpers lay out the single allocations that FreeValue later gives back with CoreFree.
 */
#include "core/doctree/attributes/attr_entry.h"

#include <cstring>

#include "core/base/memory/core_alloc.h"
#include "core/doctree/attributes/attr_value_object.h"
#include "core/doctree/attributes/attr_values.h"
#include "core/doctree/document/markup_module.h"
#include "core/doctree/loads/inline_load_record.h"
#include "core/url/resource/url_handle.h"
#include "core/xml/xml_ns_registry.h"

void AddNamespaceReference(int32_t index, int32_t delta) noexcept {
  XmlNsRegistry* registry = MarkupModule::ActiveRegistry();
  if (registry) registry->AddReference(index, delta);
}

// Meant for a slot that holds nothing: an earlier value or reference would be forgotten, not
// released.
void AttrEntry::Init() noexcept {
  word = 0;
  value = 0;
  AddNamespaceReference(0, 1);
}

uint32_t AttrEntry::Set(int32_t code, uint32_t kind, uintptr_t new_value,
                        int32_t namespace_or_group, bool owns, bool special, bool id, bool handler,
                        bool specified) noexcept {
  uint32_t old = word;
  // The old namespace has to be read before the word is rewritten below, or the wrong entry would
  // lose its reference.
  if (!(old & SPECIAL_BIT)) AddNamespaceReference(Namespace(), -1);
  if (!special) AddNamespaceReference(namespace_or_group, 1);
  // Code 5, namespace 2, kind 3 and an owned value, with no other flag, pack to 0x4C0405: 5, 2 <<
  // 9, 3 << 18 and bit 22.
  word = (static_cast<uint32_t>(code) & CODE_MASK) |
         ((static_cast<uint32_t>(namespace_or_group) << NAMESPACE_SHIFT) & NAMESPACE_MASK) |
         (special ? SPECIAL_BIT : 0) | ((kind << KIND_SHIFT) & KIND_MASK) | (owns ? OWNS_BIT : 0) |
         (specified ? SPECIFIED_BIT : 0) | (id ? ID_BIT : 0) | (handler ? HANDLER_BIT : 0);
  value = new_value;
  return old;
}

void AttrEntry::FreeValue() noexcept {
  // A zero value is skipped too, so freeing twice does no harm: the first call clears the value
  // while the owned bit stays set.
  if (!OwnsValue() || !value) return;
  switch (Kind()) {
    case ATTR_STRING:
    // Both kinds are one flat block holding number or name and text together, so a single call
    // releases it all.
    case ATTR_NUMBER_TEXT:
      CoreFree(reinterpret_cast<void*>(value));
      break;
    case ATTR_URL:
      delete reinterpret_cast<UrlHandle*>(value);
      break;
    case ATTR_URL_TEXT:
      delete reinterpret_cast<UrlAttrValue*>(value);
      break;
    case ATTR_OBJECT:
    case ATTR_EVENT_BINDING:
      delete reinterpret_cast<ElementObject*>(value);
      break;
    case ATTR_VALUE_OBJECT:
      delete reinterpret_cast<AttrValueObject*>(value);
      break;
    case ATTR_ITEM_LIST: {
      auto* list = reinterpret_cast<ListHead*>(value);
      // The items go first, as the head is what leads to them.
      list->DeleteAll();
      delete list;
      break;
    }
    case ATTR_NUMBER_LIST:
      delete reinterpret_cast<IntListValue*>(value);
      break;
    case ATTR_PARAM_LIST:
      delete reinterpret_cast<ParamList*>(value);
      break;
    case ATTR_INLINE_LOAD: {
      auto* record = reinterpret_cast<InlineLoadRecord*>(value);
      // The record is detached from the element in either case, since it may live on after the
      // slot has let go of it.
      record->SetElement(nullptr);
      // A record in no list belongs to its URL's code, which frees it.
      if (record->IsLinked()) delete record;
      break;
    }
    default:
      return;
  }
  value = 0;
}

uint32_t AttrEntry::Replace(int32_t code, uint32_t kind, uintptr_t new_value,
                            int32_t namespace_or_group, bool owns, bool special, bool id,
                            bool handler, bool specified) noexcept {
  // The old value is freed by the kind in the old word, so this comes before Set. new_value must
  // not point to or into the old owned value.
  FreeValue();
  return Set(code, kind, new_value, namespace_or_group, owns, special, id, handler, specified);
}

// The word is left as it was, so a second call would drop the namespace reference again; a slot
// needs Init before it is used anew.
void AttrEntry::Destroy() noexcept {
  FreeValue();
  if (!IsSpecial()) AddNamespaceReference(Namespace(), -1);
}

// The text begins right after the 4 bytes of the number. For 50 and "50%" the block takes 4 + (3 +
// 1) * 2 = 12 bytes. A length of 0 or less gives empty text and leaves the pointer unread.
uintptr_t NumberTextBlock::Create(int32_t number, const uni_char* text, int32_t length) noexcept {
  if (length < 0) length = 0;
  auto* block = static_cast<char*>(
      CoreAlloc(sizeof(int32_t) + (static_cast<size_t>(length) + 1) * sizeof(uni_char)));
  if (!block) return 0;
  memcpy(block, &number, sizeof number);
  auto* copy = reinterpret_cast<uni_char*>(block + sizeof(int32_t));
  if (length > 0) memcpy(copy, text, static_cast<size_t>(length) * sizeof(uni_char));
  copy[length] = 0;
  return reinterpret_cast<uintptr_t>(block);
}

int32_t NumberTextBlock::Number(uintptr_t block) noexcept {
  int32_t number;
  memcpy(&number, reinterpret_cast<const void*>(block), sizeof number);
  return number;
}

const uni_char* NumberTextBlock::Text(uintptr_t block) noexcept {
  return reinterpret_cast<const uni_char*>(reinterpret_cast<const char*>(block) + sizeof(int32_t));
}

// Name "id" with text "ab" takes 2 + 2 + 2 = 6 units: i, d, NUL, a, b, NUL, with the value at
// index 3. Answers 0 when out of memory.
uintptr_t NamedTextBlock::Create(const uni_char* name, int32_t name_length, const uni_char* text,
                                 int32_t text_length) noexcept {
  if (name_length < 0) name_length = 0;
  if (text_length < 0) text_length = 0;
  auto* block = static_cast<uni_char*>(
      CoreAlloc((static_cast<size_t>(name_length + text_length) + 2) * sizeof(uni_char)));
  if (!block) return 0;
  if (name_length > 0) memcpy(block, name, static_cast<size_t>(name_length) * sizeof(uni_char));
  block[name_length] = 0;
  // A U+0000 inside the name would end it early and shift the value.
  for (int32_t i = 0; i < name_length; ++i) {
    if (block[i] == 0) block[i] = 0xFFFD;
  }
  uni_char* value = block + name_length + 1;
  if (text_length > 0) memcpy(value, text, static_cast<size_t>(text_length) * sizeof(uni_char));
  value[text_length] = 0;
  return reinterpret_cast<uintptr_t>(block);
}

const uni_char* NamedTextBlock::Name(uintptr_t block) noexcept {
  return reinterpret_cast<const uni_char*>(block);
}

// No length is stored, so the value is found by walking past the name's NUL; this is why Create
// lets no NUL stay inside a name.
const uni_char* NamedTextBlock::Value(uintptr_t block) noexcept {
  const uni_char* name = Name(block);
  while (*name) ++name;
  return name + 1;
}
