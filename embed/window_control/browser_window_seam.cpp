#include "embed/window_control/browser_window_seam.h"

#include "core/display/view/document_view.h"
#include "core/pages/windows/browser_window.h"

namespace browser_window_seam {

void AttachPortWindow(BrowserWindow*, PortWindow*) {
  // The window list hands the platform window to the browser window as it
  // makes it; nothing more is attached today.
}

void SetViewSize(BrowserWindow* window, int32_t width, int32_t height) {
  if (DocumentView* view = window ? window->GetDocumentView() : nullptr) view->SetViewSize(width, height);
}

void SetLayoutMode(BrowserWindow* window, int32_t mode) {
  if (window) window->SetLayoutMode(mode);
}

int32_t GetLayoutMode(const BrowserWindow* window) { return window ? window->GetLayoutMode() : 0; }

}  // namespace browser_window_seam
