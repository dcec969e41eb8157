// The ancestor chain of an element: the document's defaults, then one node
// per element from the root down; the count up to a stop element and the
// preformatted flag; a chain far deeper than any stack; out of memory.
#include "core/layout/cascade/ancestor_chain.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cascade_chain_fixture.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/parse/builder/cascade_node.h"
#include "core/doctree/parse/markup_doc_state.h"

namespace {

using cascade_test::CascadeChainFixture;

class AncestorChainTest : public CascadeChainFixture {
 protected:
  // The ids of the chain's elements from the top ("-" for the defaults,
  // "root" for the document's root, "?" for one without an id).
  std::string Ids(const ListHead& list) {
    std::string out;
    for (ListItem* item = list.First(); item; item = item->Next()) {
      const MarkupNode* element = static_cast<CascadeNode*>(item)->Element();
      out += out.empty() ? "" : " ";
      if (!element) {
        out += "-";
      } else if (element == Root()) {
        out += "root";
      } else {
        const uni_char* id = element->GetIdValue();
        out += id ? std::string(id, id + std::char_traits<uni_char>::length(id)) : "?";
      }
    }
    return out;
  }
};

TEST_F(AncestorChainTest, TheCountReachesTheStopElementAndTheFlagMarksPreformattedAncestors) {
  Load("<div id=d><pre id=pre><span id=s><b id=b>x</b></span></pre></div><p id=p>y</p>");
  struct Case {
    const char* element;
    const char* stop;
    const char* ids;
    int32_t count;
    int32_t preformatted;
  } cases[] = {
      {"b", nullptr, "- root ? ? d pre s b", 7, 1},
      // Only the nodes from the root down to the stop count.
      {"b", "pre", "- root ? ? d pre s b", 5, 1},
      {"b", "d", "- root ? ? d pre s b", 4, 0},
      {"b", "b", "- root ? ? d pre s b", 7, 1},
      {"p", nullptr, "- root ? ? p", 4, 0},
      // A stop that is no ancestor counts nothing.
      {"p", "pre", "- root ? ? p", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.element) + " " + (c.stop ? c.stop : "-"));
    AncestorChain chain;
    ASSERT_EQ(BuildAncestorCascadeChain(ById(c.element), State(), &chain, nullptr,
                                        c.stop ? ById(c.stop) : nullptr),
              STATUS_OK);
    EXPECT_EQ(Ids(chain.nodes), c.ids);
    EXPECT_EQ(chain.count, c.count);
    EXPECT_EQ(chain.preformatted, c.preformatted);
    // The top node holds the document's defaults.
    EXPECT_EQ(static_cast<CascadeNode*>(chain.nodes.First())->Style()->fontWeight, 4);
  }
  // A list of the caller's own takes the nodes, built again from empty.
  struct Owned : ListHead {
    ~Owned() override { DeleteAll(); }
  } list;
  AncestorChain chain;
  ASSERT_EQ(BuildAncestorCascadeChain(ById("b"), State(), &chain, &list, nullptr), STATUS_OK);
  ASSERT_EQ(BuildAncestorCascadeChain(ById("s"), State(), &chain, &list, nullptr), STATUS_OK);
  EXPECT_EQ(Ids(list), "- root ? ? d pre s");
  EXPECT_TRUE(chain.nodes.IsEmpty());
  EXPECT_EQ(chain.count, 6);
}

TEST_F(AncestorChainTest, AHundredThousandLevelsAreChainedWithoutRecursion) {
  Load("<div id=top>x</div>");
  MarkupNode* deepest = ById("top");
  for (int32_t i = 0; i < 100000; ++i) {
    MarkupNode* child = MarkupNode::Create();
    ASSERT_NE(child, nullptr);
    child->SetType(i % 2 ? HTML_ELEMENT_SPAN : HTML_ELEMENT_PRE);
    child->SetNamespaceIndex(1);
    child->AppendTo(deepest);
    deepest = child;
  }
  AncestorChain chain;
  ASSERT_EQ(BuildAncestorCascadeChain(deepest, State(), &chain, nullptr, nullptr), STATUS_OK);
  EXPECT_EQ(chain.preformatted, 1);
  EXPECT_GT(chain.count, 100000);
  EXPECT_EQ(chain.nodes.Count(), chain.count + 1);
}

TEST_F(AncestorChainTest, OutOfMemoryMarksTheStateAndLeavesWhatWasBuiltToFree) {
  Load("<div><p><b id=b>x</b></p></div>");
  const uint64_t runs = SweepAllocationFailures([&] {
    State()->ClearOutOfMemory();
    AncestorChain chain;
    const Status built = BuildAncestorCascadeChain(ById("b"), State(), &chain, nullptr, nullptr);
    EXPECT_EQ(State()->OutOfMemory(), built == STATUS_NO_MEMORY);
    if (built == STATUS_OK) {
      EXPECT_EQ(chain.nodes.Count(), chain.count + 1);
    }
  });
  EXPECT_GT(runs, 0u);
  State()->ClearOutOfMemory();
}

}  // namespace
