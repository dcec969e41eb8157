// What the painters ask of a button to lay out and draw its content; the
// buttons implement it.
#pragma once

#include <cstdint>

class WidgetImage;

class ButtonPaintSource {
 public:
  virtual ~ButtonPaintSource() = default;
  // 0 image only, 1 text only, 2 image above, 3 image left, 4 image right;
  // 1 for a button without a foreground image.
  virtual int32_t GetDisplayMode() = 0;
  // The image the display mode places; null when the button has none.
  virtual WidgetImage* GetForegroundImage() = 0;
  // An image at the right end of the content (a menu button's indicator);
  // null when there is none.
  virtual WidgetImage* GetSecondImage() = 0;
  // Draws the label inside the given text area.
  virtual void PaintLabel(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
  // A check box or radio button with text beside its mark.
  virtual bool HasLabelText() = 0;
  virtual int32_t GetLabelHeight() = 0;
  virtual int32_t GetLabelWidth() = 0;
  // The skin state the button shows and how far its hover look has faded in.
  virtual void GetSkinState(uint32_t* state, int32_t* amount) = 0;
};
