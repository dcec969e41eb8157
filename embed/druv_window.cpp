/*
 * Carries out the host's calls on one window through its window control and its port window,
 * either of which may be absent, so the methods check before use. Strings and pixels handed to the
 * host stay owned by the window and live until the next call of the same getter or the window's
 * end. The overlay record is also owned here but lent to the view's screen as its thumbnail, so
 * the screen must forget it before it is freed.
 */
#include "embed/druv_window.h"

#include <cstring>

#include "core/base/memory/core_alloc.h"
#include "core/base/strings/uni_string.h"
#include "core/base/strings/utf_convert.h"
#include "core/port/port_bitmap.h"
#include "core/port/port_window.h"
#include "core/prefs/input/input_command.h"
#include "core/prefs/input/input_router.h"
#include "embed/druv_call_types.h"
#include "embed/druv_globals.h"
#include "embed/druv_instance.h"
#include "embed/druv_window_control.h"

DruvWindow::~DruvWindow() {
  if (control_) {
    // The control is closed first, while the listeners, the port window and the overlay still
    // exist.
    control_->DropListenersAndClose();
    // Only a control registered with the manager is handed back to it.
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
  // The view is looked up by its id, so one that has already gone simply yields no screen.
  if (DruvViewScreen* screen = Screen()) {
    screen->ForgetThumbnail(static_cast<const DruvWindowOverlay*>(overlay_));
  }
  CoreFree(overlay_);
  if (host_viewport_) manager_->DeleteHostViewport(host_viewport_);
}

// Answers 1 for a null URL and 0 without a control or memory; otherwise the control's own answer.
// The UTF-16 copy lasts only for the call.
int32_t DruvWindow::Open(const char* url, int32_t second) {
  if (!url) return 1;
  uni_char* text = Utf8ToUtf16Dup(url);
  // 0 is the window control's own answer for a URL it could not open.
  if (!text) return 0;
  const int32_t answer = control_ ? control_->OpenUrl(text, 1, second) : 0;
  CoreFree(text);
  return answer;
}

// Takes ownership of the new record, which must not be the one already held, since that is freed
// first. Null just removes the old one.
void DruvWindow::ReplaceOverlay(void* overlay) {
  DruvViewScreen* screen = Screen();
  // The screen never keeps a record that is freed here.
  if (screen) screen->ForgetThumbnail(static_cast<const DruvWindowOverlay*>(overlay_));
  CoreFree(overlay_);
  overlay_ = overlay;
  if (screen && overlay) {
    static_cast<void>(
        screen->SetThumbnail(static_cast<const DruvWindowOverlay*>(overlay), &thumbnail_view_));
  }
}

// Looked up afresh on each call rather than kept, so no pointer to a screen outlives its view
// here.
DruvViewScreen* DruvWindow::Screen() const {
  DruvHostView* view = DruvGlobals::FindHostView(view_);
  return view ? view->Screen() : nullptr;
}

void DruvWindow::HideThumbnail() {
  DruvViewScreen* screen = Screen();
  // The screen is shared by the view's windows; the comparison keeps this window from clearing a
  // thumbnail that belongs to another.
  if (screen && overlay_ && screen->ThumbnailRecord() == overlay_) {
    static_cast<void>(screen->SetThumbnail(nullptr, nullptr));
  }
}

void DruvWindow::ThumbnailView::GetThumbnailView(PixelRect* window, int32_t* scroll_x,
                                                 int32_t* scroll_y, int32_t* zoom) {
  window_->GetRect(window);
  *scroll_x = 0;
  *scroll_y = 0;
  *zoom = 100;
  // The position overwrites the defaults, which stand when there is no control: no scroll, 100
  // percent.
  if (window_->control_) window_->control_->GetDocumentPosition(scroll_x, scroll_y, zoom);
  // A zoom the conversions cannot divide by.
  if (*zoom <= 0) *zoom = 100;
}

Status DruvWindow::EnsureHostViewport() {
  // Made at most once; later calls keep the first viewport, which the destructor gives back to the
  // manager.
  if (host_viewport_) return STATUS_OK;
  if (!port_window_) return STATUS_ERROR;
  return manager_->CreateHostViewport(port_window_, &host_viewport_);
}

int32_t DruvWindow::LoadUrl(const char* url) { return Open(url, 0); }

int32_t DruvWindow::LoadUrlDirect(const char* url) { return Open(url, 1); }

void DruvWindow::CreateListeners(DruvInstance* instance) { instance->InstallWindowListeners(this); }

namespace {

// Host layout mode i is core mode HOST_TO_CORE[i]; 5 has none.
constexpr int32_t HOST_TO_CORE[] = {1, 2, 3, 4, 5, -1, 0};
constexpr int32_t NO_HOST_MODE = 6;

}  // namespace

void DruvWindow::SetLayoutMode(int32_t host_mode) {
  // The range test must precede the table lookup. Host mode 0 sets core mode 1 and 6 sets core
  // mode 0, while 5 changes nothing.
  if (host_mode < 0 || host_mode > 6 || HOST_TO_CORE[host_mode] < 0 || !control_) return;
  control_->SetRenderingMode(HOST_TO_CORE[host_mode]);
}

int32_t DruvWindow::GetLayoutMode() {
  if (!control_) return NO_HOST_MODE;
  const int32_t core_mode = control_->GetRenderingMode();
  for (int32_t host = 0; host <= 6; ++host) {
    // Searches the same table backwards: core mode 3 is found at host mode 2. The sign test keeps
    // the -1 entry from matching, so host mode 5 is never answered. An unknown core mode gives 6,
    // the same answer as core mode 0.
    if (HOST_TO_CORE[host] >= 0 && HOST_TO_CORE[host] == core_mode) return host;
  }
  return NO_HOST_MODE;
}

void DruvWindow::SetRect(const PixelRect& rect) {
  // An empty rectangle leaves the window's place and size as they were.
  if (!port_window_ || rect.width == 0 || rect.height == 0) return;
  port_window_->SetMaxSize(rect.width, rect.height);
  port_window_->SetPosition(rect.x, rect.y);
  port_window_->SetSize(rect.width, rect.height);
}

void DruvWindow::GetRect(PixelRect* out) {
  PixelRect::Clear(out);
  // The caller gets a cleared rectangle when there is no port window.
  if (!port_window_) return;
  port_window_->GetPosition(&out->x, &out->y);
  port_window_->GetSize(&out->width, &out->height);
}

void DruvWindow::Show() {
  if (!port_window_) return;
  port_window_->Show(1);
  port_window_->BringToFront();
  if (DruvViewScreen* screen = Screen()) {
    // Without memory for it the screen keeps no thumbnail; the window shows
    // all the same.
    static_cast<void>(
        screen->SetThumbnail(static_cast<const DruvWindowOverlay*>(overlay_), &thumbnail_view_));
  }
}

void DruvWindow::Hide() {
  if (!port_window_) return;
  port_window_->SendToBack();
  port_window_->Hide(0);
  // Runs only when there is a port window, and touches the thumbnail only if it is this window's.
  HideThumbnail();
}

int32_t DruvWindow::IsLoading() { return control_ && control_->IsLoading() ? 1 : 0; }

// Parses the action text into a chain and asks the input router for each action's state with the
// link element listener as target, without running any. One enabled action is enough for 1; a text
// that does not parse gives 0.
int32_t DruvWindow::AnyActionCanRun(const uni_char* actions) {
  InputRouter* router = InputRouter::Current();
  if (!router || !link_element_listener_) return 0;
  InputCommand* chain = nullptr;
  if (InputCommand::Parse(actions, &chain).IsError() || !chain) return 0;
  int32_t found = 0;
  for (const InputCommand* action = chain; action && !found; action = action->Next()) {
    if (router->GetActionState(action, link_element_listener_.get()) & INPUT_STATE_ENABLED)
      found = 1;
  }
  // The parsed chain belongs to this method and is deleted whether or not an action was found.
  DeleteInputAction(chain);
  return found;
}

int32_t DruvWindow::HasFeedLinks() {
  return AnyActionCanRun(
      u"Go to link element, \"application/rss+xml\",,,\"RSS\" | "
      u"Go to link element, \"application/atom+xml\",,,\"RSS\"");
}

int32_t DruvWindow::HasWidgetLinks() {
  return AnyActionCanRun(u"Go to link element, \"application/x-nimbo-widgets\",,,\"Widget\"");
}

int32_t DruvWindow::GetWindowIcon(void** pixels, intptr_t* width, intptr_t* height) {
  // Freed before anything can fail, so a pointer from an earlier call is invalid afterwards even
  // when this call answers -1.
  CoreFree(icon_pixels_);
  icon_pixels_ = nullptr;
  Own<PortBitmap> bitmap;
  if (!control_ || control_->GetWindowIcon(&bitmap) < 0 || !bitmap) return -1;
  const int32_t w = bitmap->GetWidth();
  const int32_t h = bitmap->GetHeight();
  // The size comes from a page's picture.
  if (w <= 0 || h <= 0 || int64_t{w} * h > MAX_ICON_PIXELS) return -1;
  // Four bytes a pixel: a 32 by 32 icon takes 4096 bytes and its row buffer 128. The products are
  // formed in 64 bits, since 65536 by 65536 would not fit in 32 and could slip past the limit.
  auto* image = static_cast<uint32_t*>(CoreAlloc(static_cast<size_t>(int64_t{w} * h * 4)));
  auto* row = static_cast<uint32_t*>(CoreAlloc(static_cast<size_t>(w) * 4));
  bool copied = image && row;
  for (int32_t y = 0; copied && y < h; ++y) {
    // The first line that cannot be read ends the loop, and the partial image is then dropped.
    copied = bitmap->GetLine(row, y) == 1;
    if (copied)
      std::memcpy(image + static_cast<size_t>(y) * static_cast<size_t>(w), row,
                  static_cast<size_t>(w) * 4);
  }
  CoreFree(row);
  if (!copied) {
    CoreFree(image);
    return -1;
  }
  // Stored only when complete; the three outputs are optional and are left untouched on failure.
  icon_pixels_ = image;
  if (pixels) *pixels = icon_pixels_;
  if (width) *width = w;
  if (height) *height = h;
  return 0;
}

int32_t DruvWindow::GetWindowIconUrl(const char** url) {
  CoreFree(icon_url_);
  icon_url_ = nullptr;
  UniString name;
  const int32_t answer = control_ ? control_->GetWindowIconUrl(&name) : -1;
  // A negative answer is passed on as it is, any other becomes 0. A missing name yields an empty
  // string rather than null.
  if (answer < 0) return answer;
  icon_url_ = Utf16ToUtf8Dup(name.CStr() ? name.CStr() : u"");
  if (!icon_url_) return -1;
  if (url) *url = icon_url_;
  return 0;
}

// Answers 1 with a name and 0 without, unlike the icon getters, where 0 is success.
int32_t DruvWindow::GetSuggestedFileName(const char** name) {
  CoreFree(suggested_file_name_);
  suggested_file_name_ = nullptr;
  UniString suggested;
  if (!control_ || !control_->SuggestFileName(&suggested)) return 0;
  suggested_file_name_ = Utf16ToUtf8Dup(suggested.CStr());
  if (!suggested_file_name_) return 0;
  if (name) *name = suggested_file_name_;
  return 1;
}

void DruvWindow::AttachOwnerListener() {
  // The window still owns the helper; the control is given a plain pointer, null if no helper has
  // been made.
  if (control_) control_->SetEventListener(edge_point_helper_.get());
}

void DruvWindow::DetachOwnerListener() {
  if (control_) control_->SetEventListener(nullptr);
}
