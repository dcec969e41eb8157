#include "core/pages/loading/page_markup_environment.h"

#include "core/canvas/canvas.h"
#include "core/doctree/document/markup_document.h"
#include "core/doctree/hooks/wml_window.h"
#include "core/forms/field_value.h"
#include "core/pages/document/page_document.h"
#include "core/security/origin/origin_checker.h"
#include "core/style/declarations/style_attr_value.h"
#include "core/style/media/media_attr_value.h"

Status PageMarkupEnvironment::ParseStyleAttribute(std::u16string_view text, const UrlHandle& base,
                                                  Own<AttrValueObject>* out) {
  MarkupDocument* document = page_->GetMarkupDocument();
  return CssMakeStyleAttrValue(text, base, document ? document->State() : nullptr, out);
}

Status PageMarkupEnvironment::ParseMediaAttribute(std::u16string_view text,
                                                  Own<AttrValueObject>* out) {
  return CssParseMediaAttribute(text, true, out);
}

// SVG values stay text: the parser stores them as written.
Status PageMarkupEnvironment::ParseSvgAttribute(MarkupNode*, int32_t, int32_t, std::u16string_view,
                                                uintptr_t*, uint32_t*) {
  return STATUS_NOT_SUPPORTED;
}

// Without a script environment a handler is kept as its attribute text.
Status PageMarkupEnvironment::CompileEventHandler(MarkupNode*, int32_t, std::u16string_view) {
  return STATUS_OK;
}

// A deck's document has its navigation's WML window; other pages none.
Status PageMarkupEnvironment::EnsureWmlContext() {
  MarkupDocument* document = page_->GetMarkupDocument();
  WmlWindow* wml = document ? document->GetWmlWindow() : nullptr;
  return wml ? wml->EnsureWmlContext() : STATUS_NOT_SUPPORTED;
}
// A page whose window runs no scripts, or with nothing to make an
// environment, has none.
Status PageMarkupEnvironment::ConstructScriptEnvironment() {
  const Status made = page_->ConstructScriptEnvironment();
  if (made == STATUS_NO_MEMORY) return made;
  return page_->GetScriptDomEnv() ? STATUS_OK : STATUS_NOT_SUPPORTED;
}

bool PageMarkupEnvironment::HasScriptEnvironment() { return page_->GetScriptDomEnv() != nullptr; }

Status PageMarkupEnvironment::RegisterXmlEventsListener(MarkupNode*, XmlEventsListener*) {
  return STATUS_OK;
}

Status PageMarkupEnvironment::RebindXmlEventsListener(MarkupNode*, XmlEventsListener*) {
  return STATUS_OK;
}

Status PageMarkupEnvironment::AssociateFormControl(MarkupNode*, std::u16string_view) {
  return STATUS_OK;
}

// No canvas object while the "Enable Canvas" preference is off for the
// page's host: the element then shows its fallback content.
Status PageMarkupEnvironment::CreateCanvasObject(MarkupNode* element, Own<AttrValueObject>* out) {
  out->reset();
  if (!canvas_host_.IsCanvasEnabled()) return STATUS_OK;
  Own<Canvas> canvas = MakeOwn<Canvas>(element, &canvas_host_);
  if (!canvas) return STATUS_NO_MEMORY;
  *out = std::move(canvas);
  return STATUS_OK;
}

// An element whose kind keeps no value (an unknown input type) holds
// none: every value in the slot is a form value the forms area made.
Status PageMarkupEnvironment::CreateFormValue(MarkupNode* element, Own<AttrValueObject>* out) {
  out->reset();
  MarkupDocument* document = page_->GetMarkupDocument();
  Own<FieldValue> value;
  const Status status =
      FieldValue::CreateForElement(element, document ? document->State() : nullptr, &value);
  if (status == STATUS_NOT_SUPPORTED) return STATUS_OK;
  RETURN_IF_ERROR(status);
  *out = std::move(value);
  return STATUS_OK;
}

Status PageMarkupEnvironment::BindObjectPlugin(MarkupNode*, std::u16string_view) {
  return STATUS_OK;
}

// A charset is lent only within the document's origin; without the core's
// origin checker nothing is.
bool PageMarkupEnvironment::AllowsLinkCharset(const UrlHandle& document_url,
                                              const char* document_charset, const UrlHandle& url,
                                              const char* charset) {
  OriginChecker* checker = OriginChecker::Current();
  if (!checker) return false;
  bool allowed = false;
  if (checker->Check(ORIGIN_CHECK_CHARSET,
                     OriginInfo::FromUrlAndContext(&document_url, document_charset),
                     OriginInfo::FromUrlAndContext(&url, charset), &allowed) != STATUS_OK)
    return false;
  return allowed;
}

Status PageMarkupEnvironment::AnnounceSvgElement(MarkupNode*) { return STATUS_OK; }

// Without a WML window there are no variables to replace.
Status PageMarkupEnvironment::SubstituteWmlVariables(std::u16string_view text, UniString* out) {
  MarkupDocument* document = page_->GetMarkupDocument();
  WmlWindow* wml = document ? document->GetWmlWindow() : nullptr;
  return wml ? wml->SubstituteVariables(text, out)
             : out->Set(text.data(), static_cast<int>(text.size()));
}

bool PageMarkupEnvironment::IsWrapperDocument() { return page_->IsWrapperDocument(); }
