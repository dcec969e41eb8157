/*
 * Tests preference groups, the store that holds them, the folder table, file preferences and the
 * module that starts them all. Most tests share a fixture whose store is loaded without a file;
 * UseFiles then sets an in-memory file of up to three layers and loads again. Values are written
 * through a group, which tells its listeners, and CommitFiles brings them into the text of the
 * user layer, where the tests look for them. Calls that may raise run inside RecoveryFrame::Run,
 * which hands the error back as a status.
 */
#include "core/prefs/pref_group.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/base/module/core.h"
#include "core/base/memory/doc_memory_budget.h"
#include "core/file/core_file.h"
#include "core/base/encoding/url_unescape.h"
#include "core/base/status/raise.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/base/testing/core_fixture.h"
#include "core/prefs/folder_pref_group.h"
#include "core/prefs/folder_table.h"
#include "core/prefs/ini_file.h"
#include "core/prefs/pref_groups.h"
#include "core/prefs/pref_module.h"
#include "core/prefs/pref_store.h"
#include "core/prefs/pref_tables.h"
#include "core/prefs/tests/memory_ini.h"

namespace {

// Keeps the low byte of each character, so it suits ASCII expectations. Null gives an empty
// string, which means a check against "" cannot tell null from empty.
std::string Narrow(const uni_char* text) {
  std::string out;
  for (; text && *text; ++text) out += static_cast<char>(*text);
  return out;
}

// Compares without allocating, for use under failing allocations.
bool SameText(const uni_char* text, const char* expected) {
  // Unlike Narrow, this reads the text at once, so it must not be null.
  for (; *text && *expected; ++text, ++expected) {
    if (*text != static_cast<uni_char>(*expected)) return false;
  }
  // Both must have ended: "fi" against "fin" leaves the loop at the end of the shorter text and is
  // no match.
  return *text == 0 && *expected == 0;
}

// Every index other code names, with its row.
struct PinnedInt {
  int32_t group;
  int32_t index;
  // Null leaves the section of the row unchecked.
  const char* section;
  const char* key;
  // A negative value leaves the default unchecked, so a default below zero cannot be pinned here.
  int32_t value;
};

// The indexes are literal numbers, so a row put into the middle of a table shifts the later ones
// and fails here. The rows of group 4 carry -1: their place, section and key are pinned, but not
// their value.
const PinnedInt PINNED_INTS[] = {
    {0, 0, "Cache", "Cache Docs", 1},
    {0, 1, "Cache", "Cache Figs", 1},
    {0, 2, "Cache", "Document", 2000},
    {0, 3, "Cache", "Figure", 2000},
    {0, 5, "User Prefs", "Color Scheme Mode", 0},
    {0, 6, "User Prefs", "Console Error Log Enabled", 0},
    {0, 11, "User Prefs", "Max Console Messages", 512},
    {0, 13, "User Prefs", "Max Window History Lines", 30},
    {0, 17, "User Prefs", "Skin scale", 100},
    {0, 18, "User Prefs", "Special effects", 0},
    {1, 3, "Cache", "Always Reload HTTPS In History", 0},
    {1, 4, "Cache", "Cache HTTPS After Sessions", 1},
    {1, 5, "Cache", "Check Expiry History", 2},
    {1, 6, "Cache", "Check Expiry Load", 0},
    {1, 19, "Disk Cache", "Size", 1000},
    {1, 44, "Performance", "Network Buffer Size", 8},
    {1, 55, "Security Prefs", "Enable SSL v2", 1},
    {1, 56, "Security Prefs", "Enable SSL v3", 0},
    {1, 57, "Security Prefs", "Enable TLS v1.0", 1},
    {1, 58, "Security Prefs", "Enable TLS v1.1", 0},
    {1, 60, "Security Prefs", "OCSP Validate Certificates", 1},
    {1, 61, "Security Prefs", "Password Lifetime", 5},
    {1, 63, nullptr, "Spoof UserAgent ID", 1},
    {1, 66, "User Prefs", "Automatic RAM Cache", 0},
    {1, 68, "User Prefs", "Client Refresh", 0},
    {1, 69, "User Prefs", "Enable Cookies", 3},
    {1, 70, "User Prefs", "Enable Referrer", 1},
    {1, 72, "User Prefs", "Offline Mode", 0},
    {2, 2, "Adaptive Zoom", "Maximum Zoom", 100},
    {2, 3, "Adaptive Zoom", "Minimum Overview Zoom", 30},
    {2, 4, "Adaptive Zoom", "Minimum Zoom", 70},
    {2, 6, "Author Display Mode", "Author CSS", 1},
    {2, 7, "Author Display Mode", "Author Font and Colors", 1},
    {2, 8, "Author Display Mode", "User CSS", 1},
    {2, 9, "Author Display Mode", "User Font and Colors", 0},
    {2, 10, "Author Display Mode", "User Link Settings", 1},
    {2, 11, "Extensions", "Enable Canvas", 1},
    {2, 12, "Extensions", "Frames", 1},
    {2, 13, nullptr, "Frames Show Active", 0},
    {2, 14, "Extensions", "IFrames", 1},
    {2, 15, "Extensions", "Plugins", 1},
    {2, 185, "User Display Mode", "Author CSS", 0},
    {2, 186, "User Display Mode", "Author Font and Colors", 0},
    {2, 187, "User Display Mode", "User CSS", 1},
    {2, 188, "User Display Mode", "User Font and Colors", 1},
    {2, 189, "User Display Mode", "User Link Settings", 1},
    {2, 193, "User Prefs", "Document Mode", 1},
    {2, 194, "User Prefs", "Enable Scrollbar Colors", 0},
    {2, 195, "User Prefs", "Enable Styling On Forms", 1},
    {2, 197, "User Prefs", "FlexRoot Max Width", 0},
    {2, 200, "User Prefs", "Left-handed UI", 0},
    {2, 201, "User Prefs", "Limit Paragraph Width", 1},
    {2, 205, "User Prefs", "RTL Flips UI", 1},
    {2, 209, "User Prefs", "Scroll Is Pan", 0},
    {2, 211, "User Prefs", "Smooth Scrolling", 0},
    {3, 0, nullptr, "External Image", 1},
    {3, 1, nullptr, "Always load favicon", 1},
    {3, 3, "Multimedia", "Show Animation", 1},
    {3, 4, "Sounds", "Enabled", 1},
    {3, 5, "User Prefs", "DisableTextSelect", 0},
    {3, 7, nullptr, "Display Link Title", 1},
    {3, 10, nullptr, "Ignore Target", 0},
    {3, 14, nullptr, "Rendering mode", 0},
    {3, 17, nullptr, "Save With Images Use Subfolder", 1},
    {3, 19, nullptr, "Show Images", 3},
    {3, 20, nullptr, "Show ScrollBars", 1},
    {3, 23, nullptr, "Suppress External Embeds", 1},
    {3, 25, "User Prefs", "XML Load External Entities", 0},
    {4, 6, "Colors", "Selected Background", -1},
    {4, 7, "Colors", "Selected Background Unfocused", -1},
    {4, 8, "Colors", "Highlighted Background", -1},
    {4, 9, "Colors", "Highlighted Background Unfocused", -1},
    {4, 13, "Colors", "Selected Text", -1},
    {4, 14, "Colors", "Selected Text Unfocused", -1},
    {4, 15, "Colors", "Highlighted Text", -1},
    {4, 16, "Colors", "Highlighted Text Unfocused", -1},
    {4, 21, "Colors", "Color.Normal", -1},
    {4, 28, "Colors", "Background", -1},
    {4, 30, "Colors", "Link", -1},
    {4, 31, "Colors", "Visited link", -1},
    {4, 40, "Colors", "Skin", -1},
    {8, 0, "Cache", "ECMAScript", 2000},
    {8, 3, "Extensions", "Scripting", 1},
    {8, 4, "User Prefs", "Always Load User JavaScript", 0},
    {8, 5, nullptr, "Browser JavaScript", 1},
    {8, 7, nullptr, "Ignore Unrequested Popups", 1},
    {8, 8, nullptr, "Script Spoof", 0},
    {8, 10, "User Prefs", "User JavaScript", 0},
    {8, 11, "User Prefs", "User JavaScript on HTTPS", 0},
    {9, 0, "Developer Tools", "Proxy Auto Connect", 0},
    {9, 1, "Developer Tools", "Proxy Port", 7001},
};

struct PinnedString {
  int32_t group;
  int32_t index;
  const char* section;
  const char* key;
  // Null leaves the default unchecked, while "" demands an empty one.
  const char* value;
};

const PinnedString PINNED_STRINGS[] = {
    {0, 0, nullptr, "Preference URL", ""},
    {0, 1, "Personal Info", "Address", ""},
    {0, 5, "Personal Info", "First Name", ""},
    {0, 10, "Personal Info", "State", ""},
    {0, 14, "Personal Info", "Zip", ""},
    {0, 15, "User Prefs", "Console Error Log Filter", "javascript"},
    {0, 17, "User Prefs", "Home URL", ""},
    {1, 9, "Network", "UA Post Platform", ""},
    {1, 16, "User Prefs", "UA MIDP Profile", ""},
    {1, 17, "User Prefs", "UA Phone Software", ""},
    {1, 18, "User Prefs", "UAProf URL", ""},
    {2, 0, nullptr, "Cursive", nullptr},
    {2, 1, nullptr, "Fantasy", nullptr},
    {2, 2, nullptr, "Monospace", nullptr},
    {2, 3, nullptr, "Sans-Serif", nullptr},
    {2, 4, nullptr, "Serif", nullptr},
    {2, 6, "User Prefs", "Force Encoding", ""},
    {3, 0, nullptr, "Clicked", ""},
    {3, 2, nullptr, "Failure", ""},
    {3, 3, nullptr, "Loaded", ""},
    {7, 3, nullptr, "Browser CSS File", "browser.css"},
    {7, 4, "User Prefs", "Button Set", "standard_skin.zip"},
    {7, 8, "User Prefs", "Console Error Log", "error.log"},
    {7, 13, nullptr, "Global History File", "global.dat"},
    {7, 15, nullptr, "Image Style File", "image.css"},
    {7, 17, "User Prefs", "Language File", nullptr},
    {7, 18, nullptr, "Local CSS File", "user.css"},
    {7, 26, nullptr, "WML CSS File", "wml.css"},
    {7, 27, nullptr, "Kiva Storage File", "kiva.dat"},
    {8, 5, "User Prefs", "User JavaScript File", ""},
    {9, 0, "Developer Tools", "Proxy Host", "127.0.0.1"},
};

// The store starts without a file, so values are the defaults until a test calls UseFiles or
// writes.
class PrefStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(STATUS_OK, folders_.SetDefaults());
    ASSERT_EQ(STATUS_OK, store_.CreateGroups(&folders_));
    ASSERT_EQ(STATUS_OK, store_.LoadGroups());
  }

  // A store over three layers of the given texts.
  void UseFiles(const char* user, const char* global, const char* fixed) {
    // Keeps hold of the user layer, the one a commit writes, so that a test can read its text,
    // count writes and make them fail.
    store_.SetFile(NewMemoryIni(user, global, fixed, &user_));
    // The load in SetUp ran before there was a file, so the groups have to read their values
    // again.
    ASSERT_EQ(STATUS_OK, store_.LoadGroups());
  }

  // Declared before the store, which is given a pointer to it, and so destroyed after it.
  FolderTable folders_;
  PrefStore store_;
  // Null until UseFiles has run; a test that looks at written text has to call that first.
  MemoryIniSource* user_ = nullptr;
};

TEST_F(PrefStoreTest, PinnedIndexesAndDefaultsOfEveryGroup) {
  for (const PinnedInt& pin : PINNED_INTS) {
    SCOPED_TRACE(pin.key);
    PrefGroup* group = store_.Group(pin.group);
    ASSERT_NE(nullptr, group);
    // Checked before the row is read, so a table that became too short ends the test instead of
    // being read past its end.
    ASSERT_LT(pin.index, group->IntCount());
    const PrefIntDef& row = group->Table().ints[pin.index];
    // A null key marks a free row, which cannot be a pinned one.
    ASSERT_NE(nullptr, row.key);
    EXPECT_STREQ(pin.key, row.key);
    if (pin.section) {
      EXPECT_STREQ(pin.section, row.section);
    }
    if (pin.value >= 0) {
      EXPECT_EQ(pin.value, group->GetInt(pin.index));
    }
    // Looks the key up under the section of the row, since the pin may name none. Getting the same
    // index back shows that reads by name and reads by index meet in one row.
    EXPECT_EQ(pin.index, group->FindInt(row.section, pin.key));
  }
  for (const PinnedString& pin : PINNED_STRINGS) {
    SCOPED_TRACE(pin.key);
    PrefGroup* group = store_.Group(pin.group);
    ASSERT_NE(nullptr, group);
    ASSERT_LT(pin.index, group->StringCount());
    const PrefStringDef& row = group->Table().strings[pin.index];
    ASSERT_NE(nullptr, row.key);
    EXPECT_STREQ(pin.key, row.key);
    if (pin.section) {
      EXPECT_STREQ(pin.section, row.section);
    }
    if (pin.value) {
      EXPECT_EQ(pin.value, Narrow(group->StringValue(pin.index)));
    }
  }
  // Slots without a group answer null, so callers that walk the slots have to check for it.
  EXPECT_EQ(nullptr, store_.Group(5));
  EXPECT_EQ(nullptr, store_.Group(10));
}

// Every render-mode key by kind with its defaults in "RM1" to "RM4".
TEST_F(PrefStoreTest, RenderModeRowsRunByModeAndKind) {
  PrefGroup* display = store_.Group(PREF_GROUP_DISPLAY);
  struct Case {
    int32_t kind;
    const char* key;
    // The default for each mode, in the order "RM1" to "RM4".
    int32_t defaults[RENDER_MODE_COUNT];
  } cases[] = {
      {0, "fxf", {0, 0, 1, 2}},      {1, "fsm", {9, 9, 9, 9}},
      {2, "fme", {11, 11, 11, 11}},  {3, "fla", {13, 13, 13, 13}},
      {4, "fxl", {15, 15, 15, 15}},  {5, "fxx", {17, 17, 17, 17}},
      {6, "tcs", {2, 2, 0, 0}},      {7, "ttt", {0, 0, 0, 0}},
      {8, "tfc", {0, 0, 0, 0}},      {9, "mvd", {0, 0, 0, 0}},
      {10, "mcs", {200, 250, 500, 800}}, {11, "msh", {0, 0, 0, 0}},
      {12, "iro", {1, 2, 0, 0}},     {13, "irl", {1, 1, 1, 0}},
      {14, "iua", {1, 0, 0, 0}},     {15, "awb", {0, 0, 0, 0}},
      {16, "ifs", {1, 1, 2, 2}},     {17, "mrm", {0, 0, 0, 0}},
      {18, "imw", {0, 0, 30, 0}},    {19, "ifl", {0, 1, 1, 1}},
      {20, "mfp", {0, 0, 0, 0}},     {21, "ibs", {0, 0, 1, 2}},
      {22, "rfu", {0, 0, 0, 0}},     {23, "tsh", {0, 0, 0, 0}},
      {24, "thn", {0, 0, 1, 1}},     {25, "tcn", {0, 0, 0, 0}},
      {26, "tcc", {70, 70, 70, 70}}, {27, "tcl", {16777215, 16777215, 16777215, 16777215}},
      {28, "tcd", {0, 0, 0, 0}},     {29, "shb", {1, 0, 0, 0}},
      {30, "aif", {0, 0, 0, 0}},     {31, "mas", {0, 0, 0, 0}},
      {32, "isi", {0, 0, 0, 0}},     {34, "mds", {0, 1, 2, 2}},
      {39, "map", {1, 1, 2, 2}},
  };
  const char* sections[] = {"RM1", "RM2", "RM3", "RM4"};
  for (const Case& c : cases) {
    for (int32_t mode = 0; mode < RENDER_MODE_COUNT; ++mode) {
      // The rows run mode by mode, each mode a block of RENDER_MODE_KINDS rows. For "mcs" (kind
      // 10) in "RM3" (mode 2) the index is DISPLAY_RENDER_MODE_FIRST + 2 * RENDER_MODE_KINDS + 10,
      // and the default there is 500.
      int32_t index = DISPLAY_RENDER_MODE_FIRST + mode * RENDER_MODE_KINDS + c.kind;
      const PrefIntDef& row = display->Table().ints[index];
      EXPECT_STREQ(c.key, row.key);
      EXPECT_STREQ(sections[mode], row.section);
      EXPECT_EQ(c.defaults[mode], display->GetInt(index)) << c.key << " of " << sections[mode];
    }
  }
  // The kinds without a key keep their rows free in every section.
  for (int32_t kind : {33, 35, 36, 37, 38, 40}) {
    // Together with the cases above, these cover kinds 0 to 40. A key given to one of these rows
    // fails here until its kind moves into the table of cases.
    for (int32_t mode = 0; mode < RENDER_MODE_COUNT; ++mode) {
      EXPECT_EQ(nullptr, display->Table().ints[DISPLAY_RENDER_MODE_FIRST + mode * RENDER_MODE_KINDS + kind].key);
    }
  }
  // Not one of the render-mode kinds: its literal index notices when the rows before it grow or
  // shrink.
  EXPECT_STREQ("Rendering Quality", display->Table().ints[184].key);
}

TEST_F(PrefStoreTest, NoKeyIsDefinedTwice) {
  for (int32_t id = 0; id < PREF_GROUP_SLOTS; ++id) {
    PrefGroup* group = store_.Group(id);
    // Not every slot has a group; 5 is empty.
    if (!group) continue;
    for (int32_t i = 0; i < group->IntCount(); ++i) {
      const PrefIntDef& row = group->Table().ints[i];
      if (row.key) {
        // A lookup can give one index per name. If two rows shared a section and key, both would
        // get the same answer, and at least one of them would fail here.
        EXPECT_EQ(i, group->FindInt(row.section, row.key)) << row.key;
      }
    }
    for (int32_t i = 0; i < group->StringCount(); ++i) {
      const PrefStringDef& row = group->Table().strings[i];
      if (row.key) {
        EXPECT_EQ(i, group->FindString(row.section, row.key)) << row.key;
      }
    }
  }
}

TEST_F(PrefStoreTest, ThreeLayerRoundTrip) {
  // Each layer sets something of its own: the user layer "Offline Mode" and "Home URL", the global
  // layer the buffer size and a zoom beyond its range, the fixed layer "Enable Cookies". The line
  // without an equals sign and the section unknown to the tables show what a commit drops and what
  // it keeps.
  UseFiles(
      "[User Prefs]\r\nOffline Mode=1\r\nHome URL=http://home.example/\r\nbroken line\r\n"
      "[Private Section]\r\nMine=kept\r\n",
      "[Performance]\r\nNetwork Buffer Size=16\r\n[Adaptive Zoom]\r\nMaximum Zoom=5000\r\n",
      "[User Prefs]\r\nEnable Cookies=0\r\n");
  PrefGroup* network = store_.Group(PREF_GROUP_NETWORK);
  PrefGroup* core = store_.Group(PREF_GROUP_CORE);
  PrefGroup* display = store_.Group(PREF_GROUP_DISPLAY);
  // One value from each layer, all different from the defaults: 1 instead of 0 from the user, 16
  // instead of 8 from the global layer, and 0 instead of 3 from the fixed one.
  EXPECT_EQ(1, network->GetInt(72));
  EXPECT_EQ(16, network->GetInt(44));
  EXPECT_EQ(0, network->GetInt(69));
  // Outside 30 to 300: the default stays.
  EXPECT_EQ(100, display->GetInt(2));
  UniString home;
  ASSERT_EQ(STATUS_OK, core->GetString(&home, 17));
  EXPECT_EQ("http://home.example/", Narrow(home.CStr()));

  // A value in the fixed layer locks its preference: the write is refused and the 0 stays.
  EXPECT_EQ(STATUS_NOT_ALLOWED, network->WriteInt(69, 3));
  EXPECT_EQ(0, network->GetInt(69));
  // The same locked preference, but 4 lies outside its range and gets the range error, so the
  // range is checked before the lock.
  EXPECT_EQ(STATUS_OUT_OF_RANGE, network->WriteInt(69, 4));
  EXPECT_EQ(STATUS_OUT_OF_RANGE, network->WriteInt(500, 1));
  EXPECT_EQ(STATUS_NOT_ALLOWED, network->WriteInt(0, 1));  // a free row
  // This form takes the row as well as the index, and the two must belong together: row 72 with
  // index 72 passes, row 71 with index 72 is refused.
  EXPECT_EQ(STATUS_OK, network->WriteInt(network->Table().ints[72], 72, 0));
  EXPECT_EQ(STATUS_OUT_OF_RANGE, network->WriteInt(network->Table().ints[71], 72, 0));
  EXPECT_EQ(STATUS_OK, core->WriteString(4, u"me@example.com"));
  store_.CommitFiles();

  const char* written = user_->Bytes().CStr();
  // 31 is the length of the header line with its line end, so the comparison stops just before the
  // first section.
  EXPECT_EQ(0, std::strncmp(written, "Nimbo Preferences version 2.1\r\n", 31));
  // The changed key keeps its place before "Home URL". The 0 is written out even though it equals
  // the default, because the user has set it.
  EXPECT_NE(nullptr, std::strstr(written, "[User Prefs]\r\nOffline Mode=0\r\nHome URL=http://home.example/\r\n"));
  EXPECT_NE(nullptr, std::strstr(written, "[Private Section]\r\nMine=kept\r\n"));
  EXPECT_NE(nullptr, std::strstr(written, "[Personal Info]\r\nEMail=me@example.com\r\n"));
  EXPECT_EQ(nullptr, std::strstr(written, "broken line"));
  // The user file must not pick up values of the other layers. This key comes from the fixed
  // layer, and the refused writes above must not have put it here either; the next one comes from
  // the global layer.
  EXPECT_EQ(nullptr, std::strstr(written, "Enable Cookies"));
  EXPECT_EQ(nullptr, std::strstr(written, "Network Buffer Size"));

  // A second commit with nothing changed writes nothing.
  int32_t writes = user_->WriteCount();
  store_.CommitFiles();
  EXPECT_EQ(writes, user_->WriteCount());

  // A failing write raises, and the changes wait for the next commit.
  ASSERT_EQ(STATUS_OK, network->WriteInt(72, 1));
  user_->FailWrites(STATUS_DISK_FULL);
  EXPECT_EQ(STATUS_DISK_FULL, RecoveryFrame::Run([&] { store_.CommitFiles(); }));
  user_->FailWrites(STATUS_OK);
  EXPECT_EQ(STATUS_OK, RecoveryFrame::Run([&] { store_.CommitFiles(); }));
  // The text is fetched again, since the pointer taken above belongs to an earlier commit.
  EXPECT_NE(nullptr, std::strstr(user_->Bytes().CStr(), "Offline Mode=1"));
}

// Keeps what it is told as text, so one comparison covers kind, order and values. "int 9/1=9000"
// means group 9, row 1, new value 9000.
class RecordingListener : public PrefListener {
 public:
  void PrefStringChanged(int32_t group_id, int32_t index, const uni_char* value) override {
    events.push_back("string " + std::to_string(group_id) + "/" + std::to_string(index) + "=" + Narrow(value));
  }
  void PrefIntChanged(int32_t group_id, int32_t index, int32_t value) override {
    events.push_back("int " + std::to_string(group_id) + "/" + std::to_string(index) + "=" + std::to_string(value));
  }
  std::vector<std::string> events;
};

// Leaves the group while it is told.
class LeavingListener : public PrefListener {
 public:
  explicit LeavingListener(PrefGroup* group) : group_(group) {}
  void PrefIntChanged(int32_t, int32_t, int32_t) override {
    ++calls;
    // Changes the list of listeners during the walk over it; those added later must still be told.
    group_->RemoveListener(this);
  }
  // Borrowed: the group has to outlive this listener's calls.
  PrefGroup* group_;
  int calls = 0;
};

TEST_F(PrefStoreTest, WritesReachListenersWithTheirValues) {
  PrefGroup* debugger = store_.Group(PREF_GROUP_DEBUGGER);
  RecordingListener listener;
  LeavingListener leaving(debugger);
  RecordingListener after;
  ASSERT_EQ(STATUS_OK, debugger->AddListener(&listener));
  // Adding a listener again succeeds but has no effect; otherwise the events below would appear
  // twice.
  ASSERT_EQ(STATUS_OK, debugger->AddListener(&listener));  // no duplicate
  ASSERT_EQ(STATUS_OK, debugger->AddListener(&leaving));
  ASSERT_EQ(STATUS_OK, debugger->AddListener(&after));
  ASSERT_EQ(STATUS_OK, debugger->WriteString(0, u"127.0.0.2"));
  ASSERT_EQ(STATUS_OK, debugger->WriteInt(1, 9000));
  // Refused as out of range, so no listener hears of it and 70000 is missing from the expected
  // events.
  EXPECT_EQ(STATUS_OUT_OF_RANGE, debugger->WriteInt(1, 70000));
  ASSERT_EQ(STATUS_OK, debugger->WriteInt(1, 9001));
  std::vector<std::string> expected = {"string 9/0=127.0.0.2", "int 9/1=9000", "int 9/1=9001"};
  EXPECT_EQ(expected, listener.events);
  // This one was added behind the listener that leaves, so a skipped entry would show here as a
  // missing "int 9/1=9000".
  EXPECT_EQ(expected, after.events);
  // Told of 9000 and gone before 9001. The string write does not count, as the class handles
  // integer changes alone.
  EXPECT_EQ(1, leaving.calls);
  debugger->RemoveListener(&listener);
  ASSERT_EQ(STATUS_OK, debugger->WriteInt(0, 1));
  // The write before this changes row 0, but the listener has left, so its list stays at the three
  // events from above.
  EXPECT_EQ(3u, listener.events.size());
}

// A value found on the device answers while the user has set none, and
// never lands in the user's file.
TEST_F(PrefStoreTest, ARuntimeDefaultAnswersUntilTheUserSetsAValue) {
  UseFiles("[User Prefs]\r\nOffline Mode=1\r\n", nullptr, nullptr);
  PrefGroup* network = store_.Group(PREF_GROUP_NETWORK);
  int32_t language = network->FindString("Network", "HTTP Accept Language");
  ASSERT_GE(language, 0);
  RecordingListener listener;
  ASSERT_EQ(STATUS_OK, network->AddListener(&listener));
  ASSERT_EQ(STATUS_OK, network->SetRuntimeDefault(language, u"de-DE,de;q=0.9"));
  // Setting the same text again succeeds without an event, as the expected list below shows.
  ASSERT_EQ(STATUS_OK, network->SetRuntimeDefault(language, u"de-DE,de;q=0.9"));  // no news
  EXPECT_TRUE(SameText(network->StringValue(language), "de-DE,de;q=0.9"));
  UniString text;
  ASSERT_EQ(STATUS_OK, network->GetString(&text, language));
  EXPECT_EQ("de-DE,de;q=0.9", Narrow(text.CStr()));
  // The last argument asks for the default, and a run-time default counts as one. A run-time
  // integer does not, as a later test shows.
  EXPECT_TRUE(store_.GetPrefByKey("Network", "HTTP Accept Language", &text, true));
  EXPECT_EQ("de-DE,de;q=0.9", Narrow(text.CStr()));
  // Changes another preference so that the commit has something to write; without it, the missing
  // key below would prove little.
  ASSERT_EQ(STATUS_OK, network->WriteInt(72, 0));
  store_.CommitFiles();
  EXPECT_EQ(nullptr, std::strstr(user_->Bytes().CStr(), "Accept Language"));

  ASSERT_EQ(STATUS_OK, network->WriteString(language, u"fi"));
  EXPECT_TRUE(SameText(network->StringValue(language), "fi"));
  ASSERT_EQ(STATUS_OK, network->SetRuntimeDefault(language, u"sv"));  // the user's text stays in front
  EXPECT_TRUE(SameText(network->StringValue(language), "fi"));
  // An empty text from the user lets the run-time default through again, so listeners are told
  // "sv" and not "".
  ASSERT_EQ(STATUS_OK, network->WriteString(language, u""));
  EXPECT_TRUE(SameText(network->StringValue(language), "sv"));
  // Four events for seven accepted calls: the repeated default and the "sv" set behind the user's
  // "fi" changed no answer, and the "" is reported as the default that shows through it.
  std::vector<std::string> expected = {"string 1/3=de-DE,de;q=0.9", "int 1/72=0", "string 1/3=fi",
                                       "string 1/3=sv"};
  EXPECT_EQ(expected, listener.events);
  store_.CommitFiles();
  // The file holds what the user wrote, an empty value, and not the run-time default that answers
  // in its place.
  EXPECT_NE(nullptr, std::strstr(user_->Bytes().CStr(), "HTTP Accept Language=\r\n"));
  EXPECT_EQ(STATUS_OUT_OF_RANGE, network->SetRuntimeDefault(-1, u"x"));
  // The listener is a local of the test while the store belongs to the fixture, so it has to leave
  // before the test ends.
  network->RemoveListener(&listener);
}

// A run-time integer answers while the file holds no value of its key,
// the file's own value (from any layer, or written later) wins, and it is
// never written.
TEST_F(PrefStoreTest, ARuntimeIntegerAnswersWhileTheFileHoldsNoValueOfItsKey) {
  // "Use HTTP" is in no layer, "Use HTTPS" in the user layer and "Use FTP" in the global one,
  // which gives one free key and two that are already taken.
  UseFiles("[Proxy]\r\nUse HTTPS=0\r\n", "[Proxy]\r\nUse FTP=0\r\n", nullptr);
  PrefGroup* network = store_.Group(PREF_GROUP_NETWORK);
  int32_t http = network->FindInt("Proxy", "Use HTTP");
  int32_t https = network->FindInt("Proxy", "Use HTTPS");
  int32_t ftp = network->FindInt("Proxy", "Use FTP");
  RecordingListener listener;
  ASSERT_EQ(STATUS_OK, network->AddListener(&listener));
  // The call succeeds for the taken keys too; the file's value just goes on answering for them.
  for (int32_t index : {http, https, ftp}) ASSERT_EQ(STATUS_OK, network->SetRuntimeInt(index, 1));
  ASSERT_EQ(STATUS_OK, network->SetRuntimeInt(http, 1));  // no news
  EXPECT_EQ(1, network->IntValue(http));
  EXPECT_EQ(1, network->GetInt(http));
  EXPECT_EQ(0, network->IntValue(https)) << "the user's file holds the key";
  EXPECT_EQ(0, network->IntValue(ftp)) << "the global file holds the key";
  UniString text;
  // Asked for the value in force, the store gives the run-time 1. Asked for the default, it gives
  // the 0 of the table.
  EXPECT_TRUE(store_.GetPrefByKey("Proxy", "Use HTTP", &text, false));
  EXPECT_EQ("1", Narrow(text.CStr()));
  EXPECT_TRUE(store_.GetPrefByKey("Proxy", "Use HTTP", &text, true));
  EXPECT_EQ("0", Narrow(text.CStr()));
  store_.CommitFiles();
  // A run-time value does not count as a change, so this commit has nothing to write.
  EXPECT_EQ(0, user_->WriteCount());

  // With the run-time value gone, the default 0 answers again, and listeners are told so.
  network->ClearRuntimeInt(http);
  EXPECT_EQ(0, network->IntValue(http));
  ASSERT_EQ(STATUS_OK, network->SetRuntimeInt(http, 1));
  ASSERT_EQ(STATUS_OK, network->WriteInt(http, 0));
  EXPECT_EQ(0, network->IntValue(http)) << "what the user writes wins";
  // Accepted but without effect: the user's 0 is in the file by now, so the answer stays and no
  // event follows.
  ASSERT_EQ(STATUS_OK, network->SetRuntimeInt(http, 1));
  EXPECT_EQ(0, network->IntValue(http));
  // All four events concern "Use HTTP", row 49: set to 1, cleared back to 0, set to 1 again, then
  // written as 0 by the user. The other two keys made none, since their answers did not change.
  std::vector<std::string> expected = {"int 1/49=1", "int 1/49=0", "int 1/49=1", "int 1/49=0"};
  EXPECT_EQ(expected, listener.events);
  network->RemoveListener(&listener);

  // Calls that must be refused: an index on either side of the table, a row without a key, and
  // values above and below the range of their row.
  struct Refusal {
    int32_t index;
    int32_t value;
    Status status;
  } refusals[] = {
      {-1, 0, STATUS_OUT_OF_RANGE},
      {network->IntCount(), 0, STATUS_OUT_OF_RANGE},
      {0, 0, STATUS_NOT_ALLOWED},  // a reserved row
      {http, 2, STATUS_OUT_OF_RANGE},
      {network->FindInt("Performance", "Max Connections Server"), 0, STATUS_OUT_OF_RANGE},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.index);
    EXPECT_EQ(r.status, network->SetRuntimeInt(r.index, r.value));
  }
  // A refused value leaves no trace: the default 4 still answers after the attempt to set 0.
  EXPECT_EQ(4, network->IntValue(network->FindInt("Performance", "Max Connections Server")));
}

// Without a file a run-time integer answers until the user writes a value.
TEST(PrefGroupRuntimeTest, WithoutAFileTheUsersWriteWins) {
  // Built straight from its table, with no store and no file. The group then cannot ask a file
  // whether the user has set the key and has to know it from the write itself.
  PrefGroup network(PREF_GROUP_NETWORK, NETWORK_PREF_TABLE);
  int32_t http = network.FindInt("Proxy", "Use HTTP");
  ASSERT_EQ(STATUS_OK, network.SetRuntimeInt(http, 1));
  EXPECT_EQ(1, network.IntValue(http));
  ASSERT_EQ(STATUS_OK, network.WriteInt(http, 0));
  EXPECT_EQ(0, network.IntValue(http));
  // There is no status to return here, so an index on either side of the table has to be ignored
  // quietly.
  network.ClearRuntimeInt(-1);
  network.ClearRuntimeInt(network.IntCount());
}

TEST_F(PrefStoreTest, ByKeyAccessReachesEveryGroupAndOnlyItsKeys) {
  UniString text;
  // One or more keys from eight groups. Integers come back as decimal text, and "user prefs" with
  // "offline mode" shows that names match whatever their case.
  struct Case {
    const char* section;
    const char* key;
    const char* value;
  } cases[] = {
      {"Cache", "Figure", "2000"},
      {"user prefs", "offline mode", "0"},
      {"Adaptive Zoom", "Minimum Zoom", "70"},
      {"Colors", "Background", "16777215"},
      {"User Prefs", "Button Set", "standard_skin.zip"},
      {"Developer Tools", "Proxy Host", "127.0.0.1"},
      {"Extensions", "Scripting", "1"},
      {"Install", "Browser First Time Launch", "1"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(store_.GetPrefByKey(c.section, c.key, &text)) << c.key;
    EXPECT_EQ(c.value, Narrow(text.CStr())) << c.key;
  }
  EXPECT_FALSE(store_.GetPrefByKey("User Prefs", "No Such Key", &text));
  // The key exists, but under "User Prefs"; a key in the wrong section is not found.
  EXPECT_FALSE(store_.GetPrefByKey("Cache", "Offline Mode", &text));

  EXPECT_TRUE(store_.WritePrefByKey("Developer Tools", "Proxy Port", u"7002"));
  // The text was turned into a number on its way into the group.
  EXPECT_EQ(7002, store_.Group(PREF_GROUP_DEBUGGER)->GetInt(1));
  // The default stays 7001 although the value is now 7002.
  ASSERT_TRUE(store_.GetPrefByKey("Developer Tools", "Proxy Port", &text, true));
  EXPECT_EQ("7001", Narrow(text.CStr()));
  EXPECT_TRUE(store_.WritePrefByKey("Personal Info", "City", u"Oslo"));
  ASSERT_TRUE(store_.GetPrefByKey("Personal Info", "City", &text));
  EXPECT_EQ("Oslo", Narrow(text.CStr()));

  // Refused: unknown keys, free rows, bad numbers, values that would end a line.
  EXPECT_FALSE(store_.WritePrefByKey("Invented", "Key", u"1"));
  EXPECT_FALSE(store_.WritePrefByKey("User Prefs\r\n[Cache]", "Figure", u"1"));
  // Digits followed by letters are refused as a whole, not read as 12.
  EXPECT_FALSE(store_.WritePrefByKey("Developer Tools", "Proxy Port", u"12ab"));
  // A proper number, but below the range of the row: the checks of the group hold for writes by
  // key too.
  EXPECT_FALSE(store_.WritePrefByKey("Developer Tools", "Proxy Port", u"0"));
  EXPECT_FALSE(store_.WritePrefByKey("User Prefs", "Home URL", u"a\r\n[Developer Tools]\r\nProxy Host=evil"));
  // A refused write must not leave an empty section behind.
  EXPECT_FALSE(store_.File()->HasSection("Invented"));
  EXPECT_EQ("127.0.0.1", Narrow(store_.Group(PREF_GROUP_DEBUGGER)->StringValue(0)));
}

TEST_F(PrefStoreTest, ForceEncodingKeepsOnlyKnownForms) {
  PrefGroup* display = store_.Group(PREF_GROUP_DISPLAY);
  struct Case {
    // What the group keeps, which may differ from what was written.
    const uni_char* written;
    const char* stored;
  } cases[] = {
      {u"autodetect-jp", "AUTODETECT-JP"}, {u" UTF-8 ", "utf-8"}, {u"<script>", ""}, {u"", ""},
  };
  for (const Case& c : cases) {
    // Each write succeeds, even that of an unknown form, which is stored as an empty text. Known
    // forms are tidied: "autodetect-jp" becomes upper case, and " UTF-8 " loses its spaces and
    // becomes lower case.
    ASSERT_EQ(STATUS_OK, display->WriteString(DisplayPrefGroup::FORCE_ENCODING, c.written));
    EXPECT_EQ(c.stored, Narrow(display->StringValue(DisplayPrefGroup::FORCE_ENCODING)));
  }
  // This preference refuses a bad name with an error, where the one above stores an empty text.
  EXPECT_EQ(STATUS_BAD_FORMAT, display->WriteString(DisplayPrefGroup::FALLBACK_ENCODING, u"no such thing!"));
  // The default is empty: the charset subsystem gives one at run time.
  EXPECT_EQ("", Narrow(display->StringValue(DisplayPrefGroup::FALLBACK_ENCODING)));
}

TEST(FolderTableTest, DefaultsEndWithABackslash) {
  FolderTable folders;
  ASSERT_EQ(STATUS_OK, folders.SetDefaults(u"\\Application Data\\Nimbo 1.0"));
  const std::string root = "\\Application Data\\Nimbo 1.0\\";
  struct Case {
    int32_t id;
    // The part below the root. Null means the folder has no path yet, and "" means it is the root
    // itself.
    const char* sub_folder;
  } cases[] = {{0, nullptr}, {1, nullptr}, {2, "tmp\\"}, {3, ""}, {5, "styles\\"}, {6, "styles/user\\"},
               {8, ""},      {9, ""},      {12, "cache\\"}, {13, "locale\\"}, {18, "skin\\"}, {23, "tmpdownload\\"},
               {24, "secure\\"}, {25, nullptr}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.sub_folder ? root + c.sub_folder : "", Narrow(folders.GetPath(c.id))) << c.id;
  }
  // A missing backslash at the end is added, and one that is there is not doubled, so a file name
  // can be appended directly.
  ASSERT_EQ(STATUS_OK, folders.SetPath(25, u"\\My Documents"));
  EXPECT_EQ("\\My Documents\\", Narrow(folders.GetPath(25)));
  ASSERT_EQ(STATUS_OK, folders.SetPath(25, u"\\Storage\\"));
  EXPECT_EQ("\\Storage\\", Narrow(folders.GetPath(25)));
  // 25 is the last folder, so 26 is refused when set; reading a bad id gives no text instead of an
  // error.
  EXPECT_EQ(STATUS_OUT_OF_RANGE, folders.SetPath(26, u"x"));
  EXPECT_EQ("", Narrow(folders.GetPath(-1)));
}

class RecordingFileListener : public FilePrefListener {
 public:
  // Keeps the index alone, which is enough to tell which file preference was reported.
  void FilePrefChanged(int32_t index, FolderPrefGroup*) override { changed.push_back(index); }
  std::vector<int32_t> changed;
};

TEST_F(PrefStoreTest, FilePreferencesResolveInTheirFolders) {
  // One folder preference and one file preference given with its full path, to show that the first
  // moves a folder and the second is taken as it stands.
  UseFiles("[User Prefs]\r\nSkin Directory=\\Storage Card\\skins\r\nLocal CSS File=\\Storage Card\\mine.css\r\n",
           nullptr, nullptr);
  auto* group = static_cast<FolderPrefGroup*>(store_.Group(PREF_GROUP_FOLDERS));
  UniString path;
  // "Button Set" is not in the file, so its default name is joined to the skin folder.
  ASSERT_EQ(STATUS_OK, group->GetFilePath(4, &path));
  EXPECT_EQ("\\Application Data\\Nimbo 1.0\\skin\\standard_skin.zip", Narrow(path.CStr()));
  // The value starts with a backslash and is used unchanged, without a folder in front.
  ASSERT_EQ(STATUS_OK, group->GetFilePath(18, &path));
  EXPECT_EQ("\\Storage Card\\mine.css", Narrow(path.CStr()));
  EXPECT_EQ(STATUS_OUT_OF_RANGE, group->GetFilePath(FILE_PREF_NONE, &path));
  // The folder preference moved folder 17 at load.
  EXPECT_EQ("\\Storage Card\\skins\\", Narrow(folders_.GetPath(17)));

  RecordingFileListener listener;
  ASSERT_EQ(STATUS_OK, group->AddFileListener(&listener));
  ASSERT_EQ(STATUS_OK, group->WriteFile(8, u"console.log"));
  // A folder preference: writing it moves folder 20 at once, but file listeners are not told,
  // which is why the list below holds 8 alone.
  ASSERT_EQ(STATUS_OK, group->WriteString(group->FindString("User Prefs", "Save Dir"), u"\\Saved"));
  EXPECT_EQ(std::vector<int32_t>{8}, listener.changed);
  EXPECT_EQ("\\Saved\\", Narrow(folders_.GetPath(20)));
  ASSERT_EQ(STATUS_OK, group->GetFilePath(8, &path));
  EXPECT_EQ("\\Application Data\\Nimbo 1.0\\console.log", Narrow(path.CStr()));
  group->RemoveFileListener(&listener);
}

// The group holds the file object of a file preference until the
// preference, or the folder it lies in, changes.
TEST_F(PrefStoreTest, FileObjectsAreHeldUntilTheirPreferenceChanges) {
  auto* group = static_cast<FolderPrefGroup*>(store_.Group(PREF_GROUP_FOLDERS));
  const CoreFile* log = nullptr;
  CoreFile copy;
  // Asking for a file can raise, so the call runs in a frame. The third argument receives a copy
  // next to the pointer to the object the group holds.
  ASSERT_EQ(STATUS_OK, RecoveryFrame::Run([&] { log = group->GetFile(8, nullptr, &copy); }));
  ASSERT_NE(nullptr, log);
  EXPECT_EQ("\\Application Data\\Nimbo 1.0\\error.log", Narrow(log->GetFullPath()));
  EXPECT_EQ("error.log", Narrow(log->GetName()));
  EXPECT_EQ("\\Application Data\\Nimbo 1.0\\error.log", Narrow(copy.GetFullPath()));
  const CoreFile* again = nullptr;
  ASSERT_EQ(STATUS_OK, RecoveryFrame::Run([&] { again = group->GetFile(8); }));
  // The same address shows that the second call built no new object.
  EXPECT_EQ(log, again);

  ASSERT_EQ(STATUS_OK, group->WriteFile(8, u"console.log"));
  // The write made the group give up the object it held, so the old pointer must not be used again
  // and is fetched anew.
  ASSERT_EQ(STATUS_OK, RecoveryFrame::Run([&] { log = group->GetFile(8); }));
  EXPECT_EQ("\\Application Data\\Nimbo 1.0\\console.log", Narrow(log->GetFullPath()));
  // Preference 8 itself is untouched here. Its folder moves, and that alone must make the held
  // object stale, or the old path would come back.
  ASSERT_EQ(STATUS_OK, group->WriteString(group->FindString("User Prefs", "Nimbo Directory"), u"\\Moved"));
  ASSERT_EQ(STATUS_OK, RecoveryFrame::Run([&] { log = group->GetFile(8); }));
  EXPECT_EQ("\\Moved\\console.log", Narrow(log->GetFullPath()));
  // An index without a file raises instead of returning null.
  EXPECT_EQ(STATUS_OUT_OF_RANGE, RecoveryFrame::Run([&] { group->GetFile(FILE_PREF_NONE); }));
}

// Loading a store and writing to it, with each allocation failing in turn.
TEST(PrefStoreMemoryTest, OutOfMemoryWhileLoadingAndWriting) {
  // The body runs again for each allocation that is made to fail, so it builds its objects from
  // nothing each time and accepts success or lack of memory at each step.
  uint64_t failures = SweepAllocationFailures([] {
    FolderTable folders;
    PrefStore store;
    Status status = RecoveryFrame::Run([&] {
      RaiseIfError(folders.SetDefaults());
      IniFile* file = new IniFile();
      // The file goes to the store, and below the source goes to the file, before the next step
      // that can raise, so a failed allocation leaves neither of them without an owner.
      store.SetFile(file);
      file->CreateParts();
      MemoryIniSource* user = new MemoryIniSource();
      file->SetFile(user);
      RaiseIfError(user->Init("[User Prefs]\nOffline Mode=1\nHome URL=x\n"));
      RaiseIfError(file->Load());
      RaiseIfError(store.CreateGroups(&folders));
      return store.LoadGroups();
    });
    // With sound input, lack of memory is the one error that may come out of loading. The rest of
    // the body needs a loaded store, so this round ends here.
    if (status.IsError()) {
      EXPECT_EQ(STATUS_NO_MEMORY, status);
      return;
    }
    PrefGroup* network = store.Group(PREF_GROUP_NETWORK);
    EXPECT_EQ(1, network->GetInt(72));
    status = network->WriteInt(72, 0);
    EXPECT_TRUE(status == STATUS_OK || status == STATUS_NO_MEMORY);
    // A write happens whole or not at all: if it failed, the 1 from the file must still answer.
    EXPECT_EQ(status.IsOk() ? 0 : 1, network->GetInt(72));
    PrefGroup* core = store.Group(PREF_GROUP_CORE);
    status = core->WriteString(17, u"http://new.example/");
    EXPECT_TRUE(status == STATUS_OK || status == STATUS_NO_MEMORY);
    // The same rule for texts: after a failure the old "x" is still there, neither emptied nor cut
    // short.
    EXPECT_TRUE(SameText(core->StringValue(17), status.IsOk() ? "http://new.example/" : "x"));
    UniString text;
    status = RecoveryFrame::Run([&] { return store.GetPrefByKey("User Prefs", "Home URL", &text) ? 0 : -1; });
    EXPECT_TRUE(status == STATUS_OK || status == STATUS_NO_MEMORY);
    status = network->SetRuntimeDefault(3, u"de-DE,de;q=0.9");
    EXPECT_TRUE(status == STATUS_OK || status == STATUS_NO_MEMORY);
    // A run-time default that could not be stored leaves the answer as it was, which is empty.
    EXPECT_TRUE(SameText(network->StringValue(3), status.IsOk() ? "de-DE,de;q=0.9" : ""));
    auto* files = static_cast<FolderPrefGroup*>(store.Group(PREF_GROUP_FOLDERS));
    const CoreFile* log = nullptr;
    status = RecoveryFrame::Run([&] { log = files->GetFile(8); });
    EXPECT_TRUE(status == STATUS_OK || status == STATUS_NO_MEMORY);
    if (status.IsOk()) {
      EXPECT_EQ("error.log", Narrow(log->GetName()));
    }
  });
  // Makes sure the sweep really reached allocations; with none failing, the checks above would
  // pass without testing anything.
  EXPECT_GT(failures, 10u);
}

// Stands for the documents' policy, which a module ahead of the
// preferences installs: records what the budget hands it.
class RecordingPolicy : public CachedDocumentPolicy {
 public:
  // Claims to have freed nothing, as there are no documents behind this policy.
  int FreeCachedDocuments(uint32_t) override { return 0; }
  // Reads the limit at the moment of the call, so the record also shows that the limit was set
  // before it was enforced.
  void Enforce() override { calls.push_back("enforce " + std::to_string(DocMemoryBudget::Current()->Limit())); }
  void SetImageCacheLimit(int32_t bytes) override { calls.push_back("images " + std::to_string(bytes)); }
  std::vector<std::string> calls;
};

class PolicyModule : public CoreModule {
 public:
  void Init(const CoreStartupInfo&) override { DocMemoryBudget::Current()->SetCachedDocumentPolicy(&policy); }
  void Destroy() override {
    // The policy is a member of this module, so the budget must let go of it before the module is
    // gone. The budget itself may no longer exist by then.
    if (DocMemoryBudget::Current()) DocMemoryBudget::Current()->SetCachedDocumentPolicy(nullptr);
  }
  RecordingPolicy policy;
};

TEST(PrefModuleTest, InitTakesTheFileAndSetsTheMemoryBudget) {
  ASSERT_TRUE(Core::Create().IsOk());
  PolicyModule policy;
  // The slot just before the preferences, so the policy is in place when their start sets the
  // limits. Installed later, it would miss those calls.
  ASSERT_EQ(STATUS_OK, g_core.InstallModule(PrefModule::SLOT - 1, &policy));
  PrefModule module;
  ASSERT_EQ(STATUS_OK, g_core.InstallModule(PrefModule::SLOT, &module));
  IniFile* file = new IniFile();
  file->CreateParts();
  MemoryIniSource* user = new MemoryIniSource();
  file->SetFile(user);
  // Values that differ from the defaults 2000, 2000 and 1, so the checks below cannot pass unless
  // the file was read.
  ASSERT_EQ(STATUS_OK, user->Init("[Cache]\nDocument=100\nFigure=50\n[Network]\nUTF8 Escape URLs=0\n"));
  ASSERT_EQ(STATUS_OK, file->Load());
  CoreStartupInfo info;
  info.preference_file = file;
  const uni_char* folders[CoreStartupInfo::FOLDER_COUNT] = {};
  // Just this folder is given; the other entries stay null.
  folders[8] = u"\\Profile";
  for (int i = 0; i < CoreStartupInfo::FOLDER_COUNT; ++i) info.folders[i] = folders[i];
  EXPECT_EQ(STATUS_OK, RecoveryFrame::Run([&] { g_core.InitModules(info); }));
  ASSERT_EQ(&module, PrefModule::Current());
  EXPECT_EQ(file, CurrentPrefStore()->File());
  EXPECT_EQ(100, CurrentPrefGroup(PREF_GROUP_CORE)->GetInt(2));
  EXPECT_EQ("\\Profile\\", Narrow(CurrentFolderTable()->GetPath(8)));
  ASSERT_NE(nullptr, DocMemoryBudget::Current());
  // The preferences count in units of 1024 bytes: 100 becomes 102400 and 50 becomes 51200.
  EXPECT_EQ(100u * 1024u, DocMemoryBudget::Current()->Limit());
  EXPECT_EQ(50 * 1024, DocMemoryBudget::Current()->ImageCacheLimit());
  // The image cache first, then the document limit, which is enforced.
  std::vector<std::string> expected = {"images 51200", "enforce 102400"};
  EXPECT_EQ(expected, policy.policy.calls);

  // The core-wide escape flag follows the network preference.
  EXPECT_FALSE(Utf8EscapeUrls());
  PrefGroup* network = CurrentPrefGroup(PREF_GROUP_NETWORK);
  ASSERT_EQ(STATUS_OK, network->WriteInt(network->FindInt("Network", "UTF8 Escape URLs"), 1));
  EXPECT_TRUE(Utf8EscapeUrls());
  // Turned off once more so that the check after DestroyModules can see the flag come back on;
  // left on, it would show nothing.
  ASSERT_EQ(STATUS_OK, network->WriteInt(network->FindInt("Network", "UTF8 Escape URLs"), 0));
  EXPECT_FALSE(Utf8EscapeUrls());
  g_core.DestroyModules();
  EXPECT_TRUE(Utf8EscapeUrls());
  // The module object is a local and still exists, but its store went with DestroyModules.
  EXPECT_EQ(nullptr, module.Store());
  Core::Delete();
}

class PrefModuleStartTest : public CoreFixture {};

// The module's start leaves the core group's check of "Home URL" waiting
// for its message; it runs once and lets go of itself, and a module that
// goes before the message arrives takes the waiting check with it.
TEST_F(PrefModuleStartTest, TheStartPostsTheHomeUrlCheckOnce) {
  // The first pass lets the waiting message run, the second takes the modules down while it is
  // still waiting.
  for (bool run_first : {true, false}) {
    SCOPED_TRACE(run_first ? "check runs" : "module goes first");
    PrefModule module;
    ASSERT_EQ(STATUS_OK, g_core.InstallModule(PrefModule::SLOT, &module));
    ASSERT_EQ(STATUS_OK, InitCore());
    EXPECT_NE(nullptr, module.HomeUrlCheck());
    if (run_first) {
      // One message was due and ran, and the check has let go of itself.
      EXPECT_EQ(1, RunDue());
      EXPECT_EQ(nullptr, module.HomeUrlCheck());
      // Nothing more is due, so the check did not post itself again.
      EXPECT_EQ(0, RunDue());
    }
    g_core.DestroyModules();
    EXPECT_EQ(nullptr, module.HomeUrlCheck());
    // No message may be left for a module that is gone, in either pass.
    EXPECT_EQ(0, RunDue());
    Core::Delete();
    // The next pass installs its module into a fresh core, and after the last pass the fixture
    // again has a core, as it did at the start.
    ASSERT_TRUE(Core::Create().IsOk());
  }
}

}  // namespace
