// Classic-look fields and scroll bars painted through the software painter
// into a 240 x 320 buffer, against reference pictures that
// tools/widget_refs.py draws with Pillow from the widgets' geometry alone:
// sunken frames, the caret, a selection, arrows, tracks and knobs; under
// the standard skin, the skin's own images placed by the element rules.
// Text is not drawn either way. Every pixel must agree.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/graphics/raster/bitmap_painter.h"
#include "core/graphics/testing/recording_font_engine.h"
#include "core/graphics/testing/test_pixel_routines.h"
#include "core/widgets/buttons/button_widget.h"
#include "core/widgets/dropdown/dropdown_widget.h"
#include "core/widgets/edit/edit_widget.h"
#include "core/widgets/fields/slider_widget.h"
#include "core/widgets/list/list_model.h"
#include "core/widgets/list/list_widget.h"
#include "core/widgets/list/list_widget_item.h"
#include "core/widgets/paint/classic_widget_painter.h"
#include "core/widgets/paint/skin_widget_painter.h"
#include "core/widgets/paint/widget_painter_set.h"
#include "core/widgets/scrollbar/scrollbar_widget.h"
#include "core/widgets/testing/recording_text_view.h"
#include "core/widgets/testing/widget_text_doubles.h"
#include "core/widgets/tests/skin_fixture.h"
#include "core/widgets/tests/widget_fixture.h"
#include "testing/one_shot_oracle.h"

namespace widgets_test {
namespace {

constexpr int W = 240, H = 320;

// Every UI colour different: type t is (t + 1) x 0x0A0B0C.
class DistinctUi : public skin_test::FixedUiDefaults {
 public:
  uint32_t GetUiColor(int32_t index) override {
    return static_cast<uint32_t>(index + 1) * 0x0A0B0Cu;
  }
};

void SetPainterColour(PortPainter* painter, uint32_t c) {
  painter->SetColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF, 255);
}

// A document rectangle where a document view zoomed to the percentage
// shows it: edges scaled toward zero, so touching rectangles touch, and a
// non-empty extent keeps a pixel.
PixelRect OnScreen(const PixelRect& r, int32_t percent) {
  if (percent == 100) return r;
  auto extent = [percent](int32_t from, int32_t size, int32_t* out_from, int32_t* out_size) {
    *out_from = static_cast<int32_t>(int64_t{from} * percent / 100);
    *out_size = static_cast<int32_t>(int64_t{from + size} * percent / 100) - *out_from;
    if (size != 0 && *out_size == 0) *out_size = 1;
  };
  PixelRect out;
  extent(r.x, r.width, &out.x, &out.width);
  extent(r.y, r.height, &out.y, &out.height);
  return out;
}

// The widget view, drawing its fills through the software painter, zoomed
// by its scale as a document view is.
class PixelWidgetView : public RecordingWidgetView {
 public:
  void SetColor(uint32_t c) override { SetPainterColour(target, c); }
  void FillRect(const PixelRect& r) override { target->FillRect(Moved(r)); }
  void BeginClipping(const PixelRect& r) override { (void)target->PushClip(Moved(r)); }
  PixelRect Moved(const PixelRect& r) const {
    return OnScreen(PixelRect{r.x + translation_x, r.y + translation_y, r.width, r.height},
                    scale_percent);
  }
  void EndClipping() override { target->PopClip(); }
  PortPainter* target = nullptr;
};

// The text side of the same view: its fills land where the widget view's
// translation puts them; text itself is left out.
class PixelTextView : public RecordingTextView, public TextViewSource {
 public:
  TextDrawingView* GetTextView(WidgetView*) override { return this; }
  void SetColor(uint32_t c) override {
    color = c;
    SetPainterColour(widget_view->target, c);
  }
  void FillRect(const PixelRect& r) override { widget_view->target->FillRect(Moved(r)); }
  void BeginClipping(const PixelRect& r) override { (void)widget_view->target->PushClip(Moved(r)); }
  void EndClipping() override { widget_view->target->PopClip(); }
  PixelWidgetView* widget_view = nullptr;

 private:
  PixelRect Moved(const PixelRect& r) const {
    return widget_view->Moved(PixelRect{r.x + dx, r.y + dy, r.width, r.height});
  }
};

// The picture's pixels as 0x00RRGGBB; empty when the file cannot be read.
std::vector<uint32_t> ReadPng(const std::string& bytes, int* width, int* height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return {};
  image.format = PNG_FORMAT_BGRA;
  std::vector<uint32_t> pixels(size_t(image.width) * image.height);
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
  *width = int(image.width);
  *height = int(image.height);
  for (uint32_t& p : pixels) p &= 0xFFFFFF;
  return pixels;
}

class WidgetRefsTest : public WidgetFixture {
 protected:
  void SetUp() override {
    WidgetFixture::SetUp();
    PixelBuffer::Init(W, H, W * 4, 0, reinterpret_cast<uint8_t*>(pixels_.data()), nullptr,
                      &buffer_);
    painter_.Attach(&buffer_);
    pixel_view_.node = view_.node;
    pixel_view_.window_side = view_.window_side;
    pixel_view_.target = &painter_;
    text_view_.widget_view = &pixel_view_;
    TextViewSource::Install(&text_view_);
    widgets_.SetUiDefaults(&ui_);
    widgets_.SetTextMeasure(&measure_);
    set_ = MakeOwn<WidgetPainterSet>(MakeOwn<ClassicWidgetPainter>(nullptr, &ui_));
    ASSERT_NE(set_, nullptr);
    widgets_.SetPainterSet(set_.get());
  }
  void TearDown() override {
    edits_.clear();
    bars_.clear();
    boxes_.clear();
    others_.clear();
    widgets_.SetPainterSet(nullptr);
    set_.reset();
    TextViewSource::Install(nullptr);
    painter_.Detach();
    WidgetFixture::TearDown();
  }

  EditWidget* AddEdit(const PixelRect& rect, const char16_t* text) {
    Own<EditWidget> edit;
    EXPECT_EQ(EditWidget::Create(&edit), STATUS_OK);
    edit->SetDocumentView(&pixel_view_);
    edit->SetDocumentPosition(rect.x, rect.y);
    edit->SetRect(PixelRect{0, 0, rect.width, rect.height}, false);
    edit->SetFont(nullptr, 12, false, 4, 0, 0);
    edit->SetInsets(1, 1, 1, 1);
    EXPECT_EQ(edit->ReplaceText(text, true), STATUS_OK);
    edits_.push_back(std::move(edit));
    return edits_.back().get();
  }
  ScrollbarWidget* AddScrollbar(const PixelRect& rect, bool horizontal, int32_t maximum,
                                int32_t visible, int32_t value) {
    Own<ScrollbarWidget> bar;
    EXPECT_EQ(ScrollbarWidget::Create(&bar, horizontal), STATUS_OK);
    bar->SetDocumentView(&pixel_view_);
    bar->SetDocumentPosition(rect.x, rect.y);
    bar->SetRect(PixelRect{0, 0, rect.width, rect.height}, false);
    bar->SetRange(0, maximum, visible);
    bar->SetIntValue(value);
    bars_.push_back(std::move(bar));
    return bars_.back().get();
  }
  // Each widget at its place, as its host paints it.
  void PaintAll() {
    auto paint = [this](UiControl* widget) {
      WidgetPoint at;
      widget->GetDocumentPosition(&at);
      pixel_view_.SetTranslation(at.x, at.y);
      widget->Paint(PixelRect{0, 0, widget->GetWidth(), widget->GetHeight()}, 0);
      pixel_view_.SetTranslation(0, 0);
    };
    for (auto& edit : edits_) paint(edit.get());
    for (auto& bar : bars_) paint(bar.get());
    for (auto& box : boxes_) paint(box.get());
    for (auto& other : others_) paint(other.get());
  }
  CheckboxWidget* AddCheckBox(const PixelRect& rect, bool checked) {
    Own<CheckboxWidget> box;
    EXPECT_EQ(CheckboxWidget::Create(&box), STATUS_OK);
    box->SetDocumentView(&pixel_view_);
    box->SetDocumentPosition(rect.x, rect.y);
    box->SetRect(PixelRect{0, 0, rect.width, rect.height}, false);
    box->SetIntValue(checked ? 1 : 0);
    boxes_.push_back(std::move(box));
    return boxes_.back().get();
  }
  // Any widget at its place; painted by PaintAll after the others.
  template <typename T>
  T* AddWidget(Own<T> widget, const PixelRect& rect) {
    widget->SetDocumentView(&pixel_view_);
    widget->SetDocumentPosition(rect.x, rect.y);
    widget->SetRect(PixelRect{0, 0, rect.width, rect.height}, false);
    T* kept = widget.get();
    others_.push_back(std::move(widget));
    return kept;
  }
  // As Differences, for slanted and round edges: a pixel may differ when
  // its colour lies within one pixel in the reference and the reference's
  // colour within one pixel in ours.
  std::string NearDifferences(const std::vector<uint32_t>& reference) {
    auto near = [](const std::vector<uint32_t>& picture, int x, int y, uint32_t colour) {
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          const int px = x + dx, py = y + dy;
          if (px < 0 || py < 0 || px >= W || py >= H) continue;
          if ((picture[size_t(py) * W + px] & 0xFFFFFF) == colour) return true;
        }
      }
      return false;
    };
    std::ostringstream out;
    int count = 0;
    for (int y = 0; y < H; ++y) {
      for (int x = 0; x < W; ++x) {
        const uint32_t ours = pixels_[size_t(y) * W + x] & 0xFFFFFF;
        const uint32_t theirs = reference[size_t(y) * W + x];
        if (ours == theirs || (near(reference, x, y, ours) && near(pixels_, x, y, theirs)))
          continue;
        if (++count <= 12)
          out << x << "," << y << " " << std::hex << ours << " " << theirs << std::dec << "; ";
      }
    }
    if (count > 0) out << count << " pixels differ";
    return out.str();
  }
  static std::string RectJson(const PixelRect& r) {
    return "[" + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.width) +
           ", " + std::to_string(r.height) + "]";
  }
  // Draws the scene with the reference script; the picture's pixels.
  std::vector<uint32_t> Reference(const std::string& scene) {
    // The script runs from the source tree and its picture comes back as hex.
    const std::string wrapper =
        "import runpy, sys\n"
        "folder = sys.argv[1]\n"
        "sys.argv = ['widget_refs.py', folder + '/scene.json', folder + '/refs.png']\n"
        "runpy.run_path('" NIMBO_SOURCE_DIR
        "/tools/widget_refs.py', run_name='__main__')\n"
        "print(open(folder + '/refs.png', 'rb').read().hex())\n";
    nimbo_testing::OneShotOracle pillow;
    if (!pillow.RunPython(wrapper, {{"scene.json", scene}})) {
      ADD_FAILURE() << "the reference script: " << pillow.Error();
      return {};
    }
    std::string bytes;
    const std::string& hex = pillow.Output();
    for (size_t i = 0; i + 1 < hex.size() && hex[i] != '\n'; i += 2) {
      bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    int width = 0, height = 0;
    std::vector<uint32_t> pixels = ReadPng(bytes, &width, &height);
    EXPECT_EQ(width, W);
    EXPECT_EQ(height, H);
    return pixels;
  }
  // Every pixel that differs, at most a few, as "x,y ours theirs".
  std::string Differences(const std::vector<uint32_t>& reference) {
    std::ostringstream out;
    int count = 0;
    for (int y = 0; y < H; ++y) {
      for (int x = 0; x < W; ++x) {
        const uint32_t ours = pixels_[size_t(y) * W + x] & 0xFFFFFF;
        const uint32_t theirs = reference[size_t(y) * W + x];
        if (ours == theirs) continue;
        if (++count <= 12)
          out << x << "," << y << " " << std::hex << ours << " " << theirs << std::dec << "; ";
      }
    }
    if (count > 0) out << count << " pixels differ";
    return out.str();
  }
  std::string UiJson() {
    std::string json = "{";
    for (int i = 0; i <= 20; ++i) {
      json += (i ? ", \"" : "\"") + std::to_string(i) + "\": " + std::to_string(ui_.GetUiColor(i));
    }
    return json + "}";
  }

  DistinctUi ui_;
  FixedAdvanceMeasure measure_;
  TestPixelRoutines routines_;
  RecordingFontEngine fonts_;
  std::vector<uint32_t> pixels_ = std::vector<uint32_t>(W * H, 0u);
  PixelBuffer buffer_;
  BitmapPainter painter_{&fonts_};
  PixelWidgetView pixel_view_;
  PixelTextView text_view_;
  Own<WidgetPainterSet> set_;
  std::vector<Own<EditWidget>> edits_;
  std::vector<Own<ScrollbarWidget>> bars_;
  std::vector<Own<CheckboxWidget>> boxes_;
  std::vector<Own<UiControl>> others_;
};

TEST_F(WidgetRefsTest, FieldsCaretSelectionAndScrollbarsMatchTheirReferences) {
  EditWidget* caret = AddEdit(PixelRect{8, 8, 120, 24}, u"abcdef");
  caret->GetInputTarget()->TakeFocus(INPUT_FOCUS_REASON_WINDOW);
  ASSERT_TRUE(caret->GetInputTarget()->IsFocused());
  caret->ClearSelection();
  caret->SetCaretPosition(3);
  EditWidget* selected = AddEdit(PixelRect{8, 44, 120, 24}, u"abcdef");
  selected->SetSelection(1, 4);
  AddScrollbar(PixelRect{200, 8, 15, 150}, false, 100, 50, 25);
  AddScrollbar(PixelRect{8, 200, 150, 13}, true, 300, 100, 300);
  AddScrollbar(PixelRect{8, 240, 20, 13}, true, 100, 10, 0);
  PaintAll();

  const std::string edit_json = "\"insets\": [1, 1, 1, 1]";
  const std::string scene =
      "{\"width\": 240, \"height\": 320, \"background\": 0, \"ui\": " + UiJson() +
      ", \"text\": {\"advance\": 7, \"line_height\": 13}, \"edits\": ["
      "{\"rect\": [8, 8, 120, 24], " +
      edit_json +
      ", \"focused\": true, \"caret\": 3, \"text_colour\": " + std::to_string(ui_.GetUiColor(11)) +
      "}, {\"rect\": [8, 44, 120, 24], " + edit_json +
      ", \"focused\": false, \"selection\": [1, 4]}], \"scrollbars\": ["
      "{\"rect\": [200, 8, 15, 150], \"horizontal\": false, \"arrow\": 15, \"minimum\": 0, "
      "\"maximum\": 100, \"visible\": 50, \"value\": 25}, "
      "{\"rect\": [8, 200, 150, 13], \"horizontal\": true, \"arrow\": 15, \"minimum\": 0, "
      "\"maximum\": 300, \"visible\": 100, \"value\": 300}, "
      "{\"rect\": [8, 240, 20, 13], \"horizontal\": true, \"arrow\": 15, \"minimum\": 0, "
      "\"maximum\": 100, \"visible\": 10, \"value\": 0}]}";
  const std::vector<uint32_t> reference = Reference(scene);
  ASSERT_EQ(reference.size(), pixels_.size());
  EXPECT_EQ(Differences(reference), "");
}

// Bars narrower than the painters' 15 and 13 pixels: arrows, knob and
// tracks all stay inside the bar, nothing spills onto the page beside it.
TEST_F(WidgetRefsTest, ScrollbarsNarrowerThanThePaintersBreadthStayInsideThemselves) {
  AddScrollbar(PixelRect{200, 8, 9, 120}, false, 100, 40, 30);
  AddScrollbar(PixelRect{8, 200, 120, 7}, true, 100, 40, 60);
  AddScrollbar(PixelRect{8, 240, 5, 60}, false, 100, 10, 0);
  PaintAll();

  const std::string scene =
      "{\"width\": 240, \"height\": 320, \"background\": 0, \"ui\": " + UiJson() +
      ", \"scrollbars\": ["
      "{\"rect\": [200, 8, 9, 120], \"horizontal\": false, \"arrow\": 15, \"minimum\": 0, "
      "\"maximum\": 100, \"visible\": 40, \"value\": 30}, "
      "{\"rect\": [8, 200, 120, 7], \"horizontal\": true, \"arrow\": 15, \"minimum\": 0, "
      "\"maximum\": 100, \"visible\": 40, \"value\": 60}, "
      "{\"rect\": [8, 240, 5, 60], \"horizontal\": false, \"arrow\": 15, \"minimum\": 0, "
      "\"maximum\": 100, \"visible\": 10, \"value\": 0}]}";
  const std::vector<uint32_t> reference = Reference(scene);
  ASSERT_EQ(reference.size(), pixels_.size());
  EXPECT_EQ(Differences(reference), "");
}

// Check boxes in the classic look: the filled inner rectangle, the mark's
// two strokes in the centred box (narrowed by the paddings that leave it
// room), the sunken frame round the whole widget, and the disabled face.
TEST_F(WidgetRefsTest, CheckBoxesMatchTheirReferences) {
  // The mark's strokes are lines on the view's painter.
  pixel_view_.SetPainter(&painter_);
  struct Box {
    PixelRect rect;
    bool checked, enabled;
    int32_t paddings[4];
  } boxes[] = {
      {{8, 8, 20, 20}, true, true, {0, 0, 0, 0}},   {{40, 8, 20, 20}, false, true, {0, 0, 0, 0}},
      {{72, 8, 13, 13}, true, true, {0, 0, 0, 0}},  {{100, 8, 30, 16}, true, true, {1, 2, 1, 0}},
      {{140, 8, 20, 20}, false, false, {0, 0, 0, 0}}, {{8, 40, 9, 9}, true, true, {0, 0, 0, 0}},
      {{40, 40, 20, 20}, true, true, {5, 0, 5, 0}},
  };
  std::string json;
  for (const Box& b : boxes) {
    CheckboxWidget* box = AddCheckBox(b.rect, b.checked);
    box->SetInsets(b.paddings[0], b.paddings[1], b.paddings[2], b.paddings[3]);
    if (!b.enabled) (void)box->SetEnabled(false);
    json += std::string(json.empty() ? "" : ", ") + "{\"rect\": [" + std::to_string(b.rect.x) + ", " +
            std::to_string(b.rect.y) + ", " + std::to_string(b.rect.width) + ", " + std::to_string(b.rect.height) +
            "], \"checked\": " + (b.checked ? "true" : "false") + ", \"enabled\": " +
            (b.enabled ? "true" : "false") + ", \"paddings\": [" + std::to_string(b.paddings[0]) + ", " +
            std::to_string(b.paddings[1]) + ", " + std::to_string(b.paddings[2]) + ", " +
            std::to_string(b.paddings[3]) + "]}";
  }
  PaintAll();
  const std::string scene = "{\"width\": 240, \"height\": 320, \"background\": 0, \"ui\": " + UiJson() +
                            ", \"check_boxes\": [" + json + "]}";
  const std::vector<uint32_t> reference = Reference(scene);
  ASSERT_EQ(reference.size(), pixels_.size());
  EXPECT_EQ(Differences(reference), "");
}

// Radio buttons in the classic look: a circle at most 13 across centred
// in the widget, its sunken ring split along the diagonal, the face and
// the dot; a disabled one on the disabled face with the disabled text's
// dot, and a small one a plain disc.
TEST_F(WidgetRefsTest, RadioButtonsMatchTheirReferences) {
  struct Radio {
    PixelRect rect;
    bool checked, enabled;
  } radios[] = {{{8, 8, 13, 13}, true, true},  {{30, 8, 13, 13}, false, true},
                {{52, 8, 20, 16}, true, true}, {{80, 8, 13, 13}, true, false},
                {{100, 8, 9, 9}, true, true},  {{120, 8, 4, 4}, true, true},
                {{8, 40, 7, 30}, false, true}};
  std::string json;
  for (const Radio& r : radios) {
    Own<RadiobuttonWidget> radio;
    pixel_view_.SetPainter(&painter_);
    ASSERT_EQ(RadiobuttonWidget::Create(&radio), STATUS_OK);
    RadiobuttonWidget* shown = AddWidget(std::move(radio), r.rect);
    shown->SetIntValue(r.checked ? 1 : 0);
    if (!r.enabled) (void)shown->SetEnabled(false);
    json += std::string(json.empty() ? "" : ", ") + "{\"rect\": " + RectJson(r.rect) +
            ", \"checked\": " + (r.checked ? "true" : "false") +
            ", \"enabled\": " + (r.enabled ? "true" : "false") + "}";
  }
  PaintAll();
  const std::string scene =
      "{\"width\": 240, \"height\": 320, \"background\": 0, \"ui\": " + UiJson() +
      ", \"radios\": [" + json + "]}";
  const std::vector<uint32_t> reference = Reference(scene);
  ASSERT_EQ(reference.size(), pixels_.size());
  EXPECT_EQ(Differences(reference), "");
}

// Push buttons without a label: raised, pressed, and the default button's
// black frame with the raised face one pixel inside it, to the pixel.
TEST_F(WidgetRefsTest, PushButtonsAndTheDefaultButtonsFrameMatchTheirReferences) {
  struct Button {
    PixelRect rect;
    bool is_default, pressed;
  } buttons[] = {{{8, 8, 60, 22}, false, false},
                 {{80, 8, 60, 22}, true, false},
                 {{8, 40, 40, 20}, false, true},
                 {{80, 40, 7, 7}, true, false}};
  std::string json;
  for (const Button& b : buttons) {
    Own<ButtonWidget> button;
    ASSERT_EQ(ButtonWidget::Create(&button, BUTTON_STYLE_PUSH, 0), STATUS_OK);
    ButtonWidget* shown = AddWidget(std::move(button), b.rect);
    shown->SetDefault(b.is_default);
    ASSERT_EQ(shown->IsDefault(), b.is_default);
    json += std::string(json.empty() ? "" : ", ") + "{\"rect\": " + RectJson(b.rect) +
            ", \"default\": " + (b.is_default ? "true" : "false") +
            ", \"pressed\": " + (b.pressed ? "true" : "false") + "}";
  }
  // The third shows pressed while the pointer holds it down.
  ButtonWidget* held = static_cast<ButtonWidget*>(others_[2].get());
  view_.pointer_x = pixel_view_.pointer_x = 48 + 10;
  view_.pointer_y = pixel_view_.pointer_y = 40 + 10;
  held->DispatchPointerDown(WidgetPoint{10, 10}, 0, 1);
  PaintAll();
  held->DispatchPointerUp(WidgetPoint{10, 10}, 0, 1);
  const std::string scene =
      "{\"width\": 240, \"height\": 320, \"background\": 0, \"ui\": " + UiJson() +
      ", \"buttons\": [" + json + "]}";
  const std::vector<uint32_t> reference = Reference(scene);
  ASSERT_EQ(reference.size(), pixels_.size());
  EXPECT_EQ(Differences(reference), "");
}

// The corner between two scroll bars: the face, and with grip lines the
// four pairs of diagonal strokes, kept inside the corner. The 2-pixel
// shadow is the platform pen's square moved along the line, wider across
// a slanted stroke than a 45-degree one, and a stroke just outside the
// corner still reaches in with its pen.
TEST_F(WidgetRefsTest, SizeGripsMatchTheirReferences) {
  pixel_view_.SetPainter(&painter_);
  Own<ScrollbarWidget> bar;
  ASSERT_EQ(ScrollbarWidget::Create(&bar, false), STATUS_OK);
  ClassicWidgetPainter classic(nullptr, &ui_);
  const struct {
    PixelRect rect;
    bool lines;
  } grips[] = {{{8, 8, 15, 15}, true},   {{40, 8, 15, 15}, false}, {{70, 8, 20, 20}, true},
               {{110, 8, 15, 13}, true}, {{140, 8, 8, 8}, true},   {{160, 8, 24, 20}, true}};
  std::string json;
  for (const auto& g : grips) {
    ASSERT_EQ(classic.BeginPaint(&pixel_view_, bar.get()), 0);
    ASSERT_EQ(classic.DrawSizeGrip(g.rect, g.lines), 1);
    json += std::string(json.empty() ? "" : ", ") + "{\"rect\": " + RectJson(g.rect) +
            ", \"lines\": " + (g.lines ? "true" : "false") + "}";
  }
  const std::string scene =
      "{\"width\": 240, \"height\": 320, \"background\": 0, \"ui\": " + UiJson() +
      ", \"size_grips\": [" + json + "]}";
  const std::vector<uint32_t> reference = Reference(scene);
  ASSERT_EQ(reference.size(), pixels_.size());
  EXPECT_EQ(Differences(reference), "");
}

// Sliders in the classic look: the sunken field and groove, the ticks a
// step apart that leaves at most 15 of them and 10 pixels between, and the
// raised thumb on the value; a vertical one counts from its foot, and a
// disabled one draws its ticks in the disabled text colour.
TEST_F(WidgetRefsTest, SlidersAndTheirTicksMatchTheirReferences) {
  const struct {
    PixelRect rect;
    double minimum, maximum, value;
    bool enabled;
    double step = 0, base = 0;
  } sliders[] = {{{8, 8, 200, 30}, 0, 100, 30, true},
                 {{8, 50, 100, 24}, -5, 5, 5, false, 0, -5},
                 {{8, 90, 60, 20}, 0, 1000, 999, true},
                 {{200, 90, 30, 200}, 0, 10, 2, true},
                 {{8, 130, 40, 20}, 0, 10, 0, true},
                 {{60, 130, 40, 20}, 0, 10, 10, true},
                 {{8, 160, 20, 40}, 0, 10, 10, true},
                 {{40, 160, 20, 40}, 0, 10, 0, false},
                 // The slider's own grid: step 1 doubles to 8 on 180 pixels,
                 // and a grid from 5 ticks at 5, 15, ... 95.
                 {{8, 210, 190, 30}, 0, 100, 40, true, 1, 0},
                 {{8, 250, 190, 30}, 0, 100, 45, true, 10, 5}};
  std::string json;
  for (const auto& s : sliders) {
    Own<SliderWidget> slider;
    ASSERT_EQ(SliderWidget::Create(&slider), STATUS_OK);
    SliderWidget* shown = AddWidget(std::move(slider), s.rect);
    shown->SetMinimum(s.minimum);
    shown->SetMaximum(s.maximum);
    shown->SetStep(s.step);
    shown->SetStepBase(s.base);
    const std::u16string value = [&] {
      const std::string text = std::to_string(static_cast<int>(s.value));
      return std::u16string(text.begin(), text.end());
    }();
    ASSERT_EQ(shown->SetText(value.c_str()), STATUS_OK);
    ASSERT_EQ(shown->GetValue(), s.value);
    if (!s.enabled) (void)shown->SetEnabled(false);
    json += std::string(json.empty() ? "" : ", ") + "{\"rect\": " + RectJson(s.rect) +
            ", \"horizontal\": " + (s.rect.width >= s.rect.height ? "true" : "false") +
            ", \"minimum\": " + std::to_string(s.minimum) +
            ", \"maximum\": " + std::to_string(s.maximum) +
            ", \"value\": " + std::to_string(s.value) + ", \"step\": " + std::to_string(s.step) +
            ", \"base\": " + std::to_string(s.base) +
            ", \"enabled\": " + (s.enabled ? "true" : "false") + "}";
  }
  PaintAll();
  const std::string scene =
      "{\"width\": 240, \"height\": 320, \"background\": 0, \"ui\": " + UiJson() +
      ", \"sliders\": [" + json + "]}";
  const std::vector<uint32_t> reference = Reference(scene);
  ASSERT_EQ(reference.size(), pixels_.size());
  EXPECT_EQ(Differences(reference), "");
}

// A thumb at either end of a short track would stand a pixel out of the
// widget, and its host clips it there: the thumb keeps its whole frame on
// the widget, light on the side toward the start, shadow on the far side.
TEST_F(WidgetRefsTest, ASlidersThumbAtEitherEndKeepsItsWholeFrameOnTheWidget) {
  const struct {
    PixelRect rect;
    double value;
  } sliders[] = {{{8, 8, 40, 20}, 0},   {{60, 8, 40, 20}, 10}, {{110, 8, 60, 20}, 10},
                 {{8, 40, 20, 40}, 10}, {{40, 40, 20, 40}, 0}, {{180, 8, 30, 20}, 0}};
  for (const auto& s : sliders) {
    Own<SliderWidget> slider;
    ASSERT_EQ(SliderWidget::Create(&slider), STATUS_OK);
    SliderWidget* shown = AddWidget(std::move(slider), s.rect);
    shown->SetMinimum(0);
    shown->SetMaximum(10);
    shown->SetStep(0);
    ASSERT_EQ(shown->SetText(s.value == 0 ? u"0" : u"10"), STATUS_OK);
  }
  PaintAll();
  auto rgb = [](uint32_t bgr) {
    return ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF);
  };
  auto at = [this](int32_t x, int32_t y) { return pixels_[size_t(y) * W + x] & 0xFFFFFF; };
  const uint32_t light = rgb(ui_.GetUiColor(UI_COLOR_BUTTON_LIGHT)),
                 shadow = rgb(ui_.GetUiColor(UI_COLOR_BUTTON_SHADOW));
  for (size_t i = 0; i < others_.size(); ++i) {
    const PixelRect& r = sliders[i].rect;
    const PixelRect thumb = static_cast<SliderWidget*>(others_[i].get())->GetThumb();
    SCOPED_TRACE(RectJson(r) + " thumb " + RectJson(thumb));
    ASSERT_GE(thumb.x, 0);
    ASSERT_GE(thumb.y, 0);
    ASSERT_LE(thumb.x + thumb.width, r.width);
    ASSERT_LE(thumb.y + thumb.height, r.height);
    const int32_t x = r.x + thumb.x, y = r.y + thumb.y;
    const int32_t mid_x = x + thumb.width / 2, mid_y = y + thumb.height / 2;
    EXPECT_EQ(at(x, mid_y), light);
    EXPECT_EQ(at(mid_x, y), light);
    EXPECT_EQ(at(x + thumb.width - 1, mid_y), shadow);
    EXPECT_EQ(at(mid_x, y + thumb.height - 1), shadow);
  }
}

// List boxes in the classic look: the sunken field, and each row filled
// across the content whatever its group indent, selected rows in the
// selection colour, rows with their own background in it, a group's end
// taking no room.
TEST_F(WidgetRefsTest, ListBoxRowsMatchTheirReferences) {
  struct Row {
    const char16_t* text;  // null for a group's end
    bool header = false;
    bool selected = false;
    int32_t background = ListWidgetItem::NO_COLOUR;
  };
  const struct {
    PixelRect rect;
    bool multiple;
    std::vector<Row> rows;
  } boxes[] = {
      {{8, 8, 100, 79},
       false,
       {{u"one"}, {u"two", false, true}, {u"three", false, false, 0x3366CC}, {u"four"}, {u"five"}}},
      {{120, 8, 110, 70},
       true,
       {{u"Fruit", true, false, 0x00CCFF},
        {u"apple", false, true},
        {u"pear", false, false, 0x884422},
        {nullptr},
        {u"loose", false, true, 0x112233}}},
  };
  std::string json;
  for (const auto& b : boxes) {
    Own<ListWidget> made;
    ASSERT_EQ(ListWidget::Create(&made, b.multiple), STATUS_OK);
    ListWidget* list = AddWidget(std::move(made), b.rect);
    list->SetFont(nullptr, 12, false, 4, 0, 0);
    std::string rows;
    for (const Row& row : b.rows) {
      if (row.text == nullptr) {
        ASSERT_EQ(list->EndGroup(), STATUS_OK);
      } else if (row.header) {
        ASSERT_EQ(list->BeginGroup(row.text), STATUS_OK);
      } else {
        ASSERT_EQ(list->AddItem(row.text), STATUS_OK);
      }
      ListModel* model = list->GetModel();
      ListWidgetItem* item = model->GetItem(model->ItemCount() - 1);
      if (row.background != ListWidgetItem::NO_COLOUR) item->SetBackgroundColour(row.background);
      rows +=
          std::string(rows.empty() ? "" : ", ") +
          "{\"end\": " + (row.text == nullptr ? "true" : "false") +
          ", \"selected\": " + (row.selected ? "true" : "false") + ", \"background\": " +
          (row.background == ListWidgetItem::NO_COLOUR ? "null" : std::to_string(row.background)) +
          "}";
    }
    for (int32_t i = 0, option = 0; i < static_cast<int32_t>(b.rows.size()); ++i) {
      if (b.rows[i].text == nullptr || b.rows[i].header) continue;
      list->Select(option++, b.rows[i].selected);
    }
    ASSERT_FALSE(list->IsScrollbarVisible());
    json += std::string(json.empty() ? "" : ", ") + "{\"rect\": " + RectJson(b.rect) +
            ", \"row\": " + std::to_string(list->GetModel()->GetItemHeight()) + ", \"rows\": [" +
            rows + "]}";
  }
  PaintAll();
  const std::string scene =
      "{\"width\": 240, \"height\": 320, \"background\": 0, \"ui\": " + UiJson() +
      ", \"lists\": [" + json + "]}";
  const std::vector<uint32_t> reference = Reference(scene);
  ASSERT_EQ(reference.size(), pixels_.size());
  EXPECT_EQ(Differences(reference), "");
}

// Closed drop-downs without a chosen item in the classic look: the sunken
// frame and the arrow button at the content's right end, engraved when the
// drop-down is disabled.
TEST_F(WidgetRefsTest, DropdownFieldsMatchTheirReferences) {
  struct Field {
    PixelRect rect;
    bool enabled;
  } fields[] = {{{8, 8, 100, 20}, true}, {{8, 40, 60, 24}, false}, {{120, 8, 40, 16}, true}};
  std::vector<Own<DropdownWidget>> drops;
  std::string json;
  for (const Field& f : fields) {
    Own<DropdownWidget> drop;
    ASSERT_EQ(DropdownWidget::Create(&drop), STATUS_OK);
    drop->SetDocumentView(&pixel_view_);
    drop->SetDocumentPosition(f.rect.x, f.rect.y);
    drop->SetRect(PixelRect{0, 0, f.rect.width, f.rect.height}, false);
    if (!f.enabled) (void)drop->SetEnabled(false);
    pixel_view_.SetTranslation(f.rect.x, f.rect.y);
    drop->Paint(PixelRect{0, 0, f.rect.width, f.rect.height}, 0);
    pixel_view_.SetTranslation(0, 0);
    drops.push_back(std::move(drop));
    json += std::string(json.empty() ? "" : ", ") + "{\"rect\": [" + std::to_string(f.rect.x) + ", " +
            std::to_string(f.rect.y) + ", " + std::to_string(f.rect.width) + ", " + std::to_string(f.rect.height) +
            "], \"button\": " + std::to_string(ui_.GetScrollbarWidth()) + ", \"enabled\": " +
            (f.enabled ? "true" : "false") + "}";
  }
  const std::string scene = "{\"width\": 240, \"height\": 320, \"background\": 0, \"ui\": " + UiJson() +
                            ", \"dropdowns\": [" + json + "]}";
  const std::vector<uint32_t> reference = Reference(scene);
  ASSERT_EQ(reference.size(), pixels_.size());
  EXPECT_EQ(Differences(reference), "");
}

// Zoomed to 150 and 200 percent, fields with their caret and selection,
// drop-downs and a scroll bar paint what the zoomed view makes of their
// document-unit drawing: every edge where the zoom puts it, no line lost
// or doubled and nothing drawn at the screen's own size.
TEST_F(WidgetRefsTest, ZoomedWidgetsMatchTheirReferencesAtTheZoom) {
  for (const int32_t zoom : {150, 200}) {
    SCOPED_TRACE(zoom);
    std::fill(pixels_.begin(), pixels_.end(), 0u);
    edits_.clear();
    bars_.clear();
    pixel_view_.scale_percent = zoom;
    EditWidget* caret = AddEdit(PixelRect{4, 4, 60, 20}, u"abcdef");
    caret->GetInputTarget()->TakeFocus(INPUT_FOCUS_REASON_WINDOW);
    caret->ClearSelection();
    caret->SetCaretPosition(3);
    EditWidget* selected = AddEdit(PixelRect{4, 30, 61, 21}, u"abcdef");
    selected->SetSelection(1, 4);
    AddScrollbar(PixelRect{100, 3, 15, 75}, false, 100, 50, 25);
    PaintAll();
    struct Field {
      PixelRect rect;
      bool enabled;
    } fields[] = {{{4, 60, 51, 17}, true}, {{60, 61, 35, 18}, false}};
    std::vector<Own<DropdownWidget>> drops;
    std::string drop_json;
    for (const Field& f : fields) {
      Own<DropdownWidget> drop;
      ASSERT_EQ(DropdownWidget::Create(&drop), STATUS_OK);
      drop->SetDocumentView(&pixel_view_);
      drop->SetDocumentPosition(f.rect.x, f.rect.y);
      drop->SetRect(PixelRect{0, 0, f.rect.width, f.rect.height}, false);
      if (!f.enabled) (void)drop->SetEnabled(false);
      pixel_view_.SetTranslation(f.rect.x, f.rect.y);
      drop->Paint(PixelRect{0, 0, f.rect.width, f.rect.height}, 0);
      pixel_view_.SetTranslation(0, 0);
      drops.push_back(std::move(drop));
      drop_json += std::string(drop_json.empty() ? "" : ", ") + "{\"rect\": [" +
                   std::to_string(f.rect.x) + ", " + std::to_string(f.rect.y) + ", " +
                   std::to_string(f.rect.width) + ", " + std::to_string(f.rect.height) +
                   "], \"button\": " + std::to_string(ui_.GetScrollbarWidth()) +
                   ", \"enabled\": " + (f.enabled ? "true" : "false") + "}";
    }
    const std::string edit_json = "\"insets\": [1, 1, 1, 1]";
    const std::string scene =
        "{\"width\": 240, \"height\": 320, \"background\": 0, \"zoom\": " + std::to_string(zoom) +
        ", \"ui\": " + UiJson() +
        ", \"text\": {\"advance\": 7, \"line_height\": 13}, \"edits\": ["
        "{\"rect\": [4, 4, 60, 20], " +
        edit_json + ", \"focused\": true, \"caret\": 3, \"text_colour\": " +
        std::to_string(ui_.GetUiColor(11)) + "}, {\"rect\": [4, 30, 61, 21], " + edit_json +
        ", \"focused\": false, \"selection\": [1, 4]}], \"scrollbars\": ["
        "{\"rect\": [100, 3, 15, 75], \"horizontal\": false, \"arrow\": 15, \"minimum\": 0, "
        "\"maximum\": 100, \"visible\": 50, \"value\": 25}], \"dropdowns\": [" +
        drop_json + "]}";
    const std::vector<uint32_t> reference = Reference(scene);
    ASSERT_EQ(reference.size(), pixels_.size());
    EXPECT_EQ(Differences(reference), "");
  }
}

// The painters pad the field's frame; a press and the caret go by the text
// where it is painted, and the pointer shows the text cursor only over it.
TEST_F(WidgetRefsTest, APressLandsOnTheCharacterPaintedUnderIt) {
  EditWidget* edit = AddEdit(PixelRect{8, 8, 120, 24}, u"abcdef");
  edit->GetInputTarget()->TakeFocus(INPUT_FOCUS_REASON_WINDOW);
  edit->ClearSelection();
  PaintAll();
  // The first painted column of the character at 4: 2 of frame, 1 of inset.
  const int32_t x = 2 + 1 + 4 * RecordingTextView::ADVANCE + 1;
  edit->DispatchPointerDown(WidgetPoint{x, 10}, 0, 1);
  edit->DispatchPointerUp(WidgetPoint{x, 10}, 0, 1);
  EXPECT_EQ(edit->GetCaretPosition(), 4);
  edit->OnPointerEnter(WidgetPoint{x, 10});
  EXPECT_EQ(window_side_.log.Last("SetCursor")->a, EditWidget::TEXT_CURSOR);
  edit->OnPointerEnter(WidgetPoint{1, 10});
  EXPECT_EQ(window_side_.log.Last("SetCursor")->a, UiControl::DEFAULT_CURSOR);
  edit->SetFlag(UiControl::FLAG_REFUSES_FOCUS, true);
  edit->OnPointerEnter(WidgetPoint{x, 10});
  EXPECT_EQ(window_side_.log.Last("SetCursor")->a, UiControl::DEFAULT_CURSOR);
}

// With the standard skin a scrollbar lies on its own track element, which
// the skin painter leaves to it: the track picture of tools/make_skin.py
// (a 16 pixel tile, its first column 210 grey, the rest 236 grey) shows
// between the arrows where nothing else paints.
// The standard skin the build draws, opened plain from its folder, as the
// primary painter.
struct StandardSkin {
  PngSkinImageDecoder decoder;
  SkinRegistry registry;
  explicit StandardSkin(PortUiDefaults* ui) : registry(&decoder, ui) {}
  bool Load() {
    skin_test::SkinFiles files;
    for (const auto& entry : std::filesystem::directory_iterator(NIMBO_SKIN_DIR)) {
      if (!entry.is_regular_file() || entry.path().extension() == ".zip") continue;
      std::ifstream in(entry.path(), std::ios::binary);
      std::stringstream bytes;
      bytes << in.rdbuf();
      files[entry.path().filename().string()] = bytes.str();
    }
    return registry.Load(SkinPreferences(), skin_test::PlainStorage(files), nullptr).IsOk();
  }
};

TEST_F(WidgetRefsTest, WithTheStandardSkinAScrollbarLiesOnItsTrackElement) {
  MemoryBitmap::Install();
  StandardSkin skin(&ui_);
  ASSERT_TRUE(skin.Load());
  SkinRegistry& registry = skin.registry;
  set_->SetPrimaryPainter(MakeOwn<SkinWidgetPainter>(&registry, &ui_, nullptr));
  pixel_view_.SetPainter(&painter_);
  ScrollbarWidget* bar = AddScrollbar(PixelRect{200, 8, 16, 150}, false, 100, 50, 0);
  bar->SetSkinRegistry(&registry);
  ASSERT_TRUE(bar->GetSkinImage()->HasContent());
  PaintAll();
  // The picture is blended on, which may round a channel down by one.
  auto grey = [this](int x, int y) {
    const uint32_t p = pixels_[size_t(y) * W + x] & 0xFFFFFF;
    const uint32_t r = p >> 16, g = (p >> 8) & 0xFF, b = p & 0xFF;
    return r == g && g == b ? static_cast<int>(r) : -1;
  };
  // Above the down arrow, below the knob that sits at the top.
  const int y = 8 + 150 - 16 - 4;
  EXPECT_NEAR(grey(200, y), 210, 1);
  EXPECT_NEAR(grey(207, y), 236, 1);
  EXPECT_NEAR(grey(215, y), 236, 1);
  // Nothing outside the bar.
  EXPECT_EQ(grey(216, y), 0);
  bars_.clear();
  PortBitmap::SetMaker(nullptr);
}

// Under the standard skin every part is its skin element drawn by the
// element rules, which the reference script applies to the skin's own
// files: push buttons raised, pressed and default; check and radio marks
// centred in their boxes; edit and drop-down fields with the drop-down's
// button inside its margins; scroll bars with track, arrows (one that
// cannot move further drawn disabled, half transparent) and knob.
TEST_F(WidgetRefsTest, SkinnedPartsMatchTheirReferences) {
  MemoryBitmap::Install();
  StandardSkin skin(&ui_);
  ASSERT_TRUE(skin.Load());
  set_->SetPrimaryPainter(MakeOwn<SkinWidgetPainter>(&skin.registry, &ui_, nullptr));
  pixel_view_.SetPainter(&painter_);
  std::string buttons, marks, fields, dropdowns, bars;
  auto add = [](std::string* list, const std::string& item) {
    *list += (list->empty() ? "" : ", ") + item;
  };

  struct Button {
    PixelRect rect;
    bool is_default, pressed;
    const char* element;
  } button_rows[] = {{{8, 8, 60, 22}, false, false, "Push Button Skin"},
                     {{76, 8, 60, 22}, true, false, "Push Default Button Skin"},
                     {{144, 8, 40, 20}, false, true, "Push Button Skin.pressed"},
                     {{8, 36, 3, 3}, false, false, "Push Button Skin"}};
  ButtonWidget* held = nullptr;
  for (const Button& b : button_rows) {
    Own<ButtonWidget> button;
    ASSERT_EQ(ButtonWidget::Create(&button, BUTTON_STYLE_PUSH, 0), STATUS_OK);
    ButtonWidget* shown = AddWidget(std::move(button), b.rect);
    shown->SetSkinRegistry(&skin.registry);
    shown->SetDefault(b.is_default);
    if (b.pressed) held = shown;
    add(&buttons, "{\"rect\": " + RectJson(b.rect) + ", \"element\": \"" + b.element + "\"}");
  }

  struct Mark {
    PixelRect rect;
    bool radio, checked;
    const char* element;
  } mark_rows[] = {{{8, 48, 20, 20}, false, false, "Checkbox Skin"},
                   {{32, 48, 20, 20}, false, true, "Checkbox Skin.selected"},
                   {{56, 48, 13, 13}, false, true, "Checkbox Skin.selected"},
                   {{76, 48, 17, 24}, true, false, "Radio Button Skin"},
                   {{100, 48, 20, 20}, true, true, "Radio Button Skin.selected"},
                   {{124, 48, 20, 20}, false, true, "Checkbox Skin.selected.disabled"}};
  for (const Mark& m : mark_rows) {
    UiControl* shown = nullptr;
    if (m.radio) {
      Own<RadiobuttonWidget> radio;
      ASSERT_EQ(RadiobuttonWidget::Create(&radio), STATUS_OK);
      shown = AddWidget(std::move(radio), m.rect);
    } else {
      Own<CheckboxWidget> box;
      ASSERT_EQ(CheckboxWidget::Create(&box), STATUS_OK);
      shown = AddWidget(std::move(box), m.rect);
    }
    shown->SetSkinRegistry(&skin.registry);
    shown->SetIntValue(m.checked ? 1 : 0);
    const bool disabled = std::string(m.element).find(".disabled") != std::string::npos;
    if (disabled) (void)shown->SetEnabled(false);
    add(&marks, "{\"rect\": " + RectJson(m.rect) + ", \"element\": \"" + m.element +
                    "\", \"half\": " + (disabled ? "true" : "false") + "}");
  }

  EditWidget* edit = AddEdit(PixelRect{8, 80, 100, 22}, u"");
  edit->SetSkinRegistry(&skin.registry);
  add(&fields, "{\"rect\": [8, 80, 100, 22], \"element\": \"Edit Skin\"}");
  EditWidget* narrow = AddEdit(PixelRect{116, 80, 5, 4}, u"");
  narrow->SetSkinRegistry(&skin.registry);
  add(&fields, "{\"rect\": [116, 80, 5, 4], \"element\": \"Edit Skin\"}");
  EditWidget* disabled_edit = AddEdit(PixelRect{128, 80, 60, 22}, u"");
  disabled_edit->SetSkinRegistry(&skin.registry);
  (void)disabled_edit->SetEnabled(false);
  add(&fields,
      "{\"rect\": [128, 80, 60, 22], \"element\": \"Edit Skin.disabled\", \"half\": true}");

  // Where the skin has no part of its own the classic look draws it: a
  // check box smaller than the skin's mark, and sliders.
  CheckboxWidget* small = AddCheckBox(PixelRect{150, 48, 10, 10}, true);
  small->SetSkinRegistry(&skin.registry);
  Own<SliderWidget> slider;
  ASSERT_EQ(SliderWidget::Create(&slider), STATUS_OK);
  SliderWidget* shown_slider = AddWidget(std::move(slider), PixelRect{8, 150, 150, 26});
  shown_slider->SetSkinRegistry(&skin.registry);
  shown_slider->SetMinimum(0);
  shown_slider->SetMaximum(100);
  shown_slider->SetStep(0);
  shown_slider->SetStepBase(0);
  ASSERT_EQ(shown_slider->SetText(u"30"), STATUS_OK);
  const std::string classic =
      ", \"check_boxes\": [{\"rect\": [150, 48, 10, 10], \"checked\": true, \"enabled\": true, "
      "\"paddings\": [0, 0, 0, 0]}], \"sliders\": [{\"rect\": [8, 150, 150, 26], \"horizontal\": "
      "true, "
      "\"minimum\": 0, \"maximum\": 100, \"value\": 30, \"step\": 0, \"base\": 0, \"enabled\": "
      "true}]";

  struct Drop {
    PixelRect rect;
  } drop_rows[] = {{{8, 110, 100, 20}}, {{116, 110, 60, 26}}};
  for (const Drop& d : drop_rows) {
    Own<DropdownWidget> drop;
    ASSERT_EQ(DropdownWidget::Create(&drop), STATUS_OK);
    DropdownWidget* shown = AddWidget(std::move(drop), d.rect);
    shown->SetSkinRegistry(&skin.registry);
    add(&dropdowns, "{\"rect\": " + RectJson(d.rect) +
                        ", \"element\": \"Dropdown Skin\", \"button\": \"Dropdown Button Skin\"}");
  }

  // The first bar's pointer hovers over its down arrow, the second's knob
  // is held, the third's knob is hovered.
  struct Bar {
    PixelRect rect;
    bool horizontal;
    int32_t maximum, visible, value;
    const char *first, *last, *knob;
    WidgetPoint hover, press;
  } bar_rows[] = {
      {{200, 8, 16, 150},
       false,
       100,
       50,
       0,
       "Scrollbar Vertical Up Skin.disabled",
       "Scrollbar Vertical Down Skin.hover",
       "Scrollbar Vertical Knob Skin",
       {5, 145},
       {-1, -1}},
      {{220, 8, 16, 150},
       false,
       100,
       25,
       40,
       "Scrollbar Vertical Up Skin",
       "Scrollbar Vertical Down Skin",
       "Scrollbar Vertical Knob Skin.pressed",
       {-1, -1},
       {5, 60}},
      {{8, 290, 150, 16},
       true,
       300,
       100,
       300,
       "Scrollbar Horizontal Left Skin",
       "Scrollbar Horizontal Right Skin.disabled",
       "Scrollbar Horizontal Knob Skin.hover",
       {120, 5},
       {-1, -1}},
      {{8, 270, 20, 13},
       true,
       100,
       10,
       50,
       "Scrollbar Horizontal Left Skin",
       "Scrollbar Horizontal Right Skin",
       "Scrollbar Horizontal Knob Skin",
       {-1, -1},
       {-1, -1}},
  };
  for (const Bar& b : bar_rows) {
    ScrollbarWidget* bar = AddScrollbar(b.rect, b.horizontal, b.maximum, b.visible, b.value);
    bar->SetSkinRegistry(&skin.registry);
    if (b.hover.x >= 0) bar->OnPointerMove(b.hover);
    if (b.press.x >= 0) {
      bar->OnPointerDown(b.press, 0, 1);
      ASSERT_TRUE(bar->IsDragging());
    }
    const std::string axis = b.horizontal ? "Horizontal" : "Vertical";
    add(&bars,
        "{\"rect\": " + RectJson(b.rect) +
            ", \"horizontal\": " + (b.horizontal ? "true" : "false") +
            ", \"minimum\": 0, \"maximum\": " + std::to_string(b.maximum) + ", \"visible\": " +
            std::to_string(b.visible) + ", \"value\": " + std::to_string(b.value) +
            ", \"arrow\": " + std::to_string(ui_.GetScrollbarWidth()) + ", \"breadth\": " +
            std::to_string(b.horizontal ? ui_.GetScrollbarHeight() : ui_.GetScrollbarWidth()) +
            ", \"track\": \"Scrollbar " + axis + " Skin\", \"knob\": \"" + b.knob +
            "\", \"arrows\": [\"" + b.first + "\", \"" + b.last + "\"]}");
  }

  // The pressed button shows pressed while the pointer holds it down.
  ASSERT_NE(held, nullptr);
  view_.pointer_x = pixel_view_.pointer_x = 144 + 10;
  view_.pointer_y = pixel_view_.pointer_y = 8 + 10;
  held->DispatchPointerDown(WidgetPoint{10, 10}, 0, 1);
  PaintAll();
  held->DispatchPointerUp(WidgetPoint{10, 10}, 0, 1);

  const std::string scene =
      "{\"width\": 240, \"height\": 320, \"background\": 0, \"ui\": " + UiJson() +
      ", \"skin\": \"" NIMBO_SKIN_DIR "\", \"skin_scrollbars\": [" + bars +
      "], \"skin_buttons\": [" + buttons + "], \"skin_marks\": [" + marks +
      "], \"skin_fields\": [" + fields + "], \"skin_dropdowns\": [" + dropdowns + "]" + classic +
      "}";
  const std::vector<uint32_t> reference = Reference(scene);
  ASSERT_EQ(reference.size(), pixels_.size());
  EXPECT_EQ(Differences(reference), "");
  others_.clear();
  boxes_.clear();
  edits_.clear();
  bars_.clear();
  PortBitmap::SetMaker(nullptr);
}

}  // namespace
}  // namespace widgets_test
