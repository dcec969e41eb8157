/*
 * Init makes the feeder table and publishes it with the reader windows and the disabled rule;
 * Destroy withdraws them before freeing the table.
 */
#include "core/pages/loading/document_support_module.h"

#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/doctree/document/markup_module.h"

DocumentSupportModule::~DocumentSupportModule() { Destroy(); }

void DocumentSupportModule::Init(const CoreStartupInfo&) {
  feeders_ = MakeOwn<UrlImageFeederTable>();
  if (!feeders_) RaiseFailure(STATUS_NO_MEMORY);
  SetInlineImageFeeds(feeders_.get());
  SetUrlReaderWindows(&reader_windows_);
  disabled_rule_.Install(MarkupModule::Active());
}

void DocumentSupportModule::Destroy() {
  disabled_rule_.Remove(MarkupModule::Active());
  // The destructor calls Destroy again, and that second run ends here.
  if (!feeders_) return;
  SetUrlReaderWindows(nullptr);
  // A different table set in the meantime is left in place.
  if (GetInlineImageFeeds() == feeders_.get()) SetInlineImageFeeds(nullptr);
  feeders_.reset();
}

UrlImageFeederTable* DocumentSupportModule::CoreFeeders() noexcept {
  auto* module = dynamic_cast<DocumentSupportModule*>(g_core.Module(SLOT));
  return module ? module->Feeders() : nullptr;
}
