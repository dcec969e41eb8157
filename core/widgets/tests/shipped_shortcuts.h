// Loads the shipped data/input.ini into a router, as the program does.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "core/base/status/raise.h"
#include "core/prefs/ini_file.h"
#include "core/prefs/input/input_router.h"

namespace widgets_test {

// The ASSERT macros need a void function and leave just this one on failure, so a calling test
// goes on unless it checks for fatal failures.
inline void LoadShippedShortcuts(InputRouter* router) {
  std::ifstream in(std::string(NIMBO_SOURCE_DIR) + "/data/input.ini", std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  const std::string text = bytes.str();
  // A file that could not be opened also ends up here, as empty text.
  ASSERT_FALSE(text.empty());
  IniFile ini;
  ASSERT_EQ(RecoveryFrame::Run([&] {
              auto* source = new MemoryIniSource();  // the ini file takes it over
              // Nothing owns the source until SetFile, so it is deleted by hand before raising;
              // RecoveryFrame::Run turns the raise into a status.
              if (source->Init(text.data(), static_cast<int32_t>(text.size())).IsError()) {
                delete source;
                RaiseNoMemory();
              }
              ini.CreateParts();
              ini.SetFile(source);
            }),
            STATUS_OK);
  ASSERT_EQ(ini.Load(), STATUS_OK);
  ASSERT_EQ(router->LoadShortcuts(ini), STATUS_OK);
}

}  // namespace widgets_test
