/*
 * Checks TlsCipher and the hashes beside it against published answers, the library's lengths, bad
 * arguments and a release of the shared algorithms. Make creates a cipher by id and Run drives it
 * through begin, update and finish. The direction, key, IV and padding mode have to be set on the
 * cipher before Run, which uses the same calls for sealing and opening. One SecurityModule is
 * started for the whole suite and destroyed after it, so the tests share its state.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/records/byte_array_record.h"
#include "core/security/crypto/crypto_algorithms.h"
#include "core/security/crypto/tls_cipher.h"
#include "core/security/crypto/tls_hash.h"
#include "core/security/security_module.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Two digits make a byte: "2b7e" gives 0x2b, 0x7e. An odd last digit is dropped, and an empty
// string gives no bytes, which is how the table marks a cipher without an IV.
Bytes FromHex(const std::string& hex) {
  Bytes bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

std::string ToHex(const Bytes& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (uint8_t b : bytes) {
    text += digits[b >> 4];
    text += digits[b & 15];
  }
  return text;
}

class TlsCipherTest : public ::testing::Test {
 protected:
  // Runs once before the first test, so the module is up by the time any cipher is made.
  static void SetUpTestSuite() { module_.Init(CoreStartupInfo()); }
  static void TearDownTestSuite() { module_.Destroy(); }

  static Own<TlsCipher> Make(int id) {
    Status status;
    Own<TlsCipher> cipher = TlsCreateCipher(id, &status);
    EXPECT_EQ(status, STATUS_OK) << id;
    return cipher;
  }

  // Runs one direction over the input: begin, update, finish.
  static Bytes Run(TlsCipher& cipher, const Bytes& in) {
    // The output can be longer than the input: with library padding, 16 bytes become 32. Two spare
    // blocks leave room for what update and finish may each add.
    Bytes out(in.size() + 2 * TlsCipher::MAX_BLOCK);
    // Begin serves both directions. SetDirection on the cipher decides which one runs.
    cipher.BeginEncrypt();
    size_t produced = 0, finished = 0;
    uint8_t* end = cipher.Encrypt(in.data(), in.size(), out.data(), &produced, out.size());
    // The returned pointer and the count must agree, as the finish step goes on writing at that
    // pointer.
    EXPECT_EQ(end, out.data() + produced);
    cipher.FinishEncrypt(end, &finished);
    // Cuts the buffer to what was really written, so the size of the result can be tested too.
    out.resize(produced + finished);
    return out;
  }

  static SecurityModule module_;
};

SecurityModule TlsCipherTest::module_;

TEST_F(TlsCipherTest, KnownAnswers) {
  // Each plain text is a whole number of blocks, so the caller-pads mode adds nothing. The RC4
  // text is all zeros, which makes the expected output the key stream itself.
  struct Case {
    int id;
    std::string key, iv, plain, cipher;
  } cases[] = {
      // SP 800-38A F.2.1 and F.2.5
      {TlsCipher::AES_128_CBC, "2b7e151628aed2a6abf7158809cf4f3c", "000102030405060708090a0b0c0d0e0f",
       "6bc1bee22e409f96e93d7e117393172a", "7649abac8119b246cee98e9b12e9197d"},
      {TlsCipher::AES_256_CBC, "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4",
       "000102030405060708090a0b0c0d0e0f", "6bc1bee22e409f96e93d7e117393172a",
       "f58c4c04d6e5f1ba779eabfb5f7bfbd6"},
      // RFC 6229, 128-bit key, offset 0
      {TlsCipher::RC4_128, "0102030405060708090a0b0c0d0e0f10", "", "00000000000000000000000000000000",
       "9ac7cc9a609d1ef7b2932899cde41b97"},
      {TlsCipher::TRIPLE_DES_CBC, "0123456789abcdef23456789abcdef01456789abcdef0123", "1234567890abcdef",
       "54686520717569636b2062726f776e20666f78206a756d70", "5ba523a59a5109710da06400f058192a743dc4df1c592655"},
  };
  for (const Case& c : cases) {
    // Each row runs both ways, with a new cipher each time, so the decrypting run owes nothing to
    // the state left by encrypting.
    for (bool decrypt : {false, true}) {
      Own<TlsCipher> cipher = Make(c.id);
      ASSERT_NE(cipher, nullptr);
      cipher->SetDirection(decrypt);
      const Bytes key = FromHex(c.key), iv = FromHex(c.iv);
      // SetKey returns the pointer just past the bytes it took. This checks that it took exactly
      // the key's length, and it lets a key and an IV be read from one run of bytes.
      EXPECT_EQ(cipher->SetKey(key.data()), key.data() + key.size());
      if (!iv.empty()) {
        EXPECT_EQ(cipher->SetIv(iv.data()), iv.data() + iv.size());
      }
      Bytes result = Run(*cipher, FromHex(decrypt ? c.cipher : c.plain));
      EXPECT_EQ(ToHex(result), decrypt ? c.plain : c.cipher) << c.id << (decrypt ? " decrypt" : "");
      EXPECT_FALSE(cipher->IsPending());
    }
  }
}

TEST_F(TlsCipherTest, LengthsFromTheLibrary) {
  struct Case {
    int id;
    size_t key, iv, block;
    bool block_cipher;
  } cases[] = {{TlsCipher::NULL_CIPHER, 0, 0, 1, false}, {TlsCipher::RC4_128, 16, 0, 1, false},
               {TlsCipher::AES_128_CBC, 16, 16, 16, true}, {TlsCipher::AES_256_CBC, 32, 16, 16, true},
               {TlsCipher::TRIPLE_DES_CBC, 24, 8, 8, true}};
  for (const Case& c : cases) {
    Own<TlsCipher> cipher = Make(c.id);
    ASSERT_NE(cipher, nullptr);
    EXPECT_EQ(cipher->KeyLength(), c.key) << c.id;
    EXPECT_EQ(cipher->IvLength(), c.iv) << c.id;
    EXPECT_EQ(cipher->BlockSize(), c.block) << c.id;
    EXPECT_EQ(cipher->IsBlockCipher(), c.block_cipher) << c.id;
    EXPECT_EQ(cipher->GetPaddingMode(), TlsCipher::CALLER_PADS);
    // The 32 bytes are more than the longest IV in the table, 16. A cipher without an IV must take
    // nothing and return the pointer unmoved.
    const uint8_t block[32] = {};
    EXPECT_EQ(cipher->SetIv(block), block + c.iv);
  }
  // Ids that name no cipher give null together with a status, so a caller can tell them from a
  // lack of memory.
  for (int id : {2, 4, 6, 99}) {
    Status status;
    EXPECT_EQ(TlsCreateCipher(id, &status), nullptr);
    EXPECT_EQ(status, STATUS_OUT_OF_RANGE) << id;
  }
}

TEST_F(TlsCipherTest, NullCipherAndEmptyInput) {
  Own<TlsCipher> none = Make(TlsCipher::NULL_CIPHER);
  // The null cipher hands its input through unchanged.
  EXPECT_EQ(ToHex(Run(*none, {1, 2, 3, 4, 5})), "0102030405");
  Own<TlsCipher> aes = Make(TlsCipher::AES_128_CBC);
  uint8_t out[16];
  // Starts at a value other than 0, so the check below proves that the count was written even for
  // empty input.
  size_t produced = 7;
  EXPECT_EQ(aes->Encrypt(out, 0, out, &produced, sizeof(out)), out);
  EXPECT_EQ(produced, 0u);
  // A buffer too small for what the library may write is refused.
  const uint8_t in[16] = {};
  // 16 bytes of input with room for 8: nothing may be written, so the returned pointer is still
  // the start of the buffer.
  EXPECT_EQ(none->Encrypt(in, 16, out, &produced, 8), out);
  EXPECT_EQ(none->Error().Description(), 80u);
  // Mode 5 is the library's own padding, under which 16 bytes can grow to 32. With room for 16 the
  // call must give back the buffer's start and leave an error pending.
  aes->SetPaddingMode(5);
  aes->BeginEncrypt();
  EXPECT_EQ(aes->Encrypt(in, 16, out, &produced, 16), out);
  EXPECT_TRUE(aes->IsPending());
}

TEST_F(TlsCipherTest, PaddingModes) {
  const Bytes key(16, 0x42), iv(16, 0x24), block(16, 0x99);
  struct Case {
    uint32_t mode;
    size_t length;
  } cases[] = {{TlsCipher::CALLER_PADS, 16}, {5, 32}};
  // A whole block of input shows the difference best: caller padding keeps it at 16 bytes, while
  // library padding has to add a full block, giving 32, so that it can be taken off again without
  // doubt.
  for (const Case& c : cases) {
    Own<TlsCipher> cipher = Make(TlsCipher::AES_128_CBC);
    cipher->SetDirection(false);
    cipher->SetKey(key.data());
    cipher->SetIv(iv.data());
    cipher->SetPaddingMode(c.mode);
    Bytes sealed = Run(*cipher, block);
    EXPECT_EQ(sealed.size(), c.length) << c.mode;

    // A second object opens the text, so key, IV and mode are all that the two sides share.
    Own<TlsCipher> back = Make(TlsCipher::AES_128_CBC);
    back->SetDirection(true);
    back->SetKey(key.data());
    back->SetIv(iv.data());
    back->SetPaddingMode(c.mode);
    EXPECT_EQ(Run(*back, sealed), block);
  }
  // Library padding that does not check out leaves the internal error.
  Own<TlsCipher> back = Make(TlsCipher::AES_128_CBC);
  back->SetDirection(true);
  back->SetKey(key.data());
  back->SetIv(iv.data());
  back->SetPaddingMode(5);
  // Key, IV and input are fixed, so the decrypted end, and with it the padding error, is the same
  // in each run. The output is not looked at, only the error.
  Run(*back, Bytes(32, 0x01));
  EXPECT_EQ(back->Error().Level(), 511u);
  EXPECT_EQ(back->Error().Description(), 80u);
}

TEST_F(TlsCipherTest, PasswordKeysFollowTheClassicDerivation) {
  ByteArrayRecord password, salt;
  password.SetCString("secret");
  salt.SetCString("saltsalt");
  // Count 1: key and IV are MD5(password salt), then MD5(that password salt).
  Status made;
  Own<TlsHash> md5 = TlsCreateHash(TlsHash::MD5, &made);
  // Two MD5 digests of 16 bytes make 32, which is exactly what triple DES needs: 24 for the key
  // and 8 for the IV.
  Bytes material(32);
  md5->Update(password.Data(), password.Length());
  md5->Update(salt.Data(), salt.Length());
  md5->Final(material.data());
  // The second digest starts anew. It covers the first digest, then the password and the salt
  // again.
  md5->ResetHash();
  md5->Update(material.data(), 16);
  md5->Update(password.Data(), password.Length());
  md5->Update(salt.Data(), salt.Length());
  md5->Final(material.data() + 16);

  const Bytes plain = {'b', 'l', 'o', 'b'};
  Own<TlsCipher> derived = Make(TlsCipher::TRIPLE_DES_CBC);
  derived->SetDirection(false);
  // The direction is set before this call, and the key and the IV both come out of it, so no
  // SetKey or SetIv follows.
  derived->DeriveKeyFromPassword(TlsHash::MD5, password, salt, 1);
  derived->SetPaddingMode(5);
  Own<TlsCipher> direct = Make(TlsCipher::TRIPLE_DES_CBC);
  direct->SetDirection(false);
  // The inner call runs first: SetKey takes bytes 0 to 23 and returns a pointer to byte 24, from
  // which SetIv takes the last 8.
  direct->SetIv(direct->SetKey(material.data()));
  direct->SetPaddingMode(5);
  EXPECT_EQ(Run(*derived, plain), Run(*direct, plain));
  // Four bytes are padded to one block of eight.
  EXPECT_EQ(Run(*derived, plain).size(), 8u);

  ByteArrayRecord short_salt;
  // Three bytes of salt, where the eight above were accepted. The derivation must leave an error
  // pending and not go on with a shorter salt.
  short_salt.SetCString("abc");
  Own<TlsCipher> refused = Make(TlsCipher::TRIPLE_DES_CBC);
  refused->DeriveKeyFromPassword(TlsHash::MD5, password, short_salt, 1);
  EXPECT_TRUE(refused->IsPending());
}

TEST_F(TlsCipherTest, TheModuleLoadsTheLegacyCiphers) {
  EXPECT_TRUE(module_.Initialised());
  EXPECT_TRUE(module_.HasLegacyCiphers());
  module_.Init(CoreStartupInfo());  // once only: a second Init changes nothing
  EXPECT_TRUE(module_.HasLegacyCiphers());
}

// The algorithms are fetched once and let go at the library's end; what was
// made before goes on with its own references, and what is made after
// fetches again. ASan watches the references.
TEST_F(TlsCipherTest, ObjectsMadeBeforeTheAlgorithmsAreLetGoKeepWorking) {
  const Bytes key = FromHex("2b7e151628aed2a6abf7158809cf4f3c"), iv = FromHex("000102030405060708090a0b0c0d0e0f");
  const Bytes plain = FromHex("6bc1bee22e409f96e93d7e117393172a");
  const std::string aes = "7649abac8119b246cee98e9b12e9197d";
  // RFC 2202 case 1 and the SHA-256 of "abc".
  const Bytes mac_key(20, 0x0b);
  const std::string text = "Hi There";
  const std::string hmac = "b617318655057264e28bc0b6fb378c8ef146be00";
  const std::string sha = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
  // Resets before each use, so one hash object can be run again and again. The buffer takes its
  // size from the hash, 20 bytes for the HMAC and 32 for SHA-256.
  auto digest = [](TlsHash& hash, const std::string& data) {
    hash.ResetHash();
    hash.Update(reinterpret_cast<const uint8_t*>(data.data()), data.size());
    Bytes out(hash.DigestSize());
    hash.FinalAndEnd(out.data());
    return ToHex(out);
  };
  // The first round lets the algorithms go, so the second can pass only if they are fetched again
  // for its new objects.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    Own<TlsCipher> cipher = Make(TlsCipher::AES_128_CBC);
    Status status;
    Own<TlsHash> keyed = TlsCreateHash(TlsHash::HMAC_SHA1, &status);
    Own<TlsHash> plain_hash = TlsCreateHash(TlsHash::SHA256, &status);
    // The status is not looked at above, so this is what stops the test when an object could not
    // be made.
    ASSERT_TRUE(cipher && keyed && plain_hash);
    keyed->SetHashKey(mac_key.data(), mac_key.size());
    cipher->SetKey(key.data());
    cipher->SetIv(iv.data());
    // Called between keying and use on purpose: the objects are ready, but all their work comes
    // after the release.
    TlsFreeCryptoAlgorithms();
    EXPECT_EQ(ToHex(Run(*cipher, plain)), aes);
    EXPECT_EQ(digest(*keyed, text), hmac);
    EXPECT_EQ(digest(*keyed, text), hmac);  // a restart keeps the key
    EXPECT_EQ(digest(*plain_hash, "abc"), sha);
    // The copy gets no key of its own, so the right digest shows that Clone carried the key over.
    Own<TlsHash> copy = keyed->Clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(digest(*copy, text), hmac);
    // Asking twice must give the same object. After the release above, the first call has to fetch
    // it and the second must find it kept.
    EXPECT_EQ(TlsHashDigest(TlsHash::SHA256), TlsHashDigest(TlsHash::SHA256));
    EXPECT_FALSE(cipher->IsPending() || keyed->IsPending() || plain_hash->IsPending());
  }
}

}  // namespace
