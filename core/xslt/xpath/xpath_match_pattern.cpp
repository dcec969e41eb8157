/*
 * Compiles match patterns and runs groups of them against a node to find the first match, to
 * number the node, or to search a document. Pattern sets and number matchers both work through
 * XPathPatternGroup: Prepare readies each pattern for the node's tree, and only then does matching
 * start. A blocked status leaves the progress in the objects, so the caller repeats the same call.
 * Any other failure is recorded in the group, which then refuses work until Reuse. The search
 * takes another path: it joins the pattern texts into one expression and steps through its
 * evaluation.
 */
#include "core/xslt/xpath/xpath_match_pattern.h"

#include "core/base/memory/core_alloc.h"
#include "core/base/status/raise.h"
#include "core/xml/views/xml_tree_view.h"
#include "core/xslt/xpath/xpath_computed_pattern.h"
#include "core/xslt/xpath/xpath_count_levels.h"
#include "core/xslt/xpath/xpath_lexer.h"
#include "core/xslt/xpath/xpath_namespace_map.h"
#include "core/xslt/xpath/xpath_node_ref.h"
#include "core/xslt/xpath/xpath_parser.h"

// Patterns.

XPathMatchPattern::~XPathMatchPattern() {
  // The kept set borrows this pattern through its group, so it goes while the pattern is still
  // whole. The namespace map was given to the parser that built pattern_, so its reference is
  // dropped last.
  kept_set_.reset();
  pattern_.reset();
  if (namespaces_) namespaces_->Release();
}

// Fills out only on full success; after a failure it is empty. The namespace map is held by a
// reference, but declarations_ and extensions_ are plain pointers that the caller must keep alive.
Status XPathMatchPattern::Make(Own<XPathMatchPattern>* out, const XPathCompileInput& input) noexcept {
  out->reset();
  if (!input.source) return STATUS_ERROR;
  Own<XPathMatchPattern> made(new (std::nothrow) XPathMatchPattern);
  if (!made) return STATUS_NO_MEMORY;
  if (input.namespaces) {
    made->namespaces_ = input.namespaces->Map();
    made->namespaces_->AddRef();
  }
  made->declarations_ = input.namespaces;
  made->extensions_ = input.extensions;
  if (made->source_.Set(input.source) != STATUS_OK || !made->source_.Data()) return STATUS_NO_MEMORY;
  // The parser reads the pattern's own copy of the text, not the caller's, because lexer tokens
  // point into their source.
  XPathMatchPattern* pattern = made.get();
  // Parsing raises on an error; the recovery frame turns that into a status. The slot counts and
  // variables are taken after ParsePattern, from the same parser, since parsing is what fills
  // them.
  const Status status = RecoveryFrame::Run([&] {
    XPathParser parser(pattern->source_.CStr(), pattern->source_.Length(), pattern->namespaces_);
    parser.SetErrorText(input.error_text);
    parser.SetExtensions(pattern->extensions_);
    pattern->pattern_ = parser.ParsePattern(&pattern->priority_);
    parser.TakeSlotCounts(&pattern->counts_);
    pattern->variables_ = parser.TakeVariables();
  });
  if (status != STATUS_OK) return status;
  *out = std::move(made);
  return STATUS_OK;
}

Status XPathMatchPattern::MakeWithExtensions(Own<XPathMatchPattern>* out, const uni_char* text,
                                             XPathNamespaces* declarations, XPathExtensions* extensions,
                                             UniString* error_text) noexcept {
  XPathCompileInput input;
  input.source = text;
  input.namespaces = declarations;
  input.extensions = extensions;
  input.error_text = error_text;
  return Make(out, input);
}

// Groups.

XPathPatternGroup::~XPathPatternGroup() { EndRuns(); }

// Keeps the pointer to the pattern array without copying it, so the array must outlive the group's
// use. A count of 0 makes no states, and Prepare then has nothing to do.
Status XPathPatternGroup::Init(XPathPatternCache* cache, XPathMatchPattern* const* patterns, int32_t count) noexcept {
  patterns_ = patterns;
  count_ = count;
  if (!cache) {
    RETURN_IF_ERROR(XPathPatternCache::Make(&own_cache_));
    cache = own_cache_.get();
  }
  cache_ = cache;
  if (count > 0) {
    states_ = MakeOwnArray<XPathEvalState>(static_cast<size_t>(count));
    if (!states_) return STATUS_NO_MEMORY;
    // All states share one cache, whether it is the caller's or the group's own.
    for (int32_t i = 0; i < count; ++i) states_[i].pattern_cache = cache;
  }
  return STATUS_OK;
}

// Puts back everything a former use left behind except the states array and the patterns.
// Extension data and the step budget are cleared too, so the caller must set them again after
// this.
Status XPathPatternGroup::Reuse(XPathPatternCache* cache) noexcept {
  EndRuns();
  if (!cache) {
    // Its trees may be gone: a use of its own starts with no index.
    if (own_cache_) {
      own_cache_->Clear();
    } else {
      RETURN_IF_ERROR(XPathPatternCache::Make(&own_cache_));
    }
    cache = own_cache_.get();
  }
  cache_ = cache;
  for (int32_t i = 0; i < count_; ++i) {
    states_[i].pattern_cache = cache;
    states_[i].extension_data = nullptr;
  }
  // Forgetting the tree makes Prepare run every pattern again, even if the next tree has the same
  // address as the last.
  prepared_tree_ = nullptr;
  prepared_count_ = 0;
  states_ready_ = false;
  failed_ = false;
  failed_source_ = nullptr;
  (void)error_.Set(nullptr);
  current = -1;
  budget_ = 0;
  return STATUS_OK;
}

void XPathPatternGroup::SetExtensionData(void* data) noexcept {
  for (int32_t i = 0; i < count_; ++i) states_[i].extension_data = data;
}

Status XPathPatternGroup::Failed(Status status, int32_t index) noexcept {
  // Blocked is a pause, not a failure: recording it would make the next Prepare answer an error
  // instead of going on.
  if (status == STATUS_XPATH_BLOCKED || status.IsOk()) return status;
  failed_ = true;
  // Only STATUS_ERROR names a pattern. Running out of memory sets failed_ without a source, and an
  // index of -1 or one out of range leaves the source as it was.
  if (status == STATUS_ERROR && index >= 0 && index < count_) failed_source_ = patterns_[index]->Source();
  return status;
}

// Resumable: prepared_count_ is the first pattern not yet done for this tree. With three patterns,
// if the second blocks, the count stays 1 and the next call begins there without repeating the
// first. Once all are done for a tree, further calls cost almost nothing.
Status XPathPatternGroup::Prepare(const XPathNodeItem& node) noexcept {
  if (failed_) return STATUS_ERROR;
  if (!states_ready_) {
    for (int32_t i = 0; i < count_; ++i) {
      const Status status = states_[i].Prepare(patterns_[i]->Counts());
      if (status != STATUS_OK) return Failed(status, i);
      states_[i].SetErrorText(&error_);
      const uni_char* source = patterns_[i]->Source();
      int32_t length = 0;
      while (source[length]) ++length;
      states_[i].SetSourceText(source, length);
    }
    states_ready_ = true;
  }
  XmlTreeView* tree = node.Tree();
  if (tree != prepared_tree_) {
    prepared_tree_ = tree;
    prepared_count_ = 0;
  }
  const XmlTreeNode root = tree->GetRoot(node.Node());
  for (; prepared_count_ < count_; ++prepared_count_) {
    XPathEvalState* state = &states_[prepared_count_];
    XPathPattern* pattern = patterns_[prepared_count_]->Compiled();
    // Set afresh for each pattern on each call, so a resumed preparation gets the full budget
    // again.
    state->SetStepBudget(budget_);
    XPathEvalFrame frame;
    frame.Init(state, nullptr, 0, 0);
    const Status status = RecoveryFrame::Run([&] { pattern->Prepare(&frame, tree, root); });
    // Outside the recovery frame, so the evaluation frame is ended after a raise as well.
    frame.End();
    if (status != STATUS_OK) return Failed(status, prepared_count_);
  }
  return STATUS_OK;
}

bool XPathPatternGroup::Matches(int32_t index, XPathNodeItem* item) {
  // Set before matching, which may raise: the number matcher passes it to Failed to name the
  // pattern at fault.
  current = index;
  // Clears the limit that Prepare left in this same state.
  states_[index].SetStepBudget(0);
  XPathEvalFrame frame;
  frame.Init(&states_[index], item, 0, 0);
  const bool matched = patterns_[index]->Compiled()->Match(&frame, item);
  frame.End();
  return matched;
}

void XPathPatternGroup::EndRuns() noexcept {
  // There are no states when the group is empty or Init did not get that far.
  if (!states_) return;
  for (int32_t i = 0; i < count_; ++i) states_[i].EndRun();
}

const uni_char* XPathPatternGroup::ErrorMessage() const noexcept {
  if (!failed_) return nullptr;
  return error_.IsEmpty() ? u"unknown error" : error_.CStr();
}

const uni_char* XPathPatternGroup::FailedPatternText() const noexcept { return failed_source_; }

// Pattern sets.

namespace {

Status CopyNode(XPathNodeItem* into, XPathNodeRef* node) noexcept {
  into->SetFixedSlot(true);
  into->AddRef();
  return RecoveryFrame::Run([&] { into->CopyFrom(node->Item()); });
}

}  // namespace

// Owns the caller's node reference from the start: until node_ is set, each failure must drop it
// by hand; afterwards the set's destructor does.
Status XPathPatternSet::Make(Own<XPathPatternSet>* out, XPathPatternCache* cache, XPathNodeRef* node,
                             XPathMatchPattern* const* patterns, int32_t count) noexcept {
  out->reset();
  Own<XPathPatternSet> made;
  if (count == 1 && patterns[0]->kept_set_) {
    // Moving the kept set out leaves the pattern without one, so a second set made while this one
    // is in use is built anew. The kept set already lists this pattern, so only its group needs
    // resetting.
    made = std::move(patterns[0]->kept_set_);
    const Status reused = made->group_.Reuse(cache);
    if (reused != STATUS_OK) {
      node->DecRef();
      return reused;
    }
  } else {
    made.reset(new (std::nothrow) XPathPatternSet);
    if (!made || (count > 0 && !(made->patterns_ = MakeOwnArray<XPathMatchPattern*>(static_cast<size_t>(count))))) {
      node->DecRef();
      return STATUS_NO_MEMORY;
    }
    for (int32_t i = 0; i < count; ++i) made->patterns_[i] = patterns[i];
    made->count_ = count;
    const Status initialized = made->group_.Init(cache, made->patterns_.get(), count);
    if (initialized != STATUS_OK) {
      node->DecRef();
      return initialized;
    }
  }
  made->node_ = node;
  // A kept set may have been freed in the middle of a search, with next_ past the first pattern.
  made->next_ = 0;
  RETURN_IF_ERROR(CopyNode(&made->item_, node));
  *out = std::move(made);
  return STATUS_OK;
}

void XPathPatternSet::ReleaseNode() noexcept {
  // The copied item is cleared while its node is still held. Nulling node_ lets the destructor
  // call this again without dropping the reference twice.
  item_.Clear();
  if (node_) node_->DecRef();
  node_ = nullptr;
}

XPathPatternSet::~XPathPatternSet() { ReleaseNode(); }

// Reads the first pattern of a one-pattern set, so that pattern must still be alive. A set that is
// not kept is destroyed on return.
void XPathPatternSet::Free(Own<XPathPatternSet> set) noexcept {
  if (!set) return;
  if (set->count_ == 1 && !set->patterns_[0]->kept_set_) {
    // A kept set must not hold on to a node or a running evaluation while it waits, perhaps for
    // long.
    set->ReleaseNode();
    set->group_.EndRuns();
    XPathMatchPattern* pattern = set->patterns_[0];
    pattern->kept_set_ = std::move(set);
  }
}

Status XPathPatternSet::FindMatch(XPathMatchPattern** out) noexcept {
  *out = nullptr;
  Status status = group_.Prepare(item_);
  if (status != STATUS_OK) return status;
  bool matched = false;
  // next_ carries the position in and out: after a block the search goes on from it, and after a
  // match it is the index of the matching pattern.
  status = XPathFirstMatchingPatternTrapped(&group_, &next_, &item_, &matched);
  if (status != STATUS_XPATH_DONE) return group_.Failed(status, next_);
  if (matched) *out = patterns_[next_];
  // The next search starts from the first pattern again.
  next_ = 0;
  return STATUS_XPATH_DONE;
}

// Number matchers.

Status XPathNumberMatcher::Make(Own<XPathNumberMatcher>* out, XPathPatternCache* cache, int32_t level,
                                XPathNodeRef* node, XPathMatchPattern* const* count_patterns, int32_t count_count,
                                XPathMatchPattern* const* from_patterns, int32_t from_count) noexcept {
  out->reset();
  Own<XPathNumberMatcher> made(new (std::nothrow) XPathNumberMatcher);
  if (!made) {
    node->DecRef();
    return STATUS_NO_MEMORY;
  }
  made->node_ = node;
  made->level_ = level;
  made->count_count_ = count_count;
  made->from_count_ = from_count;
  // Both lists share one array, count patterns first. With two count patterns and one from
  // pattern, indexes 0 and 1 count and index 2 is the from pattern, so from_first is 2.
  const int32_t total = count_count + from_count;
  if (total > 0) {
    made->patterns_ = MakeOwnArray<XPathMatchPattern*>(static_cast<size_t>(total));
    if (!made->patterns_) return STATUS_NO_MEMORY;
    for (int32_t i = 0; i < count_count; ++i) made->patterns_[i] = count_patterns[i];
    for (int32_t i = 0; i < from_count; ++i) made->patterns_[count_count + i] = from_patterns[i];
  }
  RETURN_IF_ERROR(made->group_.Init(cache, made->patterns_.get(), total));
  RETURN_IF_ERROR(CopyNode(&made->item_, node));
  *out = std::move(made);
  return STATUS_OK;
}

XPathNumberMatcher::~XPathNumberMatcher() {
  item_.Clear();
  if (node_) node_->DecRef();
}

Status XPathNumberMatcher::CountLevels(uint32_t* count, const uint32_t** numbers) noexcept {
  *count = 0;
  *numbers = nullptr;
  Status status = group_.Prepare(item_);
  if (status != STATUS_OK) return status;
  XPathCountPatterns patterns;
  patterns.group = &group_;
  patterns.count_count = count_count_;
  patterns.from_first = count_count_;
  patterns.from_count = from_count_;
  uint32_t* list = nullptr;
  uint32_t listed = 0;
  // Any level other than single is counted as multiple here.
  status = XPathCountLevelsTrapped(&list, &listed, level_ == XPATH_NUMBER_SINGLE, patterns, &item_);
  if (status != STATUS_XPATH_DONE) {
    // A blocked count also drops its list; the next call passes a fresh empty one.
    CoreFree(list);
    return group_.Failed(status, group_.current);
  }
  // At least one element, so that no levels still gives a non-null array with a count of 0. The
  // list is then reversed: 4, 2 as counted becomes 2, 4. A later call replaces the array, which
  // ends the pointer handed out before.
  numbers_ = MakeOwnArray<uint32_t>(listed ? listed : 1);
  if (!numbers_) {
    CoreFree(list);
    return STATUS_NO_MEMORY;
  }
  // Innermost first as counted; outermost first as numbered.
  for (uint32_t i = 0; i < listed; ++i) numbers_[i] = list[listed - 1 - i];
  CoreFree(list);
  number_count_ = listed;
  *count = listed;
  *numbers = numbers_.get();
  return STATUS_XPATH_DONE;
}

Status XPathNumberMatcher::CountAny(uint32_t* number) noexcept {
  *number = 0;
  Status status = group_.Prepare(item_);
  if (status != STATUS_OK) return status;
  XPathCountPatterns patterns;
  patterns.group = &group_;
  patterns.count_count = count_count_;
  patterns.from_first = count_count_;
  patterns.from_count = from_count_;
  status = XPathCountAnyTrapped(number, patterns, &item_, &tests_);
  // The index is that of the last pattern tried, or -1 when none was, which Failed accepts.
  if (status != STATUS_XPATH_DONE) return group_.Failed(status, group_.current);
  return STATUS_XPATH_DONE;
}

// Searches.

namespace {

// Whether the pattern starts with a step, so the search must look below
// the root for it: its first token is neither a function name nor an
// operator.
bool StartsWithStep(const uni_char* text) noexcept {
  int32_t length = 0;
  while (text[length]) ++length;
  XPathLexer lexer;
  lexer.Init(text, length);
  // A text whose first token is a syntax error counts as not starting with a step; the error is
  // left for the expression's compilation to report.
  const XPathTokenKind kind = RecoveryFrame::Run([&] { lexer.PeekToken(); }) == STATUS_OK
                                  ? lexer.Current().kind
                                  : XPATH_TOKEN_NONE;
  return kind != XPATH_TOKEN_NONE && kind != XPATH_TOKEN_FUNCTION_NAME && kind != XPATH_TOKEN_OPERATOR &&
         kind != XPATH_TOKEN_END;
}

}  // namespace

// Patterns a/b and id('x') become "//a/b | id('x')": the step is looked for at any depth, while
// the function call already selects its nodes by itself.
Status XPathPatternSearch::Make(Own<XPathPatternSearch>* out, XPathMatchPattern* const* patterns, int32_t count,
                                UniString* error_text) noexcept {
  out->reset();
  if (count <= 0) return STATUS_ERROR;
  UniString joined;
  for (int32_t i = 0; i < count; ++i) {
    if (i) RETURN_IF_ERROR(joined.Append(u" | "));
    if (StartsWithStep(patterns[i]->Source())) RETURN_IF_ERROR(joined.Append(u"//"));
    RETURN_IF_ERROR(joined.Append(patterns[i]->Source()));
  }
  Own<XPathPatternSearch> made(new (std::nothrow) XPathPatternSearch);
  if (!made) return STATUS_NO_MEMORY;
  // The joined text is compiled once, with the last pattern's declarations and extensions serving
  // all of it.
  const XPathMatchPattern* last = patterns[count - 1];
  RETURN_IF_ERROR(XPathExpr::MakeWithExtensions(&made->expr_, joined.CStr(), last->Declarations(),
                                                last->Extensions(), error_text));
  *out = std::move(made);
  return STATUS_OK;
}

XPathPatternSearch::~XPathPatternSearch() {
  // The evaluation was created from the expression, so it is freed before the expression's
  // reference is dropped.
  Stop();
  if (expr_) expr_->DecRef();
}

// Ends any search still running, then begins a new one. Only a failed creation drops the node
// reference here; after that it is handed to SetContext.
Status XPathPatternSearch::Start(XPathNodeRef* node) noexcept {
  Stop();
  const Status made = XPathExpr::CreateEvaluation(&evaluation_, expr_);
  if (made != STATUS_OK) {
    node->DecRef();
    return made;
  }
  RETURN_IF_ERROR(evaluation_->SetContext(node, 1, 1));
  evaluation_->SetRequestedType(XPATH_TYPE_NODE_ITERATOR | XPATH_TYPE_DOCUMENT_ORDER);
  return STATUS_OK;
}

void XPathPatternSearch::SetExtensionData(void* data) noexcept {
  // Has no effect before Start, and each Start makes a new evaluation, so the data must be set
  // after every Start.
  if (evaluation_) evaluation_->SetExtensionData(data);
}

Status XPathPatternSearch::GetNextNode(XPathNodeRef** node) noexcept {
  *node = nullptr;
  if (!evaluation_) return STATUS_ERROR;
  return evaluation_->GetNextNode(node);
}

void XPathPatternSearch::Stop() noexcept {
  XPathEvaluation::Free(evaluation_);
  // Leaves GetNextNode answering STATUS_ERROR until the next Start.
  evaluation_ = nullptr;
}
