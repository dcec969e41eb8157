// An embed's source, the parameters a plug-in is started with, and the
// notice to scripts that its instance exists.
#include "core/doctree/services/plugin_parameters.h"

#include "core/base/memory/core_alloc.h"
#include "core/base/strings/text_buffer.h"
#include "core/base/strings/uni_cstring.h"
#include "core/doctree/attributes/attr_values.h"
#include "core/doctree/hooks/markup_environment.h"
#include "core/doctree/hooks/script_load_queue_host.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/doctree/scripts/script_load_queue.h"
#include "core/xml/xml_ns_registry.h"

namespace {

constexpr char16_t PLUGIN_SPACE_NAME[] = u"pluginspace";

bool IsHtml(const MarkupNode* node, int32_t type) noexcept {
  return node->IsType(type, XML_NS_TYPE_HTML);
}

}  // namespace

void PluginParameters::Clear() noexcept {
  for (int32_t i = 0; i < count_; ++i) {
    CoreFree(names_[i]);
    CoreFree(values_[i]);
  }
  CoreFree(names_);
  CoreFree(values_);
  names_ = values_ = nullptr;
  count_ = capacity_ = 0;
}

Status PluginParameters::Allocate(int32_t capacity) noexcept {
  Clear();
  if (capacity <= 0) return STATUS_OK;
  const size_t bytes = static_cast<size_t>(capacity) * sizeof(uni_char*);
  names_ = static_cast<uni_char**>(CoreAlloc(bytes));
  values_ = names_ ? static_cast<uni_char**>(CoreAlloc(bytes)) : nullptr;
  if (!values_) {
    Clear();
    return STATUS_NO_MEMORY;
  }
  capacity_ = capacity;
  return STATUS_OK;
}

Status PluginParameters::Add(const uni_char* name, const uni_char* value) noexcept {
  if (count_ >= capacity_) return STATUS_OK;
  uni_char* name_copy = UniStrDupOrEmpty(name);
  uni_char* value_copy = name_copy ? UniStrDupOrEmpty(value) : nullptr;
  if (!value_copy) {
    CoreFree(name_copy);
    return STATUS_NO_MEMORY;
  }
  names_[count_] = name_copy;
  values_[count_] = value_copy;
  ++count_;
  return STATUS_OK;
}

const UrlHandle* MarkupNode::GetEmbedSrc(const MarkupDocState* state) const noexcept {
  const MarkupNode* element = this;
  while (element && element->GeneratedKind() == GENERATED_FIRST_LINE)
    element = element->ParentNode();
  if (!element || !IsHtml(element, HTML_ELEMENT_EMBED)) return nullptr;
  return element->GetResolvedUrlAttribute(HTML_ATTRIBUTE_SRC, 0, false, state);
}

Status MarkupNode::GetPluginParameters(const uni_char* plugin_space,
                                       PluginParameters* out) const noexcept {
  out->Clear();
  const bool with_children = IsHtml(this, HTML_ELEMENT_APPLET) || IsHtml(this, HTML_ELEMENT_OBJECT);
  if (!with_children && !IsHtml(this, HTML_ELEMENT_EMBED)) return STATUS_OK;
  auto* list = reinterpret_cast<const ParamList*>(
      GetAttribute(ATTR_PRIVATE_PARAMS, ATTR_PARAM_LIST, 0, ATTR_GROUP_MARKUP, true));
  int32_t capacity = list ? list->Count() : 0;
  if (with_children) {
    for (const MarkupNode* child = FirstChildNode(); child; child = child->NextSiblingNode()) {
      if (IsHtml(child, HTML_ELEMENT_PARAM)) ++capacity;
    }
    ++capacity;
  }
  RETURN_IF_ERROR(out->Allocate(capacity));
  Status status = STATUS_OK;
  for (int32_t i = 0; list && i < list->Count() && status == STATUS_OK; ++i)
    status = out->Add(list->Name(i), list->Value(i));
  if (with_children) {
    TextBuffer name_buffer;
    TextBuffer value_buffer;
    for (const MarkupNode* child = FirstChildNode(); child && status == STATUS_OK;
         child = child->NextSiblingNode()) {
      if (!IsHtml(child, HTML_ELEMENT_PARAM)) continue;
      const uni_char* name =
          child->GetAttributeAsString(HTML_ATTRIBUTE_NAME, 0, false, false, &name_buffer);
      // A param without a name gives the plug-in nothing to read.
      if (!name || !*name) continue;
      status = out->Add(
          name, child->GetAttributeAsString(HTML_ATTRIBUTE_VALUE, 0, false, false, &value_buffer));
    }
    if (status == STATUS_OK) status = out->Add(PLUGIN_SPACE_NAME, plugin_space);
  }
  // Nothing half-made: the plug-in starts with every parameter or none.
  if (status != STATUS_OK) out->Clear();
  return status;
}

Status MarkupNode::NotifyPluginCreated(MarkupDocState* state) noexcept {
  MarkupEnvironment* environment = state ? state->Environment() : nullptr;
  if (!environment) return STATUS_OK;
  RETURN_IF_ERROR(environment->ConstructScriptEnvironment());
  ScriptLoadHost* host = state->GetScriptLoadQueue()->Host();
  DomEnv* scripts = host ? host->ScriptEnvironment() : nullptr;
  return scripts ? scripts->OnPluginCreated(this) : STATUS_OK;
}
