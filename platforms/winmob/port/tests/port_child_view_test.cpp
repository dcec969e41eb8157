// Platform child views over the real compositor and platform windows:
// creation in a window or a view and its failures, children that outlive
// their parent, painting through the view's painter, content scrolls, the
// pointer and root conversions, and the native edit against a scripted host
// (messages 28, 29 and 30) with a recording text-input proxy.
#include "core/port/port_child_view.h"

#include <string>
#include <vector>

#include "core/base/memory/core_alloc.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/port/port_window.h"
#include "gtest/gtest.h"
#include "platforms/winmob/port/tests/compositor_test_tree.h"
#include "platforms/winmob/port/views/compositor_window_tree.h"
#include "platforms/winmob/port/views/win_port_child_view.h"

namespace {

using compositor_test::Screen;

std::string Text(const uni_char* text) {
  std::string out;
  for (; text != nullptr && *text != 0; ++text) out += static_cast<char>(*text);
  return out;
}

// The host's editor, scripted: it records the messages, hands out edits
// unless told to refuse, and may commit while it is being closed.
class ScriptedHost : public PortEnvironment {
 public:
  ScriptedHost() { SetPortEnvironment(this); }
  ~ScriptedHost() override { SetPortEnvironment(nullptr); }

  void* BeginNativeEdit(const NativeEditRequest& r) override {
    log.push_back("28 " + Text(r.text->GetText()) + " multi " + std::to_string(r.multiLine) +
                  " mode " + std::to_string(r.mode) + " max " + std::to_string(r.maxLength) +
                  " extra " + Text(r.extraText));
    return refuse ? nullptr : &edit;
  }
  int32_t MoveNativeEdit(void* e, const PixelRect& r) override {
    log.push_back("29 " + std::to_string(r.x) + "," + std::to_string(r.y) +
                  (e == &edit ? "" : " ?"));
    return 7;
  }
  void EndNativeEdit(void* e, bool same_field) override {
    log.push_back("30 same " + std::to_string(same_field) + (e == &edit ? "" : " ?"));
    if (commit_on_end != nullptr) commit_on_end->OnTextInputCommitted(u"final", 0);
  }
  uint8_t InputModeByte() override { return 0x02; }

  std::vector<std::string> log;
  bool refuse = false;
  PortChildView* commit_on_end = nullptr;
  int edit = 0;
};

class RecordingProxy : public TextInputProxy {
 public:
  void Start(CompositionText* text, TextInputDescription* d) override {
    log.push_back("start");
    (void)text->SetText(u"old");
    d->rect = PixelRect{11, 22, 100, 20};
    d->mode = TextInputDescription::MODE_PASSWORD;
    d->widget = this;
    d->widgetKind = kind;
    d->maxLength = 16;
  }
  void Update(CompositionText* text) override {
    log.push_back("update " + Text(text->GetText()) + " " + std::to_string(text->caret) + "/" +
                  std::to_string(text->selectionLength));
  }
  void Commit(CompositionText* text) override { log.push_back("commit " + Text(text->GetText())); }
  void Cancel(int32_t flag, int32_t reason) override {
    log.push_back("cancel " + std::to_string(flag) + " " + std::to_string(reason));
  }
  std::vector<std::string> log;
  int32_t kind = 0;
};

class PortChildViewTest : public ::testing::Test {
 protected:
  PortChildViewTest() : screen(240, 320) {
    WindowViewTree::Install(CompositorWindowTree::Get());
    EXPECT_TRUE(PortWindow::Create(&window).IsOk());
    EXPECT_TRUE(window->Init(1, 79, nullptr, nullptr, screen.view).IsOk());
    window->SetSize(200, 300);
    window->SetPosition(10, 20);
  }
  ~PortChildViewTest() override {
    window.reset();
    WindowViewTree::Install(nullptr);
  }
  Own<PortChildView> InWindow() {
    Own<PortChildView> view;
    EXPECT_TRUE(PortChildView::CreateInWindow(&view, window.get()).IsOk());
    return view;
  }
  static PainterView* Engine(PortChildView* view) {
    return static_cast<WinPortChildView*>(view)->GetEngineView();
  }

  ScriptedHost host;
  Screen screen;
  Own<PortWindow> window;
};

TEST_F(PortChildViewTest, IsPlacedAtTheBottomOfItsWindowOrParent) {
  Own<PortChildView> first = InWindow();
  Own<PortChildView> second = InWindow();
  EXPECT_EQ(window->GetView()->firstChild, Engine(second.get()));
  EXPECT_EQ(Engine(second.get())->nextSibling, Engine(first.get()));
  Own<PortChildView> nested;
  ASSERT_TRUE(PortChildView::CreateInView(&nested, first.get()).IsOk());
  EXPECT_EQ(nested->GetParent(), first.get());
  EXPECT_EQ(nested->GetWindow(), nullptr);
  EXPECT_EQ(Engine(nested.get())->parent, Engine(first.get()));
  EXPECT_EQ(Engine(nested.get())->root, screen.view);

  Own<PortWindow> bare;
  ASSERT_TRUE(PortWindow::Create(&bare).IsOk());
  Own<PortChildView> none;
  EXPECT_EQ(PortChildView::CreateInWindow(&none, bare.get()), STATUS_ERROR);
  EXPECT_EQ(none, nullptr);
}

TEST_F(PortChildViewTest, CreationOutOfMemoryAnswersNoMemoryAndLeavesNothing) {
  Own<PortChildView> parent = InWindow();
  const size_t in_use = CoreAllocator::BytesInUse();
  uint64_t runs = SweepAllocationFailures([&] {
    Own<PortChildView> view;
    Status status = PortChildView::CreateInView(&view, parent.get());
    if (!status.IsOk()) {
      EXPECT_EQ(status, STATUS_NO_MEMORY);
      EXPECT_EQ(view, nullptr);
      EXPECT_EQ(Engine(parent.get())->firstChild, nullptr);
    }
  });
  EXPECT_GE(runs, 3u);
  EXPECT_EQ(CoreAllocator::BytesInUse(), in_use);
}

TEST_F(PortChildViewTest, ChildrenOutliveTheirParentAndWindow) {
  Own<PortChildView> parent = InWindow();
  Own<PortChildView> child;
  ASSERT_TRUE(PortChildView::CreateInView(&child, parent.get()).IsOk());
  child->SetSize(30, 40);
  parent.reset();
  EXPECT_EQ(child->GetParent(), nullptr);
  ASSERT_NE(Engine(child.get()), nullptr);
  int32_t w, h;
  child->GetSize(&w, &h);
  EXPECT_EQ(w, 30);
  EXPECT_FALSE(child->IsShown() && Engine(child.get())->root != nullptr);

  Own<PortChildView> orphan = InWindow();
  window.reset();  // its view takes the child view's engine view along
  EXPECT_EQ(Engine(orphan.get()), nullptr);
  orphan->SetPosition(1, 2);
  orphan->InvalidateRect(PixelRect{0, 0, 5, 5});
  orphan->PaintNow();
  EXPECT_FALSE(orphan->IsShown());
}

class CountingPainter : public ViewPaintListener {
 public:
  bool CanPaintNow() override { return true; }
  void Paint(const PixelRect& rect, void* cookie) override {
    ++paints;
    last = rect;
    this->cookie = cookie;
  }
  int paints = 0;
  PixelRect last;
  void* cookie = nullptr;
};

TEST_F(PortChildViewTest, PaintsOnlyWhileThePainterIsFree) {
  Own<PortChildView> view = InWindow();
  view->SetSize(50, 60);
  CountingPainter painter;
  view->SetPaintListener(&painter);
  CompositorView::PaintNow(screen.view, true);
  EXPECT_EQ(painter.paints, 1);
  EXPECT_EQ(painter.cookie, view.get());

  view->InvalidateRect(PixelRect{5, 5, 10, 10});
  BitmapPainter* p = view->AcquirePainter();
  EXPECT_NE(p, nullptr);
  view->PaintNow();
  EXPECT_EQ(painter.paints, 1);
  view->ReleasePainter();
  view->PaintNow();
  EXPECT_EQ(painter.paints, 2);
  EXPECT_EQ(painter.last.x, 5);
  EXPECT_EQ(painter.last.width, 10);
}

class ScrollRecorder : public PortScrollListener {
 public:
  int32_t OnContentScrolled(int32_t dx, int32_t dy) override {
    calls.push_back({dx, dy});
    return 5;
  }
  std::vector<std::pair<int32_t, int32_t>> calls;
};

TEST_F(PortChildViewTest, ContentScrollsMoveTheChildViews) {
  Own<PortChildView> view = InWindow();
  view->SetSize(100, 100);
  Own<PortChildView> child;
  ASSERT_TRUE(PortChildView::CreateInView(&child, view.get()).IsOk());
  child->SetPosition(10, 10);
  child->SetSize(20, 20);
  CompositorView::PaintNow(screen.view, true);
  ScrollRecorder listener;
  view->SetScrollListener(&listener);

  EXPECT_EQ(view->ScrollContent(3, -4, true), 5);
  int32_t x, y;
  child->GetPosition(&x, &y);
  EXPECT_EQ(x, 13);
  EXPECT_EQ(y, 6);
  const PixelRect dirty = Engine(view.get())->dirtyBounds;
  EXPECT_TRUE(dirty.x == 0 && dirty.y == 0 && dirty.width == 100 && dirty.height == 100);

  CompositorView::PaintNow(screen.view, true);
  view->ScrollContent(-2, 0, false);
  child->GetPosition(&x, &y);
  EXPECT_EQ(x, 11);
  EXPECT_EQ(listener.calls.size(), 2u);
}

TEST_F(PortChildViewTest, PointerAndRootPositionsCountTheAncestors) {
  Own<PortChildView> view = InWindow();
  view->SetPosition(5, 6);
  screen.view->lastPointerX = 100;
  screen.view->lastPointerY = 50;
  int32_t x, y;
  view->GetPointerPosition(&x, &y);
  EXPECT_EQ(x, 100 - 10 - 5);
  EXPECT_EQ(y, 50 - 20 - 6);
  view->ToRoot(&x, &y, 1, 1);
  EXPECT_EQ(x, 16);
  EXPECT_EQ(y, 27);
  EXPECT_EQ(view->IsKeyInputMode(), 0x02);
}

TEST_F(PortChildViewTest, NativeEditRunsThroughMessages28To30) {
  Own<PortChildView> view = InWindow();
  RecordingProxy proxy;
  view->SetTextInputListener(&proxy);
  view->BeginTextInput(2, nullptr);
  EXPECT_TRUE(host.log.empty()) << "kind 2 is no native edit";

  view->BeginTextInput(PortChildView::TEXT_INPUT_MULTI_LINE, u"istyle");
  EXPECT_EQ(view->UpdateTextInputRect(), 7);
  EXPECT_EQ(view->OnTextInputChanged(u"old", 3, 0), 1);
  EXPECT_EQ(view->OnTextInputChanged(u"old", 3, 0), 0) << "nothing changed";
  EXPECT_EQ(view->OnTextInputChanged(u"olden", 1, -1), 1);
  host.commit_on_end = view.get();  // the host commits as it closes
  view->EndTextInput(&proxy, &proxy);

  EXPECT_EQ(host.log, std::vector<std::string>(
                          {"28 old multi 1 mode 1 max -1 extra istyle", "29 11,22", "30 same 1"}));
  EXPECT_EQ(proxy.log,
            std::vector<std::string>({"start", "start", "update old 3/0", "update olden 1/4",
                                      "update final 1/4", "commit final"}))
      << "a commit while closing keeps the cancel away";
  EXPECT_FALSE(static_cast<WinPortChildView*>(view.get())->HasNativeEdit());
  EXPECT_EQ(view->UpdateTextInputRect(), 0);
}

TEST_F(PortChildViewTest, NativeEditEndsByCancelOrRefusal) {
  Own<PortChildView> view = InWindow();
  RecordingProxy proxy;
  proxy.kind = TextInputDescription::KIND_WITH_MAX_LENGTH;
  view->SetTextInputListener(&proxy);

  view->BeginTextInput(PortChildView::TEXT_INPUT_SINGLE_LINE, nullptr);
  view->OnTextInputCommitted(nullptr, 3);  // the host cancelled
  view->EndTextInput(nullptr, nullptr);
  host.refuse = true;
  view->BeginTextInput(PortChildView::TEXT_INPUT_SINGLE_LINE, nullptr);
  host.refuse = false;
  view->BeginTextInput(PortChildView::TEXT_INPUT_SINGLE_LINE, nullptr);
  view->EndTextInput(&proxy, nullptr);
  host.commit_on_end = view.get();
  view->BeginTextInput(PortChildView::TEXT_INPUT_SINGLE_LINE, nullptr);
  view.reset();  // an edit still open is ended with the view

  EXPECT_EQ(host.log,
            std::vector<std::string>({"28 old multi 0 mode 1 max 16 extra ", "30 same 0",
                                      "28 old multi 0 mode 1 max 16 extra ",
                                      "28 old multi 0 mode 1 max 16 extra ", "30 same 0",
                                      "28 old multi 0 mode 1 max 16 extra ", "30 same 0"}));
  EXPECT_EQ(proxy.log, std::vector<std::string>({"start", "cancel 1 3", "cancel 0 0", "start",
                                                 "cancel 1 0", "start", "cancel 0 0", "start"}))
      << "nothing reaches the field from a view going away";
}

}  // namespace
