// The shipped table file in a device folder, a store over it and the
// factory installed, for the table converter tests; and the FNV-1a hash the
// committed rows of cases are checked with.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <span>
#include <sstream>
#include <string>

#include "core/encodings/charsets/charset_factory.h"
#include "core/encodings/charsets/charset_table_store.h"
#include "core/encodings/charsets/tests/converter_test_support.h"
#include "core/file/tests/device_folder_fixture.h"

namespace charsets_test {

inline uint32_t Fnv(const std::string& bytes) {
  uint32_t hash = 0x811C9DC5u;
  for (unsigned char byte : bytes) hash = (hash ^ byte) * 0x01000193u;
  return hash;
}

inline std::string HashText(const std::string& bytes) {
  char hash[9];
  snprintf(hash, sizeof hash, "%08x", Fnv(bytes));
  return hash;
}

inline std::string Utf16Le(const std::u16string& text) {
  std::string out;
  for (char16_t unit : text) {
    out.push_back(static_cast<char>(unit & 0xFF));
    out.push_back(static_cast<char>(unit >> 8));
  }
  return out;
}

inline std::string FromHex(const std::string& hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<char>(std::stoul(hex.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

// The same text and error count whole and in pieces of 1 and 3 bytes, into
// destinations of 1, 2 and 64 units.
inline void ExpectDecodes(CharsetDecoder& decoder, const std::string& bytes, const std::u16string& text,
                          int errors) {
  for (int piece : {0, 1, 3}) {
    for (int room : {1, 2, 64}) {
      SCOPED_TRACE(testing::Message() << "piece " << piece << " room " << room);
      Decoded decoded = Decode(decoder, bytes, piece, room);
      EXPECT_EQ(decoded.text, text);
      EXPECT_EQ(decoded.errors, errors);
    }
  }
}

// The same bytes and error count at the room the encoder asks for, a
// little more, and plenty.
inline void ExpectEncodes(CharsetEncoder& encoder, const std::u16string& text, const std::string& bytes,
                          int errors) {
  encoder.Reset();
  const int longest = encoder.LongestCharBytes();
  for (int room : {longest, longest + 3, 64}) {
    SCOPED_TRACE(room);
    encoder.Reset();
    EXPECT_EQ(Encode(encoder, text, room), bytes);
    EXPECT_EQ(encoder.ErrorCount(), errors);
  }
}

// A row of a decoder table: the bytes, the text they read as and the errors
// on the way.
struct DecodeCase {
  const char* charset;
  std::string bytes;
  std::u16string text;
  int errors;
};

// A row of an encoder table; `entities` turns the reference fallback on.
struct EncodeCase {
  const char* charset;
  std::u16string text;
  bool entities;
  std::string bytes;
  int errors;
};

class ShippedTablesTest : public testing::Test {
 protected:
  static constexpr int32_t TABLE_FOLDER = 3;

  void SetUp() override {
    device_.SetUp();
    resolver_.folders[TABLE_FOLDER] = u"\\Program";
    SetCoreFolderResolver(&resolver_);
    std::ifstream in(std::string(NIMBO_SOURCE_DIR) + "/data/encoding.bin", std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    device_.PutFile(u"\\Program\\encoding.bin", bytes.str());
    ASSERT_EQ(store_.Open(), STATUS_OK);
    ASSERT_EQ(store_.ReadDirectory(), STATUS_OK);
    SetCharsetConverterFactory(&factory_);
  }
  void TearDown() override {
    SetCharsetConverterFactory(nullptr);
    device_.TearDown();
  }

  // By canonical name.
  Own<CharsetDecoder> DecoderFor(const char* name) {
    Own<CharsetDecoder> decoder;
    EXPECT_EQ(CharsetDecoder::Create(name, &decoder), STATUS_OK) << name;
    return decoder;
  }
  Own<CharsetEncoder> EncoderFor(const char* name) {
    Own<CharsetEncoder> encoder;
    EXPECT_EQ(CharsetEncoder::Create(name, &encoder, true), STATUS_OK) << name;
    return encoder;
  }

  // Each row through ExpectDecodes, named by its charset and place.
  void ExpectDecodeCases(std::span<const DecodeCase> cases) {
    for (const DecodeCase& c : cases) {
      SCOPED_TRACE(testing::Message() << c.charset << " case " << (&c - cases.data()));
      Own<CharsetDecoder> decoder = DecoderFor(c.charset);
      ASSERT_NE(decoder, nullptr);
      ExpectDecodes(*decoder, c.bytes, c.text, c.errors);
    }
  }
  // Each row through ExpectEncodes, named by its charset and place.
  void ExpectEncodeCases(std::span<const EncodeCase> cases) {
    for (const EncodeCase& c : cases) {
      SCOPED_TRACE(testing::Message() << c.charset << " case " << (&c - cases.data()));
      Own<CharsetEncoder> encoder = EncoderFor(c.charset);
      ASSERT_NE(encoder, nullptr);
      encoder->SetEntityFallback(c.entities);
      ExpectEncodes(*encoder, c.text, c.bytes, c.errors);
    }
  }

  DeviceFolder device_;
  TestFolderResolver resolver_;
  CharsetTableStore store_{"encoding.bin", TABLE_FOLDER};
  CharsetFactory factory_{&store_};
};

}  // namespace charsets_test
