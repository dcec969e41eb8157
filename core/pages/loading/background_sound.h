// The page's background sound: once the page has loaded, the data of its
// bgsound element plays through the view's sound output (the one plug-in
// contents use), when the host's sound preferences allow.
//
// Core thread only.
#pragma once

#include "core/base/status/status.h"

class PageDocument;
class UrlHandle;

// "Play Background Sound" and the sounds' "Enabled" are both on for the
// page URL's host.
bool BackgroundSoundsAllowed(const UrlHandle& page_url);

// Nothing plays without a bgsound element, without loaded WAV or MIDI data
// in a file, or without a sound output; STATUS_NO_MEMORY.
Status PlayBackgroundSound(PageDocument* page);
