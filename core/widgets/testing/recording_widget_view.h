// Test doubles of what widgets ask of the view tree: a document view that
// records every call it gets, a view node, a factory for both and a window
// side. They record into fixed arrays, so allocation-failure sweeps only
// fail the code under test.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/base/memory/own.h"
#include "core/port/pixel_rect.h"
#include "core/prefs/input/input_target.h"
#include "core/widgets/host/widget_view.h"

// One recorded call: its name and up to five numbers.
struct ViewCall {
  // Only the pointer is kept, so the name must outlive the log; the doubles here pass string
  // literals.
  const char* name = "";
  int32_t a = 0, b = 0, c = 0, d = 0, e = 0;
  bool Is(const char* other) const { return std::strcmp(name, other) == 0; }
};

// The call list that the recording doubles write to and tests query. Names are compared by
// content, not by address, and numbers a call doesn't supply are stored as 0. Storage is part of
// the object, so recording allocates nothing.
class ViewCallLog {
 public:
  static constexpr int CAPACITY = 512;
  void Add(const char* name, int32_t a = 0, int32_t b = 0, int32_t c = 0, int32_t d = 0, int32_t e = 0) {
    // Once 512 calls are held, later ones are dropped without a sign: Count stays at 512 and Last
    // finds the latest call that fitted.
    if (count_ < CAPACITY) calls_[count_++] = ViewCall{name, a, b, c, d, e};
  }
  int Count() const { return count_; }
  int CountOf(const char* name) const {
    int n = 0;
    for (int i = 0; i < count_; ++i) n += calls_[i].Is(name) ? 1 : 0;
    return n;
  }
  // The last call of that name, or null.
  const ViewCall* Last(const char* name) const {
    for (int i = count_ - 1; i >= 0; --i) {
      // Points into the array, so after Clear the next recorded calls may overwrite what it shows.
      if (calls_[i].Is(name)) return &calls_[i];
    }
    return nullptr;
  }
  // Whether a call of that name had a as its first number.
  bool Has(const char* name, int32_t a) const {
    for (int i = 0; i < count_; ++i) {
      if (calls_[i].Is(name) && calls_[i].a == a) return true;
    }
    return false;
  }
  // No range check: i must lie between 0 and Count() - 1. Slots past the count hold blanks or
  // calls from before a Clear.
  const ViewCall& At(int i) const { return calls_[i]; }
  void Clear() { count_ = 0; }

 private:
  ViewCall calls_[CAPACITY];
  int count_ = 0;
};

// Logs cursor changes and raised errors, and answers the remaining questions from public fields a
// test sets. The window and the host name are not owned.
class RecordingWindowSide : public WidgetWindowSide {
 public:
  void SetCursor(int32_t kind) override { log.Add("SetCursor", kind); }
  void RaiseErrorStatus(Status status) override { log.Add("RaiseErrorStatus", status.Value()); }
  PortWindow* GetPlatformWindow() override { return window; }
  bool HasCurrentDocument() override { return has_document; }
  const uni_char* GetCurrentHostName() override { return host_name; }

  ViewCallLog log;
  PortWindow* window = nullptr;
  bool has_document = true;
  const uni_char* host_name = nullptr;
};

// Logs geometry, visibility and focus calls, and keeps the listeners it is given so that a test
// can call them the way a real view tree would. Neither the listeners nor the child view are
// owned.
class RecordingViewNode : public WidgetViewNode {
 public:
  // Being a member of the node, the target keeps one address for the node's whole life, so tests
  // can compare pointers to it.
  class NodeTarget : public InputTarget {
   public:
    int32_t GetKind() const override { return 1; }
  };

  InputTarget* GetInputTarget() override { return &target; }
  void SetPosition(int32_t x, int32_t y) override { log.Add("SetPosition", x, y); }
  void SetSize(int32_t width, int32_t height) override { log.Add("SetSize", width, height); }
  void Show(bool shown) override { log.Add("Show", shown ? 1 : 0); }
  void SetPaintListener(WidgetViewNodePaintListener* listener) override { paint_listener = listener; }
  void SetInputListener(WidgetViewNodeInputListener* listener) override { input_listener = listener; }
  void SetTextInputHandler(TextInputProxy* proxy) override { text_input = proxy; }
  void GetOrigin(int32_t* x, int32_t* y) override {
    *x = origin_x;
    *y = origin_y;
  }
  // Leaves the rectangle untouched, so the caller goes on with whatever it held before the call.
  void GetPaintRect(PixelRect* /*rect*/) override {}
  void NotifyFocus(InputTarget* /*new_target*/, InputTarget* /*old_target*/, int32_t reason) override {
    // Only the reason is logged; which targets gained or lost focus is not recorded.
    log.Add("NotifyFocus", reason);
  }
  void MakeVisible(const PixelRect& r) override { log.Add("MakeVisible", r.x, r.y, r.width, r.height); }
  void UpdateScreenNow() override { log.Add("UpdateScreenNow"); }
  PortChildView* GetChildView() override { return child_view; }
  // Buttons other than 0 always read as up. Button 0 starts as down, so a test of a released
  // button must clear button0_down first.
  bool IsPointerButtonDown(int32_t button) override { return button == 0 && button0_down; }

  ViewCallLog log;
  NodeTarget target;
  WidgetViewNodePaintListener* paint_listener = nullptr;
  WidgetViewNodeInputListener* input_listener = nullptr;
  TextInputProxy* text_input = nullptr;
  PortChildView* child_view = nullptr;
  bool button0_down = true;
  int32_t origin_x = 0;
  int32_t origin_y = 0;
};

// A document view at 100 percent (or scale_percent) that records its calls
// and answers the pan requests as told.
class RecordingWidgetView : public WidgetView {
 public:
  void InvalidateDocRect(int32_t x, int32_t y, int32_t width, int32_t height, int32_t deferrable) override {
    // Logged exactly as passed, without the translation that BeginClipping and FillRect add.
    log.Add("InvalidateDocRect", x, y, width, height, deferrable);
  }
  void GetTranslation(int32_t* x, int32_t* y) override {
    *x = translation_x;
    *y = translation_y;
  }
  void SetTranslation(int32_t x, int32_t y) override {
    // Replaces the old offset rather than adding to it, so callers must save and restore it
    // themselves.
    translation_x = x;
    translation_y = y;
  }
  PortPainter* GetPainter() override { return painter; }
  void SetPainter(PortPainter* new_painter) override { painter = new_painter; }
  void BeginClipping(const PixelRect& r) override {
    // The log holds the translated position: with a translation of (10, 20), a rectangle at (3, 4)
    // is logged at (13, 24).
    log.Add("BeginClipping", r.x + translation_x, r.y + translation_y, r.width, r.height);
  }
  void EndClipping() override { log.Add("EndClipping"); }
  void SetColor(uint32_t color) override { log.Add("SetColor", static_cast<int32_t>(color)); }
  void FillRect(const PixelRect& r) override {
    log.Add("FillRect", r.x + translation_x, r.y + translation_y, r.width, r.height);
  }
  void SetFont(int32_t font_number, int32_t size, int32_t weight, int32_t style) override {
    log.Add("SetFont", font_number, size, weight, style);
  }
  int32_t GetScalePercent() override { return scale_percent; }
  // Integer division drops the fraction: at 150 percent 10 becomes 6, and scaling 6 back gives 9,
  // not 10. scale_percent must not be 0.
  int32_t ScaleToDoc(int32_t value) override { return value * 100 / scale_percent; }
  void ScaleRectToDoc(PixelRect* out, const PixelRect& r) override {
    *out = PixelRect{ScaleToDoc(r.x), ScaleToDoc(r.y), ScaleToDoc(r.width), ScaleToDoc(r.height)};
  }
  // Position and size are scaled separately, so edges can shift: at 150 percent x 1 and width 1
  // both stay 1, which puts the right edge at 2, while scaling that edge itself would give 3.
  void ScaleRectToScreen(PixelRect* out, const PixelRect& r) override {
    *out = PixelRect{r.x * scale_percent / 100, r.y * scale_percent / 100, r.width * scale_percent / 100,
                     r.height * scale_percent / 100};
  }
  void GetViewPosition(int32_t* x, int32_t* y) override {
    *x = scroll_x;
    *y = scroll_y;
  }
  WidgetViewNode* GetViewNode() override { return node; }
  WidgetWindowSide* GetWindowSide() override { return window_side; }
  void OnWidgetTookPointer(UiControl* /*widget*/) override { log.Add("OnWidgetTookPointer"); }
  void GetPointerPosition(int32_t* x, int32_t* y) override {
    *x = pointer_x;
    *y = pointer_y;
  }
  int32_t BeginPan(int32_t x, int32_t y, int32_t scroll_is_pan) override {
    log.Add("BeginPan", x, y, scroll_is_pan);
    // One flag answers all three pan calls, so a test that wants a pan accepted and later refused
    // must change it in between.
    return takes_pan ? 1 : 0;
  }
  int32_t ContinuePan(int32_t x, int32_t y, InputTarget* pan_target) override {
    log.Add("ContinuePan", x, y);
    // The log holds only numbers, so the target is kept here; each call overwrites the one before.
    last_pan_target = pan_target;
    return takes_pan ? 1 : 0;
  }
  int32_t EndPan(int32_t x, int32_t y) override {
    log.Add("EndPan", x, y);
    return takes_pan ? 1 : 0;
  }
  void BeginPaintThrough(PortPainter* new_painter) override {
    painter = new_painter;
    // Logs the translation in force at this moment, so a test can check that it was set before
    // painting began.
    log.Add("BeginPaintThrough", translation_x, translation_y);
  }
  void EndPaintThrough() override {
    // Sets null rather than the earlier painter, so one given through SetPainter before
    // BeginPaintThrough is lost too.
    painter = nullptr;
    log.Add("EndPaintThrough");
  }

  ViewCallLog log;
  PortPainter* painter = nullptr;
  WidgetViewNode* node = nullptr;
  WidgetWindowSide* window_side = nullptr;
  InputTarget* last_pan_target = nullptr;
  int32_t translation_x = 0;
  int32_t translation_y = 0;
  int32_t scale_percent = 100;
  int32_t scroll_x = 0;
  int32_t scroll_y = 0;
  int32_t pointer_x = 0;
  int32_t pointer_y = 0;
  bool takes_pan = false;
};

// Makes recording nodes and views; the last ones made stay reachable (not
// owned) for the test to look at.
class RecordingViewFactory : public WidgetViewFactory {
 public:
  Status CreateViewNode(Own<WidgetViewNode>* out, WidgetViewNode* /*parent*/, PortWindow* /*window*/) override {
    // Setting node_status to an error makes node creation fail with it, leaving out and last_node
    // as they were. CreateDocumentView does not look at it.
    if (node_status.IsError()) return node_status;
    Own<RecordingViewNode> node = MakeOwn<RecordingViewNode>();
    if (node == nullptr) return STATUS_NO_MEMORY;
    // Taken before the move, which empties node. The pointer dangles once the new owner destroys
    // the node, so a test must not use it after that.
    last_node = node.get();
    *out = std::move(node);
    return STATUS_OK;
  }
  Status CreateDocumentView(Own<WidgetView>* out, WidgetViewNode* node) override {
    Own<RecordingWidgetView> view = MakeOwn<RecordingWidgetView>();
    if (view == nullptr) return STATUS_NO_MEMORY;
    // The view is linked to its node and to the factory's window side before it is handed out. A
    // window_side set on the factory later reaches only views made after that.
    view->node = node;
    view->window_side = window_side;
    last_view = view.get();
    *out = std::move(view);
    return STATUS_OK;
  }

  Status node_status = STATUS_OK;
  WidgetWindowSide* window_side = nullptr;
  RecordingViewNode* last_node = nullptr;
  RecordingWidgetView* last_view = nullptr;
};
