/*
 * Shades the pixels of the clipped rectangle from a surface normal, which Slope derives from
 * neighbouring alpha values, and a vector towards the light. SetRecord and SetSpotLight store the
 * constants beforehand; Apply then works out normal, light vector, spot dimming and the diffuse or
 * specular term, in that order. Coordinates count from the rectangle's corner, so light positions
 * are relative to it too.
 */
#include "core/graphics/raster/filters/lighting_filter.h"

#include <algorithm>
#include <cmath>

#include "core/graphics/raster/filters/filter_area.h"

namespace {

// Degrees to radians with pi taken as 3.1415.
constexpr float DEGREES = 0.017452778f;

struct Vector {
  float x, y, z;
  float Dot(const Vector& o) const { return x * o.x + y * o.y + z * o.z; }
  Vector Normalised() const {
    const float length = std::sqrt(Dot(*this));
    // A zero or NaN length gives the zero vector instead of a division by zero.
    if (!(length > 0)) return {0, 0, 0};
    return {x / length, y / length, z / length};
  }
};

// One axis of the Sobel normal with the rectangle's edges as the image's: the
// neighbours on each side where they exist, rows (or columns) across
// weighted 1, 2, 1 where they exist; the factor 2 / (spread × weights)
// gives SVG's 1/4, 1/3, 1/2 and 2/3.
template <class Alpha>
float Slope(Alpha alpha, int32_t along, int32_t across, int32_t length, int32_t breadth) {
  // At an edge the pixel itself stands in for the missing neighbour, so spread is 1 there, 2
  // inside and 0 on a line of one pixel.
  const int32_t lo = along > 0 ? along - 1 : along, hi = along < length - 1 ? along + 1 : along;
  const int32_t spread = hi - lo;
  if (spread == 0) return 0;
  int32_t sum = 0, weights = 0;
  for (int32_t d = -1; d <= 1; ++d) {
    const int32_t at = across + d;
    if (at < 0 || at >= breadth) continue;
    const int32_t weight = d == 0 ? 2 : 1;
    sum += weight * (alpha(hi, at) - alpha(lo, at));
    weights += weight;
  }
  // Inside, with alpha 0 on the low side and 255 on the high side, sum is 1020, spread 2 and
  // weights 4, so the slope is 2040 / (2 × 4 × 255) = 1.
  return float(sum) * 2 / (float(spread) * float(weights) * 255);
}

}  // namespace

void LightingFilter::SetRecord(const LightingRecord& record) {
  lightingKind = record.kind;
  if (record.kind == LIGHTING_SPECULAR) {
    specularConstant = record.constant;
    specularExponent = record.specularExponent;
  } else {
    diffuseConstant = record.constant;
  }
  surfaceScale = record.surfaceScale;
  lightColor = record.lightColor;
}

void LightingFilter::SetSpotLight(float x, float y, float z, float at_x, float at_y, float at_z,
                                  float exponent, float cone) {
  lightType = LIGHT_SPOT;
  lightX = x;
  lightY = y;
  lightZ = z;
  pointsAtX = at_x;
  pointsAtY = at_y;
  pointsAtZ = at_z;
  spotExponent = exponent;
  hasCone = cone < 360 ? 1 : 0;
  // Kept as cosines so that Apply can compare them with a dot product directly, without an inverse
  // cosine per pixel.
  cosCone = std::cos(cone * DEGREES);
  cosConeOuter = std::cos((cone + 1) * DEGREES);
}

Status LightingFilter::Apply(uint8_t* pixels, int32_t width, int32_t height, int32_t bytes_per_line,
                             int32_t x, int32_t y, int32_t w, int32_t h) {
  FilterArea area;
  RETURN_IF_ERROR(
      PrepareFilterArea(*this, pixels, width, height, bytes_per_line, x, y, w, h, false, &area));
  const int32_t n = area.width, m = area.height;
  auto alpha = [&](int32_t col, int32_t row) { return int32_t(area.Src(col, row) >> 24); };
  const Vector spot =
      Vector{pointsAtX - lightX, pointsAtY - lightY, pointsAtZ - lightZ}.Normalised();
  const float colour[3] = {float(Channel(lightColor, 16)), float(Channel(lightColor, 8)),
                           float(Channel(lightColor, 0))};
  const bool specular = lightingKind == LIGHTING_SPECULAR;
  // Unlit pixels are opaque black for diffuse light but fully transparent for specular light.
  const uint32_t dark = specular ? 0u : 0xFF000000u;
  for (int32_t row = 0; row < m; ++row) {
    for (int32_t col = 0; col < n; ++col) {
      const float nx =
          -surfaceScale * Slope([&](int32_t a, int32_t b) { return alpha(a, b); }, col, row, n, m);
      const float ny =
          -surfaceScale * Slope([&](int32_t a, int32_t b) { return alpha(b, a); }, row, col, m, n);
      const Vector normal = Vector{nx, ny, 1}.Normalised();
      // A distant light's vector is used as stored, without normalising, so its length scales the
      // diffuse term.
      Vector light{lightX, lightY, lightZ};
      if (lightType != LIGHT_DISTANT) {
        light = Vector{lightX - float(col), lightY - float(row),
                       lightZ - surfaceScale * float(alpha(col, row)) / 255}
                    .Normalised();
      }
      float lit[3] = {colour[0], colour[1], colour[2]};
      if (lightType == LIGHT_SPOT) {
        // light runs from the pixel to the lamp and spot from the lamp to its target, so pixels in
        // front of the lamp have a negative product, and c is the cosine of the angle off the
        // axis.
        const float towards = light.Dot(spot);
        if (towards > 0) {
          area.SetDst(col, row, dark);
          continue;
        }
        const float c = -towards;
        float f = 0;
        if (!hasCone || c > cosConeOuter) {
          f = std::pow(c, spotExponent);
          // Fades across the extra degree: halfway between the two cosines the factor is 0.5.
          if (hasCone && c < cosCone) f *= (c - cosConeOuter) / (cosCone - cosConeOuter);
        }
        for (float& channel : lit) channel = float(RoundToByte(channel * f));
      }
      uint32_t out;
      if (!specular) {
        const float d = normal.Dot(light);
        if (!(d > 0)) {
          out = dark;
        } else {
          const float k = diffuseConstant * d;
          out = PackPixel(255, RoundToByte(lit[0] * k), RoundToByte(lit[1] * k),
                          RoundToByte(lit[2] * k));
        }
      } else {
        // Halfway between the light and a viewer straight above, at (0, 0, 1).
        const Vector half = Vector{light.x, light.y, light.z + 1}.Normalised();
        const float d = normal.Dot(half);
        if (!(d > 0)) {
          out = dark;
        } else {
          // The lit colour is premultiplied by its largest channel as the
          // alpha; the surface holds straight colours, so it is divided out.
          const float s = specularConstant * std::pow(d, specularExponent);
          float c[3];
          for (int i = 0; i < 3; ++i) c[i] = std::min(lit[i] * s, 255.0f);
          const float largest = std::max({c[0], c[1], c[2]});
          const uint32_t a = RoundToByte(largest);
          // Leaving here keeps a largest channel of 0 out of the division below.
          if (a == 0) {
            out = 0;
          } else {
            // Colours 100, 20 and 0 give alpha 100 and k 2.55, so 255, 51 and 0 are stored.
            const float k = 255 / largest;
            out = PackPixel(a, RoundToByte(c[0] * k), RoundToByte(c[1] * k), RoundToByte(c[2] * k));
          }
        }
      }
      area.SetDst(col, row, out);
    }
  }
  return STATUS_OK;
}
