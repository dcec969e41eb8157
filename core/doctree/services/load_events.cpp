// An element's load and error events: marked as had, kept for later while
// the element's events are held, else sent to the page document.
#include "core/doctree/hooks/page_document_host.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/scripts/script_queue.h"

namespace {

bool SetPrivateFlag(MarkupNode* element, int32_t code) noexcept {
  return element->SetAttribute(code, ATTR_BOOL, 1, false, ATTR_GROUP_MARKUP, true, false, false,
                               false, false) >= 0;
}

}  // namespace

Status MarkupNode::FireLoadEvent(int32_t type, PageDocumentHost* page) noexcept {
  if (type == EVENT_TYPE_LOAD || type == EVENT_TYPE_ERROR) {
    if (!SetPrivateFlag(this, ATTR_PRIVATE_EVENT_RAISED)) return STATUS_NO_MEMORY;
    // A lost mark would lose the event: a shortage is told as well.
    if (Origin() == NODE_ORIGIN_DEFERRED_EVENTS)
      return SetPrivateFlag(
                 this, type == EVENT_TYPE_LOAD ? ATTR_PRIVATE_OWES_LOAD : ATTR_PRIVATE_OWES_ERROR)
                 ? STATUS_OK
                 : STATUS_NO_MEMORY;
  }
  return page ? page->HandleEvent(this, type) : STATUS_OK;
}
