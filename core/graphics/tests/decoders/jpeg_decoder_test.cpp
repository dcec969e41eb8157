// The JPEG decoder against djpeg's fast integer IDCT with fancy upsampling
// on files cjpeg, Pillow and ImageMagick write (sequential, progressive,
// non-interleaved, restart intervals, every sampling, odd sizes, CMYK and
// YCCK), fed whole and cut into pieces, and its edge cases on small streams
// written here: tables, markers, colour conventions, scan checks, huge
// headers, damaged data and memory failures.
#include "core/graphics/decoders/jpeg_decoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/memory/core_alloc.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/graphics/decoders/jpeg_core.h"
#include "core/graphics/decoders/jpeg_entropy_decoder.h"
#include "core/graphics/decoders/jpeg_inverse_dct.h"
#include "core/graphics/decoders/jpeg_quant_tables.h"
#include "core/graphics/images/image_factories.h"
#include "testing/one_shot_oracle.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Keeps every call in a log and the last pixels of every row.
class RecordingListener final : public ImageDecoderListener {
 public:
  void OnLineReady(const void* pixels, int32_t line, int32_t repeat) override {
    // Each call is written as one record ending in a semicolon, pixels included, so comparing two
    // logs compares the calls, their order and the picture at once.
    log << "L" << line << "," << repeat << ":";
    ++rows_delivered;
    EXPECT_GE(line, 0);
    EXPECT_LT(line, height);
    // The EXPECTs above only record a failure and carry on, so this return is what keeps a bad row
    // number out of the vectors.
    if (line < 0 || line >= height) return;
    const auto* p = static_cast<const uint32_t*>(pixels);
    for (int32_t x = 0; x < width; ++x) {
      log << std::hex << p[x] << std::dec << ",";
    }
    log << ";";
    for (int32_t x = 0; x < width; ++x) {
      pixels_[size_t(line) * size_t(width) + size_t(x)] = p[x];
    }
    // Counts deliveries per row, because a progressive image may show the same row more than once.
    ++row_count_[size_t(line)];
  }
  int32_t OnSize(int32_t w, int32_t h) override {
    log << "S" << w << "x" << h << ";";
    width = w;
    height = h;
    // Both vectors take their length here, so no row may arrive before OnSize.
    pixels_.assign(size_t(w) * size_t(h), 0);
    row_count_.assign(size_t(h), 0);
    return 1;
  }
  Status OnFrameStart(const ImageFrameInfo* info) override {
    log << "F" << info->width << "," << info->height << "," << info->interlaced << ","
        << info->bitsPerPixel << ";";
    frame = *info;
    ++frames;
    return STATUS_OK;
  }
  void SetLoopCount(int32_t count) override { log << "C" << count << ";"; }
  void OnImageDone() override {
    log << "D;";
    ++done;
  }
  uint32_t Pixel(int32_t x, int32_t y) const {
    return pixels_[size_t(y) * size_t(width) + size_t(x)];
  }
  int32_t TimesDelivered(int32_t y) const { return row_count_[size_t(y)]; }

  std::ostringstream log;
  ImageFrameInfo frame;
  int32_t width = 0, height = 0, frames = 0, done = 0, rows_delivered = 0;

 private:
  std::vector<uint32_t> pixels_;
  std::vector<int32_t> row_count_;
};

// Feeds the bytes in pieces of step bytes, presenting what the decoder left
// unconsumed again in front of the next piece.
int32_t Feed(ImageDecoder* decoder, const Bytes& bytes, size_t step) {
  // Relies on the contract of Decode: a negative answer is a failure, any other is the number of
  // bytes at the end of the input that were not consumed. For input that is not empty, step must
  // be above 0 or the loop would never advance.
  Bytes pending;
  for (size_t at = 0;;) {
    const size_t n = bytes.size() - at < step ? bytes.size() - at : step;
    pending.insert(pending.end(), bytes.begin() + long(at), bytes.begin() + long(at + n));
    at += n;
    // Becomes 0 only with the last piece, so the decoder is told exactly once that nothing
    // follows. Empty input still makes that one call.
    const int32_t more = at < bytes.size();
    const int32_t answer = decoder->Decode(pending.data(), int32_t(pending.size()), more);
    if (answer < 0) return answer;
    EXPECT_LE(size_t(answer), pending.size());
    // Keeps only the unconsumed tail: with 10 bytes pending and an answer of 3, the first 7 go.
    pending.erase(pending.begin(), pending.end() - answer);
    // Bytes left over at the end are not an error here; the result is 0 for any run without a
    // negative answer.
    if (!more) return 0;
  }
}

// Allocates nothing, for the allocation failure sweeps.
class QuietListener final : public ImageDecoderListener {
 public:
  void OnLineReady(const void*, int32_t, int32_t) override {}
  int32_t OnSize(int32_t, int32_t) override { return 1; }
  Status OnFrameStart(const ImageFrameInfo*) override { return STATUS_OK; }
  void SetLoopCount(int32_t) override {}
  void OnImageDone() override {}
};

// The step is the full size, so Decode is called once with everything and no more to come.
int32_t DecodeWhole(const Bytes& bytes, RecordingListener* listener) {
  JpegDecoder decoder(listener);
  return Feed(&decoder, bytes, bytes.size() ? bytes.size() : 1);
}

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// A binary PPM or PGM.
struct Picture {
  // Samples are 8 bits, interleaved and row by row from the top; channels is 3 for P6 and 1 for
  // P5.
  int32_t width = 0, height = 0, channels = 0;
  Bytes samples;
};

// Returns false for another format, another maximum value or too few samples. A comment in the
// header also fails, because the numbers after it don't parse and maxval stays 0.
bool ReadPnm(const std::string& path, Picture* picture) {
  const Bytes b = ReadFile(path);
  // Only the first 64 bytes go through the text parser; the samples after the header are binary.
  std::string header(b.begin(), b.begin() + long(std::min<size_t>(b.size(), 64)));
  std::istringstream in(header);
  std::string magic;
  int maxval = 0;
  in >> magic >> picture->width >> picture->height >> maxval;
  if ((magic != "P6" && magic != "P5") || maxval != 255) return false;
  picture->channels = magic == "P6" ? 3 : 1;
  // Exactly one white space byte separates the maximum value from the samples. In "P6\n96
  // 80\n255\n" the parser stops at 12 and the samples start at 13.
  const size_t start = size_t(in.tellg()) + 1;
  const size_t size = size_t(picture->width) * size_t(picture->height) * size_t(picture->channels);
  if (b.size() < start + size) return false;
  picture->samples.assign(b.begin() + long(start), b.begin() + long(start + size));
  return true;
}

// The figures are per sample, not per pixel: the largest and the mean absolute difference, and the
// peak signal-to-noise ratio in dB.
struct Difference {
  int32_t max = 0;
  double mean = 0;
  double psnr = 0;
};

// The peer's size drives the loops, so the caller has to make sure that both pictures have the
// same size. For a grey peer only the red value is compared.
Difference Compare(const RecordingListener& ours, const Picture& peer) {
  Difference d;
  double sum = 0, squares = 0;
  size_t count = 0;
  for (int32_t y = 0; y < peer.height; ++y) {
    for (int32_t x = 0; x < peer.width; ++x) {
      const uint32_t p = ours.Pixel(x, y);
      const int32_t mine[3] = {int32_t(p >> 16 & 255), int32_t(p >> 8 & 255), int32_t(p & 255)};
      for (int32_t c = 0; c < peer.channels; ++c) {
        const int32_t theirs =
            peer.samples[(size_t(y) * size_t(peer.width) + size_t(x)) * size_t(peer.channels) +
                         size_t(c)];
        const int32_t diff = std::abs(mine[c] - theirs);
        d.max = std::max(d.max, diff);
        sum += diff;
        squares += double(diff) * diff;
        ++count;
      }
    }
  }
  d.mean = sum / double(count);
  // Equal pictures would divide by zero, so they get 99. A difference of 1 in every sample gives
  // about 48 dB, and the 36 dB limit corresponds to a mean squared difference of about 16.
  d.psnr = squares == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * double(count) / squares);
  return d;
}

// Writes the pictures and, per file, what the decoder must show: djpeg's
// output, or for CMYK and YCCK the conversion of Pillow's CMYK samples.
const char* kMakeFixtures = R"(
import io, math, subprocess, sys
from PIL import Image
d = sys.argv[1]
def picture(w, h):
    im = Image.new('RGB', (w, h))
    px = im.load()
    for y in range(h):
        for x in range(w):
            r = 128 + 100 * math.sin(x / 7.0) * math.cos(y / 11.0)
            g = 20 + (x * 200 // max(w - 1, 1) + y) % 216
            b = 135 + 90 * math.sin(x / 5.0 + y / 8.0)
            # a disc with a soft rim
            t = min(max((h / 4 - math.hypot(x - w / 2, y - h / 3)) / 3, 0), 1)
            r, b = r + t * (240 - g / 3 - r), b + t * (30 + g / 2 - b)
            px[x, y] = (int(r), int(g), int(b))
    return im
picture(96, 80).save(d + '/pic.ppm')
picture(37, 17).save(d + '/odd.ppm')
picture(1, 1).save(d + '/one.ppm')
small = Image.new('RGB', (24, 17))
for y in range(17):
    for x in range(24):
        small.putpixel((x, y), (x * 10, y * 14, int(128 + 100 * math.sin(x / 3))))
small.save(d + '/small.ppm')
open(d + '/scans.txt', 'w').write('0;\n2;\n1;\n')
def cjpeg(name, source, *args):
    out = subprocess.run(['cjpeg'] + list(args) + [d + '/' + source], capture_output=True, check=True).stdout
    open(d + '/' + name, 'wb').write(out)
    peer = subprocess.run(['djpeg', '-dct', 'fast', '-pnm', d + '/' + name], capture_output=True, check=True).stdout
    open(d + '/' + name + '.pnm', 'wb').write(peer)
cjpeg('q85_444.jpg', 'pic.ppm', '-quality', '85', '-sample', '1x1')
cjpeg('q85_422.jpg', 'pic.ppm', '-quality', '85', '-sample', '2x1')
cjpeg('q85_420.jpg', 'pic.ppm', '-quality', '85', '-sample', '2x2')
cjpeg('q90_grey.jpg', 'pic.ppm', '-quality', '90', '-grayscale')
cjpeg('q5_420.jpg', 'pic.ppm', '-quality', '5')
cjpeg('restart_rows.jpg', 'pic.ppm', '-quality', '85', '-restart', '1')
cjpeg('restart_blocks.jpg', 'pic.ppm', '-quality', '85', '-sample', '1x1', '-restart', '5B')
cjpeg('progressive_420.jpg', 'pic.ppm', '-quality', '85', '-progressive')
cjpeg('progressive_444.jpg', 'pic.ppm', '-quality', '85', '-sample', '1x1', '-progressive')
cjpeg('progressive_grey.jpg', 'pic.ppm', '-quality', '85', '-grayscale', '-progressive')
cjpeg('progressive_restart.jpg', 'pic.ppm', '-quality', '85', '-progressive', '-restart', '3B')
cjpeg('scans.jpg', 'pic.ppm', '-quality', '85', '-scans', d + '/scans.txt')
cjpeg('rgb.jpg', 'pic.ppm', '-quality', '90', '-rgb')
cjpeg('one.jpg', 'one.ppm', '-quality', '85')
cjpeg('odd_420.jpg', 'odd.ppm', '-quality', '85')
cjpeg('odd_422.jpg', 'odd.ppm', '-quality', '85', '-sample', '2x1')
cjpeg('odd_progressive.jpg', 'odd.ppm', '-quality', '85', '-progressive')
cjpeg('small_progressive.jpg', 'small.ppm', '-quality', '75', '-progressive', '-sample', '1x1', '-restart', '2B')
cjpeg('q100_420.jpg', 'pic.ppm', '-quality', '100')
cjpeg('q100_444.jpg', 'pic.ppm', '-quality', '100', '-sample', '1x1')
def expected(name, cmyk, adobe):
    im = Image.open(d + '/' + name)
    assert im.mode == 'CMYK'
    out = Image.new('RGB', im.size)
    src, dst = im.load(), out.load()
    for y in range(im.size[1]):
        for x in range(im.size[0]):
            c = src[x, y]
            if adobe:  # Pillow undoes the inverted Adobe samples
                dst[x, y] = tuple(((255 - v) * (255 - c[3])) >> 8 for v in c[:3])
            else:  # and it reads the stored bytes of a file without the marker inverted too
                dst[x, y] = tuple((v * (255 - c[3])) >> 8 for v in c[:3])
    out.save(d + '/' + name + '.pnm', 'PPM')
subprocess.check_call(['convert-im6.q16', d + '/pic.ppm', '-colorspace', 'CMYK', '-sampling-factor',
                       '1x1', '-quality', '90', d + '/ycck.jpg'])
expected('ycck.jpg', True, True)
Image.open(d + '/pic.ppm').convert('CMYK').save(d + '/cmyk.jpg', quality=90, subsampling=0)
expected('cmyk.jpg', True, True)
b = open(d + '/cmyk.jpg', 'rb').read()
at = b.find(b'\xff\xee')
plain = b[:at] + b[at + 2 + int.from_bytes(b[at + 2:at + 4], 'big'):]
open(d + '/cmyk_plain.jpg', 'wb').write(plain)
expected('cmyk_plain.jpg', True, False)
)";

// The script runs once and leaves, for each JPEG, the expected picture beside it under the same
// name with .pnm added. Tests only read these files, and those that damage one work on a copy in
// memory.
class JpegPeerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new std::string(testing::TempDir() + "/jpeg_fixtures_XXXXXX");
    ASSERT_NE(mkdtemp(dir_->data()), nullptr);
    nimbo_testing::OneShotOracle oracle;
    ASSERT_TRUE(oracle.Run({"/usr/bin/python3", "-c", kMakeFixtures, *dir_}, {}, 120000))
        << oracle.Error();
  }
  static void TearDownTestSuite() {
    std::system(("rm -rf " + *dir_).c_str());
    delete dir_;
  }
  static Bytes File(const std::string& name) { return ReadFile(*dir_ + "/" + name); }
  // A function that returns a value can't use ASSERT, so a failed read is recorded and the picture
  // comes back as it is; the caller's size check then ends the test.
  static Picture Peer(const std::string& name) {
    Picture p;
    EXPECT_TRUE(ReadPnm(*dir_ + "/" + name + ".pnm", &p)) << name;
    return p;
  }
  static std::string* dir_;
};
std::string* JpegPeerTest::dir_ = nullptr;

// The values expected from OnFrameStart, along with the allowed error. Interlaced is 1 for
// progressive files only, and bits is 8 for grey ones.
struct PeerCase {
  const char* name;
  int32_t width, height, bits, interlaced;
  double mean;  // the largest mean difference allowed; 0 asks for 36 dB PSNR instead
};

// scans.jpg is sequential with one component per scan, so it counts as not interlaced although it
// takes three scans. The sizes 1 x 1, 37 x 17 and 24 x 17 leave partly used blocks at the right or
// bottom edge.
const PeerCase kPeerCases[] = {
    {"q85_444.jpg", 96, 80, 24, 0, 1.5},
    {"q85_422.jpg", 96, 80, 24, 0, 1.5},
    {"q85_420.jpg", 96, 80, 24, 0, 1.5},
    {"q90_grey.jpg", 96, 80, 8, 0, 3},
    {"q5_420.jpg", 96, 80, 24, 0, 1.5},
    {"restart_rows.jpg", 96, 80, 24, 0, 1.5},
    {"restart_blocks.jpg", 96, 80, 24, 0, 1.5},
    {"progressive_420.jpg", 96, 80, 24, 1, 1.5},
    {"progressive_444.jpg", 96, 80, 24, 1, 1.5},
    {"progressive_grey.jpg", 96, 80, 8, 1, 3},
    {"progressive_restart.jpg", 96, 80, 24, 1, 1.5},
    {"scans.jpg", 96, 80, 24, 0, 1.5},
    {"rgb.jpg", 96, 80, 24, 0, 1.5},
    {"one.jpg", 1, 1, 24, 0, 1.5},
    {"odd_420.jpg", 37, 17, 24, 0, 1.5},
    {"odd_422.jpg", 37, 17, 24, 0, 1.5},
    {"odd_progressive.jpg", 37, 17, 24, 1, 1.5},
    {"small_progressive.jpg", 24, 17, 24, 1, 1.5},
    {"q100_420.jpg", 96, 80, 24, 0, 0},
    {"q100_444.jpg", 96, 80, 24, 0, 0},
    {"ycck.jpg", 96, 80, 24, 0, 1.5},
    {"cmyk.jpg", 96, 80, 24, 0, 1.5},
    {"cmyk_plain.jpg", 96, 80, 24, 0, 1.5},
};

TEST_F(JpegPeerTest, PixelsMatchThePeers) {
  for (const PeerCase& c : kPeerCases) {
    SCOPED_TRACE(c.name);
    const Picture peer = Peer(c.name);
    ASSERT_EQ(peer.width, c.width);
    ASSERT_EQ(peer.height, c.height);
    RecordingListener listener;
    ASSERT_EQ(DecodeWhole(File(c.name), &listener), 0);
    EXPECT_EQ(listener.done, 1);
    // Stops here on failure, since the frame fields read below are only set by OnFrameStart.
    ASSERT_EQ(listener.frames, 1);
    EXPECT_EQ(listener.frame.width, c.width);
    EXPECT_EQ(listener.frame.height, c.height);
    EXPECT_EQ(listener.frame.bitsPerPixel, c.bits);
    EXPECT_EQ(listener.frame.interlaced, c.interlaced);
    // At least once rather than exactly once, because progressive files may deliver a row again as
    // later scans refine it.
    for (int32_t y = 0; y < c.height; ++y) ASSERT_GE(listener.TimesDelivered(y), 1) << y;
    const Difference d = Compare(listener, peer);
    if (c.mean == 0) {
      EXPECT_GE(d.psnr, 36.0);
    } else {
      // The mean alone could hide a few badly wrong pixels, so the largest difference is bounded
      // too.
      EXPECT_LE(d.max, 6);
      EXPECT_LT(d.mean, c.mean);
    }
  }
}

TEST_F(JpegPeerTest, SequentialRowsComeOnceInOrder) {
  for (const char* name : {"q85_420.jpg", "odd_420.jpg", "q90_grey.jpg", "restart_rows.jpg"}) {
    SCOPED_TRACE(name);
    RecordingListener listener;
    ASSERT_EQ(DecodeWhole(File(name), &listener), 0);
    std::string expected = "";
    std::istringstream log(listener.log.str());
    int32_t next = 0;
    // Splitting at semicolons gives one call per string, with the row records starting with L.
    for (std::string call; std::getline(log, call, ';');) {
      if (call[0] != 'L') continue;
      // The row number ends at the first comma: "L12,1:..." yields "L12". A skipped, repeated or
      // swapped row breaks the comparison with next.
      EXPECT_EQ(call.substr(0, call.find(',')), "L" + std::to_string(next));
      ++next;
    }
    EXPECT_EQ(next, listener.height);
  }
}

// Every cut gives the calls and rows of the whole input. A progressive
// image renders what it has after every call, so there the pictures agree.
TEST_F(JpegPeerTest, CutInputGivesTheWholeInputsResult) {
  for (const char* name : {"q85_420.jpg", "odd_422.jpg", "restart_blocks.jpg", "scans.jpg",
                           "progressive_420.jpg", "odd_progressive.jpg", "progressive_restart.jpg",
                           "progressive_444.jpg", "small_progressive.jpg", "ycck.jpg"}) {
    SCOPED_TRACE(name);
    const Bytes bytes = File(name);
    RecordingListener whole;
    ASSERT_EQ(DecodeWhole(bytes, &whole), 0);
    // The steps run from single bytes, which cut inside every marker and code, up to a step that
    // gives at most 16 pieces.
    for (size_t step : {size_t(1), size_t(7), size_t(32), size_t(250), bytes.size() / 16 + 1}) {
      SCOPED_TRACE(step);
      RecordingListener cut;
      JpegDecoder decoder(&cut);
      ASSERT_EQ(Feed(&decoder, bytes, step), 0);
      EXPECT_EQ(cut.done, 1);
      // scans.jpg is not flagged as interlaced but also needs several scans, so like the
      // progressive files it is held to the final picture and not to the same list of calls.
      if (!whole.frame.interlaced && std::string(name) != "scans.jpg") {
        EXPECT_EQ(cut.log.str(), whole.log.str());
        continue;
      }
      ASSERT_EQ(cut.width, whole.width);
      ASSERT_EQ(cut.height, whole.height);
      for (int32_t y = 0; y < whole.height; ++y)
        for (int32_t x = 0; x < whole.width; ++x) ASSERT_EQ(cut.Pixel(x, y), whole.Pixel(x, y));
    }
  }
}

// A scan that ends part way (here at the image's end in place of a restart
// marker) leaves the rows below as an earlier scan showed them; the first
// pixel row of a 4:2:0 MCU row blends the chroma of the row above, so it is
// shown again when that row changes.
TEST_F(JpegPeerTest, ScanEndingPartWayGivesTheWholeInputsPictureWhenCut) {
  const Bytes full = File("progressive_restart.jpg");
  // Collects where each scan header starts. Inside entropy-coded data a 0xFF is followed by 0x00
  // or a restart marker, so FF DA doesn't turn up there by chance.
  std::vector<size_t> scans;
  for (size_t i = 2; i + 1 < full.size(); ++i)
    if (full[i] == 0xFF && full[i + 1] == 0xDA) scans.push_back(i);
  ASSERT_GT(scans.size(), size_t(4));
  int32_t cases = 0;
  for (size_t k = 0; k < scans.size(); ++k) {
    SCOPED_TRACE(k);
    // A scan's range runs to the next scan header, or for the last scan to the two bytes of the
    // end marker.
    const size_t end = k + 1 < scans.size() ? scans[k + 1] : full.size() - 2;
    // Starts in the middle so that part of the scan is decoded, then moves on to the next restart
    // marker. The mask 0xF8 accepts D0 to D7.
    size_t restart = (scans[k] + end) / 2;
    while (restart + 1 < end && !(full[restart] == 0xFF && (full[restart + 1] & 0xF8) == 0xD0))
      ++restart;
    // No restart marker in the second half of this range, so there is nothing to cut at and the
    // scan is skipped.
    if (restart + 1 >= end) continue;
    ++cases;
    // The cut falls just before the restart marker, and an end-of-image marker takes its place.
    // Every bit before it is still valid data.
    Bytes bytes(full.begin(), full.begin() + ptrdiff_t(restart));
    bytes.push_back(0xFF);
    bytes.push_back(0xD9);
    RecordingListener whole;
    ASSERT_EQ(DecodeWhole(bytes, &whole), 0);
    for (size_t step : {size_t(1), size_t(7), size_t(32)}) {
      SCOPED_TRACE(step);
      RecordingListener cut;
      JpegDecoder decoder(&cut);
      ASSERT_EQ(Feed(&decoder, bytes, step), 0);
      ASSERT_EQ(cut.height, whole.height);
      for (int32_t y = 0; y < whole.height; ++y)
        for (int32_t x = 0; x < whole.width; ++x)
          ASSERT_EQ(cut.Pixel(x, y), whole.Pixel(x, y)) << x << "," << y;
    }
  }
  // Without this, skipping too many scans would let the test pass with hardly anything checked.
  EXPECT_GT(cases, 4);
}

TEST_F(JpegPeerTest, ProgressiveImageEndingAfterItsFirstScanShowsEveryRowOnce) {
  Bytes bytes = File("progressive_420.jpg");
  // The end of the first scan is the second scan's header.
  size_t sos = 0;
  for (size_t i = 2; i + 1 < bytes.size(); ++i) {
    if (bytes[i] == 0xFF && bytes[i + 1] == 0xDA) {
      // The search starts at 2, so 0 can only mean that no scan header was found yet. The second
      // one found is where the data is cut.
      if (sos) {
        bytes.resize(i);
        break;
      }
      sos = i;
    }
  }
  RecordingListener listener;
  JpegDecoder decoder(&listener);
  // The data has no end-of-image marker, so the last argument 0 alone tells the decoder to finish,
  // and OnImageDone must still come.
  ASSERT_GE(decoder.Decode(bytes.data(), int32_t(bytes.size()), 0), 0);
  EXPECT_EQ(listener.done, 1);
  ASSERT_EQ(listener.height, 80);
  for (int32_t y = 0; y < 80; ++y) EXPECT_EQ(listener.TimesDelivered(y), 1) << y;
}

TEST_F(JpegPeerTest, RestartMarkersOfTheWrongNumberAreAccepted) {
  Bytes bytes = File("restart_blocks.jpg");
  int32_t renumbered = 0;
  for (size_t i = 0; i + 1 < bytes.size(); ++i) {
    // Covers all eight restart markers, D0 to D7. They normally count up and wrap around; giving
    // them all the number 3 leaves most of them out of sequence.
    if (bytes[i] == 0xFF && bytes[i + 1] >= 0xD0 && bytes[i + 1] <= 0xD7) {
      bytes[i + 1] = 0xD3;
      ++renumbered;
    }
  }
  // More than eight markers means that the numbering wrapped at least once in the original.
  ASSERT_GT(renumbered, 8);
  RecordingListener original, changed;
  ASSERT_EQ(DecodeWhole(File("restart_blocks.jpg"), &original), 0);
  ASSERT_EQ(DecodeWhole(bytes, &changed), 0);
  // The logs hold all pixels, so equal logs show that the numbers change neither the calls nor the
  // picture.
  EXPECT_EQ(changed.log.str(), original.log.str());
}

TEST_F(JpegPeerTest, PeekSizeReadsTheFrameHeaderOnly) {
  JpegDecoderFactory factory;
  for (const char* name : {"q85_420.jpg", "progressive_444.jpg", "odd_420.jpg"}) {
    SCOPED_TRACE(name);
    const Bytes bytes = File(name);
    size_t sof = 0;
    // The mask 0xFC matches C0 to C3. It leaves out C4, the Huffman table marker, which can come
    // before the frame header.
    while (sof + 1 < bytes.size() && !(bytes[sof] == 0xFF && (bytes[sof + 1] & 0xFC) == 0xC0))
      ++sof;
    int32_t w = 0, h = 0;
    // Cut right after the frame header: no scan data at all.
    const int32_t header_end = int32_t(sof) + 2 + (bytes[sof + 2] << 8 | bytes[sof + 3]);
    EXPECT_EQ(factory.PeekSize(bytes.data(), header_end, &w, &h), 1);
    const Picture peer = Peer(name);
    EXPECT_EQ(w, peer.width);
    EXPECT_EQ(h, peer.height);
    // Six bytes reach only the first byte of the height, and a header cut like this answers -1.
    EXPECT_EQ(factory.PeekSize(bytes.data(), int32_t(sof) + 6, &w, &h), -1);
  }
  int32_t w, h;
  // C9 starts an arithmetic-coded frame, which the decoder doesn't support: the answer is 0,
  // distinct from the -1 for a header cut short.
  EXPECT_EQ(
      factory.PeekSize(reinterpret_cast<const uint8_t*>("\xFF\xD8\xFF\xC9\x00\x0B"), 6, &w, &h), 0);
}

TEST_F(JpegPeerTest, DamagedFilesNeverCrash) {
  for (const char* name : {"q85_420.jpg", "progressive_420.jpg", "scans.jpg", "ycck.jpg"}) {
    SCOPED_TRACE(name);
    const Bytes bytes = File(name);
    // Cuts at 1/16 to 15/16 of the file, so the end falls in headers as well as in scan data.
    for (size_t sixteenth = 1; sixteenth < 16; ++sixteenth) {
      Bytes cut(bytes.begin(), bytes.begin() + long(bytes.size() * sixteenth / 16));
      RecordingListener listener;
      JpegDecoder decoder(&listener);
      const int32_t answer = decoder.Decode(cut.data(), int32_t(cut.size()), 0);
      EXPECT_GE(answer, 0);  // cut data is not corrupt: it waits for more
      EXPECT_EQ(listener.done, 1);
    }
    for (size_t at = 0; at < bytes.size(); at += 13) {
      Bytes flipped = bytes;
      // Changes one byte per run, in a pattern that varies with the position, so markers, lengths,
      // tables and entropy data are all hit.
      flipped[at] ^= uint8_t(0x5A + at);
      RecordingListener listener;
      JpegDecoder decoder(&listener);
      const int32_t answer = decoder.Decode(flipped.data(), int32_t(flipped.size()), 0);
      // Damage may go unnoticed or answer -1, but not -2, which is kept for failed allocations.
      EXPECT_TRUE(answer >= -1) << at;
    }
  }
}

TEST_F(JpegPeerTest, AllocationFailuresAnswerMinusTwo) {
  for (const char* name : {"q85_420.jpg", "progressive_444.jpg", "scans.jpg"}) {
    SCOPED_TRACE(name);
    const Bytes bytes = File(name);
    const uint64_t runs = SweepAllocationFailures([&] {
      QuietListener listener;
      Own<JpegDecoder> decoder = MakeOwn<JpegDecoder>(&listener);
      // The decoder object is itself allocated inside the sweep. When that allocation is the one
      // that fails, there is nothing to decode with.
      if (!decoder) return;
      const int32_t answer = decoder->Decode(bytes.data(), int32_t(bytes.size()), 0);
      // The answer must tell a lack of memory from bad data: -2 whenever the injected failure was
      // hit, and 0 for the run without one.
      EXPECT_EQ(answer, CoreAllocator::InjectedFailureHit() ? -2 : 0);
    });
    EXPECT_GE(runs, 5u);
  }
}

// Small streams written here.

void Put16(Bytes* b, int32_t v) {
  // JPEG stores 16-bit values with the high byte first, unlike the icon format.
  b->push_back(uint8_t(v >> 8));
  b->push_back(uint8_t(v));
}

Bytes Segment(uint8_t marker, const Bytes& body) {
  Bytes b = {0xFF, marker};
  // The length field includes its own two bytes: the 14-byte JFIF body gets a length of 16.
  Put16(&b, int32_t(body.size()) + 2);
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

Bytes FrameHeader(uint8_t marker, int32_t w, int32_t h,
                  const std::vector<std::array<int, 3>>& comps) {
  // The body starts with the sample precision, 8 bits, and height comes before width. Each
  // component is an id, its sampling factors with horizontal in the high nibble, and a
  // quantisation table number.
  Bytes body = {8};
  Put16(&body, h);
  Put16(&body, w);
  body.push_back(uint8_t(comps.size()));
  for (const auto& c : comps)
    body.insert(body.end(), {uint8_t(c[0]), uint8_t(c[1]), uint8_t(c[2])});
  return Segment(marker, body);
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes b;
  for (const Bytes& p : parts) b.insert(b.end(), p.begin(), p.end());
  return b;
}

// One Huffman table: class and id, the counts of the first code lengths
// (the rest 0), the symbols.
Bytes Table(uint8_t class_id, Bytes counts, const Bytes& symbols) {
  // A Huffman table always carries 16 counts, the first for 1-bit codes. {0, 4} therefore means
  // four 2-bit codes and nothing longer.
  counts.resize(16, 0);
  return Concat({{class_id}, counts, symbols});
}

const Bytes kSoi = {0xFF, 0xD8};
const Bytes kJfif = Segment(0xE0, {'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0});
Bytes Adobe(uint8_t transform) {
  // The transform is the last of the twelve bytes: 0 for none, 1 for YCbCr, 2 for YCCK.
  return Segment(0xEE, {'A', 'd', 'o', 'b', 'e', 0, 100, 0, 0, 0, 0, transform});
}

// Lets the core run without a decoder around it, and keeps only the number of components announced
// to Begin.
class NullSink final : public JpegRowSink {
 public:
  Status Begin(int32_t, int32_t, int32_t c, int32_t) override {
    components = c;
    return STATUS_OK;
  }
  void Row(int32_t, const uint8_t*) override {}
  int32_t components = 0;
};

TEST(JpegCoreTest, ColourConventionsFollowMarkersAndIds) {
  const std::vector<std::array<int, 3>> ids123 = {{1, 0x11, 0}, {2, 0x11, 0}, {3, 0x11, 0}};
  // The ids are the ASCII codes of R, G and B, which mark an RGB image when no marker says
  // otherwise.
  const std::vector<std::array<int, 3>> rgb = {{82, 0x11, 0}, {71, 0x11, 0}, {66, 0x11, 0}};
  const std::vector<std::array<int, 3>> four = {
      {1, 0x11, 0}, {2, 0x11, 0}, {3, 0x11, 0}, {4, 0x11, 0}};
  // The cases fix the order of precedence: a JFIF or Adobe marker overrides the component ids, and
  // the ids count only when there is no marker. Four components without a marker are CMYK.
  // Four-component images still announce three components to the sink.
  const struct {
    Bytes stream;
    int32_t transform;
    int32_t components;
  } cases[] = {
      {Concat({kSoi, FrameHeader(0xC0, 8, 8, ids123)}), JpegCore::TRANSFORM_YCBCR, 3},
      {Concat({kSoi, FrameHeader(0xC0, 8, 8, rgb)}), JpegCore::TRANSFORM_RGB, 3},
      {Concat({kSoi, kJfif, FrameHeader(0xC0, 8, 8, rgb)}), JpegCore::TRANSFORM_YCBCR, 3},
      {Concat({kSoi, Adobe(0), FrameHeader(0xC0, 8, 8, ids123)}), JpegCore::TRANSFORM_RGB, 3},
      {Concat({kSoi, Adobe(1), FrameHeader(0xC1, 8, 8, rgb)}), JpegCore::TRANSFORM_YCBCR, 3},
      {Concat({kSoi, Adobe(2), FrameHeader(0xC0, 8, 8, four)}), JpegCore::TRANSFORM_YCCK, 3},
      {Concat({kSoi, Adobe(0), FrameHeader(0xC2, 8, 8, four)}), JpegCore::TRANSFORM_CMYK, 3},
      {Concat({kSoi, FrameHeader(0xC0, 8, 8, four)}), JpegCore::TRANSFORM_CMYK, 3},
      {Concat({kSoi, FrameHeader(0xC0, 8, 8, {{1, 0x22, 0}})}), JpegCore::TRANSFORM_GREY, 1},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    NullSink sink;
    JpegCore core(&sink, 1);
    JpegCursor cursor{cases[i].stream.data(), int32_t(cases[i].stream.size())};
    // The stream ends after the frame header, so 1 means that everything was taken and more is
    // needed.
    EXPECT_EQ(core.Process(&cursor), 1);
    EXPECT_EQ(cursor.left, 0);
    EXPECT_EQ(core.ColourTransform(), cases[i].transform);
    EXPECT_EQ(sink.components, cases[i].components);
  }
}

// A grey 8 x 8 stream: DHT with one code per table, DQT of ones, one scan.
Bytes GreyStream(const Bytes& scan_header_tail, const Bytes& entropy, uint8_t frame = 0xC0) {
  // DC: symbol 0 as code "0"; AC: symbol 0 (end of block) as "0" and 0x10 as "10".
  const Bytes dht =
      Segment(0xC4, Concat({Table(0x00, {1}, {0x00}), Table(0x10, {1, 1}, {0x00, 0x10})}));
  // The first byte selects 8-bit values and table 0. With all 64 values at 1, quantisation leaves
  // the coefficients as they are.
  Bytes dqt_body = {0x00};
  dqt_body.resize(65, 1);
  // One component, with id 1, using DC table 0 and AC table 0. The caller's tail adds the first
  // and last coefficient and the approximation bits.
  Bytes sos = {1, 1, 0x00};
  sos.insert(sos.end(), scan_header_tail.begin(), scan_header_tail.end());
  return Concat({kSoi,
                 Segment(0xDB, dqt_body),
                 FrameHeader(frame, 8, 8, {{1, 0x11, 0}}),
                 dht,
                 Segment(0xDA, sos),
                 entropy,
                 {0xFF, 0xD9}});
}

TEST(JpegCoreTest, SegmentAndScanChecks) {
  // Coefficients 0 to 63 with no approximation, as a sequential scan requires. With the tables
  // above, 0x3F reads as "0" for a DC difference of 0 and "0" for end of block, and the ones are
  // padding. 0x5F reads as "0", then "10", which is symbol 0x10, valid only in a progressive scan.
  const Bytes sequential_tail = {0, 63, 0};
  const struct {
    const char* what;
    Bytes stream;
    int32_t answer;
  } cases[] = {
      {"a plain block decodes", GreyStream(sequential_tail, {0x3F}), 0},
      {"an end-of-band run in a sequential scan", GreyStream(sequential_tail, {0x5F}), -1},
      {"arithmetic coding", Concat({kSoi, FrameHeader(0xC9, 8, 8, {{1, 0x11, 0}})}), -1},
      {"a C8 marker", Concat({kSoi, {0xFF, 0xC8, 0, 4, 0, 0}}), -1},
      {"a CC segment is skipped",
       Concat({kSoi, Segment(0xCC, {1, 2}), GreyStream(sequential_tail, {0x3F})}), 0},
      {"a segment length below 2", Concat({kSoi, {0xFF, 0xE5, 0x00, 0x01, 0, 0}}), -1},
      {"no start of image", Bytes{0xFF, 0xD9, 0xFF, 0xD9}, -1},
      {"precision 12", Concat({kSoi, Segment(0xC0, {12, 0, 8, 0, 8, 1, 1, 0x11, 0})}), -1},
      {"two components", Concat({kSoi, FrameHeader(0xC0, 8, 8, {{1, 0x11, 0}, {2, 0x11, 0}})}), -1},
      {"zero width", Concat({kSoi, FrameHeader(0xC0, 0, 8, {{1, 0x11, 0}})}), -1},
      {"a zero sampling nibble", Concat({kSoi, FrameHeader(0xC0, 8, 8, {{1, 0x10, 0}})}), -1},
      {"quantisation table 4", Concat({kSoi, FrameHeader(0xC0, 8, 8, {{1, 0x11, 4}})}), -1},
      {"progressive Ss above Se", GreyStream({5, 2, 0}, {0x3F}, 0xC2), -1},
      {"progressive Se past 63", GreyStream({1, 64, 0}, {0x3F}, 0xC2), -1},
      {"progressive Al past 13", GreyStream({0, 0, 0x0E}, {0x3F}, 0xC2), -1},
      {"progressive DC scan with AC", GreyStream({0, 5, 0}, {0x3F}, 0xC2), -1},
      {"progressive DC scan", GreyStream({0, 0, 0}, {0x3F}, 0xC2), 0},
      {"AC table 4",
       Concat(
           {kSoi, FrameHeader(0xC0, 8, 8, {{1, 0x11, 0}}), Segment(0xDA, {1, 1, 0x04, 0, 63, 0})}),
       -1},
      {"a scan header before the frame", Concat({kSoi, Segment(0xDA, {1, 1, 0x00, 0, 63, 0})}), -1},
      {"a scan of no component",
       Concat({kSoi, FrameHeader(0xC0, 8, 8, {{1, 0x11, 0}}), Segment(0xDA, {0, 0, 63, 0})}), -1},
  };
  // A new decoder for each case, because an earlier error or frame would carry over. The streams
  // are complete, so the decoder is told that nothing follows.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingListener listener;
    JpegDecoder decoder(&listener);
    EXPECT_EQ(decoder.Decode(c.stream.data(), int32_t(c.stream.size()), 0), c.answer);
  }
}

// A progressive scan of AC coefficients may hold one component only. This one lists three with the
// band 1 to 5, and has to be refused from its header alone.
TEST(JpegCoreTest, ProgressiveAcScanOfSeveralComponentsFails) {
  const Bytes stream =
      Concat({kSoi, FrameHeader(0xC2, 8, 8, {{1, 0x11, 0}, {2, 0x11, 0}, {3, 0x11, 0}}),
              Segment(0xDA, {3, 1, 0, 2, 0, 3, 0, 1, 5, 0})});
  RecordingListener listener;
  JpegDecoder decoder(&listener);
  EXPECT_EQ(decoder.Decode(stream.data(), int32_t(stream.size()), 0), -1);
}

TEST(JpegCoreTest, HugeFrameAllocatesNothing) {
  const Bytes stream =
      Concat({kSoi, FrameHeader(0xC2, 65535, 65535, {{1, 0x11, 0}, {2, 0x11, 0}, {3, 0x11, 0}})});
  // Read before the decoder is made, so its own allocations count towards the limit of two.
  const uint64_t before = CoreAllocator::AllocationCount();
  RecordingListener listener;
  JpegDecoder decoder(&listener);
  // 65535 x 65535 with three components would need almost 13 billion samples. The frame must be
  // refused before any buffer is requested, even though more input could follow.
  EXPECT_EQ(decoder.Decode(stream.data(), int32_t(stream.size()), 1), -1);
  // The cursor and the core only.
  EXPECT_LE(CoreAllocator::AllocationCount() - before, 2u);
}

TEST(JpegCoreTest, TheEndIsReportedOnce) {
  const Bytes stream = GreyStream({0, 63, 0}, {0x3F});
  RecordingListener listener;
  JpegDecoder decoder(&listener);
  EXPECT_EQ(decoder.Decode(stream.data(), int32_t(stream.size()), 1), 0);
  EXPECT_EQ(listener.done, 1);
  const uint8_t trailing[] = {0, 0, 0};
  // Bytes after the end marker are swallowed: the answer is 0 and OnImageDone isn't called again,
  // although this is also the call that announces the end of input.
  EXPECT_EQ(decoder.Decode(trailing, 3, 0), 0);
  EXPECT_EQ(listener.done, 1);
  EXPECT_EQ(listener.rows_delivered, 8);
}

TEST(JpegCoreTest, FrontEndFirstCalls) {
  RecordingListener listener;
  JpegDecoder decoder(&listener);
  const uint8_t one[] = {0xFF};
  // One 0xFF could still become the start of a JPEG, so the byte is left unconsumed and presented
  // again later.
  EXPECT_EQ(decoder.Decode(one, 1, 1), 1);
  const uint8_t png[] = {0x89, 'P', 'N', 'G'};
  // The first bytes rule out a JPEG, so the decoder fails at once and doesn't wait for more.
  EXPECT_EQ(decoder.Decode(png, 4, 1), -1);
}

TEST(JpegTablesTest, HuffmanSegments) {
  JpegEntropyDecoder entropy;
  // A DC and an AC table in one segment.
  Bytes two = Segment(0xC4, Concat({Table(0x00, {1}, {5}), Table(0x13, {0, 2}, {1, 2})}));
  // The cursor starts at the marker itself, since Segment puts FF C4 in front of the length and
  // body.
  JpegCursor cursor{two.data(), int32_t(two.size())};
  EXPECT_EQ(entropy.ParseHuffmanSegment(&cursor), 0);
  EXPECT_EQ(cursor.left, 0);
  const struct {
    Bytes body;
    int32_t answer;
  } cases[] = {
      {Table(0x20, {1}, {5}), -1},        // class 2
      {Table(0x04, {1}, {5}), -1},        // id 4
      {Table(0x00, {3}, {1, 2, 3}), -1},  // three 1-bit codes
      {Table(0x00, {1}, {}), -1},         // a symbol short
      {{0x00, 1, 0, 0}, -1},              // counts cut
  };
  for (const auto& c : cases) {
    const Bytes segment = Segment(0xC4, c.body);
    JpegCursor at{segment.data(), int32_t(segment.size())};
    EXPECT_EQ(entropy.ParseHuffmanSegment(&at), c.answer);
  }
  JpegCursor cut{two.data(), int32_t(two.size()) - 1};
  // One byte short gives 1, and the cursor must not move, so that the caller can present the whole
  // segment again.
  EXPECT_EQ(entropy.ParseHuffmanSegment(&cut), 1);
  EXPECT_EQ(cut.data, two.data());
}

TEST(JpegTablesTest, QuantisationSegments) {
  JpegQuantTables tables;
  // The high nibble 1 selects 16-bit values, the low nibble table 1. The values 300 to 363 follow
  // in zigzag order, each different, so a wrong position shows.
  Bytes wide = {0x11};
  for (int32_t i = 0; i < 64; ++i) Put16(&wide, 300 + i);
  const Bytes segment = Segment(0xDB, wide);
  JpegCursor cursor{segment.data(), int32_t(segment.size())};
  EXPECT_EQ(tables.ParseSegment(&cursor), 0);
  tables.SetComponentTable(0, 1);
  // Natural position 8 is zigzag position 2; its scale factor is 355. Kept
  // whole past 16 bits.
  EXPECT_EQ(tables.ForComponent(0)[8], uint32_t(302 * 355));
  EXPECT_EQ(tables.ForComponent(0)[0], uint32_t(300 * 256));
  tables.SetComponentTable(1, 3);
  // Component 1 refers to table 3, which no segment defined. Its entries read as 1, without a
  // scale factor.
  EXPECT_EQ(tables.ForComponent(1)[9], 1u);  // never defined
  // A precision nibble of 2 is neither 8-bit (0) nor 16-bit (1).
  Bytes bad = {0x20};
  bad.resize(65, 1);
  const Bytes bad_segment = Segment(0xDB, bad);
  JpegCursor at{bad_segment.data(), int32_t(bad_segment.size())};
  EXPECT_EQ(tables.ParseSegment(&at), -1);
  // Announces 16-bit values, which need 128 bytes, but brings only 64.
  Bytes short_wide = {0x10};
  short_wide.resize(65, 1);
  const Bytes short_segment = Segment(0xDB, short_wide);
  JpegCursor at2{short_segment.data(), int32_t(short_segment.size())};
  EXPECT_EQ(tables.ParseSegment(&at2), -1);
}

TEST(JpegTablesTest, DcOnlyBlockGivesEqualSamples) {
  for (const auto& [q, c] : std::vector<std::pair<int32_t, int32_t>>{
           {1, 0}, {16, 5}, {2, -40}, {10, 300}, {50, -2000}}) {
    JpegQuantTables tables;
    Bytes body = {0x00};
    body.resize(65, uint8_t(q));
    const Bytes segment = Segment(0xDB, body);
    JpegCursor cursor{segment.data(), int32_t(segment.size())};
    ASSERT_EQ(tables.ParseSegment(&cursor), 0);
    int16_t block[64] = {int16_t(c)};
    uint8_t out[64];
    JpegInverseDct(tables.ForComponent(0), 8, block, out);
    // With only a DC coefficient, each sample is q * c / 8, rounded, plus 128. For q 16 and c 5:
    // 20480 + 1024 is 21504, shifted by 11 gives 10, so 138. The pairs (10, 300) and (50, -2000)
    // run past the range and clamp to 255 and 0.
    const int32_t expected = std::clamp(((q * c * 256 + 1024) >> 11) + 128, 0, 255);
    for (uint8_t v : out) EXPECT_EQ(v, expected) << q << " " << c;
  }
}

// Two tables for the bit-level cases: DC symbols 0..3 as 2-bit codes, AC
// symbols 0x00 (end of block), 0x01, 0x10 and 0xF0 as 2-bit codes.
JpegEntropyDecoder SmallTables() {
  // Four 2-bit codes use up the code space: 00, 01, 10 and 11 stand for the symbols in the order
  // listed, so no bit pattern is an invalid code. The decoder is returned in sequential mode;
  // tests that need the progressive one switch it with SetMode(1).
  JpegEntropyDecoder entropy;
  const Bytes segment = Segment(0xC4, Concat({Table(0x00, {0, 4}, {0, 1, 2, 3}),
                                              Table(0x10, {0, 4}, {0x00, 0x01, 0x10, 0xF0})}));
  JpegCursor cursor{segment.data(), int32_t(segment.size())};
  EXPECT_EQ(entropy.ParseHuffmanSegment(&cursor), 0);
  entropy.SetMode(0);
  entropy.SetBand(0, -1);
  return entropy;
}

TEST(JpegEntropyTest, StuffedBytesAndMarkers) {
  // DC size 3 ("11") value 7 ("111"), two 16-zero runs ("11"), AC 0x01
  // ("01") value 1 ("1"), end of block ("00"); the first byte is FF 00.
  const Bytes data = {0xFF, 0x00, 0xB3};
  JpegEntropyDecoder entropy = SmallTables();
  JpegCursor cursor{data.data(), int32_t(data.size())};
  int16_t block[64] = {};
  ASSERT_EQ(entropy.DecodeBlock(&cursor, 0, 64, block), 0);
  EXPECT_EQ(block[0], 7);
  // The two runs skip positions 1 to 32, so the value lands at 33. That is the position in scan
  // order, which shows that DecodeBlock leaves the coefficients in zigzag order.
  for (int32_t k = 1; k < 64; ++k) EXPECT_EQ(block[k], k == 33 ? 1 : 0) << k;

  // A marker in the middle stops the bit reader: the block waits.
  const Bytes marked = {0xFB, 0xFF, 0xD9, 0xB3};
  JpegEntropyDecoder stopped = SmallTables();
  JpegCursor at{marked.data(), int32_t(marked.size())};
  int16_t other[64] = {};
  // 0xFB gives DC size 3 with value 7, then AC 0x01 with value 1, and the block still lacks its
  // end when the marker comes. The answer is 1 with the cursor back at the start, so nothing of
  // the unfinished block counts as consumed.
  EXPECT_EQ(stopped.DecodeBlock(&at, 0, 64, other), 1);
  EXPECT_EQ(at.data, marked.data());
}

TEST(JpegEntropyTest, BlockCutAnywhereDecodesAsWhole) {
  // Three blocks of the small tables in a progressive first scan of the
  // whole band, so any bits are valid; random-looking bits.
  const Bytes data = {0xDB, 0x6D, 0xB7, 0x2C, 0x91, 0x5E, 0x3A, 0xC7, 0x00, 0x03};
  JpegEntropyDecoder whole = SmallTables();
  whole.SetMode(1);
  JpegCursor cursor{data.data(), int32_t(data.size())};
  int16_t expected[3][64] = {};
  int32_t blocks = 0;
  // The data may run out within the third block, so blocks ends as the number of complete ones,
  // and only those are compared below.
  for (; blocks < 3; ++blocks)
    if (whole.DecodeBlock(&cursor, 0, 64, expected[blocks]) != 0) break;
  ASSERT_GE(blocks, 2);
  for (int32_t cut = 1; cut < int32_t(data.size()); ++cut) {
    // A fresh decoder for each cut, because it holds bits and prediction state between blocks.
    JpegEntropyDecoder piecewise = SmallTables();
    piecewise.SetMode(1);
    JpegCursor at{data.data(), cut};
    int16_t got[3][64] = {};
    for (int32_t b = 0; b < blocks; ++b) {
      int32_t answer = piecewise.DecodeBlock(&at, 0, 64, got[b]);
      if (answer == 1) {
        const int32_t used = int32_t(at.data - data.data());
        // The cursor is at the first byte not yet consumed, so what is left is the total less that
        // offset: 10 bytes with 4 used leaves 6.
        at.left = int32_t(data.size()) - used;  // the rest arrives
        // The first attempt may have stored coefficients before it ran short. The retry decodes
        // the block from its beginning and expects zeros. It also works only if the decoder
        // restored its own state when it answered 1.
        std::memset(got[b], 0, sizeof got[b]);
        answer = piecewise.DecodeBlock(&at, 0, 64, got[b]);
      }
      ASSERT_EQ(answer, 0) << cut;
      EXPECT_EQ(std::memcmp(got[b], expected[b], sizeof got[b]), 0) << cut << " " << b;
    }
  }
}

TEST(JpegEntropyTest, SequentialEndOfBandRunFails) {
  // DC 0 ("00"), then AC 0x10 ("10").
  const Bytes data = {0x2F, 0xFF, 0x00};
  JpegEntropyDecoder entropy = SmallTables();
  JpegCursor cursor{data.data(), int32_t(data.size())};
  int16_t block[64] = {};
  EXPECT_EQ(entropy.DecodeBlock(&cursor, 0, 64, block), -1);
  // A failed block leaves the cursor where it was, as a waiting one does.
  EXPECT_EQ(cursor.data, data.data());
}

}  // namespace
