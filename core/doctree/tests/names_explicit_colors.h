// The 55 colour values the X11 database lacks or reads otherwise (0xRRGGBB).
#pragma once

#include <cstdint>

namespace names_test {

// A plain aggregate of a pointer and an integer, so the table below can be a compile-time constant
// written as brace pairs in this member order.
struct ExplicitColor {
  // Points at a string literal in lower case without spaces, so nothing here is owned or freed.
  const char* name;
  // Red sits in bits 16 to 23, green in 8 to 15 and blue in 0 to 7: brass, 0xB5A642, is red 0xB5,
  // green 0xA6, blue 0x42.
  uint32_t rgb;
};

// Rows run by name length, then alphabetically within a length. Values may repeat, as for
// darkbrown and verydarkbrown, so a value does not lead back to one name.
inline constexpr ExplicitColor kExplicitColors[] = {
    {"aqua", 0x00FFFF},
    {"gray", 0x808080},
    {"grey", 0x808080},
    {"lime", 0x00FF00},
    {"teal", 0x008080},
    {"brass", 0xB5A642},
    {"green", 0x008000},
    {"olive", 0x808000},
    {"bronze", 0x8C7853},
    {"copper", 0xB87333},
    {"indigo", 0x4B0082},
    {"maroon", 0x800000},
    {"newtan", 0xEBC79E},
    {"purple", 0x800080},
    {"quartz", 0xD9D9F3},
    {"silver", 0xC0C0C0},
    {"crimson", 0xDC143C},
    {"darktan", 0x97694F},
    {"fuchsia", 0xFF00FF},
    {"oldgold", 0xCFB53B},
    {"scarlet", 0x8C1717},
    {"bronzeii", 0xA67D3D},
    {"darkwood", 0x855E42},
    {"feldspar", 0xD19275},
    {"neonblue", 0x4D4DFF},
    {"neonpink", 0xFF6EC7},
    {"richblue", 0x5959AB},
    {"darkbrown", 0x5C4033},
    {"dustyrose", 0x856363},
    {"lightwood", 0xE9C2A6},
    {"spicypink", 0xFF1CAE},
    {"summersky", 0x38B0DE},
    {"brightgold", 0xD9D919},
    {"coolcopper", 0xD98719},
    {"darkpurple", 0x871F78},
    {"fadedbrown", 0xF5CCB0},
    {"mediumwood", 0xA68064},
    {"slategrey1", 0xC6E2FF},
    {"slategrey2", 0xB9D3EE},
    {"slategrey3", 0x9FB6CD},
    {"slategrey4", 0x6C7B8B},
    {"greencopper", 0x527F76},
    {"huntergreen", 0x215E21},
    {"mediumgreen", 0x00FA9A},
    {"verydarkbrown", 0x5C4033},
    {"verylightgray", 0xCDCDCD},
    {"verylightgrey", 0xCDCDCD},
    {"darkslategrey1", 0x97FFFF},
    {"darkslategrey2", 0x8DEEEE},
    {"darkslategrey3", 0x79CDCD},
    {"darkslategrey4", 0x528B8B},
    {"mandarinorange", 0xE47833},
    {"darkgreencopper", 0x4A766E},
    {"newmidnightblue", 0x00009C},
    {"mediumforestgreen", 0x6B8E23},
};

}  // namespace names_test
