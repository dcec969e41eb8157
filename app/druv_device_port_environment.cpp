#include "app/druv_device_port_environment.h"

#include <algorithm>

#include "embed/druv_host_message.h"
#include "embed/druv_instance.h"

int32_t DruvDevicePortEnvironment::SendHostMessage(int32_t code, intptr_t* words, int word_count) {
  DruvInstance* instance = DruvInstance::Get();
  DruvHostCallback callback = instance ? instance->GetHostCallback() : nullptr;
  if (!callback) return -1;
  if (!words || word_count <= 0) return callback(instance, nullptr, code, nullptr);
  const int count = std::min(word_count, DruvHostMessage::WORD_COUNT);
  DruvHostMessage message;
  std::copy(words, words + count, message.words);
  const int32_t answer = callback(instance, nullptr, code, &message);
  std::copy(message.words, message.words + count, words);
  return answer;
}
