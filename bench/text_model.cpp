// The multi-line text model on 64 KB and 1 MB texts of the same mixture
// of paragraphs (1 MB is about 10,000 of them; every 40th has 2 KB, some
// 30 lines at width 240 with fixed advances): 10,000 typed characters,
// 100-character pastes with line breaks and deletions across up to 3
// paragraphs, each at a random place and each taken back untimed so that
// every operation meets the same text; SetText, a relayout after a width
// change and a 320-pixel screenful.
// Targets: median below 50 us for a character and 200 us for the others,
// 1 MB within 1.5x of 64 KB per operation, SetText of 1 MB below 50 ms,
// the relayout below 20 ms, the screenful within 1.5x on both sizes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>

#include "core/widgets/multiline/multiline_text_model.h"
#include "core/widgets/testing/recording_text_view.h"

namespace {

// The empty notifications leave the model's own work to be timed. params points at this object's
// own view, so a copy would still refer to the view of the original.
class BenchListener : public TextModelListener {
 public:
  BenchListener() {
    params.view = &view;
    params.font_height = 13;
    params.font_size = 12;
  }
  void OnContentSizeChanged() override {}
  void OnTextChanging() override {}
  void InvalidateRect(const PixelRect&) override {}
  void OnSelectionChanged() override {}
  TextLayoutParams* GetLayoutParams() override { return &params; }
  void SetDirection(int32_t) override {}
  RecordingTextView view;
  TextLayoutParams params;
};

// Two bytes count as one UTF-16 unit. Forty paragraphs take 1026 + 39 * 28 = 2118 units or 4236
// bytes, so 1 MB holds 9,886 paragraphs and 64 KB holds 601. The generator's seed is fixed, which
// makes the smaller text a prefix of the larger.
std::u16string MakeText(size_t bytes) {
  std::u16string text;
  std::mt19937 random(7);
  const char16_t* words[] = {u"the", u"model", u"wraps", u"lines", u"at", u"width", u"paragraph", u"a"};
  for (int paragraph = 0; text.size() * 2 < bytes; ++paragraph) {
    const size_t length = paragraph % 40 == 0 ? 1024 : 26;
    const size_t start = text.size();
    while (text.size() - start < length) {
      text += words[random() % 8];
      text += u' ';
    }
    // Cuts the last word where needed, so that a paragraph has exactly 1024 or 26 characters
    // before its break.
    text.resize(start + length);
    text += u"\r\n";
  }
  return text;
}

// The model holds a pointer to the listener, so the listener must stay declared before it. Line
// height and view size are set before SetText, so the text arrives with its width known.
struct Fixture {
  explicit Fixture(size_t bytes) : text(MakeText(bytes)) {
    model.SetLineHeight(14);
    model.SetViewSize(240, 320);
    ok = model.SetText(text.c_str(), static_cast<int32_t>(text.size())).IsOk();
  }
  std::u16string text;
  BenchListener listener;
  MultilineTextModel model{&listener};
  std::mt19937 random{11};
  bool ok = false;
  // The + 1 makes the end of the text a possible place too, and keeps the modulus above zero for
  // an empty text.
  int32_t RandomOffset() { return static_cast<int32_t>(random() % (model.GetTextLength(false) + 1)); }
};

// Returns void so that a benchmark can report the error and leave in one statement.
void Fail(benchmark::State& state) { state.SkipWithError("out of memory"); }

void TypeCharacter(benchmark::State& state) {
  Fixture f(static_cast<size_t>(state.range(0)));
  if (!f.ok) return Fail(state);
  for (auto _ : state) {
    const int32_t at = f.RandomOffset();
    f.model.SetCaretOffset(at);
    if (f.model.InsertText(u"x", 1, true, false).IsError()) return Fail(state);
    // Only placing the caret and inserting are timed. Removing exactly the one inserted character
    // keeps the text length, and with it the range of RandomOffset, constant.
    state.PauseTiming();
    f.model.SetSelection(at, at + 1, true);
    if (f.model.DeleteSelection(false).IsError()) return Fail(state);
    state.ResumeTiming();
  }
}

void PasteWithBreaks(benchmark::State& state) {
  Fixture f(static_cast<size_t>(state.range(0)));
  if (!f.ok) return Fail(state);
  std::u16string paste;
  while (paste.size() < 100) paste += u"pasted words\r\n";
  // Eight copies of 14 characters make 112; the cut leaves seven whole lines and "pa", so the
  // paste has seven breaks and does not end inside one.
  paste.resize(100);
  for (auto _ : state) {
    const int32_t at = f.RandomOffset();
    f.model.SetCaretOffset(at);
    if (f.model.InsertText(paste.c_str(), 100, true, true).IsError()) return Fail(state);
    state.PauseTiming();
    // The 100 must agree with the paste's size and the length given to InsertText, or the text
    // would change from one iteration to the next.
    f.model.SetSelection(at, at + 100, true);
    if (f.model.DeleteSelection(false).IsError()) return Fail(state);
    state.ResumeTiming();
  }
}

void DeleteAcrossParagraphs(benchmark::State& state) {
  Fixture f(static_cast<size_t>(state.range(0)));
  if (!f.ok) return Fail(state);
  UniString removed;
  for (auto _ : state) {
    // The timer runs when an iteration begins, so pauses and resumes must alternate and end with a
    // resume. Only DeleteSelection is timed here.
    state.PauseTiming();
    const TextPosition at = f.model.FromTextOffset(f.RandomOffset());
    TextBlock* end = at.block;
    // Goes one to three paragraphs on, drawing the count once, and stops early at the last block.
    for (int i = static_cast<int>(f.random() % 3) + 1; i > 0 && end->NextBlock() != nullptr; --i) {
      end = end->NextBlock();
    }
    const int32_t from = f.model.ToTextOffset(at);
    // In a later paragraph of 26 characters the selection ends 13 in, so the deletion has to join
    // what is left of two paragraphs.
    const int32_t to = f.model.ToTextOffset(TextPosition{end, end->Length() / 2});
    f.model.SetSelection(from, to, true);
    // The text is copied before the deletion because the untimed insertion below needs it.
    if (f.model.GetSelectedText(&removed).IsError()) return Fail(state);
    state.ResumeTiming();
    if (f.model.DeleteSelection(true).IsError()) return Fail(state);
    state.PauseTiming();
    f.model.SetCaretOffset(from);
    if (f.model.InsertText(removed.CStr(), removed.Length(), false, true).IsError()) return Fail(state);
    state.ResumeTiming();
  }
}

// The fixture has already loaded this text, so the timed call replaces a full model instead of
// filling an empty one.
void SetWholeText(benchmark::State& state) {
  Fixture f(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    if (f.model.SetText(f.text.c_str(), static_cast<int32_t>(f.text.size())).IsError()) {
      return state.SkipWithError("out of memory");
    }
  }
}

void RelayoutAfterWidthChange(benchmark::State& state) {
  Fixture f(static_cast<size_t>(state.range(0)));
  if (!f.ok) return state.SkipWithError("out of memory");
  int32_t width = 240;
  for (auto _ : state) {
    // The first iteration goes to 200 and the next back to 240, so the width differs each time and
    // the result averages both.
    width = width == 240 ? 200 : 240;
    f.model.SetViewSize(width, 320);
    if (f.model.Relayout(false).IsError()) return state.SkipWithError("out of memory");
  }
}

void PaintScreenful(benchmark::State& state) {
  Fixture f(static_cast<size_t>(state.range(0)));
  if (!f.ok) return state.SkipWithError("out of memory");
  // Starting halfway down makes the paint find its first line deep in the text, where the size of
  // the text could show.
  const int32_t middle = f.model.ContentHeight() / 2;
  for (auto _ : state) {
    // The view records what is painted; without clearing, the log would grow with the iterations.
    f.listener.view.log.Clear();
    f.model.Paint(0, 0xFFFFFF, 0xC06020, PixelRect{0, middle, 240, 320});
  }
}

// Sizes are in bytes and reach MakeText through range(0), so LARGE means 524,288 UTF-16 units.
constexpr int64_t SMALL = 64 * 1024;
constexpr int64_t LARGE = 1024 * 1024;
constexpr int64_t OPERATIONS = 10000;
// The three editing benchmarks run a fixed 10,000 operations; for the others below the library
// chooses the count.
BENCHMARK(TypeCharacter)->Arg(SMALL)->Arg(LARGE)->Iterations(OPERATIONS)->Unit(benchmark::kMicrosecond);
BENCHMARK(PasteWithBreaks)->Arg(SMALL)->Arg(LARGE)->Iterations(OPERATIONS)->Unit(benchmark::kMicrosecond);
BENCHMARK(DeleteAcrossParagraphs)->Arg(SMALL)->Arg(LARGE)->Iterations(OPERATIONS)->Unit(benchmark::kMicrosecond);
BENCHMARK(SetWholeText)->Arg(LARGE)->Unit(benchmark::kMillisecond);
BENCHMARK(RelayoutAfterWidthChange)->Arg(SMALL)->Arg(LARGE)->Unit(benchmark::kMillisecond);
BENCHMARK(PaintScreenful)->Arg(SMALL)->Arg(LARGE)->Unit(benchmark::kMicrosecond);

}  // namespace
