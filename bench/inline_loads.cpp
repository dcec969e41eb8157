// A parsed page of N image elements whose pictures come through LoadInline
// and report their progress: half of them use URLs of their own, the other
// half share 50 URLs, so the shared URLs' records gather many element
// records. The URLs' data are already loaded, so each load hands its data
// over at once. Target: at most 20 ms for 4,000 elements, and 8,000 at most
// twice the time of 4,000 (no walk over all records per load). Counters:
// the inline URL records made, the document budget's used bytes and the
// page faults taken while timed, per turn. Run with
// --benchmark_repetitions=7 and read the medians.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/base/console/console_module.h"
#include "core/base/memory/doc_memory_budget.h"
#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/base/time/core_clock.h"
#include "core/doctree/document/markup_module.h"
#include "core/doctree/loads/inline_load_record.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/encodings/charsets/charset_module.h"
#include "core/encodings/mime/charset_data_decoder.h"
#include "core/pages/document/page_document.h"
#include "core/pages/loading/page_inline_loads.h"
#include "core/pages/testing/page_doubles.h"
#include "core/prefs/pref_module.h"
#include "core/url/pages/generated_text.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_reader.h"
#include "core/url/service/url_module.h"
#include "core/xml/xml_ns_registry.h"

namespace {

constexpr int SHARED_URLS = 50;
constexpr int MOST_ELEMENTS = 8000;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "inline_loads: %s\n", what);
  std::abort();
}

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
    // Freed by a turn's page, the top of the C library's heap goes back to
    // the system, and the next turn's loads fault fresh pages in one by
    // one: only past some page size (none at 4,000 elements, some 160 a
    // turn at 8,000), so the sizes stopped comparing. A running program's
    // heap keeps what its last page freed; so does this one's.
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    static ManualClock clock{1000, 1.6e12};
    SetCoreClock(&clock);
    if (Core::Create().IsError()) Fail("core");
    if (g_core.InstallModule(ConsoleModule::SLOT, &console_).IsError()) Fail("console module");
    if (g_core.InstallModule(UrlModule::SLOT, &urls_).IsError()) Fail("URL module");
    if (g_core.InstallModule(MarkupModule::SLOT, &markup_).IsError()) Fail("markup module");
    if (g_core.InstallModule(CharsetModule::SLOT, &charsets_).IsError()) Fail("charset module");
    // Loads read preferences as the program's do: from a store, not from
    // an empty slot.
    if (g_core.InstallModule(PrefModule::SLOT, &prefs_).IsError()) Fail("preference module");
    if (RecoveryFrame::Run([] { g_core.InitModules(CoreStartupInfo()); }).IsError())
      Fail("module start");
    SetUrlReaderHook(&hook_);
  }

 private:
  ConsoleModule console_;
  UrlModule urls_;
  MarkupModule markup_;
  CharsetModule charsets_;
  PrefModule prefs_;
  ReaderCharsets hook_;
};

UrlHandle LoadedUrl(const std::string& name) {
  UrlHandle url;
  if (UrlModule::Current()->Facade()->GetUrlNarrow(&url, name.c_str()).IsError())
    Fail("an image URL");
  if (AppendGeneratedText(url, GENERATED_RAW, u"GIF89a").IsError()) Fail("an image's data");
  if (FinishGeneratedData(url).IsError()) Fail("an image's data end");
  return url;
}

// The picture URL of each element: even elements have their own, odd ones
// take the shared ones in turn. Made once for the largest page, in element
// order before any page, so every size reads URLs laid out alike in memory
// (made between pages, the later ones would land in freed pages' holes).
const std::vector<UrlHandle>& ElementUrls() {
  static const std::vector<UrlHandle> urls = [] {
    std::vector<UrlHandle> shared;
    for (int i = 0; i < SHARED_URLS; ++i)
      shared.push_back(LoadedUrl("http://bench.test/shared" + std::to_string(i) + ".gif"));
    std::vector<UrlHandle> made;
    for (int i = 0; i < MOST_ELEMENTS; ++i)
      made.push_back(i % 2 == 0 ? LoadedUrl("http://bench.test/own" + std::to_string(i) + ".gif")
                                : shared[(i / 2) % SHARED_URLS]);
    return made;
  }();
  return urls;
}

// A page's pictures were loaded long before it: their URLs' objects are
// not in the processor's caches when the page asks for them. Left alone,
// the loop's previous turn keeps a share of them cached, a large share of
// the smaller page's and a small one of the larger's, and the sizes no
// longer compare. The page itself is made afterwards and is cached, as one
// just parsed is.
void EvictCaches() {
  static std::vector<uint64_t> sweep(64u << 20 >> 3);
  uint64_t sum = 0;
  for (size_t i = 0; i < sweep.size(); i += 8) sum += ++sweep[i];
  benchmark::DoNotOptimize(sum);
}

int64_t MinorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

void BM_InlineImageLoads(benchmark::State& run) {
  static Session session;
  const int elements = static_cast<int>(run.range(0));
  if (elements > MOST_ELEMENTS) Fail("more elements than URLs made");
  const std::vector<UrlHandle>& urls = ElementUrls();
  std::string text = "<!DOCTYPE html><html><body>";
  for (int i = 0; i < elements; ++i) text += "<img width=10 height=10>";
  text += "</body></html>";
  UniString wide;
  if (wide.SetFromUtf8(text.c_str()).IsError()) Fail("the page text");
  int serial = 0;
  int64_t records = 0;
  int64_t budget_bytes = 0;
  int64_t timed_faults = 0;
  for (auto _ : run) {
    run.PauseTiming();
    EvictCaches();
    auto setting_owner = std::make_unique<PageSetting>();
    PageSetting& setting = *setting_owner;
    UrlHandle url;
    const std::string name = "http://bench.test/page" + std::to_string(++serial) + ".html";
    if (UrlModule::Current()->Facade()->GetUrlNarrow(&url, name.c_str()).IsError())
      Fail("the page URL");
    if (AppendGeneratedText(url, GENERATED_RAW, std::u16string_view(wide.CStr(), wide.Length()))
            .IsError())
      Fail("the page's data");
    if (FinishGeneratedData(url).IsError()) Fail("the page's data end");
    // Served, not generated: a generated page loads nothing from outside.
    if (url.SetIntAttribute(URL_INT_STORAGE_KIND, 0).IsError()) Fail("the page's storage kind");
    {
      PageDocument page(&setting.manager, url, 240, 320, TOP_FRAME_ID, false);
      page.SetShown(true);
      if (page.StartLoading() != Status(3) || !page.IsParseEndDone()) Fail("the page did not load");
      std::vector<MarkupNode*> images;
      for (TreeNode* node = page.GetRootElement(); node; node = node->Next()) {
        auto* element = static_cast<MarkupNode*>(node);
        if (element->IsType(HTML_ELEMENT_IMG, XML_NS_TYPE_HTML)) images.push_back(element);
      }
      if (static_cast<int>(images.size()) != elements) Fail("image elements missing");
      const int64_t faults_before = MinorFaults();
      run.ResumeTiming();
      PageInlineLoads& loads = page.InlineWork();
      for (int i = 0; i < elements; ++i) {
        const int32_t answer = loads.LoadInline(urls[i], INLINE_KIND_IMAGE, nullptr, images[i],
                                                false, false, false, false);
        if (answer < 0) Fail("a load was refused");
      }
      // What the loads posted runs before the clock stops.
      for (bool handled = true; handled;) {
        handled = false;
        if (g_core.RunSlice(&handled) != 0) break;
      }
      run.PauseTiming();
      timed_faults += MinorFaults() - faults_before;
      records = page.GetInlineLoads().GetCount();
      budget_bytes = DocMemoryBudget::Current()->Used();
      page.SetShown(false);
    }
    // The setting goes untimed; its router leaves the URLs' listeners as
    // it goes (left there, each load's look-up of it would grow).
    setting_owner.reset();
    (void)url.DropResource();
    run.ResumeTiming();
  }
  run.counters["inline_urls"] = static_cast<double>(records);
  run.counters["budget_used_bytes"] = static_cast<double>(budget_bytes);
  run.counters["timed_page_faults"] =
      benchmark::Counter(static_cast<double>(timed_faults), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_InlineImageLoads)->Arg(4000)->Arg(8000)->Unit(benchmark::kMillisecond);

}  // namespace

// The two sizes are compared with each other: their repetitions take turns
// unless the command line says otherwise, so both meet the same load on a
// shared machine rather than one size the quiet minute and the other the
// busy one.
int main(int argc, char** argv) {
  std::vector<char*> args(argv, argv + argc);
  char interleave[] = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, interleave);
  int count = static_cast<int>(args.size());
  args.push_back(nullptr);
  benchmark::Initialize(&count, args.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
