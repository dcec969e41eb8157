#include "embed/druv_call_record.h"

#include <cstring>
#include <new>

#include "core/base/memory/core_alloc.h"
#include "core/base/strings/uni_char.h"

DruvCallRecord* DruvNewRecord(uint32_t call_type) {
  void* block = CoreAlloc(sizeof(DruvCallRecord));
  if (!block) return nullptr;
  auto* record = new (block) DruvCallRecord;
  record->call_type = call_type;
  return record;
}

namespace {

// The calls whose copied texts are credentials: 81 the user name and
// password of a credential question, 202 a stored login's, 282 a site
// login's (its texts are UTF-16).
bool CopiesSecrets(uint32_t call_type) {
  return call_type == 81 || call_type == 202 || call_type == 282;
}

void Wipe(char* text) {
  volatile char* at = text;
  for (size_t n = std::strlen(text); n > 0; --n) *at++ = 0;
}

void WipeWide(uni_char* text) {
  volatile uni_char* at = text;
  while (*at) *at++ = 0;
}

}  // namespace

void DruvFreeRecordCopies(DruvCallRecord* record) {
  for (int i = 0; i < DruvCallRecord::ARGUMENT_COUNT; ++i) {
    if (!(record->copies & (1u << i))) continue;
    // Nothing of a secret stays in freed memory.
    if (CopiesSecrets(record->call_type) && record->arguments[i]) {
      if (record->call_type == 282) {
        WipeWide(reinterpret_cast<uni_char*>(record->arguments[i]));
      } else {
        Wipe(reinterpret_cast<char*>(record->arguments[i]));
      }
    }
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
