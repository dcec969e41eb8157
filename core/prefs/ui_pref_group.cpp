// The trusted-protocol list of the user-interface group.
#include "core/base/strings/byte_string.h"
#include "core/base/strings/cstring8.h"
#include "core/base/status/raise.h"
#include "core/prefs/ini_file.h"
#include "core/prefs/pref_groups.h"

namespace {

bool IsBlank(char c) noexcept { return c == ' ' || c == '\t'; }

// "kind,application": the kind a decimal number (0 when there is none), the
// application the rest of the text, which may hold commas of its own.
int32_t ParseKind(const char* value, const char** application) noexcept {
  while (IsBlank(*value)) ++value;
  int32_t kind = 0;
  const char* p = value;
  // Long numbers stop growing; no kind is that large.
  for (; *p >= '0' && *p <= '9' && kind < 1000; ++p) kind = kind * 10 + (*p - '0');
  if (p == value) kind = 0;
  while (*p && *p != ',') ++p;
  if (*p == ',') ++p;
  while (IsBlank(*p)) ++p;
  *application = p;
  return kind;
}

Status SetApplication(const char* text, UniString* out) {
  int length = 0;
  while (text[length]) ++length;
  while (length > 0 && IsBlank(text[length - 1])) --length;
  return length ? out->SetFromUtf8(text, length) : out->Set(u"");
}

}  // namespace

int32_t UiPrefGroup::FindTrustedProtocol(const uni_char* scheme, UniString* handler, bool* external) const {
  if (external) *external = false;
  if (!scheme || !*scheme || !File()) return -1;
  ByteString scheme8;
  scheme8.SetUtf8OrRaise(scheme);
  IniSection section;
  Status status = File()->ReadSection(TRUSTED_PROTOCOLS, &section);
  if (status == STATUS_MISSING) return -1;
  RaiseIfFailed(status).Ignore();
  for (int32_t i = 0; i < section.EntryCount() && i < TRUSTED_PROTOCOL_MAX; ++i) {
    const IniEntry* entry = section.Entry(i);
    if (StrCompareNoCase(entry->key.CStr(), scheme8.CStr()) != 0) continue;
    const char* application = nullptr;
    int32_t kind = ParseKind(entry->value.CStr(), &application);
    if (handler) RaiseIfFailed(SetApplication(application, handler)).Ignore();
    if (external) *external = kind == TRUSTED_PROTOCOL_SYSTEM || kind == TRUSTED_PROTOCOL_APPLICATION;
    return i;
  }
  return -1;
}

Status UiPrefGroup::GetTrustedProtocol(int32_t index, int32_t* kind, UniString* application) const {
  if (index < 0 || index >= TRUSTED_PROTOCOL_MAX || !File()) return STATUS_OUT_OF_RANGE;
  IniSection section;
  Status status = File()->ReadSection(TRUSTED_PROTOCOLS, &section);
  if (status == STATUS_MISSING) return STATUS_OUT_OF_RANGE;
  if (status.IsError()) return status;
  if (index >= section.EntryCount()) return STATUS_OUT_OF_RANGE;
  const char* text = nullptr;
  int32_t found = ParseKind(section.Entry(index)->value.CStr(), &text);
  status = SetApplication(text, application);
  if (status.IsError()) return status;
  *kind = found;
  return STATUS_OK;
}
