// JpegCore: the incremental JPEG parser and scan controller under the JPEG
// decoder and the JPEG size probe. It reads markers and segments straight
// from the caller's bytes, leaving an incomplete structure unconsumed, runs
// the entropy decoder over the scans, keeps coefficients for progressive and
// multi-scan images, upsamples chroma, converts colours and hands finished
// rows to its JpegRowSink.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/graphics/decoders/jpeg_entropy_decoder.h"
#include "core/graphics/decoders/jpeg_quant_tables.h"
#include "core/graphics/decoders/jpeg_row_sink.h"

class JpegCore {
 public:
  static constexpr int32_t TRANSFORM_YCBCR = 0;
  static constexpr int32_t TRANSFORM_RGB = 1;
  static constexpr int32_t TRANSFORM_CMYK = 2;
  static constexpr int32_t TRANSFORM_YCCK = 3;
  static constexpr int32_t TRANSFORM_GREY = 4;

  // decode_pixels 0 makes a size probe: scans are skipped unread.
  JpegCore(JpegRowSink* sink, int32_t decode_pixels) : sink_(sink), decode_pixels_(decode_pixels) {}
  virtual ~JpegCore() = default;

  // 0 every byte used (or the image ended), 1 more bytes needed (the cursor
  // at the first byte not used), -1 corrupt or unsupported, -2 out of
  // memory, or what the sink's Begin answered.
  [[nodiscard]] virtual int32_t Process(JpegCursor* cursor);
  // Renders the rows of a progressive or multi-scan image that the scans
  // have reached since the last call.
  virtual void RenderPending();
  virtual int32_t IsFinished() const { return state_ == 6; }

  int32_t ColourTransform() const { return colour_transform_; }

 private:
  struct Component {
    int32_t id = 0;
    int32_t h = 1;
    int32_t v = 1;
    int32_t blocks_across = 0;
    int32_t stride = 0;           // blocks_across x 8
    Own<uint8_t[]> samples;       // v x 8 rows of one MCU row
    Own<int16_t[]> coefficients;  // every block, multi-pass only
    int32_t block_rows = 0;
    int32_t blocks_per_row = 0;
  };

  // Answers of the state steps: go on with the loop, or this result.
  static constexpr int32_t CONTINUE = 2;

  int32_t ParseMarker(JpegCursor* cursor);
  int32_t ParseFrameHeader(JpegCursor* cursor, uint8_t marker);
  int32_t ParseFrameComponents(JpegCursor* cursor);
  int32_t ParseScanHeader(JpegCursor* cursor);
  int32_t ParseApplicationSegment(JpegCursor* cursor, uint8_t marker);
  int32_t AllocateCoefficients();
  int32_t DecodeScan(JpegCursor* cursor);
  int32_t FindRestart(JpegCursor* cursor);
  void SetUpRow();
  void EndScan();
  void FreeFrame();

  bool IsRowDue(int32_t mcu_row) const;
  void RenderRow(int32_t mcu_row);
  void FinishHeldRow(int32_t mcu_row);
  void TransformRow(int32_t mcu_row);
  // One row of a component's blocks, from its coefficients into block row
  // `into` of its sample buffer.
  void TransformBlockRow(int32_t component, int32_t block_row, int32_t into);
  bool IsChromaHalved() const;
  bool IsFancy420() const;
  void SaveLastRows(int32_t mcu_row);
  void OutputMcuRow(int32_t mcu_row);
  void OutputFancy420(int32_t mcu_row, int32_t first_row, int32_t rows);
  void OutputNearest(int32_t first_row, int32_t rows);
  void Deliver420Row(int32_t row, const uint8_t* luma, const uint8_t* near_cb,
                     const uint8_t* far_cb, const uint8_t* near_cr, const uint8_t* far_cr);
  void ConvertAndDeliver(int32_t row, const uint8_t* const* planes);

  JpegRowSink* sink_;
  int32_t decode_pixels_;
  int32_t state_ = 0;
  int32_t skip_bytes_ = 0;
  int32_t segment_left_ = 0;
  int32_t jfif_seen_ = 0;
  int32_t adobe_seen_ = 0;
  int32_t adobe_transform_ = 0;

  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t component_count_ = 0;
  int32_t hmax_ = 1;
  int32_t vmax_ = 1;
  int32_t progressive_ = 0;
  int32_t colour_transform_ = TRANSFORM_YCBCR;
  int32_t aligned_width_ = 0;
  int32_t aligned_height_ = 0;
  int32_t mcu_rows_ = 0;
  Component components_[4];

  int32_t scan_count_ = 0;
  int32_t scan_index_[4] = {};
  int32_t ss_ = 0;
  int32_t band_ = 64;
  int32_t ah_ = 0;
  int32_t al_ = 0;
  int32_t component_in_scan_ = 0;
  int32_t block_in_mcu_ = 0;
  int32_t mcu_counter_ = 0;
  int32_t restart_interval_ = 0;
  int32_t mcu_row_ = 0;
  int32_t blocks_left_ = 0;
  int32_t row_blocks_ = 0;
  int32_t scan_rows_ = 0;
  int32_t blocks_per_mcu_ = 1;
  int32_t non_interleaved_ = 0;

  int32_t single_pass_ = 1;
  int32_t multi_pass_ = 0;
  int32_t render_limit_ = 0;  // the image MCU row the scan works on
  int32_t scan_active_ = 0;
  int32_t limit_row_touched_ = 0;  // the scan has changed blocks of its row
  // Per MCU row in multi-pass mode: what its coefficients did since it was
  // last rendered.
  static constexpr uint8_t ROW_RENDERED = 0;
  static constexpr uint8_t ROW_CHANGED = 1;
  static constexpr uint8_t ROW_UNTOUCHED = 2;
  Own<uint8_t[]> row_states_;
  Own<uint8_t[]> out_row_;       // B, G, R per pixel
  Own<uint8_t[]> planes_;        // up to four component rows of width samples
  Own<uint8_t[]> saved_chroma_;  // Cb then Cr, ceil(width / 2) each
  Own<uint8_t[]> held_luma_;     // the last pixel row of saved_from_
  int32_t saved_from_ = -1;      // the MCU row whose last rows are saved, or -1

  JpegQuantTables quant_;
  JpegEntropyDecoder entropy_;
};
