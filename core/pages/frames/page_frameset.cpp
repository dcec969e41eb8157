// A page document becomes a frameset: its frame tree from the markup.
#include "core/display/view/document_view.h"
#include "core/doctree/document/markup_document.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/pages/display/page_frame_trees.h"
#include "core/pages/document/page_document.h"
#include "core/pages/frames/frame_node.h"
#include "core/prefs/pref_groups.h"
#include "core/xml/xml_ns_registry.h"

namespace {

constexpr int32_t DISPLAY_FRAMES_ON = 12;
// The markup document's load state of a frameset document.
constexpr int32_t LOAD_STATE_FRAMESET = 2;

bool IsHtml(const MarkupNode* node, int32_t type) { return node->IsType(type, XML_NS_TYPE_HTML); }

// The first frameset in document order that no body holds.
MarkupNode* OutermostFrameset(MarkupNode* root) {
  for (MarkupNode* node = root; node; node = node->NextNonGenerated()) {
    if (!IsHtml(node, HTML_ELEMENT_FRAMESET)) continue;
    bool in_body = false;
    for (MarkupNode* up = node->ParentNonGenerated(); up && !in_body; up = up->ParentNonGenerated())
      in_body = IsHtml(up, HTML_ELEMENT_BODY);
    if (!in_body) return node;
  }
  return nullptr;
}

}  // namespace

int32_t PageDocument::ReadDisplayPref(int32_t index) const {
  return ReadHostPref(PREF_GROUP_DISPLAY, index);
}

Status PageDocument::BuildFrameset(ListHead* old_frames) {
  if (frameset_root_ || interactive_document_ || !frame_trees_ || !markup_document_)
    return STATUS_OK;
  if (ReadHostPref(PREF_GROUP_DISPLAY, DISPLAY_FRAMES_ON) == 0) return STATUS_OK;
  if (markup_document_->GetLoadState() != LOAD_STATE_FRAMESET) return STATUS_OK;
  MarkupNode* frameset = OutermostFrameset(markup_document_->Root());
  if (!frameset) return STATUS_OK;
  DocumentView* view = GetDocumentView();
  const int32_t width = view ? view->GetVisibleScreenWidth() : GetViewWidth();
  const int32_t height = view ? view->GetViewHeight() : GetViewHeight();
  FrameNode* root = nullptr;
  // Old frames keep their documents; new ones load.
  RETURN_IF_ERROR(frame_trees_->BuildFramesetRoot(this, frameset, width, height, !old_frames,
                                                  old_frames, &root));
  frameset_root_ = root;
  return STATUS_OK;
}

Status PageDocument::RebuildFrameset() {
  if (!frameset_root_ || !frame_trees_ || !markup_document_) return STATUS_OK;
  FrameNode* old_root = frameset_root_;
  ListHead old_frames;
  frame_trees_->CollectFrames(old_root, &old_frames);
  frameset_root_ = active_frame_ = nullptr;
  const Status built = BuildFrameset(&old_frames);
  // The frames not taken back still answer to the old root: they go first.
  while (ListItem* item = old_frames.First()) {
    item->Unlink();
    frame_trees_->Delete(static_cast<FrameNode*>(item));
  }
  frame_trees_->Delete(old_root);
  return built;
}

void PageDocument::ReformatFrames() {
  if (!frameset_root_) return;
  LayoutFrameset();
  if (DocumentView* view = GetDocumentView()) view->InvalidateAll();
}
