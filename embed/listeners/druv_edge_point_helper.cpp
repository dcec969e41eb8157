#include "embed/listeners/druv_edge_point_helper.h"

#include <algorithm>

#include "core/port/port_window.h"

namespace {

int32_t QuarterTurns(int32_t angle) {
  const int32_t degrees = ((angle % 360) + 360) % 360;
  return degrees / 90;
}

}  // namespace

DruvEdgePoint DruvEdgePointHelper::EdgeMiddle(int32_t angle, int32_t x, int32_t y, int32_t width, int32_t height) {
  const int32_t t = QuarterTurns(angle);
  // The middle of an edge lies half the size from the rectangle's own
  // corner, wherever the window is placed.
  switch (t) {
    case 0:
      return {t, x + width, y + height / 2};
    case 1:
      return {t, x + width / 2, y};
    case 2:
      return {t, x, y + height / 2};
    default:
      return {t, x + width / 2, y + height};
  }
}

DruvEdgePoint DruvEdgePointHelper::EdgeClamped(int32_t angle, int32_t px, int32_t py, int32_t width,
                                               int32_t height) {
  const int32_t t = QuarterTurns(angle);
  int32_t x = std::clamp(px, 0, std::max(width, 0));
  int32_t y = std::clamp(py, 0, std::max(height, 0));
  switch (t) {
    case 0:
      x = width;
      break;
    case 1:
      y = 0;
      break;
    case 2:
      x = 0;
      break;
    default:
      y = height;
      break;
  }
  return {t, x, y};
}

void DruvEdgePointHelper::Rect(int32_t* x, int32_t* y, int32_t* width, int32_t* height) const {
  *x = *y = *width = *height = 0;
  if (!port_window_) return;
  port_window_->GetPosition(x, y);
  port_window_->GetSize(width, height);
}

void DruvEdgePointHelper::Send(const DruvEdgePoint& point) {
  DruvHostMessage message;
  message.words[0] = point.quarter_turns;
  message.words[1] = point.x;
  message.words[2] = point.y;
  sender_.Send(window_, CODE_EDGE_POINT, &message);
}

void DruvEdgePointHelper::SendEdgePoint(int32_t angle) {
  int32_t x, y, width, height;
  Rect(&x, &y, &width, &height);
  Send(EdgeMiddle(angle, x, y, width, height));
}

void DruvEdgePointHelper::SendClampedPoint(int32_t angle, int32_t px, int32_t py) {
  int32_t x, y, width, height;
  Rect(&x, &y, &width, &height);
  Send(EdgeClamped(angle, px, py, width, height));
}
