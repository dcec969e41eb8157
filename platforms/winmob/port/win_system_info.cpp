#include "platforms/winmob/port/win_system_info.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include <wince/file.h>
#include <wince/locale.h>
#include <wince/registry.h>
#include <wince/shell.h>

#include "core/base/strings/cstring8.h"
#include "core/base/strings/uni_cstring.h"
#include "platforms/winmob/port/language_ids.h"
#include "platforms/winmob/port/port_environment.h"
#include "platforms/winmob/port/port_time.h"

using namespace wince;

namespace {

struct UiLanguage {
  uint16_t id;
  const char* code;
};

const UiLanguage UI_LANGUAGES[] = {
    {1030, "da"},    {1031, "de"},    {1032, "el"},  {1034, "es"},  {1035, "fi"},  {1036, "fr"},
    {1040, "it"},    {1041, "jp"},    {1043, "nl"},  {1045, "pl"},  {2070, "pt"},  {1028, "zh-tw"},
    {2052, "zh-cn"}, {1042, "ko"},    {1029, "cs"},  {1038, "hu"},  {1048, "ro"},  {1053, "sv"},
    {1033, "en"},    {2057, "en"},    {1049, "ru"},  {1044, "nb"},  {1046, "pt"},  {1055, "tr"},
    {1037, "he"},    {1025, "ar"},    {5121, "ar"},  {15361, "ar"}, {3073, "ar"},  {2049, "ar"},
    {11265, "ar"},   {13313, "ar"},   {12289, "ar"}, {4097, "ar"},  {6145, "ar"},  {8193, "ar"},
    {16385, "ar"},   {10241, "ar"},   {7169, "ar"},  {14337, "ar"}, {9217, "ar"},
};

// The locale text as 8-bit ASCII; empty when the system has none.
void LocaleText(DWORD type, char* out, size_t size) {
  uni_char wide[16];
  out[0] = 0;
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, type, wide, 16) > 0) UniStrLCopyTo8(out, wide, size);
}

bool SameNoCase(const char* a, const char* b) { return StrCompareNoCase(a, b) == 0; }

}  // namespace

const char* UiLanguageCode(uint16_t language_id) {
  for (const UiLanguage& entry : UI_LANGUAGES) {
    if (entry.id == language_id) return entry.code;
  }
  return nullptr;
}

Status PortSystemInfo::Create(Own<PortSystemInfo>* out) {
  out->reset();
  Own<WinSystemInfo> info = MakeOwn<WinSystemInfo>();
  if (!info) return STATUS_NO_MEMORY;
  RETURN_IF_ERROR(StartTimeZoneRefresher());
  *out = std::move(info);
  return STATUS_OK;
}

double WinSystemInfo::GetTickTime(uint32_t* seconds, uint32_t* milliseconds) {
  uint64_t tick = GetTickCount64Ms();
  if (seconds) *seconds = static_cast<uint32_t>(tick / 1000);
  if (milliseconds) *milliseconds = static_cast<uint32_t>(tick % 1000);
  return static_cast<double>(tick);
}

double WinSystemInfo::GetCurrentTimeMs() { return GetCalibratedTimeMs(); }
double WinSystemInfo::GetTickCountMs() { return static_cast<double>(GetTickCount64Ms()); }
int32_t WinSystemInfo::GetTimeZoneBias() { return GetCachedTimeZoneBias(); }
double WinSystemInfo::GetTimeZoneBiasDouble() { return GetCachedTimeZoneBias(); }

void WinSystemInfo::GetProxyForScheme(const uni_char* scheme, int32_t* enabled, UniString* proxy) {
  *enabled = 0;
  PortEnvironment* environment = GetPortEnvironment();
  if (!environment->HasConnectionManager()) return;
  proxy->Delete(0);
  if (!environment->IsConnected() || !scheme || !*scheme) return;
  PortProxyConfig config;
  if (!environment->GetProxyConfig(&config)) return;
  *enabled = config.enable;
  if (config.type != PortProxyConfig::TYPE_HTTP && config.type != PortProxyConfig::TYPE_WAP) return;
  if (proxy->Set(config.server).IsError()) return;
  const uni_char* port = environment->ProxyPortText();
  int colon = proxy->FindChar(u':');
  if (config.type == PortProxyConfig::TYPE_WAP && port && colon >= 0) {
    proxy->Delete(colon + 1);
    if (proxy->Append(port).IsError()) proxy->Delete(0);
  }
}

void WinSystemInfo::GetProxyOverride(UniString* text, bool* non_empty) {
  if (!text || !non_empty) return;
  HKEY key;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings", 0,
                    KEY_READ, &key) != static_cast<LONG>(ERROR_SUCCESS))
    return;
  uni_char value[1025] = {};
  DWORD size = 2048;
  DWORD type = REG_NONE;
  LONG result = RegQueryValueExW(key, u"ProxyOverride", nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
  RegCloseKey(key);
  if (result != static_cast<LONG>(ERROR_SUCCESS) || (type != REG_SZ && type != REG_EXPAND_SZ)) return;
  value[size / 2 < 1024 ? size / 2 : 1024] = 0;
  UniReplaceChar(value, u';', u',');
  if (text->Set(value).IsError()) return;
  *non_empty = !text->IsEmpty();
}

Status WinSystemInfo::GetPluginPath(UniString* path) {
  const uni_char* folder = GetPortEnvironment()->FolderPath(3);
  return path->SetConcat(folder ? folder : u"", u"plugins\\");
}

const char* WinSystemInfo::GetSystemCharset() {
  if (!charset_.IsEmpty()) return charset_.CStr();
  UINT page = GetACP();
  char name[16];
  switch (page) {
    case 932: snprintf(name, sizeof name, "shift_jis"); break;
    case 936: snprintf(name, sizeof name, "gbk"); break;
    case 949: snprintf(name, sizeof name, "euc-kr"); break;
    case 950: snprintf(name, sizeof name, "big5"); break;
    default: snprintf(name, sizeof name, "windows-%u", page); break;
  }
  if (charset_.Set(name).IsError()) return "windows-1252";
  return charset_.CStr();
}

Status WinSystemInfo::GetFileTypeName(const uni_char* path, uni_char* out, int size) {
  if (!out || size <= 0) return STATUS_OK;
  out[0] = 0;
  SHFILEINFOW info;
  if (!path || !SHGetFileInfo(path, FILE_ATTRIBUTE_NORMAL, &info, sizeof info, SHGFI_TYPENAME | SHGFI_USEFILEATTRIBUTES))
    return STATUS_OK;
  UniStrNCopy(out, info.szTypeName, static_cast<size_t>(size));
  out[size - 1] = 0;
  return STATUS_OK;
}

Status WinSystemInfo::ShellExecute(const uni_char* file, const uni_char* parameters) {
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.lpFile = file;
  info.lpParameters = parameters && *parameters ? parameters : nullptr;
  info.nShow = SW_SHOWNORMAL;
  return ShellExecuteEx(&info) ? STATUS_OK : STATUS_ERROR;
}

Status WinSystemInfo::FormatInt64(int64_t value, ByteString* text) {
  char digits[66];
  return text->Set(Int64ToText(value, digits, 10));
}

Status WinSystemInfo::ParseInt64(const char* text, int64_t* value) {
  if (!text || !value) return STATUS_ERROR;
  while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
  if (*text < '0' || *text > '9') return STATUS_ERROR;
  uint64_t result = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    uint64_t digit = static_cast<uint64_t>(*text - '0');
    if (result > (static_cast<uint64_t>(INT64_MAX) - digit) / 10) return STATUS_ERROR;  // too large
    result = result * 10 + digit;
  }
  *value = static_cast<int64_t>(result);
  return STATUS_OK;
}

Status WinSystemInfo::GetSystemLanguages(ByteString* languages) {
  char language[16], country[16];
  LocaleText(LOCALE_SISO639LANGNAME, language, sizeof language);
  LocaleText(LOCALE_SISO3166CTRYNAME, country, sizeof country);
  if (!language[0]) {
    const LanguageIdEntry* entry = FindLanguageId(GetUserDefaultLangID());
    snprintf(language, sizeof language, "%s", entry ? entry->language : "en");
    snprintf(country, sizeof country, "%s", entry ? entry->country : "");
  }
  if (!country[0]) return languages->Set(language);
  char list[96];
  if (SameNoCase(language, "nb") || SameNoCase(language, "nn")) {
    snprintf(list, sizeof list, "%s_%s,%s,no_%s,no", language, country, language, country);
  } else if (SameNoCase(language, "zh") && (SameNoCase(country, "HK") || SameNoCase(country, "HANT"))) {
    snprintf(list, sizeof list, "%s_%s,zh_TW,%s", language, country, language);
  } else if (SameNoCase(language, "zh") &&
             (SameNoCase(country, "MO") || SameNoCase(country, "SG") || SameNoCase(country, "HANS"))) {
    snprintf(list, sizeof list, "%s_%s,zh_CN,%s", language, country, language);
  } else {
    snprintf(list, sizeof list, "%s_%s,%s", language, country, language);
  }
  return languages->Set(list);
}

void WinSystemInfo::GetCountryCode(uni_char out[4]) {
  out[0] = 0;
  uni_char country[16];
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SISO3166CTRYNAME, country, 16) == 3) {
    UniStrNCopy(out, country, 3);
    out[2] = 0;
    return;
  }
  const char* code = UiLanguageCode(GetUserDefaultUILanguage());
  if (!code) return;
  int i = 0;
  for (; i < 3 && code[i]; ++i) out[i] = static_cast<uni_char>(code[i]);
  out[i] = 0;
}
