// StyleItemPoolModule: the style item pool's module of g_core (slot
// MODULE_SLOT_STYLE_ITEM_POOL). From Init to Destroy it holds the pool and
// lends it to the markup module, so elements give their pooled arrays back.
#pragma once

#include "core/base/memory/own.h"
#include "core/base/module/core_module.h"
#include "core/modules/module_slots.h"

class StyleItemPool;

class StyleItemPoolModule : public CoreModule {
 public:
  static constexpr int SLOT = MODULE_SLOT_STYLE_ITEM_POOL;

  StyleItemPoolModule() noexcept;
  ~StyleItemPoolModule() override;

  // Raises STATUS_NO_MEMORY with nothing kept.
  void Init(const CoreStartupInfo& info) override;
  // Takes the pool back from the markup module, then frees every record.
  void Destroy() override;

  StyleItemPool* Pool() const noexcept { return pool_.get(); }
  static StyleItemPoolModule* Active() noexcept { return active_; }

 private:
  static StyleItemPoolModule* active_;

  Own<StyleItemPool> pool_;
};
