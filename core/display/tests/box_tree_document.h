// The layout double's box tree: backgrounds, solid borders, images
// unscaled, doubled and tiled, and text runs, painted through the view as
// box painting paints them. Its image manager, tile image and background
// style are made by BoxTreeScene.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/display/tests/view_paint_fixture.h"
#include "core/graphics/images/image_data.h"
#include "core/graphics/images/image_decode_scheduler.h"
#include "core/graphics/images/image_manager.h"
#include "core/graphics/testing/memory_bitmap.h"
#include "core/layout/markers/list_marker.h"
#include "core/layout/paint/box_paint_document.h"
#include "core/layout/paint/box_painter.h"
#include "core/layout/paint/testing/null_paint_document.h"
#include "core/port/core_font.h"
#include "core/style/computed/computed_style.h"
#include "core/style/computed/css_keyword_values.h"
#include "core/style/fonts/font_cache.h"

namespace box_tree {

inline constexpr uint32_t REFERENCE = 2;

// 0xAARRGGBB colours a 16-bit bitmap keeps exactly.
inline constexpr uint32_t IMAGE[4][4] = {{0xFFF80000u, 0xFF00FC00u, 0xFF0000F8u, 0xFFF8FC00u},
                                         {0xFFF8FCF8u, 0xFFF800F8u, 0xFF00FCF8u, 0xFF808080u},
                                         {0xFF0000F8u, 0xFFF80000u, 0xFFF8FCF8u, 0xFF00FC00u},
                                         {0xFF00FCF8u, 0xFF808080u, 0xFFF800F8u, 0xFFF80000u}};

// PLAIN and DOUBLED pictures are drawn once inside the border, 4 x 4 and 8 x 8 units; TILED goes
// through the background painter instead and repeats over the box.
enum class Picture { NONE, PLAIN, DOUBLED, TILED };

// Place and size are in document units and include the border, so content starts at x + border, y
// + border.
struct Box {
  int32_t x, y, width, height;
  uint32_t color;  // 0x00BBGGRR
  int32_t border;
  uint32_t border_color;
  Picture picture;
};

// Every place and size even, every image side a multiple of 4, so that each
// maps to whole pixels at 50 %, 150 % and 300 %.
inline constexpr Box BOXES[] = {
    {0, 0, 160, 212, 0x00F0F0F0u, 0, 0, Picture::NONE},
    {8, 8, 120, 60, 0x00336699u, 4, 0x00102030u, Picture::NONE},
    {20, 80, 64, 40, 0x00E0C0A0u, 2, 0x000000FFu, Picture::PLAIN},
    {90, 80, 60, 60, 0x0080FF80u, 6, 0x00FF0000u, Picture::DOUBLED},
    {10, 140, 76, 52, 0x00FFFFFFu, 2, 0x00008000u, Picture::TILED},
    {100, 150, 40, 40, 0x00404040u, 8, 0x00C0C0C0u, Picture::NONE},
};

struct Run {
  int32_t x, y, size;
  const char16_t* text;
};
// Runs are drawn in this order, which the recorded font calls are compared with one by one. Even x
// and size values stay whole when scaled: size 10 is 5 at 50 % and 15 at 150 %.
inline constexpr Run RUNS[] = {
    {12, 30, 12, u"Boxes"}, {24, 96, 16, u"in a tree"}, {14, 200, 10, u"end"}};

// A font whose metrics follow the size it was made at.
class SizedFont : public CoreFont {
 public:
  explicit SizedFont(int32_t size) {
    engine.height = size;
    engine.ascent = size * 3 / 4;
    // The descent takes what the rounded-down ascent leaves, so the two add up to the height: size
    // 10 gives 7 and 3.
    engine.descent = size - engine.ascent;
    // The base class points at a member of this same object, so the font must stay where it was
    // made.
    engine_font_ = &engine;
  }
  int32_t GetAscent() override { return engine.ascent; }
  int32_t GetDescent() override { return engine.descent; }
  int32_t GetHeight() override { return engine.height; }
  int32_t GetInternalLeading() override { return 0; }
  int32_t GetAverageWidth() override { return engine.height / 2; }
  int32_t GetExtraMetric() override { return 0; }
  int32_t GetStringWidth(PortPainter*, const uni_char* t, int32_t n, int32_t s) override {
    return GetStringWidth(t, n, s);
  }
  int32_t GetStringWidth(const uni_char*, int32_t n, int32_t s) override {
    // Every character is half the height wide plus the spacing: five at size 12 with none make 30.
    return n * (engine.height / 2 + s);
  }
  PortEngineFont engine;
};

class SizedFontCache : public FontCache {
 public:
  // Each call makes a new font, even for a size asked for before. The zoom goes into the size
  // itself: 16 at 150 % gives a font of 24.
  CoreFont* GetFont(const FontSpec& request, int32_t percent, FontDocument*) override {
    fonts.push_back(std::make_unique<SizedFont>(request.size * percent / 100));
    return fonts.back().get();
  }
  void ReleaseFont(CoreFont*) override {}
  // Growing the vector moves the pointers and not the fonts, so a font handed out earlier stays
  // valid. With ReleaseFont doing nothing, all live as long as the cache.
  std::vector<std::unique_ptr<SizedFont>> fonts;
};

class TileDocument : public NullPaintDocument {
 public:
  uint32_t GetFlags() override { return DOCUMENT_FLAG_SHOWS_IMAGES; }
  std::u16string_view GetReferenceText(uint32_t reference) override {
    return reference == REFERENCE ? u"tile.png" : u"";
  }
  bool GetBackgroundImage(MarkupNode*, std::u16string_view, BackgroundImageLoad* out) override {
    out->image = image;
    out->loaded = true;
    return true;
  }
  ImageHandle image;
};

// The layout double: paints BOXES and RUNS through the view.
class TreeDocument : public ScriptedDocument {
 public:
  // The area is ignored and the whole tree is painted each time. Boxes go in table order, so the
  // later ones lie over the first, which encloses them all.
  Status Display(int32_t, int32_t, int32_t, int32_t, DocumentView* view) override {
    for (const Box& box : BOXES) {
      BorderRecord borders;
      const BorderRecordSide side{int16_t(box.border), int16_t(CSS_KW_SOLID),
                                  int32_t(box.border_color)};
      if (box.border > 0) borders.top = borders.left = borders.right = borders.bottom = side;
      BackgroundPaintRequest request;
      request.color = int32_t(box.color);
      request.width = request.area_width = box.width;
      request.height = request.area_height = box.height;
      request.borders = &borders;
      request.background = background;
      request.image = box.picture == Picture::TILED ? REFERENCE : 0;
      // Everything drawn for this box is relative to its corner, the picture below included.
      view->SetTranslation(box.x, box.y);
      (void)BoxPainter::PaintBackgroundAndBorders(images, view, nullptr, nullptr, request);
      const int32_t factor = box.picture == Picture::DOUBLED ? 2 : 1;
      if (box.picture == Picture::PLAIN || box.picture == Picture::DOUBLED) {
        (void)view->DrawImagePart(tiles->image, PixelRect{0, 0, 4, 4},
                                  PixelRect{box.border, box.border, 4 * factor, 4 * factor},
                                  nullptr);
      }
    }
    // Run positions count from the document's corner, so the last box's translation has to go
    // first.
    view->SetTranslation(0, 0);
    view->SetColorRgb(0, 0, 0);
    for (const Run& run : RUNS) {
      view->SetFontSize(run.size);
      const std::u16string text(run.text);
      view->DrawTextRun(run.x, run.y, text.data(), int32_t(text.size()), 0);
    }
    return STATUS_OK;
  }
  // Borrowed, not owned. BoxTreeScene::Make points both at one TileDocument: tiles for its image
  // handle, images as the interface the painter asks.
  TileDocument* tiles = nullptr;
  BoxPaintDocument* images = nullptr;
  const ComputedStyle* background = nullptr;
};

// The tree's image and background style, ready for TreeDocument.
struct BoxTreeScene {
  // False when the image manager could not be made.
  bool Make() {
    Own<ImageDecodeScheduler> none;
    manager.reset(ImageManagerImpl::Create(none));
    // The document's pointers are still null at this point, so the tree must not be painted after
    // a false return.
    if (manager == nullptr) return false;
    Own<PortBitmap> bitmap(MemoryBitmap::Make(4, 4, false, false, 0, false).release());
    for (int32_t y = 0; y < 4; ++y) (void)bitmap->SetLine(IMAGE[y], y);
    tiles.image = manager->CreateImageFromBitmap(bitmap);
    background.Reset(nullptr, nullptr, false);
    background.backgroundSizeX = ComputedStyle::AUTO_16;
    background.backgroundSizeY = ComputedStyle::AUTO_32;
    background.backgroundRepeat = BACKGROUND_REPEAT;
    background.backgroundAttachment = 2;
    background.backgroundFlags = 0;
    background.backgroundPositionX = 0;
    background.backgroundPositionY = 0;
    document.tiles = &tiles;
    document.images = &tiles;
    document.background = &background;
    return true;
  }
  void Free() {
    // The handle goes before the manager that made its image.
    tiles.image = ImageHandle();
    manager.reset();
  }

  TileDocument tiles;
  ComputedStyle background;
  Own<ImageManagerImpl> manager;
  // After Make the document points at the members above, so the scene must not be copied or moved.
  TreeDocument document;
};

}  // namespace box_tree
