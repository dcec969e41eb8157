// The DRUV_ calls that answer from caches of the calling thread (UI
// strings, skin images, skin colours) before they make their call, and the
// two reserved functions. The caches keep their entries until the thread
// (the host's UI thread: the process) ends.
//
// Threads: any; each thread has caches of its own, so they take no lock.
#pragma once

#include <cstdint>

#include "core/base/strings/uni_char.h"

// What the skin describes of an image: 16 bytes the host reads.
// {pixels, width, height, bytes per pixel}: words, so the pixels' address
// travels whole.
struct DruvSkinImage {
  intptr_t words[4] = {};
};

// Call type 214: 1 found (the description copied out), 0 not found. The
// key is the name alone, whatever the state.
int32_t DRUV_GetSkinImage(const uni_char* name, DruvSkinImage* description, intptr_t state);
// Call type 215: 1 found (the colour stored), 0 not found. Keyed by
// section "+" name.
int32_t DRUV_GetSkinColor(const uni_char* section, const uni_char* name, uint32_t* colour);
// Call type 261, posted in both modes: 0 found (at most size - 1
// characters and the terminator in buffer), 1 not found, -1 when the
// record could not be made (buffer untouched).
int32_t DRUV_GetUiString(intptr_t id, intptr_t size, uni_char* buffer);

// Does nothing: 1.
int32_t DRUV_Reserved();
// Stands in the place of call type 237: 0.
int32_t DRUV_Reserved237();

// Tests run many lives of the process: the caches start empty again.
void DruvClearCachesForTests();
