// The host's direct calls for its layers' bitmaps, the animation size, the
// place of a view in its own window and the plug-in host's two words.
// Those that reach core objects run on the core thread before they answer.
//
// Threads: the UI thread, directly (no call record).
#pragma once

#include <cstdint>

#include "embed/druv_call_types.h"
#include "embed/druv_view_records.h"

// Out gets an empty bitmap (null first): 0; 1 without out; -1 when memory
// ran out.
int32_t DRUV_CreateBitmap(void** out);
// The bitmap becomes size.first x size.second of the colour (0xAARRGGBB):
// 0; 1 without a bitmap; -3 for a size not positive or too large; -1 when
// memory ran out; 1 for another failure. A failure keeps what it showed.
int32_t DRUV_BitmapFill(void* bitmap, DruvPair size, uint32_t colour);
// Null does nothing.
void DRUV_ReleaseBitmap(void* bitmap);

// The size of the surface the view animation's images draw onto. Answers
// the width.
int32_t DRUV_SetAnimationSize(intptr_t width, intptr_t height);
// The last size set; (0, 0) before the first.
DruvPair DruvAnimationSize();

// The key view's place in the front end's window: the first call loads the
// plug-in host's object list (when there is one); then the view's record
// is replaced and its platform windows take it up. 0.
int32_t DRUV_SetWindowRecord(void* view, intptr_t host_window, const DruvClipRect* rect,
                             void* covered_region);
// The plug-in host's two words, the first only when it is not 0: 0; -2
// without a plug-in host.
int32_t DRUV_SetInstanceWords(intptr_t first, intptr_t second);
