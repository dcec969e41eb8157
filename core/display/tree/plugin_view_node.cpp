/*
 * Places a plug-in's native window from a rectangle given in the parent node's coordinates.
 * UpdatePlacement takes that rectangle as it stands when the parent is a container or missing, and
 * otherwise leaves the work to UpdateClippedPlacement, which cuts it by each plain ancestor. Both
 * set the node first, then the platform view, then the plug-in window. Shifting the rectangles
 * moves nothing until the next placement.
 */
#include "core/display/tree/plugin_view_node.h"

#include <algorithm>

#include "core/port/native_child_window.h"

Status PluginViewNode::Create(Own<PluginViewEntry>* out, const PixelRect& plugin_rect,
                              ViewNode* parent) {
  out->reset();
  Own<PluginViewNode> node = MakeOwn<PluginViewNode>();
  if (node == nullptr) return STATUS_NO_MEMORY;
  PluginViewNode* made = node.get();
  Own<PluginViewEntry> entry = MakeOwn<PluginViewEntry>(std::move(node));
  if (entry == nullptr) return STATUS_NO_MEMORY;
  // The entry owns the node by now, so a failure here destroys both and leaves out null.
  RETURN_IF_ERROR(made->Construct(nullptr, nullptr, parent));
  made->pluginRect_ = plugin_rect;
  *out = std::move(entry);
  return STATUS_OK;
}

PluginViewNode::~PluginViewNode() = default;

void PluginViewNode::UpdatePlacement() {
  // The size and position calls below can lead back here through ResizedAfterChildren and
  // MovedAfterChildren; placing_ stops that loop.
  if (placing_) return;
  placing_ = true;
  ViewNode* parent = GetParent();
  if (parent != nullptr && !parent->IsContainer()) {
    UpdateClippedPlacement();
    placing_ = false;
    return;
  }
  x_ = pluginRect_.x;
  y_ = pluginRect_.y;
  ViewNode::SetSize(pluginRect_.width, pluginRect_.height);
  if (PortChildView* view = GetPortView()) {
    view->SetSize(std::max(pluginRect_.width, 0), std::max(pluginRect_.height, 0));
    view->SetPosition(pluginRect_.x, pluginRect_.y);
  }
  if (pluginWindow_ != nullptr) {
    pluginWindow_->SetClip(0, 0);
    pluginWindow_->SetSize(pluginRect_.width, pluginRect_.height);
  }
  placing_ = false;
}

void PluginViewNode::UpdateClippedPlacement() {
  // v climbs from the parent's coordinates to the nearest container's.
  PixelRect v = pluginRect_;
  for (ViewNode* node = GetParent(); node != nullptr && !node->IsContainer();
       node = node->GetParent()) {
    PixelRect::Intersection(&v, v, PixelRect{0, 0, node->Width(), node->Height()});
    int32_t x = 0, y = 0;
    node->ViewNode::GetPosition(&x, &y);
    v.x += x;
    v.y += y;
  }
  // Node positions are relative to the parent, so the climb is undone for the corner while the cut
  // size stays.
  const PainterPoint at = GetParent()->FromContainerPoint(PainterPoint{v.x, v.y});
  v.x = at.x;
  v.y = at.y;
  SetPosition(v.x, v.y, true, true);
  ViewNode::SetSize(v.width, v.height);
  if (PortChildView* view = GetPortView()) {
    view->SetSize(std::max(v.width, 0), std::max(v.height, 0));
    const PainterPoint offset = GetPlatformOffset();
    view->SetPosition(offset.x, offset.y);
  }
  if (pluginWindow_ != nullptr) {
    // The window keeps its full size and takes the cut as an offset: {-20, 10, 100, 50} in a 60 by
    // 40 parent directly under a container is cut to {0, 10, 60, 30}, so the clip is (-20, 0).
    pluginWindow_->SetClip(pluginRect_.x - v.x, pluginRect_.y - v.y);
    pluginWindow_->SetSize(pluginRect_.width, pluginRect_.height);
  }
}

PluginViewEntry* PluginViewEntry::FindByWindow(ListHead* list, NativeChildWindow* window) {
  for (ListItem* item = list->First(); item != nullptr; item = item->Next()) {
    PluginViewEntry* entry = static_cast<PluginViewEntry*>(item);
    if (entry->GetNode() != nullptr && entry->GetNode()->GetPluginWindow() == window) return entry;
  }
  return nullptr;
}

void ShiftPluginRects(ListHead* list, int32_t dx, int32_t dy) {
  for (ListItem* item = list->First(); item != nullptr; item = item->Next()) {
    PluginViewNode* node = static_cast<PluginViewEntry*>(item)->GetNode();
    if (node == nullptr || (node->GetFlags() & VIEW_DETACHED) != 0) continue;
    node->pluginRect_.x += dx;
    node->pluginRect_.y += dy;
  }
}
