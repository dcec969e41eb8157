/*
 * Holds a layer's translation and integer scale and changes them by plain addition and
 * multiplication. The relative operations compute in 64 bits and saturate, while the setters store
 * what they are given.
 */
#include "core/display/layers/layer_transform.h"

namespace {

// Products and sums stay in 32 bits, saturating instead of wrapping.
int32_t Clamp(int64_t value) {
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

}  // namespace

Status LayerTransform::Create(Own<LayerTransform>* out) {
  *out = MakeOwn<LayerTransform>();
  return *out == nullptr ? STATUS_NO_MEMORY : STATUS_OK;
}

void LayerTransform::Translate(int32_t dx, int32_t dy, int32_t dz) {
  values_.x = Clamp(int64_t{values_.x} + dx);
  values_.y = Clamp(int64_t{values_.y} + dy);
  values_.z = Clamp(int64_t{values_.z} + dz);
}

void LayerTransform::Scale(int32_t sx, int32_t sy) {
  // Saturation keeps the sign: 100000 scaled by -30000 ends at INT32_MIN.
  values_.scaleX = Clamp(int64_t{values_.scaleX} * sx);
  values_.scaleY = Clamp(int64_t{values_.scaleY} * sy);
}

// The added translation is not multiplied by the scale held so far: x 10 at scale 2 composed with
// x 5 at scale 3 gives x 15 at scale 6.
void LayerTransform::Compose(const LayerTransform& other) {
  Translate(other.values_.x, other.values_.y, other.values_.z);
  Scale(other.values_.scaleX, other.values_.scaleY);
}

void LayerTransform::GetScale(int32_t* sx, int32_t* sy, int32_t* sz) const {
  *sx = values_.scaleX;
  *sy = values_.scaleY;
  *sz = 1;
}

void LayerTransform::GetTranslation(int32_t* x, int32_t* y, int32_t* z) const {
  *x = values_.x;
  *y = values_.y;
  *z = values_.z;
}

void LayerTransform::SetScale(int32_t sx, int32_t sy) {
  values_.scaleX = sx;
  values_.scaleY = sy;
}

void LayerTransform::SetTranslationXY(int32_t x, int32_t y) {
  values_.x = x;
  values_.y = y;
}

void LayerTransform::SetTranslation(int32_t x, int32_t y, int32_t z) {
  values_.x = x;
  values_.y = y;
  values_.z = z;
}

bool LayerTransform::CopyFrom(const LayerTransform* other) {
  // On null the values stay as they were.
  if (other == nullptr) return false;
  values_ = other->values_;
  return true;
}

void ComposeSceneTransforms(LayerTransform* /*transform*/, const LayerTransform* /*parent*/) {}
