// LayerImage: the view animation's image object an image layer owns: it
// takes an image, draws a source rectangle of it at a size with a
// transform, opacity and mode. The display installs a maker; without one
// no image layer can take an image.
//
// Threads: the thread that makes the front end's direct calls.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"

class NodeTransform;

class LayerImage {
 public:
  using Maker = Own<LayerImage> (*)();
  static void SetMaker(Maker maker) { maker_ = maker; }
  // Null without a maker or when memory runs out.
  static Own<LayerImage> Make() { return maker_ ? maker_() : nullptr; }

  virtual ~LayerImage() = default;
  // 0 or more once the image is taken; negative when it is not.
  virtual int32_t TakeImage(void* image) = 0;
  // The image's own size; (0, 0) without one.
  virtual void GetImageSize(int32_t* width, int32_t* height) const = 0;
  virtual void SetSize(int32_t width, int32_t height) = 0;
  virtual void GetSize(int32_t* width, int32_t* height) const = 0;
  virtual void SetSourceRect(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
  virtual void SetData(void* data) = 0;
  // Answers the draw's result.
  virtual int32_t Draw(void* target, const NodeTransform& transform, int32_t opacity,
                       int32_t mode) = 0;

 private:
  inline static Maker maker_ = nullptr;
};
