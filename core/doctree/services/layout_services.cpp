// What layout, plug-ins and the page ask of an element beyond its
// attributes: a restyle of the whole document, the boxes a change of the
// display settings affects, white space taken out for a transformation and
// the private values other parts keep on the element.
#include "core/base/strings/uni_cstring.h"
#include "core/doctree/document/markup_document.h"
#include "core/doctree/document/markup_module.h"
#include "core/doctree/hooks/element_style_objects.h"
#include "core/doctree/hooks/layout_node.h"
#include "core/doctree/hooks/markup_services.h"
#include "core/doctree/layout/page_layout_state.h"
#include "core/doctree/loads/inline_load_record.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/builder/page_document_view.h"
#include "core/doctree/xml/whitespace_strip.h"
#include "core/doctree/xml/xml_element_names.h"
#include "core/xml/xml_names.h"
#include "core/xml/xml_ns_registry.h"

namespace {

constexpr int32_t XML_SPACE_CODE = 11;

// The xml:space of the element or of its nearest ancestor that has one;
// null when none has.
const uni_char* XmlSpaceInForce(const MarkupNode* element) noexcept {
  for (const MarkupNode* walk = element; walk; walk = walk->ParentNode()) {
    if (!walk->IsElement()) continue;
    const int32_t index =
        walk->FindAttributeIndex(XML_SPACE_CODE, nullptr, XML_NS_INDEX_XML, true, false, false);
    if (index >= 0) return walk->GetAttributeAsStringAt(index, XML_SPACE_CODE, false, nullptr);
  }
  return nullptr;
}

Status StoreNumber(MarkupNode* element, int32_t code, uint32_t kind, uintptr_t value) noexcept {
  return element->SetAttribute(code, kind, value, false, ATTR_GROUP_MARKUP, true, false, false,
                               false, false) < 0
             ? STATUS_NO_MEMORY
             : STATUS_OK;
}

}  // namespace

int32_t MarkupNode::RestyleDocument(MarkupDocument* document, bool* reflowed, bool restyle_all,
                                    bool interruptible) noexcept {
  *reflowed = false;
  PageLayoutState* layout = document ? document->LayoutState() : nullptr;
  if (!layout) return 0;
  return layout->ReflowDocument(reflowed, restyle_all, interruptible);
}

BoxContent* MarkupNode::GetContentObject() const noexcept {
  const LayoutNode* box = GetLayoutBox();
  return box && box->IsReplaced() ? box->GetContent() : nullptr;
}

void MarkupNode::MarkSettingDependentBoxes(PageDocumentView* page) noexcept {
  const TreeNode* end = NextAfterSubtree();
  for (TreeNode* walk = this; walk && walk != end;) {
    auto* node = static_cast<MarkupNode*>(walk);
    LayoutNode* box = node->GetLayoutBox();
    if (!box) {
      walk = node->NextAfterSubtree();
      continue;
    }
    if (box->DependsOnDisplaySettings()) node->MarkBoxDirty(page, false, false);
    walk = walk->Next();
  }
}

Status MarkupNode::RemoveWhitespaceText(const DocumentContext& context,
                                        WhitespaceStripFilter* filter) noexcept {
  bool strip = false;
  if (filter && IsElement()) {
    XmlNsName name;
    SetNsNameFromElement(&name, this);
    strip = filter->ShouldStrip(name);
  }
  const uni_char* space = XmlSpaceInForce(this);
  const bool preserve = space && UniStrCompare8(space, "preserve") == 0;
  return StripWhitespaceText(context.markup, filter, this, strip, preserve);
}

namespace {

Status MakeStyleObject(MarkupNode* element, int32_t mode, const uni_char* pseudo_element,
                       StyleObjectHost* host, StyleDeclBinding** out) noexcept {
  *out = nullptr;
  MarkupModule* module = MarkupModule::Active();
  ElementStyleObjects* objects = module ? module->StyleObjects() : nullptr;
  if (!objects) return STATUS_ERROR;
  return objects->Create(element, mode, pseudo_element, host, out);
}

}  // namespace

Status MarkupNode::CreateInlineStyleObject(StyleDeclBinding** out, StyleObjectHost* host) noexcept {
  return MakeStyleObject(this, ElementStyleObjects::MODE_DECLARATIONS, nullptr, host, out);
}

Status MarkupNode::CreateComputedStyleObject(StyleDeclBinding** out, StyleObjectHost* host,
                                             const uni_char* pseudo_element) noexcept {
  return MakeStyleObject(this, ElementStyleObjects::MODE_COMPUTED, pseudo_element, host, out);
}

Status MarkupNode::CreateCurrentStyleObject(StyleDeclBinding** out,
                                            StyleObjectHost* host) noexcept {
  return MakeStyleObject(this, ElementStyleObjects::MODE_CURRENT, nullptr, host, out);
}

Status MarkupNode::SetScriptLayoutFlag(bool flag) noexcept {
  return StoreNumber(this, ATTR_PRIVATE_SCRIPT_LAYOUT_FLAG, ATTR_BOOL, flag ? 1 : 0);
}

Status MarkupNode::SetLayoutContentNumbers(int32_t first, int32_t second) noexcept {
  RETURN_IF_ERROR(StoreNumber(this, ATTR_PRIVATE_SCROLL_X, ATTR_NUMBER,
                              static_cast<uintptr_t>(static_cast<uint32_t>(first))));
  return StoreNumber(this, ATTR_PRIVATE_SCROLL_Y, ATTR_NUMBER,
                     static_cast<uintptr_t>(static_cast<uint32_t>(second)));
}

Status MarkupNode::SetPluginObject(void* object) noexcept {
  return StoreNumber(this, ATTR_PRIVATE_PLUGIN_OBJECT, ATTR_NUMBER,
                     reinterpret_cast<uintptr_t>(object));
}

void* MarkupNode::GetPluginObject() const noexcept {
  if (!IsElement()) return nullptr;
  return reinterpret_cast<void*>(
      GetAttribute(ATTR_PRIVATE_PLUGIN_OBJECT, ATTR_NUMBER, 0, ATTR_GROUP_MARKUP, true));
}

void* MarkupNode::GetPluginOrLayoutObject() const noexcept {
  if (LayoutNode* box = GetLayoutBox()) return box->GetOfferedObject();
  return GetPluginObject();
}

void MarkupNode::DeletePluginObject() noexcept {
  if (!GetPluginObject()) return;
  MarkupModule* module = MarkupModule::Active();
  if (ElementReleaseHooks* hooks = module ? module->ReleaseHooks() : nullptr)
    hooks->DeletePluginObject(this);
  // The hooks may have cleared it; a failed store cannot happen for a slot
  // that exists.
  (void)SetPluginObject(nullptr);
}

InlineLoadRecord* MarkupNode::GetInlineLoadRecord(bool background) const noexcept {
  const int32_t code =
      InlineLoadAttributeCode(background ? INLINE_KIND_BACKGROUND : INLINE_KIND_IMAGE);
  return reinterpret_cast<InlineLoadRecord*>(
      GetAttribute(code, ATTR_INLINE_LOAD, 0, ATTR_GROUP_MARKUP, true));
}

void MarkupNode::ReleaseInlineLoad(bool background) noexcept {
  if (InlineLoadRecord* record = GetInlineLoadRecord(background)) record->ReleaseContent();
}
