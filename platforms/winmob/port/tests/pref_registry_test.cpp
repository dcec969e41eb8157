#include "platforms/winmob/port/win_pref_registry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <wince/registry.h>
#include <wince/testing/device_fixture.h>

#include "core/base/status/raise.h"
#include "core/base/testing/alloc_failure_sweep.h"

namespace {

using wince::StandIn;

constexpr const uni_char* USER_PREFS = u"Software\\Nimbo\\Prefs\\User Prefs";

// One visited value, with the name and text copied so that they outlast the walk.
struct Seen {
  std::u16string name;
  uint32_t type;
  std::u16string text;
  uint32_t number;
};

class RecordingVisitor : public PrefRegistryVisitor {
 public:
  Status Visit(const uni_char* name, uint32_t type, const uni_char* text, uint32_t number) override {
    // A number arrives with a null text, which is stored as an empty string because a
    // std::u16string cannot be built from null.
    seen.push_back(Seen{name, type, text ? text : u"", number});
    // The size is at least 1 after the push, so a stop_after of 0 never matches and the walk runs
    // to its end.
    return seen.size() == stop_after ? STATUS_ERROR : STATUS_OK;
  }
  std::vector<Seen> seen;
  size_t stop_after = 0;
};

// The size is in bytes and is stored as given, so the caller decides whether a string's terminator
// is included.
void SetValue(const uni_char* key, const uni_char* name, wince::DWORD type, const void* data, wince::DWORD size) {
  wince::HKEY opened = nullptr;
  ASSERT_EQ(wince::RegCreateKeyExW(wince::HKEY_CURRENT_USER, key, 0, nullptr, 0, wince::KEY_WRITE, nullptr, &opened,
                                   nullptr),
            0);
  ASSERT_EQ(wince::RegSetValueExW(opened, name, 0, type, static_cast<const wince::BYTE*>(data), size), 0);
  wince::RegCloseKey(opened);
}

class PrefRegistryTest : public wince::DeviceFixture {
 protected:
  void SetUp() override {
    wince::DeviceFixture::SetUp();
    wince::DWORD one = 1;
    SetValue(USER_PREFS, u"offline mode", wince::REG_DWORD, &one, sizeof(one));  // any case
    // 20 characters and the terminator at 2 bytes each make 42 bytes. The proxy value below has 10
    // characters and passes 20 bytes, which leaves the terminator out.
    SetValue(USER_PREFS, u"Home URL", wince::REG_SZ, u"http://home.example/", 42);
    SetValue(USER_PREFS, u"Enable Cookies", wince::REG_BINARY, "\x01", 1);  // a type the import does not take
    SetValue(USER_PREFS, u"Not A Preference", wince::REG_SZ, u"x", 4);
    // Stored without its terminator.
    SetValue(u"Software\\Nimbo\\Proxy", u"HTTP server", wince::REG_SZ, u"proxy:8080", 20);
  }
  WinPrefRegistry registry_;
};

TEST_F(PrefRegistryTest, AWalkReadsThePreferenceNamesOfTheKeysSection) {
  RecordingVisitor visitor;
  ASSERT_EQ(registry_.ForEachValue(USER_PREFS, &visitor), STATUS_OK);
  // Four values were stored under this key. The binary one and the one whose name is no preference
  // are passed over without ending the walk.
  ASSERT_EQ(visitor.seen.size(), 2u);
  bool number = false;
  bool text = false;
  for (const Seen& value : visitor.seen) {
    if (value.type == PREF_REGISTRY_NUMBER) {
      // The name comes back in the preference's own spelling, not as the "offline mode" that was
      // stored.
      EXPECT_EQ(value.name, u"Offline Mode");
      EXPECT_EQ(value.number, 1u);
      number = true;
    } else {
      EXPECT_EQ(value.type, PREF_REGISTRY_STRING);
      EXPECT_EQ(value.name, u"Home URL");
      EXPECT_EQ(value.text, u"http://home.example/");
      text = true;
    }
  }
  // The loop accepts the values in either order, so the two flags prove that one of each kind
  // came.
  EXPECT_TRUE(number && text);

  RecordingVisitor proxy;
  ASSERT_EQ(registry_.ForEachValue(u"Software\\Nimbo\\Proxy", &proxy), STATUS_OK);
  ASSERT_EQ(proxy.seen.size(), 1u);
  // The text must end after its 10 characters although the stored bytes hold no terminator.
  EXPECT_EQ(proxy.seen[0].text, u"proxy:8080");

  RecordingVisitor none;
  EXPECT_EQ(registry_.ForEachValue(u"Software\\Nimbo\\Prefs\\Missing", &none), STATUS_MISSING);
  EXPECT_TRUE(none.seen.empty());
}

TEST_F(PrefRegistryTest, AVisitorsFailureEndsTheWalk) {
  RecordingVisitor visitor;
  visitor.stop_after = 1;
  // The walk returns the visitor's own status, and the second accepted value is not visited.
  EXPECT_EQ(registry_.ForEachValue(USER_PREFS, &visitor), STATUS_ERROR);
  EXPECT_EQ(visitor.seen.size(), 1u);
}

TEST_F(PrefRegistryTest, WritesCreateTheKeyAndSurviveARestart) {
  // SetUp seeds Software\Nimbo\Proxy but not this key, so WriteString has to create it.
  const uni_char* key = u"Software\\Nimbo\\Prefs\\Proxy";
  ASSERT_EQ(registry_.WriteString(key, u"HTTP server", u"other:3128"), STATUS_OK);
  ASSERT_EQ(registry_.WriteNumber(USER_PREFS, u"Offline Mode", 0), STATUS_OK);
  // The values are read again after a reload, so they must have reached the store and not just
  // memory.
  StandIn::ReloadRegistry();
  RecordingVisitor proxy;
  ASSERT_EQ(registry_.ForEachValue(key, &proxy), STATUS_OK);
  ASSERT_EQ(proxy.seen.size(), 1u);
  EXPECT_EQ(proxy.seen[0].text, u"other:3128");
  RecordingVisitor prefs;
  ASSERT_EQ(registry_.ForEachValue(USER_PREFS, &prefs), STATUS_OK);
  for (const Seen& value : prefs.seen) {
    if (value.type == PREF_REGISTRY_NUMBER) {
      // Registry names ignore case, so the write replaced the seeded 1 and did not add a second
      // value beside it.
      EXPECT_EQ(value.number, 0u);
    }
  }
}

TEST_F(PrefRegistryTest, OutOfMemoryEndsTheWalkWithMinusTwo) {
  uint64_t failures = SweepAllocationFailures([this] {
    RecordingVisitor visitor;
    // The double's own list may run out of memory as well.
    Status status = RecoveryFrame::Run([&] { return registry_.ForEachValue(USER_PREFS, &visitor); });
    EXPECT_TRUE(status == STATUS_OK || status == STATUS_NO_MEMORY || status == STATUS_MISSING) << status.Value();
  });
  // Guards against a sweep that passes because no allocation was ever made to fail.
  EXPECT_GT(failures, 0u);
}

}  // namespace
