// FontsModule: the fonts module of g_core (slot MODULE_SLOT_FONTS). From Init
// to Destroy it owns the font face registry, which then answers the
// preferences' face names and the tree's face look-ups, follows the display
// preferences of the generic families and has read the preferred fonts of
// the preference file. A platform without a font database leaves it empty.
// Beside the registry it owns the font cache over its faces.
//
// Core thread only.
#pragma once

#include "core/base/memory/own.h"
#include "core/base/module/core_module.h"
#include "core/modules/module_slots.h"
#include "core/style/fonts/font_cache.h"
#include "core/style/fonts/font_face_registry.h"

class FontsModule : public CoreModule {
 public:
  static constexpr int SLOT = MODULE_SLOT_FONTS;

  FontsModule() noexcept = default;
  ~FontsModule() override;

  // Raises -2 when memory runs out.
  void Init(const CoreStartupInfo& info) override;
  void Destroy() override;

  // Null before Init, after Destroy and without a font database.
  FontFaceRegistry* Registry() const noexcept { return registry_.get(); }
  // The fonts of the registry's faces; null when the registry is.
  FontCache* Cache() const noexcept { return cache_.get(); }
  // The module between its Init and Destroy, or null.
  static FontsModule* Active() noexcept { return active_; }

 private:
  static FontsModule* active_;
  Own<FontFaceRegistry> registry_;
  // Made after the registry and gone before it: its fonts name its faces.
  Own<FontCache> cache_;
};
