// The namespace URIs the program knows by name, as published.
#pragma once

#include "core/base/strings/uni_char.h"

// The texts are static and zero-terminated, so a borrowing name can point at one for as long as
// the program runs; it must not be freed.
inline constexpr const uni_char* XML_XHTML_NAMESPACE = u"http://www.w3.org/1999/xhtml";
inline constexpr const uni_char* XML_WML_NAMESPACE = u"http://www.wapforum.org/2001/wml";
inline constexpr const uni_char* XML_SVG_NAMESPACE = u"http://www.w3.org/2000/svg";
inline constexpr const uni_char* XML_VOICEXML_NAMESPACE = u"http://www.w3.org/2001/vxml";
inline constexpr const uni_char* XML_EVENTS_NAMESPACE = u"http://www.w3.org/2001/xml-events";
// The program's own mail and news markup; the mail display writes it on its
// documents.
inline constexpr const uni_char* XML_VMX_NAMESPACE = u"http://www.nimbo.com/2004/vmx";
inline constexpr const uni_char* XML_XHTML_VOICE_NAMESPACE = u"http://www.voicexml.org/2002/xhtml+voice";
// ResolveName gives this URI to the prefix xml without a declaration, and ProcessAttribute lets
// xml alone be bound to it.
inline constexpr const uni_char* XML_XML_NAMESPACE = u"http://www.w3.org/XML/1998/namespace";
// The closing slash counts, because URIs are compared unit by unit. ProcessAttribute rejects a
// declaration with this value, prefixed or default.
inline constexpr const uni_char* XML_XMLNS_NAMESPACE = u"http://www.w3.org/2000/xmlns/";
inline constexpr const uni_char* XML_XLINK_NAMESPACE = u"http://www.w3.org/1999/xlink";
inline constexpr const uni_char* XML_MATHML_NAMESPACE = u"http://www.w3.org/1998/Math/MathML";
inline constexpr const uni_char* XML_HTML40_NAMESPACE = u"http://www.w3.org/TR/REC-html40";
inline constexpr const uni_char* XML_ATOM03_NAMESPACE = u"http://purl.org/atom/ns#";
inline constexpr const uni_char* XML_ATOM_NAMESPACE = u"http://www.w3.org/2005/Atom";
inline constexpr const uni_char* XML_XSLT_NAMESPACE = u"http://www.w3.org/1999/XSL/Transform";
