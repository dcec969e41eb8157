/*
 * Recolours each pixel of a rectangle from that pixel alone, in the way kind selects. The setters
 * prepare the matrix or the 256-entry byte tables beforehand, so the table kinds cost Apply just
 * lookups per pixel. No setter changes kind, so the caller has to match the two. Both table kinds
 * share the same storage: a colour space table replaces the red channel's transfer function.
 */
#include "core/graphics/raster/filters/color_filter.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "core/graphics/raster/filters/filter_area.h"

namespace {

// The single-precision constants the tables are defined with.
const float ONE_255TH = std::bit_cast<float>(0x3B808081u);
const float ONE_OVER_12_92 = std::bit_cast<float>(0x3D9E8391u);
constexpr float ONE_OVER_2_4 = 0.41666666f;

uint8_t TableByte(float x) { return uint8_t(RoundToByte(x * 255)); }

void Identity(uint8_t* table) {
  for (int i = 0; i < 256; ++i) table[i] = uint8_t(i);
}

}  // namespace

ColorFilter::ColorFilter(int32_t filter_kind, const float* source) : kind(filter_kind) {
  if (source) SetMatrix(source);
  for (auto& table : tables) Identity(table);
}

// Reads 20 floats, so values must hold that many: rows of five for red, green, blue and alpha.
void ColorFilter::SetMatrix(const float* values) { std::memcpy(matrix, values, sizeof(matrix)); }

// The identity is written before type and parameters are checked, so an unknown type or a short
// list still drops the channel's earlier function and returns STATUS_OK. A bad channel changes
// nothing.
Status ColorFilter::SetChannelFunction(int32_t channel, int32_t type, const float* parameters, int32_t count) {
  if (channel < 0 || channel > 3) return STATUS_ERROR;
  uint8_t* table = tables[channel];
  Identity(table);
  const bool listed = type == TRANSFER_TABLE || type == TRANSFER_DISCRETE;
  const int32_t needed = listed ? 1 : type == TRANSFER_LINEAR ? 2 : type == TRANSFER_GAMMA ? 3 : 0;
  if (needed == 0 || !parameters || count < needed) return STATUS_OK;
  const int64_t n = count;
  for (int i = 0; i < 256; ++i) {
    const float c = float(i) * ONE_255TH;
    float x;
    switch (type) {
      case TRANSFER_TABLE: {
        const float p = float(n - 1) * c;
        // With n = 3 and i = 51, p is 0.4 and x lies 0.4 of the way from the first value to the
        // second. The last value is taken directly, since parameters[k + 1] would be past the end;
        // a single value takes that path too.
        const int64_t k = std::clamp<int64_t>(int64_t(std::floor(p) + 0.5f), 0, n - 1);
        x = k < n - 1 ? parameters[k] + (p - float(k)) * (parameters[k + 1] - parameters[k]) : parameters[n - 1];
        break;
      }
      // With two values, i = 127 gives 254 / 255 = 0 and i = 128 gives 256 / 255 = 1. At i = 255
      // the quotient is n itself, hence the min.
      case TRANSFER_DISCRETE: x = parameters[std::min<int64_t>(int64_t{i} * n / 255, n - 1)]; break;
      case TRANSFER_LINEAR: x = parameters[0] * c + parameters[1]; break;
      default: x = parameters[0] * std::pow(c, parameters[1]) + parameters[2]; break;
    }
    table[i] = TableByte(x);
  }
  return STATUS_OK;
}

void ColorFilter::SetColorSpaceTable(bool to_linear) {
  uint8_t* table = tables[0];
  for (int i = 0; i < 256; ++i) {
    const float c = float(i) * ONE_255TH;
    float x;
    if (to_linear) {
      // The sRGB curve's straight part ends at 0.04045, between 10 / 255 (0.0392) and 11 / 255
      // (0.0431).
      x = i > 10 ? std::pow((c * 1000 + 55) * (1.0f / 1055), 2.4f) : c * ONE_OVER_12_92;
    } else {
      // The way back has its straight part below 0.0031308, less than 1 / 255, so 0 is the one
      // entry on it.
      x = i == 0 ? 0.0f : (std::pow(c, ONE_OVER_2_4) * 1055 - 55) * 0.001f;
    }
    table[i] = TableByte(x);
  }
}

Status ColorFilter::Apply(uint8_t* pixels, int32_t width, int32_t height, int32_t bytes_per_line, int32_t x,
                          int32_t y, int32_t w, int32_t h) {
  FilterArea area;
  RETURN_IF_ERROR(PrepareFilterArea(*this, pixels, width, height, bytes_per_line, x, y, w, h, false, &area));
  // The colour filter reads whole pixels whatever the alpha-only flag says.
  area.alphaOnly = area.inputIsAlpha;
  const float* m = matrix;
  // An alpha row of 0 0 0 1 0 lets the loop below copy alpha instead of computing it.
  const bool alpha_kept = m[15] == 0 && m[16] == 0 && m[17] == 0 && m[18] == 1 && m[19] == 0;
  for (int32_t row = 0; row < area.height; ++row) {
    uint32_t* out = area.DstRow(row);
    for (int32_t col = 0; col < area.width; ++col) {
      const uint32_t p = area.Src(col, row);
      const uint32_t a = p >> 24, r = Channel(p, 16), g = Channel(p, 8), b = Channel(p, 0);
      switch (kind) {
        case COLOR_MATRIX: {
          uint32_t v[4];
          for (int k = 0; k < 4; ++k) {
            if (k == 3 && alpha_kept) {
              v[3] = a;
              break;
            }
            const float* row_m = m + 5 * k;
            v[k] = RoundToByte(row_m[0] * float(r) + row_m[1] * float(g) + row_m[2] * float(b) + row_m[3] * float(a) +
                               row_m[4] * 255);
          }
          out[col] = PackPixel(v[3], v[0], v[1], v[2]);
          break;
        }
        case COLOR_LUMINANCE_TO_ALPHA: {
          // The weights add up to 0xFF0000, so the sum stays below 2^32; the shift truncates. Pure
          // green 255 gives 255 × 183 / 256, stored as alpha 182.
          const uint64_t lum = uint64_t{r} * 27 * 131072 + uint64_t{g} * 0xB70000 + uint64_t{b} * 9 * 131072;
          out[col] = uint32_t(lum >> 24) << 24;
          break;
        }
        case COLOR_COMPONENT_TRANSFER:
          out[col] = PackPixel(tables[3][a], tables[0][r], tables[1][g], tables[2][b]);
          break;
        case COLOR_SPACE_CONVERSION:
          out[col] = PackPixel(a, tables[0][r], tables[0][g], tables[0][b]);
          break;
        default: out[col] = p; break;
      }
    }
  }
  return STATUS_OK;
}
