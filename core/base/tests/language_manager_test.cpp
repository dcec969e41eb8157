/*
 * Exercises the language file reader from raw bytes up to the module that serves texts to the rest
 * of the program. Most tests load a small file from memory and then look up ids, with Text turning
 * a lookup into a comparable string and Load passing on the exact byte count. Later tests put
 * MemoryFileReader in place of the disk, and the module tests also need a live Core, which their
 * fixture creates and deletes. The allocation sweeps at the end check that a failed load leaves
 * the earlier texts in place.
 */
#include "core/base/language/language_manager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "core/base/module/core.h"
#include "core/base/memory/core_alloc.h"
#include "core/base/language/language_module.h"
#include "core/base/status/raise.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/base/strings/uni_string.h"

namespace {

// Ids are 32-bit values written signed or unsigned: 3717852410 is the same id as -577114886, and
// 2147483648 is INT32_MIN. The lines end in CR LF, LF or a lone CR on purpose. Nine id lines give
// 8 strings, since id 10 appears twice. Tests below rely on that count and on the text of ids 7,
// 10 and 32832.
constexpr const char SAMPLE[] =
    "\xEF\xBB\xBF; a sample translation\r\n"
    "[Info]\r\n"
    "Language=en-GB\r\n"
    "\r\n"
    "[Translation]\r\n"
    "32832=\"The address is not valid.\"\r\n"
    "3717852410 = \"Signed or not: the same id\"\n"
    "-1=Unquoted text, trailing blanks dropped   \n"
    "  # comment\n"
    "2147483648=\"The smallest id\"\r"
    "7=\"Line one\\nLine two\\t\\\"quoted\\\" \\\\ \\u00E9\"\n"
    "8=\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\"\n"
    "9=\"\"\n"
    "10=\"first\"\n"
    "10=\"second\"\n";

// Returns a marker for an unknown id, so that a missing text differs from one that is present but
// empty. It also checks the terminator that must follow the counted length.
std::u16string Text(const LanguageManager& manager, int32_t id) {
  const uni_char* text = nullptr;
  size_t length = 0;
  if (!manager.Find(id, &text, &length)) return u"<missing>";
  EXPECT_EQ(text[length], 0);
  return std::u16string(text, length);
}

Status Load(LanguageManager* manager, const std::string& bytes) {
  return manager->LoadFromBytes(bytes.data(), bytes.size());
}

TEST(LanguageManagerTest, LoadsTheSample) {
  LanguageManager manager;
  ASSERT_EQ(Load(&manager, SAMPLE), STATUS_OK);
  EXPECT_EQ(manager.BadLineCount(), 0u);
  EXPECT_EQ(std::u16string(manager.GetLanguageCode()), u"en-GB");
  EXPECT_EQ(Text(manager, 32832), u"The address is not valid.");
  EXPECT_EQ(Text(manager, static_cast<int32_t>(3717852410u)), u"Signed or not: the same id");
  EXPECT_EQ(Text(manager, -1), u"Unquoted text, trailing blanks dropped");
  EXPECT_EQ(Text(manager, INT32_MIN), u"The smallest id");
  EXPECT_EQ(Text(manager, 7), u"Line one\nLine two\t\"quoted\" \\ \u00E9");
  EXPECT_EQ(Text(manager, 8), u"caf\u00E9 \u20AC \U0001F600");
  EXPECT_EQ(Text(manager, 9), u"");
  EXPECT_EQ(Text(manager, 10), u"second");  // a later line replaces an earlier one
  EXPECT_EQ(Text(manager, 11), u"<missing>");
  EXPECT_EQ(manager.StringCount(), 8u);
}

TEST(LanguageManagerTest, ABadLineLosesOnlyThatLine) {
  const char* bad_lines[] = {
      "0=\"id 0 is the empty text\"",
      "-0=\"nor minus zero\"",
      "4294967296=\"too large\"",
      "-2147483649=\"too small\"",
      "12x=\"not a number\"",
      "=\"no id\"",
      "\"no id either\"",
      "13",
      "14=\"unclosed",
      "15=\"closed\" trailing",
      "16=\"bad \\q escape\"",
      "17=\"cut \\u12\"",
      "18=\"no \\u0000 terminators\"",
      "19=ends in a backslash \\",
      "[Translation",
      "[Info] trailing",
  };
  for (const char* bad : bad_lines) {
    const std::string file = std::string("[Translation]\n1=\"before\"\n") + bad + "\n2=\"after\"\n";
    LanguageManager manager;
    ASSERT_EQ(Load(&manager, file), STATUS_OK) << bad;
    EXPECT_EQ(manager.BadLineCount(), 1u) << bad;
    EXPECT_EQ(manager.FirstBadLine(), 3u) << bad;
    EXPECT_EQ(manager.StringCount(), 2u) << bad;
    EXPECT_EQ(Text(manager, 1), u"before") << bad;
    EXPECT_EQ(Text(manager, 2), u"after") << bad;
  }
}

// Section names match without regard to case or to blanks inside the brackets. Lines in an unknown
// section are ignored without being counted as bad, even "not even a key", and so are unknown keys
// under Info.
TEST(LanguageManagerTest, SectionsDecideWhatALineIs) {
  LanguageManager manager;
  ASSERT_EQ(Load(&manager,
                 "1=\"before any section\"\n"
                 "[Other]\n2=\"ignored\"\nnot even a key\n"
                 "[ translation ]\n3=\"kept\"\nLanguage=xx\n"
                 "[INFO]\nLanguage = \"de\"\nVersion=3\n4=\"an info key\"\n"),
            STATUS_OK);
  EXPECT_EQ(manager.BadLineCount(), 2u);  // the first line and "Language=xx" among the ids
  EXPECT_EQ(manager.FirstBadLine(), 1u);
  EXPECT_EQ(manager.StringCount(), 1u);
  EXPECT_EQ(Text(manager, 3), u"kept");
  EXPECT_EQ(std::u16string(manager.GetLanguageCode()), u"de");

  // Each successful load replaces the previous one completely, so the "de" from before must not
  // linger. An empty Language value reads back as null, the same as none at all.
  ASSERT_EQ(Load(&manager, "[Info]\nLanguage=\n[Translation]\n1=x\n"), STATUS_OK);
  EXPECT_EQ(manager.GetLanguageCode(), nullptr);
  ASSERT_EQ(Load(&manager, ""), STATUS_OK);
  EXPECT_EQ(manager.StringCount(), 0u);
  EXPECT_EQ(manager.GetLanguageCode(), nullptr);
}

TEST(LanguageManagerTest, BadUtf8BecomesReplacementCharacters) {
  LanguageManager manager;
  // The first literal is split after \xFF because the following b is a hex digit and would
  // otherwise become part of the escape.
  static constexpr char FILE[] =
      "[Translation]\n"
      "1=\"a\xFF" "b\xC3\"\n"           // a stray byte; a lead byte before the quote
      "2=\"\xE0\x80\xAF\xED\xA0\x80\"\n"  // overlong; a surrogate
      "3=\"x\0y\"\n"
      "4=\"\xF0\x9F\x98";                // cut inside a character at the end of the file
  ASSERT_EQ(Load(&manager, std::string(FILE, sizeof FILE - 1)), STATUS_OK);
  EXPECT_EQ(Text(manager, 1), u"a\uFFFDb\uFFFD");
  // Each byte of a malformed sequence is replaced on its own: three overlong bytes and three
  // surrogate bytes give six replacement characters.
  EXPECT_EQ(Text(manager, 2), u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD");
  EXPECT_EQ(Text(manager, 3), u"x\uFFFDy");
  EXPECT_EQ(Text(manager, 4), u"<missing>");  // its closing quote was cut away
  EXPECT_EQ(manager.BadLineCount(), 1u);
}

// Every prefix of the file loads: nothing is read past the given length, and
// each line that survives whole keeps its text.
TEST(LanguageManagerTest, TruncatedFilesLoadWhatTheyHold) {
  const size_t length = std::strlen(SAMPLE);
  for (size_t cut = 0; cut <= length; ++cut) {
    // A copy of exactly cut bytes, so the sanitizer sees any over-read.
    char* copy = static_cast<char*>(CoreAlloc(cut ? cut : 1));
    ASSERT_NE(copy, nullptr);
    std::memcpy(copy, SAMPLE, cut);
    LanguageManager manager;
    EXPECT_EQ(manager.LoadFromBytes(copy, cut), STATUS_OK) << cut;
    EXPECT_LE(manager.StringCount(), 8u);
    // The offset just past the closing quote of the first text; the 7 is the length of the
    // searched piece. From there on the line is whole, even though its line break has been cut
    // off.
    const size_t first_line_end = std::strstr(SAMPLE, "valid.\"") - SAMPLE + 7;
    if (cut >= first_line_end) {
      EXPECT_EQ(Text(manager, 32832), u"The address is not valid.") << cut;
    }
    CoreFree(copy);
  }
}

TEST(LanguageManagerTest, RefusesAFileBeyondTheLimitAndKeepsItsTexts) {
  LanguageManager manager;
  ASSERT_EQ(Load(&manager, "[Translation]\n5=five\n"), STATUS_OK);
  // The pointer leads to an empty literal, so the length has to be refused before a single byte is
  // read.
  EXPECT_EQ(manager.LoadFromBytes("", LanguageManager::MAX_FILE_BYTES + 1), STATUS_BAD_FORMAT);
  EXPECT_EQ(Text(manager, 5), u"five");
}

TEST(LanguageManagerTest, StringsForCallers) {
  LanguageManager manager;
  ASSERT_EQ(Load(&manager, SAMPLE), STATUS_OK);
  UniString out;
  manager.GetString(32832, &out);
  EXPECT_EQ(std::u16string(out.CStr()), u"The address is not valid.");
  manager.GetString(11, &out);
  EXPECT_TRUE(out.IsEmpty());

  // The stale text shows that a failed lookup clears the output and does not leave the previous
  // string to be displayed.
  ASSERT_EQ(out.Set(u"stale"), STATUS_OK);
  EXPECT_EQ(GetLanguageString(&manager, 11, &out), STATUS_ERROR);
  EXPECT_TRUE(out.IsEmpty());
  EXPECT_EQ(GetLanguageString(&manager, -1, &out), STATUS_OK);
  EXPECT_EQ(std::u16string(out.CStr()), u"Unquoted text, trailing blanks dropped");
  EXPECT_EQ(GetLanguageString(&manager, 9, &out), STATUS_OK);  // present, with an empty text
  EXPECT_TRUE(out.IsEmpty());
  EXPECT_EQ(GetLanguageString(nullptr, 32832, &out), STATUS_ERROR);

  ASSERT_EQ(out.Set(u"stale"), STATUS_OK);
  // Id 0 stands for the empty text, so GetUiString succeeds for it even without a manager.
  // GetLanguageString above fails without one.
  EXPECT_EQ(GetUiString(&manager, 0, &out), STATUS_OK);
  EXPECT_TRUE(out.IsEmpty());
  EXPECT_EQ(GetUiString(nullptr, 0, &out), STATUS_OK);
  EXPECT_EQ(GetUiString(&manager, 7, &out), STATUS_OK);
  EXPECT_EQ(out.Length(), 30);
  EXPECT_EQ(GetUiString(&manager, 12345, &out), STATUS_ERROR);
}

// Serves files from a map keyed by the full path, so a test must store a file under exactly the
// path the loader will ask for.
class MemoryFileReader : public FileBytesReader {
 public:
  // On success the buffer comes from CoreAlloc and passes to the caller; nothing here frees it. An
  // empty file still gets one byte, so a null pointer can only mean that memory ran out.
  Status ReadWholeFile(const uni_char* path, size_t max_length, uint8_t** bytes, size_t* length) override {
    auto found = files_.find(path);
    if (found == files_.end()) return STATUS_FILE_NOT_FOUND;
    if (found->second.size() > max_length) return STATUS_BAD_FORMAT;
    *length = found->second.size();
    *bytes = static_cast<uint8_t*>(CoreAlloc(*length ? *length : 1));
    if (!*bytes) return STATUS_NO_MEMORY;
    std::memcpy(*bytes, found->second.data(), *length);
    return STATUS_OK;
  }
  std::map<std::u16string, std::string> files_;
};

TEST(LanguageManagerTest, LoadsThroughAFileReader) {
  MemoryFileReader reader;
  reader.files_[u"locale\\english.lng"] = "[Info]\nLanguage=en\n[Translation]\n1=one\n";
  LanguageManager manager;
  ASSERT_EQ(manager.LoadFromFile(&reader, u"locale\\english.lng"), STATUS_OK);
  EXPECT_EQ(Text(manager, 1), u"one");
  // A file that cannot be read leaves the loaded texts as they were.
  EXPECT_EQ(manager.LoadFromFile(&reader, u"locale\\missing.lng"), STATUS_FILE_NOT_FOUND);
  EXPECT_EQ(Text(manager, 1), u"one");
  EXPECT_EQ(manager.LoadFromFile(nullptr, u"x"), STATUS_ERROR);
}

// Each test gets a fresh Core and a startup record that points at the sample. The folder carries
// its own trailing backslash, so that folder and file name together spell the key in the reader's
// map.
class LanguageModuleTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(Core::Create(), STATUS_OK);
    reader_.files_[u"locale\\english.lng"] = SAMPLE;
    info_.folders[CoreStartupInfo::LANGUAGE_FOLDER] = u"locale\\";
    info_.language_file_name = u"english.lng";
  }
  void TearDown() override { Core::Delete(); }

  MemoryFileReader reader_;
  CoreStartupInfo info_;
};

TEST_F(LanguageModuleTest, TextsComeFromModuleTen) {
  LanguageModule module(&reader_);
  UniString out;
  EXPECT_EQ(GetLanguageString(32832, &out), STATUS_ERROR);  // slot 10 holds no language module yet
  ASSERT_EQ(g_core.InstallModule(LanguageModule::SLOT, &module), STATUS_OK);
  // Init has no return value and raises on failure, so it runs inside a recovery frame that hands
  // the failure back as a status.
  ASSERT_EQ(RecoveryFrame::Run([&] { module.Init(info_); }), STATUS_OK);
  EXPECT_EQ(module.LoadStatus(), STATUS_OK);
  EXPECT_EQ(GetLanguageString(32832, &out), STATUS_OK);
  EXPECT_EQ(std::u16string(out.CStr()), u"The address is not valid.");
  EXPECT_EQ(GetUiString(0, &out), STATUS_OK);
  EXPECT_TRUE(out.IsEmpty());
  // Destroy alone must stop the lookups while the module still sits in its slot. The slot is then
  // emptied before the local module goes out of scope and before TearDown deletes the Core.
  module.Destroy();
  EXPECT_EQ(GetLanguageString(32832, &out), STATUS_ERROR);
  ASSERT_EQ(g_core.InstallModule(LanguageModule::SLOT, nullptr), STATUS_OK);
}

// The program can run without a translation, so Init succeeds and the reason is kept in
// LoadStatus. The same holds for a module built without a reader.
TEST_F(LanguageModuleTest, AMissingFileIsNoFailure) {
  info_.language_file_name = u"es-ES.lng";
  LanguageModule module(&reader_);
  ASSERT_EQ(RecoveryFrame::Run([&] { module.Init(info_); }), STATUS_OK);
  EXPECT_EQ(module.LoadStatus(), STATUS_FILE_NOT_FOUND);
  EXPECT_EQ(module.Manager()->StringCount(), 0u);

  LanguageModule without_reader;
  ASSERT_EQ(RecoveryFrame::Run([&] { without_reader.Init(info_); }), STATUS_OK);
  EXPECT_EQ(without_reader.LoadStatus(), STATUS_ERROR);
}

// In contrast to a missing file, running out of memory does leave Init as a raise. The body runs
// repeatedly, so it builds its own module each time and has to accept both outcomes.
TEST_F(LanguageModuleTest, OutOfMemoryInInitRaises) {
  SweepAllocationFailures([&] {
    LanguageModule module(&reader_);
    const Status status = RecoveryFrame::Run([&] { module.Init(info_); });
    if (status == STATUS_NO_MEMORY) {
      EXPECT_EQ(module.Manager()->StringCount(), 0u);
    } else {
      EXPECT_EQ(status, STATUS_OK);
      EXPECT_EQ(module.Manager()->StringCount(), 8u);
    }
    module.Destroy();
  });
}

TEST(LanguageManagerTest, OutOfMemoryKeepsTheOldTextsAndLeaksNothing) {
  static constexpr char OLD[] = "[Translation]\n5=old\n";
  const uint64_t failures = SweepAllocationFailures([] {
    LanguageManager manager;
    // The failure may already strike the first load, which must then leave the manager empty;
    // there are no old texts to check in that run.
    if (manager.LoadFromBytes(OLD, sizeof OLD - 1) != STATUS_OK) {
      EXPECT_EQ(manager.StringCount(), 0u);
      return;
    }
    const Status status = manager.LoadFromBytes(SAMPLE, sizeof SAMPLE - 1);
    // New texts may replace the old ones only once the whole load has succeeded, so a failure
    // midway must show id 5 alone and nothing from the sample.
    if (status == STATUS_NO_MEMORY) {
      EXPECT_EQ(Text(manager, 5), u"old");
      EXPECT_EQ(manager.StringCount(), 1u);
    } else {
      ASSERT_EQ(status, STATUS_OK);
      EXPECT_EQ(Text(manager, 10), u"second");
    }
  });
  // A sweep that hit hardly any allocation would pass the checks above without proving much.
  EXPECT_GT(failures, 2u);

  LanguageManager manager;
  // Loaded outside the sweep, so that the failures strike only the copy into the caller's string.
  ASSERT_EQ(Load(&manager, SAMPLE), STATUS_OK);
  SweepAllocationFailures([&] {
    UniString out;
    const Status status = GetLanguageString(&manager, 7, &out);
    if (status == STATUS_NO_MEMORY) {
      EXPECT_TRUE(out.IsEmpty());
    } else {
      EXPECT_EQ(status, STATUS_OK);
      EXPECT_EQ(out.Length(), 30);
    }
  });
}

}  // namespace
