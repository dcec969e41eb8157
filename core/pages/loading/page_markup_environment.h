// PageMarkupEnvironment: what building a page's elements asks of the page.
// Style and media attributes are parsed for real and canvas elements get
// their drawing surface, form controls their values; a page has no script,
// plug-in or WML service of its own yet, so that work is declined as for a
// document without them.
// Owned by its page.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/doctree/hooks/markup_environment.h"
#include "core/pages/layout/page_canvas_host.h"

class PageDocument;

class PageMarkupEnvironment final : public MarkupEnvironment {
 public:
  explicit PageMarkupEnvironment(PageDocument* page) noexcept : page_(page), canvas_host_(page) {}

  PageCanvasHost* GetCanvasHost() noexcept { return &canvas_host_; }

  Status ParseStyleAttribute(std::u16string_view text, const UrlHandle& base,
                             Own<AttrValueObject>* out) override;
  Status ParseMediaAttribute(std::u16string_view text, Own<AttrValueObject>* out) override;
  Status ParseSvgAttribute(MarkupNode*, int32_t, int32_t, std::u16string_view, uintptr_t*,
                           uint32_t*) override;
  void NoteHandlerType(int32_t) override {}
  Status CompileEventHandler(MarkupNode*, int32_t, std::u16string_view) override;
  Status EnsureWmlContext() override;
  Status ConstructScriptEnvironment() override;
  bool HasScriptEnvironment() override;
  Status RegisterXmlEventsListener(MarkupNode*, XmlEventsListener*) override;
  Status RebindXmlEventsListener(MarkupNode*, XmlEventsListener*) override;
  Status AssociateFormControl(MarkupNode*, std::u16string_view) override;
  Status CreateCanvasObject(MarkupNode*, Own<AttrValueObject>* out) override;
  Status CreateFormValue(MarkupNode*, Own<AttrValueObject>* out) override;
  Status BindObjectPlugin(MarkupNode*, std::u16string_view) override;
  bool AllowsLinkCharset(const UrlHandle&, const char*, const UrlHandle&, const char*) override;
  Status AnnounceSvgElement(MarkupNode*) override;
  void ClearPageLayoutFlag() override {}
  Status SubstituteWmlVariables(std::u16string_view text, UniString* out) override;
  bool IsWrapperDocument() override;

 private:
  PageDocument* page_;
  PageCanvasHost canvas_host_;
};
