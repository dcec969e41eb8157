// How a DRUV_ function carries its call: on the calling thread in direct
// mode (and on the core thread itself), else as a call record posted to the
// core thread. The family of call functions is built over DruvMakeCall.
//
// Threads: any thread.
#pragma once

#include <cstdint>

#include "embed/druv_call_record.h"

enum class DruvCallMode { ASYNC, SYNC, SYNC_KEEP };

// The argument words as the maker fills them; bit i of copies marks word i
// as a copy from the core allocator that the call frees once it has run.
struct DruvCallArguments {
  uintptr_t words[DruvCallRecord::ARGUMENT_COUNT] = {};
  uint32_t count = 0;
  uint32_t copies = 0;
};

// Whether a call of the type made now runs its implementation at once: no
// record, no copies.
bool DruvCallRunsDirectly(uint32_t type);

// Runs or posts one call. Direct: the implementation's answer. Marshalled:
// 0 for an asynchronous call, the answer of a synchronous one (1 when the
// wait failed), failure when the record cannot be allocated. With
// SYNC_KEEP the written-back words come back in arguments. -2 after
// DRUV_Shutdown. The copies are released on every path.
int32_t DruvMakeCall(uint32_t type, DruvCallArguments* arguments, DruvCallMode mode,
                     int32_t failure);
