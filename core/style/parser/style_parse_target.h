// StyleParseTarget: what the style sheet parser builds into. The parser
// names the objects it makes (rules, selectors and their compounds, media
// lists and queries, declaration lists and declarations) by handles and
// calls one step of the target for each thing the grammar completes; the
// target owns the objects. A style sheet is one target; tests record the
// steps. Core thread only.
#pragma once

#include <cstdint>

#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"
#include "core/base/strings/uni_string.h"
#include "core/style/parser/css_value_term.h"

class StyleDeclList;
class StyleSourceBuffer;
class MarkupDocState;
class UrlHandle;

// An object of the target, never looked into by the parser.
struct StyleTargetObject;
using StyleHandle = StyleTargetObject*;

inline constexpr int32_t CSS_RULE_UNKNOWN = 0;
inline constexpr int32_t CSS_RULE_STYLE = 1;
inline constexpr int32_t CSS_RULE_CHARSET = 2;
inline constexpr int32_t CSS_RULE_IMPORT = 3;
inline constexpr int32_t CSS_RULE_MEDIA = 4;
inline constexpr int32_t CSS_RULE_FONT_FACE = 5;
inline constexpr int32_t CSS_RULE_PAGE = 6;

// Who owns the sheet, for the context of messages.
enum class StyleOwnerKind { kStyleElement, kLinkElement, kOther };

// A condition of a compound selector. Kinds: 0 to 6 attribute matches by
// their code, 2 also "present", 8 pseudo-class, 9 class, 10 id, 11 element
// type, 12 to 15 the nth functions (code: a in the high, b in the low 16
// bits), 16 page pseudo-class bits; CSS_CONDITION_NEGATED negates.
inline constexpr int32_t CSS_CONDITION_PSEUDO = 8;
inline constexpr int32_t CSS_CONDITION_CLASS = 9;
inline constexpr int32_t CSS_CONDITION_ID = 10;
inline constexpr int32_t CSS_CONDITION_TYPE = 11;
inline constexpr int32_t CSS_CONDITION_PAGE = 16;
inline constexpr int32_t CSS_CONDITION_NEGATED = 0x8000;

struct StyleConditionSpec {
  int32_t kind;
  int32_t code;          // attribute code, pseudo-class code, element type, packed nth
  int32_t namespace_index;
  const uni_char* text;  // copied by the target; may be null
  const uni_char* value; // second text of a name-value pair; may be null
};

// A media feature test: no value, a number (type with bit 0x100), a
// keyword id (CSS_VALUE_IDENT) or a ratio (CSS_VALUE_RATIO).
struct CssMediaExpression {
  int32_t feature;  // low 6 bits
  uint32_t type;    // 0 without a value
  float number;
  int32_t keyword;
  int32_t numerator;
  int32_t denominator;
};

class StyleParseTarget {
 public:
  virtual ~StyleParseTarget() = default;

  // The sheet, when the target is one.
  virtual bool HasStyleSheet() const noexcept = 0;
  virtual bool IsXmlStyleSheet() const noexcept = 0;
  virtual StyleOwnerKind OwnerKind() const noexcept = 0;
  // The sheet's resolved href, for messages about linked sheets.
  [[nodiscard]] virtual Status GetHref(UniString* out) const noexcept = 0;

  // Rules. Created rules belong to the parser until added.
  // The rule takes a reference to the declaration list.
  [[nodiscard]] virtual Status CreateStyleRule(StyleHandle declarations, StyleHandle* rule) noexcept = 0;
  // The rule takes the name (CoreFree; may be null) whatever the result.
  [[nodiscard]] virtual Status CreatePageRule(uni_char* name, StyleHandle declarations, StyleHandle* rule) noexcept = 0;
  // The rule takes the selector whatever the result.
  [[nodiscard]] virtual Status AddSelectorToRule(StyleHandle rule, StyleHandle selector) noexcept = 0;
  // The rule takes the media list whatever the result.
  [[nodiscard]] virtual Status CreateMediaRule(StyleHandle media_list, StyleHandle* rule) noexcept = 0;
  [[nodiscard]] virtual Status CreateCharsetRule(const uni_char* text, StyleHandle* rule) noexcept = 0;
  // The rule shares the list (its count is raised).
  [[nodiscard]] virtual Status CreateFontFaceRule(StyleHandle declarations, StyleHandle* rule) noexcept = 0;
  // The rule takes the media list (null for none) whatever the result.
  [[nodiscard]] virtual Status CreateImportRule(MarkupDocState* doc_state, const UrlHandle& url,
                                                StyleHandle media_list, StyleHandle* rule) noexcept = 0;
  virtual void DeleteRule(StyleHandle rule) noexcept = 0;
  virtual int32_t RuleType(StyleHandle rule) const noexcept = 0;
  // Appends to the media rule's rules, or the sheet's with null; the sheet
  // indexes the rule.
  [[nodiscard]] virtual Status AppendRule(StyleHandle media_rule, StyleHandle rule) noexcept = 0;
  [[nodiscard]] virtual Status InsertRule(StyleHandle media_rule, StyleHandle rule, StyleHandle before) noexcept = 0;
  // Takes the rule out of the sheet and deletes it.
  virtual void RemoveRule(StyleHandle rule) noexcept = 0;
  // Whether the rule is the last of the sheet's rules.
  virtual bool IsLastRule(StyleHandle rule) const noexcept = 0;
  // New selectors for a rule: it leaves the sheet's index and loses its
  // selectors; each new one is noted for the rule's pseudo-elements and
  // added; the rule, with a new page name when given (taken whatever the
  // result), is indexed again.
  virtual void UnindexRule(StyleHandle rule) noexcept = 0;
  virtual void NotePseudoElements(StyleHandle selector, StyleHandle rule) noexcept = 0;
  [[nodiscard]] virtual Status IndexRule(StyleHandle rule, uni_char* page_name) noexcept = 0;

  // Namespaces: indexes of the core's namespace registry, -1 unknown.
  [[nodiscard]] virtual Status AddNamespace(const uni_char* prefix, const uni_char* uri) noexcept = 0;
  [[nodiscard]] virtual Status SetDefaultNamespace(const uni_char* uri) noexcept = 0;
  virtual int32_t FindNamespacePrefix(const uni_char* prefix) const noexcept = 0;
  // -2 when the sheet has none.
  virtual int32_t DefaultNamespaceIndex() const noexcept = 0;
  // The element-type table of a namespace index.
  virtual uint32_t NamespaceType(int32_t namespace_index) const noexcept = 0;

  // Selectors.
  [[nodiscard]] virtual Status CreateCompound(int32_t element_type, int32_t namespace_index, const uni_char* name,
                                              StyleHandle* compound) noexcept = 0;
  virtual void DeleteCompound(StyleHandle compound) noexcept = 0;
  [[nodiscard]] virtual Status AddCondition(StyleHandle compound, const StyleConditionSpec& condition) noexcept = 0;
  // The kind and code of the compound's last condition; false when none.
  virtual bool LastCondition(StyleHandle compound, int32_t* kind, int32_t* code) const noexcept = 0;
  virtual void NegateLastCondition(StyleHandle compound) noexcept = 0;
  [[nodiscard]] virtual Status CreateSelector(StyleHandle* selector) noexcept = 0;
  virtual void DeleteSelector(StyleHandle selector) noexcept = 0;
  // StyleSelector::AddCompound: the selector takes the compound whatever
  // the result.
  [[nodiscard]] virtual Status AddCompound(StyleHandle selector, StyleHandle compound,
                                           int32_t combinator) noexcept = 0;
  virtual void ComputeSpecificity(StyleHandle selector) noexcept = 0;

  // Media lists.
  [[nodiscard]] virtual Status CreateMediaList(StyleHandle* list) noexcept = 0;
  virtual void DeleteMediaList(StyleHandle list) noexcept = 0;
  [[nodiscard]] virtual Status CreateMediaQuery(int32_t word, StyleHandle* query) noexcept = 0;
  virtual void DeleteMediaQuery(StyleHandle query) noexcept = 0;
  // The list takes the query whatever the result.
  [[nodiscard]] virtual Status AppendMediaQuery(StyleHandle list, StyleHandle query) noexcept = 0;
  [[nodiscard]] virtual Status AddMediaExpression(StyleHandle query, const CssMediaExpression& expression) noexcept = 0;
  virtual void MarkMediaQueryInvalid(StyleHandle query) noexcept = 0;
  // The MEDIA_* bits of the list's types.
  virtual int32_t GetMediaTypes(StyleHandle list) const noexcept = 0;

  // Declaration lists are counted: created with one reference.
  [[nodiscard]] virtual Status NewDeclarationList(StyleHandle* list) noexcept = 0;
  virtual void RetainDeclarationList(StyleHandle list) noexcept = 0;
  virtual void ReleaseDeclarationList(StyleHandle list) noexcept = 0;
  // The list's last declaration; null when empty.
  virtual StyleHandle LastDeclaration(StyleHandle list) const noexcept = 0;
  // Deletes the declarations after the point.
  virtual void UndoDeclarations(StyleHandle list, StyleHandle point) noexcept = 0;
  virtual void RemoveOverridden(StyleHandle list) noexcept = 0;
  // The typed declaration list behind a handle, for a target that keeps
  // its declarations as StyleDeclLists: the parser's value parser then
  // appends to it. Null for a target that takes the terms itself
  // (ParseDeclarationValue below).
  virtual StyleDeclList* DeclarationList(StyleHandle) const noexcept { return nullptr; }
  // The sheet's origin flag, which every declaration of the sheet carries.
  virtual bool OriginFlag() const noexcept { return false; }
  // The terms of a declaration, for a target without StyleDeclLists: 0
  // declarations added, 1 an invalid value, 2 out of memory.
  virtual int32_t ParseDeclarationValue(StyleHandle list, int32_t property, bool important,
                                        const CssValueTerm* terms, int32_t count,
                                        const StyleSourceBuffer& source) noexcept = 0;
};
