#include "embed/listeners/druv_host_sender.h"

#include "embed/druv_instance.h"

int32_t DruvHostSender::Send(void* window, int32_t code, DruvHostMessage* message) const {
  if (!instance_) return 0;
  DruvHostCallback callback = instance_->GetHostCallback();
  if (!callback) return 0;
  return callback(instance_, window, code, message);
}

HostText::HostText(std::u16string_view text, bool oom_on_failure) {
  if (text.empty()) return;
  if (text.size() > static_cast<size_t>(INT32_MAX / 4) ||
      text_.SetUtf8(text.data(), static_cast<int>(text.size())).IsError()) {
    failed_ = true;
    if (oom_on_failure) failure_text_ = "OOM";
  }
}
