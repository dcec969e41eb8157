// Frame trees built from framesets: the rows and cols lists, the element
// settings, the layout of the edge cases worked out by hand, the stacked
// and fitted modes, border drags, loading, and the look-ups and orders of
// the tree.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/base/strings/uni_cstring.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/display/view/document_view.h"
#include "core/doctree/document/markup_document.h"
#include "core/doctree/names/colors.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/testing/utf8_page_load.h"
#include "core/graphics/raster/bitmap_painter.h"
#include "core/graphics/testing/test_pixel_routines.h"
#include "core/pages/document/page_document.h"
#include "core/pages/events/page_pointer_side.h"
#include "core/pages/frames/frame_node.h"
#include "core/pages/frames/frame_owner.h"
#include "core/pages/frames/frameset_size_list.h"
#include "core/pages/interactive/view_document_lookups.h"
#include "core/pages/layout/page_layout_pointer.h"
#include "core/pages/navigation/navigation_manager.h"
#include "core/pages/testing/document_doubles.h"
#include "core/pages/testing/page_doubles.h"
#include "core/pages/testing/pages_fixture.h"
#include "core/pages/tests/page_display_doubles.h"
#include "core/pages/tests/page_events_doubles.h"
#include "core/port/port_ui_defaults.h"
#include "core/xml/xml_ns_registry.h"

namespace {

constexpr const uni_char* RENDER_MODE_URI = u"urn:nimbo:render-mode";

// Answers the frames' questions from public fields, which a test sets before it builds or lays
// out, and records what the frames ask for. There is no window and no document behind it.
class OwnerDouble : public FrameOwner {
 public:
  int32_t GetFrameMode() override { return frame_mode; }
  int32_t GetLayoutMode() override { return layout_mode; }
  // Ids count up from 1 and are not reused within a test. The roots made by hand for inline frames
  // use 0.
  int32_t TakeFrameId() override { return next_id++; }
  // Both scalings are the identity, so the sizes in the markup can be compared directly with those
  // laid out.
  int32_t ScaleToScreen(int32_t value) override { return value; }
  int32_t ScaleToDoc(int32_t value) override { return value; }
  int32_t GetWindowViewWidth() override { return view_width; }
  int32_t GetWindowViewHeight() override { return view_height; }
  int32_t GetWindowType() override { return 0; }
  const uni_char* GetRenderingModeUri() override { return RENDER_MODE_URI; }
  BrowserWindow* GetWindow() override { return nullptr; }
  BaseDocument* GetDocument() override { return nullptr; }
  DocumentView* GetView() override { return view; }
  // Records the request and opens nothing. A null URL is noted as "(own)", which keeps it apart
  // from any address passed in, and open_status lets a test make the opening fail.
  Status OpenFrameUrl(FrameNode* frame, const uni_char* url) override {
    opened.push_back({frame, url ? std::u16string(url) : u"(own)"});
    return open_status;
  }
  // Called for a frame that is being deleted. The pointer is dropped here so that a test can see
  // that the call came.
  void ForgetFrame(FrameNode* frame) override {
    if (frame == kept) kept = nullptr;
  }
  void FramesLoaded(FrameNode* root) override { loaded.push_back(root); }

  struct Opened {
    FrameNode* frame;
    std::u16string url;
  };
  int32_t frame_mode = FRAME_MODE_NORMAL;
  int32_t layout_mode = 0;
  int32_t next_id = 1;
  int32_t view_width = 240;
  int32_t view_height = 320;
  // The frames' views are children of it; null: frames get none.
  DocumentView* view = nullptr;
  Status open_status = STATUS_OK;
  std::vector<Opened> opened;
  std::vector<FrameNode*> loaded;
  // A frame the owner holds on to until it is told the frame goes.
  FrameNode* kept = nullptr;
};

// A frame's document of a given content size (not a page, so its own
// frames are never looked for).
class ContentDouble : public DocumentDouble {
 public:
  // The base gets no document manager and an empty URL, since layout here needs nothing but the
  // two sizes.
  ContentDouble(int32_t width, int32_t height)
      : DocumentDouble(nullptr, UrlHandle(), DOCUMENT_TYPE_INTERACTIVE),
        width_(width),
        height_(height) {}
  int32_t GetDocumentWidth() override { return width_; }
  int32_t GetDocumentHeight() override { return height_; }

 private:
  int32_t width_;
  int32_t height_;
};

struct Rect {
  int32_t x, y, width, height;
  // Compares all four fields, which lets whole vectors of rectangles be checked in one EXPECT_EQ.
  bool operator==(const Rect&) const = default;
};

// gtest prints values through this operator, so a failed layout shows its numbers instead of raw
// bytes.
std::ostream& operator<<(std::ostream& out, const Rect& r) {
  return out << "(" << r.x << "," << r.y << " " << r.width << "x" << r.height << ")";
}

class FramesTest : public PagesFixture {
 protected:
  void TearDown() override {
    // The frames point at elements of the document, so the tree has to go before the document
    // does, and both before the fixture.
    root_.reset();
    document_.reset();
    PagesFixture::TearDown();
  }

  // The page's outermost frameset as a root, built (not laid out).
  Status Build(const std::string& markup) {
    // The old tree goes first here too. Replacing the document under it would leave its frames
    // with elements that are gone.
    root_.reset();
    document_ = std::make_unique<MarkupDocument>(&page_, nullptr, nullptr, nullptr);
    doctree_testing::Utf8PageLoader loader(4096);
    EXPECT_TRUE(loader.Load(document_.get(), markup));
    // The walk is in document order, so the first frameset found is the outermost one.
    MarkupNode* frameset = FirstOfType(HTML_ELEMENT_FRAMESET);
    EXPECT_NE(frameset, nullptr) << markup;
    return BuildRoot(frameset, nullptr);
  }
  // Makes the root with no size and fills it from the frameset. With old_nodes, frames on that
  // list can be taken back for the same elements; null builds all of them anew. The answer is
  // RESULT_LEAF when the tree was built.
  Status BuildRoot(MarkupNode* frameset, ListHead* old_nodes) {
    root_ = MakeOwn<FrameNode>(owner_.TakeFrameId(), 0, 0, 0, 0, &owner_, frameset,
                               FRAMESET_SIZE_ABSOLUTE, 0, false, nullptr, false);
    // A failed allocation is an answer of its own, so the sweep tests can run through this helper
    // too.
    if (!root_) return STATUS_NO_MEMORY;
    root_->SetRoot(true);
    RETURN_IF_ERROR(root_->Init());
    return root_->BuildFromFrameset(old_nodes);
  }
  // The root's size is the input of the layout, and the sizes of its descendants follow from it.
  // Leaves open their URLs only when load is set, so most tests see no requests.
  Status LayOut(int32_t width, int32_t height, bool load = false) {
    root_->SetSize(width, height);
    return root_->Layout(true, true, load, false, nullptr);
  }
  MarkupNode* FirstOfType(int32_t type) {
    for (TreeNode* walk = document_->Root(); walk; walk = walk->Next()) {
      auto* node = static_cast<MarkupNode*>(walk);
      // Only elements in the HTML namespace count. The answer is null when the document has none
      // of that type.
      if (node->IsType(type, XML_NS_TYPE_HTML)) return node;
    }
    return nullptr;
  }
  // Lists the direct children only. Positions are relative to the parent: a nested frameset in a
  // row at y 40 still has its first child at 0.
  static std::vector<Rect> Children(const FrameNode* node) {
    std::vector<Rect> rects;
    for (FrameNode* child = node->FirstChildFrame(); child; child = child->NextFrame())
      rects.push_back({child->GetX(), child->GetY(), child->GetWidth(), child->GetHeight()});
    return rects;
  }
  // Leaves come depth first, so those of a nested frameset stand where that frameset does among
  // its siblings, and the framesets themselves are left out.
  static std::vector<FrameNode*> Leaves(FrameNode* root) {
    std::vector<FrameNode*> leaves;
    for (FrameNode* leaf = root->FirstLeaf(); leaf; leaf = leaf->NextLeaf()) leaves.push_back(leaf);
    return leaves;
  }

  doctree_testing::QuietPage page_;
  std::unique_ptr<MarkupDocument> document_;
  OwnerDouble owner_;
  // Declared after the owner and therefore destroyed before it, since a frame that goes still
  // calls its owner's ForgetFrame.
  Own<FrameNode> root_;
};

TEST(FramesetSizeListTest, EntriesAreReadOnceWithTheirTypes) {
  struct Case {
    const char16_t* text;
    std::vector<FramesetSizeEntry> entries;
  };
  const FramesetSizeEntry rel1{1, FRAMESET_SIZE_RELATIVE};
  // Blanks around an entry and before its percent sign are skipped. Fractions are cut off, so 1.5*
  // has weight 1 and 2.5 % is 2. A negative size becomes 0, and a number too large for 32 bits is
  // held at 0x7FFFFFFF.
  const Case cases[] = {
      {u"*,*", {rel1, rel1}},
      {u" 3* , 10%,50",
       {{3, FRAMESET_SIZE_RELATIVE}, {10, FRAMESET_SIZE_PERCENT}, {50, FRAMESET_SIZE_ABSOLUTE}}},
      {u"1.5*,2.5 %", {{1, FRAMESET_SIZE_RELATIVE}, {2, FRAMESET_SIZE_PERCENT}}},
      // A word followed by a comma is 0 pixels; one that ends the list is none.
      {u"x,100", {{0, FRAMESET_SIZE_ABSOLUTE}, {100, FRAMESET_SIZE_ABSOLUTE}}},
      {u"100,x", {{100, FRAMESET_SIZE_ABSOLUTE}}},
      {u"-5,7", {{0, FRAMESET_SIZE_ABSOLUTE}, {7, FRAMESET_SIZE_ABSOLUTE}}},
      {u"", {}},
      {u"99999999999999%", {{0x7FFFFFFF, FRAMESET_SIZE_PERCENT}}},
  };
  for (const Case& c : cases) {
    FramesetSizeList list(c.text);
    ASSERT_EQ(list.Count(), static_cast<int32_t>(c.entries.size()))
        << std::string(c.text, c.text + UniStrLen(c.text));
    for (int32_t i = 0; i < list.Count(); ++i) {
      FramesetSizeEntry entry;
      ASSERT_TRUE(list.Get(i, &entry));
      EXPECT_EQ(entry.value, c.entries[i].value) << i;
      EXPECT_EQ(entry.type, c.entries[i].type) << i;
    }
    // The index one past the end answers false, which is how a caller finds the end of the list.
    FramesetSizeEntry past;
    EXPECT_FALSE(list.Get(list.Count(), &past));
  }
  // A missing attribute and an empty one both have no entries, and IsPresent is what tells them
  // apart.
  EXPECT_FALSE(FramesetSizeList(nullptr).IsPresent());
  EXPECT_TRUE(FramesetSizeList(u"").IsPresent());
}

TEST(FramesetSizeListTest, EntriesPastTheCapAreIgnored) {
  std::u16string text;
  // Three times the cap is written. The surplus is dropped quietly, and the entries up to the cap
  // are still counted.
  for (int i = 0; i < 3 * FRAMESET_SIZE_ENTRY_CAP; ++i) text += u"1*,";
  FramesetSizeList list(text.c_str());
  EXPECT_EQ(list.Count(), FRAMESET_SIZE_ENTRY_CAP);
}

TEST_F(FramesTest, ParseFramesetSizeEntryAnswersOnlyForAFrameset) {
  ASSERT_EQ(Build("<frameset rows='10%,*' cols='5'><frame><frame></frameset>"),
            FrameNode::RESULT_LEAF);
  MarkupNode* frameset = FirstOfType(HTML_ELEMENT_FRAMESET);
  int32_t value = 0, type = 0;
  // The flag chooses the list, true for rows and false for cols. Index 0 of the rows is 10%.
  ASSERT_TRUE(ParseFramesetSizeEntry(frameset, true, 0, &value, &type));
  EXPECT_EQ(value, 10);
  EXPECT_EQ(type, FRAMESET_SIZE_PERCENT);
  EXPECT_TRUE(ParseFramesetSizeEntry(frameset, false, 0, &value, &type));
  // The cols hold a single entry, so index 1 answers false, as does an element that is not a
  // frameset.
  EXPECT_FALSE(ParseFramesetSizeEntry(frameset, false, 1, &value, &type));
  EXPECT_FALSE(ParseFramesetSizeEntry(FirstOfType(HTML_ELEMENT_FRAME), true, 0, &value, &type));
}

TEST_F(FramesTest, FramesetLayoutEdgeCases) {
  struct Case {
    const char* markup;
    int32_t width, height;
    std::vector<Rect> children;
  };
  // Gaps are taken off first. For 301 pixels and a gap of 2, 299 are left: 149 for the first, the
  // odd one to the last, which starts at 151. For 100,200 in 600 the first gets a third, 200. For
  // 50,20%,* in 204, two gaps leave 200, so 20% is 40 and the star gets 110. For 100,10% in 120
  // the absolute row gives up 25 and keeps 75, leaving 45. Two gaps of 9 do not fit in 10, so each
  // becomes 5.
  const Case cases[] = {
      // Two lone stars in 301 pixels with a 2-pixel border.
      {"<frameset rows='*,*' border=2><frame><frame></frameset>",
       100,
       301,
       {{0, 0, 100, 149}, {0, 151, 100, 150}}},
      // 60% twice is normalised to 50% and 50% and shared as weights.
      {"<frameset cols='60%,60%' border=0><frame><frame></frameset>",
       601,
       50,
       {{0, 0, 300, 50}, {300, 0, 301, 50}}},
      // Absolute sizes alone are stretched, the last taking the rest.
      {"<frameset cols='100,200' border=0><frame><frame></frameset>",
       600,
       50,
       {{0, 0, 200, 50}, {200, 0, 400, 50}}},
      // A percent row under 25 pixels takes up to 25 from the absolute one.
      {"<frameset rows='100,10%' border=0><frame><frame></frameset>",
       50,
       120,
       {{0, 0, 50, 75}, {0, 75, 50, 45}}},
      // Without rows and cols only the first frame is shown, at 100%.
      {"<frameset><frame><frame></frameset>", 80, 90, {{0, 0, 80, 90}}},
      // Entries past the frames, and frames past the entries, are dropped.
      {"<frameset cols='*,*,*' border=0><frame><frame></frameset>",
       90,
       10,
       {{0, 0, 45, 10}, {45, 0, 45, 10}}},
      {"<frameset cols='*' border=0><frame><frame></frameset>", 90, 10, {{0, 0, 90, 10}}},
      // Mixed absolute, percent and relative with the default border.
      {"<frameset cols='50,20%,*'><frame><frame><frame></frameset>",
       204,
       10,
       {{0, 0, 50, 10}, {52, 0, 40, 10}, {94, 0, 110, 10}}},
      // Gaps wider than the frameset are narrowed so that no frame lies outside it.
      {"<frameset cols='*,*,*' border=9><frame><frame><frame></frameset>",
       10,
       5,
       {{0, 0, 0, 5}, {5, 0, 0, 5}, {10, 0, 0, 5}}},
      // An absolute list larger than the frameset shrinks to it.
      {"<frameset rows='300,300' border=0><frame><frame></frameset>",
       10,
       100,
       {{0, 0, 10, 50}, {0, 50, 10, 50}}},
  };
  for (const Case& c : cases) {
    // Building need only not run out of memory here, since the cases differ in what they keep. It
    // is the layout that must answer RESULT_LEAF.
    ASSERT_NE(Build(c.markup), STATUS_NO_MEMORY);
    ASSERT_EQ(LayOut(c.width, c.height), FrameNode::RESULT_LEAF) << c.markup;
    EXPECT_EQ(Children(root_.get()), c.children) << c.markup;
  }
}

// Two rows and two columns make four cells, filled row by row: a, b, the nested frameset, then e.
// Columns of 30% and a star in 200 pixels are 60 and 140, and the rows are 40 and 60.
TEST_F(FramesTest, GridTakesCellsInOrderAcrossRows) {
  ASSERT_EQ(
      Build(
          "<frameset rows='40,*' cols='30%,*' border=0>"
          "<frame name=a><frame name=b><frameset rows='*,*'><frame name=c><frame name=d></frameset>"
          "<frame name=e></frameset>"),
      FrameNode::RESULT_LEAF);
  ASSERT_EQ(LayOut(200, 100), FrameNode::RESULT_LEAF);
  EXPECT_EQ(Children(root_.get()), (std::vector<Rect>{{0, 0, 200, 40}, {0, 40, 200, 60}}));
  FrameNode* first_row = root_->FirstChildFrame();
  // A grid needs a node for each row between the root and the cells. It stands for no element, so
  // code that walks the tree must expect a null element here.
  EXPECT_EQ(first_row->GetOwnElement(), nullptr);
  // The row node lays its own children out side by side, across the root's axis.
  EXPECT_FALSE(first_row->IsRows());
  EXPECT_EQ(Children(first_row), (std::vector<Rect>{{0, 0, 60, 40}, {60, 0, 140, 40}}));
  // The nested frameset is the third cell, so it is the first child of the second row. Its 60
  // pixels of height are halved between c and d.
  FrameNode* nested = first_row->NextFrame()->FirstChildFrame();
  EXPECT_EQ(Children(nested), (std::vector<Rect>{{0, 0, 60, 30}, {0, 30, 60, 30}}));
  std::vector<std::u16string> names;
  for (FrameNode* leaf : Leaves(root_.get())) names.push_back(leaf->GetName().CStr());
  EXPECT_EQ(names, (std::vector<std::u16string>{u"a", u"b", u"c", u"d", u"e"}));
  EXPECT_EQ(root_->LastDescendant()->GetName().CStr(), std::u16string(u"e"));
}

TEST_F(FramesTest, ElementSettingsAndInheritedBorders) {
  // The frameset's spacing and border settings pass down to its frames unless a frame has its own.
  // So the first frame has width 4 and no border flag from its parent, while the second turns the
  // flag back on for itself.
  ASSERT_EQ(Build("<frameset cols='*,*,*' framespacing=4 frameborder=0>"
                  "<frame scrolling=no marginwidth=7 noresize><frame frameborder=1 "
                  "border=0 marginheight=0><frame></frameset>"),
            FrameNode::RESULT_LEAF);
  FrameNode* first = root_->FirstChildFrame();
  FrameNode* second = first->NextFrame();
  FrameNode* third = second->NextFrame();
  EXPECT_EQ(root_->GetBorderWidth(), 4);
  EXPECT_FALSE(root_->GetFlags() & FrameNode::FLAG_BORDER);
  EXPECT_EQ(first->GetScrolling(), 0);
  EXPECT_EQ(first->GetMarginWidth(), 7);
  EXPECT_EQ(first->GetMarginHeight(), FrameNode::DEFAULT_MARGIN);
  EXPECT_TRUE(first->GetFlags() & FrameNode::FLAG_NO_RESIZE);
  EXPECT_EQ(first->GetBorderWidth(), 4);
  EXPECT_FALSE(first->GetFlags() & FrameNode::FLAG_BORDER);
  // frameborder wins over a border of 0.
  EXPECT_TRUE(second->GetFlags() & FrameNode::FLAG_BORDER);
  // A margin of 0 in the markup is stored as 1, so 0 must not be expected back.
  EXPECT_EQ(second->GetMarginHeight(), 1) << "as when a script sets it";
  EXPECT_EQ(third->GetScrolling(), FrameNode::DEFAULT_SCROLLING);
  EXPECT_FALSE(third->GetFlags() & FrameNode::FLAG_NO_RESIZE);
  // The middle frame shares its left and right sides.
  ASSERT_EQ(LayOut(300, 100), FrameNode::RESULT_LEAF);
  EXPECT_EQ(second->GetFlags() & FrameNode::FLAG_BORDER_SIDES,
            FrameNode::FLAG_BORDER_LEFT | FrameNode::FLAG_BORDER_RIGHT);
}

TEST_F(FramesTest, RenderingModeParamOfAnObject) {
  struct Case {
    const char* params;
    bool own_mode;
    int32_t mode;
  };
  // Param names match whatever their case, and the last match wins: 1 followed by 4 gives 4. A
  // value of 5 still marks the frame as having a mode of its own, but that mode reads as 0. A
  // param of another name leaves the frame with the owner's mode.
  const Case cases[] = {
      {"<param name=rm value=3>", true, 3},
      {"<param name=RM value=5>", true, 0},
      {"<param name=RM value=1><param name=rm value=4>", true, 4},
      {"<param name=other value=2>", false, 7},
  };
  // A value that no case sets itself, so reading 7 shows that the mode came from the owner.
  owner_.layout_mode = 7;
  for (const Case& c : cases) {
    document_ = std::make_unique<MarkupDocument>(&page_, nullptr, nullptr, nullptr);
    doctree_testing::Utf8PageLoader loader(4096);
    // The class id is written in capitals while the owner's URI is in lower case, so every case
    // also relies on a comparison that ignores case.
    const std::string markup =
        std::string("<body><object classid='URN:NIMBO:RENDER-MODE'>") + c.params + "</object>";
    ASSERT_TRUE(loader.Load(document_.get(), markup));
    // The params are read while the frame is constructed. Neither Init nor a place in a tree is
    // needed before asking for the mode.
    FrameNode frame(1, 0, 0, 10, 10, &owner_, FirstOfType(HTML_ELEMENT_OBJECT),
                    FRAMESET_SIZE_ABSOLUTE, 0, true, nullptr, false);
    EXPECT_EQ((frame.GetFlags() & FrameNode::FLAG_OWN_LAYOUT_MODE) != 0, c.own_mode) << c.params;
    EXPECT_EQ(frame.GetLayoutMode(), c.mode) << c.params;
  }
}

TEST_F(FramesTest, LeavesLoadTheirUrlsAndAnEmptyOneLoadsBlank) {
  ASSERT_EQ(Build("<frameset rows='*,*,*'><frame src='left.html'><frame><frame src=''></frameset>"),
            FrameNode::RESULT_LEAF);
  // With load set, the layout opens each leaf in frame order. A frame without src and one with an
  // empty src both end up asking for about:blank.
  ASSERT_EQ(LayOut(100, 300, true), FrameNode::RESULT_LEAF);
  ASSERT_EQ(owner_.opened.size(), 3u);
  EXPECT_EQ(owner_.opened[0].url, u"left.html");
  EXPECT_EQ(owner_.opened[1].url, u"about:blank");
  EXPECT_EQ(owner_.opened[2].url, u"about:blank");
  EXPECT_EQ(owner_.opened[0].frame, root_->FirstChildFrame());

  owner_.open_status = STATUS_NO_MEMORY;
  // Running out of memory while opening a URL comes back as a result of its own, which tells it
  // apart from a layout that itself ran out.
  EXPECT_EQ(root_->FirstChildFrame()->Layout(true, true, true, false, nullptr),
            FrameNode::RESULT_URL_NO_MEMORY);
}

TEST_F(FramesTest, AnIframeWithoutSourceLoadsBlank) {
  document_ = std::make_unique<MarkupDocument>(&page_, nullptr, nullptr, nullptr);
  doctree_testing::Utf8PageLoader loader(4096);
  ASSERT_TRUE(loader.Load(document_.get(), "<body><iframe name=inner></iframe>"));
  // Inline frames hang under a root that has no element and is marked inline by the last argument,
  // apart from any frameset tree.
  FrameNode inline_root(0, 0, 0, 240, 320, &owner_, nullptr, FRAMESET_SIZE_ABSOLUTE, 0, false,
                        nullptr, true);
  inline_root.SetRoot(true);
  // Allocated with new because the tree takes it over once it is appended. It starts up and to the
  // left by its own size, which is off screen.
  auto* frame = new FrameNode(1, -30, -20, 30, 20, &owner_, FirstOfType(HTML_ELEMENT_IFRAME),
                              FRAMESET_SIZE_ABSOLUTE, 0, true, nullptr, false);
  frame->AppendTo(&inline_root);
  ASSERT_EQ(frame->Init(), STATUS_OK);
  EXPECT_EQ(frame->Layout(true, true, true, false, nullptr), FrameNode::RESULT_LEAF);
  ASSERT_EQ(owner_.opened.size(), 1u);
  EXPECT_EQ(owner_.opened[0].url, u"about:blank");
  // The masked flags equal the whole mask, so an inline frame has its border on all four sides.
  EXPECT_EQ(frame->GetFlags() & FrameNode::FLAG_BORDER_SIDES, FrameNode::FLAG_BORDER_SIDES);
  EXPECT_EQ(inline_root.FindFrameIdByName(u"inner"), 1);
}

// Leaving a page through history quiets its frames and hides their views;
// entering it again brings them back, an inline frame off screen until the
// page places it, and only frames whose documents started stay loaded.
TEST_F(FramesTest, FramesLeftAndEnteredThroughHistory) {
  // Declared before the inline root so that it outlives it. The views of the frames are children
  // of this one.
  DocumentView window_view;
  owner_.view = &window_view;
  ASSERT_EQ(Build("<frameset cols='*,*'><frame><frameset rows='*,*'><frame><frame></frameset>"
                  "</frameset><iframe></iframe>"),
            FrameNode::RESULT_LEAF);
  ASSERT_EQ(LayOut(240, 320), FrameNode::RESULT_LEAF);
  // The leaves are the first frame and the two of the nested frameset. Only the first is given a
  // document, which is what later tells it apart when the page is entered again.
  const std::vector<FrameNode*> leaves = Leaves(root_.get());
  ASSERT_EQ(leaves.size(), 3u);
  ContentDouble started(240, 100);
  leaves[0]->SetCurrentDocument(&started);
  FrameNode inline_root(0, 0, 0, 240, 320, &owner_, nullptr, FRAMESET_SIZE_ABSOLUTE, 0, false,
                        nullptr, true);
  inline_root.SetRoot(true);
  auto* inline_frame =
      new FrameNode(owner_.TakeFrameId(), 10, 20, 30, 40, &owner_, FirstOfType(HTML_ELEMENT_IFRAME),
                    FRAMESET_SIZE_ABSOLUTE, 0, true, nullptr, false);
  inline_frame->AppendTo(&inline_root);
  ASSERT_EQ(inline_frame->Init(&window_view), STATUS_OK);
  inline_frame->SetGeometry(10, 20, 30, 40);

  // Gathers the nodes of both trees: the root, the nested frameset, the three leaves and the
  // inline frame, which the walk from the root does not reach.
  auto nodes = [&] {
    std::vector<FrameNode*> all{root_.get()};
    for (FrameNode* node = root_->FirstChildFrame(); node; node = node->NextInOrder())
      all.push_back(node);
    all.push_back(inline_frame);
    return all;
  };
  // Leaving comes first, then entering, on the same trees, so the second pass starts from the
  // state the first one left.
  for (bool active : {false, true}) {
    // The flag is put on every node before each pass, so a node found not loaded afterwards must
    // have been cleared by SetActive.
    for (FrameNode* node : nodes()) node->SetFlags(node->GetFlags() | FrameNode::FLAG_LOADED);
    ASSERT_EQ(root_->SetActive(active), STATUS_OK);
    ASSERT_EQ(inline_root.SetActive(active), STATUS_OK);
    for (FrameNode* node : nodes()) {
      EXPECT_EQ(node->GetNavigationManager()->IsSubscribed(), active);
      if (node->GetView()) {
        EXPECT_EQ(node->GetView()->IsShown(), active);
      }
      // After leaving, no node counts as loaded. After entering, only the leaf with a document
      // does; the framesets and the inline frame do not.
      EXPECT_EQ(node->IsLoaded(), active && node == leaves[0]) << active;
    }
  }
  // The position is minus the frame's own size, so a frame of 30 by 40 goes to -30, -40 and no
  // part of it shows at the page's corner. Its size is kept for when the page places it.
  EXPECT_EQ(Rect({inline_frame->GetX(), inline_frame->GetY(), inline_frame->GetWidth(),
                  inline_frame->GetHeight()}),
            Rect({-30, -40, 30, 40}));
  // The document and the view are locals of this test, while the tree belongs to the fixture. The
  // leaf lets go of the document, and then the frames go before the view that holds theirs.
  leaves[0]->SetCurrentDocument(nullptr);
  root_.reset();
  owner_.view = nullptr;
}

// A copy of a tree has the same nodes in the same places, without views;
// running out of memory part way answers no memory and leaks nothing.
TEST_F(FramesTest, ACopiedStructureMatchesNodeForNodeWithoutViews) {
  DocumentView window_view;
  owner_.view = &window_view;
  // Nine nodes in all: the root, two row nodes, four cells and the two frames in the nested
  // frameset.
  ASSERT_EQ(Build("<frameset rows='40,*' cols='50%,*'><frame name=a><frame>"
                  "<frameset cols='20,*'><frame><frame></frameset><frame></frameset>"),
            FrameNode::RESULT_LEAF);
  struct Node {
    int32_t id;
    const MarkupNode* element;
    int32_t size_type, size_value;
    uint32_t flags;
    bool operator==(const Node&) const = default;
  };
  // Only the flags that describe the structure are compared. Others depend on layout and loading,
  // which a copy has not been through.
  constexpr uint32_t kept = FrameNode::FLAG_ROWS | FrameNode::FLAG_INLINE;
  // Walks a tree in order and notes what a copy must carry over. With views false it also checks
  // that no node has got one.
  auto dump = [&](FrameNode* root, bool views) {
    std::vector<Node> nodes;
    for (FrameNode* node = root; node; node = node->NextInOrder()) {
      nodes.push_back({node->GetId(), node->GetOwnElement(), node->GetSizeType(),
                       node->GetSizeValue(), node->GetFlags() & kept});
      if (!views) {
        EXPECT_EQ(node->GetView(), nullptr);
      }
    }
    return nodes;
  };
  const std::vector<Node> original = dump(root_.get(), true);
  ASSERT_GT(original.size(), 6u);
  owner_.view = nullptr;
  const uint64_t runs = SweepAllocationFailures([&] {
    // Each run starts from a new copy on the stack, so what a failed run left half built goes with
    // it.
    FrameNode copy(root_->GetId(), 0, 0, 0, 0, &owner_, root_->GetOwnElement(),
                   FRAMESET_SIZE_ABSOLUTE, 0, false, nullptr, false);
    // The rows flag is cleared on the copy's root, so finding it there later shows that
    // CopyStructure brought it over. The constructor could otherwise have set it from the element.
    copy.SetFlags(copy.GetFlags() & ~FrameNode::FLAG_ROWS);
    const Status status = root_->CopyStructure(&copy);
    ASSERT_TRUE(status == STATUS_OK || status == STATUS_NO_MEMORY);
    // Counted without allocating, for the sweep.
    size_t count = 0;
    // The walk has to work on a tree whose copying stopped part way as well. The number of nodes
    // is compared only when the copy succeeded.
    for (FrameNode* node = &copy; node; node = node->NextInOrder()) ++count;
    if (status == STATUS_OK) {
      EXPECT_EQ(count, original.size());
    }
  });
  // Guards against a sweep that never ran the code at all.
  EXPECT_GT(runs, 0u);
  FrameNode copy(root_->GetId(), 0, 0, 0, 0, &owner_, root_->GetOwnElement(),
                 FRAMESET_SIZE_ABSOLUTE, 0, false, nullptr, false);
  copy.SetFlags(copy.GetFlags() & ~FrameNode::FLAG_ROWS);
  ASSERT_EQ(root_->CopyStructure(&copy), STATUS_OK);
  const std::vector<Node> copied = dump(&copy, false);
  ASSERT_EQ(copied.size(), original.size());
  // The fields are compared one by one, not node by node, so a failure names both the node and the
  // field.
  for (size_t i = 0; i < copied.size(); ++i) {
    EXPECT_EQ(copied[i].id, original[i].id) << i;
    EXPECT_EQ(copied[i].element, original[i].element) << i;
    EXPECT_EQ(copied[i].size_type, original[i].size_type) << i;
    EXPECT_EQ(copied[i].size_value, original[i].size_value) << i;
    EXPECT_EQ(copied[i].flags, original[i].flags) << i;
  }
}

TEST_F(FramesTest, NotAFramesetAndAFrameAnswerApart) {
  document_ = std::make_unique<MarkupDocument>(&page_, nullptr, nullptr, nullptr);
  doctree_testing::Utf8PageLoader loader(4096);
  ASSERT_TRUE(loader.Load(document_.get(), "<body><div></div>"));
  FrameNode none(1, 0, 0, 10, 10, &owner_, nullptr, FRAMESET_SIZE_ABSOLUTE, 0, false, nullptr,
                 true);
  none.SetRoot(true);
  // A root without an element and an element of another type get the same answer, one that is
  // neither success nor lack of memory. The div's node also stays without children.
  EXPECT_EQ(none.BuildFromFrameset(nullptr), FrameNode::RESULT_NOT_FRAMESET);
  FrameNode div(2, 0, 0, 10, 10, &owner_, FirstOfType(HTML_ELEMENT_DIV), FRAMESET_SIZE_ABSOLUTE, 0,
                false, nullptr, false);
  EXPECT_EQ(div.BuildFromFrameset(nullptr), FrameNode::RESULT_NOT_FRAMESET);
  EXPECT_TRUE(div.IsEmpty());
}

TEST_F(FramesTest, StackedModeStacksFramesByTheirContent) {
  owner_.frame_mode = FRAME_MODE_STACKED;
  ASSERT_EQ(Build("<frameset cols='*,*,*'><frame><frame><frame></frameset>"),
            FrameNode::RESULT_LEAF);
  // The markup has only cols, yet stacked mode lays the frames out one below the other.
  EXPECT_TRUE(root_->IsRows());
  ContentDouble a(240, 300), b(240, 500), c(240, 100);
  FrameNode* frame = root_->FirstChildFrame();
  for (ContentDouble* document : {&a, &b, &c}) {
    frame->SetCurrentDocument(document);
    frame = frame->NextFrame();
  }
  ASSERT_EQ(LayOut(240, 320), FrameNode::RESULT_LEAF);
  // The heights become those of the documents, 300, 500 and 100, so the frames start at 0, 300 and
  // 800 and the root grows from 320 to 900. Fitting needs the widths from the layout before it.
  root_->FitToContent(FRAME_MODE_STACKED);
  EXPECT_EQ(root_->GetHeight(), 900);
  EXPECT_EQ(Children(root_.get()),
            (std::vector<Rect>{{0, 0, 240, 300}, {0, 300, 240, 500}, {0, 800, 240, 100}}));
  // Leaving the mode gives the frameset's own axis back.
  root_->ResetLayout(false);
  EXPECT_FALSE(root_->IsRows());
  // The height is cleared as well, so the tree needs a new size and layout before it is shown.
  EXPECT_EQ(root_->GetHeight(), 0);
}

TEST_F(FramesTest, FittedModeGrowsFramesToTheirContent) {
  owner_.frame_mode = FRAME_MODE_FITTED;
  ASSERT_EQ(Build("<frameset cols='*,*'><frame><frame></frameset>"), FrameNode::RESULT_LEAF);
  // One document is wider than its frame and the other taller, so each asks for growth along a
  // different axis.
  ContentDouble wide(300, 50), tall(50, 400);
  root_->FirstChildFrame()->SetCurrentDocument(&wide);
  root_->LastChildFrame()->SetCurrentDocument(&tall);
  ASSERT_EQ(LayOut(200, 100), FrameNode::RESULT_LEAF);
  // No border gaps in fitted mode.
  EXPECT_EQ(Children(root_.get()), (std::vector<Rect>{{0, 0, 100, 100}, {100, 0, 100, 100}}));
  root_->SetSize(200, 100);
  root_->FitToContent(FRAME_MODE_FITTED);
  // The first frame widens from 100 to 300, and the second keeps 100 because its content needs
  // just 50. Both take the height of the taller document, 400, since they stand in the same row.
  EXPECT_EQ(Children(root_.get()), (std::vector<Rect>{{0, 0, 300, 400}, {300, 0, 100, 400}}));
  EXPECT_EQ(root_->GetWidth(), 400);
  EXPECT_EQ(root_->GetHeight(), 400);
}

TEST_F(FramesTest, ExtraSpaceIsSharedWithoutOvershoot) {
  ASSERT_EQ(Build("<frameset cols='*,*,*' border=0><frame><frame><frame></frameset>"),
            FrameNode::RESULT_LEAF);
  ASSERT_EQ(LayOut(90, 10), FrameNode::RESULT_LEAF);
  // Five pixels go to three frames of 30 as 2, 2 and 1. Two for each would add 6 and push the last
  // frame past the root's new width of 95.
  root_->DistributeExtra(5, 0);
  EXPECT_EQ(root_->GetWidth(), 95);
  EXPECT_EQ(Children(root_.get()),
            (std::vector<Rect>{{0, 0, 32, 10}, {32, 0, 32, 10}, {64, 0, 31, 10}}));
}

TEST_F(FramesTest, DesktopSizesAreScaledInFittedRenderingModes) {
  owner_.frame_mode = FRAME_MODE_FITTED;
  owner_.layout_mode = 1;
  owner_.view_width = 240;
  ASSERT_EQ(Build("<frameset cols='400,*'><frame><frame></frameset>"), FrameNode::RESULT_LEAF);
  ASSERT_EQ(LayOut(240, 100), FrameNode::RESULT_LEAF);
  // At 400 pixels the first column alone would be wider than the 240 there are. It is scaled to
  // 120, which leaves the star the other 120.
  EXPECT_EQ(Children(root_.get()), (std::vector<Rect>{{0, 0, 120, 100}, {120, 0, 120, 100}}));
}

TEST_F(FramesTest, BorderDragsStopAtNoResizeAndAtTheFrames) {
  ASSERT_EQ(Build("<frameset cols='100,*,50' border=4><frame><frame><frame noresize></frameset>"),
            FrameNode::RESULT_LEAF);
  ASSERT_EQ(LayOut(300, 50), FrameNode::RESULT_LEAF);
  // Two gaps of 4 leave 292 pixels. The fixed columns take 100 and 50 of them and the star 142, so
  // the borders lie at 100 to 103 and 246 to 249.
  EXPECT_EQ(Children(root_.get()),
            (std::vector<Rect>{{0, 0, 100, 50}, {104, 0, 142, 50}, {250, 0, 50, 50}}));
  FrameNode* middle = root_->FirstChildFrame()->NextFrame();
  // A border is named by the frame that follows it, so a point in the first gap answers the middle
  // frame, and a point inside a frame answers null.
  EXPECT_EQ(root_->FindResizeBorderAt(102, 10), middle);
  EXPECT_EQ(root_->FindResizeBorderAt(50, 10), nullptr);
  // The border before the noresize frame does not move.
  EXPECT_EQ(root_->FindResizeBorderAt(248, 10), nullptr);

  middle->StartResize(101, 10);
  // The pointer went 30 pixels from where the drag began, so the first frame goes from 100 to 130
  // and the middle one shrinks from 142 to 112. The third frame does not move.
  middle->MoveResize(131, 10);
  EXPECT_EQ(Children(root_.get()),
            (std::vector<Rect>{{0, 0, 130, 50}, {134, 0, 112, 50}, {250, 0, 50, 50}}));
  // Not past the middle frame's far side less the gap, nor before the first frame's start.
  middle->MoveResize(400, 10);
  EXPECT_EQ(Children(root_.get()),
            (std::vector<Rect>{{0, 0, 242, 50}, {246, 0, 0, 50}, {250, 0, 50, 50}}));
  middle->MoveResize(-50, 10);
  // At the other end the first frame stops at a width of 0 and does not go negative.
  EXPECT_EQ(Children(root_.get())[0], (Rect{0, 0, 0, 50}));
}

// The page's pointer drags a frameset's borders: a press on a movable
// border shows the drag cursor and moves it with the pointer until the
// release; a press elsewhere moves nothing, and a frame that goes during
// a drag is no longer moved.
TEST_F(FramesTest, ThePagesPointerDragsAFramesetsBorders) {
  ASSERT_EQ(Build("<frameset cols='100,*,50' border=4><frame><frame><frame noresize></frameset>"),
            FrameNode::RESULT_LEAF);
  ASSERT_EQ(LayOut(300, 50), FrameNode::RESULT_LEAF);
  PageSetting setting;
  Own<PageDocument> page = MakeOwn<PageDocument>(&setting.manager, Url("http://pages.test/f.html"),
                                                 300, 50, TOP_FRAME_ID, false);
  ASSERT_NE(page, nullptr);
  // The page only borrows the tree, which the fixture owns, and has to give it back before the
  // test ends.
  page->SetFramesetRoot(root_.get());
  PageLayoutPointer pointer(page.get(), nullptr);
  page->SetPointerSide(&pointer);
  // The cases run in order on one tree, so each starts with the widths the one before left. Only
  // the first moves anything, from 100 to 130, and the others must keep 130. In the last case the
  // border has moved to 130 to 133, so a press at 131 does hit it, and the move would give 60 if
  // the frame had not been forgotten.
  struct Case {
    const char* name;
    int32_t press_x;
    int32_t to_x;
    bool forget;
    int32_t first_width;
  } cases[] = {
      {"on the border", 101, 131, false, 130},
      {"inside a frame", 50, 80, false, 130},
      {"before the noresize frame", 248, 200, false, 130},
      {"the frame goes", 131, 61, true, 130},
  };
  for (const Case& c : cases) {
    FrameNode* middle = root_->FirstChildFrame()->NextFrame();
    page->OnPointerDown(c.press_x, 10, 0);
    // The frame is forgotten between the press and the move, while the drag is still under way.
    if (c.forget) page->ForgetFrame(middle);
    ASSERT_EQ(page->OnPointerMove(c.to_x, 10, 0, true), STATUS_OK) << c.name;
    ASSERT_EQ(page->OnPointerUp(c.to_x, 10, 0), STATUS_OK) << c.name;
    EXPECT_EQ(Children(root_.get())[0].width, c.first_width) << c.name;
  }
  EXPECT_EQ(pointer.GetCursor(), CURSOR_DRAGGABLE_BORDER);
  // The pointer side is declared after the page and so is destroyed before it. The page must not
  // keep a pointer to it.
  page->SetPointerSide(nullptr);
  page->SetFramesetRoot(nullptr);
}

// A frame of a nested frameset that shows the document becomes the top
// page's active frame, found depth first; a document no frame shows
// changes nothing.
TEST_F(FramesTest, TheFrameShowingADocumentBecomesTheActiveOne) {
  // The outer frameset has one frame and a nested frameset with two more, so the search has to go
  // down a level for two of the three documents.
  ASSERT_EQ(Build("<frameset cols='*,*'><frame><frameset rows='*,*'><frame><frame></frameset>"
                  "</frameset>"),
            FrameNode::RESULT_LEAF);
  PageSetting setting;
  Own<PageDocument> top = MakeOwn<PageDocument>(&setting.manager, Url("http://pages.test/t.html"),
                                                240, 320, TOP_FRAME_ID, false);
  ASSERT_NE(top, nullptr);
  std::vector<FrameNode*> leaves = Leaves(root_.get());
  ASSERT_EQ(leaves.size(), 3u);
  std::vector<std::unique_ptr<DocumentDouble>> documents;
  for (FrameNode* leaf : leaves) {
    documents.push_back(
        std::make_unique<DocumentDouble>(&setting.manager, Url("http://pages.test/d.html")));
    leaf->SetCurrentDocument(documents.back().get());
  }
  // The order jumps about and ends at neither the first nor the last leaf, so each call has to
  // change the active frame and cannot match by chance.
  for (size_t i : {2u, 0u, 1u}) {
    EXPECT_TRUE(ActivateFrameOfDocument(root_.get(), top.get(), documents[i].get())) << i;
    EXPECT_EQ(top->GetActiveFrameNode(), leaves[i]) << i;
  }
  DocumentDouble elsewhere(&setting.manager, Url("http://pages.test/e.html"));
  EXPECT_FALSE(ActivateFrameOfDocument(root_.get(), top.get(), &elsewhere));
  // The search that failed left the last active frame, leaves[1], as it was.
  EXPECT_EQ(top->GetActiveFrameNode(), leaves[1]);
  // The documents are locals and end with this test, while the frames live until TearDown, so the
  // frames let go of them first.
  for (FrameNode* leaf : leaves) leaf->SetCurrentDocument(nullptr);
  top->SetActiveFrameNode(nullptr);
}

// A task every document must see, added to the top page's scheduler,
// reaches each frame's page in frame order through the nested frameset
// (a frame page waits for it with a thread of its own when its environment
// is enabled); the first failure stops the walk. A task of another
// scheduler makes the top page itself wait for it.
TEST_F(FramesTest, ATaskForEveryDocumentReachesTheFramesPagesInOrder) {
  // Leaf 0 is in the outer frameset and leaves 1 and 2 in the nested one, so the order in the log
  // shows that the walk goes down into it.
  ASSERT_EQ(Build("<frameset cols='*,*'><frame><frameset rows='*,*'><frame><frame></frameset>"
                  "</frameset>"),
            FrameNode::RESULT_LEAF);
  std::vector<std::string> log;
  PageSetting setting;
  Own<PageDocument> top = MakeOwn<PageDocument>(&setting.manager, Url("http://pages.test/t.html"),
                                                240, 320, TOP_FRAME_ID, false);
  ASSERT_NE(top, nullptr);
  ScriptsDouble top_scripts("top", &log);
  SchedulerDouble top_queue, other_queue;
  top_scripts.scheduler = &top_queue;
  top_scripts.enabled = true;
  // Only distinct addresses are needed here: one byte each gives the top page and the three frames
  // a runtime pointer of their own.
  static char runtimes[4];
  top_scripts.runtime = reinterpret_cast<DomRuntime*>(&runtimes[0]);
  top->SetPageScripts(&top_scripts);
  top->SetFramesetRoot(root_.get());
  std::vector<FrameNode*> leaves = Leaves(root_.get());
  ASSERT_EQ(leaves.size(), 3u);
  std::vector<Own<PageDocument>> pages;
  std::vector<std::unique_ptr<ScriptsDouble>> scripts;
  for (size_t i = 0; i < leaves.size(); ++i) {
    pages.push_back(MakeOwn<PageDocument>(&setting.manager, Url("http://pages.test/f.html"), 120,
                                          320, leaves[i]->GetId(), false));
    scripts.push_back(std::make_unique<ScriptsDouble>("frame " + std::to_string(i), &log));
    scripts[i]->runtime = reinterpret_cast<DomRuntime*>(&runtimes[i + 1]);
    // The middle frame's environment is switched off, so it must be passed over without a line in
    // the log and without stopping the walk.
    scripts[i]->enabled = i != 1;
    pages[i]->SetPageScripts(scripts[i].get());
    leaves[i]->SetCurrentDocument(pages[i].get());
  }
  TaskDouble task;
  // The task belongs to the top page's own scheduler, so the page itself need not wait for it, and
  // it goes on to the frames.
  task.scheduler = &top_queue;
  EXPECT_EQ(top->SpreadTaskToFrames(&task), STATUS_OK);
  EXPECT_EQ(log,
            (std::vector<std::string>{"frame 0 waits for the task", "frame 2 waits for the task"}));

  log.clear();
  // Frame 0 is asked first and fails. Its answer is returned as it is, and frame 2 is not asked
  // any more.
  scripts[0]->dependent_answer = STATUS_NO_MEMORY;
  EXPECT_EQ(top->SpreadTaskToFrames(&task), STATUS_NO_MEMORY);
  EXPECT_EQ(log, (std::vector<std::string>{"frame 0 waits for the task"}));

  log.clear();
  // With the scheduler of another page the task is not spread. The log has the top page's line
  // alone.
  task.scheduler = &other_queue;
  EXPECT_EQ(top->SpreadTaskToFrames(&task), STATUS_OK);
  EXPECT_EQ(log, (std::vector<std::string>{"top waits for the task"}));

  // Without frames the page's own task goes nowhere.
  log.clear();
  task.scheduler = &top_queue;
  top->SetFramesetRoot(nullptr);
  EXPECT_EQ(top->SpreadTaskToFrames(&task), STATUS_OK);
  EXPECT_TRUE(log.empty());
  // The pages are destroyed when the test ends, before the fixture's tree, so the leaves must not
  // go on pointing at them.
  for (FrameNode* leaf : leaves) leaf->SetCurrentDocument(nullptr);
  top->SetPageScripts(nullptr);
}

// The system's face, shadow and light colours, apart so each line shows
// whose it is.
class BorderColors : public PortUiDefaults {
 public:
  int32_t GetScrollbarHeight() override { return 16; }
  int32_t GetScrollbarWidth() override { return 16; }
  uint32_t GetUiColor(int32_t index) override {
    // Red is the low byte here and the high byte in the pixels the painter writes. So the face
    // 0x0000FF is read back as 0xFF0000, and the light 0xFF0000 as 0x0000FF.
    return index == 0 ? 0x0000FFu : index == 1 ? 0x00FF00u : index == 2 ? 0xFF0000u : 0x808080u;
  }
  void GetSystemFont(int32_t, PortFontDescription*) override {}
  uint32_t GetCssSystemColor(int32_t) override { return 0; }
  int32_t GetDefaultFont(PortFontDescription*) override { return 1; }
  int32_t ButtonsTakeFocus() override { return 1; }
};

// Gaps take the face colour, a leaf is filled with it under its page, and
// each frame is lined on the sides it shares, one screen pixel per line
// whatever the view's scale.
TEST_F(FramesTest, BordersFillTheGapsAndLineTheSharedSides) {
  // Pixel words as the painter writes them.
  constexpr uint32_t FACE = 0xFF0000, LIGHT = 0x0000FF, BLACK = 0, WHITE = 0xFFFFFF;
  struct Point {
    int x, y;
    uint32_t color;
  };
  struct Case {
    const char* markup;
    std::vector<Point> points;
  };
  // The page is 102 by 40 pixels. A gap of 2 after a column of 50 covers x 50 and 51, and after a
  // row of 10 it covers y 10 and 11. In the nested frameset, 38 pixels of height make two rows of
  // 19 with the gap at 19 and 20. Without frameborder the gap keeps the face colour and gets no
  // lines, and with a border of 0 even the leaves are left unpainted.
  const Case cases[] = {
      // Columns 50 and 50 beside a gap at 50 and 51: the second frame's
      // left lines come last.
      {"<frameset cols='50,*' border=2><frame><frame></frameset>",
       {{25, 20, FACE}, {50, 20, LIGHT}, {51, 20, BLACK}, {76, 20, FACE}}},
      // Rows 10 and 28: the first frame's bottom lines, then the second's top.
      {"<frameset rows='10,*' border=2><frame><frame></frameset>",
       {{5, 5, FACE}, {60, 10, LIGHT}, {60, 11, BLACK}, {60, 30, FACE}, {1, 10, LIGHT}}},
      {"<frameset cols='50,*' border=2 frameborder=0><frame><frame></frameset>",
       {{25, 20, FACE}, {50, 20, FACE}, {51, 20, FACE}}},
      {"<frameset cols='50,*' border=0><frame><frame></frameset>",
       {{25, 20, WHITE}, {50, 20, WHITE}}},
      // Frames of a nested frameset are lined on the sides they share, in
      // the outer frameset and in their own.
      {"<frameset cols='50,*' border=2><frame><frameset rows='*,*'><frame><frame></frameset>"
       "</frameset>",
       {{51, 20, BLACK}, {76, 19, LIGHT}, {76, 20, BLACK}, {76, 21, FACE}}},
  };
  BorderColors colors;
  // The source is held by pointer for the whole process, so it is taken back before this local
  // object goes.
  SetSystemColorSource(&colors);
  // The same points are expected at every scale, since the borders are drawn in screen pixels.
  for (const int32_t scale : {100, 50, 150, 200})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.markup) + " at " + std::to_string(scale) + " %");
      ASSERT_NE(Build(c.markup), STATUS_NO_MEMORY);
      ASSERT_NE(LayOut(102, 40), STATUS_NO_MEMORY);
      // The buffer starts out white, a colour that no border uses, so a point that was not painted
      // can be told from the rest.
      std::vector<uint32_t> pixels(102 * 40, WHITE);
      PixelBuffer buffer;
      PixelBuffer::Init(102, 40, 102 * 4, 0, reinterpret_cast<uint8_t*>(pixels.data()), nullptr,
                        &buffer);
      TestPixelRoutines routines;
      BitmapPainter painter(nullptr);
      painter.Attach(&buffer);
      DocumentView view;
      view.SetPainter(&painter);
      (void)view.SetScalePercent(scale);
      root_->PaintBorders(&view);
      // Painting must put back the scale that the caller had set on the view.
      EXPECT_EQ(view.GetScalePercent(), scale);
      view.ClearPainter();
      painter.Detach();
      // The points are looked up row by row in the 102 pixel wide buffer, and the top byte of each
      // pixel is ignored.
      for (const Point& p : c.points)
        EXPECT_EQ(pixels[size_t(p.y) * 102 + size_t(p.x)] & 0xFFFFFFu, p.color)
            << p.x << "," << p.y;
    }
  SetSystemColorSource(nullptr);
}

TEST_F(FramesTest, LookUpsByNameIdAndCount) {
  ASSERT_EQ(
      Build(
          "<frameset rows='*,*'><frame name=top><frameset cols='*,*'><frame id=left><frame name=''>"
          "</frameset></frameset>"),
      FrameNode::RESULT_LEAF);
  std::vector<FrameNode*> leaves = Leaves(root_.get());
  ASSERT_EQ(leaves.size(), 3u);
  EXPECT_EQ(root_->FindFrameIdByName(u"top"), leaves[0]->GetId());
  // This frame has no name attribute, only an id, and is found by that.
  EXPECT_EQ(root_->FindFrameIdByName(u"left"), leaves[1]->GetId());
  // One frame has an empty name, yet an empty search text does not match it. Not found, empty and
  // null all answer -1.
  EXPECT_EQ(root_->FindFrameIdByName(u""), -1);
  EXPECT_EQ(root_->FindFrameIdByName(nullptr), -1);
  EXPECT_EQ(root_->FindFrameIdByName(u"missing"), -1);
  EXPECT_EQ(root_->FindById(leaves[2]->GetId()), leaves[2]);
  EXPECT_EQ(root_->FindById(999), nullptr);
  EXPECT_EQ(root_->CountPages(), 0);

  // Only frames with documents count as focus stops.
  ContentDouble a(10, 10), b(10, 10);
  leaves[0]->SetCurrentDocument(&a);
  leaves[2]->SetCurrentDocument(&b);
  EXPECT_EQ(root_->CountLeafFrames(), 2);
  // The index starts at 0 and counts just the leaves with documents. The leaf between them has
  // none, so 1 is the third leaf, and 2 is past the end and answers null.
  int32_t counter = 1;
  EXPECT_EQ(root_->GetLeafFrameByIndex(&counter), leaves[2]);
  counter = 2;
  EXPECT_EQ(root_->GetLeafFrameByIndex(&counter), nullptr);

  // Orders across the nested frameset.
  EXPECT_EQ(leaves[1]->PreviousLeaf(), leaves[0]);
  EXPECT_EQ(leaves[0]->PreviousLeaf(), nullptr);
  EXPECT_EQ(leaves[2]->NextLeaf(), nullptr);
  std::vector<FrameNode*> order;
  for (FrameNode* node = root_.get(); node; node = node->NextInOrder()) order.push_back(node);
  ASSERT_EQ(order.size(), 5u);
  // The walk visits a frameset before its frames, so the nested one comes third, after the root
  // and the first leaf.
  EXPECT_EQ(order[2], leaves[1]->GetParentFrame());
  // Walking backwards must give the same order reversed, including the steps into and out of the
  // nested frameset.
  for (size_t i = order.size() - 1; i > 0; --i)
    EXPECT_EQ(order[i]->PreviousInOrder(), order[i - 1]) << i;
}

TEST_F(FramesTest, LoadedStatePropagatesToTheRootOnce) {
  ASSERT_EQ(
      Build(
          "<frameset rows='*,*'><frame><frameset cols='*,*'><frame><frame></frameset></frameset>"),
      FrameNode::RESULT_LEAF);
  std::vector<FrameNode*> leaves = Leaves(root_.get());
  ContentDouble a(10, 10), b(10, 10), c(10, 10);
  leaves[0]->SetCurrentDocument(&a);
  leaves[1]->SetCurrentDocument(&b);
  leaves[2]->SetCurrentDocument(&c);
  // CheckLoaded answers true only when the frame was the last one the whole tree waited for. The
  // leaf itself counts as loaded at once.
  EXPECT_FALSE(leaves[0]->CheckLoaded());
  EXPECT_TRUE(leaves[0]->IsLoaded());
  // Leaf 1 is still open, so neither the nested frameset nor the root is complete yet.
  EXPECT_FALSE(leaves[2]->CheckLoaded());
  EXPECT_FALSE(root_->IsLoaded());
  EXPECT_TRUE(owner_.loaded.empty());
  EXPECT_TRUE(leaves[1]->CheckLoaded());
  EXPECT_TRUE(root_->IsLoaded());
  // The owner hears of the root a single time, and not of the nested frameset that was completed
  // on the way.
  EXPECT_EQ(owner_.loaded, std::vector<FrameNode*>{root_.get()});
}

TEST_F(FramesTest, RebuildTakesBackFramesOfTheSameElements) {
  ASSERT_EQ(Build("<frameset rows='*,*' cols='*'><frame name=a><frame name=b></frameset>"),
            FrameNode::RESULT_LEAF);
  // The pointers are kept for comparison. They stay valid because collecting moves these frames to
  // a list and does not delete them.
  std::vector<FrameNode*> before = Leaves(root_.get());
  const int32_t first_id = before[0]->GetId();
  ListHead old;
  root_->CollectFrames(&old);
  EXPECT_TRUE(root_->IsEmpty());
  // The grid's row nodes had no element and are gone.
  EXPECT_EQ(old.Count(), 2);
  ASSERT_EQ(root_->BuildFromFrameset(&old), FrameNode::RESULT_LEAF);
  // Every frame was taken off the list again. Together with the equal pointers below, this shows
  // that the frames were reused and not made anew.
  EXPECT_TRUE(old.IsEmpty());
  EXPECT_EQ(Leaves(root_.get()), before);
  EXPECT_EQ(Leaves(root_.get())[0]->GetId(), first_id);
}

TEST_F(FramesTest, DeepNestingStopsAtTheCap) {
  std::string markup;
  // Each frameset opens inside the one before and none is closed, so the markup alone would make a
  // tree about 200 levels deep.
  for (int i = 0; i < 200; ++i) markup += "<frameset rows='*,1'>";
  markup += "<frame>";
  ASSERT_NE(Build(markup), STATUS_NO_MEMORY);
  int depth = 0;
  // Following the first children is enough, as each nested frameset is the first frame of its
  // parent.
  for (FrameNode* node = root_.get(); node; node = node->FirstChildFrame()) ++depth;
  // The test asks for a bound and not for the exact cap, so the cap may change as long as it stays
  // below this.
  EXPECT_LT(depth, 64);
  EXPECT_NE(LayOut(240, 320), STATUS_NO_MEMORY);
}

TEST_F(FramesTest, BuildsUnderAllocationFailure) {
  // The document is loaded before the sweep starts, so the failures hit only the building and
  // laying out of the tree.
  document_ = std::make_unique<MarkupDocument>(&page_, nullptr, nullptr, nullptr);
  doctree_testing::Utf8PageLoader loader(4096);
  ASSERT_TRUE(loader.Load(document_.get(),
                          "<frameset rows='*,*' cols='*,*'><frame name=a><frame name=b>"
                          "<frameset cols='*,*'><frame><frame></frameset><frame></frameset>"));
  MarkupNode* frameset = FirstOfType(HTML_ELEMENT_FRAMESET);
  // With a window view every leaf gets a view of its own too.
  DocumentView window_view;
  for (DocumentView* view : {static_cast<DocumentView*>(nullptr), &window_view}) {
    owner_.view = view;
    const uint64_t runs = SweepAllocationFailures([&] {
      const Status status = BuildRoot(frameset, nullptr);
      // Any other answer would mean that a failed allocation was lost or reported as something
      // else.
      EXPECT_TRUE(status == STATUS_NO_MEMORY || status == FrameNode::RESULT_LEAF) << status.Value();
      if (status != STATUS_NO_MEMORY) {
        int leaves = 0;
        for (FrameNode* leaf = root_->FirstLeaf(); leaf; leaf = leaf->NextLeaf()) {
          ++leaves;
          EXPECT_EQ(leaf->GetView() != nullptr, view != nullptr);
        }
        // The grid has four cells and one of them holds a frameset of two frames, which makes five
        // leaves.
        EXPECT_EQ(leaves, 5);
        EXPECT_EQ(root_->Layout(true, true, false, false, nullptr), FrameNode::RESULT_LEAF);
      }
      // The tree is freed inside the run, so nothing it allocated is still held when the next run
      // begins.
      root_.reset();
    });
    EXPECT_GT(runs, 0u);
  }
  // The view is a local of this test, and the owner must not hand it out any more.
  owner_.view = nullptr;
}

}  // namespace

namespace {

TEST_F(FramesTest, ADeletedFrameIsForgottenByItsOwner) {
  ASSERT_EQ(
      Build(
          "<frameset rows='*,*'><frame><frameset cols='*,*'><frame><frame></frameset></frameset>"),
      FrameNode::RESULT_LEAF);
  // The frame held is a leaf of the nested frameset, not the node deleted below, so the notice has
  // to come from deleting its parent.
  owner_.kept = Leaves(root_.get())[2];
  // Deleting a node also takes it out of its parent's list, so the root is left with a single
  // leaf.
  delete root_->LastChildFrame();
  EXPECT_EQ(owner_.kept, nullptr);
  EXPECT_EQ(Leaves(root_.get()).size(), 1u);
}

}  // namespace

namespace {

TEST_F(FramesTest, ReloadLoadsFramesWithoutDocumentsAgain) {
  ASSERT_EQ(Build("<frameset rows='*,*'><frame src='a.html'><frameset cols='*'><frame "
                  "src='b.html'></frameset>"
                  "</frameset>"),
            FrameNode::RESULT_LEAF);
  ASSERT_EQ(LayOut(100, 100), FrameNode::RESULT_LEAF);
  // Laying out without load gives the frames their sizes but asks for no URL.
  EXPECT_TRUE(owner_.opened.empty());
  // Reloading the root reaches the nested frameset too, and frames that have no document open the
  // URL from their element, in frame order.
  EXPECT_EQ(root_->Reload(), FrameNode::RESULT_LEAF);
  ASSERT_EQ(owner_.opened.size(), 2u);
  EXPECT_EQ(owner_.opened[0].url, u"a.html");
  EXPECT_EQ(owner_.opened[1].url, u"b.html");
}

}  // namespace

namespace {

TEST_F(FramesTest, LoadIsCompleteOnlyWhenEveryLoaderIsIdle) {
  ASSERT_EQ(
      Build(
          "<frameset rows='*,*'><frame><frameset cols='*,*'><frame><frame></frameset></frameset>"),
      FrameNode::RESULT_LEAF);
  // A tree in which nothing has begun to load counts as complete.
  EXPECT_TRUE(root_->IsLoadComplete());
  FrameNode* last = root_->LastDescendant();
  // One busy loader deep in the tree is enough to hold back the root, while a sibling outside its
  // branch still answers for itself alone.
  last->GetNavigationManager()->SetLoadPhase(LOAD_PHASE_STARTED);
  EXPECT_FALSE(root_->IsLoadComplete());
  EXPECT_TRUE(root_->FirstChildFrame()->IsLoadComplete());
  // A page that is shown no longer counts as loading, so the whole tree is complete again.
  last->GetNavigationManager()->SetLoadPhase(LOAD_PHASE_SHOWN);
  EXPECT_TRUE(root_->IsLoadComplete());
}

}  // namespace
