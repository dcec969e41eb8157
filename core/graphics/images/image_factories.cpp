/*
 * Recognises six image formats and reads their sizes from the leading bytes, without decoding
 * pixels. PNG, BMP and WBMP headers are parsed here, while GIF, JPEG and ICO sizes come from
 * functions that belong to their decoders. Data too short to judge gives -1 rather than 0, so a
 * caller can come back with more bytes instead of giving up.
 */
#include "core/graphics/images/image_factories.h"

#include <cstring>

#include "core/graphics/decoders/bmp_decoder.h"
#include "core/graphics/decoders/gif_decoder.h"
#include "core/graphics/decoders/ico_decoder.h"
#include "core/graphics/decoders/jpeg_decoder.h"
#include "core/graphics/decoders/wbmp_decoder.h"

namespace {

// Joins single bytes, so the data may be unaligned and the host's byte order does not matter: 0x28
// 0x00 gives 40.
uint32_t Little16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t Little32(const uint8_t* p) { return Little16(p) | Little16(p + 2) << 16; }
uint32_t Big32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

// One WBMP multi-byte integer. The end of the data is tested after every
// byte, so a field that ends with the data needs more bytes (-1).
int32_t ReadWbmpInteger(const uint8_t* data, int32_t length, int32_t* position, uint32_t* value) {
  *value = 0;
  for (;;) {
    if (*position >= length) return -1;
    // Each byte adds its low 7 bits, and a set top bit says another byte follows: 0x81 0x20 gives
    // 1 * 128 + 32 = 160. The mask on the old value drops the bits that the shift would push out
    // of 32.
    const uint8_t byte = data[(*position)++];
    *value = (*value & 0x1FFFFFFu) << 7 | (byte & 0x7Fu);
    if (*position >= length) return -1;
    if (!(byte & 0x80)) return 1;
  }
}

}  // namespace

int32_t GifDecoderFactory::CheckType(const uint8_t* data, int32_t length) {
  if (length < 6) return -1;
  // Any two digits and a sixth byte from 'A' to 'z' will do, so both GIF87a and GIF89a pass.
  return std::memcmp(data, "GIF", 3) == 0 && IsDigit(data[3]) && IsDigit(data[4]) && data[5] >= 65 &&
         data[5] <= 122;
}

ImageDecoder* GifDecoderFactory::CreateDecoder(ImageDecoderListener* listener) {
  return MakeOwn<GifDecoder>(listener, 1).release();
}

int32_t GifDecoderFactory::PeekSize(const uint8_t* data, int32_t length, int32_t* width, int32_t* height) {
  return GifPeekSize(data, length, width, height);
}

int32_t JpegDecoderFactory::CheckType(const uint8_t* data, int32_t length) {
  if (length < 2) return -1;
  return data[0] == 0xFF && data[1] == 0xD8;
}

ImageDecoder* JpegDecoderFactory::CreateDecoder(ImageDecoderListener* listener) {
  return MakeOwn<JpegDecoder>(listener).release();
}

int32_t JpegDecoderFactory::PeekSize(const uint8_t* data, int32_t length, int32_t* width, int32_t* height) {
  return JpegPeekSize(data, length, width, height);
}

int32_t PngDecoderFactory::CheckType(const uint8_t* data, int32_t length) {
  if (length < 8) return -1;
  return std::memcmp(data + 1, "PNG\r\n\x1A\n", 7) == 0;
}

int32_t PngDecoderFactory::PeekSize(const uint8_t* data, int32_t length, int32_t* width, int32_t* height) {
  if (length < 24) return -1;
  // The 8 signature bytes, the chunk length and the chunk type take 16 bytes, and the IHDR chunk
  // then begins with width and height, both big-endian.
  const uint32_t w = Big32(data + 16), h = Big32(data + 20);
  // Keeps both values between 1 and 2^31 - 1, so the casts below cannot turn negative.
  if (w == 0 || w > 0x7FFFFFFFu || h == 0 || h > 0x7FFFFFFFu) return 0;
  *width = int32_t(w);
  *height = int32_t(h);
  return 1;
}

int32_t IcoDecoderFactory::CheckType(const uint8_t* data, int32_t length) {
  if (length < 4) return -1;
  // A zero word, then type 1 for icons; cursor files carry type 2 and are refused.
  return data[0] == 0 && data[1] == 0 && data[2] == 1 && data[3] == 0;
}

ImageDecoder* IcoDecoderFactory::CreateDecoder(ImageDecoderListener* listener) {
  return MakeOwn<IcoDecoder>(listener).release();
}

int32_t IcoDecoderFactory::PeekSize(const uint8_t* data, int32_t length, int32_t* width, int32_t* height) {
  return IcoPeekSize(data, length, width, height);
}

int32_t BmpDecoderFactory::CheckType(const uint8_t* data, int32_t length) {
  if (length < 2) return -1;
  return data[0] == 'B' && data[1] == 'M';
}

ImageDecoder* BmpDecoderFactory::CreateDecoder(ImageDecoderListener* listener) {
  return MakeOwn<BmpDecoder>(listener).release();
}

int32_t BmpDecoderFactory::PeekSize(const uint8_t* data, int32_t length, int32_t* width, int32_t* height) {
  // The furthest field read is the 4-byte height at 22, which ends at byte 26.
  if (length < 26) return -1;
  int64_t w, h;
  // The header's own size tells the layout: below 40 the width and height are 16-bit fields at 18
  // and 20, from 40 on they are signed 32-bit fields at 18 and 22.
  if (Little32(data + 14) < 40) {
    w = Little16(data + 18);
    h = Little16(data + 20);
  } else {
    w = int32_t(Little32(data + 18));
    h = int32_t(Little32(data + 22));
    if (h < 0) h = -h;  // top-down rows; in 64 bits, as -2^31 has no 32-bit negation
  }
  // Only the height can be too large: -2^31 was turned into 2147483648, one above INT32_MAX.
  if (w <= 0 || h <= 0 || h > INT32_MAX) return 0;
  *width = int32_t(w);
  *height = int32_t(h);
  return 1;
}

int32_t WbmpDecoderFactory::CheckType(const uint8_t* data, int32_t length) {
  if (length < 8) return -1;
  // Type and fixed header must be single zero bytes and the width must not start with zero. The
  // bytes 0 0 1 0 are how an ICO file starts.
  if (data[0] != 0 || data[1] != 0 || data[2] == 0 || (data[2] == 1 && data[3] == 0)) return 0;
  int32_t width, height;
  // Peeks at 8 bytes however many there are, so the answer stays the same as data arrives. Fields
  // that do not end within them count as not WBMP.
  return PeekSize(data, 8, &width, &height) == 1;
}

ImageDecoder* WbmpDecoderFactory::CreateDecoder(ImageDecoderListener* listener) {
  return MakeOwn<WbmpDecoder>(listener).release();
}

// The bytes 0 0 32 16 and at least one more give 32 by 16; without that further byte the answer is
// -1.
int32_t WbmpDecoderFactory::PeekSize(const uint8_t* data, int32_t length, int32_t* width, int32_t* height) {
  *width = 0;
  *height = 0;
  int32_t position = 0;
  uint32_t type, fixed, w, h;
  if (ReadWbmpInteger(data, length, &position, &type) < 0) return -1;
  if (type != 0) return 0;
  if (ReadWbmpInteger(data, length, &position, &fixed) < 0) return -1;
  if (ReadWbmpInteger(data, length, &position, &w) < 0) return -1;
  *width = int32_t(w);
  if (ReadWbmpInteger(data, length, &position, &h) < 0) return -1;
  *height = int32_t(h);
  // A value of 2^31 or more has become negative in the cast and is refused here along with zero.
  return *width > 0 && *height > 0;
}
