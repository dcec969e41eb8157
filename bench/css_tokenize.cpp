// The real style sheets that tools/setup installs (the list the style tests
// read, about 830 KB), tokenized whole: StyleTokenizer::NextToken over the
// text as UTF-16 in three segments, and, as the peer, CSS 2.1's lexical
// scanner built with flex (-8 -Cf) over the same UTF-8 bytes.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

#include "core/base/strings/utf_convert.h"
#include "core/style/parser/style_source_buffer.h"
#include "core/style/parser/style_tokenizer.h"

extern "C" long Css21CountTokens(const char* bytes, int size);

namespace {

const std::string& CorpusBytes() {
  static const std::string bytes = [] {
    std::ifstream list(std::string(NIMBO_SOURCE_DIR) + "/core/style/tests/data/corpus.txt");
    std::string path;
    std::string all;
    while (std::getline(list, path)) {
      if (path.empty() || path[0] == '#') continue;
      std::ifstream file(path, std::ios::binary);
      std::ostringstream text;
      text << file.rdbuf();
      all += text.str();
      all += "\n";
    }
    return all;
  }();
  return bytes;
}

const std::u16string& CorpusText() {
  static const std::u16string text = [] {
    const std::string& bytes = CorpusBytes();
    std::u16string out(Utf16LengthOfUtf8(bytes.data(), static_cast<int>(bytes.size())), u' ');
    out.resize(DecodeUtf8(bytes.data(), static_cast<int>(bytes.size()), out.data()));
    return out;
  }();
  return text;
}

void BM_StyleTokenizer(benchmark::State& state) {
  const std::u16string& text = CorpusText();
  if (text.size() < 100000) {
    state.SkipWithError("the corpus is missing: run tools/setup");
    return;
  }
  const int32_t third = static_cast<int32_t>(text.size() / 3);
  long tokens = 0;
  for (auto _ : state) {
    StyleSourceBuffer source;
    if (!source.AllocSegments(3)) {
      state.SkipWithError("out of memory");
      return;
    }
    source.AddSegment(text.data(), third);
    source.AddSegment(text.data() + third, third);
    source.AddSegment(text.data() + 2 * third, static_cast<int32_t>(text.size()) - 2 * third);
    StyleTokenizer tokenizer(&source);
    StyleTokenValue value;
    tokenizer.SetTokenValue(&value);
    tokens = 0;
    while (tokenizer.NextToken() != 0) ++tokens;
    benchmark::DoNotOptimize(value);
  }
  state.counters["tokens"] = static_cast<double>(tokens);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(CorpusBytes().size()));
}
BENCHMARK(BM_StyleTokenizer)->Unit(benchmark::kMillisecond);

void BM_FlexCss21Scanner(benchmark::State& state) {
  const std::string& bytes = CorpusBytes();
  long tokens = 0;
  for (auto _ : state) {
    tokens = Css21CountTokens(bytes.data(), static_cast<int>(bytes.size()));
    benchmark::DoNotOptimize(tokens);
  }
  state.counters["tokens"] = static_cast<double>(tokens);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_FlexCss21Scanner)->Unit(benchmark::kMillisecond);

}  // namespace
