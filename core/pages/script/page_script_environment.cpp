/*
 * Decides whether a page may run scripts, builds its script environment on demand and hands it
 * text to run. EvalText and RunScriptUrl go through ConstructScriptEnvironment, which checks the
 * window, has the installed maker supply a PageScripts if the page has none, then constructs the
 * runtime and copies pointers to it into the page. Origin and preference questions share
 * PrefUrlOf, so a blank or javascript: page is judged by another URL than its own. The maker and
 * the debugger flag are process-wide, and without a maker a page that has no PageScripts cannot
 * get an environment.
 */
#include "core/pages/script/page_script_environment.h"

#include <cstdint>
#include <string_view>

#include "core/base/memory/doc_memory_budget.h"
#include "core/doctree/hooks/script_load_queue_host.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/pages/completion/page_load_services.h"
#include "core/pages/completion/page_scripts.h"
#include "core/pages/document/page_document.h"
#include "core/pages/frames/frame_node.h"
#include "core/pages/navigation/navigation_manager.h"
#include "core/pages/script/script_url_text.h"
#include "core/pages/windows/browser_window.h"
#include "core/pages/windows/window_control.h"
#include "core/prefs/host/host_pref_reads.h"
#include "core/prefs/pref_group.h"
#include "core/prefs/pref_module.h"
#include "core/url/resource/content_codes.h"
#include "core/url/resource/url_attributes.h"

namespace {

// Set by the remote debugger while it debugs.
bool g_debugger_attached = false;
PageScriptsMaker g_scripts_maker = nullptr;

constexpr int32_t SCRIPT_PREF_SCRIPTING = 3;
// The window kind of the host's own interface pages, which run scripts
// whatever the preference says.
constexpr int32_t HOST_INTERFACE_WINDOW_TYPE = 16;
constexpr int32_t MAX_BLANK_PARENTS = 100;

// Owns the host name handed to ReadHostIntegerPref, so it must outlive that call. After an empty
// URL the name reads as null, not as an empty string.
class PageHostSource final : public PrefHostSource {
 public:
  // STATUS_NO_MEMORY when the host could not be copied.
  Status Read(const UrlHandle& url) {
    return url.IsEmpty() ? STATUS_OK : url.CopyUniStringAttribute(URL_USTR_HOST, &host_);
  }
  const uni_char* GetHostName() const override {
    return host_.Length() > 0 ? host_.CStr() : nullptr;
  }

 private:
  UniString host_;
};

Status IsBlankPage(const UrlHandle& url, bool* blank) {
  *blank = false;
  if (url.Type() != URL_TYPE_INTERNAL) return STATUS_OK;
  ByteString path;
  RETURN_IF_ERROR(url.CopyStringAttribute(URL_STR_PATH_QUERY, &path));
  *blank = path.CStr() && std::string_view(path.CStr()) == "blank";
  return STATUS_OK;
}

// The URL whose host the page's per-host script preferences are read for.
Status PrefUrlOf(const PageDocument* page, UrlHandle* out) {
  *out = UrlHandle();
  // Climbs from a blank page to its parent until a URL can be judged: a blank frame inside a blank
  // frame of a site's page yields the site's URL. Running out of parents, or meeting 100 blank
  // pages, leaves the result empty.
  for (int i = 0; page && i < MAX_BLANK_PARENTS; ++i) {
    const UrlHandle& url = page->GetUrl();
    // Such a URL is the script itself and names no host, so the navigation manager's current URL
    // stands in; without a manager the result stays empty.
    if (url.Type() == URL_TYPE_JAVASCRIPT) {
      if (NavigationManager* manager = page->GetNavigationManager())
        *out = manager->GetCurrentUrl();
      return STATUS_OK;
    }
    bool blank = false;
    RETURN_IF_ERROR(IsBlankPage(url, &blank));
    if (!blank) {
      *out = url;
      return STATUS_OK;
    }
    page = PageDocument::FromDocument(page->GetParentDocument());
  }
  return STATUS_OK;
}

}  // namespace

// Scheme, host and port alike.
bool SameOriginUrls(const UrlHandle& a, const UrlHandle& b) {
  if (a.IsEmpty() || b.IsEmpty()) return false;
  if (a.Record() == b.Record()) return true;
  if (a.GetIntAttribute(URL_INT_REAL_TYPE, true) != b.GetIntAttribute(URL_INT_REAL_TYPE, true) ||
      a.GetIntAttribute(URL_INT_PORT, true) != b.GetIntAttribute(URL_INT_PORT, true))
    return false;
  ByteString host_a;
  ByteString host_b;
  // A host that cannot be copied counts as a different origin, so a lack of memory refuses rather
  // than grants.
  if (a.CopyStringAttribute(URL_STR_HOST, &host_a, true) != STATUS_OK ||
      b.CopyStringAttribute(URL_STR_HOST, &host_b, true) != STATUS_OK)
    return false;
  return std::string_view(host_a.CStr() ? host_a.CStr() : "") ==
         std::string_view(host_b.CStr() ? host_b.CStr() : "");
}

Status RequesterMayRunScripts(const PageDocument* page, const UrlHandle& requester, bool* may) {
  *may = true;
  if (requester.IsEmpty()) return STATUS_OK;
  UrlHandle own;
  // A page with no URL to be judged by gives an empty one here, which SameOriginUrls matches with
  // nothing, so a named requester is refused.
  RETURN_IF_ERROR(PrefUrlOf(page, &own));
  *may = SameOriginUrls(requester, own);
  return STATUS_OK;
}

Status ScriptingPrefOnFor(const UrlHandle& url, bool* on) {
  *on = true;
  const PrefGroup* group = CurrentPrefGroup(PREF_GROUP_SCRIPT);
  if (!group) return STATUS_OK;
  PageHostSource host;
  RETURN_IF_ERROR(host.Read(url));
  *on = ReadHostIntegerPref(group, SCRIPT_PREF_SCRIPTING, &host) != 0;
  return STATUS_OK;
}

Status RunScriptUrlInShownPage(PageDocument* page, const UrlHandle& url,
                               const UrlHandle& requester) {
  if (!page || url.Type() != URL_TYPE_JAVASCRIPT) return STATUS_OK;
  // The environment is made first because the PageScripts it sets up is what answers IsEnabled.
  // Only a lack of memory is reported; other failures end as STATUS_OK with nothing run.
  const Status made = page->ConstructScriptEnvironment();
  if (made == STATUS_NO_MEMORY) return made;
  PageScripts* scripts = page->GetPageScripts();
  if (made.IsError() || !scripts || !scripts->IsEnabled()) return STATUS_OK;
  // Another origin's document never runs its script in this page.
  bool may = false;
  RETURN_IF_ERROR(RequesterMayRunScripts(page, requester, &may));
  if (!may) return STATUS_OK;
  const Status ran = page->RunScriptUrl(url, nullptr);
  return ran == STATUS_NO_MEMORY ? ran : STATUS_OK;
}

bool WindowAllowsScripts(const BrowserWindow* window) noexcept {
  if (!window || !window->GetScriptSwitch()) return false;
  // A list of what is permitted: a type not named here gets no scripts until it is added. Type 16,
  // the host's interface window, still needs the script switch on.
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

Status PageScriptingAllowed(const PageDocument* page, bool* allowed) {
  *allowed = false;
  if (!page) return STATUS_OK;
  const UrlHandle& url = page->GetUrl();
  // Comes before the exceptions below, so a generated page is refused even in the host's interface
  // window.
  if (url.GetIntAttribute(URL_INT_GENERATED) != 0) return STATUS_OK;
  *allowed = true;
  const BrowserWindow* window = page->GetWindow();
  if (window && window->GetType() == HOST_INTERFACE_WINDOW_TYPE) return STATUS_OK;
  if (url.Type() == URL_TYPE_INTERNAL) {
    ByteString name;
    RETURN_IF_ERROR(url.CopyStringAttribute(URL_STR_NAME, &name));
    if (name.CStr() && std::string_view(name.CStr()) == "nimbo:config") return STATUS_OK;
  }
  *allowed = false;
  const WindowControl* control = window ? window->GetWindowControl() : nullptr;
  if (control && control->ScriptsSuppressed()) return STATUS_OK;
  UrlHandle pref_url;
  RETURN_IF_ERROR(PrefUrlOf(page, &pref_url));
  return ScriptingPrefOnFor(pref_url, allowed);
}

void SetPageScriptsMaker(PageScriptsMaker maker) noexcept { g_scripts_maker = maker; }

PageScriptsMaker CurrentPageScriptsMaker() noexcept { return g_scripts_maker; }

DomEnv* PageDocument::GetScriptDomEnv() const {
  return page_scripts_ ? page_scripts_->Environment() : nullptr;
}

void PageDocument::SetDebuggerAttached(bool attached) noexcept { g_debugger_attached = attached; }

bool PageDocument::IsDebuggerAttached() noexcept { return g_debugger_attached; }

// For the page's own record, a URL with an anchor stays and one without leaves. force makes even
// the fragment jump leave, but not an empty or mailto: URL.
bool PageDocument::OpenLeavesDocument(const UrlHandle& url, bool force) const {
  if (url.IsEmpty() || url.Type() == URL_TYPE_MAILTO) return false;
  // A jump to a fragment of the page's own URL stays in the page.
  return force || url.Record() != GetUrl().Record() || url.GetAnchor() == nullptr;
}

// page_scripts_ stays set even when destroy is true, so a later ConstructScriptEnvironment does
// not call the maker again.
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

Status PageDocument::ConstructScriptEnvironment() {
  // constructing_environment_ turns away a nested call made while the maker or Construct is
  // running, which could otherwise start a second construction for the same page.
  if (!WindowAllowsScripts(GetWindow()) || constructing_environment_) return Status(-1);
  if (!page_scripts_) {
    if (!g_scripts_maker) return Status(-1);
    Own<PageScripts> made;
    constructing_environment_ = 1;
    const Status status = g_scripts_maker(this, &made);
    // Cleared before the status is looked at, so a failed attempt does not block the next one.
    constructing_environment_ = 0;
    if (status.IsError()) return status;
    if (!made) return Status(-1);
    owned_scripts_ = std::move(made);
    page_scripts_ = owned_scripts_.get();
  }
  // Making PageScripts and constructing its runtime are separate steps: after a failed Construct
  // the next call skips the maker and resumes here.
  if (page_scripts_->Runtime()) return STATUS_OK;
  constructing_environment_ = 1;
  if (DocMemoryBudget* budget = DocMemoryBudget::Current()) budget->CheckScriptMemory();
  const Status made = page_scripts_->Construct();
  constructing_environment_ = 0;
  if (made.IsError()) return made;
  script_environment_ = page_scripts_->Environment();
  script_runtime_ = page_scripts_->Runtime();
  script_scheduler_ = page_scripts_->Scheduler();
  // The window proxy binds to the new window object when next asked.
  if (load_services_) load_services_->DetachWindowProxy(this);
  return STATUS_OK;
}

Status PageDocument::EvalText(std::u16string_view text) {
  if (ConstructScriptEnvironment().IsError()) return Status(-1);
  const Status queued = page_scripts_->EvalText(text);
  if (queued == STATUS_NOT_SUPPORTED) return Status(-3);
  if (queued == STATUS_NO_MEMORY) return queued;
  // Text the environment would not take never reads as run.
  return queued.IsError() ? Status(-1) : STATUS_OK;
}

Status PageDocument::RunScriptUrl(const UrlHandle& url, ScriptTask* interrupted) {
  RETURN_IF_ERROR(ConstructScriptEnvironment());
  if (!page_scripts_->IsEnabled()) return Status(-1);
  ByteString path;
  RETURN_IF_ERROR(url.CopyStringAttribute(URL_STR_PATH_QUERY, &path));
  UniString text;
  RETURN_IF_ERROR(DecodeScriptUrlText(
      path.CStr() ? std::string_view(path.CStr()) : std::string_view(), &text, "utf-8"));
  if (text.Length() == 0) return STATUS_OK;
  const Status queued = page_scripts_->RunScriptUrl(
      std::u16string_view(text.CStr(), static_cast<size_t>(text.Length())), interrupted);
  return queued.IsError() ? queued : STATUS_OK;
}

// Answers how a script may rewrite this page: -9 refuses, 3 writes into the page as it is parsed,
// 2 replaces it. The runtime and thread are those of the calling script.
int32_t PageDocument::CheckRewriteAllowed(DomRuntime* runtime, ScriptTask* thread) {
  constexpr int32_t REFUSED = -9;
  constexpr int32_t WRITTEN_INTO_PAGE = 3;
  constexpr int32_t PAGE_REPLACED = 2;
  PageScripts* scripts = page_scripts_;
  if (!runtime || !scripts) return PAGE_REPLACED;
  if (runtime == scripts->Runtime()) {
    // Only a chain of parser-run scripts (below any other threads that
    // interrupted them) writes into the page while it is parsed.
    bool inline_met = false;
    const bool xml = markup_document_ && markup_document_->State()->IsXmlDocument();
    // Goes from the current thread down through those it interrupted. From the top, event, inline,
    // inline gives 3; inline, event gives -9, since a thread of another kind lies beneath the
    // inline one; event alone gives 2.
    for (ScriptTask* t = scripts->CurrentThread(runtime, thread); t;
         t = scripts->InterruptedThread(t)) {
      const bool is_inline = scripts->ThreadKind(t) == SCRIPT_THREAD_INLINE;
      if (!inline_met) {
        if (!is_inline) continue;
        if (xml) return REFUSED;
        inline_met = true;
      } else if (!is_inline) {
        return REFUSED;
      }
    }
    return inline_met ? WRITTEN_INTO_PAGE : PAGE_REPLACED;
  }
  // A parser-run script never rewrites its own page or one that holds it.
  if (thread && scripts->ThreadKind(thread) == SCRIPT_THREAD_INLINE) {
    // Climbs from the calling script's page: for a script in C, framed by B, framed by A, it meets
    // C, B and A, so a call on A is refused.
    for (PageDocument* page = scripts->PageOfRuntime(runtime); page; page = page->ParentPage())
      if (page == this) return REFUSED;
  }
  return PAGE_REPLACED;
}

// Plays two roles, chosen by whose scheduler the task belongs to. The page that owns the task
// walks its frames and calls this method on each page found; a page with another scheduler adds
// the task as a dependent and goes no deeper. A page without a runtime or with scripts off is
// passed over.
Status PageDocument::SpreadTaskToFrames(ScriptTask* task) {
  ScriptTaskQueue* own = page_scripts_ ? page_scripts_->Scheduler() : nullptr;
  if (task && own && task->Scheduler() == own) {
    FrameNode* root = frameset_root_             ? frameset_root_
                      : HasInteractiveDocument() ? inline_frame_root_
                                                 : nullptr;
    if (!root) return STATUS_OK;
    for (FrameNode* node = root->FirstChildFrame(); node;) {
      BaseDocument* document = node->GetCurrentDocument();
      if (!document && node->FirstChildFrame()) {
        node = node->FirstChildFrame();
        continue;
      }
      if (PageDocument* page = FromDocument(document))
        RETURN_IF_ERROR(page->SpreadTaskToFrames(task));
      FrameNode* next = nullptr;
      // Finds the next sibling, or that of the nearest ancestor below root. If root holds F and c,
      // and F holds a and b, the walk after b climbs to F and goes on to c; after c it reaches
      // root, next stays null and the loop ends.
      for (FrameNode* up = node; up && up != root && !next; up = up->GetParentFrame())
        next = up->NextFrame();
      node = next;
    }
    return STATUS_OK;
  }
  if (page_scripts_ && page_scripts_->Runtime() && page_scripts_->IsEnabled())
    return page_scripts_->AddDependentTask(task);
  return STATUS_OK;
}
