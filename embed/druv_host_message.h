// DruvHostMessage: the payload of a message to the host, 19 pointer-sized
// words w0 to w18. Every sender zeroes the whole record before it fills the
// words its code names; texts in it belong to the sender and live only for
// the call.
#pragma once

#include <cstdint>

struct DruvHostMessage {
  static constexpr int WORD_COUNT = 19;
  intptr_t words[WORD_COUNT] = {};
};

// The host's callback: (instance data, embedded window or null, code,
// payload or null). Called on the core thread.
using DruvHostCallback = int32_t (*)(void* instance_data, void* window, int32_t code,
                                     DruvHostMessage* message);
