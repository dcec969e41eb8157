/*
 * Sets up the markup module with its namespace registry and answers name and text requests for the
 * tree. Each free function asks the active module for its tables on every call and has a fixed
 * answer when either is absent, so none of them depends on the tables being installed first.
 */
#include "core/doctree/markup_module.h"

#include <cstring>

#include "core/base/memory/core_alloc.h"
#include "core/base/module/core.h"
#include "core/base/status/raise.h"

// Each destructor is its class's first virtual function that is not pure, so under the Itanium ABI
// the vtable is emitted here.
MarkupTables::~MarkupTables() = default;
ElementReleaseHooks::~ElementReleaseHooks() = default;
PresentationArrayPool::~PresentationArrayPool() = default;

MarkupModule* MarkupModule::active_ = nullptr;

MarkupModule::~MarkupModule() {
  // The test keeps a module that is no longer the active one from clearing the pointer of its
  // successor.
  if (active_ == this) active_ = nullptr;
}

void MarkupModule::Init(const CoreStartupInfo& /*info*/) {
  Own<XmlNsRegistry> registry = MakeOwn<XmlNsRegistry>();
  if (!registry) RaiseNoMemory();
  registry->Init(XmlNsRegistry::CAPACITY);
  registry_ = std::move(registry);
  // Set last, so that whoever reaches the module through this pointer finds the registry filled.
  active_ = this;
}

void MarkupModule::Destroy() {
  if (active_ == this) active_ = nullptr;
  registry_.reset();
}

MarkupModule* MarkupModule::Current() noexcept {
  // The cast gives null both for an empty slot and for a module of another type.
  return Core::Exists() ? dynamic_cast<MarkupModule*>(g_core.Module(SLOT)) : nullptr;
}

namespace {

const MarkupTables* InstalledTables() noexcept {
  MarkupModule* module = MarkupModule::Active();
  return module ? module->Tables() : nullptr;
}

}  // namespace

int32_t MarkupLookupAttributeCode(const uni_char* name, int32_t length, uint32_t namespace_type,
                                  bool reject_upper_case) noexcept {
  const MarkupTables* tables = InstalledTables();
  return tables ? tables->LookupAttributeCodeInNamespace(name, length, namespace_type,
                                                         reject_upper_case)
                : 1;
}

const uni_char* MarkupAttributeName(int32_t code, uint32_t namespace_type) noexcept {
  const MarkupTables* tables = InstalledTables();
  return tables ? tables->GetAttributeNameInNamespace(code, namespace_type) : nullptr;
}

const uni_char* MarkupTagName(int32_t type, int32_t namespace_index) noexcept {
  const MarkupTables* tables = InstalledTables();
  return tables ? tables->GetTagNameInNamespace(type, namespace_index) : nullptr;
}

int32_t MarkupDecodeCharacterReferences(uni_char* text, int32_t count) noexcept {
  const MarkupTables* tables = InstalledTables();
  return tables ? tables->DecodeCharacterReferences(text, count) : count;
}

int32_t MarkupDecodeAttributeReferences(uni_char* text, int32_t count) noexcept {
  const MarkupTables* tables = InstalledTables();
  return tables ? tables->DecodeAttributeReferences(text, count) : count;
}

uni_char* MarkupDupCollapsedText(const uni_char* text, int32_t count) noexcept {
  const MarkupTables* tables = InstalledTables();
  if (tables) return tables->DupCollapsedText(text, count);
  // The copy comes from CoreAlloc so that the caller frees the result with CoreFree whether or not
  // tables are installed. The count is widened before 1 is added, so the largest int32_t does not
  // overflow there.
  auto* copy =
      static_cast<uni_char*>(CoreAlloc((static_cast<size_t>(count) + 1) * sizeof(uni_char)));
  if (!copy) return nullptr;
  if (count > 0) memcpy(copy, text, static_cast<size_t>(count) * sizeof(uni_char));
  copy[count] = 0;
  return copy;
}
