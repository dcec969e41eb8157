// TlsVector: a list of like elements read until its enclosing length runs
// out, resuming across split input; and the length-led list fields of the
// handshake messages built on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "core/base/containers/ptr_vector.h"
#include "core/base/memory/own.h"
#include "core/base/records/byte_array_record.h"
#include "core/base/records/error_status.h"
#include "core/base/records/record_element.h"
#include "core/security/tls/tls_struct.h"

class TlsVector : public RecordElement, public ErrorStatus {
 public:
  TlsVector() = default;
  ~TlsVector() override;

  size_t Count() const { return static_cast<size_t>(elements_.GetCount()); }
  // Past the end: the vector's spare element, never null.
  RecordElement* ElementAt(size_t index);
  const RecordElement* ElementAt(size_t index) const;

  // Deletes from index count on, or appends new elements.
  Status SetCount(size_t count);
  // Finds an element with the same encoding; *index is 0 when none.
  Status IndexOf(const RecordElement& element, size_t* index, bool* found) const;
  // Copies through the encodings into existing elements only.
  Status CopyRange(size_t target_start, const TlsVector& source, size_t source_start, size_t count);
  Status CopyFrom(const TlsVector& source);
  // This vector becomes the elements of preferred (in its order, or the
  // reverse) that offered holds, an element offered twice taken twice; at
  // most as many as preferred has.
  Status SelectCommon(const TlsVector& preferred, const TlsVector& offered, bool reverse);
  // Exactly one element, equal to the given one.
  Status SetSingleValue(const RecordIntField& value) { return SetSingle(value); }
  Status SetSingleBytes(const ByteArrayRecord& bytes) { return SetSingle(bytes); }

  // Reads elements while the source has bytes: STATUS_NEED_DATA while more
  // may come, STATUS_BAD_FORMAT when it ends inside an element.
  Status ReadFrom(RecordSource& source) override;
  Status WriteTo(RecordSink& target, int mode) const override;
  uint64_t Size(int mode) const override;
  bool IsComplete() const override { return complete_; }
  void RewindReading() override;
  // Deletes every element, the half-read one too.
  void Clear() override;

 protected:
  // One new element of the vector's kind (wired to report here); null when
  // out of memory.
  virtual Own<RecordElement> MakeElement() = 0;
  virtual RecordElement& Spare() = 0;
  virtual const RecordElement& Spare() const = 0;

 private:
  Status SetSingle(const RecordElement& value);
  Status Append();

  OwningPtrVector<RecordElement> elements_;
  Own<RecordElement> partial_;
  bool complete_ = false;
};

// A vector of one element type; elements that are error statuses report to
// the vector.
template <class Element>
class TlsVectorOf final : public TlsVector {
 public:
  TlsVectorOf() {
    if constexpr (std::is_base_of_v<ErrorStatus, Element>) spare_.ForwardAndCheck(this);
  }
  ~TlsVectorOf() override { Clear(); }

  Element* At(size_t index) { return static_cast<Element*>(ElementAt(index)); }
  const Element* At(size_t index) const { return static_cast<const Element*>(ElementAt(index)); }

 protected:
  Own<RecordElement> MakeElement() override {
    Own<Element> element = MakeOwn<Element>();
    if constexpr (std::is_base_of_v<ErrorStatus, Element>) {
      if (element) element->ForwardAndCheck(this);
    }
    return Own<RecordElement>(element.release());
  }
  RecordElement& Spare() override { return spare_; }
  const RecordElement& Spare() const override { return spare_; }

 private:
  Element spare_;
};

// A structure of one length field (n bytes, counting the elements' bytes)
// and one vector.
template <class Element, uint32_t LengthBytes>
class TlsListField : public TlsStruct {
 public:
  TlsListField() : TlsStruct(LengthFlags(LengthBytes)) { AddForwardingPart(&vector_); }
  TlsVectorOf<Element>& Vector() { return vector_; }
  const TlsVectorOf<Element>& Vector() const { return vector_; }

 private:
  TlsVectorOf<Element> vector_;
};

// Length-led byte strings as list elements.
template <size_t LengthBytes, uint64_t Max>
class OpaqueBytes : public ByteArrayRecord {
 public:
  OpaqueBytes() : ByteArrayRecord(LengthBytes) { SetMaxLength(Max); }
};
using Opaque2 = OpaqueBytes<2, 65535>;
using Opaque3 = OpaqueBytes<3, 16777215>;

// A vector of wiped byte arrays: scratch for comparing encodings.
using SecureBytesVector = TlsVectorOf<SecureByteArray>;

using CipherSuiteList = TlsListField<CipherSuiteId, 2>;
using ByteList = TlsListField<ByteField, 1>;
using CertificateList = TlsListField<Opaque3, 3>;
using OpaqueList = TlsListField<Opaque2, 2>;
