/*
 * Passes bytes through a chain of stages unchanged, as the default that a concrete stage overrides
 * or calls to fill its own buffer. A call walks down the list to the last stage, which takes from
 * the source or stream, and the byte count comes back up. On the way each stage sets input_ended_
 * from what lies below it, so it can tell a pause from the end.
 */
#include "core/encodings/mime/data_decoder.h"

#include <cstring>

#include "core/base/strings/byte_string.h"
#include "core/base/strings/cstring8.h"

size_t Data_Decoder::Read(uint8_t* out, size_t room, DataDecoderSource* source, bool* source_reached, bool* more) {
  size_t written = 0;
  if (Data_Decoder* next = NextStage()) {
    // A finished stage is not read again, but its state still decides whether this stage's input
    // has ended.
    if (!next->IsFinished()) written = next->Read(out, room, source, source_reached, more);
    input_ended_ = next->IsFinished();
  } else if (source) {
    size_t available = source->FetchMore(more);
    if (*more) {
      input_ended_ = false;
    } else if (source->HasHandler() || source->IsFinished()) {
      input_ended_ = true;
    }
    // With 250 bytes available and room for 100, 100 are copied and discarded, 150 stay in the
    // source, and the input has not ended yet.
    if (available > room) {
      available = room;
      input_ended_ = false;
      *more = true;
    }
    if (available > 0) std::memcpy(out, source->Data(), available);
    source->Discard(available);
    *source_reached = true;
    return available;
  } else {
    input_ended_ = true;
  }
  if (!*source_reached && !input_ended_) *more = true;
  return written;
}

size_t Data_Decoder::ReadFromStream(uint8_t* out, size_t room, DataDecoderStream* stream, bool* source_reached) {
  if (finished_ || error_ || room == 0) {
    // The stream is drained all the same, so the link under it moves on.
    if (stream && room > 0) stream->ReadBytes(out, room);
    return 0;
  }
  if (Data_Decoder* next = NextStage()) {
    size_t written = 0;
    if (!next->IsFinished()) written = next->ReadFromStream(out, room, stream, source_reached);
    input_ended_ = next->IsFinished();
    return written;
  }
  if (!stream) {
    input_ended_ = true;
    return 0;
  }
  *source_reached = true;
  return stream->ReadBytes(out, room);
}

bool Data_Decoder::IsA(std::string_view class_name) const {
  static constexpr std::string_view NAME = "Data_Decoder";
  // The lengths are compared first, so a mere prefix does not match.
  return class_name.size() == NAME.size() && StrNCompareNoCase(class_name.data(), NAME.data(), NAME.size()) == 0;
}

bool Data_Decoder::ChainFailed(const Data_Decoder* decoder) noexcept {
  for (; decoder; decoder = decoder->NextStage()) {
    if (decoder->error_) return true;
  }
  return false;
}

Status DataDecoderSource::GetUrlText(UrlText, ByteString* out) const { return out->Set(nullptr); }

Status DataDecoderSource::SetUrlText(UrlText, const char*) { return STATUS_OK; }

Status DataDecoderSource::GetReferrerCharset(ByteString* out) const { return out->Set(nullptr); }
