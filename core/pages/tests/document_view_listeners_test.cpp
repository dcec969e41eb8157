// The page's side of a document view: the paint listener lays a dirty page
// out before its node paints, the scroll listener keeps the page's scroll
// position with the view's, and the page's view answers (hover at a view
// point, the active frame, the pressed element), over served pages shown
// in a window with a platform window.
#include "core/pages/interactive/document_view_listeners.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/display/testing/memory_child_view.h"
#include "core/display/tree/container_view_node.h"
#include "core/display/view/document_view.h"
#include "core/doctree/document/markup_document.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/builder/page_document_view.h"
#include "core/pages/document/page_document.h"
#include "core/pages/frames/frame_node.h"
#include "core/pages/interactive/interactive_document.h"
#include "core/pages/interactive/page_view_input.h"
#include "core/pages/layout/page_interactive_host.h"
#include "core/pages/layout/page_layout_hosts.h"
#include "core/pages/navigation/navigation_manager.h"
#include "core/pages/testing/view_tree_window_fixture.h"
#include "core/pages/windows/browser_window.h"
#include "core/port/port_window.h"
#include "core/prefs/input/input_router.h"
#include "core/widgets/base/ui_control.h"
#include "core/xml/xml_ns_registry.h"

namespace {

std::string Page(const std::string& body) {
  return "<!DOCTYPE html><html><head><title>t</title><style>body { margin: 0 }"
         " div { height: 100px }</style></head><body>" +
         body + "</body></html>";
}

// Four stacked blocks of 100 pixels, a to d, each with a hover rule.
const char* const kBlocks =
    "<style>div:hover { color: #ff0000 }</style>"
    "<div id=a>a</div><div id=b>b</div><div id=c>c</div><div id=d>d</div>";

class DocumentViewListenersTest : public ViewTreeWindowFixture {
 protected:
  PageDocument* ShowInTree(const std::string& path) {
    return ViewTreeWindowFixture::ShowInTree(path, 240, 100);
  }
  static InteractiveDocument* Interactive(PageDocument* page) {
    return page->GetInteractive() ? page->GetInteractive()->Document() : nullptr;
  }
  static std::string IdOf(const MarkupNode* element) {
    const uni_char* id = element ? element->GetIdValue() : nullptr;
    return id ? std::string(id, id + std::char_traits<uni_char>::length(id)) : "<none>";
  }
  // The id of the element under the pointer, or of its nearest holder.
  static std::string Hovered(PageDocument* page) {
    for (MarkupNode* e = Interactive(page)->pointerElement; e; e = e->ParentNode())
      if (e->IsElement() && e->GetIdValue()) return IdOf(e);
    return "<none>";
  }
};

// The pointer rests over a; the view scrolls by 150 under it, and once the
// scroll settles the hover is on b, now under the pointer. The page's own
// answer gives the same at a view point after it moved.
TEST_F(DocumentViewListenersTest, AScrollUnderAStillPointerMovesTheHoverToTheElementNowUnderIt) {
  ASSERT_TRUE(Serve({{"blocks.html", Page(kBlocks)}})) << nginx_.Error();
  PageDocument* page = ShowInTree("/blocks.html");
  ASSERT_NE(page, nullptr);
  ContainerViewNode* container = Container();
  ASSERT_NE(container, nullptr);
  InteractiveDocument* interactive = Interactive(page);
  ASSERT_NE(interactive, nullptr);
  auto settled = [&] { return interactive->GetEventsInFlight() == 0; };

  container->OnPointerMove(PainterPoint{20, 50});
  ASSERT_TRUE(PumpUntil(settled));
  EXPECT_EQ(Hovered(page), "a");

  window_->GetDocumentView()->ScrollTo(0, 150, true, false);
  EXPECT_EQ(page->ScrollY(), 150);
  ASSERT_TRUE(PumpUntil([&] { return Hovered(page) == "c"; })) << Hovered(page);

  page->SetScrollY(50, false, 0);
  page->UpdateHoverAt(20, 20);
  ASSERT_TRUE(PumpUntil(settled));
  EXPECT_EQ(Hovered(page), "a");
  page->UpdateHoverAt(20, 60);
  ASSERT_TRUE(PumpUntil(settled));
  EXPECT_EQ(Hovered(page), "b");
}

// The view scrolled by itself (its bars, a pan) leaves the page's scroll
// words where the view is, so that the page's pointer entries find what
// the view shows: a move at view y 30 after a scroll to 200 is over c.
TEST_F(DocumentViewListenersTest, TheViewsOwnScrollMovesThePagesScrollPositionWithIt) {
  ASSERT_TRUE(Serve({{"blocks.html", Page(kBlocks)}})) << nginx_.Error();
  PageDocument* page = ShowInTree("/blocks.html");
  ASSERT_NE(page, nullptr);
  DocumentView* view = window_->GetDocumentView();
  InteractiveDocument* interactive = Interactive(page);
  auto settled = [&] { return interactive->GetEventsInFlight() == 0; };

  view->ScrollTo(0, 200, true, false);
  EXPECT_EQ(page->ScrollY(), 200);
  window_->GetViewInput()->OnPointerMove(PainterPoint{20, 30}, nullptr);
  ASSERT_TRUE(PumpUntil(settled));
  EXPECT_EQ(Hovered(page), "c");

  // A vertical request arrives where the document allows: 300 is the last
  // place a 100-pixel view shows of 400, 350 cannot be reached.
  DocumentViewScrollListener* listener = window_->GetViewInput()->ScrollListener();
  EXPECT_TRUE(listener->ScrollVerticallyTo(300));
  EXPECT_EQ(page->ScrollY(), 300);
  EXPECT_FALSE(listener->ScrollVerticallyTo(350));
  EXPECT_EQ(page->ScrollY(), 300);
}

// At a zoom the view's points are screen pixels: at 200 % a move at view
// y 150 is over document y 75 (a), one at 250 over 125 (b); the page's
// own hover answer reads the same.
TEST_F(DocumentViewListenersTest, AtAZoomThePointerFindsWhatTheViewShowsThere) {
  ASSERT_TRUE(Serve({{"blocks.html", Page(kBlocks)}})) << nginx_.Error();
  PageDocument* page = ShowInTree("/blocks.html");
  ASSERT_NE(page, nullptr);
  window_->SetZoom(200);
  ASSERT_EQ(window_->GetDocumentView()->GetScalePercent(), 200);
  EXPECT_EQ(page->Reflow(true, false, false), 0);
  InteractiveDocument* interactive = Interactive(page);
  auto settled = [&] { return interactive->GetEventsInFlight() == 0; };
  PageViewInput* input = window_->GetViewInput();
  input->OnPointerMove(PainterPoint{20, 150}, nullptr);
  ASSERT_TRUE(PumpUntil(settled));
  EXPECT_EQ(Hovered(page), "a");
  input->OnPointerMove(PainterPoint{20, 250}, nullptr);
  ASSERT_TRUE(PumpUntil(settled));
  EXPECT_EQ(Hovered(page), "b");
  page->UpdateHoverAt(20, 450);
  ASSERT_TRUE(PumpUntil(settled));
  EXPECT_EQ(Hovered(page), "c");
}

// The node's paint walk asks its hook first: a page whose root waits for
// layout is laid out then, and one laid out already is left alone.
TEST_F(DocumentViewListenersTest, APaintOfAPageWaitingForLayoutLaysItOutFirst) {
  ASSERT_TRUE(Serve({{"blocks.html", Page(kBlocks)}})) << nginx_.Error();
  PageDocument* page = ShowInTree("/blocks.html");
  ASSERT_NE(page, nullptr);
  DocumentView* view = window_->GetDocumentView();
  ASSERT_EQ(view->GetPagePaint(), window_->GetViewInput()->PaintListener());
  ViewNode* tree = view->GetViewNode()->GetTreeNode();
  ASSERT_NE(tree, nullptr);
  MarkupNode* root = page->GetRootElement();
  ASSERT_FALSE(DocumentViewPaintListener::RootNeedsLayout(page));

  page->GetLayoutHost()->MarkRootForReflow(root);
  page->PostReflowMessage(false, true);
  ASSERT_TRUE(DocumentViewPaintListener::RootNeedsLayout(page));
  EXPECT_TRUE(tree->PrepareTree(0));
  EXPECT_FALSE(DocumentViewPaintListener::RootNeedsLayout(page));
  EXPECT_FALSE(page->IsReflowPosted());
  EXPECT_NE(root->GetLayoutBox(), nullptr);

  // Taken out, the view paints through its own hook again.
  window_->GetViewInput()->DetachFrom(view);
  EXPECT_EQ(view->GetPagePaint(), nullptr);
  EXPECT_EQ(view->GetPageInput(), nullptr);
  ASSERT_EQ(window_->GetViewInput()->AttachTo(view), STATUS_OK);
}

// A frame of a frameset becomes the top page's active frame and says so;
// the other frame does not. The pressed element lets go for a pan.
TEST_F(DocumentViewListenersTest, AFrameBecomesTheActiveOneAndThePressedElementLetsGo) {
  ASSERT_TRUE(Serve({{"pair.html",
                      "<!DOCTYPE html><html><head><title>p</title></head>"
                      "<frameset cols='120,*'><frame src='left.html'><frame src='right.html'>"
                      "</frameset></html>"},
                     {"left.html", Page("<div id=l>left</div>")},
                     {"right.html", Page("<div id=r>right</div>")}}))
      << nginx_.Error();
  window_->SetViewSize(240, 100);
  Open("/pair.html");
  PageDocument* top = manager_->CurrentPage();
  ASSERT_NE(top, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return top->IsAllLoaded(); }));
  FrameNode* left = top->GetFramesetRoot()->FirstChildFrame();
  ASSERT_NE(left, nullptr);
  FrameNode* right = left->NextFrame();
  ASSERT_NE(right, nullptr);
  PageDocument* left_page = left->GetPageDocument();
  PageDocument* right_page = right->GetPageDocument();
  ASSERT_TRUE(left_page && right_page);

  top->SetActiveFrameNode(left);
  EXPECT_TRUE(left_page->IsActiveFrameOfTop());
  right_page->BecomeActiveFrame();
  EXPECT_EQ(top->GetActiveFrameNode(), right);
  EXPECT_TRUE(right_page->IsActiveFrameOfTop());
  EXPECT_FALSE(left_page->IsActiveFrameOfTop());
  // The top page is no frame of its own.
  top->BecomeActiveFrame();
  EXPECT_EQ(top->GetActiveFrameNode(), right);
  EXPECT_FALSE(top->IsActiveFrameOfTop());

  InteractiveDocument* interactive = Interactive(right_page);
  ASSERT_NE(interactive, nullptr);
  EXPECT_FALSE(right_page->HasActiveElement());
  interactive->SetActiveElement(right_page->GetRootElement());
  EXPECT_TRUE(right_page->HasActiveElement());
  right_page->ClearPressedElement();
  EXPECT_EQ(interactive->pressedElement, nullptr);
  EXPECT_FALSE(right_page->HasActiveElement());
}

// A frame's view taking the keyboard from outside the page's views, as a
// press on it gives it, makes its frame the top page's active one; the
// window's own view does not. Between two views of the page the focus
// moves without that step.
TEST_F(DocumentViewListenersTest, AFramesViewTakingTheFocusMakesItsFrameActive) {
  ASSERT_TRUE(Serve({{"pair.html",
                      "<!DOCTYPE html><html><head><title>p</title></head>"
                      "<frameset cols='120,*'><frame src='left.html'><frame src='right.html'>"
                      "</frameset></html>"},
                     {"left.html", Page("<div id=l>left</div>")},
                     {"right.html", Page("<div id=r>right</div>")}}))
      << nginx_.Error();
  PageDocument* top = ShowInTree("/pair.html");
  ASSERT_NE(top, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return top->IsAllLoaded(); }));
  FrameNode* left = top->GetFramesetRoot()->FirstChildFrame();
  ASSERT_NE(left, nullptr);
  FrameNode* right = left->NextFrame();
  ASSERT_TRUE(right && left->GetView() && right->GetView());
  top->SetActiveFrameNode(left);

  right->GetView()->TakeFocus(INPUT_FOCUS_REASON_PRESS);
  EXPECT_EQ(top->GetActiveFrameNode(), right);
  EXPECT_TRUE(right->GetPageDocument()->IsActiveFrameOfTop());
  left->GetView()->TakeFocus(INPUT_FOCUS_REASON_PRESS);
  EXPECT_EQ(top->GetActiveFrameNode(), right);

  left->GetView()->GetInputTarget()->ReleaseFocus(INPUT_FOCUS_REASON_RELEASE);
  left->GetView()->TakeFocus(INPUT_FOCUS_REASON_PRESS);
  EXPECT_EQ(top->GetActiveFrameNode(), left);
  left->GetView()->GetInputTarget()->ReleaseFocus(INPUT_FOCUS_REASON_RELEASE);
  window_->GetDocumentView()->TakeFocus(INPUT_FOCUS_REASON_PRESS);
  EXPECT_EQ(top->GetActiveFrameNode(), left);
}

// The SVG side's answer whether its content takes input, recorded.
class RecordingSvgInput final : public PageSvgInput {
 public:
  bool TakesInput(MarkupNode* element) override {
    asked.push_back(element);
    return answer;
  }
  std::vector<MarkupNode*> asked;
  bool answer = true;
};

// A page whose document element a script made an SVG one: with the SVG
// module saying its content takes input, the view's node is no longer
// hit and its widgets take no focus; content that takes none, an HTML
// document element, or no SVG module at all leave both as they were.
TEST_F(DocumentViewListenersTest, SvgContentThatTakesInputKeepsTheViewsNodeFromBeingHit) {
  ASSERT_TRUE(Serve({{"plain.html", "<html><body>plain</body></html>"}})) << nginx_.Error();
  const struct {
    bool svg_root;
    bool module;
    bool takes_input;
    bool given_up;
  } cases[] = {
      {true, true, true, true},
      {true, true, false, false},
      {true, false, true, false},
      {false, true, true, false},
  };
  bool shown = false;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.svg_root ? "svg" : "html") + (c.module ? " module" : " no module") +
                 (c.takes_input ? " takes input" : " takes none"));
    PageDocument* page = nullptr;
    if (!shown) {
      page = ShowInTree("/plain.html");
      shown = true;
    } else {
      Open("/plain.html");
      page = manager_->CurrentPage();
    }
    ASSERT_NE(page, nullptr);
    MarkupNode* root = page->GetRootElement();
    ASSERT_NE(root, nullptr);
    MarkupNode* html = root->FirstChildNode();
    while (html && !html->IsElement()) html = html->NextSiblingNode();
    ASSERT_NE(html, nullptr);
    MarkupNode* svg_element = nullptr;
    if (c.svg_root) {
      // What a script replacing the document element does.
      auto* hosts = dynamic_cast<PageLayoutHosts*>(page->GetLayoutHost());
      ASSERT_NE(hosts, nullptr);
      DocumentContext context;
      context.page = hosts->TreeView();
      context.state = page->GetMarkupDocument()->State();
      bool may_delete = false;
      ASSERT_EQ(html->RemoveChildFromScript(context, &may_delete), STATUS_OK);
      if (may_delete) MarkupNode::DeleteSubtree(html);
      ASSERT_EQ(MarkupNode::CreateElementForScript(&svg_element, context, u"svg", XML_NS_INDEX_SVG),
                STATUS_OK);
      ASSERT_EQ(MarkupNode::InsertScriptNode(root, context, svg_element, nullptr), STATUS_OK);
    }
    RecordingSvgInput svg;
    svg.answer = c.takes_input;
    SetPageSvgInput(c.module ? &svg : nullptr);
    DocumentView* view = window_->GetDocumentView();
    ViewNode* node = view->GetViewNode() ? view->GetViewNode()->GetTreeNode() : nullptr;
    ASSERT_NE(node, nullptr);
    UiControl* widgets = view->GetRootWidget();
    ASSERT_NE(widgets, nullptr);
    node->SetFlag(VIEW_HIT_TESTABLE, true);
    widgets->SetFlag(UiControl::FLAG_FOCUSABLE, true);
    window_->GetViewInput()->OnSubtreeNotice(node);
    SetPageSvgInput(nullptr);
    EXPECT_EQ((node->GetFlags() & VIEW_HIT_TESTABLE) == 0, c.given_up);
    EXPECT_EQ(!widgets->IsFocusable(), c.given_up);
    EXPECT_EQ(svg.asked, c.module && c.svg_root ? std::vector<MarkupNode*>{svg_element}
                                                : std::vector<MarkupNode*>{});
  }
}

}  // namespace
