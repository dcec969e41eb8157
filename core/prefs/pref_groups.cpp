#include "core/prefs/pref_groups.h"

#include "core/base/strings/byte_string.h"
#include "core/prefs/pref_tables.h"

CorePrefGroup::CorePrefGroup() noexcept : HostPrefGroup(PREF_GROUP_CORE, CORE_PREF_TABLE) {}

Status CorePrefGroup::CheckHomeUrl() {
  UniString text;
  RETURN_IF_ERROR(StringValue(HOME_URL, &text));
  return CheckString(HOME_URL, &text);
}
NetworkPrefGroup::NetworkPrefGroup() noexcept : HostPrefGroup(PREF_GROUP_NETWORK, NETWORK_PREF_TABLE) {}
DisplayPrefGroup::DisplayPrefGroup() noexcept : HostPrefGroup(PREF_GROUP_DISPLAY, DISPLAY_PREF_TABLE) {}
UiPrefGroup::UiPrefGroup() noexcept : HostPrefGroup(PREF_GROUP_UI, UI_PREF_TABLE) {}
FontColorPrefGroup::FontColorPrefGroup() noexcept : HostPrefGroup(PREF_GROUP_FONT_COLOR, FONT_COLOR_PREF_TABLE) {}
InstallPrefGroup::InstallPrefGroup() noexcept : PrefGroup(PREF_GROUP_INSTALL, INSTALL_PREF_TABLE) {}
ScriptPrefGroup::ScriptPrefGroup() noexcept : HostPrefGroup(PREF_GROUP_SCRIPT, SCRIPT_PREF_TABLE) {}
DebuggerPrefGroup::DebuggerPrefGroup() noexcept : PrefGroup(PREF_GROUP_DEBUGGER, DEBUGGER_PREF_TABLE) {}

namespace {

bool IsCharsetNameChar(uni_char c) noexcept {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-' ||
         c == u'_' || c == u'.' || c == u':';
}

CharsetNameCanonicaliser g_canonicaliser = nullptr;

}  // namespace

void SetCharsetNameCanonicaliser(CharsetNameCanonicaliser canonicaliser) noexcept { g_canonicaliser = canonicaliser; }

Status DisplayPrefGroup::CheckString(int32_t index, UniString* value) const {
  if (index != FORCE_ENCODING && index != FALLBACK_ENCODING) return STATUS_OK;
  value->Strip();
  static constexpr const char* AUTODETECT[] = {"AUTODETECT", "AUTODETECT-JP", "AUTODETECT-ZH", "AUTODETECT-KO",
                                               "AUTODETECT-RU"};
  for (const char* name : AUTODETECT) {
    if (value->CompareNoCase8(name) == 0) {
      if (index == FALLBACK_ENCODING) return STATUS_BAD_FORMAT;
      value->MakeUpper();
      return STATUS_OK;
    }
  }
  const uni_char* text = value->CStr();
  bool name_like = *text != 0 && value->Length() <= 40;
  for (; name_like && *text; ++text) name_like = IsCharsetNameChar(*text);
  if (name_like && g_canonicaliser) {
    ByteString label;
    RETURN_IF_ERROR(label.SetUtf8(value->CStr()));
    if (const char* canonical = g_canonicaliser(label.CStr())) return value->SetFromUtf8(canonical);
    name_like = false;
  }
  if (name_like) {
    value->MakeLower();
    return STATUS_OK;
  }
  // An unknown fallback keeps the default; an unknown forced one is none.
  if (index == FALLBACK_ENCODING) return STATUS_BAD_FORMAT;
  value->Set(nullptr).Ignore();
  return STATUS_OK;
}

int32_t DisplayPrefGroup::DisplayModePrefIndex(int32_t mode, int32_t item) noexcept {
  if (item < 0 || item >= DISPLAY_MODE_SWITCHES) return -1;
  if (mode == DISPLAY_MODE_USER) return DISPLAY_USER_MODE_FIRST + item;
  if (mode == DISPLAY_MODE_AUTHOR) return DISPLAY_AUTHOR_MODE_FIRST + item;
  return DISPLAY_USER_MODE_FIRST;
}

int32_t DisplayPrefGroup::RenderModePrefIndex(int32_t mode, int32_t kind) noexcept {
  if (mode < 0 || mode >= RENDER_MODE_COUNT || kind < 0 || kind >= RENDER_MODE_KINDS) return -1;
  return DISPLAY_RENDER_MODE_FIRST + mode * RENDER_MODE_KINDS + kind;
}
