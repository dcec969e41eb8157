// PluginViewNode: a container that carries a plug-in's native window and
// keeps it placed and clipped as its ancestors move. PluginViewEntry holds
// one such node in the document view's plug-in list.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/containers/list_item.h"
#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/display/tree/container_view_node.h"

class NativeChildWindow;
class PluginViewEntry;

class PluginViewNode : public ContainerViewNode {
 public:
  // A node for the plug-in rectangle (in the parent's coordinates) under
  // parent, in a new entry: STATUS_NO_MEMORY when memory runs out, or the
  // platform view's failure; out is then null.
  [[nodiscard]] static Status Create(Own<PluginViewEntry>* out, const PixelRect& plugin_rect,
                                     ViewNode* parent);

  PluginViewNode() = default;
  ~PluginViewNode() override;

  void SetPluginWindow(NativeChildWindow* window) { pluginWindow_ = window; }
  NativeChildWindow* GetPluginWindow() const { return pluginWindow_; }
  // In the parent's coordinates; the next placement uses it.
  void SetPluginRect(const PixelRect& rect) { pluginRect_ = rect; }
  const PixelRect& GetPluginRect() const { return pluginRect_; }
  void UpdatePlacement();

 protected:
  void MovedAfterChildren() override { UpdatePlacement(); }
  void ResizedAfterChildren() override { UpdatePlacement(); }

 private:
  friend void ShiftPluginRects(ListHead* list, int32_t dx, int32_t dy);
  void UpdateClippedPlacement();

  NativeChildWindow* pluginWindow_ = nullptr;
  PixelRect pluginRect_;
  bool placing_ = false;
};

class PluginViewEntry : public ListItem {
 public:
  explicit PluginViewEntry(Own<PluginViewNode> node) : node_(std::move(node)) {}
  PluginViewNode* GetNode() const { return node_.get(); }
  // The first entry of list whose node shows window; null without one.
  static PluginViewEntry* FindByWindow(ListHead* list, NativeChildWindow* window);

 private:
  Own<PluginViewNode> node_;
};

// Moves the plug-in rectangle of every entry whose node is not
// VIEW_DETACHED; the document view places the nodes again after.
void ShiftPluginRects(ListHead* list, int32_t dx, int32_t dy);
