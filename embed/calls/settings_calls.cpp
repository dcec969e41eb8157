// Settings, preferences, skin, strings and calls on the core thread: the
// bodies behind their rows once the router has made the row's checks. Until
// a body is built its call answers that it is not available.
#include <algorithm>
#include <cstring>

#include "core/base/language/language_module.h"
#include "core/base/memory/core_alloc.h"
#include "core/base/status/raise.h"
#include "core/base/strings/utf_convert.h"
#include "core/prefs/pref_group.h"
#include "core/prefs/pref_module.h"
#include "core/prefs/pref_store.h"
#include "embed/calls/druv_call_router.h"
#include "embed/calls/druv_settings_services.h"
#include "embed/druv_cached_calls.h"
#include "embed/druv_globals.h"
#include "embed/druv_instance.h"

namespace {

constexpr uint32_t SET_UPDATE_CHECK = 175;
constexpr uint32_t CALL_ON_CORE_THREAD_SYNC = 277;
constexpr uint32_t CHECK_FOR_UPDATE = 291;
constexpr uint32_t SET_INT_SETTING = 141;
constexpr uint32_t GET_INT_SETTING = 142;
constexpr uint32_t SET_STRING_SETTING = 143;
constexpr uint32_t GET_STRING_SETTING = 144;
constexpr uint32_t COMMIT_PREFERENCES = 145;
constexpr uint32_t SET_PREFERENCE = 146;
constexpr uint32_t GET_PREFERENCE = 147;
constexpr uint32_t SET_PROFILE_FOLDERS = 179;
constexpr uint32_t RESERVED_198 = 198;
constexpr uint32_t GET_SKIN_IMAGE = 214;
constexpr uint32_t GET_SKIN_COLOR = 215;
constexpr uint32_t GET_SKIN_BITMAP = 216;
constexpr uint32_t GET_UI_STRING = 261;
constexpr uint32_t SET_UA_POST_PLATFORM = 267;
constexpr uint32_t SET_UA_MIDP_PROFILE = 270;
constexpr uint32_t GET_SKIN_VALUE = 285;
constexpr uint32_t SET_MEMORY_LIMITS = 287;
constexpr uint32_t CALL_ON_CORE_THREAD = 276;

// The longest base folder a host may give, in characters.
constexpr size_t FOLDER_CAPACITY = 260;
// What the skin answers for a colour it does not have.
constexpr uint32_t NO_SKIN_COLOUR = 0xFEFF00FF;

// The user-agent tokens of 267 to 270, in the network group.
struct UaToken {
  const char* section;
  const char* key;
};
constexpr UaToken UA_TOKENS[] = {
    {"Network", "UA Post Platform"},
    {"User Prefs", "UAProf URL"},
    {"User Prefs", "UA Phone Software"},
    {"User Prefs", "UA MIDP Profile"},
};

DruvSkinSource* g_skin = nullptr;
DruvBaseFolders* g_folders = nullptr;

DruvInstance* LiveInstance(const void* handle) {
  DruvInstance* instance = DruvInstance::Get();
  return instance && instance == handle ? instance : nullptr;
}

// (instance, flag)
int32_t SetUpdateCheck(DruvCall& call) {
  DruvInstance* instance = LiveInstance(call.Pointer<void>(0));
  if (!instance) return -2;
  const Status status = instance->SetUpdateCheck(call.Int(1) != 0);
  if (status == STATUS_NO_MEMORY) return -1;
  return status.Value() < 0 ? 1 : 0;
}

// (instance): no result.
int32_t CheckForUpdate(DruvCall& call) {
  if (DruvInstance* instance = LiveInstance(call.Pointer<void>(0))) {
    static_cast<void>(instance->CheckForUpdate());
  }
  return 0;
}

// (function, three words): no result; a null function is not called.
int32_t CallOnCoreThreadSync(DruvCall& call) {
  if (auto function = reinterpret_cast<DruvCoreThreadFunction>(call.args[0])) {
    function(call.Int(1), call.Int(2), call.Int(3));
  }
  return 0;
}

// (function, user data, word, text A, text B): no result; the texts are
// the dispatcher's copies.
int32_t CallOnCoreThread(DruvCall& call) {
  using Function = void (*)(void* data, intptr_t word, const char* a, const char* b);
  if (auto function = reinterpret_cast<Function>(call.args[0])) {
    function(call.Pointer<void>(1), call.Int(2), call.Pointer<const char>(3),
             call.Pointer<const char>(4));
  }
  return 0;
}

// (instance, id, value): 0 written, 1 otherwise.
int32_t SetIntSetting(DruvCall& call) {
  DruvInstance* instance = LiveInstance(call.Pointer<void>(0));
  if (!instance) return -2;
  return instance->SetIntSettingGuarded(static_cast<uint32_t>(call.args[1]),
                                        static_cast<int32_t>(call.Int(2)));
}

// (instance, id, out value): 0 with the value; 1 for an unknown id.
int32_t GetIntSetting(DruvCall& call) {
  DruvInstance* instance = LiveInstance(call.Pointer<void>(0));
  if (!instance) return -2;
  return instance->GetIntSetting(static_cast<uint32_t>(call.args[1]), call.Pointer<int32_t>(2));
}

// (instance, id, UTF-8 text)
int32_t SetStringSetting(DruvCall& call) {
  DruvInstance* instance = LiveInstance(call.Pointer<void>(0));
  if (!instance) return -2;
  return instance->SetStringSettingGuarded(static_cast<uint32_t>(call.args[1]),
                                           call.Pointer<const char>(2));
}

// (instance, id, out text): the text stays the instance's.
int32_t GetStringSetting(DruvCall& call) {
  DruvInstance* instance = LiveInstance(call.Pointer<void>(0));
  if (!instance) return -2;
  return instance->GetStringSetting(static_cast<uint32_t>(call.args[1]),
                                    call.Pointer<const char*>(2));
}

// (instance): the changed sections of both preference files are written.
int32_t CommitPreferences(DruvCall& call) {
  DruvInstance* instance = LiveInstance(call.Pointer<void>(0));
  return instance ? instance->CommitPreferences() : -2;
}

// (instance, section, key, value): any group that knows the key.
int32_t SetPreference(DruvCall& call) {
  DruvInstance* instance = LiveInstance(call.Pointer<void>(0));
  if (!instance) return -2;
  return instance->SetPreference(call.Pointer<const char>(1), call.Pointer<const char>(2),
                                 call.Pointer<const char>(3));
}

// (instance, section, key, out text): the text stays the instance's.
int32_t GetPreference(DruvCall& call) {
  DruvInstance* instance = LiveInstance(call.Pointer<void>(0));
  if (!instance) return -2;
  return instance->GetPreference(call.Pointer<const char>(1), call.Pointer<const char>(2),
                                 call.Pointer<const char*>(3));
}

// (first path, second path): only before the globals exist; a path longer
// than the folder's room is refused rather than cut.
int32_t SetProfileFolders(DruvCall& call) {
  const char* first = call.Pointer<const char>(0);
  const char* second = call.Pointer<const char>(1);
  if (!first || !second) return -3;
  if (DruvGlobals::Get()) return 1;
  uni_char* wide_first = Utf8ToUtf16Dup(first);
  uni_char* wide_second = Utf8ToUtf16Dup(second);
  int32_t answer = 1;
  if (wide_first && wide_second) {
    const std::u16string_view a(wide_first);
    const std::u16string_view b(wide_second);
    if (a.size() >= FOLDER_CAPACITY || b.size() >= FOLDER_CAPACITY) {
      answer = -3;
    } else if (g_folders) {
      const Status status = g_folders->SetBaseFolders(a, b);
      answer = status.IsOk() ? 0 : 1;
    }
  }
  CoreFree(wide_first);
  CoreFree(wide_second);
  return answer;
}

// (string id, buffer size, buffer): at most size - 1 characters and a
// terminator.
int32_t GetUiString(DruvCall& call) {
  const intptr_t size = call.Int(1);
  auto* buffer = call.Pointer<uni_char>(2);
  if (!buffer || size <= 0) return -3;
  buffer[0] = 0;
  if (!CoreLanguageManager()) return 1;
  UniString text;
  if (GetLanguageString(static_cast<int32_t>(call.Int(0)), &text).IsError() || !text.CStr())
    return 1;
  const size_t copied =
      std::min<size_t>(static_cast<size_t>(text.Length()), static_cast<size_t>(size) - 1);
  std::memcpy(buffer, text.CStr(), copied * sizeof(uni_char));
  buffer[copied] = 0;
  return 0;
}

// (token): 0 when written, 1 otherwise.
int32_t SetUaToken(DruvCall& call) {
  const UaToken& token = UA_TOKENS[call.row->type - SET_UA_POST_PLATFORM];
  PrefGroup* network = CurrentPrefGroup(PREF_GROUP_NETWORK);
  const auto* text = call.Pointer<const uni_char>(0);
  if (!network || !text) return 1;
  const int32_t index = network->FindString(token.section, token.key);
  if (index < 0) return 1;
  return network->WriteString(index, text).IsOk() ? 0 : 1;
}

// (heap limit, allocation limit): a negative limit changes nothing.
int32_t SetMemoryLimits(DruvCall& call) {
  const intptr_t heap = call.Int(0);
  const intptr_t allocation = call.Int(1);
  if (heap < 0 || allocation < 0) return 0;
  CoreAllocator::SetLimits(static_cast<size_t>(heap), static_cast<size_t>(allocation));
  return 0;
}

// (section, name, out colour): the out word stays when the skin has none.
int32_t GetSkinColor(DruvCall& call) {
  const auto* section = call.Pointer<const uni_char>(0);
  const auto* name = call.Pointer<const uni_char>(1);
  auto* out = call.Pointer<uint32_t>(2);
  if (!g_skin || !section || !name || !out) return 0;
  const uint32_t colour = g_skin->Colour(section, name, NO_SKIN_COLOUR);
  if (colour == NO_SKIN_COLOUR) return 0;
  *out = colour;
  return 1;
}

// (element name, out record, state flags): the record is all 0 when the
// element has no bitmap.
int32_t GetSkinImage(DruvCall& call) {
  const auto* name = call.Pointer<const uni_char>(0);
  auto* record = call.Pointer<DruvSkinImage>(1);
  if (!name || !record || !g_skin) return 0;
  DruvSkinSource::Picture picture;
  const DruvSkinSource::Found found =
      g_skin->Image(name, static_cast<uint8_t>(call.Int(2)), &picture);
  if (found == DruvSkinSource::Found::NO_ELEMENT) return 0;
  *record = DruvSkinImage{};
  if (found != DruvSkinSource::Found::IMAGE || !picture.pixels || picture.width <= 0) return 0;
  record->words[0] = reinterpret_cast<intptr_t>(picture.pixels);
  record->words[1] = picture.width;
  record->words[2] = picture.height;
  record->words[3] = picture.stride / picture.width;
  return 1;
}

// (element name, in/out bitmap word, out width, out height): the word is
// the new bitmap, or null when none was made.
int32_t GetSkinBitmap(DruvCall& call) {
  const auto* name = call.Pointer<const uni_char>(0);
  int32_t width = 0;
  int32_t height = 0;
  const intptr_t bitmap = name && g_skin ? g_skin->MakeBitmap(name, &width, &height) : 0;
  call.args[1] = static_cast<uintptr_t>(bitmap);
  if (!bitmap) return 0;
  if (auto* out = call.Pointer<intptr_t>(2)) *out = width;
  if (auto* out = call.Pointer<intptr_t>(3)) *out = height;
  return 1;
}

int32_t GetSkinValue(DruvCall& call) {
  const char* name = call.Pointer<const char>(0);
  const intptr_t fallback = std::clamp<intptr_t>(call.Int(1), INT32_MIN, INT32_MAX);
  if (!name || !g_skin) return static_cast<int32_t>(fallback);
  return g_skin->Value(name, static_cast<int32_t>(fallback));
}

}  // namespace

void DruvSetSkinSource(DruvSkinSource* skin) { g_skin = skin; }
void DruvSetBaseFolders(DruvBaseFolders* folders) { g_folders = folders; }

int32_t DruvRunSettingsCall(DruvCall& call) {
  switch (call.row->type) {
    case SET_UPDATE_CHECK:
      return SetUpdateCheck(call);
    case CALL_ON_CORE_THREAD_SYNC:
      return CallOnCoreThreadSync(call);
    case CALL_ON_CORE_THREAD:
      return CallOnCoreThread(call);
    case CHECK_FOR_UPDATE:
      return CheckForUpdate(call);
    case SET_INT_SETTING:
      return SetIntSetting(call);
    case GET_INT_SETTING:
      return GetIntSetting(call);
    case SET_STRING_SETTING:
      return SetStringSetting(call);
    case GET_STRING_SETTING:
      return GetStringSetting(call);
    case COMMIT_PREFERENCES:
      return CommitPreferences(call);
    case SET_PREFERENCE:
      return SetPreference(call);
    case GET_PREFERENCE:
      return GetPreference(call);
    case SET_PROFILE_FOLDERS:
      return SetProfileFolders(call);
    case GET_UI_STRING:
      return GetUiString(call);
    case SET_MEMORY_LIMITS:
      return SetMemoryLimits(call);
    case GET_SKIN_IMAGE:
      return GetSkinImage(call);
    case GET_SKIN_COLOR:
      return GetSkinColor(call);
    case GET_SKIN_BITMAP:
      return GetSkinBitmap(call);
    case GET_SKIN_VALUE:
      return GetSkinValue(call);
    case RESERVED_198:
      return -1;
    default:
      if (call.row->type >= SET_UA_POST_PLATFORM && call.row->type <= SET_UA_MIDP_PROFILE)
        return SetUaToken(call);
      // 154, 183 to 188 and 195 are reserved: nothing is behind them.
      return DRUV_NOT_AVAILABLE;
  }
}
