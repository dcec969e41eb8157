// DruvCallRecord: one call carried from a calling thread to the core thread.
// The maker allocates it from the core allocator and fills it; who frees it
// depends on its mode (see DruvAsyncQueue). The words after the keep flag are
// the queue's own bookkeeping.
#pragma once

#include <cstdint>

struct DruvCallRecord {
  static constexpr int ARGUMENT_COUNT = 17;

  uint32_t call_type = 0;
  // The calling thread's wait event for a synchronous call; null otherwise.
  void* wait_event = nullptr;
  // 1 until an implementation stores its answer, so a type without a case
  // answers 1 rather than whatever the memory held.
  int32_t result = 1;
  uint32_t argument_count = 0;
  uintptr_t arguments[ARGUMENT_COUNT] = {};
  // 1: the maker reads argument words back and frees the record itself.
  uint32_t keep = 0;

  // Bit i set: argument i is a copy from the core allocator that the
  // dispatcher frees once the implementation has run.
  uint32_t copies = 0;
  // Under the queue lock: the record has run (a synchronous caller owns it
  // again), or its caller stopped waiting (the dispatcher frees it).
  bool done = false;
  bool abandoned = false;
};

// A zeroed record from the core allocator, or null when memory runs out.
DruvCallRecord* DruvNewRecord(uint32_t call_type);
// Frees the copies still marked in the record, then the record. Null is fine.
void DruvFreeRecord(DruvCallRecord* record);
// Frees the copies marked in the record and clears the marks.
void DruvFreeRecordCopies(DruvCallRecord* record);
