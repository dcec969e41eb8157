// Files of every format, as the peers write them: fed a byte at a time they
// show what they show whole; cut short at each sixteenth of their length and
// with bytes flipped, no decoder reads or writes out of bounds (the
// sanitizers watch), rows stay inside the frame, the end is reported at most
// once, and a cut file shows only rows the whole file shows, with the same
// pixels, unless it is shown coarse first.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/memory/own.h"
#include "core/graphics/decoders/png_image_decoder.h"
#include "core/graphics/images/image_decoder_listener.h"
#include "core/graphics/images/image_factories.h"
#include "core/graphics/tests/images/peer_files.h"
#include "testing/one_shot_oracle.h"

namespace {

using Bytes = std::vector<uint8_t>;

class RowsListener final : public ImageDecoderListener {
 public:
  void OnLineReady(const void* pixels, int32_t line, int32_t repeat) override {
    if (width_ <= 0 || line < 0 || repeat < 1 || line + repeat > height_) {
      ++stray_rows;
      return;
    }
    const auto* bytes = static_cast<const uint8_t*>(pixels);
    const size_t size = size_t(width_) * (indexed_ ? 1 : 4);
    for (int32_t i = 0; i < repeat; ++i) rows[line + i] = Bytes(bytes, bytes + size);
  }
  int32_t OnSize(int32_t, int32_t) override { return 1; }
  Status OnFrameStart(const ImageFrameInfo* info) override {
    width_ = info->width;
    height_ = info->height;
    indexed_ = info->palette != nullptr;
    interlaced = interlaced || info->interlaced != 0;
    ++frames;
    return STATUS_OK;
  }
  void SetLoopCount(int32_t) override {}
  void OnImageDone() override { ++done; }

  std::map<int32_t, Bytes> rows;  // the last pixels shown for each row
  int stray_rows = 0, frames = 0, done = 0;
  bool interlaced = false;  // rows are shown coarse first, then refined

 private:
  int32_t width_ = 0, height_ = 0;
  bool indexed_ = false;
};

ImageDecoderFactory* FactoryFor(const std::string& name) {
  static GifDecoderFactory gif;
  static JpegDecoderFactory jpeg;
  static PngDecoderFactory png;
  static IcoDecoderFactory ico;
  static BmpDecoderFactory bmp;
  static WbmpDecoderFactory wbmp;
  const std::string suffix = name.substr(name.find('.') + 1);
  if (suffix == "gif") return &gif;
  if (suffix == "jpg") return &jpeg;
  if (suffix == "png") return &png;
  if (suffix == "ico") return &ico;
  if (suffix == "bmp") return &bmp;
  if (suffix == "wbmp") return &wbmp;
  return nullptr;
}

// One last call with everything, as a load that ended early gives it.
int32_t DecodeOnce(ImageDecoderFactory* factory, const Bytes& bytes, RowsListener* listener) {
  Own<ImageDecoder> decoder(factory->CreateDecoder(listener));
  if (!decoder) return -2;
  return decoder->Decode(bytes.data(), int32_t(bytes.size()), 0);
}

class DecoderFeedingTest : public ::testing::Test {
 protected:
  void SetUp() override { PngDecoderFactory::SetDecoderMaker(&PngImageDecoder::Make); }
  void TearDown() override { PngDecoderFactory::SetDecoderMaker(nullptr); }
};

// Name and bytes of the peers' files: image_files.py's, and the icon with
// a mask and the progressive JPEG of layer_pictures.py.
std::vector<std::pair<std::string, Bytes>> PeerFiles() {
  std::vector<std::pair<std::string, Bytes>> files;
  nimbo_testing::OneShotOracle small;
  nimbo_testing::OneShotOracle layer;
  EXPECT_TRUE(small.RunPython(ReadFile(std::string(NIMBO_TEST_DATA) + "/image_files.py"), {}))
      << small.Error();
  EXPECT_TRUE(layer.RunPython(ReadFile(std::string(NIMBO_TEST_DATA) + "/layer_pictures.py"), {}))
      << layer.Error();
  std::istringstream small_lines(small.Output());
  std::string name, hex, pillow, netpbm;
  while (small_lines >> name >> hex >> pillow >> netpbm) files.emplace_back(name, FromHex(hex));
  std::istringstream layer_lines(layer.Output());
  std::string format, rgba, tolerance;
  while (layer_lines >> format >> hex >> rgba >> tolerance)
    files.emplace_back("layer." + (format == "jpeg" ? std::string("jpg") : format), FromHex(hex));
  return files;
}

// Pillow stores a PNG inside its icons: not a format the icon decoder reads.
bool IconHoldsPng(const std::string& name, const Bytes& file) {
  if (name.substr(name.find('.') + 1) != "ico" || file.size() < 22) return false;
  const size_t offset =
      size_t(file[18]) | size_t(file[19]) << 8 | size_t(file[20]) << 16 | size_t(file[21]) << 24;
  return offset + 4 <= file.size() && file[offset] == 0x89 && file[offset + 1] == 'P';
}

TEST_F(DecoderFeedingTest, CutAndFlippedFilesStayInBoundsAndShowOnlyTheirRows) {
  std::map<std::string, int> formats;
  for (const auto& [name, file] : PeerFiles()) {
    SCOPED_TRACE(name);
    ImageDecoderFactory* factory = FactoryFor(name);
    ASSERT_NE(factory, nullptr);
    RowsListener whole;
    if (IconHoldsPng(name, file)) {
      EXPECT_EQ(DecodeOnce(factory, file, &whole), -1);
      EXPECT_TRUE(whole.rows.empty());
      continue;
    }
    ASSERT_EQ(DecodeOnce(factory, file, &whole), 0);
    ASSERT_EQ(whole.done, 1);
    ASSERT_FALSE(whole.rows.empty());
    ++formats[name.substr(name.find('.') + 1)];

    for (size_t sixteenth = 0; sixteenth < 16; ++sixteenth) {
      const size_t length = file.size() * sixteenth / 16;
      SCOPED_TRACE("cut to " + std::to_string(length));
      const Bytes cut(file.begin(), file.begin() + long(length));
      RowsListener part;
      const int32_t answer = DecodeOnce(factory, cut, &part);
      EXPECT_GE(answer, -2);
      EXPECT_LE(part.done, 1);
      EXPECT_EQ(part.stray_rows, 0);
      EXPECT_LE(part.frames, whole.frames);
      // Rows come whole, so each row a cut file shows is the whole file's row.
      if (whole.interlaced) continue;
      for (const auto& [row, pixels] : part.rows) {
        ASSERT_EQ(whole.rows.count(row), 1u) << row;
        EXPECT_EQ(pixels, whole.rows.at(row)) << "row " << row;
      }
    }
    for (size_t at = 0; at < file.size(); at += file.size() / 97 + 1) {
      Bytes flipped = file;
      flipped[at] ^= uint8_t(0xA5 ^ at);
      RowsListener damaged;
      const int32_t answer = DecodeOnce(factory, flipped, &damaged);
      // -2 also answers a header that asks for more than memory holds.
      EXPECT_GE(answer, -2) << "flipped at " << at;
      EXPECT_LE(damaged.done, 1) << "flipped at " << at;
      EXPECT_EQ(damaged.stray_rows, 0) << "flipped at " << at;
    }
  }
  EXPECT_EQ(formats.size(), 6u);
}

// A byte at a time, what a decoder leaves unconsumed presented again in
// front of the next byte: the same rows, frames and end as in one call.
TEST_F(DecoderFeedingTest, ByteByByteShowsWhatTheWholeFileShows) {
  std::map<std::string, int> formats;
  for (const auto& [name, file] : PeerFiles()) {
    SCOPED_TRACE(name);
    if (IconHoldsPng(name, file)) continue;
    ImageDecoderFactory* factory = FactoryFor(name);
    ASSERT_NE(factory, nullptr);
    RowsListener whole;
    ASSERT_EQ(DecodeOnce(factory, file, &whole), 0);
    RowsListener bytes;
    Own<ImageDecoder> decoder(factory->CreateDecoder(&bytes));
    ASSERT_NE(decoder, nullptr);
    Bytes pending;
    int32_t answer = 0;
    for (size_t at = 0; at < file.size(); ++at) {
      pending.push_back(file[at]);
      answer = decoder->Decode(pending.data(), int32_t(pending.size()), at + 1 < file.size());
      ASSERT_GE(answer, 0) << "at byte " << at;
      ASSERT_LE(size_t(answer), pending.size());
      pending.erase(pending.begin(), pending.end() - answer);
    }
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(bytes.done, 1);
    EXPECT_EQ(bytes.frames, whole.frames);
    EXPECT_EQ(bytes.stray_rows, 0);
    EXPECT_TRUE(bytes.rows == whole.rows);
    ++formats[name.substr(name.find('.') + 1)];
  }
  EXPECT_EQ(formats.size(), 6u);
}

}  // namespace
