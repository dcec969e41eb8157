/*
 * Forwards the host's lifecycle calls to the one DruvAsyncQueue, which holds the platform and the
 * implementation. DruvInstall must come first, since starting the thread and building the globals
 * both rely on what it stores. The pointer event and window type calls instead pack their
 * arguments into words and go through DruvMakeCall.
 */
#include "embed/druv_interface.h"

#include "embed/druv_async_queue.h"
#include "embed/druv_calls.h"
#include "embed/druv_implementation.h"
#include "embed/druv_numbers.h"

void DruvInstall(DruvPlatform* platform, DruvImplementation* implementation) {
  DruvAsyncQueue::Get().Install(platform, implementation);
}

int32_t DRUV_Start() {
  DruvAsyncQueue& queue = DruvAsyncQueue::Get();
  // The globals are built only once the thread runs, so a failed start leaves none behind.
  if (queue.StartCoreThread() != 0) return -2;
  return queue.Implementation()->InitGlobals();
}

int32_t DRUV_CreateInstance(void** out, DruvHostCallback callback,
                            const DruvStartupInfo* startup_info) {
  return DruvAsyncQueue::Get().CreateInstance(out, callback, startup_info);
}

int32_t DRUV_Wake(void*) {
  DruvAsyncQueue::Get().WakeOrSwitch();
  return -2;
}

void DRUV_BeginUserInput() { DruvAsyncQueue::Get().BeginUserInput(); }

void DRUV_EndUserInput() { DruvAsyncQueue::Get().EndUserInput(); }

int32_t DRUV_Shutdown() {
  DruvAsyncQueue::Get().Stop();
  return 0;
}

int32_t DRUV_Cleanup() { return 0; }

int32_t DRUV_SendPointerEvent(intptr_t kind, intptr_t x, intptr_t y, intptr_t button,
                              intptr_t clicks, void* view, void* owner) {
  DruvAsyncQueue& queue = DruvAsyncQueue::Get();
  // Only a marshalled call on a running queue may be folded. Button, clicks, view and owner are
  // not part of the folding; an event that is not folded is sent with all seven words.
  if (!DruvCallRunsDirectly(DRUV_CALL_SEND_POINTER_EVENT) && !queue.Stopped() &&
      queue.CoalescePointerEvent(static_cast<uintptr_t>(kind), static_cast<uintptr_t>(x),
                                 static_cast<uintptr_t>(y))) {
    return 0;
  }
  DruvCallArguments arguments;
  const intptr_t words[] = {kind,
                            x,
                            y,
                            button,
                            clicks,
                            reinterpret_cast<intptr_t>(view),
                            reinterpret_cast<intptr_t>(owner)};
  for (intptr_t word : words) arguments.words[arguments.count++] = static_cast<uintptr_t>(word);
  return DruvMakeCall(DRUV_CALL_SEND_POINTER_EVENT, &arguments, DruvCallMode::ASYNC, -1);
}

int32_t DRUV_GetWindowType(void* window) {
  DruvCallArguments arguments;
  arguments.words[0] = reinterpret_cast<uintptr_t>(window);
  arguments.count = 1;
  // Synchronous because the caller needs the window's type as the return value.
  return DruvMakeCall(DRUV_CALL_GET_WINDOW_TYPE, &arguments, DruvCallMode::SYNC, 0);
}
