// Well-known document types, so that the parser can work without reading
// their DTDs: the canonical system identifier of each known formal public
// identifier, the kind of a doctype (XHTML, SVG, WML), and the namespace
// declarations those DTDs imply on the root element. Identifiers are compared
// exactly; either may be null.
#pragma once

#include <cstdint>

#include "core/base/strings/uni_char.h"

// The canonical system identifier, or the given one when the public
// identifier is null or unknown.
const uni_char* XmlKnownSystemId(const uni_char* public_id, const uni_char* system_id) noexcept;
bool XmlIsXhtmlDoctype(const uni_char* public_id, const uni_char* system_id) noexcept;
bool XmlIsSvgDoctype(const uni_char* public_id, const uni_char* system_id) noexcept;
bool XmlIsWmlDoctype(const uni_char* public_id, const uni_char* system_id) noexcept;
// The XHTML or SVG namespace, else null.
const uni_char* XmlDoctypeDefaultNamespace(const uni_char* public_id, const uni_char* system_id) noexcept;
// "html" or "svg", else null.
const uni_char* XmlDoctypeRootName(const uni_char* public_id, const uni_char* system_id) noexcept;
// 1 for an "html" root of an XHTML doctype, 2 for an "svg" root of an SVG
// one, else 0: also the number of namespace declarations implied on it.
int32_t XmlDoctypeRootKind(const uni_char* public_id, const uni_char* system_id, const uni_char* name,
                           int32_t length) noexcept;
// The index-th implied declaration; false when the doctype has none there.
bool XmlDoctypeImpliedNamespace(const uni_char* public_id, const uni_char* system_id, int32_t index,
                                const uni_char** attribute_name, const uni_char** value, int32_t* fixed) noexcept;
