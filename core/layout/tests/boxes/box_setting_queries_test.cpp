// What a layout box tells the tree's setting walks: a change of the
// window's display settings marks the boxes of pictures and background
// images, and a change of the document's plug-in setting rebuilds an
// object shown as a plug-in while other boxes are only laid out again.
#include <gtest/gtest.h>

#include <new>
#include <vector>

#include "core/doctree/loads/inline_load_record.h"
#include "core/doctree/testing/quiet_page_view.h"
#include "core/layout/boxes/block_boxes.h"
#include "core/layout/replaced/replaced_content.h"
#include "core/layout/tests/layout_fixture.h"

namespace layout_test {
namespace {

enum class Shows { NOTHING, PICTURE, PLUGIN, FRAME, BACKGROUND };

class BoxSettingQueriesTest : public LayoutFixture {
 protected:
  void TearDown() override {
    for (BlockBox* box : boxes_) delete box;
    boxes_.clear();
    // A record clears its element's slot as it goes.
    for (InlineLoadRecord* record : records_) delete record;
    records_.clear();
    LayoutFixture::TearDown();
  }
  // The element under parent with a box showing what is asked.
  MarkupNode* Boxed(int32_t type, MarkupNode* parent, Shows shows) {
    MarkupNode* element = Element(type, parent);
    Own<BoxContent> content;
    if (shows == Shows::PICTURE) content = MakeOwn<ImageContent>();
    if (shows == Shows::PLUGIN) content = MakeOwn<PluginContent>();
    if (shows == Shows::FRAME) content = MakeOwn<FrameContent>();
    if (shows == Shows::BACKGROUND) {
      records_.push_back(InlineLoadRecord::Create(element, INLINE_KIND_BACKGROUND, nullptr));
      EXPECT_NE(records_.back(), nullptr);
    }
    BlockBox* box = new (std::nothrow) BlockBox(element, std::move(content));
    element->SetLayoutBox(box);
    boxes_.push_back(box);
    return element;
  }
  static bool BoxDirty(const MarkupNode* node) {
    return node->HasState(MarkupNode::STATE_BOX_DIRTY);
  }
  static bool StructureDirty(const MarkupNode* node) {
    return node->HasState(MarkupNode::STATE_STRUCTURE_DIRTY);
  }

  std::vector<BlockBox*> boxes_;
  std::vector<InlineLoadRecord*> records_;
  doctree_testing::QuietPageView page_;
};

TEST_F(BoxSettingQueriesTest, DisplaySettingsMarkPicturesAndBackgroundsOnly) {
  struct Row {
    int32_t type;
    Shows shows;
    bool marked;
  } rows[] = {
      {HTML_ELEMENT_IMG, Shows::PICTURE, true},   {HTML_ELEMENT_DIV, Shows::BACKGROUND, true},
      {HTML_ELEMENT_DIV, Shows::NOTHING, false},  {HTML_ELEMENT_EMBED, Shows::PLUGIN, false},
      {HTML_ELEMENT_IFRAME, Shows::FRAME, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.shows));
    MarkupNode* body = Boxed(HTML_ELEMENT_BODY, nullptr, Shows::NOTHING);
    MarkupNode* element = Boxed(row.type, body, row.shows);
    body->MarkSettingDependentBoxes(&page_);
    EXPECT_EQ(BoxDirty(element), row.marked);
    EXPECT_FALSE(StructureDirty(element));
  }
}

TEST_F(BoxSettingQueriesTest, ThePluginSettingRebuildsObjectsShownAsPlugins) {
  struct Row {
    int32_t type;
    Shows shows;
    bool structure;
    // Laid out again without a new structure.
    bool box_only;
  } rows[] = {
      // Off: an object loses its plug-in for its fallback content.
      {HTML_ELEMENT_OBJECT, Shows::PLUGIN, true, false},
      // An embed has no fallback: its box is laid out again.
      {HTML_ELEMENT_EMBED, Shows::PLUGIN, false, true},
      {HTML_ELEMENT_DIV, Shows::BACKGROUND, false, true},
      {HTML_ELEMENT_DIV, Shows::NOTHING, false, false},
      {HTML_ELEMENT_IMG, Shows::PICTURE, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.shows));
    MarkupNode* body = Boxed(HTML_ELEMENT_BODY, nullptr, Shows::NOTHING);
    MarkupNode* element = Boxed(row.type, body, row.shows);
    body->InvalidateForPluginSetting(&page_, nullptr, false, nullptr, nullptr);
    EXPECT_EQ(StructureDirty(element), row.structure);
    EXPECT_EQ(BoxDirty(element) && !StructureDirty(element), row.box_only);
  }
}

// A background's mark does not stop the walk: the picture below it is
// visited too, and plain content passes its children on.
TEST_F(BoxSettingQueriesTest, ThePluginWalkGoesOnBelowMarkedBackgrounds) {
  MarkupNode* body = Boxed(HTML_ELEMENT_BODY, nullptr, Shows::NOTHING);
  MarkupNode* backdrop = Boxed(HTML_ELEMENT_DIV, body, Shows::BACKGROUND);
  MarkupNode* inner = Boxed(HTML_ELEMENT_DIV, backdrop, Shows::BACKGROUND);
  MarkupNode* object = Boxed(HTML_ELEMENT_OBJECT, inner, Shows::PLUGIN);
  body->InvalidateForPluginSetting(&page_, nullptr, false, nullptr, nullptr);
  EXPECT_TRUE(BoxDirty(inner));
  EXPECT_TRUE(StructureDirty(object));
}

// Layout and plug-ins reach what an element shows through its box: the
// replaced content itself, never a container's.
TEST_F(BoxSettingQueriesTest, TheContentObjectIsTheReplacedContentOfTheBox) {
  struct Row {
    int32_t type;
    Shows shows;
    bool has_object;
  } rows[] = {
      {HTML_ELEMENT_EMBED, Shows::PLUGIN, true},
      {HTML_ELEMENT_IFRAME, Shows::FRAME, true},
      {HTML_ELEMENT_IMG, Shows::PICTURE, true},
      {HTML_ELEMENT_DIV, Shows::NOTHING, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.shows));
    MarkupNode* element = Boxed(row.type, nullptr, row.shows);
    BoxContent* expected = row.has_object ? element->GetLayoutBox()->GetContent() : nullptr;
    EXPECT_EQ(element->GetContentObject(), expected);
    if (row.has_object) {
      EXPECT_NE(expected, nullptr);
    }
  }
  EXPECT_EQ(Element(HTML_ELEMENT_OBJECT)->GetContentObject(), nullptr);
}

}  // namespace
}  // namespace layout_test
