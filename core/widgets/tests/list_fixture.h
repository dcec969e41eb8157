// Lists and drop-downs under test: the classic painter (list item margins
// 2, 1, 2, 1; frame inset 2; scrollbar 16) and a text view with fixed
// advances of 7 and a line height of 13, so every row is 15 high.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/memory/own.h"
#include "core/widgets/list/list_widget.h"
#include "core/widgets/paint/classic_widget_painter.h"
#include "core/widgets/paint/widget_painter_set.h"
#include "core/widgets/testing/recording_text_view.h"
#include "core/widgets/tests/widget_fixture.h"

namespace widgets_test {

inline constexpr int32_t ROW = 15;

class FixedTextSource : public TextViewSource {
 public:
  TextDrawingView* GetTextView(WidgetView* /*view*/) override { return &text_view; }
  RecordingTextView text_view;
};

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
    list_typeahead::Reset();
  }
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
