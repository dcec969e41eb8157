// A platform child view that records the native text input calls a field
// makes (begin with its kind, end, moved) and does nothing else.
#pragma once

#include <cstdint>

#include "core/port/port_child_view.h"

// Stands in for a platform view when text fields are tested: the three text input calls bump
// public counters, two of them also keep their latest arguments, and the other overrides do
// nothing or give a plain answer. A test drives a field, reads the counters and calls Reset
// between steps. The counters tell how often a call came, not in which order.
class RecordingChildView : public PortChildView {
 public:
  InputTarget* GetInputTarget() override { return nullptr; }
  void ScrollRect(const PixelRect&, int32_t, int32_t) override {}
  int32_t ScrollContent(int32_t, int32_t, bool) override { return 0; }
  void PaintNow() override {}
  void LockUpdates(bool) override {}
  void SetPosition(int32_t, int32_t) override {}
  void GetPosition(int32_t* x, int32_t* y) override { *x = *y = 0; }
  void SetSize(int32_t, int32_t) override {}
  void GetSize(int32_t* width, int32_t* height) override { *width = *height = 0; }
  void SetVisible(int32_t) override {}
  bool IsShown() override { return true; }
  void SetTextInputListener(TextInputProxy*) override {}
  void SetPaintListener(ViewPaintListener*) override {}
  void SetInputListener(ViewInputListener*) override {}
  void SetScrollListener(PortScrollListener*) override {}
  uint8_t IsKeyInputMode() override { return 0; }
  bool IsButtonDown(int32_t) override { return false; }
  void GetPointerPosition(int32_t* x, int32_t* y) override { *x = *y = 0; }
  // Acts as if the view sat at the root's origin: (5, 9) comes back as (5, 9).
  void ToRoot(int32_t* out_x, int32_t* out_y, int32_t x, int32_t y) override {
    *out_x = x;
    *out_y = y;
  }
  // The pointers are kept for comparison only and are not followed, so they may outlive the fields
  // they name.
  void EndTextInput(const void* field_a, const void* field_b) override {
    ++ends;
    last_end_a = field_a;
    last_end_b = field_b;
  }
  void BeginTextInput(int32_t kind, const uni_char*) override {
    ++begins;
    last_kind = kind;
  }
  int32_t UpdateTextInputRect() override {
    ++moves;
    return 0;
  }
  BitmapPainter* AcquirePainter() override { return nullptr; }
  void ReleasePainter() override {}
  void InvalidateRect(const PixelRect&) override {}
  void OnTextInputCommitted(const uni_char*, int32_t) override {}
  int32_t OnTextInputChanged(const uni_char*, int32_t, int32_t) override { return 0; }
  PortWindow* GetWindow() override { return nullptr; }
  PortChildView* GetParent() override { return nullptr; }

  // Must restore the same values as the initialisers below, or a reset view would differ from a
  // new one.
  void Reset() {
    begins = ends = moves = 0;
    last_kind = -1;
    last_end_a = last_end_b = reinterpret_cast<const void*>(1);
  }

  int begins = 0, ends = 0, moves = 0;
  int32_t last_kind = -1;
  // The address 1 means that no end has been recorded yet, which a test can tell from an end
  // called with null. It must not be dereferenced.
  const void* last_end_a = reinterpret_cast<const void*>(1);
  const void* last_end_b = reinterpret_cast<const void*>(1);
};
