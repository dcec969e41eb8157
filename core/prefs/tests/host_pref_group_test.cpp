/*
 * Exercises preference values that hold for one host and override the global value, from the call
 * on a group to the text of the override file and back. A group takes an override and passes it to
 * the override store, whose Commit writes it to a string standing in for the disk. A second start
 * over the same string then plays the program's next run. That string and its exists flag belong
 * to the fixture and are the only state the two runs share, so a test has to commit before it
 * starts again. The last tests make allocations fail to show that group, store and file still
 * agree afterwards.
 */
#include "core/prefs/host/host_pref_group.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/base/status/raise.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/prefs/folder_pref_group.h"
#include "core/prefs/host/host_name.h"
#include "core/prefs/host/host_pref_reads.h"
#include "host_prefs_fixture.h"

namespace {

// Null gives an empty string; the list of refused host names contains a null that is passed
// through here for the trace.
std::string Narrow(const uni_char* text) {
  std::string out;
  for (; text && *text; ++text) out += static_cast<char>(*text);
  return out;
}

class ServerName : public PrefHostSource {
 public:
  // Keeps the pointer and makes no copy, so the name has to outlive this object. A string literal
  // does.
  explicit ServerName(const uni_char* name) : name_(name) {}
  const uni_char* GetHostName() const override { return name_; }

 private:
  const uni_char* name_;
};

class HostPrefGroupTest : public ::testing::Test {
 protected:
  // Outlives each start within a test, and googletest builds a new fixture for every test, so
  // nothing carries over between tests.
  std::string bytes_;
  bool exists_ = false;
};

// "override.ini" as a server may have left it: more automatic overrides than
// the cap (one host each, "h0.example" the oldest), cookies off for all.
std::string FileOfAutomaticOverrides(int count) {
  // Each host appears twice: in a section of its own with the value, and in the closing list,
  // where the order of the lines gives the age. The 1 in the list is not the cookie value;
  // h0.example reads 0, from its section.
  std::string hosts;
  std::string list = "[Automatic Overrides]\n";
  for (int i = 0; i < count; ++i) {
    std::string host = "h" + std::to_string(i) + ".example";
    hosts += "[" + host + "]\nUser Prefs|Enable Cookies=0\n";
    list += host + "|User Prefs|Enable Cookies=1\n";
  }
  return hosts + list;
}

std::u16string NumberedHost(int i) {
  std::u16string host = u"h";
  // The digits are ASCII, so widening them one by one is exact: 12 gives "h12.example", the name
  // the file builder above writes.
  for (char c : std::to_string(i)) host += static_cast<char16_t>(c);
  return host + u".example";
}

TEST_F(HostPrefGroupTest, HostOverrideWinsOverGlobalValueAndSaysSo) {
  HostPrefsStart start(&bytes_, &exists_);
  ASSERT_EQ(STATUS_OK, start.network.OverrideInt(u"Example.COM", NET_ENABLE_REFERRER, 0));

  bool overridden = false;
  EXPECT_EQ(0, start.network.GetInt(NET_ENABLE_REFERRER, u"example.com", &overridden));
  EXPECT_TRUE(overridden);
  // Any spelling of the host, and the host of a URL, finds the override.
  EXPECT_EQ(0, start.network.GetInt(NET_ENABLE_REFERRER, u"EXAMPLE.com.", nullptr));
  // User name, port, path and query of the URL do not stand in the way of the match.
  EXPECT_EQ(0, GetIntForUrl(&start.network, NET_ENABLE_REFERRER, u"http://me@Example.com:8080/a?b", &overridden));
  EXPECT_TRUE(overridden);
  ServerName server(u"example.com");
  EXPECT_EQ(0, ReadHostIntegerPref(&start.network, NET_ENABLE_REFERRER, &server));

  // Other hosts, no host and URLs without a host read the global value.
  EXPECT_EQ(1, start.network.GetInt(NET_ENABLE_REFERRER, u"www.example.com", &overridden));
  EXPECT_FALSE(overridden);
  EXPECT_EQ(1, start.network.GetInt(NET_ENABLE_REFERRER, nullptr, &overridden));
  EXPECT_FALSE(overridden);
  // Here example.com is part of the path, not the host.
  EXPECT_EQ(1, GetIntForUrl(&start.network, NET_ENABLE_REFERRER, u"file:///example.com/x"));
  EXPECT_EQ(1, ReadHostIntegerPref(&start.network, NET_ENABLE_REFERRER, nullptr));

  EXPECT_EQ(OVERRIDE_STATE_ACTIVE, start.network.OverrideState(u"example.com"));
  EXPECT_EQ(OVERRIDE_STATE_NONE, start.network.OverrideState(u"example.org"));

  // The global value changing leaves the host's own value alone.
  ASSERT_EQ(STATUS_OK, start.network.WriteInt(NET_ENABLE_REFERRER, 0));
  // Global value and override now trade places, 0 and 1, so reading the wrong one of the two can't
  // go unnoticed.
  ASSERT_EQ(STATUS_OK, start.network.OverrideInt(u"example.com", NET_ENABLE_REFERRER, 1));
  EXPECT_EQ(1, start.network.GetInt(NET_ENABLE_REFERRER, u"example.com", nullptr));
  EXPECT_EQ(0, start.network.GetInt(NET_ENABLE_REFERRER, u"example.org", nullptr));

  ASSERT_EQ(STATUS_OK, start.network.RemoveIntOverride(u"example.com", NET_ENABLE_REFERRER));
  // The host falls back to the current global value, 0, not to the default of 1. With its last
  // override gone it no longer counts as overridden.
  EXPECT_EQ(0, start.network.GetInt(NET_ENABLE_REFERRER, u"example.com", &overridden));
  EXPECT_FALSE(overridden);
  EXPECT_EQ(OVERRIDE_STATE_NONE, start.network.OverrideState(u"example.com"));
}

TEST_F(HostPrefGroupTest, OverrideWrittenAtRunTimeSurvivesCommitAndRestart) {
  {
    HostPrefsStart first(&bytes_, &exists_);
    // The last argument marks the override as the program's own. The next one leaves it out, so
    // the count after the restart is 1 although two hosts were written.
    ASSERT_EQ(STATUS_OK, first.network.OverrideInt(u"server.example:8080", NET_ENABLE_COOKIES, 0, true));
    ASSERT_EQ(STATUS_OK, first.network.OverrideString(u"phone.example", NET_PHONE_SOFTWARE, u"Phone/2.0"));
    ASSERT_EQ(STATUS_OK, first.store.Commit());
    EXPECT_FALSE(first.store.HasChanges());
  }
  EXPECT_NE(std::string::npos, bytes_.find("[server.example:8080]"));
  EXPECT_NE(std::string::npos, bytes_.find("User Prefs|Enable Cookies=0"));

  HostPrefsStart second(&bytes_, &exists_);
  bool overridden = false;
  EXPECT_EQ(0, second.network.GetInt(NET_ENABLE_COOKIES, u"server.example:8080", &overridden));
  EXPECT_TRUE(overridden);
  // The port is part of the host key, so port 8081 reads the global 3.
  EXPECT_EQ(3, second.network.GetInt(NET_ENABLE_COOKIES, u"server.example:8081", nullptr));
  UniString text;
  ASSERT_EQ(STATUS_OK, GetStringForUrl(&second.network, NET_PHONE_SOFTWARE, u"https://phone.example/", &text));
  EXPECT_EQ("Phone/2.0", Narrow(text.CStr()));
  EXPECT_TRUE(IsStringOverriddenForUrl(&second.network, NET_PHONE_SOFTWARE, u"https://phone.example/"));
  EXPECT_FALSE(IsStringOverriddenForUrl(&second.network, NET_PHONE_SOFTWARE, u"https://other.example/"));
  EXPECT_EQ(1, second.store.AutomaticCount());
}

TEST_F(HostPrefGroupTest, FailedCommitKeepsOverridePendingAndFileAsItWas) {
  HostPrefsStart start(&bytes_, &exists_);
  ASSERT_EQ(STATUS_OK, start.network.OverrideInt(u"a.example", NET_ENABLE_REFERRER, 0));
  // The switch is static and would make later commits fail too, so it is set back right after the
  // one call.
  SharedIniSource::fail_ = true;
  EXPECT_EQ(STATUS_DISK_FULL, start.store.Commit());
  SharedIniSource::fail_ = false;
  EXPECT_TRUE(bytes_.empty());
  EXPECT_TRUE(start.store.HasChanges());
  // Commits again without repeating the override, which shows that the failed attempt kept it
  // pending.
  EXPECT_EQ(STATUS_OK, start.store.Commit());
  EXPECT_NE(std::string::npos, bytes_.find("[a.example]"));
}

TEST_F(HostPrefGroupTest, HostileHostNamesAreRefusedAndNothingIsWritten) {
  HostPrefsStart start(&bytes_, &exists_);
  // Line breaks, brackets, "=" and "|" have a meaning in the file and would change its structure.
  // The others are malformed names, or ports that are empty, not a number or outside the valid
  // range. One dot at the end is allowed, as in "EXAMPLE.com." above, but two are not.
  const uni_char* hostile[] = {
      u"",           u"exa mple.com", u"a.com\r\n[User Prefs]", u"[a.com]", u"a=b",    u"host|User Prefs",
      u"a..b",       u".a.com",       u"a.com..",                u"a.com:0", u"a:70000", u"a.com:8o",
      u"a.com:",     u"a/b",          u"user@a.com",             u"a\tb",    nullptr,
  };
  for (const uni_char* host : hostile) {
    SCOPED_TRACE(Narrow(host));
    EXPECT_EQ(STATUS_BAD_FORMAT, start.network.OverrideInt(host, NET_ENABLE_REFERRER, 0));
    EXPECT_EQ(STATUS_BAD_FORMAT, start.network.OverrideString(host, NET_PHONE_SOFTWARE, u"x"));
  }
  EXPECT_FALSE(start.store.HasChanges());
  EXPECT_EQ(0, start.network.OverriddenHostCount());

  UniString key;
  // The key is in lower case and loses the dot before the port, but keeps the port.
  ASSERT_EQ(STATUS_OK, NormaliseHostKey(u"WWW.Example.COM.:443", &key));
  EXPECT_EQ("www.example.com:443", Narrow(key.CStr()));
}

TEST_F(HostPrefGroupTest, RefusesValuesRowsAndKeysTheTableOrFixedFileDoNotAllow) {
  // Each refusal below has its own cause: a key held by the fixed file, a value outside the range,
  // a row that takes no override, an index past the table, and a text with a line break.
  HostPrefsStart start(&bytes_, &exists_, "[User Prefs]\nEnable Referrer=1\n");
  EXPECT_EQ(STATUS_NOT_ALLOWED, start.network.OverrideInt(u"a.example", NET_ENABLE_REFERRER, 0));
  EXPECT_EQ(STATUS_OUT_OF_RANGE, start.network.OverrideInt(u"a.example", NET_ENABLE_COOKIES, 7));
  EXPECT_EQ(STATUS_NOT_ALLOWED, start.network.OverrideInt(u"a.example", NET_FREE_ROW, 0));
  EXPECT_EQ(STATUS_OUT_OF_RANGE, start.network.OverrideInt(u"a.example", 100000, 0));
  EXPECT_EQ(STATUS_BAD_FORMAT, start.network.OverrideString(u"a.example", NET_PHONE_SOFTWARE, u"a\r\nb"));
  EXPECT_FALSE(start.store.HasChanges());
}

// The fixed file's keys hold for every host: an override read from a file
// (a hand-made one, or the downloaded site list) cannot change them either.
TEST_F(HostPrefGroupTest, OverridesInTheFileDoNotChangeFixedKeys) {
  bytes_ = "[a.example]\nUser Prefs|Enable Referrer=0\nUser Prefs|Enable Cookies=0\n";
  exists_ = true;
  HostPrefsStart start(&bytes_, &exists_, "[User Prefs]\nEnable Referrer=1\n");
  // Starts as true, so the check below fails unless the call clears it.
  bool overridden = true;
  EXPECT_EQ(1, start.network.GetInt(NET_ENABLE_REFERRER, u"a.example", &overridden));
  EXPECT_FALSE(overridden);
  // Just the fixed key is passed over; the next line of the same host still counts.
  EXPECT_EQ(0, start.network.GetInt(NET_ENABLE_COOKIES, u"a.example", &overridden));
  EXPECT_TRUE(overridden);
}

TEST_F(HostPrefGroupTest, HandEditedFileLosesBadLinesOnly) {
  bytes_ =
      "[Good.Example]\n"
      "User Prefs|Enable Referrer=0\n"
      "User Prefs|Enable Cookies=9\n"  // out of range
      "User Prefs|No Such Key=1\n"
      "Enable Referrer=0\n"  // no section part
      "[bad host]\n"
      "User Prefs|Enable Referrer=0\n"
      "[cookies.example]\n"
      "User Prefs|Enable Cookies=banana\n"
      "User Prefs|Client Pull=0\n";
  exists_ = true;
  HostPrefsStart start(&bytes_, &exists_);
  EXPECT_EQ(0, start.network.GetInt(NET_ENABLE_REFERRER, u"good.example", nullptr));
  // The 9 is dropped, not cut to the nearest valid value, so the global 3 shows through. The valid
  // line above it in the same section is kept.
  EXPECT_EQ(3, start.network.GetInt(NET_ENABLE_COOKIES, u"good.example", nullptr));
  EXPECT_EQ(3, start.network.GetInt(NET_ENABLE_COOKIES, u"cookies.example", nullptr));
  // Row 67 is Client Pull. It is read although the line before it had no usable number.
  EXPECT_EQ(0, start.network.GetInt(67, u"cookies.example", nullptr));
  // good.example and cookies.example. The heading "bad host" is refused, and the line below it
  // must not be credited to the host before it.
  EXPECT_EQ(2, start.network.OverriddenHostCount());
}

TEST_F(HostPrefGroupTest, AutomaticOverridesAreCappedOldestFirst) {
  HostPrefsStart start(&bytes_, &exists_);
  ASSERT_EQ(STATUS_OK, start.network.OverrideInt(u"user.example", NET_ENABLE_REFERRER, 0));
  const int extra = 5;
  for (int i = 0; i < HostOverrideStore::MAX_AUTOMATIC_OVERRIDES + extra; ++i) {
    // Two letters count up with the first one fastest: 0 gives "haa", 5 gives "hfa", 26 gives
    // "hab". With five hosts too many, numbers 0 to 4 are dropped, so "haa" is gone while "hec",
    // number 56, remains.
    std::u16string host = u"h" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) +
                          std::u16string(1, static_cast<char16_t>(u'a' + i / 26)) + u".example:80";
    ASSERT_EQ(STATUS_OK, start.network.OverrideInt(host.c_str(), NET_ENABLE_COOKIES, 0, true));
  }
  EXPECT_EQ(HostOverrideStore::MAX_AUTOMATIC_OVERRIDES, start.store.AutomaticCount());
  bool overridden = true;
  EXPECT_EQ(3, start.network.GetInt(NET_ENABLE_COOKIES, u"haa.example:80", &overridden));
  EXPECT_FALSE(overridden);
  EXPECT_EQ(0, start.network.GetInt(NET_ENABLE_COOKIES, u"hec.example:80", &overridden));
  EXPECT_TRUE(overridden);
  // The user's own override is never dropped for the program's.
  EXPECT_EQ(0, start.network.GetInt(NET_ENABLE_REFERRER, u"user.example", nullptr));
}

TEST_F(HostPrefGroupTest, RewrittenAutomaticOverrideBecomesTheNewest) {
  const int cap = HostOverrideStore::MAX_AUTOMATIC_OVERRIDES;
  bytes_ = FileOfAutomaticOverrides(cap + 2);
  exists_ = true;
  {
    HostPrefsStart start(&bytes_, &exists_);
    // The oldest one, rewritten: it is kept, and the two after it go.
    ASSERT_EQ(STATUS_OK, start.network.OverrideInt(u"h0.example", NET_ENABLE_COOKIES, 1, true));
    EXPECT_EQ(cap, start.store.AutomaticCount());
    // Now the newest: a new one drops the oldest of the others instead.
    ASSERT_EQ(STATUS_OK, start.network.OverrideInt(u"new.example", NET_ENABLE_COOKIES, 2, true));
    EXPECT_EQ(cap, start.store.AutomaticCount());
    ASSERT_EQ(STATUS_OK, start.store.Commit());
  }
  HostPrefsStart next(&bytes_, &exists_);
  // Tells the sources apart by value: 1 and 2 were written by this test, 0 comes from the prepared
  // file and 3 is the global value. Rewriting h0 drops h1 and h2 to get back to the cap, then the
  // new host drops h3, so h4 is the oldest left.
  struct Case {
    const uni_char* host;
    int32_t value;
    bool overridden;
  } cases[] = {{u"h0.example", 1, true},  {u"new.example", 2, true}, {u"h1.example", 3, false},
               {u"h2.example", 3, false}, {u"h3.example", 3, false}, {u"h4.example", 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.host));
    bool overridden = !c.overridden;
    EXPECT_EQ(c.value, next.network.GetInt(NET_ENABLE_COOKIES, c.host, &overridden));
    EXPECT_EQ(c.overridden, overridden);
  }
}

TEST_F(HostPrefGroupTest, FileOverridesStayInsideTheStyleFolders) {
  // Declared before the group and so destroyed after it, as the group is given its address.
  HostOverrideStore store;
  store.SetFile(new SharedIniSource(&bytes_, &exists_));
  ASSERT_EQ(STATUS_OK, store.Load());
  FolderPrefGroup folders(nullptr);
  ASSERT_EQ(STATUS_OK, folders.Load(nullptr));
  ASSERT_EQ(STATUS_OK, folders.SetOverrideStore(&store));
  // The row of "Browser CSS File", the key used in the text at the end.
  const int32_t browser_css = 3;
  // Refused are steps to a parent folder, also in the middle of a path, paths from the root or a
  // drive, "." and empty parts, and the empty name. A plain subfolder, as in "sites/site.css", is
  // accepted.
  const uni_char* unsafe[] = {u"../secure/kiva.dat", u"\\windows\\x.css", u"/etc/x", u"C:x.css",
                              u"a/../../b.css",      u"./x.css",          u"a//b.css", u""};
  for (const uni_char* name : unsafe) {
    SCOPED_TRACE(Narrow(name));
    EXPECT_EQ(STATUS_NOT_ALLOWED, folders.OverrideString(u"site.example", browser_css, name));
  }
  EXPECT_EQ(OVERRIDE_STATE_NONE, folders.OverrideState(u"site.example"));

  ASSERT_EQ(STATUS_OK, folders.OverrideString(u"site.example", browser_css, u"sites/site.css"));
  // The state is a set of flags; a file override adds its own to the active one.
  EXPECT_EQ(OVERRIDE_STATE_ACTIVE | OVERRIDE_STATE_FILES, folders.OverrideState(u"site.example"));
  UniString name;
  int32_t folder = -1;
  ASSERT_EQ(STATUS_OK, folders.GetFileOverride(browser_css, u"site.example", &name, &folder));
  EXPECT_EQ("sites/site.css", Narrow(name.CStr()));
  EXPECT_TRUE(folder == FOLDER_ID_STYLES || folder == FOLDER_ID_USER_STYLES || folder == FOLDER_ID_MY_STYLES);

  // A file edited by hand to point elsewhere is not taken either.
  bytes_ = "[evil.example]\nUser Prefs|Browser CSS File=../../secure/kiva.dat\n";
  exists_ = true;
  // Loading again with the group attached is enough for the group to follow the new content of the
  // file.
  ASSERT_EQ(STATUS_OK, store.Load());
  EXPECT_EQ(OVERRIDE_STATE_NONE, folders.OverrideState(u"evil.example"));
}

TEST_F(HostPrefGroupTest, OverrideIntOutOfMemoryLeavesNothingHalfDone) {
  // Set up without failures; only the override itself runs short of memory.
  for (uint64_t nth = 1;; ++nth) {
    bytes_.clear();
    exists_ = false;
    auto start = std::make_unique<HostPrefsStart>(&bytes_, &exists_);
    // An override that was there before, so the failure branch can check that the count is still 1
    // and not 0 or 2.
    ASSERT_EQ(STATUS_OK, start->network.OverrideInt(u"b.example", NET_ENABLE_COOKIES, 0, true));
    CoreAllocator::FailNthAllocation(nth);
    Status status = start->network.OverrideInt(u"a.example", NET_ENABLE_REFERRER, 0, true);
    // Read before the failure is switched off, as setting it again may clear the record.
    bool hit = CoreAllocator::InjectedFailureHit();
    CoreAllocator::FailNthAllocation(0);
    bool overridden = false;
    int32_t value = start->network.GetInt(NET_ENABLE_REFERRER, u"a.example", &overridden);
    if (status.IsOk()) {
      EXPECT_EQ(0, value);
      EXPECT_TRUE(overridden);
    } else {
      EXPECT_EQ(STATUS_NO_MEMORY, status);
      EXPECT_EQ(1, value);
      EXPECT_FALSE(overridden);
      EXPECT_EQ(1, start->store.AutomaticCount());
      EXPECT_EQ(OVERRIDE_STATE_NONE, start->network.OverrideState(u"a.example"));
    }
    EXPECT_EQ(STATUS_OK, start->store.Commit());
    // b.example has a cookie override alone, so this line can come just from a.example. It must be
    // in the file exactly when the call reported success.
    EXPECT_EQ(status.IsOk(), bytes_.find("User Prefs|Enable Referrer=0") != std::string::npos);
    // No failure fired, so the call needs fewer than nth allocations and every one of them has
    // been tried.
    if (!hit) break;
  }
}

TEST_F(HostPrefGroupTest, OutOfMemoryWhileTrimmingAFullListKeepsGroupAndFileAlike) {
  const int loaded = HostOverrideStore::MAX_AUTOMATIC_OVERRIDES + 2;
  const std::string file = FileOfAutomaticOverrides(loaded);
  uint64_t run = 0;
  uint64_t failures = SweepAllocationFailures([&] {
    // Set up without failures; only the rewrite runs short of memory.
    CoreAllocator::FailNthAllocation(0);
    bytes_ = file;
    exists_ = true;
    auto start = std::make_unique<HostPrefsStart>(&bytes_, &exists_);
    CoreAllocator::FailNthAllocation(++run);
    Status status = start->network.OverrideInt(u"h0.example", NET_ENABLE_COOKIES, 1, true);
    // A failure that fired stays on the sweep's record; one that did not
    // must not fire in the checks.
    if (!CoreAllocator::InjectedFailureHit()) CoreAllocator::FailNthAllocation(0);
    bool overridden = false;
    if (status.IsError()) {
      EXPECT_EQ(STATUS_NO_MEMORY, status);
      // A failed rewrite leaves the old value 0 and the entry itself: h0, the oldest of a list two
      // over the cap, must not be lost to the trimming.
      EXPECT_EQ(0, start->network.GetInt(NET_ENABLE_COOKIES, u"h0.example", &overridden));
    } else {
      EXPECT_EQ(1, start->network.GetInt(NET_ENABLE_COOKIES, u"h0.example", &overridden));
    }
    EXPECT_TRUE(overridden);
    // What the group holds is what the next start reads.
    ASSERT_EQ(STATUS_OK, start->store.Commit());
    HostPrefsStart next(&bytes_, &exists_);
    // Compares every loaded host, since a trim cut short could drop an override from the group but
    // not from the file, or the reverse. Value and flag are both compared, because an override may
    // equal the global value.
    for (int i = 0; i < loaded; ++i) {
      std::u16string host = NumberedHost(i);
      SCOPED_TRACE(i);
      bool held = false;
      bool read = false;
      EXPECT_EQ(start->network.GetInt(NET_ENABLE_COOKIES, host.c_str(), &held),
                next.network.GetInt(NET_ENABLE_COOKIES, host.c_str(), &read));
      EXPECT_EQ(held, read);
    }
    EXPECT_EQ(start->store.AutomaticCount(), next.store.AutomaticCount());
  });
  EXPECT_GT(failures, 2u);
}

}  // namespace
