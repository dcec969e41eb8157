// RecordingParseTarget: a StyleParseTarget for tests that builds small
// records of its own and writes one trace line for every step the parser
// takes, so a test can compare what was built and in which order. Its
// objects come from the core allocator (sweeps fail them); its trace does
// not, so recording never fails. The property value parser is replaced by
// one declaration per value, refused when the value kept no term.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/base/containers/ptr_vector.h"
#include "core/style/parser/style_parse_target.h"

// The trace's storage stays outside the core allocator.
template <class T>
struct TraceAllocator {
  using value_type = T;
  TraceAllocator() noexcept = default;
  template <class U>
  TraceAllocator(const TraceAllocator<U>&) noexcept {}
  T* allocate(size_t n) {
    void* block = std::malloc(n * sizeof(T));
    if (!block) std::abort();
    return static_cast<T*>(block);
  }
  void deallocate(T* block, size_t) noexcept { std::free(block); }
  bool operator==(const TraceAllocator&) const noexcept { return true; }
};
using TraceText = std::basic_string<char, std::char_traits<char>, TraceAllocator<char>>;

class RecordingParseTarget : public StyleParseTarget {
 public:
  // A sheet target, or with sheet false the target of a style attribute.
  explicit RecordingParseTarget(bool sheet = true, bool xml = false,
                                StyleOwnerKind owner = StyleOwnerKind::kStyleElement) noexcept
      : sheet_(sheet), xml_(xml), owner_(owner) {}
  ~RecordingParseTarget() override;

  const TraceText& Trace() const noexcept { return trace_; }
  // Objects made and not yet deleted, the sheet's rules included.
  int32_t LiveObjects() const noexcept { return live_; }
  // Objects the sheet's rules hold, the rules included: equal to
  // LiveObjects once a parse has ended, unless something was left behind.
  int32_t ReachableObjects() const noexcept;
  int32_t RuleCount() const noexcept { return rules_.GetCount(); }
  StyleHandle RuleAt(int32_t index) const noexcept { return rules_.Get(index); }
  // The sheet's rules as lines: kind, selectors, media, declarations.
  TraceText DescribeRules() const;
  // The sheet's rules as the cssutils oracle prints them: "style", "page"
  // or "font-face" and the property names in order, "media" and its
  // queries as "[not ]type-bits:expressions" with its rules indented after
  // it, "import", "charset".
  TraceText DescribeForComparison() const;
  // A declaration list's declarations, for attribute results.
  TraceText DescribeDeclarations(StyleHandle list) const;
  void SetHref(const char* href) noexcept { href_ = href; }

  bool HasStyleSheet() const noexcept override { return sheet_; }
  bool IsXmlStyleSheet() const noexcept override { return xml_; }
  StyleOwnerKind OwnerKind() const noexcept override { return owner_; }
  Status GetHref(UniString* out) const noexcept override;

  Status CreateStyleRule(StyleHandle declarations, StyleHandle* rule) noexcept override;
  Status CreatePageRule(uni_char* name, StyleHandle declarations, StyleHandle* rule) noexcept override;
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
  int32_t FindNamespacePrefix(const uni_char* prefix) const noexcept override;
  int32_t DefaultNamespaceIndex() const noexcept override { return default_namespace_; }
  uint32_t NamespaceType(int32_t namespace_index) const noexcept override;

  Status CreateCompound(int32_t element_type, int32_t namespace_index, const uni_char* name,
                        StyleHandle* compound) noexcept override;
  void DeleteCompound(StyleHandle compound) noexcept override;
  Status AddCondition(StyleHandle compound, const StyleConditionSpec& condition) noexcept override;
  bool LastCondition(StyleHandle compound, int32_t* kind, int32_t* code) const noexcept override;
  void NegateLastCondition(StyleHandle compound) noexcept override;
  Status CreateSelector(StyleHandle* selector) noexcept override;
  void DeleteSelector(StyleHandle selector) noexcept override;
  Status AddCompound(StyleHandle selector, StyleHandle compound, int32_t combinator) noexcept override;
  void ComputeSpecificity(StyleHandle selector) noexcept override;

  Status CreateMediaList(StyleHandle* list) noexcept override;
  void DeleteMediaList(StyleHandle list) noexcept override;
  Status CreateMediaQuery(int32_t word, StyleHandle* query) noexcept override;
  void DeleteMediaQuery(StyleHandle query) noexcept override;
  Status AppendMediaQuery(StyleHandle list, StyleHandle query) noexcept override;
  Status AddMediaExpression(StyleHandle query, const CssMediaExpression& expression) noexcept override;
  void MarkMediaQueryInvalid(StyleHandle query) noexcept override;
  int32_t GetMediaTypes(StyleHandle list) const noexcept override;

  Status NewDeclarationList(StyleHandle* list) noexcept override;
  void RetainDeclarationList(StyleHandle list) noexcept override;
  void ReleaseDeclarationList(StyleHandle list) noexcept override;
  StyleHandle LastDeclaration(StyleHandle list) const noexcept override;
  void UndoDeclarations(StyleHandle list, StyleHandle point) noexcept override;
  void RemoveOverridden(StyleHandle list) noexcept override;
  int32_t ParseDeclarationValue(StyleHandle list, int32_t property, bool important, const CssValueTerm* terms,
                                int32_t count, const StyleSourceBuffer& source) noexcept override;

 private:
  StyleHandle Make(int32_t kind) noexcept;
  // Frees the object and what it holds, without a trace line.
  void Free(StyleHandle object) noexcept;
  void Line(const TraceText& text) noexcept;
  using SeenObjects = std::vector<StyleHandle, TraceAllocator<StyleHandle>>;
  static int32_t CountFrom(StyleHandle object, SeenObjects* seen) noexcept;

  bool sheet_;
  bool xml_;
  StyleOwnerKind owner_;
  const char* href_ = nullptr;
  TraceText trace_;
  int32_t next_id_ = 1;
  int32_t live_ = 0;
  int32_t default_namespace_ = -2;
  int32_t namespace_count_ = 0;
  TraceText namespaces_;  // "prefix\n" per declared prefix, index from 1
  PtrVector<StyleTargetObject> rules_;
};
