/*
 * Checks how IniFile reads layered preference files, refuses bad input, writes changes back and
 * behaves when a write or an allocation fails. Most tests hand in-memory sources to the file,
 * load, change values and commit, then look at the source's bytes and its counts of writes and
 * set-aside copies. The setup order is CreateParts, then the sources, then Load; tests of parsing
 * alone feed bytes straight to LoadLayer. The file owns its sources, so the raw pointers kept by a
 * test are good only while that file lives.
 */
#include "core/prefs/ini_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "core/base/memory/core_alloc.h"
#include "core/base/status/raise.h"
#include "core/base/containers/string_vector.h"
#include "core/base/testing/alloc_failure_sweep.h"

namespace {

// Cuts each unit down to one char, which is lossless for the ASCII text compared here but not for
// text beyond it. Stops at the first zero unit.
std::string Narrow(const UniString& text) {
  std::string out;
  for (const uni_char* p = text.CStr(); *p; ++p) out += static_cast<char>(*p);
  return out;
}

// A loaded IniFile over three sources. The pointers stay here after the hand-over so that a test
// can inject failures and read back what was written; nothing here deletes them.
struct ThreeLayers {
  MemoryIniSource* user = new MemoryIniSource();
  MemoryIniSource* global = new MemoryIniSource();
  MemoryIniSource* fixed = new MemoryIniSource();
  IniFile file;

  ThreeLayers(const char* user_text, const char* global_text, const char* fixed_text) {
    // A null text leaves the source without Init, which stands for a file that does not exist.
    // Load must still succeed then. The texts go in before Load, since that is when the sources
    // are read.
    if (user_text) {
      EXPECT_EQ(STATUS_OK, user->Init(user_text));
    }
    if (global_text) {
      EXPECT_EQ(STATUS_OK, global->Init(global_text));
    }
    if (fixed_text) {
      EXPECT_EQ(STATUS_OK, fixed->Init(fixed_text));
    }
    file.CreateParts();
    file.SetFile(user);
    file.SetGlobalFile(global);
    file.SetFixedFile(fixed);
    EXPECT_EQ(STATUS_OK, file.Load());
  }
};

// Holds a comment line and a section with an unknown key, so that a rewrite can be checked for
// keeping what the program does not itself use.
constexpr const char* USER_TEXT =
    "Nimbo Preferences version 2.1\r\n"
    "\r\n"
    "[User Prefs]\r\n"
    "Home URL=http://example.com/\r\n"
    "; kept as written\r\n"
    "Offline Mode=1\r\n"
    "\r\n"
    "[Someone Else's]\r\n"
    "Unknown Key=stays\r\n";

// Scale is 150 in the global text and 200 in the fixed one, so 200 wins; Offline Mode is 0
// globally and 1 for the user, so 1 wins. Document exists only globally and gives 10, while a key
// found in no layer gives the caller's default, 7.
TEST(IniFileTest, LayersAnswerFixedThenUserThenGlobal) {
  ThreeLayers ini(USER_TEXT, "[User Prefs]\nOffline Mode=0\nScale=150\n[Cache]\nDocument=10\n",
                  "[User Prefs]\nScale=200\n");
  EXPECT_STREQ("http://example.com/", ini.file.GetValue("User Prefs", "Home URL"));
  EXPECT_EQ(1, ini.file.ReadInt("User Prefs", "Offline Mode", 7));
  // Section and key names are matched without regard to case, also in the fixed layer.
  EXPECT_EQ(200, ini.file.ReadInt("user prefs", "SCALE", 7));
  EXPECT_EQ(10, ini.file.ReadInt(u"Cache", u"Document", 7));
  EXPECT_EQ(7, ini.file.ReadInt("Cache", "Missing", 7));
  EXPECT_TRUE(ini.file.HasSection("Cache"));
  EXPECT_TRUE(ini.file.HasKey("Someone Else's", "Unknown Key"));
  EXPECT_TRUE(ini.file.IsFixed("User Prefs", "Scale"));
  EXPECT_FALSE(ini.file.IsFixed("User Prefs", "Offline Mode"));

  UniString text;
  ASSERT_EQ(STATUS_OK, ini.file.ReadString(u"User Prefs", u"Home URL", &text));
  EXPECT_EQ("http://example.com/", Narrow(text));
  ASSERT_EQ(STATUS_OK, ini.file.ReadString("User Prefs", "Nothing", &text, "fallback"));
  EXPECT_EQ("fallback", Narrow(text));

  StringVector names;
  // A section present in several layers is named once. The global layer sets the order, so Cache
  // comes before the section that only the user file has.
  ASSERT_EQ(STATUS_OK, ini.file.GetSectionNames(&names));
  ASSERT_EQ(3, names.Count());
  EXPECT_EQ("User Prefs", Narrow(*names.Get(0)));
  EXPECT_EQ("Cache", Narrow(*names.Get(1)));
  EXPECT_EQ("Someone Else's", Narrow(*names.Get(2)));

  IniSection merged;
  // Merging follows the same order but takes each value from the strongest layer: Offline Mode
  // stands first because the global text lists it, yet carries the user's 1. Home URL, known only
  // to the user layer, comes last.
  ASSERT_EQ(STATUS_OK, ini.file.ReadSection("User Prefs", &merged));
  ASSERT_EQ(3, merged.EntryCount());
  EXPECT_STREQ("Offline Mode", merged.Entry(0)->key.CStr());
  EXPECT_STREQ("1", merged.Entry(0)->value.CStr());
  EXPECT_STREQ("200", merged.Find("Scale"));
  EXPECT_STREQ("http://example.com/", merged.Entry(2)->value.CStr());
  EXPECT_EQ(STATUS_MISSING, ini.file.ReadSection("Nowhere", &merged));
}

TEST(IniFileTest, FixedKeysRefuseWritesAndCommitRewritesOnlyWhenChanged) {
  ThreeLayers ini(USER_TEXT, "[Cache]\nDocument=10\n", "[User Prefs]\nScale=200\n");
  // A key held by the fixed layer refuses both writing and deleting with a status, rather than
  // accepting a user value that the fixed one would hide.
  EXPECT_EQ(STATUS_NOT_ALLOWED, ini.file.WriteInt("User Prefs", "Scale", 100));
  EXPECT_EQ(STATUS_NOT_ALLOWED, ini.file.DeleteKey("User Prefs", "Scale"));
  EXPECT_EQ(200, ini.file.ReadInt("User Prefs", "Scale", 0));

  // Nothing changed: nothing is written.
  EXPECT_EQ(STATUS_OK, ini.file.Commit());
  EXPECT_EQ(0, ini.user->WriteCount());
  // Writing the value already held changes nothing either.
  EXPECT_EQ(STATUS_OK, ini.file.WriteInt("User Prefs", "Offline Mode", 1));
  EXPECT_FALSE(ini.file.HasChanges());

  EXPECT_EQ(STATUS_OK, ini.file.WriteInt("User Prefs", "Offline Mode", 0));
  EXPECT_EQ(STATUS_OK, ini.file.WriteString(u"Proxy", u"HTTP server", u"proxy.example:8080"));
  EXPECT_EQ(STATUS_OK, ini.file.Commit());
  EXPECT_EQ(1, ini.user->WriteCount());
  // The changed value stays on its old line, the comment keeps its place between the two keys, and
  // the new section goes to the end. A blank line comes before each section head.
  EXPECT_STREQ(
      "Nimbo Preferences version 2.1\r\n"
      "\r\n[User Prefs]\r\n"
      "Home URL=http://example.com/\r\n"
      "; kept as written\r\n"
      "Offline Mode=0\r\n"
      "\r\n[Someone Else's]\r\n"
      "Unknown Key=stays\r\n"
      "\r\n[Proxy]\r\n"
      "HTTP server=proxy.example:8080\r\n",
      ini.user->Bytes().CStr());
  // The global and fixed files are never written.
  EXPECT_EQ(0, ini.global->WriteCount());
  EXPECT_EQ(0, ini.fixed->WriteCount());

  // What was written reads back the same.
  IniFile again;
  again.CreateParts();
  MemoryIniSource* source = new MemoryIniSource();
  ASSERT_EQ(STATUS_OK, source->Init(ini.user->Bytes().CStr()));
  again.SetFile(source);
  ASSERT_EQ(STATUS_OK, again.Load());
  ByteString first;
  ByteString second;
  // Comparing the serialised texts covers order, comments and unknown keys at once, which lookups
  // of single values would miss.
  ASSERT_EQ(STATUS_OK, ini.file.Serialise(&first));
  ASSERT_EQ(STATUS_OK, again.Serialise(&second));
  EXPECT_STREQ(first.CStr(), second.CStr());
}

// A commit that fails must leave the change pending, so that a later Commit can succeed without
// the caller writing the value again.
TEST(IniFileTest, FailedCommitKeepsTheOldFileAndTheChanges) {
  ThreeLayers ini(USER_TEXT, nullptr, nullptr);
  ASSERT_EQ(STATUS_OK, ini.file.WriteInt("User Prefs", "Offline Mode", 0));
  ini.user->FailWrites(STATUS_DISK_FULL);
  EXPECT_EQ(STATUS_DISK_FULL, ini.file.Commit());
  EXPECT_STREQ(USER_TEXT, ini.user->Bytes().CStr());
  EXPECT_TRUE(ini.file.HasChanges());
  ini.user->FailWrites(STATUS_OK);
  EXPECT_EQ(STATUS_OK, ini.file.Commit());
  EXPECT_FALSE(ini.file.HasChanges());
  EXPECT_NE(nullptr, std::strstr(ini.user->Bytes().CStr(), "Offline Mode=0"));
}

// What is read after a restart is what was read before it.
TEST(IniFileTest, AWrittenValueReadsTheSameAfterAReload) {
  ThreeLayers ini(USER_TEXT, nullptr, nullptr);
  // Reading strips blanks around a value, so writing has to strip them too; otherwise the value
  // would differ before and after a restart.
  ASSERT_EQ(STATUS_OK, ini.file.WriteString("User Prefs", "Home URL", " \thttp://padded.example/ \t"));
  EXPECT_STREQ("http://padded.example/", ini.file.GetValue("User Prefs", "Home URL"));
  ASSERT_EQ(STATUS_OK, ini.file.WriteString("User Prefs", "Signature", "  "));
  // A value of blanks becomes an empty string, and the key still exists: GetValue answers "" here
  // and not null.
  EXPECT_STREQ("", ini.file.GetValue("User Prefs", "Signature"));
  ASSERT_EQ(STATUS_OK, ini.file.Commit());
  IniFile reloaded;
  // LoadLayer parses the given bytes directly, so this file needs neither a source nor
  // CreateParts.
  ASSERT_EQ(STATUS_OK, reloaded.LoadLayer(IniFile::LAYER_USER, ini.user->Bytes().CStr(), ini.user->Bytes().Length()));
  EXPECT_STREQ("http://padded.example/", reloaded.GetValue("User Prefs", "Home URL"));
  EXPECT_STREQ("", reloaded.GetValue("User Prefs", "Signature"));
}

// Damage costs the lines it touches, not the file. A lone CR ends a line as well as LF or CRLF,
// blanks around key and value are dropped, and the last line counts without a line end.
TEST(IniFileTest, MalformedAndTruncatedLinesAreSkipped) {
  const char* text =
      "\xEF\xBB\xBF"
      "Nimbo Preferences version 2.1\n"
      "stray=before any section\n"
      "[Good]\r"
      "a = 1 \r\n"
      "no equals sign\n"
      "=no key\n"
      "[Broken\n"
      "b=lost with its broken head\n"
      "[Good]\n"
      "a=2\n"
      "c=3\n"
      "[Bad[Name]]\n"
      "d=4\n"
      "[Tail]\n"
      "e=5";  // no line end: truncated file
  ThreeLayers ini(text, nullptr, nullptr);
  EXPECT_EQ(2, ini.file.ReadInt("Good", "a", 0));  // the repeated key wins
  EXPECT_EQ(3, ini.file.ReadInt("Good", "c", 0));
  EXPECT_EQ(5, ini.file.ReadInt("Tail", "e", 0));
  // A broken head still ends the section before it. If it were merely skipped, b would land in
  // Good and be read as a setting that section never had.
  EXPECT_FALSE(ini.file.HasKey("Good", "b"));
  EXPECT_FALSE(ini.file.HasSection("Broken"));
  EXPECT_FALSE(ini.file.HasKey("Bad[Name]", "d"));
  const IniSection* good = ini.file.GetLayerSection(IniFile::LAYER_USER, "Good");
  ASSERT_NE(nullptr, good);
  // The second [Good] continues the first one: a is replaced by 2 and c is added, which makes two
  // entries and not three.
  EXPECT_EQ(2, good->EntryCount());
}

TEST(IniFileTest, MissingFilesAreEmptyLayers) {
  ThreeLayers ini(nullptr, nullptr, nullptr);
  EXPECT_FALSE(ini.file.HasSection("User Prefs"));
  EXPECT_EQ(STATUS_OK, ini.file.WriteString("User Prefs", "Home URL", "nimbo:blank"));
  // With no file to start from, the commit creates one and puts the version line at its head.
  EXPECT_EQ(STATUS_OK, ini.file.Commit());
  EXPECT_STREQ("Nimbo Preferences version 2.1\r\n\r\n[User Prefs]\r\nHome URL=nimbo:blank\r\n",
               ini.user->Bytes().CStr());
}

TEST(IniFileTest, HostileNamesAndValuesAreRefused) {
  ThreeLayers ini(USER_TEXT, nullptr, nullptr);
  // Each of these would be lost or read back as something else: "a=b" would split at the equals
  // sign, ";note" would become a comment, and outer blanks would be stripped. The same rules hold
  // for section and key names, and null is refused too.
  const char* bad_names[] = {"",      "a\rb",  "a\nb", "[x",  "x]", "a=b", " lead", "trail ",
                             ";note", nullptr};
  for (const char* name : bad_names) {
    EXPECT_EQ(STATUS_BAD_FORMAT, ini.file.WriteString("User Prefs", name, "v")) << (name ? name : "null");
    EXPECT_EQ(STATUS_BAD_FORMAT, ini.file.WriteString(name, "Key", "v")) << (name ? name : "null");
  }
  // Written as it stands, this value would become a new section with its own key at the next load,
  // so line breaks are refused in values as well as in names.
  EXPECT_EQ(STATUS_BAD_FORMAT, ini.file.WriteString("User Prefs", "Home URL", "x\r\n[Injected]\r\nk=v"));
  EXPECT_EQ(STATUS_BAD_FORMAT, ini.file.WriteString(u"User Prefs", u"Home URL", u"line\nbreak"));
  EXPECT_EQ(STATUS_BAD_FORMAT, ini.file.WriteString(u"User Prefs\n[Fixed]", u"Key", u"v"));
  // A refused write leaves no trace: nothing is marked as changed and the old value still reads.
  EXPECT_FALSE(ini.file.HasChanges());
  EXPECT_STREQ("http://example.com/", ini.file.GetValue("User Prefs", "Home URL"));
}

TEST(IniFileTest, ListValueReadsTextAndNumbers) {
  // Each call takes one item and moves the cursor past its comma. A comma inside quotes does not
  // split, and the quotes stay in the result. Two commas in a row give an empty item, and so does
  // reading on past the end.
  const uni_char* cursor = u"  first , \"a, quoted\" ,,last  ";
  UniString text;
  const char* expected[] = {"first", "\"a, quoted\"", "", "last", ""};
  for (const char* want : expected) {
    ASSERT_EQ(STATUS_OK, ListValue::ReadText(&cursor, &text));
    EXPECT_EQ(want, Narrow(text));
  }

  // The start value is what the variable holds before the call, which shows whether ReadNumber
  // left it alone. An empty item does: 9 stays 9. A malformed colour does not: "#FFF" and
  // "#GG0000" turn 9 into 0.
  struct Case {
    const uni_char* text;
    int32_t start;
    int32_t value;
  } cases[] = {
      {u"#FF8000", 0, 0xFF + 0x80 * 256},
      {u"#0000ff", 9, 0xFF * 65536},
      {u"#FFF", 9, 0},
      {u"#GG0000", 9, 0},
      {u"42", 0, 42},
      {u"-7", 0, -7},
      {u"", 9, 9},
      {u" , 5", 9, 9},
  };
  // A colour puts red in the lowest byte, so "#FF8000" gives 255 + 128 * 256 = 33023, and the blue
  // of "#0000ff" gives 255 * 65536 = 16711680.
  for (const Case& c : cases) {
    const uni_char* p = c.text;
    int32_t value = c.start;
    ListValue::ReadNumber(&p, &value);
    EXPECT_EQ(c.value, value);
  }
  const uni_char* list = u"1, #000100 ,3";
  int32_t values[3] = {};
  for (int32_t& v : values) ListValue::ReadNumber(&list, &v);
  EXPECT_EQ(1, values[0]);
  EXPECT_EQ(256, values[1]);  // green 1
  EXPECT_EQ(3, values[2]);
}

// Whatever bytes a file holds, what is kept of them writes out in a form
// that reads back to the same text.
TEST(IniFileTest, AnyBytesParseToAStableFile) {
  // Mostly characters with a meaning to the parser, so that short random texts often hit its edge
  // cases. The size less one drops the closing NUL but keeps the one in the middle.
  const char alphabet[] = "[]=; \t\r\nab\0\xEF\xBB\xBF#";
  // A fixed seed gives the same 3000 texts on every run, so a failing round can be repeated. The
  // upper bits are used because the low bits of such a generator repeat after short periods.
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 16;
  };
  for (int round = 0; round < 3000; ++round) {
    std::string bytes;
    int length = static_cast<int>(next() % 96);
    for (int i = 0; i < length; ++i) bytes += alphabet[next() % (sizeof(alphabet) - 1)];
    IniFile first;
    ASSERT_EQ(STATUS_OK, first.LoadLayer(IniFile::LAYER_USER, bytes.data(), static_cast<int32_t>(bytes.size())));
    ByteString once;
    ASSERT_EQ(STATUS_OK, first.Serialise(&once));
    IniFile second;
    ASSERT_EQ(STATUS_OK, second.LoadLayer(IniFile::LAYER_USER, once.CStr(), once.Length()));
    ByteString twice;
    ASSERT_EQ(STATUS_OK, second.Serialise(&twice));
    // Compares the first output with the second, not with the input: parsing may drop lines, but
    // what survives must not change again.
    ASSERT_STREQ(once.CStr(), twice.CStr()) << "round " << round;
  }
}

// Every step may meet the failing allocation: each then answers (or
// raises) -2, and what the file held before stays readable.
// What a commit after one write does with each kind of user file: only a
// file that lost something in reading is kept aside first.
TEST(IniFileTest, OnlyAFileNotReadWholeIsKeptAsideBeforeItIsWritten) {
  using namespace std::string_literals;
  struct Case {
    const char* name;
    std::string bytes;
    bool kept;
  };
  // The texts with NUL bytes need the s suffix, since a plain literal would end at its first NUL.
  // What decides is lost content: "[B" without its bracket takes j=w with it, so a copy is due,
  // while the refused "[]" has nothing under it and needs none.
  const Case cases[] = {
      {"utf-8", "[A]\nk=v\n", false},
      {"utf-8 after its mark", "\xEF\xBB\xBF[A]\nk=v\n", false},
      {"utf-16 little endian", "\xFF\xFE[\0A\0]\0\n\0k\0=\0v\0"s, false},
      {"utf-16 big endian", "\xFE\xFF\0[\0A\0]\0\n\0k\0=\0v"s, false},
      {"utf-16 without a mark", "[\0A\0]\0\n\0k\0=\0v\0"s, true},
      {"utf-16 cut in a unit", "\xFF\xFE[\0A\0]\0\n\0k\0=\0v\0\n"s, true},
      {"utf-16 lone surrogate", "\xFF\xFE[\0A\0]\0\n\0k\0=\0\x00\xD8"s, true},
      {"nul in an entry", "[A]\nk=v\nj=\0\n"s, true},
      {"nul in a comment", "[A]\nk=v\n;\0\n"s, true},
      {"head without its bracket", "[A]\nk=v\n[B\nj=w\n", true},
      {"refused head with nothing under it", "[A]\nk=v\n[]\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* user = new MemoryIniSource();
    // The length is passed because a text holding NUL bytes cannot be measured as a C string.
    ASSERT_EQ(STATUS_OK, user->Init(c.bytes.data(), static_cast<int32_t>(c.bytes.size())));
    IniFile file;
    file.CreateParts();
    file.SetFile(user);
    ASSERT_EQ(STATUS_OK, file.Load());
    ASSERT_EQ(STATUS_OK, file.WriteString("A", "n", "1"));
    ASSERT_EQ(STATUS_OK, file.Commit());
    EXPECT_EQ(c.kept ? 1 : 0, user->KeepAsideCount());
    if (c.kept) {
      // The copy must hold the original bytes, including the parts that could not be read.
      EXPECT_EQ(c.bytes, user->KeptAside());
    } else {
      // All the undamaged forms end up as the same text: a byte order mark is dropped and UTF-16
      // is rewritten in one byte per character.
      EXPECT_STREQ("Nimbo Preferences version 2.1\r\n\r\n[A]\r\nk=v\r\nn=1\r\n", user->Bytes().CStr());
    }
    // A second commit writes without another copy.
    ASSERT_EQ(STATUS_OK, file.WriteString("A", "n", "2"));
    ASSERT_EQ(STATUS_OK, file.Commit());
    EXPECT_EQ(c.kept ? 1 : 0, user->KeepAsideCount());
  }
}

TEST(IniFileTest, ADamagedFileThatCannotBeKeptAsideIsNeverWritten) {
  using namespace std::string_literals;
  const std::string damaged = "[A]\nk=v\nj=\0\n"s;
  auto* user = new MemoryIniSource();
  ASSERT_EQ(STATUS_OK, user->Init(damaged.data(), static_cast<int32_t>(damaged.size())));
  IniFile file;
  file.CreateParts();
  file.SetFile(user);
  ASSERT_EQ(STATUS_OK, file.Load());
  ASSERT_EQ(STATUS_OK, file.WriteString("A", "n", "1"));
  user->FailKeepAside(STATUS_DISK_FULL);
  // The copy comes before the write, and its failure ends the commit. The write count stays 0, so
  // the damaged original is still the one in place.
  EXPECT_EQ(STATUS_DISK_FULL, file.Commit());
  EXPECT_EQ(0, user->WriteCount());
  EXPECT_TRUE(file.HasChanges());
  user->FailKeepAside(STATUS_OK);
  ASSERT_EQ(STATUS_OK, file.Commit());
  EXPECT_EQ(1, user->WriteCount());
  // The retry makes the copy first again, so it holds the damaged bytes and not the newly written
  // text.
  EXPECT_EQ(damaged, user->KeptAside());
}

// The key index against a plain map, through removals that shift probe runs
// back and additions after them, with names differing only in case.
TEST(IniFileTest, ManyKeysStayFoundThroughRemovalsAndAdditions) {
  IniFile file;
  file.CreateParts();
  std::map<std::string, std::string> expected;
  auto key_of = [](int i) { return "Key " + std::to_string(i); };
  for (int i = 0; i < 3000; ++i) {
    ASSERT_EQ(STATUS_OK, file.WriteString("S", key_of(i).c_str(), std::to_string(i).c_str()));
    expected[key_of(i)] = std::to_string(i);
  }
  // Removes every third key, 1000 in all, from all over the index.
  for (int i = 0; i < 3000; i += 3) {
    ASSERT_EQ(STATUS_OK, file.DeleteKey("S", key_of(i).c_str()));
    expected.erase(key_of(i));
  }
  // Puts back every second one of the removed keys, spelled in capitals. The map keeps the first
  // spelling, since both must name the same entry.
  for (int i = 0; i < 3000; i += 6) {
    ASSERT_EQ(STATUS_OK, file.WriteString("S", ("KEY " + std::to_string(i)).c_str(), "again"));
    expected[key_of(i)] = "again";
  }
  // Looks up with a third spelling and goes past 2999 to names that were never written. Key 3 must
  // be gone, key 6 reads "again" and key 7 still reads "7".
  for (int i = 0; i < 3100; ++i) {
    auto found = expected.find(key_of(i));
    const char* value = file.GetValue("s", ("key " + std::to_string(i)).c_str());
    if (found == expected.end()) {
      EXPECT_EQ(nullptr, value) << i;
    } else {
      EXPECT_STREQ(found->second.c_str(), value) << i;
    }
  }
  // 3000 - 1000 + 500 = 2500. A key stored twice under two spellings would pass the lookups but
  // show up in this count.
  EXPECT_EQ(static_cast<int32_t>(expected.size()), file.GetLayerSection(IniFile::LAYER_USER, "S")->EntryCount());
}

TEST(IniFileTest, AnEntryAppendedAfterARemovalNeedsNoMemory) {
  IniFile file;
  file.CreateParts();
  for (int i = 0; i < 100; ++i) ASSERT_EQ(STATUS_OK, file.WriteInt("S", ("k" + std::to_string(i)).c_str(), i));
  ASSERT_EQ(STATUS_OK, file.DeleteKey("S", "k7"));
  // Built before the failure is armed, so that the append alone is measured. The removal of k7 has
  // left room for one entry, which the append must use without growing anything.
  Own<IniEntry> entry = MakeOwn<IniEntry>();
  ASSERT_EQ(STATUS_OK, entry->key.Set("k7"));
  ASSERT_EQ(STATUS_OK, entry->value.Set("moved"));
  CoreAllocator::FailNthAllocation(1);
  // The results go into locals and are checked after the injection is off, so the checks
  // themselves may allocate.
  Status status = file.AppendToUserSection("S", std::move(entry));
  bool allocated = CoreAllocator::InjectedFailureHit();
  CoreAllocator::FailNthAllocation(0);
  EXPECT_EQ(STATUS_OK, status);
  EXPECT_FALSE(allocated);
  EXPECT_STREQ("moved", file.GetValue("S", "k7"));
}

TEST(IniFileTest, OutOfMemoryWhileReadingAndKeepingAsideAUtf16File) {
  using namespace std::string_literals;
  // UTF-16 with a second head that holds a zero unit and no closing bracket. The entry j=w under
  // it is lost, which makes the commit take the path through the set-aside copy.
  const std::string bytes = "\xFF\xFE[\0A\0]\0\n\0k\0=\0v\0\n\0[\0\0\0\n\0j\0=\0w\0"s;
  uint64_t failures = SweepAllocationFailures([&] {
    IniFile file;
    MemoryIniSource* user = nullptr;
    // Allocation in here raises instead of returning a status; the frame turns that into one. The
    // source is handed over before Init, so the file already owns it if Init fails. If its
    // creation fails, user stays null, and the early return below keeps it from being used.
    Status status = RecoveryFrame::Run([&] {
      file.CreateParts();
      user = new MemoryIniSource();
      file.SetFile(user);
      RaiseIfError(user->Init(bytes.data(), static_cast<int32_t>(bytes.size())));
    });
    if (status.IsOk()) status = file.Load();
    if (status.IsError()) {
      EXPECT_EQ(STATUS_NO_MEMORY, status);
      return;
    }
    EXPECT_STREQ("v", file.GetValue("A", "k"));
    EXPECT_FALSE(file.HasKey("A", "j"));
    status = file.WriteString("A", "n", "1");
    if (status.IsOk()) status = file.Commit();
    if (status.IsError()) {
      EXPECT_EQ(STATUS_NO_MEMORY, status);
      // Whichever allocation fails, in the change, the copy or the output text, the stored file
      // must still be untouched.
      EXPECT_EQ(0, user->WriteCount());
      return;
    }
    EXPECT_TRUE(bytes == user->KeptAside());
    EXPECT_EQ(1, user->WriteCount());
  });
  // Guards against a sweep that passes without having made enough allocations fail.
  EXPECT_GT(failures, 5u);
}

TEST(IniFileTest, OutOfMemoryDuringLoadAndWriteLeavesTheFileConsistent) {
  uint64_t failures = SweepAllocationFailures([] {
    IniFile file;
    Status status = RecoveryFrame::Run([&] {
      file.CreateParts();
      MemoryIniSource* user = new MemoryIniSource();
      file.SetFile(user);
      RaiseIfError(user->Init(USER_TEXT));
      MemoryIniSource* fixed = new MemoryIniSource();
      file.SetFixedFile(fixed);
      RaiseIfError(fixed->Init("[User Prefs]\nScale=200\n"));
    });
    if (status.IsError()) {
      EXPECT_EQ(STATUS_NO_MEMORY, status);
      return;
    }
    status = file.Load();
    if (status.IsError()) {
      EXPECT_EQ(STATUS_NO_MEMORY, status);
      // A load that fails leaves nothing half read: the section is absent, not partly filled.
      EXPECT_FALSE(file.HasSection("User Prefs"));
      return;
    }
    EXPECT_EQ(1, file.ReadInt("User Prefs", "Offline Mode", 0));
    status = file.WriteString("User Prefs", "Offline Mode", "0");
    EXPECT_TRUE(status == STATUS_OK || status == STATUS_NO_MEMORY);
    // A write either takes effect or leaves the old value: 0 after success, 1 after failure. The
    // default of -1 would show a key lost on the way.
    EXPECT_EQ(status.IsOk() ? 0 : 1, file.ReadInt("User Prefs", "Offline Mode", -1));
    status = file.WriteString("New Section", "Key", "value");
    EXPECT_TRUE(status == STATUS_OK || status == STATUS_NO_MEMORY);
    if (status.IsOk()) {
      EXPECT_STREQ("value", file.GetValue("New Section", "Key"));
    }
    ByteString text;
    status = file.Serialise(&text);
    EXPECT_TRUE(status == STATUS_OK || status == STATUS_NO_MEMORY);
    // The fixed value still reads after any of the failures above, so none of them has harmed
    // another layer.
    EXPECT_EQ(200, file.ReadInt("User Prefs", "Scale", 0));
  });
  EXPECT_GT(failures, 5u);
}

}  // namespace
