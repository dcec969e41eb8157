/*
 * Checks that a window's procedure can be replaced, chained to and put back, and that window
 * properties hold the data such a replacement needs. DoubleProc doubles the WM_USER parameter, and
 * ChainProc finds the procedure it replaced in the "Previous" property and adds one to its answer,
 * so the number that comes back tells which procedures ran. Sent and posted messages are both
 * tried. The property has to be in place before a message reaches ChainProc, and the procedure is
 * put back before messages are sent again.
 */
#include <gtest/gtest.h>

#include "wince/kernel.h"
#include "wince/stand_in.h"
#include "wince/testing/device_fixture.h"
#include "wince/window.h"

namespace wince {
namespace {

using WindowSubclassTest = DeviceFixture;

LRESULT DoubleProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_USER) return static_cast<LRESULT>(wparam * 2);
  return DefWindowProcW(window, message, wparam, lparam);
}

// Adds one to what the procedure it replaced answers, found through the
// window's property.
LRESULT ChainProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // The property is looked up on each message, so the procedure needs no global and could serve
  // several windows with different predecessors.
  auto previous = reinterpret_cast<WNDPROC>(GetPropW(window, u"Previous"));
  LRESULT answer = CallWindowProcW(previous, window, message, wparam, lparam);
  return message == WM_USER ? answer + 1 : answer;
}

TEST_F(WindowSubclassTest, ReplacedProcedureGetsEveryLaterMessageAndChainsToThePrevious) {
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = &DoubleProc;
  window_class.lpszClassName = u"Subclassed";
  ASSERT_NE(RegisterClassW(&window_class), 0);
  HWND window = CreateWindowExW(0, u"Subclassed", u"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);

  intptr_t previous = SetWindowLongPtrW(window, GWL_WNDPROC, reinterpret_cast<intptr_t>(&ChainProc));
  EXPECT_EQ(previous, reinterpret_cast<intptr_t>(&DoubleProc));
  // No message is sent between the replacement and this call, as ChainProc has no procedure to
  // call until the property is set.
  ASSERT_TRUE(SetPropW(window, u"Previous", reinterpret_cast<HANDLE>(previous)));
  EXPECT_EQ(GetWindowLongPtrW(window, GWL_WNDPROC), reinterpret_cast<intptr_t>(&ChainProc));
  // DoubleProc answers 4 * 2 = 8 and ChainProc adds one, giving 9. The posted 10 below gives 21
  // the same way, through DispatchMessageW.
  EXPECT_EQ(SendMessageW(window, WM_USER, 4, 0), 9);
  ASSERT_TRUE(PostMessageW(window, WM_USER, 10, 0));
  MSG message;
  ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(DispatchMessageW(&message), 21);

  // Putting the previous one back undoes the replacement.
  EXPECT_EQ(RemovePropW(window, u"Previous"), reinterpret_cast<HANDLE>(previous));
  EXPECT_EQ(GetPropW(window, u"Previous"), nullptr);
  SetWindowLongPtrW(window, GWL_WNDPROC, previous);
  EXPECT_EQ(SendMessageW(window, WM_USER, 4, 0), 8);

  // A null procedure and an index of 0 are both refused with 0. The window keeps DoubleProc, as
  // the answer 2 for a parameter of 1 shows below.
  EXPECT_EQ(SetWindowLongPtrW(window, GWL_WNDPROC, 0), 0);
  EXPECT_EQ(SetWindowLongPtrW(window, 0, previous), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(SendMessageW(window, WM_USER, 1, 0), 2);

  ASSERT_TRUE(SetPropW(window, u"Kept", reinterpret_cast<HANDLE>(intptr_t{5})));
  EXPECT_TRUE(DestroyWindow(window));
  // Destroying the window drops its properties, and its old handle then refuses new ones.
  EXPECT_EQ(GetPropW(window, u"Kept"), nullptr);
  EXPECT_FALSE(SetPropW(window, u"Kept", reinterpret_cast<HANDLE>(intptr_t{5})));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  EXPECT_EQ(SetWindowLongPtrW(window, GWL_WNDPROC, previous), 0);
  UnregisterClassW(u"Subclassed", nullptr);
}

TEST_F(WindowSubclassTest, PropertiesAreNamedPerWindowAndRefuseNullData) {
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = &DoubleProc;
  window_class.lpszClassName = u"Props";
  ASSERT_NE(RegisterClassW(&window_class), 0);
  HWND first = CreateWindowExW(0, u"Props", u"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  HWND second = CreateWindowExW(0, u"Props", u"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  HANDLE one = reinterpret_cast<HANDLE>(intptr_t{1});
  HANDLE two = reinterpret_cast<HANDLE>(intptr_t{2});
  ASSERT_TRUE(SetPropW(first, u"Name", one));
  EXPECT_EQ(GetPropW(second, u"Name"), nullptr);
  EXPECT_TRUE(SetPropW(first, u"Name", two));  // replaces
  EXPECT_EQ(GetPropW(first, u"Name"), two);
  // Property names are told apart by case, unlike the version look-ups' sub-block names.
  EXPECT_EQ(GetPropW(first, u"name"), nullptr);
  // GetPropW answers null for a missing property, so stored null data could not be told from none.
  // The refused call leaves nothing behind to remove.
  EXPECT_FALSE(SetPropW(first, u"Other", nullptr));
  EXPECT_EQ(RemovePropW(first, u"Other"), nullptr);
  DestroyWindow(first);
  DestroyWindow(second);
  UnregisterClassW(u"Props", nullptr);
}

}  // namespace
}  // namespace wince
