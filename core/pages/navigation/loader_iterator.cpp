/*
 * Walks the navigation managers of a frame tree depth first, with the current manager as its only
 * place marker. Next tries the first manager inside the current document, then the later siblings,
 * then climbs through parent documents until one has a later sibling. Frame nodes without a
 * manager are looked through to the nodes below them. A start call has to come before Next, which
 * otherwise answers false at once.
 */
#include "core/pages/navigation/loader_iterator.h"

#include "core/pages/document/base_document.h"
#include "core/pages/document/page_document.h"
#include "core/pages/frames/frame_node.h"
#include "core/pages/navigation/navigation_manager.h"
#include "core/pages/windows/browser_window.h"

namespace {

// Preorder step: the first child, else the next sibling of the node or of its nearest ancestor
// below root. Siblings of root itself are not reached, which bounds the search.
FrameNode* NextInTree(FrameNode* node, FrameNode* root) {
  if (FrameNode* child = node->FirstChildFrame()) return child;
  for (; node && node != root; node = node->GetParentFrame())
    if (FrameNode* next = node->NextFrame()) return next;
  return nullptr;
}

}  // namespace

void LoaderIterator::StartAtWindow(BrowserWindow* window) {
  current_ = window ? window->GetNavigationManager() : nullptr;
}

void LoaderIterator::StartAtDocument(BaseDocument* document) {
  current_ = document ? document->GetNavigationManager() : nullptr;
}

FrameNode* LoaderIterator::GetFrame() const { return current_ ? current_->GetFrame() : nullptr; }

BaseDocument* LoaderIterator::GetDocument() const {
  return current_ ? current_->GetCurrentDocument() : nullptr;
}

bool LoaderIterator::Counts(NavigationManager* manager) const {
  return include_empty_ || manager->GetCurrentDocument() != nullptr;
}

NavigationManager* LoaderIterator::FirstIn(FrameNode* first) const {
  // Taking the parent of first as the bound lets the search run on into first's later siblings and
  // their subtrees, but not past that parent.
  FrameNode* root = first ? first->GetParentFrame() : nullptr;
  for (FrameNode* node = first; node;) {
    if (NavigationManager* manager = node->GetNavigationManager()) return manager;
    node = NextInTree(node, root);
  }
  return nullptr;
}

NavigationManager* LoaderIterator::FirstOfDocument(BaseDocument* document) const {
  if (!document || document->GetType() != DOCUMENT_TYPE_PAGE) return nullptr;
  auto* page = static_cast<PageDocument*>(document);
  FrameNode* framesets = page->GetFramesetRoot();
  if (NavigationManager* found = FirstIn(framesets ? framesets->FirstChildFrame() : nullptr))
    return found;
  FrameNode* inline_root = include_inline_frames_ ? page->GetInlineFrameRoot() : nullptr;
  return FirstIn(inline_root ? inline_root->FirstChildFrame() : nullptr);
}

NavigationManager* LoaderIterator::FirstChild(NavigationManager* manager) const {
  return FirstOfDocument(manager->GetCurrentDocument());
}

NavigationManager* LoaderIterator::NextSibling(NavigationManager* manager) const {
  FrameNode* frame = manager->GetFrame();
  BaseDocument* parent = manager->GetParentDocument();
  if (!frame || !parent || parent->GetType() != DOCUMENT_TYPE_PAGE) return nullptr;
  auto* page = static_cast<PageDocument*>(parent);
  FrameNode* inline_root = page->GetInlineFrameRoot();
  // Past the frame's own subtree in its tree, then on into the inline
  // frames when the frame was one of the framesets'.
  FrameNode* tree_root = frame;
  while (tree_root->GetParentFrame()) tree_root = tree_root->GetParentFrame();
  FrameNode* node = frame;
  for (; node && node != tree_root; node = node->GetParentFrame()) {
    if (FrameNode* next = node->NextFrame()) {
      // FirstIn covers all the later siblings at this level, so a miss means climbing one level.
      if (NavigationManager* found = FirstIn(next)) return found;
    }
  }
  // A frame of the inline tree has nothing after it in this document; only a frameset's frame goes
  // on into the inline frames.
  if (tree_root == inline_root || !include_inline_frames_ || !inline_root) return nullptr;
  return FirstIn(inline_root->FirstChildFrame());
}

bool LoaderIterator::Next(bool skip_children) {
  if (!current_) return false;
  if (first_call_) {
    first_call_ = false;
    if (Counts(current_)) return true;
  }
  NavigationManager* at = current_;
  bool descend = !skip_children;
  while (at) {
    NavigationManager* next = descend ? FirstChild(at) : nullptr;
    descend = true;
    if (!next) {
      // Up until an ancestor has a later sibling.
      for (NavigationManager* up = at; up && !next;) {
        next = NextSibling(up);
        if (next) break;
        BaseDocument* parent = up->GetParentDocument();
        up = parent ? parent->GetNavigationManager() : nullptr;
        if (!up) break;
      }
    }
    // At the end current_ stays on the last manager answered instead of becoming null.
    if (!next) return false;
    at = next;
    if (Counts(at)) {
      current_ = at;
      return true;
    }
  }
  return false;
}
