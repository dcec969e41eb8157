// The few calls the window control makes on its browser window that the
// page side is still settling; one place, so they switch over together.
//
// Threads: the core thread.
#pragma once

#include <cstdint>

class BrowserWindow;
class PortWindow;

namespace browser_window_seam {

// The window's documents paint into the platform window.
void AttachPortWindow(BrowserWindow* window, PortWindow* port_window);
void SetViewSize(BrowserWindow* window, int32_t width, int32_t height);
void SetLayoutMode(BrowserWindow* window, int32_t mode);
int32_t GetLayoutMode(const BrowserWindow* window);

}  // namespace browser_window_seam
