// The GIF decoder against giflib's reading of files Pillow and ImageMagick
// write, fed whole and cut at every byte, and its edge cases on small
// streams written here: screen-size correction, delays and disposals, the
// interlace order, the loop block, one frame per call, a full LZW table
// without a clear code, out-of-palette indices and memory failures.
#include "core/graphics/decoders/gif_decoder.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstdio>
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

// The palette bytes are copied out during the callback and info.palette is then nulled, so a test
// compares palette and never follows the decoder's pointer later.
struct Frame {
  ImageFrameInfo info;
  Bytes palette;
  Bytes pixels;  // width x height indices, rows where they were put
  std::vector<std::pair<int32_t, int32_t>> rows;  // line, repeat in arrival order
};

// Keeps two views of one decode: frames for comparing with expected values, and log, a text
// transcript of the callbacks in arrival order. Two decodes that made the same calls with the same
// pixels give equal logs. Palette bytes are not in the log, just their count.
class RecordingListener final : public ImageDecoderListener {
 public:
  // Needs a frame started before it, since it writes into frames.back(), and a line inside that
  // frame's height. The repeat is recorded but not applied: a coarse interlaced row is stored
  // once, at its own line, so pixels ends up holding the final picture.
  void OnLineReady(const void* pixels, int32_t line, int32_t repeat) override {
    log << "L" << line << "," << repeat << ";";
    Frame& f = frames.back();
    f.rows.push_back({line, repeat});
    const auto* p = static_cast<const uint8_t*>(pixels);
    for (int32_t x = 0; x < f.info.width; ++x) {
      log << int(p[x]) << ",";
      f.pixels[size_t(line) * size_t(f.info.width) + size_t(x)] = p[x];
    }
  }
  int32_t OnSize(int32_t w, int32_t h) override {
    log << "S" << w << "x" << h << ";";
    width = w;
    height = h;
    return 1;
  }
  Status OnFrameStart(const ImageFrameInfo* info) override {
    log << "F" << info->left << "," << info->top << "," << info->width << "," << info->height << ","
        << info->delay << "," << info->disposal << "," << info->transparent << ","
        << info->transparentIndex << "," << info->paletteCount << ";";
    Frame f;
    f.info = *info;
    // Three bytes for each palette entry; a null palette leaves the copy empty.
    if (info->palette) f.palette.assign(info->palette, info->palette + 3 * info->paletteCount);
    f.info.palette = nullptr;
    // Sized here for the whole frame, because OnLineReady writes rows by index and in the order
    // they arrive, which for interlaced frames is not top to bottom.
    f.pixels.assign(size_t(info->width) * size_t(info->height), 0);
    frames.push_back(std::move(f));
    return STATUS_OK;
  }
  void SetLoopCount(int32_t count) override {
    log << "C" << count << ";";
    loop = count;
  }
  void OnImageDone() override {
    log << "D;";
    ++done;
  }

  std::ostringstream log;
  std::vector<Frame> frames;
  // loop stays -1 when SetLoopCount is not called, the same value ReadWithGiflib gives for a file
  // without a loop block, so the two compare directly.
  int32_t width = 0, height = 0, loop = -1, done = 0;
};

// Feeds the bytes in pieces ending at the given cuts, presenting what the
// decoder left unconsumed again in front of the next piece.
int32_t Feed(GifDecoder* decoder, const Bytes& bytes, const std::vector<size_t>& cuts) {
  // Holds what the decoder has not consumed yet, followed by the new piece.
  Bytes pending;
  size_t start = 0;
  // Runs once more than there are cuts: the last round takes the bytes from the final cut to the
  // end. With no cuts the whole input goes in one call. The cuts must ascend and stay within the
  // input.
  for (size_t i = 0; i <= cuts.size(); ++i) {
    const size_t end = i < cuts.size() ? cuts[i] : bytes.size();
    pending.insert(pending.end(), bytes.begin() + long(start), bytes.begin() + long(end));
    start = end;
    // Nonzero while further pieces follow. The decoder may then stop early, after starting a new
    // frame, and leave bytes over; the zero of the last round makes it run to the end.
    const int32_t more = i < cuts.size();
    const int32_t answer = decoder->Decode(pending.data(), int32_t(pending.size()), more);
    if (answer < 0) return answer;
    // A non-negative answer counts the unconsumed bytes at the end of the buffer. With 10 pending
    // and an answer of 3, the first 7 are dropped and 3 stay for the next round.
    pending.erase(pending.begin(), pending.end() - answer);
  }
  return 0;
}

int32_t DecodeWhole(const Bytes& bytes, RecordingListener* listener) {
  GifDecoder decoder(listener, 1);
  return Feed(&decoder, bytes, {});
}

// A file that cannot be opened reads as empty bytes, with no error raised here.
Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Writes LZW codes least significant bit first. When no_clear is set the
// table is left full and codes stay 12 bits, as a stream may do.
Bytes LzwEncode(const Bytes& indices, int min_code_size, bool no_clear) {
  Bytes out;
  uint32_t bits = 0;
  int count = 0;
  int code_size = min_code_size + 1;
  const int clear = 1 << min_code_size;
  // Appends one code above the bits still waiting and moves out full bytes. At most 7 bits wait
  // between calls, so a 12-bit code always fits in the 32-bit store.
  auto put = [&](int code) {
    bits |= uint32_t(code) << count;
    count += code_size;
    while (count >= 8) {
      out.push_back(uint8_t(bits));
      bits >>= 8;
      count -= 8;
    }
  };
  // Maps a known string's code plus the next index to the code of the longer string. Single
  // indices are their own codes and are not stored.
  std::map<std::pair<int, int>, int> table;
  // The two codes after the plain indices are taken: for a minimum code size of 2, 4 is clear and
  // 5 is end, so the first free code is 6.
  int next = clear + 2;
  put(clear);
  // Reads the first index unconditionally, so the input must not be empty.
  int prefix = indices[0];
  for (size_t i = 1; i < indices.size(); ++i) {
    const auto it = table.find({prefix, indices[i]});
    if (it != table.end()) {
      prefix = it->second;
      continue;
    }
    put(prefix);
    if (next < 4096) {
      table[{prefix, indices[i]}] = next;
      // Widens once an entry gets a number that needs one more bit. With 3-bit codes the third
      // code written adds entry 8, so the fourth is written in 4 bits. A decoder adds each entry
      // one code later than the encoder, so it reaches 8 as its next free code at that same point.
      if (next == (1 << code_size) && code_size < 12) ++code_size;
      ++next;
    } else if (!no_clear) {
      // The clear code has to go out at the current 12-bit width before the table and width are
      // reset, because the reader still expects 12 bits when it meets it.
      put(clear);
      table.clear();
      next = clear + 2;
      code_size = min_code_size + 1;
    }
    // The index that did not extend the string starts the next one, whether or not the table was
    // cleared.
    prefix = indices[i];
  }
  put(prefix);
  put(clear + 1);
  // Writes the last 1 to 7 bits as a byte padded with zeros at the top.
  if (count > 0) out.push_back(uint8_t(bits));
  return out;
}

// Low byte first, as GIF stores its numbers: 300 becomes 0x2C, 0x01.
void Put16(Bytes* b, int v) {
  b->push_back(uint8_t(v));
  b->push_back(uint8_t(v >> 8));
}

// Splits the data into runs of at most 255 bytes, each behind its length, and ends with a zero
// length. 300 bytes become blocks of 255 and 45; empty data gives just the terminator.
void PutSubBlocks(Bytes* b, const Bytes& data) {
  for (size_t i = 0; i < data.size(); i += 255) {
    const size_t n = std::min<size_t>(255, data.size() - i);
    b->push_back(uint8_t(n));
    b->insert(b->end(), data.begin() + long(i), data.begin() + long(i + n));
  }
  b->push_back(0);
}

// A small GIF writer for streams the tools do not make.
struct GifWriter {
  Bytes b;
  // Writes the 6-byte signature, the 7-byte screen descriptor and a global palette of
  // 2^(palette_bits + 1) colours. The default of 1 gives 4 colours in 12 bytes, so the first block
  // starts at byte 25.
  GifWriter(const char* version, int w, int h, int palette_bits = 1) {
    b.assign(version, version + 6);
    Put16(&b, w);
    Put16(&b, h);
    b.push_back(uint8_t(0x80 | palette_bits));
    b.push_back(0);
    b.push_back(0);
    for (int i = 0; i < (1 << (palette_bits + 1)); ++i) {
      b.push_back(uint8_t(i * 40));
      b.push_back(uint8_t(i * 20));
      b.push_back(uint8_t(255 - i));
    }
  }
  // Bit 0 of flags turns transparency on and the bits from 2 up hold the disposal. The block
  // describes the image written after it, so call this before Image.
  void Control(int flags, int delay, int transparent) {
    b.insert(b.end(), {0x21, 0xF9, 4, uint8_t(flags)});
    Put16(&b, delay);
    b.insert(b.end(), {uint8_t(transparent), 0});
  }
  // Writes no local palette, so the frame uses the global one. Indices are encoded in the order
  // given: with interlaced set the caller's rows are taken to be in pass order already. min_code
  // is independent of the palette size, which lets a test encode indices past the palette.
  void Image(int x, int y, int w, int h, const Bytes& indices, bool interlaced = false,
             int min_code = 2, bool no_clear = false) {
    b.push_back(0x2C);
    Put16(&b, x);
    Put16(&b, y);
    Put16(&b, w);
    Put16(&b, h);
    b.push_back(interlaced ? 0x40 : 0);
    b.push_back(uint8_t(min_code));
    PutSubBlocks(&b, LzwEncode(indices, min_code, no_clear));
  }
  // Adds the trailer to a copy, so the writer's own bytes stay open for more blocks.
  Bytes End() {
    Bytes out = b;
    out.push_back(0x3B);
    return out;
  }
};

Bytes Ramp(int w, int h, int colours) {
  Bytes v(size_t(w * h));
  // The row number is added so that neighbouring rows differ even when the width is a multiple of
  // the colours. At width 4 with 4 colours the first row is 0, 3, 2, 1 and the second 1, 0, 3, 2;
  // without that term they would be equal.
  for (size_t i = 0; i < v.size(); ++i) v[i] = uint8_t((i * 7 + i / size_t(w)) % size_t(colours));
  return v;
}

// giflib's reading of one file: per frame rectangle, indices, palette and
// the control block's delay and disposal as this decoder maps them.
struct PeerFrame {
  // transparent is -1 when the frame has no control block or its transparency flag is off.
  int left, top, width, height, delay, disposal, transparent;
  bool has_control;
  Bytes indices, palette;
};

// Answers false when the file cannot be opened or parsed. Frames are appended to the caller's
// vector, and loop is -1 unless a loop block precedes an image.
bool ReadWithGiflib(const std::string& path, std::vector<PeerFrame>* frames, int* loop, int* sw,
                    int* sh) {
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  if (!gif) return false;
  // DGifSlurp reads the whole file and puts interlaced rows back in top-to-bottom order, so its
  // raster compares with the listener's placed pixels.
  if (DGifSlurp(gif) != GIF_OK) {
    DGifCloseFile(gif, &error);
    return false;
  }
  *sw = gif->SWidth;
  *sh = gif->SHeight;
  *loop = -1;
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& image = gif->SavedImages[i];
    PeerFrame f{image.ImageDesc.Left,
                image.ImageDesc.Top,
                image.ImageDesc.Width,
                image.ImageDesc.Height,
                0,
                1,
                -1,
                false,
                {},
                {}};
    GraphicsControlBlock gcb;
    if (DGifSavedExtensionToGCB(gif, i, &gcb) == GIF_OK) {
      f.delay = gcb.DelayTime <= 1 ? 10 : gcb.DelayTime;
      // Looks at the low two bits of the mode and turns 0 and 1 into 1: mode 6 gives 2, mode 4
      // gives 1.
      f.disposal = (gcb.DisposalMode & 3) >= 2 ? (gcb.DisposalMode & 3) : 1;
      f.transparent = gcb.TransparentColor;
      f.has_control = true;
    }
    // Copied, as DGifCloseFile frees the raster along with the rest.
    f.indices.assign(image.RasterBits, image.RasterBits + size_t(f.width) * size_t(f.height));
    const ColorMapObject* map =
        image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
    for (int c = 0; map && c < map->ColorCount; ++c) {
      f.palette.push_back(map->Colors[c].Red);
      f.palette.push_back(map->Colors[c].Green);
      f.palette.push_back(map->Colors[c].Blue);
    }
    // giflib keeps the application name and the data sub-block as two consecutive entries, so the
    // loop stops one short to look at e + 1. In that data, byte 0 is the sub-block's id and bytes
    // 1 and 2 are the count, low byte first.
    for (int e = 0; e + 1 < image.ExtensionBlockCount; ++e) {
      const ExtensionBlock& block = image.ExtensionBlocks[e];
      if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
          std::memcmp(block.Bytes, "NETSCAPE2.0", 11) == 0 &&
          image.ExtensionBlocks[e + 1].ByteCount >= 3)
        *loop = image.ExtensionBlocks[e + 1].Bytes[1] | image.ExtensionBlocks[e + 1].Bytes[2] << 8;
    }
    frames->push_back(std::move(f));
  }
  DGifCloseFile(gif, &error);
  return true;
}

// Pillow and ImageMagick write these; every disposal, transparency, loop
// counts, frames smaller than the screen, interlaced and not.
const char* kMakeFixtures = R"(
import sys, subprocess
from PIL import Image
d = sys.argv[1]
def frame(w, h, seed, mode='P'):
    im = Image.new('RGB', (w, h))
    im.putdata([((x * 37 + seed * 50) % 256, (y * 23 + seed * 90) % 256, ((x ^ y) * 5 + seed) % 256)
                for y in range(h) for x in range(w)])
    return im.quantize(colors=200 if seed % 2 else 16)
frame(61, 47, 1).save(d + '/still.gif')
frame(70, 40, 2).save(d + '/still87.gif', interlace=False)
frame(33, 80, 3).save(d + '/interlaced.gif', interlace=True)
first = frame(48, 36, 0).convert('RGB')
base = [first]
for i in range(1, 4):
    im = first.copy()
    im.paste(frame(23, 15, i).convert('RGB'), (7 + i, 5 + 2 * i))
    base.append(im)
base[0].save(d + '/anim.gif', save_all=True, append_images=base[1:], duration=[0, 20, 130, 70],
             loop=3, disposal=[0, 1, 2, 3], transparency=5)
subprocess.check_call(['convert-im6.q16', '-size', '40x30', 'xc:red', '-size', '12x9', 'xc:blue',
    '-geometry', '+5+7', '-compose', 'copy', '-composite', '(', '-size', '20x10', 'xc:green', '-repage',
    '+9+11', ')', '(', '-size', '40x30', 'gradient:yellow-navy', '-dispose', 'Previous', ')',
    '-dispose', 'Background', '-delay', '7', '-loop', '0', d + '/magick.gif'])
)";

// The fixtures are written once for the suite into a temporary directory, since making them starts
// Python and ImageMagick; the tests just read them.
class GifPeerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new std::string(testing::TempDir() + "/gif_fixtures_XXXXXX");
    // mkdtemp replaces the X's in the string itself, so from here on dir_ holds the real directory
    // name.
    ASSERT_NE(mkdtemp(dir_->data()), nullptr);
    nimbo_testing::OneShotOracle oracle;
    ASSERT_TRUE(oracle.Run({"/usr/bin/python3", "-c", kMakeFixtures, *dir_}, {})) << oracle.Error();
  }
  static void TearDownTestSuite() {
    std::system(("rm -rf " + *dir_).c_str());
    delete dir_;
  }
  static std::string* dir_;
};
std::string* GifPeerTest::dir_ = nullptr;

TEST_F(GifPeerTest, FramesEqualGiflibs) {
  for (const char* name :
       {"still.gif", "still87.gif", "interlaced.gif", "anim.gif", "magick.gif"}) {
    SCOPED_TRACE(name);
    const std::string path = *dir_ + "/" + name;
    std::vector<PeerFrame> peer;
    int loop = 0, sw = 0, sh = 0;
    ASSERT_TRUE(ReadWithGiflib(path, &peer, &loop, &sw, &sh));
    RecordingListener listener;
    ASSERT_EQ(DecodeWhole(ReadFile(path), &listener), 0);
    EXPECT_EQ(listener.done, 1);
    // Checks the fixture, not the decoder: it must contain disposals 2 and 3, a frame smaller than
    // the screen and a nonzero offset, or the comparisons below would not exercise them.
    if (std::string(name) == "anim.gif") {
      ASSERT_EQ(peer.size(), 4u);
      EXPECT_EQ(peer[2].disposal, 2);
      EXPECT_EQ(peer[3].disposal, 3);
      EXPECT_LT(peer[1].width, 48);  // Pillow keeps only what changed
      EXPECT_NE(peer[3].left, 0);
    }
    if (std::string(name) == "magick.gif") {
      EXPECT_EQ(peer.size(), 3u);
    }
    EXPECT_EQ(listener.loop, loop);
    ASSERT_EQ(listener.frames.size(), peer.size());
    for (size_t i = 0; i < peer.size(); ++i) {
      SCOPED_TRACE(i);
      const ImageFrameInfo& info = listener.frames[i].info;
      // The offset goes unchecked in one case: a first frame with the same size as the screen.
      if (i > 0 || peer[i].width != sw || peer[i].height != sh) {
        EXPECT_EQ(info.left, peer[i].left);
        EXPECT_EQ(info.top, peer[i].top);
      }
      EXPECT_EQ(info.width, peer[i].width);
      EXPECT_EQ(info.height, peer[i].height);
      // Without a control block the expected delay depends on the position: 0 for the first frame,
      // 10 for later ones.
      EXPECT_EQ(info.delay, peer[i].has_control ? peer[i].delay : i == 0 ? 0 : 10);
      EXPECT_EQ(info.disposal, peer[i].disposal);
      EXPECT_EQ(info.transparent, peer[i].transparent >= 0);
      // With transparency off giflib's reading is -1, while the decoder still reports the index
      // field, so the index is compared just when it is in use.
      if (peer[i].transparent >= 0) {
        EXPECT_EQ(info.transparentIndex, peer[i].transparent);
      }
      EXPECT_EQ(listener.frames[i].palette, peer[i].palette);
      EXPECT_EQ(listener.frames[i].pixels, peer[i].indices);
    }
  }
}

// However the bytes are split, the callbacks must come in the same order with the same values.
// This catches state lost between Decode calls and rows or frames reported twice.
TEST_F(GifPeerTest, EveryCutDecodesAsTheWhole) {
  for (const char* name : {"anim.gif", "interlaced.gif", "magick.gif"}) {
    SCOPED_TRACE(name);
    const Bytes bytes = ReadFile(*dir_ + "/" + name);
    RecordingListener whole;
    ASSERT_EQ(DecodeWhole(bytes, &whole), 0);
    // The step keeps this to at most 97 cuts whatever the file size: 5000 bytes give a step of 52
    // and cuts at 1, 53, 105 and so on.
    for (size_t cut = 1; cut < bytes.size(); cut += bytes.size() / 97 + 1) {
      RecordingListener listener;
      GifDecoder decoder(&listener, 1);
      ASSERT_EQ(Feed(&decoder, bytes, {cut}), 0);
      ASSERT_EQ(listener.log.str(), whole.log.str()) << cut;
    }
    // A cut after each byte but the last, so each round adds exactly one byte.
    std::vector<size_t> every;
    for (size_t i = 1; i < bytes.size(); ++i) every.push_back(i);
    RecordingListener bytewise;
    GifDecoder decoder(&bytewise, 1);
    ASSERT_EQ(Feed(&decoder, bytes, every), 0);
    EXPECT_EQ(bytewise.log.str(), whole.log.str());
  }
}

TEST_F(GifPeerTest, PeekSizeAnswersTheCorrectedScreen) {
  const Bytes bytes = ReadFile(*dir_ + "/anim.gif");
  GifDecoderFactory factory;
  int32_t w = 0, h = 0;
  EXPECT_EQ(factory.PeekSize(bytes.data(), int32_t(bytes.size()), &w, &h), 1);
  EXPECT_EQ(w, 48);
  EXPECT_EQ(h, 36);
  // Only the screen descriptor: the decoder needs more, the screen is the size.
  EXPECT_EQ(factory.PeekSize(bytes.data(), 13, &w, &h), 1);
  // Only creation is checked; this decoder is given no bytes.
  Own<ImageDecoder> made(factory.CreateDecoder(nullptr));
  EXPECT_NE(made, nullptr);
}

TEST(GifDecoderTest, ScreenSizeCorrection) {
  struct Case {
    const char* version;
    int sw, sh, x, y, w, h;
    // The expected screen and offset. Where the screen is corrected it takes the frame's own size,
    // not the union of both: a 40x6 frame on a 30x20 screen gives 40x6, not 40x20.
    int screen_w, screen_h, left, top;
  } cases[] = {
      {"GIF87a", 30, 20, 10, 10, 20, 10, 20, 10, 0,
       0},  // ends at the corner: moved, screen shrinks
      {"GIF89a", 30, 20, 10, 10, 20, 10, 30, 20, 10, 10},  // 89a keeps both
      {"GIF87a", 30, 20, 0, 0, 8, 6, 8, 6, 0, 0},  // at the origin, 87a takes the frame's size
      {"GIF89a", 30, 20, 0, 0, 8, 6, 30, 20, 0, 0},
      {"GIF89a", 30, 20, 0, 0, 40, 6, 40, 6, 0, 0},    // wider than the screen
      {"GIF89a", 30, 20, 25, 3, 10, 4, 10, 4, 25, 3},  // past the right edge, keeps its offset
      {"GIF89a", 0, 0, 0, 0, 5, 4, 5, 4, 0, 0},
  };
  for (const Case& c : cases) {
    GifWriter writer(c.version, c.sw, c.sh);
    writer.Image(c.x, c.y, c.w, c.h, Ramp(c.w, c.h, 4));
    RecordingListener listener;
    ASSERT_EQ(DecodeWhole(writer.End(), &listener), 0);
    EXPECT_EQ(listener.width, c.screen_w) << c.version << c.x;
    EXPECT_EQ(listener.height, c.screen_h);
    ASSERT_EQ(listener.frames.size(), 1u);
    EXPECT_EQ(listener.frames[0].info.left, c.left);
    EXPECT_EQ(listener.frames[0].info.top, c.top);
    EXPECT_EQ(listener.frames[0].pixels, Ramp(c.w, c.h, 4));
  }
  // Neither the screen nor the frame offers a size to fall back on, so decoding fails. The single
  // index is there because LzwEncode needs at least one.
  GifWriter zero("GIF89a", 0, 0);
  zero.Image(0, 0, 0, 0, Bytes{0});
  RecordingListener listener;
  EXPECT_EQ(DecodeWhole(zero.End(), &listener), -1);
}

TEST(GifDecoderTest, DelaysAndDisposals) {
  GifWriter writer("GIF89a", 4, 4);
  writer.Image(0, 0, 4, 4, Ramp(4, 4, 4));  // no control block: delay 0
  writer.Image(0, 0, 4, 4, Ramp(4, 4, 4));  // none again: the defaults, 10 and keep
  writer.Control(6 << 2 | 1, 0, 3);         // disposal field 6 reads as 2; delay 0 as 10
  writer.Image(0, 0, 4, 4, Ramp(4, 4, 4));
  // Flags of 12 hold disposal 3 with the transparency bit clear; a delay of 1 reads as 10, just as
  // 0 does.
  writer.Control(3 << 2, 1, 0);
  writer.Image(0, 0, 4, 4, Ramp(4, 4, 4));
  writer.Control(0, 250, 0);
  writer.Image(0, 0, 4, 4, Ramp(4, 4, 4));
  RecordingListener listener;
  ASSERT_EQ(DecodeWhole(writer.End(), &listener), 0);
  // Columns are delay, disposal, transparent flag and transparent index.
  const int expected[][4] = {
      {0, 1, 0, 0}, {10, 1, 0, 0}, {10, 2, 1, 3}, {10, 3, 0, 0}, {250, 1, 0, 0}};
  ASSERT_EQ(listener.frames.size(), 5u);
  for (size_t i = 0; i < 5; ++i) {
    const ImageFrameInfo& f = listener.frames[i].info;
    EXPECT_EQ(f.delay, expected[i][0]) << i;
    EXPECT_EQ(f.disposal, expected[i][1]) << i;
    EXPECT_EQ(f.transparent, expected[i][2]) << i;
    EXPECT_EQ(f.transparentIndex, expected[i][3]) << i;
  }
}

TEST(GifDecoderTest, InterlacedRowsArriveByPass) {
  // 16 fills all four passes evenly, 1 leaves the last three empty, and 5 gives the row order 0,
  // 4, 2, 1, 3.
  for (int h : {16, 1, 5}) {
    GifWriter writer("GIF89a", 3, h);
    writer.Image(0, 0, 3, h, Ramp(3, h, 4), true);
    RecordingListener listener;
    ASSERT_EQ(DecodeWhole(writer.End(), &listener), 0);
    ASSERT_EQ(listener.frames.size(), 1u);
    std::vector<std::pair<int32_t, int32_t>> expected;
    const int passes[4][3] = {{0, 8, 8}, {4, 8, 4}, {2, 4, 2}, {1, 2, 1}};
    for (const auto& pass : passes)
      for (int row = pass[0]; row < h; row += pass[1]) expected.push_back({row, pass[2]});
    EXPECT_EQ(listener.frames[0].rows, expected) << h;
    // Rows went where they belong, so the stream's order is undone.
    Bytes stream_order = Ramp(3, h, 4), placed(stream_order.size());
    // The i-th row of the stream belongs at the line of the i-th call; 3 is the row width in
    // bytes. At height 5 the second stream row lands in row 4.
    for (size_t i = 0; i < expected.size(); ++i)
      std::memcpy(&placed[size_t(expected[i].first) * 3], &stream_order[i * 3], 3);
    EXPECT_EQ(listener.frames[0].pixels, placed);
  }
}

TEST(GifDecoderTest, LoopBlocks) {
  // The data sub-block holds id 1 and the count bytes 5 and 1, low byte first: 5 + 256 = 261.
  const Bytes loop_id1 = {0x21, 0xFF, 11,  'N', 'E', 'T', 'S', 'C', 'A', 'P',
                          'E',  '2',  '.', '0', 3,   1,   5,   1,   0};
  // Byte 15 is the sub-block's id and byte 5 a letter of the application name. Changing either
  // must leave the loop count unset, which the listener shows as -1.
  Bytes other_id = loop_id1;
  other_id[15] = 2;
  Bytes other_app = loop_id1;
  other_app[5] = 'X';
  for (const auto& [block, loop] : {std::pair{loop_id1, 261}, {other_id, -1}, {other_app, -1}}) {
    GifWriter writer("GIF89a", 2, 2);
    writer.b.insert(writer.b.end(), block.begin(), block.end());
    // A comment and a plain text extension, the latter with two sub-blocks, that the decoder has
    // to step over to reach the image.
    writer.b.insert(writer.b.end(),
                    {0x21, 0xFE, 3, 'a', 'b', 'c', 0, 0x21, 0x01, 2, 9, 9, 1, 7, 0});
    writer.Image(0, 0, 2, 2, Ramp(2, 2, 4));
    RecordingListener listener;
    ASSERT_EQ(DecodeWhole(writer.End(), &listener), 0);
    EXPECT_EQ(listener.loop, loop);
    EXPECT_EQ(listener.frames.size(), 1u);
  }
}

TEST(GifDecoderTest, OneFramePerCallWhileMoreComes) {
  GifWriter writer("GIF89a", 5, 3);
  for (int i = 0; i < 3; ++i) writer.Image(0, 0, 5, 3, Ramp(5, 3, 4));
  const Bytes bytes = writer.End();
  RecordingListener listener;
  GifDecoder decoder(&listener, 1);
  // All bytes are present, but the nonzero last argument says more may come, and that makes the
  // decoder stop early.
  const int32_t left = decoder.Decode(bytes.data(), int32_t(bytes.size()), 1);
  // Stopped right after the second descriptor, that frame started.
  const size_t frame_bytes = (bytes.size() - 13 - 12 - 1) / 3;
  // Consumed so far are 13 bytes of header and screen descriptor, 12 of palette, one whole frame
  // and the 10 bytes of the second image descriptor. The three frames are identical, so each takes
  // a third of what lies between palette and trailer.
  EXPECT_EQ(left, int32_t(bytes.size() - 13 - 12 - frame_bytes - 10));
  ASSERT_EQ(listener.frames.size(), 2u);
  EXPECT_EQ(listener.frames[0].rows.size(), 3u);
  EXPECT_TRUE(listener.frames[1].rows.empty());
  // The unconsumed bytes are the tail of the buffer. With a last argument of 0, one call finishes
  // the second frame, decodes the third and reports the end.
  EXPECT_EQ(decoder.Decode(bytes.data() + bytes.size() - left, left, 0), 0);
  EXPECT_EQ(listener.frames.size(), 3u);
  EXPECT_EQ(listener.done, 1);
}

TEST(GifDecoderTest, FullTableWithoutClearKeepsTwelveBitCodes) {
  const int w = 300, h = 200;
  // Entries 18 to 4095 are added one per code written, so 60,000 noisy pixels fill the table long
  // before the end and the rest relies on 12-bit codes without a clear.
  Bytes indices(size_t(w * h));
  uint32_t seed = 1;
  for (auto& v : indices) {
    seed = seed * 1103515245 + 12345;
    // Takes bits 16 to 19, as the low bits of this kind of generator repeat after a few steps. The
    // fixed seed gives the same picture on each run.
    v = uint8_t((seed >> 16) % 16);
  }
  GifWriter writer("GIF89a", w, h, 3);
  writer.Image(0, 0, w, h, indices, false, 4, true);
  RecordingListener listener;
  ASSERT_EQ(DecodeWhole(writer.End(), &listener), 0);
  ASSERT_EQ(listener.frames.size(), 1u);
  EXPECT_EQ(listener.frames[0].pixels, indices);
}

TEST(GifDecoderTest, IndicesPastThePaletteShowTheTransparentIndex) {
  const Bytes wide = {0, 1, 2, 3, 7, 5, 1, 0};
  GifWriter past("GIF89a", 4, 2, 1);  // four colours, codes of three bits
  past.Control(1, 5, 2);
  past.Image(0, 0, 4, 2, wide, false, 3);
  RecordingListener listener;
  ASSERT_EQ(DecodeWhole(past.End(), &listener), 0);
  // 7 and 5 lie past the four colours and become 2, the transparent index set by the control
  // block; the other indices are unchanged.
  EXPECT_EQ(listener.frames[0].pixels, (Bytes{0, 1, 2, 3, 2, 2, 1, 0}));
}

TEST(GifDecoderTest, Failures) {
  GifWriter header("GIF89a", 4, 4);
  RecordingListener a;
  EXPECT_EQ(DecodeWhole(header.b, &a), -1);  // no image descriptor
  Bytes bad_version = header.End();
  bad_version[4] = '8';
  RecordingListener b;
  EXPECT_EQ(DecodeWhole(bad_version, &b), -1);
  GifWriter unknown("GIF89a", 4, 4);
  unknown.b.push_back(0x99);
  RecordingListener c;
  EXPECT_EQ(DecodeWhole(unknown.End(), &c), -1);
  GifWriter control("GIF89a", 4, 4);
  // The control block declares 5 data bytes where the format has 4.
  control.b.insert(control.b.end(), {0x21, 0xF9, 5, 0, 0, 0, 0, 0, 0});
  RecordingListener d;
  EXPECT_EQ(DecodeWhole(control.End(), &d), -1);
  // A first code that is not yet defined.
  GifWriter lzw("GIF89a", 4, 4);
  // The minimum code size is 2, so codes start at 3 bits and 0x07 reads as code 7. Just after the
  // start the first free code is 6, so 7 refers to nothing.
  lzw.b.insert(lzw.b.end(), {0x2C, 0, 0, 0, 0, 4, 0, 4, 0, 0, 2, 1, 0x07, 0, 0x3B});
  RecordingListener e;
  EXPECT_EQ(DecodeWhole(lzw.b, &e), -1);
  // Out-of-range code sizes skip the data; trailing bytes after the end are ignored.
  GifWriter skipped("GIF89a", 4, 4);
  skipped.b.insert(skipped.b.end(),
                   {0x2C, 0, 0, 0, 0, 4, 0, 4, 0, 0, 12, 2, 0xAA, 0xBB, 0, 0x3B, 0xEE});
  RecordingListener f;
  EXPECT_EQ(DecodeWhole(skipped.b, &f), 0);
  // The frame is still announced and the end reported, although no row can be shown.
  EXPECT_EQ(f.frames.size(), 1u);
  EXPECT_TRUE(f.frames[0].rows.empty());
  EXPECT_EQ(f.done, 1);
}

TEST(GifDecoderTest, MemoryFailuresAnswerMinusTwo) {
  GifWriter writer("GIF89a", 9, 7);
  writer.Image(0, 0, 9, 7, Ramp(9, 7, 4));
  writer.b.push_back(0x2C);
  // The 0x81 flags give the second frame a local palette of 4 colours, the 12 bytes that follow,
  // so this path is swept for failures too.
  const Bytes local = {0, 0, 0, 0, 9, 0, 7, 0, 0x81};
  writer.b.insert(writer.b.end(), local.begin(), local.end());
  for (int i = 0; i < 12; ++i) writer.b.push_back(uint8_t(i));
  writer.b.push_back(2);
  PutSubBlocks(&writer.b, LzwEncode(Ramp(9, 7, 4), 2, false));
  const Bytes bytes = writer.End();
  RecordingListener whole;
  ASSERT_EQ(DecodeWhole(bytes, &whole), 0);
  ASSERT_EQ(whole.frames.size(), 2u);
  // The listener counts without allocating, so every failure is the decoder's.
  struct Counting final : ImageDecoderListener {
    void OnLineReady(const void*, int32_t, int32_t) override { ++rows; }
    int32_t OnSize(int32_t, int32_t) override { return 1; }
    Status OnFrameStart(const ImageFrameInfo*) override { return STATUS_OK; }
    void SetLoopCount(int32_t) override {}
    void OnImageDone() override {}
    int rows = 0;
  };
  const uint64_t runs = SweepAllocationFailures([&] {
    Counting listener;
    Own<GifDecoder> decoder = MakeOwn<GifDecoder>(&listener, 1);
    // Here the decoder itself could not be allocated, so there is no answer to check.
    if (!decoder) return;
    const int32_t answer = decoder->Decode(bytes.data(), int32_t(bytes.size()), 0);
    if (!CoreAllocator::InjectedFailureHit()) {
      // Two frames of 7 rows each: a run without an injected failure must show the full picture.
      EXPECT_EQ(listener.rows, 14);
    }
    if (CoreAllocator::InjectedFailureHit()) {
      // Once an allocation has failed, the call must answer -2, not success with rows missing.
      EXPECT_EQ(answer, -2);
    }
  });
  // Guards against a sweep that ends at once and so tests nothing.
  EXPECT_GE(runs, 4u);
}

}  // namespace
