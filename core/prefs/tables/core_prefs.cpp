// Core group (0).
#include "core/prefs/pref_rows.h"
#include "core/prefs/pref_tables.h"

using namespace pref_rows;

namespace {

constexpr const char* CACHE = "Cache";
constexpr const char* PERSONAL = "Personal Info";
constexpr const char* USER = "User Prefs";

constexpr PrefIntDef INTS[] = {
    /* 0 */ Bool(CACHE, "Cache Docs", 1),
    /* 1 */ Bool(CACHE, "Cache Figs", 1),
    /* 2 */ Count(CACHE, "Document", 2000),
    /* 3 */ Count(CACHE, "Figure", 2000),
    /* 4 */ Bool(USER, "AutocompleteOff Disables Kiva", 0),
    /* 5 */ Int(USER, "Color Scheme Mode", 0),
    /* 6 */ Bool(USER, "Console Error Log Enabled", 0),
    /* 7 */ Bool(USER, "Enable Kiva", 1),
    /* 8 */ Bool(USER, "Kiva Autosubmit", 1),
    /* 9 */ FreeInt(),
    /* 10 */ FreeInt(),
    /* 11 */ Clamped(USER, "Max Console Messages", 512, 1, INT32_MAX),
    /* 12 */ Count(USER, "Max Global History Lines", 50),
    /* 13 */ Count(USER, "Max Window History Lines", 30),
    /* 14 */ Count(USER, "Number Of Hits", 0),
    /* 15 */ FreeInt(),
    /* 16 */ FreeInt(),
    /* 17 */ Count(USER, "Skin scale", 100),
    /* 18 */ Bool(USER, "Special effects", 0),
};

constexpr PrefStringDef STRINGS[] = {
    /* 0 */ Text(USER, "Preference URL"),
    /* 1 */ Text(PERSONAL, "Address"),
    /* 2 */ Text(PERSONAL, "City"),
    /* 3 */ Text(PERSONAL, "Country"),
    /* 4 */ Text(PERSONAL, "EMail"),
    /* 5 */ Text(PERSONAL, "First Name"),
    /* 6 */ Text(PERSONAL, "Home Page"),
    /* 7 */ Text(PERSONAL, "Special 1"),
    /* 8 */ Text(PERSONAL, "Special 2"),
    /* 9 */ Text(PERSONAL, "Special 3"),
    /* 10 */ Text(PERSONAL, "State"),
    /* 11 */ Text(PERSONAL, "Surname"),
    /* 12 */ Text(PERSONAL, "Telefax"),
    /* 13 */ Text(PERSONAL, "Telephone"),
    /* 14 */ Text(PERSONAL, "Zip"),
    /* 15 */ Text(USER, "Console Error Log Filter", "javascript"),
    /* 16 */ FreeText(),
    // Empty: the start page falls back to the operator's page, then to a
    // blank page.
    /* 17 */ Text(USER, "Home URL"),
};

}  // namespace

const PrefTable CORE_PREF_TABLE = {INTS, sizeof(INTS) / sizeof(INTS[0]), STRINGS, sizeof(STRINGS) / sizeof(STRINGS[0])};
