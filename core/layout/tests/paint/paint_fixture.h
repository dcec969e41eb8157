// A core with the markup and image modules for box painting tests: HTML
// elements and boxes of a set size made here are freed after the test, and
// each element's cascade node has the style the test fills.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <new>
#include <vector>

#include "core/base/testing/core_fixture.h"
#include "core/doctree/attributes/attr_entry.h"
#include "core/doctree/document/markup_module.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/builder/cascade_node.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/graphics/images/image_manager.h"
#include "core/graphics/images/image_module.h"
#include "core/graphics/testing/memory_bitmap.h"
#include "core/layout/boxes/block_boxes.h"
#include "core/layout/content/container_content.h"
#include "core/layout/tests/cascade_double.h"
#include "core/layout/tests/paint/paint_doubles.h"
#include "core/modules/module_slots.h"
#include "core/style/computed/computed_style.h"
#include "core/xml/xml_ns_registry.h"

namespace layout_test {

class SizedBlockContent : public BlockContent {
 public:
  void SetSize(int32_t width, int32_t height) noexcept {
    width_ = width;
    height_ = height;
  }
  int32_t GetFitPercent() const noexcept override { return fit; }
  int32_t fit = 100;
};

class PaintFixture : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    ASSERT_EQ(g_core.InstallModule(MarkupModule::SLOT, &markup_), STATUS_OK);
    ASSERT_EQ(g_core.InstallModule(MODULE_SLOT_IMAGES, &images_), STATUS_OK);
    ASSERT_EQ(InitCore(), STATUS_OK);
    state_.SetStandardsMode(true);
    document_.parse_state = &state_;
  }
  void TearDown() override {
    while (!boxes_.empty()) {
      delete boxes_.back();
      boxes_.pop_back();
    }
    for (MarkupNode* root : roots_) MarkupNode::DeleteSubtree(root);
    roots_.clear();
    cascade_.styles.clear();
    roots_nodes_.clear();
    styles_.clear();
    document_.load = BackgroundImageLoad();
    CoreFixture::TearDown();
  }

  // An element of the type (HTML unless another namespace is given) under
  // parent when one is given.
  MarkupNode* Element(int32_t type, MarkupNode* parent = nullptr, int32_t ns = XML_NS_INDEX_HTML) {
    MarkupNode* node = MarkupNode::Create();
    EXPECT_NE(node, nullptr);
    node->SetType(type);
    node->SetNamespaceIndex(ns);
    if (parent) {
      node->AppendTo(parent);
    } else {
      roots_.push_back(node);
    }
    return node;
  }

  // A box of the class for the element, of the size, at x in its parent.
  template <class Box>
  Box* MakeBox(MarkupNode* element, int32_t width, int32_t height, int16_t x = 0) {
    auto content = MakeOwn<SizedBlockContent>();
    EXPECT_NE(content, nullptr);
    content->SetSize(width, height);
    Box* box = new (std::nothrow) Box(element, std::move(content));
    EXPECT_NE(box, nullptr);
    if constexpr (std::is_base_of_v<BlockBox, Box>) box->SetHorizontalPosition(x);
    element->SetLayoutBox(box);
    boxes_.push_back(box);
    return box;
  }

  // The element's cascade node, with a fresh style of transparent
  // background and no borders; parent nodes come first.
  CascadeNode* Node(MarkupNode* element, CascadeNode* parent = nullptr) {
    CascadeNode* node =
        parent ? parent->PushChild(element) : roots_nodes_.emplace_back().PushChild(element);
    EXPECT_NE(node, nullptr);
    ComputedStyle& style = styles_.emplace_back();
    style.Reset(nullptr, nullptr, false);
    style.backgroundColor = ComputedStyle::NO_COLOR;
    style.backgroundImage = 0;
    style.backgroundSizeX = ComputedStyle::AUTO_16;
    style.backgroundSizeY = ComputedStyle::AUTO_32;
    style.backgroundRepeat = BACKGROUND_REPEAT;
    style.backgroundAttachment = 2;
    style.backgroundFlags = 0;
    style.emptyCells = 8;
    for (int16_t* width : {&style.borderTopWidth, &style.borderLeftWidth, &style.borderRightWidth,
                           &style.borderBottomWidth}) {
      *width = 0;
    }
    cascade_.styles[node] = &style;
    return node;
  }
  ComputedStyle& StyleOf(CascadeNode* node) { return *cascade_.styles[node]; }

  // A fully decoded image of the size, shown for the reference word 2.
  void GiveImage(int32_t width, int32_t height) {
    Own<PortBitmap> bitmap = MemoryBitmap::Make(width, height, false, false, 0, false);
    document_.load.image = images_.Manager()->CreateImageFromBitmap(bitmap);
    document_.references[2] = u"http://example.com/bg.png";
  }

  MarkupModule markup_;
  ImageModule images_;
  MarkupDocState state_;
  CascadeDouble cascade_;
  RecordingPaintView view_;
  PaintDocumentDouble document_;
  std::deque<CascadeNode> roots_nodes_;
  std::deque<ComputedStyle> styles_;
  std::vector<MarkupNode*> roots_;
  std::vector<LayoutNode*> boxes_;
};

}  // namespace layout_test
