// FrameTrees: the page documents' frame trees as FrameNode trees: what a
// page asks of its frameset root and inline-frame root when it builds,
// lays out, paints, shows, stops or takes stock of its frames. One object
// serves every page; each tree's root carries its page. Core thread only.
#pragma once

#include "core/pages/display/page_frame_trees.h"

class FrameTrees final : public PageFrameTrees {
 public:
  bool ForEachFrame(FrameNode* root, FrameVisitor* visitor) override;
  bool HasFinishedLoading(FrameNode* frame) override;
  int32_t LoadPhase(FrameNode* frame) override;
  bool HasChildren(FrameNode* frame) override;
  MarkupNode* GetElement(FrameNode* frame) override;
  void DocumentCompleted(FrameNode* frame) override;
  // Each frame's page paints the part of the rectangle inside the frame,
  // in its own coordinates.
  Status PaintFrames(FrameNode* root, const PixelRect& rect) override;
  FrameSizes GetSizes(FrameNode* frame) override;
  void SetScrollSize(FrameNode* root, int32_t width, int32_t height) override;
  void SetLayoutSize(FrameNode* root, int32_t width, int32_t height) override;
  void Layout(FrameNode* root, int32_t width, int32_t height) override;
  FrameNode* FindFrameById(PageDocument* owner, int32_t id) override;
  bool IsLaidOutInside(FrameNode* root) override;
  int Undisplay(FrameNode* root, bool keep) override;
  Status Show(FrameNode* root, bool show) override;
  Status Stop(FrameNode* root) override;
  Status SaveState(FrameNode* root) override;
  void RestyleLinksTo(FrameNode* root, const void* url_record) override;
  void Detach(FrameNode* frame) override;
  void Delete(FrameNode* frame) override;
  void CollectFrames(FrameNode* root, ListHead* list) override;
  Status BuildFramesetRoot(PageDocument* page, MarkupNode* frameset, int32_t width, int32_t height,
                           bool load, ListHead* old_frames, FrameNode** root) override;
  FrameNode* CreateInlineRoot(PageDocument* page, DocumentView* view) override;
  FrameNode* CreateInlineFrame(FrameNode* root, MarkupNode* element, const UrlHandle& url,
                               int32_t width, int32_t height, int32_t load_word) override;
  FrameNode* FindChildFor(FrameNode* root, MarkupNode* element) override;
  void ReuseFrame(FrameNode* root, FrameNode* frame, MarkupNode* element, int32_t width,
                  int32_t height, int32_t position, int32_t show_word) override;
};
