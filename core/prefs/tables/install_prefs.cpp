// Install group (6).
#include "core/prefs/pref_rows.h"
#include "core/prefs/pref_tables.h"

using namespace pref_rows;

namespace {

constexpr const char* INSTALL = "Install";

constexpr PrefIntDef INTS[] = {
    /* 0 */ Bool(INSTALL, "Browser First Time Launch", 1),
    /* 1 */ Bool("User Prefs", "Notify About Done Download", 0),
};

// Empty: the platform's plug-in folder and source viewer are used.
constexpr PrefStringDef STRINGS[] = {
    /* 0 */ Text(INSTALL, "Plugin Path"),
    /* 1 */ Text(INSTALL, "Source Viewer"),
};

}  // namespace

const PrefTable INSTALL_PREF_TABLE = {INTS, sizeof(INTS) / sizeof(INTS[0]), STRINGS,
                                      sizeof(STRINGS) / sizeof(STRINGS[0])};
