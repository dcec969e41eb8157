/*
 * Checks key derivation, record MACs, Finished values, handshake order, alert mapping and record
 * kinds for SSL 3.0 and the TLS versions after it. TlsVersion with minor 0 stands for 3.0 and
 * TlsVersion10 for later minors, and many tests run the same steps on both. The derivation tests
 * share one SecurityModule, started before the first of them and destroyed after the last, while
 * the schedule, alert and record tests run without it. Schedule tests feed message numbers to
 * CheckIncoming, unlock further steps with Schedule and collect what is due through DrainOutgoing.
 * Errors stay on the object or record involved, so IsPending is part of many results.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/base/tests/records_test_support.h"
#include "core/security/security_module.h"
#include "core/security/tls/tls_version.h"

namespace {

// Expected values from tls_derivation_vectors.py beside this file.

std::string Hex(const ByteArray& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (size_t i = 0; i < bytes.Length(); ++i) {
    // High half of the byte first, so the text compares directly with the expected strings.
    text += digits[bytes.Data()[i] >> 4];
    text += digits[bytes.Data()[i] & 15];
  }
  return text;
}

void SetHex(ByteArrayRecord& record, const std::string& hex) {
  Bytes bytes;
  // Reads two digits for each byte. A single digit left at the end would be dropped without an
  // error, so test strings need an even length.
  for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
  ASSERT_EQ(record.Set(bytes.data(), bytes.size()), STATUS_OK);
}

class TlsVersionTest : public ::testing::Test {
 protected:
  // Runs once for the whole suite, so its tests share the module's state and must not destroy it
  // themselves.
  static void SetUpTestSuite() { module_.Init(CoreStartupInfo()); }
  static void TearDownTestSuite() { module_.Destroy(); }
  static SecurityModule module_;
};

SecurityModule TlsVersionTest::module_;

TEST_F(TlsVersionTest, PrfMatchesThePublishedAndPeerValues) {
  struct Case {
    const char* secret;
    const char* label;
    const char* seed;
    // Output length in bytes. 48 is three whole MD5 blocks of 16 but not a whole number of SHA-1
    // blocks of 20. 37 and 104 fit neither, so both streams are cut: 104 bytes take seven MD5
    // blocks (112) and six SHA-1 blocks (120).
    size_t length;
    const char* expected;
  };
  // The published vector, an even secret, and odd secrets sharing their
  // middle byte (21 and 47 bytes); lengths that are and are not multiples
  // of either digest.
  const Case cases[] = {
      {"abababababababababababababababababababababababababababababababababababababababababababababababab",
       "PRF Testvector",
       "cdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcd",
       104,
       "d3d4d1e349b5d515044666d51de32bab258cb521b6b053463e354832fd976754443bcf9a296519bc289abcbc1187e4ebd31e602353776c408aafb74cbc85eff69255f9788faa184cbb957a9819d84a5d7eb006eb459d3ae8de9810454b8b2d8f1afbc655a8c9a013"},
      {"326b4f7ee5c102300b7923555870eabf5477540da3bb04f69f613063c2e0893480d7cdca89228cd46ae0f7bd65694212",
       "key expansion",
       "755337f467b8fbde816fc70f4c52e37ffdb93b128f6d809ba8f591345f002314ba336b1d563f18bdb2bff87fcecacd6b958615adda74b1f0e09b6353f92f16a2",
       48, "f61c3d19263ab0ff0e4f0dff239eb689375edeeb73d5ec62bbe80443247ff4def0f1a178b07c4d7ed248596e271e6315"},
      {"11af11b1a77b6c79562bc9e7663169721d5026e6ad", "key expansion",
       "b5c4112b4644df4e02ea1452d3bbb833cd7a70b00336daadb55f58e3630d90fde38f405ffed7c9481bc700db134df3ddac22cd07c27f11d7bd2134b586dff5cf",
       37, "2758d3369d8aaee2fe9ef0fdb76f05871fabd70de2540568c0c7f9c17a7f2cd5242414a5f8"},
      {"51241c256bc017efd7faef6f2ec375034b8d459250c4a0f4badbc26c4b4e3bf1aa76f9265110ee3fd430dd664eee1a",
       "key expansion",
       "d93ba5c0c644acc9ecb845d07a167aa80c2aa2864282059c2c4d8519af1a2fa3b98026597903e242e0ed2515fc93ea7082ce5b34e7505a1b4873de049d6f397c",
       104,
       "1c34eab3ec134feac2ec3b0c570d6630695b2af39dd724c9e58e6b48886185dd92a7f7556770ec8dc3660ea341596eb8a982bfe1b108529390279afd232eaaac8beb6df2dc72ec16bd088fe8ad57603e6ce4510fe1b71cd6daa423974720db76cfa9a26618b2d0f5"},
  };
  for (const Case& c : cases) {
    // New records in each round, so neither bytes nor an error can carry over from the case
    // before.
    ByteArrayRecord secret(2), seed(2), out(2);
    SetHex(secret, c.secret);
    SetHex(seed, c.seed);
    ASSERT_TRUE(TlsPrf(out, c.length, secret, c.label, seed)) << c.expected;
    EXPECT_EQ(Hex(out), c.expected);
    EXPECT_FALSE(out.IsPending());
  }
}

// Each pass of the SSL 3.0 derivation gives 16 bytes of MD5 and is told apart by its letters: A,
// then BB, then CCC. So 48 bytes take three passes, and 104 take seven, of which the last gives
// only 8 bytes. There is no label as in the TLS function.
TEST_F(TlsVersionTest, Ssl3DerivationPassesByLetters) {
  struct Case {
    const char* secret;
    const char* seed;
    size_t length;
    const char* expected;
  };
  // Three passes, seven passes (a 104-byte key block), and one byte.
  const Case cases[] = {
      {"8e1d42b009e43b846b818f815cda26ca61f801abd3100f1c84930b7508d6942b58be5d5effdf4afa7837b5dfd6395b22",
       "b28bfa65444b1cc38983bd1dcb77e4e331192839e3ee397749b283bc73efad696b95b8afda0898c97042f23a7951ed6653da48487c67de40d183f1c4a10a3768",
       48, "d4ba00875a837eb8057d21092eeb2637cd7437115a16a3bc45e52829caf3a2685ae1000f841faa89c90bda687139c65f"},
      {"7f6c76df56d8f3ab981ec8e577819ba0b0ecde947c0c7f6ef78d4618da98edc7dd1599b640ed3e573b0b51ecf38316bb",
       "84a4f28c8d0f6317e8d637d7a4fdaf78f95f855f96612e5e750aa7120095406f624c869db89f704933ac0a6a58a48f305d44ba89e19c7d025d30623441c687a5",
       104,
       "0b5559fef3e6dbec022cc9b4748016ec9a8483da279a6ff24b3c427951342e7c7414d3a41c21efa494d9f8510ba4456b3d72527e56c40aec7be37ed6261577df910ab60fb1e566939060c4c6a70f465293079a162ac9d4942e9cdcf0eea8b83340ef8a8ab2a4a3cc"},
      {"01c5d91b6f06852bd16ca88f9d40a53ea480091d",
       "e4a8399b8648b6825562e93be2b589789dae214a1b27781bc579e52daba1eead74f224af0c9f38aceb0eed4cd98cb8fdbf4c3587d4149a224a8922ff2d9cf6a0",
       1, "0f"},
  };
  for (const Case& c : cases) {
    ByteArrayRecord secret(2), seed(2), out(2);
    SetHex(secret, c.secret);
    SetHex(seed, c.seed);
    ASSERT_TRUE(Ssl3Kdf(out, c.length, secret, seed));
    EXPECT_EQ(Hex(out), c.expected);
  }
}

TEST_F(TlsVersionTest, MacsOfBothForms) {
  struct Case {
    bool ssl3;
    uint32_t hash;
    // 0x100000000 has a low word of 0 and a high word of 1, so a MAC that used only 32 bits of the
    // sequence number would give the result for 0.
    uint64_t sequence;
    // The TLS header has one byte for the type. One case passes 23 | 0x100 = 279, which does not
    // fit it, to fix what happens to the upper bits.
    uint32_t type;
    const char* secret;
    const char* data;
    const char* expected;
  };
  // The 3.0 MAC of an empty payload; one past the low word's end; the TLS
  // header with the record's own version.
  const Case cases[] = {
      {true, TlsHash::MD5, 0, 23, "d70771a1e4bf2453ff3b758a4810dcc0", "",
       "bb0e6aa5de07c3b6a74d8e7de1305225"},
      {true, TlsHash::SHA1, 0x100000000ull, 22, "efbfb71c087b2d1717ef5b5b83abd70b3e5f63d1",
       "d41faee5b3292df571425cdef2a2c3d3f635e58134266f7034a79995980e7728b2",
       "0b0fc239907523fada02090f3ffc3ac7a67cdd96"},
      {false, TlsHash::SHA1, 7, 23 | 0x100, "26f2966d7d22af9984d0e73d21b358c2bab375be", "dede5a7010",
       "a5cefb54b26e314abaaa799cd7ef87d985e6e75e"},
  };
  for (const Case& c : cases) {
    // Both branches are converted to the base type because the conditional needs one common type.
    Own<TlsMacSpec> mac_algo = c.ssl3 ? Own<TlsMacSpec>(MakeOwn<Ssl3MacSpec>())
                                  : Own<TlsMacSpec>(MakeOwn<TlsHmacSpec>());
    ASSERT_TRUE(mac_algo);
    // The size is zero until a hash is selected, so code that lays out keys by MacSize() has to
    // select the hash first.
    EXPECT_EQ(mac_algo->MacSize(), 0u);
    mac_algo->SelectHash(c.hash);
    EXPECT_EQ(mac_algo->MacSize(), c.hash == TlsHash::MD5 ? 16u : 20u);
    ByteArrayRecord secret(2), data(2), out(2);
    SetHex(secret, c.secret);
    SetHex(data, c.data);
    mac_algo->SetSecret(secret.Data(), secret.Length());
    // Version 3.1 is passed to both forms. The SSL 3.0 MAC has no version in its input, so its
    // expected values do not depend on it, while the TLS ones do.
    mac_algo->ComputeMac(c.sequence, ProtocolVersion(3, 1), c.type, data, out);
    EXPECT_EQ(Hex(out), c.expected);
    EXPECT_TRUE(mac_algo->Validate(nullptr));
  }
}

TEST_F(TlsVersionTest, AMacWithoutAKnownHash) {
  Ssl3MacSpec none;
  ByteArrayRecord data(2), out(2);
  SetHex(out, "0102");
  // With no hash selected the output is left as it was, neither cleared nor filled. A caller
  // cannot tell from the output alone that no MAC was made.
  none.ComputeMac(0, ProtocolVersion(3, 0), 23, data, out);
  EXPECT_EQ(Hex(out), "0102");

  // Only MD5 and SHA-1 are taken to their keyed forms; kind 9 is unknown.
  struct Case {
    uint32_t selected, kind, size;
    bool valid;
  };
  // The size follows the digest: 16 for MD5 and 32 for SHA-256, keyed or not. The unknown 9 ends
  // as kind 0 with size 0, and this is what makes Validate return false.
  const Case cases[] = {{TlsHash::MD5, TlsHash::HMAC_MD5, 16, true},
                        {TlsHash::SHA256, TlsHash::SHA256, 32, true},
                        {TlsHash::HMAC_SHA256, TlsHash::HMAC_SHA256, 32, true},
                        {9, 0, 0, false}};
  for (const Case& c : cases) {
    TlsHmacSpec mac_algo;
    mac_algo.SelectHash(c.selected);
    EXPECT_EQ(mac_algo.HashKind(), c.kind) << c.selected;
    EXPECT_EQ(mac_algo.MacSize(), c.size) << c.selected;
    EXPECT_EQ(mac_algo.Validate(nullptr), c.valid) << c.selected;
  }
}

// The client value covers the first messages, and the server value covers the first and the second
// together. Had the first ComputeFinished closed the running hashes, the second update would start
// from a wrong state and the server value would differ.
TEST_F(TlsVersionTest, FinishedValuesLeaveTheRunningHashesAlone) {
  const std::string master =
      "5920e17dc915adb967040ff9710f036e36239bc5daac569ed81dbbd054a374c0dd8e804707b2a67ca6bf81ee5d53bd77";
  const std::string first =
      "6e6bc74074f7f422ea0a4c52fe8d69c0b1c56497b93dfc173ff9f514945548879bde33c249c0cc0248493166dfb5c3ee"
      "9a02b0bb4696fd118f56c100353f818623a4223a5f86";
  const std::string second = "95254efb7d44da45115046370a1fc3700b1b443d0bed8b85c70cd2d57206";
  struct Case {
    uint8_t minor;
    const char* client;
    const char* server;
  };
  // Version 3.0 gives 36 bytes, an MD5 of 16 followed by a SHA-1 of 20, while TLS gives 12. Minors
  // 1 and 2 share their values because the derivation is the same and does not include the
  // version.
  const Case cases[] = {
      {0, "01c350083f70c5497aa9e9fbd5d9653ac1ee19753b716fac0ada8de0b314c5b233fa5f8c",
       "8c45fe87e454c6d692e458ff262934588c5f80db70cd174dce636b2c12c3e1b6f132ef53"},
      {1, "4b0cf7579c394226c0608543", "373206a9d94ae875a3093c68"},
      {2, "4b0cf7579c394226c0608543", "373206a9d94ae875a3093c68"},
  };
  for (const Case& c : cases) {
    Own<TlsVersion> version = c.minor == 0 ? MakeOwn<TlsVersion>(0) : Own<TlsVersion>(MakeOwn<TlsVersion10>(c.minor));
    ASSERT_TRUE(version);
    version->Init();
    ByteArrayRecord bytes(2), client(2), server(2);
    SetHex(bytes, master);
    version->SetSecret(TlsVersion::MASTER_SECRET, bytes);
    // The same record is refilled for each input, so the results are right only if the version
    // does not rely on it to keep the master secret.
    SetHex(bytes, first);
    version->UpdateHandshakeHashes(bytes);
    version->ComputeFinished(true, client);
    SetHex(bytes, second);
    version->UpdateHandshakeHashes(bytes);
    version->ComputeFinished(false, server);
    EXPECT_EQ(Hex(client), c.client) << int(c.minor);
    EXPECT_EQ(Hex(server), c.server) << int(c.minor);
    EXPECT_FALSE(version->IsPending());
  }
}

TEST_F(TlsVersionTest, MasterSecretAndKeysFromTheRandoms) {
  // The master secret is derived from client then server random, the key
  // block from server then client random: swapping the two changes both.
  ByteArrayRecord pre(2), client_random(2), server_random(2);
  // Two digits make a byte: 48 bytes of 0x33 for the premaster secret, then 32 bytes each of 0xcc
  // and 0x55. The randoms differ so that a swapped order shows.
  SetHex(pre, std::string(96, '3'));
  SetHex(client_random, std::string(64, 'c'));
  SetHex(server_random, std::string(64, '5'));
  for (uint8_t minor : {0, 1}) {
    Own<TlsVersion> version = minor == 0 ? MakeOwn<TlsVersion>(0) : Own<TlsVersion>(MakeOwn<TlsVersion10>(1));
    version->Init();
    version->SetSecret(TlsVersion::CLIENT_RANDOM, client_random);
    version->SetSecret(TlsVersion::SERVER_RANDOM, server_random);
    ByteArrayRecord master(2), expected(2), seed(2);
    version->ComputeMasterSecret(master, pre);
    ASSERT_EQ(master.Length(), 48u);
    seed.ConcatenateTrapped(client_random, server_random);
    // The expected value comes from the derivation functions themselves, which the tests above
    // hold to fixed vectors. What is tested here is the choice of function, the label and the
    // order of the randoms.
    if (minor == 0) {
      Ssl3Kdf(expected, 48, pre, seed);
    } else {
      TlsPrf(expected, 48, pre, "master secret", seed);
    }
    EXPECT_EQ(Hex(master), Hex(expected));

    // With the null cipher only the MAC secrets come from the key block.
    TlsCipherState write, read;
    write.SetCipher(MakeOwn<TlsNullCipher>());
    read.SetCipher(MakeOwn<TlsNullCipher>());
    write.SetMacSpec(version->NewMacSpec());
    read.SetMacSpec(version->NewMacSpec());
    // The hash has to be chosen before InstallKeys, since the length of the MAC secrets depends on
    // it: 20 bytes each for SHA-1.
    write.MacSpec()->SelectHash(TlsHash::SHA1);
    read.MacSpec()->SelectHash(TlsHash::SHA1);
    version->InstallKeys(master, write, read);
    ByteArrayRecord block(2), mac_w(2), mac_r(2), data(2);
    // Server random first this time, the reverse of the seed for the master secret.
    seed.ConcatenateTrapped(server_random, client_random);
    if (minor == 0) {
      // 40 bytes are enough: two MAC secrets of 20, with no keys or initial vectors for the null
      // cipher.
      Ssl3Kdf(block, 40, master, seed);
    } else {
      TlsPrf(block, 40, master, "key expansion", seed);
    }
    SetHex(data, "00");
    write.MacSpec()->ComputeMac(0, version->Version(), 23, data, mac_w);
    read.MacSpec()->ComputeMac(0, version->Version(), 23, data, mac_r);
    Own<TlsMacSpec> check = version->NewMacSpec();
    check->SelectHash(TlsHash::SHA1);
    // The block begins with the client's write secret, bytes 0 to 19, followed by the server's,
    // bytes 20 to 39. This is the client side, so it reads with the second one.
    check->SetSecret(block.Data() + 20, 20);
    ByteArrayRecord mac_check(2);
    check->ComputeMac(0, version->Version(), 23, data, mac_check);
    EXPECT_EQ(Hex(mac_r), Hex(mac_check)) << int(minor);
    // Equal MACs would mean that both directions had been given the same secret.
    EXPECT_NE(Hex(mac_w), Hex(mac_r));
  }
}

TEST_F(TlsVersionTest, DerivationsUnderFailingAllocations) {
  ByteArrayRecord secret(2), seed(2);
  // Built outside the sweep, so that allocations for the inputs are not among those made to fail.
  // 94 digits make 47 bytes, an odd length, which takes the path where both halves share a byte.
  SetHex(secret, std::string(94, 'a'));
  SetHex(seed, std::string(128, '7'));
  uint64_t runs = SweepAllocationFailures([&] {
    ByteArrayRecord out(2), kdf(2);
    // A failed derivation must leave the output empty, so that a caller cannot take part of a key
    // block for a whole one.
    if (TlsPrf(out, 104, secret, "key expansion", seed)) {
      EXPECT_EQ(out.Length(), 104u);
    } else {
      EXPECT_EQ(out.Length(), 0u);
    }
    if (!Ssl3Kdf(kdf, 104, secret, seed)) {
      EXPECT_EQ(kdf.ToStatus(), STATUS_NO_MEMORY);
    }
    // Both MAC forms: a MAC of the right size, or the failure on the record.
    for (bool ssl3 : {true, false}) {
      Own<TlsMacSpec> mac_algo = ssl3 ? Own<TlsMacSpec>(MakeOwn<Ssl3MacSpec>())
                                  : Own<TlsMacSpec>(MakeOwn<TlsHmacSpec>());
      // The MAC object is allocated inside the sweep too, so it can be missing, and then there is
      // nothing to check in this round.
      if (!mac_algo) continue;
      mac_algo->SelectHash(TlsHash::SHA1);
      mac_algo->SetSecret(secret.Data(), 20);
      ByteArrayRecord mac(2);
      mac_algo->ComputeMac(1, ProtocolVersion(3, 1), 23, seed, mac);
      // The failure is looked for on the output record first, as ComputeMac is used without a
      // return value. The length is checked only if the MAC object is valid too.
      if (mac.IsPending()) {
        EXPECT_EQ(mac.Error().Description(), ALERT_OUT_OF_MEMORY);
      } else if (mac_algo->Validate(nullptr)) {
        EXPECT_EQ(mac.Length(), 20u);
      }
    }
  });
  EXPECT_GT(runs, 0u);
}

// Steps and alerts.

uint32_t Incoming(TlsVersion& version, uint32_t type) { return version.CheckIncoming(type); }

// Asks for steps until nothing is due or the handshake is complete. Messages are recorded by their
// type and other actions as 1000 + action, so the two cannot be confused in one list. An empty
// result means that the client has to wait for the server.
std::vector<uint32_t> DrainOutgoing(TlsVersion& version) {
  std::vector<uint32_t> sent;
  for (;;) {
    uint32_t type = 0;
    uint32_t action = version.NextOutgoing(&type);
    if (action == TLS_ACTION_NONE) break;
    sent.push_back(action == TLS_ACTION_SEND ? type : 1000 + action);
    if (action == TLS_ACTION_COMPLETE) break;
  }
  return sent;
}

// Named in the form that DrainOutgoing records, so that expected lists can mix them with message
// types.
constexpr uint32_t CCS = 1000 + TLS_ACTION_SEND_CHANGE_CIPHER_SPEC;
constexpr uint32_t DONE = 1000 + TLS_ACTION_COMPLETE;
constexpr uint32_t NO_CERT = 1000 + TLS_ACTION_NO_CLIENT_CERTIFICATE;

TEST(TlsScheduleTest, IncomingOrders) {
  struct Case {
    const char* name;
    uint8_t minor;
    std::vector<TlsScheduleKind> after_hello;
    // Handshake message types as in the TLS standard: 0 hello request, 2 server hello, 11
    // certificate, 12 server key exchange, 13 certificate request, 14 server hello done, 22
    // certificate status.
    std::vector<uint32_t> messages;  // after server_hello
    size_t fails_at;                 // index of the refused message, or npos
  };
  using K = TlsScheduleKind;
  const size_t none = size_t(-1);
  // Optional steps are passed over when a later message arrives, so 11, 14 is accepted. A required
  // step blocks what follows: with status accepted, 11, 12 is refused at index 1, because 22 has
  // to come first. Version 3.0 has no status step, so there 22 itself is refused.
  const Case cases[] = {
      {"certificate first", 1, {K::WITH_SERVER_CERTIFICATE}, {11, 12, 13, 14}, none},
      {"key exchange and request may be skipped", 1, {K::WITH_SERVER_CERTIFICATE}, {11, 14}, none},
      {"certificate may not be skipped", 1, {K::WITH_SERVER_CERTIFICATE}, {14}, 0},
      {"hello requests any time", 1, {K::WITH_SERVER_CERTIFICATE}, {0, 11, 0, 14}, none},
      {"a second server hello", 1, {K::WITH_SERVER_CERTIFICATE}, {2}, 0},
      {"status after certificate", 1, {K::WITH_SERVER_CERTIFICATE, K::STATUS_ACCEPTED}, {11, 22, 12, 14}, none},
      {"status is required", 1, {K::WITH_SERVER_CERTIFICATE, K::STATUS_ACCEPTED}, {11, 12}, 1},
      {"status unknown to 3.0", 0, {K::WITH_SERVER_CERTIFICATE, K::STATUS_ACCEPTED}, {11, 22}, 1},
      {"no request without certificate", 1, {K::WITHOUT_SERVER_CERTIFICATE}, {12, 13}, 1},
  };
  for (const Case& c : cases) {
    Own<TlsVersion> version = c.minor == 0 ? MakeOwn<TlsVersion>(0) : Own<TlsVersion>(MakeOwn<TlsVersion10>(c.minor));
    version->Init();
    // A hello request that arrives while a handshake is under way is ignored and does not move the
    // schedule.
    EXPECT_EQ(Incoming(*version, 0), TLS_ACTION_NONE) << c.name;
    ASSERT_EQ(Incoming(*version, 2), TLS_ACTION_HANDLE) << c.name;
    // Scheduled only after the server hello has been taken, because that message decides which
    // steps follow.
    for (K kind : c.after_hello) version->Schedule(kind);
    size_t failed = none;
    // Stops at the first refusal. The error is then pending on the version, and later messages
    // would say nothing about the order.
    for (size_t i = 0; i < c.messages.size() && failed == none; ++i) {
      uint32_t action = Incoming(*version, c.messages[i]);
      if (action == TLS_ACTION_UNEXPECTED) failed = i;
    }
    EXPECT_EQ(failed, c.fails_at) << c.name;
    if (failed != none) {
      EXPECT_EQ(version->Error().Level(), ALERT_LEVEL_FATAL);
      EXPECT_EQ(version->Error().Description(), ALERT_UNEXPECTED_MESSAGE);
    } else {
      EXPECT_FALSE(version->IsPending()) << c.name;
    }
  }
}

TEST(TlsScheduleTest, WhatTheClientSends) {
  using K = TlsScheduleKind;
  struct Case {
    const char* name;
    std::vector<K> before_done;
    std::vector<uint32_t> sent;
  };
  // 16 is the client key exchange, 15 the certificate verify and 20 the Finished message. A client
  // certificate adds 11 before the key exchange and 15 after it. Without one, a separate action
  // stands first, so that the caller can answer as its version requires.
  const Case cases[] = {
      {"plain", {}, {16, CCS, 20}},
      {"with a certificate", {K::CLIENT_CERTIFICATE}, {11, 16, 15, CCS, 20}},
      {"without one", {K::NO_CLIENT_CERTIFICATE}, {NO_CERT, 16, CCS, 20}},
  };
  for (const Case& c : cases) {
    TlsVersion10 version(1);
    version.Init();
    version.CheckIncoming(2);
    version.Schedule(K::WITH_SERVER_CERTIFICATE);
    // Nothing may leave before the server has said that its hello is done, even though the steps
    // are already known.
    EXPECT_EQ(DrainOutgoing(version), std::vector<uint32_t>{}) << c.name << ": stopped";
    version.CheckIncoming(11);
    version.CheckIncoming(14);
    for (K kind : c.before_done) version.Schedule(kind);
    // Releases the waiting steps, so the certificate choice must have been scheduled before this.
    version.Schedule(K::SERVER_HELLO_DONE);
    EXPECT_EQ(DrainOutgoing(version), c.sent) << c.name;
    // The server's ChangeCipherSpec and Finished, then completion only.
    EXPECT_TRUE(version.AcceptChangeCipherSpec());
    // One ChangeCipherSpec is accepted, and a second before the Finished message is refused.
    EXPECT_FALSE(version.AcceptChangeCipherSpec());
    version.Schedule(K::CHANGE_CIPHER_SPEC);
    EXPECT_EQ(version.CheckIncoming(20), TLS_ACTION_HANDLE);
    version.Schedule(K::SERVER_FINISHED);
    EXPECT_EQ(DrainOutgoing(version), std::vector<uint32_t>{DONE}) << c.name;
    // Afterwards a hello request means renegotiation, and nothing else fits.
    EXPECT_EQ(version.CheckIncoming(0), TLS_ACTION_RENEGOTIATE);
    EXPECT_FALSE(version.IsPending());
    // Comes last because the refusal leaves an error on the version, which would spoil the
    // IsPending check above.
    EXPECT_EQ(version.CheckIncoming(2), TLS_ACTION_UNEXPECTED);
  }
}

// In a resumed session the server finishes first, so the client holds back its ChangeCipherSpec
// and Finished until SERVER_FINISHED is scheduled. There is no key exchange: 16 does not appear,
// and the same drain that sends the two also reports completion.
TEST(TlsScheduleTest, ResumptionSendsAfterTheServersFinished) {
  TlsVersion version(0);
  version.Init();
  version.CheckIncoming(2);
  version.Schedule(TlsScheduleKind::RESUMED);
  EXPECT_EQ(DrainOutgoing(version), std::vector<uint32_t>{});
  EXPECT_TRUE(version.AcceptChangeCipherSpec());
  version.Schedule(TlsScheduleKind::CHANGE_CIPHER_SPEC);
  EXPECT_EQ(version.CheckIncoming(20), TLS_ACTION_HANDLE);
  version.Schedule(TlsScheduleKind::SERVER_FINISHED);
  EXPECT_EQ(DrainOutgoing(version), (std::vector<uint32_t>{CCS, 20, DONE}));
}

TEST(TlsScheduleTest, StepPositions) {
  TlsProtocol protocol(ProtocolVersion(3, 1));
  using L = TlsProtocol::List;
  using P = HandshakeStepRow;
  // The list grows as 1, then 2 1, then 2 3 1, then 2 4 3 1. The last step names 99, which is not
  // in the list, so it goes to the end instead of being lost.
  protocol.AddStep(L::OUTGOING, 1, 255, 7, 0);
  protocol.AddStep(L::OUTGOING, 2, 255, 7, 0, P::FIRST);
  protocol.AddStep(L::OUTGOING, 3, 255, 7, 0, P::BEFORE, 1);
  protocol.AddStep(L::OUTGOING, 4, 255, 7, 0, P::AFTER, 2);
  protocol.AddStep(L::OUTGOING, 5, 255, 7, 0, P::AFTER, 99);
  std::vector<uint32_t> ids;
  for (const HandshakeStep* s = protocol.First(L::OUTGOING); s; s = s->next) ids.push_back(s->id);
  EXPECT_EQ(ids, (std::vector<uint32_t>{2, 4, 3, 1, 5}));
  // With true only the named step goes, leaving 2 4 1 5. A step that is not in the list reports
  // state 0, while the others keep the 7 they were added with.
  protocol.RemoveSteps(L::OUTGOING, 3, true);
  EXPECT_EQ(protocol.StepState(L::OUTGOING, 3), 0u);
  EXPECT_EQ(protocol.StepState(L::OUTGOING, 1), 7u);
  // With false the named step and all after it go, so only 2 is left.
  protocol.RemoveSteps(L::OUTGOING, 4, false);
  EXPECT_EQ(protocol.First(L::OUTGOING)->id, 2u);
  EXPECT_EQ(protocol.First(L::OUTGOING)->next, nullptr);

  uint64_t runs = SweepAllocationFailures([] {
    TlsVersion10 version(1);
    version.Init();
    version.Schedule(TlsScheduleKind::WITH_SERVER_CERTIFICATE);
    // Init and Schedule return nothing that is checked here. A step that could not be allocated
    // shows up as a pending error, and running out of memory is the only error allowed.
    if (version.IsPending()) {
      EXPECT_EQ(version.Error().Description(), ALERT_OUT_OF_MEMORY);
    }
  });
  EXPECT_GT(runs, 0u);
}

// MapAlert rewrites the alert in place to what the version can express and returns whether to send
// it. SSL 3.0 knows fewer descriptions, so 48 becomes 46 and 21 becomes 20, while 80 is changed to
// 47 and not sent.
TEST(TlsAlertTest, EachVersionSendsWhatItCan) {
  struct Case {
    uint32_t level, description;
    bool continued;
    // 3.0: sent?, level, description; TLS: the same.
    bool ssl3_sent;
    uint32_t ssl3_level, ssl3_description;
    bool tls_sent;
    uint32_t tls_level, tls_description;
  };
  // Level 511 comes out as 2, fatal. Internal descriptions above 255 can map to a wire value, as
  // 336 to 80 under TLS. Alert 346 as a warning stays a warning if the handshake is continued. If
  // not, it becomes fatal, with 40 in version 3.0 and 346 kept in TLS.
  const Case cases[] = {
      {2, 80, false, false, 2, 47, true, 2, 80},
      {511, 336, false, false, 2, 47, true, 2, 80},
      {1, 0, false, true, 1, 0, true, 1, 0},
      {511, 20, false, true, 2, 20, true, 2, 20},
      {2, 21, false, true, 2, 20, true, 2, 21},
      {1, 48, false, true, 1, 46, true, 1, 48},
      {2, 317, false, true, 2, 45, false, 2, 317},
      {1, 346, true, true, 1, 346, true, 1, 346},
      {1, 346, false, true, 2, 40, true, 2, 346},
      {2, 51, false, true, 2, 42, true, 2, 51},
      {2, 296, false, true, 2, 40, true, 2, 40},
      {1, 327, false, true, 2, 40, true, 1, 327},
      {2, 90, false, false, 2, 47, true, 2, 90},
      {1, 22, false, false, 2, 47, true, 1, 22},
      {1, 110, false, false, 2, 47, false, 2, 110},
  };
  for (const Case& c : cases) {
    TlsVersion ssl3(0);
    TlsVersion10 tls(1);
    // One alert for each version, since the first mapping would otherwise change the input of the
    // second.
    ErrorInfo a, b;
    a.Fields().Set(c.level, c.description);
    b.Fields().Set(c.level, c.description);
    EXPECT_EQ(ssl3.MapAlert(a, c.continued), c.ssl3_sent) << c.description;
    EXPECT_EQ(a.Level(), c.ssl3_level) << c.description;
    EXPECT_EQ(a.Description(), c.ssl3_description) << c.description;
    EXPECT_EQ(tls.MapAlert(b, c.continued), c.tls_sent) << c.description;
    EXPECT_EQ(b.Level(), c.tls_level) << c.description;
    EXPECT_EQ(b.Description(), c.tls_description) << c.description;
  }
}

}  // namespace

namespace {

TEST(TlsVersionRecordsTest, KindsTwoAndThreeAreProtected) {
  struct Case {
    uint8_t minor;
    uint32_t kind;
    uint64_t max;
    bool explicit_iv;
  };
  // Kinds 2 and 3 get the larger limit, and the others, 4 included, get the plain one. The
  // explicit initial vector needs both minor 2, where TLS 1.1 brought it in, and a suitable kind:
  // 3 has it here, while 0 and 4 do not.
  const Case cases[] = {{0, 1, TlsRecord::PLAIN_MAX, false},     {1, 2, TlsRecord::PROTECTED_MAX, false},
                        {2, 3, TlsRecord::PROTECTED_MAX, true}, {2, 0, TlsRecord::PLAIN_MAX, false},
                        {2, 4, TlsRecord::PLAIN_MAX, false}};
  for (const Case& c : cases) {
    Own<TlsVersion> version = c.minor == 0 ? MakeOwn<TlsVersion>(0) : Own<TlsVersion>(MakeOwn<TlsVersion10>(c.minor));
    Own<TlsRecord> record = version->NewRecord(c.kind);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->MaxLength(), c.max) << c.kind;
    EXPECT_EQ(record->ExplicitIv(), c.explicit_iv) << int(c.minor) << " " << c.kind;
    EXPECT_EQ(record->Version().Minor(), c.minor);
    Own<TlsMacSpec> mac_algo = version->NewMacSpec();
    // The dynamic type shows which MAC form the version chose: HMAC for the TLS minors, and not
    // for 3.0.
    EXPECT_EQ(dynamic_cast<TlsHmacSpec*>(mac_algo.get()) != nullptr, c.minor != 0);
  }
}

}  // namespace
