/*
 * Builds the registry and the painters at start-up, lends the painter set to the widgets module
 * and takes everything down again. The parts are joined by raw pointers: painters point at the
 * registry, and the registry at the decoder. Destroy therefore frees painters, registry and
 * decoder in that order. The destructor runs Destroy as well, so a second run must do no harm.
 */
#include "core/widgets/skin/skins_module.h"

#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/modules/module_slots.h"
#include "core/widgets/base/widgets_module.h"
#include "core/widgets/paint/classic_widget_painter.h"
#include "core/widgets/paint/skin_widget_painter.h"
#include "core/widgets/paint/widget_painter_set.h"

SkinsModule::~SkinsModule() { Destroy(); }

SkinsModule* SkinsModule::Current() noexcept {
  return Core::Exists() ? dynamic_cast<SkinsModule*>(g_core.Module(MODULE_SLOT_SKINS)) : nullptr;
}

void SkinsModule::Init(const CoreStartupInfo& /*info*/) {
  WidgetsModule* widgets = WidgetsModule::Current();
  // Defaults set before Init win; the flag marks only those taken from the widgets module, so that
  // Destroy forgets no others.
  if (ui_ == nullptr && widgets != nullptr) {
    ui_ = widgets->GetUiDefaults();
    ui_borrowed_ = ui_ != nullptr;
  }
  SkinImageDecoder* decoder = &decoder_;
  if (images_ != nullptr) {
    image_decoder_ = MakeOwn<ImageManagerSkinDecoder>(images_);
    if (image_decoder_ == nullptr) RaiseNoMemory();
    decoder = image_decoder_.get();
  }
  registry_ = MakeOwn<SkinRegistry>(decoder, ui_);
  if (registry_ == nullptr) RaiseNoMemory();
  Own<ClassicWidgetPainter> classic = MakeOwn<ClassicWidgetPainter>(registry_.get(), ui_);
  if (classic == nullptr) RaiseNoMemory();
  // Fetched before the move below, which leaves classic empty; the painter itself lives on in the
  // set.
  WidgetMetrics* classic_metrics = classic->GetMetrics();
  painters_ = MakeOwn<WidgetPainterSet>(std::move(classic));
  if (painters_ == nullptr) RaiseNoMemory();
  Own<SkinWidgetPainter> skin = MakeOwn<SkinWidgetPainter>(registry_.get(), ui_, classic_metrics);
  if (skin == nullptr) RaiseNoMemory();
  painters_->SetPrimaryPainter(std::move(skin));
  painters_->SetSkin(registry_.get());
  has_standard_skin_ = false;
  if (provider_ != nullptr) {
    // The provider's three calls are arguments of one call, so C++ leaves their order open and a
    // provider must not depend on it.
    const Status loaded = registry_->Load(
        provider_->GetPreferences(), provider_->OpenStandardSkin(), provider_->OpenSelectedSkin());
    if (loaded == STATUS_NO_MEMORY) RaiseNoMemory();
    has_standard_skin_ = loaded.IsOk();
  }
  // Without the standard skin the classic painter draws everything.
  if (!has_standard_skin_) painters_->SetPrimaryPainter(nullptr);
  if (widgets != nullptr) widgets->SetPainterSet(painters_.get());
}

void SkinsModule::Destroy() {
  WidgetsModule* widgets = WidgetsModule::Current();
  // Unhooks the set only if it is still this module's, and before the reset below would leave the
  // widgets a dangling pointer.
  if (widgets != nullptr && painters_ != nullptr && widgets->GetPainterSet() == painters_.get()) {
    widgets->SetPainterSet(nullptr);
  }
  painters_.reset();
  registry_.reset();
  image_decoder_.reset();
  has_standard_skin_ = false;
  // A later start-up of the same module must not keep the last core's.
  if (ui_borrowed_) ui_ = nullptr;
  ui_borrowed_ = false;
}

int SkinsModule::ReleaseCaches(bool aggressive) {
  if (!aggressive || registry_ == nullptr) return 0;
  registry_->Refresh();
  return 1;
}
