// What a form control's widget asks of its binding to the document: the
// form area fills it in.
#pragma once

#include <cstdint>

#include "core/port/pixel_rect.h"

class WidgetBinding {
 public:
  // The element flag that keeps the page's cursor over the control.
  static constexpr uint32_t ELEMENT_FLAG_KEEPS_CURSOR = 0x4000;

  virtual ~WidgetBinding() = default;
  // Brings the widget's rectangle up to date with the document.
  virtual void UpdateWidgetRect() = 0;
  virtual void GetWidgetDocumentPosition(int32_t* x, int32_t* y) = 0;
  virtual bool HasElement() = 0;
  virtual uint32_t GetElementFlags() = 0;
  // The element's visible rectangle in document units; its status.
  virtual int32_t GetElementVisibleRect(PixelRect* rect) = 0;
};
