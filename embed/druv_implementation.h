// DruvImplementation: what runs behind the call types: the globals (call
// types 0 and 4), the instance (18 and 19) and its core slices, and the
// implementation of every other type with a case. The queue runs them on
// the calling thread in direct mode and on the core thread afterwards.
#pragma once

#include <cstdint>

#include "embed/druv_call_record.h"
#include "embed/druv_host_message.h"

class DruvImplementation {
 public:
  virtual ~DruvImplementation() = default;

  virtual int32_t InitGlobals() = 0;
  virtual int32_t DestroyGlobals() = 0;
  // Writes the instance (null on failure) through out; the instance sends
  // its host messages through callback with instance data the instance.
  virtual int32_t CreateInstance(void** out, DruvHostCallback callback,
                                 const void* startup_info) = 0;
  virtual int32_t DestroyInstance(void* instance) = 0;
  // Core::RunSlice of the instance's core.
  virtual int32_t RunCoreSlice(void* instance, bool* handled) = 0;

  // Runs the record's implementation with its argument words, stores its
  // answer in the result and writes in/out words back. Only types with a
  // case come here.
  virtual void Run(DruvCallRecord* record) = 0;
};
