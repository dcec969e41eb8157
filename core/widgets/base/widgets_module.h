// WidgetsModule: module 21 of g_core. It owns the widgets' shared state,
// the shared scratch text, the input-method bridge handed to widget hosts,
// and the links the composition gives the widgets: the view factory, the
// platform's interface defaults, the font faces and the painter set.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/module/core_module.h"
#include "core/widgets/base/widget_shared_state.h"
#include "core/widgets/input/widget_text_input_proxy.h"

class ControlPainterSet;
class FontFaceRegistry;
class InputRouter;
class PortClipboard;
class PortUiDefaults;
class WidgetViewFactory;
class WidgetHostCallback;
class WidgetTextMeasure;

class WidgetsModule : public CoreModule {
 public:
  static constexpr int32_t SCRATCH_LENGTH = 4096;

  ~WidgetsModule() override;
  // The current module, or null.
  static WidgetsModule* Current() noexcept;

  void Init(const CoreStartupInfo& info) override;
  void Destroy() override;

  WidgetSharedState* SharedState() const { return shared_state_.get(); }
  uni_char* Scratch() const { return scratch_.get(); }
  WidgetTextInputProxy* TextInput() const { return text_input_.get(); }

  // The router whose resets release the widgets' capture and hover.
  void InstallResetHooks(InputRouter* router);

  // Links set by the composition (not owned); null is allowed for each.
  void SetViewFactory(WidgetViewFactory* factory) { view_factory_ = factory; }
  WidgetViewFactory* GetViewFactory() const { return view_factory_; }
  void SetUiDefaults(PortUiDefaults* defaults) { ui_defaults_ = defaults; }
  PortUiDefaults* GetUiDefaults() const { return ui_defaults_; }
  void SetFontFaces(FontFaceRegistry* faces) { font_faces_ = faces; }
  FontFaceRegistry* GetFontFaces() const { return font_faces_; }
  void SetPainterSet(ControlPainterSet* painters) { painter_set_ = painters; }
  ControlPainterSet* GetPainterSet() const { return painter_set_; }
  void SetClipboard(PortClipboard* clipboard) { clipboard_ = clipboard; }
  PortClipboard* GetClipboard() const { return clipboard_; }
  void SetHostCallback(WidgetHostCallback* host) { host_callback_ = host; }
  WidgetHostCallback* GetHostCallback() const { return host_callback_; }
  void SetTextMeasure(WidgetTextMeasure* measure) { text_measure_ = measure; }
  WidgetTextMeasure* GetTextMeasure() const { return text_measure_; }

 private:
  Own<WidgetSharedState> shared_state_;
  Own<uni_char[]> scratch_;
  Own<WidgetTextInputProxy> text_input_;
  InputRouter* reset_router_ = nullptr;
  WidgetViewFactory* view_factory_ = nullptr;
  PortUiDefaults* ui_defaults_ = nullptr;
  FontFaceRegistry* font_faces_ = nullptr;
  ControlPainterSet* painter_set_ = nullptr;
  PortClipboard* clipboard_ = nullptr;
  WidgetHostCallback* host_callback_ = nullptr;
  WidgetTextMeasure* text_measure_ = nullptr;
};
