// The one step from an embedded window's handle to the document it shows,
// for the rectangles walk and the wait for its pictures. It goes through the window control, which owns
// the browser window whose current page is shown.
//
// Core thread only.
#pragma once

#include "tools/nimbo-render/element_rects.h"

// False when the window shows no laid-out document.
[[nodiscard]] bool FindWindowDocument(void* druv_window, RectsDocument* out);

// Whether every picture the page shows is decoded, has failed or has no
// more data to decode, and the view holds back no change for later; true
// for a window that shows no page, which has nothing to wait for.
[[nodiscard]] bool IsPageSettled(void* druv_window);
