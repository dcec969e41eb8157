// XPathMatchPattern: one alternative of an XSLT match pattern, compiled with
// its default priority. Groups of patterns answer which pattern matches a
// node (XPathPatternSet) and how a node is numbered (XPathNumberMatcher);
// XPathPatternSearch finds every node of a document that any of several
// patterns matches. Every operation that may need more time answers 2 and
// is called again; -1 failed (with a message and the failing pattern's
// text), -2 out of memory. Core thread only.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_string.h"
#include "core/xslt/xpath/xpath_computed_pattern.h"
#include "core/xslt/xpath/xpath_expr.h"
#include "core/xslt/xpath/xpath_kind_test.h"
#include "core/xslt/xpath/xpath_step_pattern.h"

class XPathPatternCache;
class XPathPatternSet;
class XPathNodeRef;

class XPathMatchPattern {
 public:
  // 0, -1 (the message in the input's error text), -2.
  [[nodiscard]] static Status Make(Own<XPathMatchPattern>* out, const XPathCompileInput& input) noexcept;
  [[nodiscard]] static Status MakeWithExtensions(Own<XPathMatchPattern>* out, const uni_char* text,
                                                 XPathNamespaces* declarations, XPathExtensions* extensions,
                                                 UniString* error_text) noexcept;
  ~XPathMatchPattern();

  float GetDefaultPriority() const noexcept { return priority_; }
  // 0 every node the summary describes matches, 1 some may, 2 none can.
  int32_t MayMatch(const XPathKindTest& summary) const noexcept { return pattern_->Analyze(summary); }
  const uni_char* Source() const noexcept { return source_.CStr(); }
  // The pattern asked alone: a set kept from its last use, or null.
  XPathPattern* Compiled() const noexcept { return pattern_.get(); }
  const XPathSlotCounts& Counts() const noexcept { return counts_; }
  XPathNamespaces* Declarations() const noexcept { return declarations_; }
  XPathExtensions* Extensions() const noexcept { return extensions_; }

 private:
  friend class XPathPatternSet;
  XPathMatchPattern() noexcept = default;

  UniString source_;
  XPathNamespaceMap* namespaces_ = nullptr;
  XPathNamespaces* declarations_ = nullptr;
  XPathExtensions* extensions_ = nullptr;
  Own<XPathVariableEntry> variables_;
  Own<XPathPattern> pattern_;
  XPathSlotCounts counts_;
  float priority_ = 0;
  // The single-pattern set kept for the next use; destroyed first.
  Own<XPathPatternSet> kept_set_;
};

// What pattern sets and number matchers share: the patterns, one state
// each, and the preparation of a tree.
class XPathPatternGroup {
 public:
  XPathPatternGroup() noexcept = default;
  ~XPathPatternGroup();
  XPathPatternGroup(const XPathPatternGroup&) = delete;
  XPathPatternGroup& operator=(const XPathPatternGroup&) = delete;

  // The patterns are borrowed; 0 or -2.
  [[nodiscard]] Status Init(XPathPatternCache* cache, XPathMatchPattern* const* patterns, int32_t count) noexcept;
  // Ready for another node, perhaps of another tree and cache; the
  // states keep their arrays. 0 or -2.
  [[nodiscard]] Status Reuse(XPathPatternCache* cache) noexcept;
  void SetExtensionData(void* data) noexcept;
  // Steps each preparation may take before it answers 2 (0: no limit).
  // Matching itself takes no budget: it starts afresh when called again,
  // so a limit could keep it from ever ending.
  void SetStepBudget(uint64_t steps) noexcept { budget_ = steps; }
  // Each pattern's work for the node's tree, resumable: 0, 2, -1, -2.
  [[nodiscard]] Status Prepare(const XPathNodeItem& node) noexcept;
  // Raises.
  bool Matches(int32_t index, XPathNodeItem* item);
  // Records a failure of the pattern (or of none, -1).
  Status Failed(Status status, int32_t index) noexcept;
  void EndRuns() noexcept;

  int32_t Count() const noexcept { return count_; }
  const uni_char* ErrorMessage() const noexcept;
  const uni_char* FailedPatternText() const noexcept;
  // The pattern being matched, for a failure's source.
  int32_t current = -1;

 private:
  XPathMatchPattern* const* patterns_ = nullptr;
  int32_t count_ = 0;
  Own<XPathEvalState[]> states_;
  XPathPatternCache* cache_ = nullptr;
  // A group made without a cache keeps its node sets here.
  Own<XPathPatternCache> own_cache_;
  XmlTreeView* prepared_tree_ = nullptr;
  int32_t prepared_count_ = 0;
  bool states_ready_ = false;
  bool failed_ = false;
  uint64_t budget_ = 0;
  UniString error_;
  const uni_char* failed_source_ = nullptr;
};

class XPathPatternSet {
 public:
  // Takes the caller's reference to the node; 0 or -2. A set of one
  // pattern is the one the pattern kept, when it kept one.
  [[nodiscard]] static Status Make(Own<XPathPatternSet>* out, XPathPatternCache* cache, XPathNodeRef* node,
                                   XPathMatchPattern* const* patterns, int32_t count) noexcept;
  ~XPathPatternSet();
  // Ends a set (null allowed): a set of one pattern is kept by the pattern
  // for its next use, unless it keeps one already.
  static void Free(Own<XPathPatternSet> set) noexcept;
  void SetExtensionData(void* data) noexcept { group_.SetExtensionData(data); }
  void SetStepBudget(uint64_t steps) noexcept { group_.SetStepBudget(steps); }
  // 3 with the first pattern in order that matches (null for none), 2, -1, -2.
  [[nodiscard]] Status FindMatch(XPathMatchPattern** out) noexcept;
  const uni_char* GetErrorMessage() const noexcept { return group_.ErrorMessage(); }
  const uni_char* GetFailedPatternText() const noexcept { return group_.FailedPatternText(); }

 private:
  XPathPatternSet() noexcept = default;
  void ReleaseNode() noexcept;

  XPathPatternGroup group_;
  Own<XPathMatchPattern*[]> patterns_;
  int32_t count_ = 0;
  XPathNodeRef* node_ = nullptr;
  XPathNodeItem item_;
  int32_t next_ = 0;
};

inline constexpr int32_t XPATH_NUMBER_SINGLE = 0;
inline constexpr int32_t XPATH_NUMBER_MULTIPLE = 1;
inline constexpr int32_t XPATH_NUMBER_ANY = 2;

class XPathNumberMatcher {
 public:
  // Takes the caller's reference to the node; the patterns are borrowed.
  [[nodiscard]] static Status Make(Own<XPathNumberMatcher>* out, XPathPatternCache* cache, int32_t level,
                                   XPathNodeRef* node, XPathMatchPattern* const* count_patterns,
                                   int32_t count_count, XPathMatchPattern* const* from_patterns,
                                   int32_t from_count) noexcept;
  ~XPathNumberMatcher();
  void SetExtensionData(void* data) noexcept { group_.SetExtensionData(data); }
  void SetStepBudget(uint64_t steps) noexcept { group_.SetStepBudget(steps); }
  // Candidates the last CountAny tested.
  uint32_t GetTestCount() const noexcept { return tests_; }
  // Levels single and multiple: the numbers, outermost first, stay the
  // matcher's. 3, 2, -1, -2.
  [[nodiscard]] Status CountLevels(uint32_t* count, const uint32_t** numbers) noexcept;
  // Level any. 3, 2, -1, -2.
  [[nodiscard]] Status CountAny(uint32_t* number) noexcept;
  const uni_char* GetErrorMessage() const noexcept { return group_.ErrorMessage(); }
  const uni_char* GetFailedPatternText() const noexcept { return group_.FailedPatternText(); }

 private:
  XPathNumberMatcher() noexcept = default;
  XPathPatternGroup group_;
  Own<XPathMatchPattern*[]> patterns_;
  int32_t level_ = 0;
  int32_t count_count_ = 0;
  int32_t from_count_ = 0;
  XPathNodeRef* node_ = nullptr;
  XPathNodeItem item_;
  Own<uint32_t[]> numbers_;
  uint32_t number_count_ = 0;
  uint32_t tests_ = 0;
};

class XPathPatternSearch {
 public:
  // The patterns' texts joined into one expression; 0, -1, -2.
  [[nodiscard]] static Status Make(Own<XPathPatternSearch>* out, XPathMatchPattern* const* patterns,
                                   int32_t count, UniString* error_text = nullptr) noexcept;
  ~XPathPatternSearch();
  // Takes the caller's reference to the node; 0 or -2.
  [[nodiscard]] Status Start(XPathNodeRef* node) noexcept;
  void SetExtensionData(void* data) noexcept;
  // 3 with the next node in document order (null at the end), 2, -1, -2.
  [[nodiscard]] Status GetNextNode(XPathNodeRef** node) noexcept;
  const uni_char* GetErrorMessage() noexcept { return evaluation_ ? evaluation_->GetErrorMessage() : nullptr; }
  const uni_char* GetSource() const noexcept { return expr_ ? expr_->Source() : u""; }
  void Stop() noexcept;

 private:
  XPathPatternSearch() noexcept = default;
  XPathExpr* expr_ = nullptr;
  XPathEvaluation* evaluation_ = nullptr;
};
