// MarkupModule: the markup module of g_core (slot MODULE_SLOT_MARKUP). It owns
// the namespace registry, made with 256 entries (the values of the 8-bit index
// in node and attribute words) at Init and freed at Destroy.
#pragma once

#include "core/base/module/core_module.h"
#include "core/modules/module_slots.h"
#include "core/xml/xml_ns_registry.h"

class MarkupModule : public CoreModule {
 public:
  static constexpr int SLOT = MODULE_SLOT_MARKUP;

  MarkupModule() noexcept = default;
  ~MarkupModule() override;

  void Init(const CoreStartupInfo& info) override;
  void Destroy() override;

  // Null before Init and after Destroy.
  XmlNsRegistry* Registry() const noexcept { return registry_.get(); }
  // The module in g_core's markup slot, or null.
  static MarkupModule* Current() noexcept;

 private:
  Own<XmlNsRegistry> registry_;
};
