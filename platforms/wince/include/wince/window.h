// Message windows of the Windows CE stand-in: window classes, hidden windows
// with their procedures, a message queue per thread with post and cross-thread
// send, timers, and the wait on objects and messages together.
#pragma once

#include "wince/types.h"

namespace wince {

using WNDPROC = LRESULT (*)(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
using TIMERPROC = void (*)(HWND window, UINT message, uintptr_t id, DWORD time);

struct WNDCLASSW {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  void* hIcon;
  void* hCursor;
  void* hbrBackground;
  LPCWSTR lpszMenuName;
  LPCWSTR lpszClassName;
};

struct POINT {
  LONG x;
  LONG y;
};

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};

inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_TIMER = 0x0113;
inline constexpr UINT WM_USER = 0x0400;

inline constexpr DWORD WS_POPUP = 0x80000000u;
inline constexpr DWORD WS_CLIPCHILDREN = 0x02000000u;
inline constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000u);

inline constexpr UINT PM_NOREMOVE = 0;
inline constexpr UINT PM_REMOVE = 1;
inline constexpr DWORD QS_KEY = 0x0001;
inline constexpr DWORD QS_MOUSEMOVE = 0x0002;
inline constexpr DWORD QS_MOUSEBUTTON = 0x0004;
inline constexpr DWORD QS_POSTMESSAGE = 0x0008;
inline constexpr DWORD QS_TIMER = 0x0010;
inline constexpr DWORD QS_PAINT = 0x0020;
inline constexpr DWORD QS_ALLINPUT = 0x04FF;
inline constexpr DWORD MWMO_WAITALL = 0x0001;
inline constexpr DWORD MWMO_INPUTAVAILABLE = 0x0004;

// Answers the class atom (non-zero) or 0.
WORD RegisterClassW(const WNDCLASSW* window_class) noexcept;
BOOL UnregisterClassW(LPCWSTR class_name, HINSTANCE instance) noexcept;
// The window belongs to the creating thread; WM_CREATE is sent before it returns.
HWND CreateWindowExW(DWORD ex_style, LPCWSTR class_name, LPCWSTR title, DWORD style, int x, int y,
                     int width, int height, HWND parent, void* menu, HINSTANCE instance,
                     void* parameter) noexcept;
BOOL DestroyWindow(HWND window) noexcept;
BOOL IsWindow(HWND window) noexcept;
HWND FindWindowW(LPCWSTR class_name, LPCWSTR title) noexcept;
// The window the user works in: the one last brought forward while it
// lives, else null.
HWND GetForegroundWindow() noexcept;
BOOL SetForegroundWindow(HWND window) noexcept;
LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept;

// Named data on a window, dropped with the window. SetPropW answers FALSE
// for a null data or name; the others answer null when nothing is there.
BOOL SetPropW(HWND window, LPCWSTR name, HANDLE data) noexcept;
HANDLE GetPropW(HWND window, LPCWSTR name) noexcept;
HANDLE RemovePropW(HWND window, LPCWSTR name) noexcept;

// Only GWL_WNDPROC: the window procedure, replaced for every later message;
// the answer is the previous one (0 on failure).
inline constexpr int GWL_WNDPROC = -4;
intptr_t SetWindowLongPtrW(HWND window, int index, intptr_t value) noexcept;
intptr_t GetWindowLongPtrW(HWND window, int index) noexcept;
LRESULT CallWindowProcW(WNDPROC procedure, HWND window, UINT message, WPARAM wparam,
                        LPARAM lparam) noexcept;

// Queues the message for the window's thread (the calling thread's queue for
// a null window).
BOOL PostMessageW(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept;
BOOL PostThreadMessageW(DWORD thread_id, UINT message, WPARAM wparam, LPARAM lparam) noexcept;
void PostQuitMessage(int exit_code) noexcept;
// Calls the procedure at once on its own thread; from another thread the
// caller blocks (still answering messages sent to it) until it is handled.
LRESULT SendMessageW(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept;

// GetMessageW answers 0 for WM_QUIT, -1 on failure, otherwise non-zero.
BOOL GetMessageW(MSG* message, HWND window, UINT first, UINT last) noexcept;
BOOL PeekMessageW(MSG* message, HWND window, UINT first, UINT last, UINT remove) noexcept;
LRESULT DispatchMessageW(const MSG* message) noexcept;
BOOL TranslateMessage(const MSG* message) noexcept;

// Periodic; a null window makes a thread timer whose new id is answered.
uintptr_t SetTimer(HWND window, uintptr_t id, UINT milliseconds, TIMERPROC procedure) noexcept;
BOOL KillTimer(HWND window, uintptr_t id) noexcept;

// WAIT_OBJECT_0 + i for an object, WAIT_OBJECT_0 + count when a message (a
// posted or sent one, or a due timer) waits in the calling thread's queue.
DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* objects, BOOL wait_all,
                                DWORD milliseconds, DWORD wake_mask) noexcept;
// The same with flags. The stand-in's queue has no key, pointer or paint
// input, so the mask is not read; any message waiting counts, seen before
// or not, which is what MWMO_INPUTAVAILABLE asks and a superset otherwise.
DWORD MsgWaitForMultipleObjectsEx(DWORD count, const HANDLE* objects, DWORD milliseconds,
                                  DWORD wake_mask, DWORD flags) noexcept;

}  // namespace wince
