// PortViewPlatformFactory: gives the view tree's containers the port's
// platform child views, each handing native text input to the widgets
// module's bridge. The composition installs it.
//
// Core thread only.
#pragma once

#include "core/display/tree/container_view_node.h"

class PortViewPlatformFactory final : public ViewPlatformFactory {
 public:
  [[nodiscard]] Status CreateInWindow(Own<PortChildView>* out, PortWindow* window) override;
  [[nodiscard]] Status CreateInView(Own<PortChildView>* out, PortChildView* parent) override;
  TextInputProxy* GetTextInputHandler() override;
};
