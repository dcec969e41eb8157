// The PNG decoder core against libpng on every colour type, depth and
// interlace, each transparency form, unknown critical chunks and bad
// checksums, in streams a small zlib writer makes here (every filter type
// in turn) and files Pillow and ImageMagick write; fed whole and byte by
// byte; the size limits, the interlace blocks and memory failures.
#include "core/graphics/decoders/png_decoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/graphics/tests/decoders/libpng_rgba.h"
#include "testing/one_shot_oracle.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Decoded RGBA, from whatever form the batches took, and how they came.
struct Decoded {
  // Stays -1 on a result filled by libpng, as only Decode sets it, so the status of a libpng
  // result must not be compared.
  int32_t status = -1;
  int32_t width = 0, height = 0;
  Bytes rgba;
  // Counts only batches that carried rows; steps that merely took in input are left out.
  int32_t batches = 0;
  // This and hasAlpha are -1 until a batch with rows arrives, so a decode that gave no pixels
  // matches neither 0 nor 1 in the tests.
  int32_t indexed = -1;
  int32_t hasAlpha = -1;
};

// Paints one batch onto the full picture, turning either pixel form into RGBA. A later batch
// overwrites the rows it covers, which is how interlaced images sharpen in place. The picture is
// sized by the first batch with rows, and later batches must have the same width and height.
void Absorb(const PngRowBatch& b, Decoded* out) {
  // An empty batch leaves the size, form and count as they were, so the other fields of such a
  // batch are not read.
  if (b.rowCount == 0) return;
  ++out->batches;
  if (out->rgba.empty()) {
    out->width = b.width;
    out->height = b.height;
    out->rgba.assign(size_t(b.width) * size_t(b.height) * 4, 0);
  }
  // These two describe the latest batch with rows. A picture that begins as palette indices and
  // ends as 32-bit pixels is therefore reported as not indexed.
  out->indexed = b.palette != nullptr;
  out->hasAlpha = b.hasAlpha;
  for (int32_t r = 0; r < b.rowCount; ++r) {
    for (int32_t x = 0; x < b.width; ++x) {
      // The batch's own rows count from 0 while the picture's count from firstRow: with firstRow
      // 5, r = 2 reads the batch's third row and writes picture row 7.
      uint8_t* px = &out->rgba[(size_t(b.firstRow + r) * size_t(b.width) + size_t(x)) * 4];
      if (b.palette) {
        const uint8_t index = b.rows[size_t(r) * size_t(b.width) + size_t(x)];
        // The palette holds three bytes an entry, in RGB order. An index at or past paletteCount
        // copies nothing, so the pixel keeps its earlier colour, which is black if it was never
        // painted.
        if (index < b.paletteCount) std::memcpy(px, b.palette + 3 * index, 3);
        // Indexed output can express one fully clear index at most, so alpha here is either 0 or
        // 255. Partial alpha has to arrive in the 32-bit form.
        px[3] = b.transparent && index == b.transparentIndex ? 0 : 255;
      } else {
        // Rows are packed at four bytes a pixel with no padding, in blue, green, red, alpha order.
        // Red and blue change places to match libpng's output, and alpha is copied without scaling
        // the colours.
        const uint8_t* p = b.rows + (size_t(r) * size_t(b.width) + size_t(x)) * 4;
        px[0] = p[2];
        px[1] = p[1];
        px[2] = p[0];
        px[3] = p[3];
      }
    }
  }
}

// Feeds pieces of the given size, looping while the core asks to be called again.
Decoded Decode(const Bytes& bytes, size_t piece) {
  Decoded out;
  PngInput input;
  size_t at = 0;
  int32_t status = PNG_NEED_DATA;
  while (status == PNG_NEED_DATA || status == PNG_CALL_AGAIN) {
    // New input is given only when it is asked for. After PNG_CALL_AGAIN the data and length stay
    // as the step left them, since unread bytes may remain there.
    if (status == PNG_NEED_DATA) {
      // Running out of bytes leaves the status at PNG_NEED_DATA, which is how a truncated stream
      // is reported to the caller.
      if (at >= bytes.size()) break;
      // The last piece may be shorter than the others. The piece size must be at least 1 for a
      // stream with bytes in it, or the position would not advance.
      const size_t n = std::min(piece, bytes.size() - at);
      input.data = bytes.data() + at;
      input.length = int32_t(n);
      at += n;
    }
    PngRowBatch batch;
    status = PngDecodeStep(&input, &batch);
    EXPECT_EQ(batch.valid, 1);
    // This relies on the numeric order of the status codes: with a status above PNG_NEED_DATA the
    // batch is dropped unread, though it is still released below.
    if (status <= PNG_NEED_DATA) Absorb(batch, &out);
    batch.Release();
  }
  out.status = status;
  // The decoder state lives in input across all the steps, so it is freed once, after the loop,
  // whatever the outcome.
  PngDecoderState::Free(input.state);
  return out;
}

// Fills only the pixels and the size. The status, batch count and form fields keep their defaults,
// so tests compare only the pixels and size with this result.
bool ReadWithLibpng(const Bytes& bytes, Decoded* out) {
  return ReadRgbaWithLibpng(bytes, &out->rgba, &out->width, &out->height);
}

// Writes PNG streams of every kind: random samples, the filter types in
// turn, optional transparency (before or after the image data), an unknown
// critical chunk, a broken checksum.
const char* kWriter = R"(
import sys, zlib, struct, random, json
d = sys.argv[1]
random.seed(7)
def chunk(kind, data, good=True):
    crc = zlib.crc32(kind + data) & 0xffffffff
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', crc if good else crc ^ 1)
def paeth(a, b, c):
    p = a + b - c; pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    return a if pa <= pb and pa <= pc else (b if pb <= pc else c)
def filt(rows, bpp):
    out = b''; prev = bytes(len(rows[0])) if rows else b''
    for i, row in enumerate(rows):
        t = i % 5; f = bytearray()
        for j, x in enumerate(row):
            a = row[j - bpp] if j >= bpp else 0; b = prev[j]; c = prev[j - bpp] if j >= bpp else 0
            f.append((x - [0, a, b, (a + b) // 2, paeth(a, b, c)][t]) & 255)
        out += bytes([t]) + bytes(f); prev = row
    return out
PASSES = [(0, 8, 0, 8), (0, 8, 4, 8), (4, 8, 0, 4), (0, 4, 2, 4), (2, 4, 0, 2), (0, 2, 1, 2), (1, 2, 0, 1)]
CH = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}
def pack(samples, depth):
    if depth == 8: return bytes(samples)
    if depth == 16: return b''.join(struct.pack('>H', s) for s in samples)
    out = bytearray(); per = 8 // depth
    for i in range(0, len(samples), per):
        byte = 0
        for k in range(per):
            s = samples[i + k] if i + k < len(samples) else 0
            byte |= s << (8 - depth * (k + 1))
        out.append(byte)
    return bytes(out)
def make(name, w, h, ct, depth, interlace=0, trns=None, trns_after=False, palette_size=None, extra=b'', bad_crc=False,
         trns_between=False):
    ch = CH[ct]; top = (1 << depth) - 1
    if ct == 3: top = (palette_size or (1 << depth)) - 1
    px = [[random.randint(0, top) for _ in range(w * ch)] for _ in range(h)]
    bpp = max(1, depth * ch // 8)
    if interlace:
        raw = b''
        for (r0, rs, c0, cs) in PASSES:
            cols = list(range(c0, w, cs)); rws = list(range(r0, h, rs))
            if not cols or not rws: continue
            raw += filt([pack([px[y][x * ch + k] for x in cols for k in range(ch)], depth) for y in rws], bpp)
    else:
        raw = filt([pack(row, depth) for row in px], bpp)
    s = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, depth, ct, 0, 0, interlace))
    s += chunk(b'gAMA', struct.pack('>I', 45455)) + extra
    if ct == 3:
        n = palette_size or (1 << depth)
        s += chunk(b'PLTE', bytes(random.randint(0, 255) for _ in range(3 * n)))
    if trns is not None and not trns_after and not trns_between: s += chunk(b'tRNS', trns)
    data = zlib.compress(raw, 6)
    half = len(data) // 2
    s += chunk(b'IDAT', data[:half], not bad_crc)
    if trns_between: s += chunk(b'tRNS', trns)
    s += chunk(b'IDAT', data[half:])
    if trns is not None and trns_after: s += chunk(b'tRNS', trns)
    s += chunk(b'IEND', b'')
    open(d + '/' + name + '.png', 'wb').write(s)
names = []
def add(name, *a, **k):
    make(name, *a, **k); names.append(name)
for ct, depths in [(0, [1, 2, 4, 8, 16]), (2, [8, 16]), (3, [1, 2, 4, 8]), (4, [8, 16]), (6, [8, 16])]:
    for depth in depths:
        for il in (0, 1):
            for (w, h) in [(1, 1), (2, 2), (13, 11), (71, 40)]:
                add('c%d_d%d_i%d_%dx%d' % (ct, depth, il, w, h), w, h, ct, depth, il)
add('big_rgba', 301, 257, 6, 8)
add('big_interlaced', 300, 199, 2, 16, 1)
add('grey16_key', 9, 7, 0, 16, trns=struct.pack('>H', 0))
add('grey8_key_before', 9, 7, 0, 8, trns=struct.pack('>H', 3))
add('grey4_key_after', 17, 5, 0, 4, trns=struct.pack('>H', 5), trns_after=True)
add('rgb8_key', 9, 7, 2, 8, trns=struct.pack('>HHH', 1, 0, 1))
add('rgb16_key', 9, 7, 2, 16, trns=struct.pack('>HHH', 0, 0, 0))
add('pal_zero', 16, 9, 3, 2, trns=b'\x00')
add('pal_alpha', 16, 9, 3, 4, 1, trns=bytes([0, 80, 160]))
add('pal_short', 16, 9, 3, 8, palette_size=5)
add('critical', 10, 10, 2, 8, extra=chunk(b'ABCD', b'unknown critical'))
add('bad_crc', 10, 10, 6, 8, bad_crc=True)
# Turns indices into 32-bit pixels halfway; libpng refuses it.
make('between', 40, 30, 3, 8, 1, trns=bytes([0, 80, 160]), trns_between=True)
print(json.dumps(names))
)";

// Pillow and ImageMagick's files: their filters, compression and chunk layout.
const char* kTools = R"(
import sys, subprocess
from PIL import Image
d = sys.argv[1]
im = Image.new('RGB', (2000, 1500))
im.putdata([((x * 7) & 255, (y * 3) & 255, (x ^ y) & 255) for y in range(1500) for x in range(2000)])
im.save(d + '/pillow_rgb.png')
im.convert('RGBA').save(d + '/pillow_rgba.png')
im.resize((97, 61)).convert('P', palette=Image.ADAPTIVE, colors=30).save(d + '/pillow_p.png', bits=5)
im.resize((50, 30)).convert('L').save(d + '/pillow_l.png')
im.resize((50, 30)).convert('LA').save(d + '/pillow_la.png')
Image.new('RGBA', (2000, 100), (9, 8, 7, 6)).save(d + '/pillow_flat.png')
subprocess.check_call(['convert-im6.q16', '-size', '123x77', 'gradient:red-blue', '-depth', '16',
                       '-interlace', 'PNG', 'PNG48:' + d + '/magick48.png'])
subprocess.check_call(['convert-im6.q16', '-size', '64x33', 'plasma:', '-alpha', 'set', '-channel', 'A',
                       '-evaluate', 'set', '60%', '-depth', '16', 'PNG64:' + d + '/magick64.png'])
print('["pillow_flat", "pillow_rgb", "pillow_rgba", "pillow_p", "pillow_l", "pillow_la", "magick48", "magick64"]')
)";

// A file that cannot be opened gives an empty vector rather than an error, which is why
// ExpectLikeLibpng checks for emptiness before decoding.
Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Collects the quoted strings of a flat JSON list: ["a", "b"] has quotes at 1, 3, 6 and 8 and
// gives a and b. It knows no escapes and needs the quotes in pairs, which the scripts' plain names
// satisfy.
std::vector<std::string> Names(const std::string& json) {
  std::vector<std::string> names;
  for (size_t at = json.find('"'); at != std::string::npos; at = json.find('"', at + 1)) {
    const size_t end = json.find('"', at + 1);
    names.push_back(json.substr(at + 1, end - at - 1));
    // Moves to the closing quote, so that the next search starts past it and does not take it for
    // an opening one.
    at = end;
  }
  return names;
}

// libpng refuses a critical chunk it does not know; it reads the rest.
Bytes WithoutChunk(Bytes bytes, const char* type) {
  // The walk starts after the 8-byte signature. Each chunk has 12 bytes besides its data: length,
  // type and checksum, 4 bytes each.
  for (size_t at = 8; at + 12 <= bytes.size();) {
    // The length is big-endian and counts the data alone, not the 12 bytes around it.
    const size_t length = size_t(bytes[at]) << 24 | size_t(bytes[at + 1]) << 16 |
                          size_t(bytes[at + 2]) << 8 | bytes[at + 3];
    if (std::memcmp(&bytes[at + 4], type, 4) == 0) {
      // Removes the whole chunk. The writer's ABCD chunk has 16 bytes of data, so 28 bytes go.
      bytes.erase(bytes.begin() + long(at), bytes.begin() + long(at + 12 + length));
      break;
    }
    at += 12 + length;
  }
  // Without a match the bytes come back unchanged. The parameter is a copy, so the caller's stream
  // keeps the chunk and can still be fed to the decoder.
  return bytes;
}

// Colours only: a transparency chunk after the image data reaches only the
// batches that follow it.
bool SameColours(const Bytes& a, const Bytes& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // Every fourth byte, at 3, 7, 11 and so on, is alpha and is passed over.
    if (i % 4 != 3 && a[i] != b[i]) return false;
  }
  return true;
}

// Runs both Python scripts once for the whole suite and leaves their files in one temporary
// directory. The tests only read them, so they can run in any order.
class PngPeerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // mkdtemp replaces the six X characters inside this string, so from the next line on it holds
    // the real directory name.
    dir_ = new std::string(testing::TempDir() + "/png_fixtures_XXXXXX");
    ASSERT_NE(mkdtemp(dir_->data()), nullptr);
    nimbo_testing::OneShotOracle writer;
    ASSERT_TRUE(writer.Run({"/usr/bin/python3", "-c", kWriter, *dir_}, {})) << writer.Error();
    // The script also writes between.png but does not list it, since libpng refuses that file and
    // could not serve as its reference. One test opens it by name instead.
    written_ = new std::vector<std::string>(Names(writer.Output()));
    nimbo_testing::OneShotOracle tools;
    ASSERT_TRUE(tools.Run({"/usr/bin/python3", "-c", kTools, *dir_}, {}, 120000)) << tools.Error();
    made_ = new std::vector<std::string>(Names(tools.Output()));
  }
  static void TearDownTestSuite() {
    // The directory has to go before dir_ is deleted, as the command is built from that string.
    std::system(("rm -rf " + *dir_).c_str());
    delete dir_;
    // If the setup stopped early, this and made_ are still null, which delete accepts.
    delete written_;
    delete made_;
  }
  // A failed ASSERT in here leaves only this helper, so the calling loop goes on to the next file.
  // SCOPED_TRACE puts the file's name in the messages.
  static void ExpectLikeLibpng(const std::string& name, bool bytewise) {
    SCOPED_TRACE(name);
    const Bytes bytes = ReadFile(*dir_ + "/" + name + ".png");
    ASSERT_FALSE(bytes.empty());
    Decoded peer;
    // Only libpng's copy loses the unknown critical chunk. The decoder below gets the full stream
    // and must skip the chunk by itself.
    ASSERT_TRUE(ReadWithLibpng(WithoutChunk(bytes, "ABCD"), &peer));
    const Decoded whole = Decode(bytes, bytes.size());
    ASSERT_EQ(whole.status, PNG_COMPLETE);
    EXPECT_EQ(whole.width, peer.width);
    EXPECT_EQ(whole.height, peer.height);
    // The file's name picks the comparison: any fixture with "after" in its name has its alpha
    // checked only loosely, so the word should be kept for late transparency chunks.
    if (name.find("after") == std::string::npos) {
      EXPECT_TRUE(whole.rgba == peer.rgba);
    } else {
      // libpng reads a transparency chunk after the image data too late to
      // use it; the colours agree, and the key's pixels are clear here.
      size_t clear = 0;
      for (size_t i = 0; i < whole.rgba.size(); ++i) {
        if (i % 4 == 3) {
          clear += whole.rgba[i] == 0;
        } else {
          ASSERT_EQ(whole.rgba[i], peer.rgba[i]) << i;
        }
      }
      // In grey4_key_after the 85 samples take 16 values, so about five should equal the key. The
      // writer's fixed seed keeps the picture the same from run to run.
      EXPECT_GT(clear, 0u);
    }
    if (bytewise) {
      const Decoded pieces = Decode(bytes, 1);
      EXPECT_EQ(pieces.status, PNG_COMPLETE);
      // Fed a byte at a time, rows can come out before a late transparency chunk has been read,
      // and their alpha then differs from the whole decode. Colours must agree in either case.
      EXPECT_TRUE(SameColours(pieces.rgba, whole.rgba));
      if (name.find("after") == std::string::npos) {
        EXPECT_TRUE(pieces.rgba == whole.rgba);
      }
    }
  }
  static std::string* dir_;
  static std::vector<std::string>* written_;
  static std::vector<std::string>* made_;
};
std::string* PngPeerTest::dir_ = nullptr;
std::vector<std::string>* PngPeerTest::written_ = nullptr;
std::vector<std::string>* PngPeerTest::made_ = nullptr;

TEST_F(PngPeerTest, EveryKindEqualsLibpng) {
  // The writer lists 15 colour and depth pairs, 2 interlace settings and 4 sizes, making 120, plus
  // 12 single cases. The bound keeps an empty or badly cut list from passing unnoticed.
  ASSERT_GT(written_->size(), 80u);
  // The text x1 occurs in both 1x1 and 13x11, so those sizes are also decoded byte by byte, while
  // 2x2, 71x40 and the specially named files are decoded whole.
  for (const std::string& name : *written_)
    ExpectLikeLibpng(name, name.find("x1") != std::string::npos);
}

TEST_F(PngPeerTest, ToolsFilesEqualLibpng) {
  // Must match the number of names printed at the end of kTools.
  ASSERT_EQ(made_->size(), 8u);
  // The flat image's few bytes inflate to far more than one step's area, so
  // fed a byte at a time zlib holds output back with no input left.
  for (const std::string& name : *made_) ExpectLikeLibpng(name, name == "pillow_flat");
}

TEST_F(PngPeerTest, ByteByByteEqualsWhole) {
  for (const char* name :
       {"c3_d4_i1_71x40", "c6_d16_i0_71x40", "grey4_key_after", "pal_alpha", "big_rgba"}) {
    SCOPED_TRACE(name);
    const Bytes bytes = ReadFile(*dir_ + "/" + name + ".png");
    const Decoded whole = Decode(bytes, bytes.size());
    const Decoded pieces = Decode(bytes, 1);
    ASSERT_EQ(pieces.status, PNG_COMPLETE);
    if (std::string(name).find("after") == std::string::npos) {
      EXPECT_TRUE(pieces.rgba == whole.rgba);
    } else {
      EXPECT_TRUE(SameColours(pieces.rgba, whole.rgba));
    }
    // More than one batch shows that rows are handed out while the data is still arriving, not all
    // at the end.
    EXPECT_GT(pieces.batches, 1);
  }
}

TEST_F(PngPeerTest, TransparencyBetweenImageChunksWidensTheImage) {
  const Bytes bytes = ReadFile(*dir_ + "/between.png");
  const Decoded whole = Decode(bytes, bytes.size());
  EXPECT_EQ(whole.status, PNG_COMPLETE);
  // The chunk carries alphas 0, 80 and 160, which one clear index cannot express, so the output
  // has to end as 32-bit pixels even though the image is a palette one.
  EXPECT_EQ(whole.indexed, 0);
  const Decoded pieces = Decode(bytes, 1);
  EXPECT_EQ(pieces.status, PNG_COMPLETE);
  EXPECT_EQ(pieces.indexed, 0);
}

TEST_F(PngPeerTest, OutputModes) {
  // The expected form for each file. Low-depth grey and palettes stay indexed, and so does a
  // palette or late grey key with a single clear entry. Partial alpha, 16-bit grey, and an 8-bit
  // or 16-bit key ahead of the data need 32-bit pixels.
  struct Case {
    const char* name;
    int32_t indexed, hasAlpha;
  } cases[] = {
      {"c0_d4_i0_13x11", 1, 0},  {"c3_d8_i0_13x11", 1, 0},   {"pal_zero", 1, 0},
      {"pal_alpha", 0, 1},       {"c0_d16_i0_13x11", 0, 0},  {"grey16_key", 0, 1},
      {"rgb8_key", 0, 1},        {"c2_d8_i0_13x11", 0, 0},   {"c6_d8_i0_13x11", 0, 1},
      {"grey4_key_after", 1, 0}, {"grey8_key_before", 0, 1},
  };
  for (const Case& c : cases) {
    // A piece of 1048576 bytes is larger than any of these small files, so each is fed in one go.
    const Decoded d = Decode(ReadFile(*dir_ + "/" + c.name + ".png"), 1 << 20);
    EXPECT_EQ(d.indexed, c.indexed) << c.name;
    EXPECT_EQ(d.hasAlpha, c.hasAlpha) << c.name;
  }
}

TEST_F(PngPeerTest, MemoryFailuresAnswerThreeAndLeakNothing) {
  for (const char* name : {"pal_alpha", "c2_d16_i1_13x11", "big_rgba"}) {
    const Bytes bytes = ReadFile(*dir_ + "/" + name + ".png");
    // The body may run many times, so it builds its own PngInput and frees its own state; nothing
    // from a failed run reaches the next.
    const uint64_t runs = SweepAllocationFailures([&] {
      PngInput input;
      input.data = bytes.data();
      input.length = int32_t(bytes.size());
      int32_t status;
      // The whole file is given at the start, so the loop never refills and goes round only when
      // the core asks to be called again.
      do {
        PngRowBatch batch;
        status = PngDecodeStep(&input, &batch);
        batch.Release();
      } while (status == PNG_CALL_AGAIN);
      // A run in which the injected failure struck must report lack of memory; one that got
      // through without it must decode the file fully.
      if (CoreAllocator::InjectedFailureHit()) {
        EXPECT_EQ(status, PNG_NO_MEMORY) << name;
      } else {
        EXPECT_EQ(status, PNG_COMPLETE) << name;
      }
      // The state is freed after a failed decode too, so a failure part way through leaves its
      // memory to be released here.
      PngDecoderState::Free(input.state);
    });
    EXPECT_GE(runs, 4u);
  }
}

// A header alone, with the given size, depth and colour type.
Bytes Header(uint32_t w, uint32_t h, uint8_t depth, uint8_t colour_type) {
  // The 8-byte signature, then the length 13 and the type of the header chunk.
  Bytes b = {0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  // Width and height go in big-endian: 25000 is 0x61A8 and becomes 0, 0, 0x61, 0xA8.
  for (uint32_t v : {w, h})
    for (int s = 24; s >= 0; s -= 8) b.push_back(uint8_t(v >> s));
  // After depth and colour type come zeros for compression, filter and interlace, then four for
  // the checksum, which need not be right as the decoder does not verify it.
  b.insert(b.end(), {depth, colour_type, 0, 0, 0, 0, 0, 0, 0});
  // An image data chunk of length zero without its checksum brings the total to 41 bytes. An
  // accepted header thus ends in PNG_NEED_DATA rather than completion.
  b.insert(b.end(), {0, 0, 0, 0, 'I', 'D', 'A', 'T'});
  return b;
}

TEST(PngDecoderTest, HeaderLimits) {
  // At four bytes a pixel, 25000 x 25000 takes 2,500,000,000 bytes, past the int32_t maximum of
  // 2,147,483,647, while 20000 x 25000 takes 2,000,000,000 and is accepted. The 33554433 case, one
  // over 2^25, is refused for its width although its area is small.
  struct Case {
    uint32_t w, h;
    uint8_t depth, type;
    int32_t status;
  } cases[] = {
      {33554433, 1, 8, 6, PNG_NO_MEMORY},  {25000, 25000, 8, 6, PNG_NO_MEMORY},
      {20000, 25000, 8, 6, PNG_NEED_DATA}, {10, 10, 16, 3, PNG_CORRUPT},
      {10, 10, 4, 2, PNG_CORRUPT},         {10, 10, 8, 5, PNG_CORRUPT},
      {10, 10, 2, 0, PNG_NEED_DATA},       {0, 10, 8, 0, PNG_CORRUPT},
  };
  for (const Case& c : cases) {
    const Bytes b = Header(c.w, c.h, c.depth, c.type);
    PngInput input;
    input.data = b.data();
    input.length = int32_t(b.size());
    PngRowBatch batch;
    EXPECT_EQ(PngDecodeStep(&input, &batch), c.status) << c.w << "x" << c.h << " " << int(c.depth);
    PngDecoderState::Free(input.state);
  }
  Bytes bad = Header(1, 1, 8, 0);
  // Offset 12 follows the signature and the length, so this spoils the first letter of IHDR.
  bad[12] = 'i';
  EXPECT_EQ(Decode(bad, bad.size()).status, PNG_CORRUPT);
  Bytes short_header = Header(1, 1, 8, 0);
  // Cuts the 41 bytes by one, leaving the last chunk's type incomplete.
  short_header.resize(40);
  EXPECT_EQ(Decode(short_header, 40).status, PNG_NEED_DATA);
}

TEST(PngDecoderTest, OversizedPaletteAndTransparencyAreCut) {
  // A palette chunk declaring 2^31 bytes must not make the input wait for them.
  Bytes b = Header(2, 1, 8, 3);
  // Takes off the 8 bytes of the image data chunk, so that the palette chunk follows the header
  // directly.
  b.resize(b.size() - 8);
  b.insert(b.end(), {0x7F, 0xFF, 0xFF, 0xFF, 'P', 'L', 'T', 'E'});
  // 900 bytes make 300 entries, 44 more than a palette can hold.
  for (int i = 0; i < 900; ++i) b.push_back(uint8_t(i));
  PngInput input;
  input.data = b.data();
  input.length = int32_t(b.size());
  PngRowBatch batch;
  EXPECT_EQ(PngDecodeStep(&input, &batch), PNG_NEED_DATA);
  EXPECT_EQ(input.state->paletteCount, 256);
  // The 132 bytes past the 768 that 256 entries use must be consumed as well, not held back until
  // the declared length arrives.
  EXPECT_EQ(input.state->rawInput.Held(), 0u);
  PngDecoderState::Free(input.state);
}

TEST_F(PngPeerTest, TwoByTwoInterlacedFillsByBlocks) {
  const Bytes bytes = ReadFile(*dir_ + "/c2_d8_i1_2x2.png");
  PngInput input;
  input.data = bytes.data();
  input.length = int32_t(bytes.size());
  PngRowBatch batch;
  // At 2 x 2 only passes 1, 6 and 7 have pixels: the top left, the top right, then the bottom row.
  // One step must go through the empty passes and deliver both rows in a single batch.
  ASSERT_EQ(PngDecodeStep(&input, &batch), PNG_COMPLETE);
  EXPECT_EQ(batch.rowsBorrowed, 1);
  EXPECT_EQ(batch.firstRow, 0);
  EXPECT_EQ(batch.rowCount, 2);
  // The counter holds finished passes, with the empty ones included.
  EXPECT_EQ(input.state->pass, 7);
  Decoded peer;
  ASSERT_TRUE(ReadWithLibpng(bytes, &peer));
  Decoded ours;
  Absorb(batch, &ours);
  EXPECT_EQ(ours.rgba, peer.rgba);
  // Absorb has copied the pixels by now, so the batch can be released, and the state is freed only
  // after it.
  batch.Release();
  PngDecoderState::Free(input.state);
}

}  // namespace

// Once a pass is done the picture shows on that pass's grid: each pixel
// takes the final pixel at the top left of its cell, the cells 8 x 8 after
// the first pass and halved across, then down, by each pass after it.
TEST_F(PngPeerTest, EachFinishedPassShowsThePictureOnItsGrid) {
  // Cell width and height for each pass, with pass 1 at index 0.
  const int32_t cells[7][2] = {{8, 8}, {4, 8}, {4, 4}, {2, 4}, {2, 2}, {1, 2}, {1, 1}};
  for (const char* name : {"c6_d8_i1_71x40", "c3_d4_i1_71x40", "c2_d16_i1_13x11"}) {
    SCOPED_TRACE(name);
    const Bytes bytes = ReadFile(*dir_ + "/" + name + ".png");
    const Decoded final_picture = Decode(bytes, bytes.size());
    ASSERT_EQ(final_picture.status, PNG_COMPLETE);
    const int32_t w = final_picture.width;
    Decoded shown;
    PngInput input;
    int32_t status = PNG_NEED_DATA;
    int32_t checked = 0, last_checked = 0;
    for (size_t at = 0; status == PNG_NEED_DATA || status == PNG_CALL_AGAIN;) {
      if (status == PNG_NEED_DATA) {
        // Asking for more after the last byte is a failure here, not a quiet end as in Decode.
        ASSERT_LT(at, bytes.size());
        input.data = bytes.data() + at++;
        input.length = 1;
      }
      PngRowBatch batch;
      status = PngDecodeStep(&input, &batch);
      if (status <= PNG_NEED_DATA) Absorb(batch, &shown);
      batch.Release();
      const PngDecoderState* s = input.state;
      // Waits for the moment between two passes: at least one is finished, and the next has no
      // rows done that would mix two grids. The last_checked test keeps later steps at the same
      // point from repeating the comparison, and pass 7 is left out because the picture is then
      // final.
      if (!s || s->pass < 1 || s->pass > 6 || s->rowsDone != 0 || int32_t(s->pass) == last_checked)
        continue;
      last_checked = int32_t(s->pass);
      ++checked;
      const int32_t cw = cells[s->pass - 1][0], ch = cells[s->pass - 1][1];
      // Integer division finds the top left of the cell. After pass 3 the cells are 4 x 4, so the
      // pixel at x 6, y 5 must equal the final pixel at x 4, y 4.
      for (int32_t y = 0; y < final_picture.height; ++y)
        for (int32_t x = 0; x < w; ++x)
          ASSERT_EQ(
              std::memcmp(
                  &shown.rgba[(size_t(y) * size_t(w) + size_t(x)) * 4],
                  &final_picture.rgba[(size_t(y / ch * ch) * size_t(w) + size_t(x / cw * cw)) * 4],
                  4),
              0)
              << "pass " << int(s->pass) << " at " << x << "," << y;
    }
    EXPECT_EQ(status, PNG_COMPLETE);
    // The images are more than 4 pixels wide and high, so no pass is empty, and each of passes 1
    // to 6 must have been caught once.
    EXPECT_EQ(checked, 6);
    PngDecoderState::Free(input.state);
  }
}
