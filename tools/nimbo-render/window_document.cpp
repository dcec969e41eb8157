#include "tools/nimbo-render/window_document.h"

#include "core/display/view/document_view.h"
#include "core/pages/document/page_document.h"
#include "core/pages/layout/page_layout_hosts.h"
#include "core/pages/navigation/navigation_manager.h"
#include "core/pages/windows/browser_window.h"
#include "embed/druv_window.h"
#include "embed/window_control/embedded_window_control.h"

// The handle leads to its window control, which owns the browser window;
// its top navigation manager holds the page shown.
bool FindWindowDocument(void* druv_window, RectsDocument* out) {
  *out = RectsDocument{};
  auto* window = static_cast<DruvWindow*>(druv_window);
  auto* control = window ? dynamic_cast<EmbeddedWindowControl*>(window->Control()) : nullptr;
  BrowserWindow* browser = control ? control->GetWindow() : nullptr;
  NavigationManager* manager = browser ? browser->GetNavigationManager() : nullptr;
  PageDocument* page = manager ? manager->CurrentPage() : nullptr;
  if (!page || !page->GetRootElement() || !browser->GetDocumentView()) return false;
  // The layout's hosts are installed per page: the walk reads this one's.
  if (auto* hosts = dynamic_cast<PageLayoutHosts*>(page->GetLayoutHost())) hosts->Install();
  out->root = page->GetRootElement();
  out->view = browser->GetDocumentView();
  return true;
}
