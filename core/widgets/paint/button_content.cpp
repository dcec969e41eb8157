/*
 * Lays out and draws a button's content by handing out space in turn: the insets come off the
 * face, the foreground image takes its side, the second image cuts the right end, and the label
 * gets what is left. The remaining space travels in text_area, so the order of these steps
 * matters. Display mode 0 draws only the image and leaves early. Drawing is clipped to the whole
 * face, not to the inset content.
 */
#include "core/widgets/paint/button_content.h"

#include <algorithm>

#include "core/widgets/base/ui_control.h"
#include "core/widgets/host/widget_view.h"
#include "core/widgets/paint/button_paint_source.h"
#include "core/widgets/paint/widget_image.h"
#include "core/widgets/paint/widget_view_skin_canvas.h"

void PaintButtonContent(WidgetView* view, UiControl* widget, ButtonPaintSource* button,
                        const PixelRect& rect, int32_t padding, bool focus_rect) {
  if (view == nullptr || button == nullptr) return;
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  if (widget != nullptr) widget->GetInsets(&left, &top, &right, &bottom);
  if (button->GetDisplayMode() == 0) {
    // The image alone, centred inside the content less its own paddings.
    WidgetImage* image = button->GetForegroundImage();
    if (image == nullptr) return;
    PixelRect box{rect.x + left, rect.y + top, rect.width - left - right,
                  rect.height - top - bottom};
    image->ApplyPadding(&box);
    // Leaves before BeginClipping, so the clip calls stay paired.
    if (box.width <= 0 || box.height <= 0) return;
    WidgetViewSkinCanvas canvas(view);
    view->BeginClipping(rect);
    image->Paint(&canvas, image->FitRect(box, true, true), nullptr);
    view->EndClipping();
    return;
  }
  const PixelRect content{rect.x + left, rect.y + top, rect.width - left - right,
                          rect.height - top - bottom};
  PixelRect text_area = content;
  view->BeginClipping(rect);
  const int32_t mode = button->GetDisplayMode();
  WidgetImage* image = button->GetForegroundImage();
  // An image without content takes no space, and the label keeps the whole area.
  if (mode >= 2 && mode <= 4 && image != nullptr && image->HasContent()) {
    // The image beside the text: above it (2), at its left (3) or right (4).
    int32_t pl = 0, pt = 0, pr = 0, pb = 0;
    image->GetPadding(&pl, &pt, &pr, &pb);
    pl = std::max(pl, 0);
    pt = std::max(pt, 0);
    // The padding that faces the label may stay negative, which draws the label towards the image:
    // with the image ending at 30 and a right padding of -4, mode 3 starts the text at 26.
    if (mode != 3) pr = std::max(pr, 0);
    if (mode != 2) pb = std::max(pb, 0);
    const PixelRect box{content.x + pl, content.y + pt, content.width - pl - pr,
                        content.height - pt - pb};
    if (box.width > 0 && box.height > 0) {
      PixelRect at = image->FitRect(box, mode == 2, mode != 2);
      if (mode == 4) at.x = box.x + box.width - at.width;
      WidgetViewSkinCanvas canvas(view);
      image->Paint(&canvas, at, nullptr);
      if (mode == 2) {
        const int32_t below = at.y + at.height + pb;
        text_area = PixelRect{content.x, below, content.width, content.y + content.height - below};
      } else if (mode == 3) {
        const int32_t after = at.x + at.width + pr;
        text_area = PixelRect{after, content.y, content.x + content.width - after, content.height};
      } else {
        // The image's left padding separates it from the label: with content at 10, the image at
        // 80 and a padding of 4, the label gets 66.
        text_area = PixelRect{content.x, content.y, at.x - pl - content.x, content.height};
      }
    }
  }
  WidgetImage* second = button->GetSecondImage();
  if (second != nullptr && second->HasContent()) {
    // At the right end inside its paddings; the text area gives up its
    // width, its paddings and half the insets (twice beside a left image).
    int32_t pl = 0, pt = 0, pr = 0, pb = 0;
    second->GetPadding(&pl, &pt, &pr, &pb);
    pl = std::max(pl, 0);
    pt = std::max(pt, 0);
    pr = std::max(pr, 0);
    pb = std::max(pb, 0);
    const PixelRect box{content.x + pl, content.y + pt, content.width - pl - pr,
                        content.height - pt - pb};
    if (box.width > 0 && box.height > 0) {
      PixelRect at = second->FitRect(box, false, true);
      at.x = box.x + box.width - at.width;
      // An image of 16 with side paddings of 2 and insets of 6 each cuts 20 + 6 = 26, or 32 in
      // mode 3.
      int32_t cut = at.width + pl + pr + (left + right) / 2;
      if (mode == 3) cut += (left + right) / 2;
      text_area.width -= cut;
      // Beside a centred label alone it follows the label.
      if (mode == 1) {
        // Half the free room lies right of a centred label: an area of 100 with padding 4 and a
        // label of 52 leaves 40, so the image moves 20 left.
        const int32_t room = text_area.width - 2 * padding - button->GetLabelWidth();
        if (room > 0) at.x -= room / 2;
      }
      WidgetViewSkinCanvas canvas(view);
      second->Paint(&canvas, at, nullptr);
    }
  }
  // When the padding uses up either dimension, the label is not painted at all.
  const int32_t width = text_area.width - 2 * padding;
  const int32_t height = text_area.height - 2 * padding;
  if (width > 0 && height > 0)
    button->PaintLabel(text_area.x + padding, text_area.y + padding, width, height);
  // One pixel inside the text area.
  if (focus_rect && text_area.width > 2 && text_area.height > 2) {
    DrawDottedFocusRect(view, PixelRect{text_area.x + 1, text_area.y + 1, text_area.width - 2,
                                        text_area.height - 2});
  }
  view->EndClipping();
}
