// Lists and drop-downs under test: the classic painter (list item margins
// 2, 1, 2, 1; frame inset 2; scrollbar 16) and a text view with fixed
// advances of 7 and a line height of 13, so every row is 15 high.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/memory/own.h"
#include "core/port/port_window.h"
#include "core/widgets/list/list_widget.h"
#include "core/widgets/paint/classic_widget_painter.h"
#include "core/widgets/paint/widget_painter_set.h"
#include "core/widgets/testing/recording_text_view.h"
#include "core/widgets/tests/widget_fixture.h"

namespace widgets_test {

// The text line of 13 plus the item margins of 1 above and 1 below; a model measured without a
// painter has rows of 13.
inline constexpr int32_t ROW = 15;

// One view serves whatever widget asks, so its log mixes their calls; tests clear it just before
// the paint they check.
class FixedTextSource : public TextViewSource {
 public:
  TextDrawingView* GetTextView(WidgetView* /*view*/) override { return &text_view; }
  RecordingTextView text_view;
};

// A platform window that keeps its place and size and tells its listener.
class PlacedWindow : public PortWindow {
 public:
  Status Init(int32_t, int32_t, PortWindow*, PortWindow*, CompositorView*) override { return STATUS_OK; }
  void SetListener(PortWindowListener* listener) override { listener_ = listener; }
  void Show(int32_t) override { shown = true; }
  void Hide(int32_t) override { shown = false; }
  void SetPosition(int32_t new_x, int32_t new_y) override {
    x = new_x;
    y = new_y;
  }
  void GetPosition(int32_t* out_x, int32_t* out_y) override {
    *out_x = x;
    *out_y = y;
  }
  // The size is stored before the listener hears of it, so a listener that asks back through
  // GetSize gets the new one.
  void SetSize(int32_t new_width, int32_t new_height) override {
    width = new_width;
    height = new_height;
    if (listener_ != nullptr) listener_->OnResized(width, height);
  }
  void GetSize(int32_t* out_width, int32_t* out_height) override {
    *out_width = width;
    *out_height = height;
  }
  PortWindowListener* listener_ = nullptr;
  bool shown = false;
  int32_t x = 0, y = 0, width = 0, height = 0;
};

// Not owning: the pointer is good for as long as the Own handed out by MakePlacedWindow keeps the
// window.
inline PlacedWindow* g_last_window = nullptr;
inline Status MakePlacedWindow(Own<PortWindow>* out) {
  Own<PlacedWindow> window = MakeOwn<PlacedWindow>();
  if (window == nullptr) return STATUS_NO_MEMORY;
  // Taken before the move, which leaves window empty.
  g_last_window = window.get();
  *out = std::move(window);
  return STATUS_OK;
}

// Events go into one list in the order they arrive, so a single joined string checks both their
// kind and their order.
class ListLog : public UiControlListener {
 public:
  void OnChange(UiControl*, int32_t) override { log.push_back("change"); }
  void OnClick(UiControl*, int32_t) override { log.push_back("click"); }
  void OnMouse(UiControl*, int32_t index, int32_t, int32_t, int32_t, int32_t pressed, int32_t) override {
    log.push_back((pressed != 0 ? "down " : "up ") + std::to_string(index));
  }
  void OnPopup(UiControl*, bool open) override { log.push_back(open ? "popup 1" : "popup 0"); }
  std::string Joined() const {
    std::string out;
    for (const std::string& s : log) out += (out.empty() ? "" : ", ") + s;
    return out;
  }
  std::vector<std::string> log;
};

class ListFixture : public WidgetFixture {
 protected:
  void SetUp() override {
    WidgetFixture::SetUp();
    painters_ = MakeOwn<WidgetPainterSet>(MakeOwn<ClassicWidgetPainter>(nullptr, nullptr));
    ASSERT_NE(painters_, nullptr);
    widgets_.SetPainterSet(painters_.get());
    TextViewSource::Install(&text_source_);
    // The typed prefix is kept outside the lists, so it is cleared lest one test's letters run
    // into the next one's.
    list_typeahead::Reset();
  }
  // The text source is a member of this fixture, so the static hook has to let go of it before the
  // fixture is destroyed.
  void TearDown() override {
    TextViewSource::Install(nullptr);
    ListWidget::SetPointerModifierQuery(nullptr);
    WidgetFixture::TearDown();
  }
  void Tick(double ms) {
    clock_.Advance(ms);
    RunDue();
  }

  FixedTextSource text_source_;
  Own<WidgetPainterSet> painters_;
};

}  // namespace widgets_test
