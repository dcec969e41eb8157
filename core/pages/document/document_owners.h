// What a document reads of the objects that show it: the navigation manager
// that loads it, the window above it and the frame it stands in. The frame
// holds only the fields documents read, set by its owner.
#pragma once

#include <cstdint>

#include "core/pages/navigation/navigation_manager.h"
#include "core/pages/windows/browser_window.h"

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
