// MimeHandlerModule: the core's one MimeHandlerList. Its Init fills the
// list from the preference file, the built-in types and the device's
// plug-ins, and it answers the navigation code's choice of what to do with
// a loaded URL. Before the plug-in module, whose plug-ins add handlers.
#pragma once

#include "core/base/memory/own.h"
#include "core/base/module/core_module.h"
#include "core/modules/module_slots.h"
#include "core/pages/mime/mime_handler_list.h"
#include "core/pages/navigation/navigation_manager.h"

class MimeHandlerModule : public CoreModule, public ViewerActionSource {
 public:
  static constexpr int SLOT = MODULE_SLOT_MIME_HANDLERS;

  MimeHandlerModule() noexcept = default;
  ~MimeHandlerModule() override;

  // Not owned; set before Init. Null: no plug-ins and no questions.
  void SetHost(MimeHandlerHost* host) noexcept { host_ = host; }

  void Init(const CoreStartupInfo& info) override;
  void Destroy() override;
  // Null before Init and after Destroy.
  MimeHandlerList* List() const noexcept { return list_.get(); }
  // The list of the module in g_core's slot, or null.
  static MimeHandlerList* Current() noexcept;

  // A viewer action, or a failure status as a negative number.
  int32_t ChooseActionForUrl(const UrlHandle& url, UniString* application) override;

 private:
  MimeHandlerHost* host_ = nullptr;
  Own<MimeHandlerList> list_;
};
