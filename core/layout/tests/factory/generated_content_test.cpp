// The ::before and ::after nodes: where they go, what text they hold, and
// the quotes of their content by depth.
#include "core/layout/factory/generated_content.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/memory/core_alloc.h"
#include "core/base/strings/text_buffer.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/doctree/layout/css_counters.h"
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

StyleArrayItem Number(int32_t value) {
  StyleArrayItem item{};
  item.type = static_cast<uint16_t>(CSS_VALUE_INTEGER);
  item.integer = value;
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

// Out of memory while the nodes are built or filled: false with the state
// told, the host's own children where they were, and a generated node
// either absent or whole in its place, never a text half made.
TEST_F(GeneratedContentTest, OutOfMemoryWhileBuildingLeavesTheHostWhole) {
  MarkupNode* host = Element(HTML_ELEMENT_SPAN, Element(HTML_ELEMENT_DIV, Root()));
  SetText(host, HTML_ATTRIBUTE_TITLE, u"t");
  MarkupNode* middle = Text(host, u"mid");
  GiveContent(
      Decl(CSS_PROPERTY_CONTENT, {Item(CSS_VALUE_STRING, u"A "), Item(CSS_VALUE_ATTR, u"title")}),
      Decl(CSS_PROPERTY_CONTENT, {Item(CSS_VALUE_STRING, u"Z")}));
  CascadeNode* node = NodeFor(host);
  auto generated = [&](int32_t kind) -> MarkupNode* {
    MarkupNode* at = kind == MarkupNode::GENERATED_BEFORE
                         ? host->FirstChildNode()
                         : static_cast<MarkupNode*>(host->LastChild());
    return at && at->GeneratedKind() == kind ? at : nullptr;
  };
  auto remove_generated = [&] {
    for (int32_t kind : {MarkupNode::GENERATED_BEFORE, MarkupNode::GENERATED_AFTER}) {
      if (MarkupNode* made = generated(kind)) {
        made->Detach();
        MarkupNode::DeleteSubtree(made);
      }
    }
    node->ClearFollowing();
    chain_.ForgetStyles();
  };
  // A run first, so the pools the layout keeps are made.
  ASSERT_TRUE(BuildGeneratedNode(node, &context_, MarkupNode::GENERATED_BEFORE));
  ASSERT_TRUE(BuildGeneratedNode(node, &context_, MarkupNode::GENERATED_AFTER));
  remove_generated();
  const size_t used = CoreAllocator::BytesInUse();
  bool built = false;
  bool whole = false;
  uint64_t failures = SweepAllocationFailures([&] {
    state_.ClearOutOfMemory();
    built = BuildGeneratedNode(node, &context_, MarkupNode::GENERATED_BEFORE) &&
            BuildGeneratedNode(node, &context_, MarkupNode::GENERATED_AFTER);
    EXPECT_EQ(!built, state_.OutOfMemory());
    EXPECT_EQ(middle->ParentNode(), host);
    int32_t others = 0;
    for (MarkupNode* child = host->FirstChildNode(); child; child = child->NextSiblingNode()) {
      EXPECT_EQ(child->ParentNode(), host);
      if (!child->NextSiblingNode()) {
        EXPECT_EQ(host->LastChild(), child);
      }
      if (child->GeneratedKind() == MarkupNode::GENERATED_NONE) {
        ++others;
        continue;
      }
      EXPECT_EQ(child, generated(child->GeneratedKind()));
      EXPECT_EQ(child->Origin(), NODE_ORIGIN_LAYOUT);
      EXPECT_EQ(child->FirstChild(), nullptr);
    }
    EXPECT_EQ(others, 1);
    // (The double reads a style it could not make as none, so a node
    // may be missing after a build that succeeded.)
    whole =
        built && generated(MarkupNode::GENERATED_BEFORE) && generated(MarkupNode::GENERATED_AFTER);
    remove_generated();
    EXPECT_EQ(CoreAllocator::BytesInUse(), used);
  });
  EXPECT_GT(failures, 0u);
  // The run that met no failure built both.
  EXPECT_TRUE(whole);

  // Filling: the text is there whole or not at all.
  ASSERT_TRUE(BuildGeneratedNode(node, &context_, MarkupNode::GENERATED_BEFORE));
  MarkupNode* before = generated(MarkupNode::GENERATED_BEFORE);
  ASSERT_NE(before, nullptr);
  CascadeNode* before_node = NodeFor(before);
  auto empty = [&] {
    while (MarkupNode* child = before->FirstChildNode()) {
      child->Detach();
      MarkupNode::DeleteSubtree(child);
    }
  };
  ASSERT_TRUE(FillGeneratedNode(before_node, &context_));
  ASSERT_EQ(TextOf(before), u"A t");
  empty();
  // Compared node by node: the sweep fails the test's allocations too.
  auto shows = [&](std::u16string_view expected) {
    size_t at = 0;
    for (MarkupNode* child = before->FirstChildNode(); child; child = child->NextSiblingNode()) {
      const std::u16string_view part(child->GetTextData(),
                                     static_cast<size_t>(child->GetOwnTextLength()));
      if (expected.substr(at, part.size()) != part) return false;
      at += part.size();
    }
    return at == expected.size();
  };
  bool filled = false;
  failures = SweepAllocationFailures([&] {
    filled = FillGeneratedNode(before_node, &context_);
    EXPECT_TRUE(filled ? shows(u"A t") : shows(u"")) << filled;
    empty();
  });
  EXPECT_GT(failures, 0u);
  EXPECT_TRUE(filled);
}

// A url() item is an image of its own between the texts around it.
TEST_F(GeneratedContentTest, UrlItemsBecomeImagesBetweenTheTexts) {
  MarkupNode* host = Element(HTML_ELEMENT_SPAN, Element(HTML_ELEMENT_DIV, Root()));
  GiveContent(Decl(CSS_PROPERTY_CONTENT,
                   {Item(CSS_VALUE_STRING, u"a"), Item(CSS_VALUE_URI, u"http://h/i.png"),
                    Item(CSS_VALUE_URI, u"http://h/j.png"), Item(CSS_VALUE_STRING, u"b")}),
              nullptr);
  CascadeNode* node = NodeFor(host);
  ASSERT_TRUE(BuildGeneratedNode(node, &context_, MarkupNode::GENERATED_BEFORE));
  MarkupNode* before = host->FirstChildNode();
  ASSERT_TRUE(FillGeneratedNode(NodeFor(before), &context_));
  std::vector<std::u16string> parts;
  for (MarkupNode* child = before->FirstChildNode(); child; child = child->NextSiblingNode()) {
    EXPECT_EQ(child->Origin(), NODE_ORIGIN_LAYOUT);
    if (child->IsType(HTML_ELEMENT_IMG, XML_NS_TYPE_HTML)) {
      parts.push_back(u"img " +
                      std::u16string(child->GetAttributeAsString(
                          HTML_ATTRIBUTE_SRC, child->NamespaceIndex(), false, false, nullptr)));
    } else {
      parts.emplace_back(child->GetTextData(), static_cast<size_t>(child->GetOwnTextLength()));
    }
  }
  const std::vector<std::u16string> expected = {u"a", u"img http://h/i.png", u"img http://h/j.png",
                                                u"b"};
  EXPECT_EQ(parts, expected);
}

// As the host's element ends after its children were laid out, its
// ::after node is made, laid out with its text and left on the chain for
// the close that goes on.
TEST_F(GeneratedContentTest, AfterNodeMadeAtTheEndIsLaidOutAndOnTheChain) {
  MarkupNode* host = Element(HTML_ELEMENT_SPAN, Element(HTML_ELEMENT_DIV, Root()));
  Text(host, u"mid");
  GiveContent(nullptr, Decl(CSS_PROPERTY_CONTENT, {Item(CSS_VALUE_STRING, u"Z")}));
  ASSERT_EQ(MakeBox(host), ELEMENT_LAYOUT_DONE);
  CascadeNode* node = NodeFor(host);
  ASSERT_TRUE(BuildClosingAfterNode(node, &context_));

  auto* after = static_cast<MarkupNode*>(host->LastChild());
  ASSERT_EQ(after->GeneratedKind(), MarkupNode::GENERATED_AFTER);
  EXPECT_EQ(TextOf(after), u"Z");
  EXPECT_NE(after->GetLayoutBox(), nullptr);
  ASSERT_NE(after->FirstChildNode(), nullptr);
  EXPECT_NE(after->FirstChildNode()->GetLayoutBox(), nullptr);
  ASSERT_NE(node->Next(), nullptr);
  EXPECT_EQ(node->Next()->Element(), after);

  // Without content nothing is made, and the old node goes.
  chain_.ForgetStyles();
  GiveContent(nullptr, nullptr);
  ASSERT_TRUE(BuildClosingAfterNode(NodeFor(host), &context_));
  EXPECT_EQ(ChildCount(host), 1);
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

// Counters through the page's counter set, as box creation feeds it and
// the ::before text reads it.
class GeneratedCountersTest : public GeneratedContentTest {
 protected:
  void SetUp() override {
    GeneratedContentTest::SetUp();
    host_.build_generated = true;
    host_.counters = &counters_;
  }
  void TearDown() override {
    GeneratedContentTest::TearDown();
    counters_.DeleteAll();
  }

  // A list whose items number their ::before nodes: the list resets
  // "item", each ::before increments it by its step and shows it.
  MarkupNode* List(const std::vector<int32_t>& steps, const StyleDecl* content) {
    MarkupNode* list = Element(HTML_ELEMENT_DIV, Element(HTML_ELEMENT_BODY, Root()));
    for (size_t i = 0; i < steps.size(); ++i) Text(Element(HTML_ELEMENT_DIV, list), u"x");
    const StyleDecl* reset = Decl(CSS_PROPERTY_COUNTER_RESET, {Item(CSS_VALUE_STRING, u"item")});
    std::vector<const StyleDecl*> increments;
    for (int32_t step : steps)
      increments.push_back(
          Decl(CSS_PROPERTY_COUNTER_INCREMENT, {Item(CSS_VALUE_STRING, u"item"), Number(step)}));
    chain_.on_new_style = [=](MarkupNode* element, ComputedStyle& style) {
      if (element == list) style.counterReset = reset;
      if (element->ParentNode() == list && element->GeneratedKind() == 0)
        style.pseudoFlags |= ComputedStyle::PSEUDO_BEFORE;
      if (element->GeneratedKind() == MarkupNode::GENERATED_BEFORE) {
        int32_t index = 0;
        for (MarkupNode* at = element->ParentNode()->PrevSiblingNode(); at;
             at = at->PrevSiblingNode())
          ++index;
        style.counterIncrement = increments[static_cast<size_t>(index)];
        style.content = content;
      }
    };
    return list;
  }
  std::u16string Texts(MarkupNode* list) {
    std::u16string all;
    for (MarkupNode* item = list->FirstChildNode(); item; item = item->NextSiblingNode()) {
      MarkupNode* before = item->FirstChildNode();
      if (!all.empty()) all += u' ';
      if (before && before->GeneratedKind() == MarkupNode::GENERATED_BEFORE) all += TextOf(before);
    }
    return all;
  }

  CounterSet counters_;
};

TEST_F(GeneratedCountersTest, EachBeforeNodeCountsItsOwnIncrement) {
  struct Case {
    std::vector<int32_t> steps;
    std::vector<StyleArrayItem> content;
    std::u16string texts;
  };
  const Case cases[] = {
      {{1, 1, 1}, {Item(CSS_VALUE_COUNTER, u"item")}, u"1 2 3"},
      {{1, 2, 1}, {Item(CSS_VALUE_COUNTER, u"item, upper-roman")}, u"I III IV"},
      // A style that is no list style is decimal; a counter no one reset
      // shows 0.
      {{1, 1}, {Item(CSS_VALUE_COUNTER, u"item, bold")}, u"1 2"},
      {{1}, {Item(CSS_VALUE_COUNTER, u"other")}, u"0"},
      {{1, -3},
       {Item(CSS_VALUE_COUNTERS, u"item, \".\""), Item(CSS_VALUE_STRING, u")")},
       u"1) -2)"},
  };
  for (const Case& c : cases) {
    chain_.ForgetStyles();
    MarkupNode* list = List(c.steps, Decl(CSS_PROPERTY_CONTENT, c.content));
    ASSERT_EQ(LayOut(list->ParentNode()->ParentNode()), ELEMENT_LAYOUT_DONE);
    EXPECT_EQ(Texts(list), c.texts);
    host_.ReleaseLayoutBoxes(list->ParentNode()->ParentNode());
    counters_.DeleteAll();
  }
}

TEST_F(GeneratedCountersTest, LayingOutAgainCountsEachElementOnce) {
  MarkupNode* list = List({1, 1}, Decl(CSS_PROPERTY_CONTENT, {Item(CSS_VALUE_COUNTER, u"item")}));
  MarkupNode* root = list->ParentNode()->ParentNode();
  ASSERT_EQ(LayOut(root), ELEMENT_LAYOUT_DONE);
  ASSERT_EQ(LayOut(root), ELEMENT_LAYOUT_DONE);
  EXPECT_EQ(Texts(list), u"1 2");
  // The old ::before nodes left no entries behind: one reset, and per item
  // its increment and its use.
  CssCounter* item = counters_.Find(u"item");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->Entries().Count(), 5);
}

// Out of memory anywhere while counting: the layout fails or gives the
// right texts, and once the generated nodes and counters go nothing of
// the run is left.
TEST_F(GeneratedCountersTest, OutOfMemoryWhileCountingLeavesNothingBehind) {
  MarkupNode* list = List({1, 2}, Decl(CSS_PROPERTY_CONTENT, {Item(CSS_VALUE_STRING, u"n"),
                                                              Item(CSS_VALUE_COUNTER, u"item")}));
  MarkupNode* root = list->ParentNode()->ParentNode();
  CascadeNode* top = NodeFor(root);
  auto clean_up = [&] {
    host_.ReleaseLayoutBoxes(root);
    for (MarkupNode* item = list->FirstChildNode(); item; item = item->NextSiblingNode()) {
      MarkupNode* first = item->FirstChildNode();
      if (first && first->GeneratedKind() == MarkupNode::GENERATED_BEFORE) {
        first->Detach();
        MarkupNode::DeleteSubtree(first);
      }
    }
    counters_.DeleteAll();
    top->ClearFollowing();
    chain_.ForgetStyles();
  };
  // Read without allocating: the sweep fails allocations of the test too.
  auto shows = [&](std::u16string_view first, std::u16string_view second) {
    MarkupNode* a = list->FirstChildNode()->FirstChildNode();
    MarkupNode* b = list->FirstChildNode()->NextSiblingNode()->FirstChildNode();
    auto text = [](MarkupNode* generated) {
      MarkupNode* node = generated ? generated->FirstChildNode() : nullptr;
      return node ? std::u16string_view(node->GetTextData(),
                                        static_cast<size_t>(node->GetOwnTextLength()))
                  : std::u16string_view();
    };
    return text(a) == first && text(b) == second;
  };
  // One run first, so the pools the layout keeps are made.
  ASSERT_EQ(LayOutElement(top, &context_, ELEMENT_LAYOUT_WITH_CHILDREN), ELEMENT_LAYOUT_DONE);
  EXPECT_TRUE(shows(u"n1", u"n3"));
  clean_up();
  // The doubles' own records come from the same heap: kept out of the
  // count by room made beforehand and styles forgotten after each run.
  host_.generated.reserve(1 << 16);
  const size_t used = CoreAllocator::BytesInUse();
  bool shown = false;
  const uint64_t failures = SweepAllocationFailures([&] {
    state_.ClearOutOfMemory();
    const int32_t result = LayOutElement(top, &context_, ELEMENT_LAYOUT_WITH_CHILDREN);
    shown = result == ELEMENT_LAYOUT_DONE && shows(u"n1", u"n3");
    clean_up();
    EXPECT_EQ(CoreAllocator::BytesInUse(), used);
  });
  EXPECT_GT(failures, 0u);
  // The run that met no failure counted right.
  EXPECT_TRUE(shown);
}

}  // namespace
}  // namespace layout_test
