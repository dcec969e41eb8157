// StyleWinnerRecord: the declarations that win for one element, one slot a
// property id (208 to 212 the internal ids; 211 and 212 the selection
// pseudo-element's colour and other properties), each with the 16-bit
// specificity of its declaration. The cascade makes and owns it; it does
// not own the declarations. Core thread only.
#pragma once

#include <cstdint>

class StyleDecl;

class StyleWinnerRecord {
 public:
  static constexpr int32_t SLOTS = 213;
  static constexpr int32_t SELECTION_COLOR_SLOT = 211;
  static constexpr int32_t SELECTION_OTHER_SLOT = 212;

  StyleWinnerRecord() noexcept = default;
  void Clear() noexcept;

  const StyleDecl* Declaration(int32_t slot) const noexcept { return slots_[slot].decl; }
  uint16_t Weight(int32_t slot) const noexcept { return slots_[slot].weight; }

  // The declaration wins its property's slot when it has origin and is
  // important against another origin, or against the same origin outweighs
  // it by importance or then by specificity; the first of equals stays. In
  // restricted mode only the restricted set is kept.
  void Offer(const StyleDecl* decl, uint16_t specificity, bool restricted) noexcept;
  // The same into the selection slots.
  void OfferSelection(const StyleDecl* decl, uint16_t specificity) noexcept;
  // The same into the given slot (the declaration's own when merging
  // another record's winners).
  void OfferInto(int32_t slot, const StyleDecl* decl, uint16_t specificity) noexcept;
  // The first slot from `from` on that holds a declaration, SLOTS when
  // none does: merging one record into another visits only what it holds.
  int32_t NextFilled(int32_t from) const noexcept;

 private:
  struct Slot {
    const StyleDecl* decl = nullptr;
    uint16_t weight = 0;
  };
  Slot slots_[SLOTS];
  uint64_t filled_[(SLOTS + 63) / 64] = {};
};

// The 30 properties restricted mode keeps.
bool CssIsRestrictedModeProperty(int32_t property) noexcept;
// Whether the property may be offered for the pseudo-element request bits
// (0x10 first line, 0x20 first letter, 0x400 selection).
bool CssPseudoElementPropertyFilter(uint32_t request, int32_t property) noexcept;
