/*
 * Makes, rolls back and hands out declaration lists for parses that have no style sheet behind
 * them. The two entry functions at the end run a parse against a target on the stack and return
 * the list it made, which outlives the target because it is counted by reference.
 */
#include "core/style/values/style_declaration_target.h"

#include "core/base/memory/core_alloc.h"

// The name is taken over even though the rule is refused, so it must be freed here or it would
// leak.
Status StyleDeclarationTarget::CreatePageRule(uni_char* name, StyleHandle, StyleHandle*) noexcept {
  CoreFree(name);
  return STATUS_NOT_SUPPORTED;
}

// Frees the page name for the same reason as CreatePageRule.
Status StyleDeclarationTarget::IndexRule(StyleHandle, uni_char* page_name) noexcept {
  CoreFree(page_name);
  return STATUS_NOT_SUPPORTED;
}

Status StyleDeclarationTarget::NewDeclarationList(StyleHandle* list) noexcept {
  StyleDeclList* made = StyleDeclList::Create();
  if (!made) return STATUS_NO_MEMORY;
  // This reference is the one handed to the caller with the handle.
  made->AddRef();
  *list = Handle(made);
  return STATUS_OK;
}

// A null point removes every declaration. So does a point that is no longer in the list, since the
// loop then stops only when the list is empty.
void StyleDeclarationTarget::UndoDeclarations(StyleHandle list, StyleHandle point) noexcept {
  StyleDeclList* declarations = List(list);
  auto* keep = reinterpret_cast<StyleDecl*>(point);
  while (declarations->LastDecl() && declarations->LastDecl() != keep)
    delete declarations->LastDecl();
}

StyleDeclList* CssParseStyleAttributeList(std::u16string_view text, const UrlHandle& base_url,
                                          MarkupDocState* doc_state, Status* status) {
  StyleDeclarationTarget target;
  StyleHandle list = CssParseStyleAttribute(&target, text.data(), static_cast<int32_t>(text.size()),
                                            base_url, doc_state, status);
  // The reference passes to the caller, who has to release it. The list can be non-null although
  // *status holds an error, so both need checking.
  return list ? StyleDeclarationTarget::List(list) : nullptr;
}

StyleDeclList* CssParsePropertyValueList(int32_t property, std::u16string_view text,
                                         const UrlHandle& base_url, MarkupDocState* doc_state,
                                         Status* status) {
  StyleDeclarationTarget target;
  StyleHandle list =
      CssParsePropertyValue(&target, static_cast<int16_t>(property), text.data(),
                            static_cast<int32_t>(text.size()), base_url, doc_state, status);
  return list ? StyleDeclarationTarget::List(list) : nullptr;
}
