/*
 * Forwards four calls to the browser window and accepts a null one: the setters then do nothing
 * and the layout mode reads as 0, so callers need no check.
 */
#include "embed/window_control/browser_window_seam.h"

#include "core/pages/windows/browser_window.h"

namespace browser_window_seam {

void AttachPortWindow(BrowserWindow* window, PortWindow* port_window) {
  if (window) window->AttachPortWindow(port_window);
}

void SetViewSize(BrowserWindow* window, int32_t width, int32_t height) {
  if (window) window->SetViewSize(width, height);
}

void SetLayoutMode(BrowserWindow* window, int32_t mode) {
  if (window) window->SetLayoutMode(mode);
}

int32_t GetLayoutMode(const BrowserWindow* window) { return window ? window->GetLayoutMode() : 0; }

}  // namespace browser_window_seam
