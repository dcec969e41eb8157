// StyleSheetParser: parses one CSS text (a sheet, one rule, a selector, a
// media list or query, a style attribute or one property's value) into a
// StyleParseTarget. It runs the grammar over its tokenizer, keeps the state
// the grammar's actions build on and reports every recoverable error to the
// message console with the place in the source. Lives for one parse on the
// caller's stack; core thread only.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/containers/ptr_vector.h"
#include "core/base/status/status.h"
#include "core/style/parser/css_value_term.h"
#include "core/style/parser/style_parse_target.h"
#include "core/style/parser/style_tokenizer.h"
#include "core/url/resource/url_handle.h"

class MarkupDocState;

// What the grammar answers: 0 accepted, 1 abandoned, 2 stack exhausted,
// 32769 out of memory in an action.
inline constexpr int32_t CSS_GRAMMAR_NO_MEMORY = 32769;
// Style-attribute and property-value messages a document gets at most.
inline constexpr int32_t CSS_MAX_ATTRIBUTE_ERRORS = 100;
// The tokenizer's end flag for an at-rule or declaration the end cut short.
inline constexpr uint8_t CSS_END_UNEXPECTED = 8;

class StyleSheetParser {
 public:
  static constexpr int32_t MAX_VALUE_TERMS = 64;
  // Prefix and URI of a namespace rule together; a default URI gets one more.
  static constexpr int32_t MAX_NAMESPACE_TEXT = 8190;

  StyleSheetParser(StyleParseTarget* target, StyleSourceBuffer* source, const UrlHandle& base_url,
                   MarkupDocState* doc_state) noexcept;
  StyleSheetParser(const StyleSheetParser&) = delete;
  StyleSheetParser& operator=(const StyleSheetParser&) = delete;
  ~StyleSheetParser();

  // Runs the grammar. Raises STATUS_NO_MEMORY, a failed target step's
  // status, or STATUS_CSS_PARSE_ERROR after any syntax error; what was
  // built before stays built.
  void Parse();

  // Entry-point set-up.
  void SetStartCode(int32_t code) noexcept { pending_token_ = code; }
  void SetPropertyId(int16_t property) noexcept { property_id_ = property; }
  void SetTargetRule(StyleHandle rule, StyleHandle parent, bool replace) noexcept {
    target_rule_ = rule;
    media_rule_ = parent;
    replace_ = replace;
  }
  // The list built; the caller takes the parser's reference.
  StyleHandle TakeDeclarationList() noexcept {
    StyleHandle list = declarations_;
    declarations_ = nullptr;
    return list;
  }

  // For the grammar.
  int32_t Lex(CssGrammarValue* value) noexcept;
  void ReportError(std::u16string_view text, int32_t severity) noexcept;
  void ReportInvalidValue(int32_t property) noexcept;
  // Notes a failed step for the grammar to stop on; false when it failed.
  bool Check(Status status) noexcept;
  bool Failed() const noexcept { return !action_status_.IsOk(); }
  void NoteStackExhausted() noexcept { error_ = true; }
  void NoteSyntaxError() noexcept { error_ = true; }

  StyleTokenizer& Tokenizer() noexcept { return tokenizer_; }
  StyleSourceBuffer& Source() noexcept { return *source_; }
  StyleParseTarget& Target() noexcept { return *target_; }
  MarkupDocState* DocState() const noexcept { return doc_state_; }
  bool InQuirksMode() const noexcept;
  bool IsXml() const noexcept;

  void PushValueTerm(const CssValueTerm& term) noexcept;
  void ClearValueTerms() noexcept { value_count_ = 0; }
  const CssValueTerm* ValueTerms() const noexcept { return values_; }
  int32_t ValueTermCount() const noexcept { return value_count_; }

  void MarkRecoveryPoint(int32_t lookahead) noexcept;
  void SkipAfterError(int32_t token, bool stop_at_semicolon) noexcept;
  void RaiseRuleOrder(int32_t at_least) noexcept {
    if (rule_order_ < at_least) rule_order_ = at_least;
  }
  int32_t RuleOrder() const noexcept { return rule_order_; }

  // Rules; false when a step failed.
  bool AddRule(StyleHandle rule) noexcept;
  bool CreateStyleRule() noexcept;
  bool CreatePageRule(int32_t name_start, int32_t name_length) noexcept;
  bool CreateMediaRule() noexcept;
  bool CreateImportRule(int32_t href_start, int32_t href_length) noexcept;
  bool CreateCharsetRule(int32_t start, int32_t length) noexcept;
  bool CreateFontFaceRule() noexcept;
  bool AddNamespace(int32_t prefix_start, int32_t prefix_length, int32_t uri_start, int32_t uri_length) noexcept;
  bool ReplaceSelectors(int32_t name_start, int32_t name_length) noexcept;
  void EndMediaRule() noexcept { media_rule_ = nullptr; }
  void DropMediaRule() noexcept;

  // Declarations.
  bool SetDeclarationList() noexcept;
  bool HasDeclarationList() const noexcept { return declarations_ != nullptr; }
  bool ParseDeclarationValue(int32_t property, bool important) noexcept;
  void ClearUndoPoint() noexcept { undo_point_ = nullptr; }
  void UndoLastDeclaration() noexcept;
  int32_t PropertyId() const noexcept { return property_id_; }

  // Media.
  bool SetMediaList() noexcept;
  bool AppendMediaQuery() noexcept;
  bool OpenMediaQuery(int32_t type_start, int32_t type_length, bool negated) noexcept;
  bool OpenMediaQueryForAll() noexcept;
  bool AddMediaExpression(int32_t feature_start, int32_t feature_length) noexcept;

  bool ReportUnknownProperty(int32_t start, int32_t length) noexcept;
  void PushRect(const CssGrammarValue& top, const CssGrammarValue& right, const CssGrammarValue& bottom,
                const CssGrammarValue& left) noexcept;

  // Selectors. element_type -1 looks the name up.
  bool AddElementCompound(int32_t element_type, int32_t name_start, int32_t name_length) noexcept;
  bool AddUniversalCompound() noexcept;
  bool AddTextCondition(int32_t kind, int32_t code, int32_t start, int32_t length, bool* valid) noexcept;
  bool AddIdCondition(int32_t start, int32_t length, bool* valid) noexcept;
  // An element-type condition; length -1 the universal type.
  bool AddTypeCondition(int32_t start, int32_t length, bool* valid) noexcept;
  // name: span and namespace index in word; value null without a match.
  bool AddAttributeCondition(const CssGrammarValue& name, int32_t match, const CssGrammarValue* value,
                             bool* valid) noexcept;
  bool AddPseudoClass(int32_t start, int32_t length, bool double_colon, bool* valid) noexcept;
  // expression: word 1 when known, token.start a and token.length b.
  bool AddNthCondition(int32_t kind, const CssGrammarValue& expression, bool* valid) noexcept;
  CssGrammarValue NthKeyword(int32_t start, int32_t length) noexcept;
  void NegateSpecifier(bool* valid) noexcept;
  void NegateLastConditionUnchecked() noexcept;
  bool AddCompoundToSelector(int32_t combinator) noexcept;
  bool StartSelector() noexcept;
  void DeleteLastCompound() noexcept;
  void DropCurrentSelector() noexcept;
  bool FinishSelector() noexcept;
  void EmptySelectorLists() noexcept;
  bool AddPageSelector(int32_t start, int32_t length) noexcept;
  int32_t NamespaceIndex() const noexcept { return namespace_index_; }
  void SetNamespaceIndex(int32_t index) noexcept { namespace_index_ = index; }
  void RestoreDefaultNamespace() noexcept;
  // The sheet's index of the prefix, -1 for an undeclared one, which
  // LookupNamespacePrefix reports.
  int32_t FindNamespacePrefix(int32_t start, int32_t length) noexcept;
  int32_t LookupNamespacePrefix(int32_t start, int32_t length) noexcept;

 private:
  bool AddCondition(const StyleConditionSpec& condition, bool* valid) noexcept;
  // Hands every finished selector to the rule.
  bool MoveSelectorsInto(StyleHandle rule) noexcept;
  // The selectors moved in, the rule added; deleted on failure.
  bool FinishRule(StyleHandle rule) noexcept;
  bool LastCompoundEndsInPseudoElement() const noexcept;
  // A media query of that type word replaces the current one.
  bool OpenMediaQueryWord(int32_t word) noexcept;
  void DeleteCompounds() noexcept;
  void DeleteSelectors() noexcept;
  int32_t RunGrammar() noexcept;

  StyleTokenizer tokenizer_;
  StyleParseTarget* target_;
  StyleSourceBuffer* source_;
  MarkupDocState* doc_state_;
  CssValueTerm values_[MAX_VALUE_TERMS];
  int32_t value_count_ = 0;
  StyleHandle declarations_ = nullptr;
  UrlHandle base_url_;
  int32_t rule_order_ = 0;
  int32_t pending_token_ = 0;
  PtrVector<StyleTargetObject> compounds_;
  PtrVector<StyleTargetObject> selectors_;
  StyleHandle selector_ = nullptr;
  StyleHandle media_rule_ = nullptr;
  StyleHandle media_list_ = nullptr;
  StyleHandle media_query_ = nullptr;
  bool replace_ = false;
  StyleHandle target_rule_ = nullptr;
  int16_t property_id_ = -1;
  int32_t namespace_index_ = -2;
  bool error_ = false;
  StyleHandle undo_point_ = nullptr;
  Status action_status_ = STATUS_OK;

  friend int CssRunGrammar(StyleSheetParser* parser);
};
