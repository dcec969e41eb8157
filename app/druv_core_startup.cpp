#include "app/druv_core_startup.h"

#include "app/core_composition.h"
#include "app/druv_host_input.h"
#include "core/base/module/core.h"
#include "embed/druv_globals.h"
#include "embed/druv_instance.h"
#include "embed/druv_numbers.h"

namespace {

constexpr uint32_t SEND_WHEEL_EVENT = 15;
constexpr uint32_t SEND_KEY_EVENT = 16;
// The views' answer for a call without its view, and the view's word.
constexpr int32_t NO_VIEW = -2;
constexpr int POINTER_VIEW_WORD = 5;

}  // namespace

void DruvCoreStartup::Run(DruvCallRecord* record) {
  intptr_t words[3];
  for (int i = 0; i < 3; ++i) words[i] = static_cast<intptr_t>(record->arguments[i]);
  const auto button = static_cast<intptr_t>(record->arguments[3]);
  // Every input event's values and timing feed the random pool: a key as
  // its direction and host key, a pointer or wheel event as its kind, point
  // and button or amount.
  if (record->call_type == SEND_KEY_EVENT) {
    DruvGlobals::AddInputEntropy(static_cast<uint32_t>(words[0]), 0, 0,
                                 static_cast<uint32_t>(words[1]));
  } else if (record->call_type == DRUV_CALL_SEND_POINTER_EVENT ||
             record->call_type == SEND_WHEEL_EVENT) {
    DruvGlobals::AddInputEntropy(static_cast<uint32_t>(words[0]), static_cast<uint32_t>(words[1]),
                                 static_cast<uint32_t>(words[2]), static_cast<uint32_t>(button));
  }
  if (record->call_type == SEND_KEY_EVENT) {
    record->result = DruvHostInput::KeyEvent(words[0], words[1], words[2]);
    return;
  }
  if (record->call_type != DRUV_CALL_SEND_POINTER_EVENT) {
    embedding_.Run(record);
    return;
  }
  // A refused event moves nothing, the views' pointer included; a missing
  // view is the views' to answer first.
  const int32_t refused = DruvHostInput::CheckPointerEvent(words[0], button);
  if (refused != 0 && record->arguments[POINTER_VIEW_WORD] != 0) {
    record->result = refused;
    return;
  }
  embedding_.Run(record);
  if (record->result != NO_VIEW) DruvHostInput::PointerEventTaken(words[0], words[1], words[2]);
}

int32_t DruvCoreStartup::DestroyGlobals() {
  const int32_t answer = embedding_.DestroyGlobals();
  // The program ends here: nothing reads the core's storage any more.
  if (Core::Exists()) Core::Delete();
  return answer;
}

int32_t DruvCoreStartup::DestroyInstance(void* instance) {
  // The instance commits once more as it goes; this one tells the caller
  // whether the preferences could be written.
  if (instance && instance == DruvInstance::Get()) commit_status_ = CommitCorePreferences();
  return embedding_.DestroyInstance(instance);
}
