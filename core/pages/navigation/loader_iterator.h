// LoaderIterator: every NavigationManager of a window in frame-tree order:
// the top manager, then each frame's manager before the frames of its own
// document, framesets before inline frames. Managers without a document are
// passed over unless asked for. Core thread only; the frame trees must not
// change during a walk.
#pragma once

class BaseDocument;
class BrowserWindow;
class FrameNode;
class NavigationManager;

class LoaderIterator {
 public:
  LoaderIterator() noexcept = default;

  void StartAtWindow(BrowserWindow* window);
  void StartAtDocument(BaseDocument* document);
  // The first Next answers the start itself.
  void IncludeStart() { first_call_ = true; }
  void SetIncludeInlineFrames(bool on) { include_inline_frames_ = on; }
  void SetIncludeEmpty(bool on) { include_empty_ = on; }

  // Moves to the next manager; false at the end. skip_children passes
  // over the frames of the current manager's document.
  bool Next(bool skip_children = false);

  NavigationManager* GetManager() const { return current_; }
  FrameNode* GetFrame() const;
  BaseDocument* GetDocument() const;

 private:
  NavigationManager* FirstChild(NavigationManager* manager) const;
  NavigationManager* NextSibling(NavigationManager* manager) const;
  // The first frame manager at or after the frame, in document order.
  NavigationManager* FirstIn(FrameNode* first) const;
  NavigationManager* FirstOfDocument(BaseDocument* document) const;
  bool Counts(NavigationManager* manager) const;

  NavigationManager* current_ = nullptr;
  bool first_call_ = false;
  bool include_inline_frames_ = true;
  bool include_empty_ = false;
};
