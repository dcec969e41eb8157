/*
 * Tests the record of an XML declaration and doctype: what a copy owns and what it shares, what
 * the record derives from known identifiers, and how copying behaves when memory runs out.
 * Ownership is checked through string addresses and the DTD's reference count. The queries are
 * driven by a public identifier in one record, by a system identifier in another and by neither in
 * the last.
 */
#include "core/xml/xml_decl_info.h"

#include <gtest/gtest.h>

#include <string>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/xml/xml_dtd.h"
#include "core/xml/xml_namespaces.h"

namespace {

std::u16string Text(const uni_char* text) { return text ? text : u"(null)"; }

TEST(XmlDeclInfoTest, CopyDuplicatesStringsAndSharesTheDtd) {
  XmlDtdReference dtd(MakeOwn<XmlDtd>().release());
  XmlDeclInfo source;
  ASSERT_EQ(source.SetXmlDeclaration(XmlDeclInfo::VERSION_1_1, XmlDeclInfo::STANDALONE_NO, u"utf-8"), STATUS_OK);
  ASSERT_EQ(source.SetDoctype(u"svg", u"-//W3C//DTD SVG 1.1//EN", u"svg.dtd", u"<!ENTITY e 'x'>"), STATUS_OK);
  source.SetDtd(dtd.Get());
  {
    XmlDeclInfo copy;
    ASSERT_EQ(copy.Copy(source), STATUS_OK);
    EXPECT_TRUE(copy.HasXmlDeclaration() && copy.HasDoctype());
    EXPECT_EQ(copy.GetVersion(), XmlDeclInfo::VERSION_1_1);
    EXPECT_EQ(copy.GetStandalone(), XmlDeclInfo::STANDALONE_NO);
    EXPECT_EQ(Text(copy.Encoding()), u"utf-8");
    // Equal text at a different address: the copy has its own string.
    EXPECT_NE(copy.Encoding(), source.Encoding());
    EXPECT_EQ(Text(copy.InternalSubset()), u"<!ENTITY e 'x'>");
    EXPECT_EQ(copy.Dtd(), dtd.Get());
    // The three holders are dtd, source and copy. The inner block ends the copy's life, which
    // brings the count to 2, and clearing the source's DTD later leaves 1.
    EXPECT_EQ(dtd->ReferenceCount(), 3);
  }
  EXPECT_EQ(dtd->ReferenceCount(), 2);

  // Null clears.
  ASSERT_EQ(source.SetDoctype(u"svg", nullptr, nullptr, nullptr), STATUS_OK);
  EXPECT_EQ(source.PublicId(), nullptr);
  EXPECT_EQ(source.InternalSubset(), nullptr);
  source.SetDtd(nullptr);
  EXPECT_EQ(dtd->ReferenceCount(), 1);
}

TEST(XmlDeclInfoTest, QueriesUseTheRecordsIdentifiers) {
  XmlDeclInfo svg;
  ASSERT_EQ(svg.SetDoctype(u"svg", u"-//W3C//DTD SVG 1.1//EN", nullptr, nullptr), STATUS_OK);
  EXPECT_EQ(Text(svg.KnownSystemId()), u"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd");
  EXPECT_TRUE(svg.IsSvgDoctype());
  EXPECT_FALSE(svg.IsXhtmlDoctype() || svg.IsWmlDoctype());
  EXPECT_EQ(Text(svg.DoctypeDefaultNamespace()), Text(XML_SVG_NAMESPACE));
  EXPECT_EQ(Text(svg.DoctypeRootName()), u"svg");
  // The root name is matched by exact case, so "SVG" gives 0. The length may be -1 for
  // null-terminated text or the count of units.
  EXPECT_EQ(svg.DoctypeRootKind(u"svg", -1), 2);
  EXPECT_EQ(svg.DoctypeRootKind(u"SVG", 3), 0);
  const uni_char* name = nullptr;
  const uni_char* value = nullptr;
  int32_t fixed = 0;
  ASSERT_TRUE(svg.DoctypeImpliedNamespace(1, &name, &value, &fixed));
  EXPECT_EQ(Text(name), u"xmlns:xlink");
  EXPECT_EQ(Text(value), Text(XML_XLINK_NAMESPACE));
  EXPECT_EQ(fixed, 1);
  // This doctype implies namespaces at the indexes up to 1, so index 2 is refused.
  EXPECT_FALSE(svg.DoctypeImpliedNamespace(2, &name, &value, &fixed));

  XmlDeclInfo wml20;
  // No public identifier is given, so the system identifier has to be enough for recognition.
  ASSERT_EQ(wml20.SetDoctype(u"html", nullptr, u"http://www.wapforum.org/dtd/wml20.dtd", nullptr), STATUS_OK);
  EXPECT_TRUE(wml20.IsXhtmlDoctype());
  EXPECT_EQ(wml20.DoctypeRootKind(u"html", 4), 1);

  XmlDeclInfo none;
  EXPECT_EQ(none.KnownSystemId(), nullptr);
  EXPECT_EQ(none.DoctypeRootKind(u"html", -1), 0);
}

TEST(XmlDeclInfoTest, CopyRunningOutOfMemoryLeaksNothing) {
  XmlDeclInfo source;
  ASSERT_EQ(source.SetXmlDeclaration(XmlDeclInfo::VERSION_1_0, XmlDeclInfo::STANDALONE_YES, u"iso-8859-1"),
            STATUS_OK);
  ASSERT_EQ(source.SetDoctype(u"html", u"p", u"s", u"i"), STATUS_OK);
  uint64_t runs = SweepAllocationFailures([&] {
    XmlDeclInfo copy;
    // Strings already held are replaced, not leaked.
    if (!copy.SetDoctype(u"old", u"old", nullptr, nullptr).IsOk()) return;
    // Reached only when the setup's own allocations succeeded. Copy must then either succeed or
    // report STATUS_NO_MEMORY, not some other status.
    Status status = copy.Copy(source);
    if (status.IsOk()) {
      EXPECT_EQ(Text(copy.SystemId()), u"s");
    } else {
      EXPECT_EQ(status, STATUS_NO_MEMORY);
    }
  });
  // The source holds five strings to duplicate: the encoding, the root name, both identifiers and
  // the internal subset.
  EXPECT_GE(runs, 5u);
}

}  // namespace
