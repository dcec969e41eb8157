#include "tools/nimbo-render/window_document.h"

#include "embed/druv_window.h"

// For the integrator: the window control does not lead to its browser
// window yet (DruvWindowControl has no such method). Once it does, this is
// DruvWindow::Control() -> its BrowserWindow -> the current PageDocument:
// its root element, itself as the layout page document and its document
// view as the paint view.
bool FindWindowDocument(void* druv_window, RectsDocument* out) {
  *out = RectsDocument{};
  auto* window = static_cast<DruvWindow*>(druv_window);
  if (!window || !window->Control()) return false;
  return false;
}
