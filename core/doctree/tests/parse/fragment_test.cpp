// Markup set from scripts, parsed into an element of the document or into a
// fragment outside it under the rules of a context element.
#include <gtest/gtest.h>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/doctree/parse/builder/tree_builder.h"
#include "core/doctree/tests/doctree_fixture.h"
#include "core/doctree/tests/script_attr_double.h"
#include "core/doctree/tests/tree_builder_doubles.h"
#include "core/doctree/tests/tree_builder_feeder.h"

namespace tree_builder_test {
namespace {

class FragmentTest : public doctree_test::DoctreeFixture {};

constexpr std::string_view PAGE =
    "<html><head><title>t</title></head><body><table><tr><td>x</td></tr></table><div>y</div></"
    "body></html>";

MarkupNode* FindFirst(MarkupNode* root, int32_t type) {
  for (TreeNode* walk = root; walk; walk = walk->Next()) {
    MarkupNode* node = static_cast<MarkupNode*>(walk);
    if (node->IsType(type, XML_NS_TYPE_HTML)) return node;
  }
  return nullptr;
}

struct FragmentRow {
  const char* markup;
  // The context element's type in the page, 0 for none.
  int32_t context;
  // Into the context element itself, else into a new fragment root.
  bool into_context;
  // The fragment root's dump, or the div's for rows into it.
  const char* dump;
};

TEST_F(FragmentTest, MarkupTakesTheRulesOfItsContext) {
  const FragmentRow rows[] = {
      // A row's context: cells are built, other content is wrapped.
      {"<td>a</td>b", HTML_ELEMENT_TR, false, "<td> c\n  \"a\"\n<caption> o7\n  \"b\"\n"},
      // The row stands in its table: a cell ends at the next, and a row
      // start tag there has nowhere to go.
      {"<td>a<td>b", HTML_ELEMENT_TR, false, "<td>\n  \"a\"\n<td>\n  \"b\"\n"},
      {"<tr><td>a", HTML_ELEMENT_TR, false, "<td>\n  \"a\"\n"},
      // A cell's context: another cell there has nowhere to go either, and
      // a table inside is its own.
      {"<td>x</td>y", HTML_ELEMENT_TD, false, "\"x\"\n\"y\"\n"},
      {"<table><td>x</table>y", HTML_ELEMENT_TD, false,
       "<table> c\n  <tbody> o1 c\n    <tr> o1 c\n      <td>\n        \"x\"\n\"y\"\n"},
      // A head's context takes what a head holds; body content has no
      // body to go to.
      {"<title>t</title><meta name=a><p>x", HTML_ELEMENT_HEAD, false, "<title> c\n  \"t\"\n<meta> name=\"a\"\n"},
      {"<p>a</p>b", HTML_ELEMENT_HEAD, true, "<head> c\n  <title> c\n    \"t\"\n"},
      // A div's context: blocks as in the body; outside the document a
      // cell is kept as it stands.
      {"<p>a<p>b", HTML_ELEMENT_DIV, false, "<p>\n  \"a\"\n<p>\n  \"b\"\n"},
      {"<td>x</td>y", HTML_ELEMENT_DIV, false, "<td> c\n  \"x\"\n\"y\"\n"},
      // A context in the head: no body is made for the fragment.
      {"<b>x</b>", HTML_ELEMENT_TITLE, false, "<b> c\n  \"x\"\n"},
      // Without a context the text is a document of its own.
      {"<p>x", 0, false, "<html> o1 c\n  <head> o1 c\n  <body> o1 c\n    <p>\n      \"x\"\n"},
      // Into the document's div: after what it holds (removing that is the
      // caller's), and a body tag gives its attribute to the document's.
      {"<p>a</p>b", HTML_ELEMENT_DIV, true, "<div> c\n  \"y\"\n  <p> c\n    \"a\"\n  \"b\"\n"},
      {"<body class=k>z", HTML_ELEMENT_DIV, true, "<div> c\n  \"y\"\n  \"z\"\n"},
      // Outside the document it gives the document's body nothing.
      {"<body class=k>z", HTML_ELEMENT_DIV, false, "\"z\"\n"},
  };
  for (const FragmentRow& row : rows) {
    TreeFeeder page;
    page.Feed(Wide(PAGE), false);
    const std::string page_dump = Dump(page.Root());
    MarkupNode* context = row.context ? FindFirst(page.Root(), row.context) : nullptr;
    ASSERT_TRUE(!row.context || context) << row.markup;
    MarkupNode* target = row.into_context ? context : MarkupNode::Create();
    ASSERT_TRUE(target);
    MarkupNode* body = page.State().BodyElement();
    MarkupNode* html = page.State().DocumentElement();
    const std::u16string text = Wide(row.markup);
    EXPECT_EQ(ParseMarkupInto(target, &page.State(), text.data(), -1, context, nullptr), 0) << row.markup;
    // The document's own parse state is as it was.
    EXPECT_EQ(page.State().BodyElement(), body) << row.markup;
    EXPECT_EQ(page.State().DocumentElement(), html) << row.markup;
    EXPECT_FALSE(page.State().IsDetachedFragment());
    EXPECT_FALSE(page.State().StructureChange());
    if (row.into_context) {
      // The div's subtree under a root of its own, for the dump.
      MarkupNode* holder = MarkupNode::Create();
      ASSERT_TRUE(holder);
      MarkupNode* after = target->NextSiblingNode();
      MarkupNode* parent = target->ParentNode();
      target->Detach();
      target->AppendTo(holder);
      EXPECT_EQ(Dump(holder), row.dump) << row.markup;
      target->Detach();
      if (after)
        target->InsertBefore(after);
      else
        target->AppendTo(parent);
      MarkupNode::DeleteSubtree(holder);
      const bool body_tag = std::string_view(row.markup).find("<body") != std::string_view::npos;
      EXPECT_EQ(body->HasAttribute(HTML_ATTRIBUTE_CLASS, 0, false), body_tag) << row.markup;
    } else {
      EXPECT_EQ(Dump(target), row.dump) << row.markup;
      EXPECT_EQ(target->Type(), NODE_TYPE_ROOT);
      // Outside the document, the document is untouched.
      EXPECT_EQ(Dump(page.Root()), page_dump) << row.markup;
      MarkupNode::DeleteSubtree(target);
    }
    doctree_test::ExpectLinksAgree(page.Root());
  }
  ExpectAllReturned();
}

TEST_F(FragmentTest, InnerMarkupGoesThroughTheEnvironmentsPageDocument) {
  {
    TreeFeeder page;
    page.Feed(Wide(PAGE), false);
    MarkupNode* tr = FindFirst(page.Root(), HTML_ELEMENT_TR);
    ASSERT_TRUE(tr);
    const std::u16string text = u"<td>n</td>";
    // Without a page document nothing is parsed.
    doctree_test::ScriptEnvironmentDouble gone;
    EXPECT_EQ(SetInnerMarkup(tr, &gone, text.data(), tr), -1);
    EXPECT_EQ(SetInnerMarkup(tr, nullptr, text.data(), tr), -1);
    doctree_test::ScriptEnvironmentDouble environment(&page.State());
    EXPECT_EQ(SetInnerMarkup(tr, &environment, text.data(), tr), 0);
    EXPECT_EQ(Dump(page.Root()), DumpOf("<html><head><title>t</title></head><body><table><tr><td>x</td><td>n</td>"
                                        "</tr></table><div>y</div></body></html>",
                                        {}));
    EXPECT_TRUE(tr->HasState(MarkupNode::STATE_STRUCTURE_DIRTY));
  }
  ExpectAllReturned();
}

TEST_F(FragmentTest, ScriptsAreKeptUnrunAndAParseBuildingInsideRefuses) {
  HostDouble host;
  FeedOptions options;
  options.host = &host;
  {
    TreeFeeder page(options);
    // The page stops inside the div: its parse still builds there.
    page.Feed(Wide("<body><div><p>y"), true);
    MarkupNode* div = FindFirst(page.Root(), HTML_ELEMENT_DIV);
    ASSERT_TRUE(div);
    const std::string before = Dump(page.Root());
    const std::u16string text = u"<i>x</i>";
    EXPECT_EQ(ParseMarkupInto(div, &page.State(), text.data(), -1, div, nullptr), -1);
    EXPECT_EQ(Dump(page.Root()), before);
    CascadeNode* resume = page.State().CurrentCascadeNode();

    MarkupNode* fragment = MarkupNode::Create();
    ASSERT_TRUE(fragment);
    const std::u16string script = u"<script>w(x)</script>s";
    EXPECT_EQ(ParseMarkupInto(fragment, &page.State(), script.data(), -1, div, nullptr), 0);
    EXPECT_EQ(Dump(fragment), "<script> c\n  \"w(x)\"\n\"s\"\n");
    EXPECT_TRUE(host.ran.empty());
    EXPECT_EQ(host.skipped, 1);
    MarkupNode::DeleteSubtree(fragment);
    // The page's own parse goes on from where it stood.
    EXPECT_EQ(page.State().CurrentCascadeNode(), resume);
    page.Feed(u"z</div>w", false);
    EXPECT_EQ(Dump(page.Root()), DumpOf("<body><div><p>yz</div>w", options));
  }
  ExpectAllReturned();
}

// Plain insertion; armed, it parses markup into a fragment of its own when
// the given text node goes in, under the body's rules, as a script run from
// there would.
class NestingHooks : public ElementInsertionHooks {
 public:
  int32_t InsertNode(MarkupNode* parent, MarkupNode* node, CascadeNode*) override {
    if (node->AppendTo(DocumentContext{nullptr, state}, parent, true) != STATUS_OK)
      return STATUS_NO_MEMORY.Value();
    if (node->IsText() && --text_nodes_before == 0)
      result = ParseMarkupInto(fragment, state, markup.data(), -1, state->BodyElement(), nullptr);
    return INSERT_DONE;
  }
  int32_t InsertText(MarkupNode* parent, CascadeNode* cascade, const uni_char* text, int32_t length, bool decode,
                     bool cdata) override {
    auto insert = [](void* inserter, MarkupNode* under, MarkupNode* node, CascadeNode* at) noexcept {
      return static_cast<NestingHooks*>(inserter)->InsertNode(under, node, at);
    };
    return InsertParsedText(state, parent, parent->LastChildNode(), cascade, text, length, decode, cdata, insert,
                            this);
  }
  int32_t CheckStartTag(MarkupNode*, int32_t, const TokenAttribute*, bool, bool* suppressed) override {
    *suppressed = false;
    return 0;
  }
  void EndElement(MarkupNode*, CascadeNode*) override {}

  MarkupDocState* state = nullptr;
  int32_t text_nodes_before = 0;
  MarkupNode* fragment = nullptr;
  std::u16string markup;
  int32_t result = 1;
};

TEST_F(FragmentTest, AParseNestedInThePagesKeepsEachTokenToItsOwnText) {
  struct Row {
    const char* page;
    // The text node, counted from 1, whose insertion runs the fragment parse.
    int32_t at_text;
    const char* fragment;
  };
  // Each page's blank text is joined before the tag after it, which waits
  // pushed back while the blank text goes in.
  const Row rows[] = {
      {"<body><div>a</div> <p>b</p>c", 2, "<i>x</i>"},
      {"<body><div>a<b>q</b> </div>z", 3, "<i>x</i>"},
      // The fragment's own blank text pushes back a tag of its text.
      {"<body><div>a</div> <p>b</p>c", 2, " <u>y</u> <s>w"},
  };
  for (const Row& row : rows) {
    NestingHooks plain;
    FeedOptions options;
    options.hooks = &plain;
    std::string page_alone;
    std::string fragment_alone;
    {
      TreeFeeder page(options);
      plain.state = &page.State();
      page.Feed(Wide(row.page), false);
      page_alone = Dump(page.Root());
      MarkupNode* fragment = MarkupNode::Create();
      ASSERT_TRUE(fragment);
      const std::u16string text = Wide(row.fragment);
      ASSERT_EQ(ParseMarkupInto(fragment, &page.State(), text.data(), -1, page.State().BodyElement(), nullptr), 0);
      fragment_alone = Dump(fragment);
      MarkupNode::DeleteSubtree(fragment);
    }

    NestingHooks nesting;
    nesting.text_nodes_before = row.at_text;
    nesting.markup = Wide(row.fragment);
    nesting.fragment = MarkupNode::Create();
    ASSERT_TRUE(nesting.fragment);
    options.hooks = &nesting;
    {
      TreeFeeder page(options);
      nesting.state = &page.State();
      page.Feed(Wide(row.page), false);
      EXPECT_EQ(nesting.result, 0) << row.page;
      EXPECT_EQ(Dump(page.Root()), page_alone) << row.page;
      EXPECT_EQ(Dump(nesting.fragment), fragment_alone) << row.page;
      nesting.state = nullptr;
    }
    MarkupNode::DeleteSubtree(nesting.fragment);
  }
  ExpectAllReturned();
}

TEST_F(FragmentTest, OutOfMemoryLeavesTheFragmentConsistentAndTheStateRestored) {
  const std::u16string text = u"<table><tr><td>a<p>b</table><ul><li>c";
  {
    TreeFeeder page;
    page.Feed(Wide(PAGE), false);
    const std::string page_dump = Dump(page.Root());
    MarkupNode* body = page.State().BodyElement();
    MarkupNode* context = FindFirst(page.Root(), HTML_ELEMENT_DIV);
    const uint64_t runs = SweepAllocationFailures([&] {
      MarkupNode* fragment = MarkupNode::Create();
      if (!fragment) return;
      const int32_t result = ParseMarkupInto(fragment, &page.State(), text.data(), -1, context, nullptr);
      EXPECT_TRUE(result == 0 || result == STATUS_NO_MEMORY.Value());
      EXPECT_EQ(result == STATUS_NO_MEMORY.Value(), page.State().OutOfMemory());
      page.State().ClearOutOfMemory();
      EXPECT_EQ(page.State().BodyElement(), body);
      EXPECT_FALSE(page.State().IsDetachedFragment());
      EXPECT_EQ(fragment->Type(), NODE_TYPE_ROOT);
      doctree_test::ExpectLinksAgree(fragment);
      MarkupNode::DeleteSubtree(fragment);
    });
    EXPECT_GT(runs, 5u);
    EXPECT_EQ(Dump(page.Root()), page_dump);
  }
  ExpectAllReturned();
}

}  // namespace
}  // namespace tree_builder_test
