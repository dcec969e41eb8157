/*
 * Runs XmlEntityMap against real files that the device folder fixture places on the host. The
 * tests write an ini and then look identifiers up, with no explicit refresh in most of them,
 * because a look-up itself notices a new, changed or removed ini. File modification times are
 * therefore part of the state under test, and the steps inside a test depend on their order. Other
 * tests decode mapped files into an XmlTextSource, scan an XHTML page whose DTD comes from the
 * shipped map, and make allocations fail during a reload.
 */
#include "core/xml/xml_entity_map.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/memory/scratch_buffers.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/encodings/charsets/charset_factory.h"
#include "core/file/tests/device_folder_fixture.h"
#include "core/xml/testing/xml_scan_recorder.h"
#include "core/xml/testing/xml_test_stack_owner.h"
#include "core/xml/testing/xml_test_url.h"

namespace {

using NoOwner = XmlTestStackOwner;

class XmlEntityMapTest : public DeviceFolderFixture {
 protected:
  static constexpr const char16_t* PROFILE_MAP = u"\\Profile\\user\\xmlentities.ini";
  static constexpr const char16_t* PROGRAM_MAP = u"\\Program\\xmlentities.ini";

  void SetUp() override {
    DeviceFolderFixture::SetUp();
    resolver_.folders[XmlEntityMap::FOLDER_PROFILE] = u"\\Profile\\user";
    resolver_.folders[XmlEntityMap::FOLDER_PROGRAM] = u"\\Program";
    // The program folder and the files folder are one directory here, so a test can put the ini
    // and the files it names side by side in \Program.
    resolver_.folders[XmlEntityMap::FOLDER_FILES] = u"\\Program";
  }

  // A file written later than the last one, whatever the clock's grain.
  void PutNewer(const std::u16string& path, const std::string& bytes) {
    PutFile(path, bytes);
    // The first call stamps now + 10 s and the second now + 20 s, so two writes in quick
    // succession still get times about ten seconds apart. Without the growing offset both could
    // carry the same time, and the second ini would go unread.
    std::filesystem::last_write_time(Host(path), std::filesystem::file_time_type::clock::now() +
                                                     std::chrono::seconds(10 * ++writes_));
  }

  // The two outputs are independent: an entry can be listed while file stays empty, either because
  // it has no Filename or because its file is held back when allowed is true.
  struct Found {
    std::u16string file;
    bool listed;
  };
  // Both outputs start out empty and false, so a look-up that matches nothing shows as {"",
  // false}. The status must be STATUS_OK even then, since finding no entry is not an error.
  Found Find(XmlEntityMap& map, std::u16string_view public_id, std::u16string_view url, bool allowed) {
    UniString file;
    bool listed = false;
    EXPECT_EQ(map.Find(public_id, url, allowed, &file, &listed), STATUS_OK);
    return {std::u16string(file.CStr()), listed};
  }

  XmlTestCharsets charsets_;
  int writes_ = 0;
};

TEST_F(XmlEntityMapTest, OnlyFilledFieldsMatchAndBadEntriesAreRefused) {
  // Four of these eight entries count. "[no identifier]" has neither ID to match on, and the last
  // three name a file with a backslash, a drive colon or a slash, where only a bare name inside
  // the folder is accepted.
  PutFile(PROGRAM_MAP,
          "[public]\nPublic ID=-//P//EN\nFilename=p.dtd\n"
          "[system only]\nSystem ID=http://a.test/s.dtd\nFilename=s.dtd\n"
          "[always]\nPublic ID=-//A//EN\nFilename=a.dtd\nAlways Use File=1\n"
          "[listed only]\nSystem ID=http://b.test/l.dtd\n"
          "[no identifier]\nFilename=any.dtd\nAlways Use File=1\n"
          "[path]\nPublic ID=-//Path//EN\nFilename=..\\..\\secret.txt\n"
          "[drive]\nPublic ID=-//Drive//EN\nFilename=c:secret.txt\n"
          "[slash]\nPublic ID=-//Slash//EN\nFilename=sub/secret.txt\n");
  XmlEntityMap map;
  ASSERT_EQ(map.Refresh(), STATUS_OK);
  EXPECT_EQ(map.Count(), 4);
  EXPECT_EQ(map.Folder(), XmlEntityMap::FOLDER_PROGRAM);

  struct Case {
    std::u16string public_id;
    std::u16string url;
    bool allowed;
    std::u16string file;
    bool listed;
  };
  // The first two rows differ only in allowed: with false the map gives p.dtd, with true it gives
  // no file but still reports the entry as listed. The row for -//A//EN gets a.dtd even with true,
  // because its entry sets Always Use File=1. The refused entries come back as not listed at all.
  const std::vector<Case> cases = {
      {u"-//P//EN", u"http://x.test/whatever", false, u"p.dtd", true},
      {u"-//P//EN", u"http://x.test/whatever", true, u"", true},
      {u"", u"http://a.test/s.dtd", false, u"s.dtd", true},
      // Empty fields match nothing: an entry written for one module hands
      // its file to no other entity.
      {u"", u"http://x.test/other.dtd", false, u"", false},
      {u"-//Other//EN", u"http://x.test/other.dtd", false, u"", false},
      {u"-//A//EN", u"http://x.test/a.dtd", true, u"a.dtd", true},
      {u"", u"http://b.test/l.dtd", false, u"", true},
      {u"-//Path//EN", u"http://x.test/p", false, u"", false},
      {u"-//Drive//EN", u"http://x.test/p", false, u"", false},
      {u"-//Slash//EN", u"http://x.test/p", false, u"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(XmlTestNarrow(c.public_id + u" " + c.url));
    Found found = Find(map, c.public_id, c.url, c.allowed);
    EXPECT_EQ(found.file, c.file);
    EXPECT_EQ(found.listed, c.listed);
  }
}

TEST_F(XmlEntityMapTest, TheProfilesMapReplacesTheProgramsAtTheNextLookUp) {
  XmlEntityMap map;
  // No ini exists yet. The look-up still succeeds, and Folder() is 0 because no folder supplied a
  // map.
  EXPECT_FALSE(Find(map, u"-//P//EN", u"", false).listed);
  EXPECT_EQ(map.Folder(), 0);

  PutNewer(PROGRAM_MAP, "[p]\nPublic ID=-//P//EN\nFilename=program.dtd\n");
  EXPECT_EQ(Find(map, u"-//P//EN", u"", false).file, u"program.dtd");

  PutNewer(PROFILE_MAP, "[p]\nPublic ID=-//P//EN\nFilename=profile.dtd\n");
  EXPECT_EQ(Find(map, u"-//P//EN", u"", false).file, u"profile.dtd");
  EXPECT_EQ(map.Folder(), XmlEntityMap::FOLDER_PROFILE);

  // Read again only when its modification time changes.
  // The time given back as it was: a fresh "now" may be a second later.
  const auto kept = std::filesystem::last_write_time(Host(PROFILE_MAP));
  PutFile(PROFILE_MAP, "[p]\nPublic ID=-//P//EN\nFilename=unseen.dtd\n");
  // The contents now differ but the time does not, so the look-up below must still answer from the
  // entries already held, with profile.dtd and not unseen.dtd.
  std::filesystem::last_write_time(Host(PROFILE_MAP), kept);
  EXPECT_EQ(Find(map, u"-//P//EN", u"", false).file, u"profile.dtd");
  PutNewer(PROFILE_MAP, "[p]\nPublic ID=-//P//EN\nFilename=edited.dtd\n");
  EXPECT_EQ(Find(map, u"-//P//EN", u"", false).file, u"edited.dtd");

  // The program's ini was stamped before the profile's, so going back to it cannot rest on finding
  // a newer time; the change of folder has to cause the reload as well.
  std::filesystem::remove(Host(PROFILE_MAP));
  EXPECT_EQ(Find(map, u"-//P//EN", u"", false).file, u"program.dtd");
  // With both files gone the old entries must be dropped, not kept as a last known state.
  std::filesystem::remove(Host(PROGRAM_MAP));
  EXPECT_FALSE(Find(map, u"-//P//EN", u"", false).listed);
  EXPECT_EQ(map.Count(), 0);
}

TEST_F(XmlEntityMapTest, MappedFilesAreDecodedByTheirMarksElseAsUtf8) {
  struct Case {
    const char* name;
    std::string bytes;
    std::u16string text;
  };
  // The byte E9 alone is not valid UTF-8, so the second case passes only if the encoding
  // declaration is obeyed. The UTF-16 case gives its length, 12, because the literal holds zero
  // bytes that would otherwise end it: two for the byte order mark and two for each of five
  // characters.
  const std::vector<Case> cases = {
      {"plain", "<!ENTITY e '\xC3\xA9'>", u"<!ENTITY e '\u00E9'>"},
      {"declared", "<?xml version='1.0' encoding='iso-8859-1'?><!ENTITY e '\xE9'>",
       u"<?xml version='1.0' encoding='iso-8859-1'?><!ENTITY e '\u00E9'>"},
      {"utf-16", std::string("\xFF\xFE<\0!\0-\0-\0>\0", 12), u"<!-->"},
  };
  XmlEntityMap map;
  NoOwner owner;
  XmlSourceStack stack(&owner, &map, false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PutFile(u"\\Program\\e.ent", c.bytes);
    // Each case gets a new source, so the text compared below is that of one file alone.
    XmlTextSource source(&stack, XmlTextSource::KIND_FILE);
    bool opened = false;
    ASSERT_EQ(map.ReadInto(u"e.ent", &source, &opened), STATUS_OK);
    ASSERT_TRUE(opened);
    EXPECT_TRUE(source.IsComplete());
    EXPECT_EQ(std::u16string(source.GetData(), static_cast<size_t>(source.GetAvailable())), c.text);
  }
  XmlTextSource source(&stack, XmlTextSource::KIND_FILE);
  // Starts as true so that the call has to clear it. An absent file is reported through this flag
  // and not through the status.
  bool opened = true;
  ASSERT_EQ(map.ReadInto(u"absent.ent", &source, &opened), STATUS_OK);
  EXPECT_FALSE(opened);
  // The last case left e.ent on disk and this path leads to it, so the file is turned down for the
  // path in its name, not for being absent.
  ASSERT_EQ(map.ReadInto(u"..\\Program\\e.ent", &source, &opened), STATUS_OK);
  EXPECT_FALSE(opened);
}

// Returns the file's exact bytes, or an empty string when it cannot be opened, which the caller
// takes as a failure.
std::string ShippedFile(const char* name) {
  std::ifstream in(std::string(NIMBO_SOURCE_DIR) + "/data/" + name, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

TEST_F(XmlEntityMapTest, XhtmlNamedEntitiesWorkThroughTheShippedMapWithLoadingOff) {
  for (const char* name : {"xmlentities.ini", "xhtml1-strict.dtd", "xhtml1-transitional.dtd", "xhtml1-frameset.dtd",
                           "xhtml-lat1.ent", "xhtml-symbol.ent", "xhtml-extra-chars.ent"}) {
    std::string bytes = ShippedFile(name);
    ASSERT_FALSE(bytes.empty()) << name;
    std::u16string path = u"\\Program\\";
    for (const char* p = name; *p; ++p) path.push_back(static_cast<char16_t>(*p));
    PutFile(path, bytes);
  }
  for (const char16_t* kind : {u"Strict", u"Transitional", u"Frameset"}) {
    // One side is made a std::u16string so that the characters are compared; two plain char16_t
    // pointers would compare by address. The public identifier needs the capitalised word and the
    // system identifier the lower-case one.
    std::u16string file = kind == std::u16string(u"Strict")         ? u"strict"
                          : kind == std::u16string(u"Transitional") ? u"transitional"
                                                                     : u"frameset";
    SCOPED_TRACE(XmlTestNarrow(kind));
    XmlTestUrlService urls;
    XmlEntityMap map;
    NoOwner owner;
    owner.urls = &urls;
    owner.document = urls.Get(u"http://a.test/page.xhtml");
    XmlSourceStack stack(&owner, &map, false);
    ASSERT_EQ(stack.CreateDocumentSource(owner.document), STATUS_OK);
    const std::u16string document = u"<!DOCTYPE html PUBLIC '-//W3C//DTD XHTML 1.0 " + std::u16string(kind) +
                                    u"//EN' 'http://www.w3.org/TR/xhtml1/DTD/xhtml1-" + file +
                                    u".dtd'><html xmlns='http://www.w3.org/1999/xhtml'>&nbsp;&euro;&alpha;</html>";
    ASSERT_EQ(stack.Document()->AppendText(document.data(), static_cast<int32_t>(document.size()), false, false),
              STATUS_OK);
    XmlReaderOptions options;
    XmlScanner scanner(nullptr, &options);
    XmlRecordingSink sink;
    scanner.SetTokenHandler(&sink, false);
    scanner.SetInputStack(&stack, false);
    scanner.SetReportProgress(true);
    ASSERT_EQ(scanner.Start(stack.Document()), STATUS_OK);
    Status status = STATUS_OK;
    // A run can stop with RUN_PAUSED and must then be called again. Current() is asked for anew
    // each time, as the source being read can change in between. The bound turns a scan that never
    // ends into a failed check instead of a hang.
    for (int guard = 0; guard < 100; ++guard) {
      status = scanner.Run(stack.Current());
      if (status != Status(XmlScanner::RUN_PAUSED)) break;
    }
    EXPECT_EQ(status, Status(XmlScanner::RUN_ENDED)) << scanner.GetErrorCode();
    std::u16string text;
    // Text may come in several tokens, so those marked "T:" are joined before the comparison.
    for (const std::u16string& token : sink.tokens) {
      if (token.substr(0, 2) == u"T:") text += token.substr(2);
    }
    // XML itself predefines none of these three names, so each character can only have come from
    // the declarations in the mapped files.
    EXPECT_EQ(text, u"\u00A0\u20AC\u03B1");
    EXPECT_TRUE(urls.Requests().empty());
  }
}

TEST_F(XmlEntityMapTest, AReloadSurvivesEveryAllocationFailure) {
  PutNewer(PROGRAM_MAP, "[a]\nPublic ID=-//A//EN\nFilename=a.dtd\n[b]\nSystem ID=http://b.test/b\nFilename=b.dtd\n");
  uint64_t failures = SweepAllocationFailures([&] {
    // A new map for each run keeps one run's failure from affecting the next.
    XmlEntityMap map;
    Status status = map.Refresh();
    if (status != STATUS_OK) {
      EXPECT_EQ(status, STATUS_NO_MEMORY);
      // A reload that fails part of the way must not leave the first entry behind without the
      // second.
      EXPECT_EQ(map.Count(), 0);
      return;
    }
    // A failure while the file is looked for reads as no file: the map is
    // empty and the next refresh reads it.
    if (map.Count() == 0) {
      EXPECT_EQ(map.Folder(), 0);
      EXPECT_EQ(map.Refresh(), STATUS_OK);
    }
    EXPECT_EQ(map.Count(), 2);
  });
  EXPECT_GT(failures, 4u);
}

}  // namespace
