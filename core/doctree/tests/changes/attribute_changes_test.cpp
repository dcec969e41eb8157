// Attribute changes from scripts: the script side's leave, values read as
// parsed ones, equal values left alone, the reactions and the notice, the
// boolean form, removal with the DTD's default, and memory failures that
// leave the element whole.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/doctree/attributes/attr_values.h"
#include "core/doctree/names/markup_names.h"
#include "core/doctree/parse/builder/page_document_view.h"
#include "core/doctree/tests/doctree_fixture.h"
#include "core/doctree/tests/script_attr_double.h"
#include "core/doctree/tests/tree_builder_feeder.h"

namespace {

using doctree_test::ScriptEnvironmentDouble;
using tree_builder_test::Narrow;
using tree_builder_test::TreeFeeder;
using tree_builder_test::Wide;

// A missing value reads as "(null)" and an empty one as "", so the expectations below can tell the
// two apart.
std::string Text(const uni_char* text) {
  if (!text) return "(null)";
  return Narrow(text, static_cast<int32_t>(UniStrLen(text)));
}

// An XML document whose DTD gives "align" the default "left" on every
// element.
class DtdOwner : public MarkupDocStateOwner {
 public:
  const UrlHandle& GetUrl() const override { return url_; }
  bool IsXmlDocument() const override { return xml; }
  bool IsWmlDocument() const override { return false; }
  // The element name is ignored and the attribute name matched without case. The default is
  // offered whatever the xml flag says, so the flag alone makes the difference in the removal
  // test.
  const uni_char* GetDtdAttributeDefault(const uni_char*, const uni_char* attribute) const override {
    return attribute && UniStrCompareNoCase8(attribute, "align") == 0 ? u"left" : nullptr;
  }
  bool xml = true;

 private:
  UrlHandle url_;
};

class AttributeChangesTest : public doctree_test::DoctreeFixture {
 protected:
  void TearDown() override {
    // Runs after the test body, when its feeders and their trees are already gone, so whatever is
    // still held counts as a leak.
    ExpectAllReturned();
    DoctreeFixture::TearDown();
  }
  std::string Value(const MarkupNode* element, const char* name) {
    TextBuffer buffer;
    // The returned text may lie in the buffer, so it is copied into a string before the buffer
    // goes out of scope.
    return Text(element->GetAttributeByName(Wide(name).c_str(), 0, true, &buffer));
  }
};

TEST_F(AttributeChangesTest, ScriptsSetAttributesAsParsedValuesAndEqualValuesChangeNothing) {
  TreeFeeder feeder;
  feeder.Feed(u"<div id=d title=old width=50></div>", false);
  MarkupNode* div = feeder.Root()->FindById(u"d");
  ASSERT_NE(div, nullptr);
  // The double stands in for the script side: it records each notice in changed, turns down
  // changes to refused_code and fails the notice for failing_code.
  ScriptEnvironmentDouble script(&feeder.State());
  DocumentContext context;
  context.state = &feeder.State();
  context.script = &script;

  ASSERT_EQ(div->SetAttributeTextFromScript(context, HTML_ATTRIBUTE_TITLE, nullptr, 0, u"new"), STATUS_OK);
  EXPECT_EQ(Value(div, "title"), "new");
  ASSERT_EQ(script.changed.size(), 1u);
  // Each record pairs something with the attribute code, which is its second part.
  EXPECT_EQ(script.changed[0].second, HTML_ATTRIBUTE_TITLE);

  // The same value again: no reaction, no notice.
  ASSERT_EQ(div->SetAttributeTextFromScript(context, HTML_ATTRIBUTE_TITLE, nullptr, 0, u"new"), STATUS_OK);
  // The number 50 equals the parsed text "50", so a number is also compared with what is stored
  // before anything is told.
  ASSERT_EQ(div->SetAttributeNumberFromScript(context, HTML_ATTRIBUTE_WIDTH, nullptr, 0, 50), STATUS_OK);
  EXPECT_EQ(script.changed.size(), 1u);
  ASSERT_EQ(div->SetAttributeNumberFromScript(context, HTML_ATTRIBUTE_WIDTH, nullptr, 0, -7), STATUS_OK);
  EXPECT_EQ(Value(div, "width"), "-7");
  EXPECT_EQ(script.changed.size(), 2u);

  // By name, without case on HTML: a table name becomes its code, another
  // is kept by name.
  ASSERT_EQ(div->SetAttributeByNameFromScript(context, u"LANG", 0, u"fr"), STATUS_OK);
  EXPECT_TRUE(div->HasAttribute(HTML_ATTRIBUTE_LANG, XML_NS_INDEX_HTML, false));
  ASSERT_EQ(div->SetAttributeByNameFromScript(context, u"data-x", 0, u"1"), STATUS_OK);
  ASSERT_EQ(div->SetAttributeByNameFromScript(context, u"DATA-X", 0, u"2"), STATUS_OK);
  EXPECT_EQ(Value(div, "data-x"), "2");
  // The five are id, title, width, lang and data-x. Setting DATA-X replaced the value of data-x
  // and added no second attribute.
  EXPECT_EQ(div->CountAttributes(), 5);

  // A refusal keeps the value and answers OK.
  script.refused_code = HTML_ATTRIBUTE_TITLE;
  ASSERT_EQ(div->SetAttributeByCodeFromScript(context, HTML_ATTRIBUTE_TITLE, u"refused"), STATUS_OK);
  EXPECT_EQ(Value(div, "title"), "new");
  // A failing notice is the answer.
  script.failing_code = HTML_ATTRIBUTE_LANG;
  // The value has to differ from the stored "fr": an equal one would send no notice, and there
  // would be no failure to pass on.
  EXPECT_EQ(div->SetAttributeByCodeFromScript(context, HTML_ATTRIBUTE_LANG, u"de"), STATUS_ERROR);
}

// The text form reads only the length it is given (a negative one: up to
// the terminator); numbers are written as plain decimals, the extremes too.
TEST_F(AttributeChangesTest, TextsAreTakenToTheirLengthAndNumbersAsDecimals) {
  struct Row {
    const char* what;
    int32_t code;
    const char16_t* text;  // null: the number below
    int32_t length;
    int32_t number;
    const char* name;
    const char* stored;
  };
  const Row rows[] = {
      {"a length cuts the text", HTML_ATTRIBUTE_TITLE, u"abcdef", 3, 0, "title", "abc"},
      {"a negative length reads to the end", HTML_ATTRIBUTE_TITLE, u"abcdef", -1, 0, "title",
       "abcdef"},
      {"length 0 stores an empty text", HTML_ATTRIBUTE_TITLE, u"abc", 0, 0, "title", ""},
      {"zero", HTML_ATTRIBUTE_WIDTH, nullptr, 0, 0, "width", "0"},
      {"a negative number", HTML_ATTRIBUTE_WIDTH, nullptr, 0, -7, "width", "-7"},
      {"the largest number", HTML_ATTRIBUTE_WIDTH, nullptr, 0, INT32_MAX, "width", "2147483647"},
      {"the smallest number", HTML_ATTRIBUTE_WIDTH, nullptr, 0, INT32_MIN, "width", "-2147483648"},
  };
  // Each row gets a fresh document, so a value stored by one row cannot satisfy the next.
  for (const Row& row : rows) {
    TreeFeeder feeder;
    feeder.Feed(u"<div id=d></div>", false);
    MarkupNode* div = feeder.Root()->FindById(u"d");
    ASSERT_NE(div, nullptr);
    // No script environment is set, so these rows also show that changes work without one to ask
    // or tell.
    DocumentContext context;
    context.state = &feeder.State();
    // SetAttributeText is called directly because SetAttributeTextFromScript takes no length. A
    // null text selects the number form, which is why the row with length 0 still needs a non-null
    // text.
    const Status status =
        row.text ? div->SetAttributeText(context, row.code, nullptr, 0, row.text, row.length, false,
                                         false)
                 : div->SetAttributeNumberFromScript(context, row.code, nullptr, 0, row.number);
    ASSERT_EQ(status, STATUS_OK) << row.what;
    EXPECT_EQ(Value(div, row.name), row.stored) << row.what;
  }
}

TEST_F(AttributeChangesTest, BooleanAttributesAreAddedAndRemoved) {
  TreeFeeder feeder;
  feeder.Feed(u"<input id=i disabled>", false);
  MarkupNode* input = feeder.Root()->FindById(u"i");
  ASSERT_NE(input, nullptr);
  ScriptEnvironmentDouble script(&feeder.State());
  DocumentContext context;
  context.state = &feeder.State();
  context.script = &script;
  ASSERT_EQ(input->SetAttributeFromScript(context, HTML_ATTRIBUTE_DISABLED, nullptr, 0, true), STATUS_OK);
  EXPECT_TRUE(script.changed.empty());  // present already
  ASSERT_EQ(input->SetAttributeFromScript(context, HTML_ATTRIBUTE_DISABLED, nullptr, 0, false), STATUS_OK);
  EXPECT_FALSE(input->HasAttribute(HTML_ATTRIBUTE_DISABLED, XML_NS_INDEX_HTML, false));
  // The attribute is given by name, in capitals, with the unknown code. The next line finds it by
  // its table code, which shows that the name was resolved before it was stored.
  ASSERT_EQ(input->SetAttributeFromScript(context, MARKUP_UNKNOWN_ATTRIBUTE, u"CHECKED", 0, true), STATUS_OK);
  EXPECT_TRUE(input->GetBooleanAttribute(HTML_ATTRIBUTE_CHECKED, nullptr, XML_NS_INDEX_HTML, false));
  // A name outside the tables is never added as a boolean.
  ASSERT_EQ(input->SetAttributeFromScript(context, MARKUP_UNKNOWN_ATTRIBUTE, u"made-up", 0, true), STATUS_OK);
  EXPECT_EQ(input->FindAttributeIndex(MARKUP_UNKNOWN_ATTRIBUTE, u"made-up", 0, false, false, false), -1);
  // The two notices belong to the removal of disabled and the adding of checked. Adding disabled
  // again and the made-up name sent none.
  EXPECT_EQ(script.changed.size(), 2u);
}

TEST_F(AttributeChangesTest, RemovalRestoresTheDtdDefaultInXmlDocuments) {
  // Both passes use the same markup and the same owner class, so the restored default depends on
  // the document kind alone.
  for (bool xml : {true, false}) {
    TreeFeeder feeder;
    feeder.Feed(u"<p id=p align=right title=t data-k=v>", false);
    DtdOwner owner;
    owner.xml = xml;
    feeder.State().SetOwner(&owner);
    MarkupNode* p = feeder.Root()->FindById(u"p");
    ScriptEnvironmentDouble script(&feeder.State());
    DocumentContext context;
    context.state = &feeder.State();
    context.script = &script;
    ASSERT_EQ(p->RemoveAttributeFromScript(context, u"ALIGN", 0), STATUS_OK);
    // The parsed value was "right", so reading "left" means the default was put in its place, not
    // that the removal was skipped.
    EXPECT_EQ(Value(p, "align"), xml ? "left" : "(null)");
    ASSERT_EQ(p->RemoveAttributeFromScript(context, u"title", 0), STATUS_OK);
    // The owner has no default for title, so it is gone in both passes.
    EXPECT_EQ(Value(p, "title"), "(null)");
    // An attribute kept by name goes without asking or telling.
    script.refused_code = MARKUP_UNKNOWN_ATTRIBUTE;
    const size_t told = script.changed.size();
    ASSERT_EQ(p->RemoveAttributeFromScript(context, u"data-k", 0), STATUS_OK);
    EXPECT_EQ(Value(p, "data-k"), "(null)");
    EXPECT_EQ(script.changed.size(), told);
    // Removing an attribute that is not there is no error.
    ASSERT_EQ(p->RemoveAttributeFromScript(context, u"absent", 0), STATUS_OK);
    // The owner is declared after the feeder and so destroyed before it; the state must let go of
    // the pointer first.
    feeder.State().SetOwner(nullptr);
  }
}

TEST_F(AttributeChangesTest, AnObjectsParameterFollowsItsAttribute) {
  TreeFeeder feeder;
  feeder.Feed(u"<object id=o data=a.swf><param name=x value=1></object><embed id=e src=b width=10>", false);
  MarkupNode* embed = feeder.Root()->FindById(u"e");
  ASSERT_NE(embed, nullptr);
  const uni_char* const* names = nullptr;
  const uni_char* const* values = nullptr;
  // The list is read once before the change, so the second reading shows that a list already
  // handed out does not go stale.
  const int32_t count = embed->GetParamList(&names, &values);
  ASSERT_GT(count, 0);
  DocumentContext context;
  context.state = &feeder.State();
  ASSERT_EQ(embed->SetAttributeTextFromScript(context, HTML_ATTRIBUTE_WIDTH, nullptr, 0, u"&amp;20"), STATUS_OK);
  // The count stays the same because width was in the markup already: its entry takes the new
  // value and none is added.
  ASSERT_EQ(embed->GetParamList(&names, &values), count);
  // Stays "(none)" if no entry is called width, which fails the comparison instead of passing
  // unnoticed.
  std::string width = "(none)";
  for (int32_t i = 0; i < count; ++i)
    if (UniStrCompareNoCase8(names[i], "width") == 0) width = Text(values[i]);
  EXPECT_EQ(width, "&amp;20");  // a script's text is not decoded
}

TEST_F(AttributeChangesTest, MemoryFailuresLeaveTheElementWhole) {
  // Answers a view and not a copy, so it has to be compared before the next change to the element.
  auto title_of = [](const MarkupNode* element) {
    const uni_char* text = element->GetAttributeByName(u"title", 0, false, nullptr);
    return std::u16string_view(text ? text : u"(none)");
  };
  const uint64_t runs = SweepAllocationFailures([&] {
    MarkupNode* div = Element(HTML_ELEMENT_DIV, XML_NS_INDEX_HTML);
    // The element itself may be what could not be allocated; then there is nothing to check or
    // delete.
    if (!div) return;
    // An empty context has neither document state nor script side, which keeps the sweep to the
    // change itself.
    const DocumentContext context;
    const Status first = div->SetAttributeTextFromScript(context, HTML_ATTRIBUTE_TITLE, nullptr, 0, u"old");
    EXPECT_TRUE(first == STATUS_OK || first == STATUS_NO_MEMORY);
    // A first set that fails must leave no title at all, not an empty one.
    EXPECT_EQ(title_of(div), first == STATUS_OK ? u"old" : u"(none)");
    if (first == STATUS_OK) {
      const Status by_name = div->SetAttributeByNameFromScript(context, u"data-y", 0, u"value");
      const Status second =
          div->SetAttributeTextFromScript(context, HTML_ATTRIBUTE_TITLE, nullptr, 0, u"a longer new title");
      EXPECT_TRUE(by_name == STATUS_OK || by_name == STATUS_NO_MEMORY);
      // After a failure the old title must still be readable, so the new text has to be ready
      // before the old one is given up.
      EXPECT_EQ(title_of(div), second == STATUS_OK ? u"a longer new title" : u"old");
      const uni_char* data = div->GetAttributeByName(u"data-y", 0, false, nullptr);
      // The name and its value are stored together or not at all: data-y can be found exactly when
      // the call answered OK.
      EXPECT_EQ(data != nullptr, by_name == STATUS_OK);
    }
    // Done in every run that got an element, whichever step failed, or TearDown would find memory
    // still held.
    MarkupNode::DeleteSubtree(div);
  });
  // Guards against a sweep that hardly ran, where the checks above would pass without having met a
  // failure in the changes.
  EXPECT_GT(runs, 2u);
}

}  // namespace
