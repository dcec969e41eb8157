// XmlNsBinding: the namespace declarations in scope at one point of a
// document, a reference-counted chain of nodes from the innermost outwards.
// Nodes never change once made, so a chain captured with Retain stays valid
// after the parser has popped it. Every holder of a node pointer owns one
// reference; a null pointer is the empty chain.
#pragma once

#include <cstdint>

#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"

struct XmlQName;
class XmlPrefixedName;

// ResolveNameInPlace answers.
inline constexpr Status XML_NAME_UNBOUND{2};
inline constexpr Status XML_NAME_RESOLVED{3};

class XmlNsBinding {
 public:
  XmlNsBinding(const XmlNsBinding&) = delete;
  XmlNsBinding& operator=(const XmlNsBinding&) = delete;

  // Null allowed everywhere a node is taken.
  static XmlNsBinding* Retain(XmlNsBinding* node) noexcept;
  // Frees at zero, then releases outwards in a loop, so long chains free
  // without deep recursion.
  static void Release(XmlNsBinding* node) noexcept;
  static XmlNsBinding* Assign(XmlNsBinding** holder, XmlNsBinding* node) noexcept;

  // Lengths of -1 measure zero-terminated text. STATUS_NO_MEMORY leaves the
  // chain unchanged.
  static Status Push(XmlNsBinding** holder, const uni_char* uri, int32_t uri_length, const uni_char* prefix,
                     int32_t prefix_length, int32_t level) noexcept;
  static void PushOrRaise(XmlNsBinding** holder, const uni_char* uri, int32_t uri_length, const uni_char* prefix,
                          int32_t prefix_length, int32_t level);
  // One attribute of a start tag: pushes it when it is a declaration.
  // STATUS_OK, STATUS_ERROR when it breaks the rules on reserved prefixes
  // (nothing pushed), STATUS_NO_MEMORY.
  static Status ProcessAttribute(XmlNsBinding** holder, const XmlQName& name, const uni_char* value,
                                 int32_t value_length, int32_t level) noexcept;
  // Drops the innermost nodes of this level.
  static void PopLevel(XmlNsBinding** holder, int32_t level) noexcept;

  // A null prefix finds the innermost default declaration.
  static const XmlNsBinding* FindPrefix(const XmlNsBinding* chain, const uni_char* prefix,
                                        int32_t prefix_length) noexcept;
  static const uni_char* FindUri(const XmlNsBinding* chain, const uni_char* prefix, int32_t prefix_length) noexcept;
  static const XmlNsBinding* GetDefault(const XmlNsBinding* chain) noexcept;
  static const uni_char* GetDefaultUri(const XmlNsBinding* chain) noexcept;
  static bool IsBound(const XmlNsBinding* chain, const uni_char* prefix, const uni_char* uri) noexcept;
  // A prefix under which the URI is visible (not shadowed), or null; a
  // default declaration gives null too.
  static const uni_char* LookupPrefix(const XmlNsBinding* chain, const uni_char* uri, int32_t uri_length) noexcept;
  // In-scope prefixed declarations, each prefix once, innermost first.
  static int32_t CountPrefixed(const XmlNsBinding* chain) noexcept;
  static const XmlNsBinding* GetPrefixedAt(const XmlNsBinding* chain, int32_t n) noexcept;
  static int32_t GetNamespaceIndex(const XmlNsBinding* node) noexcept;

  // Fills in the URI of a parsed name; false when its prefix is not bound.
  // The URI points into the chain or at a built-in text.
  static bool ResolveName(const XmlNsBinding* chain, XmlQName* name, bool use_default) noexcept;
  // XML_NAME_UNBOUND, XML_NAME_RESOLVED or STATUS_NO_MEMORY.
  static Status ResolveNameInPlace(const XmlNsBinding* chain, XmlPrefixedName* name, bool use_default) noexcept;

  const XmlNsBinding* Outer() const noexcept { return outer_; }
  const XmlNsBinding* DefaultDeclaration() const noexcept { return default_; }
  const uni_char* Uri() const noexcept { return uri_; }
  int32_t UriLength() const noexcept { return uri_length_; }
  const uni_char* Prefix() const noexcept { return prefix_; }
  int32_t PrefixLength() const noexcept { return prefix_length_; }
  int32_t Level() const noexcept { return level_; }
  int32_t ReferenceCount() const noexcept { return reference_count_; }

  // Nodes are made by Push and freed by Release only.
  XmlNsBinding() noexcept = default;
  ~XmlNsBinding();

 private:
  XmlNsBinding* outer_ = nullptr;
  const XmlNsBinding* default_ = nullptr;
  uni_char* uri_ = nullptr;
  uni_char* prefix_ = nullptr;
  int32_t uri_length_ = 0;
  int32_t prefix_length_ = 0;
  int32_t level_ = 0;
  int32_t reference_count_ = 0;
};
