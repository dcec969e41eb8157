/*
 * Builds declarations by hand and adds them to an XmlDtd, without a parser, to check how it stores
 * and finds them. For entities, elements and attributes the first declaration of a name is kept.
 * Attributes may arrive before their element: they wait in a pending list, where lookups already
 * see them, until AddElementDecl claims them or DeclarePendingElements creates the elements that
 * were never declared. The last tests cover the reference count and running out of memory.
 */
#include "core/xml/xml_dtd.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/status/raise.h"
#include "core/base/testing/alloc_failure_sweep.h"

namespace {

// Gives a string, so that comparisons are by content and not by pointer. A null becomes "(null)",
// since a string cannot be built from a null pointer.
std::u16string Text(const uni_char* text) { return text ? text : u"(null)"; }

// Makes an entity that is ready to add. A failed allocation is raised, so a caller that expects
// one must run inside a RecoveryFrame. A length of -1 means that the text ends at its zero unit.
Own<XmlEntityDecl> Entity(bool parameter, const uni_char* name, const uni_char* text, bool external = false) {
  Own<XmlEntityDecl> decl = MakeOwn<XmlEntityDecl>();
  if (!decl) RaiseNoMemory();
  decl->parameter = parameter;
  decl->kind = XmlEntityDecl::KIND_INTERNAL;
  decl->external = external;
  decl->SetName(name, -1);
  decl->SetReplacementText(text, -1);
  return decl;
}

// A null default_value makes the attribute implied; an empty string is still a default, with an
// empty value.
Own<XmlAttributeDecl> Attribute(const uni_char* element, const uni_char* name, XmlAttributeDecl::Type type,
                                const uni_char* default_value = nullptr) {
  Own<XmlAttributeDecl> decl = MakeOwn<XmlAttributeDecl>();
  if (!decl) RaiseNoMemory();
  decl->SetNames(element, -1, name, -1);
  decl->SetType(type);
  decl->SetDefaultKind(default_value ? XmlAttributeDecl::DEFAULT_VALUE : XmlAttributeDecl::DEFAULT_IMPLIED);
  // Left unset for an implied attribute, so that DefaultValue() stays null and can be told from an
  // empty default.
  if (default_value) decl->SetDefaultValue(default_value, -1);
  return decl;
}

Own<XmlElementDecl> Element(const uni_char* name) {
  Own<XmlElementDecl> decl = MakeOwn<XmlElementDecl>();
  if (!decl) RaiseNoMemory();
  decl->SetName(name, -1);
  return decl;
}

// Each test gets a new DTD. Init() must run before declarations are added; it also enters the five
// predefined entities, so the count of general entities starts at 5.
class XmlDtdTest : public ::testing::Test {
 protected:
  void SetUp() override { dtd_.Init(); }
  XmlDtd dtd_;
};

// The attempts to redeclare must change neither text nor count. The entities are listed in the
// order of this table, and a search by name must give the same object as the index. The texts of
// amp and lt are character references, so that reading the replacement again gives a plain
// character and not the start of markup.
TEST_F(XmlDtdTest, PredefinedEntitiesCannotBeRedeclared) {
  const std::pair<const uni_char*, const uni_char*> predefined[] = {
      {u"amp", u"&#38;"}, {u"lt", u"&#60;"}, {u"gt", u">"}, {u"apos", u"'"}, {u"quot", u"\""}};
  for (const auto& entry : predefined) dtd_.AddEntityDecl(Entity(false, entry.first, u"x"));
  ASSERT_EQ(dtd_.GetEntityCount(false), 5);
  for (int32_t i = 0; i < 5; ++i) {
    const XmlEntityDecl* entity = dtd_.GetEntity(false, i);
    EXPECT_EQ(Text(entity->Name()), Text(predefined[i].first));
    EXPECT_EQ(Text(entity->ReplacementText()), Text(predefined[i].second));
    EXPECT_EQ(entity->kind, XmlEntityDecl::KIND_INTERNAL);
    EXPECT_FALSE(entity->external);
    EXPECT_EQ(dtd_.FindEntityDecl(false, predefined[i].first), entity);
  }
  EXPECT_EQ(dtd_.GetEntityCount(true), 0);
}

// General and parameter entities have separate names, so "e" can exist once in each group. Later
// declarations are dropped without an error, also those made through AddInternalEntity.
TEST_F(XmlDtdTest, FirstEntityOfEachKindWins) {
  // The internal subset is read first, so its declaration is the one kept.
  dtd_.AddEntityDecl(Entity(false, u"e", u"internal"));
  dtd_.AddEntityDecl(Entity(false, u"e", u"external", true));
  dtd_.AddEntityDecl(Entity(true, u"e", u"parameter"));
  dtd_.AddEntityDecl(Entity(true, u"e", u"second parameter"));
  dtd_.AddInternalEntity(u"e", u"added");

  const XmlEntityDecl* general = dtd_.FindEntityDecl(false, u"e");
  const XmlEntityDecl* parameter = dtd_.FindEntityDecl(true, u"e");
  ASSERT_TRUE(general && parameter);
  EXPECT_EQ(Text(general->ReplacementText()), u"internal");
  EXPECT_FALSE(general->external);
  EXPECT_EQ(Text(parameter->ReplacementText()), u"parameter");
  // Five predefined entities and one "e". The new one therefore has index 5, and an index below
  // zero or equal to the count gives null.
  EXPECT_EQ(dtd_.GetEntityCount(false), 6);
  EXPECT_EQ(dtd_.GetEntityCount(true), 1);
  EXPECT_EQ(dtd_.GetEntity(false, 5), general);
  EXPECT_EQ(dtd_.GetEntity(false, 6), nullptr);
  EXPECT_EQ(dtd_.GetEntity(true, -1), nullptr);
}

// With "ab" declared, the buffer "abc" matches at length 2 but not at 3 or 1, so the length counts
// and not a zero at the end. The parser can thus look up a name in place within its text.
TEST_F(XmlDtdTest, CountedNamesAreComparedByLengthAndUnits) {
  dtd_.AddEntityDecl(Entity(false, u"ab", u"two"));
  const uni_char buffer[] = u"abc";
  EXPECT_EQ(dtd_.FindEntityDecl(false, buffer, 3), nullptr);
  ASSERT_NE(dtd_.FindEntityDecl(false, buffer, 2), nullptr);
  EXPECT_EQ(dtd_.FindEntityDecl(false, buffer, 1), nullptr);
  EXPECT_EQ(dtd_.FindEntityDecl(false, u"AB"), nullptr);
  EXPECT_EQ(dtd_.FindEntityDecl(false, u""), nullptr);

  // A name with a zero unit stays distinct from its prefix.
  const uni_char with_zero[] = {u'a', 0, u'b'};
  Own<XmlEntityDecl> decl = Entity(false, u"", u"zero");
  // The name needs an explicit length here, because -1 would stop at the zero and store just "a".
  decl->SetName(with_zero, 3);
  dtd_.AddEntityDecl(std::move(decl));
  EXPECT_EQ(dtd_.FindEntityDecl(false, u"a"), nullptr);
  EXPECT_NE(dtd_.FindEntityDecl(false, with_zero, 3), nullptr);
}

// The late CDATA declaration must replace neither the type nor the missing default. The element's
// own list and the search by two names must lead to the same object, and q/a is found although q
// has no element declaration.
TEST_F(XmlDtdTest, FirstAttributeDeclarationWins) {
  dtd_.AddElementDecl(Element(u"p"));
  dtd_.AddAttributeDecl(Attribute(u"p", u"a", XmlAttributeDecl::TYPE_ID));
  dtd_.AddAttributeDecl(Attribute(u"p", u"a", XmlAttributeDecl::TYPE_CDATA, u"late"));
  dtd_.AddAttributeDecl(Attribute(u"q", u"a", XmlAttributeDecl::TYPE_NMTOKEN, u"other"));

  const XmlAttributeDecl* found = dtd_.FindAttributeDecl(u"p", 1, u"a", 1);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->GetType(), XmlAttributeDecl::TYPE_ID);
  EXPECT_EQ(found->GetDefaultKind(), XmlAttributeDecl::DEFAULT_IMPLIED);
  EXPECT_EQ(found->DefaultValue(), nullptr);
  const XmlElementDecl* p = dtd_.FindElementDecl(u"p");
  ASSERT_EQ(p->AttributeCount(), 1);
  EXPECT_EQ(p->FindAttribute(u"a", -1), found);
  EXPECT_EQ(p->FindAttribute(u"b", -1), nullptr);
  EXPECT_EQ(Text(dtd_.FindAttributeDecl(u"q", 1, u"a", 1)->DefaultValue()), u"other");
  // Element and attribute names swapped are another pair.
  EXPECT_EQ(dtd_.FindAttributeDecl(u"a", 1, u"p", 1), nullptr);
}

// Five attributes wait at first: two for "late", two for "never", one for "other". Declaring
// "late" takes its two and leaves 3, and DeclarePendingElements creates the other two elements and
// empties the list.
TEST_F(XmlDtdTest, AttributesOfLaterAndUndeclaredElements) {
  dtd_.AddAttributeDecl(Attribute(u"late", u"x", XmlAttributeDecl::TYPE_CDATA));
  dtd_.AddAttributeDecl(Attribute(u"never", u"y", XmlAttributeDecl::TYPE_CDATA));
  dtd_.AddAttributeDecl(Attribute(u"late", u"z", XmlAttributeDecl::TYPE_CDATA));
  dtd_.AddAttributeDecl(Attribute(u"other", u"w", XmlAttributeDecl::TYPE_CDATA));
  dtd_.AddAttributeDecl(Attribute(u"never", u"v", XmlAttributeDecl::TYPE_CDATA));
  EXPECT_EQ(dtd_.GetPendingAttributeCount(), 5);
  // Pending declarations are found before their element exists.
  EXPECT_NE(dtd_.FindAttributeDecl(u"never", 5, u"y", 1), nullptr);

  dtd_.AddElementDecl(Element(u"late"));
  const XmlElementDecl* late = dtd_.FindElementDecl(u"late");
  ASSERT_EQ(late->AttributeCount(), 2);
  EXPECT_NE(late->FindAttribute(u"x", 1), nullptr);
  EXPECT_NE(late->FindAttribute(u"z", 1), nullptr);
  EXPECT_EQ(dtd_.GetPendingAttributeCount(), 3);

  // A second declaration of the element changes nothing.
  Own<XmlElementDecl> again = Element(u"late");
  // Marks the second declaration, so that the check below would notice if it took the place of the
  // first or was merged into it.
  again->external = true;
  dtd_.AddElementDecl(std::move(again));
  EXPECT_EQ(dtd_.FindElementDecl(u"late"), late);
  EXPECT_FALSE(late->external);

  // Meant for the point where no more declarations will come, since it declares the elements for
  // which only attributes were seen.
  dtd_.DeclarePendingElements();
  EXPECT_EQ(dtd_.GetPendingAttributeCount(), 0);
  const XmlElementDecl* never = dtd_.FindElementDecl(u"never");
  ASSERT_NE(never, nullptr);
  EXPECT_EQ(never->AttributeCount(), 2);
  EXPECT_NE(never->FindAttribute(u"y", 1), nullptr);
  EXPECT_NE(never->FindAttribute(u"v", 1), nullptr);
  ASSERT_NE(dtd_.FindElementDecl(u"other"), nullptr);
  EXPECT_EQ(dtd_.FindElementDecl(u"other")->AttributeCount(), 1);
}

// The names of an element's attributes and of its defaults, in order.
std::u16string AttributeOrder(const XmlElementDecl* element) {
  // The two lists are joined with "/" between them. For attributes x, y and z that all have
  // defaults the result is "xyz/xyz", so one comparison covers both orders.
  std::u16string names;
  for (int32_t i = 0; i < element->AttributeCount(); ++i) names += element->Attribute(i)->Name();
  names += u"/";
  for (int32_t i = 0; i < element->DefaultCount(); ++i) names += element->Default(i).name.local;
  return names;
}

// Both ways out of the pending list must keep the order of declaration: AddElementDecl picks x, y,
// z for "a" from among those of "b", and DeclarePendingElements then hands p, q, r, s to "b".
TEST_F(XmlDtdTest, AttributesDeclaredBeforeTheirElementKeepTheirOrder) {
  // Interleaved lists for an element declared later and one never declared.
  const std::pair<const uni_char*, const uni_char*> declared[] = {
      {u"a", u"x"}, {u"b", u"p"}, {u"a", u"y"}, {u"b", u"q"},
      {u"a", u"z"}, {u"b", u"r"}, {u"b", u"s"}};
  for (const auto& [element, name] : declared) {
    dtd_.AddAttributeDecl(Attribute(element, name, XmlAttributeDecl::TYPE_CDATA, u"v"));
  }
  dtd_.AddElementDecl(Element(u"a"));
  EXPECT_EQ(AttributeOrder(dtd_.FindElementDecl(u"a")), u"xyz/xyz");
  dtd_.DeclarePendingElements();
  ASSERT_NE(dtd_.FindElementDecl(u"b"), nullptr);
  EXPECT_EQ(AttributeOrder(dtd_.FindElementDecl(u"b")), u"pqrs/pqrs");
  EXPECT_EQ(dtd_.GetPendingAttributeCount(), 0);
}

TEST_F(XmlDtdTest, AttributeTypesOfShortAndLongNamesAndLongLists) {
  // Nine attributes: the ninth is past the keyed ones; two long names
  // share their first seven units.
  const std::pair<const uni_char*, XmlAttributeDecl::Type> declared[] = {
      {u"id", XmlAttributeDecl::TYPE_ID},           {u"kind", XmlAttributeDecl::TYPE_ENUMERATION},
      {u"title", XmlAttributeDecl::TYPE_CDATA},     {u"longnameX", XmlAttributeDecl::TYPE_NMTOKEN},
      {u"longnameY", XmlAttributeDecl::TYPE_IDREF}, {u"a", XmlAttributeDecl::TYPE_CDATA},
      {u"b", XmlAttributeDecl::TYPE_CDATA},         {u"c", XmlAttributeDecl::TYPE_CDATA},
      {u"ref", XmlAttributeDecl::TYPE_IDREFS}};
  dtd_.AddElementDecl(Element(u"e"));
  dtd_.AddElementDecl(Element(u"short"));
  for (const auto& [name, type] : declared) dtd_.AddAttributeDecl(Attribute(u"e", name, type));
  dtd_.AddAttributeDecl(Attribute(u"short", u"id", XmlAttributeDecl::TYPE_ID));
  dtd_.AddAttributeDecl(Attribute(u"later", u"kind", XmlAttributeDecl::TYPE_NMTOKENS));
  // TYPE_NOT_SET is the answer for an attribute that is not declared. "re" must not match its
  // longer neighbour "ref", nor "longnameZ" the two names that differ from it in the last unit.
  // "id" and "kind" are asked of several elements, so a hit must belong to the right one.
  const struct {
    const uni_char* element;
    const uni_char* name;
    XmlAttributeDecl::Type type;
  } cases[] = {
      {u"e", u"id", XmlAttributeDecl::TYPE_ID},
      {u"e", u"kind", XmlAttributeDecl::TYPE_ENUMERATION},
      {u"e", u"longnameX", XmlAttributeDecl::TYPE_NMTOKEN},
      {u"e", u"longnameY", XmlAttributeDecl::TYPE_IDREF},
      {u"e", u"longnameZ", XmlAttributeDecl::TYPE_NOT_SET},
      {u"e", u"ref", XmlAttributeDecl::TYPE_IDREFS},
      {u"e", u"re", XmlAttributeDecl::TYPE_NOT_SET},
      {u"e", u"other", XmlAttributeDecl::TYPE_NOT_SET},
      {u"short", u"id", XmlAttributeDecl::TYPE_ID},
      {u"short", u"kind", XmlAttributeDecl::TYPE_NOT_SET},
      // Declared for an element that has no declaration yet.
      {u"later", u"kind", XmlAttributeDecl::TYPE_NMTOKENS},
      {u"later", u"id", XmlAttributeDecl::TYPE_NOT_SET},
      {u"none", u"id", XmlAttributeDecl::TYPE_NOT_SET},
  };
  for (const auto& c : cases) {
    const std::u16string element(c.element);
    const std::u16string name(c.name);
    // The element name is passed besides the declaration, because "later" has no declaration to
    // pass and its attribute can be found just by the names.
    EXPECT_EQ(dtd_.FindAttributeType(dtd_.FindElementDecl(c.element), element.data(),
                                     static_cast<int32_t>(element.size()), name.data(),
                                     static_cast<int32_t>(name.size())),
              c.type)
        << &c - cases;
  }
}

// The names differ because i % 26 picks the letter and i / 26 the number of x units: 0 gives "nA",
// 26 gives "nAx" and 299 gives "nN" with eleven x. The 300 attributes wait together until the
// element is added, so the pending list and the element's list both have to grow.
TEST_F(XmlDtdTest, ManyDeclarationsGrowTheirLists) {
  std::vector<std::u16string> names;
  for (int i = 0; i < 300; ++i) names.push_back(u"n" + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) +
                                                std::u16string(static_cast<size_t>(i / 26), u'x'));
  for (const std::u16string& name : names) {
    dtd_.AddAttributeDecl(Attribute(u"e", name.c_str(), XmlAttributeDecl::TYPE_CDATA));
    Own<XmlNotationDecl> notation = MakeOwn<XmlNotationDecl>();
    notation->SetName(name.c_str(), -1);
    notation->SetSystemId(u"s");
    dtd_.AddNotationDecl(std::move(notation));
  }
  dtd_.AddElementDecl(Element(u"e"));
  EXPECT_EQ(dtd_.FindElementDecl(u"e")->AttributeCount(), 300);
  ASSERT_EQ(dtd_.GetNotationCount(), 300);
  for (int i = 0; i < 300; ++i) {
    // Growth must keep the order, and the search by name must still lead to the object at that
    // index.
    EXPECT_EQ(Text(dtd_.GetNotation(i)->Name()), names[static_cast<size_t>(i)]);
    EXPECT_EQ(dtd_.FindNotationDecl(names[static_cast<size_t>(i)].c_str()), dtd_.GetNotation(i));
  }
}

// An element's search and defaults, past the first attributes and with
// names that share their length and first units; half of the lists wait
// for the element.
TEST_F(XmlDtdTest, AnElementFindsEachAttributeAndListsItsDefaultsInOrder) {
  const struct {
    const uni_char* name;
    const uni_char* default_value;  // null: implied
    bool fixed;
  } declared[] = {
      {u"attr01", u"v1", false}, {u"attr02", nullptr, false}, {u"attr03", u"", true}, {u"a", u"short", false},
      {u"ab", nullptr, false},   {u"x:y", u"split", false},   {u"attr07", nullptr, false},
      {u"attr08", u"v8", false}, {u"attr09", u"v9", true},    {u"attr10", nullptr, false},
      {u"attr11", u"v11", false},
  };
  // The element is added after the fifth attribute, so five come to it from the pending list and
  // six directly.
  int number = 0;
  for (const auto& d : declared) {
    Own<XmlAttributeDecl> decl = Attribute(u"e", d.name, XmlAttributeDecl::TYPE_CDATA, d.default_value);
    // Changes the kind alone; the value set by Attribute() stays.
    if (d.fixed) decl->SetDefaultKind(XmlAttributeDecl::DEFAULT_FIXED);
    dtd_.AddAttributeDecl(std::move(decl));
    if (++number == 5) dtd_.AddElementDecl(Element(u"e"));
  }
  const XmlElementDecl* e = dtd_.FindElementDecl(u"e");
  ASSERT_NE(e, nullptr);
  ASSERT_EQ(e->AttributeCount(), 11);
  for (const auto& d : declared) {
    const XmlAttributeDecl* found = e->FindAttribute(d.name, -1);
    ASSERT_NE(found, nullptr) << (&d - declared);
    EXPECT_EQ(Text(found->Name()), Text(d.name));
  }
  // Near misses: "attr12" has the length of real names, "attr0" is a prefix and "attr011" an
  // extension of one, and "x" and "y" are the halves of "x:y". The loop takes references so that
  // the index can be worked out from the address.
  const uni_char* absent[] = {u"attr12", u"attr0", u"attr011", u"b", u"x", u"y", u"ac", u""};
  for (const uni_char* const& name : absent) EXPECT_EQ(e->FindAttribute(name, -1), nullptr) << (&name - absent);

  // The defaults come in the order of the element's list, whichever way
  // each declaration reached it.
  std::vector<std::u16string> expected;
  // The expected list is built from the element's own attributes, so the test asks that both lists
  // agree and not that they follow the order of declaration.
  for (int32_t i = 0; i < e->AttributeCount(); ++i) {
    const XmlAttributeDecl* decl = e->Attribute(i);
    if (decl->GetDefaultKind() == XmlAttributeDecl::DEFAULT_IMPLIED) continue;
    expected.push_back(Text(decl->Name()) + u"=" + Text(decl->DefaultValue()));
  }
  std::vector<std::u16string> defaults;
  for (int32_t i = 0; i < e->DefaultCount(); ++i) {
    const XmlAttributeDefault& d = e->Default(i);
    std::u16string name(d.name.local, static_cast<size_t>(d.name.local_length));
    // A default has its name already divided at the colon, with a null prefix if there is none. It
    // is put together again to compare with the declared name.
    if (d.name.prefix) name = std::u16string(d.name.prefix, static_cast<size_t>(d.name.prefix_length)) + u":" + name;
    defaults.push_back(name + u"=" + std::u16string(d.value, static_cast<size_t>(d.value_length)));
  }
  // Seven of the eleven have a default; attr03 counts although its value is empty.
  EXPECT_EQ(defaults.size(), 7u);
  EXPECT_EQ(defaults, expected);
  const XmlAttributeDefault* split = nullptr;
  for (int32_t i = 0; i < e->DefaultCount(); ++i) {
    if (e->Default(i).name.prefix) split = &e->Default(i);
  }
  ASSERT_NE(split, nullptr);
  EXPECT_EQ(std::u16string(split->name.prefix, static_cast<size_t>(split->name.prefix_length)), u"x");
  EXPECT_EQ(std::u16string(split->name.local, static_cast<size_t>(split->name.local_length)), u"y");
}

// Retain and Release accept null. The new object already has one reference, which passes to first,
// so second makes it 2. Setting the same object again must not count it twice, and the end of the
// inner block gives the reference back.
TEST(XmlDtdReferenceTest, CountedReferences) {
  XmlDtd::Release(nullptr);
  EXPECT_EQ(XmlDtd::Retain(nullptr), nullptr);
  XmlDtdReference first(MakeOwn<XmlDtd>().release());
  first->Init();
  {
    XmlDtdReference second;
    second.Set(first.Get());
    EXPECT_EQ(first->ReferenceCount(), 2);
    second.Set(first.Get());
    EXPECT_EQ(first->ReferenceCount(), 2);
  }
  EXPECT_EQ(first->ReferenceCount(), 1);
}

TEST(XmlDtdAllocationTest, FailuresRaiseAndLeakNothing) {
  uint64_t runs = SweepAllocationFailures([] {
    XmlDtdReference dtd(MakeOwn<XmlDtd>().release());
    // The DTD is made outside the frame, and a failure there is seen as null and not as a raise.
    if (!dtd.Get()) return;
    // The calls take the different ways to store an attribute: "a" waits and is claimed by
    // AddElementDecl, "c" goes straight to the element, and "b" gets its element from
    // DeclarePendingElements.
    Status status = RecoveryFrame::Run([&] {
      dtd->Init();
      dtd->SetName(u"doc");
      dtd->AddAttributeDecl(Attribute(u"e", u"a", XmlAttributeDecl::TYPE_ENUMERATION, u"one"));
      dtd->AddElementDecl(Element(u"e"));
      dtd->AddAttributeDecl(Attribute(u"e", u"c", XmlAttributeDecl::TYPE_CDATA, u"two"));
      dtd->AddAttributeDecl(Attribute(u"f", u"b", XmlAttributeDecl::TYPE_CDATA));
      // The entity is held by the DTD while it is being filled in, so if SetSystemId raises, it
      // still has an owner and goes away with the DTD.
      dtd->building_entity = Entity(true, u"p", u"%q;");
      dtd->building_entity->SetSystemId(u"p.ent");
      dtd->AddEntityDecl(std::move(dtd->building_entity));
      dtd->DeclarePendingElements();
    });
    if (status.IsOk()) {
      EXPECT_NE(dtd->FindElementDecl(u"f"), nullptr);
      // Both attributes of "e" have a default, one that had to wait and one added directly.
      EXPECT_EQ(dtd->FindElementDecl(u"e")->DefaultCount(), 2);
      EXPECT_NE(dtd->FindEntityDecl(true, u"p"), nullptr);
    } else {
      EXPECT_EQ(status, STATUS_NO_MEMORY);
    }
  });
  // Guards against a sweep that made hardly any allocation fail and so tested nothing.
  EXPECT_GT(runs, 10u);
}

}  // namespace
