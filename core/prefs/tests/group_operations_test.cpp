// Display-mode and render-mode indexes, colours, font records and trusted
// protocols of their groups.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/status/raise.h"
#include "core/base/strings/uni_cstring.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/prefs/folder_table.h"
#include "core/prefs/ini_file.h"
#include "core/prefs/pref_groups.h"
#include "core/prefs/pref_store.h"
#include "core/prefs/pref_tables.h"
#include "core/prefs/tests/memory_ini.h"

namespace {

// Null gives an empty string, so an output text that was left unset compares equal to "".
std::string Narrow(const uni_char* text) {
  std::string out;
  for (; text && *text; ++text) out += static_cast<char>(*text);
  return out;
}

// A store over a user file and a fixed file held in memory.
class GroupOperationsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(STATUS_OK, folders_.SetDefaults()); }

  // Replaces the file and builds and loads the groups again; the groups have to exist before
  // LoadGroups can fill them. A test may call it several times, as the font test does for each
  // record, and should then fetch its group again through the accessors below.
  void UseFiles(const char* user, const char* fixed = nullptr) {
    store_.SetFile(NewMemoryIni(user, nullptr, fixed, &user_));
    ASSERT_EQ(STATUS_OK, store_.CreateGroups(&folders_));
    ASSERT_EQ(STATUS_OK, store_.LoadGroups());
  }

  // The casts are not checked at run time, so each group id has to stay paired with the class
  // named beside it.
  DisplayPrefGroup* Display() { return static_cast<DisplayPrefGroup*>(store_.Group(PREF_GROUP_DISPLAY)); }
  FontColorPrefGroup* Colors() { return static_cast<FontColorPrefGroup*>(store_.Group(PREF_GROUP_FONT_COLOR)); }
  UiPrefGroup* Ui() { return static_cast<UiPrefGroup*>(store_.Group(PREF_GROUP_UI)); }

  // Declared before store_ and so destroyed after it: the groups are created with the address of
  // this table.
  FolderTable folders_;
  PrefStore store_;
  MemoryIniSource* user_ = nullptr;
};

TEST_F(GroupOperationsTest, DisplayModeSwitchesAddressTheirSection) {
  // With no text in the user file, the values read below are the defaults of the table.
  UseFiles(nullptr);
  const char* keys[] = {"Author CSS", "Author Font and Colors", "User CSS", "User Font and Colors",
                        "User Link Settings"};
  const int32_t user_defaults[] = {0, 0, 1, 1, 1};
  const int32_t author_defaults[] = {1, 1, 1, 0, 1};
  for (int32_t item = 0; item < 5; ++item) {
    SCOPED_TRACE(keys[item]);
    int32_t user = DisplayPrefGroup::DisplayModePrefIndex(DisplayPrefGroup::DISPLAY_MODE_USER, item);
    int32_t author = DisplayPrefGroup::DisplayModePrefIndex(DisplayPrefGroup::DISPLAY_MODE_AUTHOR, item);
    // The five switches are consecutive rows in both modes. Item 3, "User Font and Colors", is row
    // 188 for the user mode and row 9 for the author mode, with defaults 1 and 0. The names of
    // section and key are compared too, so a row moved within the table is noticed even where the
    // defaults agree.
    EXPECT_EQ(185 + item, user);
    EXPECT_EQ(6 + item, author);
    EXPECT_STREQ("User Display Mode", Display()->Table().ints[user].section);
    EXPECT_STREQ("Author Display Mode", Display()->Table().ints[author].section);
    EXPECT_STREQ(keys[item], Display()->Table().ints[user].key);
    EXPECT_STREQ(keys[item], Display()->Table().ints[author].key);
    EXPECT_EQ(user_defaults[item], Display()->GetInt(user));
    EXPECT_EQ(author_defaults[item], Display()->GetInt(author));
    // Any other mode is the user mode's "Author CSS", whatever the switch.
    EXPECT_EQ(185, DisplayPrefGroup::DisplayModePrefIndex(2, item));
    EXPECT_EQ(185, DisplayPrefGroup::DisplayModePrefIndex(-1, item));
  }
  // For the two known modes, 0 and 1, a switch outside 0 to 4 gives -1. An unknown mode gives 185
  // instead, so a caller can't rely on -1 to detect a bad mode.
  EXPECT_EQ(-1, DisplayPrefGroup::DisplayModePrefIndex(0, 5));
  EXPECT_EQ(-1, DisplayPrefGroup::DisplayModePrefIndex(1, -1));
}

TEST_F(GroupOperationsTest, RenderModeIndexesFindTheirKeys) {
  // One entry differs from the defaults, so the case for mode 2 and kind 26 has to read 55 from
  // the file while the others read the table.
  UseFiles("[RM3]\r\ntcc=55\r\n");
  struct Case {
    int32_t mode;
    int32_t kind;
    const char* section;
    const char* key;
    int32_t value;
  } cases[] = {
      {0, 0, "RM1", "fxf", 0},        {0, 2, "RM1", "fme", 11},   {1, 6, "RM2", "tcs", 2},
      {3, 16, "RM4", "ifs", 2},       {2, 18, "RM3", "imw", 30},  {2, 26, "RM3", "tcc", 55},
      {3, 27, "RM4", "tcl", 16777215}, {1, 12, "RM2", "iro", 2},  {3, 39, "RM4", "map", 2},
      {0, 34, "RM1", "mds", 0},
  };
  for (const Case& c : cases) {
    int32_t index = DisplayPrefGroup::RenderModePrefIndex(c.mode, c.kind);
    // Stops here on -1, which would otherwise be used as an array index just below.
    ASSERT_GE(index, 0);
    EXPECT_STREQ(c.section, Display()->Table().ints[index].section) << c.key;
    EXPECT_STREQ(c.key, Display()->Table().ints[index].key);
    EXPECT_EQ(c.value, Display()->GetInt(index)) << c.key;
  }
  // The first and last kinds of the four sections fill 20 to 183 exactly.
  EXPECT_EQ(20, DisplayPrefGroup::RenderModePrefIndex(0, 0));
  // Four sections of 41 kinds make 164 rows, and 20 to 183 is 164 rows as well. A kind added to
  // the sections moves the end of this range towards the display mode rows that start at 185.
  EXPECT_EQ(183, DisplayPrefGroup::RenderModePrefIndex(3, 40));
  const int32_t outside[][2] = {{-1, 0}, {4, 0}, {0, -1}, {0, 41}};
  for (const auto& o : outside) EXPECT_EQ(-1, DisplayPrefGroup::RenderModePrefIndex(o[0], o[1]));
}

TEST_F(GroupOperationsTest, ColoursByIdAndTheirWrites) {
  // 1193046 is 0x123456 in decimal. The second text is the fixed file, whose Skin entry is what
  // makes writes to id 40 fail below.
  UseFiles("[Colors]\r\nLink=1193046\r\n", "[Colors]\r\nSkin=0\r\n");
  FontColorPrefGroup* colors = Colors();
  EXPECT_EQ(0x123456, colors->GetColor(FontColorPrefGroup::COLOR_LINK));
  EXPECT_EQ(0x00800080, colors->GetColor(FontColorPrefGroup::COLOR_VISITED_LINK));
  EXPECT_EQ(0x00FFFFFF, colors->DocumentDefaultBackground());
  EXPECT_EQ(0x00D77800, colors->GetColor(6));
  // Unknown ids, reserved ones among them, read 0 and refuse writes.
  for (int32_t id : {-1, 0, 5, 41, 1000}) {
    EXPECT_EQ(0, colors->GetColor(id)) << id;
    EXPECT_EQ(STATUS_OUT_OF_RANGE, colors->SetColor(id, 0x10)) << id;
  }
  // A colour word never has its top byte set.
  EXPECT_EQ(STATUS_OUT_OF_RANGE, colors->SetColor(FontColorPrefGroup::COLOR_LINK, 0x01000000));
  // -1 has all its bits set, the top byte among them, so it is refused like 0x01000000 and can't
  // serve as a "no colour" value.
  EXPECT_EQ(STATUS_OUT_OF_RANGE, colors->SetColor(FontColorPrefGroup::COLOR_LINK, -1));
  // Id 40 is known and 0x10 is a valid colour, so the refusal comes from the fixed file. That is
  // why the status is STATUS_NOT_ALLOWED here and STATUS_OUT_OF_RANGE for the unknown ids.
  EXPECT_EQ(STATUS_NOT_ALLOWED, colors->SetColor(40, 0x10));
  EXPECT_EQ(0, colors->GetColor(40));
  ASSERT_EQ(STATUS_OK, colors->SetColor(FontColorPrefGroup::COLOR_VISITED_LINK, 0x332211));
  EXPECT_EQ(0x332211, colors->GetColor(FontColorPrefGroup::COLOR_VISITED_LINK));
  // The new colour is in the file object at once, without a Commit. Link is read again afterwards
  // to show that a write changes its own row alone.
  EXPECT_EQ(0x332211, store_.File()->ReadInt("Colors", "Visited link", 0));
  EXPECT_EQ(0x123456, colors->GetColor(FontColorPrefGroup::COLOR_LINK));
}

// The font database as the font registry would answer.
class TwoFaces : public FontFaceDatabase {
 public:
  const uni_char* GetFaceName(int32_t face) const noexcept override {
    return face == 1 ? u"Tahoma" : face == 2 ? u"Courier New" : nullptr;
  }
  int32_t GetFaceNumber(const uni_char* name) const noexcept override {
    std::string text = Narrow(name);
    // 0 stands for a name that is not found. Names are compared exactly, with case.
    return text == "Tahoma" ? 1 : text == "Courier New" ? 2 : 0;
  }
};

TEST_F(GroupOperationsTest, FontRecordsParseAndResolveTheirFace) {
  TwoFaces faces;
  // The database is set for the whole class and not for one record, while faces lives just as long
  // as this test. It is therefore set back to null before the end.
  FontSetting::SetFaceDatabase(&faces);
  // A record is face, size, weight, italic and small caps. Blanks around a field are dropped and
  // fields at the end may be left out: " Courier New , 9" gives size 9, weight 4 and both flags
  // off. An unknown face is still a valid record, with face 0 and its own size. A bad field spoils
  // the whole record: "Tahoma,12,10,0,0" loses its valid size 12 as well and reads the default 10.
  // The changed flag tells a record taken from the file from the default.
  struct Case {
    const char* text;  // null: no entry in the file
    int32_t face;
    int32_t size;
    int32_t weight;
    bool italic;
    bool small_caps;
    bool changed;
  } cases[] = {
      {nullptr, 0, 10, 4, false, false, false},
      {"Tahoma,12,7,1,0", 1, 12, 7, true, false, true},
      {" Courier New , 9", 2, 9, 4, false, false, true},
      {"Unknown Face,14,4,0,1", 0, 14, 4, false, true, true},
      // Not records: each keeps the default.
      {"Tahoma,0,4,0,0", 0, 10, 4, false, false, false},
      {"Tahoma,12,10,0,0", 0, 10, 4, false, false, false},
      {"Tahoma,12,4,2,0", 0, 10, 4, false, false, false},
      {"Tahoma,twelve", 0, 10, 4, false, false, false},
      {"Tahoma,12,4,0,0,extra", 0, 10, 4, false, false, false},
      {"\"Tahoma\",12", 0, 10, 4, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(none)");
    // The null case gives an empty file, without even the section.
    std::string file = c.text ? std::string("[Fonts]\r\nNormal=") + c.text + "\r\n" : "";
    UseFiles(file.c_str());
    FontSetting font;
    ASSERT_EQ(STATUS_OK, Colors()->GetFont(FONT_NORMAL, &font));
    EXPECT_EQ(c.face, font.face);
    EXPECT_EQ(c.size, font.size);
    EXPECT_EQ(c.weight, font.weight);
    EXPECT_EQ(c.italic, font.italic);
    EXPECT_EQ(c.small_caps, font.small_caps);
    EXPECT_EQ(c.changed, font.changed);
  }
  FontSetting font;
  // FONT_COUNT is the first index past the fonts, -1 the last one before them.
  EXPECT_EQ(STATUS_OUT_OF_RANGE, Colors()->GetFont(FONT_COUNT, &font));
  EXPECT_EQ(STATUS_OUT_OF_RANGE, Colors()->GetFont(-1, &font));

  // A write is stored canonical and the face name reads back.
  ASSERT_EQ(STATUS_OK, Colors()->WriteString(FONT_NORMAL, u"  Courier New ,11, 5 "));
  EXPECT_EQ("Courier New,11,5,0,0", Narrow(Colors()->StringValue(FONT_NORMAL)));
  EXPECT_STREQ("Courier New,11,5,0,0", store_.File()->GetValue("Fonts", "Normal"));
  ASSERT_EQ(STATUS_OK, Colors()->GetFont(FONT_NORMAL, &font));
  EXPECT_EQ("Courier New", Narrow(font.FaceName()));
  UniString face;
  ASSERT_EQ(STATUS_OK, Colors()->GetFontFaceName(FONT_NORMAL, &face));
  EXPECT_EQ("Courier New", Narrow(face.CStr()));
  // The third field is the weight, and 0 is refused just as 10 was when read from a file. Unlike a
  // bad record in a file, which falls back to the default, a bad write leaves the earlier value in
  // place.
  EXPECT_EQ(STATUS_BAD_FORMAT, Colors()->WriteString(FONT_NORMAL, u"Tahoma,12,0"));
  EXPECT_EQ("Courier New,11,5,0,0", Narrow(Colors()->StringValue(FONT_NORMAL)));

  // Without a database there is no face number, and no name.
  FontSetting::SetFaceDatabase(nullptr);
  // The call still succeeds without a database, because the record itself can be parsed. Only the
  // link between face number and name is lost.
  ASSERT_EQ(STATUS_OK, Colors()->GetFont(FONT_NORMAL, &font));
  EXPECT_EQ(FontSetting::NO_FACE, font.face);
  EXPECT_EQ(nullptr, font.FaceName());
}

// Records what the font registry is told; fails as asked.
class PreferredFaces : public PreferredFontSink {
 public:
  Status SetPreferredFaceFromSettings(int32_t block, bool monospaced, const uni_char* face) override {
    // Noted before the answer is chosen, so a refused call is counted in calls too.
    calls.push_back(std::to_string(block) + (monospaced ? " mono " : " ") + Narrow(face));
    return block == fail_block ? fail_status : STATUS_OK;
  }
  std::vector<std::string> calls;
  int32_t fail_block = -1;
  Status fail_status = STATUS_OK;
};

TEST_F(GroupOperationsTest, PreferredFontsReachTheRegistryProportionalFirst) {
  // The monospaced section stands first in the file, yet its entry has to arrive last. Within a
  // section the order of the file is kept. The keys "latin" and "-3" are not valid block numbers
  // and "7" has no face, so three of the eight entries are passed over silently.
  UseFiles(
      "[Preferred fonts monospace]\r\n0=Courier New\r\n"
      "[Preferred fonts]\r\n59= MS Mincho \r\n1=Tahoma\r\nlatin=Tahoma\r\n-3=Tahoma\r\n7=\r\n55=SimSun\r\n");
  PreferredFaces faces;
  // ReadPreferredFonts returns nothing, so the frame is the one place where its failure can be
  // seen.
  ASSERT_EQ(STATUS_OK, RecoveryFrame::Run([&] {
              Colors()->ReadPreferredFonts(&faces);
              return STATUS_OK;
            }));
  std::vector<std::string> expected = {"59 MS Mincho", "1 Tahoma", "55 SimSun", "0 mono Courier New"};
  EXPECT_EQ(expected, faces.calls);

  // Other refusals pass; a lack of memory ends the walk.
  PreferredFaces refusing;
  refusing.fail_block = 1;
  refusing.fail_status = STATUS_ERROR;
  ASSERT_EQ(STATUS_OK, RecoveryFrame::Run([&] {
              Colors()->ReadPreferredFonts(&refusing);
              return STATUS_OK;
            }));
  // Block 1 is refused, but 55 and the monospaced entry still follow it: all four calls are made.
  EXPECT_EQ(4u, refusing.calls.size());
  PreferredFaces full;
  full.fail_block = 1;
  full.fail_status = STATUS_NO_MEMORY;
  EXPECT_EQ(STATUS_NO_MEMORY, RecoveryFrame::Run([&] {
              Colors()->ReadPreferredFonts(&full);
              return STATUS_OK;
            }));
  // The walk reaches block 59, then block 1, and stops there.
  EXPECT_EQ(2u, full.calls.size());
}

TEST_F(GroupOperationsTest, TrustedProtocolsByScheme) {
  // Each value is a kind and a handler, parted at the first comma, so the second comma in
  // "a,b.exe" stays in the path. "odd" has no number and reads as kind 0, but it keeps its place:
  // "app" after it is index 4, not 3.
  UseFiles(
      "[Trusted Protocols]\r\n"
      "mailto=2, \\Windows\\tmail.exe \r\n"
      "tel=1\r\n"
      "Nimbo=3\r\n"
      "odd=x,y\r\n"
      "app=2,\\Program Files\\a,b.exe\r\n");
  UiPrefGroup* ui = Ui();
  struct Case {
    const uni_char* scheme;
    int32_t index;
    const char* handler;
    bool external;
    int32_t kind;
  } cases[] = {
      {u"mailto", 0, "\\Windows\\tmail.exe", true, TRUSTED_PROTOCOL_APPLICATION},
      {u"TEL", 1, "", true, TRUSTED_PROTOCOL_SYSTEM},
      {u"nimbo", 2, "", false, TRUSTED_PROTOCOL_BROWSER},
      {u"odd", 3, "y", false, 0},
      {u"app", 4, "\\Program Files\\a,b.exe", true, TRUSTED_PROTOCOL_APPLICATION},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.scheme));
    UniString handler;
    // Starts as the opposite of the expected answer, so the check fails unless the look-up sets
    // it.
    bool external = !c.external;
    EXPECT_EQ(c.index, ui->FindTrustedProtocol(c.scheme, &handler, &external));
    EXPECT_EQ(c.handler, Narrow(handler.CStr()));
    EXPECT_EQ(c.external, external);
    int32_t kind = -1;
    UniString application;
    ASSERT_EQ(STATUS_OK, ui->GetTrustedProtocol(c.index, &kind, &application));
    EXPECT_EQ(c.kind, kind);
    EXPECT_EQ(c.handler, Narrow(application.CStr()));
  }
  // "mail" and "mailtox" make sure that the whole scheme is compared and not a prefix. The cast
  // gives null the same type as the strings, which the list needs for its element type to be
  // deduced.
  for (const uni_char* scheme : {u"http", u"", u"mail", u"mailtox", static_cast<const uni_char*>(nullptr)}) {
    EXPECT_EQ(-1, ui->FindTrustedProtocol(scheme));
  }
  int32_t kind = 7;
  UniString application;
  EXPECT_EQ(STATUS_OUT_OF_RANGE, ui->GetTrustedProtocol(5, &kind, &application));
  EXPECT_EQ(STATUS_OUT_OF_RANGE, ui->GetTrustedProtocol(-1, &kind, &application));
  // A refused index leaves the output as it was, so a caller may preset a fallback there.
  EXPECT_EQ(7, kind);
}

TEST_F(GroupOperationsTest, OnlyTheFirstThirtyTwoTrustedProtocolsCount) {
  std::string file = "[Trusted Protocols]\r\n";
  for (int i = 0; i < 40; ++i) file += "p" + std::to_string(i) + "=1\r\n";
  UseFiles(file.c_str());
  // Indexes start at 0, so p31 is the thirty-second entry and the last that counts; p32 is in the
  // file but can't be found by name or by index.
  EXPECT_EQ(31, Ui()->FindTrustedProtocol(u"p31"));
  EXPECT_EQ(-1, Ui()->FindTrustedProtocol(u"p32"));
  int32_t kind = 0;
  UniString application;
  EXPECT_EQ(STATUS_OK, Ui()->GetTrustedProtocol(31, &kind, &application));
  EXPECT_EQ(STATUS_OUT_OF_RANGE, Ui()->GetTrustedProtocol(32, &kind, &application));
  // Loading again without entries must also drop the list read before.
  UseFiles(nullptr);
  EXPECT_EQ(-1, Ui()->FindTrustedProtocol(u"mailto"));
}

TEST(GroupOperationsMemoryTest, TrustedProtocolLookUpRaisesOnlyNoMemory) {
  // File and group are set up before the sweep, so the failures fall on the look-ups alone. The
  // same loaded group serves every round, and a failed round must not spoil it for the next.
  IniFile file;
  file.CreateParts();
  MemoryIniSource* source = new MemoryIniSource();
  file.SetFile(source);
  ASSERT_EQ(STATUS_OK, source->Init("[Trusted Protocols]\nmailto=2,mail.exe\ntel=1\n"));
  ASSERT_EQ(STATUS_OK, file.Load());
  UiPrefGroup ui;
  ASSERT_EQ(STATUS_OK, ui.Load(&file));
  uint64_t failures = SweepAllocationFailures([&] {
    UniString handler;
    // Neither a valid index nor the -1 of "not found". The look-up returns an index and has no
    // room for a status, so it has to raise when memory runs out; a plain -1 would tell the caller
    // that the scheme is not trusted.
    int32_t index = -5;
    Status status = RecoveryFrame::Run([&] {
      index = ui.FindTrustedProtocol(u"tel", &handler);
      return STATUS_OK;
    });
    if (status.IsError()) {
      EXPECT_EQ(STATUS_NO_MEMORY, status);
      return;
    }
    EXPECT_EQ(1, index);
    int32_t kind = 0;
    UniString application;
    status = ui.GetTrustedProtocol(0, &kind, &application);
    EXPECT_TRUE(status == STATUS_OK || status == STATUS_NO_MEMORY);
    if (status.IsOk()) {
      EXPECT_EQ(0, UniStrCompare8(application.CStr(), "mail.exe"));
    }
  });
  EXPECT_GT(failures, 2u);
}

TEST(GroupOperationsMemoryTest, FontRecordWriteIsWholeOrNothing) {
  uint64_t failures = SweepAllocationFailures([] {
    IniFile file;
    FontColorPrefGroup colors;
    Status status = RecoveryFrame::Run([&] {
      file.CreateParts();
      MemoryIniSource* source = new MemoryIniSource();
      file.SetFile(source);
      RaiseIfError(source->Init("[Fonts]\nNormal=Tahoma,12\n"));
      RaiseIfError(file.Load());
      return colors.Load(&file);
    });
    if (status.IsError()) {
      EXPECT_EQ(STATUS_NO_MEMORY, status);
      return;
    }
    // Loading keeps the record in its canonical form.
    EXPECT_EQ(0, UniStrCompare8(colors.StringValue(FONT_NORMAL), "Tahoma,12,4,0,0"));
    status = colors.WriteString(FONT_NORMAL, u" Verdana , 14 ");
    EXPECT_TRUE(status == STATUS_OK || status == STATUS_NO_MEMORY);
    const char* expected = status.IsOk() ? "Verdana,14,4,0,0" : "Tahoma,12,4,0,0";
    EXPECT_EQ(0, UniStrCompare8(colors.StringValue(FONT_NORMAL), expected));
    // After a failed write, memory and file differ in form but not in meaning: the group holds
    // "Tahoma,12,4,0,0" while the file still has "Tahoma,12" as it was loaded. After a successful
    // one both hold the canonical text.
    EXPECT_STREQ(status.IsOk() ? "Verdana,14,4,0,0" : "Tahoma,12", file.GetValue("Fonts", "Normal"));
    FontSetting font;
    // Expected to succeed in every round, so reading a stored record must not depend on an
    // allocation that can fail here.
    EXPECT_EQ(STATUS_OK, colors.GetFont(FONT_NORMAL, &font));
    EXPECT_EQ(status.IsOk() ? 14 : 12, font.size);
  });
  EXPECT_GT(failures, 5u);
}

}  // namespace
