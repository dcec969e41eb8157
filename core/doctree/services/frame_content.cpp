// What scripts reach through a frame element: its frame and the script
// environment of the document shown there.
#include "core/doctree/hooks/element_frame_host.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/xml/xml_ns_registry.h"

ElementFrameHost::~ElementFrameHost() = default;

ElementFrame* MarkupNode::GetFrameNode(ElementFrameHost* page) noexcept {
  if (!page) return nullptr;
  if (!IsType(HTML_ELEMENT_FRAME, XML_NS_TYPE_HTML) &&
      !IsType(HTML_ELEMENT_IFRAME, XML_NS_TYPE_HTML))
    return nullptr;
  return page->FindFrameForElement(this);
}

Status MarkupNode::GetContentEnvironment(ElementFrameHost* page, DomEnv** out) noexcept {
  *out = nullptr;
  ElementFrame* frame = GetFrameNode(page);
  if (!frame) return STATUS_OK;
  DomEnv* environment = nullptr;
  const Status made = page->ConstructFrameEnvironment(frame, &environment);
  // Scripts see a missing environment, never a refusal.
  if (made == STATUS_NO_MEMORY) return made;
  if (made == STATUS_OK) *out = environment;
  return STATUS_OK;
}
