// The security settings over a fresh profile folder, with the URL and
// security modules, and the python3 writer and reader of the security
// files' layout (security_files.py).
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <wince/stand_in.h>

#include "core/base/console/console_module.h"
#include "core/base/testing/core_fixture.h"
#include "core/base/time/current_time.h"
#include "core/file/tests/device_folder_fixture.h"
#include "core/security/security_module.h"
#include "core/security/settings/cert_store_table.h"
#include "core/security/tls/tls_server_info.h"
#include "core/security/tls/tls_settings.h"
#include "core/url/model/url_host.h"
#include "core/url/service/url_module.h"

namespace settings_testing {

// Used by both Write and Read, so the two directions share one description of the layout.
inline const std::string SCRIPT = std::string(NIMBO_SOURCE_DIR) + "/core/security/tests/security_files.py";

inline std::string Hex(const ByteArray& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < bytes.Length(); ++i) {
    out += digits[bytes.Data()[i] >> 4];
    out += digits[bytes.Data()[i] & 15];
  }
  return out;
}

// Four lower-case digits for each suite, in list order and with nothing between: ids 0x002f and
// 0x000a give "002f000a". The fifth char of the buffer holds the terminator.
inline std::string SuiteHex(const CipherSuiteList& list) {
  std::string out;
  char pair[5];
  for (size_t i = 0; i < list.Vector().Count(); ++i) {
    std::snprintf(pair, sizeof pair, "%04x", list.Vector().At(i)->Id());
    out += pair;
  }
  return out;
}

// Joins a core with its modules to a device folder on disk, so settings can be written by the
// script and read by the program, or the other way round.
class SettingsFixture : public CoreFixture, public DeviceFolder {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    DeviceFolder::SetUp();
    // Set before the URL module is installed, so a host that goes away takes its server info with
    // it.
    UrlHostSecurityHooks hooks;
    hooks.delete_server_info = &TlsDeleteHostServerInfo;
    SetUrlHostSecurityHooks(hooks);
    ASSERT_EQ(g_core.InstallModule(ConsoleModule::SLOT, &console_), STATUS_OK);
    ASSERT_EQ(g_core.InstallModule(UrlModule::SLOT, &urls_), STATUS_OK);
    ASSERT_EQ(g_core.InstallModule(SecurityModule::SLOT, &security_), STATUS_OK);
    ASSERT_EQ(InitCore(), STATUS_OK);
    // Taken once at set-up, so a test can build and compare times against one fixed moment.
    now_ = GetCurrentTimeSeconds();
  }
  // The hooks stay until the core is down, so hosts deleted during that shutdown still find them.
  // The folder goes last.
  void TearDown() override {
    CoreFixture::TearDown();
    SetUrlHostSecurityHooks(UrlHostSecurityHooks());
    DeviceFolder::TearDown();
  }

  std::string Path(const std::u16string& name) { return Host(u"\\Profile\\" + name).string(); }

  // The file made by the python3 writer from its record lines.
  void Write(const std::u16string& name, uint32_t version, const std::string& lines, long cut = -1) {
    // Puts an empty file at the device path first, so the script then writes to a host path that
    // exists.
    PutFile(u"\\Profile\\" + name, "");
    const std::string input = root_ + "/records.txt";
    std::ofstream(input) << lines;
    std::string command = "python3 " + SCRIPT + " write '" + Path(name) + "' " + std::to_string(version);
    // A negative cut means that no such argument is passed at all, which keeps 0 usable as a
    // value.
    if (cut >= 0) command += " " + std::to_string(cut);
    ASSERT_EQ(std::system((command + " < '" + input + "'").c_str()), 0) << command;
  }

  // The python3 reader's lines for a file.
  std::string Read(const std::u16string& name, const std::string& nested) {
    // Error output is read along with the rest, so a failing script shows up in the compared text.
    // The path stands in single quotes, so a name must not contain one.
    const std::string command = "python3 " + SCRIPT + " read '" + Path(name) + "' " + nested + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    char buffer[4096];
    while (pipe && fgets(buffer, sizeof buffer, pipe)) out += buffer;
    if (pipe) pclose(pipe);
    return out;
  }

  Own<TlsSettings> Fresh() { return TlsSettings::Create(0, TlsSettings::PROFILE_FOLDER); }

  // A missing list counts as -1, which keeps it apart from an empty one at 0.
  static int Count(const ListHead* list) { return list ? list->Count() : -1; }
  // Counts n from zero and gives null past the end: At(list, 2) on two entries is null. The list
  // itself must not be null, and its items must be CertStoreEntry objects.
  static CertStoreEntry* At(const ListHead* list, int n) {
    ListItem* item = list->First();
    while (item && n-- > 0) item = item->Next();
    return static_cast<CertStoreEntry*>(item);
  }

  // Gives null when the service hands back no host, though the lookup must still answer STATUS_OK.
  UrlHost* KnownHost(const char* name) {
    UrlHost* host = nullptr;
    EXPECT_EQ(urls_.Service()->GetHost(name, false, &host), STATUS_OK);
    return host;
  }

  ConsoleModule console_;
  UrlModule urls_;
  SecurityModule security_;
  uint32_t now_ = 0;
};

}  // namespace settings_testing
