/*
 * Tests the chain of namespace declarations that a parser grows at start tags and cuts back when
 * elements end. Declarations are pushed at the head with a nesting level, lookups run from the
 * head outwards so that inner ones shadow outer ones, and PopLevel drops those of a finished
 * level. Bindings are reference counted, so a captured chain outlives the pop that removed it from
 * the main one. The fixture owns one reference to the head and releases it in TearDown.
 */
#include "core/xml/xml_ns_binding.h"

#include <gtest/gtest.h>

#include <string>

#include "core/base/memory/core_alloc.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/xml/xml_names.h"
#include "core/xml/xml_namespaces.h"

namespace {

int32_t Length(const uni_char* text) { return static_cast<int32_t>(std::u16string(text).size()); }
std::string Narrow(const uni_char* text) { return text ? std::string(text, text + Length(text)) : "(null)"; }

XmlQName Parsed(const uni_char* qualified) {
  XmlQName name;
  name.SetFromQualifiedName(qualified, Length(qualified));
  return name;
}

// Keeps two outcomes apart that both lack a URI: "unbound" is a failed lookup of a prefix, "none"
// is a name that resolved to no namespace.
std::string Resolved(const XmlNsBinding* chain, const uni_char* qualified, bool use_default) {
  XmlQName name = Parsed(qualified);
  if (!XmlNsBinding::ResolveName(chain, &name, use_default)) return "unbound";
  return name.uri ? std::string(name.uri, name.uri + name.uri_length) : "none";
}

class XmlNsBindingTest : public ::testing::Test {
 protected:
  void TearDown() override { XmlNsBinding::Release(chain_); }

  // The attribute name is split first, so "xmlns:p" arrives with prefix xmlns and local part p.
  // The -1 stands for a zero-terminated value.
  Status Declare(const uni_char* attribute, const uni_char* value, int32_t level = 1) {
    return XmlNsBinding::ProcessAttribute(&chain_, Parsed(attribute), value, -1, level);
  }

  XmlNsBinding* chain_ = nullptr;
};

TEST_F(XmlNsBindingTest, ReservedPrefixRules) {
  struct Case {
    const uni_char* attribute;
    const uni_char* value;
    Status status;
    bool pushed;
  };
  // The xml prefix and its URI may be bound just to each other, and neither xmlns nor its URI may
  // be declared. An empty value is accepted for the default namespace but is an error for a
  // prefix. Attributes that aren't declarations, such as "foo:xmlns", succeed without pushing
  // anything.
  const Case cases[] = {
      {u"xmlns:xml", XML_XML_NAMESPACE, STATUS_OK, true},
      {u"xmlns:xml", u"urn:x", STATUS_ERROR, false},
      {u"xmlns:foo", XML_XML_NAMESPACE, STATUS_ERROR, false},
      {u"xmlns:xmlns", u"urn:x", STATUS_ERROR, false},
      {u"xmlns:xmlns", XML_XMLNS_NAMESPACE, STATUS_ERROR, false},
      {u"xmlns:foo", XML_XMLNS_NAMESPACE, STATUS_ERROR, false},
      {u"xmlns:foo", u"", STATUS_ERROR, false},
      {u"xmlns", XML_XML_NAMESPACE, STATUS_ERROR, false},
      {u"xmlns", XML_XMLNS_NAMESPACE, STATUS_ERROR, false},
      {u"xmlns:foo", u"urn:foo", STATUS_OK, true},
      {u"xmlns", u"urn:d", STATUS_OK, true},
      {u"xmlns", u"", STATUS_OK, true},
      {u"foo:xmlns", u"urn:x", STATUS_OK, false},
      {u"xmlnsx", u"urn:x", STATUS_OK, false},
      {u"href", u"urn:x", STATUS_OK, false},
  };
  for (const Case& test : cases) {
    // The chain keeps growing from row to row, so a push is detected by a changed head. An error
    // must leave the head alone.
    XmlNsBinding* before = chain_;
    EXPECT_EQ(Declare(test.attribute, test.value), test.status) << Narrow(test.attribute) << "=" << Narrow(test.value);
    EXPECT_EQ(chain_ != before, test.pushed) << Narrow(test.attribute) << "=" << Narrow(test.value);
  }
}

TEST_F(XmlNsBindingTest, EmptyDefaultUndeclaresAndAttributesNeverTakeTheDefault) {
  ASSERT_EQ(Declare(u"xmlns", u"urn:d", 0), STATUS_OK);
  EXPECT_EQ(Resolved(chain_, u"e", true), "urn:d");
  EXPECT_EQ(Resolved(chain_, u"a", false), "none");
  ASSERT_EQ(Declare(u"xmlns", u"", 1), STATUS_OK);
  // An empty default is stored as a binding with a null URI. It hides the outer "urn:d" until
  // level 1 is popped, after which the outer one applies again.
  EXPECT_EQ(chain_->Uri(), nullptr);
  EXPECT_EQ(Resolved(chain_, u"e", true), "none");
  XmlNsBinding::PopLevel(&chain_, 1);
  EXPECT_EQ(Resolved(chain_, u"e", true), "urn:d");
}

TEST_F(XmlNsBindingTest, BuiltInPrefixesAndUnboundOnes) {
  // xml and xmlns resolve on a null chain, with no declaration to find. Plain "xmlns" also lands
  // in the xmlns namespace, even though the default isn't used here.
  EXPECT_EQ(Resolved(nullptr, u"xml:lang", false), Narrow(XML_XML_NAMESPACE));
  EXPECT_EQ(Resolved(nullptr, u"xmlns:p", false), Narrow(XML_XMLNS_NAMESPACE));
  EXPECT_EQ(Resolved(nullptr, u"xmlns", false), Narrow(XML_XMLNS_NAMESPACE));
  EXPECT_EQ(Resolved(nullptr, u"p:x", true), "unbound");
  EXPECT_EQ(Resolved(nullptr, u"e", true), "none");

  XmlPrefixedName name;
  name.SetShallow(nullptr, u"p", u"x");
  // The name keeps its borrowed strings and can be resolved again once the prefix is declared.
  // Success goes on to give it a URI, and from then on it owns its strings.
  EXPECT_EQ(XmlNsBinding::ResolveNameInPlace(nullptr, &name, true), XML_NAME_UNBOUND);
  ASSERT_EQ(Declare(u"xmlns:p", u"urn:p"), STATUS_OK);
  EXPECT_EQ(XmlNsBinding::ResolveNameInPlace(chain_, &name, true), XML_NAME_RESOLVED);
  EXPECT_EQ(Narrow(name.Uri()), "urn:p");
  EXPECT_TRUE(name.Owns());
}

TEST_F(XmlNsBindingTest, ShadowedPrefixes) {
  ASSERT_EQ(Declare(u"xmlns:a", u"urn:U1", 0), STATUS_OK);
  ASSERT_EQ(Declare(u"xmlns:b", u"urn:B", 0), STATUS_OK);
  ASSERT_EQ(Declare(u"xmlns", u"urn:D", 0), STATUS_OK);
  ASSERT_EQ(Declare(u"xmlns:a", u"urn:U2", 1), STATUS_OK);
  // From the head the chain reads a=U2, default=D, b=B, a=U1. The prefixed count is 2 because the
  // default is skipped and the outer a is shadowed. Looking up U1 gives null, since writing "a" at
  // this point would mean U2.
  EXPECT_EQ(Narrow(XmlNsBinding::FindUri(chain_, u"a", -1)), "urn:U2");
  EXPECT_EQ(XmlNsBinding::CountPrefixed(chain_), 2);
  EXPECT_EQ(Narrow(XmlNsBinding::GetPrefixedAt(chain_, 0)->Uri()), "urn:U2");
  EXPECT_EQ(Narrow(XmlNsBinding::GetPrefixedAt(chain_, 1)->Uri()), "urn:B");
  EXPECT_EQ(XmlNsBinding::GetPrefixedAt(chain_, 2), nullptr);
  EXPECT_EQ(XmlNsBinding::LookupPrefix(chain_, u"urn:U1", -1), nullptr);
  EXPECT_EQ(Narrow(XmlNsBinding::LookupPrefix(chain_, u"urn:U2", -1)), "a");
  // A default declaration gives no prefix.
  EXPECT_EQ(XmlNsBinding::LookupPrefix(chain_, u"urn:D", -1), nullptr);
  EXPECT_EQ(Narrow(XmlNsBinding::GetDefaultUri(chain_)), "urn:D");
  EXPECT_TRUE(XmlNsBinding::IsBound(chain_, u"b", u"urn:B"));
  EXPECT_FALSE(XmlNsBinding::IsBound(chain_, u"a", u"urn:U1"));
  // A length of 1 cuts "ab" to "a", so both calls must return the same binding.
  EXPECT_EQ(XmlNsBinding::FindPrefix(chain_, u"ab", 1), XmlNsBinding::FindPrefix(chain_, u"a", -1));
}

TEST_F(XmlNsBindingTest, PopLevelAndCapturedChains) {
  ASSERT_EQ(Declare(u"xmlns:a", u"urn:a", 1), STATUS_OK);
  ASSERT_EQ(Declare(u"xmlns:b", u"urn:b", 2), STATUS_OK);
  ASSERT_EQ(Declare(u"xmlns", u"urn:d", 2), STATUS_OK);
  XmlNsBinding* before = chain_;
  // The head is at level 2, so popping level 1 changes nothing, although a level 1 binding sits
  // further out.
  XmlNsBinding::PopLevel(&chain_, 1);
  EXPECT_EQ(chain_, before);
  EXPECT_EQ(XmlNsBinding::CountPrefixed(chain_), 2);

  XmlNsBinding* captured = nullptr;
  // Assign gives captured a reference of its own. The level 2 bindings therefore survive the pop
  // below and still resolve through captured, while chain_ no longer sees them.
  XmlNsBinding::Assign(&captured, chain_);
  XmlNsBinding::PopLevel(&chain_, 2);
  EXPECT_EQ(chain_->Level(), 1);
  EXPECT_EQ(XmlNsBinding::FindUri(chain_, u"b", -1), nullptr);
  EXPECT_EQ(Resolved(captured, u"b:x", false), "urn:b");
  EXPECT_EQ(Resolved(captured, u"x", true), "urn:d");
  EXPECT_EQ(Resolved(chain_, u"x", true), "none");
  XmlNsBinding::Release(captured);
}

TEST(XmlNsBindingLongChainTest, HundredThousandDeclarationsFreeInALoop) {
  size_t before = CoreAllocator::BytesInUse();
  XmlNsBinding* chain = nullptr;
  for (int i = 0; i < 100000; ++i) {
    // The same prefix is declared every time, so the count below is 1 however long the chain is.
    // Releasing such a chain recursively would take a stack frame for each binding.
    ASSERT_EQ(XmlNsBinding::Push(&chain, u"urn:x", -1, u"p", -1, i), STATUS_OK);
  }
  EXPECT_EQ(XmlNsBinding::CountPrefixed(chain), 1);
  XmlNsBinding::Release(chain);
  EXPECT_EQ(CoreAllocator::BytesInUse(), before);
}

TEST(XmlNsBindingMemoryTest, FailedPushLeavesTheChainAsItWas) {
  size_t before = CoreAllocator::BytesInUse();
  XmlNsBinding* chain = nullptr;
  ASSERT_EQ(XmlNsBinding::Push(&chain, u"urn:outer", -1, nullptr, 0, 0), STATUS_OK);
  uint64_t runs = SweepAllocationFailures([&] {
    // Working on a copy of the head lets a run start from the same chain again, and shows that a
    // failed push doesn't move the pointer it was given.
    XmlNsBinding* held = chain;
    Status status = XmlNsBinding::Push(&held, u"urn:x", -1, u"p", -1, 1);
    if (status.IsError()) {
      EXPECT_EQ(status, STATUS_NO_MEMORY);
      EXPECT_EQ(held, chain);
      return;
    }
    EXPECT_EQ(held->Outer(), chain);
    // A prefixed binding leads straight to the nearest default declaration, here the outer
    // binding.
    EXPECT_EQ(held->DefaultDeclaration(), chain);
    // The push handed the reference behind held to the new binding, so releasing that binding also
    // releases chain. The extra Retain balances this and keeps chain alive for the next run, with
    // a count of 1 at the end.
    XmlNsBinding::Retain(chain);
    XmlNsBinding::Release(held);
  });
  EXPECT_EQ(runs, 3u);
  EXPECT_EQ(chain->ReferenceCount(), 1);
  XmlNsBinding::Release(chain);
  EXPECT_EQ(CoreAllocator::BytesInUse(), before);
}

}  // namespace
