/*
 * Answers from a box's word array whether white space borders a reported word, counting space held
 * by zero-length words beside it.
 */
#include "core/layout/traversal/traversal_words.h"

#include "core/layout/boxes/light_nodes.h"
#include "core/layout/text/text_word.h"

bool IsFollowedBySpace(const TraversalWordVisit& word) noexcept {
  if (!word.word) return false;
  if (word.word->Has(TextWord::WHITE_SPACE_AFTER)) return true;
  if (!word.box) return false;
  const TextWord* words = word.box->GetWords();
  const int32_t count = word.box->GetWordCount();
  // The scan below steps through the box's own array, so a word that does not lie in it gets
  // false.
  if (!words || word.word < words || word.word >= words + count) return false;
  for (const TextWord* next = word.word + 1; next < words + count && next->length == 0; ++next) {
    if (next->Has(TextWord::WHITE_SPACE_AFTER)) return true;
  }
  return false;
}

bool IsPrecededBySpace(const TraversalWordVisit& word) noexcept {
  if (!word.word || !word.box) return false;
  const TextWord* words = word.box->GetWords();
  const int32_t count = word.box->GetWordCount();
  if (!words || word.word <= words || word.word >= words + count) return false;
  bool space = false;
  for (const TextWord* before = words; before < word.word; ++before) {
    // Text before this word means it is not the first of its box, whatever space lies between
    // them.
    if (before->length != 0) return false;
    space = space || before->Has(TextWord::WHITE_SPACE_AFTER);
  }
  return space;
}
