/*
 * Runs two servers at once, checks that their displays differ and that xwd can read the first
 * one's root window, then that Stop ends and reaps it and a second Stop gives -1.
 */
#include "testing/xvfb_peer.h"

#include <signal.h>

#include <cstdlib>

#include "gtest/gtest.h"

namespace nimbo_testing {
namespace {

TEST(XvfbPeerTest, ServesADisplayOfItsOwnUntilStopped) {
  XvfbPeer first;
  XvfbPeer second;
  ASSERT_TRUE(first.Start(320, 240)) << first.Error();
  ASSERT_TRUE(second.Start(64, 48)) << second.Error();
  EXPECT_NE(first.Display(), second.Display());
  std::string probe = "DISPLAY=" + first.Display() + " xwd -root -silent > /dev/null";
  EXPECT_EQ(std::system(probe.c_str()), 0);
  pid_t pid = first.Pid();
  EXPECT_NE(first.Stop(), -1);
  EXPECT_NE(kill(pid, 0), 0);
  EXPECT_EQ(first.Stop(), -1);
}

}  // namespace
}  // namespace nimbo_testing
