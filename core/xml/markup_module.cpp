/*
 * Makes the namespace registry at Init, frees it at Destroy, and finds the module through g_core.
 */
#include "core/xml/markup_module.h"

#include "core/base/module/core.h"
#include "core/base/status/raise.h"

MarkupModule::~MarkupModule() = default;

void MarkupModule::Init(const CoreStartupInfo& /*info*/) {
  Own<XmlNsRegistry> registry = MakeOwn<XmlNsRegistry>();
  if (!registry) RaiseNoMemory();
  registry->Init(XmlNsRegistry::CAPACITY);
  registry_ = std::move(registry);
}

void MarkupModule::Destroy() { registry_.reset(); }

MarkupModule* MarkupModule::Current() noexcept {
  // The cast also gives null when the slot holds another type.
  return Core::Exists() ? dynamic_cast<MarkupModule*>(g_core.Module(SLOT)) : nullptr;
}
