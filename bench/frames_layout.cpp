// Laying out a three-level frameset of 64 frames (four rows of four
// columns of four rows, mixing absolute, percent and relative sizes) at
// 240 x 320 and at 800 x 600, and 1,000 drags of a border between two
// nested framesets. Budget: at most 50 us per layout (release build,
// median); no other program lays frames out this way, so the budget is
// absolute.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "core/base/memory/own.h"
#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/base/time/core_clock.h"
#include "core/doctree/document/markup_document.h"
#include "core/doctree/document/markup_module.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/testing/utf8_page_load.h"
#include "core/pages/frames/frame_node.h"
#include "core/pages/frames/frame_owner.h"
#include "core/pages/frames/frameset_size_list.h"
#include "core/xml/xml_ns_registry.h"

namespace {

// Loads a nested frameset, builds a FrameNode tree from it and times layout and border drags on
// that tree. Frames does the setup and teardown, including the global core, so one instance must
// be gone before the next is made; each benchmark keeps one as a local. Owner stands between the
// tree and a browser window: it hands out frame ids, reports a fixed view and ignores requests to
// open URLs.
class Owner : public FrameOwner {
 public:
  int32_t GetFrameMode() override { return FRAME_MODE_NORMAL; }
  int32_t GetLayoutMode() override { return 0; }
  int32_t TakeFrameId() override { return next_id++; }
  // Screen and document units are the same here, so scaling changes no size.
  int32_t ScaleToScreen(int32_t value) override { return value; }
  int32_t ScaleToDoc(int32_t value) override { return value; }
  int32_t GetWindowViewWidth() override { return 240; }
  int32_t GetWindowViewHeight() override { return 320; }
  int32_t GetWindowType() override { return 0; }
  const uni_char* GetRenderingModeUri() override { return nullptr; }
  BrowserWindow* GetWindow() override { return nullptr; }
  BaseDocument* GetDocument() override { return nullptr; }
  DocumentView* GetView() override { return nullptr; }
  Status OpenFrameUrl(FrameNode*, const uni_char*) override { return STATUS_OK; }
  void ForgetFrame(FrameNode*) override {}
  void FramesLoaded(FrameNode*) override {}
  int32_t next_id = 1;
};

// Three levels of four give 4 x 4 x 4 = 64 frames. At a height of 600 the outer rows ask for 40,
// 150 and the remaining 410 split one to two.
std::string Markup() {
  std::string text = "<frameset rows='40,25%,*,2*'>";
  for (int row = 0; row < 4; ++row) {
    text += "<frameset cols='*,30%,80,*'>";
    for (int column = 0; column < 4; ++column) {
      text += "<frameset rows='10%,*,*,20'>";
      for (int leaf = 0; leaf < 4; ++leaf) text += "<frame>";
      text += "</frameset>";
    }
    text += "</frameset>";
  }
  return text + "</frameset>";
}

class Frames {
 public:
  Frames() {
    SetCoreClock(&clock_);
    if (Core::Create().IsError()) std::abort();
    if (g_core.InstallModule(MarkupModule::SLOT, &markup_).IsError()) std::abort();
    if (RecoveryFrame::Run([] { g_core.InitModules(CoreStartupInfo()); }).IsError()) std::abort();
    document_ = std::make_unique<MarkupDocument>(&page_, nullptr, nullptr, nullptr);
    doctree_testing::Utf8PageLoader loader(4096);
    (void)loader.Load(document_.get(), Markup());
    MarkupNode* frameset = nullptr;
    // Stops at the first frameset in document order, which is the outermost.
    for (TreeNode* walk = document_->Root(); walk && !frameset; walk = walk->Next()) {
      auto* node = static_cast<MarkupNode*>(walk);
      if (node->IsType(HTML_ELEMENT_FRAMESET, XML_NS_TYPE_HTML)) frameset = node;
    }
    root_ = MakeOwn<FrameNode>(owner_.TakeFrameId(), 0, 0, 0, 0, &owner_, frameset,
                               FRAMESET_SIZE_ABSOLUTE, 0, false, nullptr, false);
    if (!root_) std::abort();
    root_->SetRoot(true);
    // RESULT_LEAF is the one result taken as success, here and in LayOut.
    if (root_->Init().IsError() || root_->BuildFromFrameset(nullptr) != FrameNode::RESULT_LEAF)
      std::abort();
    int leaves = 0;
    for (FrameNode* leaf = root_->FirstLeaf(); leaf; leaf = leaf->NextLeaf()) ++leaves;
    // The load result is ignored above, so this count is what catches a page that was cut short or
    // misread.
    if (leaves != 64) std::abort();
  }
  // Goes from user to used: the frames point into the document's nodes, both need the running
  // modules, and the clock is unset last, while clock_ still exists.
  ~Frames() {
    root_.reset();
    document_.reset();
    g_core.DestroyModules();
    Core::Delete();
    SetCoreClock(nullptr);
  }
  // The size is set first because Layout divides it among the frames. A failed layout aborts
  // instead of passing for a fast one.
  void LayOut(int32_t width, int32_t height) {
    root_->SetSize(width, height);
    if (root_->Layout(true, true, false, false, nullptr) != FrameNode::RESULT_LEAF) std::abort();
  }
  FrameNode* Root() { return root_.get(); }

 private:
  ManualClock clock_{0, 1.6e12};
  MarkupModule markup_;
  doctree_testing::QuietPage page_;
  std::unique_ptr<MarkupDocument> document_;
  // Declared before root_, which is given its address and must be destroyed first.
  Owner owner_;
  Own<FrameNode> root_;
};

void BM_LayOutSixtyFourFrames(benchmark::State& state) {
  Frames frames;
  const auto width = static_cast<int32_t>(state.range(0));
  const auto height = static_cast<int32_t>(state.range(1));
  for (auto _ : state) frames.LayOut(width, height);
}
BENCHMARK(BM_LayOutSixtyFourFrames)
    ->Args({240, 320})
    ->Args({800, 600})
    ->Unit(benchmark::kMicrosecond);

void BM_ThousandBorderDrags(benchmark::State& state) {
  Frames frames;
  // Gives the frames their positions, which the drags below start from.
  frames.LayOut(800, 600);
  // The border between the first two rows of the outer frameset.
  FrameNode* second = frames.Root()->FirstChildFrame()->NextFrame();
  for (auto _ : state) {
    for (int drag = 0; drag < 1000; ++drag) {
      // One pixel above the second row's top, where the border is. Read again for each drag,
      // because the last one moved it.
      const int32_t y = second->GetY() - 1;
      second->StartResize(400, y);
      // Even drags go down 30 and odd ones up 30, so the border swings in place instead of
      // drifting to an edge.
      second->MoveResize(400, y + ((drag & 1) ? -30 : 30));
    }
  }
}
// An iteration is 1,000 drags, so its milliseconds read as microseconds per drag.
BENCHMARK(BM_ThousandBorderDrags)->Unit(benchmark::kMillisecond);

}  // namespace
