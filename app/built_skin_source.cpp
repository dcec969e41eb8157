/*
 * Serves the standard skin from a folder fixed at build time. StandardSkinsModule builds one
 * lasting pair of skins module and source, and gives the module the source to ask for storage. The
 * source hands out a storage only if skin.ini opens, and that storage then reads whole files by
 * name. Probe and storage both take the folder from StandardSkinFolder, so they look in the same
 * place.
 */
#include "app/built_skin_source.h"

#include <cstdio>

#include "core/base/memory/own.h"
#include "core/base/strings/byte_string.h"
#include "core/widgets/paint/widget_painter_set.h"
#include "core/widgets/skin/skin_storage.h"
#include "core/widgets/skin/skins_module.h"

namespace {

// A skin's files in one host folder; names leaving it are refused.
class FolderSkinStorage final : public SkinStorage {
 public:
  // Not copied: the folder must outlive the storage.
  explicit FolderSkinStorage(const char* folder) noexcept : folder_(folder) {}

  Status ReadWhole(const char* name, ByteString* out, int32_t* length) override {
    if (!IsPlainSkinFileName(name)) return STATUS_FILE_NOT_FOUND;
    char path[1024];
    // The result is the length the full path needs: 1023 characters still fit beside the
    // terminator, while 1024 or more mean a cut path, which could name a different file.
    if (std::snprintf(path, sizeof path, "%s/%s", folder_, name) >= static_cast<int>(sizeof path)) {
      return STATUS_FILE_NOT_FOUND;
    }
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return STATUS_FILE_NOT_FOUND;
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
    // Size is still -1 if seeking to the end or ftell failed. The upper limit keeps size plus the
    // terminator within an int32_t.
    if (size < 0 || size > INT32_MAX - 1 || std::fseek(file, 0, SEEK_SET) != 0) {
      std::fclose(file);
      return STATUS_ERROR;
    }
    char* buffer = out->ReserveBuffer(static_cast<int>(size));
    if (buffer == nullptr) {
      std::fclose(file);
      return STATUS_NO_MEMORY;
    }
    // An empty file passes, as 0 equals 0, and gives length 0. A short read fails and leaves
    // *length unset.
    const bool read = std::fread(buffer, 1, static_cast<size_t>(size), file) == static_cast<size_t>(size);
    std::fclose(file);
    if (!read) return STATUS_ERROR;
    buffer[size] = '\0';
    *length = static_cast<int32_t>(size);
    return STATUS_OK;
  }

 private:
  const char* folder_;
};

class BuiltSkinSource final : public SkinSourceProvider {
 public:
  SkinPreferences GetPreferences() override { return SkinPreferences{}; }
  Own<SkinStorage> OpenStandardSkin() override {
    char path[1024];
    std::snprintf(path, sizeof path, "%s/skin.ini", StandardSkinFolder());
    std::FILE* probe = std::fopen(path, "rb");
    if (probe == nullptr) return nullptr;
    std::fclose(probe);
    return MakeOwn<FolderSkinStorage>(StandardSkinFolder());
  }
  Own<SkinStorage> OpenSelectedSkin() override { return nullptr; }
};

struct StandardSkins {
  // The body runs once both members exist, and the pair is never moved, so the pointer to source
  // stays good.
  StandardSkins() noexcept { module.SetSourceProvider(&source); }
  BuiltSkinSource source;
  SkinsModule module;
};

// Never freed: the module must outlive every DestroyModules.
StandardSkins* g_skins = nullptr;

}  // namespace

const char* StandardSkinFolder() noexcept { return NIMBO_SKIN_DIR; }

CoreModule* StandardSkinsModule() noexcept {
  // A failed allocation leaves g_skins null, so the next call tries again.
  if (!g_skins) g_skins = MakeOwn<StandardSkins>().release();
  return g_skins ? &g_skins->module : nullptr;
}
