/*
 * Steps through an element's attribute slots and hands out the shown ones as text, as raw values
 * or as namespace declarations only. Init binds the element and rewinds; with no element bound,
 * the count is zero and the reads return false. The reading methods all draw their index from
 * NextShown and so share one position: an attribute taken by one is not seen by another until Init
 * runs again.
 */
#include "core/doctree/attributes/element_attribute_iterator.h"

#include "core/base/strings/uni_cstring.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/xml/xml_ns_registry.h"

namespace {

bool Shown(const AttrEntry& entry) noexcept { return !entry.IsSpecial() && entry.Code() != 0; }

}  // namespace

void ElementAttributeIterator::Init(const MarkupNode* element) noexcept {
  element_ = element;
  position_ = 0;
}

int32_t ElementAttributeIterator::Count() const noexcept {
  AttrEntry* slots = element_ ? element_->Slots() : nullptr;
  if (!slots) return 0;
  int32_t count = 0;
  for (int32_t i = 0; i < element_->SlotCount(); ++i) count += Shown(slots[i]) ? 1 : 0;
  return count;
}

// The position moves past the returned index, so the next call resumes behind it. Slots that are
// shown, private, shown give 0, 2, then -1.
int32_t ElementAttributeIterator::NextShown() noexcept {
  AttrEntry* slots = element_ ? element_->Slots() : nullptr;
  if (!slots) return -1;
  for (int32_t count = element_->SlotCount(); position_ < count; ++position_) {
    if (Shown(slots[position_])) return position_++;
  }
  return -1;
}

bool ElementAttributeIterator::Advance(Attribute* out) noexcept {
  int32_t index = NextShown();
  if (index < 0) return false;
  const AttrEntry& entry = element_->Slots()[index];
  out->name = element_->GetAttributeName(index);
  const uni_char* text = element_->GetAttributeAsStringAt(index, entry.Code(), true, &buffer_);
  out->text = text ? text : u"";
  out->namespace_index = entry.Namespace();
  out->specified = entry.IsSpecified();
  out->id = entry.IsId();
  return true;
}

bool ElementAttributeIterator::AdvanceRaw(RawAttribute* out) noexcept {
  int32_t index = NextShown();
  if (index < 0) return false;
  const AttrEntry& entry = element_->Slots()[index];
  out->code = entry.Code();
  out->namespace_index = entry.Namespace();
  out->value = entry.value;
  out->kind = entry.Kind();
  return true;
}

// Other attributes passed on the way are consumed too, so a later Advance does not return them.
bool ElementAttributeIterator::Next(const uni_char** prefix, const uni_char** uri,
                                    int32_t* namespace_index) noexcept {
  for (int32_t index = NextShown(); index >= 0; index = NextShown()) {
    const AttrEntry& entry = element_->Slots()[index];
    const int32_t declared = entry.Namespace();
    if (declared != XML_NS_INDEX_XMLNS_PREFIX && declared != XML_NS_INDEX_XMLNS) continue;
    // With the prefix "a" the URI starts at text + 2, behind the 0. Null and the empty-text
    // constant give two empty strings without reading past a terminator.
    auto* text = entry.Kind() == ATTR_STRING ? reinterpret_cast<const uni_char*>(entry.value) : nullptr;
    // The value holds the prefix, a 0, then the URI.
    const bool empty = !text || text == MARKUP_EMPTY_TEXT;
    *prefix = empty ? u"" : text;
    *uri = empty ? u"" : text + UniStrLen(text) + 1;
    if (namespace_index) *namespace_index = declared;
    return true;
  }
  return false;
}
