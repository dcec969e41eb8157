// The native windows of plug-ins over the document's painting: a windowed
// one rides a plug-in node of the view tree, a windowless one sits in the
// view node's platform view where its content puts it.
#include <cstdint>

#include "core/display/tree/plugin_view_node.h"
#include "core/display/view/document_view.h"
#include "core/display/view/view_clamp.h"
#include "core/display/view/view_hosts.h"
#include "core/port/native_child_window.h"

namespace {

// Creates native child windows for plug-ins and keeps them shown, placed and finally destroyed
// along with their view tree nodes. A windowed plug-in gets an entry in pluginWindows that ties
// its window to a node; a windowless one gets none, and later calls tell the two apart by whether
// FindByWindow finds an entry. The window maker is shared by all document views and must be set
// before a window can be created.
ViewPluginWindowMaker* g_pluginWindowMaker = nullptr;

}  // namespace

// The pointer is borrowed, so the maker must outlive its use here. Null makes CreatePluginWindow
// return -2.
void DocumentView::SetPluginWindowMaker(ViewPluginWindowMaker* maker) {
  g_pluginWindowMaker = maker;
}

// Returns 0 on success, -1 without a view node and -2 for any later failure. *out is written only
// on success; until then entry and window are owned by locals, so every early return frees them.
int32_t DocumentView::CreatePluginWindow(NativeChildWindow** out, int32_t x, int32_t y,
                                         int32_t width, int32_t height, int32_t /*reserved*/,
                                         bool windowless) {
  if (viewNode == nullptr) return -1;
  Own<PluginViewEntry> entry;
  PortChildView* holder = viewNode->GetPlatformView();
  PixelRect at{x, y, 0, 0};
  if (!windowless) {
    ViewNode* parent = viewNode->GetTreeNode();
    if (parent == nullptr ||
        PluginViewNode::Create(&entry, PixelRect{x, y, width, height}, parent).IsError()) {
      return -2;
    }
    // Page content drawn over the window keeps the pointer there.
    entry->GetNode()->SetFlag(VIEW_EMBEDDED_CONTENT, true);
    holder = entry->GetNode()->GetPortView();
    if (InputTarget* target = holder->GetInputTarget()) target->SetParentTarget(GetInputTarget());
    // The node already carries the position, so the window fills it from 0, 0. A windowless one
    // keeps x and y and starts with no size.
    at = PixelRect{0, 0, width, height};
  }
  if (g_pluginWindowMaker == nullptr) return -2;
  Own<NativeChildWindow> window;
  ViewPageDocument* document =
      navigationManager ? navigationManager->GetCurrentDocument() : nullptr;
  if (g_pluginWindowMaker->Create(&window, document).IsError() || window == nullptr) return -2;
  // The scale as a whole percentage, rounded down: 3/2 gives 150 and 2/3 gives 66.
  const int32_t zoom = ClampToInt32(int64_t{scaleNumerator} * 100 / scaleDenominator);
  if (g_pluginWindowMaker->Attach(window.get(), at, zoom, holder, windowless).IsError()) return -2;
  if (entry != nullptr) {
    PluginViewNode* node = entry->GetNode();
    node->SetPluginWindow(window.get());
    entry.release()->AppendTo(&pluginWindows);  // destroyed by DestroyPluginWindow
    node->UpdatePlacement();
  }
  *out = window.release();  // the content owns it until DestroyPluginWindow
  return 0;
}

int32_t DocumentView::ShowPluginWindow(NativeChildWindow* window, bool show) {
  if (PluginViewEntry* entry = PluginViewEntry::FindByWindow(&pluginWindows, window)) {
    entry->GetNode()->SetVisible(show);
  }
  if (window == nullptr) return 0;
  if (show) {
    window->Show();
  } else {
    window->Hide();
  }
  return 0;
}

void DocumentView::SetPluginWindowDetached(NativeChildWindow* window, int32_t detached) {
  PluginViewEntry* entry = PluginViewEntry::FindByWindow(&pluginWindows, window);
  // Only the lowest bit counts, so 1 and 3 set the flag while 0 and 2 clear it.
  if (entry != nullptr) entry->GetNode()->SetFlag(VIEW_DETACHED, (detached & 1) != 0);
}

void DocumentView::DestroyPluginWindow(NativeChildWindow* window) {
  // A null window has no entry to find.
  Own<PluginViewEntry> entry(
      window == nullptr ? nullptr : PluginViewEntry::FindByWindow(&pluginWindows, window));
  // The entry leaves the list before it is destroyed, which happens at the end of this function,
  // after the window is deleted.
  if (entry != nullptr) entry->Unlink();
  delete window;  // made by CreatePluginWindow, handed back here by its content
}

// For a windowed plug-in the new rectangle is recorded in its node even when place is false, and
// applied by a later UpdatePlacement. A windowless one has no such record, so without place
// nothing happens.
void DocumentView::MovePluginWindow(NativeChildWindow* window, int32_t x, int32_t y, int32_t width,
                                    int32_t height, bool set_position, bool place) {
  if (PluginViewEntry* entry = PluginViewEntry::FindByWindow(&pluginWindows, window)) {
    PluginViewNode* node = entry->GetNode();
    const PixelRect& old = node->GetPluginRect();
    // old refers into the node, but the new rectangle is built from it before SetPluginRect runs.
    node->SetPluginRect(set_position ? PixelRect{x, y, width, height}
                                     : PixelRect{old.x, old.y, width, height});
    if (place) node->UpdatePlacement();
    return;
  }
  if (!place || window == nullptr) return;
  if (set_position) {
    // Window coordinates include the view origin: x 20 with an origin of 100 becomes 120.
    window->SetClip(ClampToInt32(int64_t{x} + viewOriginX), ClampToInt32(int64_t{y} + viewOriginY));
  }
  window->SetSize(width, height);
}

void DocumentView::SetHostViewDetached(int32_t detached) {
  ViewNode* host = viewNode == nullptr ? nullptr : viewNode->GetHostTreeNode();
  if (host != nullptr) host->SetFlag(VIEW_DETACHED, (detached & 1) != 0);
}
