// Element and attribute names of the markup vocabularies as small codes
// within their namespace, and back. Look-ups allocate nothing and cannot
// fail; a text longer than a table's longest name fails at once.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/strings/uni_char.h"
#include "core/doctree/names/markup_codes.h"

// Element codes start at 256; 255 is an element name no table knows.
inline constexpr int32_t MARKUP_UNKNOWN_ELEMENT = 255;
// Attribute codes start at 8; 1 is a name no table knows, 0 no name at all.
inline constexpr int32_t MARKUP_UNKNOWN_ATTRIBUTE = 1;
inline constexpr int32_t MARKUP_NO_ATTRIBUTE = 0;

inline constexpr int32_t XML_EVENTS_ELEMENT_LISTENER = 256;

// HTML. "image" looks up as img and "seqnum" as start; their own codes
// still name them.
const uni_char* GetHtmlTagName(int32_t code) noexcept;
// Without regard to ASCII case.
int32_t LookupHtmlTagCode(std::string_view name) noexcept;
// Exactly with case_sensitive, else folding only A-Z.
int32_t LookupHtmlTagCodeWide(std::u16string_view name, bool case_sensitive) noexcept;
const uni_char* GetHtmlAttributeName(int32_t code) noexcept;
// 0 for an empty name. With reject_upper_case (documents read as XML) a
// name holding an upper-case letter is unknown; otherwise lower-case
// folding.
int32_t LookupHtmlAttributeCode(std::u16string_view name, bool reject_upper_case) noexcept;

// WML: tags without regard to case, attributes (stored in upper case) by
// upper-case folding.
int32_t LookupWmlTagCode(std::u16string_view name) noexcept;
int32_t LookupWmlAttributeCode(std::u16string_view name) noexcept;
const uni_char* GetWmlTagName(int32_t code) noexcept;
const uni_char* GetWmlAttributeName(int32_t code) noexcept;

// WML intrinsic events, without regard to ASCII case; 511 for no event (also the
// value callers pass when none applies).
inline constexpr int32_t WML_EVENT_ONPICK = 128;
inline constexpr int32_t WML_EVENT_ONTIMER = 129;
inline constexpr int32_t WML_EVENT_ONENTERFORWARD = 130;
inline constexpr int32_t WML_EVENT_ONENTERBACKWARD = 131;
inline constexpr int32_t WML_EVENT_NONE = 511;
int32_t WmlEventFromName(std::u16string_view name) noexcept;

// SVG: with case.
int32_t LookupSvgTagCode(std::u16string_view name) noexcept;
int32_t LookupSvgAttributeCode(std::u16string_view name) noexcept;
const uni_char* GetSvgTagName(int32_t code) noexcept;
const uni_char* GetSvgAttributeName(int32_t code) noexcept;

// XML Events: attribute codes 10 to 16, 255 for any other name; the one
// element "listener".
int32_t LookupXmlEventsAttribute(std::u16string_view name) noexcept;
int32_t LookupXmlEventsTagCode(std::u16string_view name) noexcept;
const uni_char* GetXmlEventsAttributeName(int32_t code) noexcept;

// XLink: href 8, show 9, title 10.
int32_t LookupXlinkAttributeCode(std::u16string_view name) noexcept;
const uni_char* GetXlinkAttributeName(int32_t code) noexcept;

// The xml: attributes: id 8, lang 9, base 10, space 11.
int32_t LookupXmlAttributeCode(std::u16string_view name) noexcept;
const uni_char* GetXmlAttributeName(int32_t code) noexcept;

// By namespace type (1 HTML, 2 WML, 5 SVG, 7 XML Events, 10 xml, 14 XLink).
int32_t LookupTagCodeInNamespace(std::u16string_view name, uint32_t namespace_type, bool case_sensitive) noexcept;
int32_t LookupAttributeCodeInNamespace(std::u16string_view name, uint32_t namespace_type,
                                       bool reject_upper_case) noexcept;
const uni_char* GetAttributeNameInNamespace(int32_t code, uint32_t namespace_type) noexcept;
// Takes a namespace index, whose type the current registry gives; null
// without a registry.
const uni_char* GetTagNameInNamespace(int32_t code, int32_t namespace_index) noexcept;
