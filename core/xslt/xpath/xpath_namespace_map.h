// XPathNamespaceMap: the prefix declarations a compilation resolves names
// with, in insertion order, shared by reference count between the public
// XPathNamespaces object and what was compiled with it. xml and xmlns are
// always bound. Core thread only.
#pragma once

#include <cstdint>

#include "core/base/containers/ptr_hash_table.h"
#include "core/base/containers/ptr_vector.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"

class XPathNamespaceMap final : public HashFunctions {
 public:
  // Starts with one reference; null when memory runs out.
  static XPathNamespaceMap* Make() noexcept;
  void AddRef() noexcept { ++count_; }
  void Release() noexcept;

  uint32_t Hash(const void* key) const override;
  bool KeysEqual(const void* first, const void* second) const override;

  // The URI, or null when the prefix is absent or has none.
  const uni_char* Lookup(const uni_char* prefix) const noexcept;
  // A null URI declares the prefix without a URI yet; raise -2.
  void Set(const uni_char* prefix, const uni_char* uri);
  // Raises -1 when the prefix is absent.
  void Remove(const uni_char* prefix);
  int32_t Count() const noexcept { return entries_.GetCount(); }
  const uni_char* PrefixAt(int32_t index) const noexcept;
  const uni_char* UriAt(int32_t index) const noexcept;
  void SetUriAt(int32_t index, const uni_char* uri);

 private:
  struct Entry {
    uni_char* prefix;
    uni_char* uri;
  };
  XPathNamespaceMap() noexcept;
  ~XPathNamespaceMap() override;
  Entry* Find(const uni_char* prefix) const noexcept;
  static void FreeEntry(Entry* entry) noexcept;

  PtrVector<Entry> entries_;
  PtrHashTable table_;
  uint32_t count_ = 1;
};

// The public face of a map: one reference to it; every operation that can
// fail answers a status.
class XPathNamespaces {
 public:
  [[nodiscard]] static Status Make(XPathNamespaces** out) noexcept;
  ~XPathNamespaces();
  [[nodiscard]] Status Set(const uni_char* prefix, const uni_char* uri) noexcept;
  [[nodiscard]] Status Remove(const uni_char* prefix) noexcept;
  int32_t Count() const noexcept { return map_->Count(); }
  const uni_char* PrefixAt(int32_t index) const noexcept { return map_->PrefixAt(index); }
  const uni_char* UriOf(const uni_char* prefix) const noexcept { return map_->Lookup(prefix); }
  const uni_char* UriAt(int32_t index) const noexcept { return map_->UriAt(index); }
  [[nodiscard]] Status SetUriAt(int32_t index, const uni_char* uri) noexcept;
  XPathNamespaceMap* Map() const noexcept { return map_; }

 private:
  explicit XPathNamespaces(XPathNamespaceMap* map) noexcept : map_(map) {}
  XPathNamespaceMap* map_;
};
