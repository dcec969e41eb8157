/*
 * Makes and keeps one derived copy of a bitmap, either with an effect or repeated into a larger
 * tile. If no copy can be made or none is needed, the bitmap passed in is returned, still its
 * owner's. Neither class remembers which bitmap its copy came from, so the owner must release it
 * when the source changes.
 */
#include "core/graphics/images/image_copies.h"

#include <algorithm>

#include "core/graphics/images/display_bitmap_helpers.h"

PortBitmap* ImageEffectCopy::Get(PortBitmap* bitmap, int32_t effect_flags, int32_t amount) {
  // A kept copy is returned whatever the arguments, so other flags or another amount need a
  // release first.
  if (copy_) return copy_.get();
  DisplayBitmapHelpers* helpers = DisplayBitmapHelpers::Get();
  if (!bitmap || !helpers) return bitmap;
  PortBitmap* copy = helpers->ApplyBitmapEffect(bitmap, effect_flags, amount);
  if (!copy || copy == bitmap) return bitmap;
  copy_.reset(copy);
  return copy;
}

namespace {

int32_t WholeMultipleAtLeast(int32_t unit, int32_t wanted) {
  // Rounds up to whole repeats: unit 20, wanted 64 gives 83 / 20 = 4 times, so 80.
  const int32_t times = std::max<int32_t>(1, (wanted + unit - 1) / unit);
  return times * unit;
}

}  // namespace

bool ImageTileCopy::TileSize(int32_t width, int32_t height, int32_t area_width, int32_t area_height,
                             int32_t* tile_width, int32_t* tile_height) {
  if (width <= 0 || height <= 0 || int64_t{width} * height >= MAX_TILED_PIXELS) return false;
  *tile_width = WholeMultipleAtLeast(width, std::min(area_width, 64));
  *tile_height = WholeMultipleAtLeast(height, std::min(area_height, 64));
  return true;
}

PortBitmap* ImageTileCopy::Get(PortBitmap* bitmap, int32_t area_width, int32_t area_height) {
  if (!bitmap) return nullptr;
  const int32_t width = bitmap->GetWidth(), height = bitmap->GetHeight();
  int32_t tile_width, tile_height;
  if (!TileSize(width, height, area_width, area_height, &tile_width, &tile_height)) return bitmap;
  if (tile_ && tile_->GetWidth() >= tile_width && tile_->GetHeight() >= tile_height) return tile_.get();
  tile_.reset();
  if (tile_width == width && tile_height == height) return bitmap;
  PortBitmap* tile = nullptr;
  if (bitmap->Supports(3)) {
    tile = bitmap->CreateTiledCopy(tile_width, tile_height);
  } else if (DisplayBitmapHelpers* helpers = DisplayBitmapHelpers::Get()) {
    tile = helpers->MakeTiledBitmap(bitmap, tile_width, tile_height);
  }
  // The same pointer back means no new bitmap, and keeping it would give it two owners.
  if (!tile || tile == bitmap) return bitmap;
  tile_.reset(tile);
  return tile;
}
