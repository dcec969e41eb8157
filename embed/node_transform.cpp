#include "embed/node_transform.h"

#include <atomic>
#include <climits>

namespace {
std::atomic<NodeTransformMaker> g_maker{nullptr};
}  // namespace

void PlainNodeTransform::ApplyTo(NodeTransform* target) {
  auto* plain = dynamic_cast<PlainNodeTransform*>(target);
  if (!plain) return;
  plain->x += x;
  plain->y += y;
  plain->z += z;
  plain->scale_x *= scale_x;
  plain->scale_y *= scale_y;
}

void PlainNodeTransform::Take(const NodeTransform* source, int32_t value) {
  if (auto* plain = dynamic_cast<const PlainNodeTransform*>(source)) {
    x = plain->x;
    y = plain->y;
    z = plain->z;
    scale_x = plain->scale_x;
    scale_y = plain->scale_y;
  }
  value_ = value;
}

namespace {
int32_t ToPixel(double v) {
  if (!(v > INT32_MIN)) return INT32_MIN;  // and not a number
  if (v >= INT32_MAX) return INT32_MAX;
  return static_cast<int32_t>(v);
}
}  // namespace

void PlainNodeTransform::GetPoint(int32_t* px, int32_t* py) const {
  *px = ToPixel(x);
  *py = ToPixel(y);
}

void SetNodeTransformMaker(NodeTransformMaker maker) { g_maker.store(maker); }

Own<NodeTransform> MakeNodeTransform() {
  NodeTransformMaker maker = g_maker.load();
  if (maker) return maker();
  return MakeOwn<PlainNodeTransform>();
}
