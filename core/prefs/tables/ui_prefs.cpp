// User-interface group (3).
#include "core/prefs/pref_rows.h"
#include "core/prefs/pref_tables.h"

using namespace pref_rows;

namespace {

constexpr const char* MEDIA = "Multimedia";
constexpr const char* SOUNDS = "Sounds";
constexpr const char* USER = "User Prefs";

constexpr PrefIntDef INTS[] = {
    /* 0 */ Bool("Extensions", "External Image", 1),
    /* 1 */ Bool("Images", "Always load favicon", 1),
    /* 2 */ Bool(MEDIA, "Play Background Sound", 1),
    /* 3 */ Bool(MEDIA, "Show Animation", 1),
    /* 4 */ Bool(SOUNDS, "Enabled", 1),
    /* 5 */ Bool(USER, "DisableTextSelect", 0),
    /* 6 */ FreeInt(),
    /* 7 */ Bool(USER, "Display Link Title", 1),
    /* 8 */ Bool(USER, "Entities In Forms", 1),
    /* 9 */ Int(USER, "History Navigation Mode", 0),
    /* 10 */ Bool(USER, "Ignore Target", 0),
    /* 11 */ Range(USER, "Maximum Allowed Tabs", 5, 1, 100),
    /* 12 */ Bool(USER, "Prefill Form Fields", 1),
    /* 13 */ FreeInt(),
    /* 14 */ Int(USER, "Rendering mode", 0),
    /* 15 */ Int(USER, "Restore Tab Pages", 0),
    /* 16 */ FreeInt(),
    /* 17 */ Bool(USER, "Save With Images Use Subfolder", 1),
    /* 18 */ FreeInt(),
    // 1 no images, 2 some, 3 all.
    /* 19 */ Range(USER, "Show Images", 3, 1, 3),
    /* 20 */ Bool(USER, "Show ScrollBars", 1),
    /* 21 */ FreeInt(),
    /* 22 */ FreeInt(),
    /* 23 */ Bool(USER, "Suppress External Embeds", 1),
    /* 24 */ Int(USER, "URL Type", 0),
    /* 25 */ Bool(USER, "XML Load External Entities", 0),
    // Pointer travel in pixels beyond which a drag becomes a direction key.
    /* 26 */ Count(USER, "Gesture Threshold", 20),
    // 2 forces standards mode.
    /* 27 */ Range(USER, "CompatMode Override", 0, 0, 2),
};

constexpr PrefStringDef STRINGS[] = {
    /* 0 */ Text(SOUNDS, "Clicked"),
    /* 1 */ FreeText(),
    /* 2 */ Text(SOUNDS, "Failure"),
    /* 3 */ Text(SOUNDS, "Loaded"),
    /* 4 */ Text(USER, "Default URL"),
    // The address typed "/." opens; empty: "/." is an address like any other.
    /* 5 */ Text(USER, "Site Shortcut URL"),
};

}  // namespace

const PrefTable UI_PREF_TABLE = {INTS, sizeof(INTS) / sizeof(INTS[0]), STRINGS, sizeof(STRINGS) / sizeof(STRINGS[0])};
