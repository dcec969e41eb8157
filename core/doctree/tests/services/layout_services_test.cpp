// What layout, plug-ins and the page ask of an element: a fragment root for
// scripts, a restyle of the whole document, the boxes a change of the
// display settings marks and the private values other parts keep on it.
#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <vector>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/doctree/document/markup_document.h"
#include "core/doctree/layout/page_layout_state.h"
#include "core/doctree/loads/inline_load_record.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/testing/layout_node_double.h"
#include "core/doctree/testing/page_layout_host_double.h"
#include "core/doctree/tests/doctree_fixture.h"
#include "core/doctree/tests/document_page_doubles.h"
#include "core/doctree/tests/tree_builder_doubles.h"
#include "core/xml/xml_ns_registry.h"

namespace {

class LayoutServicesTest : public doctree_test::DoctreeFixture {
 protected:
  void TearDown() override {
    ExpectAllReturned();
    DoctreeFixture::TearDown();
  }
};

TEST_F(LayoutServicesTest, AFragmentRootIsAClosedImpliedRootChargedAndCounted) {
  const int32_t namespace_zero = RefCount(0);
  MarkupNode* root = nullptr;
  ASSERT_EQ(MarkupNode::CreateFragmentRoot(&root), STATUS_OK);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->Type(), NODE_TYPE_ROOT);
  EXPECT_EQ(root->Origin(), NODE_ORIGIN_IMPLIED);
  EXPECT_TRUE(root->IsClosed());
  EXPECT_FALSE(root->HasDocumentReferences());
  EXPECT_EQ(root->Parent(), nullptr);
  EXPECT_EQ(Used(), MarkupNode::NODE_CHARGE);
  EXPECT_EQ(RefCount(0), namespace_zero + 1);
  MarkupNode::DeleteSubtree(root);
  ExpectAllReturned();

  // Out of memory: no node, nothing charged or counted.
  const uint64_t failures = SweepAllocationFailures([&] {
    MarkupNode* made = reinterpret_cast<MarkupNode*>(1);
    const Status status = MarkupNode::CreateFragmentRoot(&made);
    if (status == STATUS_OK) {
      MarkupNode::DeleteSubtree(made);
    } else {
      EXPECT_EQ(status, STATUS_NO_MEMORY);
      EXPECT_EQ(made, nullptr);
    }
    ExpectAllReturned();
  });
  EXPECT_GE(failures, 1u);
}

// The document's layout state lays it out again; restyling all first
// marks the root's styles stale and its structure for a rebuild.
TEST_F(LayoutServicesTest, ARestyleOfTheDocumentRunsItsLayoutStateFromTheRoot) {
  MarkupNode* root = MarkupNode::Create();
  ASSERT_NE(root, nullptr);
  MarkupNode* body = Element(HTML_ELEMENT_BODY, XML_NS_INDEX_HTML);
  body->AppendTo(root);
  {
    document_test::PageHost page;
    MarkupDocument document{&page, nullptr, nullptr, nullptr};
    bool reflowed = true;
    // Without a layout state nothing runs.
    EXPECT_EQ(body->RestyleDocument(&document, &reflowed, true, false), 0);
    EXPECT_FALSE(reflowed);
    EXPECT_FALSE(root->HasState(MarkupNode::STATE_STRUCTURE_DIRTY));
    EXPECT_EQ(body->RestyleDocument(nullptr, &reflowed, true, false), 0);

    doctree_test::PageLayoutHostDouble host;
    tree_builder_test::PageDouble view;
    host.root = root;
    host.view = &view;
    host.root_has_box = false;
    host.root_needs_layout = true;
    Own<PageLayoutState> state = MakeOwn<PageLayoutState>(&host);
    document.SetLayoutState(state.get());
    EXPECT_EQ(body->RestyleDocument(&document, &reflowed, false, false), 0);
    EXPECT_TRUE(reflowed);
    EXPECT_FALSE(root->HasState(MarkupNode::STATE_STRUCTURE_DIRTY));
    // Laid out: a plain reflow finds nothing to do; restyling all builds
    // the boxes again.
    EXPECT_EQ(host.log, "BF");
    host.log.clear();
    EXPECT_EQ(body->RestyleDocument(&document, &reflowed, false, false), 0);
    EXPECT_FALSE(reflowed);
    EXPECT_EQ(host.log, "");
    host.root_needs_layout = true;
    EXPECT_EQ(body->RestyleDocument(&document, &reflowed, true, false), 0);
    EXPECT_TRUE(reflowed);
    EXPECT_EQ(host.log, "BF");
    EXPECT_TRUE(root->HasState(MarkupNode::STATE_STRUCTURE_DIRTY));
    EXPECT_TRUE(body->HasState(MarkupNode::STATE_STRUCTURE_DIRTY));
    EXPECT_EQ(state->ReflowCount(), 2);
    // An interrupted pass is answered as such.
    host.answers = {LAYOUT_INTERRUPTED};
    host.root_needs_layout = true;
    EXPECT_EQ(body->RestyleDocument(&document, &reflowed, false, true), LAYOUT_INTERRUPTED);
    EXPECT_FALSE(reflowed);
    document.SetLayoutState(nullptr);
  }
  MarkupNode::DeleteSubtree(root);
}

class SettingBox final : public LayoutNodeDouble {
 public:
  SettingBox(MarkupNode* element, bool depends) : LayoutNodeDouble(element), depends_(depends) {}
  bool DependsOnDisplaySettings() const noexcept override { return depends_; }

 private:
  bool depends_;
};

// Each node whose box depends on the display settings is marked for box
// layout (its ancestors with it, as any box mark); the walk does not go
// below a node without a box, nor outside the root it starts from.
TEST_F(LayoutServicesTest, DisplaySettingsMarkTheBoxesThatDependOnThem) {
  MarkupNode* root = MarkupNode::Create();
  ASSERT_NE(root, nullptr);
  MarkupNode* body = Element(HTML_ELEMENT_BODY, XML_NS_INDEX_HTML);
  MarkupNode* image = Element(HTML_ELEMENT_IMG, XML_NS_INDEX_HTML);
  MarkupNode* plain = Element(HTML_ELEMENT_DIV, XML_NS_INDEX_HTML);
  MarkupNode* hidden = Element(HTML_ELEMENT_DIV, XML_NS_INDEX_HTML);
  MarkupNode* below_hidden = Element(HTML_ELEMENT_IMG, XML_NS_INDEX_HTML);
  MarkupNode* beside = Element(HTML_ELEMENT_DIV, XML_NS_INDEX_HTML);
  MarkupNode* outside = Element(HTML_ELEMENT_IMG, XML_NS_INDEX_HTML);
  body->AppendTo(root);
  plain->AppendTo(body);
  image->AppendTo(plain);
  hidden->AppendTo(body);
  below_hidden->AppendTo(hidden);
  beside->AppendTo(body);
  outside->AppendTo(root);
  std::vector<std::unique_ptr<SettingBox>> boxes;
  auto box = [&](MarkupNode* element, bool depends) {
    boxes.push_back(std::unique_ptr<SettingBox>(new (std::nothrow) SettingBox(element, depends)));
    element->SetLayoutBox(boxes.back().get());
  };
  box(root, false);
  box(body, false);
  box(plain, false);
  box(image, true);
  box(below_hidden, true);
  box(beside, false);
  box(outside, true);
  tree_builder_test::PageDouble page;
  page.shown = false;

  body->MarkSettingDependentBoxes(&page);
  auto dirty = [](MarkupNode* node) { return node->HasState(MarkupNode::STATE_BOX_DIRTY); };
  EXPECT_TRUE(dirty(image));
  EXPECT_TRUE(dirty(plain));
  EXPECT_TRUE(dirty(body));
  EXPECT_FALSE(dirty(below_hidden));
  EXPECT_FALSE(dirty(hidden));
  EXPECT_FALSE(dirty(beside));
  EXPECT_FALSE(dirty(outside));
  // Only the box mark: the page is not told to rebuild or lay out all.
  EXPECT_EQ(page.boxes_told, 0);
  EXPECT_EQ(page.full_layouts, 0);

  // A root without a box marks nothing.
  image->SetState(MarkupNode::STATE_BOX_DIRTY, false);
  hidden->MarkSettingDependentBoxes(&page);
  EXPECT_FALSE(dirty(below_hidden));
  for (auto& each : boxes) each->GetElement()->SetLayoutBox(nullptr);
  MarkupNode::DeleteSubtree(root);
}

// A box that offers what it is given.
class OfferingBox final : public LayoutNodeDouble {
 public:
  using LayoutNodeDouble::LayoutNodeDouble;
  void* GetOfferedObject() noexcept override { return offered; }
  void* offered = nullptr;
};

// A box's offer decides while the element has a box, even when it offers
// nothing; without one the kept plug-in object answers.
TEST_F(LayoutServicesTest, TheBoxsObjectComesBeforeThePluginObject) {
  MarkupNode* object = Element(HTML_ELEMENT_OBJECT, XML_NS_INDEX_HTML);
  ASSERT_NE(object, nullptr);
  int plugin = 0;
  int widget = 0;
  OfferingBox box(object);
  struct Row {
    bool has_box;
    void* offered;
    void* kept;
    void* answer;
  } rows[] = {
      {false, nullptr, nullptr, nullptr}, {false, nullptr, &plugin, &plugin},
      {true, &widget, &plugin, &widget},  {true, nullptr, &plugin, nullptr},
      {true, &widget, nullptr, &widget},
  };
  for (const Row& row : rows) {
    box.offered = row.offered;
    object->SetLayoutBox(row.has_box ? &box : nullptr);
    ASSERT_EQ(object->SetPluginObject(row.kept), STATUS_OK);
    EXPECT_EQ(object->GetPluginOrLayoutObject(), row.answer)
        << row.has_box << " " << (row.offered != nullptr) << " " << (row.kept != nullptr);
  }
  object->SetLayoutBox(nullptr);
  ASSERT_EQ(object->SetPluginObject(nullptr), STATUS_OK);
  MarkupNode::DeleteSubtree(object);
}

TEST_F(LayoutServicesTest, PrivateValuesAreStoredForOtherPartsAndReadBack) {
  MarkupNode* object = Element(HTML_ELEMENT_OBJECT, XML_NS_INDEX_HTML);
  ASSERT_NE(object, nullptr);
  auto get = [&](int32_t code, uint32_t kind) {
    return object->GetAttribute(code, kind, 99, ATTR_GROUP_MARKUP, true);
  };
  ASSERT_EQ(object->SetScriptLayoutFlag(true), STATUS_OK);
  EXPECT_EQ(get(ATTR_PRIVATE_SCRIPT_LAYOUT_FLAG, ATTR_BOOL), 1u);
  ASSERT_EQ(object->SetScriptLayoutFlag(false), STATUS_OK);
  EXPECT_EQ(get(ATTR_PRIVATE_SCRIPT_LAYOUT_FLAG, ATTR_BOOL), 0u);

  ASSERT_EQ(object->SetLayoutContentNumbers(-7, 40), STATUS_OK);
  int32_t x = 0, y = 0;
  object->GetSavedScrollPosition(&x, &y);
  EXPECT_EQ(x, -7);
  EXPECT_EQ(y, 40);

  int plugin = 0;
  ASSERT_EQ(object->SetPluginObject(&plugin), STATUS_OK);
  EXPECT_EQ(get(ATTR_PRIVATE_PLUGIN_OBJECT, ATTR_NUMBER), reinterpret_cast<uintptr_t>(&plugin));
  ASSERT_EQ(object->SetPluginObject(nullptr), STATUS_OK);
  EXPECT_EQ(get(ATTR_PRIVATE_PLUGIN_OBJECT, ATTR_NUMBER), 0u);

  // The main resource's load and the background's are told apart; letting
  // one's content go hides it and keeps it attached.
  EXPECT_EQ(object->GetInlineLoadRecord(false), nullptr);
  object->ReleaseInlineLoad(false);
  InlineLoadRecord* main = InlineLoadRecord::Create(object, INLINE_KIND_IMAGE, nullptr);
  InlineLoadRecord* background = InlineLoadRecord::Create(object, INLINE_KIND_BACKGROUND, nullptr);
  ASSERT_NE(main, nullptr);
  ASSERT_NE(background, nullptr);
  EXPECT_EQ(object->GetInlineLoadRecord(false), main);
  EXPECT_EQ(object->GetInlineLoadRecord(true), background);
  main->SetPaintedRect(nullptr, 1, 2, 3, 4, false, false);
  background->SetPaintedRect(nullptr, 1, 2, 3, 4, false, false);
  object->ReleaseInlineLoad(false);
  EXPECT_TRUE(main->IsHidden());
  EXPECT_FALSE(background->IsHidden());
  EXPECT_EQ(object->GetInlineLoadRecord(false), main);
  object->ReleaseInlineLoad(true);
  EXPECT_TRUE(background->IsHidden());
  delete main;
  delete background;
  EXPECT_EQ(object->GetInlineLoadRecord(false), nullptr);
  MarkupNode::DeleteSubtree(object);
}

}  // namespace
