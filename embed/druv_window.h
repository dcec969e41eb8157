// DruvWindow: one embedded browser window of the instance, bound to a core
// window control and painting into its own platform window.
//
// Threads: the thread that runs implementations.
#pragma once

#include <cstdint>

#include "core/base/containers/list_item.h"
#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"
#include "core/port/pixel_rect.h"
#include "embed/druv_host_view.h"
#include "embed/druv_listener.h"
#include "embed/listeners/druv_edge_point_helper.h"
#include "embed/listeners/druv_link_element_listener.h"

class DruvInstance;
class DruvWindowControl;
class DruvWindowControlManager;
class PortWindow;

class DruvWindow : public ListItem {
 public:
  // The seven listeners the window hands to its window control, in order.
  enum ListenerSlot {
    LOADING,
    UI,
    STATE,
    CONTEXT_MENU,
    SECURITY_DIALOG,
    FILE_CHOOSER,
    HOST_TEXT,
    LISTENER_COUNT,
  };

  explicit DruvWindow(DruvWindowControlManager* manager) noexcept : manager_(manager) {}
  ~DruvWindow() override;
  virtual int32_t Reserved() { return 0; }

  // 1 for a null URL (nothing done); else the window control's answer,
  // non-zero when the URL was opened and 0 when not (also when the text
  // could not be converted).
  int32_t LoadUrl(const char* url);
  // The same without the usual checks of a typed address.
  int32_t LoadUrlDirect(const char* url);
  // The listeners of the window, handed to the window control. Raises on
  // failure.
  void CreateListeners(DruvInstance* instance);

  // Host layout modes 0 to 4 and 6; any other changes nothing.
  void SetLayoutMode(int32_t host_mode);
  // The host mode of the core's; 6 for one the host has no name for.
  int32_t GetLayoutMode();
  // Moves and sizes the platform window; a rectangle of no width or no
  // height changes nothing.
  void SetRect(const PixelRect& rect);
  // The platform window's position and size; all 0 without one.
  void GetRect(PixelRect* out);
  // The platform window shown and raised among its siblings; the screen of
  // the window's host view takes the window's overlay record (or none) as
  // its thumbnail.
  void Show();
  // The platform window lowered and hidden; the screen's thumbnail goes
  // when it is this window's.
  void Hide();
  // Non-zero while the window loads; 0 without a window control.
  int32_t IsLoading();
  // 1 when the current page links an RSS or Atom feed (a widget list), as
  // the input router finds the "Go to link element" actions able to run in
  // the window's link-element context; else 0, also without a router.
  int32_t HasFeedLinks();
  int32_t HasWidgetLinks();

  // The window's icon as 32-bit pixels, rows top to bottom without gaps,
  // in a buffer the window keeps until the next call: 0, or -1 without an
  // icon, for a size past the limit or when memory runs out (nothing kept
  // then).
  int32_t GetWindowIcon(void** pixels, intptr_t* width, intptr_t* height);
  // The icon image's URL as UTF-8 the window keeps: 0, -1 when the copy
  // fails, or the window control's negative answer.
  int32_t GetWindowIconUrl(const char** url);
  // 1 with the name suggested for the current page, kept by the window;
  // else 0.
  int32_t GetSuggestedFileName(const char** name);
  // The window's edge-point helper hears where the focus leaves the page.
  void AttachOwnerListener();
  void DetachOwnerListener();
  // The most pixels an icon may have: larger pictures are no icons.
  static constexpr int64_t MAX_ICON_PIXELS = int64_t{2048} * 2048;

  // Core-side look-ups of the host viewport (a PortView, as the window
  // control manager makes them) of the window shown in a platform window.
  // Each answers its none value (-1 unless said) when there is no such
  // window or viewport; rectangles are left as they were then.
  // 0 when the viewport took the zoom (animated with animate).
  static int32_t ViewportZoomTo(const PortWindow* window, int32_t percent, bool animate);
  // The page's zoom limits: minimum percent, maximum-zoom option and
  // whether the user may zoom, as the host's values with from_host; with
  // it the viewport then goes to the zoom. 0.
  static int32_t ViewportSetAll(const PortWindow* window, int32_t zoom, int32_t min_zoom,
                                int32_t max_zoom, int32_t zoomable, bool from_host);
  // 1 with the visible rectangle's origin; 0 without a viewport.
  static int32_t ViewportGetPosition(const PortWindow* window, int32_t* x, int32_t* y);
  // The visible rectangle in document coordinates; 0.
  static int32_t ViewportGetVisibleRect(const PortWindow* window, PixelRect* out);
  // What of the document the display shows, in the core's zoomed pixels; 0.
  static int32_t ViewportGetContentRect(const PortWindow* window, PixelRect* out);
  // The screen's size at the viewport's zoom, at the core's scroll
  // position; 0.
  static int32_t ViewportGetScreenRect(const PortWindow* window, PixelRect* out);
  // The width pages are laid out at to read at the largest zoom; 0.
  static int32_t ViewportGetLayoutWidth(const PortWindow* window, int32_t* width);
  // The screen's width in document units at a zoom, in 16 bits; 0, -1
  // also for a zoom of 0 or below.
  static int32_t ViewportGetWidthAtZoom(const PortWindow* window, int16_t* width, int32_t percent);
  // The viewport forgets that the user moved it.
  static void ViewportResetHostFlag(const PortWindow* window);

  // Makes the window's viewport when it has none and the window lies in a
  // platform window: 0, or the failure (nothing kept then). On the core
  // thread: the viewport sizes the window's view.
  [[nodiscard]] Status EnsureHostViewport();

  void* HostViewport() const { return host_viewport_; }
  // The host's overlay record (DruvWindowOverlay, CoreAlloc'd); the window
  // frees the one it had. The screen's thumbnail follows: it leaves with
  // the old record and a new record becomes it.
  void* Overlay() const { return overlay_; }
  void ReplaceOverlay(void* overlay);
  // The host's view the window was made in.
  void* HostView() const { return view_; }
  PortWindow* GetPortWindow() const { return port_window_; }
  DruvWindowControl* Control() const { return control_; }
  bool Registered() const { return registered_; }
  bool FindStarted() const { return find_started_; }
  void SetFindStarted(bool started) { find_started_ = started; }
  // The UTF-8 result buffers the window owns, each freed and replaced by
  // the next call that fills it and freed with the window.
  char** IconUrlBuffer() { return &icon_url_; }
  char** HistoryUrlBuffer() { return &history_url_; }
  char** HistoryTitleBuffer() { return &history_title_; }
  char** SuggestedNameBuffer() { return &suggested_file_name_; }

 private:
  friend class DruvInstance;

  int32_t Open(const char* url, int32_t second);
  // The screen of the window's host view, null when it has none.
  DruvViewScreen* Screen() const;
  // Takes the thumbnail off the screen when it is this window's record.
  void HideThumbnail();

  // What the screen's thumbnail reads of this window.
  class ThumbnailView final : public DruvThumbnailSource {
   public:
    explicit ThumbnailView(DruvWindow* window) : window_(window) {}
    void GetThumbnailView(PixelRect* window, int32_t* scroll_x, int32_t* scroll_y,
                          int32_t* zoom) override;

   private:
    DruvWindow* window_;
  };
  int32_t AnyActionCanRun(const uni_char* actions);

  DruvWindowControlManager* manager_;
  // Members in the record's order (the list link is the base).
  void* host_viewport_ = nullptr;
  PortWindow* port_window_ = nullptr;
  DruvWindowControl* control_ = nullptr;
  void* icon_pixels_ = nullptr;
  char* icon_url_ = nullptr;
  char* history_url_ = nullptr;
  char* history_title_ = nullptr;
  Own<DruvListener> listeners_[LISTENER_COUNT];
  Own<DruvEdgePointHelper> edge_point_helper_;
  Own<DruvLinkElementListener> link_element_listener_;
  char* suggested_file_name_ = nullptr;
  bool registered_ = false;
  void* overlay_ = nullptr;
  bool find_started_ = false;
  void* view_ = nullptr;
  ThumbnailView thumbnail_view_{this};
};
