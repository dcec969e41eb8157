// The PNG encoder: turns an image given row by row as 32-bit pixels into a
// PNG stream handed out in pieces (signature and header, image data chunks
// as large as the chunk buffer allows, the end chunk). Each step either
// asks for the next row or hands out a finished piece, so it holds one
// filtered row and one chunk buffer whatever the image's size. Every row
// uses filter type 0.
//
// Core thread only.
#pragma once

#include <zlib.h>

#include <cstdint>

// Answers of PngEncodeStep.
constexpr int32_t PNG_ENCODE_FINISHED = 0;
constexpr int32_t PNG_ENCODE_AGAIN = 1;     // keep the same row and call again
constexpr int32_t PNG_ENCODE_NEXT_ROW = 2;  // the row was consumed
constexpr int32_t PNG_ENCODE_NO_MEMORY = 3;
constexpr int32_t PNG_ENCODE_ERROR = 4;

class PngEncoderState;

struct PngEncodeJob {
  PngEncoderState* encoder = nullptr;  // owned by the job, made by the first step
  const uint32_t* row = nullptr;       // width 0xAARRGGBB words
  int32_t rowIndex = 0;
  int32_t hasAlpha = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t compressionLevel = 8;
};

// The bytes live in the encoder until the next step.
struct PngOutputPiece {
  const uint8_t* bytes = nullptr;
  int32_t length = 0;
};

class PngEncoderState {
 public:
  static constexpr uint32_t CHUNK_BUFFER = 65536;
  static constexpr uint32_t CHUNK_DATA = CHUNK_BUFFER - 12;

  // Frees the row buffer, ends the deflate stream, frees the state and
  // clears the pointer.
  static void Free(PngEncoderState** state);

  int32_t phase = 0;
  z_stream stream = {};
  bool streamOpen = false;
  uint8_t chunk[CHUNK_BUFFER] = {};
  int32_t rowsDone = 0;
  int32_t rowPending = 0;
  uint8_t* rowBuffer = nullptr;
  uint64_t rowBytes = 0;

 private:
  friend int32_t PngEncodeStep(PngEncodeJob* job, PngOutputPiece* piece);
  PngEncoderState() = default;
  ~PngEncoderState();
};

int32_t PngEncodeStep(PngEncodeJob* job, PngOutputPiece* piece);
