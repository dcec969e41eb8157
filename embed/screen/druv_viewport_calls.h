// The direct viewport functions of the host: each names an embedded window
// and works on its pan-and-zoom viewport at once, while the core thread
// paints. Every one that reads or changes more than one word of the
// viewport holds the screen's lock while it does; making a viewport, which
// sizes a core view, runs on the core thread.
//
// Answers, unless a function says otherwise: 1 without a window, a
// viewport or an out pointer; else 0.
//
// Threads: the UI thread, directly (no call record).
#pragma once

#include <cstdint>

#include "embed/druv_call_types.h"

// -3 without a window; 1 when no viewport could be made; 0.
int32_t DRUV_EnsureHostViewport(void* window);
// 1 when the window has a viewport, else 0.
int32_t DRUV_HasHostViewport(void* window);
// 1 when the window or its viewport is missing, else 0.
int32_t DRUV_NoHostViewport(void* window);
// 1 while the viewport has asked the core to scroll or zoom and the host
// has not yet set the geometry that followed; else 0.
int32_t DRUV_IsViewportBusy(void* window);

// What the display shows, in pixels of the rendered screen buffer; with a
// second rectangle also that part inside the window's platform window.
// -3 without a window or first rectangle; 1 without a viewport; 0.
int32_t DRUV_GetVisibleRect(void* window, DruvRect* out, DruvRect* in_window);
int32_t DRUV_GetVisibleDocRect(void* window, DruvRect* out);
// The visible rectangle in document units.
int32_t DRUV_GetViewportRect(void* window, DruvRect* out);
int32_t DRUV_GetViewportZoom(void* window, intptr_t* percent);
// 0 at the overview, 1 between, 2 at the maximum, 4 or 5 while zooming.
int32_t DRUV_GetViewportZoomState(void* window, intptr_t* state);
int32_t DRUV_CanZoom(void* window, intptr_t* can_zoom_in, intptr_t* can_zoom_out);
// A screen point to the core's zoomed document pixels.
int32_t DRUV_ScreenToDocScaled(void* window, intptr_t* x, intptr_t* y);
// A screen point to document units.
int32_t DRUV_ScreenToDoc(void* window, intptr_t* x, intptr_t* y);

// Screen pixels; moved (when given) gets 1 when the visible part moved.
int32_t DRUV_PanViewport(void* window, intptr_t dx, intptr_t dy, intptr_t* moved);
int32_t DRUV_EndPan(void* window);
// Kinds: 0 zoom in at the point, 1 out to the overview, 2 toggle between
// the two, 3 one step in, 4 one step out. 1 for another kind; else the
// viewport's answer.
int32_t DRUV_ZoomViewport(void* window, intptr_t kind, intptr_t x, intptr_t y, intptr_t animate);
int32_t DRUV_MoveViewport(void* window, intptr_t x, intptr_t y);
// Null shows the empty rectangle.
int32_t DRUV_ZoomToRect(void* window, const DruvRect* rect);
int32_t DRUV_SetViewportRects(void* window, const DruvRect* target, const DruvRect* source);
// The core's scroll position, zoom and document size; changed gets the
// viewport's changed flag.
int32_t DRUV_SetDocumentGeometry(void* window, intptr_t scroll_x, intptr_t scroll_y,
                                 intptr_t zoom_percent, intptr_t width, intptr_t height,
                                 intptr_t* changed, intptr_t word);
int32_t DRUV_TakeViewportChanged(void* window, intptr_t word, intptr_t* changed);
// The host's limits; the viewport keeps or ignores each by its own rule.
int32_t DRUV_SetMinZoom(void* window, intptr_t percent);
int32_t DRUV_SetMaxZoomFlag(void* window, intptr_t value);
int32_t DRUV_SetInitialZoom(void* window, intptr_t percent);
int32_t DRUV_SetZoomEnabled(void* window, intptr_t value);
int32_t DRUV_SetViewportHostReady(void* window);
