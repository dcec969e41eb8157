// The two charsets the header and file-name encoders are tested with, over
// the real converters.
#pragma once

#include "core/base/memory/own.h"
#include "core/base/strings/text_converter.h"
#include "core/encodings/charsets/unicode_converters.h"
#include "core/encodings/charsets/utf8_converters.h"
#include "core/url/headers/name_value_list.h"

// Gives the encoders under test a factory that knows two charset names, compared through
// NameCompareNoCase. An unknown name, or a request for a decoder, answers STATUS_OUT_OF_RANGE and
// leaves *out null.
class TwoCharsetFactory : public CharsetConverterFactory {
 public:
  Status CreateDecoder(const char*, CharsetDecoder** out) override {
    *out = nullptr;
    return STATUS_OUT_OF_RANGE;
  }
  Status CreateEncoder(const char* charset, CharsetEncoder** out) override {
    *out = nullptr;
    if (NameCompareNoCase(charset, "utf-8") == 0) {
      *out = MakeOwn<Utf8Encoder>().release();
    } else if (NameCompareNoCase(charset, "iso-8859-1") == 0) {
      *out = MakeOwn<Latin1Encoder>(Latin1Encoder::ISO_8859_1_LIMIT).release();
    } else {
      return STATUS_OUT_OF_RANGE;
    }
    // Unknown names have returned by now, so null can only mean that the converter could not be
    // made.
    return *out ? STATUS_OK : STATUS_NO_MEMORY;
  }
};
