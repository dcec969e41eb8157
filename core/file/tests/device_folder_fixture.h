// A fresh device root for each test, so the core file object runs over the
// real platform file and the stand-in, with a folder resolver that maps
// folder ids to device folders.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include <wince/stand_in.h>

#include "core/file/core_file.h"

class TestFolderResolver : public CoreFolderResolver {
 public:
  Status GetFolderPath(int32_t folder_id, UniString* path) override {
    auto it = folders.find(folder_id);
    if (it == folders.end()) return STATUS_FILE_NOT_FOUND;
    return path->Set(it->second.c_str());
  }
  std::map<int32_t, std::u16string> folders;
};

// The device root and resolver; tests with other bases hold one.
class DeviceFolder {
 public:
  void SetUp() {
    char pattern[] = "/tmp/nimbo-files-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    wince::StandIn::SetDeviceRoot(root_);
    resolver_.folders[FOLDER_ID_PROFILE] = u"\\Profile";
    resolver_.folders[FOLDER_ID_JS_PLUGINS] = u"\\Profile\\jsplugins\\";
    SetCoreFolderResolver(&resolver_);
  }
  void TearDown() {
    SetCoreFolderResolver(nullptr);
    SetCoreArchiveFactory(nullptr);
    wince::StandIn::Reset();
    std::filesystem::remove_all(root_);
  }

  std::filesystem::path Host(const std::u16string& device_path) {
    return wince::StandIn::HostPath(device_path);
  }
  void PutFile(const std::u16string& device_path, const std::string& bytes) {
    std::filesystem::path host = Host(device_path);
    std::filesystem::create_directories(host.parent_path());
    std::ofstream(host, std::ios::binary) << bytes;
  }
  std::string Contents(const std::u16string& device_path) {
    std::ifstream in(Host(device_path), std::ios::binary);
    if (!in) return "<missing>";
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
  }
  // The names in a device folder, sorted, joined by spaces.
  std::string Listing(const std::u16string& device_folder) {
    std::map<std::string, int> names;
    for (const auto& entry : std::filesystem::directory_iterator(Host(device_folder))) {
      names[entry.path().filename().string()] = 1;
    }
    std::string out;
    for (const auto& name : names) out += (out.empty() ? "" : " ") + name.first;
    return out;
  }

  std::string root_;
  TestFolderResolver resolver_;
};

class DeviceFolderFixture : public ::testing::Test, public DeviceFolder {
 protected:
  void SetUp() override { DeviceFolder::SetUp(); }
  void TearDown() override { DeviceFolder::TearDown(); }
};
