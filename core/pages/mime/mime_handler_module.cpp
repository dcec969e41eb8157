#include "core/pages/mime/mime_handler_module.h"

#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/prefs/file_types_store.h"
#include "core/prefs/pref_module.h"
#include "core/prefs/pref_store.h"

MimeHandlerModule::~MimeHandlerModule() { Destroy(); }

void MimeHandlerModule::Init(const CoreStartupInfo&) {
  list_ = MakeOwn<MimeHandlerList>();
  if (!list_) RaiseNoMemory();
  list_->SetHost(host_);
  PrefStore* prefs = CurrentPrefStore();
  FileTypesStore store(prefs ? prefs->File() : nullptr);
  list_->LoadFromPreferences(&store);
  SetViewerActionSource(this);
}

void MimeHandlerModule::Destroy() {
  if (!list_) return;
  SetViewerActionSource(nullptr);
  list_.reset();
}

MimeHandlerList* MimeHandlerModule::Current() noexcept {
  if (!Core::Exists()) return nullptr;
  auto* module = dynamic_cast<MimeHandlerModule*>(g_core.Module(SLOT));
  return module ? module->List() : nullptr;
}

int32_t MimeHandlerModule::ChooseActionForUrl(const UrlHandle& url, UniString* application) {
  if (!list_) return DefaultViewerAction(url);
  int32_t action = MIME_ACTION_NO_HANDLER;
  const Status status = list_->DetermineActionForUrl(url, &action, application);
  return status.IsError() ? status.Value() : action;
}
