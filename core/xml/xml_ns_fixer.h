// XmlNsFixer: makes the elements a serializer writes carry exactly the
// namespace declarations they need. For each element the writer hands over
// its name and attributes; the fixer keeps the declarations of the open
// elements in scope, declares an element's namespace where it is not in
// scope under its prefix, drops a declaration of the element that
// contradicts its own name, undeclares an inherited default for an element
// without namespace, and gives each namespaced attribute a prefix bound to
// its URI (one in scope, or a new "NS<n>"). The writer then writes the name
// and attributes as they stand in the fixer. Core thread only.
#pragma once

#include <cstdint>

#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"
#include "core/xml/xml_names.h"

class XmlNsBinding;

struct XmlNsFixerAttribute {
  XmlPrefixedName name;
  // The caller's, or a copy of the fixer's.
  const uni_char* value = nullptr;
};

class XmlNsFixer {
 public:
  XmlNsFixer() noexcept = default;
  XmlNsFixer(const XmlNsFixer&) = delete;
  XmlNsFixer& operator=(const XmlNsFixer&) = delete;
  ~XmlNsFixer() { Free(); }

  // With copy the fixer keeps copies of the names and values it is given,
  // else the caller's, which must last until the element is written.
  // Without fix it only follows the declarations the attributes carry.
  void Init(bool copy, bool fix) noexcept;
  // Fixing for the elements from the next StartElement on; a writer turns
  // it off for elements whose namespaces another writer settles.
  void SetFix(bool fix) noexcept { fix_ = fix; }
  [[nodiscard]] Status StartElement(const XmlPrefixedName& name) noexcept;
  // For an element none of whose attributes declares a namespace or is in
  // one: when its name already stands right in scope, starts it with the
  // caller's name, which must last until the element is written, and
  // answers true; Complete would change nothing for it then. False changes
  // nothing.
  bool StartSettledElement(const XmlPrefixedName& name) noexcept;
  // Whether an attribute of this name, given to the element started last,
  // neither declares a namespace nor needs a prefix or declaration of its
  // own in the scope as it stands.
  bool IsSettledAttribute(const XmlPrefixedName& name) const noexcept;
  // STATUS_ERROR for an attribute already there when replace is clear
  // (nothing changes), STATUS_NO_MEMORY.
  [[nodiscard]] Status AddAttribute(const XmlPrefixedName& name, const uni_char* value,
                                    bool replace) noexcept;
  // Whether an attribute of the URI and local part went; the others keep
  // their order.
  bool RemoveAttribute(const XmlNsName& name) noexcept;
  // The attributes and the element name go; the records stay for reuse.
  void ClearAttributes() noexcept;
  // Brings the element's declarations up to date. STATUS_ERROR when the
  // attributes break the rules on reserved prefixes, STATUS_NO_MEMORY; the
  // next EndElement or Free cleans up either way.
  [[nodiscard]] Status Complete() noexcept;
  void EndElement() noexcept;
  void Free() noexcept;

  const XmlPrefixedName& ElementName() const noexcept { return element_; }
  int32_t AttributeCount() const noexcept { return count_; }
  const XmlNsFixerAttribute& Attribute(int32_t index) const noexcept { return *records_[index]; }
  const XmlNsBinding* Scope() const noexcept { return scope_; }
  uint32_t Depth() const noexcept { return depth_; }

 private:
  static constexpr int32_t FIRST_CAPACITY = 8;
  static constexpr int32_t TEXT_BLOCK_UNITS = 1024;

  // Copies of the current element's texts live in blocks that the next
  // element reuses, which spares an allocation and a free per text.
  struct TextBlock {
    TextBlock* next;
    int32_t capacity;
    int32_t used;
  };

  // Null when out of memory; a null text stays null.
  const uni_char* CopyText(const uni_char* text) noexcept;
  // Into a name that borrows the copies; STATUS_NO_MEMORY leaves it empty.
  Status CopyName(const XmlPrefixedName& from, XmlPrefixedName* to) noexcept;
  void ReuseTextBlocks() noexcept;
  void FreeTextBlocks() noexcept;

  Status Add(const XmlPrefixedName& name, const uni_char* value, bool replace, bool copy) noexcept;
  // Adds xmlns:prefix (or xmlns for null) with the URI, replacing.
  Status Declare(const uni_char* prefix, const uni_char* uri) noexcept;
  void Undeclare(const uni_char* prefix) noexcept;
  // The element's declarations entered into the scope again.
  Status EnterDeclarations() noexcept;
  // Whether a declaration was added or removed for the element's name.
  Status SettleElement(bool* changed) noexcept;
  Status SettleAttributes(int32_t* scan, bool* changed) noexcept;
  Status GrowRecords() noexcept;
  static void Empty(XmlNsFixerAttribute* record) noexcept;

  bool copy_ = false;
  bool fix_ = false;
  XmlNsBinding* scope_ = nullptr;
  uint32_t depth_ = 0;
  XmlPrefixedName element_;
  XmlNsFixerAttribute** records_ = nullptr;
  int32_t count_ = 0;
  // Records made, in use or kept for reuse.
  int32_t made_ = 0;
  int32_t capacity_ = 0;
  TextBlock* blocks_ = nullptr;
  // The block copies go to first; the ones after it are empty.
  TextBlock* current_block_ = nullptr;
};
