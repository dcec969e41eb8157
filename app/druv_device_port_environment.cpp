/*
 * Joins the port to the running embedding instance. Host messages travel through a local message
 * block that is copied back after the callback, and the colour scheme is refilled from the globals
 * on each request. The scheme is a member, so the returned pointer shows later refills too.
 */
#include "app/druv_device_port_environment.h"

#include <algorithm>

#include "embed/druv_globals.h"
#include "embed/druv_host_message.h"
#include "embed/druv_instance.h"

int32_t DruvDevicePortEnvironment::SendHostMessage(int32_t code, intptr_t* words, int word_count) {
  DruvInstance* instance = DruvInstance::Get();
  DruvHostCallback callback = instance ? instance->GetHostCallback() : nullptr;
  if (!callback) return -1;
  if (!words || word_count <= 0) return callback(instance, nullptr, code, nullptr);
  // With 25 words given, only the first 19 go out and come back; the caller's other 6 stay
  // untouched.
  const int count = std::min(word_count, DruvHostMessage::WORD_COUNT);
  DruvHostMessage message;
  std::copy(words, words + count, message.words);
  const int32_t answer = callback(instance, nullptr, code, &message);
  std::copy(message.words, message.words + count, words);
  return answer;
}

// The colour words must end exactly at the table's end: 51 + 17 = 68 entries.
static_assert(DruvDevicePortEnvironment::FIRST_COLOUR_ENTRY + DruvGlobals::COLOUR_WORD_COUNT == UiColourScheme::ENTRY_COUNT);

const UiColourScheme* DruvDevicePortEnvironment::ColourScheme() {
  DruvGlobals* globals = DruvGlobals::Get();
  if (!globals) return nullptr;
  for (int i = 0; i < DruvGlobals::COLOUR_WORD_COUNT; ++i) {
    scheme_.entries[FIRST_COLOUR_ENTRY + i] = static_cast<int32_t>(globals->ColourWord(i));
  }
  // The base colour is w7's red, green and blue; the scrollbar colour w3's
  // first three bytes.
  uint8_t bytes[4];
  globals->ColourBytes(7, bytes);
  std::copy(bytes + 1, bytes + 4, scheme_.base_colour);
  globals->ColourBytes(3, bytes);
  std::copy(bytes, bytes + 3, scheme_.scrollbar_colour);
  return &scheme_;
}
