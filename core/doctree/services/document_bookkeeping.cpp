// The document's bookkeeping of single elements: the references it drops
// before an element is freed, and the values an element takes along when a
// script imports it into another document.
#include "core/doctree/attributes/attr_value_object.h"
#include "core/doctree/document/markup_document.h"
#include "core/doctree/hooks/markup_environment.h"
#include "core/doctree/layout/css_counters.h"
#include "core/doctree/layout/page_layout_state.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/builder/page_document_view.h"
#include "core/doctree/parse/markup_doc_state.h"

namespace {

MarkupEnvironment* EnvironmentOf(MarkupDocument* document) noexcept {
  return document ? document->State()->Environment() : nullptr;
}

}  // namespace

void MarkupDocument::ForgetElementReferences(MarkupNode* element) noexcept {
  if (element->IsElement()) state_.DocumentHooks().RemoveElement(element);
  if (element == state_.DocumentElement()) state_.SetDocumentElement(nullptr);
  if (layout_state_) {
    layout_state_->RemoveElementReference(element);
    layout_state_->ForgetResumeElement(element);
    layout_state_->Counters()->RemoveElement(element);
  }
  if (view_) view_->ForgetElement(element);
}

void MarkupNode::RemoveDocumentReferences(MarkupDocument* document) noexcept {
  if (document) document->ForgetElementReferences(this);
  SetHasDocumentReferences(false);
}

Status MarkupNode::MoveToDocument(MarkupDocument* old_document,
                                  MarkupDocument* new_document) noexcept {
  for (int32_t i = 0; i < SlotCount();) {
    const AttrEntry& slot = Slots()[i];
    if (slot.Code() == 0) break;
    switch (slot.Kind()) {
      case ATTR_EVENT_BINDING: {
        // Joining can fail, leaving cannot: a listener that could not join
        // stays where it was, never in neither list.
        auto* listener = reinterpret_cast<XmlEventsListener*>(slot.value);
        if (MarkupEnvironment* new_environment = EnvironmentOf(new_document))
          RETURN_IF_ERROR(new_environment->RegisterXmlEventsListener(this, listener));
        if (MarkupEnvironment* old_environment = EnvironmentOf(old_document))
          old_environment->ForgetXmlEventsListener(this, listener);
        break;
      }
      case ATTR_INLINE_LOAD:
        // The last used slot moves into this place.
        RemoveAttributeAt(i);
        continue;
      case ATTR_VALUE_OBJECT:
        if (slot.value && !reinterpret_cast<AttrValueObject*>(slot.value)->Adopt(new_document)) {
          RemoveAttributeAt(i);
          continue;
        }
        break;
      default:
        break;
    }
    ++i;
  }
  return STATUS_OK;
}
