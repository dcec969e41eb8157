#include "core/graphics/decoders/jpeg_inverse_dct.h"

#include <array>
#include <cstring>

#include "core/graphics/decoders/jpeg_quant_tables.h"

namespace {

// Sample value v for an index v + 128 taken modulo 1024: values up to 511
// above the range saturate to 255 and down to 384 below it to 0; results
// further out wrap, as corrupt data may give.
constexpr std::array<uint8_t, 1024> MakeRangeLimit() {
  std::array<uint8_t, 1024> table{};
  for (int32_t i = 0; i < 1024; ++i) {
    const int32_t v = i < 640 ? i : i - 1024;
    table[size_t(i)] = uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
  }
  return table;
}
constexpr std::array<uint8_t, 1024> kRangeLimit = MakeRangeLimit();

// The arithmetic wraps in 32 bits (unsigned, so corrupt input is defined
// behaviour); shifts are arithmetic on the signed reading.
using Word = uint32_t;

inline Word Shift(Word x, int32_t bits) { return Word(int32_t(x) >> bits); }
inline Word Mul(Word x, Word c) { return Shift(x, 8) * c; }

// One 8-point pass over s[0], s[step], ... s[7 * step].
inline void Pass(const Word* s, int32_t step, Word* out) {
  const Word s0 = s[0], s1 = s[step], s2 = s[2 * step], s3 = s[3 * step];
  const Word s4 = s[4 * step], s5 = s[5 * step], s6 = s[6 * step], s7 = s[7 * step];
  const Word t10 = s0 + s4, t11 = s0 - s4;
  const Word t13 = s2 + s6;
  const Word t12 = Mul(s2 - s6, 362) - t13;
  const Word e0 = t10 + t13, e3 = t10 - t13, e1 = t11 + t12, e2 = t11 - t12;
  const Word z10 = s5 - s3, z11 = s1 + s7, z12 = s1 - s7, z13 = s5 + s3;
  const Word o7 = z11 + z13;
  const Word z5 = Mul(z10 + z12, 196);
  const Word o6 = Mul(z12, 669) - z5 - o7;
  const Word o5 = o6 - Mul(z11 - z13, 362);
  const Word o4 = Mul(Word(0) - z10, 277) - z5 - o5;
  out[0] = e0 + o7;
  out[1] = e1 + o6;
  out[2] = e2 - o5;
  out[3] = e3 - o4;
  out[4] = e3 + o4;
  out[5] = e2 + o5;
  out[6] = e1 - o6;
  out[7] = e0 - o7;
}

inline uint8_t Limit(Word x) { return kRangeLimit[(Shift(x + 1024, 11) + 128) & 1023]; }

// Most blocks of a photograph carry their DC coefficient alone, in either
// order: every pass over them gives that one value back.
bool FillIfDcOnly(const uint32_t* quant, int32_t stride, const int16_t* coefficients,
                  uint8_t* output) {
  // 16 bits wide, so the loop needs no widening.
  uint16_t ac = 0;
  for (int32_t i = 1; i < 64; ++i) ac = uint16_t(ac | uint16_t(coefficients[i]));
  if (ac != 0) return false;
  const uint8_t v = Limit(Word(int32_t(coefficients[0])) * quant[0]);
  for (int32_t row = 0; row < 8; ++row) std::memset(output + row * stride, v, 8);
  return true;
}

}  // namespace

void JpegInverseDctNatural(const uint32_t* quant, int32_t stride, const int16_t* coefficients,
                           uint8_t* output) {
  if (FillIfDcOnly(quant, stride, coefficients, output)) return;
  // Every column and then every row takes the same steps, so each pass runs
  // over eight at once as wide as the machine can; a column or row that is
  // zero after its first value needs no shortcut, as the pass gives that
  // value back.
  Word in[64];
  for (int32_t i = 0; i < 64; ++i) in[i] = Word(int32_t(coefficients[i])) * quant[i];
  Word work[64];
  for (int32_t column = 0; column < 8; ++column) {
    Word s[8], out[8];
    for (int32_t r = 0; r < 8; ++r) s[r] = in[r * 8 + column];
    Pass(s, 1, out);
    for (int32_t r = 0; r < 8; ++r) work[r * 8 + column] = out[r];
  }
  Word result[64];
  for (int32_t row = 0; row < 8; ++row) Pass(work + row * 8, 1, result + row * 8);
  for (int32_t row = 0; row < 8; ++row)
    for (int32_t x = 0; x < 8; ++x) output[row * stride + x] = Limit(result[row * 8 + x]);
}

void JpegInverseDct(const uint32_t* quant, int32_t stride, const int16_t* coefficients,
                    uint8_t* output) {
  if (FillIfDcOnly(quant, stride, coefficients, output)) return;
  int16_t natural[64];
  for (int32_t i = 0; i < 64; ++i) natural[kJpegZigzagToNatural[i]] = coefficients[i];
  JpegInverseDctNatural(quant, stride, natural, output);
}
