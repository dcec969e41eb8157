// Fonts-and-colours group (4): integers indexed by colour id, each a
// colour word 0x00BBGGRR of section "Colors"; strings indexed by font id,
// each a font record "face,size,weight,italic,small caps" of section
// "Fonts" (an empty face leaves the platform's choice).
#include "core/prefs/pref_rows.h"
#include "core/prefs/pref_tables.h"

using namespace pref_rows;

namespace {

constexpr const char* COLORS = "Colors";
constexpr int32_t WHITE = 0x00FFFFFF;

constexpr PrefIntDef Colour(const char* key, int32_t value) { return Range(COLORS, key, value, 0, WHITE); }

constexpr PrefIntDef INTS[] = {
    /* 0 */ FreeInt(),
    /* 1 */ FreeInt(),
    /* 2 */ FreeInt(),
    /* 3 */ FreeInt(),
    /* 4 */ FreeInt(),
    /* 5 */ FreeInt(),
    /* 6 */ Colour("Selected Background", 0x00D77800),
    /* 7 */ Colour("Selected Background Unfocused", 0x00C0C0C0),
    /* 8 */ Colour("Highlighted Background", 0x00F0D0A0),
    /* 9 */ Colour("Highlighted Background Unfocused", 0x00E0E0E0),
    /* 10 */ FreeInt(),
    /* 11 */ FreeInt(),
    /* 12 */ FreeInt(),
    /* 13 */ Colour("Selected Text", WHITE),
    /* 14 */ Colour("Selected Text Unfocused", 0),
    /* 15 */ Colour("Highlighted Text", 0),
    /* 16 */ Colour("Highlighted Text Unfocused", 0),
    /* 17 */ FreeInt(),
    /* 18 */ FreeInt(),
    /* 19 */ FreeInt(),
    /* 20 */ FreeInt(),
    /* 21 */ Colour("Color.Normal", 0),
    /* 22 */ FreeInt(),
    /* 23 */ FreeInt(),
    /* 24 */ FreeInt(),
    /* 25 */ FreeInt(),
    /* 26 */ FreeInt(),
    /* 27 */ FreeInt(),
    /* 28 */ Colour("Background", WHITE),
    /* 29 */ FreeInt(),
    /* 30 */ Colour("Link", 0x00FF0000),
    /* 31 */ Colour("Visited link", 0x00800080),
    /* 32 */ FreeInt(),
    /* 33 */ FreeInt(),
    /* 34 */ FreeInt(),
    /* 35 */ FreeInt(),
    /* 36 */ FreeInt(),
    /* 37 */ FreeInt(),
    /* 38 */ FreeInt(),
    /* 39 */ FreeInt(),
    /* 40 */ Colour("Skin", WHITE),
};

// Weight 4 at 10 pixels is the record every font request starts from.
constexpr PrefStringDef STRINGS[] = {
    /* 0 */ Text("Fonts", "Normal", ",10,4,0,0"),
};
static_assert(sizeof(STRINGS) / sizeof(STRINGS[0]) == FONT_COUNT);

}  // namespace

const PrefTable FONT_COLOR_PREF_TABLE = {INTS, sizeof(INTS) / sizeof(INTS[0]), STRINGS,
                                         sizeof(STRINGS) / sizeof(STRINGS[0])};
