// DocumentSupportModule: the core's image feeders (module slot 12): the
// table that files one feeder per image URL and the router their readers
// are opened on. From Init to Destroy the tree's inline-load records reach
// the feeders through it. It stands after the image module, whose manager
// makes the feeders' images, and before the window list, so the windows'
// pages have let go of their feeders when it goes. It also tells readers
// the charset settings of the windows their pages are shown in, and gives
// the tree the forms layer's disabled rule, which finds a page's repetition
// side through its markup document.
//
// Core thread only.
#pragma once

#include "core/base/memory/own.h"
#include "core/base/module/core_module.h"
#include "core/forms/association/form_disabled_rule.h"
#include "core/modules/module_slots.h"
#include "core/pages/forms/page_repetition_document.h"
#include "core/pages/loading/page_reader_windows.h"
#include "core/pages/loading/url_image_feeder.h"

class DocumentSupportModule final : public CoreModule {
 public:
  static constexpr int SLOT = MODULE_SLOT_DOCUMENT_SUPPORT;

  ~DocumentSupportModule() override;
  void Init(const CoreStartupInfo& info) override;
  void Destroy() override;

  // Null outside Init..Destroy.
  UrlImageFeederTable* Feeders() const noexcept { return feeders_.get(); }
  // The feeders of the module in g_core's slot; null without one.
  static UrlImageFeederTable* CoreFeeders() noexcept;

 private:
  Own<UrlImageFeederTable> feeders_;
  PageReaderWindows reader_windows_;
  FormDisabledRule disabled_rule_{&PageRepetitionDocument::OfDocument};
};
