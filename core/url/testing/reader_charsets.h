// A reader hook for pages loaded in tests: readers decode by charset, under
// their window's settings, and get no content-encoding decoders.
#pragma once

#include <string_view>

#include "core/encodings/mime/charset_data_decoder.h"
#include "core/url/resource/url_reader.h"

class ReaderCharsets final : public UrlReaderHook {
 public:
  Status MakeDecoder(DecoderKind kind, UrlReader* reader, Window* window,
                     Own<Data_Decoder>* out) override {
    if (kind != DecoderKind::CHARSET) return STATUS_NOT_SUPPORTED;
    *out = MakeCharsetDataDecoder(reader, UrlReader::DecodingWindow(window));
    return *out ? STATUS_OK : STATUS_NO_MEMORY;
  }
  Status AddContentEncodingDecoders(UrlReader*, std::string_view) override { return STATUS_NOT_SUPPORTED; }
};
