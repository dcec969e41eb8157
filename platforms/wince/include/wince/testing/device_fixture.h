// Test support: a fresh device root in a temporary folder and the stand-in
// back at its defaults for each test, removed again afterwards.
#pragma once

#include <ftw.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "wince/stand_in.h"

namespace wince {

// The DejaVu files the fixture installs as the device's fonts.
inline constexpr const char* kDejaVuFolder = "/usr/share/fonts/truetype/dejavu/";
inline constexpr const char* kDejaVuFiles[] = {
    "DejaVuSans.ttf",      "DejaVuSans-Bold.ttf",     "DejaVuSans-Oblique.ttf", "DejaVuSans-BoldOblique.ttf",
    "DejaVuSerif.ttf",     "DejaVuSerif-Bold.ttf",    "DejaVuSerif-Italic.ttf", "DejaVuSansMono.ttf",
    "DejaVuSansMono-Bold.ttf"};

class DeviceFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    StandIn::Reset();
    const char* base = getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/nimbo-device-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    StandIn::SetDeviceRoot(root_);
  }

  void TearDown() override {
    StandIn::Reset();
    nftw(root_.c_str(), [](const char* path, const struct stat*, int, struct FTW*) { return remove(path); }, 16,
         FTW_DEPTH | FTW_PHYS);
  }

  // Writes a file under the root (host path relative to it).
  void WriteHostFile(const std::string& relative, const std::string& content) {
    std::string path = root_ + "/" + relative;
    for (size_t i = root_.size() + 1; i < path.size(); ++i) {
      if (path[i] == '/') mkdir(path.substr(0, i).c_str(), 0755);
    }
    std::ofstream(path, std::ios::binary) << content;
  }

  std::string ReadHostFile(const std::string& relative) {
    std::ifstream in(root_ + "/" + relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  bool HostFileExists(const std::string& relative) { return access((root_ + "/" + relative).c_str(), F_OK) == 0; }

  // The device's installed fonts: the DejaVu families in "\\Windows\\Fonts".
  void InstallFonts() {
    for (const char* name : kDejaVuFiles) {
      std::ifstream in(std::string(kDejaVuFolder) + name, std::ios::binary);
      ASSERT_TRUE(in) << name;
      WriteHostFile(std::string("Windows/Fonts/") + name,
                    std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    }
  }

  std::string root_;
};

}  // namespace wince
