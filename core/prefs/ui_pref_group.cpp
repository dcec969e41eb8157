// The trusted-protocol list of the user-interface group.
#include <string_view>

#include "core/base/strings/byte_string.h"
#include "core/base/strings/cstring8.h"
#include "core/base/status/raise.h"
#include "core/prefs/ini_file.h"
#include "core/prefs/pref_groups.h"
#include "core/prefs/pref_number_text.h"

namespace {

// "kind,application": the kind a decimal number (0 when there is none), the
// application the rest of the text, which may hold commas of its own.
int32_t ParseKind(const char* value, const char** application) noexcept {
  // The application pointer runs into value itself, so it is good only while the owner of that
  // text lives. "2, run,fast" gives 2 and "run,fast"; without a comma the application is empty.
  const char* p = value;
  while (*p && *p != ',') ++p;
  int32_t kind = 0;
  if (!ParseUnsignedDecimal(std::string_view(value, static_cast<size_t>(p - value)), &kind)) kind = 0;
  if (*p == ',') ++p;
  while (IsBlank(*p)) ++p;
  *application = p;
  return kind;
}

Status SetApplication(const char* text, UniString* out) {
  // ParseKind has skipped the leading blanks, so cutting the trailing ones here finishes the trim.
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
  // A missing section is simply no match; other failures are raised, as the returned index could
  // not tell them apart from that.
  if (status == STATUS_MISSING) return -1;
  RaiseIfError(status);
  // The same limit holds in GetTrustedProtocol, so an index found here can be asked for there.
  for (int32_t i = 0; i < section.EntryCount() && i < TRUSTED_PROTOCOL_MAX; ++i) {
    const IniEntry* entry = section.Entry(i);
    if (StrCompareNoCase(entry->key.CStr(), scheme8.CStr()) != 0) continue;
    const char* application = nullptr;
    int32_t kind = ParseKind(entry->value.CStr(), &application);
    if (handler) RaiseIfError(SetApplication(application, handler));
    if (external) *external = kind == TRUSTED_PROTOCOL_SYSTEM || kind == TRUSTED_PROTOCOL_APPLICATION;
    return i;
  }
  return -1;
}

// Hands errors back as a status instead of raising. The section is read anew on each call, so an
// index may mean another entry once the section has changed.
Status UiPrefGroup::GetTrustedProtocol(int32_t index, int32_t* kind, UniString* application) const {
  if (index < 0 || index >= TRUSTED_PROTOCOL_MAX || !File()) return STATUS_OUT_OF_RANGE;
  IniSection section;
  Status status = File()->ReadSection(TRUSTED_PROTOCOLS, &section);
  if (status == STATUS_MISSING) return STATUS_OUT_OF_RANGE;
  if (status.IsError()) return status;
  if (index >= section.EntryCount()) return STATUS_OUT_OF_RANGE;
  const char* text = nullptr;
  int32_t found = ParseKind(section.Entry(index)->value.CStr(), &text);
  // Set before the kind is written, so when this fails the kind keeps its old value.
  status = SetApplication(text, application);
  if (status.IsError()) return status;
  *kind = found;
  return STATUS_OK;
}
