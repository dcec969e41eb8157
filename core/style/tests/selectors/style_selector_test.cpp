/*
 * Builds selectors by hand from compounds and conditions and checks their specificity, flags,
 * sibling depth, serialized text and namespace references. A selector holds compounds, added from
 * the subject leftwards, and a compound holds conditions; each is made with new and handed to its
 * parent, which frees it. Specificity and the subject flags are read after ComputeSpecificity, the
 * pseudo-element flags after NotePseudoElements. One test starts instead from the specs the parser
 * hands over and checks the conditions made from them.
 */
#include <gtest/gtest.h>

#include <climits>

#include "core/doctree/names/markup_codes.h"
#include "core/style/parser/style_parse_target.h"
#include "core/style/tests/selectors/selector_fixture.h"

namespace {

using selector_test::Dup;
using selector_test::SelectorFixture;
using selector_test::SerializeText;
using Condition = StyleSelectorCondition;
using Compound = StyleCompoundSelector;

// The caller has to pass the result to AddCompound, since nothing here frees it. The conditions go
// over to the compound, so none may be put into two of them.
Compound* MakeCompound(int32_t type, std::initializer_list<Condition*> conditions) {
  auto* compound = new Compound(type);
  for (Condition* c : conditions) compound->AddCondition(c);
  return compound;
}

// Changes the condition in place and returns the same pointer, so that it fits into a braced list.
Condition* Negated(Condition* c) {
  c->Negate();
  return c;
}

class StyleSelectorTest : public SelectorFixture {};

TEST_F(StyleSelectorTest, SpecificityCountsAndCaps) {
  // #a .b div: one id, one class and one type in three compounds.
  StyleSelector three;
  // The subject goes in first, so the calls run against the order of the text: div, then .b, then
  // #a.
  three.AddCompound(MakeCompound(HTML_ELEMENT_DIV, {}), 0);
  three.AddCompound(
      MakeCompound(Compound::ANY_ELEMENT, {new Condition(Condition::CLASS, 0, Dup(u"b"), -2)}), 0);
  three.AddCompound(
      MakeCompound(Compound::ANY_ELEMENT, {new Condition(Condition::ID, 0, Dup(u"a"), -2)}), 0);
  three.ComputeSpecificity();
  // 625 for the id, 25 for the class and 1 for the type.
  EXPECT_EQ(three.Specificity(), 651);
  // The class and the id stand in ancestor compounds, and the flags tell of the subject alone.
  EXPECT_EQ(three.Flags() & (StyleSelector::FLAG_SUBJECT_CLASS | StyleSelector::FLAG_SUBJECT_ID),
            0u);

  StyleSelector classes;
  Compound* subject = MakeCompound(Compound::ANY_ELEMENT, {});
  for (int i = 0; i < 30; ++i)
    subject->AddCondition(new Condition(Condition::CLASS, 0, Dup(u"c"), -2));
  classes.AddCompound(subject, 0);
  classes.ComputeSpecificity();
  // Thirty classes would give 750 and beat an id at 625. The count stops at 24, which gives 600
  // and stays below one id.
  EXPECT_EQ(classes.Specificity(), 24 * 25);
  EXPECT_NE(classes.Flags() & StyleSelector::FLAG_SUBJECT_CLASS, 0u);

  // 200 ids neither wrap nor fall below 104 ids.
  StyleSelector ids;
  Compound* many = MakeCompound(HTML_ELEMENT_P, {});
  for (int i = 0; i < 200; ++i) many->AddCondition(new Condition(Condition::ID, 0, Dup(u"i"), -2));
  ids.AddCompound(many, 0);
  ids.ComputeSpecificity();
  // 104 * 625 is 65000, the last multiple of 625 that fits in 16 bits. Unlimited, 200 ids would
  // make 125000 and wrap to 59464, below what 104 ids give.
  EXPECT_GE(ids.Specificity(), 104 * 625);
  EXPECT_NE(ids.Flags() & StyleSelector::FLAG_SUBJECT_ID, 0u);
}

TEST_F(StyleSelectorTest, SpecificityOfNegationsAndTypesInsideNot) {
  struct Row {
    const char* what;
    // The list's backing array lives as long as rows, because rows is aggregate-initialized in
    // place. A Row copied out of this scope would point at a dead array.
    std::initializer_list<Condition*> conditions;
    uint16_t expected;
    uint32_t flags;
  };
  const uint32_t kClass = StyleSelector::FLAG_SUBJECT_CLASS;
  const uint32_t kId = StyleSelector::FLAG_SUBJECT_ID;
  // A negation weighs what its argument weighs and adds nothing itself: 25, 625, 1 and 0 in the
  // first four rows. It sets no subject flag, as the subject lacks that class or id.
  // Pseudo-classes and attribute tests weigh 25 like a class, but set no class flag.
  const Row rows[] = {
      {":not(.a)", {Negated(new Condition(Condition::CLASS, 0, Dup(u"a"), -2))}, 25, 0},
      {":not(#a)", {Negated(new Condition(Condition::ID, 0, Dup(u"a"), -2))}, 625, 0},
      {":not(p)",
       {Negated(new Condition(Condition::ELEMENT_TYPE, HTML_ELEMENT_P, nullptr, -2))},
       1,
       0},
      {":not(*)",
       {Negated(new Condition(Condition::ELEMENT_TYPE, Compound::ANY_ELEMENT, nullptr, -2))},
       0,
       0},
      {".a#b:hover",
       {new Condition(Condition::CLASS, 0, Dup(u"a"), -2),
        new Condition(Condition::ID, 0, Dup(u"b"), -2), new Condition(Condition::PSEUDO_CLASS, 7)},
       625 + 50,
       kClass | kId},
      {"[x]:nth-child(2n)",
       {new Condition(Condition::ATTRIBUTE_PRESENT, Dup(u"x"), 0),
        new Condition(Condition::NTH_CHILD, static_cast<int32_t>(Condition::PackNth(2, 0)))},
       50,
       0},
  };
  // The conditions pass to the selector and die with it at the end of the turn, so a row can be
  // used just once.
  for (const Row& row : rows) {
    StyleSelector selector;
    selector.AddCompound(MakeCompound(Compound::ANY_ELEMENT, row.conditions), 0);
    selector.ComputeSpecificity();
    EXPECT_EQ(selector.Specificity(), row.expected) << row.what;
    EXPECT_EQ(selector.Flags() & (kClass | kId), row.flags) << row.what;
  }
}

TEST_F(StyleSelectorTest, PseudoElementFlagsAndContent) {
  StyleSelector before;
  before.AddCompound(MakeCompound(HTML_ELEMENT_P, {new Condition(Condition::PSEUDO_CLASS, 10)}), 0);
  before.NotePseudoElements(false);
  EXPECT_EQ(before.Flags(), StyleSelector::FLAG_BEFORE);
  // The second call keeps FLAG_BEFORE and adds the content flag to it.
  before.NotePseudoElements(true);
  EXPECT_EQ(before.Flags(), StyleSelector::FLAG_BEFORE | StyleSelector::FLAG_BEFORE_AFTER_CONTENT);

  StyleSelector first_line;
  first_line.AddCompound(MakeCompound(HTML_ELEMENT_P, {new Condition(Condition::PSEUDO_CLASS, 23)}),
                         0);
  first_line.NotePseudoElements(true);
  // The same argument adds no content flag here: that flag goes with ::before, not with the first
  // line.
  EXPECT_EQ(first_line.Flags(), StyleSelector::FLAG_FIRST_LINE);
}

TEST_F(StyleSelectorTest, SiblingDepth) {
  StyleSelector plus;  // a + b + c > d
  plus.AddCompound(MakeCompound(HTML_ELEMENT_P, {}), 0);
  // The combinator joins this compound to the one added before it, which stands to its right in
  // the text. So ">" lies between c and d.
  plus.AddCompound(MakeCompound(HTML_ELEMENT_P, {}), '>');
  plus.AddCompound(MakeCompound(HTML_ELEMENT_P, {}), '+');
  plus.AddCompound(MakeCompound(HTML_ELEMENT_P, {}), '+');
  // The two "+" steps count one each and the ">" adds nothing.
  EXPECT_EQ(plus.SiblingDepth(), 2);
  plus.AddCompound(MakeCompound(HTML_ELEMENT_P, {}), '~');
  // "~" reaches any earlier sibling, so no finite depth would cover it.
  EXPECT_EQ(plus.SiblingDepth(), INT32_MAX);
}

TEST_F(StyleSelectorTest, SerializesInTextOrder) {
  // Added subject first, as the parser builds "div > .x + *#y p".
  StyleSelector selector;
  // Combinator 0 marks the subject here, and on a later compound it is the descendant step,
  // written as a space.
  selector.AddCompound(MakeCompound(HTML_ELEMENT_P, {}), 0);
  selector.AddCompound(
      MakeCompound(Compound::ANY_ELEMENT, {new Condition(Condition::ID, 0, Dup(u"y"), -2)}), 0);
  selector.AddCompound(
      MakeCompound(Compound::ANY_ELEMENT, {new Condition(Condition::CLASS, 0, Dup(u"x"), -2)}),
      '+');
  selector.AddCompound(MakeCompound(HTML_ELEMENT_DIV, {}), '>');
  // The star in front of #y is dropped because a condition follows it; a star that stands alone,
  // as below, is kept.
  EXPECT_EQ(SerializeText(selector), "div > .x + #y p");

  StyleSelector star;
  star.AddCompound(MakeCompound(Compound::ANY_ELEMENT, {}), 0);
  star.AddCompound(MakeCompound(Compound::ANY_ELEMENT, {}), '~');
  EXPECT_EQ(SerializeText(star), "* ~ *");
  // With the second argument true, the star's namespace is written out as well.
  EXPECT_EQ(SerializeText(star, true), "*|* ~ *|*");
}

TEST_F(StyleSelectorTest, SerializesConditions) {
  struct Row {
    Condition* condition;
    const char* expected;
  };
  // PackNth puts both numbers into the one integer a condition takes. In the rows a step of 1 or
  // -1 is written "n" or "-n", a zero offset is left out, and a zero step leaves the offset alone.
  auto nth = [](int32_t kind, int32_t a, int32_t b) {
    return new Condition(kind, static_cast<int32_t>(Condition::PackNth(a, b)));
  };
  // Lays out name, zero, value, zero in one block: "data-x" and "en" take 6 + 1 + 2 + 1 = 10
  // units. memcpy goes by length, since a copy that stops at a zero would lose the value.
  auto pair = [](const char16_t* name, const char16_t* value) {
    std::u16string text = std::u16string(name) + u'\0' + value;
    auto* block = static_cast<uni_char*>(CoreAlloc((text.size() + 1) * sizeof(uni_char)));
    memcpy(block, text.data(), text.size() * sizeof(uni_char));
    block[text.size()] = 0;
    return block;
  };
  // Identifiers write a space, a quote or a leading digit as a hex escape closed by a space. In
  // ".a\20 b1" that space is needed, as "b1" would otherwise be read as more hex digits. Quoted
  // values put a backslash before quotes and backslashes and use the hex form for the newline.
  // Attribute names with namespace index -2 get the prefix "*|", those with 0 get none.
  const Row rows[] = {
      {nth(Condition::NTH_CHILD, -1, 3), ":nth-child(-n+3)"},
      {nth(Condition::NTH_CHILD, 2, 0), ":nth-child(2n)"},
      {nth(Condition::NTH_LAST_CHILD, 0, 5), ":nth-last-child(5)"},
      {nth(Condition::NTH_OF_TYPE, 1, -2), ":nth-of-type(n-2)"},
      {nth(Condition::NTH_LAST_OF_TYPE, -3, 200), ":nth-last-of-type(-3n+200)"},
      {nth(Condition::NTH_CHILD, 0, -1), ":nth-child(-1)"},
      {Negated(new Condition(Condition::CLASS, 0, Dup(u"a"), -2)), ":not(.a)"},
      {new Condition(Condition::CLASS, 0, Dup(u"a b1"), -2), ".a\\20 b1"},
      {new Condition(Condition::CLASS, 0, Dup(u"1x"), -2), ".\\31 x"},
      {new Condition(Condition::ID, 0, Dup(u"-2"), -2), "#-\\32 "},
      {new Condition(Condition::ID, 0, Dup(u"a\"b\\c\u00e9"), -2), "#a\\22 b\\5c c<00e9>"},
      {new Condition(Condition::ATTRIBUTE_EQUALS, HTML_ATTRIBUTE_TITLE, Dup(u"x\"y\\z\n"), 0),
       "[title=\"x\\\"y\\\\z\\0a \"]"},
      {new Condition(Condition::ATTRIBUTE_DASH_MATCH, pair(u"data-x", u"en"), 0),
       "[data-x|=\"en\"]"},
      {new Condition(Condition::ATTRIBUTE_PRESENT, Dup(u"my attr"), -2), "[*|my\\20 attr]"},
      {new Condition(Condition::ATTRIBUTE_SUBSTRING, HTML_ATTRIBUTE_CLASS, Dup(u""), 0),
       "[class*=\"\"]"},
      {new Condition(Condition::PSEUDO_CLASS, 7), ":hover"},
      {new Condition(Condition::PSEUDO_CLASS, 10), "::before"},
      {new Condition(Condition::PSEUDO_CLASS, Condition::PSEUDO_LANG, Dup(u"en-GB"), -2),
       ":lang(en-GB)"},
      {new Condition(Condition::PAGE_PSEUDO_CLASS, 1), ":first"},
      {Negated(new Condition(Condition::ELEMENT_TYPE, HTML_ELEMENT_DIV, nullptr, -2)), ":not(div)"},
      {Negated(new Condition(Condition::ELEMENT_TYPE, Compound::UNKNOWN_ELEMENT, Dup(u"Foo"), -2)),
       ":not(Foo)"},
  };
  for (const Row& row : rows) {
    StyleSelector selector;
    // The compound's own star is not written beside a condition, so the expected text is the
    // condition alone.
    selector.AddCompound(MakeCompound(Compound::ANY_ELEMENT, {row.condition}), 0);
    EXPECT_EQ(SerializeText(selector), row.expected);
  }
}

TEST_F(StyleSelectorTest, ConditionsFromTheParsersSpec) {
  // The zero stands at index 6, so the value begins at 7, the offset used in the row below. The
  // specs point into this string, so it has to outlive them.
  std::u16string pair = std::u16string(u"data-k") + u'\0' + u"v";
  struct Row {
    StyleConditionSpec spec;
    int32_t kind;
    int32_t value;
    const char* name;
    const char* attribute_value;
  };
  // An attribute known by code keeps the code as its value and has no name. One given by text gets
  // 1 as its value and keeps its name.
  const Row rows[] = {
      {{0, HTML_ATTRIBUTE_TITLE, 0, nullptr, u"t"}, 0, HTML_ATTRIBUTE_TITLE, nullptr, "t"},
      {{5, 0, 0, pair.c_str(), pair.c_str() + 7}, 5, 1, "data-k", "v"},
      {{2, 0, 0, u"data-k", nullptr}, 2, 1, "data-k", nullptr},
      {{2, HTML_ATTRIBUTE_TITLE, 0, nullptr, nullptr}, 2, HTML_ATTRIBUTE_TITLE, nullptr, nullptr},
      {{CSS_CONDITION_PAGE, 4, -2, nullptr, nullptr},
       Condition::PAGE_PSEUDO_CLASS,
       4,
       nullptr,
       nullptr},
  };
  for (const Row& row : rows) {
    Own<Condition> condition;
    ASSERT_EQ(Condition::FromSpec(row.spec, &condition), STATUS_OK);
    EXPECT_EQ(condition->Kind(), row.kind);
    EXPECT_EQ(condition->Value(), row.value);
    EXPECT_EQ(selector_test::Narrow(condition->AttributeName()), row.name ? row.name : "");
    // Null and empty are different answers here, a test without a value against a test with an
    // empty one, so null is checked before the text is read.
    EXPECT_EQ(condition->AttributeValue() == nullptr, row.attribute_value == nullptr);
    if (row.attribute_value) {
      EXPECT_EQ(selector_test::Narrow(condition->AttributeValue()), row.attribute_value);
    }
  }
  Own<Condition> nth;
  // Both numbers lie outside a signed byte and one is negative, so a narrow field or a lost sign
  // in the packing would show.
  const StyleConditionSpec spec{Condition::NTH_CHILD,
                                static_cast<int32_t>(Condition::PackNth(-300, 200)), -2, nullptr,
                                nullptr};
  ASSERT_EQ(Condition::FromSpec(spec, &nth), STATUS_OK);
  EXPECT_EQ(nth->NthA(), -300);
  EXPECT_EQ(nth->NthB(), 200);
}

TEST_F(StyleSelectorTest, NamespacesHoldReferencesAndWritePrefixes) {
  const int32_t index = registry_->Add(0, u"urn:x", 5, u"x", 1);
  ASSERT_GE(index, 0);
  // Taken after Add, so a reference held by the registration itself is already counted in the
  // base.
  const int32_t before = registry_->GetEntry(index)->reference_count;
  {
    StyleSelector selector;
    Compound* compound = MakeCompound(
        Compound::UNKNOWN_ELEMENT, {new Condition(Condition::ATTRIBUTE_PRESENT, Dup(u"k"), index)});
    compound->SetName(Dup(u"item"));
    compound->SetNamespace(index);
    selector.AddCompound(compound, 0);
    // One reference is held by the compound's namespace and one by the attribute condition.
    EXPECT_EQ(registry_->GetEntry(index)->reference_count, before + 2);
    EXPECT_EQ(SerializeText(selector), "x|item[x|k]");
    // Giving up the namespace releases its reference at once. The prefix becomes a bare "|", which
    // means no namespace, while the attribute keeps its own.
    compound->SetNamespace(XML_NS_INDEX_NONE);
    EXPECT_EQ(registry_->GetEntry(index)->reference_count, before + 1);
    EXPECT_EQ(SerializeText(selector), "|item[x|k]");
  }
  // The inner block has ended, so the selector's destruction must have released the condition's
  // reference too.
  EXPECT_EQ(registry_->GetEntry(index)->reference_count, before);
}

}  // namespace
