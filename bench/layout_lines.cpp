// Lines built word by word: 2,000,000 words with the advances DejaVu Sans
// has at 12 px (measured once with FreeType) fed through AddWord, AddSpace
// and FlushLine into containers 240 and 800 wide, with a float beside five
// lines out of every 50. The target is at most 40 ns a word, and no
// allocation beyond the line items (extra_allocations_per_word near 0).
#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <memory>
#include <string>
#include <vector>

#include "core/base/memory/core_alloc.h"
#include "core/base/memory/own.h"
#include "core/doctree/hooks/layout_context.h"
#include "core/doctree/hooks/layout_node.h"
#include "core/layout/content/container_content.h"
#include "core/layout/content/container_reflow_state.h"
#include "core/layout/content/content_box_side.h"
#include "core/style/computed/computed_style.h"
#include "core/style/computed/css_keyword_values.h"

namespace {

constexpr int64_t WORDS = 2000000;
constexpr int32_t LINE_HEIGHT = 14;

// The advances of the words of a plain English paragraph, and of a space.
struct Widths {
  std::vector<int32_t> words;
  int32_t space = 4;
};

// Reads the font on the first call only and hands out the same object after that. If FreeType or
// the font file fails to open, words stays empty, which BM_FeedWords takes as the sign to skip.
const Widths& MeasuredWidths() {
  static const Widths widths = [] {
    Widths out;
    const std::string text =
        "The quick brown fox jumps over the lazy dog while seven wizards quietly hex "
        "a jovial bunch of fuzzy kittens near the old riverside market before dawn";
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0 ||
        FT_New_Face(library, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0, &face) != 0) {
      return out;
    }
    FT_Set_Pixel_Sizes(face, 0, 12);
    auto advance = [&](char c) -> int32_t {
      if (FT_Load_Char(face, static_cast<FT_ULong>(c), FT_LOAD_DEFAULT) != 0) return 0;
      // FreeType gives advances in 1/64 pixel; the shift drops the fraction, so 486 (about 7.6 px)
      // becomes 7.
      return static_cast<int32_t>(face->glyph->advance.x >> 6);
    };
    out.space = advance(' ');
    int32_t width = 0;
    for (char c : text) {
      if (c == ' ') {
        out.words.push_back(width);
        width = 0;
      } else {
        width += advance(c);
      }
    }
    // The text does not end in a space, so the last of its 27 words is still pending here.
    out.words.push_back(width);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return out;
  }();
  return widths;
}

class EveryFiftyLines : public FloatBands {
 public:
  FloatBand GetBand(int32_t y, int32_t left, int32_t content_width, int32_t width,
                    int32_t) noexcept override {
    const int32_t line = y / LINE_HEIGHT;
    const int32_t in_period = line % 50;
    if (in_period < 5 && content_width - 60 >= width) {
      const int32_t bottom = (line - in_period + 5) * LINE_HEIGHT;
      return FloatBand{left + 60, y, content_width - 60, bottom - y};
    }
    return FloatBand{left, y, content_width, 0x7FFF};
  }
  int32_t GetClearanceY(int32_t, int32_t y) noexcept override { return y; }
};

class Feeder : public ContentBoxSide {
 public:
  explicit Feeder(int32_t width) : width_(width) {
    style_.Reset(nullptr, nullptr, false);
    style_.width = ComputedStyle::AUTO_16;
    style_.height = ComputedStyle::AUTO_32;
  }
  MarkupNode* GetElement() noexcept override { return nullptr; }
  const ComputedStyle* GetStyle() noexcept override { return &style_; }
  int32_t GetBoxWidth() noexcept override { return width_; }
  bool IsQuirksMode() noexcept override { return true; }
  FloatBands* GetFloatBands() noexcept override { return &floats_; }
  int32_t ReflowChildren(CascadeNode*, LayoutContext* context, MarkupNode*,
                         int32_t) noexcept override {
    const Widths& widths = MeasuredWidths();
    const size_t count = widths.words.size();
    static const char16_t first = u'a';
    size_t next = 0;
    for (int64_t i = 0; i < WORDS; ++i) {
      const int32_t width = widths.words[next];
      // Starts over after the last word. An empty list would never match here, so the benchmark
      // must not get this far without widths.
      if (++next == count) next = 0;
      if (container->AddWord(nullptr, context, width, width, 11, 3, 0, 0, 0, 0, 0, &first, false,
                             false) != CONTENT_DONE ||
          !container->AddSpace(context, widths.space, nullptr) ||
          container->FlushLine(context, false, false) != CONTENT_DONE) {
        return LAYOUT_ABORT;
      }
    }
    return CONTENT_DONE;
  }
  // Not owned. It has to be set before LayoutChildren, since ReflowChildren uses it unchecked.
  ContainerContent* container = nullptr;

 private:
  ComputedStyle style_;
  EveryFiftyLines floats_;
  int32_t width_;
};

void BM_FeedWords(benchmark::State& state) {
  const int32_t width = static_cast<int32_t>(state.range(0));
  if (MeasuredWidths().words.empty()) {
    state.SkipWithError("DejaVu Sans could not be read");
    return;
  }
  ContainerReflowPool pool;
  pool.Init();
  int64_t lines = 0;
  // Allocations of the layouts beyond one per line item.
  int64_t extra_allocations = 0;
  for (auto _ : state) {
    // Taken before the content is made, so the content's own allocation counts among the extra
    // ones.
    const uint64_t allocations_before = CoreAllocator::AllocationCount();
    Feeder feeder(width);
    Own<ContainerContent> content = MakeOwn<ContainerContent>();
    content->SetBoxSide(&feeder);
    feeder.container = content.get();
    LayoutContext context(nullptr);
    if (content->LayoutChildren(nullptr, &context, nullptr, CONTENT_FROM_START) != CONTENT_DONE ||
        content->FinishLayout(&context) != CONTENT_DONE) {
      state.SkipWithError("layout failed");
      // Breaks instead of returning so that pool.Destroy below still runs.
      break;
    }
    state.PauseTiming();
    lines = content->Items().Count();
    extra_allocations +=
        static_cast<int64_t>(CoreAllocator::AllocationCount() - allocations_before) - lines;
    // Torn down with the clock paused, after the item and allocation counts have been read.
    content.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * WORDS);
  state.counters["lines"] = static_cast<double>(lines);
  state.counters["extra_allocations_per_word"] =
      static_cast<double>(extra_allocations) / static_cast<double>(state.iterations() * WORDS);
  // Words of all passes over the elapsed time, inverted: 2,000,000 words in 80 ms come out as 40
  // ns.
  state.counters["time_per_word"] =
      benchmark::Counter(static_cast<double>(state.iterations() * WORDS),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  pool.Destroy();
}
BENCHMARK(BM_FeedWords)->Arg(240)->Arg(800)->Unit(benchmark::kMillisecond);

}  // namespace
