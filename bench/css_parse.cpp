// The real style sheets the style tests read (about 830 KB), parsed whole
// into a StyleSheet with its rule objects, selectors and media lists; the
// peer in the same run is libsass compiling the same bytes to compressed
// output (sass_compile_data_context).
#include "core/style/parser/css_parse.h"

#include <benchmark/benchmark.h>
#include <sass.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "bench/css_corpus.h"
#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/base/strings/utf_convert.h"
#include "core/base/time/core_clock.h"
#include "core/doctree/document/markup_module.h"
#include "core/style/declarations/style_decl_list.h"
#include "core/style/module/style_module.h"
#include "core/style/parser/style_source_buffer.h"
#include "core/style/sheets/style_sheet.h"

namespace {

// Runs two parsers over the same style corpus, reading it once as UTF-16 and once as UTF-8.
// CssParseStyleSheet fills a StyleSheet that lives for one iteration, while libsass takes a heap
// copy of the bytes through its data context. Both rates divide by the UTF-8 size from
// CssCorpusBytes, so they compare directly although the inputs differ in width. A corpus shorter
// than 100000 units skips either benchmark.
void BM_CssParseStyleSheet(benchmark::State& state) {
  static StyleBenchCore core;
  const std::u16string& text = CssCorpusText();
  if (!core.ready || text.size() < 100000) {
    state.SkipWithError("no core, or the corpus is missing: run tools/setup");
    return;
  }
  int32_t rules = 0;
  for (auto _ : state) {
    StyleSheet sheet(nullptr, false);
    const CssTextPiece whole{text.data(), static_cast<int32_t>(text.size())};
    const Status status = CssParseStyleSheet(&sheet, UrlHandle(), nullptr, &whole, 1);
    // Only running out of memory ends the run. After any other status the rule count is still
    // read, so the counter shows how much of the corpus became rules.
    if (status == STATUS_NO_MEMORY) {
      state.SkipWithError("out of memory");
      return;
    }
    rules = sheet.RuleCount();
    benchmark::DoNotOptimize(rules);
  }
  state.counters["rules"] = rules;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(CssCorpusBytes().size()));
}
BENCHMARK(BM_CssParseStyleSheet)->Unit(benchmark::kMillisecond);

void BM_LibsassCompressed(benchmark::State& state) {
  const std::string& bytes = CssCorpusBytes();
  if (bytes.size() < 100000) {
    state.SkipWithError("the corpus is missing: run tools/setup");
    return;
  }
  int failed = 0;
  for (auto _ : state) {
    // The context takes the copy and frees it.
    char* source = static_cast<char*>(std::malloc(bytes.size() + 1));
    // The extra byte is the terminating null that std::string keeps behind its data; libsass reads
    // the source as a C string.
    std::memcpy(source, bytes.data(), bytes.size() + 1);
    Sass_Data_Context* context = sass_make_data_context(source);
    Sass_Options* options = sass_data_context_get_options(context);
    sass_option_set_output_style(options, SASS_STYLE_COMPRESSED);
    sass_data_context_set_options(context, options);
    failed = sass_compile_data_context(context);
    benchmark::DoNotOptimize(
        sass_context_get_output_string(sass_data_context_get_context(context)));
    // The output string belongs to the context, so it has to be used before this call.
    sass_delete_data_context(context);
  }
  // Zero when the last compile succeeded; otherwise it is the error status libsass returned.
  state.counters["failed"] = failed;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_LibsassCompressed)->Unit(benchmark::kMillisecond);

}  // namespace
