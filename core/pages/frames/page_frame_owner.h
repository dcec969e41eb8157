// PageFrameOwner: a page document as the owner of its frame trees: its
// frame and layout modes, the top document's frame ids, its view's scale
// and the loads of its frames' URLs.
#pragma once

#include "core/pages/frames/frame_node.h"
#include "core/pages/frames/frame_owner.h"

class PageDocument;

// The class URI of an object whose "RM" param picks its rendering mode.
inline constexpr const uni_char* RENDERING_MODE_CLASS_URI = u"urn:nimbo:rendering-mode";

class PageFrameOwner final : public FrameOwner {
 public:
  explicit PageFrameOwner(PageDocument* page) : page_(page) {}

  int32_t GetFrameMode() override;
  int32_t GetLayoutMode() override;
  int32_t TakeFrameId() override;
  int32_t ScaleToScreen(int32_t value) override;
  int32_t ScaleToDoc(int32_t value) override;
  int32_t GetWindowViewWidth() override;
  int32_t GetWindowViewHeight() override;
  int32_t GetWindowType() override;
  const uni_char* GetRenderingModeUri() override { return RENDERING_MODE_CLASS_URI; }
  BrowserWindow* GetWindow() override;
  BaseDocument* GetDocument() override;
  DocumentView* GetView() override;
  Status OpenFrameUrl(FrameNode* frame, const uni_char* url) override;
  void ForgetFrame(FrameNode* frame) override;
  void FramesLoaded(FrameNode* root) override;

 private:
  PageDocument* page_;
};

// A tree's root, which carries the owner its nodes answer to.
class PageFrameRoot final : public FrameNode {
 public:
  // The root of the page's frameset (element given) or of its inline
  // frames (none).
  PageFrameRoot(PageDocument* page, MarkupNode* frameset, int32_t frame_id, int32_t width);
  // The frames go while the owner they answer to is still there.
  ~PageFrameRoot() override;

 private:
  PageFrameOwner owner_;
};
