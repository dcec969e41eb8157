// The declaration blocks of the real style sheets the style tests read (the
// text between the braces of each innermost block), parsed as style
// attributes through CssParseStyleAttribute into typed declarations and
// written back with StyleDeclList::Serialize; and, as the peer, libsass
// compiling the same blocks, each wrapped as "x{...}", as one text with
// compressed output: parse and write against parse and write.
#include <benchmark/benchmark.h>
#include <sass/context.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/css_corpus.h"
#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/base/strings/text_buffer.h"
#include "core/base/strings/utf_convert.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/style/declarations/style_decl_list.h"
#include "core/style/values/style_declaration_target.h"
#include "core/url/resource/url_handle.h"

namespace {

// Whether libsass compiles the text; the blocks it refuses are left out of
// both runs, so that each parses the same declarations.
bool LibsassAccepts(const std::string& source, size_t* output) {
  // The data context takes ownership of this buffer and releases it with free, so it must come
  // from malloc and not from the string itself. The extra byte copies the terminating zero.
  char* text = static_cast<char*>(std::malloc(source.size() + 1));
  std::memcpy(text, source.data(), source.size() + 1);
  Sass_Data_Context* data = sass_make_data_context(text);
  Sass_Context* context = sass_data_context_get_context(data);
  sass_option_set_output_style(sass_context_get_options(context), SASS_STYLE_COMPRESSED);
  const bool compiled =
      sass_compile_data_context(data) == 0 && sass_context_get_error_status(context) == 0;
  // The string belongs to the context, so its length is taken before the context is deleted. It is
  // null when compiling failed, which counts as 0.
  const char* out = sass_context_get_output_string(context);
  if (output) *output = out ? std::strlen(out) : 0;
  sass_delete_data_context(data);
  return compiled;
}

// The innermost blocks of the text with comments and strings stepped over.
const std::vector<std::string>& Blocks() {
  static const std::vector<std::string> blocks = [] {
    const std::string text = CssCorpusBytes();
    std::vector<std::string> out;
    size_t open = std::string::npos;
    for (size_t i = 0; i < text.size(); ++i) {
      const char c = text[i];
      if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
        const size_t end = text.find("*/", i + 2);
        if (end == std::string::npos) break;
        // Leaves i on the closing slash; the loop's own increment steps past it. A comment that
        // never closes ends the whole scan above.
        i = end + 1;
      } else if (c == '"' || c == '\'') {
        // A string also ends at a line feed, so a stray quote cannot swallow the rest of the
        // sheet. A backslash skips the next character, so an escaped quote does not end it.
        while (++i < text.size() && text[i] != c && text[i] != '\n') {
          if (text[i] == '\\') ++i;
        }
      } else if (c == '{') {
        // A later brace replaces an earlier one, which is what picks the innermost block: in
        // "@media print{a{top:0}}" the first closing brace yields "top:0", and the second finds
        // open reset and is ignored.
        open = i;
      } else if (c == '}' && open != std::string::npos) {
        std::string block = text.substr(open + 1, i - open - 1);
        // Each block is tried on its own, so one that libsass refuses drops out without spoiling
        // the single text compiled later.
        if (block.find_first_not_of(" \t\r\n") != std::string::npos &&
            LibsassAccepts("x{" + block + "}", nullptr)) {
          out.push_back(block);
        }
        open = std::string::npos;
      }
    }
    return out;
  }();
  return blocks;
}

const std::vector<std::u16string>& WideBlocks() {
  static const std::vector<std::u16string> wide = [] {
    std::vector<std::u16string> out;
    for (const std::string& block : Blocks()) {
      std::u16string text(Utf16LengthOfUtf8(block.data(), static_cast<int>(block.size())), u' ');
      // The string is first sized by the counted length, then cut to the number of units actually
      // decoded.
      text.resize(DecodeUtf8(block.data(), static_cast<int>(block.size()), text.data()));
      out.push_back(text);
    }
    return out;
  }();
  return wide;
}

// Counts the UTF-8 bytes without the "x{}" wrapping, and both benchmarks report it, so their byte
// rates share one base.
size_t BlockBytes() {
  size_t bytes = 0;
  for (const std::string& block : Blocks()) bytes += block.size();
  return bytes;
}

void BM_StyleAttributeDeclarations(benchmark::State& state) {
  const std::vector<std::u16string>& blocks = WideBlocks();
  // A missing corpus gives few blocks or none; stopping here avoids figures for next to no work.
  if (blocks.size() < 1000) {
    state.SkipWithError("the corpus is missing: run tools/setup");
    return;
  }
  if (!Core::Create().IsOk()) {
    state.SkipWithError("no core");
    return;
  }
  int64_t declarations = 0;
  {
    // The inner scope destroys the handle, the document and the buffer before Core::Delete runs.
    UrlHandle base;
    MarkupDocState document;
    document.SetStandardsMode(true);
    TextBuffer out;
    for (auto _ : state) {
      // Reset so that the count covers one pass over the blocks; the rate counter multiplies it by
      // the number of iterations itself.
      declarations = 0;
      for (const std::u16string& block : blocks) {
        Status status = STATUS_OK;
        StyleDeclList* list = CssParseStyleAttributeList(block, base, &document, &status);
        if (!list) continue;
        for (const StyleDecl* d = list->FirstDecl(); d; d = d->NextDecl()) ++declarations;
        out.Clear();
        // Serialize can raise, and the frame turns that into a status, so control still reaches
        // the Release below.
        if (!RecoveryFrame::Run([&] { list->Serialize(&out); }).IsOk())
          state.SkipWithError("serialize");
        benchmark::DoNotOptimize(out.CStr());
        list->Release();
      }
    }
  }
  Core::Delete();
  state.counters["blocks"] = static_cast<double>(blocks.size());
  state.counters["declarations"] = static_cast<double>(declarations);
  state.counters["declarations/s"] = benchmark::Counter(
      static_cast<double>(declarations), benchmark::Counter::kIsIterationInvariantRate);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(BlockBytes()));
}
BENCHMARK(BM_StyleAttributeDeclarations)->Unit(benchmark::kMillisecond);

void BM_LibsassDeclarations(benchmark::State& state) {
  const std::vector<std::string>& blocks = Blocks();
  if (blocks.size() < 1000) {
    state.SkipWithError("the corpus is missing: run tools/setup");
    return;
  }
  std::string source;
  // One rule per block: "top:0" becomes "x{top:0}" and a line feed. The text is built before
  // timing starts, though the copy LibsassAccepts makes of it is timed.
  for (const std::string& block : blocks) source += "x{" + block + "}\n";
  size_t output = 0;
  for (auto _ : state) {
    if (!LibsassAccepts(source, &output)) state.SkipWithError("libsass refused the blocks");
  }
  state.counters["blocks"] = static_cast<double>(blocks.size());
  state.counters["output"] = static_cast<double>(output);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(BlockBytes()));
}
BENCHMARK(BM_LibsassDeclarations)->Unit(benchmark::kMillisecond);

}  // namespace
