// The documents' core with the list of windows running, its host one that
// records what it is asked; windows are made over recording controls.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "core/pages/testing/pages_fixture.h"
#include "core/pages/windows/browser_window.h"
#include "core/pages/windows/browser_window_list.h"
#include "core/pages/windows/recording_window_control.h"

class WindowListFixture : public PagesFixture {
 protected:
  Status InstallMore() override {
    return g_core.InstallModule(BrowserWindowListModule::SLOT, &module_);
  }
  void SetUp() override {
    PagesFixture::SetUp();
    if (HasFatalFailure()) return;
    list_ = BrowserWindowList::Current();
    ASSERT_NE(list_, nullptr);
    host_ = std::make_unique<RecordingWindowHost>(list_);
    list_->SetHost(host_.get());
  }
  void TearDown() override {
    host_.reset();
    if (list_) list_->SetHost(nullptr);
    PagesFixture::TearDown();
  }
  // A window of 240 x 320 over a control of its own; null when memory ran
  // out.
  BrowserWindow* MakeWindow(RecordingWindowControl** control_out = nullptr) {
    RecordingWindowControl* control = host_->Adopt(MakeOwn<RecordingWindowControl>());
    if (control_out) *control_out = control;
    return list_->CreateWindow(nullptr, control, 240, 320);
  }

  BrowserWindowListModule module_;
  BrowserWindowList* list_ = nullptr;
  std::unique_ptr<RecordingWindowHost> host_;
};
