// ElementPath: where an element (or a point in a text) stands in a tree,
// as a chain of steps from the root, each a type and an index among like
// siblings, so that a rebuilt tree of the same page finds it again. Only
// non-generated nodes count, so wrappers layout adds do not move a path.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"

class MarkupNode;

// The type of a text step: text nodes and text groups alike.
inline constexpr int32_t PATH_STEP_TEXT = 128;

struct ElementPathStep {
  uint32_t namespace_type = 0;
  int32_t type = 0;
  // Only for an element of unknown name.
  Own<uni_char[]> name;
  // Element: matching preceding siblings of origin 0 or 1; text: preceding
  // runs of text siblings.
  int32_t index = 0;
  // Text: the offset within the run of adjacent text siblings.
  int32_t text_offset = 0;

  // STATUS_NO_MEMORY when the name cannot be copied.
  Status Init(const MarkupNode* node, int32_t offset) noexcept;
  bool Matches(const MarkupNode* node) const noexcept;
  // The node matches and exactly index matching nodes precede it among its
  // non-generated siblings, counted as Init counts them.
  bool MatchesAt(const MarkupNode* node) const noexcept;
  // The child of the parent the step names, or null; for a text step with
  // an offset, the node the offset falls in and the offset within it.
  MarkupNode* FindChild(const MarkupNode* parent, int32_t* offset) const noexcept;
};

class ElementPath {
 public:
  ~ElementPath() { delete[] steps_; }
  ElementPath(const ElementPath&) = delete;
  ElementPath& operator=(const ElementPath&) = delete;

  // The node's path from below the root, the offset a point's within the
  // node when it is text. STATUS_NO_MEMORY leaves *out null.
  static Status Create(Own<ElementPath>* out, const MarkupNode* node, int32_t offset) noexcept;

  // The node the path names under the root, or null; with an offset the
  // point's offset within the text node answered.
  MarkupNode* Find(const MarkupNode* root, int32_t* offset) const noexcept;
  // The element stands where the path says, level for level up to the
  // root.
  bool Matches(const MarkupNode* element) const noexcept;

  int32_t Count() const noexcept { return count_; }
  const ElementPathStep& Step(int32_t i) const noexcept { return steps_[i]; }

 private:
  ElementPath(ElementPathStep* steps, int32_t count) noexcept : steps_(steps), count_(count) {}

  ElementPathStep* steps_;
  int32_t count_;
};
