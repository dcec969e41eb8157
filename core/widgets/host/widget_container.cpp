#include "core/widgets/host/widget_container.h"

#include "core/widgets/host/control_host.h"
#include "core/widgets/host/widget_view.h"

void WidgetContainer::PaintContent(ControlPainterSet* /*painters*/, const PixelRect& rect) {
  ControlHost* host = GetHost();
  if (host == nullptr || !host->FillsRootBackground() || !HasOwnBackground() || GetView() == nullptr) return;
  GetView()->SetColor(GetBackgroundColour(0) & 0x00FFFFFF);
  GetView()->FillRect(rect);
}
