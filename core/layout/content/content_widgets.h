// The widgets a content owns: the face of a button element and the two
// scroll bars of a scrollable box. The widget layer makes them through
// ContentWidgetFactory, which the box side hands out; without a factory a
// button is laid out without a face and a scrollable box without bars.
// Each widget reports the size it charges to the document memory budget.
//
// Core thread only.
#pragma once

#include <cstddef>
#include <cstdint>

class ContentScrollbar;

// Pointer events a face or a bar receives, in its own coordinates.
inline constexpr int32_t WIDGET_POINTER_PRESS = 0;
inline constexpr int32_t WIDGET_POINTER_MOVE = 1;
inline constexpr int32_t WIDGET_POINTER_RELEASE = 2;

// What a button face is drawn with.
struct ButtonFaceLook {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
  // -1: the widget's own colour.
  int32_t background = -1;
  int32_t color = -1;
  const void* font = nullptr;
  bool enabled = true;
  bool focused = false;
  bool hovered = false;
  // The element's own border frames the face: the widget draws none.
  bool page_border = false;
};

class ContentButtonFace {
 public:
  virtual ~ContentButtonFace();
  virtual size_t GetBudgetSize() const noexcept = 0;
  virtual void SetInnerPadding(int32_t left, int32_t top, int32_t right,
                               int32_t bottom) noexcept = 0;
  virtual bool IsPressed() const noexcept = 0;
  virtual bool IsDisabled() const noexcept = 0;
  // Only the placement changes (the pointer is held by another widget).
  virtual void Place(int32_t x, int32_t y, int32_t width, int32_t height) noexcept = 0;
  virtual void Paint(const ButtonFaceLook& look) noexcept = 0;
  virtual bool HandlePointer(int32_t event, int32_t x, int32_t y) noexcept = 0;
};

// Told when a bar's value changes.
class ScrollbarListener {
 public:
  virtual ~ScrollbarListener();
  virtual void OnScrollbarChanged(ContentScrollbar* bar, bool from_user) noexcept = 0;
};

class ContentScrollbar {
 public:
  virtual ~ContentScrollbar();
  virtual size_t GetBudgetSize() const noexcept = 0;
  // The width of a vertical bar, the height of a horizontal one.
  virtual int32_t GetThickness() const noexcept = 0;
  virtual void SetListener(ScrollbarListener* listener) noexcept = 0;
  virtual void SetColors(const int32_t* colors, int32_t count) noexcept = 0;
  virtual void SetRange(int32_t minimum, int32_t maximum, int32_t page_size, int32_t line_step,
                        int32_t page_step) noexcept = 0;
  virtual int32_t GetValue() const noexcept = 0;
  // Clamped to the range; the listener hears of a change. True when the
  // value changed.
  virtual bool SetValue(int32_t value, bool animated) noexcept = 0;
  // Visible with a range that is not empty.
  virtual bool CanScroll() const noexcept = 0;
  virtual void Place(int32_t x, int32_t y, int32_t width, int32_t height) noexcept = 0;
  virtual void Paint() noexcept = 0;
  virtual void RepaintArea() noexcept = 0;
  // Bound to the view that paints it; null unbinds.
  virtual void* BindView(void* view) noexcept = 0;
  virtual bool HandlePointer(int32_t event, int32_t x, int32_t y) noexcept = 0;
};

class ContentWidgetFactory {
 public:
  virtual ~ContentWidgetFactory();
  // Null when out of memory.
  virtual ContentButtonFace* MakeButton() noexcept = 0;
  virtual ContentScrollbar* MakeScrollbar(bool vertical) noexcept = 0;
  virtual void Delete(ContentButtonFace* widget) noexcept = 0;
  virtual void Delete(ContentScrollbar* widget) noexcept = 0;

  // The factory the widget layer installs for the boxes of documents;
  // null (none installed, or uninstalled) leaves them without widgets.
  static ContentWidgetFactory* Current() noexcept;
  static void Install(ContentWidgetFactory* factory) noexcept;
};
