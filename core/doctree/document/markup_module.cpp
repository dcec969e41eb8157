/*
 * Creates and frees the markup module's registry, entity map and lexer, and publishes the module
 * through active_ from Init to Destroy. The static accessors depend on that pointer.
 */
#include "core/doctree/document/markup_module.h"

#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/doctree/hooks/element_disabled_rule.h"
#include "core/doctree/hooks/element_style_objects.h"
#include "core/doctree/names/colors.h"

ElementReleaseHooks::~ElementReleaseHooks() = default;
SvgElementServices::~SvgElementServices() = default;
PresentationArrayPool::~PresentationArrayPool() = default;
ElementStyleObjects::~ElementStyleObjects() = default;
ElementDisabledRule::~ElementDisabledRule() = default;

MarkupModule* MarkupModule::active_ = nullptr;

MarkupModule::~MarkupModule() {
  if (active_ == this) active_ = nullptr;
}

void MarkupModule::Init(const CoreStartupInfo& /*info*/) {
  // All three are built in locals first, so a raise on the way leaves the members unset and the
  // module inactive.
  Own<XmlNsRegistry> registry = MakeOwn<XmlNsRegistry>();
  if (!registry) RaiseNoMemory();
  registry->Init(XmlNsRegistry::CAPACITY);
  Own<XmlEntityMap> entity_map = MakeOwn<XmlEntityMap>();
  if (!entity_map) RaiseNoMemory();
  Own<MarkupLexer> lexer = MakeOwn<MarkupLexer>();
  if (!lexer || lexer->Init() != STATUS_OK) RaiseNoMemory();
  registry_ = std::move(registry);
  entity_map_ = std::move(entity_map);
  lexer_ = std::move(lexer);
  active_ = this;
  if (color_source_getter_) SetSystemColorSource(color_source_getter_());
}

void MarkupModule::Destroy() {
  // The global colour source and active_ are withdrawn before the objects are freed, so the static
  // accessors answer null during the teardown.
  if (color_source_getter_) SetSystemColorSource(nullptr);
  if (active_ == this) active_ = nullptr;
  registry_.reset();
  entity_map_.reset();
  if (lexer_) lexer_->Destroy();
  lexer_.reset();
  counter_texts_.Free();
}

MarkupModule* MarkupModule::Current() noexcept {
  // An empty slot or a module of another type also gives null.
  return Core::Exists() ? dynamic_cast<MarkupModule*>(g_core.Module(SLOT)) : nullptr;
}
