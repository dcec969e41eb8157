// MarkupModule: the markup module of g_core (slot MODULE_SLOT_MARKUP). It owns
// the namespace registry, made with 256 entries (the values of the 8-bit index
// in node and attribute words) at Init and freed at Destroy, and holds the
// element services installed from above.
#pragma once

#include "core/base/module/core_module.h"
#include "core/base/strings/text_buffer.h"
#include "core/doctree/hooks/markup_services.h"
#include "core/doctree/hooks/svg_element_services.h"
#include "core/doctree/parse/markup_lexer.h"
#include "core/modules/module_slots.h"
#include "core/xml/xml_entity_map.h"
#include "core/xml/xml_ns_registry.h"

class ElementDisabledRule;
class ElementStyleObjects;
class PortUiDefaults;

class MarkupModule : public CoreModule, public XmlNsRegistrySource, public XmlEntityMapSource {
 public:
  // Answers the platform's UI defaults once the modules below are made.
  using SystemColorSourceGetter = PortUiDefaults* (*)();
  static constexpr int SLOT = MODULE_SLOT_MARKUP;

  MarkupModule() noexcept = default;
  ~MarkupModule() override;

  void Init(const CoreStartupInfo& info) override;
  void Destroy() override;

  // Null before Init and after Destroy.
  XmlNsRegistry* Registry() const noexcept override { return registry_.get(); }
  // The XML readers' entity map; null before Init and after Destroy.
  XmlEntityMap* EntityMap() const noexcept override { return entity_map_.get(); }
  // The one lexer of the process; null before Init and after Destroy.
  MarkupLexer* Lexer() const noexcept { return lexer_.get(); }
  // The module in g_core's markup slot, or null.
  static MarkupModule* Current() noexcept;
  // The module between its Init and Destroy, without a look-up in g_core:
  // the node code asks for the registry on every slot it stores.
  static MarkupModule* Active() noexcept { return active_; }
  static XmlNsRegistry* ActiveRegistry() noexcept {
    return active_ ? active_->registry_.get() : nullptr;
  }
  static MarkupLexer* ActiveLexer() noexcept { return active_ ? active_->Lexer() : nullptr; }

  // Asked at Init for the object that resolves system colours, which is
  // installed from Init to Destroy. Without a getter system colours are black.
  void SetSystemColorSourceGetter(SystemColorSourceGetter getter) noexcept {
    color_source_getter_ = getter;
  }
  // Not owned; null removes.
  void SetReleaseHooks(ElementReleaseHooks* hooks) noexcept { release_hooks_ = hooks; }
  ElementReleaseHooks* ReleaseHooks() const noexcept { return release_hooks_; }
  void SetPresentationPool(PresentationArrayPool* pool) noexcept { presentation_pool_ = pool; }
  PresentationArrayPool* PresentationPool() const noexcept { return presentation_pool_; }
  // Not owned; null removes.
  void SetStyleObjects(ElementStyleObjects* objects) noexcept { style_objects_ = objects; }
  ElementStyleObjects* StyleObjects() const noexcept { return style_objects_; }
  // Not owned; null removes.
  void SetDisabledRule(ElementDisabledRule* rule) noexcept { disabled_rule_ = rule; }
  ElementDisabledRule* DisabledRule() const noexcept { return disabled_rule_; }
  void SetSvgServices(SvgElementServices* services) noexcept { svg_services_ = services; }
  SvgElementServices* SvgServices() const noexcept { return svg_services_; }
  static SvgElementServices* ActiveSvgServices() noexcept {
    return active_ ? active_->svg_services_ : nullptr;
  }
  // The one list of text pieces into which the counter formatting of
  // generated content writes counter values and their separators; null
  // while no module is active.
  static TextBuffer* ActiveCounterTexts() noexcept {
    return active_ ? &active_->counter_texts_ : nullptr;
  }

 private:
  static MarkupModule* active_;

  Own<XmlNsRegistry> registry_;
  Own<XmlEntityMap> entity_map_;
  Own<MarkupLexer> lexer_;
  SystemColorSourceGetter color_source_getter_ = nullptr;
  ElementReleaseHooks* release_hooks_ = nullptr;
  PresentationArrayPool* presentation_pool_ = nullptr;
  SvgElementServices* svg_services_ = nullptr;
  ElementStyleObjects* style_objects_ = nullptr;
  ElementDisabledRule* disabled_rule_ = nullptr;
  TextBuffer counter_texts_;
};

inline TextBuffer* GetCounterTextList() noexcept { return MarkupModule::ActiveCounterTexts(); }
