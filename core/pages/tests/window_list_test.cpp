// The core's list of windows: windows made for the host's controls, found
// by id, control and name, deleted without leaving openers behind; new
// windows asked of the host; where a document's open goes; the one blink
// tick the list holds; the status text.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/base/messages/message_router.h"
#include "core/display/testing/memory_child_view.h"
#include "core/display/tree/view_node.h"
#include "core/display/view/document_view.h"
#include "core/display/view/scrollbar_corner.h"
#include "core/pages/navigation/navigation_manager.h"
#include "core/pages/reflow/blink_tick.h"
#include "core/pages/testing/window_list_fixture.h"
#include "core/pages/windows/browser_window.h"
#include "core/pages/windows/browser_window_list.h"
#include "core/pages/windows/recording_window_control.h"
#include "core/port/port_window.h"

namespace {

std::u16string Wide(const UniString& text) { return text.CStr() ? std::u16string(text.CStr()) : u""; }

using WindowListTest = WindowListFixture;

TEST_F(WindowListTest, WindowsAreFoundByIdAndControlAndDeletedWithoutLeavingOpeners) {
  BrowserWindow* first = MakeWindow();
  BrowserWindow* second = MakeWindow();
  BrowserWindow* third = MakeWindow();
  ASSERT_TRUE(first && second && third);
  EXPECT_EQ(list_->Count(), 3);
  EXPECT_EQ(list_->FindById(second->GetId()), second);
  EXPECT_EQ(list_->FindByControl(third->GetWindowControl()), third);
  EXPECT_EQ(list_->FindByControl(nullptr), nullptr);
  EXPECT_NE(first->GetId(), second->GetId());
  EXPECT_NE(second->GetId(), third->GetId());

  third->SetOpener(first, -1, false);
  const int32_t first_id = first->GetId();
  list_->DeleteWindow(first);
  EXPECT_EQ(list_->FindById(first_id), nullptr);
  EXPECT_EQ(third->GetOpener(), nullptr);
  EXPECT_EQ(list_->Count(), 2);
  // Ids are never given twice.
  BrowserWindow* fourth = MakeWindow();
  ASSERT_NE(fourth, nullptr);
  EXPECT_GT(fourth->GetId(), third->GetId());
  EXPECT_EQ(list_->FindById(first_id), nullptr);
}

TEST_F(WindowListTest, FindOrCreateWindowByName) {
  BrowserWindow* source = MakeWindow();
  BrowserWindow* named = MakeWindow();
  ASSERT_TRUE(source && named);
  ASSERT_EQ(named->SetName(u"news"), STATUS_OK);

  int32_t frame = 7;
  EXPECT_EQ(list_->FindOrCreateWindowByName(source, u"news", &frame, true), named);
  EXPECT_EQ(list_->FindOrCreateWindowByName(source, u"", &frame, true), source);
  EXPECT_EQ(frame, -1);
  EXPECT_EQ(list_->FindOrCreateWindowByName(source, u"other", &frame, false), nullptr);
  EXPECT_TRUE(host_->requests.empty());

  frame = 3;
  BrowserWindow* made = list_->FindOrCreateWindowByName(source, u"other", &frame, true);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(host_->requests.size(), 1u);
  EXPECT_EQ(Wide(made->GetName()), u"other");
  EXPECT_EQ(made->GetOpener(), source);
  EXPECT_EQ(frame, -1);
  EXPECT_EQ(list_->Count(), 3);
  // Found by that name from then on.
  EXPECT_EQ(list_->FindOrCreateWindowByName(source, u"other", &frame, true), made);
  EXPECT_EQ(host_->requests.size(), 1u);

  // "Ignore Target" keeps unknown names in the source window.
  ASSERT_EQ(CurrentPrefGroup(PREF_GROUP_UI)->WriteInt(10, 1), STATUS_OK);
  EXPECT_EQ(list_->FindOrCreateWindowByName(source, u"third", &frame, true), source);
  EXPECT_EQ(host_->requests.size(), 1u);

  // A host that opens nothing gives no window.
  ASSERT_EQ(CurrentPrefGroup(PREF_GROUP_UI)->WriteInt(10, 0), STATUS_OK);
  host_->refuse_windows = true;
  EXPECT_EQ(list_->FindOrCreateWindowByName(source, u"fourth", &frame, true), nullptr);
  EXPECT_EQ(list_->Count(), 3);
}

TEST_F(WindowListTest, ThePendingUrlGoesToTheNextNewWindowOnly) {
  ASSERT_EQ(list_->SetPendingUrl("http://example.test/start"), STATUS_OK);
  ASSERT_NE(list_->OpenNewWindow(nullptr, 0, 0, -1, -1, true, -1), nullptr);
  ASSERT_NE(list_->OpenNewWindow(nullptr, 0, 0, -1, -1, true, -1), nullptr);
  ASSERT_EQ(host_->pending_urls.size(), 2u);
  EXPECT_EQ(host_->pending_urls[0], u"http://example.test/start");
  EXPECT_EQ(host_->pending_urls[1], u"");
  EXPECT_EQ(list_->GetPendingUrl(), nullptr);
  // Even an open the host refused used it up.
  ASSERT_EQ(list_->SetPendingUrl("http://example.test/again"), STATUS_OK);
  host_->refuse_windows = true;
  EXPECT_EQ(list_->OpenNewWindow(nullptr, 0, 0, -1, -1, true, -1), nullptr);
  EXPECT_EQ(list_->GetPendingUrl(), nullptr);
}

class AnsweringPermission : public WindowOpenPermission {
 public:
  int32_t CheckOpen(const UrlHandle&, const UrlHandle&, std::u16string_view target, BaseDocument*,
                    bool popup) override {
    targets.emplace_back(target);
    popups.push_back(popup);
    return answer;
  }
  int32_t answer = 1;
  std::vector<std::u16string> targets;
  std::vector<bool> popups;
};

TEST_F(WindowListTest, ABlankTargetOpensANewWindowOnlyWhenThePopupCheckLetsIt) {
  BrowserWindow* source = MakeWindow();
  ASSERT_NE(source, nullptr);
  AnsweringPermission permission;
  list_->SetOpenPermission(&permission);
  OpenRequest request;
  request.target = u"_blank";
  request.popup = true;

  const struct {
    int32_t answer;
    int32_t windows;
    Status status;
  } cases[] = {{0, 1, STATUS_OK}, {STATUS_NOT_ALLOWED.Value(), 1, STATUS_NOT_ALLOWED}, {1, 2, STATUS_OK}};
  for (const auto& c : cases) {
    permission.answer = c.answer;
    EXPECT_EQ(list_->OpenUrlFromDocument(Url("http://example.test/new"), source, nullptr, request), c.status)
        << c.answer;
    EXPECT_EQ(list_->Count(), c.windows) << c.answer;
  }
  EXPECT_EQ(permission.targets.size(), 3u);
  EXPECT_EQ(permission.popups, (std::vector<bool>{true, true, true}));
  BrowserWindow* opened = static_cast<BrowserWindow*>(source->Next());
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(opened->GetOpener(), source);

  // Menu windows never run a document's script URLs.
  source->SetType(6);
  request.target = u"";
  EXPECT_EQ(list_->OpenUrlFromDocument(Url("javascript:void(0)"), source, nullptr, request), STATUS_OK);
  EXPECT_EQ(list_->Count(), 2);
  list_->SetOpenPermission(nullptr);
}

TEST_F(WindowListTest, ADeferredOpenWithoutItsWindowOpensItFromTheMainRouter) {
  BrowserWindow* source = MakeWindow();
  ASSERT_NE(source, nullptr);
  OpenRequest request;
  request.target = u"later";
  request.deferred = true;
  ASSERT_EQ(list_->OpenUrlFromDocument(Url("http://example.test/later"), source, nullptr, request), STATUS_OK);
  EXPECT_EQ(list_->Count(), 1);
  RunDue();
  ASSERT_EQ(list_->Count(), 2);
  int32_t frame = -1;
  BrowserWindow* opened = list_->FindOrCreateWindowByName(nullptr, u"later", &frame, false);
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(opened->GetOpener(), source);
}

TEST_F(WindowListTest, TheListHoldsOneBlinkTickUserWhateverItsUsersCount) {
  const int32_t before = BlinkTick::Get().Users();
  list_->BeginBlink();
  list_->BeginBlink();
  EXPECT_EQ(BlinkTick::Get().Users(), before + 1);
  EXPECT_EQ(list_->BlinkUsers(), 2);
  list_->EndBlink();
  EXPECT_EQ(BlinkTick::Get().Users(), before + 1);
  list_->EndBlink();
  list_->EndBlink();
  EXPECT_EQ(BlinkTick::Get().Users(), before);
  EXPECT_EQ(list_->BlinkUsers(), 0);
}

TEST_F(WindowListTest, TheStatusTextChangesOnlyWhenItsTextDoes) {
  int32_t value = 0;
  EXPECT_EQ(list_->GetStatusText(&value), nullptr);
  ASSERT_EQ(list_->SetStatusText(u"Loading", 3, 40), STATUS_OK);
  ASSERT_EQ(list_->SetStatusText(u"Loading", 4, 50), STATUS_OK);
  EXPECT_EQ(list_->StatusChanges(), 1);
  EXPECT_EQ(std::u16string(list_->GetStatusText(&value)), u"Loading");
  EXPECT_EQ(value, 40);
  EXPECT_EQ(list_->GetStatusKind(), 3);
  std::u16string longer(BrowserWindowList::STATUS_TEXT_CAPACITY + 10, u'x');
  ASSERT_EQ(list_->SetStatusText(longer.c_str(), 1, 0), STATUS_OK);
  EXPECT_EQ(std::u16string(list_->GetStatusText(nullptr)).size(),
            static_cast<size_t>(BrowserWindowList::STATUS_TEXT_CAPACITY));
  ASSERT_EQ(list_->SetStatusText(nullptr, 0, 0), STATUS_OK);
  EXPECT_EQ(list_->GetStatusText(nullptr), nullptr);
}

// Memory views that note the platform window a top-level one is made in.
class WindowNotingFactory : public MemoryViewFactory {
 public:
  Status CreateInWindow(Own<PortChildView>* out, PortWindow* window) override {
    const Status status = MemoryViewFactory::CreateInWindow(out, window);
    if (status.IsOk()) in_window.push_back({window, out->get()});
    return status;
  }
  std::vector<std::pair<PortWindow*, PortChildView*>> in_window;
};

TEST_F(WindowListTest, AWindowsViewSitsInTheViewTreeUnderItsPlatformWindow) {
  WindowNotingFactory factory;
  Own<PortWindow> port;
  ASSERT_EQ(PortWindow::Create(&port), STATUS_OK);
  BrowserWindow* window = MakeWindow();
  ASSERT_NE(window, nullptr);
  DocumentView* view = window->GetDocumentView();
  EXPECT_EQ(view->GetPortView(), nullptr);

  window->AttachPortWindow(port.get());
  EXPECT_EQ(window->GetPlatformWindow(), port.get());
  EXPECT_EQ(view->GetPlatformWindow(), port.get());
  ASSERT_NE(view->GetViewNode(), nullptr);
  ViewNode* root = view->GetViewNode()->GetTreeNode();
  ASSERT_NE(root, nullptr);
  while (root->GetParent() != nullptr) root = root->GetParent();
  ASSERT_EQ(factory.in_window.size(), 1u);
  EXPECT_EQ(factory.in_window[0].first, port.get());
  EXPECT_EQ(root->GetPortView(), factory.in_window[0].second);
  EXPECT_NE(view->GetPortView(), nullptr);
  EXPECT_TRUE(view->IsShown());

  // Taken out of the window, the view leaves the tree with all its views.
  window->AttachPortWindow(nullptr);
  EXPECT_EQ(view->GetViewNode(), nullptr);
  EXPECT_TRUE(factory.made.empty());
  list_->DeleteWindow(window);
}

// A platform window of 240 x 320, its size answered without a screen.
class SizedPortWindow : public PortWindow {
 public:
  void GetSize(int32_t* width, int32_t* height) override {
    *width = 240;
    *height = 320;
  }
};

// Where the view fills its platform window, the corner where its bars meet
// is the window's resize grip, and a drag of it asks the window control.
TEST_F(WindowListTest, TheViewsCornerResizesTheWindowWhereItIsThePlatformWindowsCorner) {
  MemoryViewFactory factory;
  Own<PortWindow> port = MakeOwn<SizedPortWindow>();
  ASSERT_NE(port, nullptr);
  BrowserWindow* window = MakeWindow();
  ASSERT_NE(window, nullptr);
  auto* control = static_cast<RecordingWindowControl*>(window->GetWindowControl());
  EXPECT_EQ(window->GetWindowViewNode(), nullptr);
  EXPECT_FALSE(window->ReachesPlatformCorner(240, 320));
  window->AttachPortWindow(port.get());
  struct Case {
    int32_t right, bottom;
    bool reaches;
  } cases[] = {{240, 320, true}, {300, 400, true}, {239, 320, false}, {240, 319, false}};
  for (const Case& c : cases)
    EXPECT_EQ(window->ReachesPlatformCorner(c.right, c.bottom), c.reaches)
        << c.right << "," << c.bottom;
  DocumentView* view = window->GetDocumentView();
  ASSERT_NE(window->GetWindowViewNode(), nullptr);
  EXPECT_EQ(window->GetWindowViewNode(), view->GetViewNode()->GetTreeNode());

  window->SetViewSize(240, 320);
  view->SetContentSizeAndScroll(1000, 1000, 0, 0, 0, false, true);
  ScrollbarCorner* corner = view->GetScrollbarCorner();
  ASSERT_NE(corner, nullptr);
  ASSERT_TRUE(corner->IsGrip());
  control->events.clear();
  corner->OnPointerDown(WidgetPoint{4, 4}, 0, 1);
  corner->OnPointerMove(WidgetPoint{14, 9});
  corner->OnPointerUp(WidgetPoint{14, 9}, 0, 1);
  EXPECT_EQ(control->events, (std::vector<std::string>{"resize 250x325"}));

  // A view short of the window's corner leaves the corner a plain square.
  window->SetViewSize(200, 320);
  view->SetContentSizeAndScroll(1000, 1000, 0, 0, 0, false, true);
  EXPECT_FALSE(corner->IsGrip());
  window->AttachPortWindow(nullptr);
  list_->DeleteWindow(window);
}

TEST_F(WindowListTest, AWindowIsMadeWholeOrNotAtAllWhenMemoryRunsOut) {
  RecordingWindowControl* control = host_->Adopt(MakeOwn<RecordingWindowControl>());
  ASSERT_NE(control, nullptr);
  const uint64_t runs = SweepAllocationFailures([&] {
    const int32_t count = list_->Count();
    BrowserWindow* window = list_->CreateWindow(nullptr, control, 240, 320);
    if (!window) {
      EXPECT_EQ(list_->Count(), count);
      return;
    }
    EXPECT_NE(window->GetNavigationManager(), nullptr);
    EXPECT_NE(window->GetMessageRouter(), nullptr);
    list_->DeleteWindow(window);
  });
  EXPECT_GT(runs, 0u);
  EXPECT_EQ(list_->Count(), 0);
}

TEST_F(WindowListTest, ADocumentsOpenMakesItsWindowWholeOrNotAtAll) {
  BrowserWindow* source = MakeWindow();
  ASSERT_NE(source, nullptr);
  OpenRequest request;
  request.target = u"_blank";
  const UrlHandle url = Url("http://example.test/new");
  const uint64_t runs = SweepAllocationFailures([&] {
    const Status status = list_->OpenUrlFromDocument(url, source, nullptr, request);
    EXPECT_TRUE(status == STATUS_OK || status == STATUS_NO_MEMORY) << status.Value();
    EXPECT_LE(list_->Count(), 2);
    if (BrowserWindow* opened = static_cast<BrowserWindow*>(source->Next())) {
      EXPECT_NE(opened->GetNavigationManager(), nullptr);
      EXPECT_EQ(opened->GetOpener(), source);
      host_->CloseWindow(opened->GetWindowControl());
    }
    RunDue();
  });
  EXPECT_GT(runs, 0u);
  EXPECT_EQ(list_->Count(), 1);
}

TEST_F(WindowListTest, ClosingAllWindowsClosesEachThroughTheHost) {
  BrowserWindowList list;
  RecordingWindowHost host(&list);
  list.SetHost(&host);
  std::vector<WindowControl*> controls;
  for (int i = 0; i < 2; ++i) {
    RecordingWindowControl* control = host.Adopt(MakeOwn<RecordingWindowControl>());
    ASSERT_NE(list.CreateWindow(nullptr, control, 240, 320), nullptr);
    controls.push_back(control);
  }
  list.CloseAllWindows();
  EXPECT_EQ(host.closed, controls);
  EXPECT_EQ(list.Count(), 0);
  list.SetHost(nullptr);
}

}  // namespace
