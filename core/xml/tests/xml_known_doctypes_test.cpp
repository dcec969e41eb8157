/*
 * Drives the doctype lookups from tables of public and system identifiers, then probes the ones
 * that take further arguments one call at a time. The tables cover a known public identifier, a
 * known system identifier alone, unknown pairs and nulls. Results that may be null pass through
 * Text, so a missing answer is compared like any other value.
 */
#include "core/xml/xml_known_doctypes.h"

#include <gtest/gtest.h>

#include <string>

#include "core/xml/xml_namespaces.h"

namespace {

// Turns a null result into the text "(null)", because a std::u16string can't be built from null.
// It also makes EXPECT_EQ compare characters instead of pointers.
std::u16string Text(const uni_char* text) { return text ? text : u"(null)"; }

constexpr const uni_char* XHTML11_PUBLIC = u"-//W3C//DTD XHTML 1.1//EN";
constexpr const uni_char* XHTML11_FLAT = u"http://www.w3.org/TR/xhtml11/DTD/xhtml11-flat.dtd";

TEST(XmlKnownDoctypesTest, CanonicalSystemIdentifiers) {
  struct Case {
    const uni_char* public_id;
    const uni_char* system_id;
    const uni_char* canonical;
  };
  // A known public identifier replaces an unfamiliar or null system identifier with the full
  // address, while the flat DTD address is kept as given. With an unknown or null public
  // identifier the system identifier comes back unchanged, even when it is null.
  const Case cases[] = {
      {XHTML11_PUBLIC, XHTML11_FLAT, XHTML11_FLAT},
      {XHTML11_PUBLIC, u"xhtml11.dtd", u"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd"},
      {XHTML11_PUBLIC, nullptr, u"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd"},
      {u"-//W3C//DTD XHTML 1.0 Strict//EN", u"local.dtd", u"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd"},
      {u"-//WAPFORUM//DTD XHTML Mobile 1.0//EN", u"http://www.wapforum.org/DTD/xhtml-mobile10-flat.dtd",
       u"http://www.wapforum.org/DTD/xhtml-mobile10-flat.dtd"},
      {u"-//W3C//DTD SVG 1.1 Tiny//EN", nullptr, u"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11-tiny.dtd"},
      {nullptr, u"x.dtd", u"x.dtd"},
      {u"-//ACME//DTD Other//EN", u"x.dtd", u"x.dtd"},
      {u"-//ACME//DTD Other//EN", nullptr, nullptr},
      // Compared exactly.
      {u"-//w3c//dtd svg 1.1//en", nullptr, nullptr},
  };
  for (const Case& test : cases) {
    // The length of the public identifier is printed to tell failing rows apart; a null one prints
    // 6, the length of "(null)".
    EXPECT_EQ(Text(XmlKnownSystemId(test.public_id, test.system_id)), Text(test.canonical)) << Text(test.public_id).size();
  }
}

TEST(XmlKnownDoctypesTest, KindsRootsAndImpliedNamespaces) {
  struct Case {
    const uni_char* public_id;
    const uni_char* system_id;
    bool xhtml, svg, wml;
    const uni_char* root;
  };
  // Either identifier is enough to decide the kind. The wml20.dtd row counts as XHTML with root
  // html and not as WML, and a WML 1.3 doctype has no root name.
  const Case cases[] = {
      {nullptr, u"http://www.wapforum.org/dtd/wml20.dtd", true, false, false, u"html"},
      {u"-//WAPFORUM//DTD WML 1.3//EN", u"anything.dtd", false, false, true, nullptr},
      {nullptr, u"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11-flat.dtd", false, true, false, u"svg"},
      {u"-//W3C//DTD SVG 1.0//EN", nullptr, false, true, false, u"svg"},
      {u"-//W3C//DTD XHTML 1.0 Frameset//EN", nullptr, true, false, false, u"html"},
      {nullptr, u"x.dtd", false, false, false, nullptr},
      {nullptr, nullptr, false, false, false, nullptr},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(XmlIsXhtmlDoctype(test.public_id, test.system_id), test.xhtml);
    EXPECT_EQ(XmlIsSvgDoctype(test.public_id, test.system_id), test.svg);
    EXPECT_EQ(XmlIsWmlDoctype(test.public_id, test.system_id), test.wml);
    EXPECT_EQ(Text(XmlDoctypeRootName(test.public_id, test.system_id)), Text(test.root));
  }

  const uni_char* svg_public = u"-//W3C//DTD SVG 1.1//EN";
  // The root kind is 1 for html, 2 for svg and 0 when the name isn't the doctype's root. Case
  // matters, so "SVG" gives 0. A length of -1 reads up to the terminator, while 3 cuts "svgx" down
  // to "svg".
  EXPECT_EQ(XmlDoctypeRootKind(svg_public, nullptr, u"svg", -1), 2);
  EXPECT_EQ(XmlDoctypeRootKind(svg_public, nullptr, u"SVG", -1), 0);
  EXPECT_EQ(XmlDoctypeRootKind(svg_public, nullptr, u"html", -1), 0);
  EXPECT_EQ(XmlDoctypeRootKind(svg_public, nullptr, u"svgx", 3), 2);
  EXPECT_EQ(XmlDoctypeRootKind(XHTML11_PUBLIC, nullptr, u"html", -1), 1);
  EXPECT_EQ(Text(XmlDoctypeDefaultNamespace(svg_public, nullptr)), XML_SVG_NAMESPACE);
  EXPECT_EQ(XmlDoctypeDefaultNamespace(u"-//WAPFORUM//DTD WML 1.1//EN", nullptr), nullptr);

  const uni_char* name = nullptr;
  const uni_char* value = nullptr;
  int32_t fixed = 0;
  // Implied declarations are fetched by index from 0 until the call returns false. SVG 1.1 has
  // two, with xlink at index 1, and XHTML 1.1 has one.
  ASSERT_TRUE(XmlDoctypeImpliedNamespace(svg_public, nullptr, 1, &name, &value, &fixed));
  EXPECT_EQ(Text(name), u"xmlns:xlink");
  EXPECT_EQ(Text(value), XML_XLINK_NAMESPACE);
  EXPECT_EQ(fixed, 1);
  EXPECT_FALSE(XmlDoctypeImpliedNamespace(svg_public, nullptr, 2, &name, &value, &fixed));
  ASSERT_TRUE(XmlDoctypeImpliedNamespace(XHTML11_PUBLIC, nullptr, 0, &name, &value, &fixed));
  EXPECT_EQ(Text(name), u"xmlns");
  EXPECT_EQ(Text(value), XML_XHTML_NAMESPACE);
  EXPECT_FALSE(XmlDoctypeImpliedNamespace(XHTML11_PUBLIC, nullptr, 1, &name, &value, &fixed));
}

}  // namespace
