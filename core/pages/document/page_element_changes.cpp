#include "core/pages/document/page_element_changes.h"

#include "core/base/strings/text_buffer.h"
#include "core/base/strings/uni_cstring.h"
#include "core/canvas/canvas.h"
#include "core/doctree/document/markup_document.h"
#include "core/doctree/hooks/layout_node.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/forms/check_field_value.h"
#include "core/forms/field_value.h"
#include "core/forms/form_input_type.h"
#include "core/forms/form_registry.h"
#include "core/forms/form_widget_binding.h"
#include "core/layout/content/box_content.h"
#include "core/pages/completion/page_scripts.h"
#include "core/pages/document/page_document.h"
#include "core/pages/forms/page_form_document.h"
#include "core/pages/frames/frame_node.h"
#include "core/pages/frames/page_inline_frames.h"
#include "core/pages/layout/page_canvas_host.h"
#include "core/pages/layout/page_form_controls.h"
#include "core/pages/layout/page_layout_hosts.h"
#include "core/pages/loading/page_inline_loads.h"
#include "core/pages/navigation/navigation_manager.h"
#include "core/url/resource/url_handle.h"
#include "core/xml/xml_ns_registry.h"

bool PageElementChanges::IsShown() { return page_->IsShown(); }

// The switch layout's pictures follow: a page that shows no images takes
// a new source as a load that ended at once.
bool PageElementChanges::ShowsImages() {
  return (page_->GetViewFlags() & PAGE_VIEW_SHOWS_IMAGES) != 0;
}

int32_t PageElementChanges::LoadInline(MarkupNode* element, const UrlHandle& url, int32_t kind) {
  if (url.IsEmpty()) return 0;
  return page_->InlineWork().LoadInline(url, kind, nullptr, element, false, false, false, false);
}

// Without scripts no handler can hear the event.
Status PageElementChanges::SendEvent(MarkupNode* element, int32_t type) {
  PageScripts* scripts = page_->GetPageScripts();
  if (!scripts) return STATUS_OK;
  bool ran = false;
  return scripts->SendEvent(element, type, nullptr, &ran);
}

FrameNode* PageElementChanges::FindFrame(const MarkupNode* element) const noexcept {
  if (FrameNode* frame = page_->GetInlineFrames()->FindFrame(element)) return frame;
  FrameNode* root = page_->GetFramesetRoot();
  for (FrameNode* frame = root; frame; frame = frame->NextInOrder())
    if (frame != root && frame->GetOwnElement() == element) return frame;
  return nullptr;
}

Status PageElementChanges::OpenInElementFrame(MarkupNode* element, const UrlHandle& url,
                                              bool* opened) {
  *opened = false;
  FrameNode* frame = FindFrame(element);
  if (!frame) {
    // A frame the element is about to get is made by the pending layout.
    const int32_t reflowed = page_->Reflow(true, false, false);
    if (reflowed == STATUS_NO_MEMORY.Value()) return STATUS_NO_MEMORY;
    frame = FindFrame(element);
  }
  NavigationManager* manager = frame ? frame->GetNavigationManager() : nullptr;
  if (!manager) return STATUS_OK;
  if (!manager->GetMessageRouter()) manager->SetMessageRouter(page_->GetMessageRouter());
  // No script's own address is known here: the page's stands as referrer.
  RETURN_IF_ERROR(manager->OpenUrl(url, page_->GetUrl()));
  *opened = true;
  return STATUS_OK;
}

Status PageElementChanges::ResizeCanvas(MarkupNode* canvas, int32_t size, bool vertical) {
  Canvas* object = PageCanvasHost::CanvasOf(canvas);
  if (!object) return STATUS_OK;
  return vertical ? object->SetSize(object->GetWidth(), size)
                  : object->SetSize(size, object->GetHeight());
}

// The page's environment registers no XML Events listeners, so none needs
// its observer found again.
Status PageElementChanges::RebindXmlEventsListeners() { return STATUS_OK; }

Status PageElementChanges::RenameForm(MarkupNode* form) {
  PageFormDocument* forms = page_->GetFormDocument();
  if (!forms) return STATUS_NO_MEMORY;
  return FormRegistry::RenameForm(forms, form);
}

Status PageElementChanges::RegroupRadio(MarkupNode* radio) {
  PageFormDocument* forms = page_->GetFormDocument();
  if (!forms) return STATUS_NO_MEMORY;
  return FormRegistry::RegroupRadio(forms, radio);
}

Status PageElementChanges::ChangeInputType(MarkupNode* input) {
  MarkupDocument* markup = page_->GetMarkupDocument();
  // The attribute writes below, without the page's changes in their
  // context, change only the tree: no reaction runs again.
  DocumentContext context;
  if (markup) context.state = markup->State();
  FieldValue* old_value = FieldValue::Of(input);
  // The old widget goes now, its text back in the old value: it would
  // read and write a value of another kind until the box is rebuilt.
  LayoutNode* box = input->GetLayoutBox();
  BoxContent* content = box && box->IsFormControlContent() ? box->GetContent() : nullptr;
  if (content) content->Deactivate(dynamic_cast<PageLayoutHosts*>(page_->GetLayoutHost()));
  Own<FieldValue> made;
  const Status status = FieldValue::CreateForElement(input, context.state, &made);
  if (status == STATUS_NOT_SUPPORTED) {
    input->RemoveAttribute(ATTR_PRIVATE_FORM_VALUE, ATTR_GROUP_MARKUP, true);
    return STATUS_OK;
  }
  if (status.IsError()) {
    // The element keeps the value it has, and the type that goes with it.
    if (old_value && *old_value->GetTypeName()) {
      const uni_char* name = old_value->GetTypeName();
      (void)input->SetAttributeText(context, HTML_ATTRIBUTE_TYPE, nullptr, XML_NS_INDEX_HTML, name,
                                    static_cast<int32_t>(UniStrLen(name)), false, false);
    }
    return status;
  }
  // A hidden input shows its value attribute: the text the old value
  // kept goes there, once the old value is gone.
  UniString kept;
  const bool keep = input->GetInputType() == FORM_INPUT_HIDDEN && old_value &&
                    old_value->GetKind() == FieldValue::KIND_TEXT &&
                    (old_value->GetFlags() & FieldValue::FLAG_CHANGED);
  if (keep) RETURN_IF_ERROR(old_value->GetText(input, &kept));
  if (old_value) RETURN_IF_ERROR(FieldValue::TakeStateFrom(made.get(), *old_value));
  // The old widget is gone: the new value lives in the element.
  made->SetFlags(FieldValue::FLAG_IN_WIDGET, false);
  if (input->SetAttribute(ATTR_PRIVATE_FORM_VALUE, ATTR_VALUE_OBJECT,
                          reinterpret_cast<uintptr_t>(made.get()), true, ATTR_GROUP_MARKUP, true,
                          false, false, false, false) < 0)
    return STATUS_NO_MEMORY;
  made.release();
  if (!keep) return STATUS_OK;
  return input->SetAttributeText(context, HTML_ATTRIBUTE_VALUE, nullptr, XML_NS_INDEX_HTML,
                                 kept.CStr() ? kept.CStr() : u"", kept.Length(), false, false);
}

Status PageElementChanges::FieldAttributeChanged(MarkupNode* input, int32_t code,
                                                 bool in_document) {
  const int32_t type = input->GetInputType();
  if (code == HTML_ATTRIBUTE_CHECKED) {
    CheckFieldValue* check = CheckFieldValue::Of(input);
    if (!check) return STATUS_OK;
    // Checking a radio button unchecks the others of its group.
    return check->SetChecked(input, input->HasAttribute(HTML_ATTRIBUTE_CHECKED, 0, false),
                             page_->GetFormDocument(), true);
  }
  // Buttons, check boxes and hidden inputs show the attribute itself; a
  // file input's text is only ever the user's choice.
  if (!in_document || IsButtonInputType(type) || type == FORM_INPUT_CHECKBOX ||
      type == FORM_INPUT_RADIO || type == FORM_INPUT_HIDDEN || type == FORM_INPUT_IMAGE ||
      type == FORM_INPUT_FILE)
    return STATUS_OK;
  FieldValue* value = FieldValue::Of(input);
  if (!value) return STATUS_OK;
  TextBuffer buffer;
  const uni_char* text =
      input->GetAttributeAsString(HTML_ATTRIBUTE_VALUE, 0, false, false, &buffer);
  return value->SetText(input, text ? text : u"");
}

Status PageElementChanges::ApplyControlState(MarkupNode* control) {
  FormWidgetBinding* binding = PageFormControls::FindElementBinding(control);
  return binding ? binding->ApplyAttributes(false) : STATUS_OK;
}

void PageElementChanges::ControlDisabled(MarkupNode*) {
  PageScripts* scripts = page_->GetPageScripts();
  int32_t event_class = 0;
  int32_t type = 0;
  if (!scripts || !scripts->RunningEvent(&event_class, &type)) return;
  constexpr int32_t INPUT_EVENT_CLASS = 3;
  if (event_class != INPUT_EVENT_CLASS) return;
  // The input events that count; others of the class do not.
  if (type == 7 || type == 8 || type == 9 || type == 20 || type == 25)
    page_->SetControlDisabledDuringInput(true);
}

Status PageElementChanges::FrameAttributeChanged(MarkupNode* element, int32_t code) {
  FrameNode* frame = FindFrame(element);
  if (!frame) return STATUS_OK;
  if (code == HTML_ATTRIBUTE_MARGINWIDTH || code == HTML_ATTRIBUTE_MARGINHEIGHT) {
    frame->ReadMargins(element);
    // The frame's body takes its margins from the frame when styled.
    PageDocument* shown = frame->GetPageDocument();
    MarkupNode* root = shown ? shown->GetRootElement() : nullptr;
    if (!root) return STATUS_OK;
    root->MarkPropsDirty(shown->GetMarkupDocument(), 0, true);
    shown->PostReflowMessage(false, false);
    return STATUS_OK;
  }
  if (code == HTML_ATTRIBUTE_NORESIZE) {
    const bool fixed = element->HasAttribute(HTML_ATTRIBUTE_NORESIZE, 0, false);
    const uint32_t flags = frame->GetFlags();
    frame->SetFlags(fixed ? flags | FrameNode::FLAG_NO_RESIZE : flags & ~FrameNode::FLAG_NO_RESIZE);
    return STATUS_OK;
  }
  TextBuffer buffer;
  const uni_char* name =
      element->GetAttributeAsString(HTML_ATTRIBUTE_NAME, 0, false, false, &buffer);
  return frame->SetName(name ? name : u"");
}
