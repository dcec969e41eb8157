// Reads arbitrary bytes as a TLS record of either form (whole, and split
// where the second byte says), checks that both reads agree and that a
// complete record writes back its bytes; then unprotects the bytes as a
// fragment under the suite and version the first byte picks, and checks
// that protecting them and unprotecting the result gives them back.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/base/module/core_module.h"
#include "core/base/records/byte_array.h"
#include "core/base/records/record_element.h"
#include "core/security/security_module.h"
#include "core/security/tls/tls_record.h"
#include "fuzz/fuzz_support.h"

namespace {

using fuzz::Check;
using fuzz::SplitSource;

// The entry point peels two control bytes off the input and hands the same remainder to three
// independent passes: parsing, unprotecting as it stands, and a protect and unprotect round trip.
// Each pass builds its own records and cipher states, so nothing carries over between them but the
// constant tables below. The last two get their states from one helper, which keys both directions
// alike.
struct Suite {
  int cipher;
  int hash;
};
// The entry point indexes this with a modulus of 5, so an added row is reached only if that number
// changes too.
const Suite SUITES[] = {{TlsCipher::NULL_CIPHER, TlsHash::SHA1},
                        {TlsCipher::RC4_128, TlsHash::MD5},
                        {TlsCipher::TRIPLE_DES_CBC, TlsHash::SHA1},
                        {TlsCipher::AES_128_CBC, TlsHash::SHA1},
                        {TlsCipher::AES_256_CBC, TlsHash::SHA1}};
// Read at three offsets: cipher key from 0, MAC secret from 16, IV from 32. They may overlap (a
// 32-byte AES-256 key runs into the MAC secret), but even a 16-byte IV ends at 48, inside the
// array.
const uint8_t KEYS[64] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17};

// On false the state has been given neither cipher nor MAC, so callers must drop it.
bool Prepare(TlsCipherState& state, const Suite& suite, uint8_t minor, bool decrypt) {
  Status status;
  Own<TlsCipher> cipher = suite.cipher == TlsCipher::NULL_CIPHER ? Own<TlsCipher>(MakeOwn<TlsNullCipher>())
                                                                 : TlsCreateCipher(suite.cipher, &status);
  Own<TlsMacSpec> mac =
      minor == 0 ? Own<TlsMacSpec>(MakeOwn<Ssl3MacSpec>()) : Own<TlsMacSpec>(MakeOwn<TlsHmacSpec>());
  if (!cipher || !mac) return false;
  cipher->SetDirection(decrypt);
  cipher->SetKey(KEYS);
  cipher->SetIv(KEYS + 32);
  mac->SelectHash(uint32_t(suite.hash));
  mac->SetSecret(KEYS + 16, mac->MacSize());
  state.SetCipher(std::move(cipher));
  state.SetMacSpec(std::move(mac));
  return true;
}

void ReadRecord(const uint8_t* data, size_t size, size_t split, TlsRecord::Form form) {
  TlsRecord whole(form);
  MemoryRecordSource source(data, size);
  Status first = whole.ReadFrom(source);
  TlsRecord parts(form);
  SplitSource split_source(data, size, split);
  Status second = parts.ReadFrom(split_source);
  // The same record object is read again, so it must resume from what the first attempt took.
  if (second == STATUS_NEED_DATA) {
    split_source.ArriveAll();
    second = parts.ReadFrom(split_source);
  }
  // Only success is compared, not the exact status.
  Check(first.IsOk() == second.IsOk());
  if (!first.IsOk()) {
    Check(whole.IsPending());
    return;
  }
  Check(whole.Length() <= whole.MaxLength());
  Check(whole.Length() == parts.Length() && whole.ContentType() == parts.ContentType());
  Check(whole.Length() == 0 || std::memcmp(whole.Data(), parts.Data(), whole.Length()) == 0);
  ByteArray written;
  Check(whole.WriteTo(written, RecordElement::WRITE_WHOLE).IsOk());
  Check(written.Length() == TlsRecord::HEADER_SIZE + whole.Length());
  // Input may go on after the record: a 3-byte body in 20 bytes of input writes back 8, and only
  // those are compared.
  Check(std::memcmp(written.Data(), data, written.Length()) == 0);
}

void Unprotect(const uint8_t* data, size_t size, const Suite& suite, uint8_t minor) {
  TlsCipherState read;
  if (!Prepare(read, suite, minor, true)) return;
  TlsRecord record(TlsRecord::Form::PROTECTED);
  record.SetVersion(ProtocolVersion(3, minor));
  // Minor runs from 0 to 2 here, so this holds for 2 alone, TLS 1.1.
  record.SetExplicitIv(minor > 1);
  if (record.Set(data, size).IsError()) return;
  Own<TlsRecord> plain = record.Unprotect(&read);
  if (plain) {
    Check(!record.IsPending());
    Check(plain->Length() <= size);
  } else {
    Check(record.IsPending());
  }
}

void RoundTrip(const uint8_t* data, size_t size, const Suite& suite, uint8_t minor) {
  TlsCipherState write, read;
  if (!Prepare(write, suite, minor, false) || !Prepare(read, suite, minor, true)) return;
  TlsRecord plain;
  plain.SetVersion(ProtocolVersion(3, minor));
  // Size itself is cut, so the final comparison expects just the part that was sent.
  if (size > TlsRecord::PLAIN_MAX) size = TlsRecord::PLAIN_MAX;
  if (plain.Set(data, size).IsError()) return;
  Own<TlsRecord> sent = plain.Protect(&write);
  Check(sent != nullptr);
  Own<TlsRecord> back = sent->Unprotect(&read);
  Check(back != nullptr);
  Check(back->Length() == size && (size == 0 || std::memcmp(back->Data(), data, size) == 0));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static SecurityModule* module = [] {
    static SecurityModule instance;
    instance.Init(CoreStartupInfo());
    return &instance;
  }();
  (void)module;
  if (size < 2) return 0;
  uint8_t control = data[0];
  size_t split = data[1];
  const uint8_t* rest = data + 2;
  size_t rest_size = size - 2;
  ReadRecord(rest, rest_size, split, (control & 1) ? TlsRecord::Form::PROTECTED : TlsRecord::Form::PLAIN);
  // The suite bits are not masked off from the version bits: control 0x17 gives the protected
  // form, suite 11 % 5 = 1 (RC4 with MD5) and minor 1.
  const Suite& suite = SUITES[(control >> 1) % 5];
  uint8_t minor = uint8_t((control >> 4) % 3);
  Unprotect(rest, rest_size, suite, minor);
  RoundTrip(rest, rest_size, suite, minor);
  return 0;
}
