#include "core/pages/script/page_script_environment.h"

#include <cstdint>

#include "core/pages/completion/page_scripts.h"
#include "core/pages/document/page_document.h"
#include "core/pages/windows/browser_window.h"
#include "core/url/resource/content_codes.h"

namespace {

// Set by the remote debugger while it debugs.
bool g_debugger_attached = false;

}  // namespace

bool WindowAllowsScripts(const BrowserWindow* window) noexcept {
  if (!window || !window->GetScriptSwitch()) return false;
  switch (window->GetType()) {
    case 0:
    case 2:
    case 3:
    case 4:
    case 9:
    case 12:
    case 14:
    case 15:
    case 16:
    case 18:
    case 19:
      return true;
    default:
      return false;
  }
}

void PageDocument::SetDebuggerAttached(bool attached) noexcept { g_debugger_attached = attached; }

bool PageDocument::IsDebuggerAttached() noexcept { return g_debugger_attached; }

bool PageDocument::OpenLeavesDocument(const UrlHandle& url, bool force) const {
  if (url.IsEmpty() || url.Type() == URL_TYPE_MAILTO) return false;
  // A jump to a fragment of the page's own URL stays in the page.
  return force || url.Record() != GetUrl().Record() || url.GetAnchor() == nullptr;
}

void PageDocument::ShutDownScriptEnvironment(bool destroy) {
  if (page_scripts_) page_scripts_->ShutDown(destroy);
  if (!destroy) return;
  // The references live exactly as long as the environment.
  script_environment_ = nullptr;
  script_runtime_ = nullptr;
  script_window_object_ = nullptr;
  script_scheduler_ = nullptr;
  async_port_ = nullptr;
}
