/*
 * Recognises document types by exact comparison with fixed tables of identifiers. XmlKnownSystemId
 * first reduces a public and system identifier pair to one system identifier, and KindOf looks
 * that up in the list of one kind; the namespace and root name answers build on those kind tests.
 * The tables share the same constants, so the identifier that a known public one maps to is found
 * in exactly one kind list. Nothing is allocated: returned strings are static or the caller's own
 * pointer.
 */
#include "core/xml/xml_known_doctypes.h"

#include "core/base/strings/uni_cstring.h"
#include "core/xml/xml_namespaces.h"

namespace {

constexpr const uni_char* XHTML10_STRICT = u"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd";
constexpr const uni_char* XHTML10_TRANSITIONAL = u"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd";
constexpr const uni_char* XHTML10_FRAMESET = u"http://www.w3.org/TR/xhtml1/DTD/xhtml1-frameset.dtd";
constexpr const uni_char* XHTML11 = u"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd";
constexpr const uni_char* XHTML11_FLAT = u"http://www.w3.org/TR/xhtml11/DTD/xhtml11-flat.dtd";
constexpr const uni_char* WML20 = u"http://www.wapforum.org/dtd/wml20.dtd";
constexpr const uni_char* XHTML_MOBILE10 = u"http://www.wapforum.org/DTD/xhtml-mobile10.dtd";
constexpr const uni_char* XHTML_MOBILE10_FLAT = u"http://www.wapforum.org/DTD/xhtml-mobile10-flat.dtd";
constexpr const uni_char* SVG11 = u"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd";
constexpr const uni_char* SVG11_FLAT = u"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11-flat.dtd";
constexpr const uni_char* SVG11_BASIC = u"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11-basic.dtd";
constexpr const uni_char* SVG11_TINY = u"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11-tiny.dtd";
constexpr const uni_char* SVG10 = u"http://www.w3.org/TR/2001/REC-SVG-20010904/DTD/svg10.dtd";
constexpr const uni_char* WML11 = u"http://www.wapforum.org/DTD/wml_1.1.xml";
constexpr const uni_char* WML12 = u"http://www.wapforum.org/DTD/wml12.dtd";
constexpr const uni_char* WML13 = u"http://www.wapforum.org/DTD/wml13.dtd";

struct KnownPublicId {
  const uni_char* public_id;
  const uni_char* system_id;
  // A second identifier kept when the document gives it (a flat form).
  const uni_char* alternative;
};

// A system identifier added here must also go into one of the kind lists below, or KindOf answers
// false for its public identifier.
constexpr KnownPublicId KNOWN_PUBLIC_IDS[] = {
    {u"-//W3C//DTD XHTML 1.0 Strict//EN", XHTML10_STRICT, nullptr},
    {u"-//W3C//DTD XHTML 1.0 Transitional//EN", XHTML10_TRANSITIONAL, nullptr},
    {u"-//W3C//DTD XHTML 1.0 Frameset//EN", XHTML10_FRAMESET, nullptr},
    {u"-//W3C//DTD XHTML 1.1//EN", XHTML11, XHTML11_FLAT},
    {u"-//WAPFORUM//DTD XHTML Mobile 1.0//EN", XHTML_MOBILE10, XHTML_MOBILE10_FLAT},
    {u"-//W3C//DTD SVG 1.1//EN", SVG11, nullptr},
    {u"-//W3C//DTD SVG 1.1 Basic//EN", SVG11_BASIC, nullptr},
    {u"-//W3C//DTD SVG 1.1 Tiny//EN", SVG11_TINY, nullptr},
    {u"-//W3C//DTD SVG 1.0//EN", SVG10, nullptr},
    {u"-//WAPFORUM//DTD WML 1.1//EN", WML11, nullptr},
    {u"-//WAPFORUM//DTD WML 1.2//EN", WML12, nullptr},
    {u"-//WAPFORUM//DTD WML 1.3//EN", WML13, nullptr},
};

// WML20 stands here and not in WML_SYSTEM_IDS, so such a doctype counts as XHTML. No public
// identifier maps to it: it is matched only by system identifier, when the public one is null or
// unknown.
constexpr const uni_char* XHTML_SYSTEM_IDS[] = {XHTML10_STRICT, XHTML10_TRANSITIONAL, XHTML10_FRAMESET,
                                                XHTML11,        XHTML11_FLAT,         WML20,
                                                XHTML_MOBILE10, XHTML_MOBILE10_FLAT};
constexpr const uni_char* SVG_SYSTEM_IDS[] = {SVG11, SVG11_FLAT, SVG11_BASIC, SVG11_TINY, SVG10};
constexpr const uni_char* WML_SYSTEM_IDS[] = {WML11, WML12, WML13};

// Null equals nothing, not even null, so a doctype without identifiers is of no kind.
bool Equal(const uni_char* a, const uni_char* b) { return a && b && UniStrEquals(a, b); }

template <size_t N>
bool KindOf(const uni_char* const (&ids)[N], const uni_char* public_id, const uni_char* system_id) {
  // A known public identifier outweighs the system identifier: the XHTML 1.1 one with an unrelated
  // system identifier still gives XHTML11, so the doctype is XHTML.
  const uni_char* canonical = XmlKnownSystemId(public_id, system_id);
  for (const uni_char* id : ids) {
    if (Equal(id, canonical)) return true;
  }
  return false;
}

}  // namespace

const uni_char* XmlKnownSystemId(const uni_char* public_id, const uni_char* system_id) noexcept {
  if (!public_id) return system_id;
  for (const KnownPublicId& known : KNOWN_PUBLIC_IDS) {
    if (!UniStrEquals(known.public_id, public_id)) continue;
    // The flat form is returned as the table's own string, not the caller's. Any other system
    // identifier, null included, falls through to the canonical one.
    if (known.alternative && Equal(known.alternative, system_id)) return known.alternative;
    return known.system_id;
  }
  // An unknown public identifier leaves the decision to the system identifier. This is the
  // caller's pointer, so it lives only as long as the caller's text.
  return system_id;
}

bool XmlIsXhtmlDoctype(const uni_char* public_id, const uni_char* system_id) noexcept {
  return KindOf(XHTML_SYSTEM_IDS, public_id, system_id);
}

bool XmlIsSvgDoctype(const uni_char* public_id, const uni_char* system_id) noexcept {
  return KindOf(SVG_SYSTEM_IDS, public_id, system_id);
}

bool XmlIsWmlDoctype(const uni_char* public_id, const uni_char* system_id) noexcept {
  return KindOf(WML_SYSTEM_IDS, public_id, system_id);
}

// A WML doctype gets null here, the same as an unknown one.
const uni_char* XmlDoctypeDefaultNamespace(const uni_char* public_id, const uni_char* system_id) noexcept {
  if (XmlIsXhtmlDoctype(public_id, system_id)) return XML_XHTML_NAMESPACE;
  if (XmlIsSvgDoctype(public_id, system_id)) return XML_SVG_NAMESPACE;
  return nullptr;
}

const uni_char* XmlDoctypeRootName(const uni_char* public_id, const uni_char* system_id) noexcept {
  if (XmlIsXhtmlDoctype(public_id, system_id)) return u"html";
  if (XmlIsSvgDoctype(public_id, system_id)) return u"svg";
  return nullptr;
}

int32_t XmlDoctypeRootKind(const uni_char* public_id, const uni_char* system_id, const uni_char* name,
                           int32_t length) noexcept {
  // Known doctypes are told by their identifiers.
  if (!name || (!public_id && !system_id)) return 0;
  // A negative length means that the name is terminated and is measured here.
  if (length < 0) length = static_cast<int32_t>(UniStrLen(name));
  // Asked for every start tag: the length tells most names apart first.
  auto is = [name, length](const uni_char* word, int32_t word_length) {
    return length == word_length && UniStrNCompare(name, word, static_cast<size_t>(length)) == 0;
  };
  // The name is tested before the doctype, so the table search runs only for an element named
  // exactly "html" or "svg". Case counts: "HTML" gives 0.
  if (is(u"html", 4) && XmlIsXhtmlDoctype(public_id, system_id)) return 1;
  if (is(u"svg", 3) && XmlIsSvgDoctype(public_id, system_id)) return 2;
  return 0;
}

// Callers can count index up from 0 until the answer is false. An XHTML doctype has index 0 only;
// an SVG one has 0 for xmlns and 1 for xmlns:xlink. The outputs are static strings.
bool XmlDoctypeImpliedNamespace(const uni_char* public_id, const uni_char* system_id, int32_t index,
                                const uni_char** attribute_name, const uni_char** value, int32_t* fixed) noexcept {
  if (XmlIsXhtmlDoctype(public_id, system_id) && index == 0) {
    *attribute_name = u"xmlns";
    *value = XML_XHTML_NAMESPACE;
  } else if (XmlIsSvgDoctype(public_id, system_id) && (index == 0 || index == 1)) {
    *attribute_name = index == 0 ? u"xmlns" : u"xmlns:xlink";
    *value = index == 0 ? XML_SVG_NAMESPACE : XML_XLINK_NAMESPACE;
  } else {
    // The outputs are left untouched here, so they may be read only after true.
    return false;
  }
  *fixed = 1;
  return true;
}
