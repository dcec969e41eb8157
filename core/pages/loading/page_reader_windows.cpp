#include "core/pages/loading/page_reader_windows.h"

#include "core/pages/document/base_document.h"
#include "core/pages/windows/browser_window.h"

const char* PageDecodingWindow::ForcedCharsetSetting() const {
  const BrowserWindow* window = page_->GetWindow();
  if (!window || window->GetForcedEncoding().IsEmpty()) return nullptr;
  return window->GetForcedEncoding().CStr();
}

int PageDecodingWindow::Kind() const {
  const BrowserWindow* window = page_->GetWindow();
  return window ? window->GetType() : 0;
}

// The word stands for this object and is read back only by OfReaderWindow.
Window* PageDecodingWindow::ReaderWindow() noexcept {
  return page_->GetWindow() ? reinterpret_cast<Window*>(this) : nullptr;
}

DataDecoderWindow* PageDecodingWindow::OfReaderWindow(Window* window) noexcept {
  return reinterpret_cast<PageDecodingWindow*>(window);
}

DataDecoderWindow* PageReaderWindows::DecodingWindow(Window* window) {
  return PageDecodingWindow::OfReaderWindow(window);
}

void PageReaderWindows::AskReload(MessageRouter* handler, UrlRecord* record) {
  if (!handler || !record) return;
  // Not posted for lack of memory: the page stays as read, which is all
  // that can be done from inside the fetch.
  (void)handler->Post(MSG_URL_RESTART, reinterpret_cast<MessageParam>(record),
                      URL_RESTART_NEW_CHARSET);
}
