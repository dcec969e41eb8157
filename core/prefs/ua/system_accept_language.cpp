/*
 * Fetches the device's language list, composes the header value from it and installs that as a
 * run-time default, leaving the group alone when it lacks the setting or no value results.
 */
#include "core/prefs/ua/system_accept_language.h"

#include "core/base/strings/byte_string.h"
#include "core/base/strings/uni_string.h"
#include "core/port/port_system_info.h"
#include "core/prefs/pref_group.h"
#include "core/prefs/ua/accept_language.h"

Status FillAcceptLanguage(PrefGroup* network, PortSystemInfo* system) {
  if (!network || !system) return STATUS_OK;
  int32_t index = network->FindString(ACCEPT_LANGUAGE_SECTION, ACCEPT_LANGUAGE_KEY);
  if (index < 0) return STATUS_OK;
  ByteString languages;
  Status status = system->GetSystemLanguages(&languages);
  // Lack of memory is passed on; any other failure counts as having no list, and the default is
  // not touched.
  if (status.IsError()) return status == STATUS_NO_MEMORY ? status : STATUS_OK;
  UniString list;
  RETURN_IF_ERROR(list.SetFrom8(languages.CStr()));
  UniString composed;
  status = ComposeAcceptLanguage(list.CStr(), &composed);
  if (status.IsError() || composed.IsEmpty()) return status;
  return network->SetRuntimeDefault(index, composed.CStr());
}
