// The BMP decoder against Pillow's reading of files Pillow, ImageMagick and
// netpbm write and a few run-length streams written here: every bit count,
// the masks, RLE8, top-down rows, core, info, 108- and 124-byte
// headers; fed whole and a byte at a time; limits and memory failures.
#include "core/graphics/decoders/bmp_decoder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/graphics/images/image_factories.h"
#include "testing/one_shot_oracle.h"

namespace {

using Bytes = std::vector<uint8_t>;

class PixelListener final : public ImageDecoderListener {
 public:
  void OnLineReady(const void* pixels, int32_t line, int32_t repeat) override {
    EXPECT_EQ(repeat, 1);
    // A failed ASSERT returns from this function, so a line outside the image is reported and not
    // written.
    ASSERT_TRUE(line >= 0 && line < height);
    std::memcpy(&image[size_t(line) * size_t(width)], pixels, size_t(width) * 4);
    order.push_back(line);
  }
  int32_t OnSize(int32_t w, int32_t h) override {
    width = w;
    height = h;
    image.assign(size_t(w) * size_t(h), 0);
    return 1;
  }
  Status OnFrameStart(const ImageFrameInfo* info) override {
    // Copied, so that the tests can look at the frame after decoding has ended.
    frame = *info;
    return STATUS_OK;
  }
  void SetLoopCount(int32_t) override {}
  void OnImageDone() override { ++done; }

  int32_t width = 0, height = 0, done = 0;
  ImageFrameInfo frame;
  std::vector<uint32_t> image;
  std::vector<int32_t> order;
};

// Hands over the file in pieces and carries what the decoder leaves unread into the next call. A
// piece of 1 makes it meet every possible split; the size must be at least 1 for a file with bytes
// in it, or the loop would not advance.
int32_t Feed(ImageDecoder* decoder, const Bytes& bytes, size_t piece) {
  Bytes pending;
  for (size_t at = 0;;) {
    const size_t n = std::min(piece, bytes.size() - at);
    pending.insert(pending.end(), bytes.begin() + long(at), bytes.begin() + long(at + n));
    at += n;
    const int32_t more = at < bytes.size();
    const int32_t answer = decoder->Decode(pending.data(), int32_t(pending.size()), more);
    if (answer < 0) return answer;
    // The answer is the number of bytes at the end that were not used: with 10 pending and an
    // answer of 3, the first seven go and the last three stand before the next piece.
    pending.erase(pending.begin(), pending.end() - answer);
    if (!more) return 0;
  }
}

// Files of every kind, then Pillow's RGBA reading of each as hex.
const char* kFixtures = R"(
import sys, subprocess, struct
from PIL import Image
d = sys.argv[1]
w, h = 37, 23
im = Image.new('RGB', (w, h))
im.putdata([((x * 7) % 256, (y * 11) % 256, ((x ^ y) * 9) % 256) for y in range(h) for x in range(w)])
files = {}
def keep(name): files[name] = d + '/' + name + '.bmp'
im.convert('1').save(d + '/pil1.bmp'); keep('pil1')
im.convert('L').save(d + '/pil8.bmp'); keep('pil8')
im.convert('P', palette=Image.ADAPTIVE, colors=100).save(d + '/pilp.bmp'); keep('pilp')
im.save(d + '/pil24.bmp'); keep('pil24')
im.save(d + '/src.ppm')
def magick(name, *args):
    subprocess.check_call(['convert-im6.q16', d + '/src.ppm'] + list(args)); keep(name)
magick('im565', '-define', 'bmp:subtype=RGB565', d + '/im565.bmp')
magick('im555', '-define', 'bmp:subtype=RGB555', d + '/im555.bmp')
magick('imrle8', '-colors', '200', '-compress', 'RLE', 'BMP3:' + d + '/imrle8.bmp')
magick('imcore', '-colors', '16', 'BMP2:' + d + '/imcore.bmp')
magick('imv5pal', '-colors', '60', '-type', 'Palette', 'BMP:' + d + '/imv5pal.bmp')
magick('imv4pal', '-colors', '60', '-type', 'Palette', '-define', 'bmp:format=bmp4', 'BMP:' + d + '/imv4pal.bmp')
magick('imv5rgb', 'BMP:' + d + '/imv5rgb.bmp')
for bpp in (1, 4, 8, 24):
    out = subprocess.check_output(['ppmtobmp', '-bpp', str(bpp), d + '/src.ppm' if bpp == 24 else '-'],
        input=None if bpp == 24 else subprocess.check_output(['pnmquant', str(2 ** bpp), d + '/src.ppm'],
        stderr=subprocess.DEVNULL), stderr=subprocess.DEVNULL)
    open(d + '/pbm%d.bmp' % bpp, 'wb').write(out); keep('pbm%d' % bpp)
out = subprocess.check_output(['ppmtobmp', '-os2', d + '/src.ppm'], stderr=subprocess.DEVNULL)
open(d + '/pbmos2.bmp', 'wb').write(out); keep('pbmos2')
# Run-length and top-down streams written here.
def bmp(name, width, height, bits, compression, palette, pixels):
    header = struct.pack('<IiiHHIIiiII', 40, width, height, 1, bits, compression, len(pixels), 2835, 2835,
                         len(palette) // 4, 0)
    offset = 14 + 40 + len(palette)
    data = b'BM' + struct.pack('<IHHI', offset + len(pixels), 0, 0, offset) + header + palette + pixels
    open(d + '/' + name + '.bmp', 'wb').write(data); keep(name)
rle8 = b''
for y in range(6):
    rle8 += bytes([3, y, 0, 3, 9, 8, 7, 0, 4, 200]) + b'\x00\x00'
bmp('rle8', 10, 6, 8, 1, b''.join(bytes([i, i, i, 0]) for i in range(256)), rle8[:-2] + b'\x00\x01')
top = b''.join(bytes([(x * 40) % 256, y * 50, 100, 0]) * 1 for y in range(4) for x in range(3))
bmp('topdown32', 3, -4, 32, 0, b'', top)
for name, path in files.items():
    r = Image.open(path).convert('RGBA')
    print(name, r.size[0], r.size[1], r.tobytes().hex())
)";

// Filled once by SetUpTestSuite and shared by the tests of BmpPeerTest; null before that.
std::map<std::string, std::pair<std::string, std::string>>* fixtures =
    nullptr;  // name: path, RGBA hex

// Generates the reference files once for the whole suite, since starting Python and the image
// tools is slow next to decoding. Python with Pillow, ImageMagick's convert-im6.q16 and the netpbm
// programs must be installed for the script to finish.
class BmpPeerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // mkdtemp replaces the six X characters in place, so the template has to be a writable string,
    // and dir_ holds the real name afterwards.
    dir_ = new std::string(testing::TempDir() + "/bmp_fixtures_XXXXXX");
    ASSERT_NE(mkdtemp(dir_->data()), nullptr);
    nimbo_testing::OneShotOracle oracle;
    ASSERT_TRUE(oracle.Run({"/usr/bin/python3", "-c", kFixtures, *dir_}, {})) << oracle.Error();
    fixtures = new std::map<std::string, std::pair<std::string, std::string>>;
    std::istringstream lines(oracle.Output());
    std::string name, hex;
    // The script prints name, width, height and hex separated by blanks; the two sizes are read
    // only to step over them.
    int w, h;
    while (lines >> name >> w >> h >> hex) (*fixtures)[name] = {*dir_ + "/" + name + ".bmp", hex};
  }
  static void TearDownTestSuite() {
    std::system(("rm -rf " + *dir_).c_str());
    delete dir_;
    delete fixtures;
  }
  static std::string* dir_;
};
std::string* BmpPeerTest::dir_ = nullptr;

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Turns 0xAARRGGBB words into the byte order of Pillow's RGBA output: 0x80123456 becomes 12345680,
// or 123456ff when alpha is false and every pixel is written as opaque.
std::string Hex(const std::vector<uint32_t>& image, bool alpha) {
  std::string out;
  char b[9];
  for (uint32_t p : image) {
    std::snprintf(b, sizeof b, "%02x%02x%02x%02x", p >> 16 & 255, p >> 8 & 255, p & 255,
                  alpha ? p >> 24 : 255);
    out += b;
  }
  return out;
}

TEST_F(BmpPeerTest, EveryKindEqualsPillow) {
  // Four files from Pillow, seven from ImageMagick, five from netpbm and two built in the script.
  // Without this check a short list would let the loop pass with kinds left out.
  ASSERT_EQ(fixtures->size(), 18u);
  for (const auto& [name, entry] : *fixtures) {
    SCOPED_TRACE(name);
    const Bytes bytes = ReadFile(entry.first);
    PixelListener whole;
    BmpDecoder decoder(&whole);
    ASSERT_EQ(Feed(&decoder, bytes, bytes.size()), 0);
    EXPECT_EQ(whole.done, 1);
    // 32-bit alpha is shown as stored; Pillow reads some 32-bit files opaque.
    const bool stored_alpha = whole.frame.bitsPerPixel == 32;
    std::string peer = entry.second;
    // Digits 6 and 7 of every eight are the alpha. They are set to ff here and in our own hex
    // below, so for 32-bit files only the colours are compared.
    if (stored_alpha)
      for (size_t i = 6; i < peer.size(); i += 8) peer.replace(i, 2, "ff");
    if (whole.frame.bitsPerPixel == 16) {
      // Pillow widens a 5-bit channel by a shift alone; here its top bits
      // are repeated below it, so only the top five bits are shared.
      std::string ours = Hex(whole.image, true);
      ASSERT_EQ(ours.size(), peer.size());
      for (size_t i = 0; i < ours.size(); i += 2) {
        const int a = std::stoi(ours.substr(i, 2), nullptr, 16),
                  b = std::stoi(peer.substr(i, 2), nullptr, 16);
        // i counts hex digits, eight to a pixel, so i % 8 == 2 is the green byte, which has six
        // bits in im565. low masks the bits below the stored ones: 3 for six bits, 7 for five.
        const int bits = name == "im565" && i % 8 == 2 ? 6 : 5, low = (1 << (8 - bits)) - 1;
        ASSERT_EQ(a & ~low, b & ~low) << i;
        // The low bits must repeat the channel's own top bits: 10110 widens to 10110101, where
        // 0xB5 >> 5 is 5 and the low three bits are 5 too. The constant alpha of ff passes as
        // well.
        ASSERT_EQ(a & low, (a >> bits) & low) << i;
      }
    } else {
      EXPECT_EQ(Hex(whole.image, !stored_alpha), peer);
    }
    PixelListener bytewise;
    BmpDecoder again(&bytewise);
    // One byte at a time has to give the same pixels and the same order of lines as the whole
    // file, wherever a header, palette or run is split.
    ASSERT_EQ(Feed(&again, bytes, 1), 0);
    EXPECT_EQ(bytewise.image, whole.image);
    EXPECT_EQ(bytewise.order, whole.order);
  }
  PixelListener top;
  BmpDecoder decoder(&top);
  ASSERT_EQ(Feed(&decoder, ReadFile((*fixtures)["topdown32"].first), 1 << 20), 0);
  // The script gives this file a height of -4, which marks rows stored from the top, so the lines
  // must arrive in ascending order.
  EXPECT_EQ(top.order, (std::vector<int32_t>{0, 1, 2, 3}));
  EXPECT_EQ(top.frame.bottomUp, 0);
  EXPECT_EQ(top.image[0] >> 24, 0u);  // fourth bytes of 0: transparent
}

// A 40-byte-header BMP around the given pixel bytes.
Bytes Bmp(int32_t w, int32_t h, uint16_t bits, uint32_t compression, const Bytes& extra,
          const Bytes& pixels) {
  // The signature, then file size and reserved fields left at zero; the pixel offset follows at
  // byte 10.
  Bytes b = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0};
  // 14 bytes of file header and 40 of info header, then extra, which holds the palette or the
  // channel masks.
  const uint32_t offset = 54 + uint32_t(extra.size());
  for (int s = 0; s < 32; s += 8) b.push_back(uint8_t(offset >> s));
  auto put32 = [&](uint32_t v) {
    for (int s = 0; s < 32; s += 8) b.push_back(uint8_t(v >> s));
  };
  put32(40);
  put32(uint32_t(w));
  put32(uint32_t(h));
  // Two 16-bit fields in one write: the plane count 1 in the low half and the bit count in the
  // high half, so 24 bits come out as 01 00 18 00.
  put32(1u | uint32_t(bits) << 16);
  put32(compression);
  for (int i = 0; i < 5; ++i) put32(0);
  b.insert(b.end(), extra.begin(), extra.end());
  b.insert(b.end(), pixels.begin(), pixels.end());
  return b;
}

// Without masks a 16-bit pixel is read as 5-5-5, so 0x7FFF is white. Masks are stored low byte
// first: {0, 0xF8, 0, 0} is 0xF800. In the 4-4-4 case 0x0F0F has red and blue at 15 and green at
// 0, and 15 must widen to 255.
TEST(BmpDecoderTest, MasksWidenEachChannel) {
  struct Case {
    uint32_t compression;
    Bytes masks;
    uint16_t pixel;
    uint32_t argb;
  } cases[] = {
      {0, {}, 0x7FFF, 0xFFFFFFFF},
      {0, {}, 0x7C00, 0xFFFF0000},
      {3, {0, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0}, 0xFFFF, 0xFFFFFFFF},
      {3,
       {0, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0},
       0x0020,
       0xFF000400},  // green's sixth bit is kept
      {3, {0, 0x0F, 0, 0, 0xF0, 0, 0, 0, 0x0F, 0, 0, 0}, 0x0F0F, 0xFFFF00FF},  // 4-4-4
  };
  for (const Case& c : cases) {
    // The pixel goes in low byte first, and two zero bytes pad the row to the four that BMP rows
    // are aligned to.
    const Bytes bytes =
        Bmp(1, 1, 16, c.compression, c.masks, {uint8_t(c.pixel), uint8_t(c.pixel >> 8), 0, 0});
    PixelListener listener;
    BmpDecoder decoder(&listener);
    ASSERT_EQ(Feed(&decoder, bytes, bytes.size()), 0);
    EXPECT_EQ(listener.image[0], c.argb) << std::hex << c.pixel;
  }
}

TEST(BmpDecoderTest, RunsStayInsideTheRow) {
  Bytes palette;
  // Entry i is the grey with all channels equal to i, so the palette index can be read straight
  // off a decoded pixel.
  for (int i = 0; i < 16; ++i)
    palette.insert(palette.end(), {uint8_t(i), uint8_t(i), uint8_t(i), 0});
  // An encoded run, an absolute run and a delta all reaching past a 4-pixel
  // row, then a delta past the last row.
  const Bytes runs = {200, 0x12, 0, 0,   0, 9, 0x11, 0x22, 0x33, 0x44, 0x55, 0,
                      0,   0,    2, 250, 0, 0, 0,    0,    2,    0,    9};
  const Bytes bytes = Bmp(4, 3, 4, 2, palette, runs);
  PixelListener listener;
  BmpDecoder decoder(&listener);
  ASSERT_EQ(Feed(&decoder, bytes, bytes.size()), 0);
  EXPECT_EQ(listener.done, 1);
  EXPECT_EQ(listener.order, (std::vector<int32_t>{2, 1, 0}));
  EXPECT_EQ(listener.image[8], 0xFF010101u);
  EXPECT_EQ(listener.image[9], 0xFF020202u);
}

// The files are headers without pixels. The size limit is bracketed by 8000 x 7000, 56 million
// pixels, which is refused, and 7000 x 7000, 49 million, which is accepted. The last three cases
// are an unsupported bit count, run-length coding on 24-bit pixels and an unsupported compression.
TEST(BmpDecoderTest, Limits) {
  struct Case {
    int32_t w, h;
    uint16_t bits;
    uint32_t compression;
    int32_t answer;
  } cases[] = {
      {0, 1, 24, 0, -1},       {32768, 1, 24, 0, -1},  {1, -32768, 24, 0, -1},
      {8000, 7000, 24, 0, -1}, {7000, 7000, 24, 0, 0}, {4, 4, 2, 0, -1},
      {4, 4, 24, 1, -1},       {4, 4, 8, 4, -1},
  };
  for (const Case& c : cases) {
    const Bytes bytes = Bmp(c.w, c.h, c.bits, c.compression, {}, {});
    PixelListener listener;
    BmpDecoder decoder(&listener);
    // The final 1 says that more bytes will follow, so the missing pixels are no error. Any
    // negative answer counts as a refusal, and a count of unused bytes as acceptance.
    EXPECT_EQ(decoder.Decode(bytes.data(), int32_t(bytes.size()), 1) < 0 ? -1 : 0, c.answer)
        << c.w << "x" << c.h;
  }
}

TEST_F(BmpPeerTest, MemoryFailuresAnswerMinusTwo) {
  const Bytes bytes = ReadFile((*fixtures)["imv4pal"].first);
  // This listener allocates nothing and accepts everything, so it adds no allocations of its own
  // to those the sweep makes fail.
  struct Quiet final : ImageDecoderListener {
    void OnLineReady(const void*, int32_t, int32_t) override {}
    int32_t OnSize(int32_t, int32_t) override { return 1; }
    Status OnFrameStart(const ImageFrameInfo*) override { return STATUS_OK; }
    void SetLoopCount(int32_t) override {}
    void OnImageDone() override {}
  };
  const uint64_t runs = SweepAllocationFailures([&] {
    Quiet listener;
    Own<BmpDecoder> decoder = MakeOwn<BmpDecoder>(&listener);
    // Here the decoder object itself could not be allocated, so there is no answer to check in
    // this run.
    if (!decoder) return;
    const int32_t answer = decoder->Decode(bytes.data(), int32_t(bytes.size()), 0);
    // A run that met the injected failure must report -2; one that did not must decode the whole
    // file with no bytes left over.
    EXPECT_EQ(answer, CoreAllocator::InjectedFailureHit() ? -2 : 0);
  });
  // Guards against a sweep that passes without having made any allocation fail.
  EXPECT_GE(runs, 2u);
}

}  // namespace
