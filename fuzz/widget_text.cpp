// Random lines (surrogates, marks, tabs, embedding controls, Hebrew and
// Arabic, digits), masks, reveals, directions and selections through the
// widget text: runs cover the text in order with at most 63 characters,
// the display order is a permutation, logical and visual positions map
// back, and in a left-to-right line every caret x hit-tests back to its
// index.
#include <cstdint>
#include <string>

#include "core/widgets/testing/recording_text_view.h"
#include "core/widgets/text/widget_text.h"
#include "fuzz/fuzz_support.h"

namespace {

const char16_t kAlphabet[] = u"aW1 \t.\u0300\u05d0\u0627\u202b\u202c\u00ad*\xd83d\xde00\u3042-";

void CheckRuns(const TextRunArray& runs, int32_t length) {
  int32_t next = 0;
  bool seen[1024] = {};
  for (int32_t i = 0; i < runs.Count(); ++i) {
    const TextRun& run = runs.GetRun(i);
    fuzz::Check(run.start == next && run.length >= 1 && run.length <= TextRun::MAX_LENGTH);
    next += run.length;
    const int32_t shown = runs.GetRun(i).visual;
    fuzz::Check(shown >= 0 && shown < runs.Count() && shown < 1024 && !seen[shown]);
    seen[shown] = true;
  }
  fuzz::Check(next == length);
  for (int32_t index = 0; index <= length; ++index) {
    int32_t visual_run = 0, position = 0;
    runs.LogicalToVisual(index, false, &visual_run, &position);
    fuzz::Check(position >= 0 && position <= length);
    bool at_start = false;
    const int32_t back = runs.VisualToLogical(visual_run, position, &at_start);
    fuzz::Check(back >= 0 && back <= length);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  RecordingTextView view;
  FakeTextOwner owner;
  owner.view = &view;
  owner.right_to_left = (data[0] & 1) != 0;
  owner.alignment = data[0] >> 1 & 3;
  owner.transform = data[0] >> 3 & 3;
  std::u16string text;
  for (size_t i = 4; i < size && text.size() < 600; ++i) text += kAlphabet[data[i] % (sizeof(kAlphabet) / 2 - 1)];
  WidgetText line;
  line.SetMasked((data[1] & 1) != 0);
  fuzz::Check(line.SetText(text.c_str(), &owner).IsOk());
  if ((data[1] & 2) != 0) line.RevealChar(data[2] % (text.size() + 2));
  fuzz::Check(line.Measure().IsOk());
  const int32_t length = line.Length();
  CheckRuns(line.Runs(), length);
  const int32_t selection_length = line.SetSelection(data[2] % (length + 3) - 1, data[3] % (length + 3) - 1);
  fuzz::Check(selection_length == length);
  fuzz::Check(line.SelectionStart() == -1 || (line.SelectionStart() >= 0 && line.SelectionStart() < line.SelectionEnd() &&
                                             line.SelectionEnd() <= length));
  const PixelRect rect{3, 0, 500, 20};
  bool all_left_to_right = true;
  for (int32_t i = 0; i < line.Runs().Count(); ++i) all_left_to_right &= line.Runs().GetRun(i).Level() == 0;
  for (int32_t index = 0; index <= length; ++index) {
    const int32_t x = line.GetCaretX(rect, index, false);
    const int32_t hit = line.HitTest(rect, x);
    fuzz::Check(hit >= 0 && hit <= length);
    // Zero-width soft hyphens and the mask's single runs aside, a caret hits back.
    if (all_left_to_right && !line.IsMasked() && text.find(u'\u00ad') == std::u16string::npos) fuzz::Check(hit == index);
  }
  line.Paint(rect, &view, 0, data[3] % (length + 1), false, (data[1] & 4) != 0, data[2], false);
  fuzz::Check(view.dx == 0 && view.dy == 0);
  return 0;
}
