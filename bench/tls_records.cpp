// Record protection round trips (protect, then unprotect) of full-size
// records, beside the same cipher and HMAC calls made directly on the
// crypto library: the record layer's cost over the bare primitives. And the
// digest wrapper beside bare digest updates.
#include <benchmark/benchmark.h>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstring>
#include <vector>

#include "core/base/module/core_module.h"
#include "core/security/crypto/tls_hash.h"
#include "core/security/security_module.h"
#include "core/security/tls/tls_record.h"

namespace {

// 2^14 bytes is the most plaintext a TLS record may carry. Throughput is counted in these bytes,
// once per round trip.
constexpr size_t RECORD = 16384;

// One row drives both benchmarks: the numeric ids select the record layer's cipher and hash, the
// strings fetch the same algorithms from the library.
struct Suite {
  int cipher;
  uint32_t hash;
  const char* evp_cipher;  // null: no encryption
  const char* digest;
};

// Indexed by the benchmark's first argument.
const Suite SUITES[] = {
    {TlsCipher::AES_128_CBC, TlsHash::SHA1, "AES-128-CBC", "SHA1"},
    {TlsCipher::AES_256_CBC, TlsHash::SHA1, "AES-256-CBC", "SHA1"},
    {TlsCipher::TRIPLE_DES_CBC, TlsHash::SHA1, "DES-EDE3-CBC", "SHA1"},
    {TlsCipher::RC4_128, TlsHash::MD5, "RC4", "MD5"},
    {TlsCipher::NULL_CIPHER, TlsHash::SHA1, nullptr, "SHA1"},
};
// Runs parallel to SUITES: both are indexed by the same argument, so a row added to one needs its
// name here at the same place.
const char* const SUITE_NAMES[] = {"AES128-SHA", "AES256-SHA", "DES-CBC3-SHA", "RC4-MD5", "NULL-SHA"};

// Zero until StartSecurity() fills it. The cipher key is read from byte 0, the MAC secret from
// byte 8 and the IV from byte 32. These ranges overlap, which does no harm as both sides of a
// round trip read the same bytes.
uint8_t g_key[64];

// The providers stay loaded for the whole program.
void StartSecurity() {
  // The static initialiser runs once, on the first call from whichever benchmark comes first;
  // later calls change nothing.
  static SecurityModule* module = [] {
    SecurityModule* made = new SecurityModule;
    made->Init(CoreStartupInfo());
    for (size_t i = 0; i < sizeof(g_key); ++i) g_key[i] = uint8_t(i * 37 + 11);
    return made;
  }();
  benchmark::DoNotOptimize(module);
}

// Returns null when the cipher cannot be created, and the caller has to test for it, as the status
// is dropped here.
Own<TlsCipher> MakeCipher(int id, bool decrypt) {
  Status status;
  // The null cipher is built directly. Its explicit conversion gives both arms of the conditional
  // the same type.
  Own<TlsCipher> cipher = id == TlsCipher::NULL_CIPHER ? Own<TlsCipher>(MakeOwn<TlsNullCipher>())
                                                       : TlsCreateCipher(id, &status);
  if (!cipher) return cipher;
  cipher->SetDirection(decrypt);
  cipher->SetKey(g_key);
  cipher->SetIv(g_key + 32);
  return cipher;
}

// The hash is selected before MacSize() is asked for the length of the secret.
Own<TlsMacSpec> MakeMac(uint32_t hash) {
  Own<TlsMacSpec> mac_algo = MakeOwn<TlsHmacSpec>();
  mac_algo->SelectHash(hash);
  mac_algo->SetSecret(g_key + 8, mac_algo->MacSize());
  return mac_algo;
}

void BM_RecordLayer(benchmark::State& state) {
  StartSecurity();
  const Suite& suite = SUITES[state.range(0)];
  const uint8_t minor = uint8_t(state.range(1));
  state.SetLabel(SUITE_NAMES[state.range(0)]);
  // The two directions have separate states that live through all iterations. The reader has to
  // unprotect the records in the order they were protected, or the sequence numbers under the MAC
  // would no longer agree.
  TlsCipherState write;
  TlsCipherState read;
  write.SetCipher(MakeCipher(suite.cipher, false));
  read.SetCipher(MakeCipher(suite.cipher, true));
  write.SetMacSpec(MakeMac(suite.hash));
  read.SetMacSpec(MakeMac(suite.hash));
  // A suite whose cipher is missing is reported as skipped, so the other suites still run.
  if (!write.Cipher() || !read.Cipher()) {
    state.SkipWithError("cipher not available");
    return;
  }
  std::vector<uint8_t> data(RECORD, 0x5a);
  TlsRecord plain;
  plain.SetVersion(ProtocolVersion(3, minor));
  if (plain.Set(data.data(), data.size()) != STATUS_OK) {
    state.SkipWithError("no memory");
    return;
  }
  for (auto _ : state) {
    // The same plain record is protected again in each pass; the result is a new record, released
    // at the end of the pass.
    Own<TlsRecord> sent = plain.Protect(&write);
    Own<TlsRecord> got = sent ? sent->Unprotect(&read) : nullptr;
    if (!got || got->Length() != RECORD) {
      state.SkipWithError("round trip failed");
      return;
    }
    benchmark::DoNotOptimize(got->Data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(RECORD));
}

// The same work on the bare library: HMAC over sequence, header and data,
// CBC padding (an explicit IV block first at 3.2), encrypt; then decrypt,
// check padding and MAC in constant time.
struct DirectDirection {
  EVP_CIPHER_CTX* cipher = nullptr;
  EVP_MAC_CTX* mac = nullptr;
  uint64_t sequence = 0;
  // Both free functions accept null, so this also holds for the null cipher and for a set-up that
  // stopped half way.
  ~DirectDirection() {
    EVP_CIPHER_CTX_free(cipher);
    EVP_MAC_CTX_free(mac);
  }
};

// Leaves d.cipher null for the suite without encryption; the benchmark loop then copies the bytes
// instead. The caller keeps its reference to hmac, the MAC context takes its own.
bool SetUpDirect(DirectDirection& d, const Suite& suite, EVP_MAC* hmac, bool encrypt) {
  if (suite.evp_cipher) {
    EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, suite.evp_cipher, nullptr);
    if (cipher == nullptr) return false;
    d.cipher = EVP_CIPHER_CTX_new();
    bool ok = EVP_CipherInit_ex2(d.cipher, cipher, g_key, g_key + 32, encrypt ? 1 : 0, nullptr) == 1;
    // The context holds its own reference to the fetched cipher after the init call, so this one
    // can go on success and on failure alike.
    EVP_CIPHER_free(cipher);
    if (!ok) return false;
    // The loop writes TLS padding itself. With the library's padding left on, decryption would
    // hold back the last block of each update.
    EVP_CIPHER_CTX_set_padding(d.cipher, 0);
  }
  d.mac = EVP_MAC_CTX_new(hmac);
  OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string("digest", const_cast<char*>(suite.digest), 0),
                         OSSL_PARAM_construct_end()};
  // The secret is as long as the digest's output: 16 bytes for MD5, 20 for SHA1.
  size_t mac_size = std::strcmp(suite.digest, "MD5") == 0 ? 16 : 20;
  return EVP_MAC_init(d.mac, g_key + 8, mac_size, params) == 1;
}

// Writes the MAC of one record to out and moves this direction's sequence number on by one.
// EVP_MAC_final is told there is room for EVP_MAX_MD_SIZE bytes, so out must have that much.
void DirectMac(DirectDirection& d, uint8_t minor, const uint8_t* data, size_t length, uint8_t* out) {
  // The 13 bytes are the sequence number (8, high byte first), content type (1), version (2) and
  // plaintext length (2). For 16384 bytes the length is 0x40, 0x00; MAC and padding are not
  // counted in it.
  uint8_t head[13];
  for (int i = 0; i < 8; ++i) head[i] = uint8_t(d.sequence >> (56 - 8 * i));
  head[8] = 23;
  head[9] = 3;
  head[10] = minor;
  head[11] = uint8_t(length >> 8);
  head[12] = uint8_t(length);
  ++d.sequence;
  size_t size = 0;
  EVP_MAC_init(d.mac, nullptr, 0, nullptr);  // same key again
  EVP_MAC_update(d.mac, head, sizeof(head));
  EVP_MAC_update(d.mac, data, length);
  EVP_MAC_final(d.mac, out, &size, EVP_MAX_MD_SIZE);
}

void BM_DirectEvp(benchmark::State& state) {
  StartSecurity();
  const Suite& suite = SUITES[state.range(0)];
  const uint8_t minor = uint8_t(state.range(1));
  state.SetLabel(SUITE_NAMES[state.range(0)]);
  EVP_MAC* hmac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
  DirectDirection write;
  DirectDirection read;
  // The test for a null hmac comes first, as SetUpDirect builds a MAC context from it.
  if (hmac == nullptr || !SetUpDirect(write, suite, hmac, true) || !SetUpDirect(read, suite, hmac, false)) {
    EVP_MAC_free(hmac);
    state.SkipWithError("cipher not available");
    return;
  }
  // A block size of 1, for RC4 or no cipher, turns off both the explicit IV and the padding below.
  const size_t block = suite.evp_cipher ? size_t(EVP_CIPHER_CTX_get_block_size(write.cipher)) : 1;
  const size_t mac_size = EVP_MAC_CTX_get_mac_size(write.mac);
  const size_t iv = minor >= 2 && block > 1 ? block : 0;
  std::vector<uint8_t> data(RECORD, 0x5a);
  // 256 is the most that TLS padding with its length byte can add. It also leaves DirectMac the
  // room it claims behind the data.
  std::vector<uint8_t> plain(iv + RECORD + mac_size + 256);
  std::vector<uint8_t> wire(plain.size() + 32);
  std::vector<uint8_t> back(plain.size() + 32);
  uint8_t mac[EVP_MAX_MD_SIZE];
  for (auto _ : state) {
    // Protect.
    size_t n = 0;
    if (iv) RAND_bytes(plain.data(), int(iv));
    std::memcpy(plain.data() + iv, data.data(), RECORD);
    n = iv + RECORD;
    DirectMac(write, minor, data.data(), RECORD, plain.data() + n);
    n += mac_size;
    if (block > 1) {
      // The last byte of the record holds the padding length, and the padding bytes before it have
      // the same value. With SHA1 and 16-byte blocks, n - iv is 16404, so pad is 16 - 16405 % 16 =
      // 11; twelve bytes of value 11 make 16416, which is 1026 blocks.
      size_t pad = block - (n - iv + 1) % block;
      if (pad == block) pad = 0;
      std::memset(plain.data() + n, int(pad), pad + 1);
      n += pad + 1;
    }
    int out = 0;
    if (write.cipher) {
      // There is no final call, so the context carries the last ciphertext block over as the next
      // record's IV, the chaining that version 3.1 uses.
      EVP_CipherUpdate(write.cipher, wire.data(), &out, plain.data(), int(n));
    } else {
      std::memcpy(wire.data(), plain.data(), n);
    }
    // Unprotect.
    if (read.cipher) {
      EVP_CipherUpdate(read.cipher, back.data(), &out, wire.data(), int(n));
    } else {
      std::memcpy(back.data(), wire.data(), n);
    }
    size_t body = n - iv;
    // The explicit IV block is decrypted like the rest and then stepped over; its plaintext is
    // random bytes and is not looked at.
    const uint8_t* start = back.data() + iv;
    if (block > 1) {
      size_t pad = start[body - 1];
      uint8_t bad = 0;
      // Differences are gathered over all pad + 1 bytes, without stopping at the first.
      for (size_t i = 0; i <= pad; ++i) bad |= uint8_t(start[body - 1 - i] ^ pad);
      body -= pad + 1;
      if (bad) state.SkipWithError("bad padding");
    }
    body -= mac_size;
    // The MAC is computed over the recovered data with the reader's own sequence number, which
    // keeps step with the writer's.
    DirectMac(read, minor, start, body, mac);
    if (CRYPTO_memcmp(mac, start + body, mac_size) != 0 || body != RECORD) {
      state.SkipWithError("bad mac");
      break;
    }
    benchmark::DoNotOptimize(back.data());
  }
  EVP_MAC_free(hmac);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(RECORD));
}

void SuiteArgs(benchmark::internal::Benchmark* b) {
  // Five suites at two minor versions give ten runs of each benchmark.
  for (int suite = 0; suite < int(std::size(SUITES)); ++suite) {
    for (int minor : {1, 2}) b->Args({suite, minor});
  }
}

BENCHMARK(BM_RecordLayer)->Apply(SuiteArgs)->ArgNames({"suite", "minor"});
BENCHMARK(BM_DirectEvp)->Apply(SuiteArgs)->ArgNames({"suite", "minor"});

std::vector<uint8_t> Chunk() { return std::vector<uint8_t>(RECORD, 0xa5); }

void BM_TlsDigestUpdate(benchmark::State& state) {
  StartSecurity();
  const int ids[] = {TlsHash::MD5, TlsHash::SHA1, TlsHash::SHA256};
  // The digest is never finished: the passes feed one endless message, so only the update is
  // timed.
  TlsDigest digest(ids[state.range(0)]);
  std::vector<uint8_t> chunk = Chunk();
  for (auto _ : state) benchmark::DoNotOptimize(digest.Hash().Update(chunk.data(), chunk.size()));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(RECORD));
}

void BM_EvpDigestUpdate(benchmark::State& state) {
  StartSecurity();
  // The order has to match ids[] in BM_TlsDigestUpdate, as both are indexed by the same argument,
  // 0 to 2.
  const char* names[] = {"MD5", "SHA1", "SHA256"};
  EVP_MD* md = EVP_MD_fetch(nullptr, names[state.range(0)], nullptr);
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  EVP_DigestInit_ex2(ctx, md, nullptr);
  std::vector<uint8_t> chunk = Chunk();
  for (auto _ : state) benchmark::DoNotOptimize(EVP_DigestUpdate(ctx, chunk.data(), chunk.size()));
  EVP_MD_CTX_free(ctx);
  EVP_MD_free(md);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(RECORD));
}

BENCHMARK(BM_TlsDigestUpdate)->DenseRange(0, 2)->ArgName("md5_sha1_sha256");
BENCHMARK(BM_EvpDigestUpdate)->DenseRange(0, 2)->ArgName("md5_sha1_sha256");

}  // namespace
