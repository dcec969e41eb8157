/*
 * Answers a markup document's requests by asking the page it was built with. No result is kept
 * here, so each answer reflects the page at the time of the call. Questions about the window go
 * through the page's current window and fall back to zero or an empty view when there is none.
 * Loading goes to the page's inline loader, while a restart of decoding goes out as a posted
 * message.
 */
#include "core/pages/loading/page_markup_host.h"

#include "core/doctree/parse/builder/tree_builder.h"
#include "core/encodings/mime/data_decoder.h"
#include "core/pages/document/document_owners.h"
#include "core/pages/document/page_document.h"
#include "core/pages/forms/page_form_document.h"
#include "core/pages/loading/page_reader_windows.h"
#include "core/pages/windows/browser_window.h"
#include "core/url/resource/content_codes.h"
#include "core/url/resource/url_attributes.h"

int32_t PageMarkupHost::LoadInline(MarkupNode* element, const UrlHandle& url, int32_t kind) {
  return page_->InlineWork().LoadInline(url, kind, nullptr, element, false, false, false, false);
}

// Returns 0 when the text was read and a status value otherwise. An HTTP or HTTPS answer is used
// only with status 200 or 304, so the body of a 404 is refused before any read; other URL types
// skip that check.
int32_t PageMarkupHost::ReadCachedInline(MarkupNode*, const UrlHandle& url, UniString* text) {
  int type = url.Type();
  if (type == URL_TYPE_HTTP || type == URL_TYPE_HTTPS) {
    int32_t status = url.GetIntAttribute(URL_INT_HTTP_STATUS);
    if (status != 200 && status != 304) return STATUS_ERROR.Value();
  }
  Status read = PageInlineLoads::ReadUrlText(url, page_->GetMessageRouter(), text);
  return read.IsError() ? read.Value() : 0;
}

MarkupNode* PageMarkupHost::DefaultButton() {
  PageFormDocument* forms = page_->FormDocumentIfMade();
  return forms ? forms->GetDefaultButton() : nullptr;
}

MarkupNode* PageMarkupHost::FocusedFormControl() {
  PageFormDocument* forms = page_->FormDocumentIfMade();
  return forms ? forms->GetFocusedControl() : nullptr;
}

DomEnv* PageMarkupHost::ScriptEnvironment() { return page_->GetScriptDomEnv(); }

void PageMarkupHost::PostReflowMessage() { page_->PostReflowMessage(false, false); }

void PageMarkupHost::PostDataArrived() { page_->PostDataArrived(); }

Status PageMarkupHost::ReopenAt(int32_t source_offset) { return page_->SkipText(source_offset); }

int32_t PageMarkupHost::GetWidth() { return page_->GetViewWidth(); }

int32_t PageMarkupHost::GetHeight() { return page_->GetViewHeight(); }

bool PageMarkupHost::DisplayPreference(int32_t which) {
  // The display settings "Frames" and "IFrames".
  if (which == DISPLAY_FRAMES) return page_->ReadDisplayPref(12) != 0;
  if (which == DISPLAY_IFRAMES) return page_->ReadDisplayPref(14) != 0;
  return false;
}

int32_t PageMarkupHost::FramesMode() { return page_->GetFrameMode(); }

bool PageMarkupHost::IsInFrame() { return page_->GetFrameId() != TOP_FRAME_ID; }

const char* PageMarkupHost::DecoderCharset() { return page_->ReaderCharset(); }

// Without a router or a URL record nothing is posted. The record's address travels as the
// message's first word, the same form PageReaderWindows::AskReload posts.
void PageMarkupHost::DecodeStoredDataAgain() {
  MessageRouter* router = page_->GetMessageRouter();
  const UrlRecord* record = page_->GetUrl().Record();
  if (!router || !record) return;
  (void)router->Post(MSG_URL_RESTART, reinterpret_cast<MessageParam>(record),
                     URL_RESTART_NEW_CHARSET);
}

// The view borrows the string's buffer instead of copying it, so it must not be kept past a change
// of the window's setting. A null buffer is replaced by an empty literal so that the view never
// carries a null pointer.
std::string_view PageMarkupHost::ForcedEncoding() {
  const BrowserWindow* window = page_->GetWindow();
  if (!window || !DataDecoderWindow::KindTakesForcedCharset(window->GetType())) return {};
  const ByteString& forced = window->GetForcedEncoding();
  return std::string_view(forced.CStr() ? forced.CStr() : "", static_cast<size_t>(forced.Length()));
}

int32_t PageMarkupHost::WindowType() {
  BrowserWindow* window = page_->GetWindow();
  return window ? window->GetType() : 0;
}

// The viewport text itself is ignored; the page just records that one was declared.
void PageMarkupHost::SetViewportMeta(std::u16string_view) { page_->SetViewportDeclared(true); }

int32_t PageMarkupHost::AddInlineLoadListener(const UrlHandle& url, InlineDataListener* listener) {
  return page_->InlineWork().LoadInlineWithListener(url, listener);
}

void PageMarkupHost::RemoveInlineLoadListener(const UrlHandle& url, InlineDataListener* listener) {
  page_->InlineWork().RemoveInlineLoadListener(url, listener);
}

MessageRouter* PageMarkupHost::Router() { return page_->GetMessageRouter(); }

uint32_t PageMarkupHost::WindowId() {
  const BrowserWindow* window = page_->GetWindow();
  return window ? static_cast<uint32_t>(window->GetId()) : 0;
}
