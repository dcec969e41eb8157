// Random text in random style runs and white-space modes cut into words:
// each word starts where the cut stood (behind skipped soft hyphens), what
// a cut consumes beyond its word is white space, a tab, a line break or a
// soft hyphen, and the cuts together consume the text exactly once. Words
// then split at random widths rejoin to the word they came from, with
// widths inside their field.
#include <cstdint>
#include <string>
#include <vector>

#include "core/base/unicode/uni_char_class.h"
#include "core/layout/text/font_run_cursor.h"
#include "core/layout/text/testing/fixed_advance_view.h"
#include "core/layout/text/text_box_words.h"
#include "core/layout/text/text_words.h"
#include "core/style/computed/computed_style.h"
#include "core/style/fonts/font_face_registry.h"
#include "core/style/testing/fixed_font_manager.h"
#include "fuzz/fuzz_support.h"

namespace {

// The halves of a surrogate pair are separate entries, so whole, lone and reversed pairs can come
// up. Zero is an ordinary character here, because the text is passed by length.
const char16_t ALPHABET[] = {u' ',   u'\t',  u'\n',  u'\r',  u'\v',  0x00AD, 0x00A0, u'a',
                             u'Z',   u'1',   u'(',   u')',   u'%',   u'-',   u'.',   0x05D0,
                             0x0644, 0x0627, 0x0628, 0x064E, 0x0301, 0x3042, 0x65E5, 0x10D0,
                             0xD83D, 0xDE00, 0x200B, 0x3000, 0xFEFF, 0x202B, 0x202C, 0x0660,
                             0x1100, 0x1161, 0xAC00, u'#',   u'[',   0x0410, 0x0000};
constexpr int32_t ALPHABET_SIZE = sizeof(ALPHABET) / sizeof(ALPHABET[0]);
const int32_t MODES[] = {WHITE_SPACE_NORMAL, WHITE_SPACE_NOWRAP, WHITE_SPACE_PRE,
                         WHITE_SPACE_PRE_WRAP, WHITE_SPACE_PRE_LINE};

struct TestBlock {
  uint16_t block;
  uint16_t first;
  uint16_t last;
};
const TestBlock BLOCKS[] = {{0, 0x20, 0x7E},
                            {9, 0x400, 0x4FF},
                            {26, 0x10A0, 0x10FF},
                            {49, 0x3040, 0x309F},
                            {56, 0xAC00, 0xD7A3},
                            {59, 0x4E00, 0x9FFF},
                            {0, 0, 0}};

FontFaceRegistry* Registry() {
  // Built once, by the first input that asks for fonts, and kept for later ones. The font manager
  // and the table lookup are put in place before Create runs.
  static Own<FontFaceRegistry> registry = [] {
    FixedFontManager::Install();
    FontFaceRegistry::SetDataTableLookup([](const char*) -> const void* { return BLOCKS; });
    return FontFaceRegistry::Create();
  }();
  return registry.get();
}

bool IsConsumable(uni_char c) {
  const int char_class = UniCharClass(c);
  // The range test relies on the enumerators from ZL to ZS staying next to each other. The soft
  // hyphen and the no-break space are admitted by value.
  return (char_class >= UNI_CLASS_ZL && char_class <= UNI_CLASS_ZS) || c == 0x00AD || c == 0x00A0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  // The mode and the four flags share one byte: 0x2B is 43, so 43 % 5 = 3 picks
  // WHITE_SPACE_PRE_WRAP, while bits 0x08 and 0x20 turn on break_after_space and with_fonts.
  const int32_t mode = MODES[data[0] % 5];
  const bool break_after_space = data[0] & 0x08;
  const bool no_break_space = data[0] & 0x10;
  const bool with_fonts = data[0] & 0x20;
  const int32_t punctuation = (data[0] & 0x40) ? 1 : 0;
  const int32_t run_length = 1 + data[1] % 16;
  std::u16string text;
  // The cap of 4000 units keeps each position within the 16 bits of a word's start.
  for (size_t i = 2; i + 1 < size && text.size() < 4000; i += 2) {
    // Low byte first: 0x41 0x00 is 'A', while 0x05 0xE0 takes entry 5 of the alphabet, the soft
    // hyphen. Units from 0xE000 up thus come only from the alphabet.
    const uint16_t unit = static_cast<uint16_t>(data[i] | data[i + 1] << 8);
    // A high byte from 0xE0 picks a character of the alphabet.
    text += data[i + 1] >= 0xE0 ? static_cast<char16_t>(ALPHABET[data[i] % ALPHABET_SIZE])
                                : static_cast<char16_t>(unit);
  }

  TextWords cutter(nullptr, punctuation);
  std::vector<TextWord> words;
  const uni_char* cursor = text.data();
  int32_t remaining = static_cast<int32_t>(text.size());
  // previous and spaced live outside the run loop, so the first cut of a run still knows how the
  // run before it ended.
  uni_char previous = 0;
  bool spaced = false;
  int32_t face = FixedFontManager::TAHOMA;
  while (remaining > 0) {
    // Each style run cuts with a cursor of its own face.
    const int32_t at = static_cast<int32_t>(cursor - text.data());
    const int32_t run = std::min<int32_t>(remaining, run_length);
    // Adding the position makes the face vary from run to run, while the modulo keeps it a valid
    // face number.
    face = (face + at) % FixedFontManager::FACE_COUNT;
    FontRunCursor fonts(face, with_fonts ? Registry() : nullptr);
    const uni_char* run_cursor = cursor;
    // The cutter sees only what is left of this run, so a word cannot reach into the next style
    // run.
    int32_t run_remaining = run;
    while (run_remaining > 0) {
      TextWord word;
      const int32_t position = static_cast<int32_t>(run_cursor - text.data());
      word.start = static_cast<uint16_t>(position);
      word.SetFace(face);
      const int32_t before = run_remaining;
      fuzz::Check(cutter.NextWord(&run_cursor, &run_remaining, &previous, spaced, &word, mode,
                                  break_after_space, no_break_space, with_fonts ? &fonts : nullptr,
                                  0));
      const int32_t consumed = before - run_remaining;
      // A cut that consumed nothing would keep this loop going forever.
      fuzz::Check(consumed > 0 && run_remaining >= 0);
      // The pointer and the remaining count are advanced separately by NextWord and must agree.
      fuzz::Check(run_cursor == text.data() + position + consumed);
      fuzz::Check(word.start >= position && word.start + word.length <= position + consumed);
      for (int32_t i = position; i < word.start; ++i) fuzz::Check(text[i] == 0x00AD);
      // With position 10, start 11, length 3 and 6 units consumed, unit 10 must be a soft hyphen,
      // and units 14 and 15 must be consumable.
      for (int32_t i = word.start + word.length; i < position + consumed; ++i) {
        fuzz::Check(IsConsumable(text[i]));
      }
      spaced = word.Has(TextWord::WHITE_SPACE_AFTER);
      words.push_back(word);
    }
    // The inner loop ends only when the run is used up, so this lands where run_cursor stopped.
    cursor += run;
    remaining -= run;
  }
  fuzz::Check(cursor == text.data() + text.size());

  FixedAdvanceView view;
  ComputedStyle style;
  TextBoxWords box;
  // An empty text yields no words, which leaves nothing to store or split.
  if (words.empty() || words.size() > 0xFFFF) return 0;
  fuzz::Check(box.StoreWords(words.data(), static_cast<int32_t>(words.size())) == STATUS_OK);
  for (int32_t i = 0; i < box.GetWordCount(); ++i) {
    TextWord& word = box.GetWords()[i];
    // Widths are filled in before the splitting starts, measured with the same view that SplitWord
    // is given.
    word.SetWidth(view.Measure(text.data() + word.start, word.length));
  }
  // The text's bytes are used again in threes: a flag for SplitWord, a width and a word number.
  // Starting at 2 keeps step - 2 from going below zero.
  for (size_t step = 2; step < size && box.GetWordCount() > 0; step += 3) {
    const int32_t index = data[step] % box.GetWordCount();
    // A copy, because the split changes the word at this index and the checks below need its old
    // values. The words are fetched afresh afterwards for the same reason.
    const TextWord original = box.GetWords()[index];
    // Gives 0 to 1020 in steps of 4, so a width of nothing is tried as well.
    const int32_t width = data[step - 1] * 4;
    const int32_t answer =
        box.SplitWord(text, index, width, &view, &style, (data[step - 2] & 1) != 0);
    fuzz::Check(answer == SPLIT_WORD_KEPT || answer == SPLIT_WORD_DONE);
    if (answer != SPLIT_WORD_DONE) continue;
    const TextWord& first = box.GetWords()[index];
    const TextWord& second = box.GetWords()[index + 1];
    fuzz::Check(first.start == original.start && first.length > 0 && second.length > 0);
    // The halves must join without gap or overlap: a word at 20 of length 7 split after 3 leaves
    // 20 with length 3 and 23 with length 4.
    fuzz::Check(second.start == first.start + first.length);
    fuzz::Check(first.length + second.length == original.length);
    fuzz::Check(first.GetWidth() <= TextWord::WIDTH_MAX &&
                second.GetWidth() <= TextWord::WIDTH_MAX);
    // Both halves keep the face, since a split must not change the font the text is measured in.
    fuzz::Check(first.GetFace() == original.GetFace() && second.GetFace() == original.GetFace());
  }
  int32_t end = 0;
  int32_t characters = box.CountCharacters(&end);
  // Checked after the splits, which must not make the box count more characters than the text
  // holds.
  fuzz::Check(end <= static_cast<int32_t>(text.size()) && characters <= end);
  // Bounds the justification points by one for each word, whatever the white-space mode.
  fuzz::Check(box.CountJustificationPoints(0, 0, 1 << 20, mode) <= box.GetWordCount());
  return 0;
}
