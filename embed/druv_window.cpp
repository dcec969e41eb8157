#include "embed/druv_window.h"

#include "core/base/memory/core_alloc.h"
#include "core/base/strings/utf_convert.h"
#include "embed/druv_instance.h"
#include "embed/druv_window_control.h"

DruvWindow::~DruvWindow() {
  if (control_) {
    control_->DropListenersAndClose();
    if (registered_) manager_->ReleaseWindowControl(control_);
  }
  if (port_window_) manager_->DeletePortWindow(port_window_);
  CoreFree(icon_pixels_);
  CoreFree(icon_url_);
  CoreFree(history_url_);
  CoreFree(history_title_);
  CoreFree(suggested_file_name_);
  for (Own<DruvListener>& listener : listeners_) listener.reset();
  link_element_listener_.reset();
  edge_point_helper_.reset();
  CoreFree(overlay_);
  if (host_viewport_) manager_->DeleteHostViewport(host_viewport_);
}

int32_t DruvWindow::Open(const char* url, int32_t second) {
  if (!url) return 1;
  uni_char* text = Utf8ToUtf16Dup(url);
  // 0 is the window control's own answer for a URL it could not open.
  if (!text) return 0;
  const int32_t answer = control_ ? control_->OpenUrl(text, 1, second) : 0;
  CoreFree(text);
  return answer;
}

int32_t DruvWindow::LoadUrl(const char* url) { return Open(url, 0); }

int32_t DruvWindow::LoadUrlDirect(const char* url) { return Open(url, 1); }

void DruvWindow::CreateListeners(DruvInstance* instance) { instance->InstallWindowListeners(this); }
