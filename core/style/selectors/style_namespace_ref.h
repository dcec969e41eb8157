// StyleNamespaceRef: a selector part's namespace index together with the
// reference it holds on the registry entry, so the entry (and the prefix a
// serializer writes) lives as long as the part. Indexes below 0 (any
// namespace, the empty namespace) hold nothing. The registry is the one
// current when the index was set; without one no reference is taken.
#pragma once

#include <cstdint>

class XmlNsRegistry;

class StyleNamespaceRef {
 public:
  explicit StyleNamespaceRef(int32_t index) noexcept { Set(index); }
  StyleNamespaceRef(const StyleNamespaceRef&) = delete;
  StyleNamespaceRef& operator=(const StyleNamespaceRef&) = delete;
  ~StyleNamespaceRef() { Release(); }

  int32_t Index() const noexcept { return index_; }
  // Releases the old reference, then takes one on the new index.
  void Set(int32_t index) noexcept;

 private:
  void Release() noexcept;

  int32_t index_ = -2;
  XmlNsRegistry* registry_ = nullptr;
};
