// A control's message shown in the bubble of its widget binding: the
// control's background flashes while the bubble blinks and comes back
// after, the bubble follows the control and goes with its binding; and
// the frames a paint draws round the page's default button and a control
// the password manager filled.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "core/base/console/console_module.h"
#include "core/base/memory/core_alloc.h"
#include "core/base/testing/core_fixture.h"
#include "core/doctree/attributes/attr_entry.h"
#include "core/doctree/document/markup_module.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/forms/field_value.h"
#include "core/forms/field_value_binding.h"
#include "core/forms/form_input_type.h"
#include "core/forms/form_page_document.h"
#include "core/forms/form_widget_binding.h"
#include "core/forms/validation/bubble_message_display.h"
#include "core/forms/validation/form_validation.h"
#include "core/modules/module_slots.h"
#include "core/port/port_window.h"
#include "core/prefs/pref_module.h"
#include "core/style/computed/computed_style.h"
#include "core/style/computed/css_keyword_values.h"
#include "core/widgets/base/ui_control.h"
#include "core/widgets/base/widgets_module.h"
#include "core/widgets/bubble/control_message_bubble.h"
#include "core/widgets/host/control_host.h"
#include "core/widgets/testing/recording_text_view.h"
#include "core/widgets/testing/recording_widget_view.h"
#include "core/widgets/text/text_drawing_view.h"
#include "core/xml/xml_ns_registry.h"

namespace forms_test {
namespace {

// Stands in for the page's measuring side with no real font behind it: the style is ignored, and a
// string's width is its length times 7, the same number the fixture puts in fontAverageCharWidth.
// Four characters measure 28.
class PlainView : public FormControlView {
 public:
  int32_t GetStringWidth(const ComputedStyle&, const uni_char*, int32_t length) override {
    return 7 * length;
  }
  const FontInfo* GetFontInfo(int32_t) override { return nullptr; }
};

// Hands the same recording text view to whichever widget view asks. The view is held by value, so
// the pointer given out lives as long as this source.
class OneTextView : public TextViewSource {
 public:
  TextDrawingView* GetTextView(WidgetView*) override { return &view; }
  RecordingTextView view;
};

class Lookup : public FieldValueBindingLookup {
 public:
  // Finds a binding by the address of its element and answers null for an element that was never
  // registered.
  FieldValueBinding* FindBinding(MarkupNode* element) override {
    auto found = bindings.find(element);
    return found != bindings.end() ? found->second : nullptr;
  }
  // Borrowed pointers: the fixture's bindings_ owns the bindings, and Bind adds the entry here.
  std::map<MarkupNode*, FieldValueBinding*> bindings;
};

// The page's forms side as far as a paint asks: its default button.
class DefaultButtonPage : public FormPageDocument {
 public:
  Status OnFieldValueChanged(MarkupNode*, bool, bool) override { return STATUS_OK; }
  Status ApplyPseudoClassChanges(MarkupNode*) override { return STATUS_OK; }
  MarkupNode* FindOwnerForm(MarkupNode*) override { return nullptr; }
  RadioGroupRegistry* GetRadioGroups() override { return nullptr; }
  Status HandleEvent(int32_t, MarkupNode*) override { return STATUS_OK; }
  Status HandleMouseEvent(int32_t, MarkupNode*, int32_t, int32_t, int32_t, int32_t) override {
    return STATUS_OK;
  }
  Status HandleKeyEvent(int32_t, MarkupNode*, int32_t, int32_t) override { return STATUS_OK; }
  int32_t IncrementChangeCounter() override { return 0; }
  MarkupNode* GetFocusedControl() override { return nullptr; }
  void SetFocusedFormElement(MarkupNode*) override {}
  // The one answer a test varies. The third test writes default_button directly before it paints;
  // null means the page has no default button.
  MarkupNode* GetDefaultButton() override { return default_button; }
  void SetDefaultButton(MarkupNode* button) override { default_button = button; }
  bool IsDisabled(MarkupNode*) override { return false; }
  void RaiseErrorStatus(Status) override {}
  MarkupNode* default_button = nullptr;
};

class ControlDocument : public FormControlDocument {
 public:
  FormPageDocument* GetFormPage() override { return &page; }
  FormWidgetBinding* GetFocusedControl() override { return nullptr; }
  void SetFocusedControl(FormWidgetBinding*) override {}
  Status DispatchFocusEvent(MarkupNode*, int32_t) override { return STATUS_OK; }
  bool HasScriptEnvironment() override { return false; }
  bool DispatchKeyEvent(MarkupNode*, int32_t, int32_t, int32_t) override { return false; }
  void RaiseErrorStatus(Status) override {}
  // Held by value, so the page GetFormPage returns is there as long as the document, and a test
  // can reach it through document_.page.
  DefaultButtonPage page;
};

// The bubble's own window, placed nowhere.
class BubbleWindow : public PortWindow {
 public:
  Status Init(int32_t, int32_t, PortWindow*, PortWindow*, CompositorView*) override {
    return STATUS_OK;
  }
  void SetListener(PortWindowListener* listener) override { listener_ = listener; }
  void Show(int32_t) override {}
  void Hide(int32_t) override {}
  // Counts each call, even one to the place the window already has. An unchanged count therefore
  // proves that no move was asked for, which comparing coordinates alone could not show.
  void SetPosition(int32_t x, int32_t y) override {
    last_x = x;
    last_y = y;
    ++moves;
  }
  // Reports the size straight back to the listener instead of keeping it. The null check covers a
  // size set before a listener is.
  void SetSize(int32_t width, int32_t height) override {
    if (listener_ != nullptr) listener_->OnResized(width, height);
  }

  int32_t last_x = 0, last_y = 0;
  int moves = 0;

 private:
  PortWindowListener* listener_ = nullptr;
};

// Replaces only the making of the platform window; the blinking, placing and closing under test
// stay those of ControlMessageBubble.
class TestBubble : public ControlMessageBubble {
 protected:
  // The window is always a BubbleWindow, which is what allows the second test to cast
  // GetPlatformWindow() back to that type.
  Status CreatePlatformWindow(Own<PortWindow>* out) override {
    *out = MakeOwn<BubbleWindow>();
    return *out != nullptr ? STATUS_OK : STATUS_NO_MEMORY;
  }
};

// The page's display, its bubbles in windows of their own.
class TestDisplay : public BubbleMessageDisplay {
 protected:
  // Passes the binding and text on unchanged and picks TestBubble as the class to make, so a
  // message shown in these tests never opens a real window.
  void ShowBubble(MessageBubbleBinding* binding, const uni_char* text) override {
    ControlMessageBubble::ShowFor<TestBubble>(binding, text);
  }
};

// The top byte is zero, so the value stays positive when Style casts it to int32_t and cannot be
// taken for the -1 the first test uses for no background.
constexpr uint32_t PAGE_BACKGROUND = 0x00336699;

// Builds controls without a parser: Input makes an element with its value, Bind gives it a widget,
// Paint is called on the binding directly, and Tick moves time for the bubble's timers.
class FormControlBubbleTest : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    // The modules are put into their slots before InitCore is called, and the view factory is set
    // on the widgets module only after that has succeeded.
    ASSERT_EQ(g_core.InstallModule(ConsoleModule::SLOT, &console_), STATUS_OK);
    ASSERT_EQ(g_core.InstallModule(PrefModule::SLOT, &prefs_), STATUS_OK);
    ASSERT_EQ(g_core.InstallModule(MODULE_SLOT_WIDGETS, &widgets_), STATUS_OK);
    ASSERT_EQ(g_core.InstallModule(MarkupModule::SLOT, &markup_), STATUS_OK);
    ASSERT_EQ(InitCore(), STATUS_OK);
    widgets_.SetViewFactory(&factory_);
    // The factory and the page's view share one window side over one port window, so views the
    // widgets make sit in the same window as the view passed to Paint.
    factory_.window_side = &window_side_;
    window_side_.window = &window_;
    view_.node = &node_;
    view_.window_side = &window_side_;
    // These installs are static and point into the fixture's own members, so TearDown has to set
    // them back to null before those members are gone.
    FieldValueBindingLookup::Install(&lookup_);
    TextViewSource::Install(&text_view_);
    ControlMessageDisplay::Install(&display_);
    Style(&style_);
  }
  // Fills in the least a control needs. No border is set after the reset, so a test that wants
  // borders adds them itself, as the last one does.
  static void Style(ComputedStyle* style) {
    style->Reset(nullptr, nullptr, false);
    style->fontSize = 16;
    style->fontAscent = 15;
    style->fontDescent = 4;
    style->fontAverageCharWidth = 7;
    style->backgroundColor = static_cast<int32_t>(PAGE_BACKGROUND);
  }
  void TearDown() override {
    // Bindings go first, since they refer to the elements deleted further down. RunDue then runs
    // what is due while the lookup, text view and display are still installed.
    bindings_.clear();
    RunDue();
    FieldValueBindingLookup::Install(nullptr);
    TextViewSource::Install(nullptr);
    ControlMessageDisplay::Install(nullptr);
    for (MarkupNode* node : elements_) MarkupNode::DeleteSubtree(node);
    CoreFixture::TearDown();
  }
  MarkupNode* Input(int32_t type) {
    MarkupNode* node = MarkupNode::Create();
    node->SetType(HTML_ELEMENT_INPUT);
    node->SetNamespaceIndex(XML_NS_INDEX_HTML);
    // The type is stored as a number in the attribute's pointer-sized value, and Bind reads it
    // back through GetInputType(). A result of zero or more counts as success.
    EXPECT_GE(node->SetAttribute(HTML_ATTRIBUTE_TYPE, ATTR_NUMBER, static_cast<uintptr_t>(type),
                                 false, 0, false, false, false, true, false),
              0);
    // No tree builder makes the value here, so it is created by hand, after the type attribute is
    // set because the kind of value depends on it.
    Own<FieldValue> value;
    EXPECT_EQ(FieldValue::CreateForElement(node, nullptr, &value), STATUS_OK);
    EXPECT_GE(node->SetAttribute(ATTR_PRIVATE_FORM_VALUE, ATTR_VALUE_OBJECT,
                                 reinterpret_cast<uintptr_t>(value.get()), true, ATTR_GROUP_MARKUP,
                                 true, false, false, false, false),
              0);
    // From here the attribute holds the only pointer to the value. Without the release the local
    // owner would destroy it on return and leave the element with a dangling pointer.
    value.release();
    elements_.push_back(node);
    return node;
  }
  // A binding the lookup finds, laid out at 80 x 20.
  FormWidgetBinding* Bind(MarkupNode* element, const ComputedStyle& style) {
    // The returned pointer stays good while bindings_ grows, because the vector moves the owners
    // and not the bindings they own. It ends when bindings_ is cleared.
    Own<FormWidgetBinding> binding(
        InputWidgetBinding::Create(style, &plain_, element->GetInputType(), element));
    EXPECT_NE(binding, nullptr);
    if (binding == nullptr) return nullptr;
    binding->SetSize(80, 20);
    binding->SetDocument(&document_);
    // Registered under its element, since a message is shown for an element and has to find the
    // binding from there.
    lookup_.bindings[element] = binding.get();
    bindings_.push_back(std::move(binding));
    return bindings_.back().get();
  }
  // Time moves before the queue is run, so a timer set for exactly this many milliseconds is
  // already due.
  void Tick(double ms) {
    clock_.Advance(ms);
    RunDue();
  }
  // The argument is a fallback that differs from PAGE_BACKGROUND, so a widget with no colour of
  // its own cannot pass for one showing the page's.
  uint32_t Background(FormWidgetBinding* binding) {
    return binding->GetWidget()->GetBackgroundColour(0x00ABCDEF);
  }

  ConsoleModule console_;
  PrefModule prefs_;
  WidgetsModule widgets_;
  MarkupModule markup_;
  RecordingViewFactory factory_;
  RecordingWindowSide window_side_;
  RecordingViewNode node_;
  RecordingWidgetView view_;
  PortWindow window_;
  OneTextView text_view_;
  PlainView plain_;
  Lookup lookup_;
  TestDisplay display_;
  ControlDocument document_;
  ComputedStyle style_;
  // Each node is a root of its own with no document to free it, so TearDown deletes them one by
  // one.
  std::vector<MarkupNode*> elements_;
  std::vector<Own<FormWidgetBinding>> bindings_;
};

TEST_F(FormControlBubbleTest, AMessageBlinksInTheControlsBackgroundAndTheBackgroundComesBack) {
  MarkupNode* field = Input(FORM_INPUT_TEXT);
  FormWidgetBinding* binding = Bind(field, style_);
  // The paint walk's style may carry no background: the set-up's stays.
  ComputedStyle walked;
  Style(&walked);
  walked.backgroundColor = -1;
  // The widget got PAGE_BACKGROUND from the style given to Bind. If this paint copied the walk's
  // -1 over it, the next check would fail.
  ASSERT_EQ(binding->Paint(walked, &view_, 10, 20), STATUS_OK);
  EXPECT_EQ(Background(binding), PAGE_BACKGROUND);

  ShowControlMessage(field, u"Please fill in this field.");
  ControlMessageBubble* bubble = binding->GetBubble();
  ASSERT_NE(bubble, nullptr);
  // Off, on, off, on, off: each tick shows in the next paint.
  const uint32_t flashes[] = {
      ControlMessageBubble::BLINK_OFF_COLOUR, ControlMessageBubble::BLINK_ON_COLOUR,
      ControlMessageBubble::BLINK_OFF_COLOUR, ControlMessageBubble::BLINK_ON_COLOUR,
      ControlMessageBubble::BLINK_OFF_COLOUR};
  // Paint comes before the check because the widget's colour is read after a paint has applied it,
  // and the tick comes last to prepare the next round. The first round sees the off colour before
  // any time has passed; the fifth tick ends the flashing, so the paint after the loop finds the
  // page's colour again.
  for (size_t i = 0; i < std::size(flashes); ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(binding->Paint(walked, &view_, 10, 20), STATUS_OK);
    EXPECT_EQ(Background(binding), flashes[i]);
    Tick(i == 0 ? ControlMessageBubble::FIRST_TICK_MS : ControlMessageBubble::BLINK_MS);
  }
  ASSERT_EQ(binding->Paint(walked, &view_, 10, 20), STATUS_OK);
  EXPECT_EQ(Background(binding), PAGE_BACKGROUND);
  // After its rest the bubble closes and lets go of the binding.
  Tick(ControlMessageBubble::REST_MS);
  // The bubble is checked only after both waits, so the test does not say which of the two made it
  // let go.
  Tick(ControlMessageBubble::BLINK_MS);
  EXPECT_EQ(binding->GetBubble(), nullptr);

  // A second message replaces the first bubble.
  ShowControlMessage(field, u"one");
  ControlMessageBubble* first = binding->GetBubble();
  ShowControlMessage(field, u"two");
  EXPECT_NE(binding->GetBubble(), nullptr);
  // The old pointer is only compared and never followed, since the bubble it named has been
  // replaced.
  EXPECT_NE(binding->GetBubble(), first);
}

TEST_F(FormControlBubbleTest, TheBubbleFollowsTheControlAndGoesWithTheBinding) {
  MarkupNode* field = Input(FORM_INPUT_TEXT);
  FormWidgetBinding* binding = Bind(field, style_);
  ASSERT_EQ(binding->Paint(style_, &view_, 10, 20), STATUS_OK);
  ShowControlMessage(field, u"Please fill in this field.");
  ControlMessageBubble* bubble = binding->GetBubble();
  ASSERT_NE(bubble, nullptr);
  auto* window = static_cast<BubbleWindow*>(bubble->GetPlatformWindow());
  ASSERT_NE(window, nullptr);
  // Painted where it was, the bubble stays; painted 50 lower, it follows.
  const int moves = window->moves;
  // Same position and same size as the paint before the message, so there is no reason to move the
  // window.
  ASSERT_EQ(binding->Paint(style_, &view_, 10, 20), STATUS_OK);
  EXPECT_EQ(window->moves, moves);
  const int32_t before = window->last_y;
  // Only y changes, from 20 to 70, so one move is expected and the window's y must grow by the
  // same 50. The difference is compared because the bubble's own offset from the control is not
  // fixed here.
  ASSERT_EQ(binding->Paint(style_, &view_, 10, 70), STATUS_OK);
  EXPECT_EQ(window->moves, moves + 1);
  EXPECT_EQ(window->last_y - before, 50);

  // The binding goes while the bubble blinks: the bubble hides and no
  // later tick reaches the binding or its widget.
  bindings_.clear();
  // The map's pointers are dropped along with the bindings they named, so a lookup during the
  // ticks below finds null and not a destroyed binding.
  lookup_.bindings.clear();
  Tick(ControlMessageBubble::FIRST_TICK_MS);
  // Long enough to cover the rest and five blinks. No expectation follows: the test passes if the
  // timers run without reaching the destroyed binding.
  Tick(ControlMessageBubble::REST_MS + 5 * ControlMessageBubble::BLINK_MS);
}

TEST_F(FormControlBubbleTest, TheDefaultButtonAndAFilledInControlAreFramed) {
  // The page's own one-pixel borders give the button its margins.
  ComputedStyle bordered;
  Style(&bordered);
  for (int16_t* s : {&bordered.borderTopStyle, &bordered.borderLeftStyle,
                     &bordered.borderRightStyle, &bordered.borderBottomStyle})
    *s = CSS_KW_SOLID;
  for (int16_t* w : {&bordered.borderTopWidth, &bordered.borderLeftWidth,
                     &bordered.borderRightWidth, &bordered.borderBottomWidth})
    *w = 1;
  struct Row {
    int32_t type;
    bool is_default;
    const ComputedStyle* style;
    bool black_frame;
  } rows[] = {
      {FORM_INPUT_SUBMIT, true, &bordered, true},
      {FORM_INPUT_SUBMIT, false, &bordered, false},  // not the page's default
      {FORM_INPUT_SUBMIT, true, &style_, false},     // no margin to draw in
      {FORM_INPUT_TEXT, true, &bordered, false},     // not a button
  };
  // Each row gets a fresh element and binding, so nothing painted for one row carries over to the
  // next.
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.type << row.is_default);
    MarkupNode* element = Input(row.type);
    FormWidgetBinding* binding = Bind(element, *row.style);
    document_.page.default_button = row.is_default ? element : nullptr;
    // The log is emptied after the binding is made, so the search below sees only what this paint
    // drew.
    view_.log.Clear();
    ASSERT_EQ(binding->Paint(*row.style, &view_, 10, 20), STATUS_OK);
    // The frame's top line, one pixel round the control's 80 x 20.
    bool framed = false;
    // Looks for a black SetColor followed directly by the line's FillRect. The control is at 10,
    // 20 and 80 x 20, so one pixel outside it the top line starts at 9, 19 and is 80 + 2 = 82 wide
    // and 1 high. Stopping at i + 1 keeps the pair inside the log.
    for (int i = 0; i + 1 < view_.log.Count(); ++i) {
      const ViewCall& colour = view_.log.At(i);
      const ViewCall& line = view_.log.At(i + 1);
      if (colour.Is("SetColor") && colour.a == 0 && line.Is("FillRect") && line.a == 9 &&
          line.b == 19 && line.c == 82 && line.d == 1)
        framed = true;
    }
    EXPECT_EQ(framed, row.black_frame);
  }

  MarkupNode* filled = Input(FORM_INPUT_PASSWORD);
  // The flag sits on the element's value and not on the widget, so it can be set before there is a
  // binding.
  FieldValue::Of(filled)->SetFlags(FieldValue::FLAG_PASSWORD_MANAGER, true);
  FormWidgetBinding* binding = Bind(filled, style_);
  // The colour looked for after the paint has red in its lowest byte: FF is 255, CD is 205 and the
  // next byte is 0.
  view_.log.Clear();
  ASSERT_EQ(binding->Paint(style_, &view_, 10, 20), STATUS_OK);
  // Red 255, green 205, blue 0, round the widget.
  EXPECT_TRUE(view_.log.Has("SetColor", 0x0000CDFF));
  // The last rectangle filled is the frame's right side: x is 10 + 80 - 1 = 89, y is 20, 1 wide
  // and 20 high. This frame lies on the control's own edge pixels, unlike the default button's,
  // which lies one pixel outside and needs a margin.
  const ViewCall* last = view_.log.Last("FillRect");
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->a, 10 + 80 - 1);
  EXPECT_EQ(last->b, 20);
  EXPECT_EQ(last->c, 1);
  EXPECT_EQ(last->d, 20);
}

}  // namespace
}  // namespace forms_test
