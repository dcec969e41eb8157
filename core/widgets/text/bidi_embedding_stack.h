// BidiEmbeddingStack: the explicit embedding levels of one paragraph, with
// an override flag for each. Entry 0 is the paragraph's base level.
//
// Core thread only.
#pragma once

#include <cstdint>

// Direction keyword codes a push takes (the CSS keywords ltr and rtl).
inline constexpr int32_t BIDI_KEYWORD_LTR = 184;
inline constexpr int32_t BIDI_KEYWORD_RTL = 185;

class BidiEmbeddingStack {
 public:
  static constexpr int32_t CAPACITY = 64;
  // The deepest level an embedding may reach; deeper pushes are refused and
  // counted so that their closings are refused too.
  static constexpr int32_t MAX_LEVEL = 61;

  BidiEmbeddingStack() noexcept = default;
  virtual ~BidiEmbeddingStack() = default;

  // False when refused (too deep); the refusal is remembered for Pop.
  virtual bool Push(int32_t keyword, bool override_flag) noexcept;
  // False when nothing was closed (entry 0, or a refused push's pair).
  virtual bool Pop() noexcept;
  // Base level 1 for direction 2, else 0.
  virtual void Reset(int32_t direction, bool override_flag) noexcept;

  int32_t CurrentLevel() const noexcept { return levels_[top_]; }
  bool CurrentOverride() const noexcept { return overrides_[top_] != 0; }
  int32_t Top() const noexcept { return top_; }
  int32_t BaseLevel() const noexcept { return levels_[0]; }

 protected:
  int32_t levels_[CAPACITY] = {};
  int32_t overrides_[CAPACITY] = {};
  int32_t top_ = 0;
  int32_t refused_pushes_ = 0;
};

// 2 for an odd level, else 1.
constexpr int32_t BidiDirectionOfLevel(int32_t level) noexcept { return (level & 1) ? 2 : 1; }
