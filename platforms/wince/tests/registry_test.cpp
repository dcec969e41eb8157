/*
 * Checks the registry through its device calls, through its text form and through the host file
 * registry.txt it is saved to. ReloadRegistry plays the part of a restart: whatever is still there
 * afterwards must have come from the file. LoadRegistryText replaces the whole tree and serves as
 * the seed. The damaged-file and failed-save tests compare three things after each step, namely
 * the error answered, the tree in memory and the file, since a failure must leave the last two as
 * they were.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "core/base/testing/alloc_failure_sweep.h"
#include "wince/file.h"
#include "wince/kernel.h"
#include "wince/registry.h"
#include "wince/testing/device_fixture.h"

namespace wince {
namespace {

using RegistryTest = DeviceFixture;

TEST_F(RegistryTest, ValuesPersistAcrossARestart) {
  HKEY key;
  DWORD disposition = 0;
  // One call creates all the missing levels of the path.
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"\\Software\\Nimbo\\Timeouts", 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, &disposition),
            0);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  DWORD sixty = 60;
  EXPECT_EQ(RegSetValueExW(key, u"Backlight", 0, REG_DWORD, reinterpret_cast<BYTE*>(&sixty), 4), 0);
  // The quotes and the line break would upset a line-based file if they were saved unescaped. The
  // size passed below counts the terminator as well.
  const char16_t text[] = u"a \"quoted\"\nline";
  EXPECT_EQ(RegSetValueExW(key, u"Note", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text), 0);
  RegCloseKey(key);

  StandIn::ReloadRegistry();
  // Spelled in another case than at creation, since key and value names are matched without regard
  // to case.
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"software\\NIMBO\\timeouts", 0, KEY_READ, &key), 0);
  DWORD type = 0, value = 0, size = 4;
  EXPECT_EQ(RegQueryValueExW(key, u"BACKLIGHT", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size), 0);
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(value, 60u);
  char16_t small[4];
  size = sizeof small;
  // Too small a buffer still learns the size it needs: 16 characters with the terminator make 32
  // bytes, against the 8 offered.
  EXPECT_EQ(RegQueryValueExW(key, u"Note", nullptr, &type, reinterpret_cast<BYTE*>(small), &size),
            static_cast<LONG>(ERROR_MORE_DATA));
  EXPECT_EQ(size, sizeof text);
  char16_t read_back[32];
  size = sizeof read_back;
  EXPECT_EQ(RegQueryValueExW(key, u"Note", nullptr, &type, reinterpret_cast<BYTE*>(read_back), &size), 0);
  EXPECT_EQ(std::u16string(read_back), text);
  EXPECT_EQ(RegQueryValueExW(key, u"Missing", nullptr, &type, nullptr, &size), static_cast<LONG>(ERROR_FILE_NOT_FOUND));
  RegCloseKey(key);
  // The key was made under the local machine root, and the roots do not share their keys.
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Nimbo", 0, KEY_READ, &key),
            static_cast<LONG>(ERROR_FILE_NOT_FOUND));
}

TEST_F(RegistryTest, FixtureTextSeedsTheRegistry) {
  ASSERT_TRUE(StandIn::LoadRegistryText(
      "[HKEY_CLASSES_ROOT\\MIME\\Database\\Content Type\\text/x-a]\n\"CLSID\"=sz:\"{1}\"\n\"Raw\"=hex(3):01,ff\n"));
  StandIn::ReloadRegistry();
  HKEY key;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u"MIME\\Database\\Content Type\\TEXT/X-A", 0, KEY_READ, &key), 0);
  BYTE raw[2];
  DWORD type = 0, size = 2;
  // The type in brackets in the text, 3, comes back as REG_BINARY.
  EXPECT_EQ(RegQueryValueExW(key, u"raw", nullptr, &type, raw, &size), 0);
  EXPECT_EQ(type, REG_BINARY);
  EXPECT_EQ(raw[1], 0xFF);
  RegCloseKey(key);
  // A bad line is reported and skipped; the lines that parse are kept.
  EXPECT_FALSE(StandIn::LoadRegistryText("[HKEY_NOWHERE\\x]\n\"Lost\"=dword:1\n[HKEY_CURRENT_USER\\K]\n\"Kept\"=dword:2\n"));
  // The value under the unknown root is dropped and not attached to another key. The key loaded
  // earlier is gone as well, because loading replaces the tree.
  EXPECT_EQ(StandIn::RegistryText(), "[HKEY_CURRENT_USER\\K]\n\"Kept\"=dword:2\n");
}

// A user's registry file with lines that cannot be read.
class DamagedRegistryTest : public DeviceFixture {
 protected:
  // Only Home, Count and Last can be read. The others have no key, no valid number, no closing
  // quote or no valid hex, or stand under a bad key line. Such a line must take its values with
  // it, or they would end up under the key before it.
  static constexpr const char* DAMAGED =
      "\"Orphan\"=dword:1\n"
      "[HKEY_LOCAL_MACHINE\\Software\\Nimbo]\n"
      "\"Home\"=sz:\"http://home.example/\"\n"
      "\"Broken\"=dword:twelve\n"
      "\"Cut\"=sz:\"no end\n"
      "\"Count\"=dword:3\n"
      "[HKEY_NOWHERE\\Lost]\n"
      "\"UnderABadKey\"=dword:4\n"
      "[HKEY_CURRENT_USER\\Software\\Nimbo\n"
      "\"AlsoUnderABadKey\"=dword:5\n"
      "[HKEY_CURRENT_USER\\Settings]\n"
      "\"Later\"=hex(3):01,zz\n"
      "\"Last\"=dword:6\n";
  // Written the way the registry saves it, sorted by key and then by name, so Count comes before
  // Home although the damaged file has them the other way round.
  static constexpr const char* READABLE =
      "[HKEY_CURRENT_USER\\Settings]\n\"Last\"=dword:6\n"
      "[HKEY_LOCAL_MACHINE\\Software\\Nimbo]\n\"Count\"=dword:3\n\"Home\"=sz:\"http://home.example/\"\n";

  void SetUp() override {
    DeviceFixture::SetUp();
    // Written directly to the host, so the registry learns of it only through the reload. The
    // older .bad file is there so that a test can see whether and when it is replaced.
    WriteHostFile("registry.txt", DAMAGED);
    WriteHostFile("registry.txt.bad", "an older damaged file\n");
    StandIn::ReloadRegistry();
  }

  // Goes through the device call, so a successful set also saves the file. The key is closed
  // before the error of the set is returned.
  static LONG SetNumber(const char16_t* name, DWORD number) {
    HKEY key = nullptr;
    LONG error = RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Nimbo", 0, KEY_ALL_ACCESS, &key);
    if (error != 0) return error;
    error = RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4);
    RegCloseKey(key);
    return error;
  }
};

TEST_F(DamagedRegistryTest, TheReadableLinesLoadAndTheFileIsKeptBeforeTheFirstSave) {
  EXPECT_EQ(StandIn::RegistryText(), READABLE);
  EXPECT_EQ(ReadHostFile("registry.txt"), DAMAGED);  // loading alone changes nothing
  EXPECT_EQ(ReadHostFile("registry.txt.bad"), "an older damaged file\n");

  // A save that fails keeps the damaged file in place, and the next one still keeps it aside.
  StandIn::InjectFault(Fault::FILE_WRITE, ERROR_DISK_FULL);
  EXPECT_EQ(SetNumber(u"Fresh", 7), static_cast<LONG>(ERROR_DISK_FULL));
  EXPECT_EQ(ReadHostFile("registry.txt"), DAMAGED);

  // The first save that succeeds moves the damaged text aside, over the older copy, before the new
  // file takes its place.
  ASSERT_EQ(SetNumber(u"Fresh", 7), 0);
  EXPECT_EQ(ReadHostFile("registry.txt.bad"), DAMAGED);
  StandIn::ReloadRegistry();
  const std::string saved = StandIn::RegistryText();
  EXPECT_NE(saved.find("\"Fresh\"=dword:7"), std::string::npos);
  EXPECT_NE(saved.find("\"Home\"=sz:\"http://home.example/\""), std::string::npos);
  EXPECT_EQ(ReadHostFile("registry.txt"), saved);

  // The file is sound now: later saves leave the kept one alone.
  ASSERT_EQ(SetNumber(u"Fresh", 8), 0);
  EXPECT_EQ(ReadHostFile("registry.txt.bad"), DAMAGED);
}

TEST_F(DamagedRegistryTest, ASoundFileIsNeverKeptAside) {
  // Sound text replaces the damaged content and the reload reads it back, so the next save finds
  // nothing worth keeping aside.
  ASSERT_TRUE(StandIn::LoadRegistryText(READABLE));
  StandIn::ReloadRegistry();
  ASSERT_EQ(SetNumber(u"Fresh", 7), 0);
  EXPECT_EQ(ReadHostFile("registry.txt.bad"), "an older damaged file\n");
}

TEST_F(RegistryTest, EnumerationWalksValuesAndSubKeysByIndex) {
  ASSERT_TRUE(StandIn::LoadRegistryText(
      "[HKEY_LOCAL_MACHINE\\Walk]\n\"b\"=dword:2\n\"A\"=sz:\"text\"\n\"c\"=hex(3):01,02,03\n"
      "[HKEY_LOCAL_MACHINE\\Walk\\Second]\n[HKEY_LOCAL_MACHINE\\Walk\\first]\n"));
  HKEY key;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"walk", 0, KEY_READ, &key), 0);

  const struct {
    const char16_t* name;
    DWORD type;
    DWORD size;
  } values[] = {{u"A", REG_SZ, 10}, {u"b", REG_DWORD, 4}, {u"c", REG_BINARY, 3}};
  DWORD index = 0;
  // Values come in name order without regard to case, A, b, c, and not in the order of the text,
  // b, A, c.
  for (const auto& expected : values) {
    char16_t name[8];
    // On the way in the size is the room including the terminator, on the way out the length
    // without it. It is overwritten by the call, so it has to be set again each time.
    DWORD name_size = 8, type = 0, size = 0;
    // Without a data buffer the call only tells the size: "text" and its terminator are 5
    // characters, 10 bytes.
    ASSERT_EQ(RegEnumValueW(key, index++, name, &name_size, nullptr, &type, nullptr, &size), 0);
    EXPECT_EQ(std::u16string(name), expected.name);
    EXPECT_EQ(name_size, 1u);
    EXPECT_EQ(type, expected.type);
    EXPECT_EQ(size, expected.size);
  }
  char16_t name[8];
  DWORD name_size = 8;
  EXPECT_EQ(RegEnumValueW(key, index, name, &name_size, nullptr, nullptr, nullptr, nullptr),
            static_cast<LONG>(ERROR_NO_MORE_ITEMS));

  // Too small a buffer for the name, then for the data; then both fit.
  name_size = 1;
  // "A" needs room for 2 with its terminator. Unlike the data size, the name size is left as it
  // was and does not tell the room needed.
  EXPECT_EQ(RegEnumValueW(key, 0, name, &name_size, nullptr, nullptr, nullptr, nullptr),
            static_cast<LONG>(ERROR_MORE_DATA));
  EXPECT_EQ(name_size, 1u);
  BYTE data[16] = {};
  DWORD type = 0, size = 4;
  name_size = 8;
  EXPECT_EQ(RegEnumValueW(key, 0, name, &name_size, nullptr, &type, data, &size), static_cast<LONG>(ERROR_MORE_DATA));
  EXPECT_EQ(size, 10u);
  size = sizeof data;
  name_size = 8;
  ASSERT_EQ(RegEnumValueW(key, 0, name, &name_size, nullptr, &type, data, &size), 0);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(data)), u"text");
  // A data buffer without a size is refused, as the call could not know how much it may write.
  EXPECT_EQ(RegEnumValueW(key, 0, name, &name_size, nullptr, &type, data, nullptr),
            static_cast<LONG>(ERROR_INVALID_PARAMETER));

  // Sub-keys keep their spelling; they have no class and no write time.
  const char16_t* keys[] = {u"first", u"Second"};
  for (DWORD i = 0; i < 2; ++i) {
    // Class and time start with junk, so the zeros checked below must have been written by the
    // call.
    char16_t key_class[4] = {u'x'};
    DWORD class_size = 4;
    FILETIME written{1, 1};
    name_size = 8;
    ASSERT_EQ(RegEnumKeyExW(key, i, name, &name_size, nullptr, key_class, &class_size, &written), 0);
    EXPECT_EQ(std::u16string(name), keys[i]);
    EXPECT_EQ(name_size, std::u16string(keys[i]).size());
    EXPECT_EQ(key_class[0], 0);
    EXPECT_EQ(class_size, 0u);
    EXPECT_EQ(written.dwLowDateTime | written.dwHighDateTime, 0u);
  }
  name_size = 6;  // "Second" needs 7 with its terminator
  EXPECT_EQ(RegEnumKeyExW(key, 1, name, &name_size, nullptr, nullptr, nullptr, nullptr),
            static_cast<LONG>(ERROR_MORE_DATA));
  EXPECT_EQ(name_size, 6u);
  name_size = 8;
  EXPECT_EQ(RegEnumKeyExW(key, 2, name, &name_size, nullptr, nullptr, nullptr, nullptr),
            static_cast<LONG>(ERROR_NO_MORE_ITEMS));
  RegCloseKey(key);
  EXPECT_EQ(RegEnumKeyExW(key, 0, name, &name_size, nullptr, nullptr, nullptr, nullptr),
            static_cast<LONG>(ERROR_INVALID_HANDLE));

  uint64_t failures = SweepAllocationFailures([&] {
    // Reloading inside the sweep makes the allocations of loading the file fail too.
    StandIn::ReloadRegistry();
    DWORD room = 8;
    const LONG error = RegEnumKeyExW(HKEY_LOCAL_MACHINE, 0, name, &room, nullptr, nullptr, nullptr, nullptr);
    // Running out of memory has to be reported as such. A half-loaded tree that answered
    // ERROR_NO_MORE_ITEMS would look like an empty registry.
    EXPECT_TRUE(error == 0 || error == static_cast<LONG>(ERROR_NOT_ENOUGH_MEMORY)) << error;
    if (error == 0) {
      EXPECT_EQ(std::u16string(name), u"Walk");
    }
  });
  EXPECT_GT(failures, 0u);
}

// The registry changes a failed save must take back, on a seeded tree.
class RegistrySaveTest : public DeviceFixture {
 protected:
  // Sub has no line of its own and exists only as the parent of Deep, so deleting it removes a
  // whole branch that a failed save must bring back.
  static constexpr const char* SEED =
      "[HKEY_LOCAL_MACHINE\\Software\\Nimbo]\n\"Old\"=sz:\"kept\"\n\"Count\"=dword:5\n"
      "[HKEY_LOCAL_MACHINE\\Software\\Nimbo\\Sub\\Deep]\n\"X\"=dword:1\n";

  // The name only labels failed checks. A plain function pointer is enough because the lambdas
  // capture nothing.
  struct Change {
    const char* name;
    LONG (*run)(HKEY nimbo);
  };

  static LONG SetDword(HKEY key, const char16_t* name, DWORD number) {
    return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4);
  }

  static LONG CreateNested(HKEY nimbo) {
    // Starts as something other than null, so the check after a failure proves that the call
    // cleared it. The path has three new levels, and a failure has to take back all three.
    HKEY created = reinterpret_cast<HKEY>(uintptr_t{1});
    DWORD disposition = 0;
    LONG error = RegCreateKeyExW(nimbo, u"New\\Deeper\\Deepest", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                 &created, &disposition);
    if (error != 0) {
      EXPECT_EQ(created, nullptr);
      return error;
    }
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    EXPECT_EQ(RegCloseKey(created), 0);
    return error;
  }

  // Built on the first call and kept, so the references handed out stay valid. Several names
  // differ in case from the seed, and "OLD" also turns a string into a number.
  static const std::vector<Change>& Changes() {
    static const std::vector<Change> changes = {
        {"set a new value", [](HKEY nimbo) { return SetDword(nimbo, u"Fresh", 7); }},
        {"replace a value", [](HKEY nimbo) { return SetDword(nimbo, u"OLD", 9); }},
        {"delete a value", [](HKEY nimbo) { return RegDeleteValueW(nimbo, u"count"); }},
        {"create nested keys", CreateNested},
        {"delete a key", [](HKEY nimbo) { return RegDeleteKeyW(nimbo, u"Sub"); }},
    };
    return changes;
  }

  void SetUp() override {
    DeviceFixture::SetUp();
    ASSERT_TRUE(StandIn::LoadRegistryText(SEED));
    // The registry's own text of the seed, which orders the values differently from SEED, so
    // comparisons use this one.
    seeded_ = StandIn::RegistryText();
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Nimbo", 0, KEY_ALL_ACCESS, &nimbo_), 0);
  }
  void TearDown() override {
    RegCloseKey(nimbo_);
    DeviceFixture::TearDown();
  }

  // What the tree is after the change succeeds; the seed is back afterwards.
  std::string TextAfter(const Change& change) {
    // Runs the change once without faults to learn the expected text, then seeds again. The check
    // that the text differs guards against a change that does nothing, for which the later
    // comparisons would prove little.
    EXPECT_EQ(change.run(nimbo_), 0) << change.name;
    std::string after = StandIn::RegistryText();
    EXPECT_NE(after, seeded_) << change.name;
    EXPECT_TRUE(StandIn::LoadRegistryText(SEED));
    return after;
  }

  // Opened once in SetUp and used across every reseeding and reload, so an open key must keep
  // working through both.
  HKEY nimbo_ = nullptr;
  std::string seeded_;
};

TEST_F(RegistrySaveTest, AFailedSaveTakesTheChangeBackAndKeepsTheFile) {
  const struct {
    Fault point;
    // One fault stops the save before anything is written, the other while it is writing.
    DWORD error;
  } faults[] = {{Fault::FILE_OPEN, ERROR_ACCESS_DENIED}, {Fault::FILE_WRITE, ERROR_DISK_FULL}};
  for (const Change& change : Changes()) {
    const std::string after = TextAfter(change);
    for (const auto& fault : faults) {
      const std::string file = ReadHostFile("registry.txt");
      StandIn::InjectFault(fault.point, fault.error);
      // Registry calls return their error, so the last error must stay at the value set here even
      // though the file work below them failed.
      SetLastError(ERROR_FILE_EXISTS);
      EXPECT_EQ(change.run(nimbo_), static_cast<LONG>(fault.error)) << change.name;
      EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS) << change.name;
      EXPECT_EQ(StandIn::RegistryText(), seeded_) << change.name;
      EXPECT_EQ(ReadHostFile("registry.txt"), file) << change.name;
      EXPECT_FALSE(HostFileExists("registry.txt.new")) << change.name;
      // The first comparison saw the tree in memory; after the reload the same comparison shows
      // what the file holds.
      StandIn::ReloadRegistry();
      EXPECT_EQ(StandIn::RegistryText(), seeded_) << change.name;
    }
    // The same change must succeed once the fault is spent, which shows that taking it back left
    // nothing in the way.
    EXPECT_EQ(change.run(nimbo_), 0) << change.name;
    StandIn::ReloadRegistry();
    EXPECT_EQ(StandIn::RegistryText(), after) << change.name;
    ASSERT_TRUE(StandIn::LoadRegistryText(SEED));
  }
}

// Each run reloads the file, as after a restart, so running out of memory
// while loading it is swept too.
TEST_F(RegistrySaveTest, OutOfMemoryLeavesTreeAndFileAsTheyWere) {
  for (const Change& change : Changes()) {
    const std::string after = TextAfter(change);
    const std::string file = ReadHostFile("registry.txt");
    uint64_t failures = SweepAllocationFailures([&] {
      StandIn::ReloadRegistry();
      const LONG error = change.run(nimbo_);
      // Allocations after the change are not part of the sweep.
      if (!CoreAllocator::InjectedFailureHit()) CoreAllocator::FailNthAllocation(0);
      // A successful run is checked in memory and again from the file, then seeded anew for the
      // next run. A failed run needs no seeding, because tree and file must already be unchanged.
      if (error == 0) {
        EXPECT_EQ(StandIn::RegistryText(), after) << change.name;
        StandIn::ReloadRegistry();
        EXPECT_EQ(StandIn::RegistryText(), after) << change.name;
        EXPECT_TRUE(StandIn::LoadRegistryText(SEED));
      } else {
        EXPECT_EQ(error, static_cast<LONG>(ERROR_NOT_ENOUGH_MEMORY)) << change.name;
        EXPECT_EQ(StandIn::RegistryText(), seeded_) << change.name;
        EXPECT_EQ(ReadHostFile("registry.txt"), file) << change.name;
      }
    });
    // Several failures must have been hit, or the sweep would have covered little of the loading
    // and saving.
    EXPECT_GT(failures, 5u) << change.name;
  }
}

}  // namespace
}  // namespace wince
