// DruvScreenModule: module 55 of g_core, which makes the screen over the
// installed device when the modules start and destroys it when they end.
// It keeps the screen's copy of the display group's zoom keys current, and
// gives the windows' pan-and-zoom views the screen while it exists.
//
// Threads: the core thread.
#pragma once

#include "core/base/memory/own.h"
#include "core/base/module/core_module.h"
#include "core/modules/module_slots.h"
#include "core/prefs/pref_group.h"
#include "embed/screen/druv_screen.h"
#include "embed/screen/druv_viewport_host.h"

class DruvScreenModule : public CoreModule {
 public:
  static constexpr int SLOT = MODULE_SLOT_SCREEN;

  ~DruvScreenModule() override { Destroy(); }
  // Raises -2 when the screen cannot be made, -3 without a device.
  void Init(const CoreStartupInfo& info) override;
  void Destroy() override;

  DruvScreen* Screen() const { return screen_.get(); }

 private:
  class ZoomWatcher : public PrefListener {
   public:
    explicit ZoomWatcher(DruvScreenModule* module) : module_(module) {}
    void PrefIntChanged(int32_t group_id, int32_t index, int32_t value) override;

   private:
    DruvScreenModule* module_;
  };

  Own<DruvScreen> screen_;
  Own<DruvViewportHost> viewport_host_;
  ZoomWatcher watcher_{this};
  PrefGroup* watched_ = nullptr;
};
