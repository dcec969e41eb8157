/*
 * Keeps a fixed-size table of URI and prefix pairs, each with a vocabulary type, and answers
 * searches by linear scan. Init fills the front with built-in entries; Add appends the rest behind
 * them, and entries leave only when Destroy drops the whole table. FindOrAdd is the usual way in:
 * it searches for the exact pair, then takes the type from a built-in entry of the same URI and
 * appends. Types are held both in the entry and in a flat array, so the two must be written
 * together. Reference counts are only kept here; reaching 0 frees nothing.
 */
#include "core/xml/xml_ns_registry.h"

#include <cstring>

#include "core/base/memory/core_alloc.h"
#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/base/strings/uni_cstring.h"
#include "core/modules/module_slots.h"
#include "core/xml/xml_namespaces.h"

namespace {

// The copy has length + 1 units and ends in 0 even when the source text does not. Length 0 still
// allocates, giving an empty string rather than null, and text may then be null.
uni_char* CopyCounted(const uni_char* text, int32_t length) {
  auto* copy = static_cast<uni_char*>(CoreAlloc((static_cast<size_t>(length) + 1) * sizeof(uni_char)));
  if (!copy) return nullptr;
  if (length > 0) memcpy(copy, text, static_cast<size_t>(length) * sizeof(uni_char));
  copy[length] = 0;
  return copy;
}

// Lengths go first, so memcmp reads only as many units as both texts have, and two empty texts
// match without either pointer being read.
bool SameText(const uni_char* stored, int32_t stored_length, const uni_char* text, int32_t length) {
  if (stored_length != length) return false;
  return length == 0 || memcmp(stored, text, static_cast<size_t>(length) * sizeof(uni_char)) == 0;
}

int32_t Measured(const uni_char* text) { return text ? static_cast<int32_t>(UniStrLen(text)) : 0; }

}  // namespace

XmlNsEntry::~XmlNsEntry() {
  CoreFree(uri);
  CoreFree(prefix);
}

Status XmlNsEntry::SetStrings(const uni_char* new_uri, int32_t new_uri_length, const uni_char* new_prefix,
                              int32_t new_prefix_length) noexcept {
  if (!new_uri) new_uri_length = 0;
  if (!new_prefix) new_prefix_length = 0;
  // Both copies are made before the old strings are freed, so the arguments may point into this
  // entry's own strings.
  uni_char* uri_copy = CopyCounted(new_uri, new_uri_length);
  uni_char* prefix_copy = uri_copy ? CopyCounted(new_prefix, new_prefix_length) : nullptr;
  CoreFree(uri);
  CoreFree(prefix);
  // prefix_copy is null when either copy failed, so one test covers both.
  if (!prefix_copy) {
    CoreFree(uri_copy);
    uri = prefix = nullptr;
    uri_length = prefix_length = 0;
    return STATUS_NO_MEMORY;
  }
  uri = uri_copy;
  prefix = prefix_copy;
  uri_length = new_uri_length;
  prefix_length = new_prefix_length;
  return STATUS_OK;
}

XmlNsRegistry::~XmlNsRegistry() { Destroy(); }

void XmlNsRegistry::Init(int32_t capacity) {
  if (capacity <= 0) return;
  // Nodes hold an 8-bit index: no entry past CAPACITY could be named.
  if (capacity > CAPACITY) capacity = CAPACITY;
  entries_ = MakeOwnArray<Own<XmlNsEntry>>(static_cast<size_t>(capacity));
  if (!entries_) RaiseNoMemory();
  capacity_ = capacity;
  count_ = 0;
  // The order must match the XML_NS_INDEX_ constants, since each entry's index is just its turn
  // here. A capacity below 17 silently loses the last ones: with 10, only indexes 0 to 9 exist.
  AddFixed(XML_NS_TYPE_UNKNOWN, u"", u"");
  AddFixed(XML_NS_TYPE_HTML, u"", u"");
  AddFixed(XML_NS_TYPE_HTML, XML_XHTML_NAMESPACE, u"");
  AddFixed(XML_NS_TYPE_WML, XML_WML_NAMESPACE, u"");
  AddFixed(XML_NS_TYPE_SVG, XML_SVG_NAMESPACE, u"");
  AddFixed(XML_NS_TYPE_VOICEXML, XML_VOICEXML_NAMESPACE, u"");
  AddFixed(XML_NS_TYPE_XML_EVENTS, XML_EVENTS_NAMESPACE, u"");
  AddFixed(XML_NS_TYPE_VMX, XML_VMX_NAMESPACE, u"");
  AddFixed(XML_NS_TYPE_XHTML_VOICE, XML_XHTML_VOICE_NAMESPACE, u"");
  AddFixed(XML_NS_TYPE_XML, XML_XML_NAMESPACE, u"xml");
  AddFixed(XML_NS_TYPE_XMLNS, XML_XMLNS_NAMESPACE, u"xmlns");
  AddFixed(XML_NS_TYPE_XMLNS, XML_XMLNS_NAMESPACE, u"");
  AddFixed(XML_NS_TYPE_XLINK, XML_XLINK_NAMESPACE, u"");
  AddFixed(XML_NS_TYPE_MATHML, XML_MATHML_NAMESPACE, u"");
  AddFixed(XML_NS_TYPE_HTML, XML_HTML40_NAMESPACE, u"");
  AddFixed(XML_NS_TYPE_ATOM03, XML_ATOM03_NAMESPACE, u"atom");
  AddFixed(XML_NS_TYPE_ATOM, XML_ATOM_NAMESPACE, u"atom");
}

void XmlNsRegistry::AddFixed(uint32_t type, const uni_char* uri, const uni_char* prefix) {
  if (count_ >= capacity_) return;
  Own<XmlNsEntry> entry = MakeOwn<XmlNsEntry>();
  if (!entry) RaiseNoMemory();
  RaiseIfError(entry->SetStrings(uri, Measured(uri), prefix, Measured(prefix)));
  entry->type = type;
  entry->reference_count = 1;
  // GetTypeOfUri searches up to this index.
  last_fixed_index_ = count_;
  types_[count_] = type;
  entries_[count_++] = std::move(entry);
}

void XmlNsRegistry::Destroy() noexcept {
  // types_ keeps its old values, but GetType answers 0 for them because count_ is 0.
  entries_.reset();
  count_ = capacity_ = last_fixed_index_ = 0;
}

int32_t XmlNsRegistry::Add(uint32_t type, const uni_char* uri, int32_t uri_length, const uni_char* prefix,
                           int32_t prefix_length) noexcept {
  if (count_ >= capacity_) return -1;
  Own<XmlNsEntry> entry = MakeOwn<XmlNsEntry>();
  // The entry stays local until its strings are set, so a failure leaves the table as it was.
  if (!entry || entry->SetStrings(uri, uri_length, prefix, prefix_length).IsError()) return -1;
  entry->type = type == 0 ? XML_NS_TYPE_UNKNOWN : type;
  types_[count_] = entry->type;
  entries_[count_] = std::move(entry);
  return count_++;
}

int32_t XmlNsRegistry::Find(const uni_char* uri, int32_t uri_length, const uni_char* prefix,
                            int32_t prefix_length) const noexcept {
  if (!uri) uri_length = 0;
  if (!prefix) prefix_length = 0;
  // Runs from the end, so a later duplicate wins. Right after Init an empty URI with an empty
  // prefix gives 1, not 0, since both entries are empty; FindOrAdd avoids this by answering 0
  // before it searches.
  for (int32_t i = count_ - 1; i >= 0; --i) {
    const XmlNsEntry& entry = *entries_[i];
    if (SameText(entry.uri, entry.uri_length, uri, uri_length) &&
        SameText(entry.prefix, entry.prefix_length, prefix, prefix_length)) {
      return i;
    }
  }
  return -1;
}

int32_t XmlNsRegistry::FindUri(const uni_char* uri, int32_t uri_length) const noexcept {
  if (!uri) uri_length = 0;
  for (int32_t i = count_ - 1; i >= 0; --i) {
    if (SameText(entries_[i]->uri, entries_[i]->uri_length, uri, uri_length)) return i;
  }
  return -1;
}

uint32_t XmlNsRegistry::GetTypeOfUri(const uni_char* uri, int32_t uri_length) const noexcept {
  if (!uri) uri_length = 0;
  // Starts at 2 because entries 0 and 1 both have the empty URI.
  for (int32_t i = 2; i <= last_fixed_index_ && i < count_; ++i) {
    if (SameText(entries_[i]->uri, entries_[i]->uri_length, uri, uri_length)) return entries_[i]->type;
  }
  return XML_NS_TYPE_UNKNOWN;
}

int32_t XmlNsRegistry::FindOrAdd(const uni_char* uri, int32_t uri_length, const uni_char* prefix,
                                 int32_t prefix_length, bool* refused) noexcept {
  if (refused) *refused = false;
  if (!uri || uri_length <= 0) return 0;
  int32_t index = Find(uri, uri_length, prefix, prefix_length);
  if (index >= 0) return index;
  // A known URI under a new prefix keeps its vocabulary: the first such addition after Init(256),
  // say XHTML with prefix "h", gets index 17 and type XML_NS_TYPE_HTML.
  index = Add(GetTypeOfUri(uri, uri_length), uri, uri_length, prefix, prefix_length);
  if (index >= 0) return index;
  if (refused) *refused = true;
  return 0;
}

int32_t XmlNsRegistry::GetUnprefixedIndex(int32_t index) noexcept {
  const XmlNsEntry* entry = GetEntry(index);
  if (!entry) return -1;
  if (entry->prefix_length == 0) return index;
  int32_t found = Find(entry->uri, entry->uri_length, u"", 0);
  if (found >= 0) return found;
  // Passing the entry's own URI is fine here: Add copies it and never moves existing entries.
  return Add(entry->type, entry->uri, entry->uri_length, nullptr, 0);
}

bool XmlNsRegistry::IsSameType(int32_t a, int32_t b) const noexcept {
  const XmlNsEntry* first = GetEntry(a);
  const XmlNsEntry* second = GetEntry(b);
  return first && second && first->type == second->type;
}

const XmlNsEntry* XmlNsRegistry::GetEntry(int32_t index) const noexcept {
  return index >= 0 && index < count_ ? entries_[index].get() : nullptr;
}

XmlNsRegistry* XmlNsRegistry::Current() noexcept {
  if (!Core::Exists()) return nullptr;
  auto* source = dynamic_cast<XmlNsRegistrySource*>(g_core.Module(MODULE_SLOT_MARKUP));
  return source ? source->Registry() : nullptr;
}

void XmlNsRef::Init(XmlNsRegistry& registry, int32_t namespace_index, uintptr_t value) noexcept {
  index = namespace_index;
  data = value;
  next = nullptr;
  registry.AddReference(namespace_index, 1);
}

// index stays set, so a second Release would take away a reference that belongs to someone else.
void XmlNsRef::Release(XmlNsRegistry& registry) noexcept { registry.AddReference(index, -1); }
