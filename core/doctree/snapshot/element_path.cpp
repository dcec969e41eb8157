/*
 * Describes a node by the steps that lead down to it from the root, and finds the node at the same
 * place in another tree. A step holds a kind of node and the number of like siblings before it;
 * adjacent text nodes count as one run, so text split differently still gives the same place.
 * Create fills the steps with Init, Find goes down with FindChild, and Matches goes up with
 * MatchesAt. These three step methods must count siblings by the same rule, or a path would miss
 * its own node.
 */
#include "core/doctree/snapshot/element_path.h"

#include <new>

#include "core/base/strings/uni_cstring.h"
#include "core/doctree/nodes/markup_node.h"

namespace {

bool IsTextLike(const MarkupNode* node) noexcept {
  return node->IsText() || node->Type() == NODE_TYPE_TEXT_GROUP;
}

// Nodes of other origins are left out of the count, so inserting one does not shift the index of
// its siblings.
bool CountsForIndex(const MarkupNode* node) noexcept {
  return node->Origin() == NODE_ORIGIN_SOURCE || node->Origin() == NODE_ORIGIN_IMPLIED;
}

// The start of each run of adjacent text siblings.
bool StartsRun(const MarkupNode* node) noexcept {
  if (!IsTextLike(node)) return false;
  const MarkupNode* previous = node->PrevSiblingNonGenerated();
  return !previous || !IsTextLike(previous);
}

}  // namespace

Status ElementPathStep::Init(const MarkupNode* node, int32_t offset) noexcept {
  namespace_type = node->GetNamespaceType();
  type = IsTextLike(node) ? PATH_STEP_TEXT : node->Type();
  text_offset = offset;
  index = 0;
  name.reset();
  // Unknown elements share one type code, so the tag name is needed to tell them apart.
  if (type == NODE_TYPE_UNKNOWN_ELEMENT) {
    const uni_char* tag = node->GetTagName();
    const size_t length = tag ? UniStrLen(tag) : 0;
    name = MakeOwnArray<uni_char>(length + 1);
    if (!name) return STATUS_NO_MEMORY;
    for (size_t i = 0; i < length; ++i) name[i] = tag[i];
    name[length] = 0;
  }
  if (type != PATH_STEP_TEXT) {
    // Matches compares with the type, namespace and name set above, so those must be filled in
    // first. For the second p in p, div, p the index is 1.
    for (const MarkupNode* sibling = node->PrevSiblingNonGenerated(); sibling;
         sibling = sibling->PrevSiblingNonGenerated()) {
      if (CountsForIndex(sibling) && Matches(sibling)) ++index;
    }
    return STATUS_OK;
  }
  const MarkupNode* sibling = node->PrevSiblingNonGenerated();
  // Turns the offset in the node into one in its run: offset 2 in the second of two texts, after
  // one of length 3, becomes 5.
  for (; sibling && IsTextLike(sibling); sibling = sibling->PrevSiblingNonGenerated())
    text_offset += sibling->GetTextLength();
  // Goes on from the sibling that ended the run, so the node's own run is not counted.
  for (; sibling; sibling = sibling->PrevSiblingNonGenerated()) index += StartsRun(sibling);
  return STATUS_OK;
}

bool ElementPathStep::Matches(const MarkupNode* node) const noexcept {
  if (type == PATH_STEP_TEXT) return IsTextLike(node);
  if (!node->IsType(type, namespace_type)) return false;
  if (type != NODE_TYPE_UNKNOWN_ELEMENT) return true;
  const uni_char* tag = node->GetTagName();
  return tag && name && UniStrCompare(tag, name.get()) == 0;
}

bool ElementPathStep::MatchesAt(const MarkupNode* node) const noexcept {
  if (!Matches(node)) return false;
  int32_t preceding = 0;
  for (const MarkupNode* sibling = node->PrevSiblingNonGenerated(); sibling;
       sibling = sibling->PrevSiblingNonGenerated()) {
    // Counted as the index was: script-made siblings do not move a path.
    if (type == PATH_STEP_TEXT ? StartsRun(sibling) : CountsForIndex(sibling) && Matches(sibling))
      ++preceding;
  }
  // A text node inside a run stands for the run.
  if (type == PATH_STEP_TEXT && !StartsRun(node)) --preceding;
  // A node inside a run has also counted the start of its own run, which the step above takes off.
  // For the second of two adjacent texts at the front, 1 - 1 gives index 0.
  return preceding == index;
}

// The offset is written only for a text step; for other nodes the caller's value stays as it was.
MarkupNode* ElementPathStep::FindChild(const MarkupNode* parent, int32_t* offset) const noexcept {
  int32_t seen = 0;
  for (MarkupNode* child = parent->FirstChildNonGenerated(); child;
       child = child->NextSiblingNonGenerated()) {
    if (type != PATH_STEP_TEXT) {
      // The counter moves only for siblings that pass both tests, as in Init.
      if (CountsForIndex(child) && Matches(child) && seen++ == index) return child;
      continue;
    }
    if (!StartsRun(child) || seen++ != index) continue;
    if (!offset) return child;
    int32_t left = text_offset;
    MarkupNode* last = child;
    for (MarkupNode* node = child; node && IsTextLike(node);
         node = node->NextSiblingNonGenerated()) {
      const int32_t length = node->GetTextLength();
      // Offset 5 over texts of lengths 3 and 4 leaves 2 in the second. An offset of 3 falls at the
      // start of the second, not at the end of the first.
      if (left < length) {
        *offset = left;
        return node;
      }
      left -= length;
      last = node;
    }
    // The offset was exactly the length of the run, so it is the end of its last text.
    if (left == 0) {
      *offset = last->GetTextLength();
      return last;
    }
    *offset = left;
    return last->NextSiblingNonGenerated();
  }
  return nullptr;
}

Status ElementPath::Create(Own<ElementPath>* out, const MarkupNode* node, int32_t offset) noexcept {
  out->reset();
  int32_t count = 0;
  for (const MarkupNode* up = node; up && up->Type() != NODE_TYPE_ROOT;
       up = up->ParentNonGenerated())
    ++count;
  // The root itself has no steps; one is allocated all the same, so the array is never of size
  // zero.
  ElementPathStep* steps = new (std::nothrow) ElementPathStep[count > 0 ? count : 1];
  if (!steps) return STATUS_NO_MEMORY;
  Own<ElementPath> path(new (std::nothrow) ElementPath(steps, count));
  if (!path) {
    // No path has taken the array over yet, so it is freed by hand.
    delete[] steps;
    return STATUS_NO_MEMORY;
  }
  int32_t i = count;
  for (const MarkupNode* up = node; i > 0; up = up->ParentNonGenerated()) {
    // Filled from the back while climbing, so that the first step is the root's child and the last
    // is the node itself.
    if (steps[--i].Init(up, offset) != STATUS_OK) return STATUS_NO_MEMORY;
  }
  *out = std::move(path);
  return STATUS_OK;
}

MarkupNode* ElementPath::Find(const MarkupNode* root, int32_t* offset) const noexcept {
  if (!root || count_ == 0) return nullptr;
  MarkupNode* node = nullptr;
  const MarkupNode* parent = root;
  for (int32_t i = 0; i < count_ && parent; ++i) {
    // The offset matters only at the last step. A step that finds nothing makes parent null, which
    // ends the loop with a null result.
    node = steps_[i].FindChild(parent, i + 1 == count_ ? offset : nullptr);
    parent = node;
  }
  return node;
}

bool ElementPath::Matches(const MarkupNode* element) const noexcept {
  int32_t i = count_;
  const MarkupNode* up = element;
  for (; up && up->Type() != NODE_TYPE_ROOT && i > 0; up = up->ParentNonGenerated()) {
    if (!steps_[--i].MatchesAt(up)) return false;
  }
  // A shorter or a longer chain stands elsewhere.
  return i == 0 && (!up || up->Type() == NODE_TYPE_ROOT);
}
