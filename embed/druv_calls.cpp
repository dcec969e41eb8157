#include "embed/druv_calls.h"

#include "embed/druv_async_queue.h"
#include "embed/druv_numbers.h"

bool DruvCallRunsDirectly(uint32_t type) {
  DruvAsyncQueue& queue = DruvAsyncQueue::Get();
  if (queue.OnCoreThread()) return true;
  return !queue.Marshalled() && !DruvCallAlwaysPosts(type);
}

int32_t DruvMakeCall(uint32_t type, DruvCallArguments* arguments, DruvCallMode mode,
                     int32_t failure) {
  DruvAsyncQueue& queue = DruvAsyncQueue::Get();
  DruvCallRecord local;
  local.call_type = type;
  local.argument_count = arguments->count;
  for (int i = 0; i < DruvCallRecord::ARGUMENT_COUNT; ++i) local.arguments[i] = arguments->words[i];
  local.copies = arguments->copies;
  arguments->copies = 0;
  if (queue.Stopped()) {
    DruvFreeRecordCopies(&local);
    return -2;
  }
  if (DruvCallRunsDirectly(type)) {
    int32_t result = queue.RunNow(&local);
    DruvFreeRecordCopies(&local);
    if (mode == DruvCallMode::SYNC_KEEP) {
      for (int i = 0; i < DruvCallRecord::ARGUMENT_COUNT; ++i)
        arguments->words[i] = local.arguments[i];
    }
    return result;
  }
  DruvCallRecord* record = DruvNewRecord(type);
  void* event = mode == DruvCallMode::ASYNC ? nullptr : queue.CallerWaitEvent();
  if (!record || (mode != DruvCallMode::ASYNC && !event)) {
    DruvFreeRecordCopies(&local);
    DruvFreeRecord(record);
    return failure;
  }
  record->argument_count = local.argument_count;
  for (int i = 0; i < DruvCallRecord::ARGUMENT_COUNT; ++i)
    record->arguments[i] = local.arguments[i];
  record->copies = local.copies;
  record->wait_event = event;
  record->keep = mode == DruvCallMode::SYNC_KEEP ? 1 : 0;
  bool taken_back = false;
  const bool pointer_move =
      type == DRUV_CALL_SEND_POINTER_EVENT && local.arguments[0] == DRUV_POINTER_MOVE;
  bool out_of_memory = false;
  int32_t result =
      queue.Post(record, &taken_back, pointer_move && mode == DruvCallMode::ASYNC, &out_of_memory);
  if (out_of_memory) return failure;
  if (taken_back) {
    for (int i = 0; i < DruvCallRecord::ARGUMENT_COUNT; ++i)
      arguments->words[i] = record->arguments[i];
    DruvFreeRecord(record);
  }
  return result;
}
