// LightingFilter: diffuse or specular lighting of the input's alpha taken as
// a height map, by a distant, point or spot light, written as the lit colour.
// Core thread only.
#pragma once

#include <cstdint>

#include "core/graphics/raster/raster_filter.h"

inline constexpr int32_t LIGHTING_DIFFUSE = 0;
inline constexpr int32_t LIGHTING_SPECULAR = 1;
inline constexpr int32_t LIGHT_DISTANT = 0;
inline constexpr int32_t LIGHT_POINT = 1;
inline constexpr int32_t LIGHT_SPOT = 2;

// What every lighting factory is given besides the light.
struct LightingRecord {
  int32_t kind = LIGHTING_DIFFUSE;
  float constant = 1;  // diffuse or specular, as the kind says
  float specularExponent = 1;
  float surfaceScale = 1;
  uint32_t lightColor = 0xFFFFFFFF;
};

class LightingFilter : public RasterFilter {
 public:
  // Only the input's alpha is read. Rectangles one pixel wide or high have
  // no slope along that axis.
  Status Apply(uint8_t* pixels, int32_t width, int32_t height, int32_t bytes_per_line, int32_t x, int32_t y,
               int32_t w, int32_t h) override;
  // The record's constants by its kind.
  void SetRecord(const LightingRecord& record);
  // A spot light; a cone of 360 degrees or more is no cone, and its edge
  // fades over one more degree.
  void SetSpotLight(float x, float y, float z, float at_x, float at_y, float at_z, float exponent, float cone);

  int32_t lightingKind = LIGHTING_DIFFUSE;
  int32_t lightType = LIGHT_POINT;
  float lightX = 0, lightY = 0, lightZ = 0;
  float pointsAtX = 0, pointsAtY = 0, pointsAtZ = 0;
  float spotExponent = 0;
  uint8_t hasCone = 0;
  float cosCone = 0, cosConeOuter = 0;
  uint32_t lightColor = 0xFFFFFFFF;
  float diffuseConstant = 1;
  float specularConstant = 1;
  float specularExponent = 1;
  float surfaceScale = 1;
};
