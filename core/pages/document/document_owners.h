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

 private:
  int32_t type_ = 0;
  bool restricted_ = false;
  SpatialNavigator* spatial_navigator_ = nullptr;
};

// The frame a navigation manager loads into; null for a window's top loader.
class FrameNode {
 public:
  FrameNode() = default;
  FrameNode(const FrameNode&) = delete;
  FrameNode& operator=(const FrameNode&) = delete;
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

 private:
  BrowserWindow* window_ = nullptr;
  DocumentView* view_ = nullptr;
  DocumentScroller* scroller_ = nullptr;
  InputTarget* view_input_target_ = nullptr;
  BaseDocument* parent_document_ = nullptr;
  MessageRouter* router_ = nullptr;
  FrameNode* frame_ = nullptr;
};
