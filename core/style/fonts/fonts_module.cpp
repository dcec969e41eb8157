/*
 * Builds the registry and its cache in local owners, moves both into the module once they exist,
 * and then connects them to the rest of the program through static hooks. Destroy undoes those
 * connections, and both the destructor and a repeated Init go through it.
 */
#include "core/style/fonts/fonts_module.h"

#include "core/base/status/raise.h"
#include "core/doctree/text/document_text.h"
#include "core/prefs/pref_module.h"

FontsModule* FontsModule::active_ = nullptr;

namespace {

// Fonts of added faces that nobody uses go with the faces.
void DropAddedFaceFonts() {
  FontsModule* module = FontsModule::Active();
  if (module && module->Cache()) module->Cache()->PurgeUnusedDownloaded();
}

}  // namespace

FontsModule::~FontsModule() { Destroy(); }

void FontsModule::Init(const CoreStartupInfo&) {
  Destroy();
  Status status = STATUS_OK;
  Own<FontFaceRegistry> registry = FontFaceRegistry::Create(&status);
  // A device without fonts still runs; only running out of memory stops it.
  if (status == STATUS_NO_MEMORY) RaiseFailure(status);
  if (registry) {
    RaiseIfError(registry->LoadGenericFamilies());
    const PrefGroup* display = CurrentPrefGroup(PREF_GROUP_DISPLAY);
    if (display != nullptr && display->File() != nullptr)
      RaiseIfError(registry->LoadPreferredFaces(*display->File()));
    // The cache keeps working after the move below, because moving the owner leaves the registry
    // at the same address.
    Own<FontCache> cache = MakeOwn<FontCache>(registry.get());
    if (!cache) RaiseFailure(STATUS_NO_MEMORY);
    registry_ = std::move(registry);
    cache_ = std::move(cache);
    FontFaceRegistry::SetAddedFacesDroppedHook(DropAddedFaceFonts);
    FontSetting::SetFaceDatabase(registry_.get());
    SetFontFaceLookup(registry_.get());
  }
  // Set even when no registry was made, so users of Active() must still test Cache() for null.
  active_ = this;
}

void FontsModule::Destroy() {
  if (active_ == this) active_ = nullptr;
  if (!registry_) return;
  cache_.reset();
  FontFaceRegistry::SetAddedFacesDroppedHook(nullptr);
  if (FontSetting::FaceDatabase() == registry_.get()) FontSetting::SetFaceDatabase(nullptr);
  SetFontFaceLookup(nullptr);
  registry_.reset();
}
