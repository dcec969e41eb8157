// A page environment for pages without scripts or forms: style and media
// attributes parse for real, everything else is declined or ignored.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/doctree/hooks/markup_environment.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/style/declarations/style_attr_value.h"
#include "core/style/media/media_attr_value.h"

namespace cascade_testing {

// Style attributes and media attributes parsed for real; nothing else of
// the environment is used by a page without scripts or forms.
class StyleOnlyEnvironment : public MarkupEnvironment {
 public:
  // The state pointer is kept but never freed here, and ParseStyleAttribute passes it on at each
  // call, so the document state must outlive this environment.
  explicit StyleOnlyEnvironment(MarkupDocState* state) : state_(state) {}
  Status ParseStyleAttribute(std::u16string_view text, const UrlHandle& base,
                             Own<AttrValueObject>* out) override {
    // The parser's status goes back unchanged, so a failed parse reaches the caller as it would
    // from the real parser.
    return CssMakeStyleAttrValue(text, base, state_, out);
  }
  Status ParseMediaAttribute(std::u16string_view text, Own<AttrValueObject>* out) override {
    return CssParseMediaAttribute(text, true, out);
  }
  // Declines without writing to either output pointer, so a caller has to look at the status
  // before it reads them.
  Status ParseSvgAttribute(MarkupNode*, int32_t, int32_t, std::u16string_view, uintptr_t*,
                           uint32_t*) override {
    return STATUS_NOT_SUPPORTED;
  }
  void NoteHandlerType(int32_t) override {}
  // Reports success although the handler text is dropped, so a caller that stops on a failed
  // status carries on past it.
  Status CompileEventHandler(MarkupNode*, int32_t, std::u16string_view) override {
    return STATUS_OK;
  }
  Status EnsureWmlContext() override { return STATUS_NOT_SUPPORTED; }
  Status ConstructScriptEnvironment() override { return STATUS_NOT_SUPPORTED; }
  bool HasScriptEnvironment() override { return false; }
  Status RegisterXmlEventsListener(MarkupNode*, XmlEventsListener*) override { return STATUS_OK; }
  Status RebindXmlEventsListener(MarkupNode*, XmlEventsListener*) override { return STATUS_OK; }
  Status AssociateFormControl(MarkupNode*, std::u16string_view) override { return STATUS_OK; }
  // Returns success but leaves the output as it was; unlike CreateFormValue, STATUS_OK here does
  // not mean that an object was made.
  Status CreateCanvasObject(MarkupNode*, Own<AttrValueObject>*) override { return STATUS_OK; }
  Status CreateFormValue(MarkupNode*, Own<AttrValueObject>* out) override {
    *out = MakeOwn<AttrValueObject>();
    // An empty result means the allocation failed, and it is turned into a status here so that
    // callers need not test the pointer.
    return *out ? STATUS_OK : STATUS_NO_MEMORY;
  }
  Status BindObjectPlugin(MarkupNode*, std::u16string_view) override { return STATUS_OK; }
  bool AllowsLinkCharset(const UrlHandle&, const char*, const UrlHandle&, const char*) override {
    return false;
  }
  Status AnnounceSvgElement(MarkupNode*) override { return STATUS_OK; }
  void ClearPageLayoutFlag() override {}
  // Passes the text through with no variable replaced. The length is narrowed to int, so it must
  // fit in that range.
  Status SubstituteWmlVariables(std::u16string_view text, UniString* out) override {
    return out->Set(text.data(), static_cast<int>(text.size()));
  }
  bool IsWrapperDocument() override { return false; }

 private:
  MarkupDocState* state_;
};

}  // namespace cascade_testing
