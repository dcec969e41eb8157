#include "core/pages/loading/page_markup_host.h"

#include "core/pages/document/document_owners.h"
#include "core/pages/document/page_document.h"

int32_t PageMarkupHost::LoadInline(MarkupNode*, const UrlHandle&, int32_t) {
  // Inline loads join the page's table once they are built; until then the
  // page goes on without them.
  return 0;
}

void PageMarkupHost::PostReflowMessage() { page_->PostReflowMessage(false, false); }

void PageMarkupHost::PostDataArrived() { page_->PostDataArrived(); }

Status PageMarkupHost::ReopenAt(int32_t source_offset) { return page_->SkipText(source_offset); }

int32_t PageMarkupHost::GetWidth() { return page_->GetViewWidth(); }

int32_t PageMarkupHost::GetHeight() { return page_->GetViewHeight(); }

int32_t PageMarkupHost::FramesMode() { return page_->GetFrameMode(); }

bool PageMarkupHost::IsInFrame() { return page_->GetFrameId() != TOP_FRAME_ID; }

const char* PageMarkupHost::DecoderCharset() { return page_->ReaderCharset(); }

int32_t PageMarkupHost::WindowType() {
  BrowserWindow* window = page_->GetWindow();
  return window ? window->GetType() : 0;
}

void PageMarkupHost::SetViewportMeta(std::u16string_view) { page_->SetViewportDeclared(true); }
