/*
 * Derives the secrets of a handshake from version 3.0 up, computes its Finished values, plans its
 * steps and rewrites its alerts. Key material passes through Derive, so for key derivation the two
 * classes differ only in the label they hand down. Init comes first because it gives both running
 * digests their hash; handshake payloads are then fed to both. The randoms must be stored with
 * SetSecret before a master secret or key block is derived, and the master secret before
 * ComputeFinished, since ComputeMasterSecret only returns its result. Schedule turns handshake
 * events into table rows for the incoming and outgoing step lists.
 */
#include "core/security/tls/tls_version.h"

#include <cstring>

namespace {

constexpr uint8_t INNER_PAD = 0x36;
constexpr uint8_t OUTER_PAD = 0x5C;
constexpr size_t MD5_SIZE = 16;
constexpr size_t SHA1_SIZE = 20;
constexpr size_t HASHES_SIZE = MD5_SIZE + SHA1_SIZE;
constexpr size_t TLS_FINISHED_SIZE = 12;

// One half of the PRF: P_hash over the keyed digest of the hash. Every
// value ends its computation: the next step starts again from the key.
bool TlsPHash(ByteArrayRecord& out, size_t length, const uint8_t* secret, size_t secret_length,
              const char* label, const ByteArray& seed, int keyed_hash) {
  TlsDigest holder(keyed_hash);
  TlsHash& mac = holder.Hash();
  size_t s = mac.DigestSize();
  if (s == 0 || !holder.HasNoError(nullptr)) return false;
  // The spare digest at the end lets the loop write whole digests without a special last pass. For
  // 48 bytes from a 20-byte hash the passes start at 0, 20 and 40 and reach byte 60, inside the 68
  // allocated; the final resize cuts the result back to 48.
  out.ResizeTrapped(length + s);
  uint8_t* bytes = out.Length() == length + s ? out.MutableData() : nullptr;
  if (out.IsPending() || bytes == nullptr) return false;
  mac.SetHashKey(secret, secret_length);
  // Holds the chaining value. It starts as the keyed digest of label and seed, and each later pass
  // replaces it with the keyed digest of itself.
  uint8_t a[TlsHash::MAX_DIGEST_SIZE];
  mac.ResetHash();
  TlsDigest::UpdateString(mac, label);
  TlsHashUpdateRecord(mac, seed);
  mac.FinalAndEnd(a);
  for (size_t produced = 0; produced < length; produced += s) {
    // The first pass uses the chaining value computed above, so only later passes advance it.
    if (produced != 0) {
      mac.ResetHash();
      mac.Update(a, s);
      mac.FinalAndEnd(a);
    }
    mac.ResetHash();
    mac.Update(a, s);
    TlsDigest::UpdateString(mac, label);
    TlsHashUpdateRecord(mac, seed);
    mac.FinalAndEnd(bytes + produced);
  }
  WipeBytes(a, sizeof(a));
  out.ResizeTrapped(length);
  return holder.HasNoError(nullptr) && !out.IsPending();
}

// The pseudo-random function under the label, or for none the 3.0 derivation.
bool Derive(ByteArrayRecord& out, size_t length, const ByteArray& secret, const char* label,
            const ByteArray& seed) {
  return label ? TlsPrf(out, length, secret, label, seed) : Ssl3Kdf(out, length, secret, seed);
}

// Empties out first, so the result is exactly first followed by second. The order is part of the
// derivation: the master secret and the key block pass the two randoms in opposite orders.
void Concatenated(ByteArrayRecord& out, const ByteArray& first, const ByteArray& second) {
  out.Free();
  out.AppendTrapped(first.Data(), first.Length());
  out.AppendTrapped(second.Data(), second.Length());
}

// What one description becomes. A row with continued_only or stopping_only
// applies only when the link goes on after the alert, or only when not.
struct AlertRow {
  // Both codes need 16 bits, because the tables hold descriptions above 255, such as 346.
  uint16_t description;
  uint16_t send_as;
  bool fatal;  // the level becomes 2, else it stays
  bool continued_only;
  bool stopping_only;
};

// Description 346 has two rows that exclude each other: it stays 346 when the link goes on, and
// becomes a fatal 40 when it stops. Later descriptions fold into older ones here, for example 51
// into a fatal 42 and 48 into 46 at its own level.
constexpr AlertRow SSL3_ALERTS[] = {
    {0, 0, false, false, false},    {10, 10, false, false, false},  {20, 20, false, false, false},
    {30, 30, false, false, false},  {40, 40, false, false, false},  {41, 41, false, false, false},
    {42, 42, false, false, false},  {43, 43, false, false, false},  {44, 44, false, false, false},
    {45, 45, false, false, false},  {46, 46, false, false, false},  {47, 47, false, false, false},
    {48, 46, false, false, false},  {49, 46, false, false, false},  {317, 45, false, false, false},
    {346, 346, false, true, false}, {21, 20, true, false, false},   {51, 42, true, false, false},
    {60, 40, true, false, false},   {70, 40, true, false, false},   {71, 40, true, false, false},
    {296, 40, true, false, false},  {327, 40, true, false, false},  {346, 40, true, false, true},
};

// Most descriptions pass through unchanged, so 51 stays 51 where the 3.0 table gives 42. The rows
// that change the code are 296, 336 and the stopping case of 346, and these also force the fatal
// level.
constexpr AlertRow TLS_ALERTS[] = {
    {296, 40, true, false, false},  {336, 80, true, false, false},  {346, 346, true, false, true},
    {346, 346, false, true, false}, {0, 0, false, false, false},    {10, 10, false, false, false},
    {20, 20, false, false, false},  {21, 21, false, false, false},  {22, 22, false, false, false},
    {30, 30, false, false, false},  {40, 40, false, false, false},  {41, 41, false, false, false},
    {42, 42, false, false, false},  {43, 43, false, false, false},  {44, 44, false, false, false},
    {45, 45, false, false, false},  {46, 46, false, false, false},  {47, 47, false, false, false},
    {48, 48, false, false, false},  {49, 49, false, false, false},  {50, 50, false, false, false},
    {51, 51, false, false, false},  {60, 60, false, false, false},  {70, 70, false, false, false},
    {71, 71, false, false, false},  {80, 80, false, false, false},  {90, 90, false, false, false},
    {100, 100, false, false, false}, {327, 327, false, false, false},
};

// Rows not found: 3.0 sends nothing and records (2, 47); TLS sends nothing
// and keeps the description at level 2.
template <size_t N>
bool MapWith(const AlertRow (&rows)[N], ErrorInfo& alert, bool continued, bool keep_description) {
  ErrorFields& fields = alert.Fields();
  // An alert without a level counts as fatal, so a row that keeps the level still yields a
  // definite one.
  uint32_t level = fields.Level() == ALERT_LEVEL_UNSPECIFIED ? ALERT_LEVEL_FATAL : fields.Level();
  uint32_t description = fields.Description();
  for (const AlertRow& row : rows) {
    if (row.description != description) continue;
    // A row whose condition fails is skipped rather than ending the search, so the other row for
    // the same description can still match.
    if ((row.continued_only && !continued) || (row.stopping_only && continued)) continue;
    // With description 70 at level 1, the 3.0 table gives level 2 and code 40, while the TLS table
    // leaves both as they were.
    fields.Set(row.fatal ? ALERT_LEVEL_FATAL : level, row.send_as);
    return true;
  }
  fields.Set(ALERT_LEVEL_FATAL, keep_description ? description : ALERT_ILLEGAL_PARAMETER);
  return false;
}

// The schedule: what each event adds or removes, in order.
enum class StepOp : uint8_t { ADD, REMOVE_FROM, REMOVE_ONE };
constexpr uint32_t NO_GUARD = UINT32_MAX;
constexpr auto IN = HandshakeStepRow::INCOMING;
constexpr auto OUT = HandshakeStepRow::OUTGOING;
constexpr auto LAST = HandshakeStepRow::LAST;
constexpr auto BEFORE = HandshakeStepRow::BEFORE;
constexpr auto AFTER = HandshakeStepRow::AFTER;

// One change to a step list. Schedule applies the rows whose kind equals the event, from top to
// bottom.
struct ScheduleRow {
  uint32_t kind;
  bool tls_only;
  StepOp op;
  // The row applies only while this outgoing step has not run.
  uint32_t unless_run;
  HandshakeStepRow step;
};

// Row order matters. Kind 5 removes steps before it adds its own, so the removals cannot touch
// what the same event adds. BEFORE and AFTER place a step relative to another id in its list: kind
// 5 refers to outgoing 9 and 12, which come from the kind 6 rows, and kind 4 to incoming 2, which
// comes from kind 2.
constexpr ScheduleRow SCHEDULE[] = {
    {1, false, StepOp::ADD, NO_GUARD, {IN, 14, 255, 4, 0, LAST, 0}},
    {2, false, StepOp::ADD, NO_GUARD, {IN, 2, 11, 5, 1, LAST, 0}},
    {2, false, StepOp::ADD, NO_GUARD, {IN, 4, 12, 4, 1, LAST, 0}},
    {2, false, StepOp::ADD, NO_GUARD, {IN, 5, 13, 4, 1, LAST, 0}},
    {2, false, StepOp::ADD, NO_GUARD, {IN, 6, 14, 4, 1, LAST, 0}},
    {2, false, StepOp::ADD, NO_GUARD, {OUT, 18, 255, 9, 0, LAST, 0}},
    {3, false, StepOp::ADD, NO_GUARD, {IN, 4, 12, 4, 1, LAST, 0}},
    {3, false, StepOp::ADD, NO_GUARD, {IN, 6, 14, 4, 1, LAST, 0}},
    {3, false, StepOp::ADD, NO_GUARD, {OUT, 18, 255, 9, 0, LAST, 0}},
    {4, true, StepOp::ADD, NO_GUARD, {IN, 3, 22, 5, 1, AFTER, 2}},
    {5, false, StepOp::REMOVE_FROM, NO_GUARD, {IN, 1, 0, 0, 0, LAST, 0}},
    {5, false, StepOp::REMOVE_ONE, NO_GUARD, {OUT, 18, 0, 0, 0, LAST, 0}},
    {5, false, StepOp::ADD, NO_GUARD, {OUT, 7, 16, 7, 2, BEFORE, 9}},
    {5, false, StepOp::ADD, NO_GUARD, {OUT, 13, 255, 7, 3, AFTER, 12}},
    {5, false, StepOp::ADD, NO_GUARD, {OUT, 16, 20, 7, 2, LAST, 0}},
    {5, false, StepOp::ADD, NO_GUARD, {IN, 14, 255, 4, 0, LAST, 0}},
    {6, false, StepOp::ADD, NO_GUARD, {OUT, 8, 11, 7, 2, LAST, 0}},
    {6, false, StepOp::ADD, NO_GUARD, {OUT, 9, 255, 1, 0, LAST, 0}},
    {6, false, StepOp::ADD, NO_GUARD, {OUT, 10, 15, 7, 2, LAST, 0}},
    {6, false, StepOp::ADD, NO_GUARD, {OUT, 12, 255, 1, 0, LAST, 0}},
    {7, false, StepOp::ADD, NO_GUARD, {OUT, 11, 255, 7, 5, LAST, 0}},
    {8, false, StepOp::ADD, NO_GUARD, {IN, 15, 20, 4, 1, LAST, 0}},
    {9, false, StepOp::ADD, 13, {OUT, 13, 255, 7, 3, LAST, 0}},
    {9, false, StepOp::ADD, 13, {OUT, 16, 20, 7, 2, LAST, 0}},
    {9, false, StepOp::ADD, NO_GUARD, {OUT, 17, 255, 7, 7, LAST, 0}},
};

constexpr HandshakeStepRow INITIAL_STEPS[] = {
    {IN, 0, 0, TLS_STEP_ANY_TIME, TLS_ACTION_NONE, LAST, 0},
    {IN, 1, 2, TLS_STEP_OPTIONAL, TLS_ACTION_HANDLE, LAST, 0},
};

TlsProtocol::List ListOf(HandshakeStepRow::List list) {
  return list == IN ? TlsProtocol::List::INCOMING : TlsProtocol::List::OUTGOING;
}

}  // namespace

bool TlsPrf(ByteArrayRecord& out, size_t length, const ByteArray& secret, const char* label,
            const ByteArray& seed) {
  // The two halves overlap by one byte when the secret has an odd length. For 5 bytes half is 3,
  // so the MD5 half covers bytes 0 to 2 and the SHA-1 half bytes 2 to 4; for 48 bytes they split
  // cleanly at 24.
  size_t half = (secret.Length() + 1) / 2;
  const uint8_t* s1 = secret.Data();
  const uint8_t* s2 = secret.Data() ? secret.Data() + (secret.Length() - half) : nullptr;
  ByteArrayRecord other(2);
  // Errors from the second half are passed to out, the only record the caller sees.
  other.ForwardAndCheck(&out);
  bool made = TlsPHash(out, length, s1, half, label, seed, TlsHash::HMAC_MD5) &&
              TlsPHash(other, length, s2, half, label, seed, TlsHash::HMAC_SHA1);
  uint8_t* bytes = made ? out.MutableData() : nullptr;
  // Both halves must have exactly the requested length before the xor below indexes them in step.
  if (bytes == nullptr || other.Length() != length || out.Length() != length) {
    out.Free();
    return false;
  }
  for (size_t i = 0; i < length; ++i) bytes[i] ^= other.Data()[i];
  return true;
}

// Each pass yields 16 bytes: the MD5 of the secret and an inner SHA-1, which itself covers the
// pass letters, the secret and the seed. A failure can leave bytes in out, so MasterSecretWith
// empties it in that case.
bool Ssl3Kdf(ByteArrayRecord& out, size_t length, const ByteArray& secret, const ByteArray& seed) {
  TlsDigest md5(TlsHash::MD5);
  TlsDigest sha1(TlsHash::SHA1);
  if (!md5.HasNoError(nullptr) || !sha1.HasNoError(nullptr)) {
    out.TakeError(md5.IsPending() ? &md5 : &sha1);
    return false;
  }
  // As in TlsPHash, the slack absorbs the last whole digest. A result of 104 bytes takes 7 passes,
  // which write 112 bytes into the 120 allocated.
  out.ResizeTrapped(length + MD5_SIZE);
  uint8_t* bytes = out.Length() == length + MD5_SIZE ? out.MutableData() : nullptr;
  if (out.IsPending() || bytes == nullptr) return false;
  uint8_t inner[SHA1_SIZE];
  uint8_t letters[26];
  for (size_t i = 0; MD5_SIZE * i < length; ++i) {
    // Passes past 'Z' never occur: a key block is far shorter than 416 bytes.
    if (i >= sizeof(letters)) {
      out.RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_INTERNAL_ERROR);
      break;
    }
    // The letter and its count grow together, giving A, BB, CCC and so on, which makes every pass
    // hash different input.
    std::memset(letters, 'A' + int(i), i + 1);
    TlsHash& h1 = sha1.Hash();
    h1.ResetHash();
    h1.Update(letters, i + 1);
    TlsHashUpdateRecord(h1, secret);
    TlsHashUpdateRecord(h1, seed);
    h1.Final(inner);
    TlsHash& h2 = md5.Hash();
    h2.ResetHash();
    TlsHashUpdateRecord(h2, secret);
    h2.Update(inner, sizeof(inner));
    h2.Final(bytes + MD5_SIZE * i);
  }
  WipeBytes(inner, sizeof(inner));
  out.ResizeTrapped(length);
  return !out.IsPending() && md5.HasNoError(nullptr) && sha1.HasNoError(nullptr);
}

TlsVersion::TlsVersion(uint8_t minor) : TlsProtocol(ProtocolVersion(3, minor)) {}

TlsVersion::~TlsVersion() = default;

TlsVersion10::~TlsVersion10() = default;

// The hash ids must be set before the digests are reset, and both must happen before the first
// payload arrives.
void TlsVersion::Init() {
  ForwardBothAndCheck(this, &master_secret_, &server_random_);
  ForwardBothAndCheck(this, &client_random_, &sha1_);
  md5_.ForwardAndCheck(this);
  md5_.SetHashId(TlsHash::MD5);
  sha1_.SetHashId(TlsHash::SHA1);
  md5_.Hash().ResetHash();
  sha1_.Hash().ResetHash();
  AddRows(INITIAL_STEPS, sizeof(INITIAL_STEPS) / sizeof(INITIAL_STEPS[0]));
}

Own<TlsMacSpec> TlsVersion::NewMacSpec() { return MakeOwn<Ssl3MacSpec>(); }

Own<TlsMacSpec> TlsVersion10::NewMacSpec() { return MakeOwn<TlsHmacSpec>(); }

Own<TlsRecord> TlsVersion::NewRecord(uint32_t kind) {
  bool protected_form = kind == 2 || kind == 3;
  Own<TlsRecord> record =
      MakeOwn<TlsRecord>(protected_form ? TlsRecord::Form::PROTECTED : TlsRecord::Form::PLAIN);
  if (!record) return nullptr;
  record->SetVersion(Version());
  // Only protected records of 3.2 and up carry their own IV; 3.0 and 3.1 do not.
  record->SetExplicitIv(protected_form && Version().Minor() > 1);
  return record;
}

// Both digests must see the same payloads in the same order, since each Finished value is built
// from the pair.
void TlsVersion::UpdateHandshakeHashes(const ByteArray& payload) {
  TlsHashUpdateRecord(md5_.Hash(), payload);
  TlsHashUpdateRecord(sha1_.Hash(), payload);
}

// Computes hash(master, outer pad, inner) for MD5 and SHA-1, where inner is the hash of the
// messages so far, the sender, the master secret and the inner pad. The pad is 48 bytes for MD5
// and 40 for SHA-1. If a clone fails, the error lands in that pass's output and the remaining pass
// is not run.
void TlsVersion::Ssl3HandshakeHash(ByteArrayRecord* md5_out, ByteArrayRecord* sha1_out,
                                   const uint8_t* sender, size_t sender_length) {
  if (md5_out == nullptr || sha1_out == nullptr) return;
  struct Pass {
    TlsDigest* running;
    ByteArrayRecord* out;
    size_t pad;
  };
  const Pass passes[2] = {{&md5_, md5_out, 48}, {&sha1_, sha1_out, 40}};
  for (const Pass& pass : passes) {
    // Works on a copy, so the running digest stays open for later messages and for a second call
    // with another sender.
    Own<TlsHash> hash = pass.running->Hash().Clone();
    if (!hash) {
      pass.out->RaiseStatus(STATUS_NO_MEMORY);
      return;
    }
    if (sender) hash->Update(sender, sender_length);
    TlsHashUpdateRecord(*hash, master_secret_);
    TlsHashFill(*hash, INNER_PAD, pass.pad);
    uint8_t inner[TlsHash::MAX_DIGEST_SIZE];
    size_t size = hash->DigestSize();
    hash->Final(inner);
    // The outer hash starts empty; the messages enter it only through the inner digest.
    hash->ResetHash();
    TlsHashUpdateRecord(*hash, master_secret_);
    TlsHashFill(*hash, OUTER_PAD, pass.pad);
    hash->Update(inner, size);
    WipeBytes(inner, sizeof(inner));
    TlsHashFinalInto(*hash, *pass.out);
  }
}

void TlsVersion::HandshakeHashes(ByteArrayRecord* md5_out, ByteArrayRecord* sha1_out) {
  Ssl3HandshakeHash(md5_out, sha1_out, nullptr, 0);
}

void TlsVersion10::HandshakeHashes(ByteArrayRecord* md5_out, ByteArrayRecord* sha1_out) {
  if (md5_out == nullptr || sha1_out == nullptr) return;
  TlsHashFinalInto(md5_.Hash(), *md5_out);
  TlsHashFinalInto(sha1_.Hash(), *sha1_out);
}

// The result is the 16-byte MD5 part followed by the 20-byte SHA-1 part. The length check also
// catches a part left empty by a failure.
void TlsVersion::ComputeFinished(bool client, ByteArrayRecord& out) {
  ByteArrayRecord md5(2);
  ByteArrayRecord sha1(2);
  md5.ForwardAndCheck(&out);
  sha1.ForwardAndCheck(&out);
  Ssl3HandshakeHash(&md5, &sha1, reinterpret_cast<const uint8_t*>(client ? "CLNT" : "SRVR"), 4);
  out.ConcatenateTrapped(md5, sha1);
  if (out.IsPending() || out.Length() != HASHES_SIZE) out.Free();
}

void TlsVersion10::ComputeFinished(bool client, ByteArrayRecord& out) {
  ByteArrayRecord md5(2);
  ByteArrayRecord sha1(2);
  ByteArrayRecord hashes(2);
  md5.ForwardAndCheck(&out);
  sha1.ForwardAndCheck(&out);
  hashes.ForwardAndCheck(&out);
  HandshakeHashes(&md5, &sha1);
  hashes.ConcatenateTrapped(md5, sha1);
  // The tests run in this order so that the pseudo-random function never works on an incomplete
  // pair of hashes.
  if (out.IsPending() || hashes.Length() != HASHES_SIZE ||
      !TlsPrf(out, TLS_FINISHED_SIZE, master_secret_, client ? "client finished" : "server finished",
              hashes)) {
    out.Free();
  }
}

// An unknown selector is ignored and changes nothing.
void TlsVersion::SetSecret(uint32_t which, const ByteArray& bytes) {
  ByteArrayRecord* target = which == SERVER_RANDOM   ? &server_random_
                            : which == CLIENT_RANDOM ? &client_random_
                            : which == MASTER_SECRET ? &master_secret_
                                                     : nullptr;
  if (target) target->SetTrapped(bytes.Data(), bytes.Length());
}

void TlsVersion::ComputeMasterSecret(ByteArrayRecord& out, const ByteArray& pre_master) {
  MasterSecretWith(out, pre_master, nullptr);
}

void TlsVersion10::ComputeMasterSecret(ByteArrayRecord& out, const ByteArray& pre_master) {
  MasterSecretWith(out, pre_master, "master secret");
}

// The seed is the client random followed by the server random, the reverse of the key block's
// order.
void TlsVersion::MasterSecretWith(ByteArrayRecord& out, const ByteArray& pre_master,
                                  const char* label) {
  ByteArrayRecord seed(2);
  seed.ForwardAndCheck(&out);
  Concatenated(seed, client_random_, server_random_);
  if (out.IsPending() || !Derive(out, MASTER_SECRET_SIZE, pre_master, label, seed)) out.Free();
}

namespace {

// Lengths for one direction; a key block holds each of them twice.
struct KeySizes {
  size_t mac;
  size_t key;
  size_t iv;
};

// A missing MAC or cipher counts as zero bytes, so its part drops out of the key block.
KeySizes SizesOf(const TlsCipherState& write) {
  KeySizes sizes{0, 0, 0};
  if (write.MacSpec()) sizes.mac = write.MacSpec()->MacSize();
  if (write.Cipher()) {
    sizes.key = write.Cipher()->KeyLength();
    sizes.iv = write.Cipher()->IvLength();
  }
  return sizes;
}

}  // namespace

// Parts lie in pairs, write before read: MACs, then keys, then IVs. With sizes 20, 16 and 16 the
// block has 104 bytes: MAC secrets at 0 and 20, keys at 40 and 56, IVs at 72 and 88. A block of
// another length leaves both states untouched.
void TlsVersion::CutKeyBlock(const ByteArrayRecord& block, TlsCipherState& write,
                             TlsCipherState& read, bool set_directions) {
  // The sizes come from the write state alone, and SetKey and SetIv are given no length, so the
  // read state must use the same MAC and cipher sizes.
  KeySizes sizes = SizesOf(write);
  if (block.Length() != 2 * (sizes.mac + sizes.key + sizes.iv)) return;
  const uint8_t* at = block.Data();
  TlsCipherState* states[2] = {&write, &read};
  for (TlsCipherState* state : states) {
    if (state->MacSpec()) state->MacSpec()->SetSecret(at, sizes.mac);
    // Advances even when a state has no MAC, which keeps the offsets of the keys and IVs fixed.
    at += sizes.mac;
  }
  const uint8_t* keys = at;
  const uint8_t* ivs = keys + 2 * sizes.key;
  for (int i = 0; i < 2; ++i) {
    TlsCipher* cipher = states[i]->Cipher();
    if (cipher == nullptr) continue;
    if (sizes.key != 0) {
      if (set_directions) cipher->SetDirection(i == 1);
      cipher->SetKey(keys + i * sizes.key);
    }
    if (sizes.iv != 0) cipher->SetIv(ivs + i * sizes.iv);
  }
}

void TlsVersion::InstallKeys(const ByteArray& master, TlsCipherState& write,
                             TlsCipherState& read) {
  InstallKeysWith(master, write, read, nullptr);
}

void TlsVersion10::InstallKeys(const ByteArray& master, TlsCipherState& write,
                               TlsCipherState& read) {
  InstallKeysWith(master, write, read, "key expansion");
}

void TlsVersion::InstallKeysWith(const ByteArray& master, TlsCipherState& write,
                                 TlsCipherState& read, const char* label) {
  KeySizes sizes = SizesOf(write);
  ByteArrayRecord seed(2);
  ByteArrayRecord block(2);
  // There is no output record here, so errors go to the protocol object itself, and one already
  // pending there stops the installation as well.
  seed.ForwardAndCheck(this);
  block.ForwardAndCheck(this);
  Concatenated(seed, server_random_, client_random_);
  if (IsPending()) return;
  if (!Derive(block, 2 * (sizes.mac + sizes.key + sizes.iv), master, label, seed)) return;
  // Only the 3.0 ciphers are told which way they run.
  CutKeyBlock(block, write, read, label == nullptr);
}

// Picks the table from a version number, for callers that have no TlsVersion object at hand.
bool TlsMapAlert(const ProtocolVersion& version, ErrorInfo& alert, bool continued) {
  return version.Compare(3, 1) >= 0 ? MapWith(TLS_ALERTS, alert, continued, true)
                                    : MapWith(SSL3_ALERTS, alert, continued, false);
}

bool TlsVersion::MapAlert(ErrorInfo& alert, bool continued) {
  return MapWith(SSL3_ALERTS, alert, continued, false);
}

bool TlsVersion10::MapAlert(ErrorInfo& alert, bool continued) {
  return MapWith(TLS_ALERTS, alert, continued, true);
}

uint32_t TlsVersion::NextOutgoing(uint32_t* message_type) {
  uint32_t action = NextOutgoingStep(message_type);
  if (action == TLS_ACTION_COMPLETE) {
    // The initial incoming step 0 carries no action; once the handshake is complete, this one
    // makes it ask for renegotiation.
    AddStep(List::INCOMING, 0, 0, TLS_STEP_OPTIONAL, TLS_ACTION_RENEGOTIATE);
  }
  return action;
}

void TlsVersion::Schedule(TlsScheduleKind kind) {
  for (const ScheduleRow& row : SCHEDULE) {
    if (row.kind != uint32_t(kind) || (row.tls_only && !IsTls())) continue;
    // Kind 9 guards steps 13 and 16 with outgoing step 13. If 13 has already run, the event adds
    // only step 17; otherwise it adds 13, 16 and 17 in that order.
    if (row.unless_run != NO_GUARD && StepState(List::OUTGOING, row.unless_run) == TLS_STEP_RUN) {
      continue;
    }
    const HandshakeStepRow& step = row.step;
    switch (row.op) {
      case StepOp::ADD:
        AddRows(&step, 1);
        break;
      case StepOp::REMOVE_FROM:
      case StepOp::REMOVE_ONE:
        RemoveSteps(ListOf(step.list), step.id, row.op == StepOp::REMOVE_ONE);
        break;
    }
  }
}

// Incoming step 14 is added by kinds 1 and 5. Removing it on acceptance means a second
// ChangeCipherSpec is refused until one of them adds it again.
bool TlsVersion::AcceptChangeCipherSpec() {
  if (StepState(List::INCOMING, 14) != TLS_STEP_OPTIONAL) return false;
  RemoveSteps(List::INCOMING, 14, true);
  return true;
}
