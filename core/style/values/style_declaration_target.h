// StyleDeclarationTarget: what a parse that makes only declarations builds
// into: a style attribute, or one property's value set by a script. Its
// declaration lists are StyleDeclLists, which the value parser fills; the
// rule, selector and media steps, which such a parse never reaches, refuse.
// Core thread only.
#pragma once

#include "core/style/declarations/style_decl_list.h"
#include "core/style/parser/css_parse.h"
#include "core/style/parser/style_parse_target.h"

class StyleDeclarationTarget final : public StyleParseTarget {
 public:
  // Handles are the object pointers themselves under another type. Handle and List must stay exact
  // inverses, and List may only be given a handle that came from Handle: the cast checks nothing.
  static StyleHandle Handle(StyleDeclList* list) noexcept {
    return reinterpret_cast<StyleHandle>(list);
  }
  static StyleDeclList* List(StyleHandle list) noexcept {
    return reinterpret_cast<StyleDeclList*>(list);
  }

  // These answers are fixed because no sheet stands behind the parse; GetHref refuses and leaves
  // its string untouched.
  bool HasStyleSheet() const noexcept override { return false; }
  bool IsXmlStyleSheet() const noexcept override { return false; }
  StyleOwnerKind OwnerKind() const noexcept override { return StyleOwnerKind::kOther; }
  Status GetHref(UniString*) const noexcept override { return STATUS_NOT_SUPPORTED; }

  // Here and in the other refusing steps the output handle is not written, so a caller has to
  // check the status before it reads the handle.
  Status CreateStyleRule(StyleHandle, StyleHandle*) noexcept override {
    return STATUS_NOT_SUPPORTED;
  }
  // Takes ownership of name and frees it, although no rule is made.
  Status CreatePageRule(uni_char* name, StyleHandle, StyleHandle*) noexcept override;
  Status AddSelectorToRule(StyleHandle, StyleHandle) noexcept override {
    return STATUS_NOT_SUPPORTED;
  }
  Status CreateMediaRule(StyleHandle, StyleHandle*) noexcept override {
    return STATUS_NOT_SUPPORTED;
  }
  Status CreateCharsetRule(const uni_char*, StyleHandle*) noexcept override {
    return STATUS_NOT_SUPPORTED;
  }
  Status CreateFontFaceRule(StyleHandle, StyleHandle*) noexcept override {
    return STATUS_NOT_SUPPORTED;
  }
  Status CreateImportRule(MarkupDocState*, const UrlHandle&, StyleHandle,
                          StyleHandle*) noexcept override {
    return STATUS_NOT_SUPPORTED;
  }
  // Deleting does nothing, since no create step of this class hands out a rule that would need it.
  // The same holds for compounds, selectors, media lists and media queries.
  void DeleteRule(StyleHandle) noexcept override {}
  // There is no rule to ask about, so the type is unknown whatever handle comes in.
  int32_t RuleType(StyleHandle) const noexcept override { return CSS_RULE_UNKNOWN; }
  Status AppendRule(StyleHandle, StyleHandle) noexcept override { return STATUS_NOT_SUPPORTED; }
  Status InsertRule(StyleHandle, StyleHandle, StyleHandle) noexcept override {
    return STATUS_NOT_SUPPORTED;
  }
  void RemoveRule(StyleHandle) noexcept override {}
  bool IsLastRule(StyleHandle) const noexcept override { return false; }
  void UnindexRule(StyleHandle) noexcept override {}
  void NotePseudoElements(StyleHandle, StyleHandle) noexcept override {}
  // Takes ownership of page_name and frees it, like CreatePageRule.
  Status IndexRule(StyleHandle, uni_char* page_name) noexcept override;

  Status AddNamespace(const uni_char*, const uni_char*) noexcept override {
    return STATUS_NOT_SUPPORTED;
  }
  Status SetDefaultNamespace(const uni_char*) noexcept override { return STATUS_NOT_SUPPORTED; }
  // Both lookups give fixed answers below zero, in keeping with AddNamespace and
  // SetDefaultNamespace, which store nothing.
  int32_t FindNamespacePrefix(const uni_char*) const noexcept override { return -1; }
  int32_t DefaultNamespaceIndex() const noexcept override { return -2; }
  uint32_t NamespaceType(int32_t) const noexcept override { return 0; }

  Status CreateCompound(int32_t, int32_t, const uni_char*, StyleHandle*) noexcept override {
    return STATUS_NOT_SUPPORTED;
  }
  void DeleteCompound(StyleHandle) noexcept override {}
  Status AddCondition(StyleHandle, const StyleConditionSpec&) noexcept override {
    return STATUS_NOT_SUPPORTED;
  }
  // False also means that neither output integer has been written.
  bool LastCondition(StyleHandle, int32_t*, int32_t*) const noexcept override { return false; }
  void NegateLastCondition(StyleHandle) noexcept override {}
  Status CreateSelector(StyleHandle*) noexcept override { return STATUS_NOT_SUPPORTED; }
  void DeleteSelector(StyleHandle) noexcept override {}
  Status AddCompound(StyleHandle, StyleHandle, int32_t) noexcept override {
    return STATUS_NOT_SUPPORTED;
  }
  void ComputeSpecificity(StyleHandle) noexcept override {}

  Status CreateMediaList(StyleHandle*) noexcept override { return STATUS_NOT_SUPPORTED; }
  void DeleteMediaList(StyleHandle) noexcept override {}
  Status CreateMediaQuery(int32_t, StyleHandle*) noexcept override { return STATUS_NOT_SUPPORTED; }
  void DeleteMediaQuery(StyleHandle) noexcept override {}
  Status AppendMediaQuery(StyleHandle, StyleHandle) noexcept override {
    return STATUS_NOT_SUPPORTED;
  }
  Status AddMediaExpression(StyleHandle, const CssMediaExpression&) noexcept override {
    return STATUS_NOT_SUPPORTED;
  }
  void MarkMediaQueryInvalid(StyleHandle) noexcept override {}
  // No media list can exist here, so no type bit is set.
  int32_t GetMediaTypes(StyleHandle) const noexcept override { return 0; }

  // A new list holds the one reference the parser owns.
  Status NewDeclarationList(StyleHandle* list) noexcept override;
  // Each call needs a matching ReleaseDeclarationList, on top of the one that pays for the
  // reference from NewDeclarationList.
  void RetainDeclarationList(StyleHandle list) noexcept override { List(list)->AddRef(); }
  // The handle must not be used after the last reference is given up.
  void ReleaseDeclarationList(StyleHandle list) noexcept override { List(list)->Release(); }
  // The result is a point for UndoDeclarations: take it before appending and pass it back to drop
  // what came later. On an empty list it is null, which makes the undo clear the list.
  StyleHandle LastDeclaration(StyleHandle list) const noexcept override {
    return reinterpret_cast<StyleHandle>(List(list)->LastDecl());
  }
  // Deletes from the end of the list back to point, which itself stays.
  void UndoDeclarations(StyleHandle list, StyleHandle point) noexcept override;
  // Points taken earlier may be stale after this, because the declaration they name can be among
  // those removed; an undo to such a point would empty the list.
  void RemoveOverridden(StyleHandle list) noexcept override { List(list)->RemoveOverridden(); }
  // Gives access to the real list behind the handle, without adding a reference.
  StyleDeclList* DeclarationList(StyleHandle list) const noexcept override { return List(list); }
  // Reads none of its arguments and appends nothing. Values get into a list through
  // DeclarationList, not through this step.
  int32_t ParseDeclarationValue(StyleHandle, int32_t, bool, const CssValueTerm*, int32_t,
                                const StyleSourceBuffer&) noexcept override {
    // The same number as CSS_VALUE_INVALID, so a caller that does come here sees a refused value.
    return 1;
  }
};

// The declarations of a style attribute with one reference the caller
// holds, overridden ones removed; null when memory ran out (*status says
// so) and, with a failed parse, what was made before the failure.
StyleDeclList* CssParseStyleAttributeList(std::u16string_view text, const UrlHandle& base_url,
                                          MarkupDocState* doc_state, Status* status);
// The declarations of one property's value (parsed in quirks mode), in the
// same way.
StyleDeclList* CssParsePropertyValueList(int32_t property, std::u16string_view text,
                                         const UrlHandle& base_url, MarkupDocState* doc_state,
                                         Status* status);
