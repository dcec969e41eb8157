// TextBoxWords: the words of a text box and what is done with them between
// cutting and painting: the owned word array (charged to the document
// budget), its count, the two cached space widths, the style-run parity of
// each word (a change starts new line metrics), and splitting a word that
// does not fit, counting justification points and freeing. TextBox takes it
// as a base, so these are the box's own operations.
//
// Core thread only.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"
#include "core/layout/text/text_word.h"

class ComputedStyle;
class LayoutView;

// Answers of SplitWord.
inline constexpr int32_t SPLIT_WORD_KEPT = 2;
inline constexpr int32_t SPLIT_WORD_DONE = 3;

class TextBoxWords {
 public:
  // A field holds the width plus one: 0 is "not measured yet", so a space
  // measured as 0 wide is not measured again at each layout.
  static constexpr uint32_t SPACE_WIDTH_MASK = 0x1FFF;
  static constexpr int32_t SPACE_WIDTH_MAX = 0x1FFE;
  static constexpr int32_t SECOND_SPACE_SHIFT = 13;
  static constexpr int32_t WORD_COUNT_MAX = 0xFFFF;

  TextBoxWords() noexcept = default;
  TextBoxWords(const TextBoxWords&) = delete;
  TextBoxWords& operator=(const TextBoxWords&) = delete;
  // Frees the words and gives their bytes back to the budget.
  ~TextBoxWords() { FreeWords(); }

  // The bytes an array of count words takes with its parity bits.
  static int32_t WordBytes(int32_t count) noexcept;
  // Measurement flags of the word in the style: the text transform, small
  // capitals, the alternate mode the word was measured in, and under
  // capitalisation whether the word starts after white space.
  static int32_t GetWordMeasureFlags(const ComputedStyle* style, const TextWord& word) noexcept;

  // Copies count words in place of the present ones (the parity of each
  // cleared). On STATUS_NO_MEMORY the old words are gone and the box has
  // none; more than 65535 words is STATUS_ERROR and changes nothing.
  [[nodiscard]] Status StoreWords(const TextWord* words, int32_t count) noexcept;
  void FreeWords() noexcept;

  int32_t GetWordCount() const noexcept { return word_count_; }
  TextWord* GetWords() noexcept { return words_; }
  const TextWord* GetWords() const noexcept { return words_; }
  bool GetStyleRunParity(int32_t index) const noexcept;
  void SetStyleRunParity(int32_t index, bool parity) noexcept;

  // The normal space width, or the second (alternate-mode) one; 0 while
  // not measured.
  int32_t GetSpaceWidth(bool second) const noexcept;
  bool HasSpaceWidth(bool second) const noexcept;
  // Held within 0 to SPACE_WIDTH_MAX.
  void SetSpaceWidth(bool second, int32_t width) noexcept;
  // The whole flag word: the space widths in bits 0 to 25, the text's own
  // flags above them.
  uint32_t GetTextFlags() const noexcept { return text_flags_; }
  void SetTextFlags(uint32_t flags) noexcept { text_flags_ = flags; }

  // The characters of all words; *end (when given) the offset behind the
  // last word.
  int32_t CountCharacters(int32_t* end = nullptr) const noexcept;

  // Words followed by white space that start and end, their space
  // included, within the line segment from segment_start to segment_end;
  // box_start is where the box's first word stands.
  int32_t CountJustificationPoints(int32_t box_start, int32_t segment_start, int32_t segment_end,
                                   int32_t white_space) const noexcept;

  // Splits word index of the box's text so that its first part is at most
  // width wide (never wider than a word can record), measuring in the view.
  // A first character wider than that is split off only with allow_first.
  // Answers SPLIT_WORD_KEPT when nothing was split, SPLIT_WORD_DONE, or
  // STATUS_NO_MEMORY's value with the words unchanged. Clusters (a
  // character with its marks, a surrogate pair) are never cut.
  int32_t SplitWord(std::u16string_view text, int32_t index, int32_t width, LayoutView* view,
                    const ComputedStyle* style, bool allow_first) noexcept;

 private:
  uint32_t* ParityWords() const noexcept;

  // One allocation: the words, then one parity bit a word.
  TextWord* words_ = nullptr;
  uint16_t word_count_ = 0;
  uint32_t text_flags_ = 0;
};
