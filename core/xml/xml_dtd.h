// XmlDtd: what the document type definition of one document declares, the
// internal and external subsets together. Elements with their attribute
// lists, attribute lists of elements not declared (yet), general and
// parameter entities and notations, each in declaration order and in a table
// by name. The first declaration of a name wins everywhere, so the internal
// subset, read first, overrides the external one. Reference counted; the
// count is a plain integer (core thread only). Additions raise
// STATUS_NO_MEMORY; lookups never fail and answer null when absent.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/containers/ptr_hash_table.h"
#include "core/base/memory/core_alloc.h"
#include "core/base/memory/own.h"
#include "core/base/status/raise.h"
#include "core/base/strings/text_buffer.h"
#include "core/base/strings/uni_char.h"
#include "core/xml/xml_dtd_name_index.h"
#include "core/xml/xml_names.h"

// A counted name, the key of the DTD's tables.
struct XmlDtdName {
  const uni_char* text = nullptr;
  int32_t length = 0;
};

// An element name with an attribute name.
struct XmlDtdNamePair {
  XmlDtdName element;
  XmlDtdName attribute;
};

// An array of owned items: 8 slots when first needed, doubling when full.
// Reserve raises STATUS_NO_MEMORY; Append after a Reserve cannot fail.
template <class T>
class XmlDtdList {
 public:
  XmlDtdList() noexcept = default;
  XmlDtdList(const XmlDtdList&) = delete;
  XmlDtdList& operator=(const XmlDtdList&) = delete;
  ~XmlDtdList() { Clear(); }

  int32_t Count() const noexcept { return count_; }
  // Null out of range.
  T* Get(int32_t index) const noexcept { return index >= 0 && index < count_ ? items_[index] : nullptr; }
  // Room for extra more items.
  void Reserve(int32_t extra);
  void Append(Own<T> item) noexcept { items_[count_++] = item.release(); }
  // Takes the item at index out, leaving its slot null.
  Own<T> Release(int32_t index) noexcept {
    Own<T> item(items_[index]);
    items_[index] = nullptr;
    return item;
  }
  // Copies the item at from to the slot at to (to <= from), for a pass
  // that keeps some items in order and takes the others out.
  void MoveSlot(int32_t from, int32_t to) noexcept { items_[to] = items_[from]; }
  // Ends such a pass: the items from from on move up to at, and the slots
  // between (taken or moved already) are forgotten.
  void CloseGap(int32_t at, int32_t from) noexcept {
    for (int32_t i = from; i < count_; ++i) items_[at + i - from] = items_[i];
    count_ -= from - at;
  }
  void Clear() noexcept;

 private:
  T** items_ = nullptr;
  int32_t count_ = 0;
  int32_t capacity_ = 0;
};

// Grows an array of pointers holding count items to room for extra more:
// 8 slots at first, doubling. Raises STATUS_NO_MEMORY, the array unchanged.
void XmlDtdGrowArray(void*** items, int32_t count, int32_t* capacity, int32_t extra);

template <class T>
void XmlDtdList<T>::Reserve(int32_t extra) {
  void** items = reinterpret_cast<void**>(items_);
  XmlDtdGrowArray(&items, count_, &capacity_, extra);
  items_ = reinterpret_cast<T**>(items);
}

template <class T>
void XmlDtdList<T>::Clear() noexcept {
  T** items = items_;
  int32_t count = count_;
  items_ = nullptr;
  count_ = capacity_ = 0;
  for (int32_t i = 0; i < count; ++i) delete items[i];
  CoreFree(items);
}

class XmlAttributeDecl {
 public:
  enum Type : uint32_t {
    TYPE_CDATA = 0,
    TYPE_ID = 1,
    TYPE_IDREF = 2,
    TYPE_IDREFS = 3,
    TYPE_ENTITY = 4,
    TYPE_ENTITIES = 5,
    TYPE_NMTOKEN = 6,
    TYPE_NMTOKENS = 7,
    TYPE_NOTATION = 8,
    TYPE_ENUMERATION = 9,
    TYPE_NOT_SET = 31,
  };
  enum DefaultKind : uint32_t {
    DEFAULT_VALUE = 0,
    DEFAULT_REQUIRED = 1,
    DEFAULT_IMPLIED = 2,
    DEFAULT_FIXED = 3,
  };

  XmlAttributeDecl() noexcept = default;
  XmlAttributeDecl(const XmlAttributeDecl&) = delete;
  XmlAttributeDecl& operator=(const XmlAttributeDecl&) = delete;
  ~XmlAttributeDecl();

  Type GetType() const noexcept { return static_cast<Type>(bits_ & 0x1f); }
  void SetType(Type type) noexcept { bits_ = (bits_ & ~0x1fu) | (type & 0x1f); }
  DefaultKind GetDefaultKind() const noexcept { return static_cast<DefaultKind>((bits_ >> 5) & 7); }
  void SetDefaultKind(DefaultKind kind) noexcept { bits_ = (bits_ & ~0xe0u) | ((kind & 7) << 5); }

  // Copies; raise STATUS_NO_MEMORY.
  void SetNames(const uni_char* element, int32_t element_length, const uni_char* attribute, int32_t attribute_length);
  void SetDefaultValue(const uni_char* text, int32_t length);
  void AddValue(const uni_char* text, int32_t length);

  const XmlDtdNamePair& Key() const noexcept { return key_; }
  const uni_char* ElementName() const noexcept { return key_.element.text; }
  int32_t ElementNameLength() const noexcept { return key_.element.length; }
  // Of the element's name, kept to tell pending declarations apart quickly.
  uint32_t ElementHash() const noexcept { return element_hash_; }
  const uni_char* Name() const noexcept { return key_.attribute.text; }
  int32_t NameLength() const noexcept { return key_.attribute.length; }
  // Null when there is none.
  const uni_char* DefaultValue() const noexcept { return default_value_; }
  int32_t DefaultValueLength() const noexcept { return default_length_; }
  // The enumeration or notation values in declaration order.
  int32_t ValueCount() const noexcept { return value_count_; }
  const uni_char* Value(int32_t index) const noexcept;

  // Declared outside the internal subset.
  bool external = false;

 private:
  uint32_t bits_ = TYPE_NOT_SET;
  XmlDtdNamePair key_;
  uint32_t element_hash_ = 0;
  uni_char* default_value_ = nullptr;
  int32_t default_length_ = 0;
  uni_char** values_ = nullptr;
  int32_t value_count_ = 0;
  int32_t value_capacity_ = 0;
};

// An attribute with a default or fixed value, its name split once, as a
// start tag without it gets it.
struct XmlAttributeDefault {
  XmlQName name;
  const uni_char* value = nullptr;
  int32_t value_length = 0;
  bool external = false;
};

class XmlElementDecl {
 public:
  XmlElementDecl() noexcept = default;
  XmlElementDecl(const XmlElementDecl&) = delete;
  XmlElementDecl& operator=(const XmlElementDecl&) = delete;
  ~XmlElementDecl();

  // A copy; raises STATUS_NO_MEMORY.
  void SetName(const uni_char* text, int32_t length);
  const XmlDtdName& Key() const noexcept { return name_; }
  const uni_char* Name() const noexcept { return name_.text; }
  int32_t NameLength() const noexcept { return name_.length; }

  // A search of the element's own list (length -1 measures); null when absent.
  XmlAttributeDecl* FindAttribute(const uni_char* name, int32_t length) const noexcept;
  // The type of a short name's attribute among the element's own
  // (TYPE_NOT_SET when it has none) from the keys alone; false when they
  // cannot tell.
  bool FindAttributeTypeByKey(const uni_char* name, int32_t length,
                              XmlAttributeDecl::Type* type) const noexcept;
  int32_t AttributeCount() const noexcept { return attributes_.Count(); }
  XmlAttributeDecl* Attribute(int32_t index) const noexcept { return attributes_.Get(index); }
  // The attributes with a value to default to, in declaration order: read
  // for every start tag without touching the declarations.
  int32_t DefaultCount() const noexcept { return default_count_; }
  const XmlAttributeDefault& Default(int32_t index) const noexcept { return defaults_[index]; }
  // Starts fetching the defaults, which a start tag reads after its own
  // attributes.
  void PrefetchDefaults() const noexcept {
    if (default_count_ > 0) __builtin_prefetch(defaults_);
  }

  bool external = false;

 private:
  friend class XmlDtd;

  // Room for one more attribute; raises STATUS_NO_MEMORY.
  void ReserveAttribute();
  // After ReserveAttribute.
  void AppendAttribute(Own<XmlAttributeDecl> attribute) noexcept;

  // The length and first units of the first attributes' names (the whole
  // of a name of up to KEY_UNITS), and their types, so a search reads no
  // declaration that cannot match, and for most names none at all.
  static constexpr int32_t KEYED = 8;
  static constexpr int32_t KEY_UNITS = 7;
  struct NameKey {
    uint64_t head;
    uint64_t rest;
    bool operator==(const NameKey&) const noexcept = default;
  };
  static NameKey KeyOf(const uni_char* name, int32_t length) noexcept;

  XmlDtdName name_;
  XmlDtdList<XmlAttributeDecl> attributes_;
  NameKey keys_[KEYED] = {};
  uint8_t types_[KEYED] = {};
  XmlAttributeDefault* defaults_ = nullptr;
  int32_t default_count_ = 0;
  int32_t default_capacity_ = 0;
};

class XmlEntityDecl {
 public:
  enum Kind : int32_t { KIND_NONE = 0, KIND_INTERNAL = 1, KIND_EXTERNAL = 2, KIND_UNPARSED = 3 };
  enum ExternalIdKind : int32_t { ID_NONE = 0, ID_SYSTEM = 1, ID_PUBLIC = 2 };

  XmlEntityDecl() noexcept = default;
  XmlEntityDecl(const XmlEntityDecl&) = delete;
  XmlEntityDecl& operator=(const XmlEntityDecl&) = delete;
  ~XmlEntityDecl();

  // Copies (null clears); raise STATUS_NO_MEMORY.
  void SetName(const uni_char* text, int32_t length);
  void SetReplacementText(const uni_char* text, int32_t length);
  void SetPublicId(const uni_char* text);
  void SetSystemId(const uni_char* text);
  // The URL of the source the declaration stood in; the system identifier
  // is resolved against it when the entity is opened.
  void SetBaseUrl(const uni_char* text);
  // The URL an external entity's text was read from.
  void SetSourceUrl(const uni_char* text);
  void SetNotationName(const uni_char* text);

  const XmlDtdName& Key() const noexcept { return name_; }
  const uni_char* Name() const noexcept { return name_.text; }
  int32_t NameLength() const noexcept { return name_.length; }
  // Null until known (an external entity's once its text was read).
  const uni_char* ReplacementText() const noexcept { return replacement_; }
  int32_t ReplacementLength() const noexcept { return replacement_length_; }
  const uni_char* PublicId() const noexcept { return public_id_; }
  const uni_char* SystemId() const noexcept { return system_id_; }
  const uni_char* BaseUrl() const noexcept { return base_url_; }
  // Null unless the text was read from an external source.
  const uni_char* SourceUrl() const noexcept { return source_url_; }
  const uni_char* NotationName() const noexcept { return notation_; }

  bool parameter = false;
  Kind kind = KIND_NONE;
  bool external = false;
  ExternalIdKind external_id = ID_NONE;

 private:
  XmlDtdName name_;
  uni_char* replacement_ = nullptr;
  int32_t replacement_length_ = 0;
  uni_char* public_id_ = nullptr;
  uni_char* system_id_ = nullptr;
  uni_char* base_url_ = nullptr;
  uni_char* source_url_ = nullptr;
  uni_char* notation_ = nullptr;
};

class XmlNotationDecl {
 public:
  XmlNotationDecl() noexcept = default;
  XmlNotationDecl(const XmlNotationDecl&) = delete;
  XmlNotationDecl& operator=(const XmlNotationDecl&) = delete;
  ~XmlNotationDecl();

  void SetName(const uni_char* text, int32_t length);
  void SetPublicId(const uni_char* text);
  void SetSystemId(const uni_char* text);

  const XmlDtdName& Key() const noexcept { return name_; }
  const uni_char* Name() const noexcept { return name_.text; }
  int32_t NameLength() const noexcept { return name_.length; }
  const uni_char* PublicId() const noexcept { return public_id_; }
  const uni_char* SystemId() const noexcept { return system_id_; }

 private:
  XmlDtdName name_;
  uni_char* public_id_ = nullptr;
  uni_char* system_id_ = nullptr;
};

// Keys that point at an XmlDtdName.
class XmlDtdNameHashFunctions : public HashFunctions {
 public:
  uint32_t Hash(const void* key) const override;
  bool KeysEqual(const void* first, const void* second) const override;
};

// Keys that point at an XmlDtdNamePair.
class XmlDtdNamePairHashFunctions : public HashFunctions {
 public:
  uint32_t Hash(const void* key) const override;
  bool KeysEqual(const void* first, const void* second) const override;
};

class XmlDtd {
 public:
  enum ExternalIdKind : int32_t { ID_NONE = 0, ID_SYSTEM = 1, ID_PUBLIC = 2 };

  XmlDtd() noexcept;
  XmlDtd(const XmlDtd&) = delete;
  XmlDtd& operator=(const XmlDtd&) = delete;
  ~XmlDtd();

  // Declares the five predefined entities; raises STATUS_NO_MEMORY.
  void Init();
  // Both accept null.
  static XmlDtd* Retain(XmlDtd* dtd) noexcept;
  static void Release(XmlDtd* dtd) noexcept;
  int32_t ReferenceCount() const noexcept { return references_; }

  // Each takes the declaration; one that loses to an earlier declaration of
  // its name is freed. Raise STATUS_NO_MEMORY (the declaration then freed
  // and the store as before, or, for an element, declared but its pending
  // attribute declarations left pending).
  void AddElementDecl(Own<XmlElementDecl> decl);
  void AddAttributeDecl(Own<XmlAttributeDecl> decl);
  void AddEntityDecl(Own<XmlEntityDecl> decl);
  void AddNotationDecl(Own<XmlNotationDecl> decl);
  // A general internal entity of the internal subset.
  void AddInternalEntity(std::u16string_view name, std::u16string_view text);
  // Gives every element that has pending attribute declarations a
  // declaration of its own.
  void DeclarePendingElements();

  // Starts fetching what a look-up of the element reads first, so that it
  // overlaps the reading of a start tag's attributes.
  void PrefetchElementDecl(const uni_char* name, int32_t length) const noexcept;
  // Length -1 measures the name.
  XmlElementDecl* FindElementDecl(const uni_char* name, int32_t length = -1) const noexcept;
  XmlEntityDecl* FindEntityDecl(bool parameter, const uni_char* name, int32_t length = -1) const noexcept;
  XmlNotationDecl* FindNotationDecl(const uni_char* name, int32_t length = -1) const noexcept;
  XmlAttributeDecl* FindAttributeDecl(const uni_char* element, int32_t element_length, const uni_char* attribute,
                                      int32_t attribute_length) const noexcept;
  // The same for the element a start tag names, looked up once for all of
  // its attributes (null when it has no declaration).
  XmlAttributeDecl* FindAttributeDecl(const XmlElementDecl* element, const uni_char* element_name,
                                      int32_t element_length, const uni_char* attribute,
                                      int32_t attribute_length) const noexcept;
  // The declared type of that attribute, TYPE_NOT_SET when it has no
  // declaration.
  XmlAttributeDecl::Type FindAttributeType(const XmlElementDecl* element,
                                           const uni_char* element_name, int32_t element_length,
                                           const uni_char* attribute,
                                           int32_t attribute_length) const noexcept;

  // Declaration order.
  XmlEntityDecl* GetEntity(bool parameter, int32_t index) const noexcept;
  int32_t GetEntityCount(bool parameter) const noexcept;
  XmlNotationDecl* GetNotation(int32_t index) const noexcept;
  int32_t GetNotationCount() const noexcept { return notations_.Count(); }
  int32_t GetPendingAttributeCount() const noexcept { return pending_attributes_.Count(); }

  // Copies (null clears); raise STATUS_NO_MEMORY.
  void SetName(const uni_char* text);
  void SetPublicId(const uni_char* text);
  void SetSystemId(const uni_char* text);
  void SetExternalIdKind(ExternalIdKind kind) noexcept { external_id_ = kind; }
  const uni_char* Name() const noexcept { return name_; }
  const uni_char* PublicId() const noexcept { return public_id_; }
  const uni_char* SystemId() const noexcept { return system_id_; }
  ExternalIdKind GetExternalIdKind() const noexcept { return external_id_; }

  // Filled by the input layer while the internal subset is read, when the
  // reader is asked to keep it.
  TextBuffer& InternalSubset() noexcept { return internal_subset_; }

  // Declarations the parser is filling; freed with the store, so a raise
  // meanwhile loses nothing.
  Own<XmlAttributeDecl> building_attribute;
  Own<XmlElementDecl> building_element;
  Own<XmlEntityDecl> building_entity;

 private:
  uni_char* name_ = nullptr;
  ExternalIdKind external_id_ = ID_NONE;
  uni_char* public_id_ = nullptr;
  uni_char* system_id_ = nullptr;
  XmlDtdList<XmlAttributeDecl> pending_attributes_;
  XmlDtdNameIndex attribute_table_;
  XmlDtdList<XmlElementDecl> elements_;
  XmlDtdNameIndex element_table_;
  XmlDtdList<XmlEntityDecl> general_entities_;
  XmlDtdNameIndex general_entity_table_;
  XmlDtdList<XmlEntityDecl> parameter_entities_;
  XmlDtdNameIndex parameter_entity_table_;
  XmlDtdList<XmlNotationDecl> notations_;
  XmlDtdNameIndex notation_table_;
  int32_t references_ = 1;
  TextBuffer internal_subset_;
};

// Holds one reference to a store.
class XmlDtdReference {
 public:
  XmlDtdReference() noexcept = default;
  // Takes over a reference the caller holds.
  explicit XmlDtdReference(XmlDtd* dtd) noexcept : dtd_(dtd) {}
  XmlDtdReference(const XmlDtdReference&) = delete;
  XmlDtdReference& operator=(const XmlDtdReference&) = delete;
  ~XmlDtdReference() { XmlDtd::Release(dtd_); }

  // A new reference to dtd (null allowed), dropping the one held.
  void Set(XmlDtd* dtd) noexcept;
  XmlDtd* Get() const noexcept { return dtd_; }
  XmlDtd* operator->() const noexcept { return dtd_; }

 private:
  XmlDtd* dtd_ = nullptr;
};
