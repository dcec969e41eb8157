// Display group (2). The render-mode sections "RM1" to "RM4" hold 41 keys
// each, by kind; their rows are made from one list of kinds.
#include <array>

#include "core/prefs/pref_rows.h"
#include "core/prefs/pref_tables.h"

using namespace pref_rows;

namespace {

constexpr const char* ZOOM = "Adaptive Zoom";
constexpr const char* AUTHOR = "Author Display Mode";
constexpr const char* EXT = "Extensions";
constexpr const char* LINK = "Link";
constexpr const char* SVG = "SVG";
constexpr const char* USER_MODE = "User Display Mode";
constexpr const char* USER = "User Prefs";
constexpr const char* VISITED = "Visited Link";
constexpr const char* FONTS = "Fonts";

constexpr PrefIntDef HEAD[] = {
    /* 0 */ Count(ZOOM, "Browser Buffer Height", 0),
    /* 1 */ Count(ZOOM, "Browser Buffer Width", 0),
    /* 2 */ Range(ZOOM, "Maximum Zoom", 100, 30, 300),
    /* 3 */ Range(ZOOM, "Minimum Overview Zoom", 30, 10, 300),
    /* 4 */ Range(ZOOM, "Minimum Zoom", 70, 30, 300),
    /* 5 */ Count(ZOOM, "Virtual Screen Width", 800),
    /* 6 */ Bool(AUTHOR, "Author CSS", 1),
    /* 7 */ Bool(AUTHOR, "Author Font and Colors", 1),
    /* 8 */ Bool(AUTHOR, "User CSS", 1),
    /* 9 */ Bool(AUTHOR, "User Font and Colors", 0),
    /* 10 */ Bool(AUTHOR, "User Link Settings", 1),
    /* 11 */ Bool(EXT, "Enable Canvas", 1),
    /* 12 */ Bool(EXT, "Frames", 1),
    /* 13 */ Bool(EXT, "Frames Show Active", 0),
    /* 14 */ Bool(EXT, "IFrames", 1),
    /* 15 */ Bool(EXT, "Plugins", 1),
    /* 16 */ Bool(LINK, "Color", 1),
    /* 17 */ Bool(LINK, "Frame", 0),
    /* 18 */ Bool(LINK, "StrikeThrough", 0),
    /* 19 */ Bool(LINK, "Underline", 1),
};

// Render-mode keys by kind; null for a kind with no key yet. Kinds 9, 10,
// 11, 15, 17, 20, 22, 31 and 32 carry the keys that are read by name only.
constexpr const char* RENDER_MODE_KEYS[RENDER_MODE_KINDS] = {
    "fxf", "fsm", "fme", "fla", "fxl", "fxx", "tcs", "ttt", "tfc", "mvd",      // 0-9
    "mcs", "msh", "iro", "irl", "iua", "awb", "ifs", "mrm", "imw", "ifl",      // 10-19
    "mfp", "ibs", "rfu", "tsh", "thn", "tcn", "tcc", "tcl", "tcd", "shb",      // 20-29
    "aif", "mas", "isi", nullptr, "mds", nullptr, nullptr, nullptr, nullptr,  // 30-38
    "map", nullptr,                                                           // 39-40
};
constexpr const char* RENDER_MODE_SECTIONS[RENDER_MODE_COUNT] = {"RM1", "RM2", "RM3", "RM4"};

// Defaults of the render-mode keys by section, RM1 to RM4; a key not
// listed reads 0 in every section.
struct RenderModeDefaults {
  const char* key;
  int32_t by_mode[RENDER_MODE_COUNT];
};
constexpr RenderModeDefaults RENDER_MODE_DEFAULTS[] = {
    {"fxf", {0, 0, 1, 2}},     {"fsm", {9, 9, 9, 9}},     {"fme", {11, 11, 11, 11}},
    {"fla", {13, 13, 13, 13}}, {"fxl", {15, 15, 15, 15}}, {"fxx", {17, 17, 17, 17}},
    {"mds", {0, 1, 2, 2}},     {"aif", {0, 0, 0, 0}},     {"ifl", {0, 1, 1, 1}},
    {"ibs", {0, 0, 1, 2}},     {"ifs", {1, 1, 2, 2}},     {"shb", {1, 0, 0, 0}},
    {"tcs", {2, 2, 0, 0}},     {"thn", {0, 0, 1, 1}},     {"iro", {1, 2, 0, 0}},
    {"irl", {1, 1, 1, 0}},     {"iua", {1, 0, 0, 0}},     {"map", {1, 1, 2, 2}},
    // Read elsewhere: the upper width bound of each mode, the narrow
    // minimum of replaced content, the text contrast.
    {"mcs", {200, 250, 500, 800}},
    {"imw", {0, 0, 30, 0}},
    {"tcc", {70, 70, 70, 70}},
    {"tcl", {16777215, 16777215, 16777215, 16777215}},
};

constexpr bool SameKey(const char* a, const char* b) {
  for (int i = 0;; ++i) {
    if (a[i] != b[i]) return false;
    if (!a[i]) return true;
  }
}

constexpr int32_t RenderModeDefault(int32_t mode, const char* key) {
  for (const RenderModeDefaults& row : RENDER_MODE_DEFAULTS) {
    if (SameKey(row.key, key)) return row.by_mode[mode];
  }
  return 0;
}

constexpr PrefIntDef TAIL[] = {
    /* 184 */ Range(SVG, "Rendering Quality", 25, 0, 100),
    /* 185 */ Bool(USER_MODE, "Author CSS", 0),
    /* 186 */ Bool(USER_MODE, "Author Font and Colors", 0),
    /* 187 */ Bool(USER_MODE, "User CSS", 1),
    /* 188 */ Bool(USER_MODE, "User Font and Colors", 1),
    /* 189 */ Bool(USER_MODE, "User Link Settings", 1),
    /* 190 */ Bool(USER, "Allow script to hide address", 0),
    /* 191 */ Bool(USER, "Allow script to receive right clicks", 0),
    /* 192 */ Bool(USER, "Auto Fullscreen", 1),
    /* 193 */ Bool(USER, "Document Mode", 1),
    /* 194 */ Bool(USER, "Enable Scrollbar Colors", 0),
    /* 195 */ Bool(USER, "Enable Styling On Forms", 1),
    /* 196 */ Count(USER, "First Update Delay", 2000),
    /* 197 */ Count(USER, "FlexRoot Max Width", 0),
    /* 198 */ Count(USER, "FlexRoot Min Width", 0),
    /* 199 */ Bool(USER, "Keyboard Orientation", 1),
    /* 200 */ Bool(USER, "Left-handed UI", 0),
    /* 201 */ Bool(USER, "Limit Paragraph Width", 1),
    /* 202 */ Count(USER, "Max Marquee Loops", 16),
    // Bits 0-29 the size, bit 30 "no reformat".
    /* 203 */ Count(USER, "Minimum Font Size", 9),
    /* 204 */ Count(USER, "NVR Max Width", 240),
    /* 205 */ Bool(USER, "RTL Flips UI", 1),
    /* 206 */ Range(USER, "Scale", 100, 10, 1000),
    /* 207 */ Int(USER, "Screen Orientation", 0),
    /* 208 */ FreeInt(),
    /* 209 */ Bool(USER, "Scroll Is Pan", 0),
    /* 210 */ Range(USER, "Scroll Velocity Percentage", 100, 1, 1000),
    /* 211 */ Bool(USER, "Smooth Scrolling", 0),
    // Two colour values whose keys are not known yet.
    /* 212 */ FreeInt(),
    /* 213 */ FreeInt(),
    /* 214 */ Count(USER, "Update Delay", 2000),
    /* 215 */ Count(USER, "Maximum Font Size", 10000),
    /* 216 */ Bool(VISITED, "Color", 1),
    /* 217 */ Bool(VISITED, "StrikeThrough", 0),
    /* 218 */ Bool(VISITED, "Underline", 1),
};

constexpr int32_t HEAD_COUNT = sizeof(HEAD) / sizeof(HEAD[0]);
constexpr int32_t TAIL_COUNT = sizeof(TAIL) / sizeof(TAIL[0]);
constexpr int32_t INT_COUNT = HEAD_COUNT + RENDER_MODE_COUNT * RENDER_MODE_KINDS + TAIL_COUNT;
static_assert(HEAD_COUNT == DISPLAY_RENDER_MODE_FIRST);

constexpr std::array<PrefIntDef, INT_COUNT> BuildInts() {
  std::array<PrefIntDef, INT_COUNT> rows{};
  int32_t n = 0;
  for (const PrefIntDef& row : HEAD) rows[n++] = row;
  for (int32_t mode = 0; mode < RENDER_MODE_COUNT; ++mode) {
    for (int32_t kind = 0; kind < RENDER_MODE_KINDS; ++kind) {
      const char* key = RENDER_MODE_KEYS[kind];
      rows[n++] = key ? Int(RENDER_MODE_SECTIONS[mode], key, RenderModeDefault(mode, key)) : FreeInt();
    }
  }
  for (const PrefIntDef& row : TAIL) rows[n++] = row;
  return rows;
}

constexpr std::array<PrefIntDef, INT_COUNT> INTS = BuildInts();

constexpr PrefStringDef STRINGS[] = {
    // Generic family faces; empty leaves the platform's choice.
    /* 0 */ Text(FONTS, "Cursive"),
    /* 1 */ Text(FONTS, "Fantasy"),
    /* 2 */ Text(FONTS, "Monospace"),
    /* 3 */ Text(FONTS, "Sans-Serif"),
    /* 4 */ Text(FONTS, "Serif"),
    /* 5 */ Text(USER, "Fallback HTML Encoding"),
    /* 6 */ Text(USER, "Force Encoding"),
};

}  // namespace

const PrefTable DISPLAY_PREF_TABLE = {INTS.data(), INT_COUNT, STRINGS, sizeof(STRINGS) / sizeof(STRINGS[0])};
