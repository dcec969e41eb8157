/*
 * Checks the Punycode coder alone and then HostToAce, which applies it to the labels of a host
 * name. Samples are encoded and decoded back, and malformed or oversized input must give the right
 * status. HostToAce can use a global normaliser hook, so the host samples run once with a folding
 * one installed and once without.
 */
#include "core/url/model/host_ace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/url/model/punycode.h"

namespace {

std::vector<uint32_t> CodePoints(const std::u32string& text) { return {text.begin(), text.end()}; }

struct PunycodeCase {
  std::u32string decoded;
  const char* encoded;
};

// The Bootstring samples, encoded by a second implementation.
const PunycodeCase kPunycodeCases[] = {
    {U"3年B組金八先生", "3B-ww4c5e180e575a65lsy2b"},
    {U"ليهمابتكلموشعربي؟", "egbpdaj6bu4bxfgehfvwxn"},
    {U"他们为什么不说中文", "ihqwcrb4cv8a8dqg056pqjye"},
    {U"Pročprostěnemluvíčesky", "Proprostnemluvesky-uyb24dma41a"},
    {U"安室奈美恵-with-SUPER-MONKEYS", "-with-SUPER-MONKEYS-pc58ag80a8qai00g7n9n"},
    {U"MajiでKoiする5秒前", "MajiKoi5-783gue6qz075azm5e"},
    {U"-> $1.00 <-", "-> $1.00 <--"},
    {U"", ""},
};

// Plain ASCII text also gets a closing hyphen, so "-> $1.00 <-" becomes "-> $1.00 <--". ASCII
// letters keep their case.
TEST(PunycodeTest, EncodesAndDecodesTheSamples) {
  for (const PunycodeCase& c : kPunycodeCases) {
    ByteString encoded;
    ASSERT_EQ(PunycodeEncode(CodePoints(c.decoded), &encoded), STATUS_OK);
    EXPECT_STREQ(encoded.CStr(), c.encoded);
    uint32_t decoded[64];
    size_t count = 0;
    ASSERT_EQ(PunycodeDecode(c.encoded, decoded, 64, &count), STATUS_OK) << c.encoded;
    EXPECT_EQ(std::u32string(decoded, decoded + count), c.decoded) << c.encoded;
  }
}

// Malformed text is STATUS_BAD_FORMAT; a number that overflows or a result larger than the
// capacity is STATUS_OUT_OF_RANGE. The last row decodes to 11 code points and has room for 4.
TEST(PunycodeTest, RefusesWhatIsNoEncoding) {
  struct Bad {
    const char* encoded;
    size_t capacity;
    Status status;
  } cases[] = {
      {"abc-\x80", 16, STATUS_BAD_FORMAT},   // a digit beyond ASCII
      {"\xC3\xA4-ab", 16, STATUS_BAD_FORMAT},  // a basic part beyond ASCII
      {"ab-z", 16, STATUS_BAD_FORMAT},  // the number ends inside a digit run
      {"ab-!", 16, STATUS_BAD_FORMAT},
      {"99999999999", 16, STATUS_OUT_OF_RANGE},  // overflow
      {"-> $1.00 <--", 4, STATUS_OUT_OF_RANGE},  // no room
  };
  for (const Bad& c : cases) {
    uint32_t decoded[64];
    size_t count = 99;
    EXPECT_EQ(PunycodeDecode(c.encoded, decoded, c.capacity, &count), c.status) << c.encoded;
  }
  // 0xD800 is a surrogate and not a character, so the encoder refuses it.
  const std::vector<uint32_t> surrogate = {0x61, 0xD800};
  ByteString out;
  EXPECT_EQ(PunycodeEncode(surrogate, &out), STATUS_OUT_OF_RANGE);
}

// Folds the upper-case letters of the samples and the sharp s, as the
// charsets' host normalisation does.
class FoldingNormaliser : public HostLabelNormaliser {
 public:
  Status Normalise(const uint32_t* label, size_t length, uint32_t* out, size_t capacity, size_t* count) override {
    size_t n = 0;
    for (size_t i = 0; i < length; ++i) {
      uint32_t c = label[i];
      // The sharp s becomes two letters, so the output can be longer than the input and room for
      // both is checked before either is written.
      if (c == 0xDF) {
        if (n + 2 > capacity) return STATUS_OUT_OF_RANGE;
        out[n++] = 's';
        out[n++] = 's';
        continue;
      }
      // In these three ranges (ASCII, Latin-1, Cyrillic) the small letter lies 32 above the
      // capital: 0xC4 becomes 0xE4. 0xD7 is the multiplication sign and has no small form.
      if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x410 && c <= 0x42F)) c += 32;
      if (n + 1 > capacity) return STATUS_OUT_OF_RANGE;
      out[n++] = c;
    }
    *count = n;
    ++calls;
    return STATUS_OK;
  }
  int calls = 0;
};

struct AceCase {
  const char* host;
  const char* ace;
  bool already_normal;  // the default (no mapping) gives the same
};

// Made once with Python's "idna" codec.
const AceCase kAceCases[] = {
    {"b\xC3\xBC" "cher.de", "xn--bcher-kva.de", true},
    {"m\xC3\xBC" "nchen.example", "xn--mnchen-3ya.example", true},
    {"\xE4\xBE\x8B\xE3\x81\x88.\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88", "xn--r8jz45g.xn--zckzah", true},
    {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x80\x82jp", "xn--wgv71a119e.jp", true},
    {"xn--nxasmq6b.com", "xn--nxasmq6b.com", true},
    {"\xCF\x80\xCE\xB1\xCF\x81\xCE\xAC\xCE\xB4\xCE\xB5\xCE\xB9\xCE\xB3\xCE\xBC\xCE\xB1."
     "\xCE\xB4\xCE\xBF\xCE\xBA\xCE\xB9\xCE\xBC\xCE\xAE",
     "xn--hxajbheg2az3al.xn--jxalpdlp", true},
    {"\xD0\xBF\xD1\x80\xD0\xB8\xD0\xBC\xD0\xB5\xD1\x80.\xD1\x80\xD1\x84", "xn--e1afmkfd.xn--p1ai", true},
    {"WWW.k\xC3\xB6ln.DE", "www.xn--kln-sna.de", true},
    {"K\xC3\xB6LN.de", "xn--kln-sna.de", true},
    {"\xC3\x84\xC3\x96\xC3\x9C.de", "xn--4ca0bs.de", false},
    {"fa\xC3\x9F.de", "fass.de", false},
};

// Labels are converted one by one, and the ideographic full stop separates them just as a dot
// does. A label that is already in "xn--" form passes through unchanged.
TEST(HostAceTest, MatchesTheReferenceCodec) {
  FoldingNormaliser folding;
  SetHostLabelNormaliser(&folding);
  for (const AceCase& c : kAceCases) {
    ByteString ace;
    ASSERT_EQ(HostToAce(c.host, &ace), STATUS_OK) << c.host;
    EXPECT_STREQ(ace.CStr(), c.ace);
  }
  // Shows that HostToAce really went through the installed object.
  EXPECT_GT(folding.calls, 0);
  // The hook points at a local object, so it is cleared before that goes out of scope, which also
  // sets up the second pass.
  SetHostLabelNormaliser(nullptr);
  for (const AceCase& c : kAceCases) {
    if (!c.already_normal) continue;
    ByteString ace;
    ASSERT_EQ(HostToAce(c.host, &ace), STATUS_OK) << c.host;
    EXPECT_STREQ(ace.CStr(), c.ace);
  }
}

// Input must be well-formed UTF-8. The label limit applies to the encoded form: 60 letters and one
// umlaut are 62 bytes going in, but the "xn--" prefix, the 60 letters and the hyphen already make
// 65, over the 63 allowed.
TEST(HostAceTest, RefusesBadTextAndOverlongForms) {
  struct Bad {
    std::string host;
    Status status;
  } cases[] = {
      {"b\xFC" "cher.de", STATUS_BAD_FORMAT},           // Latin-1, not UTF-8
      {"\xC0\xAF.de", STATUS_BAD_FORMAT},               // overlong
      {"\xED\xA0\x80.de", STATUS_BAD_FORMAT},           // a surrogate
      {"\xE4\xBE", STATUS_BAD_FORMAT},                  // cut short
      {std::string(256, 'a'), STATUS_OUT_OF_RANGE},
      {std::string(60, 'a') + "\xC3\xBC.de", STATUS_OUT_OF_RANGE},  // an encoded label over 63
  };
  for (const Bad& c : cases) {
    ByteString ace;
    EXPECT_EQ(HostToAce(c.host, &ace), c.status) << c.host;
  }
}

}  // namespace
