// The numbered settings of the embedding interface: each integer and string
// setting id names one preference of one group, with the conversion its
// value goes through on the way to and from the host. The rows are in
// druv_setting_table.inc.
#pragma once

#include <cstdint>

enum DruvSettingConversion : uint8_t {
  SETTING_VALUE,         // as stored
  SETTING_NONZERO_IS_3,  // read 1 or 0, stored 3 or 0
  SETTING_NONZERO_IS_1,  // stored 1 or 0
  SETTING_IMAGES_ALL,    // "Show Images" is 3
  SETTING_IMAGES_SOME,   // "Show Images" is not 1
  SETTING_FONT_SIZE,     // the low 30 bits; SETTING_NO_REFORMAT skips the reformat
  SETTING_COLOUR,        // 0xRRGGBB to the host, 0x00BBGGRR stored
  SETTING_MODE_SWITCH,   // a switch of the current document mode
  SETTING_PROTOCOL,      // also a protocol switch of the security options
};

enum DruvStringSettingKind : uint8_t {
  STRING_SETTING_PREFERENCE,
  STRING_SETTING_LANGUAGE_FILE,    // the file preference, read as its file's name
  STRING_SETTING_DOWNLOAD_FOLDER,  // the path of the download folder
  STRING_SETTING_NONE,             // always fails
};

struct DruvIntSetting {
  uint32_t id;
  int32_t group;
  const char* section;
  const char* key;
  DruvSettingConversion conversion;
  int32_t extra;
  bool writable;
};

struct DruvStringSetting {
  uint32_t id;
  int32_t group;
  const char* section;
  const char* key;
  DruvStringSettingKind kind;
  bool writable;
};

// Protocols of the security switches, in the extra word.
inline constexpr int32_t SETTING_SSL2 = 2;
inline constexpr int32_t SETTING_SSL3 = 3;
inline constexpr int32_t SETTING_TLS10 = 10;

// The row of the id, or null for an unknown id.
const DruvIntSetting* FindIntSetting(uint32_t id) noexcept;
const DruvStringSetting* FindStringSetting(uint32_t id) noexcept;
// Every row, for walking the table.
const DruvIntSetting* IntSettingRows(int32_t* count) noexcept;
const DruvStringSetting* StringSettingRows(int32_t* count) noexcept;
