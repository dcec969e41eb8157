/*
 * Carries TLS records between their wire, plain and protected forms. ReadFrom gathers header and
 * fragment over as many calls as the source needs, and WriteTo sends both. Protect lays out a new
 * record and encrypts it there; Unprotect decrypts into a new record, checks padding and MAC, and
 * cuts it down to the data. Both draw cipher, MAC and sequence number from one TlsCipherState, so
 * the records of a direction must pass through it in order. The Cipher functions at the end do the
 * block arithmetic and the cipher calls.
 */
#include "core/security/tls/tls_record.h"

#include "core/security/crypto/random_pool.h"

#include "core/base/memory/core_alloc.h"

#include <cstring>

#include <openssl/crypto.h>

const uint16_t TlsContentTypeTable::CODES[COUNT + 1] = {
    TLS_CONTENT_CHANGE_CIPHER_SPEC, TLS_CONTENT_ALERT, TLS_CONTENT_HANDSHAKE,
    TLS_CONTENT_APPLICATION_DATA,   TLS_CONTENT_SSL2,  TLS_CONTENT_LINK,
    uint16_t(ALERT_NO_DESCRIPTION)};

// The closing 511 is tested before the comparison, so 511 itself is refused like an unknown type.
bool IsValidContentType(uint32_t type, ErrorFields* info) {
  for (size_t i = 0; TlsContentTypeTable::CODES[i] != ALERT_NO_DESCRIPTION; ++i) {
    if (TlsContentTypeTable::CODES[i] == type) return true;
  }
  if (info) info->Set(ALERT_LEVEL_UNSPECIFIED, ALERT_INTERNAL_ERROR);
  return false;
}

// The digests stay on the null hash: nothing feeds them, and a signed
// message that finds no started digest of its id starts a fresh one, which
// is what a copy of an unfed one would be. A handshake makes ten states.
TlsCipherState::TlsCipherState() = default;

TlsCipherState::~TlsCipherState() = default;

size_t TlsCipherState::InputBlockSize() const { return cipher_ ? cipher_->BlockSize() : 0; }

TlsRecord::TlsRecord(Form form)
    : ByteArrayRecord(2, form == Form::PLAIN ? PLAIN_MAX : PROTECTED_MAX) {}

TlsRecord::~TlsRecord() { ReleaseOwnBuffer(); }

Own<TlsRecord> TlsRecord::NewProtectedRecord(TlsCipherState*) {
  Own<TlsRecord> record = MakeOwn<TlsRecord>(Form::PROTECTED);
  if (!record) {
    RaiseStatus(STATUS_NO_MEMORY);
    return nullptr;
  }
  // Minor versions from 2 up carry an explicit IV. The decision rests on version_ of the record
  // being protected, which has to be set before Protect.
  record->SetExplicitIv(version_.Minor() > 1);
  return record;
}

Own<TlsRecord> TlsRecord::NewPlainRecord(TlsCipherState*) {
  Own<TlsRecord> record = MakeOwn<TlsRecord>(Form::PLAIN);
  if (!record) RaiseStatus(STATUS_NO_MEMORY);
  return record;
}

// Block padding is never empty, because the receiver reads its length from the last byte. With
// 16-byte blocks, needed 5 gives 5 bytes of value 4, and needed 0 gives 16 bytes of value 15.
size_t TlsRecord::PaddingCount(size_t needed, size_t block_size, uint8_t* value) const {
  size_t count = needed != 0 ? needed : block_size;
  *value = uint8_t(count - 1);
  return count;
}

Own<TlsRecord> TlsRecord::Protect(TlsCipherState* state) {
  size_t b = state ? state->InputBlockSize() : 0;
  if (b == 0 || b > TlsCipher::MAX_BLOCK) {
    RaiseError(ALERT_LEVEL_FATAL, ALERT_INTERNAL_ERROR);
    return nullptr;
  }
  Own<TlsRecord> out = NewProtectedRecord(state);
  if (!out || IsPending()) return nullptr;
  TlsCipher& cipher = *state->Cipher();
  TlsMacSpec* mac_algo = state->MacSpec();
  size_t mac_size = mac_algo ? mac_algo->MacSize() : 0;
  // One random block ahead of the data, encrypted with it; the receiver decrypts that block and
  // drops it. Being a whole block, it leaves the padding sum below unchanged.
  size_t iv_size = out->ExplicitIv() && b > 1 ? b : 0;
  size_t pad_count = 0;
  uint8_t pad_value = 0;
  if (b > 1) {
    // 100 data bytes and a 20-byte MAC make h 120; with 16-byte blocks l is 128, so 8 bytes of
    // value 7 follow. When h is already 128 the difference is 0 and PaddingCount adds a full
    // block.
    size_t h = (Length() + mac_size) & 0xFFFF;
    size_t l = CipherOutputSize(cipher, h);
    pad_count = PaddingCount((l - h) & 0xFF, b & 0xFF, &pad_value);
  }
  // Set before the buffer is made: plaintext stands in it until the encryption, and the type
  // decides whether it is wiped.
  out->SetContentType(content_type_);
  out->SetVersion(version_);

  // Stays empty without a MAC, and then adds nothing to the layout.
  ByteArrayRecord mac(2);
  mac.ForwardAndCheck(this);
  if (mac_size != 0) {
    mac_algo->ComputeMac(state->Sequence(), version_, content_type_, *this, mac);
    if (mac_algo->IsPending() && !IsPending()) TakeError(mac_algo);
  }
  if (IsPending()) return nullptr;
  // IV, data, MAC and padding laid out once in the outgoing record and
  // encrypted there.
  out->ForwardAndCheck(this);
  size_t total = iv_size + Length() + mac.Length() + pad_count;
  uint8_t* p = out->UseOwnBuffer(total);
  if (p == nullptr || IsPending()) return nullptr;
  if (iv_size != 0 && RandomPool::TryBytes(p, iv_size).IsError()) {
    RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_INTERNAL_ERROR);
    return nullptr;
  }
  p += iv_size;
  if (Length() != 0) std::memcpy(p, Data(), Length());
  p += Length();
  if (mac.Length() != 0) std::memcpy(p, mac.Data(), mac.Length());
  p += mac.Length();
  std::memset(p, pad_value, pad_count);
  CipherEncryptInPlace(cipher, *out);
  // The number moves on even when the cipher has just failed, while the returns above leave it
  // untouched.
  state->Advance();
  if (cipher.IsPending() && !IsPending()) TakeError(&cipher);
  if (IsPending()) return nullptr;
  // Errors no longer forward to this record once the new one belongs to the caller.
  out->ForwardAndCheck(nullptr);
  return out;
}

Own<TlsRecord> TlsRecord::Unprotect(TlsCipherState* state) {
  size_t b = state ? state->InputBlockSize() : 0;
  if (b == 0 || b > TlsCipher::MAX_BLOCK) {
    RaiseError(ALERT_LEVEL_FATAL, ALERT_INTERNAL_ERROR);
    return nullptr;
  }
  TlsCipher& cipher = *state->Cipher();
  size_t iv_size = explicit_iv_ && b > 1 ? b : 0;
  // A fragment of partial blocks cannot decrypt at all, nor one without
  // room for its explicit IV.
  if ((b > 1 && Length() % b != 0) || Length() < iv_size) {
    RaiseError(ALERT_LEVEL_FATAL, ALERT_DECRYPTION_FAILED);
    return nullptr;
  }
  Own<TlsRecord> plain = NewPlainRecord(state);
  if (!plain || IsPending()) return nullptr;
  plain->ForwardAndCheck(this);
  // Typed first: a buffer freed on failure is wiped by its kind.
  plain->SetContentType(content_type_);
  size_t rest = Length() - iv_size;
  // The explicit IV decrypts aside, the rest straight into the record
  // handed out, which is cut down to the data afterwards: nothing is moved.
  size_t capacity = rest + 2 * b;
  // b is at least 1 here, so the capacity is never 0 and a null answer means that memory ran out.
  uint8_t* q = plain->UseOwnBuffer(capacity);
  if (q == nullptr || IsPending()) return nullptr;
  cipher.BeginDecrypt();
  size_t n = 0;
  // Large enough for the IV because b was checked against MAX_BLOCK at the top.
  uint8_t first[TlsCipher::MAX_BLOCK];
  if (iv_size != 0) cipher.Decrypt(Data(), iv_size, first, &n, iv_size);
  bool whole = n == iv_size;
  if (!cipher.IsPending() && rest != 0) {
    cipher.Decrypt(Data() + iv_size, rest, q, &n, capacity);
    whole = whole && n == rest;
  }
  size_t last_part = 0;
  if (!cipher.IsPending()) cipher.FinishDecrypt(q + n, &last_part);
  whole = whole && last_part == 0;
  WipeBytes(first, sizeof(first));
  if (cipher.IsPending() && !IsPending()) TakeError(&cipher);
  if (IsPending()) return nullptr;
  // The cipher must hand out exactly as many bytes as it was given and hold nothing back for the
  // finish.
  if (!whole) {
    RaiseError(ALERT_LEVEL_FATAL, ALERT_DECRYPTION_FAILED);
    return nullptr;
  }

  // Bad padding is only noted here. The MAC is still computed, and the fault is raised afterwards
  // with the same alert as a wrong MAC, so that alert does not tell which of the two failed.
  bool bad = false;
  if (b > 1) {
    if (Length() == 0) {
      RaiseError(ALERT_LEVEL_FATAL, ALERT_ILLEGAL_PARAMETER);
      return nullptr;
    }
    // Padding reaching into the explicit IV is as bad as padding longer
    // than the record.
    size_t d = n != 0 ? PaddingLength(q[n - 1]) : 0;
    if (n != 0 && d < n) {
      // Only the oldest protocol leaves the padding bytes unchecked.
      if (version_.Compare(3, 1) >= 0) {
        // A last byte of 7 means that the last 8 bytes must all be 7. The differences are gathered
        // without leaving the loop early.
        uint8_t last = q[n - 1];
        uint8_t differ = 0;
        for (size_t i = n - d; i < n; ++i) differ |= uint8_t(q[i] ^ last);
        if (differ != 0) bad = true;
      } else if (q[n - 1] >= b) {
        // 3.0 pads only up to the next block.
        bad = true;
      }
    } else {
      bad = true;
    }
    if (!bad) n -= d;
  } else {
    // Held at n, so that an override of StreamPadding larger than the record cannot take the
    // unsigned length below zero.
    n -= StreamPadding() < n ? StreamPadding() : n;
  }

  TlsMacSpec* mac_algo = state->MacSpec();
  size_t m = mac_algo ? mac_algo->MacSize() : 0;
  // A record too short for its MAC takes none out here; it is refused after the MAC has been
  // computed over what there is.
  size_t received = n >= m ? m : 0;
  uint8_t received_mac[TlsHash::MAX_DIGEST_SIZE] = {};
  if (received > sizeof(received_mac)) {
    RaiseError(ALERT_LEVEL_FATAL, ALERT_INTERNAL_ERROR);
    return nullptr;
  }
  // Saved before the record is cut to its data, because the MAC covers the data length. With n at
  // 120 and a 20-byte MAC, 100 bytes remain.
  if (received != 0) std::memcpy(received_mac, q + n - m, m);
  plain->ResizeTrapped(n - received);
  plain->SetVersion(version_);
  if (IsPending()) return nullptr;
  if (m != 0) {
    ByteArrayRecord computed(2);
    computed.ForwardAndCheck(this);
    mac_algo->ComputeMac(state->Sequence(), version_, content_type_, *plain, computed);
    if (mac_algo->IsPending() && !IsPending()) TakeError(mac_algo);
    if (IsPending()) return nullptr;
    if (n < m) {
      RaiseError(ALERT_LEVEL_FATAL, ALERT_ILLEGAL_PARAMETER);
      return nullptr;
    }
    // The length is compared first, since Ssl3MacSpec leaves its output empty for a hash it does
    // not support. CRYPTO_memcmp takes the same time wherever the bytes differ.
    bool same = computed.Length() == m && CRYPTO_memcmp(computed.Data(), received_mac, m) == 0;
    if (!same || bad) plain->RaiseError(ALERT_LEVEL_FATAL, ALERT_BAD_RECORD_MAC);
  } else if (bad) {
    plain->RaiseError(ALERT_LEVEL_FATAL, ALERT_BAD_RECORD_MAC);
  }
  // A failed MAC still uses up the number. Its error was raised on plain and reaches this record
  // through the forwarding, which the next check relies on.
  state->Advance();
  if (IsPending()) return nullptr;
  plain->ForwardAndCheck(nullptr);
  return plain;
}

// Drops whatever the array held. A size of 0 answers null without raising anything, so callers
// must not take that for lack of memory.
uint8_t* TlsRecord::UseOwnBuffer(size_t size) {
  ReleaseOwnBuffer();
  ByteArray::Free();
  if (size == 0) return nullptr;
  own_ = static_cast<uint8_t*>(CoreAlloc(size));
  if (own_ == nullptr) {
    RaiseStatus(STATUS_NO_MEMORY);
    return nullptr;
  }
  own_size_ = size;
  // Starts from the present type. For this buffer SetContentType can later turn the wiping on, but
  // not off.
  wipe_own_ = content_type_ != TLS_CONTENT_APPLICATION_DATA;
  ConstructOn(own_, size);
  return own_;
}

void TlsRecord::ReleaseOwnBuffer() {
  if (own_ == nullptr) return;
  // The base array may still stand on it, or have moved on to the heap.
  if (BufferKind() == Kind::INLINE && Data() >= own_ && Data() <= own_ + own_size_) ByteArray::Free();
  // Goes by the full allocated size, as the array may have been cut shorter since.
  if (wipe_own_) WipeBytes(own_, own_size_);
  CoreFree(own_);
  own_ = nullptr;
  own_size_ = 0;
}

// Can be called again after STATUS_NEED_DATA: header_got_ keeps the place in the header, and once
// that is full the call goes straight on to the fragment. After a complete record it starts the
// next one.
Status TlsRecord::ReadFrom(RecordSource& source) {
  if (complete_) RewindReading();
  if (header_got_ < HEADER_SIZE) {
    Status status = ReadExactly(source, header_, HEADER_SIZE, &header_got_);
    if (status.IsError()) {
      if (status != STATUS_NEED_DATA && !IsPending()) RaiseStatus(status);
      return status;
    }
    // The previous fragment's buffer goes under its own content type.
    ReleaseOwnBuffer();
    ByteArray::Free();
    content_type_ = header_[0];
    version_.Set(header_[1], header_[2]);
    // Length bytes 1 and 44 give 1 * 256 + 44 = 300.
    size_t length = size_t(header_[3]) << 8 | header_[4];
    if (length > MaxLength()) {
      RaiseError(ALERT_LEVEL_FATAL, ALERT_ILLEGAL_PARAMETER);
      return STATUS_BAD_FORMAT;
    }
    // An empty fragment skips the buffer, whose null answer would be taken for lack of memory.
    if (length != 0) {
      if (UseOwnBuffer(length) == nullptr) {
        header_got_ = 0;
        return STATUS_NO_MEMORY;
      }
      // Emptied to be filled as the bytes come; shrinking never fails.
      Resize(0).Ignore();
    }
    SetFlags(Flags() | FIXED_SIZE);
    SetFixedSize(length);
  }
  Status status = ByteArray::ReadFrom(source);
  // FIXED_SIZE and header_got_ stay set, so the next call resumes within this fragment.
  if (status == STATUS_NEED_DATA) return status;
  SetFlags(Flags() & ~FIXED_SIZE);
  if (status.IsError()) {
    header_got_ = 0;
    if (!IsPending()) RaiseStatus(status);
    return status;
  }
  complete_ = true;
  return STATUS_OK;
}

Status TlsRecord::WriteTo(RecordSink& target, int) const {
  // Checked before the header goes out, so a record that is too long leaves the target untouched.
  // Both limits fit the two length bytes.
  if (Length() > MaxLength()) return STATUS_OUT_OF_RANGE;
  const uint8_t header[HEADER_SIZE] = {uint8_t(content_type_), version_.Major(), version_.Minor(),
                                       uint8_t(Length() >> 8), uint8_t(Length())};
  RETURN_IF_ERROR(target.Write(header, HEADER_SIZE));
  if (Length() == 0) return STATUS_OK;
  return target.Write(Data(), Length());
}

// Resets only the reading position; the last fragment stays readable until the next header is
// complete.
void TlsRecord::RewindReading() {
  header_got_ = 0;
  complete_ = false;
  SetFlags(Flags() & ~FIXED_SIZE);
}

void TlsRecord::Clear() {
  RewindReading();
  ReleaseOwnBuffer();
  ByteArray::Free();
  content_type_ = TLS_CONTENT_APPLICATION_DATA;
  version_.Clear();
}

size_t CipherOutputSize(const TlsCipher& cipher, size_t n) {
  if (!cipher.IsBlockCipher()) return n;
  size_t b = cipher.BlockSize();
  size_t s = cipher.OutputBlockSize();
  // Rounds up to whole blocks: 120 bytes in blocks of 16 give 8 blocks, 128 bytes.
  if (b != 0) return (n + b - 1) / b * s;
  // Without an input block size, each output block gives up 11 bytes to padding. With s at 128 a
  // block takes 117 bytes, so 117 give 128 and 118 give 256. From 12 up the divisor stays above
  // zero.
  if (s >= 12) return (n + s - 12) / (s - 11) * s;
  return n;
}

// The output is freed before the input is read, so they must be different arrays. An error met
// while encrypting stays on the cipher, where the caller has to look for it.
void CipherEncryptRecord(TlsCipher& cipher, const ByteArray& input, ByteArrayRecord& output) {
  bool pads_itself = cipher.IsBlockCipher() && cipher.GetPaddingMode() != TlsCipher::CALLER_PADS;
  // The extra byte makes room for the cipher's own padding: 16 bytes count as 17 and get two
  // blocks of 16.
  size_t size = CipherOutputSize(cipher, input.Length() + (pads_itself ? 1 : 0));
  output.Free();
  if (size == 0) {
    output.TakeError(&cipher);
    return;
  }
  output.ResizeTrapped(size);
  if (output.IsPending() || output.Length() != size) return;
  uint8_t* out = output.MutableData();
  cipher.BeginEncrypt();
  size_t produced = 0;
  cipher.Encrypt(input.Data(), input.Length(), out, &produced, size);
  size_t last = 0;
  if (!cipher.IsPending()) cipher.FinishEncrypt(out + produced, &last);
  output.ResizeTrapped(produced + last);
}

void CipherEncryptInPlace(TlsCipher& cipher, ByteArrayRecord& record) {
  if (cipher.IsBlockCipher() && cipher.OutputBlockSize() != cipher.BlockSize()) {
    // Output blocks of another size cannot overwrite their input.
    ByteArrayRecord input(2);
    input.ForwardAndCheck(&record);
    // CipherEncryptRecord frees its output first, so the input needs bytes of its own.
    input.SetTrapped(record.Data(), record.Length());
    if (!record.IsPending()) CipherEncryptRecord(cipher, input, record);
    return;
  }
  bool pads_itself = cipher.IsBlockCipher() && cipher.GetPaddingMode() != TlsCipher::CALLER_PADS;
  size_t in_length = record.Length();
  size_t size = CipherOutputSize(cipher, in_length + (pads_itself ? 1 : 0));
  if (size == 0) {
    record.Free();
    record.TakeError(&cipher);
    return;
  }
  // The input must survive the resize whole, as it has not been encrypted yet.
  if (size < in_length) size = in_length;
  record.ResizeTrapped(size);
  if (record.IsPending() || record.Length() != size) return;
  // Fetched after the resize, which may have moved the bytes.
  uint8_t* data = record.MutableData();
  cipher.BeginEncrypt();
  size_t produced = 0;
  if (in_length != 0) cipher.Encrypt(data, in_length, data, &produced, size);
  size_t last = 0;
  if (!cipher.IsPending()) cipher.FinishEncrypt(data + produced, &last);
  record.ResizeTrapped(produced + last);
}

void CipherDecryptRecord(TlsCipher& cipher, const ByteArray& input, ByteArrayRecord& output) {
  size_t b = cipher.BlockSize();
  output.Free();
  if (b == 0) {
    // Raised on the cipher and passed on to the output, so the failure shows on both.
    cipher.RaiseError(ALERT_LEVEL_FATAL, ALERT_INTERNAL_ERROR);
    output.TakeError(&cipher);
    return;
  }
  size_t size = input.Length() + 2 * b;
  output.ResizeTrapped(size);
  if (output.IsPending() || output.Length() != size) return;
  uint8_t* out = output.MutableData();
  cipher.BeginDecrypt();
  size_t produced = 0;
  cipher.Decrypt(input.Data(), input.Length(), out, &produced, size);
  size_t last = 0;
  if (!cipher.IsPending()) cipher.FinishDecrypt(out + produced, &last);
  output.ResizeTrapped(produced + last);
}

bool CipherVerifyRecord(TlsPublicKey& key, const ByteArray& expected, const ByteArray& signature) {
  return key.Verify(expected.Data(), expected.Length(), signature.Data(), signature.Length());
}
