// Pages built by the document tree with the cascade's modules running:
// style attributes are matched and compiled for real, boxes are doubles
// that record their end-of-element steps, and the page side of the chain
// answers what a test sets.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <new>
#include <string>
#include <vector>

#include "cascade_test_support.h"
#include "core/doctree/hooks/layout_context.h"
#include "core/doctree/hooks/layout_node.h"
#include "core/layout/cascade/cascade_document.h"
#include "core/layout/cascade/cascade_node.h"
#include "core/layout/cascade/doc_style_sheet_set.h"
#include "core/layout/testing/author_sheet_doubles.h"
#include "core/layout/tests/layout_doubles.h"
#include "core/style/computed/cascade_pools_module.h"
#include "core/style/computed/style_item_compiler.h"
#include "core/style/computed/style_item_pool_module.h"
#include "core/style/module/style_module.h"
#include "core/style/names/css_names.h"
#include "core/style/sheets/style_winner_record.h"

namespace cascade_test {

// A box that only stands for an element.
class BoxDouble : public LayoutNode {
 public:
  // The element is borrowed; the box never frees it.
  explicit BoxDouble(MarkupNode* element) noexcept : element_(element) {}
  int32_t Layout(CascadeNode*, LayoutContext*, MarkupNode*, int32_t) noexcept override {
    return LAYOUT_CONTINUE;
  }
  MarkupNode* GetElement() const noexcept override { return element_; }

 private:
  MarkupNode* element_;
};

// Answers the cascade's questions about boxes the same way for every box: a full block box that is
// no text, table part, container or positioned box. Only the end-of-element, drop and update calls
// leave a trace, in the counters and in order.
class BoxesDouble : public CascadeBoxes {
 public:
  bool IsRunIn(LayoutNode*) override { return false; }
  bool IsBlockBox(LayoutNode*) override { return true; }
  bool IsInlineBox(LayoutNode*) override { return false; }
  bool IsInlineBlockBox(LayoutNode*) override { return false; }
  bool IsTextBox(LayoutNode*) override { return false; }
  bool IsPassThrough(LayoutNode*) override { return false; }
  bool IsTableObject(LayoutNode*) override { return false; }
  bool IsTableRowGroup(LayoutNode*) override { return false; }
  bool IsTableCell(LayoutNode*) override { return false; }
  bool IsPositioned(LayoutNode*) override { return false; }
  bool IsAbsolutePositioned(LayoutNode*) override { return false; }
  bool IsFullBox(LayoutNode*) override { return true; }
  bool IsContainerBox(LayoutNode*) override { return false; }
  TableContent* GetTableContent(LayoutNode*) override { return nullptr; }
  ContainerContent* GetContainer(LayoutNode*) override { return nullptr; }
  FormattingContextLists* GetFormattingContext(LayoutNode*) override { return nullptr; }
  ZOrderList* GetStackingContext(LayoutNode*) override { return nullptr; }
  int32_t GetWidth(LayoutNode*) override { return 0; }
  int32_t GetHeight(LayoutNode*) override { return 0; }
  uint32_t GetBoxFlags(LayoutNode*) override { return 0; }
  bool GetAbsoluteRecord(LayoutNode*, uint32_t*, uint32_t*, int32_t*) override { return false; }
  // -1 stands for a box that is in no table column.
  int32_t GetCellColumn(LayoutNode*) override { return -1; }
  int32_t GetColumnX(TableContent*, int32_t, int32_t) override { return 0; }
  // Appends the box's name to order, separated by spaces. With again_once set to box a, a caller
  // that ends a, is told to repeat and ends it again leaves "a a" and ended at 2.
  int32_t EndElement(LayoutNode* box, LayoutContext*) override {
    ++ended;
    if (!order.empty()) order += ' ';
    // Indexing the map adds an empty name for a box that GiveBox didn't register, so such a box
    // shows up as a gap in order.
    order += names[box];
    if (box == again_once) {
      // Cleared before answering, so the repeat is asked for once and a caller that loops on it
      // comes to an end.
      again_once = nullptr;
      return END_ELEMENT_AGAIN;
    }
    return END_ELEMENT_DONE;
  }
  void DropReflowState(LayoutNode*) override { ++dropped; }
  void UpdateOpenLayout(LayoutNode*, LayoutContext*) override { ++updated; }
  void EndLine(ContainerContent*, LayoutContext*) override {}
  void GetAvailableSize(ContainerContent*, const ComputedStyle*, int32_t* width,
                        int32_t* height) override {
    *width = available_width;
    *height = 0;
  }
  bool IsMeasuring(ContainerContent*) override { return false; }
  bool IsBeingLaidOut(ContainerContent*) override { return true; }
  // The flushes report success without doing anything, so the caller goes on as if nothing had
  // been deferred.
  bool FlushDeferredInside(FormattingContextLists*, MarkupNode*, LayoutContext*) override {
    return true;
  }
  bool FlushStackingInside(ZOrderList*, MarkupNode*, LayoutContext*) override { return true; }

  std::map<LayoutNode*, std::string> names;
  LayoutNode* again_once = nullptr;
  std::string order;
  int ended = 0, dropped = 0, updated = 0;
  int32_t available_width = 0;
};

// The page side of the chain: tests set the public fields before a call and read the counters
// after it. The state and context arguments are ignored, so the answers are the same for every
// page.
class ChainHostDouble : public CascadeChainHost {
 public:
  CascadeDocument* GetDocument(MarkupDocState*) override { return document; }
  StyleDocumentView* GetView(MarkupDocState*) override { return nullptr; }
  void SaveFontState(MarkupDocState*) override { ++saves; }
  void RestoreFontState(MarkupDocState*) override { ++restores; }
  void ResetPaintState(MarkupDocState*) override {}
  int32_t GetMediaType(MarkupDocState*) override { return CSS_MEDIA_SCREEN; }
  bool IsLayoutSuspended(LayoutContext*) override { return suspended; }
  MarkupNode* GetActiveElement(MarkupDocState*) override { return active; }
  // A padding of 0 is still a skin; only a negative one, the default, means there is none. Both
  // outputs are written either way.
  bool GetActiveElementSkin(int32_t* padding, int32_t* border) override {
    *padding = skin_padding;
    *border = skin_border;
    return skin_padding >= 0;
  }
  bool GetLayoutMode(MarkupDocState*, bool* in_effect) override {
    *in_effect = false;
    return false;
  }
  void SetModeFromTop(MarkupDocState*, int32_t) override {}
  // Width alone decides whether there is a viewport: 0 by 600 answers false, though both values
  // are written.
  bool GetViewportSize(MarkupDocState*, int32_t* width, int32_t* height) override {
    *width = viewport_width;
    *height = viewport_height;
    return viewport_width > 0;
  }
  void UpdateDeclarations(MarkupDocState*) override { ++updates; }
  bool EnsurePlaceholderBoxes(MarkupNode*, LayoutContext*) override { return true; }
  bool CreateAfterContent(MarkupNode*, CascadeNode*, LayoutContext*) override { return true; }
  // Returns the element that was current before, so a caller can put it back when done.
  MarkupNode* SetCurrentElement(LayoutContext*, MarkupNode* element) override {
    MarkupNode* old = current;
    current = element;
    return old;
  }

  CascadeDocument* document = nullptr;
  MarkupNode* active = nullptr;
  MarkupNode* current = nullptr;
  int32_t skin_padding = -1, skin_border = 0;
  int32_t viewport_width = 0, viewport_height = 0;
  bool suspended = false;
  int saves = 0, restores = 0, updates = 0;
};

using cascade_testing::NoGlobalSheets;
using cascade_testing::SheetCompilerHost;

class CascadeChainFixture : public CascadePageFixture {
 protected:
  void SetUp() override {
    // Calls CoreFixture's set-up directly, not that of CascadePageFixture, because the full list
    // of modules is installed here and all of them must be in place before InitCore.
    CoreFixture::SetUp();
    ASSERT_EQ(g_core.InstallModule(ConsoleModule::SLOT, &console_), STATUS_OK);
    ASSERT_EQ(g_core.InstallModule(UrlModule::SLOT, &urls_), STATUS_OK);
    ASSERT_EQ(g_core.InstallModule(MarkupModule::SLOT, &markup_), STATUS_OK);
    ASSERT_EQ(g_core.InstallModule(StyleModule::SLOT, &style_), STATUS_OK);
    ASSERT_EQ(g_core.InstallModule(CascadePoolsModule::SLOT, &pools_), STATUS_OK);
    ASSERT_EQ(g_core.InstallModule(StyleItemPoolModule::SLOT, &item_pool_), STATUS_OK);
    ASSERT_EQ(InitCore(), STATUS_OK);
    // The compiler and both hosts are installed as plain pointers to this fixture's members, so
    // each is filled in before it is installed and TearDown has to take it out again.
    compiler_.set = &set_;
    SetStyleCompilerHost(&compiler_);
    CascadeBoxes::Install(&boxes_);
    chain_host_.document = &doc_;
    CascadeChainHost::Install(&chain_host_);
  }
  void TearDown() override {
    // Boxes are deleted while the elements that hold them still exist; the base class tears the
    // rest down last.
    DropBoxes();
    CascadeChainHost::Install(nullptr);
    CascadeBoxes::Install(nullptr);
    SetStyleCompilerHost(nullptr);
    CascadePageFixture::TearDown();
  }

  MarkupDocument* Load(const std::string& page, CascadeLayoutHost* layout = nullptr,
                       int chunk = 64) {
    // given_ points at elements of the page loaded before, so their boxes go before a new page
    // takes its place.
    DropBoxes();
    MarkupDocument* document = CascadePageFixture::Load(page, 0, layout, chunk);
    // Read after the load, so that the page double refers to the new page's state.
    page_document_.parse_state = State();
    return document;
  }
  MarkupNode* Root() const { return document_->Root(); }
  // Hands out the same context each time and refreshes only these two pointers; anything else a
  // test changed in it stays.
  LayoutContext* Context() {
    context_.document = &page_document_;
    context_.parse_state = State();
    return &context_;
  }
  // Call it once per element: DropBoxes deletes only the box the element holds at that time. An
  // element without an id gets an empty name.
  void GiveBox(MarkupNode* element) {
    auto* box = new (std::nothrow) BoxDouble(element);
    ASSERT_NE(box, nullptr);
    element->SetLayoutBox(box);
    const uni_char* id = element->GetIdValue();
    std::string name;
    for (; id && *id; ++id) name += static_cast<char>(*id);
    // Assignment overwrites an older entry, which matters because DropBoxes leaves names alone and
    // a new box may get a freed box's address.
    boxes_.names[box] = name;
    given_.push_back(element);
  }
  void DropBoxes() {
    for (MarkupNode* element : given_) {
      delete element->GetLayoutBox();
      // Leaves no dangling pointer in the element, and makes a second call harmless.
      element->SetLayoutBox(nullptr);
    }
    given_.clear();
  }

  StyleModule style_;
  CascadePoolsModule pools_;
  StyleItemPoolModule item_pool_;
  CascadeDocumentDouble doc_;
  NoGlobalSheets globals_;
  // Takes the addresses of doc_ and globals_, so it is declared after them and destroyed before
  // them. The same order holds for page_document_, layout_state_ and context_ below.
  DocStyleSheetSet set_{&doc_, &globals_, nullptr};
  SheetCompilerHost compiler_;
  BoxesDouble boxes_;
  ChainHostDouble chain_host_;
  layout_test::PageDocumentDouble page_document_;
  layout_test::PageLayoutStateDouble layout_state_{&page_document_};
  LayoutContext context_{&layout_state_};
  std::vector<MarkupNode*> given_;
};

}  // namespace cascade_test
