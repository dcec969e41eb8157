// Restyling over small trees: the cost of attribute changes, the elements a
// state change restyles (hover through ancestors, the sheets' sibling
// reach, unchanged form states), change flags as marks and repaints, the
// style pass before layout and the box checks after a rule change.
#include "core/doctree/layout/restyle.h"

#include <gtest/gtest.h>

#include "core/doctree/layout/page_layout_state.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/selector_dependencies.h"
#include "core/doctree/testing/layout_node_double.h"
#include "core/doctree/testing/page_layout_host_double.h"
#include "core/doctree/testing/restyle_host_double.h"
#include "core/doctree/tests/doctree_fixture.h"
#include "core/doctree/tests/tree_builder_doubles.h"
#include "core/xml/xml_ns_registry.h"

namespace {

using doctree_test::PageLayoutHostDouble;
using doctree_test::RestyleHostDouble;

// A box of a chosen kind.
class KindBox final : public LayoutNodeDouble {
 public:
  explicit KindBox(MarkupNode* element) : LayoutNodeDouble(element) {}
  bool IsBlockContainer() const noexcept override { return block; }
  bool IsInline() const noexcept override { return inline_box; }
  bool IsFloat() const noexcept override { return floats; }
  bool IsPluginContent() const noexcept override { return plugin; }
  bool IsFormControlContent() const noexcept override { return form_control; }
  // The answers are read from these fields at each call, so a test can change the kind of a box
  // after attaching it.
  bool block = false, inline_box = false, floats = false, plugin = false, form_control = false;
};

// The tree starts as root, html and body, all without boxes. Tests add elements, describe hover,
// form states or box styles in restyle_, and then read the marks on the nodes and the records of
// the two hosts.
class RestyleTest : public doctree_test::DoctreeFixture {
 protected:
  void SetUp() override {
    DoctreeFixture::SetUp();
    root_ = MarkupNode::Create();
    html_ = Add(root_, HTML_ELEMENT_HTML);
    body_ = Add(html_, HTML_ELEMENT_BODY);
    host_.root = root_;
    host_.view = &page_;
    // With no layout pending, a repaint can happen at once; tests that need the other path turn
    // this on.
    host_.root_needs_layout = false;
    // Styles, hover and repaints are asked of a second host, so the state needs both before it can
    // restyle.
    state_.SetRestyleHost(&restyle_);
    restyle_.body = body_;
  }
  void TearDown() override {
    // Nodes only borrow their boxes. They are detached first, so that deleting the tree cannot
    // reach boxes freed by boxes_.clear().
    for (MarkupNode* node = root_; node; node = static_cast<MarkupNode*>(node->Next()))
      node->SetLayoutBox(nullptr);
    boxes_.clear();
    MarkupNode::DeleteSubtree(root_);
    ExpectAllReturned();
    DoctreeFixture::TearDown();
  }
  // New elements count as already styled and as depending on dynamic states, so a later stale mark
  // comes from the change being tested.
  MarkupNode* Add(MarkupNode* parent, int32_t type) {
    MarkupNode* node = Element(type, XML_NS_INDEX_HTML);
    node->AppendTo(parent);
    node->SetState(MarkupNode::STATE_DYNAMIC_PSEUDO_DEPENDENT | MarkupNode::STATE_STYLE_COMPUTED,
                   true);
    return node;
  }
  KindBox* Box(MarkupNode* element) {
    // boxes_ owns the box and the element gets a plain pointer. The vector may grow without harm,
    // because it moves the owners and not the boxes.
    boxes_.push_back(std::unique_ptr<KindBox>(new (std::nothrow) KindBox(element)));
    element->SetLayoutBox(boxes_.back().get());
    return boxes_.back().get();
  }
  // Clears the three marks on the whole tree in document order. It leaves the computed mark alone,
  // so the elements still count as styled.
  void ClearMarks() {
    for (MarkupNode* node = root_; node; node = static_cast<MarkupNode*>(node->Next()))
      node->SetState(MarkupNode::STATE_STYLE_STALE | MarkupNode::STATE_BOX_DIRTY |
                         MarkupNode::STATE_STRUCTURE_DIRTY,
                     false);
  }
  static bool Stale(const MarkupNode* node) {
    return node->HasState(MarkupNode::STATE_STYLE_STALE);
  }

  MarkupNode* root_ = nullptr;
  MarkupNode* html_ = nullptr;
  MarkupNode* body_ = nullptr;
  tree_builder_test::PageDouble page_;
  PageLayoutHostDouble host_;
  RestyleHostDouble restyle_;
  // Built with the address of host_, which is therefore declared above it.
  PageLayoutState state_{&host_};
  std::vector<std::unique_ptr<KindBox>> boxes_;
};

TEST_F(RestyleTest, AttributeChangesCostWhatTheirElementsNeed) {
  struct Row {
    int32_t element, attribute;
    uint32_t namespace_type;
    bool maps;
    uint32_t expected;
  };
  // The same attribute costs differently by element: align needs a new structure on an image,
  // layout on a div and a repaint on a span. An attribute not in the table gets the dearest
  // answer, a new structure, while class costs nothing here. The 0x42 for a font size includes the
  // bit that also reaches form controls inside.
  const Row rows[] = {
      {HTML_ELEMENT_IMG, HTML_ATTRIBUTE_ALIGN, XML_NS_TYPE_HTML, false, CHANGE_STRUCTURE},
      {HTML_ELEMENT_DIV, HTML_ATTRIBUTE_ALIGN, XML_NS_TYPE_HTML, false, CHANGE_LAYOUT},
      {HTML_ELEMENT_SPAN, HTML_ATTRIBUTE_ALIGN, XML_NS_TYPE_HTML, false, CHANGE_REPAINT},
      {HTML_ELEMENT_SPAN, 4000, XML_NS_TYPE_HTML, false, CHANGE_STRUCTURE},  // not in the table
      {HTML_ELEMENT_SPAN, HTML_ATTRIBUTE_CLASS, XML_NS_TYPE_HTML, false, 0},
      {HTML_ELEMENT_SPAN, 1, XML_NS_TYPE_HTML, false, 0},
      {HTML_ELEMENT_TD, HTML_ATTRIBUTE_BGCOLOR, XML_NS_TYPE_HTML, false, CHANGE_REPAINT},
      {HTML_ELEMENT_DIV, HTML_ATTRIBUTE_BGCOLOR, XML_NS_TYPE_HTML, false, 0},
      {HTML_ELEMENT_FONT, HTML_ATTRIBUTE_SIZE, XML_NS_TYPE_HTML, false, 0x42},
      {HTML_ELEMENT_SELECT, HTML_ATTRIBUTE_SIZE, XML_NS_TYPE_HTML, false, CHANGE_STRUCTURE},
      {HTML_ELEMENT_OL, HTML_ATTRIBUTE_TYPE, XML_NS_TYPE_HTML, false, CHANGE_REPAINT},
      {HTML_ELEMENT_BUTTON, HTML_ATTRIBUTE_TYPE, XML_NS_TYPE_HTML, false, CHANGE_STRUCTURE},
      {HTML_ELEMENT_DIV, HTML_ATTRIBUTE_TYPE, XML_NS_TYPE_HTML, false, 0},
      {HTML_ELEMENT_DIV, HTML_ATTRIBUTE_WIDTH, XML_NS_TYPE_HTML, true, CHANGE_STRUCTURE},
      {HTML_ELEMENT_SPAN, HTML_ATTRIBUTE_WIDTH, XML_NS_TYPE_HTML, false, 0},
      {HTML_ELEMENT_DIV, HTML_ATTRIBUTE_HEIGHT, XML_NS_TYPE_HTML, true, CHANGE_LAYOUT},
      {HTML_ELEMENT_TABLE, HTML_ATTRIBUTE_BACKGROUND, XML_NS_TYPE_HTML, true, CHANGE_REPAINT},
      {HTML_ELEMENT_BODY, HTML_ATTRIBUTE_MARGINHEIGHT, XML_NS_TYPE_HTML, false, CHANGE_LAYOUT},
      {HTML_ELEMENT_IFRAME, HTML_ATTRIBUTE_FRAMEBORDER, XML_NS_TYPE_HTML, false, CHANGE_LAYOUT},
      {HTML_ELEMENT_P, WML_ATTRIBUTE_MODE, XML_NS_TYPE_WML, false, CHANGE_LAYOUT},
      {HTML_ELEMENT_DIV, WML_ATTRIBUTE_MODE, XML_NS_TYPE_WML, false, 0},
  };
  for (const Row& row : rows) {
    // Element and attribute are joined in one number, so a failure names its row: the last four
    // digits are the attribute.
    SCOPED_TRACE(row.element * 10000 + row.attribute);
    MarkupNode* element = Add(body_, row.element);
    // Width, height and background are expected to cost something in the rows where the attribute
    // maps to style.
    restyle_.maps_to_style = row.maps;
    EXPECT_EQ(AttributeChangeImpact(&state_, element, row.attribute, row.namespace_type),
              row.expected);
  }
}

TEST_F(RestyleTest, AnAncestorOfTheHoveredElementGetsHoverAndLosesItWhenThePointerLeaves) {
  MarkupNode* outer = Add(body_, HTML_ELEMENT_DIV);
  MarkupNode* inner = Add(outer, HTML_ELEMENT_SPAN);
  // The pointer is over the inner span, but the change is applied to the outer div, so hover has
  // to be found by looking up from the hovered element.
  restyle_.hovered = inner;
  restyle_.pressed = outer;
  ASSERT_EQ(ApplyPseudoClassChanges(&state_, outer, RESTYLE_HOVER_FOCUS_ACTIVE, false, 0, 0, false),
            STATUS_OK);
  EXPECT_EQ(outer->StoredDynamicState(), ELEMENT_STATE_HOVER | ELEMENT_STATE_ACTIVE);
  EXPECT_TRUE(Stale(outer));
  EXPECT_TRUE(Stale(inner));  // with its subtree
  // pressed still names the outer div, yet the stored state falls to 0 below: active does not
  // outlast the hover.
  restyle_.hovered = nullptr;
  ASSERT_EQ(ApplyPseudoClassChanges(&state_, outer, RESTYLE_HOVER_FOCUS_ACTIVE, false, 0, 0, false),
            STATUS_OK);
  EXPECT_EQ(outer->StoredDynamicState(), 0u);
  // Focus: the focused element, or the highlighted one without a pre-focus mark.
  restyle_.highlighted = inner;
  ASSERT_EQ(ApplyPseudoClassChanges(&state_, inner, SELECTOR_DEPENDS_FOCUS, false, 0, 0, false),
            STATUS_OK);
  EXPECT_EQ(inner->StoredDynamicState(), ELEMENT_STATE_FOCUS);
  // The pre-focus mark cancels the focus that highlighting alone had given a moment earlier.
  restyle_.prefocus_marked = inner;
  ASSERT_EQ(ApplyPseudoClassChanges(&state_, inner, SELECTOR_DEPENDS_FOCUS, false, 0, 0, false),
            STATUS_OK);
  EXPECT_EQ(inner->StoredDynamicState(), 0u);
  // A detached element is left alone.
  MarkupNode* detached = Element(HTML_ELEMENT_DIV, XML_NS_INDEX_HTML);
  restyle_.hovered = detached;
  EXPECT_EQ(
      ApplyPseudoClassChanges(&state_, detached, RESTYLE_HOVER_FOCUS_ACTIVE, true, 0, 0, false),
      STATUS_OK);
  EXPECT_EQ(detached->StoredDynamicState(), 0u);
  // This element never joined the tree, so TearDown would not free it.
  MarkupNode::DeleteSubtree(detached);
}

TEST_F(RestyleTest, TheSiblingReachBoundsWhatAChangeRestyles) {
  struct Row {
    int32_t reach;
    bool skip_self;
    const char* stale;  // of the six siblings, 1 restyled
  };
  // A reach of 2 stops before the third sibling after the element; without
  // the element itself its own hover state is left as it was.
  const Row rows[] = {
      {2, false, "011100"}, {0, false, "010000"}, {2, true, "011100"}, {9, false, "011111"}};
  // The second of six siblings is restyled. Reach 0 marks it alone, reach 2 adds the next two, and
  // reach 9 runs to the last sibling. The first one is before the element and stays unmarked in
  // all rows.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.stale);
    MarkupNode* parent = Add(body_, HTML_ELEMENT_DIV);
    MarkupNode* after = Add(body_, HTML_ELEMENT_DIV);
    std::vector<MarkupNode*> children;
    for (int i = 0; i < 6; ++i) children.push_back(Add(parent, HTML_ELEMENT_SPAN));
    // A child of the restyled element, to show that the subtree is covered and does not use up the
    // reach.
    MarkupNode* nested = Add(children[1], HTML_ELEMENT_SPAN);
    restyle_.reach = row.reach;
    restyle_.hovered = children[1];
    // Elements of earlier rows stay under the body, so old marks are removed before this row is
    // applied.
    ClearMarks();
    ASSERT_EQ(ApplyPseudoClassChanges(&state_, children[1], SELECTOR_DEPENDS_HOVER, true, 0, 0,
                                      row.skip_self),
              STATUS_OK);
    std::string stale;
    for (MarkupNode* child : children) stale += Stale(child) ? '1' : '0';
    EXPECT_EQ(stale, row.stale);
    EXPECT_TRUE(Stale(nested));  // in document order after its parent
    EXPECT_FALSE(Stale(after));  // the end when the siblings run out
    // Skipping the element leaves its stored state at 0 although the pointer is over it; its style
    // is marked stale all the same.
    EXPECT_EQ(children[1]->StoredDynamicState(), row.skip_self ? 0u : ELEMENT_STATE_HOVER);
  }
}

TEST_F(RestyleTest, AFormControlWhoseStatesDidNotChangeIsNotRestyled) {
  MarkupNode* input = Add(body_, HTML_ELEMENT_INPUT);
  // The stored states start without this one, so the first call sees a difference, stores the new
  // states and marks the control.
  restyle_.form_states[input] = SELECTOR_DEPENDS_CHECKED;
  ASSERT_EQ(ApplyPseudoClassChanges(&state_, input, RESTYLE_FORM_STATES, false, 0, 0, false),
            STATUS_OK);
  EXPECT_TRUE(Stale(input));
  EXPECT_EQ(restyle_.stored_states[input], SELECTOR_DEPENDS_CHECKED);
  ClearMarks();
  // The stored states now equal the current ones, so the same call finds nothing to do.
  ASSERT_EQ(ApplyPseudoClassChanges(&state_, input, RESTYLE_FORM_STATES, false, 0, 0, false),
            STATUS_OK);
  EXPECT_FALSE(Stale(input));
  restyle_.out_of_memory = true;
  // The states must differ again, otherwise the call would end before it needs memory and the
  // failure would not show.
  restyle_.form_states[input] = 0;
  EXPECT_EQ(ApplyPseudoClassChanges(&state_, input, RESTYLE_FORM_STATES, false, 0, 0, false),
            STATUS_NO_MEMORY);
}

TEST_F(RestyleTest, ABackgroundChangeRepaintsTheCellOrMarksItWhenLayoutIsPending) {
  MarkupNode* cell = Add(body_, HTML_ELEMENT_TD);
  Box(cell);
  // No selector dependency is given, so the repaint comes from the attribute alone: a background
  // colour on a cell costs a repaint.
  ASSERT_EQ(ApplyPseudoClassChanges(&state_, cell, 0, false, HTML_ATTRIBUTE_BGCOLOR,
                                    XML_NS_TYPE_HTML, false),
            STATUS_OK);
  ASSERT_EQ(restyle_.repaints.size(), 1u);
  EXPECT_EQ(restyle_.repaints[0].x, 10);
  EXPECT_EQ(restyle_.repaints[0].width, 50);
  EXPECT_EQ(restyle_.repaints[0].height, 10);
  EXPECT_FALSE(cell->HasState(MarkupNode::STATE_BOX_DIRTY));
  // When layout is due anyway, the cell is marked for it instead of being painted now, and the
  // number of repaints stays at 1.
  host_.root_needs_layout = true;
  state_.ApplyChangeFlags(cell, CHANGE_REPAINT);
  EXPECT_TRUE(cell->HasState(MarkupNode::STATE_BOX_DIRTY));
  EXPECT_EQ(restyle_.repaints.size(), 1u);
  // A new structure wins over everything else.
  state_.ApplyChangeFlags(cell, CHANGE_STRUCTURE | CHANGE_LAYOUT);
  EXPECT_TRUE(cell->HasState(MarkupNode::STATE_STRUCTURE_DIRTY));
  // 0x40 also marks the form controls inside.
  MarkupNode* font = Add(body_, HTML_ELEMENT_FONT);
  MarkupNode* field = Add(font, HTML_ELEMENT_INPUT);
  // The mark goes by the kind of the box, so the input needs a box that says it is a form control.
  Box(field)->form_control = true;
  state_.ApplyChangeFlags(font, CHANGE_LAYOUT_FORM_CONTROLS | CHANGE_LAYOUT);
  EXPECT_TRUE(field->HasState(MarkupNode::STATE_BOX_DIRTY));
  EXPECT_TRUE(font->HasState(MarkupNode::STATE_BOX_DIRTY));
}

TEST_F(RestyleTest, TheStylePassRestylesWhatIsStaleAndTakesTheCanvasFromTheBody) {
  MarkupNode* kept = Add(body_, HTML_ELEMENT_DIV);
  MarkupNode* inside = Add(kept, HTML_ELEMENT_SPAN);
  MarkupNode* stale = Add(body_, HTML_ELEMENT_DIV);
  MarkupNode* stale_child = Add(stale, HTML_ELEMENT_SPAN);
  // Nothing computed yet: every element.
  EXPECT_EQ(state_.RecomputeStyles(true), STATUS_OK);
  // html, body and the four new elements. The document root is walked from but not styled itself.
  EXPECT_EQ(restyle_.styled.size(), 6u);
  EXPECT_TRUE(root_->HasState(MarkupNode::STATE_STYLE_COMPUTED));
  // The root stale, one subtree stale: only that path.
  restyle_.styled.clear();
  // The mark covers the subtree, so the child is restyled with its parent, while the other div and
  // its span are left out.
  stale->MarkPropsDirty(&page_, 0, true);
  // A trap: the body is not restyled in this pass, so its flags must not be asked for and the
  // canvas stays as it is.
  restyle_.style_flags[body_] = CHANGE_LAYOUT;
  EXPECT_EQ(state_.RecomputeStyles(true), STATUS_OK);
  EXPECT_EQ(restyle_.styled, (std::vector<MarkupNode*>{stale, stale_child}));
  EXPECT_FALSE(root_->HasState(MarkupNode::STATE_STYLE_STALE));
  EXPECT_TRUE(restyle_.canvas_from.empty());
  (void)kept;
  (void)inside;
  // A change on the html element updates the canvas from the body.
  restyle_.styled.clear();
  html_->MarkPropsDirty(&page_, 0, true);
  // The change is on html but the canvas is taken from the body, the element recorded below.
  restyle_.style_flags[html_] = CHANGE_REPAINT;
  EXPECT_EQ(state_.RecomputeStyles(true), STATUS_OK);
  EXPECT_EQ(restyle_.canvas_from, std::vector<MarkupNode*>{body_});
  EXPECT_EQ(state_.ApplyElementStyle(body_), 0);
  // Out of memory.
  root_->SetState(MarkupNode::STATE_STYLE_COMPUTED, false);
  // From here styling fails. The whole pass reports it as a status, while styling a single element
  // returns the plain number.
  restyle_.style_answer = STATUS_NO_MEMORY.Value();
  EXPECT_EQ(state_.RecomputeStyles(false), STATUS_NO_MEMORY);
  EXPECT_EQ(state_.ApplyElementStyle(body_), STATUS_NO_MEMORY.Value());
}

TEST_F(RestyleTest, BoxesThatNoLongerFitTheirDisplayAreRebuilt) {
  struct Row {
    int32_t element;
    BoxDisplay display;
    bool block_box, inline_box;
    bool rebuilt;
  };
  // A block display needs a block box and an inline display an inline one, otherwise a new
  // structure is due. A table goes with a block box and an inline table with an inline box. The
  // image is rebuilt even though its box matches.
  const Row rows[] = {
      {HTML_ELEMENT_P, BoxDisplay::BLOCK, true, false, false},
      {HTML_ELEMENT_P, BoxDisplay::INLINE, true, false, true},
      {HTML_ELEMENT_P, BoxDisplay::BLOCK, false, true, true},
      {HTML_ELEMENT_SPAN, BoxDisplay::INLINE, false, true, false},
      {HTML_ELEMENT_SPAN, BoxDisplay::BLOCK, false, true, true},
      {HTML_ELEMENT_IMG, BoxDisplay::INLINE, false, true, true},  // always a new structure
      {HTML_ELEMENT_TABLE, BoxDisplay::TABLE, true, false, false},
      {HTML_ELEMENT_TABLE, BoxDisplay::INLINE_TABLE, false, true, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.element);
    // The marks of the previous round, including those on html and body, are gone before a new
    // element is judged.
    ClearMarks();
    MarkupNode* element = Add(body_, row.element);
    KindBox* box = Box(element);
    box->block = row.block_box;
    box->inline_box = row.inline_box;
    restyle_.box_styles[element] = BoxStyle{row.display, false, true};
    state_.CheckBoxKinds(true, false, false);
    EXPECT_EQ(element->HasState(MarkupNode::STATE_STRUCTURE_DIRTY), row.rebuilt);
    // This holds in all rows: an element whose box still fits is laid out again without being
    // rebuilt.
    EXPECT_TRUE(element->HasState(MarkupNode::STATE_BOX_DIRTY));
    // The box stays in boxes_ until TearDown, so the element lets go of it before it is deleted.
    element->SetLayoutBox(nullptr);
    MarkupNode::DeleteSubtree(element);
  }
  // A float box without the display-only flag, a style float with it.
  MarkupNode* floating = Add(body_, HTML_ELEMENT_SPAN);
  KindBox* box = Box(floating);
  box->inline_box = true;
  box->floats = true;
  restyle_.box_styles[floating] = BoxStyle{BoxDisplay::INLINE, true, true};
  ClearMarks();
  // The tolerant call has to come first: a structure mark set by the stricter one would stay and
  // make this check fail.
  state_.CheckBoxKinds(false, true, false);
  EXPECT_FALSE(floating->HasState(MarkupNode::STATE_STRUCTURE_DIRTY));
  state_.CheckBoxKinds(false, false, false);
  EXPECT_TRUE(floating->HasState(MarkupNode::STATE_STRUCTURE_DIRTY));
}

TEST_F(RestyleTest, PluginBoxesAreMarkedForANewStructure) {
  MarkupNode* object = Add(body_, HTML_ELEMENT_OBJECT);
  MarkupNode* div = Add(body_, HTML_ELEMENT_DIV);
  Box(div);
  // The object has no box yet and the div's box is not a plugin, so nothing is found and the
  // answer is 0.
  EXPECT_EQ(state_.RebuildPluginBoxes(), 0);
  Box(object)->plugin = true;
  EXPECT_EQ(state_.RebuildPluginBoxes(), 1);
  // The element type is not enough: the object is marked only once its box says it holds a plugin.
  EXPECT_TRUE(object->HasState(MarkupNode::STATE_STRUCTURE_DIRTY));
  EXPECT_FALSE(div->HasState(MarkupNode::STATE_STRUCTURE_DIRTY));
  EXPECT_TRUE(state_.IsPluginRebuild());
}

TEST_F(RestyleTest, AHundredThousandDeepPageRestylesAndChecksItsBoxesInLoops) {
  MarkupNode* parent = body_;
  // Each div is the child of the one before, which makes the tree 100000 levels deep. A walk that
  // called itself per level could run out of stack here.
  for (int i = 0; i < 100000; ++i) parent = Add(parent, HTML_ELEMENT_DIV);
  restyle_.hovered = parent;
  // The change is applied to the topmost div while the pointer is over the deepest one, so both
  // the search for hover and the marking cross the full depth.
  ASSERT_EQ(ApplyPseudoClassChanges(&state_, body_->FirstChildNode(), SELECTOR_DEPENDS_HOVER, true,
                                    0, 0, false),
            STATUS_OK);
  EXPECT_TRUE(Stale(parent));
  root_->SetState(MarkupNode::STATE_STYLE_COMPUTED, false);
  EXPECT_EQ(state_.RecomputeStyles(false), STATUS_OK);
  // The 100000 divs plus html and body.
  EXPECT_EQ(restyle_.styled.size(), 100002u);
  // There is nothing to compare afterwards; coming back from this walk is the check.
  state_.CheckBoxKinds(true, false, true);
}

}  // namespace
