// The documents' core with the charsets and the style modules running, for
// tests that style a page and lay it out through its layout hosts in a view
// whose characters are all the same width.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "core/encodings/charsets/charset_module.h"
#include "core/layout/text/testing/fixed_advance_view.h"
#include "core/net/loaders/file_loader.h"
#include "core/pages/document/page_document.h"
#include "core/pages/layout/page_layout_hosts.h"
#include "core/pages/testing/page_doubles.h"
#include "core/pages/testing/pages_fixture.h"
#include "core/style/computed/cascade_pools_module.h"
#include "core/style/computed/style_item_pool_module.h"
#include "core/style/module/style_module.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_resource.h"
#include "core/url/testing/reader_charsets.h"

class StyledPagesFixture : public PagesFixture {
 protected:
  Status InstallMore() override {
    RETURN_IF_ERROR(g_core.InstallModule(CharsetModule::SLOT, &charsets_));
    RETURN_IF_ERROR(g_core.InstallModule(StyleModule::SLOT, &style_));
    RETURN_IF_ERROR(g_core.InstallModule(CascadePoolsModule::SLOT, &pools_));
    return g_core.InstallModule(StyleItemPoolModule::SLOT, &item_pool_);
  }
  void SetUp() override {
    PagesFixture::SetUp();
    SetUrlReaderHook(&hook_);
  }
  void TearDown() override {
    hosts_ = nullptr;
    page_.reset();
    RunDue();
    SetUrlReaderHook(nullptr);
    PagesFixture::TearDown();
  }

  // The browser's own sheet; the layout has no default sheet, so a page
  // takes it as its own.
  static std::string BrowserSheet() {
    std::ifstream file(NIMBO_SOURCE_DIR "/data/browser.css");
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  // The page of the URL in a view of the width, 320 px high; null when
  // memory ran out.
  PageDocument* MakePage(const UrlHandle& url, int32_t width) {
    setting_.view.SetViewSize(width, 320);
    hosts_ = nullptr;
    page_ = MakeOwn<PageDocument>(&setting_.manager, url, width, 320, TOP_FRAME_ID, false);
    return page_.get();
  }
  // The page lays out through hosts of its own over the fixture's view.
  Status AdoptHosts() {
    Own<PageLayoutHosts> hosts = MakeOwn<PageLayoutHosts>(page_.get());
    if (!hosts) return STATUS_NO_MEMORY;
    hosts_ = hosts.get();
    hosts_->SetView(&view_);
    page_->AdoptLayout(std::move(hosts));
    return STATUS_OK;
  }

  CharsetModule charsets_;
  StyleModule style_;
  CascadePoolsModule pools_;
  StyleItemPoolModule item_pool_;
  ReaderCharsets hook_;
  PageSetting setting_;
  FixedAdvanceView view_;
  Own<PageDocument> page_;
  // Owned by the page.
  PageLayoutHosts* hosts_ = nullptr;
};

// The same over pages read from the device's folder through file: URLs,
// in the desktop layout (a small screen's mode loads no imports).
class FilePagesFixture : public StyledPagesFixture {
 protected:
  void SetUp() override {
    StyledPagesFixture::SetUp();
    SetUrlLoaderMaker(URL_TYPE_FILE, &UrlFileLoader::Make);
    setting_.window.SetLayoutMode(0);
  }
  void TearDown() override {
    SetUrlLoaderMaker(URL_TYPE_FILE, nullptr);
    StyledPagesFixture::TearDown();
  }
  // The page of the URL loaded, shown 240 px wide and laid out the times
  // given: imported sheets start loading as the layout meets their rules,
  // and each pass after their arrival takes them in. The answer of the
  // last pass, or the failure before it.
  Status OpenAndLayOut(UrlHandle url, int32_t passes) {
    int load_started = 0;
    RETURN_IF_ERROR(url.StartLoad(&setting_.router, UrlHandle(), &load_started));
    for (int i = 0; i < 50 && url.GetIntAttribute(URL_INT_LOAD_STATE) == URL_LOAD_STATE_LOADING;
         ++i)
      RunDue();
    if (!MakePage(url, 240)) return STATUS_NO_MEMORY;
    page_->SetShown(true);
    RETURN_IF_ERROR(AdoptHosts());
    Status started = page_->StartLoading();
    if (started != Status(3)) return started.IsError() ? started : STATUS_ERROR;
    RETURN_IF_ERROR(page_->FeedData(false));
    for (int32_t pass = 0; pass < passes; ++pass) {
      const int32_t laid = page_->Reflow(true, false, false);
      if (laid != 0) return Status(laid);
      RunDue();
    }
    return STATUS_OK;
  }
};
