/*
 * Drives a namespace fixer the way an XML writer would and compares the start tags it yields with
 * expected text. A test hands over an element with StartElement, its attributes with AddAttribute,
 * then calls Complete; only after that are the names, generated declarations and scope read, and
 * EndElement takes the element's declarations out of scope again. Write runs that cycle over a
 * list of steps, and ExpectResolves checks the resulting names against the scope itself. The
 * remaining tests call the fixer directly to reach duplicates, reserved prefixes, copied texts and
 * failing allocations.
 */
#include "core/xml/xml_ns_fixer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/memory/core_alloc.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/xml/xml_namespaces.h"
#include "core/xml/xml_ns_binding.h"

namespace {

// Casts every UTF-16 unit down to one char, so the result is faithful for ASCII texts alone. Null
// gives the same "" as an empty text, and the comparisons below rely on that to treat "no URI" and
// "empty URI" alike.
std::string Narrow(const uni_char* text) {
  if (!text) return "";
  std::string out;
  for (; *text; ++text) out.push_back(static_cast<char>(*text));
  return out;
}

// One step of a writer: an element's start (with its name), one of its
// attributes, or its end.
struct Step {
  // The kind decides which of the other fields count: an END carries none of them, and a START has
  // no value. Whatever a helper leaves out stays null.
  enum Kind { START, ATTRIBUTE, END } kind;
  const uni_char* uri = nullptr;
  const uni_char* prefix = nullptr;
  const uni_char* local = nullptr;
  const uni_char* value = nullptr;
};

Step Start(const uni_char* uri, const uni_char* prefix, const uni_char* local) {
  return {Step::START, uri, prefix, local};
}
Step Attribute(const uni_char* uri, const uni_char* prefix, const uni_char* local,
               const uni_char* value) {
  return {Step::ATTRIBUTE, uri, prefix, local, value};
}
Step End() { return {Step::END}; }

// The colon depends on the prefix pointer, not on its length: a null prefix gives "e", while an
// empty but non-null one would give ":e". Expected texts without a colon therefore also check that
// the prefix is null.
std::string QName(const XmlPrefixedName& name) {
  return (name.Prefix() ? Narrow(name.Prefix()) + ":" : "") + Narrow(name.Local());
}

// Every name the fixer gives out resolves to its own URI in its scope, and
// an unprefixed element's default is its URI (or none).
void ExpectResolves(const XmlNsFixer& fixer) {
  const XmlPrefixedName& element = fixer.ElementName();
  // The length -1 asks for a null-terminated prefix. A null prefix looks up the default namespace,
  // which is how an unprefixed element is checked.
  const uni_char* bound = XmlNsBinding::FindUri(fixer.Scope(), element.Prefix(), -1);
  EXPECT_EQ(Narrow(bound), Narrow(element.Uri())) << QName(element);
  // Two kinds of attribute are passed over because no prefix has to resolve for them: those
  // without a namespace, and the xmlns declarations themselves.
  for (int32_t i = 0; i < fixer.AttributeCount(); ++i) {
    const XmlPrefixedName& name = fixer.Attribute(i).name;
    const std::string uri = Narrow(name.Uri());
    if (uri.empty() || uri == Narrow(XML_XMLNS_NAMESPACE)) continue;
    // The xml prefix is reserved and needs no declaration, so its name is compared instead of
    // being looked up in the scope.
    if (uri == Narrow(XML_XML_NAMESPACE)) {
      EXPECT_EQ(Narrow(name.Prefix()), "xml");
      continue;
    }
    // A namespaced attribute must have a prefix, since the default namespace does not apply to
    // attributes. A failing ASSERT leaves this helper but not the test that called it.
    ASSERT_NE(name.Prefix(), nullptr) << QName(name);
    EXPECT_EQ(Narrow(XmlNsBinding::FindUri(fixer.Scope(), name.Prefix(), -1)), uri) << QName(name);
  }
}

// The start tags as a writer writes them from the fixer.
std::string Write(const std::vector<Step>& steps, bool copy, bool fix, Status* failed = nullptr) {
  XmlNsFixer fixer;
  fixer.Init(copy, fix);
  std::string out;
  // The index is shared by the outer loop, which takes starts and ends, and the inner one, which
  // takes the attributes behind a start. An attribute step is thus consumed together with its
  // element.
  size_t i = 0;
  while (i < steps.size()) {
    const Step& step = steps[i++];
    if (step.kind == Step::END) {
      fixer.EndElement();
      out += "</>";
      continue;
    }
    XmlPrefixedName name;
    name.SetShallow(step.uri, step.prefix, step.local);
    EXPECT_EQ(fixer.StartElement(name), STATUS_OK);
    // All attributes have to be in before Complete, because a declaration among them can settle or
    // contradict a prefix used by the element or by an earlier attribute.
    for (; i < steps.size() && steps[i].kind == Step::ATTRIBUTE; ++i) {
      XmlPrefixedName attribute;
      attribute.SetShallow(steps[i].uri, steps[i].prefix, steps[i].local);
      // The last argument, false, forbids replacing, so a step list with the same attribute twice
      // would fail here.
      EXPECT_EQ(fixer.AddAttribute(attribute, steps[i].value, false), STATUS_OK);
    }
    // Names must not be read before this succeeds, as prefixes can still change and declarations
    // are still to be added. On failure the text so far is returned with "!" as its end mark.
    const Status status = fixer.Complete();
    if (status != STATUS_OK) {
      if (failed) *failed = status;
      return out + "!";
    }
    // Without fixing, a name may keep a prefix nobody declared, as p:e does in the test without
    // fixing, so resolving is checked just when fixing is on.
    if (fix) ExpectResolves(fixer);
    out += "<" + QName(fixer.ElementName());
    // Generated declarations are attributes like the given ones and count here. They come after
    // those given, hence "NS1:a='1' NS1:b='2' xmlns:NS1='W'".
    for (int32_t a = 0; a < fixer.AttributeCount(); ++a) {
      const XmlNsFixerAttribute& attribute = fixer.Attribute(a);
      out += " " + QName(attribute.name) + "='" + Narrow(attribute.value) + "'";
    }
    out += ">";
  }
  fixer.Free();
  return out;
}

TEST(XmlNsFixerTest, ElementsAndAttributesGetTheDeclarationsTheyNeed) {
  struct Row {
    const char* what;
    std::vector<Step> steps;
    std::string written;
  };
  const uni_char* XML = XML_XML_NAMESPACE;
  // The expected texts fix the order of declarations too. In the row "a prefix bound elsewhere
  // takes a new one" the element binds a to V, so the attribute in W cannot keep a; nothing in
  // scope is bound to W, so NS1 is generated. The element's xmlns:a is written before the
  // attribute's xmlns:NS1.
  const Row rows[] = {
      {"a prefixed element is declared", {Start(u"U", u"p", u"e"), End()}, "<p:e xmlns:p='U'></>"},
      {"an unprefixed one gets the default, its child nothing",
       {Start(u"U", nullptr, u"e"), Start(u"U", nullptr, u"c"), End(), End()},
       "<e xmlns='U'><c></></>"},
      {"a contradicting declaration of the element goes",
       {Start(u"U", nullptr, u"e"), Attribute(nullptr, nullptr, u"xmlns", u"V"), End()},
       "<e xmlns='U'></>"},
      {"an inherited default is undeclared for an element without namespace",
       {Start(u"U", nullptr, u"e"), Start(nullptr, nullptr, u"c"), Start(nullptr, nullptr, u"d"),
        End(), End(), End()},
       "<e xmlns='U'><c xmlns=''><d></></></>"},
      {"a prefix on an element without namespace would bind it, so it goes",
       {Start(u"U", u"p", u"e"), Start(nullptr, u"p", u"c"), End(), End()},
       "<p:e xmlns:p='U'><c></></>"},
      {"at top level an element without namespace gets nothing",
       {Start(nullptr, nullptr, u"e"), End()},
       "<e></>"},
      {"an own default over no namespace goes",
       {Start(nullptr, nullptr, u"e"), Attribute(nullptr, nullptr, u"xmlns", u"U"), End()},
       "<e></>"},
      {"unprefixed namespaced attributes share one generated prefix",
       {Start(nullptr, nullptr, u"e"), Attribute(u"W", nullptr, u"a", u"1"),
        Attribute(u"W", nullptr, u"b", u"2"), End()},
       "<e NS1:a='1' NS1:b='2' xmlns:NS1='W'></>"},
      {"a prefix bound elsewhere takes a new one",
       {Start(u"V", u"a", u"e"), Attribute(u"W", u"a", u"x", u"1"), End()},
       "<a:e NS1:x='1' xmlns:a='V' xmlns:NS1='W'></>"},
      {"an unbound prefix is kept and declared",
       {Start(nullptr, nullptr, u"e"), Attribute(u"W", u"a", u"x", u"1"), End()},
       "<e a:x='1' xmlns:a='W'></>"},
      {"a prefix in scope is reused",
       {Start(u"W", u"q", u"e"), Start(nullptr, nullptr, u"c"),
        Attribute(u"W", nullptr, u"x", u"1"), End(), End()},
       "<q:e xmlns:q='W'><c q:x='1'></></>"},
      {"generated prefixes skip the ones in scope",
       {Start(u"V", u"NS1", u"e"), Attribute(u"W", nullptr, u"x", u"1"), End()},
       "<NS1:e NS2:x='1' xmlns:NS1='V' xmlns:NS2='W'></>"},
      {"xml:lang and declarations keep their names",
       {Start(nullptr, nullptr, u"e"), Attribute(XML, u"xml", u"lang", u"en"),
        Attribute(nullptr, u"xmlns", u"q", u"Q"), End()},
       "<e xml:lang='en' xmlns:q='Q'></>"},
      {"declarations enter the scope of the children",
       {Start(nullptr, nullptr, u"e"), Attribute(nullptr, u"xmlns", u"q", u"Q"),
        Start(u"Q", u"q", u"c"), End(), End()},
       "<e xmlns:q='Q'><q:c></></>"},
      {"after an element ends its declarations are gone",
       {Start(nullptr, nullptr, u"r"), Start(u"U", u"p", u"e"), End(), Start(u"U", u"p", u"f"),
        End(), End()},
       "<r><p:e xmlns:p='U'></><p:f xmlns:p='U'></></>"},
  };
  // Both copy modes must write the same text. The steps point to string literals, which outlive
  // the fixer, so the mode without copies has valid pointers throughout.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(Write(row.steps, false, true), row.written);
    EXPECT_EQ(Write(row.steps, true, true), row.written);
  }
}

TEST(XmlNsFixerTest, WithoutFixingOnlyTheGivenDeclarationsCount) {
  const std::vector<Step> steps = {Start(u"U", u"p", u"e"), Attribute(u"W", nullptr, u"a", u"1"),
                                   Attribute(nullptr, u"xmlns", u"q", u"Q"), End()};
  // With fixing off nothing is generated: p stays undeclared, and the attribute in W is written as
  // plain a because it came without a prefix. The given declaration of q passes through.
  EXPECT_EQ(Write(steps, true, false), "<p:e a='1' xmlns:q='Q'></>");
  XmlNsFixer fixer;
  fixer.Init(false, false);
  XmlPrefixedName name;
  name.SetShallow(nullptr, nullptr, u"e");
  ASSERT_EQ(fixer.StartElement(name), STATUS_OK);
  XmlPrefixedName declaration;
  declaration.SetShallow(nullptr, u"xmlns", u"q");
  ASSERT_EQ(fixer.AddAttribute(declaration, u"Q", false), STATUS_OK);
  ASSERT_EQ(fixer.Complete(), STATUS_OK);
  // Given declarations enter the scope even with fixing off, so a caller can still resolve
  // prefixes against it.
  EXPECT_EQ(Narrow(XmlNsBinding::FindUri(fixer.Scope(), u"q", -1)), "Q");
  fixer.EndElement();
  // The only element has ended, so no binding is left and the scope is the null chain again.
  EXPECT_EQ(fixer.Scope(), nullptr);
}

TEST(XmlNsFixerTest, DuplicatesRemovalAndReservedPrefixes) {
  XmlNsFixer fixer;
  fixer.Init(true, true);
  XmlPrefixedName name;
  name.SetShallow(nullptr, nullptr, u"e");
  ASSERT_EQ(fixer.StartElement(name), STATUS_OK);
  XmlPrefixedName a;
  a.SetShallow(u"W", u"p", u"a");
  XmlPrefixedName same;
  // Another prefix with the URI and local part of a: the prefix takes no part in deciding whether
  // two attributes are the same.
  same.SetShallow(u"W", u"other", u"a");
  XmlPrefixedName b;
  b.SetShallow(nullptr, nullptr, u"b");
  ASSERT_EQ(fixer.AddAttribute(a, u"1", false), STATUS_OK);
  ASSERT_EQ(fixer.AddAttribute(b, u"2", false), STATUS_OK);
  // The same URI and local part is the same attribute.
  EXPECT_EQ(fixer.AddAttribute(same, u"3", false), STATUS_ERROR);
  // The refused call must leave the stored value as it was.
  EXPECT_EQ(Narrow(fixer.Attribute(0).value), "1");
  // With true the value is replaced in place: the count stays at 2 and the attribute keeps index
  // 0.
  ASSERT_EQ(fixer.AddAttribute(same, u"3", true), STATUS_OK);
  EXPECT_EQ(fixer.AttributeCount(), 2);
  EXPECT_EQ(Narrow(fixer.Attribute(0).value), "3");
  // Removal goes by URI and local part, so no prefix is needed to find the attribute. A second
  // removal finds nothing and answers false.
  XmlNsName gone;
  gone.SetUriAndLocal(u"W", u"a");
  EXPECT_TRUE(fixer.RemoveAttribute(gone));
  EXPECT_FALSE(fixer.RemoveAttribute(gone));
  ASSERT_EQ(fixer.AttributeCount(), 1);
  // The attribute behind the removed one moves up from index 1 to 0, so indexes taken before a
  // removal no longer hold.
  EXPECT_EQ(Narrow(fixer.Attribute(0).name.Local()), "b");
  // xmlns:xml bound to another namespace breaks the reserved prefixes.
  XmlPrefixedName bad;
  bad.SetShallow(nullptr, u"xmlns", u"xml");
  // AddAttribute accepts the bad declaration; the reserved prefixes are checked in Complete, where
  // the error appears.
  ASSERT_EQ(fixer.AddAttribute(bad, u"urn:not-xml", false), STATUS_OK);
  EXPECT_EQ(fixer.Complete(), STATUS_ERROR);
  // An element whose Complete failed is still open and must be ended before the fixer can be used
  // on; the depth returns to 0.
  fixer.EndElement();
  EXPECT_EQ(fixer.Depth(), 0u);
  // Many attributes grow the records past their first eight.
  ASSERT_EQ(fixer.StartElement(name), STATUS_OK);
  std::vector<std::u16string> locals;
  // The letters run from 'A' (65) to 'h' (104), so the 40 local names all differ and none is
  // refused as a duplicate.
  for (int i = 0; i < 40; ++i)
    locals.push_back(u"a" + std::u16string(1, static_cast<char16_t>(u'A' + i)));
  for (const std::u16string& local : locals) {
    XmlPrefixedName attribute;
    attribute.SetShallow(u"W", nullptr, local.c_str());
    ASSERT_EQ(fixer.AddAttribute(attribute, u"v", false), STATUS_OK);
  }
  ASSERT_EQ(fixer.Complete(), STATUS_OK);
  // Forty attributes plus one xmlns declaration: they share the namespace W, so a single generated
  // prefix serves them all.
  EXPECT_EQ(fixer.AttributeCount(), 41);
  ExpectResolves(fixer);
  fixer.Free();
}

// Copies are kept in shared blocks: long and many texts, two elements in
// turn, and the caller's texts changed as soon as they are handed over.
TEST(XmlNsFixerTest, CopiesOutliveTheCallersTexts) {
  XmlNsFixer fixer;
  fixer.Init(true, false);
  // The same fixer takes both rounds, so the second element's copies are made after the first
  // element's have been given up by EndElement.
  for (const size_t longest : {size_t{3000}, size_t{40}}) {
    std::vector<std::u16string> values;
    // Value number n is filled with the letter n places after 'a', so index 2 is all 'c'. A value
    // read from another one's place would differ in its letters, not just its length. The empty
    // value checks that a copy of no characters still reads as an empty text.
    for (size_t length : {size_t{1}, size_t{0}, longest, size_t{700}, size_t{900}, size_t{2}})
      values.emplace_back(length, static_cast<uni_char>(u'a' + values.size()));
    std::u16string element_name = u"e";
    XmlPrefixedName name;
    name.SetShallow(nullptr, nullptr, element_name.c_str());
    ASSERT_EQ(fixer.StartElement(name), STATUS_OK);
    // Overwriting the text right after the call shows a kept pointer at once: the name would read
    // "X" instead of "e" below.
    element_name[0] = u'X';
    for (size_t i = 0; i < values.size(); ++i) {
      std::u16string local = u"n" + std::u16string(1, static_cast<uni_char>(u'0' + i));
      std::u16string value = values[i];
      name.SetShallow(nullptr, nullptr, local.c_str());
      ASSERT_EQ(fixer.AddAttribute(name, value.c_str(), false), STATUS_OK);
      // Both strings are overwritten before they go out of scope, so a pointer kept to either
      // would already see changed text.
      local.assign(local.size(), u'X');
      value.assign(value.size(), u'X');
    }
    ASSERT_EQ(fixer.Complete(), STATUS_OK);
    EXPECT_EQ(QName(fixer.ElementName()), "e");
    ASSERT_EQ(fixer.AttributeCount(), static_cast<int32_t>(values.size()));
    for (int32_t i = 0; i < fixer.AttributeCount(); ++i) {
      EXPECT_EQ(QName(fixer.Attribute(i).name), "n" + std::to_string(i));
      EXPECT_EQ(std::u16string(fixer.Attribute(i).value), values[static_cast<size_t>(i)]) << i;
    }
    fixer.EndElement();
  }
}

TEST(XmlNsFixerTest, OutOfMemoryInCompleteIsReportedAndCleanedUp) {
  const std::vector<Step> steps = {Start(u"U", u"p", u"e"),
                                   Attribute(u"W", nullptr, u"a", u"1"),
                                   Attribute(u"V", u"p", u"b", u"2"),
                                   Start(nullptr, nullptr, u"c"),
                                   Attribute(u"W", nullptr, u"x", u"3"),
                                   End(),
                                   End()};
  for (bool copy : {false, true}) {
    // The lambda is run again and again with an allocation failing at another place. Each run must
    // end in success or in STATUS_NO_MEMORY, and it builds a fresh fixer so that no state carries
    // over.
    const uint64_t runs = SweepAllocationFailures([&] {
      XmlNsFixer fixer;
      fixer.Init(copy, true);
      for (const Step& step : steps) {
        XmlPrefixedName name;
        name.SetShallow(step.uri, step.prefix, step.local);
        Status status = STATUS_OK;
        if (step.kind == Step::START) {
          // A start inside an open element means the parent has all its attributes, so the parent
          // is completed first. Here e is completed when c starts.
          if (fixer.Depth() > 0 && (status = fixer.Complete()) != STATUS_OK) {
            EXPECT_EQ(status, STATUS_NO_MEMORY);
            return;
          }
          status = fixer.StartElement(name);
        } else if (step.kind == Step::ATTRIBUTE) {
          status = fixer.AddAttribute(name, step.value, false);
        } else {
          // An element without children has not been completed by a later start, so this happens
          // at its end; c with its attribute x takes this way.
          if (fixer.AttributeCount() > 0 && (status = fixer.Complete()) != STATUS_OK) {
            EXPECT_EQ(status, STATUS_NO_MEMORY);
            return;
          }
          fixer.EndElement();
        }
        // Catches the failures of StartElement and AddAttribute; those of Complete have returned
        // above.
        if (status != STATUS_OK) {
          EXPECT_EQ(status, STATUS_NO_MEMORY);
          return;
        }
      }
      // Reached when every step went through, with both elements ended.
      EXPECT_EQ(fixer.Scope(), nullptr);
    });
    EXPECT_GT(runs, 5u);
  }
}

}  // namespace
