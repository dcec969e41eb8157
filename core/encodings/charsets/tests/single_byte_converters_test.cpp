/*
 * Tests the converters for charsets that use one byte a character, against the shipped table file
 * that the fixture opens and installs behind the converter factory. Most tests ask for a converter
 * by name, run bytes or text through it and compare the output and the error count. One compares
 * whole charsets with rows recorded from reference codecs, and others look at naming, small
 * destinations and text a charset cannot hold. The last two groups of conditions are failures: no
 * table file, and memory running out while a converter is made.
 */
#include "core/encodings/charsets/single_byte_converters.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/encodings/charsets/charset_factory.h"
#include "core/encodings/charsets/charset_table_store.h"
#include "core/encodings/charsets/tests/converter_test_support.h"
#include "core/encodings/charsets/tests/shipped_tables_fixture.h"
#include "core/encodings/charsets/tests/table_file_builder.h"

namespace {

using charsets_test::Decode;
using charsets_test::Encode;

using SingleByteTest = charsets_test::ShippedTablesTest;

// Every byte of every single-byte charset decodes as its source codec
// decodes it, and each character encodes as that codec encodes it.
TEST_F(SingleByteTest, EveryByteAgreesWithTheSourceCodec) {
  // A row holds a charset name, a direction and 256 cells, one for each byte value; empty lines
  // and those starting with '#' are skipped. If the file cannot be opened the loop never runs, and
  // the count of charsets at the end fails the test.
  std::ifstream cases(std::string(NIMBO_TEST_DATA) + "/single_byte_codecs.txt");
  std::string line;
  std::string all_bytes;
  for (int b = 0; b < 256; ++b) all_bytes.push_back(static_cast<char>(b));
  // Carries the text of the last decode row over to the encode row after it, so a charset's decode
  // row must come before its encode row in the data file.
  std::u16string decoded;
  int charsets = 0;
  while (std::getline(cases, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string name;
    std::string direction;
    fields >> name >> direction;
    SCOPED_TRACE(name + " " + direction);
    std::vector<std::string> cells;
    for (std::string cell; fields >> cell;) cells.push_back(cell);
    ASSERT_EQ(cells.size(), 256u);
    if (direction == "decode") {
      ++charsets;
      Own<CharsetDecoder> decoder = DecoderFor(name.c_str());
      ASSERT_NE(decoder, nullptr);
      // Compares the exact dynamic type: with the table file present, iso-8859-1 is also expected
      // to come from a table and not from Latin1Decoder.
      ASSERT_EQ(typeid(*decoder), typeid(SingleByteDecoder));
      charsets_test::Decoded result = Decode(*decoder, all_bytes, 0, 300);
      ASSERT_EQ(result.text.size(), 256u);
      // A byte that reads as U+FFFD is still not counted as an error by these decoders.
      EXPECT_EQ(result.errors, 0);
      for (int b = 0; b < 256; ++b) {
        uni_char expected = static_cast<uni_char>(std::stoul(cells[b], nullptr, 16));
        // windows-1252's holes are the C1 controls here; the codec has none.
        bool hole = name == "windows-1252" && (b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D);
        // Byte 0x81 is thus expected to read as U+0081, whatever the row says.
        if (hole) expected = static_cast<uni_char>(b);
        EXPECT_EQ(result.text[b], expected) << "byte " << b;
      }
      decoded = result.text;
      continue;
    }
    Own<CharsetEncoder> encoder = EncoderFor(name.c_str());
    ASSERT_NE(encoder, nullptr);
    for (int b = 0; b < 256; ++b) {
      // U+FFFD marks a byte without a character, so there is nothing to encode back.
      if (decoded[b] == 0xFFFD) continue;
      // Clears the error count of the previous character; the check for exactly one error depends
      // on it.
      encoder->Reset();
      std::string written = Encode(*encoder, std::u16string(1, decoded[b]));
      // "--" marks a character the codec cannot encode. Other cells hold the expected byte, which
      // is compared instead of b because two bytes may decode to one character and only one of
      // them can come back.
      if (cells[b] == "--") {
        EXPECT_EQ(written, "?") << "byte " << b;
        EXPECT_EQ(encoder->ErrorCount(), 1);
      } else {
        EXPECT_EQ(written, std::string(1, static_cast<char>(std::stoul(cells[b], nullptr, 16)))) << "byte " << b;
      }
    }
  }
  // Counts decode rows, so a missing or shortened data file cannot pass unnoticed.
  EXPECT_EQ(charsets, 33);
}

// Checks which names the converters report for a label. Decoder and encoder may differ: "arabic"
// decodes as iso-8859-6 but encodes as iso-8859-6-i, and iso-8859-8 behaves likewise.
TEST_F(SingleByteTest, NamesAndTablesByRule) {
  struct Case {
    const char* label;
    const std::type_info* decoder;
    const char* decoder_name;
    const char* encoder_name;  // null: STATUS_NOT_SUPPORTED
  };
  const Case cases[] = {
      {"ISO_8859-1:1987", &typeid(SingleByteDecoder), "iso-8859-1", "iso-8859-1"},
      {"ascii", &typeid(SingleByteDecoder), "us-ascii", "us-ascii"},
      {"iso-8859-8", &typeid(SingleByteDecoder), "iso-8859-8", "iso-8859-8-i"},
      {"csISO88598I", &typeid(SingleByteDecoder), "iso-8859-8-i", "iso-8859-8-i"},
      {"arabic", &typeid(SingleByteDecoder), "iso-8859-6", "iso-8859-6-i"},
      {"iso-8859-6-i", &typeid(SingleByteDecoder), "iso-8859-6-i", "iso-8859-6-i"},
      {"cp1251", &typeid(SingleByteDecoder), "windows-1251", "windows-1251"},
      {"x-mac-cyrillic", &typeid(SingleByteDecoder), "x-mac-cyrillic", "x-mac-cyrillic"},
      // No published table.
      {"ws2", nullptr, nullptr, nullptr},
      {"x-vps", nullptr, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Own<CharsetDecoder> decoder;
    Status status = CharsetDecoder::CreateFromName(c.label, &decoder);
    // A null decoder type stands for a label that must be refused.
    if (!c.decoder) {
      EXPECT_EQ(status, STATUS_NOT_SUPPORTED);
    } else {
      ASSERT_EQ(status, STATUS_OK);
      EXPECT_EQ(typeid(*decoder), *c.decoder);
      EXPECT_STREQ(decoder->SourceCharset(), c.decoder_name);
    }
    Own<CharsetEncoder> encoder;
    status = CharsetEncoder::Create(c.label, &encoder);
    if (!c.encoder_name) {
      EXPECT_EQ(status, STATUS_NOT_SUPPORTED);
    } else {
      ASSERT_EQ(status, STATUS_OK);
      EXPECT_STREQ(encoder->TargetCharset(), c.encoder_name);
    }
  }
  // A double-byte reverse table is never read as a single-byte one.
  Own<CharsetEncoder> encoder;
  EXPECT_EQ(CharsetEncoder::Create("jis-0208", &encoder, true), STATUS_NOT_SUPPORTED);
  EXPECT_EQ(CharsetEncoder::Create("cns11643", &encoder, true), STATUS_NOT_SUPPORTED);
}

// Puts a factory without a store in place of the fixture's. iso-8859-1 and us-ascii then come from
// the Latin-1 classes, while koi8-r, which needs a table, is refused in both directions.
TEST_F(SingleByteTest, WithoutTheTableFileOnlyTheTableFreeCharsetsWork) {
  CharsetFactory bare(nullptr);
  // TearDown clears whichever factory is installed, so the fixture's need not be put back.
  SetCharsetConverterFactory(&bare);
  Own<CharsetDecoder> decoder;
  ASSERT_EQ(CharsetDecoder::CreateFromName("iso-8859-1", &decoder), STATUS_OK);
  EXPECT_EQ(typeid(*decoder), typeid(Latin1Decoder));
  EXPECT_EQ(CharsetDecoder::CreateFromName("koi8-r", &decoder), STATUS_NOT_SUPPORTED);
  Own<CharsetEncoder> encoder;
  EXPECT_EQ(CharsetEncoder::Create("koi8-r", &encoder), STATUS_NOT_SUPPORTED);
  ASSERT_EQ(CharsetEncoder::Create("us-ascii", &encoder), STATUS_OK);
  EXPECT_EQ(typeid(*encoder), typeid(Latin1Encoder));
}

TEST_F(SingleByteTest, EncoderEdges) {
  const charsets_test::EncodeCase cases[] = {
      // Full-width ASCII folds; a pair is one reference.
      {"koi8-r", u"\uFF21\uFF5E\u0416", false, "A~\xF6", 0},
      {"koi8-r", u"\u20AC\U0001F600", true, "&#8364;&#128512;", 0},
      {"koi8-r", u"\u20AC\U0001F600", false, "??", 3},
      // A lone high surrogate is replaced on its own; the letter after it
      // still converts.
      {"windows-1251", u"\xD800\u0416", false, "?\xC6", 1},
      {"iso-8859-8", u"\u05D0", false, "\xE0", 0},
      {"viscii", u"\u1EB2a", false, "\x02" "a", 0},
  };
  for (const charsets_test::EncodeCase& c : cases) {
    SCOPED_TRACE(c.charset);
    Own<CharsetEncoder> encoder = EncoderFor(c.charset);
    ASSERT_NE(encoder, nullptr);
    encoder->SetEntityFallback(c.entities);
    for (int room : {1, 2, 7, 64}) {
      SCOPED_TRACE(room);
      // A reference is written whole, and "&#128512;" alone takes nine bytes, so the small rooms
      // are left out when references are on.
      if (c.entities && room < CharsetEncoder::LONGEST_REFERENCE) continue;
      // Reset clears the error count but keeps the entity setting, which is made once before this
      // loop.
      encoder->Reset();
      EXPECT_EQ(Encode(*encoder, c.text, room), c.bytes);
      EXPECT_EQ(encoder->ErrorCount(), c.errors);
    }
    EXPECT_GE(encoder->LongestCharBytes(), c.entities ? CharsetEncoder::LONGEST_REFERENCE : 1);
  }
}

TEST_F(SingleByteTest, DecoderKeepsToItsDestination) {
  Own<CharsetDecoder> decoder = DecoderFor("windows-1252");
  ASSERT_NE(decoder, nullptr);
  const char bytes[] = "\x80\x41\x9F";
  uni_char out[3] = {};
  // Starts at a value Convert cannot report, so the 0 below shows that it was written.
  int consumed = -1;
  // Odd capacities round down; no room means nothing consumed.
  EXPECT_EQ(decoder->Convert(bytes, 3, out, 1, &consumed), 0);
  EXPECT_EQ(consumed, 0);
  // Capacity and result are in bytes while characters are two bytes wide: 5 rounds down to 4,
  // which holds two units, so two input bytes are consumed and the third waits for the next call.
  EXPECT_EQ(decoder->Convert(bytes, 3, out, 5, &consumed), 4);
  EXPECT_EQ(consumed, 2);
  EXPECT_EQ(out[0], 0x20AC);
  EXPECT_EQ(out[1], u'A');
  EXPECT_EQ(decoder->Convert(bytes + 2, 1, out, 6, &consumed), 2);
  EXPECT_EQ(out[0], 0x178);
  // Made by hand and never initialised: bytes are their own characters.
  SingleByteDecoder bare(&store_, "koi8-r", "koi8-r");
  EXPECT_EQ(bare.Convert(bytes, 1, out, 2, &consumed), 2);
  // The koi8-r table has U+2500 for this byte, so U+0080 shows that the constructor alone loads no
  // table.
  EXPECT_EQ(out[0], 0x80);
  // A table of the wrong size or none: Init fails.
  SingleByteDecoder wrong(&store_, "jis-0208", "x");
  EXPECT_EQ(wrong.Init(), STATUS_ERROR);
  SingleByteDecoder missing(&store_, "nothing", "x");
  EXPECT_EQ(missing.Init(), STATUS_ERROR);
}

// Repeats the creation of both converters while allocations fail at different points. A converter
// must be handed out exactly when the status is OK, never half made.
TEST_F(SingleByteTest, OutOfMemoryGivesNoConverter) {
  uint64_t runs = SweepAllocationFailures([&] {
    // Drops tables left from the previous run, so that loading them again is among the steps that
    // can fail.
    store_.FlushReleasedTables();
    Own<CharsetEncoder> encoder;
    Status status = CharsetEncoder::Create("x-mac-greek", &encoder);
    EXPECT_EQ(status == STATUS_OK, encoder != nullptr);
    if (status.IsError()) {
      // Both codes are accepted because a table that cannot be had may surface as the plain
      // STATUS_ERROR of Init.
      EXPECT_TRUE(status == STATUS_NO_MEMORY || status == STATUS_ERROR) << status.Value();
    }
    Own<CharsetDecoder> decoder;
    status = CharsetDecoder::CreateFromName("koi8-u", &decoder);
    EXPECT_EQ(status == STATUS_OK, decoder != nullptr);
  });
  EXPECT_GT(runs, 2u);
}

}  // namespace
