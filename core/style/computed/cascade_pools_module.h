// CascadePoolsModule: the cascade's module of g_core (slot
// MODULE_SLOT_CASCADE_POOLS). From Init to Destroy it keeps the pool of
// recycled computed style records, the pool of cascade node blocks (a node
// with its layout part, all of one size) and the style item compiler's
// working buffer.
#pragma once

#include "core/base/memory/object_pool.h"
#include "core/base/memory/own.h"
#include "core/base/module/core_module.h"
#include "core/modules/module_slots.h"
#include "core/style/computed/style_item.h"

class CascadePoolsModule : public CoreModule {
 public:
  static constexpr int SLOT = MODULE_SLOT_CASCADE_POOLS;
  static constexpr uint32_t STYLE_POOL_CAPACITY = 20;
  static constexpr uint32_t NODE_POOL_CAPACITY = 100;

  CascadePoolsModule() noexcept = default;
  ~CascadePoolsModule() override;

  // Makes the pool's slots and the buffer, or raises with neither kept.
  void Init(const CoreStartupInfo& info) override;
  void Destroy() override;

  ObjectPool& StylePool() noexcept { return style_pool_; }
  ObjectPool& NodePool() noexcept { return node_pool_; }
  // STYLE_ITEM_BUFFER_SLOTS items; null before Init and after Destroy.
  StyleItem* ItemBuffer() const noexcept { return item_buffer_.get(); }

  // The module between its Init and Destroy, or null.
  static CascadePoolsModule* Active() noexcept { return active_; }

 private:
  static CascadePoolsModule* active_;

  ObjectPool style_pool_{STYLE_POOL_CAPACITY};
  ObjectPool node_pool_{NODE_POOL_CAPACITY};
  Own<StyleItem[]> item_buffer_;
};
