// Image references: the words a computed style keeps for its background and
// list images. A style holds 32 bits for the reference, which cannot hold a
// pointer to the declaration's text on a 64-bit host, so each distinct text
// (a URL, or "s:" and a skin part's name) is copied here once and the word
// names its place: (place + 1) * 2, with bit 0 marking a style sheet
// declaration. Equal texts give equal words; 0 and 1 stay "no image".
//
// Core thread only.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/strings/uni_char.h"

inline constexpr uint32_t IMAGE_REFERENCE_FROM_STYLE_SHEET = 0x1;

// The word of the text; 0 for an empty or null text, or when memory ran out
// (the style then shows no image).
uint32_t ImageReferenceWord(const uni_char* text, bool from_style_sheet) noexcept;
// The text of a word, terminated; empty for 0, 1 or a word no text was
// given.
std::u16string_view ImageReferenceText(uint32_t word) noexcept;
// Every text goes: the styles that named them went with the module that
// made them, and the table would otherwise keep each text for the process.
void ForgetImageReferences() noexcept;
