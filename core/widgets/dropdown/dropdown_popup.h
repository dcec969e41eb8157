// DropdownPopup: the pop-up list of an open drop-down: a FormPopupWindow
// whose container holds a ListWidget in pop-up mode sharing the
// drop-down's items, at most 300 screen pixels (or the screen's height)
// high, placed below or above the field.
//
// Core thread only. The drop-down owns it; it is deleted by the drop-down,
// or by itself when its window goes (telling the drop-down first).
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/widgets/popup/form_popup_window.h"

class DropdownWidget;
class ListWidget;
class PortScreenInfo;

class DropdownPopup : public FormPopupWindow {
 public:
  static constexpr int32_t WINDOW_KIND = 2;
  static constexpr int32_t MAX_HEIGHT = 300;
  // The pointer must move this far from the press before the list follows.
  static constexpr int32_t TRACKING_DISTANCE = 4;

  explicit DropdownPopup(DropdownWidget* owner) noexcept;
  ~DropdownPopup() override;

  // -2 when out of memory; the half-made pop-up is gone.
  [[nodiscard]] static Status Create(Own<DropdownPopup>* out, DropdownWidget* owner);
  // The screen rectangle for the owner's items at the owner's scale.
  void ComputeRect(PixelRect* out);
  // After the owner's items, scale or position changed.
  void Update();

  ListWidget* GetList() const { return list_; }
  DropdownWidget* GetOwner() const { return owner_; }
  int32_t GetScalePercent() const { return scale_percent_; }
  bool IsTracking() const { return tracking_; }
  void SetTracking(bool on) { tracking_ = on; }
  bool IsClosing() const { return closing_; }
  void SetClosing() { closing_ = true; }

  void OnResized(int32_t width, int32_t height) override;

  // The screen the pop-up height is limited by; the embedding layer gives it.
  static void SetScreenInfo(PortScreenInfo* screen);
  // Makes the platform windows of pop-ups; null for the port's own.
  using WindowFactory = Status (*)(Own<PortWindow>* out);
  static void SetWindowFactory(WindowFactory factory);

 protected:
  [[nodiscard]] Status CreatePlatformWindow(Own<PortWindow>* out) override;

 private:
  [[nodiscard]] Status Build();
  int32_t Scale() const { return scale_percent_ > 0 ? scale_percent_ : 100; }
  void ReadScale();

  bool tracking_ = false;
  DropdownWidget* owner_;
  ListWidget* list_ = nullptr;  // in the container, owned by its tree
  int32_t scale_percent_ = 100;
  bool closing_ = false;
};
