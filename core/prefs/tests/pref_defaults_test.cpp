// Defaults that other code reads by section and key rather than by index:
// each must sit in its section with its default and its kind.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/prefs/folder_table.h"
#include "core/prefs/ini_file.h"
#include "core/prefs/pref_group.h"
#include "core/prefs/pref_store.h"

namespace {

// How closely a row's range is checked: BOOLEAN wants exactly 0 to 1, INTEGER wants a maximum
// above 1, and ANY leaves the range alone.
enum Kind { BOOLEAN, INTEGER, ANY };

// An expected integer default. The row is looked up by name, so rows may move inside a group's
// table without breaking this test.
struct IntDefault {
  int32_t group;
  const char* section;  // null: the readers name no section
  const char* key;
  int32_t value;
  Kind kind;
};

// Slots passed to PrefStore::Group. They are plain numbers here, so the expectations do not follow
// along when a group moves to another slot.
constexpr int32_t CORE = 0;
constexpr int32_t NETWORK = 1;
constexpr int32_t DISPLAY = 2;
constexpr int32_t UI = 3;
constexpr int32_t INSTALL = 6;
constexpr int32_t FOLDERS = 7;
constexpr int32_t SCRIPT = 8;

// A section is needed where a group uses a key twice: "Color" stands under both "Link" and
// "Visited Link" in the display group. A row with a null section demands more, namely that the key
// occurs once in the whole group, because FindRow refuses a second match.
const IntDefault INT_DEFAULTS[] = {
    {CORE, "User Prefs", "Max Global History Lines", 50, INTEGER},
    {CORE, "User Prefs", "Enable Kiva", 1, BOOLEAN},
    {CORE, "User Prefs", "AutocompleteOff Disables Kiva", 0, ANY},
    {CORE, "User Prefs", "Kiva Autosubmit", 1, ANY},
    {CORE, "User Prefs", "Number Of Hits", 0, ANY},

    {NETWORK, "Cache", "Always Check Never-Expiring GET queries", 1, ANY},
    {NETWORK, "Disk Cache", "Cache Docs", 1, BOOLEAN},
    {NETWORK, "Disk Cache", "Cache Figs", 1, BOOLEAN},
    {NETWORK, "Disk Cache", "Cache Other", 1, BOOLEAN},
    {NETWORK, "Disk Cache", "Cache HTTPS", 0, BOOLEAN},
    {NETWORK, "Disk Cache", "Empty On Exit", 0, BOOLEAN},
    {NETWORK, "Link", "Expiry", 10, INTEGER},
    {NETWORK, "Link", "Expiry (Hours)", 10, INTEGER},
    {NETWORK, "Network", "Allow Pre Authentication", 1, ANY},
    {NETWORK, "Network", "Check Local HostName", 1, ANY},
    {NETWORK, "Network", "Enable HostName Expansion", 1, ANY},
    {NETWORK, "Network", "Track Password Cookie Usage", 0, ANY},
    {NETWORK, "Network", "UTF8 Escape URLs", 1, ANY},
    {NETWORK, "Network", "Use Absolute FTP Path", 0, ANY},
    {NETWORK, "Network", "Conn Mgr Auto Detect Network", 1, BOOLEAN},
    {NETWORK, "Network", "No Resume Download", 0, BOOLEAN},
    {NETWORK, nullptr, "Conn Mgr Attempt Timeout", 30000, ANY},
    {NETWORK, nullptr, "Conn Mgr Disconnect Timeout", 300000, ANY},
    {NETWORK, nullptr, "Conn Mgr Step Up Priority", 32768, ANY},
    {NETWORK, nullptr, "Conn Mgr Step Down Priority", 512, ANY},
    {NETWORK, nullptr, "Conn Cache Timeout", 1, ANY},
    {NETWORK, nullptr, "Conn Settings Source", 0, ANY},
    {NETWORK, nullptr, "Non-Compliant Server 100 Continue", 0, ANY},
    {NETWORK, nullptr, "Enable HTTP 1.1 for proxy", 0, ANY},
    {NETWORK, nullptr, "Enable start with HTTP 1.1 for proxy", 0, ANY},
    {NETWORK, nullptr, "UAProf URL Enabled", 0, ANY},
    {NETWORK, "Performance", "HTTP Error Strategy", 2, ANY},
    {NETWORK, "Performance", "Max Connections Server", 4, ANY},
    {NETWORK, "Performance", "Max Connections Total", 4, ANY},
    {NETWORK, "Performance", "No Connection Keepalive", 0, ANY},
    {NETWORK, nullptr, "HTTP Loading Delayed Timeout", 30, ANY},
    {NETWORK, nullptr, "Reduce Max Persistent HTTP Connections", 1, ANY},
    {NETWORK, "Proxy", "Use HTTP", 0, BOOLEAN},
    {NETWORK, "Proxy", "Use HTTPS", 0, BOOLEAN},
    {NETWORK, "Proxy", "Use FTP", 0, BOOLEAN},
    {NETWORK, "Proxy", "No Proxy Servers Check", 1, BOOLEAN},
    {NETWORK, "Proxy", "Use Proxy On Local Names Check", 0, BOOLEAN},
    {NETWORK, "Security Prefs", "Minimum Security Level", 0, ANY},
    {NETWORK, "Security Prefs", "Use Paranoid Mailpassword", 0, ANY},
    {NETWORK, "User Prefs", "Client Pull", 1, BOOLEAN},
    {NETWORK, "User Prefs", "No Local File", 0, ANY},
    {NETWORK, "User Prefs", "Trust Server Types", 0, BOOLEAN},
    {NETWORK, "User Prefs", "Warn Insecure Form", 0, BOOLEAN},

    {DISPLAY, "Adaptive Zoom", "Virtual Screen Width", 800, INTEGER},
    {DISPLAY, "Adaptive Zoom", "Browser Buffer Width", 0, INTEGER},
    {DISPLAY, "Adaptive Zoom", "Browser Buffer Height", 0, INTEGER},
    {DISPLAY, "Link", "Color", 1, BOOLEAN},
    {DISPLAY, "Link", "Underline", 1, BOOLEAN},
    {DISPLAY, "Link", "StrikeThrough", 0, BOOLEAN},
    {DISPLAY, "Link", "Frame", 0, BOOLEAN},
    {DISPLAY, "Visited Link", "Color", 1, BOOLEAN},
    {DISPLAY, "Visited Link", "Underline", 1, BOOLEAN},
    {DISPLAY, "Visited Link", "StrikeThrough", 0, BOOLEAN},
    {DISPLAY, "SVG", "Rendering Quality", 25, ANY},
    {DISPLAY, "User Prefs", "Minimum Font Size", 9, INTEGER},
    {DISPLAY, nullptr, "Maximum Font Size", 10000, ANY},
    {DISPLAY, "User Prefs", "NVR Max Width", 240, ANY},
    {DISPLAY, "User Prefs", "Max Marquee Loops", 16, ANY},
    {DISPLAY, nullptr, "Update Delay", 2000, ANY},
    {DISPLAY, nullptr, "First Update Delay", 2000, ANY},
    {DISPLAY, nullptr, "FlexRoot Min Width", 0, ANY},
    {DISPLAY, "User Prefs", "Scale", 100, INTEGER},
    {DISPLAY, "User Prefs", "Screen Orientation", 0, INTEGER},
    {DISPLAY, "User Prefs", "Auto Fullscreen", 1, BOOLEAN},
    {DISPLAY, "User Prefs", "Keyboard Orientation", 1, BOOLEAN},
    {DISPLAY, "User Prefs", "Scroll Velocity Percentage", 100, INTEGER},

    {UI, "Multimedia", "Play Background Sound", 1, ANY},
    {UI, "User Prefs", "CompatMode Override", 0, ANY},
    {UI, "User Prefs", "Entities In Forms", 1, BOOLEAN},
    {UI, "User Prefs", "Prefill Form Fields", 1, BOOLEAN},
    {UI, "User Prefs", "Show Images", 3, INTEGER},
    {UI, "User Prefs", "Show ScrollBars", 1, BOOLEAN},
    {UI, "User Prefs", "Rendering mode", 0, INTEGER},
    {UI, "User Prefs", "URL Type", 0, INTEGER},
    {UI, "User Prefs", "Maximum Allowed Tabs", 5, INTEGER},
    {UI, "User Prefs", "Restore Tab Pages", 0, INTEGER},

    {INSTALL, "Install", "Browser First Time Launch", 1, BOOLEAN},
    {INSTALL, "User Prefs", "Notify About Done Download", 0, BOOLEAN},

    {SCRIPT, "Extensions", "Delayed Script Execution", 1, ANY},
    {SCRIPT, "User Prefs", "Ignore Unrequested Popups", 1, BOOLEAN},
    {SCRIPT, "User Prefs", "Browser JavaScript", 1, INTEGER},
};

// An expected string default. The value must not be null, since it is compared with a std::string.
struct StringDefault {
  int32_t group;
  const char* section;
  const char* key;
  const char* value;
};

// An expected "" is met by an empty text and by a null one alike, because Narrow turns both into
// an empty string.
const StringDefault STRING_DEFAULTS[] = {
    {NETWORK, "Network", "HostName Expansion Prefix", "www"},
    {NETWORK, "Network", "HostName Expansion Postfix", ""},
    {NETWORK, "Network", "Conn Mgr Destination GUID Index", "{436EF144-B4FB-4863-A041-8F905A62C572}"},
    {NETWORK, "Proxy", "HTTP server", ""},
    {NETWORK, "Proxy", "HTTPS server", ""},
    {NETWORK, "Proxy", "FTP server", ""},
    {NETWORK, "Proxy", "No Proxy Servers", ""},
    {INSTALL, nullptr, "Plugin Path", ""},
    {INSTALL, nullptr, "Source Viewer", ""},
    {FOLDERS, nullptr, "MIME Style File", "mime.css"},
    {FOLDERS, nullptr, "Certificate Info CSS File", "certinfo.css"},
};

// Keeps the low byte of each character, which is enough for the ASCII defaults compared here. Null
// gives an empty string.
std::string Narrow(const uni_char* text) {
  std::string out;
  for (; text && *text; ++text) out += static_cast<char>(*text);
  return out;
}

// The one row of the key in the section, or in any section when none is
// named; -1 when there is none or the key is in several sections.
template <typename Row>
int32_t FindRow(const Row* rows, int32_t count, const char* section, const char* key) {
  // Doubles as the not-found result, so a caller needs one check, index >= 0, for a missing key
  // and an ambiguous one.
  int32_t found = -1;
  for (int32_t i = 0; i < count; ++i) {
    // Free rows have a null key, which strcmp must not be given.
    if (!rows[i].key || std::strcmp(rows[i].key, key) != 0) continue;
    if (section && std::strcmp(rows[i].section, section) != 0) continue;
    // The search goes on after a hit just to get here: taking the first of two rows would hide
    // that the key alone does not name one preference.
    if (found >= 0) return -1;
    found = i;
  }
  return found;
}

// A store with its groups loaded but no preference file set, so the values read in these tests are
// the built-in defaults.
class PrefDefaultsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(STATUS_OK, folders_.SetDefaults());
    // The groups are created over the folder table, so its paths are set first, and loading comes
    // last because it needs the groups.
    ASSERT_EQ(STATUS_OK, store_.CreateGroups(&folders_));
    ASSERT_EQ(STATUS_OK, store_.LoadGroups());
  }
  // The store is given a pointer to this table; declared first, the table is destroyed after the
  // store.
  FolderTable folders_;
  PrefStore store_;
};

TEST_F(PrefDefaultsTest, IntegersByKey) {
  for (const IntDefault& c : INT_DEFAULTS) {
    // Names the key in a failure message, which would otherwise show just the two values.
    SCOPED_TRACE(c.key);
    PrefGroup* group = store_.Group(c.group);
    ASSERT_NE(nullptr, group);
    // Searches the raw table instead of asking the group, since FindRow accepts a null section and
    // notices a key that occurs twice.
    int32_t index = FindRow(group->Table().ints, group->IntCount(), c.section, c.key);
    // Ends the whole test at a missing row, because a negative index must not reach the table
    // below.
    ASSERT_GE(index, 0);
    EXPECT_EQ(c.value, group->GetInt(index));
    const PrefIntDef& row = group->Table().ints[index];
    if (c.kind == BOOLEAN) {
      EXPECT_EQ(0, row.min_value);
      EXPECT_EQ(1, row.max_value);
    } else if (c.kind == INTEGER) {
      // A maximum above 1 is enough to tell the row from a boolean one. "Show Images" with its
      // default 3 could not pass as BOOLEAN, while "Screen Orientation" with 0 is told apart by
      // its range alone.
      EXPECT_GT(row.max_value, 1);
    }
  }
}

TEST_F(PrefDefaultsTest, StringsByKey) {
  for (const StringDefault& c : STRING_DEFAULTS) {
    SCOPED_TRACE(c.key);
    PrefGroup* group = store_.Group(c.group);
    ASSERT_NE(nullptr, group);
    int32_t index = FindRow(group->Table().strings, group->StringCount(), c.section, c.key);
    ASSERT_GE(index, 0);
    // Compared as std::string, so the texts are compared and not the addresses.
    EXPECT_EQ(c.value, Narrow(group->StringValue(index)));
  }
}

}  // namespace
