// CssRule and its seven kinds: the rules a style sheet holds, in its rule
// list or in the child list of an @media rule. Each kind owns its parts
// (selectors, declarations, media list, names), writes its cssText and,
// where it has one, its selector text, and is replaced by new text through
// the style sheet parser. Rules count their size against the document
// memory budget. Core thread only.
#pragma once

#include <cstdint>

#include "core/base/containers/list_item.h"
#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"
#include "core/style/media/media_query_list.h"
#include "core/style/parser/style_parse_target.h"

class MarkupDocState;
class MarkupNode;
class StyleDeclList;
class StyleRuleBinding;
class StyleSelector;
class StyleSheet;
class TextBuffer;

inline constexpr int32_t CSS_RULE_NAMESPACE = 7;

class CssRule : public ListItem {
 public:
  CssRule(const CssRule&) = delete;
  CssRule& operator=(const CssRule&) = delete;
  // Clears the binding's rule and releases it.
  ~CssRule() override;

  virtual int32_t Reserved() const noexcept { return 0; }
  virtual int32_t GetKind() const noexcept { return CSS_RULE_UNKNOWN; }
  // The sheet gives the namespace prefixes of selectors.
  [[nodiscard]] virtual Status GetCssText(const StyleSheet* sheet, TextBuffer* out) const noexcept;
  [[nodiscard]] virtual Status SetCssText(MarkupDocState* doc_state, StyleSheet* sheet,
                                          const uni_char* text, int32_t length) noexcept;
  [[nodiscard]] virtual Status GetSelectorText(const StyleSheet* sheet,
                                               TextBuffer* out) const noexcept;
  [[nodiscard]] virtual Status SetSelectorText(MarkupDocState* doc_state, StyleSheet* sheet,
                                               const uni_char* text, int32_t length) noexcept;

  StyleRuleBinding* Binding() const noexcept { return binding_; }
  // Releases the present binding and takes a reference on the new one.
  void SetBinding(StyleRuleBinding* binding) noexcept;

  CssRule* NextRule() const noexcept { return static_cast<CssRule*>(Next()); }
  CssRule* PreviousRule() const noexcept { return static_cast<CssRule*>(Previous()); }

  static StyleHandle Handle(CssRule* rule) noexcept { return reinterpret_cast<StyleHandle>(rule); }
  static CssRule* FromHandle(StyleHandle rule) noexcept { return reinterpret_cast<CssRule*>(rule); }

 protected:
  explicit CssRule(size_t counted) noexcept;

 private:
  StyleRuleBinding* binding_ = nullptr;
  size_t counted_;
};

class CssMediaRule;

class CssStyleRule : public CssRule {
 public:
  // Takes a reference on the declarations (may be null).
  explicit CssStyleRule(StyleDeclList* declarations) noexcept;
  ~CssStyleRule() override;

  int32_t GetKind() const noexcept override { return CSS_RULE_STYLE; }
  Status GetCssText(const StyleSheet* sheet, TextBuffer* out) const noexcept override;
  Status SetCssText(MarkupDocState* doc_state, StyleSheet* sheet, const uni_char* text,
                    int32_t length) noexcept override;
  Status GetSelectorText(const StyleSheet* sheet, TextBuffer* out) const noexcept override;
  Status SetSelectorText(MarkupDocState* doc_state, StyleSheet* sheet, const uni_char* text,
                         int32_t length) noexcept override;

  CssMediaRule* ParentRule() const noexcept { return parent_; }
  void SetParentRule(CssMediaRule* parent) noexcept { parent_ = parent; }
  StyleDeclList* Declarations() const noexcept { return declarations_; }
  // Releases the present list, takes a reference on the new one and has
  // every selector note its pseudo-elements again.
  void SetDeclarations(StyleDeclList* declarations) noexcept;

  // Takes the selector, which goes last.
  void AddSelector(StyleSelector* selector) noexcept;
  StyleSelector* FirstSelector() const noexcept;
  static StyleSelector* NextSelector(const StyleSelector* selector) noexcept;
  void DeleteSelectors() noexcept { selectors_.DeleteAll(); }
  // Whether a selector's subject has the element type code.
  bool HasSubjectType(int32_t type) const noexcept;
  bool DeclaresContent() const noexcept;
  // The rule's place in the sheet's walk order, set when the sheet files
  // its rules for matching.
  int32_t MatchOrder() const noexcept { return match_order_; }
  void SetMatchOrder(int32_t order) noexcept { match_order_ = order; }

 protected:
  CssStyleRule(StyleDeclList* declarations, size_t counted) noexcept;
  Status WriteDeclarationBlock(TextBuffer* out) const noexcept;

 private:
  CssMediaRule* parent_ = nullptr;
  StyleDeclList* declarations_ = nullptr;
  ListHead selectors_;
  int32_t match_order_ = 0;
};

class CssPageRule : public CssStyleRule {
 public:
  // Takes the name (CoreFree; may be null).
  CssPageRule(uni_char* name, StyleDeclList* declarations) noexcept;
  ~CssPageRule() override;

  int32_t GetKind() const noexcept override { return CSS_RULE_PAGE; }
  Status GetCssText(const StyleSheet* sheet, TextBuffer* out) const noexcept override;
  Status SetCssText(MarkupDocState* doc_state, StyleSheet* sheet, const uni_char* text,
                    int32_t length) noexcept override;
  Status GetSelectorText(const StyleSheet* sheet, TextBuffer* out) const noexcept override;
  Status SetSelectorText(MarkupDocState* doc_state, StyleSheet* sheet, const uni_char* text,
                         int32_t length) noexcept override;

  const uni_char* Name() const noexcept { return name_; }
  // Takes the name, freeing the old one.
  void SetName(uni_char* name) noexcept;
  // The page pseudo-class bits of the first selector (0 for none).
  int32_t PageBits() const noexcept;

 private:
  uni_char* name_;
};

class CssMediaRule : public CssRule {
 public:
  // Takes the list (null: an empty one is made when asked).
  explicit CssMediaRule(Own<MediaQueryList> media) noexcept;
  ~CssMediaRule() override;

  int32_t GetKind() const noexcept override { return CSS_RULE_MEDIA; }
  Status GetCssText(const StyleSheet* sheet, TextBuffer* out) const noexcept override;
  Status SetCssText(MarkupDocState* doc_state, StyleSheet* sheet, const uni_char* text,
                    int32_t length) noexcept override;

  MediaQueryList* Media() const noexcept { return media_.get(); }
  ListHead* Children() noexcept { return &children_; }
  CssRule* FirstChild() const noexcept { return static_cast<CssRule*>(children_.First()); }
  CssRule* LastChild() const noexcept { return static_cast<CssRule*>(children_.Last()); }
  int32_t ChildCount() const noexcept { return children_.Count(); }
  CssRule* ChildAt(int32_t index) const noexcept;
  // Whether the list matches the mask (128 matches every list).
  bool MatchesMedia(const MarkupDocState* doc_state, int32_t mask) const noexcept;

  // The text as one rule before the child at index (none at the count).
  // A rule other than a style or page rule is refused with
  // STATUS_CSS_HIERARCHY; an index past the count with STATUS_ERROR.
  [[nodiscard]] Status InsertChildAt(MarkupDocState* doc_state, StyleSheet* sheet,
                                     const uni_char* text, int32_t length, int32_t index) noexcept;
  // True when the index named a child, which leaves the sheet's index and
  // is deleted.
  bool DeleteChildAt(StyleSheet* sheet, int32_t index) noexcept;
  void DeleteAllChildren(StyleSheet* sheet) noexcept;

 private:
  Own<MediaQueryList> media_;
  ListHead children_;
};

class CssImportRule : public CssRule {
 public:
  // The link element the @import made to load the sheet; not owned.
  explicit CssImportRule(MarkupNode* link) noexcept;
  ~CssImportRule() override;

  int32_t GetKind() const noexcept override { return CSS_RULE_IMPORT; }
  Status GetCssText(const StyleSheet* sheet, TextBuffer* out) const noexcept override;
  Status SetCssText(MarkupDocState* doc_state, StyleSheet* sheet, const uni_char* text,
                    int32_t length) noexcept override;

  MarkupNode* LinkElement() const noexcept { return link_; }
  // The URL text written without a link element (a sheet loaded without a
  // document); STATUS_NO_MEMORY.
  [[nodiscard]] Status SetHref(const uni_char* href) noexcept;
  // Without a link element the rule keeps the media list itself.
  void SetOwnMedia(Own<MediaQueryList> media) noexcept { media_ = std::move(media); }
  // The link element's media list (the rule's own without a link); with
  // create an empty one is stored on the element when it has none. Null
  // without one or out of memory.
  MediaQueryList* GetMediaList(bool create) noexcept;
  // The sheet the import brought: the one held here (loaded at once
  // without a document) or the one the link element's load gave it; null
  // while nothing has loaded.
  StyleSheet* ImportedSheet() const noexcept;
  // Takes the sheet and makes this rule its owner rule.
  void SetImportedSheet(Own<StyleSheet> sheet) noexcept;

 private:
  MarkupNode* link_;
  uni_char* href_ = nullptr;
  Own<MediaQueryList> media_;
  Own<StyleSheet> sheet_;
};

class CssCharsetRule : public CssRule {
 public:
  // Takes the name (CoreFree).
  explicit CssCharsetRule(uni_char* encoding) noexcept;
  ~CssCharsetRule() override;

  int32_t GetKind() const noexcept override { return CSS_RULE_CHARSET; }
  Status GetCssText(const StyleSheet* sheet, TextBuffer* out) const noexcept override;
  Status SetCssText(MarkupDocState* doc_state, StyleSheet* sheet, const uni_char* text,
                    int32_t length) noexcept override;
  const uni_char* Encoding() const noexcept { return encoding_; }

 private:
  uni_char* encoding_;
};

class CssFontFaceRule : public CssRule {
 public:
  // Takes a reference on the declarations (may be null).
  explicit CssFontFaceRule(StyleDeclList* declarations) noexcept;
  ~CssFontFaceRule() override;

  int32_t GetKind() const noexcept override { return CSS_RULE_FONT_FACE; }
  Status GetCssText(const StyleSheet* sheet, TextBuffer* out) const noexcept override;
  Status SetCssText(MarkupDocState* doc_state, StyleSheet* sheet, const uni_char* text,
                    int32_t length) noexcept override;
  StyleDeclList* Declarations() const noexcept { return declarations_; }

 private:
  StyleDeclList* declarations_;
};

class CssNamespaceRule : public CssRule {
 public:
  // Takes one reference on the registry index, and the prefix as written
  // (CoreFree; null for the default namespace).
  CssNamespaceRule(int32_t namespace_index, uni_char* prefix) noexcept;
  ~CssNamespaceRule() override;

  int32_t GetKind() const noexcept override { return CSS_RULE_NAMESPACE; }
  Status GetCssText(const StyleSheet* sheet, TextBuffer* out) const noexcept override;
  int32_t NamespaceIndex() const noexcept { return index_; }
  // Kept apart from the registry's entry: a prefix declared for the empty
  // URI gets entry 0, which has no prefix.
  const uni_char* Prefix() const noexcept { return prefix_; }

 private:
  int32_t index_;
  uni_char* prefix_;
};
