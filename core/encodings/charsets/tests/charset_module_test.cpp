#include "core/encodings/charsets/charset_module.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <typeinfo>

#include "core/base/file/tests/device_folder_fixture.h"
#include "core/base/status/raise.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/encodings/charsets/single_byte_converters.h"
#include "core/prefs/folder_table.h"

namespace {

class CharsetModuleTest : public testing::Test {
 protected:
  void SetUp() override {
    device_.SetUp();
    resolver_.folders[FOLDER_PROFILE_ROOT] = u"\\Program";
    SetCoreFolderResolver(&resolver_);
  }
  void TearDown() override { device_.TearDown(); }

  void PutShippedFile() {
    std::ifstream in(std::string(NIMBO_SOURCE_DIR) + "/data/encoding.bin", std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    device_.PutFile(u"\\Program\\encoding.bin", bytes.str());
  }

  static Status Init(CharsetModule* module) {
    return RecoveryFrame::Run([module] { module->Init(CoreStartupInfo()); });
  }

  DeviceFolder device_;
  TestFolderResolver resolver_;
};

TEST_F(CharsetModuleTest, InstallsTheFactoryAndTheTableHook) {
  PutShippedFile();
  CharsetModule module;
  ASSERT_EQ(Init(&module), STATUS_OK);
  EXPECT_EQ(GetCharsetConverterFactory() != nullptr, true);
  const uni_char* table = GetWindows1252Table();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table[0], 0x20AC);
  EXPECT_EQ(table[1], 0x81);
  EXPECT_EQ(table[31], 0x178);
  // The built-in charsets have the first ids.
  EXPECT_STREQ(module.Registry().NameOf(1), "utf-8");
  EXPECT_EQ(module.Registry().IdOf("koi8-r"), 36);
  Own<CharsetDecoder> decoder;
  ASSERT_EQ(CharsetDecoder::CreateFromName("koi8-r", &decoder), STATUS_OK);
  EXPECT_EQ(typeid(*decoder), typeid(SingleByteDecoder));
  decoder.reset();
  EXPECT_GT(module.ReleaseCaches(false), 0);
  EXPECT_EQ(module.ReleaseCaches(false), 0);

  // Made again over a fresh store, the ids stay the same.
  ASSERT_EQ(Init(&module), STATUS_OK);
  EXPECT_EQ(module.Registry().IdOf("koi8-r"), 36);

  module.Destroy();
  EXPECT_EQ(GetCharsetConverterFactory(), nullptr);
  EXPECT_EQ(GetWindows1252Table(), nullptr);
  EXPECT_EQ(module.Tables(), nullptr);
  EXPECT_EQ(module.Registry().Count(), 0);
  module.Destroy();
}

TEST_F(CharsetModuleTest, WithoutTheFileTheTableFreeCharsetsRemain) {
  CharsetModule module;
  ASSERT_EQ(Init(&module), STATUS_OK);
  EXPECT_EQ(GetWindows1252Table(), nullptr);
  Own<CharsetDecoder> decoder;
  ASSERT_EQ(CharsetDecoder::CreateFromName("latin1", &decoder), STATUS_OK);
  EXPECT_EQ(typeid(*decoder), typeid(Latin1Decoder));
  EXPECT_EQ(CharsetDecoder::CreateFromName("koi8-r", &decoder), STATUS_NOT_SUPPORTED);
  module.Destroy();
}

TEST_F(CharsetModuleTest, OutOfMemoryRaisesAndLeavesNothingInstalled) {
  PutShippedFile();
  uint64_t runs = SweepAllocationFailures([] {
    CharsetModule module;
    Status status = Init(&module);
    EXPECT_TRUE(status == STATUS_OK || status == STATUS_NO_MEMORY);
    EXPECT_EQ(status == STATUS_OK, GetCharsetConverterFactory() != nullptr);
    module.Destroy();
  });
  EXPECT_GT(runs, 2u);
}

}  // namespace
