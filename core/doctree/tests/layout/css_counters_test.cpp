// CSS counters over small trees built as box creation would feed them (in
// document order: resets, increments, then the element's counter texts):
// the examples of CSS 2.1's counters section, argument syntax, styles,
// removal and renumbering, deep nesting without recursion and out of
// memory.
#include "core/doctree/layout/css_counters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/strings/text_buffer.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/testing/counter_style_double.h"
#include "core/doctree/tests/doctree_fixture.h"
#include "core/doctree/tests/tree_builder_doubles.h"
#include "core/xml/xml_ns_registry.h"

namespace {

using doctree_test::CounterStyleDouble;

// A node of a test tree: its tag, its counter declarations and the
// function its ::before shows ("" for none).
struct CounterRow {
  int depth;
  const char16_t* resets;      // counter names, one each, value 0
  const char16_t* increments;  // counter names, by 1
  int32_t function;            // 0, COUNTER_FUNCTION_COUNTER or COUNTER_FUNCTION_COUNTERS
  const char16_t* argument;
  const char16_t* expected;
};

class CssCountersTest : public doctree_test::DoctreeFixture {
 protected:
  void TearDown() override {
    counters_.reset();
    if (root_) MarkupNode::DeleteSubtree(root_);
    ExpectAllReturned();
    DoctreeFixture::TearDown();
  }

  // Builds the tree of the rows (depth 1 under the root) in document order
  // and feeds each node's declarations and texts as it is made; each text
  // is checked as it comes.
  std::vector<MarkupNode*> Build(const std::vector<CounterRow>& rows) {
    root_ = Element(HTML_ELEMENT_DIV, XML_NS_INDEX_HTML);
    std::vector<MarkupNode*> made;
    std::vector<MarkupNode*> stack = {root_};
    for (const CounterRow& row : rows) {
      stack.resize(size_t(row.depth));
      MarkupNode* node = Element(HTML_ELEMENT_LI, XML_NS_INDEX_HTML);
      node->AppendTo(stack.back());
      stack.push_back(node);
      made.push_back(node);
      Declare(node, row.resets, true);
      Declare(node, row.increments, false);
      if (row.function) {
        EXPECT_EQ(Text(node, row.function, row.argument), std::u16string(row.expected));
      }
    }
    return made;
  }
  void Declare(MarkupNode* node, const char16_t* name, bool reset) {
    if (!name) return;
    CounterDeclItem item;
    item.type = COUNTER_ITEM_STRING;
    item.text = name;
    ASSERT_EQ(counters_->ApplyDeclaration(node, COUNTER_DECL_ARRAY, &item, 1, reset), STATUS_OK);
  }
  std::u16string Text(MarkupNode* node, int32_t function, std::u16string_view argument) {
    TextBuffer buffer;
    EXPECT_EQ(counters_->AppendCounterText(node, function, argument, &style_, &buffer), STATUS_OK);
    return std::u16string(buffer.CStr(), size_t(buffer.Length()));
  }

  Own<CounterSet> counters_ = MakeOwn<CounterSet>();
  CounterStyleDouble style_;
  MarkupNode* root_ = nullptr;
};

constexpr int32_t ONE = COUNTER_FUNCTION_COUNTER;
constexpr int32_t ALL = COUNTER_FUNCTION_COUNTERS;

TEST_F(CssCountersTest, ChaptersAndSectionsNumberAsTheirExampleShows) {
  // h1 resets section and counts chapter; h2 counts section.
  Build({
      {1, u"section", u"chapter", ONE, u"chapter", u"1"},
      {1, nullptr, u"section", ONE, u"section", u"1"},
      {1, nullptr, u"section", ONE, u"section", u"2"},
      {1, u"section", u"chapter", ONE, u"chapter", u"2"},
      {1, nullptr, u"section", ONE, u"section", u"1"},
      {1, nullptr, u"section", ONE, u"chapter", u"2"},
  });
}

TEST_F(CssCountersTest, NestedListsNumberByScopeWithCounterAndCounters) {
  // The nesting example: every ol resets item, every li counts it.
  const std::vector<CounterRow> rows = {
      {1, u"item", nullptr, 0, nullptr, nullptr},  // ol
      {2, nullptr, u"item", ALL, u"item, \".\"", u"1"},
      {2, nullptr, u"item", ALL, u"item, \".\"", u"2"},
      {3, u"item", nullptr, 0, nullptr, nullptr},  // ol
      {4, nullptr, u"item", ALL, u"item, \".\"", u"2.1"},
      {4, nullptr, u"item", ALL, u"item, \".\"", u"2.2"},
      {4, nullptr, u"item", ALL, u"item,'.'", u"2.3"},
      {5, u"item", nullptr, 0, nullptr, nullptr},  // ol
      {6, nullptr, u"item", ALL, u"item, \".\"", u"2.3.1"},
      {5, u"item", nullptr, 0, nullptr, nullptr},  // a sibling ol starts again
      {6, nullptr, u"item", ALL, u"item, \".\"", u"2.3.1"},
      {4, nullptr, u"item", ONE, u"item", u"4"},
      {2, nullptr, u"item", ALL, u"item, \".\"", u"3"},
      {2, nullptr, u"item", ONE, u"item", u"4"},
      {1, u"item", nullptr, 0, nullptr, nullptr},  // a second top-level ol
      {2, nullptr, u"item", ALL, u"item, \".\"", u"1"},
      {2, nullptr, u"item", ALL, u"item, \" - \", upper-alpha", u"B"},
  };
  std::vector<MarkupNode*> nodes = Build(rows);
  // Asked again after the whole tree exists, the texts are the same.
  for (size_t i = 0; i < rows.size(); ++i) {
    if (!rows[i].function) continue;
    SCOPED_TRACE(i);
    EXPECT_EQ(Text(nodes[i], rows[i].function, rows[i].argument), std::u16string(rows[i].expected));
  }
}

TEST_F(CssCountersTest, ArgumentsAndStylesAreReadAsTheFunctionsWriteThem) {
  struct Row {
    int32_t function;
    const char16_t* argument;
    const char16_t* expected;
  };
  const Row rows[] = {
      {ONE, u"c", u"3"},
      {ONE, u"  c  ", u"3"},
      {ONE, u"c, lower-roman", u"iii"},
      {ONE, u"c,upper-alpha", u"C"},
      {ONE, u"c, bold", u"3"},     // not a list style: decimal
      {ONE, u"c, nothing", u"3"},  // no keyword at all
      {ONE, u"c, disc", u"\u2022"},
      {ONE, u"c, decimal junk", u""},
      {ONE, u"missing", u"0"},
      {ONE, u"missing, upper-alpha", u"0"},  // the double writes what has no letter in decimal
      {ONE, u"", u""},
      {ALL, u"c, \"/\"", u"3"},
      {ALL, u"c, \"a\\\"b\", lower-roman", u"iii"},
      {ALL, u"c", u""},          // no separator
      {ALL, u"c, .", u""},       // an unquoted separator
      {ALL, u"c, \"open", u""},  // an unended one
      {ALL, u"c \"x\"", u""},    // no comma
  };
  std::vector<MarkupNode*> nodes = Build({
      {1, u"c", nullptr, 0, nullptr, nullptr},
      {2, nullptr, u"c", 0, nullptr, nullptr},
      {2, nullptr, u"c", 0, nullptr, nullptr},
      {2, nullptr, u"c", 0, nullptr, nullptr},
  });
  for (const Row& row : rows) {
    SCOPED_TRACE(std::u16string(row.argument).size());
    EXPECT_EQ(Text(nodes[3], row.function, row.argument), std::u16string(row.expected));
  }
  // An argument longer than the buffer is cut, not overrun.
  std::u16string long_argument = u"c," + std::u16string(2000, u' ') + u"lower-roman";
  EXPECT_EQ(Text(nodes[3], ONE, long_argument), u"3");
}

TEST_F(CssCountersTest, ValuesAddUpWithExplicitNumbersAndOutOfOrderEntriesFindTheirPlace) {
  root_ = Element(HTML_ELEMENT_DIV, XML_NS_INDEX_HTML);
  MarkupNode* first = Element(HTML_ELEMENT_LI, XML_NS_INDEX_HTML);
  MarkupNode* second = Element(HTML_ELEMENT_LI, XML_NS_INDEX_HTML);
  first->AppendTo(root_);
  second->AppendTo(root_);
  // "counter-reset: a 10 b" and "counter-increment: a -3 b 5".
  const CounterDeclItem reset[] = {{COUNTER_ITEM_STRING, u"a", 0},
                                   {COUNTER_ITEM_INTEGER, {}, 10},
                                   {COUNTER_ITEM_STRING, u"b", 0}};
  const CounterDeclItem increment[] = {{COUNTER_ITEM_STRING, u"a", 0},
                                       {COUNTER_ITEM_INTEGER, {}, -3},
                                       {COUNTER_ITEM_STRING, u"b", 0},
                                       {COUNTER_ITEM_INTEGER, {}, 5}};
  // The second element's boxes are made first: its entries go after.
  ASSERT_EQ(counters_->ApplyDeclaration(second, COUNTER_DECL_ARRAY, increment, 4, false),
            STATUS_OK);
  ASSERT_EQ(counters_->ApplyDeclaration(first, COUNTER_DECL_ARRAY, reset, 3, true), STATUS_OK);
  ASSERT_EQ(counters_->ApplyDeclaration(first, 3, reset, 3, true), STATUS_OK);  // no array: nothing
  EXPECT_TRUE(second->HasDocumentReferences());
  EXPECT_EQ(Text(second, ONE, u"a"), u"7");
  EXPECT_EQ(Text(second, ONE, u"b"), u"5");
  EXPECT_EQ(Text(first, ONE, u"a"), u"10");
  ASSERT_NE(counters_->Find(u"a"), nullptr);
  EXPECT_EQ(counters_->Find(u"A"), nullptr);
  EXPECT_EQ(counters_->Find(u"a")->FirstEntry()->element, first);
}

TEST_F(CssCountersTest, RemovingAResetMarksTheCounterDirtyAndTheRecomputeRenumbers) {
  std::vector<MarkupNode*> nodes = Build({
      {1, nullptr, u"n", ONE, u"n", u"1"},
      {1, u"n", nullptr, ONE, u"n", u"0"},
      {1, nullptr, u"n", ONE, u"n", u"1"},
  });
  tree_builder_test::PageDouble page;
  CssCounter* counter = counters_->Find(u"n");
  counters_->SetDirty(false);
  counter->SetDirty(false);
  counters_->RemoveElement(root_);  // no entries of its own
  EXPECT_FALSE(counters_->IsDirty());
  counters_->RemoveElement(nodes[1]);
  EXPECT_TRUE(counters_->IsDirty());
  EXPECT_TRUE(counter->IsDirty());
  counters_->RecomputeAll(&page);
  EXPECT_FALSE(counter->IsDirty());
  EXPECT_EQ(Text(nodes[2], ONE, u"n"), u"2");
  EXPECT_TRUE(nodes[2]->HasState(MarkupNode::STATE_STRUCTURE_DIRTY));  // its text changed
  EXPECT_FALSE(nodes[0]->HasState(MarkupNode::STATE_STRUCTURE_DIRTY));
}

// Uses added in document order are valued from where the one before was;
// the values are those a walk over the whole counter gives.
TEST_F(CssCountersTest, UsesAddedInDocumentOrderAgreeWithAWholeRecompute) {
  root_ = Element(HTML_ELEMENT_DIV, XML_NS_INDEX_HTML);
  MarkupNode* list = root_;
  for (int i = 0; i < 3000; ++i) {
    // A new list every 7 items, nested in the last or back at the top.
    if (i % 7 == 0) {
      MarkupNode* inner = Element(HTML_ELEMENT_OL, XML_NS_INDEX_HTML);
      inner->AppendTo(i % 21 == 0 ? root_ : list);
      Declare(inner, u"item", true);
      list = inner;
    }
    MarkupNode* item = Element(HTML_ELEMENT_LI, XML_NS_INDEX_HTML);
    item->AppendTo(list);
    Declare(item, u"item", false);
    Text(item, ONE, u"item");
  }
  CssCounter* counter = counters_->Find(u"item");
  ASSERT_NE(counter, nullptr);
  auto values = [&] {
    std::vector<int32_t> found;
    for (const CounterEntry* entry = counter->FirstEntry(); entry; entry = entry->NextEntry())
      if (entry->kind == CounterEntry::KIND_USE) found.push_back(entry->value);
    return found;
  };
  const std::vector<int32_t> walked = values();
  ASSERT_EQ(walked.size(), 3000u);
  EXPECT_EQ(walked[6], 7);
  EXPECT_EQ(walked[7], 1);
  for (CounterEntry* entry = counter->FirstEntry(); entry; entry = entry->NextEntry())
    if (entry->kind == CounterEntry::KIND_USE) entry->value = -1;
  counter->SetDirty(true);
  counters_->SetDirty(true);
  counters_->RecomputeAll(nullptr);
  EXPECT_EQ(values(), walked);
}

TEST_F(CssCountersTest, AHundredThousandNestedScopesCountWithoutRecursion) {
  constexpr int DEPTH = 100000;
  counters_->SetInOrder(true);
  root_ = Element(HTML_ELEMENT_DIV, XML_NS_INDEX_HTML);
  MarkupNode* parent = root_;
  for (int i = 0; i < DEPTH; ++i) {
    MarkupNode* node = Element(HTML_ELEMENT_DIV, XML_NS_INDEX_HTML);
    node->AppendTo(parent);
    Declare(node, u"d", true);
    Declare(node, u"d", false);
    parent = node;
  }
  EXPECT_EQ(Text(parent, ONE, u"d"), u"1");
  const std::u16string all = Text(parent, ALL, u"d, \".\"");
  EXPECT_EQ(all.size(), size_t(DEPTH * 2 - 1));
  counters_->RemoveElement(parent);
  counters_->RecomputeAll(nullptr);
  MarkupNode* last = parent->ParentNode();
  EXPECT_EQ(Text(last, ONE, u"d"), u"1");
}

TEST_F(CssCountersTest, OutOfMemoryAnswersNoMemoryAndLeavesTheSetUsable) {
  root_ = Element(HTML_ELEMENT_DIV, XML_NS_INDEX_HTML);
  MarkupNode* item = Element(HTML_ELEMENT_LI, XML_NS_INDEX_HTML);
  item->AppendTo(root_);
  const uint64_t runs = SweepAllocationFailures([&] {
    Own<CounterSet> set = MakeOwn<CounterSet>();
    if (!set) return;
    const CounterDeclItem reset[] = {{COUNTER_ITEM_STRING, u"first", 0},
                                     {COUNTER_ITEM_STRING, u"second", 0}};
    const Status applied = set->ApplyDeclaration(root_, COUNTER_DECL_ARRAY, reset, 2, true);
    if (applied != STATUS_OK) {
      EXPECT_EQ(applied, STATUS_NO_MEMORY);
      return;
    }
    TextBuffer buffer;
    const Status appended =
        set->AppendCounterText(item, COUNTER_FUNCTION_COUNTERS, u"second, \"-\"", &style_, &buffer);
    if (appended != STATUS_OK) {
      EXPECT_EQ(appended, STATUS_NO_MEMORY);
      return;
    }
    EXPECT_EQ(std::u16string(buffer.CStr(), size_t(buffer.Length())), u"0");
  });
  EXPECT_GT(runs, 0u);
}

}  // namespace
