// What follows a script's attribute change beyond the tree itself: the
// script side's collections and named elements, the element's own reaction
// on the page (a new image, a frame's new document, a canvas's size, the
// forms' registry), and the walks that tell boxes of changed styles.
#include <string_view>

#include "core/base/format/uni_integer.h"
#include "core/base/strings/text_buffer.h"
#include "core/doctree/document/element_hooks.h"
#include "core/doctree/document/markup_module.h"
#include "core/doctree/hooks/element_change_host.h"
#include "core/doctree/hooks/layout_node.h"
#include "core/doctree/hooks/script_environment_view.h"
#include "core/doctree/loads/inline_load_record.h"
#include "core/doctree/lookups/access_keys.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/builder/page_document_view.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/doctree/scripts/script_queue.h"
#include "core/doctree/text/document_text.h"
#include "core/url/resource/url_handle.h"
#include "core/xml/xml_ns_registry.h"

FrameChangeListener::~FrameChangeListener() = default;
ElementChangeHost::~ElementChangeHost() = default;

namespace {

constexpr int32_t INPUT_TYPE_IMAGE = 7;
constexpr int32_t XML_ATTRIBUTE_ID = 8;
// LoadInline's answers that the Part names.
constexpr int32_t LOAD_STARTED = 1;
constexpr int32_t LOAD_REFUSED = -4095;
constexpr int32_t CANVAS_DEFAULT_WIDTH = 300;
constexpr int32_t CANVAS_DEFAULT_HEIGHT = 150;

// Collection bits of the script environment.
constexpr int32_t COLLECTION_FORM_CONTROLS = 2;
constexpr int32_t COLLECTION_OBJECT_DATA = 24;
constexpr int32_t COLLECTION_LINKS = 32;
constexpr int32_t COLLECTION_LINK_REL = 256;
constexpr int32_t COLLECTION_LABELS = 512;
constexpr int32_t COLLECTION_CLASS = 1024;

bool IsHtml(const MarkupNode* element, int32_t type) noexcept {
  return element->IsType(type, XML_NS_TYPE_HTML);
}

bool IsFormControl(const MarkupNode* element) noexcept {
  if (element->GetNamespaceType() != XML_NS_TYPE_HTML) return false;
  switch (element->Type()) {
    case HTML_ELEMENT_INPUT:
    case HTML_ELEMENT_SELECT:
    case HTML_ELEMENT_TEXTAREA:
    case HTML_ELEMENT_BUTTON:
    case HTML_ELEMENT_FIELDSET:
    case HTML_ELEMENT_KEYGEN:
    case HTML_ELEMENT_OUTPUT:
    case HTML_ELEMENT_LABEL:
    case HTML_ELEMENT_OBJECT:
      return true;
    default:
      return false;
  }
}

// xml:id, by its name: a removed one leaves no ID slot to say what it was,
// and one set as a bare presence is stored as no ID.
bool IsXmlId(int32_t code, int32_t namespace_index) noexcept {
  if (code != XML_ATTRIBUTE_ID || namespace_index == 0) return false;
  XmlNsRegistry* registry = MarkupModule::ActiveRegistry();
  return registry && registry->GetType(namespace_index) == XML_NS_TYPE_XML;
}

// The attribute lies in the HTML namespace (index 0: the element's).
bool IsHtmlAttribute(const MarkupNode* element, int32_t namespace_index) noexcept {
  const int32_t index = namespace_index ? namespace_index : element->NamespaceIndex();
  XmlNsRegistry* registry = MarkupModule::ActiveRegistry();
  return registry && registry->GetType(index) == XML_NS_TYPE_HTML;
}

int32_t CollectionBits(const MarkupNode* element, int32_t code) noexcept {
  switch (code) {
    case HTML_ATTRIBUTE_CLASS:
      return COLLECTION_CLASS;
    case HTML_ATTRIBUTE_REL:
      return IsHtml(element, HTML_ELEMENT_LINK) ? COLLECTION_LINK_REL : 0;
    case HTML_ATTRIBUTE_FOR:
      return IsHtml(element, HTML_ELEMENT_LABEL) ? COLLECTION_LABELS : 0;
    case HTML_ATTRIBUTE_HREF:
      return IsHtml(element, HTML_ELEMENT_A) || IsHtml(element, HTML_ELEMENT_AREA)
                 ? COLLECTION_LINKS
                 : 0;
    case HTML_ATTRIBUTE_TYPE:
      return IsHtml(element, HTML_ELEMENT_INPUT) ? COLLECTION_FORM_CONTROLS : 0;
    case HTML_ATTRIBUTE_FORM:
      return IsFormControl(element) ? COLLECTION_FORM_CONTROLS : 0;
    case HTML_ATTRIBUTE_DATA:
      return IsHtml(element, HTML_ELEMENT_OBJECT) ? COLLECTION_OBJECT_DATA : 0;
    default:
      return 0;
  }
}

InlineLoadRecord* ImageRecord(const MarkupNode* element) noexcept {
  return reinterpret_cast<InlineLoadRecord*>(element->GetAttribute(
      InlineLoadAttributeCode(INLINE_KIND_IMAGE), ATTR_INLINE_LOAD, 0, ATTR_GROUP_MARKUP, true));
}

// A new image source: its load starts again, and when nothing is left
// loading (a cached image, images off) the load event goes at once.
Status ReloadImage(MarkupNode* element, const DocumentContext& context) noexcept {
  ElementChangeHost* host = context.changes;
  if (InlineLoadRecord* record = ImageRecord(element))
    record->SetFlag(InlineLoadRecord::FLAG_EVENT_SENT, false);
  element->RemoveAttribute(ATTR_PRIVATE_EVENT_RAISED, ATTR_GROUP_MARKUP, true);
  int32_t result = LOAD_REFUSED;
  if (host->ShowsImages()) {
    const UrlHandle* url =
        element->GetResolvedUrlAttribute(HTML_ATTRIBUTE_SRC, 0, false, context.state);
    if (!url && element->HasAttribute(HTML_ATTRIBUTE_SRC, 0, false)) return STATUS_NO_MEMORY;
    if (url) result = host->LoadInline(element, *url, INLINE_KIND_IMAGE);
  }
  if (result == STATUS_NO_MEMORY.Value()) return STATUS_NO_MEMORY;
  if (result == LOAD_STARTED) return STATUS_OK;
  const InlineLoadRecord* record = ImageRecord(element);
  if (record && record->HasFlag(InlineLoadRecord::FLAG_EVENT_SENT)) return STATUS_OK;
  return host->SendEvent(element, EVENT_TYPE_LOAD);
}

Status OpenInFrame(MarkupNode* element, const DocumentContext& context,
                   FrameChangeListener* listener, int32_t code) noexcept {
  const UrlHandle* url = element->GetResolvedUrlAttribute(code, 0, false, context.state);
  if (!url) return element->HasAttribute(code, 0, false) ? STATUS_NO_MEMORY : STATUS_OK;
  bool opened = false;
  RETURN_IF_ERROR(context.changes->OpenInElementFrame(element, *url, &opened));
  if (opened && listener) listener->Notify(element);
  return STATUS_OK;
}

// A canvas side below 1 (or gone) takes its default, which the attribute
// then holds as a number.
Status ResizeCanvas(MarkupNode* canvas, const DocumentContext& context, int32_t slot_index,
                    int32_t code) noexcept {
  if (!canvas->GetAttribute(ATTR_PRIVATE_OBJECT, ATTR_VALUE_OBJECT, 0, ATTR_GROUP_MARKUP, true))
    return STATUS_OK;
  const bool vertical = code == HTML_ATTRIBUTE_HEIGHT;
  const int32_t fallback = vertical ? CANVAS_DEFAULT_HEIGHT : CANVAS_DEFAULT_WIDTH;
  int32_t size = fallback;
  if (slot_index >= 0 && slot_index < canvas->SlotCount()) {
    const AttrEntry slot = canvas->Slots()[slot_index];
    if (slot.Code() == code) {
      // A side below 1 is kept as the text the script gave.
      if (slot.Kind() == ATTR_NUMBER) {
        size = static_cast<int32_t>(static_cast<intptr_t>(slot.value));
      } else {
        TextBuffer buffer;
        const uni_char* text = canvas->GetAttributeAsStringAt(slot_index, code, false, &buffer);
        size = text ? UniAtoi(text) : 0;
      }
      if (size < 1) {
        size = fallback;
        canvas->SetAttributeAt(slot_index, code, ATTR_NUMBER, static_cast<uintptr_t>(size),
                               slot.Namespace(), false, slot.IsSpecial(), slot.IsId(),
                               slot.IsSpecified(), false);
      }
    }
  }
  return context.changes->ResizeCanvas(canvas, size, vertical);
}

Status ReactOnPage(MarkupNode* element, const DocumentContext& context,
                   FrameChangeListener* listener, int32_t slot_index, int32_t code) noexcept {
  const int32_t type = element->Type();
  if (code == HTML_ATTRIBUTE_SRC &&
      (type == HTML_ELEMENT_IMG ||
       (type == HTML_ELEMENT_INPUT && element->GetInputType() == INPUT_TYPE_IMAGE)))
    return ReloadImage(element, context);
  if (context.changes->IsShown() &&
      ((code == HTML_ATTRIBUTE_SRC &&
        (type == HTML_ELEMENT_FRAME || type == HTML_ELEMENT_IFRAME)) ||
       (code == HTML_ATTRIBUTE_DATA && type == HTML_ELEMENT_OBJECT)))
    return OpenInFrame(element, context, listener, code);
  if (type == HTML_ELEMENT_CANVAS &&
      (code == HTML_ATTRIBUTE_WIDTH || code == HTML_ATTRIBUTE_HEIGHT))
    return ResizeCanvas(element, context, slot_index, code);
  return STATUS_OK;
}

// A shown control's widget is made from these attributes: a change needs
// a new widget, which the rebuilt box makes.
bool ShapesWidget(const MarkupNode* element, int32_t code) noexcept {
  switch (element->Type()) {
    case HTML_ELEMENT_SELECT:
      return code == HTML_ATTRIBUTE_SIZE || code == HTML_ATTRIBUTE_MULTIPLE;
    case HTML_ELEMENT_TEXTAREA:
      return code == HTML_ATTRIBUTE_ROWS || code == HTML_ATTRIBUTE_COLS;
    case HTML_ELEMENT_INPUT:
      return code == HTML_ATTRIBUTE_TYPE;
    default:
      return false;
  }
}

// The widget state these attributes give is taken at once, before the
// next layout: a disabled control must not take input meanwhile.
MarkupNode* ControlOfState(MarkupNode* element, int32_t code) noexcept {
  const int32_t type = element->Type();
  if (code == HTML_ATTRIBUTE_READONLY)
    return type == HTML_ELEMENT_INPUT || type == HTML_ELEMENT_TEXTAREA ? element : nullptr;
  if (code != HTML_ATTRIBUTE_DISABLED) return nullptr;
  switch (type) {
    case HTML_ELEMENT_INPUT:
    case HTML_ELEMENT_SELECT:
    case HTML_ELEMENT_BUTTON:
    case HTML_ELEMENT_TEXTAREA:
    case HTML_ELEMENT_FIELDSET:
      return element;
    case HTML_ELEMENT_OPTION:
      // An option's row is the select's widget's.
      for (MarkupNode* up = element->ParentNode(); up; up = up->ParentNode())
        if (up->IsType(HTML_ELEMENT_SELECT, XML_NS_TYPE_HTML)) return up;
      return nullptr;
    default:
      return nullptr;
  }
}

// The parent lays the element out: an object its params, a line its
// control's styled widget.
bool ShapesParent(const MarkupNode* element, int32_t code) noexcept {
  switch (element->Type()) {
    case HTML_ELEMENT_INPUT:
    case HTML_ELEMENT_SELECT:
    case HTML_ELEMENT_TEXTAREA:
      return code == HTML_ATTRIBUTE_STYLE;
    case HTML_ELEMENT_PARAM:
      return code == HTML_ATTRIBUTE_NAME || code == HTML_ATTRIBUTE_VALUE;
    default:
      return false;
  }
}

// The element's key from its attribute goes and the new one takes its
// place; a key its style gave stays.
Status ChangeAccessKey(MarkupNode* element, MarkupDocState* state) noexcept {
  for (AccessKeyRecord* record = state->AccessKeys().First(); record;) {
    AccessKeyRecord* next = static_cast<AccessKeyRecord*>(record->Next());
    if (record->Element() == element && !record->RegisteredByAttribute()) {
      const uni_char key = record->Key();
      state->UnregisterAccessKey(std::u16string_view(&key, 1));
    }
    record = next;
  }
  TextBuffer buffer;
  const uni_char* key = element->GetAttributeAsString(HTML_ATTRIBUTE_ACCESSKEY, XML_NS_INDEX_HTML,
                                                      false, false, &buffer);
  if (!key) return STATUS_OK;
  return state->RegisterAccessKey(key, element);
}

bool IsFrameHolder(const MarkupNode* element) noexcept {
  const int32_t type = element->Type();
  return type == HTML_ELEMENT_FRAME || type == HTML_ELEMENT_IFRAME || type == HTML_ELEMENT_OBJECT;
}

// The element's font is the first usable one its new face list names;
// none (or no list) leaves it none, not the one the old list named.
Status TakeFace(MarkupNode* element) noexcept {
  TextBuffer buffer;
  const uni_char* faces =
      element->GetAttributeAsString(HTML_ATTRIBUTE_FACE, XML_NS_INDEX_HTML, false, false, &buffer);
  return element->StoreFontNumber(faces ? FirstKnownFontFace(faces) : -1, -1);
}

Status ReactAsControl(MarkupNode* element, const DocumentContext& context, int32_t code) noexcept {
  if (ShapesWidget(element, code)) element->MarkStructureDirty(context.page, 0);
  if (ShapesParent(element, code))
    if (MarkupNode* parent = element->ParentNode()) parent->MarkStructureDirty(context.page, 0);
  if (MarkupNode* control = ControlOfState(element, code)) {
    if (code == HTML_ATTRIBUTE_DISABLED && element->HasAttribute(code, 0, false))
      context.changes->ControlDisabled(element);
    return context.changes->ApplyControlState(control);
  }
  return STATUS_OK;
}

}  // namespace

void MarkupNode::NotifyCollectionsOfAttributeChange(const DocumentContext& context, int32_t code,
                                                    int32_t namespace_index) noexcept {
  if (!context.script || !IsElement() || GetNamespaceType() != XML_NS_TYPE_HTML) return;
  if (!IsHtmlAttribute(this, namespace_index)) return;
  const int32_t bits = CollectionBits(this, code);
  if (bits) context.script->CollectionsChanged(this, bits);
}

Status MarkupNode::ApplyAttributeChange(const DocumentContext& context,
                                        FrameChangeListener* listener, int32_t slot_index,
                                        int32_t code, int32_t namespace_index, bool id) noexcept {
  if (!IsElement()) return STATUS_OK;
  const bool html =
      GetNamespaceType() == XML_NS_TYPE_HTML && IsHtmlAttribute(this, namespace_index);
  if (html && context.changes && context.state)
    RETURN_IF_ERROR(ReactOnPage(this, context, listener, slot_index, code));

  const bool id_attribute =
      id || (slot_index >= 0 && slot_index < SlotCount() && Slots()[slot_index].IsId()) ||
      IsXmlId(code, namespace_index);
  if ((html && (code == HTML_ATTRIBUTE_ID || code == HTML_ATTRIBUTE_NAME)) || id_attribute) {
    if (context.script) context.script->NamesChanged(this);
    if (!IsInDocument()) return STATUS_OK;
    // The attribute setters moved the element in the document's name index
    // while they still had its old texts.
    if (id_attribute && context.changes)
      RETURN_IF_ERROR(context.changes->RebindXmlEventsListeners());
  }
  // In the document or not: a number kept from the old list would show
  // once the element is put back.
  if (html && code == HTML_ATTRIBUTE_FACE) RETURN_IF_ERROR(TakeFace(this));
  if (!html || !context.changes) return STATUS_OK;
  // A new type needs a value of its kind, in the document or not.
  if (code == HTML_ATTRIBUTE_TYPE && Type() == HTML_ELEMENT_INPUT)
    RETURN_IF_ERROR(context.changes->ChangeInputType(this));
  if ((code == HTML_ATTRIBUTE_CHECKED || code == HTML_ATTRIBUTE_VALUE) &&
      Type() == HTML_ELEMENT_INPUT)
    RETURN_IF_ERROR(context.changes->FieldAttributeChanged(this, code, IsInDocument()));
  if (!IsInDocument()) return STATUS_OK;
  RETURN_IF_ERROR(ReactAsControl(this, context, code));
  if (code == HTML_ATTRIBUTE_ACCESSKEY && context.state)
    RETURN_IF_ERROR(ChangeAccessKey(this, context.state));
  if ((code == HTML_ATTRIBUTE_NAME || code == HTML_ATTRIBUTE_NORESIZE) && IsFrameHolder(this))
    RETURN_IF_ERROR(context.changes->FrameAttributeChanged(this, code));
  // An object's frame keeps the margins it was made with.
  if ((code == HTML_ATTRIBUTE_MARGINWIDTH || code == HTML_ATTRIBUTE_MARGINHEIGHT) &&
      IsFrameHolder(this) && Type() != HTML_ELEMENT_OBJECT)
    RETURN_IF_ERROR(context.changes->FrameAttributeChanged(this, code));
  if (code == HTML_ATTRIBUTE_ID && Type() == HTML_ELEMENT_FORM)
    return context.changes->RenameForm(this);
  if (Type() != HTML_ELEMENT_INPUT) return STATUS_OK;
  // A radio button given another type leaves its group too, or checking
  // the group's buttons would go on unchecking it.
  const bool radio = GetInputType() == INPUT_TYPE_RADIO_BUTTON;
  if (((code == HTML_ATTRIBUTE_NAME || code == HTML_ATTRIBUTE_FORM) && radio) ||
      code == HTML_ATTRIBUTE_TYPE)
    return context.changes->RegroupRadio(this);
  return STATUS_OK;
}

Status MarkupNode::NotifyBoxesOfStyleChange(LayoutPageDocument* document) noexcept {
  const TreeNode* end = NextAfterSubtree();
  for (TreeNode* walk = this; walk && walk != end; walk = walk->Next()) {
    LayoutNode* box = static_cast<MarkupNode*>(walk)->GetLayoutBox();
    if (box && box->OnStyleChanged(document) == STATUS_NO_MEMORY.Value()) return STATUS_NO_MEMORY;
  }
  return STATUS_OK;
}

void MarkupNode::MarkSvgImagesDirty(PageDocumentView* page) noexcept {
  const TreeNode* end = NextAfterSubtree();
  for (TreeNode* walk = this; walk && walk != end; walk = walk->Next()) {
    auto* node = static_cast<MarkupNode*>(walk);
    const LayoutNode* box = node->GetLayoutBox();
    if (box && box->IsSvgImageContent()) node->MarkBoxDirty(page, true, false);
  }
}
