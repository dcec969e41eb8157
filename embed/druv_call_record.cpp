#include "embed/druv_call_record.h"

#include <new>

#include "core/base/memory/core_alloc.h"

DruvCallRecord* DruvNewRecord(uint32_t call_type) {
  void* block = CoreAlloc(sizeof(DruvCallRecord));
  if (!block) return nullptr;
  auto* record = new (block) DruvCallRecord;
  record->call_type = call_type;
  return record;
}

void DruvFreeRecordCopies(DruvCallRecord* record) {
  for (int i = 0; i < DruvCallRecord::ARGUMENT_COUNT; ++i) {
    if (!(record->copies & (1u << i))) continue;
    CoreFree(reinterpret_cast<void*>(record->arguments[i]));
    record->arguments[i] = 0;
  }
  record->copies = 0;
}

void DruvFreeRecord(DruvCallRecord* record) {
  if (!record) return;
  DruvFreeRecordCopies(record);
  record->~DruvCallRecord();
  CoreFree(record);
}
