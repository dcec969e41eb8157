// NodeTransform: a transform of the view animation as the message handler
// nodes use it: made as translation (0, 0, 0) and scale (1, 1), applied to
// another transform, taking another one with a value, and set up for a time
// value. The display's own transform stands behind it once app/ installs a
// maker; until then the nodes make plain ones.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"

class NodeTransform {
 public:
  virtual ~NodeTransform() = default;
  // Applies this transform to the target.
  virtual void ApplyTo(NodeTransform* target) = 0;
  virtual void Take(const NodeTransform* source, int32_t value) = 0;
  virtual void SetValue(int32_t value) = 0;
  virtual void SetUpFor(uint32_t time_value) = 0;
  // The translation's x and y in whole pixels (toward zero), and set.
  virtual void GetPoint(int32_t* x, int32_t* y) const = 0;
  virtual void SetPoint(int32_t x, int32_t y) = 0;
  virtual void GetScale(double* scale_x, double* scale_y) const = 0;
};

// Translation and scale, composed by adding and multiplying.
class PlainNodeTransform : public NodeTransform {
 public:
  void ApplyTo(NodeTransform* target) override;
  void Take(const NodeTransform* source, int32_t value) override;
  void SetValue(int32_t value) override { value_ = value; }
  void SetUpFor(uint32_t) override {}
  void GetPoint(int32_t* px, int32_t* py) const override;
  void SetPoint(int32_t px, int32_t py) override {
    x = px;
    y = py;
  }
  void GetScale(double* sx, double* sy) const override {
    *sx = scale_x;
    *sy = scale_y;
  }

  double x = 0, y = 0, z = 0;
  double scale_x = 1, scale_y = 1;
  int32_t Value() const { return value_; }

 private:
  int32_t value_ = 0;
};

using NodeTransformMaker = Own<NodeTransform> (*)();
// Null puts the plain transforms back.
void SetNodeTransformMaker(NodeTransformMaker maker);
// Null when memory runs out.
Own<NodeTransform> MakeNodeTransform();
