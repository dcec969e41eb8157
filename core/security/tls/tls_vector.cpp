/*
 * Reads, writes, copies and matches lists whose element type only the subclass knows. Elements are
 * compared and copied through their encodings: Encode writes one to a scratch array, SameBytes
 * compares two, and Decode reads the bytes back into an existing element. ReadFrom builds one
 * element at a time in partial_ and moves it to elements_ when whole, so a read that stops for
 * lack of data can go on in the next call.
 */
#include "core/security/tls/tls_vector.h"

#include <cstring>
#include <utility>

namespace {

// Counts what an element takes, to tell a dry source at an element
// boundary from one that ran dry inside an element.
class CountingSource : public RecordSource {
 public:
  explicit CountingSource(RecordSource& inner) : inner_(inner) {}
  size_t Read(uint8_t* out, size_t n) override {
    size_t got = inner_.Read(out, n);
    count += got;
    return got;
  }
  bool MoreToCome() const override { return inner_.MoreToCome(); }
  uint64_t Remaining() const override { return inner_.Remaining(); }
  size_t count = 0;

 private:
  RecordSource& inner_;
};

Status Encode(const RecordElement& element, SecureByteArray& out) {
  // Emptied first, because callers reuse one array for many elements.
  out.Free();
  return element.WriteTo(out, RecordElement::WRITE_WHOLE);
}

bool SameBytes(const ByteArray& a, const ByteArray& b) {
  return a.Length() == b.Length() &&
         (a.Length() == 0 || std::memcmp(a.Data(), b.Data(), a.Length()) == 0);
}

// Reads the encoding back into a cleared element.
Status Decode(const ByteArray& encoding, RecordElement& target) {
  target.Clear();
  target.RewindReading();
  MemoryRecordSource source(encoding.Data(), encoding.Length());
  return target.ReadFrom(source);
}

}  // namespace

TlsVector::~TlsVector() = default;

RecordElement* TlsVector::ElementAt(size_t index) {
  // All indexes past the end share the one spare element, so what is written through one such
  // pointer shows through the next.
  return index < Count() ? elements_.Get(static_cast<int32_t>(index)) : &Spare();
}

const RecordElement* TlsVector::ElementAt(size_t index) const {
  return index < Count() ? elements_.Get(static_cast<int32_t>(index)) : &Spare();
}

Status TlsVector::Append() {
  Own<RecordElement> element = MakeElement();
  if (element == nullptr) return STATUS_NO_MEMORY;
  return elements_.Add(std::move(element));
}

Status TlsVector::SetCount(size_t count) {
  // Keeps the casts to int32_t below from changing the value.
  if (count > INT32_MAX) return STATUS_OUT_OF_RANGE;
  DeleteOwnedRange<RecordElement>(&elements_, static_cast<int32_t>(count),
                                  elements_.GetCount() - static_cast<int32_t>(count));
  while (Count() < count) RETURN_IF_ERROR(Append());
  return STATUS_OK;
}

Status TlsVector::IndexOf(const RecordElement& element, size_t* index, bool* found) const {
  *index = 0;
  *found = false;
  SecureByteArray wanted, candidate;
  RETURN_IF_ERROR(Encode(element, wanted));
  for (size_t i = 0; i < Count(); ++i) {
    RETURN_IF_ERROR(Encode(*ElementAt(i), candidate));
    if (SameBytes(wanted, candidate)) {
      *index = i;
      *found = true;
      return STATUS_OK;
    }
  }
  return STATUS_OK;
}

Status TlsVector::CopyRange(size_t target_start, const TlsVector& source, size_t source_start,
                            size_t count) {
  SecureByteArray scratch;
  for (size_t i = 0; i < count && source_start + i < source.Count(); ++i) {
    if (target_start + i >= Count()) break;  // the target is not grown
    RETURN_IF_ERROR(Encode(*source.ElementAt(source_start + i), scratch));
    RETURN_IF_ERROR(Decode(scratch, *ElementAt(target_start + i)));
  }
  return STATUS_OK;
}

Status TlsVector::CopyFrom(const TlsVector& source) {
  if (&source == this) return STATUS_OK;
  RETURN_IF_ERROR(SetCount(source.Count()));
  return CopyRange(0, source, 0, source.Count());
}

Status TlsVector::SelectCommon(const TlsVector& preferred, const TlsVector& offered, bool reverse) {
  size_t c = preferred.Count();
  size_t n = offered.Count();
  // With nothing offered the result is empty, and preferred need not be encoded.
  if (n == 0) c = 0;
  // Both inputs are read in full before this vector changes, so either may
  // be this vector.
  SecureBytesVector offers;
  SecureBytesVector wanted;
  RETURN_IF_ERROR(offers.SetCount(n));
  RETURN_IF_ERROR(wanted.SetCount(c));
  for (size_t k = 0; k < n; ++k) RETURN_IF_ERROR(Encode(*offered.ElementAt(k), *offers.At(k)));
  for (size_t i = 0; i < c; ++i) {
    RETURN_IF_ERROR(Encode(*preferred.ElementAt(reverse ? c - 1 - i : i), *wanted.At(i)));
  }
  // Makes room for the largest possible result; the last line cuts it to the j elements really
  // filled.
  RETURN_IF_ERROR(SetCount(c));
  size_t j = 0;
  for (size_t i = 0; i < c && j < c; ++i) {
    // The inner loop does not stop at a match, so repeated offers count against the limit:
    // preferred A, B with offered B, A, A gives A, A, and B no longer fits.
    for (size_t k = 0; k < n && j < c; ++k) {
      if (!SameBytes(*wanted.At(i), *offers.At(k))) continue;
      RETURN_IF_ERROR(Decode(*offers.At(k), *ElementAt(j)));
      ++j;
    }
  }
  return SetCount(j);
}

Status TlsVector::SetSingle(const RecordElement& value) {
  SecureByteArray scratch;
  RETURN_IF_ERROR(Encode(value, scratch));
  // The value is encoded before this call because it may be an element of this very vector, which
  // SetCount could delete.
  RETURN_IF_ERROR(SetCount(1));
  return Decode(scratch, *ElementAt(0));
}

Status TlsVector::ReadFrom(RecordSource& source) {
  // A finished list is replaced by the next read; an unfinished one is continued.
  if (complete_) Clear();
  for (;;) {
    bool fresh = false;
    if (partial_ == nullptr) {
      // The end of the source closes the list only between elements. With a half-read element in
      // partial_, the element itself must judge the missing bytes.
      if (source.Remaining() == 0) break;
      partial_ = MakeElement();
      if (partial_ == nullptr) return STATUS_NO_MEMORY;
      fresh = true;
    }
    CountingSource counted(source);
    Status status = partial_->ReadFrom(counted);
    // partial_ stays for the next call. If three bytes of a cipher-suite list have come, one suite
    // is in elements_ and the second waits here with one byte.
    if (status == STATUS_NEED_DATA) return status;
    if (status.IsError()) {
      // A source of unknown length that is dry where an element would start.
      if (fresh && counted.count == 0 && status == STATUS_BAD_FORMAT) {
        partial_.reset();
        break;
      }
      // Only the broken element is dropped; those read before it stay, and complete_ remains
      // false.
      partial_.reset();
      return status;
    }
    // Every element takes at least a byte; one that did not cannot end the loop.
    if (fresh && counted.count == 0) {
      partial_.reset();
      return STATUS_BAD_FORMAT;
    }
    // The move empties partial_, so the next pass starts a new element.
    RETURN_IF_ERROR(elements_.Add(std::move(partial_)));
  }
  complete_ = true;
  return STATUS_OK;
}

// Writes the elements back to back without a length, which is left to the enclosing structure. An
// element still in partial_ is neither written nor counted by Size.
Status TlsVector::WriteTo(RecordSink& target, int) const {
  for (size_t i = 0; i < Count(); ++i) {
    RETURN_IF_ERROR(ElementAt(i)->WriteTo(target, WRITE_WHOLE));
  }
  return STATUS_OK;
}

uint64_t TlsVector::Size(int) const {
  uint64_t total = 0;
  for (size_t i = 0; i < Count(); ++i) total += ElementAt(i)->Size(WRITE_WHOLE);
  return total;
}

// Elements already read stay, and the next ReadFrom adds to them. Call Clear to start with an
// empty list.
void TlsVector::RewindReading() {
  partial_.reset();
  complete_ = false;
}

void TlsVector::Clear() {
  partial_.reset();
  elements_.Destroy();
  complete_ = false;
}
