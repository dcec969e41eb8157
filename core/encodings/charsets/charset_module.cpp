/*
 * Connects the charset tables to the rest of the core. Init opens the store, loads the registry's
 * ids from it and sets three global hooks: the converter factory, the table hook that ends in
 * GetHighHalf, and the name canonicaliser. The factory and the registry both use the store, so
 * Destroy takes the hooks away first and frees the store last. Two flags record which preference
 * changes were made, so that Destroy undoes just those.
 */
#include "core/encodings/charsets/charset_module.h"

#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/base/strings/uni_string.h"
#include "core/encodings/charsets/charset_guesser.h"
#include "core/encodings/charsets/script_families.h"
#include "core/prefs/folder_table.h"
#include "core/prefs/pref_group.h"
#include "core/prefs/pref_groups.h"
#include "core/prefs/pref_module.h"

namespace {

constexpr uint32_t HIGH_HALF_BYTES = 256;
constexpr uint32_t FULL_TABLE_BYTES = 512;

}  // namespace

CharsetModule::CharsetModule() noexcept : CharsetModule(CharsetTableStore::FILE_NAME, FOLDER_PROFILE_ROOT) {}

CharsetModule::CharsetModule(const char* file_name, int32_t folder_id) noexcept
    : file_name_(file_name), folder_id_(folder_id) {}

CharsetModule::~CharsetModule() { Destroy(); }

CharsetModule* CharsetModule::Current() noexcept {
  // The cast gives null when the slot holds a module of another type.
  return Core::Exists() ? dynamic_cast<CharsetModule*>(g_core.Module(SLOT)) : nullptr;
}

void CharsetModule::Init(const CoreStartupInfo& info) {
  // A second Init starts over: the registry holds a table of the old store.
  Destroy();
  // Both objects stay in locals until the directory has been read, so the raises up to there
  // happen before any member or global hook is set.
  Own<CharsetTableStore> store = MakeOwn<CharsetTableStore>(file_name_, folder_id_);
  Own<CharsetFactory> factory = MakeOwn<CharsetFactory>(store.get());
  if (!store || !factory) RaiseNoMemory();
  Status status = store->Open();
  if (status.IsOk()) status = store->ReadDirectory();
  if (status == STATUS_NO_MEMORY) RaiseNoMemory();
  store_ = std::move(store);
  factory_ = std::move(factory);
  registry_.Load(store_.get());
  SetCharsetConverterFactory(factory_.get());
  SetCharsetTableHook(this);
  SetEncodingPreferences(info.language_file_name);
}

void CharsetModule::SetEncodingPreferences(const uni_char* language_file_name) {
  PrefGroup* display = CurrentPrefGroup(PREF_GROUP_DISPLAY);
  SetCharsetNameCanonicaliser(&CharsetRegistry::CanonicalNameOf);
  canonicaliser_installed_ = true;
  if (!display) return;
  // What the group read before the canonicaliser came is read again.
  if (display->File() && display->Load(display->File()) == STATUS_NO_MEMORY) RaiseNoMemory();
  // The language file is named by the UI language's code ("zh-tw.lng").
  char language[16] = {};
  // Copies up to the first dot, the first non-ASCII unit or 15 characters: "zh-tw.lng" gives
  // "zh-tw", and a null name gives an empty language.
  for (size_t i = 0; language_file_name && i + 1 < sizeof language && language_file_name[i] &&
                     language_file_name[i] != u'.' && language_file_name[i] < 0x80;
       ++i) {
    language[i] = static_cast<char>(language_file_name[i]);
  }
  const char* defaults[2] = {
      CharsetGuesser::NameOfMode(CharsetGuesser::ModeOfScriptFamily(LanguageToScriptFamily(language))),
      FallbackCharsetOfLanguage(language)};
  // In the same order as the defaults above, since the loop pairs them by position.
  const int32_t indices[2] = {DisplayPrefGroup::FORCE_ENCODING, DisplayPrefGroup::FALLBACK_ENCODING};
  for (int i = 0; i < 2; ++i) {
    UniString text;
    if (text.SetFromUtf8(defaults[i]).IsError() || display->SetRuntimeDefault(indices[i], text.CStr()).IsError()) {
      RaiseNoMemory();
    }
  }
  display_defaults_set_ = true;
}

void CharsetModule::Destroy() {
  if (canonicaliser_installed_) SetCharsetNameCanonicaliser(nullptr);
  canonicaliser_installed_ = false;
  if (PrefGroup* display = CurrentPrefGroup(PREF_GROUP_DISPLAY); display && display_defaults_set_) {
    display->SetRuntimeDefault(DisplayPrefGroup::FORCE_ENCODING, nullptr).Ignore();
    display->SetRuntimeDefault(DisplayPrefGroup::FALLBACK_ENCODING, nullptr).Ignore();
  }
  display_defaults_set_ = false;
  // Another factory may have been installed since Init; that one is left in place.
  if (GetCharsetConverterFactory() == factory_.get()) SetCharsetConverterFactory(nullptr);
  if (store_) SetCharsetTableHook(nullptr);
  // The registry gives its table back to the store, so it must go before the store does.
  registry_.Destroy();
  factory_.reset();
  store_.reset();
}

int CharsetModule::ReleaseCaches(bool) {
  if (!store_) return 0;
  int kept = 0;
  // Counted before the flush, which empties these slots; a negative value marks an unused one.
  for (int slot = 0; slot < PackedTableIndex::RELEASED_KEPT; ++slot) kept += store_->ReleasedAt(slot) >= 0;
  store_->FlushReleasedTables();
  return kept;
}

Status CharsetModule::GetHighHalf(const char* charset, uni_char* out, size_t count) {
  if (!store_ || count > 128) return STATUS_ERROR;
  uint32_t length = 0;
  const uint8_t* table = store_->AcquireTable(charset, &length);
  if (!table || (length != HIGH_HALF_BYTES && length != FULL_TABLE_BYTES)) {
    store_->ReleaseTable(table);
    return STATUS_ERROR;
  }
  // A full table starts with the 128 units of bytes 0x00 to 0x7F, which are skipped. Byte 0x85 is
  // then i = 5, read low byte first from high[10] and high[11].
  const uint8_t* high = length == FULL_TABLE_BYTES ? table + HIGH_HALF_BYTES : table;
  for (size_t i = 0; i < count; ++i) out[i] = static_cast<uni_char>(high[2 * i] | (high[2 * i + 1] << 8));
  store_->ReleaseTable(table);
  return STATUS_OK;
}
