// Preference files in memory for the tests: an ini file over a user, a
// global and a fixed layer, each given as its text (null: that file is
// absent), already loaded.
#pragma once

#include <gtest/gtest.h>

#include "core/prefs/ini_file.h"

// user_source (may be null) gets the user layer, to look at what a commit
// wrote.
inline IniFile* NewMemoryIni(const char* user, const char* global, const char* fixed,
                             MemoryIniSource** user_source = nullptr) {
  auto* file = new IniFile();
  file->CreateParts();
  const char* texts[IniFile::LAYER_COUNT] = {user, global, fixed};
  MemoryIniSource* sources[IniFile::LAYER_COUNT];
  for (int layer = 0; layer < IniFile::LAYER_COUNT; ++layer) {
    sources[layer] = new MemoryIniSource();
    if (texts[layer]) {
      EXPECT_EQ(STATUS_OK, sources[layer]->Init(texts[layer]));
    }
  }
  file->SetFile(sources[IniFile::LAYER_USER]);
  file->SetGlobalFile(sources[IniFile::LAYER_GLOBAL]);
  file->SetFixedFile(sources[IniFile::LAYER_FIXED]);
  EXPECT_EQ(STATUS_OK, file->Load());
  if (user_source) *user_source = sources[IniFile::LAYER_USER];
  return file;
}
