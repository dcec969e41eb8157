// XmlNsRegistry: the one process-wide table of XML namespaces. Nodes and
// attributes carry an 8-bit index into it that names both the URI and the
// prefix the name was written with; each entry also has a namespace type that
// groups URIs of one vocabulary. Entries are only ever appended, so an index
// keeps its meaning for the registry's life. Core thread only.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"

inline constexpr uint32_t XML_NS_TYPE_HTML = 1;
inline constexpr uint32_t XML_NS_TYPE_WML = 2;
inline constexpr uint32_t XML_NS_TYPE_SVG = 5;
inline constexpr uint32_t XML_NS_TYPE_VOICEXML = 6;
inline constexpr uint32_t XML_NS_TYPE_XML_EVENTS = 7;
inline constexpr uint32_t XML_NS_TYPE_VMX = 8;
inline constexpr uint32_t XML_NS_TYPE_XHTML_VOICE = 9;
inline constexpr uint32_t XML_NS_TYPE_XML = 10;
inline constexpr uint32_t XML_NS_TYPE_XMLNS = 11;
inline constexpr uint32_t XML_NS_TYPE_ATOM03 = 12;
inline constexpr uint32_t XML_NS_TYPE_ATOM = 13;
inline constexpr uint32_t XML_NS_TYPE_XLINK = 14;
inline constexpr uint32_t XML_NS_TYPE_MATHML = 16;
inline constexpr uint32_t XML_NS_TYPE_UNKNOWN = 17;

// The built-in entries, in the order Init registers them.
inline constexpr int32_t XML_NS_INDEX_NONE = 0;
inline constexpr int32_t XML_NS_INDEX_HTML = 1;
inline constexpr int32_t XML_NS_INDEX_XHTML = 2;
inline constexpr int32_t XML_NS_INDEX_WML = 3;
inline constexpr int32_t XML_NS_INDEX_SVG = 4;
inline constexpr int32_t XML_NS_INDEX_VOICEXML = 5;
inline constexpr int32_t XML_NS_INDEX_XML_EVENTS = 6;
inline constexpr int32_t XML_NS_INDEX_VMX = 7;
inline constexpr int32_t XML_NS_INDEX_XHTML_VOICE = 8;
inline constexpr int32_t XML_NS_INDEX_XML = 9;
inline constexpr int32_t XML_NS_INDEX_XMLNS_PREFIX = 10;
inline constexpr int32_t XML_NS_INDEX_XMLNS = 11;
inline constexpr int32_t XML_NS_INDEX_XLINK = 12;
inline constexpr int32_t XML_NS_INDEX_MATHML = 13;
inline constexpr int32_t XML_NS_INDEX_HTML40 = 14;
inline constexpr int32_t XML_NS_INDEX_ATOM03 = 15;
inline constexpr int32_t XML_NS_INDEX_ATOM = 16;

// One namespace. URI and prefix are never null once the entry exists; empty
// means absent.
class XmlNsEntry {
 public:
  XmlNsEntry() noexcept = default;
  XmlNsEntry(const XmlNsEntry&) = delete;
  XmlNsEntry& operator=(const XmlNsEntry&) = delete;
  ~XmlNsEntry();

  // Fresh copies of both; on STATUS_NO_MEMORY the URI is left null.
  Status SetStrings(const uni_char* uri, int32_t uri_length, const uni_char* prefix, int32_t prefix_length) noexcept;

  int32_t reference_count = 0;
  uint32_t type = 0;
  uni_char* uri = nullptr;
  uni_char* prefix = nullptr;
  int32_t uri_length = 0;
  int32_t prefix_length = 0;
};

class XmlNsRegistry {
 public:
  static constexpr int32_t CAPACITY = 256;
  static constexpr int32_t FIXED_COUNT = 17;

  XmlNsRegistry() noexcept = default;
  XmlNsRegistry(const XmlNsRegistry&) = delete;
  XmlNsRegistry& operator=(const XmlNsRegistry&) = delete;
  ~XmlNsRegistry();

  // Makes the table and the built-in entries; raises STATUS_NO_MEMORY. A
  // capacity of 0 or less does nothing.
  void Init(int32_t capacity);
  // A built-in entry with one reference; nothing when full. Raises
  // STATUS_NO_MEMORY.
  void AddFixed(uint32_t type, const uni_char* uri, const uni_char* prefix);
  void Destroy() noexcept;

  // A new entry's index, or -1 (table unchanged) when full or out of
  // memory. Type 0 is stored as XML_NS_TYPE_UNKNOWN; a null prefix as empty.
  int32_t Add(uint32_t type, const uni_char* uri, int32_t uri_length, const uni_char* prefix,
              int32_t prefix_length) noexcept;
  // The last entry with this URI and prefix, or -1.
  int32_t Find(const uni_char* uri, int32_t uri_length, const uni_char* prefix, int32_t prefix_length) const noexcept;
  // The last entry with this URI whatever its prefix, or -1.
  int32_t FindUri(const uni_char* uri, int32_t uri_length) const noexcept;
  // The type of the first built-in entry from index 2 with this URI, else
  // XML_NS_TYPE_UNKNOWN.
  uint32_t GetTypeOfUri(const uni_char* uri, int32_t uri_length) const noexcept;
  // The index of a namespace as written, adding it when new; 0 for no URI.
  // When a new namespace cannot be added (full or out of memory) the answer
  // is 0 too, and refused, when given, is set so the caller can fail rather
  // than drop the namespace.
  int32_t FindOrAdd(const uni_char* uri, int32_t uri_length, const uni_char* prefix, int32_t prefix_length,
                    bool* refused = nullptr) noexcept;
  int32_t GetIndex(const uni_char* uri, int32_t uri_length, const uni_char* prefix, int32_t prefix_length,
                   bool* refused = nullptr) noexcept {
    return FindOrAdd(uri, uri_length, prefix, prefix_length, refused);
  }
  // The same namespace without a prefix (added when needed), or -1.
  int32_t GetUnprefixedIndex(int32_t index) noexcept;
  bool IsSameType(int32_t a, int32_t b) const noexcept;

  // Null for an index out of range.
  const XmlNsEntry* GetEntry(int32_t index) const noexcept;
  // Read for every node the builder looks at: from a flat table.
  uint32_t GetType(int32_t index) const noexcept {
    return index >= 0 && index < count_ ? types_[index] : 0;
  }
  // Adds delta to an entry's count, never below 0. Every node made or
  // freed calls it.
  void AddReference(int32_t index, int32_t delta) noexcept {
    if (index < 0 || index >= count_) return;
    XmlNsEntry& entry = *entries_[index];
    entry.reference_count += delta;
    if (entry.reference_count < 0) entry.reference_count = 0;
  }

  int32_t GetCount() const noexcept { return count_; }
  int32_t GetLastFixedIndex() const noexcept { return last_fixed_index_; }
  int32_t GetCapacity() const noexcept { return capacity_; }

  // The registry of g_core's markup module; null outside its Init to Destroy.
  static XmlNsRegistry* Current() noexcept;

 private:
  int32_t count_ = 0;
  int32_t last_fixed_index_ = 0;
  int32_t capacity_ = 0;
  Own<Own<XmlNsEntry>[]> entries_;
  // The entries' types again, by index.
  uint32_t types_[CAPACITY] = {};
};

// What the module in g_core's markup slot offers: the registry it owns, null
// outside its Init to Destroy. The module itself belongs to the document tree.
class XmlNsRegistrySource {
 public:
  virtual XmlNsRegistry* Registry() const noexcept = 0;

 protected:
  ~XmlNsRegistrySource() = default;
};

// A list item of namespace references (the style sheets' namespace rules);
// Init pins the entry, Release unpins it.
struct XmlNsRef {
  void Init(XmlNsRegistry& registry, int32_t namespace_index, uintptr_t value) noexcept;
  void Release(XmlNsRegistry& registry) noexcept;

  int32_t index = 0;
  uintptr_t data = 0;
  XmlNsRef* next = nullptr;
};
