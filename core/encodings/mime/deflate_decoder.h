// DeflateDecoder: the chain stage that inflates gzip and deflate data
// (content codings, gzip-compressed SVG, the HTTP link's transfer codings).
// The gzip wrapper is read here byte by byte; zlib sees raw deflate data.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/encodings/mime/data_decoder.h"

class ListHead;

// The parameter-word keyword ids of "deflate" and "gzip".
inline constexpr int DEFLATE_KIND_DEFLATE = 10;
inline constexpr int DEFLATE_KIND_GZIP = 16;

// The input buffer's size in KB without a network preference group.
inline constexpr int32_t DEFLATE_DEFAULT_BUFFER_KB = 8;

class DeflateDecoder final : public Data_Decoder {
 public:
  DeflateDecoder() noexcept;
  DeflateDecoder(const DeflateDecoder&) = delete;
  DeflateDecoder& operator=(const DeflateDecoder&) = delete;
  ~DeflateDecoder() override;

  // STATUS_OK or STATUS_NO_MEMORY. A kind other than the two, or a zlib
  // that cannot start, leaves the decoder finished and failed.
  Status Construct(int kind);

  size_t Read(uint8_t* out, size_t room, DataDecoderSource* source, bool* source_reached, bool* more) override;
  size_t ReadFromStream(uint8_t* out, size_t room, DataDecoderStream* stream, bool* source_reached) override;

  // DEFLATE_KIND_GZIP once deflate-labelled data turned out to be gzip.
  int Kind() const noexcept { return kind_; }
  size_t BufferCapacity() const noexcept { return capacity_; }
  // Failed because its input ended before the stream did (not because the
  // data was damaged): a transport that framed the body by this stream
  // lost the connection.
  bool EndedShort() const noexcept { return ended_short_; }

 private:
  // Answers zlib's result; the decoder fails when it is not Z_OK.
  int StartInflate(int window_bits);
  void EndInflate() noexcept;
  void ResetGzip() noexcept;
  size_t Decode(uint8_t* out, size_t room);
  // Step 3 of decoding: the first two bytes of deflate-labelled data.
  // Answers false when decoding is to stop here.
  bool CheckZlibHeader(uint8_t* out, size_t room);
  // Each answers the buffered bytes it used.
  size_t ParseGzipHeader() noexcept;
  size_t ReadTrailer() noexcept;
  void Drop(size_t count) noexcept;
  void Fail(int zlib_result) noexcept;
  void FailShort() noexcept;

  int kind_ = 0;
  bool inflating_ = false;
  Own<uint8_t[]> buffer_;
  size_t capacity_ = 0;
  size_t count_ = 0;
  z_stream stream_{};
  uint8_t header_state_ = 0;
  uint8_t member_state_ = 0;
  int32_t counter_ = 0;
  uint32_t crc_ = 0;
  uint32_t stored_crc_ = 0;
  // The member's output length and the one its trailer gives, mod 2^32.
  uint32_t size_ = 0;
  uint32_t stored_size_ = 0;
  bool zlib_check_pending_ = true;
  bool ended_short_ = false;
};

// Null when memory runs out or construction failed with STATUS_NO_MEMORY;
// a decoder of an unknown kind comes back failed.
Own<DeflateDecoder> CreateDeflateDecoder(int kind);

// Appends one decoder per "gzip"/"x-gzip" or "deflate"/"x-deflate" coding of
// a Content-Encoding value to the chain, in the order written (so the last
// coding is undone first); other codings are passed over. STATUS_ERROR for
// an empty value; STATUS_NO_MEMORY (recorded) when a decoder cannot be made,
// the ones made before staying on the chain.
Status AddContentEncodingDecoders(ListHead* chain, std::string_view value);

// Whether a decoder of the chain failed as EndedShort says.
bool ChainEndedShort(const ListHead* chain) noexcept;

// Appends a decoder of the kind for a transfer coding; *usable tells whether
// it did not fail at once. STATUS_NO_MEMORY when none can be made.
Status AddTransferCodingDecoder(ListHead* chain, int kind, bool* usable);
