// The numbers of the embedding interface: the call types that select an
// implementation (0 to 300) and the codes of the messages sent to the host.
// They are the interface's own, apart from the core's message registry.
#pragma once

#include <cstdint>

// Call types the queue itself names.
inline constexpr uint32_t DRUV_CALL_GLOBALS_INIT = 0;
inline constexpr uint32_t DRUV_CALL_GLOBALS_DESTROY = 4;
inline constexpr uint32_t DRUV_CALL_SET_VIEW_OWNER = 5;
inline constexpr uint32_t DRUV_CALL_PAINT_VIEW = 8;
inline constexpr uint32_t DRUV_CALL_SEND_POINTER_EVENT = 11;
inline constexpr uint32_t DRUV_CALL_INSTANCE_CREATE = 18;
inline constexpr uint32_t DRUV_CALL_INSTANCE_DESTROY = 19;
inline constexpr uint32_t DRUV_CALL_CALL_STORED_FUNCTION = 172;
inline constexpr uint32_t DRUV_CALL_GET_FOCUSED_INPUT_KIND = 205;
inline constexpr uint32_t DRUV_CALL_RESERVED_237 = 237;
inline constexpr uint32_t DRUV_CALL_GET_UI_STRING = 261;
inline constexpr uint32_t DRUV_CALL_GET_WINDOW_TYPE = 271;
inline constexpr uint32_t DRUV_CALL_LAST = 300;

// Types the dispatcher has no case for: their records run nothing.
constexpr bool DruvCallHasCase(uint32_t type) {
  if (type > DRUV_CALL_LAST) return false;
  if (type == 20 || type == DRUV_CALL_RESERVED_237) return false;
  return type < 101 || type == 109 || type > 123;
}

// Types whose records are posted in direct mode too, for the core thread's
// start-up loop to run.
constexpr bool DruvCallAlwaysPosts(uint32_t type) {
  return type == DRUV_CALL_GET_FOCUSED_INPUT_KIND || type == DRUV_CALL_GET_UI_STRING;
}

// Pointer event kinds of call type 11.
inline constexpr uintptr_t DRUV_POINTER_MOVE = 0;
inline constexpr uintptr_t DRUV_POINTER_PRESS = 1;
inline constexpr uintptr_t DRUV_POINTER_RELEASE = 2;

// Host message codes the queue sends or handles itself.
inline constexpr int32_t DRUV_HOST_RUN_REQUEST =
    58;  // w0: a delay in ms, or -1 for a slice at once
inline constexpr int32_t DRUV_HOST_VIEW_PAINTED = 64;

// Thread priorities as the device numbers them.
inline constexpr int DRUV_PRIORITY_UI = 2;
inline constexpr int DRUV_PRIORITY_CORE = 3;
inline constexpr int DRUV_PRIORITY_CORE_LOWERED = 4;

// Set in the value of integer setting 16 (the minimum font size), the
// windows are not laid out again.
inline constexpr uint32_t SETTING_NO_REFORMAT = 0x40000000;
