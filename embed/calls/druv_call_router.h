// The core side of every call record: the router joins packed colour words,
// makes the checks of the call's row (the contract: a missing window,
// instance or view, a missing argument), hands the call to its group's
// implementation and writes in/out words back into the record.
//
// Threads: the thread that runs implementations (the calling thread in
// direct mode, the core thread afterwards).
#pragma once

#include <cstdint>

#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"
#include "embed/calls/druv_call_table.h"
#include "embed/druv_call_record.h"
#include "embed/druv_calls.h"

// What an implementation answers while its body has not been built.
inline constexpr int32_t DRUV_NOT_AVAILABLE = 1;

struct DruvCall {
  const DruvCallRow* row = nullptr;
  // The arguments in the row's order, packed colours joined again; an
  // implementation changes an in/out argument here.
  uintptr_t args[DruvCallRecord::ARGUMENT_COUNT] = {};
  int count = 0;

  intptr_t Int(int i) const { return static_cast<intptr_t>(args[i]); }
  template <typename T>
  T* Pointer(int i) const {
    return reinterpret_cast<T*>(args[i]);
  }
};

// Runs the record's implementation and stores its answer in the result.
void DruvRouteCall(DruvCallRecord* record);
// The same for a call that never marshals: its answer.
int32_t DruvRunDirectly(uint32_t type, DruvCallArguments* arguments);

// The first failed check of the row, or false with nothing changed.
bool DruvCheckContract(const DruvCall& call, int32_t* answer);

class DruvWindow;

// The window behind a host's handle when it is one of the instance's; null
// for any other word.
DruvWindow* DruvLiveWindow(const void* handle);

class BrowserWindow;
class EmbeddedWindowControl;

// The core's window control of a window and the browser window behind it;
// null while the window has none (or a control that is not the core's).
EmbeddedWindowControl* DruvEmbeddedControlOf(DruvWindow* window);
BrowserWindow* DruvBrowserWindowOf(DruvWindow* window);

// Replaces a window's result buffer with a UTF-8 copy of the text; false
// (the buffer empty) when the copy cannot be made.
bool DruvStoreResult(char** buffer, const uni_char* text);

// A core status as the host reads it: -2 (no memory) becomes -1.
inline int32_t DruvHostAnswer(Status status) {
  if (status == STATUS_NO_MEMORY) return -1;
  return status.IsError() ? 1 : 0;
}

// The function a host hands to call type 277 with its three words.
using DruvCoreThreadFunction = void (*)(intptr_t first, intptr_t second, intptr_t third);

// The groups' implementations; each answers the call's result.
int32_t DruvRunEmbeddingCall(DruvCall& call);
int32_t DruvRunWindowsCall(DruvCall& call);
int32_t DruvRunDocumentCall(DruvCall& call);
int32_t DruvRunBookmarksCall(DruvCall& call);
int32_t DruvRunServicesCall(DruvCall& call);
int32_t DruvRunViewsCall(DruvCall& call);
int32_t DruvRunSettingsCall(DruvCall& call);
int32_t DruvRunInterfaceCall(DruvCall& call);
