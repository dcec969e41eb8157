#include "tools/nimbo-render/window_document.h"

#include "embed/druv_window.h"

// For the integrator: the window control does not lead to its browser
// window yet (DruvWindowControl has no such method), so no window shows a
// document here. Once it does, the step is DruvWindow::Control() -> its
// BrowserWindow -> the current PageDocument: its root element, the page as
// the layout page document, its document view as the paint view.
bool FindWindowDocument(void* druv_window, RectsDocument* out) {
  *out = RectsDocument{};
  const auto* window = static_cast<const DruvWindow*>(druv_window);
  static_cast<void>(window);
  return false;
}
