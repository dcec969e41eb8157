// StyleSheet: the parsed form of one style element, linked sheet or
// imported sheet: its rules in document order, its namespace prefixes, its
// base URL and owner, and the type index that tells for each element type
// which stretch of the rule list can hold rules for it. The sheet is the
// style parser's target, so parsing builds its rules and selectors as
// objects; its steps answer STATUS_NO_MEMORY rather than raise. The
// cascade asks it for the declarations that apply to an element, offered
// into a StyleWinnerRecord. Core thread only.
#pragma once

#include <cstdint>

#include "core/base/containers/list_item.h"
#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"
#include "core/style/parser/style_parse_target.h"
#include "core/style/sheets/css_rule.h"
#include "core/style/sheets/style_rule_buckets.h"
#include "core/url/resource/url_handle.h"

class MarkupDocState;
class MarkupNode;
class MediaQueryList;
class StyleDecl;
class StyleSelector;
struct StyleMatchContext;
class StyleWinnerRecord;

// Pseudo-element requests of a collection, and the property filter bits.
inline constexpr uint32_t CSS_PSEUDO_FIRST_LINE = 0x10;
inline constexpr uint32_t CSS_PSEUDO_FIRST_LETTER = 0x20;
inline constexpr uint32_t CSS_PSEUDO_AFTER = 0x40;
inline constexpr uint32_t CSS_PSEUDO_BEFORE = 0x80;
inline constexpr uint32_t CSS_PSEUDO_SELECTION = 0x400;

// Told of each matching rule by the object model's query of matched rules
// and the inspector.
class StyleMatchListener {
 public:
  virtual ~StyleMatchListener();
  // STATUS_NO_MEMORY stops the walk.
  virtual Status RuleMatched(MarkupNode* element, StyleRuleBinding* rule, uint16_t specificity) = 0;
  virtual Status RuleMatchedInSheet(MarkupNode* element, StyleRuleBinding* rule,
                                    uint16_t specificity) = 0;
};

// What importing asks of the document: a link element for the imported
// URL under the sheet's owner, handed to the document to load.
class StyleImportHost {
 public:
  virtual ~StyleImportHost();
  // The link element made (origin 5) and given the media list, or null
  // with the status; the list is the host's whatever the result.
  virtual Status CreateImportLink(StyleSheet* sheet, const UrlHandle& url,
                                  Own<MediaQueryList> media, MarkupNode** link) = 0;
  // The window's layout mode; 1 is the small-screen mode.
  virtual int32_t WindowLayoutMode() = 0;
  // Without a link element (no document) the imported sheet is loaded at
  // once: *sheet stays null when there is nothing to load.
  virtual Status LoadImportedSheet(StyleSheet* importer, const UrlHandle& url,
                                   Own<StyleSheet>* sheet);
};

class StyleSheet : public ListItem, public StyleParseTarget {
 public:
  static constexpr int32_t TYPE_PAIRS = 111;
  static constexpr int32_t ANY_ELEMENT = 254;
  // Rules a match may take from the buckets; an element with more is
  // tried against its whole stretch.
  static constexpr int32_t CANDIDATE_CAPACITY = 512;
  // Alternate states.
  static constexpr int32_t PERSISTENT = 0;
  static constexpr int32_t PREFERRED = 1;
  static constexpr int32_t ALTERNATE = 2;

  // The alternate state and the enabled word come from the owner's rel
  // and title.
  StyleSheet(MarkupNode* owner, bool origin) noexcept;
  ~StyleSheet() override;

  bool Origin() const noexcept { return origin_; }
  CssImportRule* OwnerRule() const noexcept { return owner_rule_; }
  void SetOwnerRule(CssImportRule* rule) noexcept { owner_rule_ = rule; }
  // The sheet whose @import loaded this one at once (no document), set
  // before parsing so an import loop is seen; not owned.
  StyleSheet* Importer() const noexcept { return importer_; }
  void SetImporter(StyleSheet* importer) noexcept { importer_ = importer; }
  MarkupNode* Owner() const noexcept { return owner_; }
  const UrlHandle& BaseUrl() const noexcept { return base_url_; }
  // Null empties it; STATUS_NO_MEMORY.
  [[nodiscard]] Status SetBaseUrl(const UrlHandle* url) noexcept;
  // Set for documents parsed as XML: every element uses pair 1.
  bool IsXml() const noexcept { return xml_; }
  void SetXml(bool xml) noexcept { xml_ = xml; }
  bool IsEnabled() const noexcept { return enabled_; }
  void SetEnabled(bool enabled) noexcept { enabled_ = enabled; }
  int32_t AlternateState() const noexcept { return alternate_; }
  bool IsDisabled() const noexcept { return disabled_; }
  void SetDisabled(bool disabled) noexcept { disabled_ = disabled; }
  int32_t SiblingDepth() const noexcept { return sibling_depth_; }
  // The owner's title attribute, or null.
  const uni_char* GetTitle() const noexcept;
  // The owner is a link element an @import made (a system link).
  bool IsImported() const noexcept;
  // Both owners' hrefs resolve to the same URL and neither sheet is
  // disabled.
  bool SameSource(const StyleSheet& other, const MarkupDocState* doc_state) const noexcept;

  CssRule* FirstRule() const noexcept { return static_cast<CssRule*>(rules_.First()); }
  CssRule* LastRule() const noexcept { return static_cast<CssRule*>(rules_.Last()); }
  int32_t RuleCount() const noexcept { return rules_.Count(); }
  CssRule* RuleAt(int32_t index) const noexcept;

  // Namespaces: a registry index with the prefix (compared without regard
  // to case), or -1.
  int32_t FindNamespacePrefix(const uni_char* prefix) const noexcept override;
  // Registers the URI and prefix, appends a namespace rule and adds the
  // prefix, or without one makes it the default namespace; raises
  // STATUS_NO_MEMORY.
  void AddNamespaceOrRaise(const uni_char* prefix, const uni_char* uri);
  int32_t DefaultNamespaceIndex() const noexcept override { return default_namespace_; }

  // Indexes the rule and appends it to the parent's rules or the sheet's.
  [[nodiscard]] Status AddRule(CssRule* rule, CssMediaRule* parent) noexcept;
  // Links the rule before the given one, or last in the parent or the
  // sheet, and indexes it. A rule other than a style or page rule is
  // refused in a media rule with STATUS_CSS_HIERARCHY (and not taken).
  [[nodiscard]] Status InsertRule(CssRule* before, CssRule* rule, CssMediaRule* parent) noexcept;
  // True when the rule was one of the sheet's own (top-level) rules: it
  // leaves the index and the list and is deleted.
  bool RemoveRule(CssRule* rule) noexcept;
  bool RemoveRuleAt(int32_t position) noexcept;
  // Any rule of the sheet, a media rule's child too.
  void DeleteAnyRule(CssRule* rule) noexcept;
  [[nodiscard]] Status ReplaceRule(CssRule* old_rule, CssRule* new_rule,
                                   CssMediaRule* parent) noexcept;
  // A rule replaced by the text parsed with the start code (its parent
  // rule passed on). The old rule stays until the parse has succeeded: a
  // syntax error or a failed allocation puts it back and drops what the
  // text built, so a failed replacement changes nothing.
  [[nodiscard]] Status ReplaceByText(CssRule* rule, CssMediaRule* parent, int32_t start_code,
                                     MarkupDocState* doc_state, const uni_char* text,
                                     int32_t length) noexcept;
  // The leading @import rule that loaded the link element, or null.
  CssImportRule* FindImportRule(const MarkupNode* element) const noexcept;
  // An @import: ignored for the sheet's own URL; otherwise the host makes
  // and loads the link element and an import rule is added. Raises
  // STATUS_NO_MEMORY; the list is freed on every path.
  void AddImportOrRaise(MarkupDocState* doc_state, const UrlHandle& url, Own<MediaQueryList> media);
  void SetImportHost(StyleImportHost* host) noexcept { import_host_ = host; }

  // The index: the stretch of pair i (0 any element, 1 unknown names and
  // XML, 2 to 110 the types 256 to 364), empty as two nulls.
  CssRule* PairFirst(int32_t pair) const noexcept { return pairs_[pair].first; }
  CssRule* PairLast(int32_t pair) const noexcept { return pairs_[pair].last; }
  CssRule* FirstPageRule() const noexcept { return first_page_; }
  CssRule* LastPageRule() const noexcept { return last_page_; }
  // The pair an element uses, before the fall-back to pair 0; -1 when it
  // matches nothing.
  int32_t PairOfElement(const MarkupNode* element) const noexcept;

  // The declarations that apply to the element offered into the record
  // (with none, the answer alone), the last rule's last declaration first,
  // so that the record's first of equals is the cascade's later one:
  // whether any rule matched. A listener hears the rules in document order. The context
  // carries the document's side of matching and the class-list cache.
  bool CollectMatches(MarkupDocState* doc_state, MarkupNode* element, StyleMatchContext* context,
                      StyleWinnerRecord* record, int32_t media_mask, bool strict, uint32_t pseudo,
                      uint32_t* dependencies, bool restricted,
                      StyleMatchListener* listener) noexcept;
  void ApplyPageRules(MarkupDocState* doc_state, StyleWinnerRecord* record, bool first_page,
                      bool left_page, int32_t media_mask) noexcept;
  // Whether a selector of the rule matches, with the highest specificity
  // of those that did, and apart that of selectors that matched only
  // through ::selection. *visited_only tells that every selector that
  // matched did so through :visited. The context tells whether the element
  // has a class and an id.
  bool MatchRule(const CssStyleRule* rule, StyleMatchContext* context, MarkupNode* element,
                 uint32_t* dependencies, uint16_t* specificity, uint16_t* selection_specificity,
                 bool* visited_only) const noexcept;

  // The parse target.
  bool HasStyleSheet() const noexcept override { return true; }
  bool IsXmlStyleSheet() const noexcept override { return xml_; }
  StyleOwnerKind OwnerKind() const noexcept override;
  Status GetHref(UniString* out) const noexcept override;
  // The owner's href resolved in the document (its base and xml:base); a
  // sheet loaded at once for an @import answers the imported URL.
  [[nodiscard]] Status GetHref(const MarkupDocState* doc_state, UniString* out) const noexcept;

  Status CreateStyleRule(StyleHandle declarations, StyleHandle* rule) noexcept override;
  Status CreatePageRule(uni_char* name, StyleHandle declarations,
                        StyleHandle* rule) noexcept override;
  Status AddSelectorToRule(StyleHandle rule, StyleHandle selector) noexcept override;
  Status CreateMediaRule(StyleHandle media_list, StyleHandle* rule) noexcept override;
  Status CreateCharsetRule(const uni_char* text, StyleHandle* rule) noexcept override;
  Status CreateFontFaceRule(StyleHandle declarations, StyleHandle* rule) noexcept override;
  Status CreateImportRule(MarkupDocState* doc_state, const UrlHandle& url, StyleHandle media_list,
                          StyleHandle* rule) noexcept override;
  void DeleteRule(StyleHandle rule) noexcept override;
  int32_t RuleType(StyleHandle rule) const noexcept override;
  Status AppendRule(StyleHandle media_rule, StyleHandle rule) noexcept override;
  Status InsertRule(StyleHandle media_rule, StyleHandle rule, StyleHandle before) noexcept override;
  void RemoveRule(StyleHandle rule) noexcept override;
  bool IsLastRule(StyleHandle rule) const noexcept override;
  void UnindexRule(StyleHandle rule) noexcept override;
  void NotePseudoElements(StyleHandle selector, StyleHandle rule) noexcept override;
  Status IndexRule(StyleHandle rule, uni_char* page_name) noexcept override;

  Status AddNamespace(const uni_char* prefix, const uni_char* uri) noexcept override;
  Status SetDefaultNamespace(const uni_char* uri) noexcept override;
  uint32_t NamespaceType(int32_t namespace_index) const noexcept override;

  Status CreateCompound(int32_t element_type, int32_t namespace_index, const uni_char* name,
                        StyleHandle* compound) noexcept override;
  void DeleteCompound(StyleHandle compound) noexcept override;
  Status AddCondition(StyleHandle compound, const StyleConditionSpec& condition) noexcept override;
  bool LastCondition(StyleHandle compound, int32_t* kind, int32_t* code) const noexcept override;
  void NegateLastCondition(StyleHandle compound) noexcept override;
  Status CreateSelector(StyleHandle* selector) noexcept override;
  void DeleteSelector(StyleHandle selector) noexcept override;
  Status AddCompound(StyleHandle selector, StyleHandle compound,
                     int32_t combinator) noexcept override;
  void ComputeSpecificity(StyleHandle selector) noexcept override;

  Status CreateMediaList(StyleHandle* list) noexcept override;
  void DeleteMediaList(StyleHandle list) noexcept override;
  Status CreateMediaQuery(int32_t word, StyleHandle* query) noexcept override;
  void DeleteMediaQuery(StyleHandle query) noexcept override;
  Status AppendMediaQuery(StyleHandle list, StyleHandle query) noexcept override;
  Status AddMediaExpression(StyleHandle query,
                            const CssMediaExpression& expression) noexcept override;
  void MarkMediaQueryInvalid(StyleHandle query) noexcept override;
  int32_t GetMediaTypes(StyleHandle list) const noexcept override;

  Status NewDeclarationList(StyleHandle* list) noexcept override;
  void RetainDeclarationList(StyleHandle list) noexcept override;
  void ReleaseDeclarationList(StyleHandle list) noexcept override;
  StyleHandle LastDeclaration(StyleHandle list) const noexcept override;
  void UndoDeclarations(StyleHandle list, StyleHandle point) noexcept override;
  void RemoveOverridden(StyleHandle list) noexcept override;
  // The parser's value parser appends to the sheet's lists, so the terms
  // never come here.
  StyleDeclList* DeclarationList(StyleHandle list) const noexcept override;
  bool OriginFlag() const noexcept override { return origin_; }
  int32_t ParseDeclarationValue(StyleHandle, int32_t, bool, const CssValueTerm*, int32_t,
                                const StyleSourceBuffer&) noexcept override {
    return 1;
  }

 private:
  struct Pair {
    CssRule* first = nullptr;
    CssRule* last = nullptr;
  };
  struct PrefixEntry;

  // Adds a rule appended last in document order to the index.
  void IndexAppended(CssRule* rule) noexcept;
  // The index made again from the rule list, for rules linked or taken out
  // anywhere but at the end.
  void RebuildIndex() noexcept;
  // Into out, the numbers of the rules of the stretch from first to last
  // that may match the subject (which has an id or a class attribute as
  // told), ascending; false when the buckets cannot tell for this element,
  // so the whole stretch is tried.
  bool FindCandidates(const MarkupNode* subject, bool has_id, bool has_class, CssRule* first,
                      CssRule* last, int32_t* out, int32_t capacity, int32_t* count) noexcept;
  ListHead* ListOf(CssMediaRule* parent) noexcept;
  // The import rule of an @import, or none when it is not loaded.
  Status MakeImportRule(MarkupDocState* doc_state, const UrlHandle& url, Own<MediaQueryList> media,
                        CssImportRule** rule) noexcept;

  bool origin_;
  CssImportRule* owner_rule_ = nullptr;
  StyleSheet* importer_ = nullptr;
  int32_t default_namespace_ = -1;
  ListHead prefixes_;
  ListHead rules_;
  Pair pairs_[TYPE_PAIRS];
  CssRule* first_page_ = nullptr;
  CssRule* last_page_ = nullptr;
  MarkupNode* owner_;
  UrlHandle base_url_;
  int32_t sibling_depth_ = 0;
  bool xml_ = false;
  bool enabled_ = true;
  int32_t alternate_ = PERSISTENT;
  bool disabled_ = false;
  StyleImportHost* import_host_ = nullptr;
  // Filed again on the first match after any change to the rules.
  StyleRuleBuckets buckets_;
  // While a text replaces a rule: the rule, the one the text put before
  // it, and whether the rule was taken out.
  CssRule* replacing_ = nullptr;
  CssRule* replacement_ = nullptr;
  bool replaced_ = false;
};

// True when the mask is 128, the owner has no media list, or the owner's
// list evaluated for the document shares a bit with mask | 128.
bool CssIsMediaActive(const StyleSheet* sheet, const MarkupDocState* doc_state,
                      int32_t media_mask) noexcept;

// Walks a sheet and the sheets its @import rules brought, in the
// cascade's order: each import, its own imports first, before the
// importing sheet's rules, the sheet itself last. Backward gives the exact
// reverse: the sheet first, then its imports from the last to the first,
// each before what it imports. A sheet the filter
// refuses is passed over with all it imports. A sheet already on the way
// down (an import cycle) is not entered again, and imports deeper than
// MAX_DEPTH are left out, so the walk always ends.
class StyleImportWalk {
 public:
  static constexpr int32_t MAX_DEPTH = 16;
  // import is the rule that brought the sheet, null for the first sheet.
  using Filter = bool (*)(const StyleSheet* sheet, CssImportRule* import, const void* arg);

  StyleImportWalk(StyleSheet* first, Filter filter, const void* arg,
                  bool backward = false) noexcept;
  // Whether the filter took the first sheet.
  bool TookFirst() const noexcept { return took_first_; }
  // Null after the first sheet.
  StyleSheet* Next() noexcept;

 private:
  struct Frame {
    StyleSheet* sheet;
    CssRule* next;
  };
  bool Enter(StyleSheet* sheet, CssImportRule* import) noexcept;
  StyleSheet* NextBackward() noexcept;

  Filter filter_;
  const void* arg_;
  bool backward_;
  bool first_unreported_ = false;
  Frame stack_[MAX_DEPTH];
  int32_t depth_ = 0;
  bool took_first_ = false;
};

// Walks the rules of one kind (style or page) of a stretch in document
// order, from the first to the last or backward from the last to the
// first, entering @media rules whose list matches the mask.
class StyleRuleIterator {
 public:
  StyleRuleIterator(CssRule* first, CssRule* last, int32_t kind, int32_t media_mask,
                    const MarkupDocState* doc_state, bool backward = false) noexcept;
  // Null after the last.
  CssRule* Next() noexcept;

 private:
  CssRule* Advance(CssRule* rule) noexcept;
  CssRule* Retreat(CssRule* rule) noexcept;
  bool Enters(const CssMediaRule* media) const noexcept;

  CssRule* next_;
  CssRule* first_;
  CssRule* last_;
  bool backward_;
  int32_t kind_;
  int32_t mask_;
  const MarkupDocState* doc_state_;
  bool done_ = false;
};
