#include "core/prefs/host/registry_pref_import.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/base/status/raise.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/prefs/ini_file.h"
#include "core/prefs/pref_groups.h"

namespace {

struct FakeValue {
  std::u16string name;
  uint32_t type;
  std::u16string text;
  uint32_t number;
};

class FakeRegistry : public PrefRegistry {
 public:
  Status ForEachValue(const uni_char* key, PrefRegistryVisitor* visitor) override {
    auto found = keys.find(key);
    if (found == keys.end()) return STATUS_MISSING;
    for (const FakeValue& value : found->second) {
      Status status = visitor->Visit(value.name.c_str(), value.type, value.text.c_str(), value.number);
      if (status.IsError()) return status;
    }
    return STATUS_OK;
  }
  Status WriteString(const uni_char* key, const uni_char* name, const uni_char* text) override {
    writes.push_back(std::u16string(key) + u"|" + name + u"=" + text);
    return STATUS_OK;
  }
  Status WriteNumber(const uni_char* key, const uni_char* name, uint32_t number) override {
    writes.push_back(std::u16string(key) + u"|" + name + u"=#" + static_cast<char16_t>(u'0' + number));
    return STATUS_OK;
  }
  std::map<std::u16string, std::vector<FakeValue>> keys;
  std::vector<std::u16string> writes;
};

TEST(RegistryImportTest, ImportsKnownKeysOnlyAndWritesChangesBack) {
  IniFile prefs;
  prefs.CreateParts();
  prefs.SetFile(new MemoryIniSource());
  ASSERT_EQ(STATUS_OK, prefs.Load());
  NetworkPrefGroup network;
  UiPrefGroup ui;
  ASSERT_EQ(STATUS_OK, network.Load(&prefs));
  ASSERT_EQ(STATUS_OK, ui.Load(&prefs));
  PrefGroup* groups[] = {&ui, &network};

  FakeRegistry registry;
  registry.keys[u"Software\\Nimbo\\Proxy"] = {{u"HTTP server", PREF_REGISTRY_STRING, u"old.example:80", 0}};
  registry.keys[u"Software\\Nimbo\\Prefs\\Proxy"] = {
      {u"HTTP server", PREF_REGISTRY_STRING, u"proxy.example:8080", 0},
      {u"Use HTTP", PREF_REGISTRY_NUMBER, u"", 1},
      {u"Evil\r\n[User Prefs]", PREF_REGISTRY_STRING, u"x", 0},
      {u"Unknown Key", PREF_REGISTRY_STRING, u"x", 0},
      {u"Use HTTPS", 3 /* binary */, u"", 1},
  };
  registry.keys[u"Software\\Nimbo\\Prefs\\User Prefs"] = {{u"Offline Mode", PREF_REGISTRY_NUMBER, u"", 1},
                                                           {u"Enable Cookies", PREF_REGISTRY_NUMBER, u"", 9}};
  RegistryPrefImport import(&registry);
  int32_t imported = 0;
  ASSERT_EQ(STATUS_OK, RecoveryFrame::Run([&] { imported = import.ImportRegistryPrefs(groups, 2); }));
  EXPECT_EQ(4, imported);

  UniString server;
  ASSERT_EQ(STATUS_OK, network.GetString(&server, network.FindString("Proxy", "HTTP server")));
  EXPECT_EQ(0, server.Compare(u"proxy.example:8080"));
  EXPECT_EQ(1, network.GetInt(network.FindInt("Proxy", "Use HTTP")));
  EXPECT_EQ(1, network.GetInt(network.FindInt("User Prefs", "Offline Mode")));
  EXPECT_EQ(3, network.GetInt(network.FindInt("User Prefs", "Enable Cookies")));  // 9 out of range
  EXPECT_FALSE(prefs.HasSection("Evil"));
  EXPECT_TRUE(registry.writes.empty());

  EXPECT_EQ(2, import.RegisterWith(groups, 2));
  ASSERT_EQ(STATUS_OK, network.WriteInt(network.FindInt("Proxy", "Use HTTP"), 0));
  ASSERT_EQ(STATUS_OK, network.WriteInt(network.FindInt("Proxy", "Use HTTPS"), 1));  // not imported: stays here
  ASSERT_EQ(1u, registry.writes.size());
  EXPECT_EQ(u"Software\\Nimbo\\Prefs\\Proxy|Use HTTP=#0", registry.writes[0]);
  network.RemoveListener(&import);
  ui.RemoveListener(&import);
}

// A raise out of the import (a group's write running out of memory) must
// not leave the import deaf to the changes it should write back.
TEST(RegistryImportTest, ChangesAreWrittenBackAfterAnImportThatRanOutOfMemory) {
  int raised = 0;
  for (uint64_t nth = 1;; ++nth) {
    IniFile prefs;
    prefs.CreateParts();
    prefs.SetFile(new MemoryIniSource());
    ASSERT_EQ(STATUS_OK, prefs.Load());
    NetworkPrefGroup network;
    ASSERT_EQ(STATUS_OK, network.Load(&prefs));
    PrefGroup* groups[] = {&network};
    FakeRegistry registry;
    registry.keys[u"Software\\Nimbo\\Proxy"] = {{u"Use HTTP", PREF_REGISTRY_NUMBER, u"", 1}};
    registry.keys[u"Software\\Nimbo\\Prefs\\User Prefs"] = {{u"Offline Mode", PREF_REGISTRY_NUMBER, u"", 1}};
    RegistryPrefImport import(&registry);
    CoreAllocator::FailNthAllocation(nth);
    Status status = RecoveryFrame::Run([&] { (void)import.ImportRegistryPrefs(groups, 1); });
    bool hit = CoreAllocator::InjectedFailureHit();
    CoreAllocator::FailNthAllocation(0);
    if (!hit) break;
    EXPECT_EQ(STATUS_NO_MEMORY, status);
    if (import.ImportedCount() == 0) continue;
    ++raised;
    ASSERT_EQ(1, import.RegisterWith(groups, 1));
    ASSERT_EQ(STATUS_OK, network.WriteInt(network.FindInt("Proxy", "Use HTTP"), 0));
    EXPECT_EQ(1u, registry.writes.size()) << "failing allocation " << nth;
    network.RemoveListener(&import);
  }
  EXPECT_GT(raised, 0);
}

}  // namespace

namespace {

class Warnings : public DebuggerProxyWarning {
 public:
  void ProxyHostNotLoopback(const uni_char*) override { ++count; }
  int count = 0;
};

TEST(DebuggerPrefGroupTest, OnlyLoopbackProxyHostPassesWithoutWarning) {
  DebuggerPrefGroup debugger;
  ASSERT_EQ(STATUS_OK, debugger.Load(nullptr));
  Warnings warnings;
  debugger.SetProxyWarning(&warnings);
  EXPECT_EQ(0, debugger.GetInt(0));  // "Proxy Auto Connect"
  EXPECT_EQ(7001, debugger.GetInt(1));
  EXPECT_EQ(STATUS_OUT_OF_RANGE, debugger.WriteInt(1, 70000));
  for (const uni_char* host : {u"127.0.0.1", u"localhost", u"127.1.2.3", u"::1"}) {
    EXPECT_EQ(STATUS_OK, debugger.WriteString(DebuggerPrefGroup::PROXY_HOST, host));
  }
  EXPECT_EQ(0, warnings.count);
  EXPECT_EQ(STATUS_OK, debugger.WriteString(DebuggerPrefGroup::PROXY_HOST, u"Debug.Example"));
  EXPECT_EQ(1, warnings.count);
  EXPECT_EQ(STATUS_BAD_FORMAT, debugger.WriteString(DebuggerPrefGroup::PROXY_HOST, u"a b\r\n"));
  EXPECT_EQ(STATUS_BAD_FORMAT, debugger.WriteString(DebuggerPrefGroup::PROXY_HOST, u"127.0.0.1.evil:80"));
  EXPECT_EQ(1, warnings.count);
}

}  // namespace
