// DocStateSnapshot: the state a user gave a page's tree, kept across a
// rebuild of the tree from the same data: the highlighted element and the
// one under the pointer, the selection, the values typed into form
// controls and the inline frames with their documents. Elements are kept
// as paths and found again in the new tree. What lies above the tree (the
// interactive side, the forms' value objects, the frame tree) is reached
// through DocStateHost; the page fills it.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/containers/list_item.h"
#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"
#include "core/doctree/snapshot/element_path.h"

class AttrValueObject;
class MarkupNode;

// A frame of the page's inline-frame tree, as the page keeps it.
class DocStateFrame {
 public:
  virtual ~DocStateFrame();
};

struct DocStatePoint {
  MarkupNode* node = nullptr;
  int32_t offset = 0;
};

// A control's value as the forms keep it.
struct DocStateValue {
  Own<AttrValueObject> copy;
  uint32_t serial = 0;
  // Restoring a different state tells the page of the change.
  bool send_change = false;
};

class DocStateHost {
 public:
  virtual ~DocStateHost();
  virtual MarkupNode* Root() = 0;
  // Without an interactive side neither focus nor selection is kept.
  virtual bool HasInteractiveSide() = 0;
  virtual MarkupNode* HighlightedElement() = 0;
  virtual MarkupNode* PointerElement(bool* activating) = 0;
  // False without a selection.
  virtual bool GetSelection(DocStatePoint* start, DocStatePoint* end) = 0;
  virtual Status HighlightElement(MarkupNode* element) = 0;
  virtual Status Select(const DocStatePoint& start, const DocStatePoint& end) = 0;
  virtual void ActivateElement(MarkupNode* element) = 0;
  virtual void SetHoverElement(MarkupNode* element) = 0;

  // The frame's loader keeps form values.
  virtual bool KeepsFormValues() = 0;
  // A copy of the control's value when it is one to keep (the user changed
  // it, and it is neither a file input's nor a kind that is never kept);
  // *keep false otherwise. STATUS_NO_MEMORY.
  virtual Status CopyFormValue(MarkupNode* control, DocStateValue* out, bool* keep) = 0;
  // The control takes the value and marks it changed.
  virtual void PutFormValue(MarkupNode* control, Own<AttrValueObject> value) = 0;
  virtual bool IsOptionSelected(MarkupNode* option) = 0;
  virtual void SetOptionSelected(MarkupNode* option, bool selected) = 0;
  // The control changed: 3 when a change handler started a script.
  virtual int32_t ControlChanged(MarkupNode* control) = 0;

  virtual bool HasInlineFrameTree() = 0;
  // The frame the element holds, taken from it and from the frame tree;
  // null when it holds none.
  virtual DocStateFrame* DetachInlineFrame(MarkupNode* element) = 0;
  // The frame back in the tree, held by the element: false when the
  // element cannot take it (the frame stays the caller's).
  virtual bool AttachInlineFrame(MarkupNode* element, DocStateFrame* frame) = 0;
};

inline constexpr int32_t SNAPSHOT_RESTORED = 2;
inline constexpr int32_t SNAPSHOT_SCRIPT_STARTED = 3;

class DocStateSnapshot {
 public:
  ~DocStateSnapshot();
  DocStateSnapshot(const DocStateSnapshot&) = delete;
  DocStateSnapshot& operator=(const DocStateSnapshot&) = delete;

  // The page's present state; STATUS_NO_MEMORY leaves *out null.
  static Status Create(Own<DocStateSnapshot>* out, DocStateHost* host) noexcept;
  // Once the new tree is there.
  Status RestoreFocusAndSelection() noexcept;
  // SNAPSHOT_RESTORED, SNAPSHOT_SCRIPT_STARTED (call again later for the
  // rest) or a negative status.
  int32_t RestoreFormValues() noexcept;
  // Before the old tree goes: its inline frames leave their elements.
  Status SaveInlineFrames() noexcept;
  // The frame saved for an element standing where the element stands, now
  // held by it; null for none.
  DocStateFrame* TakeInlineFrame(MarkupNode* element) noexcept;

  int32_t CountFormValues() const noexcept { return form_values_.Count(); }
  int32_t CountInlineFrames() const noexcept { return frames_.Count(); }

 private:
  struct SavedOption {
    int32_t index = 0;
    Own<uni_char[]> value;
    Own<uni_char[]> text;
  };
  struct SavedFormValue : ListItem {
    ~SavedFormValue() override;
    Own<ElementPath> path;
    int32_t input_type = 0;
    DocStateValue value;
    SavedOption* options = nullptr;
    int32_t option_count = 0;
  };
  struct SavedInlineFrame : ListItem {
    ~SavedInlineFrame() override;
    Own<ElementPath> path;
    DocStateFrame* frame = nullptr;
  };

  explicit DocStateSnapshot(DocStateHost* host) noexcept : host_(host) {}
  Status SaveFormValue(MarkupNode* element) noexcept;
  Status SaveOptions(MarkupNode* select, SavedFormValue* record) noexcept;
  // Whether the control's state differed from the saved one.
  bool Restore(SavedFormValue* record, MarkupNode* control) noexcept;

  DocStateHost* host_;
  Own<ElementPath> focus_;
  Own<ElementPath> pointer_;
  bool activating_ = false;
  Own<ElementPath> selection_start_;
  Own<ElementPath> selection_end_;
  ListHead form_values_;
  ListHead frames_;
};
