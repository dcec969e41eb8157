// The PNG decoder core: takes a PNG stream in pieces of any size and turns
// it into batches of decoded rows, one palette index per pixel where that
// suffices, else one 32-bit B, G, R, A pixel. It keeps its own copy of the
// unparsed input, walks the chunks, inflates the image data in steps of at
// most 4096 bytes so each call returns quickly, undoes the row filters in
// place and, for interlaced streams, keeps a full-size image in which each
// pass is spread over blocks so the picture sharpens pass by pass.
//
// The core has no listener: the port's PNG image decoder feeds it and
// forwards its batches.
//
// Core thread only.
#pragma once

#include <zlib.h>

#include <cstdint>

#include "core/base/memory/own.h"

// Answers of PngDecodeStep.
constexpr int32_t PNG_COMPLETE = 0;
constexpr int32_t PNG_CALL_AGAIN = 1;  // compressed input still pending
constexpr int32_t PNG_NEED_DATA = 2;
constexpr int32_t PNG_NO_MEMORY = 3;  // or the image is too large
constexpr int32_t PNG_CORRUPT = 4;

// A growable byte queue: appends at the end, consumes from the front.
class PngByteQueue {
 public:
  PngByteQueue() = default;
  PngByteQueue(const PngByteQueue&) = delete;
  PngByteQueue& operator=(const PngByteQueue&) = delete;
  ~PngByteQueue();

  [[nodiscard]] bool Append(const uint8_t* bytes, uint32_t count);
  void Consume(uint32_t count);
  uint8_t* Data() { return storage_ + read_; }
  uint32_t Held() const { return held_; }

 private:
  uint8_t* storage_ = nullptr;
  uint32_t capacity_ = 0;
  uint32_t held_ = 0;
  uint32_t read_ = 0;
};

// Compressed bytes not yet inflated and the zlib stream over them.
struct PngInflater {
  PngByteQueue queue;
  z_stream stream = {};
  bool initialised = false;
  bool ended = false;
  bool outputFull = false;  // the last step filled its area: zlib may hold more
};

// The 32-bit palette of a palette image shown with alpha: B, G, R, A.
struct PngPaletteTable {
  uint8_t entries[256][4] = {};
  int32_t count = 0;
};

// The transparency chunk's data; bytes beyond it are 255.
struct PngAlphaTable {
  uint32_t length = 0;
  uint8_t alpha[256] = {};
};

struct PngRowBatch {
  uint8_t* rows = nullptr;
  const uint8_t* palette = nullptr;
  int32_t paletteCount = 0;
  int32_t transparent = 0;
  int32_t transparentIndex = 0;
  int32_t interlaced = 0;
  uint8_t bitsPerPixel = 0;
  int32_t hasAlpha = 0;
  int32_t firstRow = 0;
  int32_t rowCount = 0;
  int32_t rowsBorrowed = 0;  // rows point into the decoder's image
  int32_t valid = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t rect[4] = {};
  int32_t frameSerial = -1;

  // Frees rows unless borrowed, then clears the record.
  void Release();
};

class PngDecoderState;

struct PngInput {
  PngDecoderState* state = nullptr;  // made by the first step
  const uint8_t* data = nullptr;
  int32_t length = 0;  // set to 0 once the bytes are taken
};

class PngDecoderState {
 public:
  // Frees every buffer, ends the zlib stream and frees the state.
  static void Free(PngDecoderState* state);

  uint32_t chunkRemaining = 0;
  uint8_t chunkState = 0;
  uint8_t pass = 0;
  uint32_t rowsDone = 0;
  int32_t indexed = 0;
  int32_t transparent = 0;
  int32_t transparentIndex = 0;
  int32_t prepared = 0;
  Own<uint8_t[]> palette;
  int32_t paletteCount = 0;
  Own<PngPaletteTable> paletteTable;
  Own<PngAlphaTable> alphaTable;
  uint8_t* imageBuffer = nullptr;
  uint8_t inflateOutput[4096] = {};
  uint8_t bitDepth = 0;
  uint8_t colourType = 0;
  uint8_t interlace = 0;
  PngByteQueue rawInput;
  PngByteQueue filteredRows;
  PngInflater compressed;
  float pixelBytes = 0;
  int32_t frameSerial = -1;
  uint32_t width = 0;
  uint32_t height = 0;
  uint64_t imageBufferPixels = 0;
  uint64_t imageBufferBytes = 0;
  bool rowKeptBack = false;  // the front row of filteredRows is defiltered

 private:
  friend int32_t PngDecodeStep(PngInput* input, PngRowBatch* batch);
  PngDecoderState() = default;
  ~PngDecoderState();
};

int32_t PngDecodeStep(PngInput* input, PngRowBatch* batch);
