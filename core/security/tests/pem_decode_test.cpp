/*
 * Checks that PemDecodeCertificate finds the first usable certificate block in a text and gives
 * back its bytes, or answers 0 with an empty output. Payload makes raw bytes, Encoded and Block
 * wrap them as PEM text, and Decode runs the decoder on that text, so each test compares what
 * comes out with what went in. The Base64 encoder is written out here, so the expected text does
 * not come from the code under test. The last test repeats the decode while allocations fail.
 */
#include "core/security/cert/pem_decode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/testing/alloc_failure_sweep.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Payload(size_t size, uint8_t seed) {
  Bytes bytes(size);
  // The cast keeps the low eight bits, so the values wrap: with seed 7, byte 8 is 255 and byte 9
  // is 30.
  for (size_t i = 0; i < size; ++i) bytes[i] = uint8_t(i * 31 + seed);
  return bytes;
}

// Base64 in lines of 64 characters, each ended by eol.
std::string Encoded(const Bytes& bytes, const std::string& eol) {
  static const char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string flat;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    uint32_t group = uint32_t(bytes[i]) << 16;
    if (i + 1 < bytes.size()) group |= uint32_t(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) group |= bytes[i + 2];
    flat += ALPHABET[group >> 18 & 63];
    flat += ALPHABET[group >> 12 & 63];
    // A last group of one byte ends in "==", one of two bytes in "=". Payload(200) leaves two
    // bytes over and so covers the single "=".
    flat += i + 1 < bytes.size() ? ALPHABET[group >> 6 & 63] : '=';
    flat += i + 2 < bytes.size() ? ALPHABET[group & 63] : '=';
  }
  std::string lines;
  for (size_t i = 0; i < flat.size(); i += 64) lines += flat.substr(i, 64) + eol;
  return lines;
}

// An empty end_label repeats the BEGIN label, so only tests of a mismatch pass one. The headers go
// in as they are and must bring the empty line that ends them.
std::string Block(const std::string& label, const Bytes& bytes, const std::string& eol = "\n",
                  const std::string& end_label = "", const std::string& headers = "") {
  return "-----BEGIN " + label + "-----" + eol + headers + Encoded(bytes, eol) + "-----END " +
         (end_label.empty() ? label : end_label) + "-----" + eol;
}

// The decoded bytes, or nullopt-like empty with found false.
struct Decoded {
  // The decoder's own answer. It is kept apart from the bytes because a block without a body
  // answers 1 with no bytes, which the bytes alone could not tell from a failure.
  int found;
  Bytes bytes;
};

Decoded Decode(const std::string& text) {
  ByteArrayRecord input;
  EXPECT_EQ(input.Set(reinterpret_cast<const uint8_t*>(text.data()), text.size()), STATUS_OK);
  // The decoder's input ends with a zero byte, which is added here after the text.
  const uint8_t zero = 0;
  EXPECT_EQ(input.Write(&zero, 1), STATUS_OK);
  ByteArrayRecord output;
  // The output starts with old bytes in it, so the cases that expect nothing pass only when the
  // decoder clears it.
  const uint8_t stale[] = {1, 2, 3};
  EXPECT_EQ(output.Set(stale, sizeof(stale)), STATUS_OK);
  int found = PemDecodeCertificate(input, output);
  return {found, Bytes(output.Data(), output.Data() + output.Length())};
}

TEST(PemDecodeTest, FindsTheFirstCertificateBlock) {
  const Bytes der = Payload(300, 7);
  const Bytes other = Payload(50, 99);
  const struct {
    const char* what;
    std::string text;
    int found;
    Bytes bytes;
  } cases[] = {
      {"white space first", " \t\n\n" + Block("CERTIFICATE", der), 1, der},
      {"old label", Block("X509 CERTIFICATE", der), 1, der},
      {"archive label", Block("PKCS12 DATA", der), 1, der},
      {"other labels passed over",
       Block("TRUSTED CERTIFICATE", other) + Block("PRIVATE KEY", other) + Block("CERTIFICATE REQUEST", other) +
           Block("CERTIFICATE", der),
       1, der},
      {"END of another label", Block("CERTIFICATE", other, "\n", "X509 CERTIFICATE"), 0, {}},
      {"a good block after a bad END",
       Block("CERTIFICATE", other, "\n", "PRIVATE KEY") + Block("CERTIFICATE", der), 1, der},
      {"END line too long", Block("CERTIFICATE", other, "\n", "CERTIFICATEX"), 0, {}},
      {"no END", "-----BEGIN CERTIFICATE-----\n" + Encoded(der, "\n"), 0, {}},
      {"BEGIN line with a tail", "-----BEGIN CERTIFICATE----- x\n" + Encoded(der, "\n") + "-----END CERTIFICATE-----\n",
       0, {}},
      {"text without blocks", "hello\nworld\n", 0, {}},
      {"empty", "", 0, {}},
      {"headers before an empty line",
       Block("CERTIFICATE", der, "\n", "", "Proc-Type: 4,ENCRYPTED\nDEK-Info: none\n\n"), 1, der},
      {"nothing read past the terminating zero", std::string("\0", 1) + Block("CERTIFICATE", der), 0, {}},
      {"no body", "-----BEGIN CERTIFICATE-----\n-----END CERTIFICATE-----\n", 1, {}},
  };
  for (const auto& c : cases) {
    Decoded got = Decode(c.text);
    EXPECT_EQ(got.found, c.found) << c.what;
    EXPECT_EQ(got.bytes, c.bytes) << c.what;
  }
}

TEST(PemDecodeTest, EveryLineEndDecodesAlike) {
  const Bytes der = Payload(200, 3);
  for (const char* eol : {"\n", "\r\n", "\r"}) {
    Decoded got = Decode(Block("CERTIFICATE", der, eol, "", std::string("Comment: x") + eol + eol));
    // Prints the line end as a number, since the characters themselves would not show: 13 for
    // "\r", and 13 with "+\n" spelled out for "\r\n".
    EXPECT_EQ(got.found, 1) << int(eol[0]) << " " << (eol[1] ? "+\\n" : "");
    EXPECT_EQ(got.bytes, der);
  }
}

// The first block's headers do not decide where a later block's body
// starts: with the first refused, the second decodes from its BEGIN line.
TEST(PemDecodeTest, EachBlockFindsItsOwnBody) {
  const Bytes first = Payload(90, 1);
  const Bytes second = Payload(120, 2);
  // The END label OTHER refuses the first block. Its body starts after an empty line and the
  // second block's does not, so a body position kept from the first would give wrong bytes.
  std::string text = Block("CERTIFICATE", first, "\n", "OTHER", "Note: first\n\n") + Block("CERTIFICATE", second);
  Decoded got = Decode(text);
  EXPECT_EQ(got.found, 1);
  EXPECT_EQ(got.bytes, second);
}

TEST(PemDecodeTest, FailingAllocationsAnswerZero) {
  const std::string text = Block("CERTIFICATE", Payload(500, 5));
  uint64_t runs = SweepAllocationFailures([&] {
    ByteArrayRecord input;
    // The sweep can fail this allocation too, and then there is no input to decode.
    if (input.Set(reinterpret_cast<const uint8_t*>(text.data()), text.size()).IsError()) return;
    ByteArrayRecord output;
    // An answer of 0 is accepted in any run, but an answer of 1 must come with the whole 500
    // bytes, not with a part of them.
    if (PemDecodeCertificate(input, output) == 1) {
      EXPECT_EQ(output.Length(), 500u);
    }
  });
  EXPECT_GT(runs, 0u);
}

}  // namespace
