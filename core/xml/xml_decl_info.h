// XmlDeclInfo: a document's XML declaration and document type declaration.
// The reader fills it, the tree keeps a copy with the doctype and the
// serializers write it back. Strings are owned copies or null; the DTD is
// held by reference.
#pragma once

#include <cstdint>

#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"

class XmlDtd;

class XmlDeclInfo {
 public:
  enum Version : int32_t { VERSION_1_0 = 0, VERSION_1_1 = 1 };
  enum Standalone : int32_t { STANDALONE_NOT_GIVEN = 0, STANDALONE_YES = 1, STANDALONE_NO = 2 };

  XmlDeclInfo() noexcept = default;
  XmlDeclInfo(const XmlDeclInfo&) = delete;
  XmlDeclInfo& operator=(const XmlDeclInfo&) = delete;
  ~XmlDeclInfo();

  // Every field of the other; on STATUS_NO_MEMORY the fields copied so far
  // stay.
  Status Copy(const XmlDeclInfo& other) noexcept;
  Status SetXmlDeclaration(Version version, Standalone standalone, const uni_char* encoding) noexcept;
  // Null clears a string; on STATUS_NO_MEMORY the strings copied so far stay.
  Status SetDoctype(const uni_char* name, const uni_char* public_id, const uni_char* system_id,
                    const uni_char* internal_subset) noexcept;
  // Keeps a reference (null drops the one held).
  void SetDtd(XmlDtd* dtd) noexcept;

  bool HasXmlDeclaration() const noexcept { return has_xml_declaration_; }
  Version GetVersion() const noexcept { return version_; }
  Standalone GetStandalone() const noexcept { return standalone_; }
  const uni_char* Encoding() const noexcept { return encoding_; }
  bool HasDoctype() const noexcept { return has_doctype_; }
  const uni_char* Name() const noexcept { return name_; }
  const uni_char* PublicId() const noexcept { return public_id_; }
  const uni_char* SystemId() const noexcept { return system_id_; }
  const uni_char* InternalSubset() const noexcept { return internal_subset_; }
  XmlDtd* Dtd() const noexcept { return dtd_; }

  // The known-doctype queries over this record's identifiers.
  const uni_char* KnownSystemId() const noexcept;
  bool IsXhtmlDoctype() const noexcept;
  bool IsSvgDoctype() const noexcept;
  bool IsWmlDoctype() const noexcept;
  const uni_char* DoctypeDefaultNamespace() const noexcept;
  const uni_char* DoctypeRootName() const noexcept;
  int32_t DoctypeRootKind(const uni_char* name, int32_t length) const noexcept;
  bool DoctypeImpliedNamespace(int32_t index, const uni_char** attribute_name, const uni_char** value,
                               int32_t* fixed) const noexcept;

 private:
  bool has_xml_declaration_ = false;
  Version version_ = VERSION_1_0;
  Standalone standalone_ = STANDALONE_NOT_GIVEN;
  uni_char* encoding_ = nullptr;
  bool has_doctype_ = false;
  uni_char* name_ = nullptr;
  uni_char* public_id_ = nullptr;
  uni_char* system_id_ = nullptr;
  uni_char* internal_subset_ = nullptr;
  XmlDtd* dtd_ = nullptr;
};
