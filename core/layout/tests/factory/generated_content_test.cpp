// The ::before and ::after nodes: where they go, what text they hold, and
// the quotes of their content by depth.
#include "core/layout/factory/generated_content.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/strings/text_buffer.h"
#include "core/layout/tests/factory/factory_fixture.h"
#include "core/style/declarations/style_decl.h"
#include "core/style/parser/css_value_term.h"
#include "core/style/values/css_value_tables.h"

namespace layout_test {
namespace {

StyleArrayItem Item(uint32_t type, const char16_t* text) {
  StyleArrayItem item{};
  item.type = static_cast<uint16_t>(type);
  item.text = const_cast<uni_char*>(text);
  return item;
}

StyleArrayItem Quote(int32_t keyword) {
  StyleArrayItem item{};
  item.type = static_cast<uint16_t>(CSS_VALUE_IDENT);
  item.bits = static_cast<uintptr_t>(keyword);
  return item;
}

class GeneratedContentTest : public FactoryFixture {
 protected:
  void TearDown() override {
    FactoryFixture::TearDown();
    for (StyleArrayDecl* decl : decls_) delete decl;
  }

  const StyleDecl* Decl(int32_t property, std::vector<StyleArrayItem> items) {
    StyleArrayDecl* decl =
        StyleArrayDecl::Create(property, items.data(), static_cast<int32_t>(items.size()), true);
    EXPECT_NE(decl, nullptr);
    decls_.push_back(decl);
    return decl;
  }

  // Generated nodes get the content of their kind.
  void GiveContent(const StyleDecl* before, const StyleDecl* after) {
    chain_.on_new_style = [before, after](MarkupNode* element, ComputedStyle& style) {
      if (element->GeneratedKind() == MarkupNode::GENERATED_BEFORE) style.content = before;
      if (element->GeneratedKind() == MarkupNode::GENERATED_AFTER) style.content = after;
    };
  }

  static std::u16string TextOf(const MarkupNode* generated) {
    std::u16string text;
    for (const MarkupNode* child = generated->FirstChildNode(); child;
         child = child->NextSiblingNode()) {
      EXPECT_TRUE(child->HasState(MarkupNode::STATE_GENERATED_TEXT));
      EXPECT_EQ(child->Origin(), NODE_ORIGIN_LAYOUT);
      text.append(child->GetTextData(), static_cast<size_t>(child->GetOwnTextLength()));
    }
    return text;
  }

  static int32_t ChildCount(const MarkupNode* element) {
    int32_t count = 0;
    for (const MarkupNode* child = element->FirstChildNode(); child;
         child = child->NextSiblingNode())
      ++count;
    return count;
  }

  std::vector<StyleArrayDecl*> decls_;
};

TEST_F(GeneratedContentTest, BeforeAndAfterNodesFrameTheChildrenWithTheirText) {
  MarkupNode* host = Element(HTML_ELEMENT_SPAN, Element(HTML_ELEMENT_DIV, Root()));
  SetText(host, HTML_ATTRIBUTE_TITLE, u"t");
  MarkupNode* middle = Text(host, u"mid");
  GiveContent(
      Decl(CSS_PROPERTY_CONTENT, {Item(CSS_VALUE_STRING, u"A "), Item(CSS_VALUE_ATTR, u"title"),
                                  Item(CSS_VALUE_ATTR, u"absent")}),
      Decl(CSS_PROPERTY_CONTENT, {Item(CSS_VALUE_STRING, u"Z")}));
  CascadeNode* node = NodeFor(host);
  ASSERT_TRUE(BuildGeneratedNode(node, &context_, MarkupNode::GENERATED_BEFORE));
  ASSERT_TRUE(BuildGeneratedNode(node, &context_, MarkupNode::GENERATED_AFTER));

  MarkupNode* before = host->FirstChildNode();
  MarkupNode* after = static_cast<MarkupNode*>(host->LastChild());
  ASSERT_EQ(ChildCount(host), 3);
  // The text comes when the walk reaches the node.
  EXPECT_EQ(ChildCount(before), 0);
  ASSERT_TRUE(FillGeneratedNode(NodeFor(before), &context_));
  ASSERT_TRUE(FillGeneratedNode(NodeFor(after), &context_));
  ASSERT_TRUE(FillGeneratedNode(NodeFor(after), &context_));
  EXPECT_EQ(ChildCount(after), 1);
  EXPECT_EQ(before->NextSiblingNode(), middle);
  EXPECT_EQ(before->GeneratedKind(), MarkupNode::GENERATED_BEFORE);
  EXPECT_EQ(after->GeneratedKind(), MarkupNode::GENERATED_AFTER);
  EXPECT_EQ(before->Type(), HTML_ELEMENT_SPAN);
  EXPECT_EQ(before->Origin(), NODE_ORIGIN_LAYOUT);
  EXPECT_EQ(TextOf(before), u"A t");
  EXPECT_EQ(TextOf(after), u"Z");

  // Built again, the old nodes are replaced, not added to.
  node = NodeFor(host);
  ASSERT_TRUE(BuildGeneratedNode(node, &context_, MarkupNode::GENERATED_BEFORE));
  ASSERT_TRUE(BuildGeneratedNode(node, &context_, MarkupNode::GENERATED_AFTER));
  EXPECT_EQ(ChildCount(host), 3);
  ASSERT_TRUE(FillGeneratedNode(NodeFor(host->FirstChildNode()), &context_));
  EXPECT_EQ(TextOf(host->FirstChildNode()), u"A t");
}

TEST_F(GeneratedContentTest, ContentNoneRemovesTheNodeAndAnOldOne) {
  MarkupNode* host = Element(HTML_ELEMENT_SPAN, Element(HTML_ELEMENT_DIV, Root()));
  Text(host, u"mid");
  GiveContent(nullptr, Decl(CSS_PROPERTY_CONTENT, {Item(CSS_VALUE_STRING, u"Z")}));
  CascadeNode* node = NodeFor(host);
  ASSERT_TRUE(BuildGeneratedNode(node, &context_, MarkupNode::GENERATED_BEFORE));
  EXPECT_EQ(ChildCount(host), 1);
  ASSERT_TRUE(BuildGeneratedNode(node, &context_, MarkupNode::GENERATED_AFTER));
  EXPECT_EQ(ChildCount(host), 2);

  chain_.ForgetStyles();
  GiveContent(nullptr, nullptr);
  ASSERT_TRUE(BuildGeneratedNode(node, &context_, MarkupNode::GENERATED_AFTER));
  EXPECT_EQ(ChildCount(host), 1);
  EXPECT_EQ(host->FirstChildNode()->GeneratedKind(), MarkupNode::GENERATED_NONE);
}

// The quote strings are the chain's (the render tests show a quotes
// property); the depth they are taken at is the document's.
TEST_F(GeneratedContentTest, QuotesMoveTheDocumentDepth) {
  struct Case {
    int32_t depth_before;
    std::vector<int32_t> keywords;
    std::u16string text;
    int32_t depth_after;
  };
  const int32_t OPEN = CSS_KEYWORD_OPEN_QUOTE, CLOSE = CSS_KEYWORD_CLOSE_QUOTE;
  const Case cases[] = {
      {0, {OPEN, OPEN, CLOSE}, u"\"\"\"", 1},
      {2, {CLOSE, CLOSE}, u"\"\"", 0},
      // A close with nothing open shows nothing and stays at 0.
      {0, {CLOSE, OPEN}, u"\"", 1},
      {0, {CSS_KEYWORD_NO_OPEN_QUOTE, OPEN, CSS_KEYWORD_NO_CLOSE_QUOTE}, u"\"", 1},
      {1, {CSS_KEYWORD_NO_CLOSE_QUOTE, CSS_KEYWORD_NO_CLOSE_QUOTE}, u"", 0},
  };
  MarkupNode* host = Element(HTML_ELEMENT_SPAN, Root());
  for (const Case& c : cases) {
    std::vector<StyleArrayItem> items;
    for (int32_t keyword : c.keywords) items.push_back(Quote(keyword));
    items.push_back(Item(CSS_VALUE_STRING, u""));
    ComputedStyle style;
    style.Reset(nullptr, nullptr, false);
    style.content = Decl(CSS_PROPERTY_CONTENT, items);
    state_.SetQuoteDepth(c.depth_before);
    TextBuffer text;
    ASSERT_EQ(AppendGeneratedText(&style, nullptr, host, &state_, &text), STATUS_OK);
    EXPECT_EQ(std::u16string(text.CStr(), static_cast<size_t>(text.Length())), c.text);
    EXPECT_EQ(state_.QuoteDepth(), c.depth_after);
  }
}

}  // namespace
}  // namespace layout_test
