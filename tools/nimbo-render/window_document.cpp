#include "tools/nimbo-render/window_document.h"

#include "core/base/module/core.h"
#include "core/display/view/document_view.h"
#include "core/graphics/images/image_manager.h"
#include "core/graphics/images/image_module.h"
#include "core/modules/module_slots.h"
#include "core/pages/document/page_document.h"
#include "core/pages/layout/page_layout_hosts.h"
#include "core/pages/navigation/navigation_manager.h"
#include "core/pages/windows/browser_window.h"
#include "embed/druv_window.h"
#include "embed/window_control/embedded_window_control.h"

namespace {

constexpr int32_t PENDING_DECODES = 4;

// A picture whose data ended before its image did (a cut file) is never
// fully decoded; once no decode waits, it shows all it ever will.
bool DecodesPending() {
  auto* images = dynamic_cast<ImageModule*>(g_core.Module(MODULE_SLOT_IMAGES));
  ImageManagerImpl* manager = images ? images->Manager() : nullptr;
  return manager && manager->ListCount(PENDING_DECODES) > 0;
}

PageDocument* ShownPage(void* druv_window, BrowserWindow** browser_out) {
  auto* window = static_cast<DruvWindow*>(druv_window);
  auto* control = window ? dynamic_cast<EmbeddedWindowControl*>(window->Control()) : nullptr;
  BrowserWindow* browser = control ? control->GetWindow() : nullptr;
  NavigationManager* manager = browser ? browser->GetNavigationManager() : nullptr;
  *browser_out = browser;
  return manager ? manager->CurrentPage() : nullptr;
}

}  // namespace

// The handle leads to its window control, which owns the browser window;
// its top navigation manager holds the page shown.
bool FindWindowDocument(void* druv_window, RectsDocument* out) {
  *out = RectsDocument{};
  BrowserWindow* browser = nullptr;
  PageDocument* page = ShownPage(druv_window, &browser);
  if (!page || !page->GetRootElement() || !browser->GetDocumentView()) return false;
  // The layout's hosts are installed per page: the walk reads this one's.
  if (auto* hosts = dynamic_cast<PageLayoutHosts*>(page->GetLayoutHost())) hosts->Install();
  out->root = page->GetRootElement();
  out->view = browser->GetDocumentView();
  return true;
}

bool IsPageSettled(void* druv_window) {
  BrowserWindow* browser = nullptr;
  PageDocument* page = ShownPage(druv_window, &browser);
  if (!page) return true;
  // A view still holding invalidations back for its update delay asks for
  // its paint once the delay ends.
  DocumentView* view = browser->GetDocumentView();
  if (view && view->IsUpdateDelayPending()) return false;
  return page->InlineWork().AreImagesDecoded() || !DecodesPending();
}
