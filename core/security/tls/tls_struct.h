// The small record types every TLS structure is built of: TlsStruct (a
// sequence of parts that is also an ErrorStatus), ErrorInfo (the alert
// record) and the two-byte ProtocolVersion and CipherSuiteId.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/base/records/byte_array_record.h"
#include "core/base/records/error_status.h"
#include "core/base/records/record_element.h"
#include "core/base/records/tagged_record.h"

// What preparing and processing messages need of the connection; the
// connection state gives it.
class TlsMessageContext {
 public:
  virtual ~TlsMessageContext() = default;
  // The session's OCSP response, and the request extensions it asked with.
  virtual ByteArrayRecord& SessionOcspResponse() = 0;
  virtual ByteArrayRecord& SessionOcspRequest() = 0;
  virtual void SetSessionAskedForStatus() = 0;
  // The DER extensions of a new OCSP request (empty when it has none).
  virtual Status MakeOcspRequestExtensions(ByteArrayRecord& out) = 0;
  // The key exchange's next step of the client link.
  virtual int NextKeyExchangeStep() = 0;
};

class TlsStruct : public TaggedRecord, public ErrorStatus {
 public:
  // The client link's step that stops on a pending error.
  static constexpr int STEP_STOP_ON_ERROR = 7;

  // No tag and no length; sizes 1 and 2 preset, all big-endian.
  static constexpr uint32_t PLAIN_FLAGS = (1u << TAG_SIZE_SHIFT) | TAG_BIG_ENDIAN |
                                          (2u << LENGTH_SIZE_SHIFT) | LENGTH_BIG_ENDIAN |
                                          INTEGERS_BIG_ENDIAN;
  // The same with a length field of n bytes before the parts.
  static constexpr uint32_t LengthFlags(uint32_t n) {
    return (PLAIN_FLAGS & ~(SIZE_MASK << LENGTH_SIZE_SHIFT)) | LENGTH_PRESENT |
           (n << LENGTH_SIZE_SHIFT);
  }

  explicit TlsStruct(uint32_t flags = PLAIN_FLAGS) : TaggedRecord(0, flags) {}

  // A part whose errors this structure receives.
  void AddForwardingPart(RecordElement* part, ErrorStatus* status);
  template <class Part>
  void AddForwardingPart(Part* part) {
    AddForwardingPart(part, part);
  }

  // False when an error is pending (copied into info) or not every part
  // was read ((511, 80) recorded in info).
  bool Validate(ErrorFields* info);
  bool HasNoError(ErrorFields* info) override { return Validate(info); }

  // A failed read other than a wait is reported here too.
  Status ReadFrom(RecordSource& source) override;

  // Before writing: prepares the structure; answers it.
  virtual TlsStruct* Fill(TlsMessageContext*) { return this; }
  // After reading: acts on it; answers the client link's next step (0 none).
  virtual int Process(TlsMessageContext*) { return 0; }
};

// The alert: level and description, one byte each; the text is carried,
// not written.
class ErrorInfo : public TlsStruct {
 public:
  ErrorInfo();
  // Through the setter rules: invalid levels 511, unlisted descriptions 80.
  ErrorInfo(uint32_t level, uint32_t description);

  ErrorFields& Fields() { return fields_; }
  const ErrorFields& Fields() const { return fields_; }
  uint32_t Level() const { return fields_.Level(); }
  uint32_t Description() const { return fields_.Description(); }
  // Also a valid level (0 to 2) and a listed description.
  bool HasNoError(ErrorFields* info) override;

 private:
  ErrorFields fields_;
};

// Exactly two bytes, major then minor.
class ProtocolVersion : public RecordElement {
 public:
  ProtocolVersion() : ProtocolVersion(3, 1) {}
  ProtocolVersion(uint8_t major, uint8_t minor);
  ProtocolVersion(const ProtocolVersion& other) : ProtocolVersion(other.major_, other.minor_) {}
  void Assign(const ProtocolVersion& other);
  void Set(uint8_t major, uint8_t minor);

  uint8_t Major() const { return major_; }
  uint8_t Minor() const { return minor_; }
  // -1 when this version is lower, 1 when higher, 0 when equal.
  int Compare(uint8_t major, uint8_t minor) const;

  Status ReadFrom(RecordSource& source) override;
  Status WriteTo(RecordSink& target, int mode) const override;
  uint64_t Size(int) const override { return 2; }
  bool IsComplete() const override { return got_ == 2; }
  void RewindReading() override { got_ = 0; }
  // Back to the initial bytes.
  void Clear() override;

 private:
  uint8_t initial_[2];
  uint8_t major_;
  uint8_t minor_;
  uint8_t buffer_[2] = {};
  size_t got_ = 0;
};

// A cipher-suite number in the same two-byte form, initially 0.
class CipherSuiteId : public ProtocolVersion {
 public:
  CipherSuiteId() : ProtocolVersion(0, 0) {}
  explicit CipherSuiteId(uint16_t id) : ProtocolVersion(uint8_t(id >> 8), uint8_t(id)) {}
  uint16_t Id() const { return uint16_t(Major() << 8 | Minor()); }
  void SetId(uint16_t id) { Set(uint8_t(id >> 8), uint8_t(id)); }
};

// One byte, as an element of byte lists.
class ByteField : public RecordIntField {
 public:
  explicit ByteField(uint32_t value = 0) : RecordIntField(1, value) {}
};

// Writes the low n bytes of value most significant first (bytes beyond 32
// bits are 0); answers buffer + n.
uint8_t* StoreBigEndian(uint8_t* buffer, uint32_t value, size_t n);
