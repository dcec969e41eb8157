/*
 * Exercises the XML name types: counted spans, zero-terminated names that borrow their strings,
 * and names that own copies. It checks how a qualified name is split, that equality and hashing
 * agree across the types, and how ID attributes are recognised without a DTD. Further tests free
 * the source strings or make allocations fail, to show when a name owns its text and what it holds
 * after a failed call. The last one uses the hash functions as the key policy of a pointer table.
 */
#include "core/xml/xml_names.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/base/memory/core_alloc.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/xml/xml_namespaces.h"

namespace {

int32_t Length(const uni_char* text) { return static_cast<int32_t>(std::u16string(text).size()); }

// ASCII test names for failure messages.
std::string Narrow(const uni_char* text) { return std::string(text, text + Length(text)); }

// Takes a length because the parts of a split name are spans inside a longer text: the prefix of
// "a:b" is followed by a colon, not a terminator.
std::u16string Text(const uni_char* text, int32_t length) {
  return text ? std::u16string(text, static_cast<size_t>(length)) : u"(null)";
}

// The URI has to be set after the split, since SetFromQualifiedName clears it. A null uri leaves
// the name in no namespace.
XmlQName Name(const uni_char* uri, const uni_char* qualified) {
  XmlQName name;
  name.SetFromQualifiedName(qualified, Length(qualified));
  if (uri) name.SetUri(uri, Length(uri));
  return name;
}

TEST(XmlQNameTest, SplitsAtTheFirstInnerColon) {
  struct Case {
    const uni_char* text;
    const uni_char* prefix;
    const uni_char* local;
  };
  // A colon splits the name when it is neither the first nor the last character. "a:b:c" gives "a"
  // and "b:c", while both colons of "::" stand at an end, so the whole text stays local.
  const Case cases[] = {
      {u"a:b", u"a", u"b"},       {u":b", nullptr, u":b"}, {u"b:", nullptr, u"b:"},
      {u"a:b:c", u"a", u"b:c"},   {u"ab", nullptr, u"ab"}, {u"::", nullptr, u"::"},
      {u"xml:lang", u"xml", u"lang"}, {u"", nullptr, u""},
  };
  for (const Case& test : cases) {
    XmlQName name;
    // The stale URI proves that splitting a new name also resets the namespace, which matters when
    // one name object is reused.
    name.SetUri(u"stale", 5);
    name.SetFromQualifiedName(test.text, Length(test.text));
    EXPECT_EQ(Text(name.prefix, name.prefix_length), test.prefix ? test.prefix : u"(null)") << Narrow(test.text);
    EXPECT_EQ(Text(name.local, name.local_length), test.local);
    EXPECT_EQ(name.uri, nullptr);
    EXPECT_EQ(name.uri_length, 0);
  }
}

TEST(XmlQNameTest, HashAndEquality) {
  // The hash starts from the length and runs from the last character to the first, multiplying by
  // 3 before adding. For "ab" that is (2 * 3 + 98) * 3 + 97 = 409. Null or empty text hashes to 0.
  EXPECT_EQ(HashXmlName(nullptr, 3), 0u);
  EXPECT_EQ(HashXmlName(u"abc", 0), 0u);
  EXPECT_EQ(HashXmlName(u"c", 1), 3u + u'c');
  EXPECT_EQ(HashXmlName(u"ab", 2), (2u * 3 + u'b') * 3 + u'a');
  EXPECT_EQ(HashXmlNameZ(u"ab"), HashXmlName(u"ab", 2));

  XmlNsName a;
  XmlNsName b;
  a.SetLocal(u"x");
  b.SetLocal(u"x");
  EXPECT_TRUE(a.Equals(b));
  // An empty URI and a null URI are different values, and the comparison has to say so from both
  // sides.
  b.SetUriAndLocal(u"", u"x");
  EXPECT_FALSE(a.Equals(b));
  EXPECT_FALSE(b.Equals(a));
  std::u16string uri = u"urn:u";
  a.SetUriAndLocal(u"urn:u", u"x");
  b.SetUriAndLocal(uri.c_str(), u"x");
  EXPECT_TRUE(a.Equals(b));
  EXPECT_EQ(a.Hash(), b.Hash());
  // The local part's hash is shifted by 20 bits before it is added, so swapping URI and local part
  // doesn't simply give the same sum.
  EXPECT_EQ(a.Hash(), HashXmlNameZ(u"urn:u") + (HashXmlNameZ(u"x") << 20));

  XmlNameSpan span;
  // The lengths cut "urn:uX" to "urn:u" and "xy" to "x". A span must hash like the zero-terminated
  // name it equals, or a table keyed by one could not be probed with the other.
  span.Set(u"urn:uX", 5, u"xy", 1);
  EXPECT_TRUE(a.EqualsSpan(span));
  EXPECT_EQ(span.Hash(), a.Hash());
  span.SetUri(nullptr, 0);
  EXPECT_FALSE(a.EqualsSpan(span));

  XmlQName p = Name(nullptr, u"p:x");
  XmlQName q = Name(u"urn:other", u"p:x");
  // Here the URI is left out of the comparison, so p and q match although just q has a namespace.
  EXPECT_TRUE(p.EqualsLocalAndPrefix(q));
  EXPECT_FALSE(p.Equals(q));
  EXPECT_FALSE(p.EqualsLocalAndPrefix(Name(nullptr, u"q:x")));
}

TEST(XmlQNameTest, NamespaceTestsCompareTheWholeUri) {
  XmlQName name = Name(XML_SVG_NAMESPACE, u"svg");
  EXPECT_TRUE(name.IsSvgNamespace());
  EXPECT_FALSE(name.IsXhtmlNamespace());
  // 25 characters are one short of the SVG URI, so a matching beginning must not be enough.
  name.SetUri(XML_SVG_NAMESPACE, 25);
  EXPECT_FALSE(name.IsSvgNamespace());
  EXPECT_TRUE(Name(XML_XSLT_NAMESPACE, u"x").IsXsltNamespace());
  EXPECT_FALSE(Name(XML_XSLT_NAMESPACE, u"x").IsXmlNamespace());  // same length, other text
}

TEST(XmlQNameTest, IdAttributesWithoutDtd) {
  struct Case {
    const uni_char* attribute_uri;
    const uni_char* attribute;
    const uni_char* element_uri;
    const uni_char* element;
    bool id;
  };
  // An unprefixed id counts on XHTML, SVG and WML elements, and in XSLT on stylesheet and
  // transform but not on template. xml:id counts whatever the element's namespace is. The name
  // must match exactly, so "ID" and "idx" fail.
  const Case cases[] = {
      {nullptr, u"id", XML_XHTML_NAMESPACE, u"p", true},
      {nullptr, u"id", XML_SVG_NAMESPACE, u"g", true},
      {nullptr, u"id", XML_WML_NAMESPACE, u"card", true},
      {nullptr, u"id", nullptr, u"p", false},
      {nullptr, u"id", u"urn:x", u"p", false},
      {XML_XML_NAMESPACE, u"xml:id", nullptr, u"p", true},
      {XML_XML_NAMESPACE, u"xml:id", u"urn:x", u"p", true},
      {u"urn:x", u"x:id", XML_XHTML_NAMESPACE, u"p", false},
      {nullptr, u"id", XML_XSLT_NAMESPACE, u"xsl:stylesheet", true},
      {nullptr, u"id", XML_XSLT_NAMESPACE, u"xsl:transform", true},
      {nullptr, u"id", XML_XSLT_NAMESPACE, u"xsl:template", false},
      {nullptr, u"ID", XML_XHTML_NAMESPACE, u"p", false},
      {nullptr, u"idx", XML_XHTML_NAMESPACE, u"p", false},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(XmlQName::IsIdAttribute(Name(test.attribute_uri, test.attribute), Name(test.element_uri, test.element)),
              test.id)
        << Narrow(test.attribute) << " on " << Narrow(test.element);
  }
}

TEST(XmlPrefixedNameTest, SetUriMakesABorrowingNameOwnItsStrings) {
  // The strings live on the heap so that they can be freed while the name is still in use.
  auto local = std::make_unique<std::u16string>(u"title");
  auto prefix = std::make_unique<std::u16string>(u"h");
  XmlPrefixedName name;
  name.SetShallow(nullptr, prefix->c_str(), local->c_str());
  ASSERT_FALSE(name.Owns());
  ASSERT_EQ(name.SetUri(XML_XHTML_NAMESPACE), STATUS_OK);
  EXPECT_TRUE(name.Owns());
  // A different pointer shows that the URI itself was copied, not just the borrowed prefix and
  // local part.
  EXPECT_NE(name.Uri(), XML_XHTML_NAMESPACE);
  local.reset();
  prefix.reset();
  EXPECT_EQ(std::u16string(name.Local()), u"title");
  EXPECT_EQ(std::u16string(name.Prefix()), u"h");
  EXPECT_TRUE(name.IsXhtmlNamespace());
  ASSERT_EQ(name.SetPrefix(nullptr), STATUS_OK);
  EXPECT_EQ(name.Prefix(), nullptr);
  ASSERT_EQ(name.SetUri(nullptr), STATUS_OK);
  EXPECT_EQ(name.Uri(), nullptr);
}

TEST(XmlPrefixedNameTest, CopiesAndComparisons) {
  XmlPrefixedName source;
  source.SetShallow(u"urn:u", u"p", u"x");
  XmlPrefixedName copy;
  ASSERT_EQ(copy.Set(source), STATUS_OK);
  EXPECT_TRUE(copy.Owns());
  EXPECT_TRUE(copy.Equals(source));
  XmlQName span;
  span.InitWithPrefix(source);
  EXPECT_TRUE(copy.EqualsSpan(span));
  // Dropping the prefix from the span breaks equality, so the prefix takes part in this comparison
  // along with URI and local part.
  span.prefix_length = 0;
  EXPECT_FALSE(copy.EqualsSpan(span));

  XmlPrefixedName other;
  other.SetShallow(u"urn:u", nullptr, u"x");
  EXPECT_FALSE(other.Equals(source));
  // Copying from its own strings is safe.
  ASSERT_EQ(copy.Set(copy), STATUS_OK);
  EXPECT_TRUE(copy.Equals(source));
  XmlQName qname = Name(u"urn:v", u"q:y");
  ASSERT_EQ(copy.SetFromSpan(qname), STATUS_OK);
  EXPECT_EQ(std::u16string(copy.Uri()), u"urn:v");
  EXPECT_EQ(std::u16string(copy.Prefix()), u"q");
  EXPECT_EQ(std::u16string(copy.Local()), u"y");
}

TEST(XmlPrefixedNameTest, FailedCopiesLeakNothing) {
  size_t before = CoreAllocator::BytesInUse();
  // The lambda runs repeatedly with allocations failing, so it accepts both outcomes. Its names
  // are destroyed at the end of a run, which lets the byte count return to its starting value.
  uint64_t runs = SweepAllocationFailures([] {
    XmlPrefixedName source;
    source.SetShallow(u"urn:u", u"p", u"x");
    XmlPrefixedName copy;
    Status status = copy.Set(source);
    EXPECT_TRUE(status == STATUS_OK || status == STATUS_NO_MEMORY);
    if (status.IsOk()) {
      EXPECT_TRUE(copy.Equals(source));
    }
    XmlPrefixedName borrowed;
    borrowed.SetShallow(nullptr, u"p", u"x");
    // A failed SetUri must leave the name as it was: still borrowing, with no URI, and not half
    // converted to owned strings.
    if (borrowed.SetUri(u"urn:w").IsError()) {
      EXPECT_FALSE(borrowed.Owns());
      EXPECT_EQ(borrowed.Uri(), nullptr);
    }
  });
  EXPECT_GE(runs, 6u);
  EXPECT_EQ(CoreAllocator::BytesInUse(), before);
}

TEST(XmlNsNameHashFunctionsTest, KeysATableByValue) {
  XmlNsNameHashFunctions functions;
  PtrHashTable table(&functions);
  XmlNsName key;
  key.SetUriAndLocal(u"urn:u", u"template");
  int data = 5;
  ASSERT_EQ(table.Add(&key, &data), STATUS_OK);
  // The probe is built from separate buffers, so the lookup succeeds by comparing text and not
  // pointers.
  std::u16string uri = u"urn:u";
  std::u16string local = u"template";
  XmlNsName probe;
  probe.SetUriAndLocal(uri.c_str(), local.c_str());
  int* found = nullptr;
  ASSERT_EQ(table.GetData(&probe, &found), STATUS_OK);
  EXPECT_EQ(found, &data);
  // SetLocal also drops the URI, so the probe now means "template" in no namespace and no longer
  // finds the entry.
  probe.SetLocal(local.c_str());
  EXPECT_FALSE(table.Contains(&probe));
}

}  // namespace
