// CumulativeShares: hands an amount out over weights so that the shares
// add up to the amount exactly. The running weight is multiplied out and
// divided once per share, so no remainder is lost to rounding however many
// receivers there are.
#pragma once

#include <cstdint>

class CumulativeShares {
 public:
  // A total of 0 hands out nothing.
  CumulativeShares(int64_t amount, int64_t total) noexcept : amount_(amount), total_(total) {}

  int32_t Next(int64_t weight) noexcept {
    if (total_ <= 0) return 0;
    running_ += weight;
    const int64_t reached = amount_ * running_ / total_;
    const int64_t share = reached - given_;
    given_ = reached;
    return static_cast<int32_t>(share);
  }

 private:
  int64_t amount_;
  int64_t total_;
  int64_t running_ = 0;
  int64_t given_ = 0;
};
