/*
 * Gathers 16-bit text in one block of memory and hands it to the target when room runs short, on
 * Flush or at the end. The Append functions reserve room before they write, so one of them may
 * send earlier text out first and then start again at index 0. Finish has to be called last,
 * because the destructor frees the block without writing what is still in it.
 */
#include "core/xml/output/xslt_output_buffer.h"

#include <cstring>

#include "core/base/memory/core_alloc.h"
#include "core/base/status/raise.h"
#include "core/base/strings/uni_cstring.h"
#include "core/base/unicode/uni_case.h"
#include "core/xml/xml_names.h"

XsltOutputTarget::~XsltOutputTarget() = default;

XsltOutputBuffer::~XsltOutputBuffer() { CoreFree(text_); }

void XsltOutputBuffer::Reserve(int32_t n) {
  if (capacity_ - used_ >= n) return;
  Flush();
  if (capacity_ >= n) return;
  // The flush above left the buffer empty, so no text is copied to the new block. Capacity at
  // least doubles: from 16384 with n = 40000, c goes to 32768 and the new capacity is 65536.
  int64_t c = capacity_ ? capacity_ : FIRST_CAPACITY / 2;
  while (2 * c < n) c *= 2;
  if (2 * c > INT32_MAX) RaiseNoMemory();
  auto* grown = static_cast<uni_char*>(CoreAlloc(sizeof(uni_char) * static_cast<size_t>(2 * c)));
  if (!grown) RaiseNoMemory();
  CoreFree(text_);
  text_ = grown;
  capacity_ = static_cast<int32_t>(2 * c);
}

void XsltOutputBuffer::Append(const uni_char* text, int32_t count) {
  if (count <= 0) return;
  Reserve(count);
  std::memcpy(text_ + used_, text, sizeof(uni_char) * static_cast<size_t>(count));
  used_ += count;
}

void XsltOutputBuffer::AppendChar(uni_char c) {
  Reserve(1);
  text_[used_++] = c;
}

void XsltOutputBuffer::AppendNarrow(const char* text, int32_t count) {
  if (count <= 0) return;
  Reserve(count);
  // The cast keeps byte 0xE9 at U+00E9 where char is signed.
  for (int32_t i = 0; i < count; ++i) text_[used_++] = static_cast<unsigned char>(text[i]);
}

void XsltOutputBuffer::AppendZ(const uni_char* text) {
  if (text) Append(text, static_cast<int32_t>(UniStrLen(text)));
}

void XsltOutputBuffer::AppendNarrowZ(const char* text) {
  if (text) AppendNarrow(text, static_cast<int32_t>(std::strlen(text)));
}

void XsltOutputBuffer::AppendUpper(const uni_char* text, int32_t count) {
  if (count <= 0) return;
  Reserve(count);
  for (int32_t i = 0; i < count; ++i) text_[used_++] = UniToUpper(text[i]);
}

void XsltOutputBuffer::AppendQName(const XmlPrefixedName& name) {
  if (name.Prefix() && *name.Prefix()) {
    AppendZ(name.Prefix());
    AppendChar(u':');
  }
  AppendZ(name.Local());
}

void XsltOutputBuffer::Flush() {
  if (!used_) return;
  const int32_t count = used_;
  // Reset before the write, so text of a failed write is dropped and not sent twice.
  used_ = 0;
  const Status status = target_->Write(text_, count);
  if (status.IsError()) RaiseFailure(status);
}

Status XsltOutputBuffer::Finish() {
  Flush();
  const Status status = target_->Finish();
  if (status.IsError()) RaiseFailure(status);
  return status;
}
