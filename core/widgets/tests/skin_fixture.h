// Test support for skins: PNG bytes made from pixels, a fixed platform
// colour table, a canvas that records what it is asked to draw, an archive
// double serving files from memory, and a fixture that installs the memory
// bitmap and pixel routines skins decode and draw with.
#pragma once

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/graphics/testing/memory_bitmap.h"
#include "core/graphics/testing/test_pixel_routines.h"
#include "core/port/port_ui_defaults.h"
#include "core/widgets/skin/skin_canvas.h"
#include "core/widgets/skin/skin_image_decoder.h"
#include "core/widgets/skin/skin_registry.h"
#include "core/widgets/skin/skin_storage.h"

namespace skin_test {

// An 8-bit RGBA PNG of the 0xAARRGGBB pixels, rows top first.
inline std::string MakePng(int32_t width, int32_t height, const std::vector<uint32_t>& pixels) {
  // PNG stores its numbers with the highest byte first, so 40 is written as 00 00 00 28.
  auto be32 = [](std::string* out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out->push_back(static_cast<char>((v >> s) & 0xFF));
  };
  // The length counts the data alone, while the checksum covers the type and the data but not the
  // length. The type must have exactly four characters.
  auto chunk = [&](std::string* out, const char* type, const std::string& data) {
    be32(out, static_cast<uint32_t>(data.size()));
    std::string body = std::string(type, 4) + data;
    out->append(body);
    be32(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
  };
  std::string raw;
  for (int32_t y = 0; y < height; ++y) {
    // Each row begins with its filter type, where 0 means the bytes are stored unfiltered. A 2 by
    // 2 image therefore takes 2 * (1 + 8) = 18 bytes before packing.
    raw.push_back('\0');
    for (int32_t x = 0; x < width; ++x) {
      // Rows follow each other without gaps, so the vector must hold at least width * height
      // pixels.
      const uint32_t p = pixels[static_cast<size_t>(y * width + x)];
      // Alpha moves from the top byte to the end: 0xFF336699 is written as 33 66 99 FF.
      raw.push_back(static_cast<char>((p >> 16) & 0xFF));
      raw.push_back(static_cast<char>((p >> 8) & 0xFF));
      raw.push_back(static_cast<char>(p & 0xFF));
      raw.push_back(static_cast<char>(p >> 24));
    }
  }
  uLongf size = compressBound(raw.size());
  std::string packed(size, '\0');
  compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()), raw.size());
  // The string was sized for the worst case and compress put the real length in size. Without this
  // cut the chunk would carry unused bytes after the packed data.
  packed.resize(size);
  std::string header;
  be32(&header, static_cast<uint32_t>(width));
  be32(&header, static_cast<uint32_t>(height));
  // Eight bits per channel and colour type 6, which is RGBA, then zeros for compression, filter
  // and interlace. The length is given because the constructor would otherwise stop at the first
  // zero byte.
  header += std::string("\x08\x06\x00\x00\x00", 5);
  std::string png("\x89PNG\r\n\x1a\n", 8);
  chunk(&png, "IHDR", header);
  chunk(&png, "IDAT", packed);
  chunk(&png, "IEND", "");
  return png;
}

inline std::string SolidPng(int32_t width, int32_t height, uint32_t color) {
  return MakePng(width, height, std::vector<uint32_t>(static_cast<size_t>(width * height), color));
}

class FixedUiDefaults : public PortUiDefaults {
 public:
  int32_t GetScrollbarHeight() override { return 13; }
  int32_t GetScrollbarWidth() override { return 15; }
  // Repeats the index in all three channels, so a test can see which colour was asked for: 14
  // gives 0xAB0E0E0E. The set top byte shows whether callers remove it.
  uint32_t GetUiColor(int32_t index) override { return 0xAB000000u | static_cast<uint32_t>(index * 0x010101); }
  void GetSystemFont(int32_t, PortFontDescription*) override {}
  uint32_t GetCssSystemColor(int32_t) override { return 0; }
  int32_t GetDefaultFont(PortFontDescription*) override { return 0; }
  int32_t ButtonsTakeFocus() override { return 1; }
};

// One drawing call, in a form tests compare.
struct CanvasCall {
  std::string kind;  // fill, scaled, natural, tiled
  int32_t image_width = 0, image_height = 0;
  PixelRect source, destination;
  int32_t phase_x = 0, phase_y = 0, effect = 0, value = 0, color = 0;
  // Prints every field, used or not, so that a stray value in an unused one also fails a
  // comparison. Colours appear as decimal numbers, with 0x00FF00 as 65280.
  std::string Text() const {
    return kind + " img " + std::to_string(image_width) + "x" + std::to_string(image_height) + " src " +
           std::to_string(source.x) + "," + std::to_string(source.y) + "," + std::to_string(source.width) + "," +
           std::to_string(source.height) + " dst " + std::to_string(destination.x) + "," +
           std::to_string(destination.y) + "," + std::to_string(destination.width) + "," +
           std::to_string(destination.height) + " phase " + std::to_string(phase_x) + "," +
           std::to_string(phase_y) + " effect " + std::to_string(effect) + ":" + std::to_string(value) +
           " color " + std::to_string(color);
  }
};

class RecordingSkinCanvas : public SkinCanvas {
 public:
  // No image is involved, so the image size stays 0x0 in the text.
  void FillRect(int32_t color, const PixelRect& rect) override {
    CanvasCall call;
    call.kind = "fill";
    call.destination = rect;
    call.color = color;
    calls.push_back(call);
  }
  void DrawImageScaled(PortBitmap* image, const PixelRect& source, const PixelRect& destination, int32_t effect,
                       int32_t value) override {
    calls.push_back(Make("scaled", image, source, destination, 0, 0, effect, value));
  }
  void DrawImage(PortBitmap* image, int32_t x, int32_t y, int32_t effect, int32_t value) override {
    // The caller gives only a position, so the size is taken from the image. The source rectangle
    // stays empty, which tells this call from a scaled one.
    calls.push_back(Make("natural", image, PixelRect{}, PixelRect{x, y, image->GetWidth(), image->GetHeight()}, 0,
                         0, effect, value));
  }
  void DrawImageTiled(PortBitmap* image, const PixelRect& strip, int32_t phase_x, int32_t phase_y, int32_t effect,
                      int32_t value) override {
    calls.push_back(Make("tiled", image, PixelRect{}, strip, phase_x, phase_y, effect, value));
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (const CanvasCall& call : calls) out.push_back(call.Text());
    return out;
  }

  // Grows in drawing order and is not cleared here, so one canvas used for several drawings holds
  // them all.
  std::vector<CanvasCall> calls;

 private:
  // Needs a real image, and notes its size instead of its pointer, so a recorded call can still be
  // read after the skin and its images are gone.
  static CanvasCall Make(const char* kind, PortBitmap* image, const PixelRect& source, const PixelRect& destination,
                         int32_t phase_x, int32_t phase_y, int32_t effect, int32_t value) {
    CanvasCall call;
    call.kind = kind;
    call.image_width = image->GetWidth();
    call.image_height = image->GetHeight();
    call.source = source;
    call.destination = destination;
    call.phase_x = phase_x;
    call.phase_y = phase_y;
    call.effect = effect;
    call.value = value;
    return call;
  }
};

using SkinFiles = std::map<std::string, std::string>;

// The archive double: entries served from memory, counted like a folder.
class MemorySkinArchive : public SkinArchive {
 public:
  explicit MemorySkinArchive(const SkinFiles& files) : files_(files) {}
  Status ReadEntry(const char* name, ByteString* out, int32_t* length) override {
    // Counted before the lookup, so a request for an absent entry counts as well.
    ++reads;
    auto found = files_.find(name);
    if (found == files_.end()) return STATUS_FILE_NOT_FOUND;
    // On failure the length is left unwritten; it is set only once the bytes have been copied.
    RETURN_IF_ERROR(CopySkinBytes(found->second.data(), static_cast<int32_t>(found->second.size()), out));
    *length = static_cast<int32_t>(found->second.size());
    return STATUS_OK;
  }
  int reads = 0;

 private:
  SkinFiles files_;
};

inline Own<SkinStorage> PlainStorage(const SkinFiles& files) {
  Own<MemorySkinStorage> storage = MakeOwn<MemorySkinStorage>();
  if (storage == nullptr) return nullptr;
  for (const auto& [name, bytes] : files) {
    // One failed file gives up the whole storage, so a caller gets all the files or null.
    if (storage->AddFile(name.c_str(), bytes.data(), static_cast<int32_t>(bytes.size())).IsError()) return nullptr;
  }
  return storage;
}

inline Own<SkinStorage> ArchivedStorage(const SkinFiles& files) {
  Own<MemorySkinArchive> archive = MakeOwn<MemorySkinArchive>(files);
  if (archive == nullptr) return nullptr;
  // The storage takes over the archive, which keeps its own copy of the files; the caller's map
  // may go away.
  return MakeOwn<ArchiveSkinStorage>(std::move(archive));
}

class SkinFixture : public ::testing::Test {
 protected:
  void SetUp() override { MemoryBitmap::Install(); }
  // The maker is static and would outlast this test, so it is cleared for whatever runs next.
  void TearDown() override { PortBitmap::SetMaker(nullptr); }

  // A registry over the files as its standard skin.
  Own<SkinRegistry> MakeRegistry(const SkinFiles& files, bool archived = false,
                                 const SkinPreferences& preferences = SkinPreferences()) {
    // The registry is given the addresses of two fixture members, so it must be destroyed before
    // the fixture; a local in the test body is.
    Own<SkinRegistry> registry = MakeOwn<SkinRegistry>(&decoder, &ui);
    EXPECT_TRUE(registry
                    ->Load(preferences, archived ? ArchivedStorage(files) : PlainStorage(files), nullptr)
                    .IsOk());
    return registry;
  }

  // Declared first, so it is in place before the other members and before SetUp, and is the last
  // of them to be destroyed.
  TestPixelRoutines routines;
  PngSkinImageDecoder decoder;
  FixedUiDefaults ui;
};

}  // namespace skin_test
