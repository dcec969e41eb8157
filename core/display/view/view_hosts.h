// What the document view asks of the objects above it: the navigation
// manager that owns it, that manager's browser window, the frame's node in
// the view tree and the display settings. The documents, the view tree and
// the embedding layer implement these; the display's tests use doubles.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"
#include "core/port/pixel_rect.h"
#include "core/style/fonts/font_cache.h"

// The window type of a window that shows no normal pages (a log window,
// kept at its bottom as content arrives).
inline constexpr int32_t VIEW_WINDOW_TYPE_SPECIAL = 10;
// The load state of a navigation manager whose document is shown.
inline constexpr int32_t VIEW_LOAD_STATE_SHOWN = 6;

class DocumentView;
class NativeChildWindow;
class PortChildView;
class ViewNode;
class InputCommand;
class PortPainter;
class PortWindow;
struct WidgetColors;

// The effective overflow keywords of a root element that override the
// view's scrolling mode.
inline constexpr int32_t VIEW_OVERFLOW_SCROLL = 2;
inline constexpr int32_t VIEW_OVERFLOW_HIDDEN = 148;
// A frameset page's frame modes: its frames as the frameset places them,
// stacked into one column the top view scrolls, or fitted to their content.
inline constexpr int32_t VIEW_FRAME_MODE_NORMAL = 0;
inline constexpr int32_t VIEW_FRAME_MODE_STACKED = 1;
inline constexpr int32_t VIEW_FRAME_MODE_FITTED = 2;
// Windows whose bars never meet the platform window's corner.
inline constexpr int32_t VIEW_WINDOW_TYPE_NO_CORNER_A = 12;
inline constexpr int32_t VIEW_WINDOW_TYPE_NO_CORNER_B = 14;
// The display preference row of "Frames Show Active".
inline constexpr int32_t DISPLAY_PREF_FRAMES_SHOW_ACTIVE = 13;

// The document a navigation manager shows, as the view paints it; its fonts
// are asked for in its name.
class ViewPageDocument : public FontDocument {
 public:
  ~ViewPageDocument() override;
  // Paints the part within inclusive edges relative to the view position;
  // -2 when memory runs out.
  [[nodiscard]] virtual Status Display(int32_t left, int32_t top, int32_t right, int32_t bottom,
                                       DocumentView* view) = 0;
  // Forgets which fixed boxes were painted: a full repaint paints them all.
  virtual void ClearFixedContentFlags() = 0;
  // The view this document is shown in, and whether the document is itself
  // shown inside a frame of another.
  virtual DocumentView* GetView() { return nullptr; }
  virtual bool HasParentDocument() { return false; }

  // What scrolling asks of the page; the defaults are a plain page.
  // The root element's effective overflow keyword, 0 when it has none.
  virtual int32_t GetRootOverflowKeyword() { return 0; }
  virtual bool IsRootRightToLeft() { return false; }
  // Fixed-position boxes were painted: a scroll repaints instead of copying.
  virtual bool HasFixedPositionContent() { return false; }
  virtual bool IsBusyForView() { return false; }
  virtual bool IsFramesetDocument() { return false; }
  // One of the VIEW_FRAME_MODE_* values.
  virtual int32_t GetViewFrameMode() { return VIEW_FRAME_MODE_NORMAL; }
  // The height of the root element's box, document units.
  virtual int32_t GetRootBoxHeight() { return 0; }
  // This page is the active frame of its window's top page.
  virtual bool IsActiveFrameOfTop() { return false; }
  virtual bool HasActiveElement() { return false; }
  // Lays the page out again for a new view size; -2 when memory runs out.
  [[nodiscard]] virtual Status ReflowForView() { return STATUS_OK; }
  // The page's action handler: *handled set when it took the action.
  [[nodiscard]] virtual Status HandlePageAction(InputCommand* /*action*/, bool* handled) {
    *handled = false;
    return STATUS_OK;
  }
  // Passed to the document's own actions (caret, selection, find ...).
  virtual bool HandleDocumentAction(InputCommand* /*action*/, int32_t /*count*/) { return false; }
  virtual void SendFocusEvent() {}
  virtual void LoseFocus() {}
  // The pointer rests at a view point: hover follows it.
  virtual void UpdateHoverAt(int32_t /*x*/, int32_t /*y*/) {}
  // Makes this page the active frame of its window's top page.
  virtual void BecomeActiveFrame() {}
  // The pressed element lets go: a pan took the drag.
  virtual void ClearPressedElement() {}
  // The page's address, or null.
  virtual const uni_char* GetUrlText() { return nullptr; }
  // Paged media: the media type's bits (0x01 print, 0x04 projection, 0x20
  // tv), the page count, the number (from 1) of the page at a document y
  // (0 for none) and a page's top.
  virtual int32_t GetMediaType() { return 0; }
  virtual int32_t GetPageCount() { return 1; }
  virtual int32_t PageAt(int32_t /*y*/) { return 0; }
  virtual bool GetPageTop(int32_t /*number*/, int32_t* /*top*/) { return false; }
  // The scroll-bar colours of the page's style, when it has some and
  // allows them; its host name for per-host preferences.
  virtual bool GetScrollbarColors(WidgetColors* /*out*/) { return false; }
  virtual const uni_char* GetHostName() { return nullptr; }
  // The password manager holds something for this page.
  virtual bool HasStoredLogin() { return false; }
  // The highlighted element is a text-like field or a select: it is
  // activated in mode (0, 2 or 3) and true answered. -2 in *status when
  // memory runs out.
  virtual bool ActivateHighlightedField(int32_t /*mode*/, Status* status) {
    *status = STATUS_OK;
    return false;
  }
};

// The window's keypad navigation among the page's elements.
class ViewSpatialNavigator {
 public:
  virtual ~ViewSpatialNavigator();
  // 123 right, 124 left, 125 up, 126 down.
  virtual bool Navigate(int32_t action_id) = 0;
  virtual bool FocusForm() = 0;
  virtual bool UnfocusForm() = 0;
  // The view moved by (dx, dy) screen pixels.
  virtual void OnViewScrolled(DocumentView* view, int32_t dx, int32_t dy) = 0;
};

// The pointer capture of a pan: its cursor shows the pan.
class ViewPanCapture {
 public:
  virtual ~ViewPanCapture();
  virtual int32_t GetCursor() = 0;
  virtual void SetCursor(int32_t cursor) = 0;
};

// Plays page sounds: 0 or a negative status.
class ViewSoundPlayer {
 public:
  virtual ~ViewSoundPlayer();
  [[nodiscard]] virtual Status PlayWave(const uni_char* path, int32_t option) = 0;
  [[nodiscard]] virtual Status PlayMidi(const uni_char* path, int32_t option) = 0;
  virtual void Forward(intptr_t a, intptr_t b) = 0;
};

class ViewSoundPlayerMaker {
 public:
  virtual ~ViewSoundPlayerMaker();
  // -2 when memory runs out; *out stays null when no player can be made.
  [[nodiscard]] virtual Status MakePlayer(Own<ViewSoundPlayer>* out) = 0;
};

// The embedding's look at every action first: true when it took it.
class ViewActionHook {
 public:
  virtual ~ViewActionHook();
  virtual bool HandleAction(InputCommand* action, ViewPageDocument* document) = 0;
};

// Told of every scroll of a view.
class ViewScrollListener {
 public:
  virtual ~ViewScrollListener();
  virtual void OnViewScrolled(DocumentView* view, int32_t dx, int32_t dy, bool deferred) = 0;
};

// The "Open link" actions: 45 in this window, 46 a new page, 47 a new
// window, 48 and 49 the same behind this window.
inline constexpr int32_t VIEW_ACTION_OPEN_LINK = 45;
inline constexpr int32_t VIEW_ACTION_OPEN_LINK_NEW_PAGE = 46;
inline constexpr int32_t VIEW_ACTION_OPEN_LINK_NEW_WINDOW = 47;
inline constexpr int32_t VIEW_ACTION_OPEN_LINK_BACKGROUND_PAGE = 48;
inline constexpr int32_t VIEW_ACTION_OPEN_LINK_BACKGROUND_WINDOW = 49;

class ViewWindow {
 public:
  virtual ~ViewWindow();
  // Shows a failure to the user (out of memory while painting).
  virtual void RaiseErrorStatus(Status status) = 0;
  virtual int32_t GetWindowType() = 0;
  // Tells the window control's listener that updates have resumed.
  virtual void OnUpdatesResumed() = 0;
  // Whether the window shows content of its own in place of a document.
  virtual bool HasContentOfItsOwn() = 0;
  // The zoom without reflow: text is laid out at 100 % and drawn zoomed.
  virtual bool IsZoomWithoutReflow() { return false; }
  // The platform window top-level views are made in; null without one.
  virtual PortWindow* GetPlatformWindow() { return nullptr; }
  virtual int32_t GetTextSizePercent() { return 100; }

  // What scrolling, highlighting and input ask of the window; the defaults
  // are a window without those parts.
  // The window's highlight switch.
  virtual bool IsHighlightShown() { return true; }
  virtual int32_t GetZoomPercent() { return 100; }
  // Already clamped to 20..1000 %.
  virtual void ApplyZoom(int32_t /*percent*/) {}
  // The window control's layout mode (2 handheld).
  virtual int32_t GetControlLayoutMode() { return 0; }
  virtual void SetControlLayoutMode(int32_t /*mode*/) {}
  virtual ViewSpatialNavigator* GetSpatialNavigator() { return nullptr; }
  // The window's own view, the one a frame that cannot scroll further
  // hands its scroll to; null when it has none.
  virtual DocumentView* GetWindowView() { return nullptr; }
  // The platform window may pan its bitmap itself: true when it took the
  // scroll to (x, y).
  virtual bool OfferScroll(int32_t /*x*/, int32_t /*y*/) { return false; }
  virtual void RefreshScrollState() {}
  // The document area the platform view shows when the host pans or zooms
  // its bitmap itself; false when it does not.
  virtual bool GetPlatformVisibleRect(PixelRect* /*out*/) { return false; }
  // The window control's listener hears the new content size.
  virtual void OnContentSizeChanged(int32_t /*width*/, int32_t /*height*/) {}
  // Whether the view's bottom-right corner is the platform window's.
  virtual bool ReachesPlatformCorner(int32_t /*right*/, int32_t /*bottom*/) { return false; }
  // A drag of the scroll-bar corner's grip asks the window's host for this
  // size; the window's node is then painted at once (null without one).
  virtual void RequestWindowSize(int32_t /*width*/, int32_t /*height*/) {}
  virtual ViewNode* GetWindowViewNode() { return nullptr; }
  // Capability bits (8: its views take keyboard focus) and loading.
  virtual bool HasCapability(int32_t /*bit*/) { return true; }
  virtual bool IsLoading() { return false; }
  // Opens the current document's highlighted link: false when there is
  // none; -2 in *status when memory runs out.
  virtual bool OpenHighlightedLink(bool /*new_page*/, bool /*background*/, Status* status) {
    *status = STATUS_OK;
    return false;
  }
  // Opens the link the window list holds for an "Open link" action (45 in
  // this window's top frame, 46 to 49 in a new page or window): false when
  // none is pending or, for 45, there is no top frame.
  virtual bool OpenPendingLink(int32_t /*action_id*/, Status* status) {
    *status = STATUS_OK;
    return false;
  }
};

class ViewNavigationManager {
 public:
  virtual ~ViewNavigationManager();
  // Null while the manager has no window.
  virtual ViewWindow* GetWindow() = 0;
  virtual int32_t GetLoadState() = 0;
  // Whether this manager shows the window's top document.
  virtual bool IsTopDocument() = 0;
  // Null while there is none.
  virtual ViewPageDocument* GetCurrentDocument() = 0;
  // -1 for the top level, else the frame's id.
  virtual int32_t GetFrameId() { return -1; }
  // The document whose frame shows this manager's documents (for a frame
  // that is not a plain one, that frame's page document); null at the top.
  virtual ViewPageDocument* GetParentDocument() { return nullptr; }
  // The layout viewport size, document units.
  virtual void SetDocumentViewSize(int32_t /*width*/, int32_t /*height*/, bool /*relayout*/) {}
  // A frame whose element's visible rectangle the parent's document cannot
  // give (inside a parent without a frame set root): its pixels cannot be
  // copied when it scrolls.
  virtual bool IsFrameVisibilityUnknown() { return false; }
  // The views of the current document's inline frames.
  virtual int32_t GetInlineFrameViewCount() { return 0; }
  virtual DocumentView* GetInlineFrameView(int32_t /*index*/) { return nullptr; }
};

// The frame's node in the view tree, in screen pixels of the view.
class DocumentViewNode {
 public:
  virtual ~DocumentViewNode();
  virtual bool IsShownInTree() = 0;
  virtual void Invalidate(const PixelRect& rect) = 0;
  // Raises or lowers the node's own update lock.
  virtual void LockUpdates(bool lock) = 0;
  // Raises or lowers the update lock of the container that holds the node.
  virtual void LockContainerUpdates(bool /*lock*/) {}
  // The node's top-left corner in its container's painter space.
  virtual void GetContainerPosition(int32_t* x, int32_t* y) = 0;

  // Moves the node's pixels by (dx, dy) and repaints what that uncovers;
  // false when it cannot copy pixels (the view then repaints itself).
  virtual bool Scroll(int32_t /*dx*/, int32_t /*dy*/) { return false; }
  virtual bool ScrollRect(const PixelRect& /*rect*/, int32_t /*dx*/, int32_t /*dy*/) {
    return false;
  }
  // Moves the views of embedded content with the page.
  virtual void MoveChildren(int32_t /*dx*/, int32_t /*dy*/) {}
  // Paints what is invalid now instead of at the next screen update.
  virtual void UpdateNow() {}
  virtual void GetPointerPosition(int32_t* x, int32_t* y) {
    *x = -1;
    *y = -1;
  }
  // Bits 1 and 4: a press on the node that may pan.
  virtual int32_t QueryPress() { return 0; }
  // The node's place in the view and its size, screen pixels.
  virtual void SetPosition(int32_t /*x*/, int32_t /*y*/) {}
  virtual void SetSize(int32_t /*width*/, int32_t /*height*/) {}
  // Gives the container's pointer position to the view tree again, so
  // that hover follows content that scrolled under a still pointer.
  virtual void RedeliverPointer() {}
  // The container view holding the node paints without copying pixels.
  virtual bool ContainerPaintsWithoutCopy() { return false; }
  // Marks the node, and the host node above it, to repaint instead of
  // copying pixels when they scroll.
  virtual void SetNoScrollCopy(bool /*on*/) {}
  // Paints the view tree under the frame's host node with a painter whose
  // origin is (x, y).
  virtual void PaintTree(PortPainter* /*painter*/, int32_t /*x*/, int32_t /*y*/) {}
  // The tree node plug-in nodes hang under, and the control host's node;
  // null where the frame has none.
  virtual ViewNode* GetTreeNode() { return nullptr; }
  virtual ViewNode* GetHostTreeNode() { return nullptr; }
  // The platform view a windowless plug-in's window lives in.
  virtual PortChildView* GetPlatformView() { return nullptr; }
};

// Makes and attaches the native windows of plug-ins for a view; the
// plug-in area installs it.
class ViewPluginWindowMaker {
 public:
  virtual ~ViewPluginWindowMaker();
  // For the document (null without one); STATUS_NO_MEMORY when it cannot.
  [[nodiscard]] virtual Status Create(Own<NativeChildWindow>* out, ViewPageDocument* document) = 0;
  // Places the window at rect inside holder, scaled by zoom_percent.
  [[nodiscard]] virtual Status Attach(NativeChildWindow* window, const PixelRect& rect,
                                      int32_t zoom_percent, PortChildView* holder,
                                      bool windowless) = 0;
};

// The display preferences the view reads, in milliseconds.
class ViewSettings {
 public:
  virtual ~ViewSettings();
  // "Update Delay" and "First Update Delay".
  virtual int32_t GetUpdateDelay() = 0;
  virtual int32_t GetFirstUpdateDelay() = 0;
  // The "Background" colour (0x00BBGGRR) painted where no document paints.
  virtual uint32_t GetBackgroundColor() = 0;
  // "Left-handed UI" and "RTL Flips UI": where the vertical bar goes;
  // "Frames Show Active": the active frame of a frame set is marked. The
  // display preferences' values unless a double answers.
  virtual bool IsLeftHandedUi();
  virtual bool RtlFlipsUi();
  virtual bool FramesShowActive();
  // "Enable Scrollbar Colors" for a host.
  virtual bool ScrollbarColorsEnabled(const uni_char* host);
};

// The one receiver of images drawn as a plain colour area: it holds the
// colour their areas are filled with.
class ViewColorFill {
 public:
  virtual ~ViewColorFill();
  // Red, green, blue and alpha.
  virtual void GetColor(uint8_t out[4]) = 0;
};
