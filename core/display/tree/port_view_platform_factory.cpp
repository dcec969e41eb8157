/*
 * Passes both ways of making a platform child view on to PortChildView and returns its status
 * unchanged.
 */
#include "core/display/tree/port_view_platform_factory.h"

#include "core/port/port_child_view.h"
#include "core/widgets/base/widgets_module.h"
#include "core/widgets/input/widget_text_input_proxy.h"

Status PortViewPlatformFactory::CreateInWindow(Own<PortChildView>* out, PortWindow* window) {
  return PortChildView::CreateInWindow(out, window);
}

Status PortViewPlatformFactory::CreateInView(Own<PortChildView>* out, PortChildView* parent) {
  return PortChildView::CreateInView(out, parent);
}

// The module is looked up on each call; without a current one there is no handler.
TextInputProxy* PortViewPlatformFactory::GetTextInputHandler() {
  WidgetsModule* module = WidgetsModule::Current();
  return module ? module->TextInput() : nullptr;
}
