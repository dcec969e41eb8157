/*
 * Inflates gzip and deflate input that arrives in pieces of arbitrary size. Read and
 * ReadFromStream refill one input buffer from the stage below, and Decode turns the front of it
 * into output; bytes it does not use stay for the next call. Gzip header, member data and trailer
 * are steps of a state machine kept in header_state_, member_state_ and counter_, so decoding can
 * stop in the middle of a field and resume. Construct has to come before reading, as it sets up
 * both zlib and the buffer. The functions at the end build decoders from coding names or kinds and
 * append them to a chain.
 */
#include "core/encodings/mime/deflate_decoder.h"

#include <cstring>

#include "core/base/containers/list_item.h"
#include "core/base/memory/core_alloc.h"
#include "core/base/module/core.h"
#include "core/base/records/byte_array.h"
#include "core/base/strings/cstring8.h"
#include "core/prefs/pref_group.h"
#include "core/prefs/pref_module.h"

namespace {

constexpr int32_t PREF_NETWORK_BUFFER_SIZE = 44;

// Header state bits.
constexpr uint8_t HEADER_COMPLETE = 0x01;
// Set together with HEADER_COMPLETE when the data does not start with the gzip magic; Decode then
// copies the bytes as they are.
constexpr uint8_t HEADER_PASS_THROUGH = 0x02;
constexpr uint8_t HEADER_MAGIC = 0x04;
constexpr uint8_t HEADER_METHOD = 0x08;
constexpr uint8_t HEADER_FLAGS = 0x10;
constexpr uint8_t HEADER_FIXED = 0x20;
constexpr uint8_t HEADER_EXTRA_LOW = 0x40;
constexpr uint8_t HEADER_EXTRA_HIGH = 0x80;
// Member state bits.
constexpr uint8_t MEMBER_EXTRA = 0x01;
constexpr uint8_t MEMBER_NAME = 0x02;
constexpr uint8_t MEMBER_COMMENT = 0x04;
constexpr uint8_t MEMBER_CRC_LOW = 0x08;
constexpr uint8_t MEMBER_CRC_HIGH = 0x10;
// While this is set, Decode collects trailer bytes instead of inflating.
constexpr uint8_t MEMBER_TRAILER = 0x20;

constexpr uint8_t GZIP_FHCRC = 0x02;
constexpr uint8_t GZIP_FEXTRA = 0x04;
constexpr uint8_t GZIP_FNAME = 0x08;
constexpr uint8_t GZIP_FCOMMENT = 0x10;
constexpr uint8_t GZIP_RESERVED = 0xE0;

// The trailer holds the CRC-32 and the size, four bytes each.
constexpr int32_t TRAILER_BYTES = 8;

voidpf ZlibAlloc(voidpf /*opaque*/, uInt items, uInt size) {
  // The product is checked by division first, so a wrapped size cannot yield a block smaller than
  // zlib asked for.
  if (size != 0 && items > SIZE_MAX / size) return Z_NULL;
  return CoreAlloc(static_cast<size_t>(items) * size);
}

void ZlibFree(voidpf /*opaque*/, voidpf block) { CoreFree(block); }

size_t BufferBytes() noexcept {
  const PrefGroup* network = CurrentPrefGroup(PREF_GROUP_NETWORK);
  const int32_t kb = network ? network->GetInt(PREF_NETWORK_BUFFER_SIZE) : DEFLATE_DEFAULT_BUFFER_KB;
  // A zero or negative preference falls back to the default, 8 * 1024 = 8192 bytes, so the
  // capacity is not zero.
  return static_cast<size_t>(kb > 0 ? kb : DEFLATE_DEFAULT_BUFFER_KB) * 1024;
}

bool IsBlankByte(char c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view Trim(std::string_view text) noexcept {
  while (!text.empty() && IsBlankByte(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlankByte(text.back())) text.remove_suffix(1);
  return text;
}

bool EqualsNoCase(std::string_view a, std::string_view b) noexcept {
  return a.size() == b.size() && StrNCompareNoCase(a.data(), b.data(), a.size()) == 0;
}

// The decoder kind of one coding of a list: its first word, unquoted.
int CodingKind(std::string_view item) noexcept {
  item = Trim(item);
  size_t end = 0;
  while (end < item.size() && item[end] != ';' && item[end] != '=' && !IsBlankByte(item[end])) ++end;
  std::string_view word = item.substr(0, end);
  // The quotes come off only as a pair: "gzip" in quotes gives gzip, while a word with a single
  // quote stays as it is and matches no coding.
  if (word.size() >= 2 && word.front() == '"' && word.back() == '"') word = word.substr(1, word.size() - 2);
  if (EqualsNoCase(word, "gzip") || EqualsNoCase(word, "x-gzip")) return DEFLATE_KIND_GZIP;
  if (EqualsNoCase(word, "deflate") || EqualsNoCase(word, "x-deflate")) return DEFLATE_KIND_DEFLATE;
  return 0;
}

}  // namespace

DeflateDecoder::DeflateDecoder() noexcept {
  stream_.zalloc = ZlibAlloc;
  stream_.zfree = ZlibFree;
  stream_.opaque = Z_NULL;
}

DeflateDecoder::~DeflateDecoder() {
  EndInflate();
  // The whole capacity is wiped, not just count_ bytes, because Drop leaves old input lying behind
  // the live bytes.
  if (buffer_) WipeBytes(buffer_.get(), capacity_);
}

int DeflateDecoder::StartInflate(int window_bits) {
  // inflateInit2 may look at next_in and avail_in, so they are set before the call.
  stream_.next_in = Z_NULL;
  stream_.avail_in = 0;
  const int result = inflateInit2(&stream_, window_bits);
  if (result != Z_OK) {
    Fail(result);
    return result;
  }
  inflating_ = true;
  return Z_OK;
}

void DeflateDecoder::EndInflate() noexcept {
  // The flag makes this repeatable: Decode ends the inflater when it switches to gzip, and the
  // destructor calls here again even if the restart failed.
  if (inflating_) inflateEnd(&stream_);
  inflating_ = false;
}

void DeflateDecoder::ResetGzip() noexcept {
  header_state_ = 0;
  member_state_ = 0;
  counter_ = 2;
  crc_ = 0;
  stored_crc_ = 0;
  size_ = 0;
  stored_size_ = 0;
}

Status DeflateDecoder::Construct(int kind) {
  kind_ = kind;
  if (kind == DEFLATE_KIND_GZIP) ResetGzip();
  if (kind != DEFLATE_KIND_DEFLATE && kind != DEFLATE_KIND_GZIP) {
    SetFinished();
    SetFailed();
    return STATUS_OK;
  }
  // Positive window bits make zlib expect its own header and check value; negative ones select raw
  // deflate, as the gzip wrapper is parsed in this class.
  const int started = StartInflate(kind == DEFLATE_KIND_DEFLATE ? MAX_WBITS : -MAX_WBITS);
  // Only lack of memory is reported as a status. After other zlib errors the caller gets STATUS_OK
  // and has to ask HasFailed.
  if (started != Z_OK) return started == Z_MEM_ERROR ? STATUS_NO_MEMORY : STATUS_OK;
  capacity_ = BufferBytes();
  buffer_ = MakeOwnArray<uint8_t>(capacity_);
  if (!buffer_) {
    capacity_ = 0;
    SetFinished();
    return STATUS_NO_MEMORY;
  }
  return STATUS_OK;
}

void DeflateDecoder::Drop(size_t count) noexcept {
  if (count == 0) return;
  count_ -= count;
  // The remaining bytes move to the front, so buffer_ + count_ is where the next refill goes. The
  // ranges can overlap, hence memmove.
  std::memmove(buffer_.get(), buffer_.get() + count, count_);
}

void DeflateDecoder::Fail(int zlib_result) noexcept {
  // A failure also finishes the decoder, so the IsFinished checks in Decode and Read stop on it.
  SetFinished();
  SetFailed();
  if (zlib_result == Z_MEM_ERROR) (void)RecordErrorCondition(STATUS_NO_MEMORY);
}

void DeflateDecoder::FailShort() noexcept {
  ended_short_ = true;
  Fail(Z_DATA_ERROR);
}

// Each pass of the loop handles one field and marks it done in the state bits. When the buffer
// runs out, the count used so far is returned and the next call goes on at the same field.
size_t DeflateDecoder::ParseGzipHeader() noexcept {
  const uint8_t* data = buffer_.get();
  size_t i = 0;
  while (!(header_state_ & HEADER_COMPLETE)) {
    if (!(header_state_ & HEADER_MAGIC)) {
      // The two magic bytes are judged together. A lone first byte is not consumed, so it waits in
      // the buffer, or passes through if the input has ended.
      if (count_ - i < 2) {
        // Fewer than two bytes in all: not gzip.
        if (InputEnded()) header_state_ |= HEADER_COMPLETE | HEADER_PASS_THROUGH;
        return i;
      }
      if (data[i] != 0x1F || data[i + 1] != 0x8B) {
        header_state_ |= HEADER_COMPLETE | HEADER_PASS_THROUGH;
        return i;
      }
      i += 2;
      header_state_ |= HEADER_MAGIC;
      continue;
    }
    if (i >= count_) return i;
    const uint8_t byte = data[i];
    if (!(header_state_ & HEADER_METHOD)) {
      if (byte != Z_DEFLATED) {
        Fail(Z_DATA_ERROR);
        return i;
      }
      ++i;
      header_state_ |= HEADER_METHOD;
    } else if (!(header_state_ & HEADER_FLAGS)) {
      if (byte & GZIP_RESERVED) {
        Fail(Z_DATA_ERROR);
        return i;
      }
      ++i;
      header_state_ |= HEADER_FLAGS;
      // Fields the flags leave out are marked done at once, so the later branches skip them. Flags
      // 0x08, for example, leave only MEMBER_NAME clear.
      if (!(byte & GZIP_FEXTRA)) {
        header_state_ |= HEADER_EXTRA_LOW | HEADER_EXTRA_HIGH;
        member_state_ |= MEMBER_EXTRA;
      }
      if (!(byte & GZIP_FNAME)) member_state_ |= MEMBER_NAME;
      if (!(byte & GZIP_FCOMMENT)) member_state_ |= MEMBER_COMMENT;
      if (!(byte & GZIP_FHCRC)) member_state_ |= MEMBER_CRC_LOW | MEMBER_CRC_HIGH;
      // Six fixed bytes follow the flags: a four-byte time, the extra flags and the system. They
      // are skipped, over several calls if need be.
      counter_ = 6;
    } else if (!(header_state_ & HEADER_FIXED)) {
      const size_t skip = std::min(static_cast<size_t>(counter_), count_ - i);
      i += skip;
      counter_ -= static_cast<int32_t>(skip);
      if (counter_ == 0) header_state_ |= HEADER_FIXED;
    } else if (!(header_state_ & HEADER_EXTRA_LOW)) {
      counter_ = byte;
      ++i;
      header_state_ |= HEADER_EXTRA_LOW;
    } else if (!(header_state_ & HEADER_EXTRA_HIGH)) {
      // The length is stored low byte first: 0x05 then 0x01 gives 5 + 256 = 261 bytes to skip.
      counter_ |= static_cast<int32_t>(byte) << 8;
      ++i;
      header_state_ |= HEADER_EXTRA_HIGH;
      if (counter_ == 0) member_state_ |= MEMBER_EXTRA;
    } else if (!(member_state_ & MEMBER_EXTRA)) {
      const size_t skip = std::min(static_cast<size_t>(counter_), count_ - i);
      i += skip;
      counter_ -= static_cast<int32_t>(skip);
      if (counter_ == 0) member_state_ |= MEMBER_EXTRA;
    } else if (!(member_state_ & MEMBER_NAME) || !(member_state_ & MEMBER_COMMENT)) {
      // The name, then the comment, each up to and including its 0 byte.
      const uint8_t bit = (member_state_ & MEMBER_NAME) ? MEMBER_COMMENT : MEMBER_NAME;
      const void* zero = std::memchr(data + i, 0, count_ - i);
      // Without a 0 byte the whole buffer is used up and the bit stays clear, so a name longer
      // than the buffer is skipped piece by piece.
      if (!zero) return count_;
      i = static_cast<size_t>(static_cast<const uint8_t*>(zero) - data) + 1;
      member_state_ |= bit;
    } else if (!(member_state_ & MEMBER_CRC_LOW)) {
      ++i;
      member_state_ |= MEMBER_CRC_LOW;
    } else if (!(member_state_ & MEMBER_CRC_HIGH)) {
      ++i;
      member_state_ |= MEMBER_CRC_HIGH;
    } else {
      // A byte of deflate data is here: the header is complete.
      header_state_ |= HEADER_COMPLETE;
      crc_ = crc32(0L, Z_NULL, 0);
    }
  }
  return i;
}

// Gathers the eight trailer bytes one at a time, compares them with the running CRC and length,
// and resets the state for a possible next member.
size_t DeflateDecoder::ReadTrailer() noexcept {
  size_t i = 0;
  while ((member_state_ & MEMBER_TRAILER) && i < count_) {
    // counter_ runs from 8 down to 1. At 3 the index is 5, the second byte of the size, which is
    // shifted left by 8 bits.
    const int32_t index = TRAILER_BYTES - counter_;
    const uint32_t byte = buffer_[i];
    if (index < 4) {
      stored_crc_ |= byte << (8 * index);
    } else {
      stored_size_ |= byte << (8 * (index - 4));
    }
    ++i;
    if (--counter_ > 0) continue;
    // A further member may follow; what follows that is not gzip passes through.
    member_state_ = 0;
    header_state_ = 0;
    // A member whose check or length disagrees was damaged or mixed up on
    // the way: its text cannot be trusted as the whole document.
    if (stored_crc_ != crc_ || stored_size_ != size_) {
      SetFinished();
      SetFailed();
    }
    counter_ = 2;
    crc_ = 0;
    stored_crc_ = 0;
    size_ = 0;
    stored_size_ = 0;
    // inflateReset keeps the raw window setting and zlib's memory, so a following member can be
    // inflated without a new StartInflate.
    inflateReset(&stream_);
  }
  return i;
}

bool DeflateDecoder::CheckZlibHeader(uint8_t* out, size_t room) {
  // With the input still open, the answer waits for a second byte. At the end of input a lone byte
  // goes on to inflate, and Decode settles the outcome.
  if (count_ < 2) {
    if (!InputEnded()) return false;
    zlib_check_pending_ = false;
    return true;
  }
  // A zlib header read as a big-endian number is a multiple of 31: 0x78 0x9C is 30876 = 31 * 996.
  const unsigned header = (static_cast<unsigned>(buffer_[0]) << 8) | buffer_[1];
  bool raw = header % 31 != 0;
  if (!raw) {
    stream_.next_in = buffer_.get();
    stream_.avail_in = 2;
    stream_.next_out = out;
    stream_.avail_out = static_cast<uInt>(room);
    // Only the two header bytes are offered, so that a rejection concerns the header alone. They
    // are not dropped in that case, and raw decoding starts again from the first of them.
    const int result = inflate(&stream_, Z_SYNC_FLUSH);
    if (result == Z_OK) {
      Drop(2 - stream_.avail_in);
    } else if (result == Z_DATA_ERROR) {
      raw = true;
    } else if (result != Z_STREAM_END) {
      Fail(result);
      return false;
    }
  }
  if (raw) {
    // Raw deflate: no header and no check, so its end is the last block's.
    const int result = inflateReset2(&stream_, -MAX_WBITS);
    if (result != Z_OK) {
      Fail(result);
      return false;
    }
  }
  zlib_check_pending_ = false;
  return true;
}

// Takes one step through the buffered input and answers the bytes written. It may stop with input
// left over, for example after a member's trailer; a further member is begun by the next call.
size_t DeflateDecoder::Decode(uint8_t* out, size_t room) {
  if (IsFinished()) return 0;
  if (kind_ == DEFLATE_KIND_DEFLATE && zlib_check_pending_ && count_ >= 2 && buffer_[0] == 0x1F &&
      buffer_[1] == 0x8B) {
    // Gzip data labelled deflate.
    EndInflate();
    // The old inflater has to be ended before StartInflate sets up the same stream again. The
    // magic bytes are still in the buffer for ParseGzipHeader.
    kind_ = DEFLATE_KIND_GZIP;
    ResetGzip();
    if (StartInflate(-MAX_WBITS) != Z_OK) return 0;
  }
  if (kind_ == DEFLATE_KIND_GZIP) {
    if (member_state_ & MEMBER_TRAILER) {
      Drop(ReadTrailer());
      if (IsFinished()) return 0;
      if (member_state_ & MEMBER_TRAILER) {
        // A trailer cut short leaves the member unchecked.
        if (InputEnded() && count_ == 0) FailShort();
        return 0;
      }
      // Input that ends exactly after a checked trailer is a normal end, not a cut.
      if (count_ == 0 && InputEnded()) {
        SetFinished();
        return 0;
      }
    }
    if (!(header_state_ & HEADER_COMPLETE)) {
      if (InputEnded() && count_ == 0) {
        // Nothing begun is an end; a header begun and not ended is a cut.
        if (header_state_ & HEADER_MAGIC) {
          FailShort();
        } else {
          SetFinished();
        }
        return 0;
      }
      Drop(ParseGzipHeader());
      if (IsFinished()) return 0;
      if (!(header_state_ & HEADER_COMPLETE)) {
        if (InputEnded() && count_ == 0 && (header_state_ & HEADER_MAGIC)) FailShort();
        return 0;
      }
    }
    // This also covers bytes after the last member: ReadTrailer cleared the header state, and they
    // did not carry the magic.
    if (header_state_ & HEADER_PASS_THROUGH) {
      const size_t copied = std::min(room, count_);
      std::memcpy(out, buffer_.get(), copied);
      Drop(copied);
      if (InputEnded() && count_ == 0) SetFinished();
      return copied;
    }
  } else if (zlib_check_pending_) {
    // An empty body is an empty document, not a cut one.
    if (count_ == 0 && InputEnded()) {
      SetFinished();
      return 0;
    }
    if (!CheckZlibHeader(out, room)) return 0;
  }

  stream_.next_in = buffer_.get();
  stream_.avail_in = static_cast<uInt>(count_);
  stream_.next_out = out;
  stream_.avail_out = static_cast<uInt>(room);
  const int result = inflate(&stream_, Z_SYNC_FLUSH);
  const size_t produced = room - stream_.avail_out;
  // Room left over means inflate wants input; when none is coming the
  // stream was cut before its end, and what came is no whole document.
  const bool starved = stream_.avail_in == 0 && stream_.avail_out > 0;
  // What inflate left unread stays in the buffer. After the end of a member that is the trailer
  // and whatever follows it.
  Drop(count_ - stream_.avail_in);
  if (kind_ == DEFLATE_KIND_GZIP && produced > 0) {
    // CRC and length cover the inflated output and are carried from call to call, for ReadTrailer
    // to compare.
    crc_ = crc32(crc_, out, static_cast<uInt>(produced));
    size_ += static_cast<uint32_t>(produced);
  }
  // Z_BUF_ERROR only says that no progress was possible this time, so it is not a failure unless
  // the input has ended.
  if (result != Z_OK && result != Z_BUF_ERROR && result != Z_STREAM_END) {
    Fail(result);
    return produced;
  }
  if (result != Z_STREAM_END) {
    if (InputEnded() && (starved || result == Z_BUF_ERROR)) FailShort();
    return produced;
  }
  if (kind_ != DEFLATE_KIND_GZIP) {
    SetFinished();
    return produced;
  }
  // The member's deflate data has ended: its trailer follows.
  member_state_ = MEMBER_TRAILER;
  counter_ = TRAILER_BYTES;
  stored_crc_ = 0;
  stored_size_ = 0;
  // The trailer is often in the buffer already, so it is checked at once; the rest of a split one
  // is read by the next Decode.
  Drop(ReadTrailer());
  if (IsFinished()) return produced;
  if (InputEnded() && count_ == 0) {
    if (member_state_ & MEMBER_TRAILER) {
      FailShort();
    } else {
      SetFinished();
    }
  }
  return produced;
}

size_t DeflateDecoder::Read(uint8_t* out, size_t room, DataDecoderSource* source, bool* source_reached, bool* more) {
  *more = false;
  bool refill_more = false;
  if (IsFinished() || HasFailed() || room == 0) {
    // The chain under a finished decoder keeps being drained.
    if (IsFinished() || HasFailed()) count_ = 0;
    // For a finished or failed decoder these bytes are thrown away by the count_ = 0 of the next
    // call. With room == 0 on a working decoder they are kept for decoding.
    if (buffer_) count_ += Data_Decoder::Read(buffer_.get() + count_, capacity_ - count_, source, source_reached, &refill_more);
    return 0;
  }
  // Buffered input is decoded first, which frees space for the refill. Only when the output still
  // has room is the stage below read and Decode run again.
  size_t written = Decode(out, room);
  if (IsFinished()) return written;
  if (written < room) {
    count_ += Data_Decoder::Read(buffer_.get() + count_, capacity_ - count_, source, source_reached, &refill_more);
    written += Decode(out + written, room - written);
    *more = !HasFailed() && !(IsFinished() && !refill_more);
    return written;
  }
  *more = true;
  return written;
}

size_t DeflateDecoder::ReadFromStream(uint8_t* out, size_t room, DataDecoderStream* stream, bool* source_reached) {
  if (IsFinished() || HasFailed() || room == 0) {
    if (IsFinished() || HasFailed()) count_ = 0;
    if (buffer_) count_ += Data_Decoder::ReadFromStream(buffer_.get() + count_, capacity_ - count_, stream, source_reached);
    return 0;
  }
  // Works like Read, but has no flag for more output; input that does not fit in out waits in the
  // buffer for the next call.
  size_t written = Decode(out, room);
  if (written < room && !IsFinished()) {
    count_ += Data_Decoder::ReadFromStream(buffer_.get() + count_, capacity_ - count_, stream, source_reached);
    written += Decode(out + written, room - written);
  }
  return written;
}

Own<DeflateDecoder> CreateDeflateDecoder(int kind) {
  Own<DeflateDecoder> decoder = MakeOwn<DeflateDecoder>();
  if (!decoder) return nullptr;
  // A decoder without memory is destroyed here, while one that merely failed is returned, so that
  // a chain can report the failure.
  if (decoder->Construct(kind).Value() < 0) return nullptr;
  return decoder;
}

Status AddContentEncodingDecoders(ListHead* chain, std::string_view value) {
  if (Trim(value).empty()) return STATUS_ERROR;
  while (!value.empty()) {
    size_t comma = 0;
    bool quoted = false;
    // A comma inside quotes does not end an item.
    while (comma < value.size() && (quoted || value[comma] != ',')) {
      if (value[comma] == '"') quoted = !quoted;
      ++comma;
    }
    const int kind = CodingKind(value.substr(0, comma));
    // The comma goes with its item; the last item has none, and the value becomes empty, which
    // ends the loop.
    value.remove_prefix(comma < value.size() ? comma + 1 : comma);
    if (kind == 0) continue;
    Own<DeflateDecoder> decoder = CreateDeflateDecoder(kind);
    if (!decoder) return RecordErrorCondition(STATUS_NO_MEMORY);
    decoder.release()->AppendTo(chain);
  }
  return STATUS_OK;
}

bool ChainEndedShort(const ListHead* chain) noexcept {
  for (const ListItem* item = chain->First(); item; item = item->Next()) {
    // The static cast relies on the list holding nothing but Data_Decoder items. The dynamic cast
    // then passes over stages of other kinds.
    const auto* decoder = dynamic_cast<const DeflateDecoder*>(static_cast<const Data_Decoder*>(item));
    if (decoder && decoder->EndedShort()) return true;
  }
  return false;
}

Status AddTransferCodingDecoder(ListHead* chain, int kind, bool* usable) {
  *usable = false;
  Own<DeflateDecoder> decoder = CreateDeflateDecoder(kind);
  if (!decoder) return RecordErrorCondition(STATUS_NO_MEMORY);
  *usable = !decoder->HasFailed();
  // A decoder that failed at once is appended too, so ChainFailed sees it; *usable already tells
  // the caller.
  decoder.release()->AppendTo(chain);
  return STATUS_OK;
}
