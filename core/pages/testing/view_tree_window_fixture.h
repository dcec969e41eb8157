// A window whose view has its node in the view tree: a platform window
// attached, the pointer's input router current, views made in memory. The
// tests that reach the page through the view (hover, scrolls, plug-in
// windows, hits at a point) start from it.
#pragma once

#include <optional>
#include <string>

#include "core/display/testing/memory_child_view.h"
#include "core/display/tree/container_view_node.h"
#include "core/display/view/document_view.h"
#include "core/pages/testing/window_pages_fixture.h"
#include "core/pages/windows/browser_window.h"
#include "core/port/port_window.h"
#include "core/prefs/input/input_router.h"

class ViewTreeWindowFixture : public WindowPagesFixture {
 protected:
  void TearDown() override {
    if (port_window_ && window_) window_->AttachPortWindow(nullptr);
    if (input_router_) InputRouter::SetCurrent(nullptr);
    WindowPagesFixture::TearDown();
  }
  // The window gets its platform window and shows the laid-out page of the
  // path at the given view size.
  PageDocument* ShowInTree(const std::string& path, int32_t width = 240, int32_t height = 200) {
    views_.emplace();
    input_router_.emplace();
    InputRouter::SetCurrent(&*input_router_);
    port_window_.emplace();
    window_->AttachPortWindow(&*port_window_);
    EXPECT_NE(window_->GetDocumentView()->GetViewNode(), nullptr);
    window_->SetViewSize(width, height);
    return OpenLaidOut(path);
  }
  // The scrolling container of the window's view.
  ContainerViewNode* Container() {
    DocumentViewNode* node = window_->GetDocumentView()->GetViewNode();
    ViewNode* tree = node ? node->GetTreeNode() : nullptr;
    return tree ? tree->FindContainer() : nullptr;
  }

  class PlainPortWindow final : public PortWindow {};
  std::optional<MemoryViewFactory> views_;
  std::optional<InputRouter> input_router_;
  std::optional<PlainPortWindow> port_window_;
};
