#include "core/encodings/charsets/charset_module.h"

#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/prefs/folder_table.h"

namespace {

constexpr uint32_t HIGH_HALF_BYTES = 256;
constexpr uint32_t FULL_TABLE_BYTES = 512;

}  // namespace

CharsetModule::CharsetModule() noexcept : CharsetModule(CharsetTableStore::FILE_NAME, FOLDER_PROFILE_ROOT) {}

CharsetModule::CharsetModule(const char* file_name, int32_t folder_id) noexcept
    : file_name_(file_name), folder_id_(folder_id) {}

CharsetModule::~CharsetModule() { Destroy(); }

CharsetModule* CharsetModule::Current() noexcept {
  return Core::Exists() ? dynamic_cast<CharsetModule*>(g_core.Module(SLOT)) : nullptr;
}

void CharsetModule::Init(const CoreStartupInfo&) {
  // A second Init starts over: the registry holds a table of the old store.
  Destroy();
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
}

void CharsetModule::Destroy() {
  if (GetCharsetConverterFactory() == factory_.get()) SetCharsetConverterFactory(nullptr);
  if (store_) SetCharsetTableHook(nullptr);
  registry_.Destroy();
  factory_.reset();
  store_.reset();
}

int CharsetModule::ReleaseCaches(bool) {
  if (!store_) return 0;
  int kept = 0;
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
  const uint8_t* high = length == FULL_TABLE_BYTES ? table + HIGH_HALF_BYTES : table;
  for (size_t i = 0; i < count; ++i) out[i] = static_cast<uni_char>(high[2 * i] | (high[2 * i + 1] << 8));
  store_->ReleaseTable(table);
  return STATUS_OK;
}
