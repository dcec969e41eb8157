#include "embed/listeners/druv_state_listener.h"

#include <iterator>

namespace {

// Method n sets word n - 1 to value + 1, for values 0 to the maximum.
constexpr int32_t MAXIMUM_VALUE[] = {5, 1, 36, 1, 21, 4, 1};

}  // namespace

void DruvStateListener::OnStateValue(int32_t method, int32_t value) {
  if (method < 1 || method > static_cast<int32_t>(std::size(MAXIMUM_VALUE))) return;
  if (value < 0 || value > MAXIMUM_VALUE[method - 1]) return;
  DruvHostMessage message;
  message.words[method - 1] = value + 1;
  sender_.Send(window_, CODE_STATE, &message);
}

void DruvStateListener::OnStateReset() {
  DruvHostMessage message;
  message.words[7] = 1;
  sender_.Send(window_, CODE_STATE, &message);
}
