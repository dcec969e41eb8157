// Appending one character at a time to the core's strings and text buffer,
// against the standard strings, from 1e3 to 1e7 characters: the time per
// character stays flat when appending is linear.
#include <benchmark/benchmark.h>

#include <string>

#include "core/base/strings/byte_string.h"
#include "core/base/strings/text_buffer.h"
#include "core/base/strings/uni_string.h"

namespace {

// The build runs whole inside the timed loop, so each iteration grows a string from empty and
// destroys it again. build must return something that depends on the result, here the length, for
// DoNotOptimize to keep the work alive.
template <class Build>
void AppendRun(benchmark::State& state, Build build) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(build(n));
  state.SetItemsProcessed(state.iterations() * n);
  // Complexity is fitted to the time of one iteration, so n here is one string's length, not the
  // total over all iterations.
  state.SetComplexityN(n);
}

void BM_UniStringAppendChar(benchmark::State& state) {
  AppendRun(state, [](int n) {
    UniString s;
    // The letters cycle from a to z. The sum is an int, hence the cast back to a character.
    for (int i = 0; i < n; ++i) (void)s.AppendChar(static_cast<uni_char>(u'a' + i % 26));
    return s.Length();
  });
}

void BM_U16StringPushBack(benchmark::State& state) {
  AppendRun(state, [](int n) {
    std::u16string s;
    for (int i = 0; i < n; ++i) s.push_back(static_cast<char16_t>(u'a' + i % 26));
    return s.size();
  });
}

void BM_ByteStringAppendChar(benchmark::State& state) {
  AppendRun(state, [](int n) {
    ByteString s;
    for (int i = 0; i < n; ++i) (void)s.AppendChar(static_cast<char>('a' + i % 26));
    return s.Length();
  });
}

void BM_StdStringPushBack(benchmark::State& state) {
  AppendRun(state, [](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s.push_back(static_cast<char>('a' + i % 26));
    return s.size();
  });
}

void BM_TextBufferAppendChar(benchmark::State& state) {
  AppendRun(state, [](int n) {
    TextBuffer b;
    for (int i = 0; i < n; ++i) (void)b.AppendChar(static_cast<uni_char>(u'a' + i % 26));
    return b.Length();
  });
}

// Word-sized pieces, as a serialiser writes them.
void BM_UniStringAppendWords(benchmark::State& state) {
  AppendRun(state, [](int n) {
    UniString s;
    // Each piece is eight characters long, so n still counts characters: 1,000 means 125 appends.
    for (int i = 0; i < n; i += 8) (void)s.Append(u"element ");
    return s.Length();
  });
}

void BM_U16StringAppendWords(benchmark::State& state) {
  AppendRun(state, [](int n) {
    std::u16string s;
    for (int i = 0; i < n; i += 8) s.append(u"element ");
    return s.size();
  });
}

// RangeMultiplier has to precede Range, which uses it to pick the sizes: 1,000, 10,000 and so on
// up to 10,000,000, five in all.
#define SIZES RangeMultiplier(10)->Range(1000, 10000000)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond)
BENCHMARK(BM_UniStringAppendChar)->SIZES;
BENCHMARK(BM_U16StringPushBack)->SIZES;
BENCHMARK(BM_ByteStringAppendChar)->SIZES;
BENCHMARK(BM_StdStringPushBack)->SIZES;
BENCHMARK(BM_TextBufferAppendChar)->SIZES;
BENCHMARK(BM_UniStringAppendWords)->SIZES;
BENCHMARK(BM_U16StringAppendWords)->SIZES;
#undef SIZES

}  // namespace
