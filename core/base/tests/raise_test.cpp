/*
 * Checks how a raised status travels from the raising code to the nearest RecoveryFrame::Run,
 * which hands it back as its result. A body that finishes normally yields STATUS_OK or the status
 * it returns. On the way out, OnRaise cleanups and LocalGuard objects act only if a raise passes
 * them, so the tests record what ran and compare it with the path taken.
 */
#include "core/base/status/raise.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/memory/own.h"

namespace {

TEST(RaiseTest, StatusesArriveAtTheFrame) {
  struct Case {
    Status raised;
    // Raising STATUS_OK arrives as STATUS_ERROR, so a caller never mistakes a raise for success.
    // The other statuses listed arrive unchanged, even positive ones.
    Status caught;
  } cases[] = {{STATUS_OK, STATUS_ERROR},
               {STATUS_ERROR, STATUS_ERROR},
               {STATUS_NO_MEMORY, STATUS_NO_MEMORY},
               {STATUS_LOW_MEMORY, STATUS_LOW_MEMORY},
               {Status(2), Status(2)},
               {Status(1), Status(1)}};
  for (const Case& c : cases) {
    EXPECT_EQ(RecoveryFrame::Run([&] { RaiseFailure(c.raised); }), c.caught) << c.raised.Value();
  }
  EXPECT_EQ(RecoveryFrame::Run([] { RaiseNoMemory(); }), STATUS_NO_MEMORY);
  EXPECT_EQ(RecoveryFrame::Run([] { return Status(7); }), Status(7));
  EXPECT_EQ(RecoveryFrame::Run([] { throw std::bad_alloc(); }), STATUS_NO_MEMORY);
}

TEST(RaiseTest, RaiseIfErrorRaisesOnlyFailures) {
  struct Case {
    Status given;
    // STATUS_OK here means that nothing was raised and the body reached its end, which is why the
    // given Status(3) is not what arrives.
    Status arrived;
  } cases[] = {{STATUS_OK, STATUS_OK},
               {Status(3), STATUS_OK},
               {STATUS_ERROR, STATUS_ERROR},
               {STATUS_LOW_MEMORY, STATUS_LOW_MEMORY}};
  for (const Case& c : cases) {
    EXPECT_EQ(RecoveryFrame::Run([&] { RaiseIfError(c.given); }), c.arrived) << c.given.Value();
  }
}

TEST(RaiseTest, CleanupsRunInnermostFirstUpToTheNearestFrame) {
  std::vector<std::string> order;
  Status outer = RecoveryFrame::Run([&] {
    auto a = OnRaise([&] { order.push_back("outer"); });
    Status inner = RecoveryFrame::Run([&] {
      auto b = OnRaise([&] { order.push_back("b"); });
      {
        auto c = OnRaise([&] { order.push_back("c"); });
        RaiseFailure(STATUS_OUT_OF_RANGE);
      }
    });
    // The inner frame has absorbed the first raise, so the outer body carries on here. Its own
    // cleanup runs only on the second raise.
    order.push_back("inner caught " + std::to_string(inner.Value()));
    RaiseFailure(STATUS_MISSING);
  });
  EXPECT_EQ(outer, STATUS_MISSING);
  EXPECT_EQ(order, (std::vector<std::string>{"c", "b", "inner caught -4", "outer"}));
}

TEST(RaiseTest, CleanupsStayQuietOnNormalExitAndWhenPopped) {
  int runs = 0;
  Status s = RecoveryFrame::Run([&] {
    { auto quiet = OnRaise([&] { ++runs; }); }
    auto popped = OnRaise([&] { ++runs; });
    popped.Pop();
    RaiseFailure(STATUS_ERROR);
  });
  EXPECT_EQ(s, STATUS_ERROR);
  EXPECT_EQ(runs, 0);
}

struct Counted {
  static int alive;
  Counted() { ++alive; }
  ~Counted() { --alive; }
};
int Counted::alive = 0;

TEST(RaiseTest, LocalGuardDeletesOnlyWhenARaisePasses) {
  Own<Counted> kept;
  Status ok = RecoveryFrame::Run([&] {
    LocalGuard<Counted> guard(new Counted);
    // Release takes the object away from the guard, so kept is then its sole owner and alive stays
    // at 1 after the frame ends.
    kept.reset(guard.Release());
  });
  EXPECT_EQ(ok, STATUS_OK);
  EXPECT_EQ(Counted::alive, 1);
  kept.reset();

  Status failed = RecoveryFrame::Run([&] {
    LocalGuard<Counted> guard(new Counted);
    RaiseFailure(STATUS_NO_MEMORY);
  });
  EXPECT_EQ(failed, STATUS_NO_MEMORY);
  EXPECT_EQ(Counted::alive, 0);
}

}  // namespace
