/*
 * Checks which converter class comes out for a charset name, label or MIB number, and which status
 * is given when none does. The fixture installs a factory for the static Create calls, and the
 * table-driven tests compare the dynamic type of the result with the expected class. Names go in
 * either as canonical names or as labels to be resolved first, and that choice affects both what
 * is accepted and how a refusal is reported. The last test repeats creation while allocations
 * fail.
 */
#include <gtest/gtest.h>

#include <typeinfo>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/encodings/charsets/charset_factory.h"
#include "core/encodings/charsets/charset_registry.h"
#include "core/encodings/charsets/unicode_converters.h"
#include "core/encodings/charsets/utf8_converters.h"

namespace {

// TearDown uninstalls the factory before the fixture, and factory_ with it, is destroyed, so no
// dangling pointer is left behind for the next test.
class CharsetFactoryTest : public testing::Test {
 protected:
  void SetUp() override { SetCharsetConverterFactory(&factory_); }
  void TearDown() override { SetCharsetConverterFactory(nullptr); }

  CharsetFactory factory_;
};

TEST_F(CharsetFactoryTest, DecoderRulesByCanonicalName) {
  struct Case {
    const char* name;
    bool allow_utf7;
    const std::type_info* made;  // null: STATUS_NOT_SUPPORTED
  };
  // Case is ignored, and "utf-16-whatever" still gets the plain UTF-16 decoder. UTF-7 has two rows
  // because the flag alone decides between a decoder and a refusal.
  const Case cases[] = {
      {"utf-8", false, &typeid(Utf8Decoder)},
      {"UTF-8", false, &typeid(Utf8Decoder)},
      {"iso-8859-1", false, &typeid(Latin1Decoder)},
      {"US-ASCII", false, &typeid(Latin1Decoder)},
      {"utf-16", false, &typeid(Utf16Decoder)},
      {"utf-16be", false, &typeid(Utf16BeDecoder)},
      {"UTF-16LE", false, &typeid(Utf16LeDecoder)},
      {"utf-16-whatever", false, &typeid(Utf16Decoder)},
      {"utf-32", false, &typeid(Utf32Decoder)},
      {"utf-32be", false, &typeid(Utf32BeDecoder)},
      {"utf-32le", false, &typeid(Utf32LeDecoder)},
      {"utf-7", true, &typeid(Utf7Decoder)},
      {"utf-7", false, nullptr},
      // Not canonicalised: a label is not a canonical name.
      {"utf8", false, nullptr},
      {"x-unknown", false, nullptr},
      {"", false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Own<CharsetDecoder> decoder;
    Status status = CharsetDecoder::Create(c.name, &decoder, c.allow_utf7);
    if (!c.made) {
      EXPECT_EQ(status, STATUS_NOT_SUPPORTED);
      EXPECT_EQ(decoder, nullptr);
      continue;
    }
    ASSERT_EQ(status, STATUS_OK);
    // typeid of a dereferenced null pointer throws, so the pointer is asserted first. The type
    // comparison is exact: a class derived from the expected one would fail.
    ASSERT_NE(decoder, nullptr);
    EXPECT_EQ(typeid(*decoder), *c.made);
  }
}

TEST_F(CharsetFactoryTest, EncoderRulesByNameAndMark) {
  struct Case {
    const char* name;
    bool canonical;
    bool with_bom;
    const std::type_info* made;
    const char* target;  // null: STATUS_NOT_SUPPORTED, or "-4": no canonical name
  };
  const Case cases[] = {
      {"iso-8859-1", true, false, &typeid(Latin1Encoder), "iso-8859-1"},
      {"latin1", false, false, &typeid(Latin1Encoder), "iso-8859-1"},
      {"ascii", false, false, &typeid(Latin1Encoder), "us-ascii"},
      {"utf-16", true, true, &typeid(Utf16Encoder), "utf-16"},
      {"utf-16be", true, true, &typeid(Utf16Encoder), "utf-16"},
      {"utf-32le", true, true, &typeid(Utf32Encoder), "utf-32"},
      // Without the mark UTF-16 and UTF-32 output is UTF-8.
      {"utf-16", true, false, &typeid(Utf8Encoder), "utf-8"},
      {"UTF-32", false, false, &typeid(Utf8Encoder), "utf-8"},
      {"utf-8", true, true, &typeid(Utf8Encoder), "utf-8"},
      {"unicode-1-1-utf-7", false, false, &typeid(Utf7Encoder), "utf-7"},
      {"x-unknown", true, false, nullptr, nullptr},
      {"x-unknown", false, false, nullptr, "-4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Own<CharsetEncoder> encoder;
    Status status = CharsetEncoder::Create(c.name, &encoder, c.canonical, c.with_bom);
    if (!c.made) {
      // With no class expected, target only selects the status by being null or not; its text is
      // not compared. An unknown canonical name gives STATUS_NOT_SUPPORTED, an unknown label
      // STATUS_OUT_OF_RANGE.
      EXPECT_EQ(status, c.target ? STATUS_OUT_OF_RANGE : STATUS_NOT_SUPPORTED);
      EXPECT_EQ(encoder, nullptr);
      continue;
    }
    ASSERT_EQ(status, STATUS_OK);
    ASSERT_NE(encoder, nullptr);
    EXPECT_EQ(typeid(*encoder), *c.made);
    EXPECT_STREQ(encoder->TargetCharset(), c.target);
  }
}

TEST_F(CharsetFactoryTest, LabelsAreCanonicalisedOnce) {
  Own<CharsetDecoder> decoder;
  ASSERT_EQ(CharsetDecoder::CreateFromName("Unicode-1-1-UTF-8", &decoder), STATUS_OK);
  EXPECT_EQ(typeid(*decoder), typeid(Utf8Decoder));
  ASSERT_EQ(CharsetDecoder::CreateFromName("csUnicode", &decoder), STATUS_OK);
  EXPECT_EQ(typeid(*decoder), typeid(Utf16Decoder));
  EXPECT_EQ(CharsetDecoder::CreateFromName("x-unknown", &decoder), STATUS_OUT_OF_RANGE);
  // The handle held the UTF-16 decoder from the call before; a failed creation has to clear it and
  // not leave the old converter in place.
  EXPECT_EQ(decoder, nullptr);
  // This label does resolve, so the refusal comes from the missing UTF-7 permission, and the
  // status differs from that of an unknown label.
  EXPECT_EQ(CharsetDecoder::CreateFromName("utf7", &decoder), STATUS_NOT_SUPPORTED);
  EXPECT_EQ(CharsetDecoder::CreateFromName("utf7", &decoder, true), STATUS_OK);

  Own<CharsetEncoder> encoder;
  ASSERT_EQ(CharsetEncoder::CreateFromWideName(u"ISO_8859-1:1987", &encoder), STATUS_OK);
  EXPECT_STREQ(encoder->TargetCharset(), "iso-8859-1");
  // The wide form never asks for a mark.
  ASSERT_EQ(CharsetEncoder::CreateFromWideName(u"UTF-16", &encoder), STATUS_OK);
  EXPECT_EQ(typeid(*encoder), typeid(Utf8Encoder));

  // The plain entry points take labels too.
  CharsetDecoder* raw = nullptr;
  ASSERT_EQ(factory_.CreateDecoder("UTF8", &raw), STATUS_OK);
  Own<CharsetDecoder> held(raw);
  EXPECT_EQ(typeid(*held), typeid(Utf8Decoder));
}

TEST_F(CharsetFactoryTest, MibNumbers) {
  struct Case {
    int mib;
    bool allow_utf7;
    const std::type_info* made;
    Status status;
  };
  // 103 is a known number that is refused without the flag, unlike the numbers that give
  // STATUS_OUT_OF_RANGE. The row for -106 fails if the sign is ever dropped, as 106 is UTF-8.
  const Case cases[] = {
      {3, false, &typeid(Latin1Decoder), STATUS_OK},
      {106, false, &typeid(Utf8Decoder), STATUS_OK},
      {1013, false, &typeid(Utf16BeDecoder), STATUS_OK},
      {1019, false, &typeid(Utf32LeDecoder), STATUS_OK},
      {1015, false, &typeid(Utf16Decoder), STATUS_OK},
      {103, true, &typeid(Utf7Decoder), STATUS_OK},
      {103, false, nullptr, STATUS_NOT_SUPPORTED},
      {0, false, nullptr, STATUS_OUT_OF_RANGE},
      {2, false, nullptr, STATUS_OUT_OF_RANGE},
      {1011, false, nullptr, STATUS_OUT_OF_RANGE},
      {2260, false, nullptr, STATUS_OUT_OF_RANGE},
      {-106, false, nullptr, STATUS_OUT_OF_RANGE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mib);
    Own<CharsetDecoder> decoder;
    EXPECT_EQ(CharsetDecoder::CreateFromMib(c.mib, &decoder, c.allow_utf7), c.status);
    if (c.made) {
      ASSERT_NE(decoder, nullptr);
      EXPECT_EQ(typeid(*decoder), *c.made);
    } else {
      EXPECT_EQ(decoder, nullptr);
    }
  }
}

TEST_F(CharsetFactoryTest, EveryMibNameHasACanonicalName) {
  int rows = 0;
  // The walk starts below zero and crosses the gaps between numbers, where the name is null. The
  // row count then fails if an entry is added or lost, and the three names after it catch entries
  // that have shifted.
  for (int mib = -10; mib <= 3000; ++mib) {
    const char* name = CharsetFactory::NameOfMib(mib);
    if (!name) continue;
    ++rows;
    SCOPED_TRACE(mib);
    EXPECT_NE(CharsetRegistry::CanonicalNameOf(name), nullptr);
  }
  EXPECT_EQ(rows, 65);
  EXPECT_STREQ(CharsetFactory::NameOfMib(2025), "gb2312");
  EXPECT_STREQ(CharsetFactory::NameOfMib(2250), "windows-1250");
  EXPECT_STREQ(CharsetFactory::NameOfMib(2258), "windows-1258");
}

// Each run may end in one of two states for each converter: STATUS_OK with an object, or
// STATUS_NO_MEMORY with none. Comparing the two conditions catches an object returned with an
// error as well as a success without an object.
TEST_F(CharsetFactoryTest, OutOfMemoryGivesNoConverter) {
  uint64_t runs = SweepAllocationFailures([] {
    Own<CharsetDecoder> decoder;
    Status status = CharsetDecoder::CreateFromName("utf-16", &decoder);
    EXPECT_TRUE(status == STATUS_OK || status == STATUS_NO_MEMORY);
    EXPECT_EQ(status == STATUS_OK, decoder != nullptr);
    Own<CharsetEncoder> encoder;
    status = CharsetEncoder::Create("utf-7", &encoder, true);
    EXPECT_TRUE(status == STATUS_OK || status == STATUS_NO_MEMORY);
    EXPECT_EQ(status == STATUS_OK, encoder != nullptr);
  });
  EXPECT_GE(runs, 2u);
}

}  // namespace
