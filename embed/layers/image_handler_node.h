// The front end's layer nodes beyond the plain one: a group node (kind 1)
// and the image node (kind 2), which owns one image object of the view
// animation, paints it and its children, tests points against it and keeps
// itself on the screen.
//
// Threads: the thread that makes the front end's direct calls only.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "embed/layers/layer_image.h"
#include "embed/message_handler_node.h"

class GroupHandlerNode final : public MessageHandlerNode {
 public:
  int32_t Kind() const override { return 1; }
};

class ImageHandlerNode final : public MessageHandlerNode {
 public:
  int32_t Kind() const override { return 2; }

  // Makes the image object when there is none (-2 when it cannot), gives
  // it the image and sets its size to the given one, else to the image's
  // own. The image object's answer.
  int32_t TakeImage(const int32_t* width, const int32_t* height, void* image);
  void SetImageSize(int32_t width, int32_t height);
  void SetImageRect(int32_t x, int32_t y, int32_t width, int32_t height);
  void SetImageData(void* data);
  // The image size times the node's scale; false without an image object.
  bool GetScaledImageSize(int32_t* width, int32_t* height) const;
  // Whether the point lies on the image at the node's place on the screen.
  bool HitTest(int32_t x, int32_t y) const;
  // The node and then its children onto the target; the last answer.
  int32_t Paint(void* target, const NodeTransform* parent);
  // Back inside a display of that width, 5 pixels in from the edge it
  // crossed.
  void KeepVisible(int32_t display_width);

  LayerImage* Image() const { return image_.get(); }

 private:
  Own<LayerImage> image_;
};

// The point of the node's own transform composed with its parents'.
void GetComposedPoint(const MessageHandlerNode* node, int32_t* x, int32_t* y);
void GetComposedScale(const MessageHandlerNode* node, double* scale_x, double* scale_y);
