// The index of elements by id and name: document order whatever the order
// of insertion, entries that come and go, matches by id or name, inside an
// ancestor, and kept up to date by the document's hooks as the page parses.
#include "core/doctree/lookups/named_elements.h"

#include <string>
#include <vector>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/doctree/tests/doctree_fixture.h"
#include "core/doctree/tests/tree_builder_feeder.h"

namespace tree_builder_test {
namespace {

class NamedElementsTest : public doctree_test::DoctreeFixture {};

// A parse through the document's hooks with the index installed.
class IndexedParse {
 public:
  IndexedParse() : index_(feeder_.Root()) {
    MarkupDocState& state = feeder_.State();
    state.SetInsertionHooks(&state.DocumentHooks());
    state.SetNamedElements(&index_);
  }
  IndexedParse& Feed(std::string_view markup, bool more = true) {
    feeder_.Feed(Wide(markup), more);
    return *this;
  }
  // What a query delivers: each element's name with its title attribute.
  std::string Find(std::u16string_view text, bool match_id = true, bool match_name = true,
                   const MarkupNode* ancestor = nullptr, int32_t* count = nullptr) {
    NamedElementIterator iterator;
    const std::u16string key(text);
    const int32_t found = index_.FindNamedElements(&iterator, ancestor, key.c_str(), match_id, match_name);
    if (count) *count = found;
    std::string out;
    int32_t delivered = 0;
    while (MarkupNode* element = iterator.Next()) {
      ++delivered;
      TextBuffer buffer;
      const uni_char* title = element->GetAttributeAsString(HTML_ATTRIBUTE_TITLE, 0, false, false, &buffer);
      out += NodeName(element) + (title ? Narrow(title, int32_t(std::u16string_view(title).size())) : "") + " ";
    }
    EXPECT_EQ(delivered, found) << out;
    return out;
  }
  MarkupNode* ByTitle(std::string_view title) {
    for (TreeNode* walk = feeder_.Root(); walk; walk = walk->Next()) {
      auto* node = static_cast<MarkupNode*>(walk);
      TextBuffer buffer;
      const uni_char* text = node->IsElement()
                                 ? node->GetAttributeAsString(HTML_ATTRIBUTE_TITLE, 0, false, false, &buffer)
                                 : nullptr;
      if (text && Narrow(text, int32_t(std::u16string_view(text).size())) == title) return node;
    }
    return nullptr;
  }
  NamedElementIndex& Index() { return index_; }
  TreeFeeder& Feeder() { return feeder_; }

 private:
  TreeFeeder feeder_;
  NamedElementIndex index_;
};

TEST_F(NamedElementsTest, QueriesDeliverInDocumentOrderByIdOrName) {
  IndexedParse parse;
  parse.Feed("<div id=box title=d><p id=x name=x title=1><a name=x title=2></a><i id=x title=3></i></div>"
             "<form name=f title=4><input name=x title=5></form><b id=Box title=6>",
             false);
  EXPECT_FALSE(parse.Index().Exists());
  // An element whose id and name are both x is delivered once.
  EXPECT_EQ(parse.Find(u"x"), "<p>1 <a>2 <i>3 <input>5 ");
  EXPECT_TRUE(parse.Index().Exists());
  EXPECT_EQ(parse.Find(u"x", true, false), "<p>1 <i>3 ");
  EXPECT_EQ(parse.Find(u"x", false, true), "<p>1 <a>2 <input>5 ");
  int32_t count = 0;
  EXPECT_EQ(parse.Find(u"x", true, true, parse.ByTitle("d"), &count), "<p>1 <a>2 <i>3 ");
  EXPECT_EQ(count, 3);
  // Keys are exact.
  EXPECT_EQ(parse.Find(u"box"), "<div>d ");
  EXPECT_EQ(parse.Find(u"Box"), "<b>6 ");
  EXPECT_EQ(parse.Find(u"BOX", true, true, nullptr, &count), "");
  EXPECT_EQ(count, 0);
  EXPECT_EQ(parse.Find(u""), "");
}

TEST_F(NamedElementsTest, EntriesGrowShrinkAndGoAsElementsComeAndGo) {
  IndexedParse parse;
  std::string markup;
  for (int i = 1; i <= 9; ++i) markup += "<span id=s title=" + std::to_string(i) + "></span>";
  parse.Feed(markup, false);
  const std::string all = "<span>1 <span>2 <span>3 <span>4 <span>5 <span>6 <span>7 <span>8 <span>9 ";
  EXPECT_EQ(parse.Find(u"s"), all);
  // Taken out and added again in reverse order, they are in document order.
  for (int i = 9; i >= 1; --i) ASSERT_EQ(parse.Index().RemoveNames(parse.ByTitle(std::to_string(i)), false), STATUS_OK);
  EXPECT_EQ(parse.Find(u"s"), "");
  for (int i = 9; i >= 1; --i) ASSERT_EQ(parse.Index().AddNames(parse.ByTitle(std::to_string(i)), false, false), STATUS_OK);
  EXPECT_EQ(parse.Find(u"s"), all);
  // In the middle, and adding one twice changes nothing.
  for (int i : {5, 2, 8, 5}) ASSERT_EQ(parse.Index().RemoveNames(parse.ByTitle(std::to_string(i)), false), STATUS_OK);
  EXPECT_EQ(parse.Find(u"s"), "<span>1 <span>3 <span>4 <span>6 <span>7 <span>9 ");
  for (int i : {8, 2, 5, 2}) ASSERT_EQ(parse.Index().AddNames(parse.ByTitle(std::to_string(i)), false, false), STATUS_OK);
  EXPECT_EQ(parse.Find(u"s"), all);
  // A whole subtree at once.
  ASSERT_EQ(parse.Index().RemoveNames(parse.Feeder().Root(), true), STATUS_OK);
  EXPECT_EQ(parse.Find(u"s"), "");
  ASSERT_EQ(parse.Index().AddNames(parse.Feeder().Root(), true, false), STATUS_OK);
  EXPECT_EQ(parse.Find(u"s"), all);
}

TEST_F(NamedElementsTest, TheHooksKeepTheIndexAsThePageParses) {
  IndexedParse parse;
  parse.Feed("<p id=a title=1>one ");
  EXPECT_EQ(parse.Find(u"a"), "<p>1 ");
  // Made after the index: found without building it again, in order.
  parse.Feed("<b id=a title=2></b><i name=n title=3></i>", false);
  EXPECT_EQ(parse.Find(u"a"), "<p>1 <b>2 ");
  EXPECT_EQ(parse.Find(u"n"), "<i>3 ");
  // Removal takes the element away and an emptied key with it.
  MarkupDocState& state = parse.Feeder().State();
  state.DocumentHooks().RemoveElement(parse.ByTitle("3"));
  EXPECT_EQ(parse.Find(u"n"), "");
  // Renaming: the old value goes, the new one comes (a value the element
  // does not own, as the test's text outlives it).
  MarkupNode* b = parse.ByTitle("2");
  ASSERT_GE(b->SetAttribute(HTML_ATTRIBUTE_ID, ATTR_STRING, reinterpret_cast<uintptr_t>(u"c"), false, 0, false,
                            false, false, true, false),
            0);
  ASSERT_EQ(parse.Index().UpdateNamedElement(b, u"a", nullptr), STATUS_OK);
  EXPECT_EQ(parse.Find(u"a"), "<p>1 ");
  EXPECT_EQ(parse.Find(u"c"), "<b>2 ");
}

TEST_F(NamedElementsTest, ScriptInsertsRemovalsAndRenamesKeepTheIndexCurrent) {
  IndexedParse parse;
  parse.Feed("<div title=d><p id=a title=1></p></div><section title=s></section>", false);
  EXPECT_EQ(parse.Find(u"a"), "<p>1 ");
  MarkupDocState& state = parse.Feeder().State();
  const DocumentContext context{nullptr, &state};
  // A subtree made apart and inserted: every element in it is found.
  MarkupNode* outer = nullptr;
  MarkupNode* inner = nullptr;
  ASSERT_EQ(MarkupNode::CreateElementForScript(&outer, context, u"span", XML_NS_INDEX_HTML), STATUS_OK);
  ASSERT_EQ(MarkupNode::CreateElementForScript(&inner, context, u"b", XML_NS_INDEX_HTML), STATUS_OK);
  ASSERT_EQ(outer->SetAttributeTextFromScript(context, HTML_ATTRIBUTE_ID, nullptr, 0, u"a"), STATUS_OK);
  ASSERT_EQ(outer->SetAttributeTextFromScript(context, HTML_ATTRIBUTE_TITLE, nullptr, 0, u"2"), STATUS_OK);
  ASSERT_EQ(inner->SetAttributeTextFromScript(context, HTML_ATTRIBUTE_NAME, nullptr, 0, u"n"), STATUS_OK);
  ASSERT_EQ(inner->SetAttributeTextFromScript(context, HTML_ATTRIBUTE_TITLE, nullptr, 0, u"3"), STATUS_OK);
  inner->TreeNode::AppendTo(outer);
  ASSERT_EQ(MarkupNode::InsertScriptNode(parse.ByTitle("d"), context, outer, parse.ByTitle("1")), STATUS_OK);
  // In document order, the new span before the p.
  EXPECT_EQ(parse.Find(u"a"), "<span>2 <p>1 ");
  EXPECT_EQ(parse.Find(u"n"), "<b>3 ");
  // An id changed, set and removed by a script moves the element.
  ASSERT_EQ(outer->SetAttributeTextFromScript(context, HTML_ATTRIBUTE_ID, nullptr, 0, u"c"), STATUS_OK);
  EXPECT_EQ(parse.Find(u"a"), "<p>1 ");
  EXPECT_EQ(parse.Find(u"c"), "<span>2 ");
  MarkupNode* section = parse.ByTitle("s");
  ASSERT_EQ(section->SetAttributeByNameFromScript(context, u"name", 0, u"c"), STATUS_OK);
  EXPECT_EQ(parse.Find(u"c"), "<span>2 <section>s ");
  ASSERT_EQ(section->RemoveAttributeFromScript(context, u"name", 0), STATUS_OK);
  EXPECT_EQ(parse.Find(u"c"), "<span>2 ");
  // A name changed on an element whose id stays: found by both, once.
  ASSERT_EQ(inner->SetAttributeTextFromScript(context, HTML_ATTRIBUTE_ID, nullptr, 0, u"m"), STATUS_OK);
  ASSERT_EQ(inner->SetAttributeTextFromScript(context, HTML_ATTRIBUTE_NAME, nullptr, 0, u"m"), STATUS_OK);
  EXPECT_EQ(parse.Find(u"n"), "");
  EXPECT_EQ(parse.Find(u"m"), "<b>3 ");
  // Removed by a script, the subtree leaves every key.
  bool may_delete = false;
  ASSERT_EQ(outer->RemoveChildFromScript(context, &may_delete), STATUS_OK);
  EXPECT_EQ(parse.Find(u"c"), "");
  EXPECT_EQ(parse.Find(u"m"), "");
  EXPECT_EQ(parse.Find(u"a"), "<p>1 ");
  if (may_delete) MarkupNode::DeleteSubtree(outer);
}

TEST_F(NamedElementsTest, ProvisionalElementsAreIndexedOnlyOnceCommitted) {
  IndexedParse parse;
  parse.Feed("<p id=a title=1></p><p id=a title=2></p>", false);
  MarkupNode* second = parse.ByTitle("2");
  second->SetOrigin(NODE_ORIGIN_DEFERRED_EVENTS);
  EXPECT_EQ(parse.Find(u"a"), "<p>1 ");
  // Removing a provisional node does nothing; committed, it is added.
  ASSERT_EQ(parse.Index().RemoveNames(second, false), STATUS_OK);
  second->SetOrigin(NODE_ORIGIN_SOURCE);
  ASSERT_EQ(parse.Index().AddNames(second, false, false), STATUS_OK);
  EXPECT_EQ(parse.Find(u"a"), "<p>1 <p>2 ");
}

TEST_F(NamedElementsTest, OutOfMemoryDeletesTheIndexAndTheNextQueryBuildsIt) {
  IndexedParse parse;
  std::string markup;
  for (int i = 1; i <= 5; ++i) markup += "<span id=s name=n" + std::to_string(i) + " title=" + std::to_string(i) + ">";
  parse.Feed(markup, false);
  const uint64_t runs = SweepAllocationFailures([&] {
    NamedElementIndex index(parse.Feeder().Root());
    NamedElementIterator iterator;
    const int32_t found = index.FindNamedElements(&iterator, nullptr, u"s", true, true);
    EXPECT_TRUE(found == -1 || found == 5) << found;
    EXPECT_EQ(found == -1, !index.Exists());
    if (found != 5) return;
    for (int i = 5; i >= 1; --i) {
      if (index.RemoveNames(parse.ByTitle(std::to_string(i)), false) != STATUS_OK) {
        EXPECT_FALSE(index.Exists());
        return;
      }
    }
    for (int i = 1; i <= 5; ++i) {
      if (index.AddNames(parse.ByTitle(std::to_string(i)), false, false) != STATUS_OK) {
        EXPECT_FALSE(index.Exists());
        return;
      }
    }
    EXPECT_EQ(index.FindNamedElements(&iterator, nullptr, u"s", true, true), 5);
  });
  EXPECT_GT(runs, 10u);
}

}  // namespace
}  // namespace tree_builder_test
