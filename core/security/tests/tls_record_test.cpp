/*
 * Protects records with one cipher state, opens them with another that holds the same keys, and
 * checks lengths, contents, alerts and sequence numbers. Prepare keys a Direction, Plain builds
 * the content, Protect yields the sent record, Received passes it through its wire bytes and
 * Unprotect opens it. Both states count their records and the MAC covers that count, so records
 * must be opened in the order they were protected; tests that damage a record start from new
 * states. A failed step returns an empty pointer and leaves the alert on the record it was called
 * on. Further tests read records piece by piece, watch which buffers are wiped and make
 * allocations fail.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/base/tests/records_test_support.h"
#include "core/security/security_module.h"
#include "core/security/tests/tls_fixed_keys.h"
#include "core/security/tls/tls_record.h"
#include "core/security/tls/tls_version.h"

namespace {

struct Suite {
  const char* name;
  int cipher;
  uint32_t hash;
};

// The order matters, since tests pick suites by index: 0 has no encryption, 2 has 8-byte blocks
// and 3 has 16-byte blocks, all three with a 20-byte MAC.
const Suite SUITES[] = {
    {"NULL-SHA", TlsCipher::NULL_CIPHER, TlsHash::SHA1},
    {"RC4-MD5", TlsCipher::RC4_128, TlsHash::MD5},
    {"DES-CBC3-SHA", TlsCipher::TRIPLE_DES_CBC, TlsHash::SHA1},
    {"AES128-SHA", TlsCipher::AES_128_CBC, TlsHash::SHA1},
    {"AES256-SHA", TlsCipher::AES_256_CBC, TlsHash::SHA1},
};

// Both ends of one direction with the same keys: the client's write state
// and the server's read state.
struct Direction {
  // Advances with each Protect; the read state has to keep step with it, or the MACs no longer
  // match.
  TlsCipherState write;
  TlsCipherState read;
};

// False when memory ran out on the way.
bool Prepare(Direction& d, const Suite& suite, uint8_t minor) {
  // The second argument picks the direction: false encrypts, true decrypts.
  d.write.SetCipher(MakeCipher(suite.cipher, false));
  d.read.SetCipher(MakeCipher(suite.cipher, true));
  // The MAC depends on the minor version, as 3.0 computes it differently from the later versions,
  // so both ends must be given the same one.
  d.write.SetMacSpec(MakeMac(minor, suite.hash));
  d.read.SetMacSpec(MakeMac(minor, suite.hash));
  return d.write.Cipher() && d.read.Cipher() && d.write.MacSpec() && d.read.MacSpec();
}

Own<TlsRecord> Plain(uint8_t minor, const Bytes& data, uint32_t type = TLS_CONTENT_APPLICATION_DATA) {
  Own<TlsRecord> record = MakeOwn<TlsRecord>();
  record->SetContentType(type);
  record->SetVersion(ProtocolVersion(3, minor));
  // An EXPECT, because the ASSERT macros return without a value and can't be used in a function
  // that returns one.
  EXPECT_EQ(record->Set(data.data(), data.size()), STATUS_OK);
  return record;
}

// The protected record as received: read back from its wire form.
Own<TlsRecord> Received(const TlsRecord& sent) {
  // Going through wire bytes makes the received record own its buffer, so a test can damage or
  // free it without touching the sent one.
  VectorSink sink;
  EXPECT_EQ(sent.WriteTo(sink, RecordElement::WRITE_WHOLE), STATUS_OK);
  Own<TlsRecord> record = MakeOwn<TlsRecord>(TlsRecord::Form::PROTECTED);
  MemoryRecordSource source(sink.data.data(), sink.data.size());
  EXPECT_EQ(record->ReadFrom(source), STATUS_OK);
  // Whether the fragment begins with an IV is a flag on the record and not part of its wire form,
  // so it has to be carried over by hand.
  record->SetExplicitIv(sent.ExplicitIv());
  return record;
}

class TlsRecordTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { module_.Init(CoreStartupInfo()); }
  static void TearDownTestSuite() { module_.Destroy(); }
  static SecurityModule module_;
};

SecurityModule TlsRecordTest::module_;

TEST_F(TlsRecordTest, EverySuiteAndVersionRoundTrips) {
  // Sizes on both sides of a block boundary, the empty record and the largest plain fragment. With
  // 8-byte blocks and a 20-byte MAC, size 4 fills its blocks exactly and needs a whole block of
  // padding.
  const size_t sizes[] = {0, 1, 4, 15, 16, 17, 1000, 16384};
  for (const Suite& suite : SUITES) {
    for (uint8_t minor : {0, 1, 2}) {
      // One Direction serves all sizes, so the records form a single sequence and the counters can
      // be checked at the end.
      Direction d;
      Prepare(d, suite, minor);
      size_t b = d.write.InputBlockSize();
      size_t m = d.write.MacSpec()->MacSize();
      for (size_t size : sizes) {
        Bytes data(size);
        // The bytes depend on position and size, so a shifted block or data left from the previous
        // size would show.
        for (size_t i = 0; i < size; ++i) data[i] = uint8_t(i * 7 + size);
        Own<TlsRecord> plain = Plain(minor, data, TLS_CONTENT_HANDSHAKE);
        Own<TlsRecord> sent = plain->Protect(&d.write);
        ASSERT_TRUE(sent) << suite.name << " " << int(minor) << " " << size;
        EXPECT_EQ(sent->ContentType(), TLS_CONTENT_HANDSHAKE);
        EXPECT_EQ(sent->Version().Minor(), minor);
        size_t iv = minor >= 2 && b > 1 ? b : 0;
        // At least one padding byte is needed, so the sum is rounded down to whole blocks and one
        // block is added. For AES with 16 bytes of data: 36 becomes 32 + 16 = 48, and 64 with the
        // IV of version 3.2. Without blocks it is just data and MAC.
        size_t body = b > 1 ? (size + m) / b * b + b : size + m;
        EXPECT_EQ(sent->Length(), iv + body) << suite.name << " " << int(minor) << " " << size;
        Own<TlsRecord> got = Received(*sent)->Unprotect(&d.read);
        ASSERT_TRUE(got) << suite.name << " " << int(minor) << " " << size;
        EXPECT_EQ(Collect(*got), data);
        EXPECT_EQ(got->ContentType(), TLS_CONTENT_HANDSHAKE);
      }
      // One step for each record at either end, the empty one included.
      EXPECT_EQ(d.write.Sequence(), std::size(sizes));
      EXPECT_EQ(d.read.Sequence(), std::size(sizes));
    }
  }
}

// Decrypts a protected fragment with a separate cipher of the same keys.
Bytes Decrypted(int cipher_id, const TlsRecord& record) {
  // A cipher of its own leaves the read state alone and shows MAC and padding, which Unprotect
  // would strip. It starts from the initial IV, so a record without an IV of its own must be the
  // first of its direction.
  Own<TlsCipher> cipher = MakeCipher(cipher_id, true);
  ByteArrayRecord out(2);
  CipherDecryptRecord(*cipher, record, out);
  return Collect(out);
}

TEST_F(TlsRecordTest, PaddingIncludesItsLengthByte) {
  struct Case {
    size_t size;
    size_t encrypted;
    uint8_t pad_value;
  };
  // 8-byte blocks and a 20-byte MAC.
  const Case cases[] = {{0, 24, 3}, {4, 32, 7}, {3, 24, 0}};
  for (const Case& c : cases) {
    Direction d;
    Prepare(d, SUITES[2], 1);
    Own<TlsRecord> sent = Plain(1, Bytes(c.size, 0x5a))->Protect(&d.write);
    ASSERT_TRUE(sent);
    ASSERT_EQ(sent->Length(), c.encrypted);
    Bytes inner = Decrypted(TlsCipher::TRIPLE_DES_CBC, *sent);
    ASSERT_EQ(inner.size(), c.encrypted);
    // The pad value doesn't count the length byte itself: a value of 3 means four bytes, and all
    // four hold 3.
    size_t pad = size_t(c.pad_value) + 1;
    EXPECT_EQ(c.size + 20 + pad, c.encrypted);
    for (size_t i = c.encrypted - pad; i < c.encrypted; ++i) EXPECT_EQ(inner[i], c.pad_value);
  }
}

TEST_F(TlsRecordTest, OnlyLaterVersionsCarryAFreshIv) {
  Direction d;
  Prepare(d, SUITES[3], 2);
  Own<TlsRecord> plain = Plain(2, Bytes(10, 1));
  Own<TlsRecord> first = plain->Protect(&d.write);
  // Back to 0, so both records have the same MAC input and the new IV is what makes them differ.
  // It also shows that Protect leaves the plain record fit for another use.
  d.write.SetSequence(0);
  Own<TlsRecord> second = plain->Protect(&d.write);
  ASSERT_TRUE(first && second);
  EXPECT_TRUE(first->ExplicitIv());
  // The IV takes 16 bytes; 10 of content and 20 of MAC are padded from 30 to 32.
  EXPECT_EQ(first->Length(), 16u + 32u);
  // The same plain record and sequence number encrypt differently.
  EXPECT_NE(Collect(*first), Collect(*second));

  Direction old;
  Prepare(old, SUITES[3], 1);
  // The same content under 3.1 is shorter by exactly the IV.
  Own<TlsRecord> tls10 = Plain(1, Bytes(10, 1))->Protect(&old.write);
  EXPECT_FALSE(tls10->ExplicitIv());
  EXPECT_EQ(tls10->Length(), 32u);
}

// A record the client encrypted by hand: content, a MAC (computed or given)
// and padding bytes as given, so damage can be chosen.
Own<TlsRecord> Forged(Direction& d, uint8_t minor, const Bytes& content, const Bytes& tail,
                      bool with_mac, bool explicit_iv) {
  Own<TlsRecord> plain = Plain(minor, content);
  ByteArrayRecord mac(2), inner(2);
  // The MAC is made for sequence number 0, so a forged record can only pass as the first one its
  // read state opens. Without with_mac the MAC stays empty and adds nothing below.
  if (with_mac) d.write.MacSpec()->ComputeMac(0, plain->Version(), plain->ContentType(), *plain, mac);
  // An IV of bytes that look like padding, so only the lengths can tell.
  const Bytes iv(d.write.InputBlockSize(), 16);
  if (explicit_iv) inner.AppendTrapped(iv.data(), iv.size());
  // Content, MAC and tail must add up to whole blocks, which is up to the caller: 8 + 20 + 4 is
  // 32.
  inner.AppendTrapped(content.data(), content.size());
  inner.AppendTrapped(mac.Data(), mac.Length());
  inner.AppendTrapped(tail.data(), tail.size());
  Own<TlsRecord> record = MakeOwn<TlsRecord>(TlsRecord::Form::PROTECTED);
  record->SetVersion(plain->Version());
  record->SetExplicitIv(explicit_iv);
  // With nothing to encrypt the fragment stays empty, which is itself one of the cases.
  if (inner.Length() == 0) return record;
  CipherEncryptRecord(*d.write.Cipher(), inner, *record);
  return record;
}

TEST_F(TlsRecordTest, DamagedRecordsFailWithTheirAlerts) {
  // The field mac_reached says whether opening got as far as the MAC, seen by the read sequence
  // having moved. Bad padding still gets there, while a record too short to hold a MAC is refused
  // earlier and leaves the count at 0.
  struct Case {
    const char* name;
    uint8_t minor;
    size_t content;
    Bytes tail;  // after the MAC
    bool with_mac;
    uint32_t description;  // 0: the record passes
    bool mac_reached;
  };
  const Bytes valid_pad = {3, 3, 3, 3};
  // The final 3 announces four padding bytes, which fits the record, but the other three don't
  // repeat it. Version 3.0 ignores their values, while later versions refuse them.
  const Bytes odd_pad = {9, 1, 2, 3};  // last byte a valid length
  const Case cases[] = {
      {"valid 3.1", 1, 8, valid_pad, true, 0, true},
      {"arbitrary padding 3.0", 0, 8, odd_pad, true, 0, true},
      {"arbitrary padding 3.1", 1, 8, odd_pad, true, ALERT_BAD_RECORD_MAC, true},
      {"arbitrary padding 3.2", 2, 8, odd_pad, true, ALERT_BAD_RECORD_MAC, true},
      // 20 bytes of padding: more than the 16-byte block, which only 3.0 forbids.
      {"a block of padding 3.0", 0, 8, Bytes(20, 19), true, ALERT_BAD_RECORD_MAC, true},
      {"a block of padding 3.1", 1, 8, Bytes(20, 19), true, 0, true},
      // 32 bytes ending in 40: padding longer than the record.
      {"padding too long", 1, 12, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 40}, false, ALERT_BAD_RECORD_MAC, true},
      // 16 bytes: fewer than the MAC once the padding is gone.
      {"shorter than the MAC", 1, 15, {0}, false, ALERT_ILLEGAL_PARAMETER, false},
      {"nothing at all", 1, 0, {}, false, ALERT_ILLEGAL_PARAMETER, false},
      {"nothing with an explicit IV", 2, 0, {}, false, ALERT_DECRYPTION_FAILED, false},
      // A padding length that reaches into the IV is bad padding, not a
      // shorter record: what is left is then shorter than the MAC.
      {"padding into the IV", 2, 0, Bytes(16, 16), false, ALERT_ILLEGAL_PARAMETER, false},
  };
  for (const Case& c : cases) {
    // New states for each case: the forged MAC expects number 0, and a failed case may have moved
    // the count.
    Direction d;
    Prepare(d, SUITES[3], c.minor);
    Bytes content(c.content, 0x42);
    // The empty 3.2 record gets no IV bytes, yet is marked below as having one, so opening it
    // meets an IV that isn't there.
    bool explicit_iv = c.minor >= 2 && (c.content != 0 || !c.tail.empty());
    Own<TlsRecord> record = Forged(d, c.minor, content, c.tail, c.with_mac, explicit_iv);
    if (c.minor >= 2) record->SetExplicitIv(true);
    Own<TlsRecord> got = record->Unprotect(&d.read);
    if (c.description == 0) {
      ASSERT_TRUE(got) << c.name;
      EXPECT_EQ(Collect(*got), content) << c.name;
    } else {
      EXPECT_FALSE(got) << c.name;
      // Opening failed, so the alert is read from the record that was to be opened.
      EXPECT_EQ(record->Error().Level(), ALERT_LEVEL_FATAL) << c.name;
      EXPECT_EQ(record->Error().Description(), c.description) << c.name;
    }
    EXPECT_EQ(d.read.Sequence(), c.mac_reached ? 1u : 0u) << c.name;
  }
}

TEST_F(TlsRecordTest, AnyChangedByteFailsAsABadMac) {
  for (const Suite& suite : SUITES) {
    for (uint8_t minor : {0, 1, 2}) {
      Direction d;
      Prepare(d, suite, minor);
      Own<TlsRecord> sent = Plain(minor, Bytes(40, 0x33))->Protect(&d.write);
      ASSERT_TRUE(sent);
      for (size_t at : {size_t(0), sent->Length() / 2, sent->Length() - 1}) {
        // The changed copy must meet a read state at number 0, like the record it was copied from;
        // a state used before would fail on the number alone and prove nothing about the changed
        // byte.
        Direction again;
        Prepare(again, suite, minor);
        Own<TlsRecord> changed = Received(*sent);
        changed->MutableData()[at] ^= 0x01;
        EXPECT_FALSE(changed->Unprotect(&again.read)) << suite.name << " " << int(minor) << " " << at;
        // 3.0 leaves the padding unread, so a change there can pass.
        if (changed->IsPending()) {
          EXPECT_EQ(changed->Error().Description(), ALERT_BAD_RECORD_MAC) << suite.name;
        }
      }
    }
  }
}

TEST_F(TlsRecordTest, UnusableStatesAndPartialBlocks) {
  Own<TlsRecord> plain = Plain(1, Bytes(4, 1));
  // Neither a missing state nor one without cipher and MAC may be taken for "no protection": both
  // end in an internal error.
  EXPECT_FALSE(plain->Protect(nullptr));
  EXPECT_EQ(plain->Error().Description(), ALERT_INTERNAL_ERROR);
  TlsCipherState empty;
  Own<TlsRecord> other = Plain(1, Bytes(4, 1));
  EXPECT_FALSE(other->Unprotect(&empty));
  EXPECT_EQ(other->Error().Description(), ALERT_INTERNAL_ERROR);

  Direction d;
  Prepare(d, SUITES[2], 1);
  Own<TlsRecord> partial = MakeOwn<TlsRecord>(TlsRecord::Form::PROTECTED);
  // 12 bytes are one and a half blocks of 8. The values don't matter, as the length is refused
  // before any MAC is checked.
  ASSERT_EQ(partial->Set(KEY_BYTES, 12), STATUS_OK);
  EXPECT_FALSE(partial->Unprotect(&d.read));
  EXPECT_EQ(partial->Error().Description(), ALERT_DECRYPTION_FAILED);
}

TEST_F(TlsRecordTest, TheSequenceNumberCarriesIntoTheHighWord) {
  // The 3.0 MAC with SHA-1 at 2^32, from tls_derivation_vectors.py.
  const Bytes secret = {0xef, 0xbf, 0xb7, 0x1c, 0x08, 0x7b, 0x2d, 0x17, 0x17, 0xef,
                        0x5b, 0x5b, 0x83, 0xab, 0xd7, 0x0b, 0x3e, 0x5f, 0x63, 0xd1};
  const Bytes data = {0xd4, 0x1f, 0xae, 0xe5, 0xb3, 0x29, 0x2d, 0xf5, 0x71, 0x42, 0x5c,
                      0xde, 0xf2, 0xa2, 0xc3, 0xd3, 0xf6, 0x35, 0xe5, 0x81, 0x34, 0x26,
                      0x6f, 0x70, 0x34, 0xa7, 0x99, 0x95, 0x98, 0x0e, 0x77, 0x28, 0xb2};
  const Bytes mac = {0x0b, 0x0f, 0xc2, 0x39, 0x90, 0x75, 0x23, 0xfa, 0xda, 0x02,
                     0x09, 0x0f, 0x3f, 0xfc, 0x3a, 0xc7, 0xa6, 0x7c, 0xdd, 0x96};
  TlsCipherState state;
  // With no encryption the fragment is the data followed by the MAC, so the MAC can be read
  // straight from its end.
  state.SetCipher(MakeOwn<TlsNullCipher>());
  Own<TlsMacSpec> mac_algo = MakeOwn<Ssl3MacSpec>();
  mac_algo->SelectHash(TlsHash::SHA1);
  mac_algo->SetSecret(secret.data(), secret.size());
  state.SetMacSpec(std::move(mac_algo));
  // The last number that fits the low word. The first Protect uses it and carries, giving high 1
  // and low 0, so the second record is the one whose MAC covers 2^32.
  state.SetSequence(0xFFFFFFFFu);
  Own<TlsRecord> plain = Plain(0, data, TLS_CONTENT_HANDSHAKE);
  ASSERT_TRUE(plain->Protect(&state));
  EXPECT_EQ(state.SequenceHigh(), 1u);
  EXPECT_EQ(state.SequenceLow(), 0u);
  Own<TlsRecord> sent = plain->Protect(&state);
  ASSERT_TRUE(sent);
  Bytes tail(sent->Data() + data.size(), sent->Data() + sent->Length());
  EXPECT_EQ(tail, mac);
}

TEST_F(TlsRecordTest, ReadingResumesAtEverySplitAndRefusesLongFragments) {
  // Type 22, version 3.1, length 6 and six bytes of content: 11 bytes, so the splits run from 0 to
  // 11 and fall inside each header field as well as the content.
  const Bytes wire = {22, 3, 1, 0, 6, 'a', 'b', 'c', 'd', 'e', 'f'};
  for (size_t split = 0; split <= wire.size(); ++split) {
    TlsRecord record;
    TrickleSource source(wire);
    // Each Arrive releases one more byte to the reader.
    for (size_t i = 0; i < split; ++i) source.Arrive();
    Status first = record.ReadFrom(source);
    // Short of the whole record the answer is "need data", not an error, and the same record
    // object must keep what it has read so far.
    EXPECT_EQ(first, split == wire.size() ? STATUS_OK : STATUS_NEED_DATA) << split;
    // Then the rest one byte at a time.
    Status status = first;
    while (status == STATUS_NEED_DATA) {
      source.Arrive();
      status = record.ReadFrom(source);
    }
    ASSERT_EQ(status, STATUS_OK) << split;
    EXPECT_EQ(record.ContentType(), 22u);
    VectorSink sink;
    ASSERT_EQ(record.WriteTo(sink, RecordElement::WRITE_WHOLE), STATUS_OK);
    // Written out again, the record must give the same bytes, so nothing was lost or read twice at
    // the split.
    EXPECT_EQ(sink.data, wire);
  }

  struct Case {
    TlsRecord::Form form;
    size_t length;
    bool accepted;
  };
  // A plain fragment may hold 16384 bytes; a protected one may hold 2048 more for IV, MAC and
  // padding. Each limit is tried exactly and one above.
  const Case cases[] = {{TlsRecord::Form::PLAIN, 16384, true},
                        {TlsRecord::Form::PLAIN, 16385, false},
                        {TlsRecord::Form::PROTECTED, 18432, true},
                        {TlsRecord::Form::PROTECTED, 18433, false}};
  for (const Case& c : cases) {
    // The length goes highest byte first: 16385 becomes 0x40, 0x01.
    Bytes header = {23, 3, 1, uint8_t(c.length >> 8), uint8_t(c.length)};
    Bytes whole = header;
    whole.resize(header.size() + c.length, 0x77);
    TlsRecord record(c.form);
    MemoryRecordSource source(whole.data(), whole.size());
    Status status = record.ReadFrom(source);
    EXPECT_EQ(status.IsOk(), c.accepted) << c.length;
    if (!c.accepted) {
      EXPECT_EQ(record.Error().Description(), ALERT_ILLEGAL_PARAMETER);
      // Refused once the length is read, before the fragment arrives.
      TlsRecord early(c.form);
      // This source holds the five header bytes and nothing else, so the refusal can only come
      // from the length.
      TrickleSource trickle(header);
      Status wait = STATUS_NEED_DATA;
      while (wait == STATUS_NEED_DATA) {
        trickle.Arrive();
        wait = early.ReadFrom(trickle);
      }
      EXPECT_EQ(early.Error().Description(), ALERT_ILLEGAL_PARAMETER);
    }
  }
}

TEST_F(TlsRecordTest, ContentTypes) {
  for (uint32_t type : {20u, 21u, 22u, 23u, 509u, 510u}) EXPECT_TRUE(IsValidContentType(type));
  for (uint32_t type : {0u, 19u, 24u, 255u, 511u}) {
    // The error argument is optional: the loop above leaves it out, and here it receives the alert
    // for a refused type.
    ErrorFields info;
    EXPECT_FALSE(IsValidContentType(type, &info));
    EXPECT_EQ(info.Description(), ALERT_INTERNAL_ERROR);
  }
}

std::vector<size_t> g_wiped;
// Notes sizes only, since the buffer is about to be released and its address would mean nothing
// later.
void NoteWipe(const uint8_t*, size_t size) { g_wiped.push_back(size); }

// Buffers of at least min_size wiped while the record is freed.
size_t WipedWhenFreed(Own<TlsRecord> record, size_t min_size) {
  // The record is taken by value, so this function holds the last owner and the reset below really
  // frees it.
  g_wiped.clear();
  // The observer is set just around the reset, so wipes from building the record or from other
  // objects aren't counted.
  SetByteWipeObserver(NoteWipe);
  record.reset();
  SetByteWipeObserver(nullptr);
  size_t count = 0;
  // Smaller wipes are left out, because freeing a record may also wipe short buffers that don't
  // hold the fragment.
  for (size_t size : g_wiped) count += size >= min_size ? 1 : 0;
  return count;
}

// Handshake messages (and alerts) are wiped with the buffers that held them,
// sent, received and decrypted; application data is not key material.
TEST_F(TlsRecordTest, OnlyApplicationDataRecordsAreFreedUnwiped) {
  const struct {
    uint32_t type;
    bool wiped;
  } cases[] = {{TLS_CONTENT_HANDSHAKE, true}, {TLS_CONTENT_ALERT, true}, {TLS_CONTENT_APPLICATION_DATA, false}};
  // Large enough to tell the fragment from small buffers. The protected forms are longer still,
  // 1020 bytes without encryption and 1040 with AES and its IV, so the same minimum finds them
  // all.
  const size_t size = 1000;
  for (const Suite& suite : {SUITES[0], SUITES[3]}) {
    for (const auto& c : cases) {
      Direction d;
      ASSERT_TRUE(Prepare(d, suite, 2));
      Own<TlsRecord> sent = Plain(2, Bytes(size, 0x5a), c.type)->Protect(&d.write);
      ASSERT_TRUE(sent);
      Own<TlsRecord> received = Received(*sent);
      Own<TlsRecord> got = received->Unprotect(&d.read);
      ASSERT_TRUE(got);
      ASSERT_EQ(got->Length(), size);
      const size_t expected = c.wiped ? 1 : 0;
      // The opened, the received and the sent record are freed one by one, and each must wipe a
      // buffer of its own: the decrypted content isn't shared with the record it came from.
      EXPECT_EQ(WipedWhenFreed(std::move(got), size), expected) << suite.name << " " << c.type;
      EXPECT_EQ(WipedWhenFreed(std::move(received), size), expected) << suite.name << " " << c.type;
      EXPECT_EQ(WipedWhenFreed(std::move(sent), size), expected) << suite.name << " " << c.type;
    }
  }
}

// A record read again takes the next fragment into a buffer of its own and
// frees the last one by the last one's kind.
TEST_F(TlsRecordTest, AReusedRecordWipesTheFragmentItHeldBefore) {
  // Two records back to back in one source: three bytes of handshake, then two of application
  // data.
  const uint8_t wire[] = {22, 3, 1, 0, 3, 'a', 'b', 'c', 23, 3, 1, 0, 2, 'x', 'y'};
  Own<TlsRecord> record = MakeOwn<TlsRecord>(TlsRecord::Form::PROTECTED);
  MemoryRecordSource source(wire, sizeof(wire));
  ASSERT_EQ(record->ReadFrom(source), STATUS_OK);
  EXPECT_EQ(Collect(*record), Bytes({'a', 'b', 'c'}));
  g_wiped.clear();
  SetByteWipeObserver(NoteWipe);
  ASSERT_EQ(record->ReadFrom(source), STATUS_OK);
  SetByteWipeObserver(nullptr);
  // Exactly one wipe, of the three old bytes. The record has already become application data by
  // the time this is checked, so the choice must follow the type the old fragment was read with.
  EXPECT_EQ(g_wiped, std::vector<size_t>({3}));
  EXPECT_EQ(record->ContentType(), TLS_CONTENT_APPLICATION_DATA);
  EXPECT_EQ(Collect(*record), Bytes({'x', 'y'}));
  EXPECT_EQ(WipedWhenFreed(std::move(record), 1), 0u);

  // Retyped while holding a handshake fragment, it is still wiped.
  const uint8_t handshake[] = {22, 3, 1, 0, 3, 'a', 'b', 'c'};
  Own<TlsRecord> retyped = MakeOwn<TlsRecord>(TlsRecord::Form::PROTECTED);
  MemoryRecordSource again(handshake, sizeof(handshake));
  ASSERT_EQ(retyped->ReadFrom(again), STATUS_OK);
  // The need to wipe comes with the fragment when it is read; a later change of type doesn't lift
  // it.
  retyped->SetContentType(TLS_CONTENT_APPLICATION_DATA);
  EXPECT_EQ(WipedWhenFreed(std::move(retyped), 3), 1u);
}

TEST_F(TlsRecordTest, ProtectingUnderFailingAllocations) {
  uint64_t runs = SweepAllocationFailures([] {
    Direction d;
    // A shortage during setup just ends the run, as there is nothing to protect yet. What counts
    // is how Protect and Unprotect behave.
    if (!Prepare(d, SUITES[3], 2)) return;
    // Built by hand and not with Plain, whose EXPECT would report the forced shortage as a test
    // failure.
    Own<TlsRecord> plain = MakeOwn<TlsRecord>();
    if (!plain || plain->Set(KEY_BYTES, 40).IsError()) return;
    plain->SetVersion(ProtocolVersion(3, 2));
    Own<TlsRecord> sent = plain->Protect(&d.write);
    if (!sent) {
      // An empty result must come with an error on the record, or the caller couldn't tell why
      // nothing was returned.
      EXPECT_TRUE(plain->IsPending());
      return;
    }
    Own<TlsRecord> got = sent->Unprotect(&d.read);
    if (!got) {
      EXPECT_TRUE(sent->IsPending());
    }
  });
  // Guards against a sweep that never ran the body and would pass without checking anything.
  EXPECT_GT(runs, 0u);
}

}  // namespace
