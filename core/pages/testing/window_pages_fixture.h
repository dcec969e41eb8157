// One browser window of the running window list, over the modules a shown
// page needs to lay out, decode its pictures and make its controls, with
// its pages served by nginx: the set-up the window-level page tests share.
// A fixture that needs another module installs it in InstallMoreModules.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/display/view/document_view.h"
#include "core/doctree/document/markup_module.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/forms/field_value.h"
#include "core/graphics/images/image_module.h"
#include "core/graphics/raster/bitmap_painter.h"
#include "core/graphics/testing/recording_font_engine.h"
#include "core/graphics/testing/test_pixel_routines.h"
#include "core/net/tests/http_loader_fixture.h"
#include "core/pages/document/page_document.h"
#include "core/pages/loading/document_support_module.h"
#include "core/pages/navigation/navigation_manager.h"
#include "core/pages/testing/allocator_balance.h"
#include "core/pages/testing/recorded_window.h"
#include "core/pages/windows/browser_window.h"
#include "core/pages/windows/browser_window_list.h"
#include "core/pages/windows/recording_window_control.h"
#include "core/prefs/host/host_pref_group.h"
#include "core/style/computed/cascade_pools_module.h"
#include "core/style/computed/style_item_pool_module.h"
#include "core/style/fonts/fonts_module.h"
#include "core/style/module/style_module.h"
#include "core/style/testing/fixed_font_manager.h"
#include "core/url/testing/reader_charsets.h"
#include "core/url/testing/url_prefs_running.h"
#include "core/widgets/base/widgets_module.h"
#include "testing/nginx_peer.h"

class WindowPagesFixture : protected AllocatorBalance,
                           public http_loader_testing::HttpLoaderFixture {
 protected:
  virtual Status InstallMoreModules() { return STATUS_OK; }
  Status StartModules() override {
    RETURN_IF_ERROR(InstallMoreModules());
    RETURN_IF_ERROR(g_core.InstallModule(MarkupModule::SLOT, &markup_));
    // Shown pages lay out, with the style code's modules.
    RETURN_IF_ERROR(g_core.InstallModule(StyleModule::SLOT, &style_));
    RETURN_IF_ERROR(g_core.InstallModule(CascadePoolsModule::SLOT, &pools_));
    RETURN_IF_ERROR(g_core.InstallModule(StyleItemPoolModule::SLOT, &item_pool_));
    // Text is measured in box fonts.
    FixedFontManager::Plan plan;
    plan.make_fonts = true;
    FixedFontManager::Install(plan);
    RETURN_IF_ERROR(g_core.InstallModule(FontsModule::SLOT, &fonts_));
    RETURN_IF_ERROR(g_core.InstallModule(BrowserWindowListModule::SLOT, &windows_));
    RETURN_IF_ERROR(g_core.InstallModule(MODULE_SLOT_WIDGETS, &widgets_));
    // Image elements decode through the core's feeders.
    RETURN_IF_ERROR(g_core.InstallModule(MODULE_SLOT_IMAGES, &images_));
    RETURN_IF_ERROR(g_core.InstallModule(DocumentSupportModule::SLOT, &support_));
    const CoreStartupInfo info = prefs_.Install();
    return RecoveryFrame::Run([&] { g_core.InitModules(info); });
  }
  void SetUp() override {
    HttpLoaderFixture::SetUp();
    if (HasFatalFailure()) return;
    SetUrlReaderHook(&charsets_hook_);
    OpenRecordedWindow(&list_, &host_, &control_, &window_);
    if (HasFatalFailure()) return;
    manager_ = window_->GetNavigationManager();
    // Pages ask for their site's icon once loaded; a test of the icon turns
    // it back on, so the others count only their pages' requests.
    SetFavicons(false);
  }
  void TearDown() override {
    CloseRecordedWindow(list_, &host_);
    SetUrlReaderHook(nullptr);
    HttpLoaderFixture::TearDown();
    FixedFontManager::Uninstall();
    prefs_.RemoveFolder();
  }
  void SetFavicons(bool on) {
    PrefGroup* ui = CurrentPrefGroup(PREF_GROUP_UI);
    ASSERT_NE(ui, nullptr);
    ASSERT_EQ(ui->SetRuntimeInt(ui->FindInt("Images", "Always load favicon"), on ? 1 : 0),
              STATUS_OK);
  }
  bool StartNginx(const nimbo_testing::NginxPeer::Options& options) {
    if (!nginx_.Start(options)) return false;
    port_ = nginx_.Port();
    return true;
  }
  // Serves these files, path under the root -> content.
  bool Serve(std::map<std::string, std::string> files) {
    nimbo_testing::NginxPeer::Options options;
    options.files = std::move(files);
    return StartNginx(options);
  }
  // Nothing is loading or posted, and the shown page, if any, has parsed
  // to its end or let its reader go.
  bool Settled() {
    PageDocument* page = manager_->CurrentPage();
    return manager_->GetLoadPhase() == LOAD_PHASE_IDLE && !window_->IsStartPosted() &&
           !window_->IsEndPosted() &&
           (!page || page->IsParseEndDone() || (page->GetViewFlags() & PAGE_VIEW_READER_RELEASED));
  }
  // Opens the address as one the user typed and waits until it is shown.
  void Open(const std::string& path, OpenUrlOptions options = {}) {
    options.trusted = true;
    options.user_requested = true;
    ASSERT_EQ(manager_->OpenUrl(Url(path), UrlHandle(), options), STATUS_OK) << path;
    ASSERT_TRUE(PumpUntil([&] { return Settled(); })) << path;
  }
  // The page of the path, opened and laid out at the view's size; null
  // (with a failure) when nothing is shown.
  PageDocument* OpenLaidOut(const std::string& path) {
    Open(path);
    PageDocument* page = manager_->CurrentPage();
    EXPECT_NE(page, nullptr);
    if (page) {
      EXPECT_EQ(page->Reflow(true, false, false), 0);
    }
    return page;
  }
  // The shown page displayed once into a scratch 240 x 200 bitmap, as the
  // window paints it: what it draws is placed and its controls report to
  // the page.
  void PaintShown(PageDocument* page) {
    std::vector<uint32_t> pixels(240 * 200, 0);
    PixelBuffer buffer;
    PixelBuffer::Init(240, 200, 240 * 4, 0, reinterpret_cast<uint8_t*>(pixels.data()), nullptr,
                      &buffer);
    TestPixelRoutines routines;
    RecordingFontEngine fonts;
    BitmapPainter painter(&fonts);
    painter.Attach(&buffer);
    window_->GetDocumentView()->SetPainter(&painter);
    EXPECT_EQ(page->Display(PixelRect{0, 0, 240, 200}), 0);
    window_->GetDocumentView()->SetPainter(nullptr);
    painter.Detach();
  }
  // A link of the shown page: the page is the referrer and the origin.
  void Follow(const std::string& path) {
    PageDocument* page = manager_->CurrentPage();
    ASSERT_NE(page, nullptr);
    OpenUrlOptions options;
    options.from_user_action = true;
    options.origin = page->GetUrl();
    ASSERT_EQ(manager_->OpenUrl(Url(path), page->GetUrl(), options), STATUS_OK) << path;
    ASSERT_TRUE(PumpUntil([&] { return Settled(); })) << path;
  }
  // The page's element of the id, or null.
  static MarkupNode* ById(PageDocument* page, const std::u16string& id) {
    for (TreeNode* node = page ? page->GetRootElement() : nullptr; node; node = node->Next()) {
      auto* e = static_cast<MarkupNode*>(node);
      const uni_char* value = e->IsElement() ? e->GetIdValue() : nullptr;
      if (value && id == value) return e;
    }
    return nullptr;
  }
  // The form field's text as it stands, "<none>" without a field.
  static std::string TextOf(PageDocument* page, const std::u16string& id) {
    MarkupNode* field = ById(page, id);
    UniString text;
    if (!field || !FieldValue::Of(field) ||
        FieldValue::Of(field)->GetText(field, &text) != STATUS_OK)
      return "<none>";
    const std::u16string wide(text.CStr() ? text.CStr() : u"");
    return std::string(wide.begin(), wide.end());
  }

  MarkupModule markup_;
  StyleModule style_;
  CascadePoolsModule pools_;
  StyleItemPoolModule item_pool_;
  FontsModule fonts_;
  WidgetsModule widgets_;
  ImageModule images_;
  DocumentSupportModule support_;
  BrowserWindowListModule windows_;
  UrlPrefsRunning prefs_;
  ReaderCharsets charsets_hook_;
  nimbo_testing::NginxPeer nginx_;
  BrowserWindowList* list_ = nullptr;
  std::unique_ptr<RecordingWindowHost> host_;
  RecordingWindowControl* control_ = nullptr;
  BrowserWindow* window_ = nullptr;
  NavigationManager* manager_ = nullptr;
};
