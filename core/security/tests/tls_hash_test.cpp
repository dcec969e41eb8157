/*
 * Checks digests and HMACs against published test vectors, then the rules around them: cloning,
 * resetting, missing keys, unknown ids and the holder that owns a hash. Nearly every test goes the
 * same way: create a hash by id, set a key if it has one, feed text, and compare the result as
 * lower-case hex. The helpers read the result through Final, which leaves the computation open, so
 * one object can be read, fed further and read again without a reset.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/security/crypto/tls_hash.h"

namespace {

// High half of each byte first, in lower case to match the vectors: 0xd4 gives digits[13] and
// digits[4], "d4".
std::string Hex(const uint8_t* data, size_t size) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (size_t i = 0; i < size; ++i) {
    text += digits[data[i] >> 4];
    text += digits[data[i] & 15];
  }
  return text;
}

// Final must return the position just past the digest, so the distance from the start of the
// buffer has to equal DigestSize.
std::string FinalHex(TlsHash& hash) {
  uint8_t out[TlsHash::MAX_DIGEST_SIZE];
  uint8_t* end = hash.Final(out);
  EXPECT_EQ(static_cast<size_t>(end - out), hash.DigestSize());
  return Hex(out, hash.DigestSize());
}

// A bad status is recorded with the id but the pointer is still returned, because gtest's ASSERT
// macros work only in functions returning void. Callers that want to stop on null assert it
// themselves.
Own<TlsHash> Create(int id) {
  Status status;
  Own<TlsHash> hash = TlsCreateHash(id, &status);
  EXPECT_EQ(status, STATUS_OK) << id;
  return hash;
}

void Feed(TlsHash& hash, const std::string& text) {
  hash.Update(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// 56 bytes long. With the 0x80 byte and the 8-byte length, padding needs 65 bytes, one more than a
// 64-byte block, so this message takes a second block where "abc" takes one.
const std::string QUICK = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";

TEST(TlsHashTest, DigestVectors) {
  struct Case {
    int id;
    std::string message, digest;
  } cases[] = {
      // RFC 1321
      {TlsHash::MD5, "", "d41d8cd98f00b204e9800998ecf8427e"},
      {TlsHash::MD5, "abc", "900150983cd24fb0d6963f7d28e17f72"},
      {TlsHash::MD5, "message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      // FIPS 180
      {TlsHash::SHA1, "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {TlsHash::SHA1, QUICK, "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {TlsHash::SHA256, "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {TlsHash::SHA256, QUICK, "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
  };
  for (const Case& c : cases) {
    Own<TlsHash> hash = Create(c.id);
    ASSERT_NE(hash, nullptr);
    Feed(*hash, c.message);
    EXPECT_EQ(FinalHex(*hash), c.digest) << c.id << " " << c.message;
  }
}

TEST(TlsHashTest, HmacVectors) {
  // Goes with the keys of 80 and 131 bytes. Both exceed the 64-byte block, so HMAC must replace
  // the key by its digest first.
  const std::string large = "Test Using Larger Than Block-Size Key - Hash Key First";
  struct Case {
    int id;
    std::string key, message, mac;
  } cases[] = {
      // RFC 2202
      {TlsHash::HMAC_MD5, std::string(16, '\x0b'), "Hi There", "9294727a3638bb1c13f48ef8158bfc9d"},
      {TlsHash::HMAC_MD5, "Jefe", "what do ya want for nothing?", "750c783e6ab0b503eaa86e310a5db738"},
      {TlsHash::HMAC_MD5, std::string(80, '\xaa'), large, "6b1ab7fe4bd7bf8f0b62e6ce61b9d0cd"},
      {TlsHash::HMAC_SHA1, std::string(20, '\x0b'), "Hi There",
       "b617318655057264e28bc0b6fb378c8ef146be00"},
      {TlsHash::HMAC_SHA1, "Jefe", "what do ya want for nothing?",
       "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
      {TlsHash::HMAC_SHA1, std::string(80, '\xaa'), large, "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
      // RFC 4231
      {TlsHash::HMAC_SHA256, std::string(20, '\x0b'), "Hi There",
       "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
      {TlsHash::HMAC_SHA256, "Jefe", "what do ya want for nothing?",
       "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
      {TlsHash::HMAC_SHA256, std::string(131, '\xaa'), large,
       "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
  };
  for (const Case& c : cases) {
    Own<TlsHash> hash = Create(c.id);
    ASSERT_NE(hash, nullptr);
    hash->SetHashKey(reinterpret_cast<const uint8_t*>(c.key.data()), c.key.size());
    Feed(*hash, c.message);
    EXPECT_EQ(FinalHex(*hash), c.mac) << c.id << " " << c.message;
    // A reset starts again with the same key.
    hash->ResetHash();
    Feed(*hash, c.message);
    EXPECT_EQ(FinalHex(*hash), c.mac) << c.id << " again";
    EXPECT_FALSE(hash->IsPending());
  }
}

// The first digest is read after "abc" and the clone is taken after that read. Both objects must
// then still reach the digest of "abcdef", which fails if Final pads or alters the running state.
TEST(TlsHashTest, FinalDoesNotEndTheComputationAndClonesCarryOn) {
  struct Case {
    int id;
    std::string key;
  } cases[] = {{TlsHash::MD5, ""}, {TlsHash::SHA1, ""}, {TlsHash::SHA256, ""},
               {TlsHash::HMAC_MD5, "k"}, {TlsHash::HMAC_SHA1, "k"}, {TlsHash::HMAC_SHA256, "k"}};
  for (const Case& c : cases) {
    Own<TlsHash> split = Create(c.id);
    Own<TlsHash> whole = Create(c.id);
    for (TlsHash* hash : {split.get(), whole.get()}) {
      hash->SetHashKey(reinterpret_cast<const uint8_t*>(c.key.data()), c.key.size());
    }
    Feed(*split, "abc");
    std::string first = FinalHex(*split);
    Own<TlsHash> clone = split->Clone();
    ASSERT_NE(clone, nullptr);
    Feed(*split, "def");
    Feed(*clone, "def");
    Feed(*whole, "abcdef");
    const std::string expected = FinalHex(*whole);
    EXPECT_EQ(FinalHex(*split), expected) << c.id;
    EXPECT_EQ(FinalHex(*clone), expected) << c.id;
    // Shows that the early read covered "abc" alone, not a value that stays the same whatever is
    // fed.
    EXPECT_NE(first, expected);
  }
}

TEST(TlsHashTest, HmacWithoutAKeyUsesTheEmptyKey) {
  Own<TlsHash> unkeyed = Create(TlsHash::HMAC_MD5);
  EXPECT_EQ(FinalHex(*unkeyed), "74e6f7298a9c2d168935f58c001bad88");
  // A null key pointer counts as the empty key even with a length of 5. Nothing has been fed, so
  // both results are the MAC of an empty message.
  unkeyed->SetHashKey(nullptr, 5);
  EXPECT_EQ(FinalHex(*unkeyed), "74e6f7298a9c2d168935f58c001bad88");
}

TEST(TlsHashTest, IdsNullHashAndTable) {
  Status status;
  // 4 lies in the gap between the plain digests 1 to 3 and the HMACs 5 to 7, which repeat the same
  // sizes; 8 and -1 lie just outside the range.
  for (int id : {4, 8, -1}) {
    EXPECT_EQ(TlsCreateHash(id, &status), nullptr);
    EXPECT_EQ(status, STATUS_OUT_OF_RANGE) << id;
    EXPECT_EQ(TlsHashDigest(id), nullptr);
  }
  // Id 0 is valid and gives a hash of size zero. Its Final returns the pointer it was given, and
  // the 7s show whether it wrote to the buffer.
  Own<TlsHash> none = TlsCreateHash(0, &status);
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->DigestSize(), 0u);
  uint8_t out[4] = {7, 7, 7, 7};
  EXPECT_EQ(none->Final(out), out);
  EXPECT_EQ(out[0], 7);
  struct Row {
    int id;
    size_t size;
  } rows[] = {{1, 16}, {2, 20}, {3, 32}, {5, 16}, {6, 20}, {7, 32}};
  for (const Row& row : rows) {
    Own<TlsHash> hash = Create(row.id);
    EXPECT_EQ(hash->DigestSize(), row.size);
    EXPECT_EQ(hash->HashId(), row.id);
  }
}

// Records the lengths it is fed.
class PieceHash : public TlsNullHash {
 public:
  // Returns the end of the input, as a hash that consumed everything would.
  const uint8_t* Update(const uint8_t* data, size_t length) override {
    pieces.push_back(length);
    return data + length;
  }
  std::vector<size_t> pieces;
};

// A count of 130 must arrive as 64, 64 and 2, and a count of 0 must cause no Update call.
// PieceHash sees only lengths, so the MD5 of "aaa" checks the fill byte itself.
TEST(TlsHashTest, FillFeedsPiecesOfAtMost64) {
  struct Case {
    size_t count;
    std::vector<size_t> pieces;
  } cases[] = {{130, {64, 64, 2}}, {0, {}}, {64, {64}}, {48, {48}}};
  for (const Case& c : cases) {
    PieceHash hash;
    TlsHashFill(hash, 0x36, c.count);
    EXPECT_EQ(hash.pieces, c.pieces) << c.count;
  }
  Own<TlsHash> md5 = Create(TlsHash::MD5);
  TlsHashFill(*md5, 'a', 3);
  EXPECT_EQ(FinalHex(*md5), "47bce5c74f589f4867dbd57e9ca9f808");  // "aaa"
}

TEST(TlsHashTest, RecordHelpers) {
  Own<TlsHash> sha1 = Create(TlsHash::SHA1);
  ByteArrayRecord source, out;
  source.SetCString("abc");
  TlsHashRecord(*sha1, source, out);
  EXPECT_EQ(Hex(out.Data(), out.Length()), "a9993e364706816aba3e25717850c26c9cd0d89d");
  TlsHashOnce(*sha1, reinterpret_cast<const uint8_t*>("abc"), 3, out);
  EXPECT_EQ(out.Length(), 20u);
  // Drops whatever the one-shot calls left, so that the pieces below start a new message.
  sha1->ResetHash();
  TlsDigest::UpdateString(*sha1, "ab");
  // A null string and a default-constructed record must add no bytes, leaving "ab" and "c" to hash
  // as "abc".
  TlsDigest::UpdateString(*sha1, nullptr);
  TlsHashUpdateRecord(*sha1, ByteArrayRecord());
  TlsDigest::UpdateString(*sha1, "c");
  EXPECT_EQ(FinalHex(*sha1), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

// For the unknown id 4 the holder reports an error, yet Hash() still gives an object that can be
// called: size 0, with Final returning out unchanged.
TEST(TlsDigestTest, HoldersAreAlwaysUsable) {
  struct Case {
    int id;
    bool usable;
    size_t size;
  } cases[] = {{0, true, 0}, {4, false, 0}, {2, true, 20}, {7, true, 32}};
  for (const Case& c : cases) {
    TlsDigest digest(c.id);
    ErrorFields info;
    EXPECT_EQ(digest.HasNoError(&info), c.usable) << c.id;
    EXPECT_EQ(digest.Hash().DigestSize(), c.size);
    uint8_t out[TlsHash::MAX_DIGEST_SIZE];
    EXPECT_EQ(digest.Hash().Final(out), out + c.size);
  }
  TlsDigest unknown(4);
  EXPECT_EQ(unknown.Error().Description(), 80u);
  // Compares addresses: the fallback is the one shared null hash, not a new object for each
  // holder.
  EXPECT_EQ(&unknown.Hash(), &TlsNullHash::Shared());
}

// With true the holder continues from the state of the running hash; with false it gets the same
// algorithm with nothing fed. The running hash stays owned by this test, so Adopt must not take it
// over.
TEST(TlsDigestTest, AdoptClonesOrStartsAfresh) {
  Own<TlsHash> running = Create(TlsHash::SHA256);
  Feed(*running, "abc");
  TlsDigest cloned, fresh;
  EXPECT_TRUE(cloned.Adopt(running.get(), true));
  EXPECT_TRUE(fresh.Adopt(running.get(), false));
  EXPECT_EQ(FinalHex(cloned.Hash()),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // If any earlier state had come along, this would give the digest of "abcabc" and differ from
  // the clone.
  Feed(fresh.Hash(), "abc");
  EXPECT_EQ(FinalHex(fresh.Hash()), FinalHex(cloned.Hash()));
  // Adopting null succeeds and replaces the previous hash with the shared null one.
  EXPECT_TRUE(cloned.Adopt(nullptr, true));
  EXPECT_EQ(&cloned.Hash(), &TlsNullHash::Shared());
}

TEST(TlsDigestTest, AnErrorInTheHashShowsInTheHolder) {
  TlsDigest digest(TlsHash::MD5);
  // Raised on the hash, not on the holder, so the holder has to consult its hash when asked. The
  // second argument, 50, comes back as the description.
  digest.Hash().RaiseError(2, 50);
  EXPECT_EQ(digest.Error().Description(), 50u);
  // The error details are optional: a null pointer asks only for the yes or no.
  EXPECT_FALSE(digest.HasNoError(nullptr));
}

}  // namespace
