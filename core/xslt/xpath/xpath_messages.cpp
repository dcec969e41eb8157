#include "core/xslt/xpath/xpath_messages.h"

#include <cstring>

uint32_t XPathPackLocation(int32_t start, int32_t end) noexcept {
  auto clamp = [](int32_t at) {
    return static_cast<uint32_t>(at < 0 ? 0 : at > 0xFFFE ? 0xFFFE : at);
  };
  return clamp(start) | (clamp(end) << 16);
}

void XPathComposeMessage(UniString* out, const char* prefix, const char* message,
                         const uni_char* inserted, int32_t inserted_length) noexcept {
  if (!out) return;
  const char* quotes = nullptr;
  for (const char* at = std::strstr(message, "''"); at; at = std::strstr(at + 1, "''")) quotes = at;
  Status status = out->SetFrom8(prefix);
  if (!quotes) {
    if (status == STATUS_OK) status = out->Append8(message);
  } else {
    const int32_t head = static_cast<int32_t>(quotes - message) + 1;
    if (status == STATUS_OK) status = out->Append8(message, head);
    if (status == STATUS_OK && inserted_length > 0) status = out->Append(inserted, inserted_length);
    if (status == STATUS_OK) status = out->Append8(quotes + 1);
  }
  if (status != STATUS_OK) (void)out->Set(nullptr);
}
