/*
 * Converts, blends, scales, fills and inverts rows of pixels in the formats numbered 0 to 4 and 7
 * to 9. The lookups at the end hand out template instantiations, so the formats are constants
 * inside a routine. Pixel by pixel, a row is widened to Rgba by Decode, mixed by Mix or
 * BlendKeepingAlpha and narrowed by Encode; the loops written out for format 3 must give the same
 * rounding. CopyRow answers 0 for a mode its pair lacks, whereas ScaleRow falls back to converting
 * or to leaving the row alone. Install hands the table to PixelFormat.
 */
#include "platforms/winmob/port/graphics/port_pixel_routines.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Inlined into each pair's routine, where the formats are constants and the
// format switches fold away.
#define ROW_INLINE inline __attribute__((always_inline))

// Ints rather than bytes, because Mix works on the difference of two channels, which may be
// negative.
struct Rgba {
  int r, g, b, a;
};

// Channels widened by shifting only: the low bits stay 0.
ROW_INLINE Rgba Decode(uint32_t format, const uint8_t* p, const BlendInfo* info) {
  // The second byte is read for the 16-bit formats alone, so a one-byte index at the end of a row
  // is not read past.
  uint32_t v = static_cast<uint32_t>(p[0]) | (format >= 2 && format <= 4 ? static_cast<uint32_t>(p[1]) << 8 : 0u);
  switch (format) {
    case 0: return {p[2], p[1], p[0], p[3]};
    case 1: return {p[2], p[1], p[0], 255};
    // A nibble of 15 widens to 240 here, not to 255, so a test for full opacity cannot rest on
    // this result; BlendPixel widens by 17 instead.
    case 2: return {int((v >> 12) << 4), int(((v >> 8) & 15) << 4), int(((v >> 4) & 15) << 4), int((v & 15) << 4)};
    case 3: return {int((v >> 11) << 3), int(((v >> 5) & 63) << 2), int((v & 31) << 3), 255};
    case 4: return {int((v & 31) << 3), int(((v >> 5) & 31) << 3), int(((v >> 10) & 31) << 3), 255};
    case 7: return {p[1], p[2], p[3], p[0]};
    case 8: return {p[0], p[1], p[2], p[3]};
    // What remains is an index into a palette of three-byte entries, red first: index 5 starts at
    // byte 15. Without a palette every index reads as opaque black.
    default: {
      const uint8_t* entry = info->palette != nullptr ? info->palette + 3 * p[0] : nullptr;
      return entry != nullptr ? Rgba{entry[0], entry[1], entry[2], 255} : Rgba{0, 0, 0, 255};
    }
  }
}

// Low byte first, the order Decode reads. Going byte by byte, p needs no alignment.
ROW_INLINE void Put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

// Each channel keeps its top bits.
ROW_INLINE void Encode(uint32_t format, uint8_t* p, Rgba c) {
  switch (format) {
    case 0: p[0] = uint8_t(c.b), p[1] = uint8_t(c.g), p[2] = uint8_t(c.r), p[3] = uint8_t(c.a); break;
    case 1: p[0] = uint8_t(c.b), p[1] = uint8_t(c.g), p[2] = uint8_t(c.r); break;
    case 2: Put16(p, uint32_t((c.r >> 4) << 12 | (c.g >> 4) << 8 | (c.b >> 4) << 4 | (c.a >> 4))); break;
    case 3: Put16(p, uint32_t((c.r >> 3) << 11 | (c.g >> 2) << 5 | (c.b >> 3))); break;
    // Red sits in the low five bits and blue above green. The top bit is set on each write,
    // whatever c.a holds.
    case 4: Put16(p, uint32_t(0x8000 | (c.b >> 3) << 10 | (c.g >> 3) << 5 | (c.r >> 3))); break;
    case 7: p[0] = uint8_t(c.a), p[1] = uint8_t(c.r), p[2] = uint8_t(c.g), p[3] = uint8_t(c.b); break;
    case 8: p[0] = uint8_t(c.r), p[1] = uint8_t(c.g), p[2] = uint8_t(c.b), p[3] = uint8_t(c.a); break;
    default: break;
  }
}

// d moved toward s by a / 256, shifted arithmetically.
ROW_INLINE int Mix(int d, int s, int a) { return d + (((s - d) * a) >> 8); }

// The destination's alpha passes through. Mix with a = 255 stops short of s: from 0 toward 255 it
// gives 255 * 255 >> 8 = 254, so opaque pixels need a path of their own where the exact source
// colour matters. With a = 256 it lands on s.
ROW_INLINE Rgba MixAll(Rgba d, Rgba s, int a) { return {Mix(d.r, s.r, a), Mix(d.g, s.g, a), Mix(d.b, s.b, a), d.a}; }

// A destination that keeps alpha: the colour moves by a share of a against
// D, and the alpha gathers.
ROW_INLINE void BlendKeepingAlpha(uint32_t format, uint8_t* p, Rgba s, int a, const BlendInfo* destination) {
  if (a == 0) return;
  Rgba d = Decode(format, p, destination);
  // A clear destination has no visible colour to mix with, so the source colour goes in unchanged
  // and a becomes the alpha.
  if (d.a == 0) {
    Encode(format, p, Rgba{s.r, s.g, s.b, a});
    return;
  }
  // The share is the source's part of the two alphas together, with the divisor held at 256. For a
  // = 128 over d.a = 64 it is 32768 / 193 = 169, and the new alpha is 64 + (192 * 128 >> 8) = 160.
  int share = (a * 256) / (a + d.a >= 255 ? 256 : a + d.a + 1);
  Rgba out = MixAll(d, s, share);
  // The 256 matters: a = 255 over 100 gives 100 + 155 = 255, where 255 - d.a would stop at 254.
  // The sum cannot pass 255, so the stored byte does not wrap.
  out.a = d.a + (((256 - d.a) * a) >> 8);
  Encode(format, p, out);
}

// Three things must hold: the caller passed the destination's info, that info is itself in alpha
// mode, and the format has an 8-bit alpha. A null destination is allowed and means no.
ROW_INLINE bool KeepsAlpha(uint32_t destination_format, const BlendInfo* destination) {
  return destination != nullptr && destination->blitMode == BLIT_ALPHA &&
         (destination_format == 0 || destination_format == 7 || destination_format == 8);
}

// Colours arrive packed with alpha in the top byte, then red, green and blue.
ROW_INLINE Rgba ColourOf(uint32_t colour) {
  return {int((colour >> 16) & 255), int((colour >> 8) & 255), int(colour & 255), int(colour >> 24)};
}

// KEY_WHOLE compares the full pixel word, alpha included, KEY_THREE leaves a fourth byte out, and
// KEY_NONE matches nothing, so no pixel is skipped.
enum Key { KEY_NONE, KEY_WHOLE, KEY_THREE, KEY_INDEX };

// The modes a copy routine of the pair handles, as bits, and how its key compares.
struct PairModes {
  // Bit n stands for blitMode n.
  uint32_t modes;
  Key key;
};

// The argument must stay below 32; CopyRow tests a caller's mode before shifting by it.
constexpr uint32_t M(int a) { return 1u << a; }

// The high hex digit of a case is the destination and the low one the source: 0x43 is destination
// 4, source 3. A pair added to GetCopyFn needs an entry here too, since the default of no modes
// makes its routine refuse everything.
ROW_INLINE PairModes CopyModes(uint32_t d, uint32_t s) {
  const uint32_t palette = M(0) | M(1) | M(3);
  if (s == 9 && (d <= 4 || d == 7 || d == 8)) return {palette, KEY_INDEX};
  switch (d * 16 + s) {
    case 0x00: case 0x88: return {M(0) | M(1) | M(2) | M(3) | M(4), KEY_WHOLE};
    case 0x01: return {M(0) | M(1), KEY_THREE};
    case 0x03: case 0x11: case 0x43: case 0x83: return {M(0), KEY_NONE};
    case 0x08: case 0x70: case 0x80: return {M(0) | M(1) | M(2), KEY_WHOLE};
    case 0x10: return {M(0) | M(1) | M(2) | M(3), KEY_THREE};
    case 0x20: return {M(0) | M(1) | M(2), KEY_THREE};
    case 0x22: case 0x33: return {M(0) | M(4), KEY_NONE};
    case 0x30: case 0x38: return {M(0) | M(1) | M(2) | M(4), KEY_THREE};
    case 0x32: case 0x42: return {M(0) | M(2), KEY_NONE};
    case 0x44: return {M(0) | M(3), KEY_NONE};
    default: return {0, KEY_NONE};
  }
}

ROW_INLINE bool KeyMatches(Key key, const uint8_t* p, int bytes, uint32_t colour_key) {
  switch (key) {
    case KEY_WHOLE: {
      uint32_t v = 0;
      // The pairs with this key have four-byte sources, so alpha has to agree as well: the key
      // 0xFF00FF00 does not match the pixel 0x0000FF00.
      std::memcpy(&v, p, static_cast<size_t>(bytes));
      return v == colour_key;
    }
    case KEY_THREE:
      // The key's low byte is compared with the first byte in memory, which is blue in formats 0
      // and 1 but red in format 8. Its top byte is ignored.
      return p[0] == (colour_key & 255) && p[1] == ((colour_key >> 8) & 255) && p[2] == ((colour_key >> 16) & 255);
    case KEY_INDEX:
      // The key is compared in full 32 bits, so one above 255 matches no index.
      return p[0] == colour_key;
    default:
      return false;
  }
}

// Plain conversion; a palette index equal to the key writes alpha 0 into format 2.
ROW_INLINE void Convert(uint32_t d, uint32_t s, uint8_t* to, const uint8_t* from, const BlendInfo* info) {
  Rgba c = Decode(s, from, info);
  // Decode gives indexed pixels alpha 255, so transparency has to be put in here. The palette
  // colour is still written, with an alpha nibble of 0 or 15.
  if (d == 2 && s == 9) c.a = from[0] == info->colorKey ? 0 : 255;
  Encode(d, to, c);
}

// One pixel in a mode the pair handles.
ROW_INLINE void BlendPixel(uint32_t d, uint32_t s, uint32_t mode, Key key, uint8_t* to, const uint8_t* from,
                const BlendInfo* info, const BlendInfo* destination) {
  int bytes = PixelFormat::BytesPerPixel(s);
  switch (mode) {
    case BLIT_COPY:
      Convert(d, s, to, from, info);
      return;
    case BLIT_COLOR_KEY:
      if (!KeyMatches(key, from, bytes, info->colorKey)) Convert(d, s, to, from, info);
      return;
    case BLIT_ALPHA: {
      Rgba c = Decode(s, from, info);
      int a = c.a;
      if (s == 2) {
        // Nibbles count in full: 15 is opaque.
        uint32_t v = static_cast<uint32_t>(from[0]) | static_cast<uint32_t>(from[1]) << 8;
        // 15 * 17 = 255 reaches the opaque branch below, which Decode's 240 would miss.
        c = {int(v >> 12) * 17, int((v >> 8) & 15) * 17, int((v >> 4) & 15) * 17, int(v & 15) * 17};
        a = c.a;
      }
      if (KeepsAlpha(d, destination)) {
        BlendKeepingAlpha(d, to, c, a, destination);
        return;
      }
      if (a == 0) return;
      // Written directly, since a mix at 255 would leave a trace of the old pixel. Format 2 keeps
      // the destination's alpha nibble, as MixAll does for partial alpha.
      if (a == 255) {
        c.a = 255;
        if (d == 2) c.a = Decode(d, to, destination).a;
        Encode(d, to, c);
        return;
      }
      Encode(d, to, MixAll(Decode(d, to, destination), c, a));
      return;
    }
    case BLIT_TINT: {
      Rgba colour = ColourOf(info->fillColor);
      if (d == 4 && s == 4) {
        uint32_t v = static_cast<uint32_t>(from[0]) | static_cast<uint32_t>(from[1]) << 8;
        // In this pair colorKey is a bit position, not a colour: it picks the four source bits
        // that hold the coverage. With colorKey 12 the pixel 0xA000 gives 10. From 16 on no bits
        // of the pixel are left, and the test also keeps the shift in range.
        int mask = info->colorKey >= 16 ? 0 : int((v >> info->colorKey) & 15);
        Rgba old = Decode(4, to, destination);
        // Coverage of 0 to 15 is divided by 16, so from 0 toward 240 it reaches 225 at most.
        auto mix4 = [&](int dc, int sc) { return dc + (((sc - dc) * mask) >> 4); };
        Encode(4, to, Rgba{mix4(old.r, colour.r), mix4(old.g, colour.g), mix4(old.b, colour.b), 255});
        return;
      }
      // An indexed source is not looked up in its palette: the byte itself is the coverage. Other
      // sources lend their alpha and their colour is unused. The alpha byte of fillColor plays no
      // part in a tint.
      int a = s == 9 ? from[0] : Decode(s, from, info).a;
      // KeepsAlpha leaves format 2 out, so its one alpha-keeping case, coverage bytes onto an
      // alpha-mode destination, is admitted here.
      bool keeps = KeepsAlpha(d, destination) || (d == 2 && s == 9 && destination != nullptr &&
                                                 destination->blitMode == BLIT_ALPHA);
      if (keeps) {
        BlendKeepingAlpha(d, to, colour, a, destination);
        return;
      }
      Encode(d, to, MixAll(Decode(d, to, destination), colour, a));
      return;
    }
    case BLIT_SCALED_ALPHA: {
      int global = static_cast<int>(info->fillColor >> 24);
      if (global == 0) return;
      Rgba c = Decode(s, from, info);
      if (bytes == 2) {
        // 16-bit sources weigh every channel by the global alpha alone.
        if (global == 255) {
          std::memcpy(to, from, 2);
          return;
        }
        Rgba old = Decode(3, to, destination);
        Encode(3, to, MixAll(old, Decode(3, from, info), global));
        return;
      }
      // Both alphas count: 128 with 128 gives 64. Since 255 with 255 gives 254, e is never fully
      // opaque and no branch for that is needed.
      int e = (c.a * global) >> 8;
      if (KeepsAlpha(d, destination)) {
        Rgba old = Decode(d, to, destination);
        // Tested before BlendKeepingAlpha, which returns at once for an alpha of 0: a clear
        // destination takes the source's colour even when e came out as 0.
        if (old.a == 0) {
          Encode(d, to, Rgba{c.r, c.g, c.b, e});
          return;
        }
        BlendKeepingAlpha(d, to, c, e, destination);
        return;
      }
      if (e == 0) return;
      Encode(d, to, MixAll(Decode(d, to, destination), c, e));
      return;
    }
    default:
      return;
  }
}

template <uint32_t D, uint32_t S>
int32_t CopyRow(uint8_t* destination, const uint8_t* source, int32_t count, const BlendInfo* info,
                const BlendInfo* destination_info) {
  PairModes pair = CopyModes(D, S);
  // The range test must come first, because a shift by 32 or more is undefined. An answer of 0
  // means nothing was written; the paths below answer 1, even for an empty row.
  if (info->blitMode > 31 || (pair.modes & M(static_cast<int>(info->blitMode))) == 0) return 0;
  constexpr int to_bytes = PixelFormat::BytesPerPixel(D);
  constexpr int from_bytes = PixelFormat::BytesPerPixel(S);
  // A negative count would turn into a huge size in the cast, hence the last test. The two rows
  // must not overlap.
  if (D == S && info->blitMode == BLIT_COPY && count > 0) {
    std::memcpy(destination, source, static_cast<size_t>(count) * to_bytes);
    return 1;
  }
  if constexpr (D == 3 && S == 9) {
    if (info->blitMode == BLIT_TINT) {
      // Text: one colour over the screen, weighed by each coverage byte.
      const Rgba colour = ColourOf(info->fillColor);
      // Both loops share this index: of 19 pixels the vector loop takes 16 and the scalar one the
      // last 3, with the same rounding, so a pixel's result does not depend on its place in the
      // row.
      int32_t i = 0;
#if defined(__SSE2__)
      // Eight at a time in 16-bit lanes: d + ((s - d) * a >> 8) is
      // (d * (256 - a) + s * a) >> 8, whose sum never passes 255 * 256.
      const __m128i zero = _mm_setzero_si128(), whole = _mm_set1_epi16(256);
      const __m128i six = _mm_set1_epi16(63), five = _mm_set1_epi16(31);
      const __m128i red = _mm_set1_epi16(int16_t(colour.r)), green = _mm_set1_epi16(int16_t(colour.g)),
                    blue = _mm_set1_epi16(int16_t(colour.b));
      for (; i + 8 <= count; i += 8) {
        // Exactly eight coverage bytes are loaded and widened with zeros, so nothing beyond the
        // eight pixels of this turn is read.
        const __m128i a = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(source + i)), zero);
        const __m128i keep = _mm_sub_epi16(whole, a);
        const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(destination + 2 * i));
        auto mix = [&](__m128i d, __m128i s) {
          // The shift has to be the logical one: sums above 32767 fill the lane's top bit and
          // would look negative to an arithmetic shift.
          return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(d, keep), _mm_mullo_epi16(s, a)), 8);
        };
        const __m128i r = mix(_mm_slli_epi16(_mm_srli_epi16(old, 11), 3), red);
        const __m128i g = mix(_mm_slli_epi16(_mm_and_si128(_mm_srli_epi16(old, 5), six), 2), green);
        const __m128i b = mix(_mm_slli_epi16(_mm_and_si128(old, five), 3), blue);
        const __m128i pixel = _mm_or_si128(_mm_slli_epi16(_mm_srli_epi16(r, 3), 11),
                                           _mm_or_si128(_mm_slli_epi16(_mm_srli_epi16(g, 2), 5), _mm_srli_epi16(b, 3)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + 2 * i), pixel);
      }
#endif
      for (; i < count; ++i) {
        const int a = source[i];
        uint16_t old;
        std::memcpy(&old, destination + 2 * i, 2);
        const int r = Mix((old >> 11) << 3, colour.r, a),
                  g = Mix(((old >> 5) & 63) << 2, colour.g, a),
                  b = Mix((old & 31) << 3, colour.b, a);
        const uint16_t pixel = static_cast<uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
        std::memcpy(destination + 2 * i, &pixel, 2);
      }
      return 1;
    }
  }
  if constexpr (D == 3 && S == 0) {
    // The screen's hot pairs, word by word.
    auto* out = reinterpret_cast<uint16_t*>(destination);
    if (info->blitMode == BLIT_COPY) {
      int32_t i = 0;
#if defined(__SSE2__)
      // Eight at a time, the channels put straight into the high halves so
      // that the arithmetic shift down lets the signed pack keep their bits.
      const __m128i red = _mm_set1_epi32(int32_t(0xF8000000u)), green = _mm_set1_epi32(0x07E00000),
                    blue = _mm_set1_epi32(0x001F0000);
      auto narrow = [&](__m128i v) {
        // The shifts move the highest bit of red, green and blue to bits 31, 26 and 20, and the
        // masks keep 5, 6 and 5 bits from there down. Alpha is shifted out.
        __m128i p = _mm_or_si128(_mm_and_si128(_mm_slli_epi32(v, 8), red),
                                 _mm_or_si128(_mm_and_si128(_mm_slli_epi32(v, 11), green),
                                              _mm_and_si128(_mm_slli_epi32(v, 13), blue)));
        // Pure red becomes 0xFFFFF800, that is -2048, and packs to 0xF800. A logical shift would
        // give 63488, which the signed pack clamps to 0x7FFF.
        return _mm_srai_epi32(p, 16);
      };
      auto eight = [&](int32_t at) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + 4 * at));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + 4 * at + 16));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + 2 * at),
                         _mm_packs_epi32(narrow(a), narrow(b)));
      };
      for (; i + 8 <= count; i += 8) eight(i);
      // The rest as the last eight again: the rows are of different buffers.
      if (i < count && count >= 8) {
        // With count = 11 the loop wrote pixels 0 to 7 and this writes 3 to 10. Doing 3 to 7 twice
        // changes nothing because a copy does not read the destination. The alpha loop below
        // cannot borrow this: it would mix those pixels twice.
        eight(count - 8);
        i = count;
      }
#endif
      for (; i < count; ++i) {
        uint32_t v;
        std::memcpy(&v, source + 4 * i, 4);
        // For example 0xFF8040C0 gives 0x8000 | 0x0200 | 0x0018 = 0x8218.
        uint16_t pixel = static_cast<uint16_t>(((v >> 8) & 0xF800) | ((v >> 5) & 0x07E0) | ((v >> 3) & 0x001F));
        std::memcpy(out + i, &pixel, 2);
      }
      return 1;
    }
    if (info->blitMode == BLIT_ALPHA) {
      int32_t i = 0;
#if defined(__SSE2__)
      // Eight at a time in 16-bit lanes: d + ((s - d) * a >> 8) is
      // (d * (256 - a) + s * a) >> 8, whose sum never passes 255 * 256.
      const __m128i byte = _mm_set1_epi32(255), full = _mm_set1_epi16(255);
      const __m128i six = _mm_set1_epi16(63), five = _mm_set1_epi16(31),
                    whole = _mm_set1_epi16(256);
      // Gathers one channel of eight pixels into 16-bit lanes; shift 24 picks alpha, 16 red, 8
      // green and 0 blue. Values up to 255 pass the signed pack unchanged.
      auto channel = [&](__m128i lo, __m128i hi, int shift) {
        return _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(lo, shift), byte),
                               _mm_and_si128(_mm_srli_epi32(hi, shift), byte));
      };
      auto mix = [&](__m128i d, __m128i s, __m128i a, __m128i rest, __m128i opaque) {
        __m128i m =
            _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(d, rest), _mm_mullo_epi16(s, a)), 8);
        // Lanes with alpha 255 take s itself and the others the mix. Mixed at 255, a red of 248
        // over 0 would come out as 247 and fall from 31 to 30 in five bits.
        return _mm_or_si128(_mm_and_si128(opaque, s), _mm_andnot_si128(opaque, m));
      };
      for (; i + 8 <= count; i += 8) {
        const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + 4 * i));
        const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + 4 * i + 16));
        const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(destination + 2 * i));
        const __m128i a = channel(lo, hi, 24), opaque = _mm_cmpeq_epi16(a, full);
        const __m128i rest = _mm_sub_epi16(whole, a);
        const __m128i r =
            mix(_mm_slli_epi16(_mm_srli_epi16(old, 11), 3), channel(lo, hi, 16), a, rest, opaque);
        const __m128i g = mix(_mm_slli_epi16(_mm_and_si128(_mm_srli_epi16(old, 5), six), 2),
                              channel(lo, hi, 8), a, rest, opaque);
        const __m128i b =
            mix(_mm_slli_epi16(_mm_and_si128(old, five), 3), channel(lo, hi, 0), a, rest, opaque);
        const __m128i pixel = _mm_or_si128(
            _mm_slli_epi16(_mm_srli_epi16(r, 3), 11),
            _mm_or_si128(_mm_slli_epi16(_mm_srli_epi16(g, 2), 5), _mm_srli_epi16(b, 3)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + 2 * i), pixel);
      }
#endif
      // Without branches, so the rest runs on vectors too: alpha 0 mixes
      // nothing in and re-encodes the same pixel, and alpha 255 takes the source.
      for (; i < count; ++i) {
        uint32_t v;
        std::memcpy(&v, source + 4 * i, 4);
        const int a = int(v >> 24);
        const int sr = int((v >> 16) & 255), sg = int((v >> 8) & 255), sb = int(v & 255);
        uint16_t old;
        std::memcpy(&old, out + i, 2);
        int r = (old >> 11) << 3, g = ((old >> 5) & 63) << 2, b = (old & 31) << 3;
        r = a == 255 ? sr : Mix(r, sr, a);
        g = a == 255 ? sg : Mix(g, sg, a);
        b = a == 255 ? sb : Mix(b, sb, a);
        uint16_t pixel = static_cast<uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
        std::memcpy(out + i, &pixel, 2);
      }
      return 1;
    }
  }
  for (int32_t i = 0; i < count; ++i) {
    BlendPixel(D, S, info->blitMode, pair.key, destination + i * to_bytes, source + i * from_bytes, info,
               destination_info);
  }
  return 1;
}

// What a scale routine does with a mode: blend it, convert, or nothing.
enum class ScaleAction { BLEND, CONVERT, NOTHING };

// Unlike CopyRow, scaling does not refuse a mode. Destinations 1 and 2 fall back to NOTHING for
// sources 0 and 9, so their lists must name mode 0 or a plain copy would draw nothing; the other
// lists can leave it out, as CONVERT does the same work.
ScaleAction ScaleActionOf(uint32_t d, uint32_t s, uint32_t mode) {
  auto in = [&](std::initializer_list<uint32_t> modes) {
    for (uint32_t m : modes) {
      if (m == mode) return true;
    }
    return false;
  };
  if ((d == 0 || d == 8) && s == d) return in({1, 2, 3}) ? ScaleAction::BLEND : ScaleAction::CONVERT;
  if (d == 0 && (s == 1 || s == 9)) return in({1}) ? ScaleAction::BLEND : ScaleAction::CONVERT;
  if ((d == 0 && s == 8) || (d == 8 && s == 0) || (d == 7 && s == 0)) {
    return in({1, 2}) ? ScaleAction::BLEND : ScaleAction::CONVERT;
  }
  if (d == 1 && s == 0) return in({0, 2}) ? ScaleAction::BLEND : ScaleAction::NOTHING;
  if (d == 1 && s == 9) return in({0, 1}) ? ScaleAction::BLEND : ScaleAction::NOTHING;
  if (d == 2 && (s == 0 || s == 9)) {
    return in({0, s == 0 ? 2u : 1u}) ? ScaleAction::BLEND : ScaleAction::NOTHING;
  }
  if (d == 3 && (s == 0 || s == 8)) return in({2, 4}) ? ScaleAction::BLEND : ScaleAction::CONVERT;
  if ((d == 3 || d == 4) && s == 2) return in({2}) ? ScaleAction::BLEND : ScaleAction::CONVERT;
  if (s == 9 && (d == 3 || d == 4 || d == 7 || d == 8)) return in({1}) ? ScaleAction::BLEND : ScaleAction::CONVERT;
  return ScaleAction::CONVERT;
}

template <uint32_t D, uint32_t S>
void ScaleRow(uint8_t* destination, const uint8_t* source, int32_t count, int64_t position, int64_t step,
              const BlendInfo* info, const BlendInfo* destination_info) {
  // Position and step are fixed-point with 16 fraction bits, and the sample is the pixel at the
  // whole part, without averaging. From position 0 a step of 98304, or 1.5, reads pixels 0, 1, 3
  // and 4. The source width is not known here, so the caller must keep each index inside the row.
  ScaleAction action = ScaleActionOf(D, S, info->blitMode);
  if (action == ScaleAction::NOTHING) return;
  constexpr int to_bytes = PixelFormat::BytesPerPixel(D);
  constexpr int from_bytes = PixelFormat::BytesPerPixel(S);
  if (D == S && (action == ScaleAction::CONVERT || info->blitMode == BLIT_COPY)) {
    if constexpr (to_bytes == 2) {
      // The screen's own layout: whole 16-bit pixels, four per turn.
      int64_t at = position;
      int32_t i = 0;
      uint16_t p[4];
      for (; i + 4 <= count; i += 4, at += 4 * step) {
        for (int k = 0; k < 4; ++k) std::memcpy(&p[k], source + ((at + k * step) >> 16) * 2, 2);
        std::memcpy(destination + i * 2, p, 8);
      }
      for (; i < count; ++i, at += step)
        std::memcpy(destination + i * 2, source + (at >> 16) * 2, 2);
      return;
    }
    for (int32_t i = 0; i < count; ++i) {
      std::memcpy(destination + i * to_bytes, source + ((position + i * step) >> 16) * from_bytes, to_bytes);
    }
    return;
  }
  // Just the key is taken from the table; which modes blend has already been settled by
  // ScaleActionOf.
  Key key = CopyModes(D, S).key;
  if (S == 9) key = KEY_INDEX;
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t* from = source + ((position + i * step) >> 16) * from_bytes;
    uint8_t* to = destination + i * to_bytes;
    if (action == ScaleAction::CONVERT || info->blitMode == BLIT_COPY) {
      Convert(D, S, to, from, info);
    } else if (D == 3 && info->blitMode == BLIT_SCALED_ALPHA) {
      // Scaled rows weigh by the global alpha alone.
      int global = static_cast<int>(info->fillColor >> 24);
      // BlendPixel would multiply a four-byte source's own alpha into the weight; here it is left
      // out. A global alpha of 0 leaves the row untouched.
      if (global != 0) Encode(3, to, MixAll(Decode(3, to, destination_info), Decode(S, from, info), global));
    } else if (D == 2 && S == 0 && info->blitMode == BLIT_ALPHA) {
      Rgba c = Decode(0, from, info);
      Rgba out = c.a == 255 ? c : MixAll(Decode(2, to, destination_info), c, c.a);
      // Set after the mix because MixAll passes the destination's alpha through, while here the
      // source's alpha replaces it. Clear source pixels write nothing.
      out.a = c.a;
      if (c.a != 0) Encode(2, to, out);
    } else if (D == 2 && S == 9) {
      // The key index leaves the old pixel standing. In copy mode the same index goes through
      // Convert above and is written with alpha 0.
      if (info->blitMode == BLIT_COLOR_KEY && from[0] == info->colorKey) continue;
      Rgba c = Decode(9, from, info);
      Encode(2, to, c);
    } else {
      BlendPixel(D, S, info->blitMode, key, to, from, info, destination_info);
    }
  }
}

// The colour word is stored as it stands, alpha included, with no blending.
void Fill0(uint8_t* p, int32_t n, uint32_t c) {
  if (n <= 0) return;
  // A run of words where the row is word-aligned, as buffers are; the loop
  // the compiler widens.
  if ((reinterpret_cast<uintptr_t>(p) & 3) == 0) {
    std::fill_n(reinterpret_cast<uint32_t*>(p), n, c);
    return;
  }
  for (int32_t i = 0; i < n; ++i) std::memcpy(p + 4 * i, &c, 4);
}
void FillBytes(uint32_t format, uint8_t* p, int32_t n, uint32_t c) {
  int bytes = PixelFormat::BytesPerPixel(format);
  for (int32_t i = 0; i < n; ++i) Encode(format, p + i * bytes, ColourOf(c));
}
void Fill1(uint8_t* p, int32_t n, uint32_t c) { FillBytes(1, p, n, c); }
void Fill7(uint8_t* p, int32_t n, uint32_t c) { FillBytes(7, p, n, c); }
void Fill8(uint8_t* p, int32_t n, uint32_t c) { FillBytes(8, p, n, c); }
// The low byte of the colour is the palette index. The count must not be negative, as it is cast
// to an unsigned size.
void Fill9(uint8_t* p, int32_t n, uint32_t c) { std::memset(p, static_cast<int>(c & 255), static_cast<size_t>(n)); }

// One pixel up to a 4-byte boundary, then pairs in 32-bit stores, then the odd last one.
void Fill16(uint8_t* p, int32_t n, uint32_t value) {
  if (n <= 0) return;
  if ((reinterpret_cast<uintptr_t>(p) & 3) != 0) {
    Put16(p, value);
    p += 2;
    --n;
  }
  // The value stands in both halves, so 0x1234 becomes 0x12341234. Four pixels starting 2 bytes
  // past a boundary are written as one, a pair, and one.
  uint32_t pair = (value & 0xFFFF) | (value << 16);
  for (; n >= 2; n -= 2, p += 4) std::memcpy(p, &pair, 4);
  if (n == 1) Put16(p, value);
}
void Fill2(uint8_t* p, int32_t n, uint32_t c) {
  uint8_t v[2];
  // The colour is encoded once and its two bytes are joined low byte first, the order in which
  // Fill16 stores them again.
  Encode(2, v, ColourOf(c));
  Fill16(p, n, uint32_t(v[0] | v[1] << 8));
}
void Fill3(uint8_t* p, int32_t n, uint32_t c) {
  uint8_t v[2];
  Encode(3, v, ColourOf(c));
  Fill16(p, n, uint32_t(v[0] | v[1] << 8));
}
void Fill4(uint8_t* p, int32_t n, uint32_t c) {
  Rgba colour = ColourOf(c);
  // An opaque colour overwrites, and any other alpha is mixed over the old pixels, which the
  // remaining fills do not do. Format 4 needs no palette, so Decode can be given a null info.
  if (colour.a == 255) {
    uint8_t v[2];
    Encode(4, v, colour);
    Fill16(p, n, uint32_t(v[0] | v[1] << 8));
    return;
  }
  for (int32_t i = 0; i < n; ++i) Encode(4, p + 2 * i, MixAll(Decode(4, p + 2 * i, nullptr), colour, colour.a));
}

template <int First, int Count, int Bytes>
void InvertBytes(uint8_t* p, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    // Bytes outside the window from First to First + Count - 1 keep their value. A second run
    // restores the row.
    for (int k = First; k < First + Count; ++k) p[i * Bytes + k] = static_cast<uint8_t>(~p[i * Bytes + k]);
  }
}
template <uint32_t Mask, uint32_t Set>
void Invert16(uint8_t* p, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    // Mask picks the bits to flip and Set those forced on afterwards. With 0xFFF0 the pixel 0x1234
    // becomes 0xEDC4, its alpha nibble kept; 0x7FFF with 0x8000 flips the fifteen colour bits and
    // leaves the top bit set, as Encode writes it.
    uint32_t v = (static_cast<uint32_t>(p[2 * i]) | static_cast<uint32_t>(p[2 * i + 1]) << 8) ^ Mask;
    Put16(p + 2 * i, v | Set);
  }
}

}  // namespace

// A pair without a routine gives nullptr, which callers must test for; a routine that is returned
// may still refuse a mode by answering 0.
LineCopyFn PortPixelRoutines::GetCopyFn(uint32_t d, uint32_t s) {
  switch (d * 16 + s) {
#define PAIR(D, S) \
  case D * 16 + S: \
    return &CopyRow<D, S>;
    PAIR(0, 0) PAIR(0, 1) PAIR(0, 3) PAIR(0, 8) PAIR(0, 9) PAIR(1, 0) PAIR(1, 1) PAIR(1, 9) PAIR(2, 0)
    PAIR(2, 9) PAIR(3, 0) PAIR(3, 2) PAIR(3, 3) PAIR(3, 8) PAIR(3, 9) PAIR(4, 2) PAIR(4, 3) PAIR(4, 4)
    PAIR(4, 9) PAIR(7, 0) PAIR(7, 9) PAIR(8, 0) PAIR(8, 3) PAIR(8, 9)
#undef PAIR
    case 0x22:
      return &CopyRow<3, 3>;  // shares the RGB565 routine
    case 0x88:
      return &CopyRow<0, 0>;  // the channels keep their places
    default:
      return nullptr;
  }
}

// The list is not the same as for copies: 8 from 8 has its own instantiation and 2 from 2 has
// none. A new pair converts in every mode until ScaleActionOf names the ones it blends.
LineScaleFn PortPixelRoutines::GetScaleFn(uint32_t d, uint32_t s) {
  switch (d * 16 + s) {
#define PAIR(D, S) \
  case D * 16 + S: \
    return &ScaleRow<D, S>;
    PAIR(0, 0) PAIR(0, 1) PAIR(0, 3) PAIR(0, 8) PAIR(0, 9) PAIR(1, 0) PAIR(1, 1) PAIR(1, 9) PAIR(2, 0)
    PAIR(2, 9) PAIR(3, 0) PAIR(3, 2) PAIR(3, 3) PAIR(3, 8) PAIR(3, 9) PAIR(4, 2) PAIR(4, 3) PAIR(4, 4)
    PAIR(4, 9) PAIR(7, 0) PAIR(7, 9) PAIR(8, 0) PAIR(8, 3) PAIR(8, 8) PAIR(8, 9)
#undef PAIR
    default:
      return nullptr;
  }
}

LineFillFn PortPixelRoutines::GetFillFn(uint32_t d) {
  switch (d) {
    case 0: return &Fill0;
    case 1: return &Fill1;
    case 2: return &Fill2;
    case 3: return &Fill3;
    case 4: return &Fill4;
    case 7: return &Fill7;
    case 8: return &Fill8;
    case 9: return &Fill9;
    default: return nullptr;
  }
}

// Format 9 has no inverting routine and gets nullptr.
LineInvertFn PortPixelRoutines::GetInvertFn(uint32_t d) {
  switch (d) {
    case 0: case 8: return &InvertBytes<0, 3, 4>;
    case 7: return &InvertBytes<1, 3, 4>;  // the colour bytes; alpha stays
    case 1: return &InvertBytes<0, 3, 3>;
    case 2: return &Invert16<0xFFF0u, 0>;
    case 3: return &Invert16<0xFFFFu, 0>;
    case 4: return &Invert16<0x7FFFu, 0x8000u>;
    default: return nullptr;
  }
}

void PortPixelRoutines::Install() {
  // Built on the first call and alive until the process ends, so the pointer handed over stays
  // valid. Later calls pass the same object.
  static PortPixelRoutines table;
  PixelFormat::Install(&table);
}
