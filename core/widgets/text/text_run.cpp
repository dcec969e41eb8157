/*
 * Cuts a text into runs, has their levels resolved, and converts between logical and display
 * positions. Layout gets the cuts from the splitter hook and the levels from the level source,
 * then replaces the stored runs. Display order lives in the visual fields, read by slot:
 * runs_[v].visual is the logical index of the run shown at place v, not the place of run v.
 * Reorder permutes only these fields, so the runs themselves stay in logical order.
 */
#include "core/widgets/text/text_run.h"

#include <utility>

#include "core/base/unicode/uni_bidi.h"
#include "core/widgets/text/text_run_hooks.h"

// A neutral first character keeps the side of the run before it, and its result carries that side
// on through further neutral runs.
uint8_t GetRunDirection(uni_char first, uint8_t previous) {
  const int bidi_class = RunBidiClass(first);
  if (bidi_class == BIDI_L || bidi_class == BIDI_NONE) return TextRun::LEFT_TO_RIGHT;
  if (bidi_class == BIDI_R || bidi_class == BIDI_AL) return TextRun::RIGHT_TO_LEFT;
  return (previous & (TextRun::LEFT_TO_RIGHT | TextRun::NEUTRAL_AFTER_LTR)) != 0 ? TextRun::NEUTRAL_AFTER_LTR
                                                                                : TextRun::NEUTRAL_AFTER_RTL;
}

namespace {

// One run at offset; answers its length.
int32_t SplitOne(TextRunSplitter* splitter, const uni_char* text, int32_t length, int32_t offset,
                 bool previous_trailing, bool keep_spaces, int32_t font_number, int32_t hint, TextRun* run) {
  *run = TextRun{};
  run->start = offset;
  // The 16-bit copy stops at 65535; start holds the full offset.
  run->short_start = static_cast<uint16_t>(offset > 65535 ? 65535 : offset);
  run->SetFontNumber(font_number);
  const int32_t left = length - offset;
  splitter->SplitNextTextRun(text, length, offset, left < TextRun::MAX_LENGTH ? left : TextRun::MAX_LENGTH,
                             keep_spaces ? WHITE_SPACE_PRE_WRAP : WHITE_SPACE_NOWRAP, previous_trailing, hint, run);
  // A splitter that consumes nothing would never end.
  if (run->length == 0) run->length = 1;
  // Keeps the run inside the text, so the offsets in Layout end exactly at length.
  if (run->length > left) run->length = static_cast<uint16_t>(left);
  // A masked text gets one run per mask character.
  if (run->length > 1 && text[offset] == u'*') run->length = 1;
  return run->length;
}

}  // namespace

Status TextRunArray::Layout(const uni_char* text, int32_t length, bool right_to_left, bool override_direction,
                            bool keep_spaces, int32_t font_number, int32_t fallback_hint, bool reorder) {
  if (length <= 0 || text == nullptr) {
    Free();
    return STATUS_OK;
  }
  TextRunSplitter* splitter = TextRunHooks::Splitter();
  // Split into room for the worst case (a run per character), then kept
  // in an array of the final size.
  Own<TextRun[]> split = MakeOwnArray<TextRun>(static_cast<size_t>(length));
  if (split == nullptr) return STATUS_NO_MEMORY;
  int32_t count = 0;
  bool trailing = false;
  // Leading neutrals take the paragraph's side.
  uint8_t previous = right_to_left ? TextRun::RIGHT_TO_LEFT : TextRun::LEFT_TO_RIGHT;
  for (int32_t offset = 0; offset < length; ++count) {
    TextRun& run = split[count];
    offset += SplitOne(splitter, text, length, offset, trailing, keep_spaces, font_number, fallback_hint, &run);
    trailing = run.Has(TextRun::WHITE_SPACE);
    // Serves only to carry the side from run to run; the resolved level replaces it below.
    run.direction = GetRunDirection(text[run.start], previous);
    previous = run.direction;
  }
  Own<TextRun[]> runs = MakeOwnArray<TextRun>(static_cast<size_t>(count));
  Own<RunLevelInput[]> inputs = MakeOwnArray<RunLevelInput>(static_cast<size_t>(count));
  Own<uint8_t[]> levels = MakeOwnArray<uint8_t>(static_cast<size_t>(count));
  if (runs == nullptr || inputs == nullptr || levels == nullptr) return STATUS_NO_MEMORY;
  for (int32_t i = 0; i < count; ++i) {
    runs[i] = split[i];
    inputs[i] = RunLevelInput{RunBidiClass(text[runs[i].start]), runs[i].length, runs[i].start};
  }
  split.reset();
  RETURN_IF_ERROR(
      TextRunHooks::LevelSource()->ResolveRunLevels(inputs.get(), count, right_to_left, override_direction,
                                                    levels.get()));
  for (int32_t i = 0; i < count; ++i) {
    // The level field holds 4 bits.
    const uint8_t level = levels[i] > 15 ? 15 : levels[i];
    // Level 1 is stored as 18 (1 in the high bits, 2 for right to left), and level 2 as 33.
    runs[i].direction = static_cast<uint8_t>((level << 4) | ((level & 1) != 0 ? TextRun::RIGHT_TO_LEFT
                                                                              : TextRun::LEFT_TO_RIGHT));
    runs[i].visual = i;
  }
  // The stored runs are replaced only after every step that can fail, so an error leaves the array
  // as it was.
  runs_ = std::move(runs);
  count_ = count;
  if (reorder) Reorder(0, count_);
  return STATUS_OK;
}

// With levels 1, 2, 2 the slots start as 0, 1, 2. Level 2 swaps the last two to 0, 2, 1, and level
// 1 reverses all three to 1, 2, 0. Levels are read through the slots, since earlier passes have
// moved them.
void TextRunArray::Reorder(int32_t first, int32_t count) {
  if (first < 0 || count <= 1 || first + count > count_) return;
  int32_t highest = 0;
  for (int32_t i = first; i < first + count; ++i) {
    if (runs_[i].Level() > highest) highest = runs_[i].Level();
  }
  for (int32_t level = highest; level >= 1; --level) {
    int32_t i = first;
    while (i < first + count) {
      if (GetVisualRun(i).Level() < level) {
        ++i;
        continue;
      }
      int32_t end = i;
      while (end < first + count && GetVisualRun(end).Level() >= level) ++end;
      for (int32_t a = i, b = end - 1; a < b; ++a, --b) std::swap(runs_[a].visual, runs_[b].visual);
      i = end;
    }
  }
}

// Reorder works from the current slots, so a fresh reordering needs this first.
void TextRunArray::ResetVisualOrder() {
  for (int32_t i = 0; i < count_; ++i) runs_[i].visual = i;
}

void TextRunArray::LogicalToVisual(int32_t index, bool at_end, int32_t* visual_run, int32_t* position) const {
  *visual_run = 0;
  *position = index;
  int32_t sum = 0;
  for (int32_t v = 0; v < count_; ++v) {
    const TextRun& run = GetVisualRun(v);
    const bool last = v == count_ - 1;
    // At a border between runs, at_end picks the run that starts at index, and without it the run
    // that ends there. With runs 0 to 3 and 3 to 5 in display order, index 3 falls in the second
    // or the first.
    if (index > run.start - (at_end ? 1 : 0) && index < run.End() + ((!at_end || last) ? 1 : 0)) {
      *visual_run = v;
      *position = run.IsRightToLeft() ? sum + run.End() - index : sum + index - run.start;
      return;
    }
    sum += run.length;
  }
}

int32_t TextRunArray::VisualToLogical(int32_t visual_run, int32_t position, bool* at_run_start) const {
  if (at_run_start != nullptr) *at_run_start = false;
  if (count_ == 0) return position;
  int32_t answer = position;
  int32_t sum = 0;
  for (int32_t v = 0; v < count_; ++v) {
    const TextRun& run = GetVisualRun(v);
    // A border position fits both neighbours, and the later match wins, so visual_run decides.
    // Take a left-to-right run of 3 followed by a right-to-left run of 2: position 3 gives index 3
    // for visual run 0 and index 5 for visual run 1.
    if (sum <= position && position <= sum + run.length) {
      answer = run.IsRightToLeft() ? run.start + (sum + run.length - position) : run.start + (position - sum);
      if (at_run_start != nullptr) *at_run_start = answer == run.start;
    }
    if (v == visual_run) break;
    sum += run.length;
  }
  return answer;
}

void TextRunArray::Free() {
  runs_.reset();
  count_ = 0;
}
