// DruvEdgePointHelper: the point on an edge of the embedded window's
// rectangle that an angle names, for host message 47: the middle of the
// edge, or a given point moved onto it.
//
// Threads: the core thread.
#pragma once

#include <cstdint>

#include "embed/druv_listener.h"
#include "embed/listeners/druv_host_sender.h"

class PortWindow;

struct DruvEdgePoint {
  int32_t quarter_turns;
  int32_t x;
  int32_t y;
};

class DruvEdgePointHelper final : public DruvListener {
 public:
  static constexpr int32_t CODE_EDGE_POINT = 47;

  DruvEdgePointHelper(DruvInstance* instance, void* window, PortWindow* port_window) noexcept
      : sender_(instance), window_(window), port_window_(port_window) {}

  // Quarter turns 0 right, 1 top, 2 left, 3 bottom of {x, y, width, height}.
  static DruvEdgePoint EdgeMiddle(int32_t angle, int32_t x, int32_t y, int32_t width, int32_t height);
  static DruvEdgePoint EdgeClamped(int32_t angle, int32_t px, int32_t py, int32_t width, int32_t height);

  void SendEdgePoint(int32_t angle);
  void SendClampedPoint(int32_t angle, int32_t px, int32_t py);

 private:
  void Send(const DruvEdgePoint& point);
  void Rect(int32_t* x, int32_t* y, int32_t* width, int32_t* height) const;

  DruvHostSender sender_;
  void* window_;
  PortWindow* port_window_;
};
