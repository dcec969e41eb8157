// PageObjectTypes: what deciding how a page's object elements are shown
// asks of the page. Handler content codes and plug-ins come from the MIME
// handler list; no applet control is known, so no class id names one.
// Owned by its page.
//
// Core thread only.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/doctree/hooks/object_type_host.h"

class MarkupNode;
class PageDocument;

class PageObjectTypes final : public ObjectTypeHost {
 public:
  explicit PageObjectTypes(PageDocument* page) noexcept : page_(page) {}

  // A registered plug-in is the type's chosen handler.
  bool IsPluginType(std::u16string_view mime_type) override;
  int32_t HandlerContentCode(std::u16string_view mime_type) override;
  // Documents of every kind, SVG among them, show in frames here.
  bool ShowsSvgAsFrame() override { return true; }
  std::u16string_view AppletClassId() override { return {}; }

  // How the page's object element is shown, from its data URL resolved in
  // the page: 3 decided, 2 not yet (*kind provisional), or
  // STATUS_NO_MEMORY's value.
  int32_t Resolve(MarkupNode* element, bool may_wait, int32_t* kind);

 private:
  PageDocument* page_;
};
