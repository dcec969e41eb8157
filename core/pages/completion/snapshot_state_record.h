// SnapshotStateRecord: a page's element state kept across a reload through
// the tree's state snapshot: the values the user typed or chose in the
// form controls, found again in the new tree and given back in the order
// they changed. The page is the snapshot's host for its controls; a page
// without an interactive side of its own keeps neither focus nor
// selection, and inline frames are not kept. Owned by the page while it
// waits to be restored. Core thread only.
#pragma once

#include "core/base/memory/own.h"
#include "core/doctree/snapshot/doc_state_snapshot.h"
#include "core/pages/completion/document_state_record.h"

class PageDocument;

class SnapshotStateRecord final : public DocumentStateRecord, public DocStateHost {
 public:
  // The page's present state; STATUS_NO_MEMORY leaves *out null.
  static Status Make(PageDocument* page, Own<DocumentStateRecord>* out);

  explicit SnapshotStateRecord(PageDocument* page) noexcept : page_(page) {}

  // DocumentStateRecord.
  Status PrepareForNewTree() override { return STATUS_OK; }
  int32_t RestoreStep() override;
  // The snapshot holds paths, never elements of the old tree.
  void ForgetElements() override {}
  FrameNode* TakeInlineFrame(MarkupNode*) override { return nullptr; }

  // DocStateHost.
  MarkupNode* Root() override;
  bool HasInteractiveSide() override { return false; }
  MarkupNode* HighlightedElement() override { return nullptr; }
  MarkupNode* PointerElement(bool* activating) override;
  bool GetSelection(DocStatePoint*, DocStatePoint*) override { return false; }
  Status HighlightElement(MarkupNode*) override { return STATUS_OK; }
  Status Select(const DocStatePoint&, const DocStatePoint&) override { return STATUS_OK; }
  void ActivateElement(MarkupNode*) override {}
  void SetHoverElement(MarkupNode*) override {}
  bool KeepsFormValues() override { return true; }
  Status CopyFormValue(MarkupNode* control, DocStateValue* out, bool* keep) override;
  void PutFormValue(MarkupNode* control, Own<AttrValueObject> value) override;
  bool IsOptionSelected(MarkupNode* option) override;
  void SetOptionSelected(MarkupNode* option, bool selected) override;
  int32_t ControlChanged(MarkupNode* control) override;
  bool HasInlineFrameTree() override { return false; }
  DocStateFrame* DetachInlineFrame(MarkupNode*) override { return nullptr; }
  bool AttachInlineFrame(MarkupNode*, DocStateFrame*) override { return false; }

 private:
  PageDocument* page_;
  Own<DocStateSnapshot> snapshot_;
};
