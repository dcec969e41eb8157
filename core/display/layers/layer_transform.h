// LayerTransform: the translation and integer scale of one layer of the
// embedding screen's scene. Scene nodes ask their animators for these each
// frame; combining a scene's transforms has no effect, so a layer is drawn
// at what its own transform holds.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/graphics/raster/port_painter.h"

class LayerTransform {
 public:
  struct Values {
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
    // 1 is unscaled.
    int32_t scaleX = 1;
    int32_t scaleY = 1;
  };

  // (0, 0, 0) and (1, 1); STATUS_NO_MEMORY when memory runs out.
  [[nodiscard]] static Status Create(Own<LayerTransform>* out);

  virtual ~LayerTransform() = default;
  virtual void Reset() { values_ = Values{}; }
  virtual void Translate(int32_t dx, int32_t dy, int32_t dz);
  // Multiplies the scale.
  virtual void Scale(int32_t sx, int32_t sy);
  virtual const Values& GetValues() const { return values_; }
  // Translations added, scales multiplied.
  virtual void Compose(const LayerTransform& other);
  // The third answer is the depth scale, always 1.
  virtual void GetScale(int32_t* sx, int32_t* sy, int32_t* sz) const;
  virtual PainterPoint GetTranslationXY() const { return PainterPoint{values_.x, values_.y}; }
  virtual void GetTranslation(int32_t* x, int32_t* y, int32_t* z) const;
  virtual void SetScale(int32_t sx, int32_t sy);
  virtual void SetTranslationXY(int32_t x, int32_t y);
  virtual void SetTranslation(int32_t x, int32_t y, int32_t z);
  // False when other is null.
  virtual bool CopyFrom(const LayerTransform* other);

 private:
  Values values_;
};

// Combines a scene node's transform with its parent's: in this system it
// leaves both as they are.
void ComposeSceneTransforms(LayerTransform* transform, const LayerTransform* parent);
