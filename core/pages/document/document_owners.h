// What a document reads of the objects that show it: the navigation manager
// that loads it, the window above it and the frame it stands in. These hold
// only the fields documents read, set by their owners; the windows and
// navigation code grows them into the full classes.
#pragma once

#include <cstdint>

class BaseDocument;
class DocumentView;
class InputTarget;
class MessageRouter;

// Keyboard navigation between a window's elements; told when a document it
// may point into goes away.
class SpatialNavigator {
 public:
  virtual ~SpatialNavigator();
  virtual void OnDocumentRemoved(BaseDocument* document) = 0;
};

// How a document scrolls its view. The view's own scrolling fills this;
// positions are document pixels.
class DocumentScroller {
 public:
  virtual ~DocumentScroller();
  virtual void ScrollX(int32_t x, int32_t flags) = 0;
  virtual void ScrollY(int32_t y, int32_t flags) = 0;
  virtual int32_t GetViewX() const = 0;
  virtual int32_t GetViewY() const = 0;
};

class BrowserWindow {
 public:
  BrowserWindow() = default;
  BrowserWindow(const BrowserWindow&) = delete;
  BrowserWindow& operator=(const BrowserWindow&) = delete;

  int32_t GetType() const { return type_; }
  void SetType(int32_t type) { type_ = type; }
  // A restricted window shows only what it was opened for.
  bool IsRestrictedWindow() const { return restricted_; }
  void SetRestricted(bool restricted) { restricted_ = restricted; }
  SpatialNavigator* GetSpatialNavigator() const { return spatial_navigator_; }
  void SetSpatialNavigator(SpatialNavigator* navigator) { spatial_navigator_ = navigator; }

  // How pages are reformatted for the screen: a layout mode (0 none, 1-4),
  // whether the mode follows the width, and the zoom in percent.
  int32_t GetLayoutMode() const { return layout_mode_; }
  void SetLayoutMode(int32_t mode) { layout_mode_ = mode; }
  bool GetAutomaticModes() const { return automatic_modes_; }
  void SetAutomaticModes(bool on) { automatic_modes_ = on; }
  int32_t GetZoom() const { return zoom_; }
  void SetZoom(int32_t percent) { zoom_ = percent; }
  bool IsPresentationMode() const { return presentation_; }
  void SetPresentationMode(bool on) { presentation_ = on; }
  // Frames are laid out without scrolling; a forced frame mode (-1: none).
  bool WantsFramesWithoutScrolling() const { return frames_without_scrolling_; }
  void SetFramesWithoutScrolling(bool on) { frames_without_scrolling_ = on; }
  int32_t GetForcedFrameMode() const { return forced_frame_mode_; }
  void SetForcedFrameMode(int32_t mode) { forced_frame_mode_ = mode; }
  // Paragraphs are kept narrower than the view; the limit the host gives
  // (-1: none).
  bool LimitsParagraphWidth() const { return limits_paragraph_width_; }
  void SetLimitsParagraphWidth(bool on) { limits_paragraph_width_ = on; }
  int32_t GetParagraphLimit() const { return paragraph_limit_; }
  void SetParagraphLimit(int32_t limit) { paragraph_limit_ = limit; }
  bool LoadsImages() const { return loads_images_; }
  void SetLoadsImages(bool on) { loads_images_ = on; }
  bool ShowsImages() const { return shows_images_; }
  void SetShowsImages(bool on) { shows_images_ = on; }

 private:
  int32_t type_ = 0;
  bool restricted_ = false;
  SpatialNavigator* spatial_navigator_ = nullptr;
  int32_t layout_mode_ = 0;
  bool automatic_modes_ = false;
  int32_t zoom_ = 100;
  bool presentation_ = false;
  bool frames_without_scrolling_ = false;
  int32_t forced_frame_mode_ = -1;
  bool limits_paragraph_width_ = false;
  int32_t paragraph_limit_ = -1;
  bool loads_images_ = true;
  bool shows_images_ = true;
};

// The frame a navigation manager loads into; null for a window's top loader.
class FrameNode {
 public:
  // The frame carries its own layout mode, in bits 18-20.
  static constexpr uint32_t FLAG_OWN_LAYOUT_MODE = 0x20000;
  static constexpr int LAYOUT_MODE_SHIFT = 18;
  // The frame is laid out inside its parent's document.
  static constexpr uint32_t FLAG_LAID_OUT_IN_PARENT = 4;

  FrameNode() = default;
  FrameNode(const FrameNode&) = delete;
  FrameNode& operator=(const FrameNode&) = delete;

  int32_t GetId() const { return id_; }
  void SetId(int32_t id) { id_ = id; }
  uint32_t GetFlags() const { return flags_; }
  void SetFlags(uint32_t flags) { flags_ = flags; }
  // The document the frame shows now.
  BaseDocument* GetCurrentDocument() const { return current_document_; }
  void SetCurrentDocument(BaseDocument* document) { current_document_ = document; }
  bool IsBeingDeleted() const { return being_deleted_; }
  void SetBeingDeleted(bool deleted) { being_deleted_ = deleted; }

 private:
  int32_t id_ = 0;
  uint32_t flags_ = 0;
  bool being_deleted_ = false;
  BaseDocument* current_document_ = nullptr;
};

class NavigationManager {
 public:
  NavigationManager() = default;
  NavigationManager(const NavigationManager&) = delete;
  NavigationManager& operator=(const NavigationManager&) = delete;

  BrowserWindow* GetWindow() const { return window_; }
  void SetWindow(BrowserWindow* window) { window_ = window; }
  DocumentView* GetDocumentView() const { return view_; }
  void SetDocumentView(DocumentView* view) { view_ = view; }
  DocumentScroller* GetScroller() const { return scroller_; }
  void SetScroller(DocumentScroller* scroller) { scroller_ = scroller; }
  // The document containing this manager's frame; null at top level.
  BaseDocument* GetParentDocument() const { return parent_document_; }
  void SetParentDocument(BaseDocument* document) { parent_document_ = document; }
  // The part of the view that takes the keyboard focus.
  InputTarget* GetViewInputTarget() const { return view_input_target_; }
  void SetViewInputTarget(InputTarget* target) { view_input_target_ = target; }
  MessageRouter* GetMessageRouter() const { return router_; }
  void SetMessageRouter(MessageRouter* router) { router_ = router; }
  FrameNode* GetFrame() const { return frame_; }
  void SetFrame(FrameNode* frame) { frame_ = frame; }
  // The phase of the current load; 6 while the document's data arrives.
  int32_t GetLoadPhase() const { return load_phase_; }
  void SetLoadPhase(int32_t phase) { load_phase_ = phase; }
  static constexpr int32_t LOAD_PHASE_LOADING = 6;

 private:
  BrowserWindow* window_ = nullptr;
  DocumentView* view_ = nullptr;
  DocumentScroller* scroller_ = nullptr;
  InputTarget* view_input_target_ = nullptr;
  BaseDocument* parent_document_ = nullptr;
  MessageRouter* router_ = nullptr;
  FrameNode* frame_ = nullptr;
  int32_t load_phase_ = 0;
};
