// The DRUV_ functions that manage the core thread, and the pointer event
// call whose moves are coalesced. Called on the host's UI thread (any
// thread may make the calls once marshalled).
#pragma once

#include <cstdint>

#include "embed/druv_host_message.h"

class DruvImplementation;
class DruvPlatform;
struct DruvStartupInfo;

// Before DRUV_Start: what the interface runs on and calls (not owned).
void DruvInstall(DruvPlatform* platform, DruvImplementation* implementation);

// Starts the core thread, then builds the globals on the calling thread:
// their status, or -2 when the core thread could not be started.
int32_t DRUV_Start();
// Builds the instance on the calling thread; its messages reach callback.
int32_t DRUV_CreateInstance(void** out, DruvHostCallback callback,
                            const DruvStartupInfo* startup_info);
// The first call switches to marshalled mode; later calls wake the core
// thread. Always -2.
int32_t DRUV_Wake(void* instance);
void DRUV_BeginUserInput();
void DRUV_EndUserInput();
// Stops the core thread, which destroys the instance and the globals. 0.
int32_t DRUV_Shutdown();
int32_t DRUV_Cleanup();

// Call type 11: kind 0 move, 1 press, 2 release; the fifth word is the
// click count. Moves are folded into a move still queued.
int32_t DRUV_SendPointerEvent(intptr_t kind, intptr_t x, intptr_t y, intptr_t button,
                              intptr_t clicks, void* view, void* owner);

// Call type 271: the window's type; 20 without window. Synchronous.
int32_t DRUV_GetWindowType(void* window);
