// What repetition templates ask of the page document: the tree side its
// changes go through, whether a DOM environment exists and the events sent
// through it, the script side's preparation for a removed block, the list
// of deferred removals, and re-layout of buttons whose state changed. The
// page area implements it.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/status/status.h"
#include "core/doctree/parse/builder/page_document_view.h"
#include "core/forms/association/form_association_document.h"

class MarkupNode;

class RepetitionDocument : public virtual FormAssociationDocument {
 public:
  virtual DocumentContext GetDocumentContext() = 0;
  virtual bool HasDomEnvironment() = 0;
  // "added", "removed" or "moved" at the template, the block in the event.
  [[nodiscard]] virtual Status SendRepetitionEvent(int32_t event, MarkupNode* template_element,
                                                   MarkupNode* block) = 0;
  // The block's script object must outlive its leaving the tree.
  virtual void PrepareBlockRemoval(MarkupNode* block) = 0;
  // Without a DOM environment a block leaves later: the document runs
  // RunDeferredBlockRemoval once for it.
  [[nodiscard]] virtual Status QueueDeferredRemoval(MarkupNode* block, MarkupNode* template_element) = 0;
  virtual void MarkDirty(MarkupNode* element) = 0;
};
