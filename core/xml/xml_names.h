// XML names: XmlNsName (namespace URI and local part), XmlPrefixedName (plus
// the prefix it was written with), both owning or borrowing their strings, and
// XmlNameSpan and XmlQName, their never-owning forms as pointers with lengths
// into text held elsewhere. An XmlPrefixedName begins with an XmlNsName and an
// XmlQName with an XmlNameSpan, so code wanting the shorter form takes either.
// A null URI is the only way a name says it has no namespace.
#pragma once

#include <cstdint>

#include "core/base/containers/ptr_hash_table.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"

class XmlNsEntry;
class XmlPrefixedName;

// 0 for null or empty text; else from n, h = h * 3 + unit, last unit first.
uint32_t HashXmlName(const uni_char* text, int32_t n) noexcept;
uint32_t HashXmlNameZ(const uni_char* text) noexcept;

struct XmlNameSpan {
  XmlNameSpan() noexcept = default;
  // The name's pointers with measured lengths.
  explicit XmlNameSpan(const XmlPrefixedName& name) noexcept;

  void Set(const uni_char* uri_text, int32_t uri_count, const uni_char* local_text, int32_t local_count) noexcept;
  void SetUri(const uni_char* uri_text, int32_t uri_count) noexcept;
  bool Equals(const XmlNameSpan& other) const noexcept;
  uint32_t Hash() const noexcept;

  const uni_char* uri = nullptr;
  const uni_char* local = nullptr;
  int32_t uri_length = 0;
  int32_t local_length = 0;
};

struct XmlQName : XmlNameSpan {
  void Clear() noexcept;
  void Set(const uni_char* uri_text, int32_t uri_count, const uni_char* prefix_text, int32_t prefix_count,
           const uni_char* local_text, int32_t local_count) noexcept;
  void InitWithPrefix(const XmlPrefixedName& name) noexcept;
  // Splits at the first colon that is neither first nor last; the URI is
  // left null for the bindings to fill.
  void SetFromQualifiedName(const uni_char* text, int32_t length) noexcept;
  bool Equals(const XmlQName& other) const noexcept;
  // Local part and prefix only: parsed names before resolution.
  bool EqualsLocalAndPrefix(const XmlQName& other) const noexcept;
  // 0 without a URI, else the registry index of URI and prefix.
  int32_t GetNamespaceIndex() const noexcept;

  bool IsXhtmlNamespace() const noexcept;
  bool IsXmlNamespace() const noexcept;
  bool IsXmlnsNamespace() const noexcept;
  bool IsSvgNamespace() const noexcept;
  bool IsWmlNamespace() const noexcept;
  bool IsXsltNamespace() const noexcept;

  // Whether an attribute is an ID when no DTD says so: xml:id anywhere, id
  // without a namespace on XHTML, SVG and WML elements and on xsl:stylesheet
  // and xsl:transform.
  static bool IsIdAttribute(const XmlQName& attribute, const XmlQName& element) noexcept;

  const uni_char* prefix = nullptr;
  int32_t prefix_length = 0;
};

class XmlNsName {
 public:
  XmlNsName() noexcept = default;
  XmlNsName(const XmlNsName&) = delete;
  XmlNsName& operator=(const XmlNsName&) = delete;
  ~XmlNsName() { Free(); }

  // The Set forms below that do not copy leave the name not owning.
  void SetLocal(const uni_char* local_text) noexcept;
  // Inline: a compile sets and frees borrowed names at every step.
  void SetUriAndLocal(const uni_char* uri_text, const uni_char* local_text) noexcept {
    Free();
    uri_ = uri_text;
    local_ = local_text;
  }
  void AssignShallow(const XmlNsName& other) noexcept;
  // Owning copies; on STATUS_NO_MEMORY the name owns what was copied.
  Status Set(const XmlNsName& other) noexcept;
  Status SetFromSpan(const XmlNameSpan& span) noexcept;
  void SetOrRaise(const XmlNsName& other);
  void SetFromSpanOrRaise(const XmlNameSpan& span);
  void Free() noexcept {
    if (owns_) FreeOwned();
    uri_ = local_ = nullptr;
  }

  bool Equals(const XmlNsName& other) const noexcept;
  bool EqualsSpan(const XmlNameSpan& span) const noexcept;
  uint32_t Hash() const noexcept;
  // 0 without a URI, else the type of the URI.
  uint32_t GetNamespaceType() const noexcept;
  // 0 without a URI, else the registry index of the URI without prefix.
  int32_t GetNamespaceIndex() const noexcept;

  const uni_char* Uri() const noexcept { return uri_; }
  const uni_char* Local() const noexcept { return local_; }
  bool Owns() const noexcept { return owns_ != 0; }

 protected:
  void FreeOwned() noexcept;

  const uni_char* uri_ = nullptr;
  const uni_char* local_ = nullptr;
  int32_t owns_ = 0;
};

class XmlPrefixedName : public XmlNsName {
 public:
  XmlPrefixedName() noexcept = default;
  ~XmlPrefixedName() { Free(); }

  void SetLocal(const uni_char* local_text) noexcept;
  void SetShallow(const uni_char* uri_text, const uni_char* prefix_text, const uni_char* local_text) noexcept;
  void SetFromNsName(const XmlNsName& name) noexcept;
  // URI and prefix of a registry entry (null when it or the string is empty).
  void SetFromNsDecl(const XmlNsEntry* entry, const uni_char* local_text) noexcept;
  void AssignShallow(const XmlPrefixedName& other) noexcept;
  void AssignNsName(const XmlNsName& name) noexcept;
  // Frees, then an empty owning name.
  void ResetOwning() noexcept;
  Status Set(const XmlPrefixedName& other) noexcept;
  Status SetFromSpan(const XmlQName& name) noexcept;
  void SetOrRaise(const XmlPrefixedName& other);
  void SetFromSpanOrRaise(const XmlQName& name);
  // Copies every string; on STATUS_NO_MEMORY the name is unchanged.
  Status MakeOwning() noexcept;
  // A copy of the text (null clears); a borrowing name first becomes owning.
  Status SetUri(const uni_char* text) noexcept;
  Status SetPrefix(const uni_char* text) noexcept;
  void Free() noexcept;

  bool Equals(const XmlPrefixedName& other) const noexcept;
  bool EqualsSpan(const XmlQName& name) const noexcept;
  int32_t GetNamespaceIndex() const noexcept;

  bool IsXhtmlNamespace() const noexcept { return Span().IsXhtmlNamespace(); }
  bool IsXmlNamespace() const noexcept { return Span().IsXmlNamespace(); }
  bool IsXmlnsNamespace() const noexcept { return Span().IsXmlnsNamespace(); }
  bool IsSvgNamespace() const noexcept { return Span().IsSvgNamespace(); }
  bool IsWmlNamespace() const noexcept { return Span().IsWmlNamespace(); }
  bool IsXsltNamespace() const noexcept { return Span().IsXsltNamespace(); }

  const uni_char* Prefix() const noexcept { return prefix_; }

 private:
  XmlQName Span() const noexcept;
  Status SetPart(const uni_char** slot, const uni_char* text) noexcept;

  const uni_char* prefix_ = nullptr;
};

// Tables keyed by XmlNsName.
class XmlNsNameHashFunctions : public HashFunctions {
 public:
  uint32_t Hash(const void* key) const override;
  bool KeysEqual(const void* first, const void* second) const override;
};
