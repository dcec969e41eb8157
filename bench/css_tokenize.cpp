// The real style sheets that tools/setup installs (the list the style tests
// read, about 830 KB), tokenized whole: StyleTokenizer::NextToken over the
// text as UTF-16 in three segments, and, as the peer, CSS 2.1's lexical
// scanner built with flex (-8 -Cf) over the same UTF-8 bytes. Beside them,
// the whole grammar over the same text into a target that keeps nothing.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

#include "bench/css_corpus.h"
#include "core/base/memory/core_alloc.h"
#include "core/base/strings/utf_convert.h"
#include "core/style/parser/css_parse.h"
#include "core/style/parser/style_parse_target.h"
#include "core/style/parser/style_source_buffer.h"
#include "core/style/parser/style_tokenizer.h"
#include "core/url/resource/url_handle.h"

// Measures the style tokenizer alone, a flex scanner as its peer, and the tokenizer with the
// grammar on top, all over one corpus and all rated by its UTF-8 size. The tokenizer is pulled
// until it returns token 0, while the flex side does its whole count inside Css21CountTokens. For
// the grammar, CssParseStyleSheet drives a NullParseTarget whose create calls succeed with one
// shared handle. The tokenizer and grammar runs cut the text into the same three parts, so the
// difference between their times is roughly the cost of the grammar.
extern "C" long Css21CountTokens(const char* bytes, int size);

namespace {

void BM_StyleTokenizer(benchmark::State& state) {
  const std::u16string& text = CssCorpusText();
  if (text.size() < 100000) {
    state.SkipWithError("the corpus is missing: run tools/setup");
    return;
  }
  // The division drops a remainder, which the last segment takes up: 100,001 units give segments
  // of 33,333, 33,333 and 33,335. The cuts ignore token borders, so a token may run from one
  // segment into the next.
  const int32_t third = static_cast<int32_t>(text.size() / 3);
  long tokens = 0;
  for (auto _ : state) {
    StyleSourceBuffer source;
    // The number must match the three AddSegment calls that follow.
    if (!source.AllocSegments(3)) {
      state.SkipWithError("out of memory");
      return;
    }
    source.AddSegment(text.data(), third);
    source.AddSegment(text.data() + third, third);
    source.AddSegment(text.data() + 2 * third, static_cast<int32_t>(text.size()) - 2 * third);
    StyleTokenizer tokenizer(&source);
    StyleTokenValue value;
    // One value object is attached before the first NextToken and serves every token of the pass.
    tokenizer.SetTokenValue(&value);
    // Starts again in each iteration, so the counter reports the tokens of one pass and not of the
    // whole run.
    tokens = 0;
    while (tokenizer.NextToken() != 0) ++tokens;
    benchmark::DoNotOptimize(value);
  }
  state.counters["tokens"] = static_cast<double>(tokens);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(CssCorpusBytes().size()));
}
BENCHMARK(BM_StyleTokenizer)->Unit(benchmark::kMillisecond);

void BM_FlexCss21Scanner(benchmark::State& state) {
  const std::string& bytes = CssCorpusBytes();
  long tokens = 0;
  for (auto _ : state) {
    tokens = Css21CountTokens(bytes.data(), static_cast<int>(bytes.size()));
    benchmark::DoNotOptimize(tokens);
  }
  state.counters["tokens"] = static_cast<double>(tokens);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_FlexCss21Scanner)->Unit(benchmark::kMillisecond);

// Every object is one placeholder and every step does nothing, so what is
// measured is the tokenizer, the tables and the actions' own work.
class NullParseTarget : public StyleParseTarget {
 public:
  bool HasStyleSheet() const noexcept override { return true; }
  bool IsXmlStyleSheet() const noexcept override { return false; }
  StyleOwnerKind OwnerKind() const noexcept override { return StyleOwnerKind::kOther; }
  // Reports success and leaves the string as the caller made it.
  Status GetHref(UniString*) const noexcept override { return STATUS_OK; }
  Status CreateStyleRule(StyleHandle, StyleHandle* rule) noexcept override { return Give(rule); }
  Status CreatePageRule(uni_char* name, StyleHandle, StyleHandle* rule) noexcept override {
    // The name comes as a non-const pointer that the target has to free; without this, each named
    // page rule would leak its name. Names that come as const pointers, as in CreateCharsetRule
    // and CreateCompound, are left alone.
    CoreFree(name);
    return Give(rule);
  }
  Status AddSelectorToRule(StyleHandle, StyleHandle) noexcept override { return STATUS_OK; }
  Status CreateMediaRule(StyleHandle, StyleHandle* rule) noexcept override { return Give(rule); }
  Status CreateCharsetRule(const uni_char*, StyleHandle* rule) noexcept override {
    return Give(rule);
  }
  Status CreateFontFaceRule(StyleHandle, StyleHandle* rule) noexcept override { return Give(rule); }
  Status CreateImportRule(MarkupDocState*, const UrlHandle&, StyleHandle,
                          StyleHandle* rule) noexcept override {
    return Give(rule);
  }
  // Every handle given out points at a member of this target, so deleting, retaining and releasing
  // have nothing to do.
  void DeleteRule(StyleHandle) noexcept override {}
  // With a single placeholder for all objects the target can't tell rule kinds apart, so even the
  // handle of a media rule is reported as a style rule.
  int32_t RuleType(StyleHandle) const noexcept override { return CSS_RULE_STYLE; }
  Status AppendRule(StyleHandle, StyleHandle) noexcept override { return STATUS_OK; }
  Status InsertRule(StyleHandle, StyleHandle, StyleHandle) noexcept override { return STATUS_OK; }
  void RemoveRule(StyleHandle) noexcept override {}
  bool IsLastRule(StyleHandle) const noexcept override { return true; }
  void UnindexRule(StyleHandle) noexcept override {}
  void NotePseudoElements(StyleHandle, StyleHandle) noexcept override {}
  Status IndexRule(StyleHandle, uni_char* name) noexcept override {
    // Ownership of the name passes in here as it does in CreatePageRule, so it is freed although
    // nothing is indexed.
    CoreFree(name);
    return STATUS_OK;
  }
  Status AddNamespace(const uni_char*, const uni_char*) noexcept override { return STATUS_OK; }
  Status SetDefaultNamespace(const uni_char*) noexcept override { return STATUS_OK; }
  // Nothing is stored by AddNamespace, so every prefix is unknown here, even one that was just
  // declared.
  int32_t FindNamespacePrefix(const uni_char*) const noexcept override { return -1; }
  int32_t DefaultNamespaceIndex() const noexcept override { return -2; }
  uint32_t NamespaceType(int32_t) const noexcept override { return 0; }
  Status CreateCompound(int32_t, int32_t, const uni_char*,
                        StyleHandle* compound) noexcept override {
    return Give(compound);
  }
  void DeleteCompound(StyleHandle) noexcept override {}
  Status AddCondition(StyleHandle, const StyleConditionSpec&) noexcept override {
    return STATUS_OK;
  }
  // On false the two output numbers stay unwritten, so a caller must not read them.
  bool LastCondition(StyleHandle, int32_t*, int32_t*) const noexcept override { return false; }
  void NegateLastCondition(StyleHandle) noexcept override {}
  Status CreateSelector(StyleHandle* selector) noexcept override { return Give(selector); }
  void DeleteSelector(StyleHandle) noexcept override {}
  Status AddCompound(StyleHandle, StyleHandle, int32_t) noexcept override { return STATUS_OK; }
  void ComputeSpecificity(StyleHandle) noexcept override {}
  Status CreateMediaList(StyleHandle* list) noexcept override { return Give(list); }
  void DeleteMediaList(StyleHandle) noexcept override {}
  Status CreateMediaQuery(int32_t, StyleHandle* query) noexcept override { return Give(query); }
  void DeleteMediaQuery(StyleHandle) noexcept override {}
  Status AppendMediaQuery(StyleHandle, StyleHandle) noexcept override { return STATUS_OK; }
  Status AddMediaExpression(StyleHandle, const CssMediaExpression&) noexcept override {
    return STATUS_OK;
  }
  void MarkMediaQueryInvalid(StyleHandle) noexcept override {}
  int32_t GetMediaTypes(StyleHandle) const noexcept override { return 0; }
  Status NewDeclarationList(StyleHandle* list) noexcept override { return Give(list); }
  void RetainDeclarationList(StyleHandle) noexcept override {}
  void ReleaseDeclarationList(StyleHandle) noexcept override {}
  StyleHandle LastDeclaration(StyleHandle) const noexcept override { return nullptr; }
  void UndoDeclarations(StyleHandle, StyleHandle) noexcept override {}
  void RemoveOverridden(StyleHandle) noexcept override {}
  // Returns at once without looking at the terms, which keeps the cost of turning values into
  // declarations out of the measured time.
  int32_t ParseDeclarationValue(StyleHandle, int32_t, bool, const CssValueTerm*, int32_t,
                                const StyleSourceBuffer&) noexcept override {
    return 0;
  }

 private:
  // The handle is the address of a member: it is never null, and it is valid only as long as the
  // target lives. It is an opaque token, since no StyleHandle object stands behind it and nothing
  // in this class dereferences it.
  Status Give(StyleHandle* handle) noexcept {
    *handle = reinterpret_cast<StyleHandle>(&placeholder_);
    return STATUS_OK;
  }
  // Only its address is used; the value is never read.
  int32_t placeholder_ = 0;
};

void BM_StyleGrammarNullTarget(benchmark::State& state) {
  const std::u16string& text = CssCorpusText();
  if (text.size() < 100000) {
    state.SkipWithError("the corpus is missing: run tools/setup");
    return;
  }
  // The same split as in BM_StyleTokenizer, with the remainder in the last piece, so that both
  // runs cross segment borders at the same places.
  const auto third = text.size() / 3;
  const CssTextPiece pieces[] = {
      {text.data(), static_cast<int32_t>(third)},
      {text.data() + third, static_cast<int32_t>(third)},
      {text.data() + 2 * third, static_cast<int32_t>(text.size() - 2 * third)}};
  for (auto _ : state) {
    NullParseTarget target;
    const Status status = CssParseStyleSheet(&target, UrlHandle(), nullptr, pieces, 3);
    benchmark::DoNotOptimize(status);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(CssCorpusBytes().size()));
}
BENCHMARK(BM_StyleGrammarNullTarget)->Unit(benchmark::kMillisecond);

}  // namespace
