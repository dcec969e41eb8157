/*
 * Answers a frame tree's questions from the page that owns it, with plain fallbacks when the page
 * has no view or window. It also starts loads in frames and passes on news of frames that are
 * loaded or going away. PageFrameRoot holds such an owner as a member, which makes the order of
 * its construction and destruction matter.
 */
#include "core/pages/frames/page_frame_owner.h"

#include "core/display/view/document_view.h"
#include "core/pages/document/page_document.h"
#include "core/pages/frames/frameset_size_list.h"
#include "core/pages/navigation/navigation_manager.h"
#include "core/pages/windows/browser_window.h"
#include "core/url/service/url_module.h"

int32_t PageFrameOwner::GetFrameMode() { return page_->GetFrameMode(); }

int32_t PageFrameOwner::GetLayoutMode() { return page_->GetLayoutMode(); }

int32_t PageFrameOwner::TakeFrameId() { return page_->TakeNextSerial(); }

// Without a view there is no scale, so the value comes back unchanged; ScaleToDoc does the same.
int32_t PageFrameOwner::ScaleToScreen(int32_t value) {
  DocumentView* view = page_->GetDocumentView();
  return view ? view->ScaleToScreen(value) : value;
}

int32_t PageFrameOwner::ScaleToDoc(int32_t value) {
  DocumentView* view = page_->GetDocumentView();
  return view ? view->ScaleToDoc(value) : value;
}

int32_t PageFrameOwner::GetWindowViewWidth() {
  DocumentView* view = page_->GetDocumentView();
  return view ? view->GetViewWidth() : page_->GetViewWidth();
}

int32_t PageFrameOwner::GetWindowViewHeight() {
  DocumentView* view = page_->GetDocumentView();
  return view ? view->GetViewHeight() : page_->GetViewHeight();
}

int32_t PageFrameOwner::GetWindowType() {
  BrowserWindow* window = page_->GetWindow();
  return window ? window->GetType() : 0;
}

BrowserWindow* PageFrameOwner::GetWindow() { return page_->GetWindow(); }

BaseDocument* PageFrameOwner::GetDocument() { return page_; }

DocumentView* PageFrameOwner::GetView() { return page_->GetDocumentView(); }

// A null text reopens the URL of the document the frame shows now; other text is resolved against
// the page's URL. A frame with no navigation manager, or a null text with no document shown, is
// left alone and reported as STATUS_OK.
Status PageFrameOwner::OpenFrameUrl(FrameNode* frame, const uni_char* text) {
  NavigationManager* manager = frame->GetNavigationManager();
  if (!manager) return STATUS_OK;
  UrlHandle url;
  if (!text) {
    BaseDocument* shown = frame->GetCurrentDocument();
    if (!shown) return STATUS_OK;
    url = shown->GetUrl();
  } else {
    UrlModule* urls = UrlModule::Current();
    if (!urls) return STATUS_ERROR;
    RETURN_IF_ERROR(urls->Facade()->GetUrlRelative(&url, page_->GetUrl(), text, false));
  }
  // The page's router is lent only to a manager that has none, and before OpenUrl so that it is in
  // place for the load.
  if (!manager->GetMessageRouter()) manager->SetMessageRouter(page_->GetMessageRouter());
  return manager->OpenUrl(url, page_->GetUrl());
}

void PageFrameOwner::ForgetFrame(FrameNode* frame) {
  page_->ForgetFrame(frame);
  // The top document can hold pointers to frames of nested pages, for instance as its active frame
  // after FocusNextFrame, so it must drop them too.
  PageDocument* top = PageDocument::FromDocument(page_->GetTopDocument());
  if (top && top != page_) top->ForgetFrame(frame);
}

void PageFrameOwner::FramesLoaded(FrameNode*) { (void)page_->SendLoadEventWhenComplete(); }

PageFrameRoot::PageFrameRoot(PageDocument* page, MarkupNode* frameset, int32_t frame_id,
                             int32_t width)
    : FrameNode(frame_id, 0, 0, 0, 0, nullptr, frameset, FRAMESET_SIZE_ABSOLUTE, width, false,
                nullptr, !frameset),
      owner_(page) {
  // The base class is built before owner_ exists, so the owner can be set only here in the body.
  SetOwner(&owner_);
  SetRoot(true);
}

PageFrameRoot::~PageFrameRoot() {
  // Order matters: the frames are deleted while owner_ still answers them, then the pages drop
  // their pointers to this root. The owner is cleared last because owner_ is destroyed before the
  // FrameNode base destructor runs.
  DeleteAll();
  owner_.ForgetFrame(this);
  SetOwner(nullptr);
}
