// DocumentStateRecord: the element state a page keeps across a reload of
// its data: focus, selection, the values typed or chosen in its form
// controls and its inline frames, found again in the new tree. The tree's
// state snapshot implements it; a maker installed at start-up makes one for
// a page. Owned by the page while it waits to be restored. Core thread
// only.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"

class FrameNode;
class MarkupNode;
class PageDocument;

// Answers of a restore step.
inline constexpr int32_t STATE_RESTORE_DONE = 2;
inline constexpr int32_t STATE_RESTORE_YIELDS = 3;

class DocumentStateRecord {
 public:
  virtual ~DocumentStateRecord();
  // The new tree is there: paths are resolved against it from now on.
  virtual Status PrepareForNewTree() = 0;
  // One step of the restore: STATE_RESTORE_DONE when all is back,
  // STATE_RESTORE_YIELDS when a change handler started a script (the rest
  // follows on a later step), or a negative status.
  virtual int32_t RestoreStep() = 0;
  // The old tree goes: references into it are dropped.
  virtual void ForgetElements() = 0;
  // The inline frame saved for the element, reattached to it; null when
  // none was.
  virtual FrameNode* TakeInlineFrame(MarkupNode* element) = 0;
};

// Makes the record of a page's present state: STATUS_NO_MEMORY leaves *out
// null.
using DocumentStateMaker = Status (*)(PageDocument* page, Own<DocumentStateRecord>* out);
void SetDocumentStateMaker(DocumentStateMaker maker) noexcept;
DocumentStateMaker GetDocumentStateMaker() noexcept;
