/*
 * Keeps a text box's words in one heap block, the word records first and the parity bits behind
 * them, so that the word count alone gives the block's size, its budget charge and the place of
 * the bits. StoreWords fills the block from words already cut; SplitWord later builds a block one
 * word longer and puts it in place of the old one. Both release the old block through FreeWords,
 * so pointers got earlier from GetWords are stale after either succeeds. The cached space widths
 * live apart in the flag word and outlast a change of words.
 */
#include "core/layout/text/text_box_words.h"

#include <cstring>

#include "core/base/memory/core_alloc.h"
#include "core/base/memory/doc_memory_budget.h"
#include "core/base/unicode/uni_bidi.h"
#include "core/base/unicode/uni_char_class.h"
#include "core/doctree/parse/markup_lexer.h"
#include "core/layout/text/layout_view.h"
#include "core/layout/text/text_words.h"
#include "core/style/computed/computed_style.h"

namespace {

constexpr int16_t FONT_VARIANT_SMALL_CAPS = 27;

// Rounds up to whole 32-bit units: 32 words need one, 33 need two.
int32_t ParityWordCount(int32_t count) { return (count + 31) / 32; }

// Both ends of the text count as boundaries, so a search that steps forward stops at the end of
// the word at the latest.
bool IsClusterBoundary(std::u16string_view text, size_t at) {
  if (at == 0 || at >= text.size()) return true;
  const uni_char before = text[at - 1];
  const uni_char after = text[at];
  return IsGraphemeBoundary(before, UniCharClass(before), after, UniCharClass(after));
}

}  // namespace

// For 33 words this is 33 * 8 + 2 * 4 = 272 bytes.
int32_t TextBoxWords::WordBytes(int32_t count) noexcept {
  return count <= 0 ? 0
                    : count * static_cast<int32_t>(sizeof(TextWord)) +
                          ParityWordCount(count) * static_cast<int32_t>(sizeof(uint32_t));
}

int32_t TextBoxWords::GetWordMeasureFlags(const ComputedStyle* style,
                                          const TextWord& word) noexcept {
  int32_t flags = 0;
  if (style) {
    switch (style->textTransform) {
      case 1:
        flags |= TEXT_MEASURE_CAPITALIZE;
        break;
      case 2:
        flags |= TEXT_MEASURE_UPPERCASE;
        break;
      case 3:
        flags |= TEXT_MEASURE_LOWERCASE;
        break;
      default:
        break;
    }
    if (style->fontVariant == FONT_VARIANT_SMALL_CAPS) flags |= TEXT_MEASURE_SMALL_CAPS;
  }
  if (word.Has(TextWord::ALTERNATE_MODE)) flags |= TEXT_MEASURE_ALTERNATE;
  // Under capitalisation the alternate flag also marks a word after white space, even one not
  // measured in the alternate mode.
  if ((flags & TEXT_MEASURE_CAPITALIZE) && word.Has(TextWord::FOLLOWS_WHITE_SPACE))
    flags |= TEXT_MEASURE_ALTERNATE;
  return flags;
}

// The address depends on word_count_, so the count must match the block before the bits are
// touched.
uint32_t* TextBoxWords::ParityWords() const noexcept {
  return words_ ? reinterpret_cast<uint32_t*>(words_ + word_count_) : nullptr;
}

void TextBoxWords::FreeWords() noexcept {
  if (!words_) return;
  // The charge is worked out from the count, so it is given back before the count is cleared.
  DocMemoryBudget::DecreaseUsed(WordBytes(word_count_));
  CoreFree(words_);
  words_ = nullptr;
  word_count_ = 0;
}

Status TextBoxWords::StoreWords(const TextWord* words, int32_t count) noexcept {
  if (count < 0 || count > WORD_COUNT_MAX || (count > 0 && !words)) return STATUS_ERROR;
  // The old block goes before the copy, so the given words must not point into this box's own
  // array.
  FreeWords();
  if (count == 0) return STATUS_OK;
  auto* block = static_cast<TextWord*>(CoreAlloc(static_cast<size_t>(WordBytes(count))));
  if (!block) return STATUS_NO_MEMORY;
  std::memcpy(block, words, sizeof(TextWord) * static_cast<size_t>(count));
  words_ = block;
  word_count_ = static_cast<uint16_t>(count);
  std::memset(ParityWords(), 0, sizeof(uint32_t) * static_cast<size_t>(ParityWordCount(count)));
  DocMemoryBudget::IncreaseUsed(WordBytes(count), false);
  return STATUS_OK;
}

bool TextBoxWords::GetStyleRunParity(int32_t index) const noexcept {
  if (index < 0 || index >= word_count_) return false;
  // Word 37, for example, is bit 5 of the second unit.
  return (ParityWords()[index / 32] >> (index % 32)) & 1u;
}

void TextBoxWords::SetStyleRunParity(int32_t index, bool parity) noexcept {
  if (index < 0 || index >= word_count_) return;
  uint32_t& bits = ParityWords()[index / 32];
  const uint32_t bit = 1u << (index % 32);
  bits = parity ? (bits | bit) : (bits & ~bit);
}

int32_t TextBoxWords::GetSpaceWidth(bool second) const noexcept {
  const uint32_t field = (text_flags_ >> (second ? SECOND_SPACE_SHIFT : 0)) & SPACE_WIDTH_MASK;
  return field == 0 ? 0 : static_cast<int32_t>(field - 1);
}

bool TextBoxWords::HasSpaceWidth(bool second) const noexcept {
  return ((text_flags_ >> (second ? SECOND_SPACE_SHIFT : 0)) & SPACE_WIDTH_MASK) != 0;
}

void TextBoxWords::SetSpaceWidth(bool second, int32_t width) noexcept {
  // A width of 4 is held as 5; a negative one is held as 1 and reads back as 0; one above 8190 is
  // held as 8191 and reads back as 8190.
  const uint32_t held = width < 0                 ? 1u
                        : width > SPACE_WIDTH_MAX ? SPACE_WIDTH_MASK
                                                  : uint32_t(width) + 1;
  const int32_t shift = second ? SECOND_SPACE_SHIFT : 0;
  // Clears just the chosen 13 bits, so the other width and the text's own flags stay.
  text_flags_ = (text_flags_ & ~(SPACE_WIDTH_MASK << shift)) | (held << shift);
}

int32_t TextBoxWords::CountCharacters(int32_t* end) const noexcept {
  int32_t count = 0;
  // White space between words belongs to no word: words at 0 with length 3 and at 4 with length 2
  // give a count of 5 but an end of 6.
  for (int32_t i = 0; i < word_count_; ++i) count += words_[i].length;
  if (end)
    *end = word_count_ > 0 ? words_[word_count_ - 1].start + words_[word_count_ - 1].length : 0;
  return count;
}

int32_t TextBoxWords::CountJustificationPoints(int32_t box_start, int32_t segment_start,
                                               int32_t segment_end,
                                               int32_t white_space) const noexcept {
  const int64_t limit = int64_t(segment_end) - segment_start;
  // Positions are relative to the segment start, so p is negative while words still lie before it;
  // those move p on but are not counted.
  int64_t p = int64_t(box_start) - segment_start;
  int32_t count = 0;
  for (int32_t i = 0; i < word_count_; ++i) {
    const TextWord& word = words_[i];
    if (p + word.GetWidth() > limit) break;
    if (word.Has(TextWord::IGNORED)) continue;
    int64_t advance = word.GetWidth();
    const bool spaced = word.Has(TextWord::WHITE_SPACE_AFTER);
    if (spaced && white_space != WHITE_SPACE_PRE_WRAP) {
      advance += GetSpaceWidth(word.Has(TextWord::ALTERNATE_MODE));
    }
    // With the box at 10, a segment from 0 to 75, words 30 wide and spaces 4 wide, the first word
    // ends at 44 and counts; the second fits without its space (74) but not with it (78), so the
    // answer is 1.
    if (spaced && p >= 0 && p + advance <= limit) ++count;
    p += advance;
  }
  return count;
}

int32_t TextBoxWords::SplitWord(std::u16string_view text, int32_t index, int32_t width,
                                LayoutView* view, const ComputedStyle* style,
                                bool allow_first) noexcept {
  if (index < 0 || index >= word_count_ || !view) return SPLIT_WORD_KEPT;
  const TextWord word = words_[index];
  if (word.start + size_t(word.length) > text.size() || word.length < 2) return SPLIT_WORD_KEPT;
  const std::u16string_view letters = text.substr(word.start, word.length);
  int32_t flags = GetWordMeasureFlags(style, word);
  // The first letter sets the direction for the whole word, and both parts are measured with it.
  const int first_class = GetBidiClass(letters[0]);
  if (first_class == BIDI_R || first_class == BIDI_AL) flags |= TEXT_MEASURE_RIGHT_TO_LEFT;
  // The view is left on the word's face afterwards.
  if (view->GetFontNumber() != word.GetFace()) view->SetFontNumber(word.GetFace());

  // The first part must fit the word record too.
  const int32_t fit = width < TextWord::WIDTH_MAX ? width : TextWord::WIDTH_MAX;
  int32_t taken = 0;
  int32_t taken_width = 0;
  for (int32_t k = 1; k <= word.length; ++k) {
    if (!IsClusterBoundary(letters, size_t(k))) continue;
    // Each prefix is measured whole from the first letter, not summed from its characters. With a
    // fit of 50 and prefixes of 20, 45 and 60, two characters are taken at width 45.
    const int32_t prefix = view->GetTextRunWidth(letters.data(), k, flags);
    if (prefix > fit) break;
    taken = k;
    taken_width = prefix;
  }
  if (taken == 0) {
    if (!allow_first) return SPLIT_WORD_KEPT;
    taken = 1;
    while (!IsClusterBoundary(letters, size_t(taken))) ++taken;
    taken_width = view->GetTextRunWidth(letters.data(), taken, flags);
  }
  // Nothing is left for a second part, or the 16-bit count is full.
  if (taken >= word.length || word_count_ >= WORD_COUNT_MAX) return SPLIT_WORD_KEPT;

  const int32_t count = word_count_ + 1;
  // Allocated while the old block still stands, so a failure leaves the words as they were.
  auto* block = static_cast<TextWord*>(CoreAlloc(static_cast<size_t>(WordBytes(count))));
  if (!block) return STATUS_NO_MEMORY.Value();
  TextWord first = word;
  first.length = static_cast<uint16_t>(taken);
  // What follows the word now follows its second part, which keeps these bits.
  first.bits &= ~(TextWord::LINE_BREAK_AFTER | TextWord::WHITE_SPACE_AFTER);
  first.SetWidth(taken_width);
  TextWord second = word;
  // A word at 10 of length 8 split after 3 becomes 10 with length 3 and 13 with length 5.
  second.start = static_cast<uint16_t>(word.start + taken);
  second.length = static_cast<uint16_t>(word.length - taken);
  second.bits &= ~TextWord::FOLLOWS_WHITE_SPACE;
  second.SetWidth(view->GetTextRunWidth(letters.data() + taken, second.length, flags));

  std::memcpy(block, words_, sizeof(TextWord) * size_t(index));
  block[index] = first;
  block[index + 1] = second;
  std::memcpy(block + index + 2, words_ + index + 1,
              sizeof(TextWord) * size_t(word_count_ - index - 1));
  auto* parity = reinterpret_cast<uint32_t*>(block + count);
  std::memset(parity, 0, sizeof(uint32_t) * size_t(ParityWordCount(count)));
  for (int32_t i = 0; i < count; ++i) {
    // Both parts take the split word's parity and later words move up by one: with index 1 the
    // sources are 0, 1, 1, 2.
    const int32_t from = i <= index ? i : i - 1;
    if (GetStyleRunParity(from)) parity[i / 32] |= 1u << (i % 32);
  }
  // Only now may the old block go, since the copies and parity reads above still needed it and its
  // count.
  FreeWords();
  words_ = block;
  word_count_ = static_cast<uint16_t>(count);
  DocMemoryBudget::IncreaseUsed(WordBytes(count), false);
  return SPLIT_WORD_DONE;
}
