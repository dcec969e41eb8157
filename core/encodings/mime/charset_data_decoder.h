// The charset stage of a reader's chain: text resources reach their parsers
// as the core's UTF-16 text. The charset is chosen once, at the first data;
// detection keeps running so that the reader can load the data again when
// it disagrees with the charset in use.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/base/strings/text_converter.h"
#include "core/encodings/charsets/charset_guesser.h"
#include "core/encodings/mime/data_decoder.h"

class ByteString;

// A ready (initialised) decoder for the reader's data, or null. The window
// is the one whose settings apply; null takes the reader's handler's.
// *out_of_memory (when given) tells a null that memory running out caused.
Own<CharsetDecoder> ChooseCharsetDecoder(DataDecoderSource* reader, const uint8_t* bytes,
                                         size_t count, DataDecoderWindow* window, bool utf7_allowed,
                                         bool* out_of_memory = nullptr);

// The detection mode a charset found now is stored under: the forced
// charset that applies, else "AUTODETECT". window: null takes the reader's
// handler's.
Status CharsetDetectionMode(DataDecoderSource* reader, DataDecoderWindow* window, ByteString* out);

class CharsetDataDecoder final : public Data_Decoder {
 public:
  static constexpr size_t BUFFER_SIZE = 6144;

  // The reader is the one the stage decodes for (not owned; it outlives
  // the stage). window: null takes the reader's handler's.
  CharsetDataDecoder(DataDecoderSource* reader, DataDecoderWindow* window) noexcept
      : reader_(reader), window_(window) {}

  // STATUS_NO_MEMORY when the input buffer cannot be had.
  Status AllocateBuffer();

  // Writes UTF-16 text (machine order) to out; room in bytes.
  size_t Read(uint8_t* out, size_t room, DataDecoderSource* source, bool* source_reached, bool* more) override;
  size_t ReadFromStream(uint8_t*, size_t, DataDecoderStream*, bool*) override { return 0; }
  const char* GetCharset() const override;
  const char* GetDetectedCharset() const override;
  void StopDetection() override;

 private:
  void StartDetection();

  DataDecoderSource* reader_;
  Own<CharsetDecoder> decoder_;
  Own<CharsetGuesser> guesser_;
  Own<uint8_t[]> buffer_;
  size_t buffered_ = 0;
  bool detecting_ = true;
  bool strip_bom_ = true;
  bool undecodable_ = false;
  DataDecoderWindow* window_;
};

// The maker of charset stages: what a reader set-up asks for a text
// resource. Null when memory runs out.
Own<Data_Decoder> MakeCharsetDataDecoder(DataDecoderSource* reader, DataDecoderWindow* window);
