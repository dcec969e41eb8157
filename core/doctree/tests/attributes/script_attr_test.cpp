/*
 * Checks how an element's attributes are numbered for scripts when its slots also hold an internal
 * one. The test builds a link element from hand-made parse tokens and reads names back by
 * position, with no script environment and with one tied to the document state, expecting the same
 * numbering from both. The element is deleted before the fixture checks that everything was
 * returned.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/doctree/attributes/token_attribute.h"
#include "core/doctree/names/markup_names.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/doctree/tests/doctree_fixture.h"
#include "core/doctree/tests/script_attr_double.h"

namespace {

using namespace doctree_test;

class ScriptAttrTest : public DoctreeFixture {};

// An element with a private slot first, then id, a name outside the tables
// and class: a script sees the three attributes, numbered from 0.
TEST_F(ScriptAttrTest, AttributeInfoGoesThroughTheEnvironmentsPageDocument) {
  TokenAttribute tokens[4];
  const std::u16string_view values[] = {u"i", u"v", u"c"};
  tokens[0].code = HTML_ATTRIBUTE_ID;
  tokens[1].code = 1;
  // The code alone does not name this attribute, so its text and length, 6 units for data-x,
  // travel in the token.
  tokens[1].name = u"data-x";
  tokens[1].name_length = 6;
  tokens[2].code = HTML_ATTRIBUTE_CLASS;
  for (int i = 0; i < 3; ++i) {
    tokens[i].value = values[i].data();
    tokens[i].value_length = static_cast<int32_t>(values[i].size());
  }
  MarkupDocState state;
  MarkupNode* link = MarkupNode::Create();
  ASSERT_EQ(link->Construct(&state, XML_NS_INDEX_HTML, HTML_ELEMENT_LINK, tokens, 0, false),
            STATUS_OK);
  ASSERT_NE(link->Slots()[0].Code(), 0);
  // The last slot is a special one, so position 3, just past the three attributes, must answer no
  // name instead of exposing it.
  ASSERT_TRUE(link->Slots()[link->SlotCount() - 1].IsSpecial());

  ScriptEnvironmentDouble with_page(&state);
  ScriptEnvironmentDouble without_page;
  struct Row {
    ScriptEnvironmentView* script;
    int32_t n;
    const char16_t* name;
  } rows[] = {
      {nullptr, 0, u"id"},       {nullptr, 1, u"data-x"},    {nullptr, 2, u"class"},
      {nullptr, 3, nullptr},     {&with_page, 1, u"data-x"}, {&with_page, 3, nullptr},
      {&with_page, -1, nullptr},  // not the first one, {&without_page, 0, nullptr},
  };
  for (const Row& row : rows) {
    AttrInfo info = link->GetAttributeInfoAtForScript(row.script, row.n);
    std::u16string name = info.name ? std::u16string(info.name) : u"<none>";
    EXPECT_EQ(name, row.name ? std::u16string(row.name) : u"<none>") << row.n;
    if (!row.name) {
      EXPECT_EQ(info.namespace_index, 0);
    }
  }
  AttrInfo id = link->GetAttributeInfoAtForScript(&with_page, 0);
  EXPECT_TRUE(id.specified);
  EXPECT_TRUE(id.id);
  MarkupNode::DeleteSubtree(link);
  ExpectAllReturned();
}

}  // namespace
