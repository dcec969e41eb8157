// A line break in a real container beside a left and a right float: the
// line ends, and the clearance its attribute or else its style asks for
// moves the container below the floats it clears.
#include <gtest/gtest.h>

#include <memory>

#include "core/doctree/attributes/attr_entry.h"
#include "core/doctree/parse/builder/cascade_node.h"
#include "core/layout/boxes/block_boxes.h"
#include "core/layout/boxes/light_nodes.h"
#include "core/layout/content/container_content.h"
#include "core/layout/content/container_reflow_state.h"
#include "core/layout/tests/cascade_double.h"
#include "core/layout/tests/content/container_script.h"
#include "core/layout/tests/reflow/reflow_fixture.h"
#include "core/xml/xml_ns_registry.h"

namespace layout_test {
namespace {

// Wires up a container and a line break by hand, with the cascade double giving each node its
// style. The container is laid out once before the tests run, and they then read and reset the y
// of its reflow state.
class LineBreakTest : public ReflowFixture {
 protected:
  void SetUp() override {
    ReflowFixture::SetUp();
    ResetStyle(&parent_style_);
    ResetStyle(&break_style_);
    parent_element_ = Element(HTML_ELEMENT_DIV);
    Own<BoxContent> content = MakeOwn<ContainerContent>();
    ASSERT_NE(content, nullptr);
    parent_ = new (std::nothrow) ScrollBlockBox(parent_element_, std::move(content));
    parent_element_->SetLayoutBox(parent_);
    parent_->AttachLayoutRecord(MakeOwn<LayoutRecord>(nullptr, &parent_node_));
    parent_->GetBoxSide()->SetBoxWidth(300);
    cascade_.styles[&parent_node_] = &parent_style_;
    cascade_.styles[&break_node_] = &break_style_;
    ContainerContent* container = parent_->GetContainerContent();
    cascade_.container = container;
    // Runs before the br and the floats are made, so they take no part in this pass; the floats
    // then go straight into the container's list.
    ASSERT_EQ(container->LayoutChildren(&parent_node_, &context_, nullptr, CONTENT_FROM_START),
              CONTENT_DONE);
    break_element_ = Element(HTML_ELEMENT_BR, parent_element_);
    break_ = new (std::nothrow) LineBreakBox(break_element_);
    break_element_->SetLayoutBox(break_);
    // A left float reaching to 40 and a right one to 70.
    Floats()->RegisterFloat(Float(parent_element_, true, 0, 0, 50, 40));
    Floats()->RegisterFloat(Float(parent_element_, false, 250, 0, 50, 70));
  }
  void TearDown() override {
    // Both boxes are made with plain new and not through the fixture's Make, so they are deleted
    // here, the break before its container.
    delete break_;
    delete parent_;
    ReflowFixture::TearDown();
  }
  FloatList* Floats() { return parent_->GetFormattingContext()->Floats(); }
  int32_t Y() { return parent_->GetContainerContent()->GetReflowState()->y; }

  CascadeDouble cascade_;
  // Takes the address of cascade_, which is declared before it and is therefore already
  // constructed.
  NodeChain chain_{&cascade_};
  LayoutContext context_{nullptr};
  CascadeNode parent_node_;
  CascadeNode break_node_;
  ComputedStyle parent_style_;
  ComputedStyle break_style_;
  MarkupNode* parent_element_ = nullptr;
  MarkupNode* break_element_ = nullptr;
  ScrollBlockBox* parent_ = nullptr;
  LineBreakBox* break_ = nullptr;
};

TEST_F(LineBreakTest, TheAttributeOrElseTheStyleSaysWhichFloatsAreCleared) {
  struct Row {
    const char* name;
    int32_t attribute;  // 0: none
    int16_t style_clear;
    int32_t y;
  } rows[] = {
      {"nothing cleared", 0, CSS_KW_NONE, 0},
      {"style left", 0, CSS_KW_LEFT, 40},
      {"style right", 0, CSS_KW_RIGHT, 70},
      {"style both", 0, CSS_KW_BOTH, 70},
      {"attribute 1 is left", 1, CSS_KW_NONE, 40},
      {"attribute 2 is right", 2, CSS_KW_LEFT, 70},
      {"attribute 3 clears both although the style says none", 3, CSS_KW_NONE, 70},
      {"another attribute leaves the style", 7, CSS_KW_LEFT, 40},
  };
  // Attribute 2 gives 70 where the style's left alone would give 40, so 1, 2 and 3 override the
  // style. The value 7 selects nothing, and the style's 40 applies.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row starts from y 0 without a clear attribute, so neither a position nor an attribute
    // carries over from the row before.
    parent_->GetContainerContent()->GetReflowState()->y = 0;
    break_element_->RemoveAttribute(HTML_ATTRIBUTE_CLEAR, XML_NS_INDEX_HTML, false);
    if (row.attribute) {
      ASSERT_GE(break_element_->SetAttribute(HTML_ATTRIBUTE_CLEAR, ATTR_NUMBER,
                                             static_cast<uintptr_t>(row.attribute), false,
                                             XML_NS_INDEX_HTML, false, false, false, true, false),
                0);
    }
    // The cascade double points at this very object, so changing it in place is enough for the
    // next layout.
    break_style_.clear = row.style_clear;
    break_element_->SetState(MarkupNode::STATE_BOX_DIRTY | MarkupNode::STATE_CHANGE_ORIGIN, true);
    EXPECT_EQ(break_->Layout(&break_node_, &context_, nullptr, INT32_MIN), LAYOUT_CONTINUE);
    // Rows that clear something must land exactly on a float's bottom; the row that clears nothing
    // gets just this lower bound.
    EXPECT_GE(Y(), row.y);
    if (row.y) {
      EXPECT_EQ(Y(), row.y);
    }
    EXPECT_FALSE(
        break_element_->HasState(MarkupNode::STATE_BOX_DIRTY | MarkupNode::STATE_CHANGE_ORIGIN));
  }
}

TEST_F(LineBreakTest, ABreakOutsideAContainerBeingLaidOutOnlyGetsItsStyleReady) {
  // With no container in the cascade the break still answers LAYOUT_CONTINUE, but the dirty state
  // stays set and y stays 0, which shows that the line and the clearance were left alone.
  cascade_.container = nullptr;
  break_element_->SetState(MarkupNode::STATE_BOX_DIRTY, true);
  EXPECT_EQ(break_->Layout(&break_node_, &context_, nullptr, INT32_MIN), LAYOUT_CONTINUE);
  EXPECT_TRUE(break_element_->HasState(MarkupNode::STATE_BOX_DIRTY));
  EXPECT_EQ(Y(), 0);
}

}  // namespace
}  // namespace layout_test
