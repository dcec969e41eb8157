// ControlHost: hosts a widget tree whose root is a WidgetContainer. It owns
// a platform view node, paints the tree into it through a document view of
// its own, turns the node's pointer and wheel input into widget dispatch
// (after the document view has had its chance to pan), moves focus between
// its widgets, keeps the default-button look of push buttons, and hands the
// widgets module's input-method bridge to its node.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/port/pixel_rect.h"
#include "core/prefs/input/input_target.h"
#include "core/prefs/pref_group.h"
#include "core/widgets/host/widget_view.h"

class PortWindow;
class UiControl;
class WidgetContainer;
class ControlHost;

class ControlHostPainter : public WidgetViewNodePaintListener {
 public:
  ControlHostPainter(ControlHost* host, Own<WidgetView> view) : host_(host), view_(std::move(view)) {}
  bool Prepare() override;
  void Paint(const PixelRect& rect, PortPainter* painter, int32_t offset_x, int32_t offset_y) override;
  WidgetView* GetDocumentView() const { return view_.get(); }

 private:
  ControlHost* host_;
  Own<WidgetView> view_;
};

class ControlHostInputListener : public WidgetViewNodeInputListener {
 public:
  explicit ControlHostInputListener(ControlHost* host) : host_(host) {}
  bool OnPointerMove(int32_t x, int32_t y) override;
  bool OnPointerDown(int32_t x, int32_t y, int32_t button, int32_t click_count) override;
  bool OnPointerUp(int32_t x, int32_t y, int32_t button) override;
  bool OnWheel(int32_t lines, int32_t extra) override;

 private:
  ControlHost* host_;
};

class ControlHost : public InputTarget {
 public:
  ControlHost() : pref_part_(this) {}
  ~ControlHost() override;

  // 0, the view node's failure, or -2 with everything made so far gone.
  [[nodiscard]] Status Init(const PixelRect& rect, PortWindow* platform_window, WidgetViewNode* parent_node);
  // The same over a node and a view its owner made for it (a document
  // view hangs its host where the factory cannot reach); -2 as above.
  [[nodiscard]] Status Init(const PixelRect& rect, PortWindow* platform_window, Own<WidgetViewNode> node,
                            Own<WidgetView> view);

  int32_t GetKind() const override { return 0; }
  bool HandleInputAction(InputCommand* action) override;
  const char* GetShortcutSectionName() const override { return "Widget Container"; }

  WidgetViewNode* GetViewNode() const { return view_node_.get(); }
  WidgetView* GetDocumentView() const { return painter_ != nullptr ? painter_->GetDocumentView() : nullptr; }
  PortWindow* GetPlatformWindow() const { return platform_window_; }
  UiControl* GetRoot() const;
  // Deletes the root and its widgets at once, for an owner that knows none
  // of them is running; the destructor's deletion waits for a message,
  // which may never be posted when memory runs out.
  void DeleteRootNow();
  void SetPosition(int32_t x, int32_t y);
  void SetSize(int32_t width, int32_t height);
  // The next enabled, shown, focusable widget after start in pre-order
  // (forward) or before it; null at either end. Never the root.
  UiControl* FindNextFocusable(UiControl* start, bool forward);
  void UpdateDefaultButtons();
  void SetDefaultButtonsEnabled(bool on) { default_buttons_enabled_ = on; }
  void SetFillRootBackground(bool on) { fill_root_background_ = on; }
  bool FillsRootBackground() const { return fill_root_background_; }

 private:
  class PrefPart : public PrefListener {
   public:
    explicit PrefPart(ControlHost* host) : host_(host) {}
    void PrefIntChanged(int32_t group_id, int32_t index, int32_t value) override;

   private:
    ControlHost* host_;
  };

  void FocusFrom(UiControl* start, bool forward);
  UiControl* StartOfFocusMove();
  void ReleaseParts();

  PrefPart pref_part_;
  bool pref_registered_ = false;
  WidgetContainer* root_ = nullptr;
  Own<WidgetViewNode> view_node_;
  PortWindow* platform_window_ = nullptr;
  Own<ControlHostPainter> painter_;
  Own<ControlHostInputListener> input_listener_;
  bool default_buttons_enabled_ = true;
  bool fill_root_background_ = false;
};
