// Word lookup: an offset at the end of a word followed by a space stays in
// that word, so the space belongs to the word before it.
#include "core/layout/traversal/selection_point.h"

#include "core/doctree/nodes/markup_node.h"
#include "core/layout/boxes/light_nodes.h"

bool SelectionPoint::SetOffset(int32_t n) noexcept {
  if (n < 0) return false;
  offset = n;
  resolved = 0;
  position = SELECTION_POSITION_UNKNOWN;
  return true;
}

bool SelectionPoint::Resolve() noexcept {
  if (resolved) return true;
  if (!element) return false;
  if (!element->IsText()) {
    wordStart = nullptr;
    wordOffset = offset;
    resolved = 1;
    return true;
  }
  LayoutNode* node = element->GetLayoutBox();
  const uni_char* text = element->GetTextOrNewline();
  if (!node || !node->IsText() || !text) return false;
  const TextBox* box = static_cast<const TextBox*>(node);
  const TextWord* words = box->GetWords();
  const int32_t count = box->GetWordCount();
  if (!words || count == 0) return false;
  int32_t index = 0;
  for (; index + 1 < count; ++index) {
    const TextWord& word = words[index];
    const int32_t end = word.start + word.length;
    const bool past = offset > end || (offset == end && !word.Has(TextWord::WHITE_SPACE_AFTER));
    // An empty word only carries the space after punctuation: no walk
    // reports it, so no point may rest in it.
    if (!past && !word.Has(TextWord::IGNORED) && word.length > 0) break;
  }
  while (index > 0 && words[index].length == 0) --index;
  wordStart = text + words[index].start;
  // An offset in collapsed white space before the word is its start.
  wordOffset = offset < words[index].start ? 0 : offset - words[index].start;
  resolved = 1;
  return true;
}

MarkupNode* SelectionPoint::Normalize() noexcept {
  if (!resolved) return element;
  const uni_char* text = element && element->IsText() ? element->GetTextOrNewline() : nullptr;
  offset = text && wordStart ? static_cast<int32_t>(wordStart - text) + wordOffset : wordOffset;
  return element;
}

bool SelectionPoint::IsBefore(const SelectionPoint& a, const SelectionPoint& b) noexcept {
  if (a.element == b.element) return a.offset < b.offset;
  return a.element && b.element && a.element->Precedes(b.element);
}
