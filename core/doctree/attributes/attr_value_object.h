// The objects that attribute slots of kind 13 own, and the plainer owned
// objects of kinds 7 and 11. AttrValueObject's operations keep their order:
// the type test, the copy made for a copied element, the text it writes and
// the move to another document.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/xml/xml_decl_info.h"
#include "core/xml/xml_names.h"

class MarkupDocument;
class TextBuffer;

// Type numbers of the value objects made here; the base is 0, the markup
// document 1, a form field value 2.
inline constexpr int32_t ATTR_VALUE_TYPE_BASE = 0;
inline constexpr int32_t ATTR_VALUE_TYPE_QUALIFIED_NAME = 3;

class AttrValueObject {
 public:
  AttrValueObject() noexcept = default;
  AttrValueObject(const AttrValueObject&) = delete;
  AttrValueObject& operator=(const AttrValueObject&) = delete;
  virtual ~AttrValueObject();

  // The base is type 0 and nothing else.
  virtual bool IsType(int32_t type) const noexcept { return type == ATTR_VALUE_TYPE_BASE; }
  // An equal object for a copied element; STATUS_NO_MEMORY leaves *out null.
  virtual Status Copy(Own<AttrValueObject>* out) const noexcept;
  // The base has no text.
  virtual Status AppendText(TextBuffer* buffer) const noexcept;
  // False when the value cannot move to the other document.
  virtual bool Adopt(MarkupDocument* document) noexcept;
};

// The name of an element that no name table knows. The record and the
// texts of its name are one piece (see NodeBlocks), beside the element
// while a builder's scope is open, so a name test reads it with the node.
class QualifiedNameValue : public AttrValueObject {
 public:
  ~QualifiedNameValue() override;

  // A value with a copy of the name, or STATUS_NO_MEMORY (*out null).
  static Status Create(const XmlPrefixedName& name, Own<QualifiedNameValue>* out) noexcept;
  // Only Create makes the records.
  static void* operator new(size_t) = delete;
  static void operator delete(void* record) noexcept;

  bool IsType(int32_t type) const noexcept override {
    return type == ATTR_VALUE_TYPE_QUALIFIED_NAME;
  }
  Status Copy(Own<AttrValueObject>* out) const noexcept override;
  // "prefix:local", or the local name alone.
  Status AppendText(TextBuffer* buffer) const noexcept override;

  const XmlPrefixedName& Name() const noexcept { return name_; }

 private:
  QualifiedNameValue() noexcept = default;

  XmlPrefixedName name_;
};

// The DOCTYPE part of a declaration, kept on a DOCTYPE node.
class DoctypeInfoValue : public AttrValueObject {
 public:
  DoctypeInfoValue() noexcept = default;
  ~DoctypeInfoValue() override;

  // Copies the source's name, identifiers and internal subset and takes a
  // reference on its declaration object; STATUS_NO_MEMORY leaves *out null.
  static Status Create(const XmlDeclInfo& source, Own<DoctypeInfoValue>* out) noexcept;

  Status Copy(Own<AttrValueObject>* out) const noexcept override;

  const XmlDeclInfo& Info() const noexcept { return info_; }

 private:
  XmlDeclInfo info_;
};

// The owned object of slot kinds 7 (a style or link element's style sheet)
// and 11 (an element's XML Events listener).
class ElementObject {
 public:
  ElementObject() noexcept = default;
  ElementObject(const ElementObject&) = delete;
  ElementObject& operator=(const ElementObject&) = delete;
  virtual ~ElementObject();
};
