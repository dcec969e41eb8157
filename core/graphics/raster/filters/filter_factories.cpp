// The vector rasterizer's factories of raster filters.
#include "core/graphics/raster/filters/blend_filter.h"
#include "core/graphics/raster/filters/blur_filter.h"
#include "core/graphics/raster/filters/color_filter.h"
#include "core/graphics/raster/filters/convolve_filter.h"
#include "core/graphics/raster/filters/displacement_filter.h"
#include "core/graphics/raster/filters/lighting_filter.h"
#include "core/graphics/raster/filters/morphology_filter.h"
#include "core/graphics/raster/raster_surface.h"
#include "core/graphics/raster/vector_rasterizer.h"

namespace {

// A failed allocation becomes STATUS_NO_MEMORY here, so the factories must return on error before
// they dereference *out. A filter the caller still held in *out is replaced.
template <class Filter>
Status MakeFilter(Own<Filter>* out) {
  *out = MakeOwn<Filter>();
  return *out ? STATUS_OK : STATUS_NO_MEMORY;
}

// Bit position of the selected channel in a 0xAARRGGBB word: red, green and blue for 0, 1 and 2,
// and alpha for whatever else comes in.
int32_t SelectorShift(int32_t selector) {
  switch (selector) {
    case 0: return 16;
    case 1: return 8;
    case 2: return 0;
    default: return 24;
  }
}

}  // namespace

Status VectorRasterizer::CreateBlendFilter(Own<BlendFilter>* out, int32_t mode) const {
  RETURN_IF_ERROR(MakeFilter(out));
  (*out)->mode = mode;
  return STATUS_OK;
}

Status VectorRasterizer::CreateOpacityFilter(Own<BlendFilter>* out, uint8_t opacity) const {
  RETURN_IF_ERROR(MakeFilter(out));
  (*out)->mode = BLEND_OPACITY;
  (*out)->opacity = opacity;
  return STATUS_OK;
}

Status VectorRasterizer::CreateArithmeticFilter(Own<BlendFilter>* out, float k1, float k2, float k3,
                                                float k4) const {
  RETURN_IF_ERROR(MakeFilter(out));
  BlendFilter& filter = **out;
  filter.mode = BLEND_ARITHMETIC;
  filter.k1 = k1;
  filter.k2 = k2;
  filter.k3 = k3;
  filter.k4 = k4;
  return STATUS_OK;
}

Status VectorRasterizer::CreateBlurFilter(Own<BlurFilter>* out, float std_dev_x, float std_dev_y,
                                          int32_t edge_mode) const {
  RETURN_IF_ERROR(MakeFilter(out));
  const Status status = (*out)->SetStdDeviation(std_dev_x, std_dev_y);
  // The deviations can be refused after the filter exists; dropping it keeps the caller from
  // receiving one that is only half set up.
  if (status != STATUS_OK) {
    out->reset();
    return status;
  }
  (*out)->edgeMode = edge_mode;
  return STATUS_OK;
}

Status VectorRasterizer::CreateConvolveFilter(Own<ConvolveFilter>* out, const float* values, int32_t order_x,
                                              int32_t order_y, int32_t target_x, int32_t target_y, float divisor,
                                              float bias, int32_t edge_mode, int32_t preserve_alpha) const {
  // Cleared first because the target check below returns before MakeFilter would replace an old
  // filter.
  out->reset();
  // The target must be a tap of the kernel, 0 to 2 for an order of 3. Orders below 1 fail here as
  // well, since no target fits them.
  if (target_x < 0 || target_x >= order_x || target_y < 0 || target_y >= order_y) return STATUS_ERROR;
  RETURN_IF_ERROR(MakeFilter(out));
  ConvolveFilter& filter = **out;
  // SetKernel checks the values and the tap count and may also run out of memory; its status is
  // passed on unchanged.
  const Status status = filter.SetKernel(values, order_x, order_y);
  if (status != STATUS_OK) {
    out->reset();
    return status;
  }
  filter.targetX = target_x;
  filter.targetY = target_y;
  filter.divisor = divisor;
  filter.bias = bias;
  filter.edgeMode = edge_mode;
  filter.preserveAlpha = uint8_t(preserve_alpha & 255);
  return STATUS_OK;
}

// Nothing is validated here: MorphologyFilter::Apply clamps the radii to the rectangle and leaves
// the destination alone for an unknown operation.
Status VectorRasterizer::CreateMorphologyFilter(Own<MorphologyFilter>* out, int32_t op, int32_t radius_x,
                                                int32_t radius_y, bool wrap) const {
  RETURN_IF_ERROR(MakeFilter(out));
  MorphologyFilter& filter = **out;
  filter.morphOp = op;
  filter.radiusX = radius_x;
  filter.radiusY = radius_y;
  filter.wrap = wrap ? 1 : 0;
  return STATUS_OK;
}

Status VectorRasterizer::CreateDisplacementFilter(Own<DisplacementFilter>* out, RasterSurface* map, float scale,
                                                  int32_t x_selector, int32_t y_selector) const {
  out->reset();
  if (!map) return STATUS_ERROR;
  RETURN_IF_ERROR(MakeFilter(out));
  DisplacementFilter& filter = **out;
  filter.scale = scale;
  filter.xChannelShift = SelectorShift(x_selector);
  filter.yChannelShift = SelectorShift(y_selector);
  // The filter takes a bare pointer and does not own the map, so these pixels must stay valid
  // until its last Apply. Size and stride are read once, here, and do not follow later changes to
  // the map.
  filter.mapPixels = map->GetPixels();
  filter.mapWidth = map->GetWidth();
  filter.mapHeight = map->GetHeight();
  filter.mapBytesPerLine = map->GetBytesPerLine();
  return STATUS_OK;
}

// The matrix argument works both ways. Null keeps the filter's initial matrix, a pointer to values
// has them passed to SetMatrix, and a pointer to null receives the filter's own matrix, which is
// valid no longer than the filter.
Status VectorRasterizer::CreateColorMatrixFilter(Own<ColorFilter>* out, float** matrix) const {
  RETURN_IF_ERROR(MakeFilter(out));
  if (!matrix) return STATUS_OK;
  if (*matrix) {
    (*out)->SetMatrix(*matrix);
  } else {
    *matrix = (*out)->matrix;
  }
  return STATUS_OK;
}

Status VectorRasterizer::CreateLuminanceFilter(Own<ColorFilter>* out) const {
  RETURN_IF_ERROR(MakeFilter(out));
  (*out)->kind = COLOR_LUMINANCE_TO_ALPHA;
  return STATUS_OK;
}

// Each channel brings its own type, parameter array and count; red, green, blue and alpha go to
// the setter as channels 0, 1, 2 and 3.
Status VectorRasterizer::CreateComponentTransferFilter(Own<ColorFilter>* out, int32_t type_r, const float* params_r,
                                                       int32_t count_r, int32_t type_g, const float* params_g,
                                                       int32_t count_g, int32_t type_b, const float* params_b,
                                                       int32_t count_b, int32_t type_a, const float* params_a,
                                                       int32_t count_a) const {
  RETURN_IF_ERROR(MakeFilter(out));
  ColorFilter& filter = **out;
  filter.kind = COLOR_COMPONENT_TRANSFER;
  // The channels are always 0 to 3, which the setter never refuses.
  filter.SetChannelFunction(0, type_r, params_r, count_r).Ignore();
  filter.SetChannelFunction(1, type_g, params_g, count_g).Ignore();
  filter.SetChannelFunction(2, type_b, params_b, count_b).Ignore();
  filter.SetChannelFunction(3, type_a, params_a, count_a).Ignore();
  return STATUS_OK;
}

Status VectorRasterizer::CreateColorSpaceFilter(Own<ColorFilter>* out, int32_t from, int32_t to) const {
  out->reset();
  const bool to_linear = from == COLOR_SPACE_SRGB && to == COLOR_SPACE_LINEAR;
  // Just the two conversions between sRGB and linear are accepted; equal spaces or an unknown
  // value give STATUS_ERROR with *out already empty.
  if (!to_linear && !(from == COLOR_SPACE_LINEAR && to == COLOR_SPACE_SRGB)) return STATUS_ERROR;
  RETURN_IF_ERROR(MakeFilter(out));
  (*out)->kind = COLOR_SPACE_CONVERSION;
  (*out)->SetColorSpaceTable(to_linear);
  return STATUS_OK;
}

namespace {

// Shared by the three light factories. What x, y and z mean depends on the type:
// LightingFilter::Apply reads them as a direction for a distant light and as a position for the
// others.
Status MakeLight(Own<LightingFilter>* out, const LightingRecord& record, int32_t type, float x, float y, float z) {
  RETURN_IF_ERROR(MakeFilter(out));
  LightingFilter& filter = **out;
  filter.SetRecord(record);
  filter.lightType = type;
  filter.lightX = x;
  filter.lightY = y;
  filter.lightZ = z;
  return STATUS_OK;
}

}  // namespace

Status VectorRasterizer::CreateDistantLightFilter(Own<LightingFilter>* out, const LightingRecord& record, float x,
                                                  float y, float z) const {
  return MakeLight(out, record, LIGHT_DISTANT, x, y, z);
}

Status VectorRasterizer::CreatePointLightFilter(Own<LightingFilter>* out, const LightingRecord& record, float x,
                                                float y, float z) const {
  return MakeLight(out, record, LIGHT_POINT, x, y, z);
}

Status VectorRasterizer::CreateSpotLightFilter(Own<LightingFilter>* out, const LightingRecord& record, float x,
                                               float y, float z, float points_at_x, float points_at_y,
                                               float points_at_z, float spot_exponent, float cone_degrees) const {
  // MakeLight has to come first, as it creates the filter; SetSpotLight then sets the type and
  // position again to the same values and adds the aim, the exponent and the cone.
  RETURN_IF_ERROR(MakeLight(out, record, LIGHT_SPOT, x, y, z));
  (*out)->SetSpotLight(x, y, z, points_at_x, points_at_y, points_at_z, spot_exponent, cone_degrees);
  return STATUS_OK;
}
