// Look-ups of frames by name and id, the focusable leaves, and the tree
// orders the owner walks its frames in.
#include "core/base/strings/uni_cstring.h"
#include "core/pages/document/page_document.h"
#include "core/pages/frames/frame_node.h"
#include "core/pages/frames/frame_owner.h"
#include "core/pages/navigation/navigation_manager.h"

namespace {

// The frame trees of a frame's page: frameset first, then inline frames.
template <class Visit>
bool ForEachDocumentRoot(PageDocument* page, Visit visit) {
  // Null roots are skipped, and the walk ends at the first root for which visit returns true.
  for (FrameNode* root : {page->GetFramesetRoot(), page->GetInlineFrameRoot()})
    if (root && visit(root)) return true;
  return false;
}

}  // namespace

// A node without a parent frame steps out of its tree, through the owner's document to the frame
// its navigation manager gives. That lets focus move on from a nested page's frames; null means
// there is nowhere further out.
FrameNode* FrameNode::GetFocusParent() const noexcept {
  if (FrameNode* parent = GetParentFrame()) return parent;
  BaseDocument* page = owner_ ? owner_->GetDocument() : nullptr;
  NavigationManager* manager = page ? page->GetNavigationManager() : nullptr;
  return manager ? manager->GetFrame() : nullptr;
}

int32_t FrameNode::FindFrameIdByName(const uni_char* name) noexcept {
  if (!name || !*name) return -1;
  // The id text counts only when the name is empty, so a frame with both is found by its name
  // alone.
  const UniString& own = name_.IsEmpty() ? id_text_ : name_;
  if (!IsFrameset() && !own.IsEmpty() && UniStrEquals(own.CStr(), name)) return id_;
  // Once the frame shows a page, that page's trees decide the answer, and a miss returns -1
  // without trying the child frames. FindById differs here: it goes on to the children.
  if (PageDocument* page = GetPageDocument()) {
    int32_t found = -1;
    ForEachDocumentRoot(
        page, [&](FrameNode* root) { return (found = root->FindFrameIdByName(name)) >= 0; });
    return found;
  }
  for (FrameNode* child = FirstChildFrame(); child; child = child->NextFrame()) {
    const int32_t found = child->FindFrameIdByName(name);
    if (found >= 0) return found;
  }
  return -1;
}

FrameNode* FrameNode::FindById(int32_t frame_id) noexcept {
  if (id_ == frame_id) return this;
  if (PageDocument* page = GetPageDocument()) {
    FrameNode* found = nullptr;
    if (ForEachDocumentRoot(
            page, [&](FrameNode* root) { return (found = root->FindById(frame_id)) != nullptr; }))
      return found;
  }
  for (FrameNode* child = FirstChildFrame(); child; child = child->NextFrame())
    if (FrameNode* found = child->FindById(frame_id)) return found;
  return nullptr;
}

// A frame with a document counts as one leaf, unless its page has a frameset, whose leaves then
// count in its place. Two frames, one showing a frameset of three loaded frames, make 1 + 3 = 4. A
// childless frame without a document adds nothing.
int32_t FrameNode::CountLeafFrames() noexcept {
  if (current_document_) {
    PageDocument* page = GetPageDocument();
    FrameNode* frames = page ? page->GetFramesetRoot() : nullptr;
    return frames ? frames->CountLeafFrames() : 1;
  }
  int32_t count = 0;
  for (FrameNode* child = FirstChildFrame(); child; child = child->NextFrame())
    count += child->CountLeafFrames();
  return count;
}

// Uses the same leaf rule as CountLeafFrames, so the two must change together. The recursion
// shares the caller's counter and lowers it at each leaf passed: index 2 over leaves A, B, C goes
// 2, 1, 0 and returns C.
FrameNode* FrameNode::GetLeafFrameByIndex(int32_t* counter) noexcept {
  if (current_document_) {
    PageDocument* page = GetPageDocument();
    if (FrameNode* frames = page ? page->GetFramesetRoot() : nullptr)
      return frames->GetLeafFrameByIndex(counter);
    if (*counter == 0) return this;
    --*counter;
    return nullptr;
  }
  for (FrameNode* child = FirstChildFrame(); child; child = child->NextFrame())
    if (FrameNode* found = child->GetLeafFrameByIndex(counter)) return found;
  return nullptr;
}

// Returns the node itself when it has no children, so the result is always a childless node.
FrameNode* FrameNode::LastDescendant() noexcept {
  FrameNode* node = this;
  while (FrameNode* last = node->LastChildFrame()) node = last;
  return node;
}

FrameNode* FrameNode::FirstLeaf() noexcept {
  FrameNode* node = this;
  while (FrameNode* first = node->FirstChildFrame()) node = first;
  return node;
}

// Climbs until a node on the way up has a next sibling, then goes down to that sibling's first
// leaf. Null means this was the tree's last leaf.
FrameNode* FrameNode::NextLeaf() const noexcept {
  for (const FrameNode* node = this; node; node = node->GetParentFrame())
    if (FrameNode* next = node->NextFrame()) return next->FirstLeaf();
  return nullptr;
}

FrameNode* FrameNode::PreviousLeaf() const noexcept {
  for (const FrameNode* node = this; node; node = node->GetParentFrame())
    if (FrameNode* previous = node->PreviousFrame()) return previous->LastDescendant();
  return nullptr;
}

// Pre-order: a node comes before its children, and a finished subtree goes on at the nearest
// ancestor's next sibling.
FrameNode* FrameNode::NextInOrder() noexcept {
  if (FrameNode* first = FirstChildFrame()) return first;
  for (const FrameNode* node = this; node; node = node->GetParentFrame())
    if (FrameNode* next = node->NextFrame()) return next;
  return nullptr;
}

// The exact reverse of NextInOrder: the node before this one is the deepest last node of the
// previous sibling's subtree, or the parent for a first child.
FrameNode* FrameNode::PreviousInOrder() noexcept {
  if (FrameNode* previous = PreviousFrame()) return previous->LastDescendant();
  return GetParentFrame();
}
