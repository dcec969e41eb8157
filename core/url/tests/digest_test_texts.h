// Reading and checking Digest texts in tests: parameters, the fields of a
// "Digest ..." credential and MD5 in hexadecimal over libcrypto.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

#include "core/url/headers/name_value_list.h"
#include "core/url/tests/digest_test_doubles.h"

namespace digest_testing {

// The name=value parameters of a challenge or Authentication-Info text.
inline Own<NameValueList> Parameters(const std::string& text) {
  auto list = MakeOwn<NameValueList>(NV_TABLE_AUTHENTICATION_WORDS);
  EXPECT_EQ(STATUS_OK, list->Parse(text, NV_PARSE_FEATURES));
  return list;
}

// The fields of a "Digest ..." text.
inline std::map<std::string, std::string> Fields(const std::string& text) {
  EXPECT_EQ(0u, text.find("Digest ")) << text;
  Own<NameValueList> list = Parameters(text.substr(7));
  std::map<std::string, std::string> fields;
  for (const NameValueItem* item = list->First(); item; item = list->Next(item)) {
    fields[std::string(item->Name())] = std::string(item->Value());
  }
  return fields;
}

inline std::string Md5Hex(const std::string& text) {
  LibcryptoMd5 hash;
  hash.Update(text.data(), text.size());
  uint8_t raw[DIGEST_MD5_BYTES];
  hash.Finish(raw);
  char hex[DIGEST_HEX_LENGTH + 1];
  for (size_t i = 0; i < DIGEST_MD5_BYTES; ++i) std::snprintf(hex + 2 * i, 3, "%02x", raw[i]);
  return hex;
}

}  // namespace digest_testing
