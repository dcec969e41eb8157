// SkinsModule: module 22 of g_core, initialised after the widgets. It owns
// the skin registry, the image decoder skins use and the widgets' painter
// set with its classic and skin painters, and gives the set to the widgets
// module. When the standard skin cannot be opened the classic painter
// paints alone.
//
// Which files hold the standard and the selected skin is the
// composition's to say (folder 18, the "Button Set" preference, archives):
// it gives the module a SkinSourceProvider before the core starts, and the
// image manager when skin images are to decode through its factories.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/module/core_module.h"
#include "core/widgets/skin/skin_image_decoder.h"
#include "core/widgets/skin/skin_image_source.h"
#include "core/widgets/skin/skin_registry.h"

class ImageManager;
class PortUiDefaults;
class WidgetPainterSet;

class SkinSourceProvider {
 public:
  virtual ~SkinSourceProvider() = default;
  virtual SkinPreferences GetPreferences() = 0;
  // Null when there is none (or it cannot be read).
  virtual Own<SkinStorage> OpenStandardSkin() = 0;
  virtual Own<SkinStorage> OpenSelectedSkin() = 0;
};

class SkinsModule : public CoreModule {
 public:
  ~SkinsModule() override;
  // The current module, or null.
  static SkinsModule* Current() noexcept;

  // Before Init; neither is owned.
  void SetSourceProvider(SkinSourceProvider* provider) noexcept { provider_ = provider; }
  void SetUiDefaults(PortUiDefaults* ui) noexcept { ui_ = ui; }
  // Without one, skin images decode with the module's own PNG decoder.
  void SetImageManager(ImageManager* images) noexcept { images_ = images; }

  void Init(const CoreStartupInfo& info) override;
  void Destroy() override;
  int ReleaseCaches(bool aggressive) override;

  SkinRegistry* GetRegistry() const noexcept { return registry_.get(); }
  WidgetPainterSet* GetPainterSet() const noexcept { return painters_.get(); }
  // False when widgets paint classically because no standard skin opened.
  bool HasStandardSkin() const noexcept { return has_standard_skin_; }

 private:
  SkinSourceProvider* provider_ = nullptr;
  PortUiDefaults* ui_ = nullptr;
  // The widgets module's platform answers, borrowed for one start-up only.
  bool ui_borrowed_ = false;
  ImageManager* images_ = nullptr;
  PngSkinImageDecoder decoder_;
  Own<ImageManagerSkinDecoder> image_decoder_;
  Own<SkinRegistry> registry_;
  Own<WidgetPainterSet> painters_;
  bool has_standard_skin_ = false;
};
