// Scripting group (8).
#include "core/prefs/pref_rows.h"
#include "core/prefs/pref_tables.h"

using namespace pref_rows;

namespace {

constexpr const char* EXT = "Extensions";
constexpr const char* USER = "User Prefs";

constexpr PrefIntDef INTS[] = {
    /* 0 */ Count("Cache", "ECMAScript", 2000),
    /* 1 */ Bool(EXT, "Delayed Script Execution", 1),
    /* 2 */ FreeInt(),
    /* 3 */ Bool(EXT, "Scripting", 1),
    /* 4 */ Bool(USER, "Always Load User JavaScript", 0),
    // 0 the site-patch file is missing, 1 not verified, 2 use it.
    /* 5 */ Range(USER, "Browser JavaScript", 1, 0, 2),
    /* 6 */ FreeInt(),
    /* 7 */ Bool(USER, "Ignore Unrequested Popups", 1),
    /* 8 */ Range(USER, "Script Spoof", 0, 0, 7),
    /* 9 */ FreeInt(),
    /* 10 */ Bool(USER, "User JavaScript", 0),
    /* 11 */ Bool(USER, "User JavaScript on HTTPS", 0),
};

constexpr PrefStringDef STRINGS[] = {
    // The navigator's code name and its application names by identity;
    // fixed texts without keys of their own.
    /* 0 */ FreeText("Nimbo"),
    /* 1 */ FreeText("Nimbo"),
    /* 2 */ FreeText("Nimbo"),
    /* 3 */ FreeText("Nimbo"),
    /* 4 */ FreeText(),
    /* 5 */ Text(USER, "User JavaScript File"),
};

}  // namespace

const PrefTable SCRIPT_PREF_TABLE = {INTS, sizeof(INTS) / sizeof(INTS[0]), STRINGS, sizeof(STRINGS) / sizeof(STRINGS[0])};
