// FrameOwner: what a frame tree asks of the document that owns it: the
// frame mode and layout mode it lays out in, fresh frame ids, the window
// view's scale and size, the window type, and the start of a frame's load.
// The page document fills it; tests give a double. Core thread only.
#pragma once

#include <cstdint>

#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"

class BaseDocument;
class BrowserWindow;
class DocumentView;
class FrameNode;

// The frame modes: side by side as the frameset says, stacked one below
// the other inside the page, or fitted to their content.
inline constexpr int32_t FRAME_MODE_NORMAL = 0;
inline constexpr int32_t FRAME_MODE_STACKED = 1;
inline constexpr int32_t FRAME_MODE_FITTED = 2;

class FrameOwner {
 public:
  virtual int32_t GetFrameMode() = 0;
  virtual int32_t GetLayoutMode() = 0;
  // Unique within the top document.
  virtual int32_t TakeFrameId() = 0;
  // The window view's scale between screen pixels and document units.
  virtual int32_t ScaleToScreen(int32_t value) = 0;
  virtual int32_t ScaleToDoc(int32_t value) = 0;
  virtual int32_t GetWindowViewWidth() = 0;
  virtual int32_t GetWindowViewHeight() = 0;
  virtual int32_t GetWindowType() = 0;
  // The class URI of an object that carries its own rendering mode.
  virtual const uni_char* GetRenderingModeUri() = 0;
  // What the frame's navigation manager works for.
  virtual BrowserWindow* GetWindow() = 0;
  virtual BaseDocument* GetDocument() = 0;
  // The view the frames' views are children of; null: frames get none.
  virtual DocumentView* GetView() = 0;
  // The frame opens the URL text its element gives, relative to the
  // owner's URL ("about:blank" for none; null for a frame without element,
  // which opens its current document's URL again); the owner checks and
  // resolves it and starts the frame's navigation manager.
  // STATUS_NO_MEMORY.
  virtual Status OpenFrameUrl(FrameNode* frame, const uni_char* url) = 0;
  // The frame is being deleted; no page may keep it.
  virtual void ForgetFrame(FrameNode* frame) = 0;
  // Every frame of the root's tree has finished loading.
  virtual void FramesLoaded(FrameNode* root) = 0;

 protected:
  ~FrameOwner() = default;
};
