// The PNG image decoder over the PNG core, as the image layer sees it: the
// calls it makes on its listener and the picture those calls paint, against
// libpng on palette, transparency, 16-bit and interlaced streams; cut and
// broken streams; memory failures.
#include "core/graphics/decoders/png_image_decoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/graphics/images/image_factories.h"
#include "core/graphics/tests/decoders/libpng_rgba.h"
#include "testing/one_shot_oracle.h"

namespace {

using Bytes = std::vector<uint8_t>;

// What the decoder told: the calls in order and the picture its rows make.
class RecordingListener final : public ImageDecoderListener {
 public:
  void OnLineReady(const void* pixels, int32_t line, int32_t repeat) override {
    calls += 'r';
    EXPECT_EQ(repeat, 1);
    ASSERT_GE(line, 0);
    ASSERT_LT(line, frame.height);
    ++rows;
    const auto* bytes = static_cast<const uint8_t*>(pixels);
    for (int32_t x = 0; x < frame.width; ++x) {
      uint8_t* px = &rgba[(size_t(line) * size_t(frame.width) + size_t(x)) * 4];
      if (frame.palette) {
        const uint8_t index = bytes[x];
        if (index < frame.paletteCount) std::memcpy(px, frame.palette + 3 * index, 3);
        px[3] = frame.transparent && index == frame.transparentIndex ? 0 : 255;
      } else {
        px[0] = bytes[4 * x + 2];
        px[1] = bytes[4 * x + 1];
        px[2] = bytes[4 * x];
        px[3] = bytes[4 * x + 3];
      }
    }
  }
  int32_t OnSize(int32_t w, int32_t h) override {
    calls += 's';
    width = w;
    height = h;
    return 1;
  }
  Status OnFrameStart(const ImageFrameInfo* info) override {
    calls += 'f';
    frame = *info;
    rgba.assign(size_t(info->width) * size_t(info->height) * 4, 0);
    return STATUS_OK;
  }
  void SetLoopCount(int32_t) override { calls += 'l'; }
  void OnImageDone() override { calls += 'd'; }

  // "s", "f", then runs of rows: one letter a kind of call.
  std::string Shape() const {
    std::string shape;
    for (char c : calls)
      if (shape.empty() || c != 'r' || shape.back() != 'r') shape += c;
    return shape;
  }

  std::string calls;
  int32_t width = 0, height = 0, rows = 0;
  ImageFrameInfo frame;
  Bytes rgba;
};

bool ReadWithLibpng(const Bytes& bytes, Bytes* rgba) {
  int32_t width = 0, height = 0;
  return ReadRgbaWithLibpng(bytes, rgba, &width, &height);
}

// Pillow's files: a palette with per-entry alpha, one clear palette entry,
// a 16-bit grey key, 16-bit RGBA interlaced, a large RGB picture that takes
// many inflate steps, and a palette picture whose transparency arrives
// between its image chunks.
const char* kFiles = R"(
import sys, struct, zlib, random
from PIL import Image
d = sys.argv[1]
random.seed(3)
def noise(mode, size, top=255):
    im = Image.new(mode, size)
    bands = len(im.getbands())
    im.putdata([tuple(random.randint(0, top) for _ in range(bands)) if bands > 1 else random.randint(0, top)
                for _ in range(size[0] * size[1])])
    return im
p = noise('P', (23, 17), 15); p.putpalette([random.randint(0, 255) for _ in range(48)])
p.save(d + '/palette_alpha.png', transparency=bytes(range(0, 256, 16)), bits=4)
p.save(d + '/palette_clear.png', transparency=0, bits=4)
g = noise('I;16', (19, 13), 3).convert('I'); g.save(d + '/grey16_key.png', transparency=2)
noise('RGBA', (37, 29)).save(d + '/rgba_interlaced.png')
big = Image.new('RGB', (640, 480))
big.putdata([((x * 5) & 255, (y * 3) & 255, (x ^ y) & 255) for y in range(480) for x in range(640)])
big.save(d + '/big.png')
def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)
raw = b''.join(b'\0' + bytes(random.randint(0, 3) for _ in range(40)) for _ in range(30))
z = zlib.compress(raw)
s = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', 40, 30, 8, 3, 0, 0, 0))
s += chunk(b'PLTE', bytes(range(12))) + chunk(b'IDAT', z[:len(z) // 2]) + chunk(b'tRNS', b'\x10\x20')
s += chunk(b'IDAT', z[len(z) // 2:]) + chunk(b'IEND', b'')
open(d + '/between.png', 'wb').write(s)
)";

// Pillow writes 16-bit RGBA through a mode it keeps 8-bit; ImageMagick
// writes the 16-bit interlaced stream.
const char* kMagick = R"(
import sys, subprocess
d = sys.argv[1]
subprocess.check_call(['convert-im6.q16', '-size', '37x29', 'plasma:', '-alpha', 'set', '-channel', 'A',
                       '-evaluate', 'set', '40%', '-depth', '16', '-interlace', 'PNG',
                       'PNG64:' + d + '/rgba16_interlaced.png'])
)";

class PngImageDecoderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new std::string(testing::TempDir() + "/png_front_XXXXXX");
    ASSERT_NE(mkdtemp(dir_->data()), nullptr);
    for (const char* script : {kFiles, kMagick}) {
      nimbo_testing::OneShotOracle writer;
      ASSERT_TRUE(writer.Run({"/usr/bin/python3", "-c", script, *dir_}, {}, 120000)) << writer.Error();
    }
  }
  static void TearDownTestSuite() {
    std::system(("rm -rf " + *dir_).c_str());
    delete dir_;
  }
  static Bytes File(const char* name) {
    std::ifstream in(*dir_ + "/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  // Feeds pieces of the given size; the first failure ends the feeding.
  static int32_t Feed(ImageDecoder* decoder, const Bytes& bytes, size_t piece, size_t end = SIZE_MAX) {
    end = std::min(end, bytes.size());
    for (size_t at = 0; at < end; at += piece) {
      const int32_t answer = decoder->Decode(bytes.data() + at, int32_t(std::min(piece, end - at)), 1);
      if (answer != 0) return answer;
    }
    return 0;
  }
  static std::string* dir_;
};
std::string* PngImageDecoderTest::dir_ = nullptr;

TEST_F(PngImageDecoderTest, PicturesEqualLibpngWholeAndInPieces) {
  struct Case {
    const char* name;
    bool indexed, transparent, alpha;
  } cases[] = {
      {"palette_alpha.png", false, false, true},  {"palette_clear.png", true, true, false},
      {"grey16_key.png", false, false, true},     {"rgba_interlaced.png", false, false, true},
      {"rgba16_interlaced.png", false, false, true}, {"big.png", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes bytes = File(c.name);
    Bytes peer;
    ASSERT_TRUE(ReadWithLibpng(bytes, &peer));
    for (size_t piece : {bytes.size(), size_t{7}, size_t{1}}) {
      RecordingListener listener;
      Own<ImageDecoder> decoder(PngImageDecoder::Make(&listener));
      ASSERT_NE(decoder, nullptr);
      ASSERT_EQ(Feed(decoder.get(), bytes, piece), 0);
      EXPECT_EQ(listener.Shape(), "sfrd") << piece;
      EXPECT_EQ(listener.frame.width, listener.width);
      EXPECT_EQ(listener.frame.height, listener.height);
      EXPECT_EQ(listener.frame.palette != nullptr, c.indexed);
      EXPECT_EQ(listener.frame.transparent != 0, c.transparent);
      EXPECT_EQ(listener.frame.alpha != 0, c.alpha);
      EXPECT_TRUE(listener.rgba == peer) << piece;
      // Interlaced streams show each pass: rows come again as they sharpen.
      if (listener.frame.interlaced) {
        EXPECT_GT(listener.rows, listener.height);
      } else {
        EXPECT_EQ(listener.rows, listener.height);
      }
    }
  }
}

TEST_F(PngImageDecoderTest, CutStreamShowsItsFirstRowsAndNeverEnds) {
  const Bytes bytes = File("big.png");
  Bytes peer;
  ASSERT_TRUE(ReadWithLibpng(bytes, &peer));
  RecordingListener listener;
  Own<ImageDecoder> decoder(PngImageDecoder::Make(&listener));
  ASSERT_EQ(Feed(decoder.get(), bytes, 4096, bytes.size() / 2), 0);
  EXPECT_EQ(listener.Shape(), "sfr");
  ASSERT_GT(listener.rows, 0);
  ASSERT_LT(listener.rows, listener.height);
  const size_t shown = size_t(listener.rows) * size_t(listener.width) * 4;
  EXPECT_TRUE(std::equal(peer.begin(), peer.begin() + long(shown), listener.rgba.begin()));
  // An empty call steps nothing.
  const std::string before = listener.calls;
  EXPECT_EQ(decoder->Decode(bytes.data(), 0, 0), 0);
  EXPECT_EQ(listener.calls, before);
}

TEST_F(PngImageDecoderTest, BrokenStreamFailsOnceAndThenIgnoresData) {
  Bytes bytes = File("big.png");
  Bytes broken = bytes;
  // Into the compressed data, past the header chunks.
  for (size_t i = 200; i < 260; ++i) broken[i] ^= 0x5A;
  RecordingListener listener;
  Own<ImageDecoder> decoder(PngImageDecoder::Make(&listener));
  EXPECT_EQ(Feed(decoder.get(), broken, broken.size()), -1);
  const std::string after = listener.calls;
  EXPECT_EQ(after.find('d'), std::string::npos);
  EXPECT_EQ(decoder->Decode(bytes.data(), int32_t(bytes.size()), 0), 0);
  EXPECT_EQ(listener.calls, after);

  // Bad signature: nothing told.
  RecordingListener nothing;
  Own<ImageDecoder> other(PngImageDecoder::Make(&nothing));
  bytes[0] = 0x88;
  EXPECT_EQ(Feed(other.get(), bytes, bytes.size()), -1);
  EXPECT_EQ(nothing.calls, "");
}

TEST_F(PngImageDecoderTest, PaletteTurningToColoursHalfwayStopsTheImage) {
  const Bytes bytes = File("between.png");
  // Whole, the transparency is read before any row: all rows are colours.
  RecordingListener whole;
  Own<ImageDecoder> decoder(PngImageDecoder::Make(&whole));
  EXPECT_EQ(Feed(decoder.get(), bytes, bytes.size()), 0);
  EXPECT_EQ(whole.Shape(), "sfrd");
  EXPECT_EQ(whole.frame.palette, nullptr);
  // A byte at a time, palette rows come first and the frame cannot change form.
  RecordingListener pieces;
  decoder.reset(PngImageDecoder::Make(&pieces));
  EXPECT_EQ(Feed(decoder.get(), bytes, 1), -1);
  EXPECT_NE(pieces.frame.palette, nullptr);
  EXPECT_EQ(pieces.Shape(), "sfr");
}

TEST_F(PngImageDecoderTest, MemoryFailuresMakeNoDecoderOrAnswerMinusTwo) {
  const Bytes bytes = File("rgba_interlaced.png");
  Bytes peer;
  ASSERT_TRUE(ReadWithLibpng(bytes, &peer));
  PngDecoderFactory::SetDecoderMaker(&PngImageDecoder::Make);
  PngDecoderFactory factory;
  // The recorder's own buffers are made before the sweep counts allocations.
  RecordingListener listener;
  listener.calls.reserve(1 << 16);
  listener.rgba.reserve(peer.size());
  const uint64_t runs = SweepAllocationFailures([&] {
    listener.calls.clear();
    listener.rgba.clear();
    Own<ImageDecoder> decoder(factory.CreateDecoder(&listener));
    if (!decoder) {
      EXPECT_TRUE(CoreAllocator::InjectedFailureHit());
      return;
    }
    const int32_t answer = Feed(decoder.get(), bytes, 300);
    if (CoreAllocator::InjectedFailureHit()) {
      EXPECT_EQ(answer, -2);
      EXPECT_EQ(listener.calls.find('d'), std::string::npos);
    } else {
      EXPECT_EQ(answer, 0);
      EXPECT_TRUE(listener.rgba == peer);
    }
  });
  PngDecoderFactory::SetDecoderMaker(nullptr);
  EXPECT_GE(runs, 4u);
}

}  // namespace
