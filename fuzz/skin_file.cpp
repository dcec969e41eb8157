// Skin files over arbitrary text and image bytes: the text is "skin.ini",
// the bytes after its first NUL are served as every image it names. Every
// element name the text mentions is looked up, measured and drawn in many
// states: the skin never asks for a file outside its folder, the reading of
// clones and children ends, and every drawing call lies inside the clip.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/graphics/testing/memory_bitmap.h"
#include "core/port/port_bitmap.h"
#include "core/widgets/skin/skin_canvas.h"
#include "core/widgets/skin/skin_image_decoder.h"
#include "core/widgets/skin/skin_part.h"
#include "core/widgets/skin/skin_registry.h"
#include "core/widgets/skin/skin_storage.h"
#include "fuzz/fuzz_support.h"

namespace {

// Loads a skin from fuzzed text and image bytes, then measures and draws the elements the text
// names. FuzzStorage answers the registry's file reads from memory and checks each requested name.
// NamesIn collects candidate names from the same text, and the entry point tries them with many
// states, positions and rectangles. The drawing ends in ClipCheckingCanvas, which paints nothing
// and only checks the calls against the clip.
class FuzzStorage : public SkinStorage {
 public:
  FuzzStorage(std::string ini, std::string image) : ini_(std::move(ini)), image_(std::move(image)) {}
  Status ReadWhole(const char* name, ByteString* out, int32_t* length) override {
    fuzz::Check(IsPlainSkinFileName(name));
    // Any name but the ini file's gets the same image bytes, so a read never fails for a missing
    // file. Without a NUL in the input those bytes are empty.
    const std::string& bytes = std::strcmp(name, SKIN_INI_NAME) == 0 ? ini_ : image_;
    RETURN_IF_ERROR(CopySkinBytes(bytes.data(), static_cast<int32_t>(bytes.size()), out));
    *length = static_cast<int32_t>(bytes.size());
    return STATUS_OK;
  }

 private:
  std::string ini_;
  std::string image_;
};

// Fills and tiled strips must lie wholly inside the clip, while single images need only overlap
// it.
class ClipCheckingCanvas : public SkinCanvas {
 public:
  explicit ClipCheckingCanvas(const PixelRect& clip) : clip_(clip) {}
  void FillRect(int32_t, const PixelRect& rect) override { Inside(rect); }
  void DrawImageScaled(PortBitmap* image, const PixelRect& source, const PixelRect& destination, int32_t,
                       int32_t) override {
    fuzz::Check(image != nullptr);
    fuzz::Check(PixelRect::Intersects(destination, clip_));
    (void)source;
  }
  void DrawImage(PortBitmap* image, int32_t x, int32_t y, int32_t, int32_t) override {
    fuzz::Check(image != nullptr);
    // With the clip at 3, 2 and 40 by 30, a 20 by 20 image at -10, 0 passes because it reaches
    // into the clip; at 50, 0 it fails.
    fuzz::Check(PixelRect::Intersects(PixelRect{x, y, image->GetWidth(), image->GetHeight()}, clip_));
  }
  void DrawImageTiled(PortBitmap* image, const PixelRect& strip, int32_t, int32_t, int32_t, int32_t) override {
    fuzz::Check(image != nullptr);
    Inside(strip);
  }

 private:
  void Inside(const PixelRect& rect) {
    // An empty rectangle fails as well, so the skin has to drop such a piece before it calls the
    // canvas.
    fuzz::Check(!rect.IsEmpty());
    fuzz::Check(rect.x >= clip_.x && rect.y >= clip_.y && rect.Right() <= clip_.Right() &&
                rect.Bottom() <= clip_.Bottom());
  }
  PixelRect clip_;
};

// Section names and keys of the text, and each name cut at its first dot.
std::vector<std::string> NamesIn(const std::string& text) {
  std::vector<std::string> names;
  size_t at = 0;
  // The limit bounds the drawing work. It is tested once per line and a dotted name adds two
  // entries, so the list can reach 65.
  while (at < text.size() && names.size() < 64) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    std::string name;
    if (!line.empty() && line[0] == '[') {
      // The bracket's index less one is the name's length: in "[Button]" it stands at 7, which
      // gives 6 characters. Without a closing bracket the rest of the line is the name.
      name = line.substr(1, line.find(']') == std::string::npos ? std::string::npos : line.find(']') - 1);
    } else if (line.find('=') != std::string::npos) {
      name = line.substr(0, line.find('='));
      while (!name.empty() && name.back() == ' ') name.pop_back();
    }
    if (name.empty() || name.find('\0') != std::string::npos) continue;
    names.push_back(name);
    // "Button.left" also yields "Button". A name that starts with a dot yields an empty one, which
    // is looked up like the others.
    if (name.find('.') != std::string::npos) names.push_back(name.substr(0, name.find('.')));
  }
  return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  // Only the first NUL divides the input; later ones stay in the image bytes. If there is none,
  // the whole input is the text.
  const size_t cut = input.find('\0');
  const std::string ini = input.substr(0, cut);
  const std::string image = cut == std::string::npos ? std::string() : input.substr(cut + 1);

  MemoryBitmap::Install();
  // Declared outside the block so that it outlives the registry, which is given its address.
  PngSkinImageDecoder decoder;
  {
    SkinRegistry registry(&decoder, nullptr);
    SkinPreferences preferences;
    // The input's length picks the settings: 100 bytes give scale 100 with effects on, 9 bytes
    // give scale 50 with effects off.
    preferences.scale = size % 3 == 0 ? 50 : size % 3 == 1 ? 100 : 150;
    preferences.special_effects = (size & 4) != 0;
    Own<SkinStorage> storage(new FuzzStorage(ini, image));
    if (registry.Load(preferences, std::move(storage), nullptr).IsOk()) {
      // The clip starts away from 0, 0, so the first drawing rectangle below sticks out of it at
      // the left, top and right, while the second lies wholly inside.
      const PixelRect clip{3, 2, 40, 30};
      ClipCheckingCanvas canvas(clip);
      // No state, each single bit, a few combinations such as 12 (8 and 4), and all bits at once.
      const uint8_t states[] = {0, 1, 2, 4, 8, 16, 32, 64, 128, 12, 72, 5, 255};
      for (const std::string& name : NamesIn(ini)) {
        for (int32_t position = 0; position <= 1; ++position) {
          for (uint8_t flags : states) {
            int32_t w = 0, h = 0;
            (void)registry.GetElementSize(name.c_str(), &w, &h, flags, position);
            (void)registry.DrawElement(&canvas, name.c_str(), PixelRect{0, 0, 50, 20}, flags, 40, &clip, position);
            (void)registry.DrawElement(&canvas, name.c_str(), PixelRect{10, 5, 2, 3}, flags, 0, &clip, position);
            // Many names are only keys, so a lookup may find no part. DrawPiece takes no clip; its
            // rectangle is chosen to lie inside the canvas's own.
            if (SkinPart* part = registry.FindElement(name.c_str(), position)) {
              for (int32_t index = 0; index < SKIN_IMAGE_COUNT; ++index) {
                (void)part->DrawPiece(&canvas, PixelRect{4, 4, 20, 20}, index);
              }
            }
          }
        }
      }
    }
  }
  // The maker is cleared only after the block has destroyed the registry, and no later run
  // inherits it.
  PortBitmap::SetMaker(nullptr);
  return 0;
}
