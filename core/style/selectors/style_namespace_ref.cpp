/*
 * Keeps one registry reference in step with the index; Release clears the registry pointer, so a
 * second call gives nothing back.
 */
#include "core/style/selectors/style_namespace_ref.h"

#include "core/xml/xml_ns_registry.h"

void StyleNamespaceRef::Set(int32_t index) noexcept {
  Release();
  index_ = index;
  if (index < 0) return;
  registry_ = XmlNsRegistry::Current();
  if (registry_) registry_->AddReference(index, 1);
}

void StyleNamespaceRef::Release() noexcept {
  if (registry_ && index_ >= 0) registry_->AddReference(index_, -1);
  registry_ = nullptr;
}
