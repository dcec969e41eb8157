// Repetition templates on parsed pages: blocks copied with their indexes,
// where they go, the limits, the buttons, removal and moves.
#include "core/forms/repetition/repetition_template.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/base/testing/core_fixture.h"
#include "core/doctree/document/markup_module.h"
#include "core/forms/association/form_association.h"
#include "core/forms/tests/form_test_page.h"
#include "core/forms/tests/repetition_document_double.h"

namespace forms_test {
namespace {

// Runs the repetition functions over small parsed pages and checks the outcome, often by comparing
// the container's children, written as one line of text, with the order expected. Each test parses
// its markup, wraps the page in a RepetitionDocumentDouble and calls the functions on elements
// found by id. The double keeps the events, dirty elements and deferred removals, which tests read
// back afterwards. Its dom flag decides whether a removed block leaves at once or waits for
// RunDeferredBlockRemoval.
std::string Narrow(const uni_char* text) {
  std::string out;
  // A null text gives an empty string, so a missing text and an empty one read alike. Code units
  // from 128 up become '?', which keeps the result plain ASCII.
  for (; text != nullptr && *text; ++text) out += *text < 128 ? static_cast<char>(*text) : '?';
  return out;
}

std::string HtmlAttribute(const MarkupNode* node, int32_t code) {
  return Narrow(reinterpret_cast<const uni_char*>(node->GetAttribute(code, ATTR_STRING, 0, XML_NS_INDEX_HTML, false)));
}

class RepetitionTest : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    // The markup module is installed ahead of InitCore, so the core starts with it already in its
    // slot.
    ASSERT_EQ(g_core.InstallModule(MarkupModule::SLOT, &markup_), STATUS_OK);
    ASSERT_EQ(InitCore(), STATUS_OK);
  }
  void TearDown() override {
    // Blocks handed to Released are out of their page's tree, so no page frees them. They go
    // before the base class tears the core down.
    for (MarkupNode* block : released_) MarkupNode::DeleteSubtree(block);
    CoreFixture::TearDown();
  }
  // The element children of the container: a block as its index and the
  // names of the inputs inside it ("1[row1]"), a template as "T", others
  // by their tag.
  static std::string Children(MarkupNode* container) {
    std::string out;
    for (MarkupNode* child = container->FirstChildNode(); child != nullptr; child = child->NextSiblingNode()) {
      if (!child->IsElement()) continue;
      if (!out.empty()) out += " ";
      if (IsRepetitionTemplate(child)) {
        out += "T";
      } else if (IsRepetitionBlock(child)) {
        out += std::to_string(GetRepetitionIndex(child));
        std::string names;
        const TreeNode* end = child->NextAfterSubtree();
        // Walks the block's descendants at any depth in document order and stops at the first node
        // past its subtree. The null check covers a block that ends the tree.
        for (TreeNode* walk = child->Next(); walk != nullptr && walk != end; walk = walk->Next()) {
          auto* node = static_cast<MarkupNode*>(walk);
          if (node->IsElement() && node->Type() == HTML_ELEMENT_INPUT) {
            // An input without a name adds nothing, so a block holding only such inputs is written
            // as its bare index, without brackets.
            names += (names.empty() ? "" : ",") + HtmlAttribute(node, HTML_ATTRIBUTE_NAME);
          }
        }
        if (!names.empty()) out += "[" + names + "]";
      } else {
        out += Narrow(child->GetTagName());
      }
    }
    return out;
  }
  MarkupNode* Add(RepetitionDocumentDouble& document, MarkupNode* template_element, MarkupNode* reference = nullptr) {
    MarkupNode* added = nullptr;
    // The 0 passed after false does not become the index: the same call made after a block 7
    // yields block 8. The result stays null when no block was added, so callers that need one must
    // check it.
    EXPECT_EQ(AddRepetitionBlock(&document, template_element, reference, false, 0, &added), STATUS_OK);
    return added;
  }
  // The removed block the script side holds.
  void Released(MarkupNode* block) { released_.push_back(block); }

  MarkupModule markup_;
  // Owned by the fixture from the call of Released until TearDown, and so outliving the page each
  // block came from.
  std::vector<MarkupNode*> released_;
};

TEST_F(RepetitionTest, BlocksTakeTheirIndexWhereTheTemplatesIdStood) {
  ParsedPage page(
      "<form id=c><div id=t repeat=template><input name=\"row[t]\"><input id=n></div></form>");
  // Either opening mark, U+02D1 or '[', pairs with either closing mark, U+00B7 or ']'. For index 0
  // the four marked ids each turn into 0 while the leading a and the space stay, which gives "a0
  // 000".
  SetHtmlText(page.Id(u"n"), HTML_ATTRIBUTE_NAME, u"a\u02D1t\u00B7 [t][t]\u02D1t]");
  RepetitionDocumentDouble document(&page);
  MarkupNode* first = Add(document, page.Id(u"t"));
  MarkupNode* second = Add(document, page.Id(u"t"));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(Children(page.Id(u"c")), "0[row0,a0 000] 1[row1,a1 111] T");
  EXPECT_EQ(HtmlAttribute(first, HTML_ATTRIBUTE_REPEAT_TEMPLATE), "t");
  // The copy must not keep the id, or page.Id(u"t") could find a block instead of the template.
  // The link back is kept in the repeat-template attribute.
  EXPECT_EQ(first->GetIdValue(), nullptr);
  // One event with code 49 is sent for each added block, and its target is the template, not the
  // block.
  EXPECT_EQ(document.events, std::vector<std::string>({"49:t", "49:t"}));
  EXPECT_TRUE(BlockBelongsToTemplate(first, page.Id(u"t")));
  // The template's own controls are no form's.
  AssociationDocumentDouble& association = page.document;
  MarkupNode* inside = static_cast<MarkupNode*>(page.Id(u"t")->FirstChildNode());
  EXPECT_FALSE(IsSuccessfulControl(&association, inside, nullptr));

  // An id with a bracket is never replaced.
  ParsedPage odd("<form id=c><div id=\"t[\" repeat=template><input name=\"row[t[]\"></div></form>");
  RepetitionDocumentDouble odd_document(&odd);
  ASSERT_NE(Add(odd_document, odd.Id(u"t[")), nullptr);
  // The outer brackets come from Children; the name between them is still "row[t[]", exactly as in
  // the template.
  EXPECT_EQ(Children(odd.Id(u"c")), "0[row[t[]] T");
}

TEST_F(RepetitionTest, ANewBlockGoesAfterTheLastBlockOrAtTheStart) {
  const struct {
    const char* markup;  // the container has id c, the template id t
    const char* after;
  } cases[] = {
      {"<div id=c><p id=t repeat=template></p></div>", "0 T"},
      {"<div id=c><b>x</b><p id=t repeat=template></p><i>y</i></div>", "0 b T i"},
      {"<div id=c><b>x</b><p repeat=4></p><i>y</i><p id=t repeat=template></p></div>", "b 4 5 i T"},
      // Another template's block before it is not one of its own.
      {"<div id=c><p repeat=4 repeat-template=u></p><p id=t repeat=template></p></div>", "0 4 T"},
  };
  // With no block of its own, the template puts the new one first in the container, ahead of the
  // <b>. With block 4 present, the new one gets index 5 and stands directly after it, not next to
  // the template. A block naming template u counts for neither place nor index, so the last row
  // starts at 0.
  for (const auto& row : cases) {
    ParsedPage page(row.markup);
    RepetitionDocumentDouble document(&page);
    ASSERT_NE(Add(document, page.Id(u"t")), nullptr) << row.markup;
    EXPECT_EQ(Children(page.Id(u"c")), row.after) << row.markup;
  }
}

TEST_F(RepetitionTest, IndexesFollowTheHighestAndAGivenOne) {
  ParsedPage page("<div id=c><p id=t repeat=template></p></div>");
  RepetitionDocumentDouble document(&page);
  MarkupNode* added = nullptr;
  ASSERT_EQ(AddRepetitionBlockWithIndex(&document, page.Id(u"t"), nullptr, 7, &added), STATUS_OK);
  ASSERT_NE(Add(document, page.Id(u"t")), nullptr);
  // An index below the highest is accepted as given and leaves the sequence alone: after 7, 8 and
  // 3 the next block gets 9, not 4. Position is independent of the index, since each of these goes
  // after the last block.
  ASSERT_EQ(AddRepetitionBlockWithIndex(&document, page.Id(u"t"), nullptr, 3, &added), STATUS_OK);
  ASSERT_NE(Add(document, page.Id(u"t")), nullptr);
  EXPECT_EQ(Children(page.Id(u"c")), "7 8 3 9 T");
  // After the first block, as an add button in it asks.
  ASSERT_EQ(AddRepetitionBlockAfter(&document, page.Id(u"t"), page.Id(u"c")->FirstChildNode(), &added), STATUS_OK);
  // The new index is again one above the highest, 10, though the block stands second.
  EXPECT_EQ(Children(page.Id(u"c")), "7 10 8 3 9 T");
  // A template out of the tree has nowhere to put a block.
  ParsedPage loose("<p id=t repeat=template></p>");
  RepetitionDocumentDouble loose_document(&loose);
  MarkupNode* detached = loose.Id(u"t");
  detached->Detach();
  // The variable still points to block 10 from the call before, so the null check below shows that
  // a failed add clears its result.
  EXPECT_EQ(AddRepetitionBlock(&loose_document, detached, nullptr, false, 0, &added), STATUS_ERROR);
  EXPECT_EQ(added, nullptr);
  // Once detached, the template is no longer reached from the page's tree and the test has to free
  // it.
  MarkupNode::DeleteSubtree(detached);
}

TEST_F(RepetitionTest, StartBlocksFollowRepeatStartAndRepeatMin) {
  const struct {
    const char* attributes;
    size_t blocks;
  } cases[] = {
      {"", 1},
      {"repeat-start=3", 3},
      {"repeat-start=3 repeat-min=5", 5},
      {"repeat-start=-1", 1},
      {"repeat-start=0", 0},
      {"repeat-start=0 repeat-min=2", 2},
      {"repeat-start=4 repeat-max=2", 2},
      {"repeat-start=5000", 1000},
  };
  // One block is the default, and a negative repeat-start falls back to it, while 0 is taken
  // literally. repeat-min raises the count (3 and 5 give 5), repeat-max lowers it (4 and 2 give
  // 2), and 1000 is the ceiling however large the attribute is.
  for (const auto& row : cases) {
    ParsedPage page(std::string("<div id=c><p id=t repeat=template ") + row.attributes + "></p></div>");
    RepetitionDocumentDouble document(&page);
    document.dom = false;
    ASSERT_EQ(InitRepetitionElement(&document, page.Id(u"t")), STATUS_OK) << row.attributes;
    EXPECT_EQ(static_cast<size_t>(CountTemplateBlocks(&document, page.Id(u"t"))), row.blocks) << row.attributes;
    // The copies carry no limits of their own.
    MarkupNode* first = page.Id(u"c")->FirstChildNode();
    // With no blocks the first child is the template itself, which rightly still has its
    // attributes, so the checks would fail there.
    if (row.blocks > 0) {
      EXPECT_FALSE(first->HasAttribute(HTML_ATTRIBUTE_REPEAT_START, XML_NS_INDEX_HTML, false));
      EXPECT_FALSE(first->HasAttribute(HTML_ATTRIBUTE_REPEAT_MIN, XML_NS_INDEX_HTML, false));
    }
  }
}

TEST_F(RepetitionTest, ButtonsAreUsableOnlyWhenTheyCanAct) {
  ParsedPage page(
      "<div id=c>"
      "<div repeat=0><input type=move-up id=up0><input type=move-down id=down0><input type=remove id=rm0></div>"
      "<div repeat=1><input type=move-up id=up1><input type=move-down id=down1><input type=add id=add1></div>"
      "<div id=t repeat=template repeat-max=3><input type=move-up id=upt></div>"
      "</div><input type=add template=t id=add><input type=remove id=loose>");
  RepetitionDocumentDouble document(&page);
  // up0 has no block before it and down1 none after it, only the template. upt sits in the
  // template itself, and loose is in no block that it could remove. Activating any of them reports
  // STATUS_NO_STEP.
  for (const char16_t* id : {u"up0", u"down1", u"upt", u"loose"}) {
    EXPECT_TRUE(IsDisabledRepetitionButton(&document, page.Id(id))) << Narrow(id);
    EXPECT_EQ(ActivateRepetitionButton(&document, page.Id(id)), STATUS_NO_STEP) << Narrow(id);
  }
  // The add buttons are usable because two blocks exist and repeat-max allows three.
  for (const char16_t* id : {u"down0", u"up1", u"rm0", u"add", u"add1"}) {
    EXPECT_FALSE(IsDisabledRepetitionButton(&document, page.Id(id))) << Narrow(id);
  }
  // A block the parser finishes makes the move-down buttons before it act.
  ASSERT_EQ(InitRepetitionElement(&document, page.Id(u"up1")->ParentNode()), STATUS_OK);
  // Only down0 changes state when block 1 is finished, since block 0 now has a block to move past.
  // down1 still has none after it and is not marked.
  EXPECT_EQ(document.dirty, std::vector<std::string>({"down0"}));
  // The block's add button adds after its own block; the named one before
  // the template. At repeat-max both are disabled.
  ASSERT_EQ(ActivateRepetitionButton(&document, page.Id(u"add1")), STATUS_OK);
  EXPECT_EQ(Children(page.Id(u"c")), "0 1 2 T");
  EXPECT_TRUE(IsDisabledRepetitionButton(&document, page.Id(u"add")));
  MarkupNode* added = nullptr;
  // Reaching repeat-max is not an error: the status is STATUS_OK and only the null result tells
  // that nothing was added.
  ASSERT_EQ(AddRepetitionBlock(&document, page.Id(u"t"), nullptr, false, 0, &added), STATUS_OK);
  EXPECT_EQ(added, nullptr);

  ASSERT_EQ(ActivateRepetitionButton(&document, page.Id(u"down0")), STATUS_OK);
  EXPECT_EQ(Children(page.Id(u"c")), "1 0 2 T");
  EXPECT_EQ(document.events.back(), "51:t");
  MarkupNode* block0 = page.Id(u"rm0")->ParentNode();
  // A distance larger than the room left is cut short. Block 0 has one block after it, so 5 moves
  // it one place and it stops before the template.
  ASSERT_EQ(MoveRepetitionBlock(&document, block0, 5), STATUS_OK);
  EXPECT_EQ(Children(page.Id(u"c")), "1 2 0 T");
  ASSERT_EQ(MoveRepetitionBlock(&document, block0, -2), STATUS_OK);
  EXPECT_EQ(Children(page.Id(u"c")), "0 1 2 T");
}

TEST_F(RepetitionTest, ABlockBelongsToTheNearestTemplateAfterIt) {
  ParsedPage page("<div id=c><p id=b repeat=0></p><p id=a repeat=template></p><p id=z repeat=template></p></div>");
  RepetitionDocumentDouble document(&page);
  MarkupNode* block = page.Id(u"b");
  EXPECT_TRUE(BlockBelongsToTemplate(block, page.Id(u"a")));
  // Both templates follow the block, but only the nearer one claims it; otherwise it would be
  // counted twice.
  EXPECT_FALSE(BlockBelongsToTemplate(block, page.Id(u"z")));
  EXPECT_EQ(FindBlockTemplate(&document, block), page.Id(u"a"));
  EXPECT_EQ(CountTemplateBlocks(&document, page.Id(u"a")), 1);
  EXPECT_EQ(CountTemplateBlocks(&document, page.Id(u"z")), 0);
}

TEST_F(RepetitionTest, RemovingBelowTheMinimumAddsABlockAgain) {
  for (bool dom : {true, false}) {
    ParsedPage page("<div id=c><p id=t repeat=template repeat-min=2></p></div>");
    RepetitionDocumentDouble document(&page);
    document.dom = dom;
    // The default start of one block is raised to two by repeat-min, giving indexes 0 and 1.
    ASSERT_EQ(CreateStartBlocks(&document, page.Id(u"t")), STATUS_OK);
    ASSERT_EQ(Children(page.Id(u"c")), "0 1 T");
    MarkupNode* first = page.Id(u"c")->FirstChildNode();
    ASSERT_EQ(RemoveRepetitionBlock(&document, first), STATUS_OK);
    if (dom) {
      // With a DOM environment the removed block outlives its removal, so the test takes it over
      // for freeing. In the deferred case it does not, and must not touch the block after the
      // removal has run.
      Released(first);
      EXPECT_EQ(document.prepared, std::vector<MarkupNode*>({first}));
      EXPECT_EQ(document.events, std::vector<std::string>({"49:t", "49:t", "50:t", "49:t"}));
    } else {
      // Nothing leaves until the document runs the deferred removal.
      EXPECT_EQ(Children(page.Id(u"c")), "0 1 T");
      ASSERT_EQ(document.deferred.size(), 1u);
      EXPECT_EQ(document.deferred[0].second, page.Id(u"t"));
      ASSERT_EQ(RunDeferredBlockRemoval(&document, first, page.Id(u"t")), STATUS_OK);
      EXPECT_TRUE(document.events.empty());
    }
    // One block is left after the removal, below the minimum of two, so another is added. It takes
    // index 2, one above the highest left, and the freed 0 is not used again.
    EXPECT_EQ(Children(page.Id(u"c")), "1 2 T") << dom;
  }
}

TEST_F(RepetitionTest, OutOfMemoryAddsNothing) {
  ParsedPage page("<form id=c><div id=t repeat=template><input name=\"row[t]\"><b>x</b></div></form>");
  RepetitionDocumentDouble document(&page);
  document.recording = false;
  MarkupNode* template_element = page.Id(u"t");
  const uint64_t runs = SweepAllocationFailures([&] {
    // Both numbers are read anew in every run, because a run that succeeds adds a block and would
    // upset a comparison with values taken before the sweep.
    const int32_t counter = template_element->GetRepetitionTemplate();
    const int32_t blocks = CountTemplateBlocks(&document, template_element);
    MarkupNode* added = nullptr;
    const Status status = AddRepetitionBlock(&document, template_element, nullptr, false, 0, &added);
    if (status == STATUS_OK) {
      EXPECT_NE(added, nullptr);
      return;
    }
    EXPECT_EQ(status, STATUS_NO_MEMORY);
    EXPECT_EQ(added, nullptr);
    // A failed add must use up no index and leave no half-built block among those counted.
    EXPECT_EQ(template_element->GetRepetitionTemplate(), counter);
    EXPECT_EQ(CountTemplateBlocks(&document, template_element), blocks);
  });
  // Guards against a sweep that never made an allocation fail and so proved nothing.
  EXPECT_GT(runs, 0u);
}

}  // namespace
}  // namespace forms_test
