/*
 * Holds what a document's XML declaration and doctype said and answers questions about known
 * doctypes. The strings are stored through UniSetStr and freed in the destructor, while the DTD is
 * shared by reference count. Each doctype query passes on the stored public and system
 * identifiers, so its answer follows the latest SetDoctype or Copy.
 */
#include "core/xml/xml_decl_info.h"

#include "core/base/memory/core_alloc.h"
#include "core/base/strings/uni_cstring.h"
#include "core/xml/xml_dtd.h"
#include "core/xml/xml_known_doctypes.h"

XmlDeclInfo::~XmlDeclInfo() {
  CoreFree(encoding_);
  CoreFree(name_);
  CoreFree(public_id_);
  CoreFree(system_id_);
  CoreFree(internal_subset_);
  XmlDtd::Release(dtd_);
}

Status XmlDeclInfo::Copy(const XmlDeclInfo& other) noexcept {
  if (&other == this) return STATUS_OK;
  has_xml_declaration_ = other.has_xml_declaration_;
  version_ = other.version_;
  standalone_ = other.standalone_;
  // A failure here or below returns at once: fields already copied keep their new values, and
  // later ones, the DTD among them, stay as they were.
  RETURN_IF_ERROR(UniSetStr(&encoding_, other.encoding_));
  has_doctype_ = other.has_doctype_;
  RETURN_IF_ERROR(UniSetStr(&name_, other.name_));
  RETURN_IF_ERROR(UniSetStr(&public_id_, other.public_id_));
  RETURN_IF_ERROR(UniSetStr(&system_id_, other.system_id_));
  RETURN_IF_ERROR(UniSetStr(&internal_subset_, other.internal_subset_));
  SetDtd(other.dtd_);
  return STATUS_OK;
}

Status XmlDeclInfo::SetXmlDeclaration(Version version, Standalone standalone, const uni_char* encoding) noexcept {
  has_xml_declaration_ = true;
  version_ = version;
  standalone_ = standalone;
  return UniSetStr(&encoding_, encoding);
}

// Leaves the DTD untouched; that is set separately through SetDtd. The doctype flag is raised
// first and stays set even if storing a string fails.
Status XmlDeclInfo::SetDoctype(const uni_char* name, const uni_char* public_id, const uni_char* system_id,
                               const uni_char* internal_subset) noexcept {
  has_doctype_ = true;
  RETURN_IF_ERROR(UniSetStr(&name_, name));
  RETURN_IF_ERROR(UniSetStr(&public_id_, public_id));
  RETURN_IF_ERROR(UniSetStr(&system_id_, system_id));
  return UniSetStr(&internal_subset_, internal_subset);
}

void XmlDeclInfo::SetDtd(XmlDtd* dtd) noexcept {
  // Retaining first matters when the same DTD is set again: releasing its last reference
  // beforehand would destroy it before it is stored.
  XmlDtd::Retain(dtd);
  XmlDtd::Release(dtd_);
  dtd_ = dtd;
}

const uni_char* XmlDeclInfo::KnownSystemId() const noexcept { return XmlKnownSystemId(public_id_, system_id_); }
bool XmlDeclInfo::IsXhtmlDoctype() const noexcept { return XmlIsXhtmlDoctype(public_id_, system_id_); }
bool XmlDeclInfo::IsSvgDoctype() const noexcept { return XmlIsSvgDoctype(public_id_, system_id_); }
bool XmlDeclInfo::IsWmlDoctype() const noexcept { return XmlIsWmlDoctype(public_id_, system_id_); }

const uni_char* XmlDeclInfo::DoctypeDefaultNamespace() const noexcept {
  return XmlDoctypeDefaultNamespace(public_id_, system_id_);
}

const uni_char* XmlDeclInfo::DoctypeRootName() const noexcept { return XmlDoctypeRootName(public_id_, system_id_); }

int32_t XmlDeclInfo::DoctypeRootKind(const uni_char* name, int32_t length) const noexcept {
  return XmlDoctypeRootKind(public_id_, system_id_, name, length);
}

bool XmlDeclInfo::DoctypeImpliedNamespace(int32_t index, const uni_char** attribute_name, const uni_char** value,
                                          int32_t* fixed) const noexcept {
  return XmlDoctypeImpliedNamespace(public_id_, system_id_, index, attribute_name, value, fixed);
}
