// What the document view asks of the objects above it: the navigation
// manager that owns it and that manager's browser window. The documents
// and the embedding layer implement these; the display's tests use doubles.
//
// Core thread only.
#pragma once

#include "core/base/status/status.h"

class ViewWindow {
 public:
  virtual ~ViewWindow();
  // Shows a failure to the user (out of memory while painting).
  virtual void RaiseErrorStatus(Status status) = 0;
};

class ViewNavigationManager {
 public:
  virtual ~ViewNavigationManager();
  // Null while the manager has no window.
  virtual ViewWindow* GetWindow() = 0;
};
