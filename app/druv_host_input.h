// DruvHostInput: the program's input manager and what the host's input does
// to it. The router is made with the instance's modules (before they start,
// so the widgets find it), takes the shortcuts of "input.ini" (the user's
// file over the one shipped into the global folder) once they have started,
// and goes after the instance's windows and modules. The host's key events
// reach it as key downs, repeats, typed keys and releases; its pointer
// events as the start and end of a gesture.
//
// Threads: the thread that runs implementations (the calling thread before
// the first wake, the core thread afterwards).
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/prefs/input/input_router.h"

class FolderTable;

class DruvHostInput {
 public:
  DruvHostInput() noexcept = default;
  ~DruvHostInput() { Destroy(); }
  DruvHostInput(const DruvHostInput&) = delete;
  DruvHostInput& operator=(const DruvHostInput&) = delete;

  // None is made while another router is current: that one gets the input.
  [[nodiscard]] Status Create();
  // Missing files are an empty layer; lines that do not parse are skipped.
  [[nodiscard]] Status LoadShortcuts(const FolderTable& folders);
  void Destroy() noexcept;
  InputRouter* Router() const noexcept { return router_.get(); }

  // The host's key event (direction 0 press, 1 release): 0; -3 for another
  // direction or a key that maps to nothing; -2 without the embedding's
  // globals.
  static int32_t KeyEvent(intptr_t direction, intptr_t host_key, intptr_t state);
  // -3 for a pointer event the views refuse (a kind other than move, press
  // and release, or button 4 pressed or released); 0 otherwise.
  static int32_t CheckPointerEvent(intptr_t kind, intptr_t button);
  // A pointer event the views took: the held modifiers are cleared and the
  // point goes to the router's gesture tracking.
  static void PointerEventTaken(intptr_t kind, intptr_t x, intptr_t y);

 private:
  Own<InputRouter> router_;
};
