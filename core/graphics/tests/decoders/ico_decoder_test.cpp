// The ICO decoder against Pillow's decode of the chosen entry in icons
// netpbm and ImageMagick write (1 to 32 bits, with masks), presented in
// growing prefixes as the image layer does; the entry choice, an embedded
// PNG, and the checked sizes of a damaged entry.
#include "core/graphics/decoders/ico_decoder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/testing/alloc_failure_sweep.h"
#include "testing/one_shot_oracle.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Pixels are kept as 32-bit values with alpha in the top byte, then red, green and blue. The two
// counters let a test prove that the size and the end are reported once, however many Decode calls
// it took.
class PixelListener final : public ImageDecoderListener {
 public:
  void OnLineReady(const void* pixels, int32_t line, int32_t) override {
    // The row lands at line * width, so OnSize has to come first: it sets width and gives image
    // its length.
    std::memcpy(&image[size_t(line) * size_t(width)], pixels, size_t(width) * 4);
  }
  int32_t OnSize(int32_t w, int32_t h) override {
    width = w;
    height = h;
    ++sizes;
    image.assign(size_t(w) * size_t(h), 0);
    return 1;
  }
  Status OnFrameStart(const ImageFrameInfo* info) override {
    frame = *info;
    return STATUS_OK;
  }
  void SetLoopCount(int32_t) override {}
  void OnImageDone() override { ++done; }

  int32_t width = 0, height = 0, sizes = 0, done = 0;
  ImageFrameInfo frame;
  std::vector<uint32_t> image;
};

// Every entry of each icon as Pillow decodes it: name, width, height, RGBA hex.
const char* kFixtures = R"(
import sys, subprocess
from PIL import Image, IcoImagePlugin
d = sys.argv[1]
def picture(w, h, colours):
    im = Image.new('RGB', (w, h))
    im.putdata([((x * 37) % 256, (y * 53) % 256, ((x + y) * 17) % 256) for y in range(h) for x in range(w)])
    return im.quantize(colors=colours).convert('RGB') if colours else im
files = []
for colours, name in [(2, 'pbm1'), (16, 'pbm4'), (200, 'pbm8'), (0, 'pbm24')]:
    picture(16, 16, colours).save(d + '/p.ppm')
    mask = Image.new('L', (16, 16)); mask.putdata([255 if (x + y) % 5 else 0 for y in range(16) for x in range(16)])
    mask.convert('1').convert('L').save(d + '/m.pgm')
    out = subprocess.check_output(['ppmtowinicon', '-andpgms', d + '/p.ppm', d + '/m.pgm'], stderr=subprocess.DEVNULL)
    open(d + '/' + name + '.ico', 'wb').write(out); files.append(name)
# Several entries: the 16 x 16 one is chosen.
for w in (48, 16, 32):
    picture(w, w, 200).save(d + '/s%d.ppm' % w)
out = subprocess.check_output(['ppmtowinicon', d + '/s48.ppm', d + '/s16.ppm', d + '/s32.ppm'], stderr=subprocess.DEVNULL)
open(d + '/multi.ico', 'wb').write(out); files.append('multi')
rgba = picture(32, 32, 0).convert('RGBA')
rgba.putalpha(Image.linear_gradient('L').resize((32, 32)))
rgba.save(d + '/a.png')
subprocess.check_call(['convert-im6.q16', d + '/a.png', d + '/magick32.ico']); files.append('magick32')
for name in files:
    ico = IcoImagePlugin.IcoFile(open(d + '/' + name + '.ico', 'rb'))
    for k in range(len(ico.entry)):
        im = ico.frame(k).convert('RGBA')
        print(name, im.size[0], im.size[1], im.tobytes().hex())
)";

// One line of the script's output. The fields are split at white space, and hex holds eight digits
// per pixel in the order red, green, blue, alpha.
struct PeerImage {
  std::string name;
  int w, h;
  std::string hex;
};

// The script runs once for the whole suite. Its icons stay in dir_ and Pillow's pictures in peer_,
// both read by the test and released in TearDownTestSuite.
class IcoPeerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // mkdtemp overwrites the six X in place, so it needs the string's own writable buffer.
    dir_ = new std::string(testing::TempDir() + "/ico_fixtures_XXXXXX");
    ASSERT_NE(mkdtemp(dir_->data()), nullptr);
    nimbo_testing::OneShotOracle oracle;
    ASSERT_TRUE(oracle.Run({"/usr/bin/python3", "-c", kFixtures, *dir_}, {})) << oracle.Error();
    peer_ = new std::vector<PeerImage>;
    std::istringstream lines(oracle.Output());
    PeerImage p;
    while (lines >> p.name >> p.w >> p.h >> p.hex) peer_->push_back(p);
  }
  static void TearDownTestSuite() {
    std::system(("rm -rf " + *dir_).c_str());
    delete dir_;
    delete peer_;
  }
  static std::string* dir_;
  static std::vector<PeerImage>* peer_;
};
std::string* IcoPeerTest::dir_ = nullptr;
std::vector<PeerImage>* IcoPeerTest::peer_ = nullptr;

// A path that can't be opened gives an empty vector, which the caller has to check for.
Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Moves alpha from the front of the value to the end of the text, to match Pillow's byte order:
// 0xFF030201 becomes "030201ff".
std::string Hex(const std::vector<uint32_t>& image) {
  std::string out;
  char b[9];
  for (uint32_t p : image) {
    std::snprintf(b, sizeof b, "%02x%02x%02x%02x", p >> 16 & 255, p >> 8 & 255, p & 255, p >> 24);
    out += b;
  }
  return out;
}

TEST_F(IcoPeerTest, ChosenEntryEqualsPillow) {
  for (const char* name : {"pbm1", "pbm4", "pbm8", "pbm24", "multi", "magick32"}) {
    SCOPED_TRACE(name);
    const Bytes bytes = ReadFile(*dir_ + "/" + name + ".ico");
    ASSERT_FALSE(bytes.empty());
    PixelListener listener;
    IcoDecoder decoder(&listener);
    // The whole file so far, from its start, on every call.
    int32_t answer = 0;
    // The prefixes are 1, 8, 15 and so on bytes long and may stop short of the full size, so the
    // complete file is presented once more below with the last argument 0.
    for (size_t have = 1; have <= bytes.size(); have += 7) {
      answer = decoder.Decode(bytes.data(), int32_t(have), 1);
      ASSERT_GE(answer, 0);
    }
    answer = decoder.Decode(bytes.data(), int32_t(bytes.size()), 0);
    ASSERT_EQ(answer, 0);
    EXPECT_EQ(listener.done, 1);
    EXPECT_EQ(listener.sizes, 1);
    // The file holds 48, 16 and 32 pixel entries in that order, so picking the first or the last
    // would fail here.
    if (std::string(name) == "multi") {
      EXPECT_EQ(listener.width, 16);
    }
    const PeerImage* match = nullptr;
    // All entries of an icon share its name in peer_; the size the decoder reported tells which
    // one it chose.
    for (const PeerImage& p : *peer_) {
      if (p.name == name && p.w == listener.width && p.h == listener.height) match = &p;
    }
    ASSERT_NE(match, nullptr);
    EXPECT_EQ(Hex(listener.image), match->hex);
    int32_t w = 0, h = 0;
    // The size query must settle on the same entry as the full decode.
    EXPECT_EQ(IcoPeekSize(bytes.data(), int32_t(bytes.size()), &w, &h), 1);
    EXPECT_EQ(w, listener.width);
  }
}

// An icon of one entry around the given image bytes.
Bytes Icon(uint8_t w, uint8_t h, uint16_t planes, uint16_t bits, const Bytes& image,
           uint32_t stated_size) {
  // Six header bytes with an entry count of 1, then a 16-byte entry. Planes and bit count get only
  // their low byte, so both must stay below 256.
  Bytes b = {0, 0, 1, 0, 1, 0, w, h, 0, 0, uint8_t(planes), 0, uint8_t(bits), 0};
  // Little-endian, and independent of image.size(), so that a case can state a size that is too
  // small or far too large.
  for (int s = 0; s < 32; s += 8) b.push_back(uint8_t(stated_size >> s));
  // The image starts right after the header and the entry: 6 + 16 = 22.
  for (int s = 0; s < 32; s += 8) b.push_back(uint8_t(22 >> s));
  b.insert(b.end(), image.begin(), image.end());
  return b;
}

// Always 40 bytes long, whatever size says. Width and height stay 0, yet the good case decodes, so
// the decoder doesn't depend on them.
Bytes InfoHeader(uint32_t size, uint16_t bits, uint32_t used) {
  Bytes b(40, 0);
  b[0] = uint8_t(size);
  b[14] = uint8_t(bits);
  b[32] = uint8_t(used);
  b[33] = uint8_t(used >> 8);
  return b;
}

TEST(IcoDecoderTest, DamagedEntriesFail) {
  Bytes png = {0x89, 'P', 'N', 'G', 13, 10, 26, 10};
  png.resize(64, 0);
  Bytes two_by_two = InfoHeader(40, 32, 0);
  // A complete 2 x 2 image takes 64 bytes: the 40-byte header, four pixels of 4 bytes, and two
  // mask rows padded to 4 bytes each.
  two_by_two.resize(40 + 16 + 8, 0x80);
  // Each case breaks one rule. 17 colours exceed the 16 that 4 bits can index, 50 stated bytes are
  // fewer than the 64 needed, and a width or height byte of 0 stands for 256, which needs far more
  // pixels than are there.
  struct Case {
    const char* what;
    Bytes bytes;
    int32_t answer;
  } cases[] = {
      {"embedded PNG", Icon(2, 2, 1, 32, png, 64), -1},
      {"header under 40", Icon(2, 2, 1, 32, InfoHeader(12, 32, 0), 40), -1},
      {"entry under 40", Icon(2, 2, 1, 32, two_by_two, 30), -1},
      {"header past the entry", Icon(2, 2, 1, 32, InfoHeader(200, 32, 0), 100), -1},
      {"bit count 16", Icon(2, 2, 1, 16, InfoHeader(40, 16, 0), 40), -1},
      {"too many colours", Icon(2, 2, 1, 4, InfoHeader(40, 4, 17), 40), -1},
      {"pixels short", Icon(2, 2, 1, 32, two_by_two, 50), -1},
      {"256 pixels", Icon(0, 0, 1, 32, two_by_two, 64), -1},
      {"good", Icon(2, 2, 1, 32, two_by_two, 64), 0},
      {"no entries", {0, 0, 1, 0, 0, 0}, -1},
  };
  for (const Case& c : cases) {
    PixelListener listener;
    IcoDecoder decoder(&listener);
    EXPECT_EQ(decoder.Decode(c.bytes.data(), int32_t(c.bytes.size()), 0), c.answer) << c.what;
  }
  // An entry whose offset and size reach far past the data waits for it.
  Bytes far = Icon(2, 2, 1, 32, two_by_two, 0xFFFFFFF0u);
  PixelListener listener;
  IcoDecoder decoder(&listener);
  // The offset 22 plus 0xFFFFFFF0 wraps to 6 in 32 bits, which would look like an end inside the
  // data. The right answer is to leave every byte unconsumed and wait.
  EXPECT_EQ(decoder.Decode(far.data(), int32_t(far.size()), 1), int32_t(far.size()));
  EXPECT_EQ(listener.sizes, 1);
}

TEST(IcoDecoderTest, AlphaOfThirtyTwoBitsAndMemoryFailures) {
  Bytes image = InfoHeader(40, 32, 0);
  // Bytes are stored blue, green, red, alpha, so every pixel reads 0x030201 below its alpha, and
  // the alphas are 0, 60, 120 and 180. The third stored pixel, alpha 120, begins the top row.
  for (int i = 0; i < 4; ++i) image.insert(image.end(), {1, 2, 3, uint8_t(i * 60)});
  // Two mask rows of zeros mark all pixels opaque, which gives the 255 expected when the stored
  // alpha is ignored.
  image.resize(image.size() + 8, 0);
  // Planes 0 with a bit count: the stored alpha is not used.
  for (uint16_t planes : {1, 0}) {
    const Bytes bytes = Icon(2, 2, planes, 32, image, uint32_t(image.size()));
    PixelListener listener;
    IcoDecoder decoder(&listener);
    ASSERT_EQ(decoder.Decode(bytes.data(), int32_t(bytes.size()), 0), 0);
    EXPECT_EQ(listener.frame.alpha, planes);
    EXPECT_EQ(listener.image[0] >> 24, planes ? 120u : 255u);  // stored row 0 is the bottom row
    EXPECT_EQ(listener.image[0] & 0xFFFFFF, 0x030201u);
  }
  const Bytes bytes = Icon(2, 2, 1, 32, image, uint32_t(image.size()));
  const uint64_t runs = SweepAllocationFailures([&] {
    // With no listener, only the decoder's own work takes part in the sweep.
    IcoDecoder decoder(nullptr);
    const int32_t answer = decoder.Decode(bytes.data(), int32_t(bytes.size()), 0);
    EXPECT_EQ(answer, CoreAllocator::InjectedFailureHit() ? -2 : 0);
  });
  // Pinning the number of runs makes a new allocation in this decode path show up here.
  EXPECT_EQ(runs, 2u);
}

}  // namespace
