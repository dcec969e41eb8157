#include "core/base/status/raise.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(RaiseTest, StatusesArriveAtTheFrame) {
  struct Case {
    int32_t raised;
    int32_t caught;
  } cases[] = {{0, -1}, {-1, -1}, {-2, -2}, {-4097, -4097}, {2, 2}, {1, 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(RecoveryFrame::Run([&] { RaiseFailure(c.raised); }), c.caught) << c.raised;
  }
  EXPECT_EQ(RecoveryFrame::Run([] { RaiseNoMemory(); }), STATUS_NO_MEMORY);
  EXPECT_EQ(RecoveryFrame::Run([] { return Status(7); }), 7);
  EXPECT_EQ(RecoveryFrame::Run([] { throw std::bad_alloc(); }), STATUS_NO_MEMORY);
}

TEST(RaiseTest, RaiseIfFailedPassesNonNegative) {
  EXPECT_EQ(RecoveryFrame::Run([] { return RaiseIfFailed(3); }), 3);
  EXPECT_EQ(RecoveryFrame::Run([] { return RaiseIfFailed(0); }), 0);
  EXPECT_EQ(RecoveryFrame::Run([] { return RaiseIfFailed(-5); }), -5);
}

TEST(RaiseTest, CleanupsRunInnermostFirstUpToTheNearestFrame) {
  std::vector<std::string> order;
  Status outer = RecoveryFrame::Run([&] {
    auto a = OnRaise([&] { order.push_back("outer"); });
    Status inner = RecoveryFrame::Run([&] {
      auto b = OnRaise([&] { order.push_back("b"); });
      {
        auto c = OnRaise([&] { order.push_back("c"); });
        RaiseFailure(-4);
      }
    });
    order.push_back("inner caught " + std::to_string(inner));
    RaiseFailure(-3);
  });
  EXPECT_EQ(outer, -3);
  EXPECT_EQ(order, (std::vector<std::string>{"c", "b", "inner caught -4", "outer"}));
}

TEST(RaiseTest, CleanupsStayQuietOnNormalExitAndWhenPopped) {
  int runs = 0;
  Status s = RecoveryFrame::Run([&] {
    { auto quiet = OnRaise([&] { ++runs; }); }
    auto popped = OnRaise([&] { ++runs; });
    popped.Pop();
    RaiseFailure(-1);
  });
  EXPECT_EQ(s, -1);
  EXPECT_EQ(runs, 0);
}

struct Counted {
  static int alive;
  Counted() { ++alive; }
  ~Counted() { --alive; }
};
int Counted::alive = 0;

TEST(RaiseTest, LocalGuardDeletesOnlyWhenARaisePasses) {
  Counted* kept = nullptr;
  Status ok = RecoveryFrame::Run([&] {
    LocalGuard<Counted> guard(new Counted);
    kept = guard.Release();
  });
  EXPECT_EQ(ok, 0);
  EXPECT_EQ(Counted::alive, 1);
  delete kept;

  Status failed = RecoveryFrame::Run([&] {
    LocalGuard<Counted> guard(new Counted);
    RaiseFailure(-2);
  });
  EXPECT_EQ(failed, -2);
  EXPECT_EQ(Counted::alive, 0);
}

}  // namespace
