#include "core/pages/document/page_element_changes.h"

#include "core/canvas/canvas.h"
#include "core/forms/form_registry.h"
#include "core/pages/completion/page_scripts.h"
#include "core/pages/document/page_document.h"
#include "core/pages/forms/page_form_document.h"
#include "core/pages/frames/frame_node.h"
#include "core/pages/frames/page_inline_frames.h"
#include "core/pages/layout/page_canvas_host.h"
#include "core/pages/loading/page_inline_loads.h"
#include "core/pages/navigation/navigation_manager.h"
#include "core/url/resource/url_handle.h"

bool PageElementChanges::IsShown() { return page_->IsShown(); }

// The switch layout's pictures follow: a page that shows no images takes
// a new source as a load that ended at once.
bool PageElementChanges::ShowsImages() {
  return (page_->GetViewFlags() & PAGE_VIEW_SHOWS_IMAGES) != 0;
}

int32_t PageElementChanges::LoadInline(MarkupNode* element, const UrlHandle& url, int32_t kind) {
  if (url.IsEmpty()) return 0;
  return page_->InlineWork().LoadInline(url, kind, nullptr, element, false, false, false, false);
}

// Without scripts no handler can hear the event.
Status PageElementChanges::SendEvent(MarkupNode* element, int32_t type) {
  PageScripts* scripts = page_->GetPageScripts();
  if (!scripts) return STATUS_OK;
  bool ran = false;
  return scripts->SendEvent(element, type, nullptr, &ran);
}

FrameNode* PageElementChanges::FindFrame(const MarkupNode* element) const noexcept {
  if (FrameNode* frame = page_->GetInlineFrames()->FindFrame(element)) return frame;
  FrameNode* root = page_->GetFramesetRoot();
  for (FrameNode* frame = root; frame; frame = frame->NextInOrder())
    if (frame != root && frame->GetOwnElement() == element) return frame;
  return nullptr;
}

Status PageElementChanges::OpenInElementFrame(MarkupNode* element, const UrlHandle& url,
                                              bool* opened) {
  *opened = false;
  FrameNode* frame = FindFrame(element);
  if (!frame) {
    // A frame the element is about to get is made by the pending layout.
    const int32_t reflowed = page_->Reflow(true, false, false);
    if (reflowed == STATUS_NO_MEMORY.Value()) return STATUS_NO_MEMORY;
    frame = FindFrame(element);
  }
  NavigationManager* manager = frame ? frame->GetNavigationManager() : nullptr;
  if (!manager) return STATUS_OK;
  if (!manager->GetMessageRouter()) manager->SetMessageRouter(page_->GetMessageRouter());
  // No script's own address is known here: the page's stands as referrer.
  RETURN_IF_ERROR(manager->OpenUrl(url, page_->GetUrl()));
  *opened = true;
  return STATUS_OK;
}

Status PageElementChanges::ResizeCanvas(MarkupNode* canvas, int32_t size, bool vertical) {
  Canvas* object = PageCanvasHost::CanvasOf(canvas);
  if (!object) return STATUS_OK;
  return vertical ? object->SetSize(object->GetWidth(), size)
                  : object->SetSize(size, object->GetHeight());
}

// The page's environment registers no XML Events listeners, so none needs
// its observer found again.
Status PageElementChanges::RebindXmlEventsListeners() { return STATUS_OK; }

Status PageElementChanges::RenameForm(MarkupNode* form) {
  PageFormDocument* forms = page_->GetFormDocument();
  if (!forms) return STATUS_NO_MEMORY;
  return FormRegistry::RenameForm(forms, form);
}

Status PageElementChanges::RegroupRadio(MarkupNode* radio) {
  PageFormDocument* forms = page_->GetFormDocument();
  if (!forms) return STATUS_NO_MEMORY;
  return FormRegistry::RegroupRadio(forms, radio);
}
