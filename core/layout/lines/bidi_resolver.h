// BidiResolver: turns the pieces a container's lines are fed (a bidi class,
// a width, the element and the inline position) into directional runs of
// one embedding level each, kept in the container's run list for the line
// traversal. Neutrals between two pieces of one strong direction take that
// direction's level.
//
// Core thread only.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <new>

#include "core/base/containers/list_item.h"
#include "core/base/unicode/uni_bidi.h"

class MarkupNode;

// Push answers besides the position of the earliest piece whose level
// changed.
inline constexpr int32_t BIDI_FAILED = INT_MAX;
inline constexpr int32_t BIDI_NO_CHANGE = 0x7FFFFFFE;

struct BidiRun : public ListItem {
  int32_t width = 0;
  MarkupNode* element = nullptr;
  int32_t level = 0;
  int32_t start = 0;
  // Neutral pieces wait for the next strong one.
  bool neutral = false;

  static void* operator new(std::size_t size, const std::nothrow_t&) noexcept;
  static void operator delete(void* block) noexcept;
};

class BidiResolver {
 public:
  static constexpr int32_t MAX_DEPTH = 61;

  // direction 1 left-to-right, 2 right-to-left; runs is borrowed.
  static BidiResolver* Create(ListHead* runs, int32_t direction, bool override_flag) noexcept;
  static void Delete(BidiResolver* resolver) noexcept;
  static ListHead* NewRunList() noexcept;
  static void DeleteRunList(ListHead* runs) noexcept;

  // The position of the earliest piece whose level changed, BIDI_NO_CHANGE,
  // or BIDI_FAILED when out of memory.
  int32_t Push(int32_t bidi_class, int32_t width, MarkupNode* element, int32_t position) noexcept;
  bool PushEmbedding(bool right_to_left, bool override_flag) noexcept;
  bool PopEmbedding() noexcept;
  // Waiting neutrals take the paragraph's level; false after a failure.
  bool EndParagraph() noexcept;
  bool HasFailed() const noexcept { return failed_; }
  int32_t BaseLevel() const noexcept { return levels_[0]; }

 private:
  BidiResolver(ListHead* runs, int32_t direction, bool override_flag) noexcept;
  int32_t Level() const noexcept { return levels_[depth_]; }
  int32_t AddPiece(int32_t level, int32_t width, MarkupNode* element, int32_t position,
                   bool neutral) noexcept;

  ListHead* runs_;
  int32_t levels_[MAX_DEPTH + 2] = {};
  int32_t overrides_[MAX_DEPTH + 2] = {};
  int32_t depth_ = 0;
  // Embeddings past the deepest level, ignored but counted for their pops.
  int32_t ignored_ = 0;
  // 0 none, 1 left-to-right, 2 right-to-left: the last strong piece.
  int32_t last_strong_ = 0;
  bool failed_ = false;
};
