// Handler attributes (onclick and the like): which events an element's
// attributes serve, and their texts handed to the script environment.
#include "core/base/strings/uni_cstring.h"
#include "core/doctree/attributes/attr_entry.h"
#include "core/doctree/document/markup_module.h"
#include "core/doctree/hooks/event_handler_host.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/xml/xml_ns_registry.h"

EventHandlerHost::~EventHandlerHost() = default;

namespace {

// Special slots are left out, so the search by type and the compiling below agree on what a
// handler is.
bool IsHandlerSlot(const AttrEntry& slot) noexcept {
  return slot.IsEventHandler() && !slot.IsSpecial();
}

uint32_t NamespaceTypeOfSlot(const MarkupNode* element, const AttrEntry& slot) noexcept {
  // Without a registry every slot gets kind 0, and duplicates are then told by their code alone.
  XmlNsRegistry* registry = MarkupModule::ActiveRegistry();
  if (!registry) return 0;
  // A slot namespace of 0 stands for the element's own, so an attribute stored with 0 and one
  // stored with the element's index get the same kind.
  return registry->GetType(slot.Namespace() ? slot.Namespace() : element->NamespaceIndex());
}

}  // namespace

bool MarkupNode::HasAttributeEventHandler(int32_t type) const noexcept {
  const AttrEntry* slots = IsElement() ? Slots() : nullptr;
  if (!slots) return false;
  for (int32_t i = 0; i < SlotCount(); ++i) {
    if (IsHandlerSlot(slots[i]) && GetHandlerEventType(slots[i].Code(), slots[i].Namespace()) == type)
      return true;
  }
  return false;
}

bool MarkupNode::HasAttributeEventHandlerFor(EventHandlerHost* host, int32_t type) const noexcept {
  return host && host->HasScriptEnvironment() && HasAttributeEventHandler(type);
}

// With a script environment the host's listeners decide; without one, handler attributes are
// looked for on this node and, unless element_only is set, on its ancestors.
bool MarkupNode::HasEventHandler(EventHandlerHost* host, int32_t type, bool element_only) noexcept {
  if (host && host->HasScriptEnvironment())
    return element_only ? host->HasListenerOnElement(this, type) : host->HasListener(this, type);
  // No environment keeps a record of handler types, so every element of the
  // path is asked.
  for (const MarkupNode* node = this; node; node = node->ParentNode()) {
    if (node->HasAttributeEventHandler(type)) return true;
    if (element_only) break;
  }
  return false;
}

Status MarkupNode::CompileEventHandler(EventHandlerHost* host, int32_t type, const uni_char* text,
                                       int32_t length) noexcept {
  if (!host) return STATUS_OK;
  // Constructing can succeed and still leave no environment, so its presence is tested afterwards;
  // without one, or with scripting off, the text is skipped and the answer is STATUS_OK.
  RETURN_IF_ERROR(host->ConstructScriptEnvironment());
  if (!host->HasScriptEnvironment() || !host->IsScriptingEnabled()) return STATUS_OK;
  // The node's script object has to exist before a handler is set on it.
  if (!host->HasNodeObject(this)) RETURN_IF_ERROR(host->MakeNodeObject(this));
  return host->SetHandlerFromText(this, type, text, length);
}

Status MarkupNode::CompileEventHandlers(EventHandlerHost* host) noexcept {
  const AttrEntry* slots = IsElement() ? Slots() : nullptr;
  if (!slots) return STATUS_OK;
  for (int32_t i = 0; i < SlotCount(); ++i) {
    if (!IsHandlerSlot(slots[i])) continue;
    const uint32_t kind = NamespaceTypeOfSlot(this, slots[i]);
    bool seen = false;
    // Looks back through the earlier slots, so of two attributes with the same code and kind the
    // first one is compiled and later ones are skipped.
    for (int32_t j = 0; j < i && !seen; ++j)
      seen = IsHandlerSlot(slots[j]) && slots[j].Code() == slots[i].Code() &&
             NamespaceTypeOfSlot(this, slots[j]) == kind;
    if (seen) continue;
    const uni_char* text = GetAttributeValueAt(i);
    // A handler attribute without a value is compiled as empty text, since the length is measured
    // next.
    if (!text) text = MARKUP_EMPTY_TEXT;
    // The first failure ends the loop; handlers set before it stay set.
    RETURN_IF_ERROR(CompileEventHandler(host, GetHandlerEventType(slots[i].Code(), slots[i].Namespace()),
                                        text, static_cast<int32_t>(UniStrLen(text))));
  }
  return STATUS_OK;
}
