/*
 * Keeps the view's colour state, answers questions about the screen and tears the view down.
 * Colours are packed with red in the low byte, then green, then blue. The setters store the
 * resolved colour in the view and pass it to the painter, so that a drawing call which used
 * another colour can put the current one back. Resolution comes from the painter while one is set,
 * else from the screen, else it is 96.
 */
#include "core/display/view/document_view.h"

#include "core/base/messages/message_ids.h"
#include "core/base/messages/message_router.h"
#include "core/base/module/core.h"
#include "core/display/view/background_deferral.h"
#include "core/display/view/scrollbar_corner.h"
#include "core/display/view/view_hosts.h"
#include "core/display/view/view_scrollbar_painting.h"
#include "core/display/view/view_text_drawing.h"
#include "core/display/view/view_tree_link.h"
#include "core/doctree/names/colors.h"
#include "core/graphics/raster/port_painter.h"
#include "core/port/port_screen_info.h"
#include "core/widgets/base/ui_control.h"
#include "core/widgets/host/control_host.h"
#include "core/widgets/scrollbar/scrollbar_widget.h"

ViewPageDocument::~ViewPageDocument() = default;
ViewWindow::~ViewWindow() = default;
ViewNavigationManager::~ViewNavigationManager() = default;
DocumentViewNode::~DocumentViewNode() = default;
ViewSettings::~ViewSettings() = default;
ViewPluginWindowMaker::~ViewPluginWindowMaker() = default;
ViewColorFill::~ViewColorFill() = default;
BackgroundDeferral::~BackgroundDeferral() = default;
ViewTextDrawing::~ViewTextDrawing() = default;

DocumentView::DocumentView() { deferredPaint.Init(this); }

DocumentView::~DocumentView() {
  ReleaseParts(true);
  // A paint that never closed its layers leaves their bitmaps to free.
  while (LayerRecord* record = GetNewestLayer()) {
    if (record->bitmap != nullptr && record->previousPainter != nullptr)
      record->bitmap->ReleasePainter();
    // The loop relies on this deletion taking the record off the list that GetNewestLayer reads.
    delete record;
  }
}

namespace {

uint32_t Channel(uint32_t color, int shift) { return (color >> shift) & 255; }

// Channels must be 0 to 255: nothing is masked, so a larger red would spill into green.
uint32_t Pack(uint32_t red, uint32_t green, uint32_t blue) { return red | green << 8 | blue << 16; }

}  // namespace

void GetBevelColors(uint32_t color, uint32_t* shadow, uint32_t* highlight) {
  // The shadow of black would be black itself, and an inset black border
  // would look solid on two sides: the default border colour of rules and
  // bordered tables.
  if ((color & 0xFFFFFF) == 0) {
    *shadow = 0x545454;
    *highlight = 0xA8A8A8;
    return;
  }
  const int32_t red = int32_t(Channel(color, 0)), green = int32_t(Channel(color, 8)),
                blue = int32_t(Channel(color, 16));
  // Grey means red and blue each lie within 9 of green.
  const bool grey = (red > green ? red - green : green - red) < 10 &&
                    (blue > green ? blue - green : green - blue) < 10;
  uint32_t dark[3], light[3];
  const uint32_t channels[3] = {uint32_t(red), uint32_t(green), uint32_t(blue)};
  for (int i = 0; i < 3; ++i) {
    const uint32_t c = channels[i];
    // A grey channel of 128 gives 64 and 192; a channel of 200 in another colour moves only about
    // a quarter of the way, to 150 and 215.
    dark[i] = grey ? c / 2 : c / 2 + c / 4;
    light[i] = grey ? 255 - (255 - c) / 2 : 255 - (255 - c) / 2 - (255 - c) / 4;
  }
  *shadow = Pack(dark[0], dark[1], dark[2]);
  *highlight = Pack(light[0], light[1], light[2]);
}

// The weighted sum is cut to a whole number and copied into all three channels: pure red gives 76,
// so 0x4C4C4C.
uint32_t GetGrayColor(uint32_t color) {
  const double v = 0.3 * Channel(color, 0) + 0.59 * Channel(color, 8) + 0.11 * Channel(color, 16);
  return (uint32_t(int32_t(v)) & 255) * 0x010101u;
}

// Leaves currentColor alone, which is what lets RestorePainterColor undo a temporary colour.
void DocumentView::SetPainterColor(uint32_t color) {
  painter->SetColor(Channel(color, 0), Channel(color, 8), Channel(color, 16), 255);
}

void DocumentView::RestorePainterColor() { SetPainterColor(currentColor); }

void DocumentView::SetColorRgb(int32_t red, int32_t green, int32_t blue) {
  currentColor = Pack(uint32_t(red) & 255, uint32_t(green) & 255, uint32_t(blue) & 255);
  if (painter) RestorePainterColor();
}

void DocumentView::SetColor(uint32_t value) {
  const uint32_t resolved = ResolveColorValue(value);
  // Without a painter the current colour stays as it was, whereas SetColorRgb stores its colour
  // either way.
  if (!painter) return;
  currentColor = resolved;
  RestorePainterColor();
}

void DocumentView::SetBackgroundColor(uint32_t value) {
  const uint32_t c = ResolveColorValue(value);
  // After ResetBackgroundColor even an equal colour must go on, to clear noBackgroundSet.
  if (!noBackgroundSet && c == backgroundColor) return;
  backgroundColor = c;
  // Each shade lies halfway to white or black: a channel of 200 gives 228 and 100.
  lightBackgroundColor =
      Pack(128 + Channel(c, 0) / 2, 128 + Channel(c, 8) / 2, 128 + Channel(c, 16) / 2);
  darkBackgroundColor = Pack(Channel(c, 0) / 2, Channel(c, 8) / 2, Channel(c, 16) / 2);
  noBackgroundSet = 0;
}

void DocumentView::RecordOutOfMemory() {
  ViewWindow* window = GetWindow();
  if (window) {
    window->RaiseErrorStatus(STATUS_NO_MEMORY);
  } else {
    (void)RecordErrorCondition(STATUS_NO_MEMORY);
  }
}

ViewWindow* DocumentView::GetWindow() const {
  return navigationManager ? navigationManager->GetWindow() : nullptr;
}

void DocumentView::GetDisplayProperty(int32_t* x, int32_t* y) {
  if (painter) {
    painter->GetResolution(x, y);
  } else if (screenInfo) {
    screenInfo->GetLogicalDpi(x, y);
  } else {
    *x = *y = 96;
  }
}

int32_t DocumentView::GetScreenWidth() { return screenInfo ? screenInfo->GetWidth(nullptr) : 0; }
int32_t DocumentView::GetScreenHeight() { return screenInfo ? screenInfo->GetHeight(nullptr) : 0; }
int32_t DocumentView::GetScreenPixelDepth() { return screenInfo ? screenInfo->GetColorDepth() : 0; }
int32_t DocumentView::GetScreenColorDepth() { return GetScreenPixelDepth(); }
