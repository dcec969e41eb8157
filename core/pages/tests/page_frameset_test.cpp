// A page whose markup is a frameset builds its frame tree through the
// frames code: laid out at the view's width, its frames opening their
// URLs, painted frame by frame, and all loaded only once every frame's
// document is, each frame's "load" before the frameset's.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/pages/frames/frame_node.h"
#include "core/pages/frames/frame_owner.h"
#include "core/pages/frames/frame_trees.h"
#include "core/pages/navigation/navigation_manager.h"
#include "core/pages/testing/document_doubles.h"
#include "core/pages/tests/page_display_doubles.h"

namespace {

class PageFramesetTest : public PageServicesFixture {
 protected:
  // The page loaded with the real frames code in place of the double.
  void LoadWithFrames(ShownPage* shown, const char* name, const std::u16string& text) {
    UrlHandle url = Url(name);
    ASSERT_EQ(AppendGeneratedText(url, GENERATED_RAW, text), STATUS_OK);
    ASSERT_EQ(FinishGeneratedData(url), STATUS_OK);
    shown->page = MakeOwn<PageDocument>(&shown->manager, url, 240, 320, TOP_FRAME_ID, false);
    ASSERT_TRUE(shown->page);
    shown->Attach();
    shown->page->SetFrameTrees(&trees_);
    shown->services.loading = url;
    ASSERT_EQ(shown->page->StartLoading(), Status(3));
  }
  static std::vector<int32_t> Widths(FrameNode* root) {
    std::vector<int32_t> widths;
    for (FrameNode* child = root->FirstChildFrame(); child; child = child->NextFrame())
      widths.push_back(child->GetWidth());
    return widths;
  }

  FrameTrees trees_;
};

TEST_F(PageFramesetTest, AFramesetPageBuildsItsTreeAtTheViewWidthAndItsFramesOpenTheirUrls) {
  ShownPage top("top", &log_);
  top.view.SetViewSize(240, 320);
  LoadWithFrames(&top, "http://pages.test/frames/index.html",
                 u"<frameset cols='25%,*'><frame name=menu src='menu.html'><frame "
                 u"src='main.html'></frameset>");
  FrameNode* root = top.page->GetFramesetRoot();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(top.page->HasFrameset(), 1);
  // 238 pixels beside the 2-pixel gap: a quarter, then the rest.
  EXPECT_EQ(Widths(root), (std::vector<int32_t>{59, 179}));
  FrameNode* menu = root->FirstChildFrame();
  FrameNode* main = menu->NextFrame();
  EXPECT_NE(menu->GetId(), main->GetId());
  EXPECT_EQ(trees_.FindFrameById(top.page.get(), main->GetId()), main);
  for (FrameNode* frame : {menu, main}) {
    ASSERT_NE(frame->GetNavigationManager(), nullptr);
    EXPECT_EQ(frame->GetNavigationManager()->GetFrame(), frame);
  }
  EXPECT_EQ(menu->GetNavigationManager()->GetLoadingUrl().Record(),
            Url("http://pages.test/frames/menu.html").Record());

  // At 800 pixels the same tree is laid out again.
  top.view.SetViewSize(800, 600);
  top.page->SetViewSize(800, 600, true);
  EXPECT_EQ(Widths(root), (std::vector<int32_t>{199, 599}));
  EXPECT_EQ(root->FindFrameIdByName(u"menu"), menu->GetId());

  // A rebuild from the markup takes the frames back, documents and all.
  ASSERT_EQ(top.page->Reflow(true, true, false), 0);
  FrameNode* rebuilt = top.page->GetFramesetRoot();
  ASSERT_NE(rebuilt, nullptr);
  EXPECT_EQ(rebuilt->FirstChildFrame(), menu);
  EXPECT_EQ(menu->NextFrame(), main);
  EXPECT_EQ(main->GetOwner(), rebuilt->GetOwner());
  EXPECT_EQ(Widths(rebuilt), (std::vector<int32_t>{199, 599}));
  EXPECT_EQ(trees_.FindFrameById(top.page.get(), main->GetId()), main);
}

TEST_F(PageFramesetTest, AllLoadedOnlyOnceEveryFrameIsAndEachFramesLoadComesFirst) {
  ShownPage top("top", &log_);
  ShownPage left("left", &log_);
  ShownPage right("right", &log_);
  LoadWithFrames(
      &top, "http://pages.test/frames/pair.html",
      u"<frameset rows='*,*'><frame src='left.html'><frame src='right.html'></frameset>");
  FrameNode* root = top.page->GetFramesetRoot();
  ASSERT_NE(root, nullptr);
  FrameNode* left_frame = root->FirstChildFrame();
  FrameNode* right_frame = left_frame->NextFrame();
  Load(&left, "http://pages.test/frames/left.html", u"<p>left", left_frame->GetId(), true);
  Load(&right, "http://pages.test/frames/right.html", u"<p>right", right_frame->GetId(), true);
  // The test gives the frames their documents; their loaders are idle.
  for (auto [frame, shown] : {std::pair{left_frame, &left}, std::pair{right_frame, &right}}) {
    frame->GetNavigationManager()->StopLoading(false, true, 0);
    frame->SetCurrentDocument(shown->page.get());
    shown->manager.SetFrame(frame);
    shown->manager.SetParentDocument(top.page.get());
    shown->page->SetFrameTrees(nullptr);
  }

  // The frames' last data end their loads.
  ASSERT_EQ(top.page->FinishLoading(), STATUS_OK);
  ASSERT_EQ(left.page->FeedData(false), STATUS_OK);
  EXPECT_FALSE(top.page->IsAllLoaded());
  EXPECT_TRUE(std::find(log_.begin(), log_.end(), "top document 19") == log_.end());
  ASSERT_EQ(right.page->FeedData(false), STATUS_OK);
  EXPECT_TRUE(top.page->IsAllLoaded());
  auto at = [&](const std::string& entry) {
    return std::find(log_.begin(), log_.end(), entry) - log_.begin();
  };
  ASSERT_LT(at("top document 19"), static_cast<long>(log_.size()));
  EXPECT_LT(at("left document 19"), at("top document 19"));
  EXPECT_LT(at("right document 19"), at("top document 19"));

  // The frameset paints through its frames' pages.
  EXPECT_EQ(top.page->Display(PixelRect{0, 0, 240, 320}), 2);
  for (ShownPage* frame : {&left, &right}) {
    frame->manager.SetFrame(nullptr);
    frame->page.reset();
  }
  left_frame->SetCurrentDocument(nullptr);
  right_frame->SetCurrentDocument(nullptr);
}

TEST_F(PageFramesetTest, LookUpsAndFocusAcrossNestedFramesetsAndFrameDocuments) {
  ShownPage top("top", &log_);
  ShownPage inner("inner", &log_);
  LoadWithFrames(
      &top, "http://pages.test/frames/outer.html",
      u"<frameset rows='*,*,*'><frameset cols='*,*'><frame name=a><frame name=b></frameset>"
      u"<frame name=c><frame name=d></frameset>");
  FrameNode* root = top.page->GetFramesetRoot();
  ASSERT_NE(root, nullptr);
  std::vector<FrameNode*> leaves;
  for (FrameNode* leaf = root->FirstLeaf(); leaf; leaf = leaf->NextLeaf()) leaves.push_back(leaf);
  ASSERT_EQ(leaves.size(), 4u);
  EXPECT_EQ(top.page->CountFrames(), 4);
  EXPECT_EQ(top.page->FindFrameByName(u"c"), leaves[2]->GetId());
  EXPECT_EQ(top.page->FindFrameByName(u"z"), -1);
  EXPECT_EQ(top.page->FindFrameById(leaves[1]->GetId()), leaves[1]);
  EXPECT_EQ(top.page->FindDocumentByFrameId(TOP_FRAME_ID), top.page.get());
  EXPECT_EQ(top.page->FindNavigationManagerByFrameId(leaves[3]->GetId()),
            leaves[3]->GetNavigationManager());

  // Frame d shows a page that is a frameset of its own.
  LoadWithFrames(&inner, "http://pages.test/frames/inner.html",
                 u"<frameset cols='*,*'><frame name=e><frame name=f></frameset>");
  FrameNode* inner_root = inner.page->GetFramesetRoot();
  ASSERT_NE(inner_root, nullptr);
  inner.manager.SetFrame(leaves[3]);
  inner.manager.SetParentDocument(top.page.get());
  leaves[3]->SetCurrentDocument(inner.page.get());
  FrameNode* e = inner_root->FirstChildFrame();
  FrameNode* f = e->NextFrame();
  EXPECT_EQ(top.page->FindFrameByName(u"f"), f->GetId());
  EXPECT_TRUE(top.page->ContainsDocument(inner.page.get()));

  // Forward from b, the last frame of the nested frameset, to c; d stands
  // for its page's frames.
  top.page->SetActiveFrameNode(leaves[1]);
  ASSERT_TRUE(top.page->FocusNextFrame(false));
  EXPECT_EQ(top.page->GetActiveFrameNode(), leaves[2]);
  ASSERT_TRUE(top.page->FocusNextFrame(false));
  EXPECT_EQ(top.page->GetActiveFrameNode(), e);
  ASSERT_TRUE(top.page->FocusNextFrame(false));
  EXPECT_EQ(top.page->GetActiveFrameNode(), f);
  EXPECT_FALSE(top.page->FocusNextFrame(false));
  ASSERT_TRUE(top.page->FocusNextFrame(true));
  EXPECT_EQ(top.page->GetActiveFrameNode(), e);
  ASSERT_TRUE(top.page->FocusNextFrame(true));
  EXPECT_EQ(top.page->GetActiveFrameNode(), leaves[2]);
  // Without an active frame, the first (or last) frame.
  top.page->SetActiveFrameNode(nullptr);
  ASSERT_TRUE(top.page->FocusNextFrame(true));
  EXPECT_EQ(top.page->GetActiveFrameNode(), f);

  // The inner page's frames go; the top page no longer holds one of them.
  leaves[3]->SetCurrentDocument(nullptr);
  inner.page.reset();
  inner.manager.SetFrame(nullptr);
  EXPECT_EQ(top.page->GetActiveFrameNode(), nullptr);
  top.page->SetActiveFrameNode(leaves[0]);
  ASSERT_EQ(top.page->DeleteFrames(false), STATUS_OK);
  EXPECT_EQ(top.page->GetFramesetRoot(), nullptr);
  EXPECT_EQ(top.page->GetActiveFrameNode(), nullptr);
  EXPECT_EQ(top.page->CountFrames(), 0);
}

TEST_F(PageFramesetTest, WithFramesOffThePageGetsNoFrameset) {
  SetPref(PREF_GROUP_DISPLAY, "Extensions", "Frames", 0);
  ShownPage top("top", &log_);
  LoadWithFrames(&top, "http://pages.test/frames/off.html",
                 u"<frameset cols='*,*'><frame src='a.html'><frame src='b.html'></frameset>");
  EXPECT_EQ(top.page->GetFramesetRoot(), nullptr);
}

// Every frame's navigation manager hears the call once, a frameset's
// before its frames, across nested framesets.
TEST_F(PageFramesetTest, EveryFrameManagerOfNestedFramesetsIsCalledInOrder) {
  ShownPage top("top", &log_);
  LoadWithFrames(&top, "http://pages.test/frames/nested.html",
                 u"<frameset cols='*,*,*'><frame src='a.html'><frameset rows='*,*'>"
                 u"<frame src='b.html'><frame src='c.html'></frameset><frame src='d.html'>"
                 u"</frameset>");
  FrameNode* root = top.page->GetFramesetRoot();
  ASSERT_NE(root, nullptr);
  std::vector<NavigationManager*> expected;
  for (FrameNode* node = root->FirstChildFrame(); node; node = node->NextInOrder()) {
    if (node == root) break;
    expected.push_back(node->GetNavigationManager());
  }
  ASSERT_EQ(expected.size(), 5u);
  std::vector<NavigationManager*> called;
  top.page->ForEachFrameManager([&](NavigationManager* manager) { called.push_back(manager); });
  EXPECT_EQ(called, expected);
  FrameNode* inner = root->FirstChildFrame()->NextFrame();
  ASSERT_TRUE(inner->IsFrameset());
  EXPECT_EQ(called[1], inner->GetNavigationManager());
  EXPECT_EQ(called[2], inner->FirstChildFrame()->GetNavigationManager());

  // A page without frames calls nothing.
  ShownPage plain("plain", &log_);
  Load(&plain, "http://pages.test/plain.html", u"<p>no frames");
  int calls = 0;
  plain.page->ForEachFrameManager([&](NavigationManager*) { ++calls; });
  EXPECT_EQ(calls, 0);
}

// A frame document of a given height.
class TallDocument : public DocumentDouble {
 public:
  explicit TallDocument(int32_t height)
      : DocumentDouble(nullptr, UrlHandle(), DOCUMENT_TYPE_INTERACTIVE), height_(height) {}
  int32_t GetDocumentHeight() override { return height_; }

 private:
  int32_t height_;
};

// Mode 1 stacks the frames in one column at their documents' heights; a
// stack shorter than the view grows its first frame to fill the view.
TEST_F(PageFramesetTest, StackedFramesTakeTheirDocumentsHeightsAndFillTheView) {
  struct Case {
    int32_t heights[3];
    std::vector<int32_t> tops, lengths;
    int32_t total;
  };
  const Case cases[] = {
      {{300, 500, 100}, {0, 300, 800}, {300, 500, 100}, 900},
      {{50, 60, 70}, {0, 190, 250}, {190, 60, 70}, 320},
      // A collapsed first frame stays collapsed; the next one fills.
      {{0, 60, 70}, {0, 0, 250}, {0, 250, 70}, 320},
  };
  for (const Case& c : cases) {
    ShownPage top("top", &log_);
    top.window.SetForcedFrameMode(FRAME_MODE_STACKED);
    LoadWithFrames(&top, "http://pages.test/frames/stack.html",
                   u"<frameset cols='*,*,*'><frame src='a.html'><frame src='b.html'>"
                   u"<frame src='c.html'></frameset>");
    FrameNode* root = top.page->GetFramesetRoot();
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(top.page->GetFrameMode(), FRAME_MODE_STACKED);
    ASSERT_EQ(top.view.GetVisibleScreenHeight(), 320);
    std::vector<std::unique_ptr<TallDocument>> documents;
    FrameNode* frame = root->FirstChildFrame();
    for (int32_t height : c.heights) {
      ASSERT_NE(frame, nullptr);
      documents.push_back(std::make_unique<TallDocument>(height));
      frame->GetNavigationManager()->StopLoading(false, true, 0);
      frame->SetCurrentDocument(documents.back().get());
      frame = frame->NextFrame();
    }
    top.page->ApplyFrameMode();
    std::vector<int32_t> tops, lengths;
    for (FrameNode* child = root->FirstChildFrame(); child; child = child->NextFrame()) {
      tops.push_back(child->GetY());
      lengths.push_back(child->GetHeight());
      EXPECT_EQ(child->GetWidth(), root->GetWidth());
      ASSERT_NE(child->GetView(), nullptr);
      EXPECT_EQ(child->GetView()->GetViewHeight(), child->GetHeight());
    }
    EXPECT_EQ(tops, c.tops) << c.heights[0];
    EXPECT_EQ(lengths, c.lengths) << c.heights[0];
    EXPECT_EQ(root->GetHeight(), c.total) << c.heights[0];
    for (FrameNode* child = root->FirstChildFrame(); child; child = child->NextFrame())
      child->SetCurrentDocument(nullptr);
  }
}

}  // namespace
