/*
 * Builds an error text by appending to a UniString one piece at a time, each append running only
 * if those before it succeeded.
 */
#include "core/xslt/xpath/xpath_messages.h"

#include <cstring>

void XPathComposeMessage(UniString* out, const char* prefix, const char* message,
                         const uni_char* inserted, int32_t inserted_length) noexcept {
  if (!out) return;
  const char* quotes = nullptr;
  for (const char* at = std::strstr(message, "''"); at; at = std::strstr(at + 1, "''")) quotes = at;
  Status status = out->SetFrom8(prefix);
  if (!quotes) {
    if (status == STATUS_OK) status = out->Append8(message);
  } else {
    // The head keeps the opening quote and the tail starts at the closing one: "bad ''" with x
    // inserted appends "bad '", x and "'".
    const int32_t head = static_cast<int32_t>(quotes - message) + 1;
    if (status == STATUS_OK) status = out->Append8(message, head);
    if (status == STATUS_OK && inserted_length > 0) status = out->Append(inserted, inserted_length);
    if (status == STATUS_OK) status = out->Append8(quotes + 1);
  }
  if (status != STATUS_OK) (void)out->Set(nullptr);
}
