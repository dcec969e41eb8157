/*
 * Builds and searches the store of declarations that make up a DTD. Setters take private copies of
 * their text, and a finished declaration is then handed to the store, which drops it if its key is
 * taken, reserves list room, enters it in a hash table and last appends it to the owning list. The
 * tables hold plain pointers into those lists. Attribute declarations whose element is unknown
 * wait in a pending list until the element is added or DeclarePendingElements makes one.
 * Allocation failures raise, so steps that can fail come before ownership moves.
 */
#include "core/xml/xml_dtd.h"

#include <cstring>

#include "core/base/strings/uni_cstring.h"
#include "core/xml/xml_names.h"

namespace {

// A negative length asks for a zero-terminated count, with null text counting as 0. A length of 0
// or more comes back unchanged, without a look at the text.
int32_t Measured(const uni_char* text, int32_t length) {
  if (length >= 0) return length;
  return text ? static_cast<int32_t>(UniStrLen(text)) : 0;
}

// Two names of length 0 are equal whatever their text pointers, since the loop then reads neither.
bool SameName(const XmlDtdName& a, const XmlDtdName& b) {
  if (a.length != b.length) return false;
  // Declared names are short: comparing in place beats calling out.
  for (int32_t i = 0; i < a.length; ++i) {
    if (a.text[i] != b.text[i]) return false;
  }
  return true;
}

// A terminated copy of length units; null text gives null.
uni_char* CopyOrRaise(const uni_char* text, int32_t length) {
  if (!text) return nullptr;
  // Copied whole: a counted text may hold a zero.
  uni_char* copy = static_cast<uni_char*>(CoreAlloc((static_cast<size_t>(length) + 1) * sizeof(uni_char)));
  if (!copy) RaiseNoMemory();
  memcpy(copy, text, static_cast<size_t>(length) * sizeof(uni_char));
  copy[length] = 0;
  return copy;
}

// The copy is made before the old string is freed, so a raise leaves the slot as it was and text
// may point into the string being replaced. Null text leaves the slot null.
void ReplaceText(uni_char** slot, const uni_char* text, int32_t length) {
  uni_char* copy = CopyOrRaise(text, Measured(text, length));
  CoreFree(*slot);
  *slot = copy;
}

// Null text is stored as an empty string, so a name that was set has non-null text. As in
// ReplaceText, the old text goes after the copy succeeded.
void SetCountedName(XmlDtdName* name, const uni_char* text, int32_t length) {
  length = Measured(text, length);
  uni_char* copy = CopyOrRaise(text ? text : u"", length);
  CoreFree(const_cast<uni_char*>(name->text));
  name->text = copy;
  name->length = length;
}

// For names that own their text, as those filled by SetCountedName do. The keys built for a
// look-up borrow the caller's text and must not come here.
void FreeName(XmlDtdName* name) {
  CoreFree(const_cast<uni_char*>(name->text));
  name->text = nullptr;
  name->length = 0;
}

// Declared ahead because HashDtdPair and the look-ups use it before its definition further down.
uint32_t HashDtdName(const XmlDtdName& name) noexcept;

uint32_t HashDtdPair(const XmlDtdNamePair& pair) noexcept {
  // Rotated so that a pair of equal names does not hash to 0.
  const uint32_t attribute = HashDtdName(pair.attribute);
  // The shifts add up to 32, so the rotation loses no bits, and it makes the order count: element
  // "a" with attribute "b" normally hashes apart from element "b" with attribute "a".
  return HashDtdName(pair.element) ^ (attribute << 13 | attribute >> 19);
}

template <class T>
T* Lookup(const XmlDtdNameIndex& table, const XmlDtdName& key) noexcept {
  return table.Find<T>(HashDtdName(key), key.text, key.length);
}

template <class T>
T* Lookup(const XmlDtdNameIndex& table, const uni_char* text, int32_t length) noexcept {
  // An empty table answers before the name is measured or hashed.
  if (table.Count() == 0) return nullptr;
  return Lookup<T>(table, XmlDtdName{text, Measured(text, length)});
}

// The index is given the attribute's name as text but the hash of the whole pair. The lambda
// compares the element's name as well, since several elements may declare an attribute of the same
// name.
XmlAttributeDecl* LookupPair(const XmlDtdNameIndex& table, const XmlDtdNamePair& key) noexcept {
  return table.Find<XmlAttributeDecl>(HashDtdPair(key), key.attribute.text, key.attribute.length,
                                      [&key](const XmlAttributeDecl& item) { return SameName(item.Key().element, key.element); });
}

// Enters the item in its table and list, or frees it when the table has its
// key already.
template <class T>
void AddFirstWins(XmlDtdList<T>* list, XmlDtdNameIndex* table, Own<T> item, const XmlDtdName& key) {
  // Returning here destroys item, which frees the losing declaration.
  if (Lookup<T>(*table, key)) return;
  // Room comes before the table entry: were the list to raise afterwards, the item would be freed
  // while the table still pointed at it.
  list->Reserve(1);
  T* held = item.get();
  // The table gets the text held by the declaration itself, not the caller's key. The declaration
  // keeps its address when ownership passes to the list, so the pointers stay good, and its name
  // must not be changed from here on.
  RaiseIfError(table->Add(HashDtdName(held->Key()), held->Key().text, held->Key().length, held));
  list->Append(std::move(item));
}

}  // namespace

// Capacity doubles until extra more items fit: a full array of 8 asked for 1 more grows to 16, and
// an empty one asked for 20 goes 8, 16, 32. Slots past count are left unset.
void XmlDtdGrowArray(void*** items, int32_t count, int32_t* capacity, int32_t extra) {
  // Written as a subtraction because count + extra could overflow.
  if (extra <= *capacity - count) return;
  int32_t grown = *capacity ? *capacity : 8;
  while (grown - count < extra) {
    // Stops before the doubling below would overflow; a size that large counts as out of memory.
    if (grown > INT32_MAX / 2) RaiseNoMemory();
    grown *= 2;
  }
  // The old array is freed after the new one is filled, and the caller's variables change last, so
  // a raise leaves them usable.
  void** array = static_cast<void**>(CoreAlloc(static_cast<size_t>(grown) * sizeof(void*)));
  if (!array) RaiseNoMemory();
  for (int32_t i = 0; i < count; ++i) array[i] = (*items)[i];
  CoreFree(*items);
  *items = array;
  *capacity = grown;
}

namespace {

// Declared names often differ in a digit or two ("e12", "e21"), which the
// markup's own name hash (h * 3 + c) maps onto a few hundred values: the
// tables' chains grew long. FNV-1a spreads them; no order depends on it.
uint32_t HashDtdName(const XmlDtdName& name) noexcept {
  uint32_t hash = 2166136261u;
  // Null text hashes like an empty name, to the starting value.
  for (int32_t i = 0; name.text && i < name.length; ++i) {
    // Mixes in a whole unit per step, not its separate bytes.
    hash ^= name.text[i];
    hash *= 16777619u;
  }
  return hash;
}

}  // namespace

uint32_t XmlDtdNameHashFunctions::Hash(const void* key) const {
  return HashDtdName(*static_cast<const XmlDtdName*>(key));
}

bool XmlDtdNameHashFunctions::KeysEqual(const void* first, const void* second) const {
  return SameName(*static_cast<const XmlDtdName*>(first), *static_cast<const XmlDtdName*>(second));
}

// Uses the same hash as the pair look-ups; pairs that KeysEqual calls equal get equal hashes, as a
// hash table needs.
uint32_t XmlDtdNamePairHashFunctions::Hash(const void* key) const {
  return HashDtdPair(*static_cast<const XmlDtdNamePair*>(key));
}

bool XmlDtdNamePairHashFunctions::KeysEqual(const void* first, const void* second) const {
  const XmlDtdNamePair* a = static_cast<const XmlDtdNamePair*>(first);
  const XmlDtdNamePair* b = static_cast<const XmlDtdNamePair*>(second);
  return SameName(a->element, b->element) && SameName(a->attribute, b->attribute);
}

XmlAttributeDecl::~XmlAttributeDecl() {
  FreeName(&key_.element);
  FreeName(&key_.attribute);
  CoreFree(default_value_);
  for (int32_t i = 0; i < value_count_; ++i) CoreFree(values_[i]);
  CoreFree(values_);
}

// Must come before the declaration is added to a store: the attribute table is entered with this
// hash and text, and an element's keys are taken from the name.
void XmlAttributeDecl::SetNames(const uni_char* element, int32_t element_length, const uni_char* attribute,
                                int32_t attribute_length) {
  SetCountedName(&key_.element, element, element_length);
  SetCountedName(&key_.attribute, attribute, attribute_length);
  // Kept so that AddElementDecl can pass over pending declarations of other elements without
  // comparing names.
  element_hash_ = HashDtdName(key_.element);
}

// Set this before the declaration joins an element: AppendAttribute stores the pointer to this
// copy in the element's defaults, and replacing it later would leave that pointer stale.
void XmlAttributeDecl::SetDefaultValue(const uni_char* text, int32_t length) {
  length = Measured(text, length);
  ReplaceText(&default_value_, text, length);
  default_length_ = text ? length : 0;
}

void XmlAttributeDecl::AddValue(const uni_char* text, int32_t length) {
  void** values = reinterpret_cast<void**>(values_);
  XmlDtdGrowArray(&values, value_count_, &value_capacity_, 1);
  // Stored back before the copy below, which may raise: growing may have freed the old array, and
  // the destructor needs the current one.
  values_ = reinterpret_cast<uni_char**>(values);
  values_[value_count_] = CopyOrRaise(text ? text : u"", Measured(text, length));
  // Counted once the copy exists, so the destructor does not free an unset slot.
  ++value_count_;
}

const uni_char* XmlAttributeDecl::Value(int32_t index) const noexcept {
  return index >= 0 && index < value_count_ ? values_[index] : nullptr;
}

// The defaults are released as raw memory, with no destructors run. Their values belong to the
// attribute declarations, which attributes_ frees after this body.
XmlElementDecl::~XmlElementDecl() {
  FreeName(&name_);
  CoreFree(defaults_);
}

// Makes room in both the list and the defaults, even for an attribute that turns out to have no
// default, so that AppendAttribute has nothing left that can fail.
void XmlElementDecl::ReserveAttribute() {
  attributes_.Reserve(1);
  if (default_count_ < default_capacity_) return;
  // Grows 4, 8, 16 and so on.
  const int32_t capacity = default_capacity_ ? 2 * default_capacity_ : 4;
  void* grown = CoreRealloc(defaults_, static_cast<size_t>(capacity) * sizeof(XmlAttributeDefault));
  if (!grown) RaiseNoMemory();
  defaults_ = static_cast<XmlAttributeDefault*>(grown);
  default_capacity_ = capacity;
}

void XmlElementDecl::AppendAttribute(Own<XmlAttributeDecl> attribute) noexcept {
  const XmlAttributeDecl::DefaultKind kind = attribute->GetDefaultKind();
  // Required and implied attributes carry no value to supply, so they get no entry.
  if (kind == XmlAttributeDecl::DEFAULT_VALUE || kind == XmlAttributeDecl::DEFAULT_FIXED) {
    XmlAttributeDefault& entry = defaults_[default_count_++];
    // The slot comes from CoreRealloc and holds no constructed object yet, so it is reset before
    // its fields are filled.
    entry = XmlAttributeDefault();
    entry.name.SetFromQualifiedName(attribute->Name(), attribute->NameLength());
    // Borrowed from the declaration, which the element owns from here on. A missing value becomes
    // an empty string, so readers need no null test.
    entry.value = attribute->DefaultValue() ? attribute->DefaultValue() : u"";
    entry.value_length = attribute->DefaultValue() ? attribute->DefaultValueLength() : 0;
    entry.external = attribute->external;
  }
  // The count before the append is the slot this attribute will take, which keeps keys_[i] and
  // types_[i] in step with attribute i.
  const int32_t index = attributes_.Count();
  if (index < KEYED) {
    keys_[index] = KeyOf(attribute->Name(), attribute->NameLength());
    types_[index] = static_cast<uint8_t>(attribute->GetType());
  }
  attributes_.Append(std::move(attribute));
}

void XmlElementDecl::SetName(const uni_char* text, int32_t length) { SetCountedName(&name_, text, length); }

// The length with the first KEY_UNITS units: equal for equal names, and
// equal only for them up to that length.
XmlElementDecl::NameKey XmlElementDecl::KeyOf(const uni_char* name, int32_t length) noexcept {
  // The length takes the low 16 bits of head, units 0 to 2 the rest of it, and units 3 to 6 fill
  // rest. For "id" head is 0x0000006400690002 and rest is 0. "xml:lang" has 8 units, so its last
  // one is left out and "xml:land" gives the same key.
  NameKey key{static_cast<uint16_t>(length), 0};
  for (int32_t i = 0; i < 3 && i < length; ++i)
    key.head |= static_cast<uint64_t>(name[i]) << (16 * (i + 1));
  for (int32_t i = 3; i < KEY_UNITS && i < length; ++i)
    key.rest |= static_cast<uint64_t>(name[i]) << (16 * (i - 3));
  return key;
}

// Searches in declaration order: the first 8 attributes by their keys, those after them by full
// name.
XmlAttributeDecl* XmlElementDecl::FindAttribute(const uni_char* name, int32_t length) const noexcept {
  XmlDtdName key{name, Measured(name, length)};
  const int32_t count = attributes_.Count();
  const int32_t keyed = count < KEYED ? count : KEYED;
  const NameKey wanted = KeyOf(key.text, key.length);
  for (int32_t i = 0; i < keyed; ++i) {
    if (!(keys_[i] == wanted)) continue;
    XmlAttributeDecl* attribute = attributes_.Get(i);
    // For a name of up to 7 units the equal key is proof enough; a longer one shares its key with
    // others and is compared in full.
    if (key.length <= KEY_UNITS || SameName(attribute->Key().attribute, key)) return attribute;
  }
  for (int32_t i = keyed; i < count; ++i) {
    XmlAttributeDecl* attribute = attributes_.Get(i);
    if (SameName(attribute->Key().attribute, key)) return attribute;
  }
  return nullptr;
}

// Unlike FindAttribute it does not measure, so length must be the real count.
bool XmlElementDecl::FindAttributeTypeByKey(const uni_char* name, int32_t length,
                                            XmlAttributeDecl::Type* type) const noexcept {
  // A key does not hold the whole of a longer name, so the caller has to compare declarations.
  if (length > KEY_UNITS) return false;
  const int32_t count = attributes_.Count();
  const int32_t keyed = count < KEYED ? count : KEYED;
  const NameKey wanted = KeyOf(name, length);
  for (int32_t i = 0; i < keyed; ++i) {
    if (!(keys_[i] == wanted)) continue;
    *type = static_cast<XmlAttributeDecl::Type>(types_[i]);
    return true;
  }
  // With a ninth attribute or more, a miss among the keys proves nothing about the rest. With 8 or
  // fewer it proves the attribute absent, which is an answer and returns true.
  if (count > KEYED) return false;
  *type = XmlAttributeDecl::TYPE_NOT_SET;
  return true;
}

XmlEntityDecl::~XmlEntityDecl() {
  FreeName(&name_);
  CoreFree(replacement_);
  CoreFree(public_id_);
  CoreFree(system_id_);
  CoreFree(base_url_);
  CoreFree(source_url_);
  CoreFree(notation_);
}

void XmlEntityDecl::SetName(const uni_char* text, int32_t length) { SetCountedName(&name_, text, length); }

// Measured once, so the copy and the stored length agree; null text clears both.
void XmlEntityDecl::SetReplacementText(const uni_char* text, int32_t length) {
  length = Measured(text, length);
  ReplaceText(&replacement_, text, length);
  replacement_length_ = text ? length : 0;
}

// The -1 makes ReplaceText measure, so these strings must be zero-terminated.
void XmlEntityDecl::SetPublicId(const uni_char* text) { ReplaceText(&public_id_, text, -1); }
void XmlEntityDecl::SetSystemId(const uni_char* text) { ReplaceText(&system_id_, text, -1); }
void XmlEntityDecl::SetBaseUrl(const uni_char* text) { ReplaceText(&base_url_, text, -1); }
void XmlEntityDecl::SetSourceUrl(const uni_char* text) { ReplaceText(&source_url_, text, -1); }
void XmlEntityDecl::SetNotationName(const uni_char* text) { ReplaceText(&notation_, text, -1); }

XmlNotationDecl::~XmlNotationDecl() {
  FreeName(&name_);
  CoreFree(public_id_);
  CoreFree(system_id_);
}

void XmlNotationDecl::SetName(const uni_char* text, int32_t length) { SetCountedName(&name_, text, length); }
void XmlNotationDecl::SetPublicId(const uni_char* text) { ReplaceText(&public_id_, text, -1); }
void XmlNotationDecl::SetSystemId(const uni_char* text) { ReplaceText(&system_id_, text, -1); }

// The count starts at 1: whoever creates the store holds the first reference and gives it up
// through Release.
XmlDtd::XmlDtd() noexcept = default;

XmlDtd::~XmlDtd() {
  CoreFree(name_);
  CoreFree(public_id_);
  CoreFree(system_id_);
}

// The first declaration of a name wins, so once these are in, a document's own declaration of one
// of the five is dropped.
void XmlDtd::Init() {
  // Character references for the two that would otherwise expand to markup.
  AddInternalEntity(u"amp", u"&#38;");
  // Expanding the entity gives the reference, and the reference then gives "<" as character data,
  // not the start of a tag.
  AddInternalEntity(u"lt", u"&#60;");
  AddInternalEntity(u"gt", u">");
  AddInternalEntity(u"apos", u"'");
  AddInternalEntity(u"quot", u"\"");
}

XmlDtd* XmlDtd::Retain(XmlDtd* dtd) noexcept {
  if (dtd) ++dtd->references_;
  return dtd;
}

void XmlDtd::Release(XmlDtd* dtd) noexcept {
  if (dtd && --dtd->references_ == 0) delete dtd;
}

void XmlDtd::AddElementDecl(Own<XmlElementDecl> decl) {
  // A repeated declaration is freed here and the pending attributes are not touched.
  if (Lookup<XmlElementDecl>(element_table_, decl->Key())) return;
  // Stays valid after the move, as the list takes over the same object.
  XmlElementDecl* element = decl.get();
  AddFirstWins(&elements_, &element_table_, std::move(decl), element->Key());
  // The hash first: a subset declaring its attribute lists before its
  // elements compares every element with every pending declaration.
  const uint32_t hash = HashDtdName(element->Key());
  // Both the element's declarations and the others keep their order.
  int32_t kept = 0;
  // With a.x, b.y, a.z pending and "a" being added, a.x is taken out, b.y moves to slot 0 and a.z
  // is taken out; CloseGap(1, 3) then leaves b.y alone.
  int32_t i = 0;
  // If ReserveAttribute raises midway, the declarations from i on move up behind those kept, so
  // the list has no null or doubled slots.
  auto keep_rest = OnRaise([&] { pending_attributes_.CloseGap(kept, i); });
  for (; i < pending_attributes_.Count(); ++i) {
    const XmlAttributeDecl* pending = pending_attributes_.Get(i);
    if (pending->ElementHash() == hash && SameName(pending->Key().element, element->Key())) {
      // Reserved before the declaration is released, so a raise finds it still in the pending
      // list.
      element->ReserveAttribute();
      element->AppendAttribute(pending_attributes_.Release(i));
    } else {
      // The old slot keeps its pointer too, so until CloseGap runs a declaration may stand in two
      // slots of an owning list.
      pending_attributes_.MoveSlot(i, kept++);
    }
  }
  pending_attributes_.CloseGap(kept, i);
}

void XmlDtd::AddAttributeDecl(Own<XmlAttributeDecl> decl) {
  // The table covers attributes of declared elements and pending ones alike, so a duplicate is
  // caught wherever the first one sits.
  if (LookupPair(attribute_table_, decl->Key())) return;
  const XmlDtdName& element_name = decl->Key().element;
  XmlElementDecl* element = FindElementDecl(element_name.text, element_name.length);
  // Room is made in whichever list will take the declaration before the table learns of it; after
  // the table entry nothing can fail.
  if (element) {
    element->ReserveAttribute();
  } else {
    pending_attributes_.Reserve(1);
  }
  XmlAttributeDecl* held = decl.get();
  RaiseIfError(attribute_table_.Add(HashDtdPair(held->Key()), held->Key().attribute.text, held->Key().attribute.length,
                                    held));
  if (element) {
    element->AppendAttribute(std::move(decl));
  } else {
    pending_attributes_.Append(std::move(decl));
  }
}

void XmlDtd::AddEntityDecl(Own<XmlEntityDecl> decl) {
  bool parameter = decl->parameter;
  // Copied out before decl is moved from. It holds a pointer to the text, not the text itself.
  const XmlDtdName key = decl->Key();
  // Parameter and general entities have separate names in XML, so %x; and &x; can both be
  // declared.
  if (parameter) {
    AddFirstWins(&parameter_entities_, &parameter_entity_table_, std::move(decl), key);
  } else {
    AddFirstWins(&general_entities_, &general_entity_table_, std::move(decl), key);
  }
}

void XmlDtd::AddNotationDecl(Own<XmlNotationDecl> decl) {
  const XmlDtdName key = decl->Key();
  AddFirstWins(&notations_, &notation_table_, std::move(decl), key);
}

// The parameter and external flags keep their false defaults, which sends the entity to the
// general table.
void XmlDtd::AddInternalEntity(std::u16string_view name, std::u16string_view text) {
  Own<XmlEntityDecl> decl = MakeOwn<XmlEntityDecl>();
  if (!decl) RaiseNoMemory();
  decl->kind = XmlEntityDecl::KIND_INTERNAL;
  decl->SetName(name.data(), static_cast<int32_t>(name.size()));
  decl->SetReplacementText(text.data(), static_cast<int32_t>(text.size()));
  AddEntityDecl(std::move(decl));
}

void XmlDtd::DeclarePendingElements() {
  // Two passes, not a scan of every pending declaration per element: a
  // subset of many attribute lists and no element declarations went
  // quadratic here. The elements come in the order their names first
  // appear, and each takes its declarations in the order they were made.
  const int32_t count = pending_attributes_.Count();
  // The first pass declares elements and leaves the pending list alone. With b.x, a.y, b.z pending
  // it makes b, then a, and the second pass gives b its x and z.
  for (int32_t i = 0; i < count; ++i) {
    const XmlAttributeDecl* pending = pending_attributes_.Get(i);
    if (FindElementDecl(pending->ElementName(), pending->ElementNameLength())) continue;
    Own<XmlElementDecl> element = MakeOwn<XmlElementDecl>();
    if (!element) RaiseNoMemory();
    element->SetName(pending->ElementName(), pending->ElementNameLength());
    element->external = pending->external;
    const XmlDtdName key = element->Key();
    // Not AddElementDecl, which would scan the whole pending list for each element.
    AddFirstWins(&elements_, &element_table_, std::move(element), key);
  }
  int32_t moved = 0;
  // Slots before moved are already emptied, so after a raise they are dropped and the remaining
  // declarations stay pending.
  auto keep_rest = OnRaise([&] { pending_attributes_.CloseGap(0, moved); });
  for (; moved < count; ++moved) {
    const XmlAttributeDecl* pending = pending_attributes_.Get(moved);
    // Cannot be null: the first pass made sure that every pending declaration's element exists.
    XmlElementDecl* element = FindElementDecl(pending->ElementName(), pending->ElementNameLength());
    element->ReserveAttribute();
    element->AppendAttribute(pending_attributes_.Release(moved));
  }
  pending_attributes_.CloseGap(0, moved);
}

// Takes a counted length; -1 is not measured here, unlike in the Find functions.
void XmlDtd::PrefetchElementDecl(const uni_char* name, int32_t length) const noexcept {
  if (element_table_.Count() > 0) element_table_.Prefetch(HashDtdName(XmlDtdName{name, length}));
}

XmlElementDecl* XmlDtd::FindElementDecl(const uni_char* name, int32_t length) const noexcept {
  return Lookup<XmlElementDecl>(element_table_, name, length);
}

XmlEntityDecl* XmlDtd::FindEntityDecl(bool parameter, const uni_char* name, int32_t length) const noexcept {
  return Lookup<XmlEntityDecl>(parameter ? parameter_entity_table_ : general_entity_table_, name, length);
}

XmlNotationDecl* XmlDtd::FindNotationDecl(const uni_char* name, int32_t length) const noexcept {
  return Lookup<XmlNotationDecl>(notation_table_, name, length);
}

XmlAttributeDecl* XmlDtd::FindAttributeDecl(const uni_char* element, int32_t element_length,
                                            const uni_char* attribute, int32_t attribute_length) const noexcept {
  if (attribute_table_.Count() == 0) return nullptr;
  return LookupPair(attribute_table_,
                    XmlDtdNamePair{{element, Measured(element, element_length)}, {attribute, Measured(attribute, attribute_length)}});
}

XmlAttributeDecl* XmlDtd::FindAttributeDecl(const XmlElementDecl* element, const uni_char* element_name,
                                            int32_t element_length, const uni_char* attribute,
                                            int32_t attribute_length) const noexcept {
  // A declared element holds every attribute declared for it; the others
  // wait among the pending ones. A long list is searched by the pair.
  constexpr int32_t SHORT_LIST = 16;
  // Relies on element being the declaration of element_name; the name itself is not checked on
  // this path.
  if (element && element->AttributeCount() <= SHORT_LIST) return element->FindAttribute(attribute, attribute_length);
  // With no element declaration and nothing pending, no attribute can be declared for this name,
  // so the hashing is saved.
  if (!element && pending_attributes_.Count() == 0) return nullptr;
  return FindAttributeDecl(element_name, element_length, attribute, attribute_length);
}

XmlAttributeDecl::Type XmlDtd::FindAttributeType(const XmlElementDecl* element,
                                                 const uni_char* element_name,
                                                 int32_t element_length, const uni_char* attribute,
                                                 int32_t attribute_length) const noexcept {
  // An element's attributes are all its own once it is declared.
  XmlAttributeDecl::Type type;
  // True may also mean "not declared", with type set to TYPE_NOT_SET. False leads to the full
  // search, for long names or elements with more than 8 attributes.
  if (element && element->FindAttributeTypeByKey(attribute, attribute_length, &type)) return type;
  const XmlAttributeDecl* decl =
      FindAttributeDecl(element, element_name, element_length, attribute, attribute_length);
  return decl ? decl->GetType() : XmlAttributeDecl::TYPE_NOT_SET;
}

// An index out of range gives null.
XmlEntityDecl* XmlDtd::GetEntity(bool parameter, int32_t index) const noexcept {
  return parameter ? parameter_entities_.Get(index) : general_entities_.Get(index);
}

int32_t XmlDtd::GetEntityCount(bool parameter) const noexcept {
  return parameter ? parameter_entities_.Count() : general_entities_.Count();
}

XmlNotationDecl* XmlDtd::GetNotation(int32_t index) const noexcept { return notations_.Get(index); }

void XmlDtd::SetName(const uni_char* text) { ReplaceText(&name_, text, -1); }
void XmlDtd::SetPublicId(const uni_char* text) { ReplaceText(&public_id_, text, -1); }
void XmlDtd::SetSystemId(const uni_char* text) { ReplaceText(&system_id_, text, -1); }

void XmlDtdReference::Set(XmlDtd* dtd) noexcept {
  // Retain comes first so that setting the store already held is harmless: a count of 1 goes to 2
  // and back to 1. The other order would delete the store and then use it.
  XmlDtd::Retain(dtd);
  XmlDtd::Release(dtd_);
  dtd_ = dtd;
}
