// PageFrameTrees: what a page asks of its frame trees (the frameset root and
// the inline-frame root) when it paints, lays out, shows, stops or takes
// stock of its frames. The frames code fills it; a page without it has no
// frames, so every question gets the answer of a page without any. Not
// owned by the page. Core thread only.
#pragma once

#include <cstdint>

#include "core/base/containers/list_item.h"
#include "core/base/status/status.h"
#include "core/url/resource/url_handle.h"

class DocumentView;
class FrameNode;
class MarkupNode;
class PageDocument;
struct PixelRect;

// The four size words of a frame: where its document is laid out, and the
// layout size the frame keeps.
struct FrameSizes {
  int32_t width = 0;
  int32_t height = 0;
  int32_t layout_width = 0;
  int32_t layout_height = 0;
};

// Called for each frame of a tree; answering false stops the walk.
class FrameVisitor {
 public:
  virtual bool Visit(FrameNode* frame) = 0;

 protected:
  ~FrameVisitor() = default;
};

class PageFrameTrees {
 public:
  virtual ~PageFrameTrees();

  // Every frame under the root, children after their parent; false when
  // the visitor stopped the walk.
  virtual bool ForEachFrame(FrameNode* root, FrameVisitor* visitor) = 0;
  // The frame's loader finished its load (its document, when it has one,
  // answers for itself).
  virtual bool HasFinishedLoading(FrameNode* frame) = 0;
  // Phase of the frame loader's current load.
  virtual int32_t LoadPhase(FrameNode* frame) = 0;
  virtual bool HasChildren(FrameNode* frame) = 0;
  // The element the frame stands for in its parent document.
  virtual MarkupNode* GetElement(FrameNode* frame) = 0;
  // The frame's document finished its load; the frameset that holds it
  // takes stock.
  virtual void DocumentCompleted(FrameNode* frame) = 0;

  // Each frame's view paints its part of the rectangle.
  virtual Status PaintFrames(FrameNode* root, const PixelRect& rect) = 0;
  virtual FrameSizes GetSizes(FrameNode* frame) = 0;
  virtual void SetScrollSize(FrameNode* root, int32_t width, int32_t height) = 0;
  virtual void SetLayoutSize(FrameNode* root, int32_t width, int32_t height) = 0;
  virtual void Layout(FrameNode* root, int32_t width, int32_t height) = 0;
  // Null when no frame of the page's tree has the id.
  virtual FrameNode* FindFrameById(PageDocument* owner, int32_t id) = 0;
  virtual bool IsLaidOutInside(FrameNode* root) = 0;

  // Passed on to every frame's document.
  virtual int Undisplay(FrameNode* root, bool keep) = 0;
  virtual Status Show(FrameNode* root, bool show) = 0;
  virtual Status Stop(FrameNode* root) = 0;
  virtual Status SaveState(FrameNode* root) = 0;
  virtual void RestyleLinksTo(FrameNode* root, const void* url_record) = 0;
  // The frame leaves its element and its tree; the caller then owns it.
  virtual void Detach(FrameNode* frame) = 0;
  virtual void Delete(FrameNode* frame) = 0;
  // Empties the tree below the root into the list: frames of elements go
  // there to be taken back by a rebuild, the others are deleted.
  virtual void CollectFrames(FrameNode* root, ListHead* list) = 0;

  // The page's frameset root for its outermost frameset element, built
  // (taking back old frames of the same elements), laid out at the size
  // and, with load, loading its frames; null root when the frames code
  // makes none. STATUS_NO_MEMORY leaves no root.
  virtual Status BuildFramesetRoot(PageDocument* page, MarkupNode* frameset, int32_t width,
                                   int32_t height, bool load, ListHead* old_frames,
                                   FrameNode** root) = 0;

  // Inline frames: the root made for the page's view, a frame made for an
  // element (placed off screen until laid out) and the load of its URL
  // (empty: none) started with the load word, the child that shows an element, and a reused frame
  // shown at a history position (-1: none) with the show word.
  virtual FrameNode* CreateInlineRoot(PageDocument* page, DocumentView* view) = 0;
  virtual FrameNode* CreateInlineFrame(FrameNode* root, MarkupNode* element, const UrlHandle& url,
                                       int32_t width, int32_t height, int32_t load_word) = 0;
  virtual FrameNode* FindChildFor(FrameNode* root, MarkupNode* element) = 0;
  virtual void ReuseFrame(FrameNode* root, FrameNode* frame, MarkupNode* element, int32_t width,
                          int32_t height, int32_t position, int32_t show_word) = 0;
};

// A frame removed while its document ran a script, deleted by the page's
// deferred work; owned by the page's list until then.
class DoomedFrame : public ListItem {
 public:
  DoomedFrame(FrameNode* frame, PageFrameTrees* trees) noexcept : frame_(frame), trees_(trees) {}
  ~DoomedFrame() override;
  FrameNode* Frame() const noexcept { return frame_; }

 private:
  FrameNode* frame_;
  PageFrameTrees* trees_;
};
