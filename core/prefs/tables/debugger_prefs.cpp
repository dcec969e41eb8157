// Debugger group (9).
#include "core/prefs/pref_rows.h"
#include "core/prefs/pref_tables.h"

using namespace pref_rows;

namespace {

constexpr const char* TOOLS = "Developer Tools";

constexpr PrefIntDef INTS[] = {
    /* 0 */ Bool(TOOLS, "Proxy Auto Connect", 0),
    /* 1 */ Range(TOOLS, "Proxy Port", 7001, 1, 65535),
};

constexpr PrefStringDef STRINGS[] = {
    /* 0 */ Text(TOOLS, "Proxy Host", "127.0.0.1"),
};

}  // namespace

const PrefTable DEBUGGER_PREF_TABLE = {INTS, sizeof(INTS) / sizeof(INTS[0]), STRINGS,
                                       sizeof(STRINGS) / sizeof(STRINGS[0])};
