// A generated 1 MB page (text, lists, tables and 200 images) loaded into a
// page document: its text written into the URL's data, read back through
// the page's reader decoded to UTF-16 and fed to its markup document, at
// view widths 240 and 800. Beside it the markup document alone parses the
// same bytes as the page document's loader hands them over (6144-character
// chunks). The page's layout is not attached, so this is load to parsed.
// Counters: the document budget's used bytes and the allocator's bytes in
// use while the page stands.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "bench/generated_page.h"
#include "core/base/console/console_module.h"
#include "core/base/memory/core_alloc.h"
#include "core/base/memory/doc_memory_budget.h"
#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/base/time/core_clock.h"
#include "core/doctree/document/markup_module.h"
#include "core/doctree/testing/utf8_page_load.h"
#include "core/encodings/charsets/charset_module.h"
#include "core/encodings/mime/charset_data_decoder.h"
#include "core/pages/document/page_document.h"
#include "core/pages/testing/page_doubles.h"
#include "core/url/pages/generated_text.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_reader.h"
#include "core/url/resource/url_resource.h"
#include "core/url/service/url_module.h"

namespace {

class ReaderCharsets final : public UrlReaderHook {
 public:
  Status MakeDecoder(DecoderKind kind, UrlReader* reader, Window*,
                     Own<Data_Decoder>* out) override {
    if (kind != DecoderKind::CHARSET) return STATUS_NOT_SUPPORTED;
    *out = MakeCharsetDataDecoder(reader, nullptr);
    return *out ? STATUS_OK : STATUS_NO_MEMORY;
  }
  Status AddContentEncodingDecoders(UrlReader*, std::string_view) override {
    return STATUS_NOT_SUPPORTED;
  }
};

class Session {
 public:
  Session() {
    static ManualClock clock{1000, 1.6e12};
    SetCoreClock(&clock);
    if (Core::Create().IsError()) std::abort();
    if (g_core.InstallModule(ConsoleModule::SLOT, &console_).IsError()) std::abort();
    if (g_core.InstallModule(UrlModule::SLOT, &urls_).IsError()) std::abort();
    if (g_core.InstallModule(MarkupModule::SLOT, &markup_).IsError()) std::abort();
    if (g_core.InstallModule(CharsetModule::SLOT, &charsets_).IsError()) std::abort();
    if (RecoveryFrame::Run([] { g_core.InitModules(CoreStartupInfo()); }).IsError()) std::abort();
    SetUrlReaderHook(&hook_);
  }

 private:
  ConsoleModule console_;
  UrlModule urls_;
  MarkupModule markup_;
  CharsetModule charsets_;
  ReaderCharsets hook_;
};

const std::string& PageText() {
  static const std::string text = bench_support::MakeGeneratedPage(".png", 200);
  return text;
}

void BM_PageDocumentLoad(benchmark::State& run) {
  static Session session;
  const std::string& text = PageText();
  UniString wide;
  if (wide.SetFromUtf8(text.c_str()).IsError()) std::abort();
  int serial = 0;
  int64_t budget_bytes = 0;
  int64_t heap_bytes = 0;
  for (auto _ : run) {
    PageSetting setting;
    setting.view.SetViewSize(static_cast<int32_t>(run.range(0)), 320);
    UrlHandle url;
    std::string name = "http://bench.test/page" + std::to_string(++serial) + ".html";
    if (UrlModule::Current()->Facade()->GetUrlNarrow(&url, name.c_str()).IsError()) std::abort();
    if (AppendGeneratedText(url, GENERATED_RAW, std::u16string_view(wide.CStr(), wide.Length()))
            .IsError())
      std::abort();
    if (FinishGeneratedData(url).IsError()) std::abort();
    {
      PageDocument page(&setting.manager, url, static_cast<int32_t>(run.range(0)), 320,
                        TOP_FRAME_ID, false);
      if (page.StartLoading() != Status(3) || !page.IsParseEndDone()) std::abort();
      budget_bytes = DocMemoryBudget::Current()->Used();
      heap_bytes = static_cast<int64_t>(CoreAllocator::BytesInUse());
    }
    (void)url.DropResource();
  }
  run.SetBytesProcessed(run.iterations() * static_cast<int64_t>(text.size()));
  run.counters["budget_used_bytes"] = static_cast<double>(budget_bytes);
  run.counters["allocator_bytes_in_use"] = static_cast<double>(heap_bytes);
}
BENCHMARK(BM_PageDocumentLoad)->Arg(240)->Arg(800)->Unit(benchmark::kMillisecond);

void BM_MarkupParseSameBytes(benchmark::State& run) {
  static Session session;
  const std::string& text = PageText();
  doctree_testing::Utf8PageLoader loader(6144);
  for (auto _ : run) {
    doctree_testing::QuietPage host;
    MarkupDocument document(&host, nullptr, nullptr, nullptr);
    if (!loader.Load(&document, text)) std::abort();
    benchmark::DoNotOptimize(document.Root());
  }
  run.SetBytesProcessed(run.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_MarkupParseSameBytes)->Unit(benchmark::kMillisecond);

}  // namespace
