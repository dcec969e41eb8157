// Doctype identifiers the parse state compares exactly: the XHTML 1.0 DTDs,
// the two that force quirks mode whatever else the doctype says, and the
// handheld vocabularies.
#pragma once

#include "core/base/strings/uni_char.h"

inline constexpr const uni_char* XHTML10_SYSTEM_IDS[] = {
    u"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd",
    u"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd",
    u"http://www.w3.org/TR/xhtml1/DTD/xhtml1-frameset.dtd",
};

inline constexpr const uni_char* QUIRKS_PUBLIC_ID_HOTMETAL =
    u"-//SoftQuad Software//DTD HoTMetaL PRO 6.0::19990601::extensions to HTML 4.0//EN";
inline constexpr const uni_char* QUIRKS_SYSTEM_ID_IBM_XHTML11 =
    u"http://www.ibm.com/data/dtd/v11/ibmxhtml1-transitional.dtd";

struct HandheldDoctype {
  const char* root_name;  // without regard to case
  const uni_char* public_id;
};

inline constexpr HandheldDoctype HANDHELD_DOCTYPES[] = {
    {"html", u"-//W3C//DTD Compact HTML 1.0 Draft//EN"},
    {"html", u"-//WAPFORUM//DTD XHTML Mobile 1.0//EN"},
    {"html", u"-//WAPFORUM//DTD XHTML Mobile 1.1//EN"},
    {"html", u"-//WAPFORUM//DTD WML 2.0//EN"},
    {"html", u"-//W3C//DTD XHTML Basic 1.0//EN"},
    {"wml", u"-//WAPFORUM//DTD WML 1.3//EN"},
    {"wml", u"-//WAPFORUM//DTD WML 1.2//EN"},
    {"wml", u"-//WAPFORUM//DTD WML 1.1//EN"},
};

inline constexpr const uni_char* HANDHELD_VIEWPORT = u"initial-scale=1.0,maximum-scale=1.0,minimum-scale=1.0";
