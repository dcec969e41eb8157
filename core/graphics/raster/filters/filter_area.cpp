/*
 * Checks both surfaces and fills a FilterArea for one filter run, ending with the clip that
 * settles source, destination and size. Callers must use the area only on STATUS_OK, since a
 * failing size test or clip leaves it partly filled.
 */
#include "core/graphics/raster/filters/filter_area.h"

Status PrepareFilterArea(const RasterFilter& filter, uint8_t* pixels, int32_t width, int32_t height,
                         int32_t bytes_per_line, int32_t x, int32_t y, int32_t w, int32_t h, bool use_offset,
                         FilterArea* area) {
  if (!filter.inputPixels || !pixels || width <= 0 || height <= 0) return STATUS_ERROR;
  // The stride is cut to a multiple of four before the test: at width 10, 43 becomes 40 and
  // passes, while 39 becomes 36 and fails.
  const int32_t out_line = bytes_per_line & ~3;
  if (int64_t{out_line} < int64_t{width} * 4) return STATUS_ERROR;
  if (filter.inputWidth <= 0 || filter.inputHeight <= 0 || filter.inputBytesPerLine < filter.inputWidth) {
    return STATUS_ERROR;
  }
  area->input = filter.inputPixels;
  area->inputIsAlpha = int64_t{filter.inputBytesPerLine} < int64_t{filter.inputWidth} * 4;
  area->inputBytesPerLine = area->inputIsAlpha ? filter.inputBytesPerLine : filter.inputBytesPerLine & ~3;
  area->inputWidth = filter.inputWidth;
  area->inputHeight = filter.inputHeight;
  area->alphaOnly = filter.alphaOnly || area->inputIsAlpha;
  area->output = pixels;
  area->outputBytesPerLine = out_line;
  area->srcX = area->dstX = x;
  area->srcY = area->dstY = y;
  area->width = w;
  area->height = h;
  if (w <= 0 || h <= 0) return STATUS_ERROR;
  if (filter.ClipToInput(&area->srcX, &area->srcY, &area->dstX, &area->dstY, &area->width, &area->height, width,
                         height, use_offset) != 0) {
    return STATUS_ERROR;
  }
  return STATUS_OK;
}
