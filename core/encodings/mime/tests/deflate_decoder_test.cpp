/*
 * Runs the deflate and gzip decoders over fixture files, freshly compressed strings and damaged or
 * cut streams, and compares the output and end state with the known text or with the verdict of
 * Python's zlib. Fakes feed the compressed bytes in chunks of a chosen size, and PullAll reads
 * from the first stage of a chain as a reader would, collecting output until the stage finishes,
 * fails or runs dry. Other tests cover the building of chains from Content-Encoding values and
 * transfer codings, the input buffer size, and failing allocations.
 */
#include "core/encodings/mime/deflate_decoder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/base/containers/list_item.h"
#include "core/base/memory/core_alloc.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/base/testing/core_fixture.h"
#include "core/encodings/mime/testing/zlib_text.h"
#include "core/prefs/pref_group.h"
#include "core/prefs/pref_module.h"
#include "testing/one_shot_oracle.h"

namespace {

// A file that cannot be opened is reported but does not stop the test; the result is then an empty
// string.
std::string Fixture(const char* name) {
  std::ifstream file(std::string(NIMBO_TEST_DATA) + "/" + name, std::ios::binary);
  EXPECT_TRUE(file.good()) << name;
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Loaded on the first call and kept for the whole run, so the reference stays valid and later
// tests do not read the file again.
const std::string& Text() {
  static const std::string text = Fixture("deflate_text.txt");
  return text;
}

// Stored bytes handed out at most `chunk` at a time; finished once all are out.
class ChunkSource : public DataDecoderSource {
 public:
  // Only a view is kept, so the caller's string must outlive the source. That is why the tests
  // hold their data in a named variable first.
  ChunkSource(std::string_view data, size_t chunk) : data_(data), chunk_(chunk) {}
  size_t FetchMore(bool* more) override {
    // A chunk of SIZE_MAX offers everything that is left in one fetch.
    available_ = std::min(chunk_, data_.size() - front_);
    *more = front_ + available_ < data_.size();
    return available_;
  }
  const uint8_t* Data() const noexcept override { return reinterpret_cast<const uint8_t*>(data_.data()) + front_; }
  void Discard(size_t count) noexcept override { front_ += count; }
  // Turns true only after the last bytes are discarded, not when they are fetched. As HasHandler
  // is false here, this is the one sign of the end that the source gives; an empty source is
  // finished from the start.
  bool IsFinished() const noexcept override { return front_ == data_.size(); }
  bool HasHandler() const noexcept override { return false; }
  bool Drained() const { return front_ == data_.size(); }

 private:
  std::string_view data_;
  size_t chunk_;
  size_t front_ = 0;
  size_t available_ = 0;
};

class ChunkStream : public DataDecoderStream {
 public:
  ChunkStream(std::string data, size_t chunk) : data_(std::move(data)), chunk_(chunk) {}
  size_t ReadBytes(uint8_t* buffer, size_t size) override {
    // May give less than asked even before the end, so a caller cannot take a short read as the
    // end of the stream.
    const size_t n = std::min({size, chunk_, data_.size() - front_});
    std::memcpy(buffer, data_.data() + front_, n);
    front_ += n;
    return n;
  }

 private:
  std::string data_;
  size_t chunk_;
  size_t front_ = 0;
};

struct Result {
  std::string output;
  bool failed = false;
  bool finished = false;
  // Filled in by Decode, which knows the concrete decoder; PullAll works on the base class and
  // leaves it false.
  bool ended_short = false;
};

// Pulls the way a reader does: until the first stage is finished, or a pull
// gives nothing and asks for no more.
Result PullAll(Data_Decoder* first, DataDecoderSource* source, size_t room) {
  Result result;
  std::vector<uint8_t> out(room);
  // The limit on pulls turns a decoder that makes no progress into a failed expectation instead of
  // a hang.
  for (int pulls = 0; pulls < 10000000 && !first->IsFinished(); ++pulls) {
    bool reached = false;
    bool more = false;
    const size_t n = first->Read(out.data(), room, source, &reached, &more);
    result.output.append(reinterpret_cast<const char*>(out.data()), n);
    // Checked after the append, so bytes delivered by the very pull that fails are kept. The cases
    // that expect text and a failure together depend on this order.
    if (Data_Decoder::ChainFailed(first)) break;
    if (n == 0 && !more) break;
  }
  result.failed = Data_Decoder::ChainFailed(first);
  result.finished = first->IsFinished();
  return result;
}

// Owns the decoders appended to it.
struct Chain {
  ListHead list;
  // Runs on each way out of a test, including the early return of a failed ASSERT, so the stages
  // are freed there too.
  ~Chain() { list.DeleteAll(); }
  Data_Decoder* First() const { return static_cast<Data_Decoder*>(list.First()); }
};

Result Decode(int kind, const std::string& data, size_t chunk, size_t room) {
  Own<DeflateDecoder> decoder = CreateDeflateDecoder(kind);
  EXPECT_NE(nullptr, decoder);
  if (!decoder) return {};
  ChunkSource source(data, chunk);
  Result result = PullAll(decoder.get(), &source, room);
  result.ended_short = decoder->EndedShort();
  return result;
}

struct FixtureCase {
  const char* name;
  // The label the decoder is made with, which need not match what the file holds: a gzip file can
  // be labelled deflate.
  int kind;
  const char* file;
  size_t expected_length;  // a prefix of the text; SIZE_MAX: all of it
  bool fails;
};

// Expected lengths of the cut streams are what Python's zlib yields from them.
const FixtureCase FIXTURES[] = {
    {"zlib format labelled deflate", DEFLATE_KIND_DEFLATE, "deflate_zlib.bin", SIZE_MAX, false},
    {"raw deflate labelled deflate", DEFLATE_KIND_DEFLATE, "deflate_raw.bin", SIZE_MAX, false},
    {"gzip labelled deflate", DEFLATE_KIND_DEFLATE, "deflate_gzip.gz", SIZE_MAX, false},
    {"gzip", DEFLATE_KIND_GZIP, "deflate_gzip.gz", SIZE_MAX, false},
    {"two gzip members", DEFLATE_KIND_GZIP, "deflate_members.gz", SIZE_MAX, false},
    {"two gzip members labelled deflate", DEFLATE_KIND_DEFLATE, "deflate_members.gz", SIZE_MAX, false},
    {"FEXTRA 0, name, comment, header CRC", DEFLATE_KIND_GZIP, "deflate_fields.gz", SIZE_MAX, false},
    {"extra field holding 0 and the magic", DEFLATE_KIND_GZIP, "deflate_extra.gz", SIZE_MAX, false},
    {"plain text as gzip", DEFLATE_KIND_GZIP, "deflate_text.txt", SIZE_MAX, false},
    {"bad CRC fails after the data", DEFLATE_KIND_GZIP, "deflate_bad_crc.gz", SIZE_MAX, true},
    {"gzip cut inside the deflate data", DEFLATE_KIND_GZIP, "deflate_cut.gz", 40589, true},
    {"zlib cut inside the deflate data", DEFLATE_KIND_DEFLATE, "deflate_cut.bin", 26877, true},
};

// Each of the 12 fixtures is decoded in four modes, 48 runs in all. Chunks of one byte split every
// header, block and trailer across fetches, and a room of 7 makes the decoder stop and resume in
// the middle of its output.
TEST(DeflateDecoderTest, FixturesDecodeAlikeWholeAndByteByByte) {
  struct Mode {
    const char* name;
    size_t chunk;
    size_t room;
  };
  const Mode modes[] = {{"whole", SIZE_MAX, 1 << 20}, {"reader-sized", 1460, 6144}, {"byte by byte", 1, 6144},
                        {"byte by byte, small room", 1, 7}};
  for (const FixtureCase& c : FIXTURES) {
    // substr clamps the count to what is there, so SIZE_MAX selects the whole text.
    const std::string expected = Text().substr(0, c.expected_length);
    for (const Mode& mode : modes) {
      SCOPED_TRACE(std::string(c.name) + ", " + mode.name);
      const Result result = Decode(c.kind, Fixture(c.file), mode.chunk, mode.room);
      EXPECT_EQ(expected.size(), result.output.size());
      // A mismatch prints only false here and not two whole texts; the size comparison before it
      // gives the numbers.
      EXPECT_TRUE(result.output == expected);
      EXPECT_EQ(c.fails, result.failed);
      // Holds for the failing rows as well: a decoder that fails also counts as finished, so a
      // loop that waits for the finish still ends.
      EXPECT_TRUE(result.finished);
    }
  }
}

TEST(DeflateDecoderTest, CorruptWrappersFail) {
  const std::string good = Fixture("deflate_gzip.gz");
  std::string method = good;
  // Byte 2 of a gzip header is the compression method, where 8 is the only one in use.
  method[2] = 7;
  std::string flags = good;
  // Byte 3 holds the header flags, and 0x20 is the lowest of the three reserved bits.
  flags[3] = static_cast<char>(0x20);
  std::string data = good;
  // XOR with 0xFF changes the byte whatever its value was.
  data[12] = static_cast<char>(data[12] ^ 0xFF);
  // 0x789C is 30876, or 31 * 996, so the header passes the zlib check. The low three bits of the
  // next byte, 0xFF, then read as a last block of type 3, which deflate does not define.
  const std::string zlib_bad = std::string("\x78\x9C\xFF\xFF\xFF\xFF", 6);
  const struct {
    const char* name;
    int kind;
    std::string bytes;
  } cases[] = {{"method 7", DEFLATE_KIND_GZIP, method},
               {"reserved flag bit", DEFLATE_KIND_GZIP, flags},
               {"damaged deflate data", DEFLATE_KIND_GZIP, data},
               {"zlib header, invalid blocks", DEFLATE_KIND_DEFLATE, zlib_bad}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (size_t chunk : {size_t(1), SIZE_MAX}) {
      const Result result = Decode(c.kind, c.bytes, chunk, 6144);
      EXPECT_TRUE(result.failed);
      EXPECT_TRUE(result.finished);
    }
  }
}

// Input that is empty or too short to be gzip is no failure: it passes through as it is. The same
// goes for bytes after a complete member, so the member holding "first" and the plain tail come
// out joined as "first<plain>".
TEST(DeflateDecoderTest, ShortAndEmptyInputs) {
  const struct {
    const char* name;
    int kind;
    std::string bytes;
    std::string expected;
  } cases[] = {
      {"empty gzip", DEFLATE_KIND_GZIP, "", ""},
      {"one byte as gzip passes", DEFLATE_KIND_GZIP, "x", "x"},
      {"empty deflate", DEFLATE_KIND_DEFLATE, "", ""},
      {"gzip member then plain bytes", DEFLATE_KIND_GZIP, ZlibCompress("first", 31) + "<plain>", "first<plain>"},
      {"gzip of nothing", DEFLATE_KIND_GZIP, ZlibCompress("", 31), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (size_t chunk : {size_t(1), SIZE_MAX}) {
      const Result result = Decode(c.kind, c.bytes, chunk, 6144);
      EXPECT_EQ(c.expected, result.output);
      EXPECT_FALSE(result.failed);
      EXPECT_TRUE(result.finished);
    }
  }
}

TEST(DeflateDecoderTest, StreamCutBeforeItsCheckFailsAfterItsText) {
  // The last block is whole but the Adler-32 is cut: the text is all
  // delivered, and still the stream is not whole.
  const std::string whole = ZlibCompress(Text(), 15);
  // Adler-32 takes the last 4 bytes, so cutting 3 leaves one byte of it and all of the deflate
  // data.
  const std::string cut = whole.substr(0, whole.size() - 3);
  // Each room puts the end of the text at another place in the output buffer, so the missing check
  // is met in different states of the last pulls.
  for (size_t room : {size_t(512), size_t(1025), size_t(65536)}) {
    SCOPED_TRACE(room);
    Own<DeflateDecoder> decoder = CreateDeflateDecoder(DEFLATE_KIND_DEFLATE);
    ChunkSource source(cut, 1000);
    const Result result = PullAll(decoder.get(), &source, room);
    EXPECT_TRUE(result.failed);
    EXPECT_TRUE(result.finished);
    EXPECT_TRUE(result.output == Text());
  }
}

// Python's zlib, member by member as a gzip reader goes, judges each stream:
// whole (and what it gives), cut short, or damaged. Bytes after a member that do not begin
// another are passed on as they are, as for data that is not gzip at all.
const char* const kZlibVerdicts = R"(
import json, sys, zlib
rows = json.load(open(sys.argv[1] + '/rows.json'))
out = []
for row in rows:
    data = bytes.fromhex(row['hex'])
    text = b''
    whole = True
    try:
        if row['wbits'] != 31:
            d = zlib.decompressobj(row['wbits'])
            text = d.decompress(data) + d.flush()
            whole = d.eof
        else:
            while True:
                d = zlib.decompressobj(31)
                text += d.decompress(data) + d.flush()
                if not d.eof:
                    whole = False
                    break
                data = d.unused_data
                if not data.startswith(b'\x1f\x8b'):
                    text += data
                    break
    except zlib.error:
        whole = False
        cut = False
    else:
        cut = not whole
    out.append({'whole': whole, 'cut': cut, 'hex': text.hex() if whole else ''})
print(json.dumps(out))
)";

// Two digits for each byte, high half first: 0x1F gives "1f". The loop variable is unsigned
// because a byte such as 0x9C could be negative as a plain char and index before the table.
std::string Hex(const std::string& bytes) {
  static const char DIGITS[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : bytes) {
    hex += DIGITS[c >> 4];
    hex += DIGITS[c & 15];
  }
  return hex;
}

TEST(DeflateDecoderTest, WholeCutAndDamagedStreamsAreJudgedAsZlibJudgesThem) {
  const std::string text = Text().substr(0, 20000);
  const std::string gzip = ZlibCompress(text, 31);
  const std::string zlib = ZlibCompress(text, 15);
  const std::string raw = ZlibCompress(text, -15);
  // Takes the string by value, so the good stream stays intact for the other rows.
  auto flip = [](std::string bytes, size_t at) {
    bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
    return bytes;
  };
  std::string zero_crc = gzip;
  // The gzip trailer is 8 bytes, the CRC and then the length, 4 each. This zeroes the CRC only, to
  // show that a stored 0 is compared like any other value and not taken as absent.
  zero_crc.replace(zero_crc.size() - 8, 4, std::string(4, '\0'));
  // Kind goes to the decoder and wbits to Python, and the two must describe the same format. The
  // cuts count back from the end: 8 bytes off removes the whole gzip trailer, 6 leaves half of the
  // CRC, and 1 leaves three bytes of the length.
  const struct {
    std::string name;
    int kind;
    // The window bits as zlib takes them: 31 for a gzip wrapper, 15 for a zlib one, -15 for raw
    // deflate.
    int wbits;
    std::string bytes;
  } rows[] = {
      {"gzip whole", DEFLATE_KIND_GZIP, 31, gzip},
      {"gzip of nothing", DEFLATE_KIND_GZIP, 31, ZlibCompress("", 31)},
      {"gzip header only", DEFLATE_KIND_GZIP, 31, gzip.substr(0, 10)},
      {"gzip magic only", DEFLATE_KIND_GZIP, 31, gzip.substr(0, 2)},
      {"gzip cut a third in", DEFLATE_KIND_GZIP, 31, gzip.substr(0, gzip.size() / 3)},
      {"gzip cut before its trailer", DEFLATE_KIND_GZIP, 31, gzip.substr(0, gzip.size() - 8)},
      {"gzip cut inside its CRC", DEFLATE_KIND_GZIP, 31, gzip.substr(0, gzip.size() - 6)},
      {"gzip cut inside its length", DEFLATE_KIND_GZIP, 31, gzip.substr(0, gzip.size() - 1)},
      {"gzip with a bad CRC", DEFLATE_KIND_GZIP, 31, flip(gzip, gzip.size() - 8)},
      {"gzip with a stored CRC of 0", DEFLATE_KIND_GZIP, 31, zero_crc},
      {"gzip with a bad length", DEFLATE_KIND_GZIP, 31, flip(gzip, gzip.size() - 4)},
      {"gzip, trailing garbage", DEFLATE_KIND_GZIP, 31, gzip + "garbage"},
      {"two members", DEFLATE_KIND_GZIP, 31, gzip + ZlibCompress("second", 31)},
      {"two members, the second cut", DEFLATE_KIND_GZIP, 31, gzip + ZlibCompress("second", 31).substr(0, 15)},
      {"zlib whole", DEFLATE_KIND_DEFLATE, 15, zlib},
      {"zlib cut in half", DEFLATE_KIND_DEFLATE, 15, zlib.substr(0, zlib.size() / 2)},
      {"zlib cut inside its check", DEFLATE_KIND_DEFLATE, 15, zlib.substr(0, zlib.size() - 2)},
      {"zlib with a bad check", DEFLATE_KIND_DEFLATE, 15, flip(zlib, zlib.size() - 1)},
      {"zlib header only", DEFLATE_KIND_DEFLATE, 15, zlib.substr(0, 2)},
      {"raw whole", DEFLATE_KIND_DEFLATE, -15, raw},
      {"raw cut in half", DEFLATE_KIND_DEFLATE, -15, raw.substr(0, raw.size() / 2)},
      {"raw cut by a byte", DEFLATE_KIND_DEFLATE, -15, raw.substr(0, raw.size() - 1)},
  };
  std::string json = "[";
  for (const auto& row : rows) {
    // The opening bracket makes the size 1, so the first row gets no comma and each later one
    // does.
    if (json.size() > 1) json += ",";
    json += "{\"wbits\":" + std::to_string(row.wbits) + ",\"hex\":\"" + Hex(row.bytes) + "\"}";
  }
  json += "]";
  nimbo_testing::OneShotOracle oracle;
  // One Python run judges all rows; without its verdicts there is nothing to compare, so a failed
  // run ends the test.
  ASSERT_TRUE(oracle.RunPython(kZlibVerdicts, {{"rows.json", json}})) << oracle.Error();
  const std::string& verdicts = oracle.Output();
  // Moves only forward through the output. This works because the script prints its rows in input
  // order, each with the keys whole, cut and hex in that order, so the next match belongs to the
  // current row.
  size_t at = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    at = verdicts.find("\"whole\": ", at);
    ASSERT_NE(at, std::string::npos);
    // The key with its quotes, colon and space is 9 characters long, so the value starts at at +
    // 9; for cut it is 7. The patterns rely on the space json.dumps puts after a colon.
    const bool whole = verdicts.compare(at + 9, 4, "true") == 0;
    at = verdicts.find("\"cut\": ", at);
    ASSERT_NE(at, std::string::npos);
    const bool cut = verdicts.compare(at + 7, 4, "true") == 0;
    at = verdicts.find("\"hex\": \"", at) + 8;
    // Hex digits contain no quote, so the next quote ends the value.
    const std::string expected_hex = verdicts.substr(at, verdicts.find('"', at) - at);
    for (size_t chunk : {size_t(1), size_t(1460), SIZE_MAX}) {
      SCOPED_TRACE(chunk);
      const Result result = Decode(row.kind, row.bytes, chunk, 6144);
      // A cut stream and a damaged one both count as failed; only the cut one may also report that
      // it ended short.
      EXPECT_EQ(!whole, result.failed);
      EXPECT_EQ(cut, result.ended_short) << "a cut is told from damage";
      EXPECT_TRUE(result.finished);
      // For other streams the script leaves hex empty, so there is no text to compare with.
      if (whole) {
        EXPECT_EQ(expected_hex, Hex(result.output));
      }
    }
  }
}

// An unknown kind still yields an object and not null, but one that is failed and finished from
// the start, has no buffer and gives no bytes.
TEST(DeflateDecoderTest, UnknownKindIsFailedAndFinished) {
  Own<DeflateDecoder> decoder = CreateDeflateDecoder(3);
  ASSERT_NE(nullptr, decoder);
  EXPECT_TRUE(decoder->HasFailed());
  EXPECT_TRUE(decoder->IsFinished());
  EXPECT_EQ(0u, decoder->BufferCapacity());
  ChunkSource source("abc", SIZE_MAX);
  uint8_t out[16];
  bool reached = false;
  bool more = false;
  EXPECT_EQ(0u, decoder->Read(out, sizeof out, &source, &reached, &more));
  EXPECT_FALSE(more);
}

// The input buffer is "Network Buffer Size" KB, read when a decoder is made.
class DeflateBufferTest : public CoreFixture {
 protected:
  PrefModule prefs_;
};

TEST_F(DeflateBufferTest, BufferFollowsTheNetworkBufferSize) {
  // Made before the module is installed, so this is the built-in default of 8 KB.
  EXPECT_EQ(8u * 1024, CreateDeflateDecoder(DEFLATE_KIND_GZIP)->BufferCapacity()) << "without the module";
  ASSERT_EQ(g_core.InstallModule(PrefModule::SLOT, &prefs_), STATUS_OK);
  ASSERT_EQ(InitCore(), STATUS_OK);
  PrefGroup* network = CurrentPrefGroup(PREF_GROUP_NETWORK);
  ASSERT_NE(network, nullptr);
  const int32_t row = network->FindInt("Performance", "Network Buffer Size");
  ASSERT_GE(row, 0);
  EXPECT_EQ(8u * 1024, CreateDeflateDecoder(DEFLATE_KIND_DEFLATE)->BufferCapacity());
  // The setting is in KB, so 1 becomes 1024 bytes. It has to be set before the next decoder is
  // made, since the size is read only then.
  ASSERT_EQ(network->SetRuntimeInt(row, 1), STATUS_OK);
  Own<DeflateDecoder> small = CreateDeflateDecoder(DEFLATE_KIND_GZIP);
  EXPECT_EQ(1024u, small->BufferCapacity());
  // A one-kilobyte buffer still reads every fixture whole.
  const std::string members = Fixture("deflate_members.gz");
  ChunkSource source(members, 333);
  EXPECT_TRUE(PullAll(small.get(), &source, 6144).output == Text());
}

// The kind is not fixed at creation: once the decoder has seen gzip data, it reports gzip although
// it was made for deflate. The output does not matter here, so the result of PullAll is dropped.
TEST(DeflateDecoderTest, GzipLabelledDeflateBecomesGzip) {
  Own<DeflateDecoder> decoder = CreateDeflateDecoder(DEFLATE_KIND_DEFLATE);
  const std::string data = Fixture("deflate_gzip.gz");
  ChunkSource source(data, SIZE_MAX);
  PullAll(decoder.get(), &source, 6144);
  EXPECT_EQ(DEFLATE_KIND_GZIP, decoder->Kind());
}

TEST(DeflateDecoderTest, FinishedDecoderStillDrainsItsSource) {
  // A zlib stream followed by bytes nobody decodes: they are consumed all the same.
  const std::string data = ZlibCompress("payload", 15) + std::string(20000, 'z');
  Own<DeflateDecoder> decoder = CreateDeflateDecoder(DEFLATE_KIND_DEFLATE);
  ChunkSource source(data, 3000);
  uint8_t out[64];
  std::string output;
  // Goes on until the source is empty, not until the decoder finishes, which is why PullAll cannot
  // be used. With chunks of 3000, the 20000 trailing bytes alone need 7 fetches, far below the
  // limit of 100.
  for (int i = 0; i < 100 && !source.Drained(); ++i) {
    bool reached = false;
    bool more = false;
    output.append(reinterpret_cast<char*>(out), decoder->Read(out, sizeof out, &source, &reached, &more));
  }
  EXPECT_EQ("payload", output);
  EXPECT_TRUE(decoder->IsFinished());
  EXPECT_TRUE(source.Drained());
}

TEST(DeflateDecoderTest, StreamReadsLikeTheSourceRead) {
  for (const char* file : {"deflate_gzip.gz", "deflate_members.gz", "deflate_zlib.bin"}) {
    SCOPED_TRACE(file);
    // The last letter tells the formats apart: both .gz names end in z and the .bin name does not.
    const bool gzip = file[std::strlen(file) - 1] == 'z';
    Own<DeflateDecoder> decoder = CreateDeflateDecoder(gzip ? DEFLATE_KIND_GZIP : DEFLATE_KIND_DEFLATE);
    ChunkStream stream(Fixture(file), 700);
    std::string output;
    uint8_t out[6144];
    // A stream read has no more flag, so the loop stops when the full length has arrived. The
    // failure check and the limit end it when that does not happen.
    for (int i = 0; i < 100000 && output.size() < Text().size() && !decoder->HasFailed(); ++i) {
      bool reached = false;
      output.append(reinterpret_cast<char*>(out), decoder->ReadFromStream(out, sizeof out, &stream, &reached));
    }
    EXPECT_TRUE(output == Text());
    EXPECT_FALSE(decoder->HasFailed());
  }
}

// Lists the kinds from the first stage on. The cast is valid only while the chain holds nothing
// but deflate decoders.
std::vector<int> ChainKinds(const ListHead& chain) {
  std::vector<int> kinds;
  for (ListItem* item = chain.First(); item; item = item->Next()) kinds.push_back(static_cast<DeflateDecoder*>(item)->Kind());
  return kinds;
}

// Stages stand in the order in which the value names them. In " deflate ;q=1 ,identity,  GZIP" the
// spaces and the parameter are dropped, identity adds no stage and case is ignored, which leaves
// deflate and then gzip. Unknown codings add nothing and still return STATUS_OK.
TEST(DeflateDecoderTest, ContentEncodingValues) {
  const int G = DEFLATE_KIND_GZIP;
  const int D = DEFLATE_KIND_DEFLATE;
  const struct {
    const char* value;
    std::vector<int> kinds;
  } cases[] = {
      {"gzip", {G}},
      {"x-gzip", {G}},
      {"deflate", {D}},
      {"X-Deflate", {D}},
      {"identity", {}},
      {"gzip, deflate", {G, D}},
      {" deflate ;q=1 ,identity,  GZIP", {D, G}},
      {"br, compress", {}},
      {"\"gzip\"", {G}},
      {"gzipx, xgzip", {}},
      {",,gzip,,", {G}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    ListHead chain;
    EXPECT_EQ(STATUS_OK, AddContentEncodingDecoders(&chain, c.value));
    EXPECT_EQ(c.kinds, ChainKinds(chain));
    chain.DeleteAll();
  }
  ListHead chain;
  // A value with nothing in it is an error, unlike one that names only unknown codings.
  EXPECT_EQ(STATUS_ERROR, AddContentEncodingDecoders(&chain, ""));
  EXPECT_EQ(STATUS_ERROR, AddContentEncodingDecoders(&chain, "  "));
  EXPECT_TRUE(chain.IsEmpty());
}

TEST(DeflateDecoderTest, LastWrittenCodingIsUndoneFirst) {
  // "deflate, gzip": deflated, then gzipped.
  const std::string body = ZlibCompress(ZlibCompress(Text(), 15), 31);
  for (size_t chunk : {size_t(1), size_t(5000)}) {
    ListHead chain;
    ASSERT_EQ(STATUS_OK, AddContentEncodingDecoders(&chain, "deflate, gzip"));
    ChunkSource source(body, chunk);
    const Result result = PullAll(static_cast<Data_Decoder*>(chain.First()), &source, 6144);
    EXPECT_TRUE(result.output == Text());
    EXPECT_FALSE(result.failed);
    chain.DeleteAll();
  }
}

TEST(DeflateDecoderTest, FailureAnywhereInTheChainIsSeen) {
  const std::string body = ZlibCompress(ZlibCompress("text", 15), 31);
  std::string bad = body;
  // Flips a bit in the CRC of the outer gzip layer, so the inner zlib stream still reaches the
  // first stage undamaged.
  bad[bad.size() - 8] = static_cast<char>(bad[bad.size() - 8] ^ 1);
  ListHead chain;
  ASSERT_EQ(STATUS_OK, AddContentEncodingDecoders(&chain, "deflate, gzip"));
  Data_Decoder* first = static_cast<Data_Decoder*>(chain.First());
  ChunkSource source(bad, SIZE_MAX);
  PullAll(first, &source, 6144);
  // The first stage is clean by itself, so a reader that asked only this one would miss the
  // failure.
  EXPECT_FALSE(first->HasFailed());
  EXPECT_TRUE(first->NextStage()->HasFailed());
  EXPECT_TRUE(Data_Decoder::ChainFailed(first));
  chain.DeleteAll();
}

TEST(DeflateDecoderTest, TransferCodingDecoders) {
  ListHead chain;
  bool usable = false;
  EXPECT_EQ(STATUS_OK, AddTransferCodingDecoder(&chain, DEFLATE_KIND_GZIP, &usable));
  EXPECT_TRUE(usable);
  // Kind 1 is not usable, yet a stage is still added, so the chain fails instead of passing the
  // coded bytes on as if they were plain. As usable was true before, the false must come from this
  // call.
  EXPECT_EQ(STATUS_OK, AddTransferCodingDecoder(&chain, 1, &usable));
  EXPECT_FALSE(usable);
  EXPECT_EQ(2, chain.Count());
  EXPECT_TRUE(Data_Decoder::ChainFailed(static_cast<Data_Decoder*>(chain.First())));
  chain.DeleteAll();
}

// The inner coding of "deflate, gzip" cut short is seen from the chain;
// damage in the outer one is not a cut.
TEST(DeflateDecoderTest, AChainTellsACutFromDamage) {
  const std::string inner = ZlibCompress(Text(), 15);
  std::string damaged = ZlibCompress(inner, 31);
  // As the trailer comes last, the outer layer has given all its bytes by the time this bad CRC is
  // found.
  damaged[damaged.size() - 8] = static_cast<char>(damaged[damaged.size() - 8] ^ 1);
  const struct {
    const char* name;
    std::string body;
    bool cut;
  } cases[] = {
      {"the inner stream cut", ZlibCompress(inner.substr(0, inner.size() / 2), 31), true},
      {"the outer stream cut", ZlibCompress(inner, 31).substr(0, 100), true},
      {"the outer CRC damaged", damaged, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Chain chain;
    ASSERT_EQ(STATUS_OK, AddContentEncodingDecoders(&chain.list, "deflate, gzip"));
    ChunkSource source(c.body, 3000);
    const Result result = PullAll(chain.First(), &source, 6144);
    EXPECT_TRUE(result.failed);
    // Asks the whole chain, because the cut may lie in either layer: in the first row the gzip
    // layer is complete and only the zlib stream inside it is short.
    EXPECT_EQ(c.cut, ChainEndedShort(&chain.list));
  }
}

TEST(DeflateDecoderTest, OutOfMemoryLeavesNoLeakAndNeverWrongOutput) {
  const std::string body = Fixture("deflate_gzip.gz");
  const std::string& text = Text();
  // Nothing in the pull allocates but the decoders.
  std::string output;
  // Reserved outside the sweep, so that the appends inside it need no memory. Otherwise a forced
  // failure could hit the test's own string and not the decoders.
  output.reserve(text.size());
  static uint8_t out[6144];
  const uint64_t runs = SweepAllocationFailures([&] {
    Chain chain;
    const Status status = AddContentEncodingDecoders(&chain.list, "identity, gzip");
    if (status != STATUS_OK) {
      EXPECT_EQ(STATUS_NO_MEMORY, status);
      // When building the chain fails, no half-made stage may stay behind in it.
      EXPECT_TRUE(chain.list.IsEmpty());
      return;
    }
    ChunkSource source(body, 2000);
    output.clear();
    for (int i = 0; i < 1000 && !chain.First()->IsFinished() && !chain.First()->HasFailed(); ++i) {
      bool reached = false;
      bool more = false;
      output.append(reinterpret_cast<char*>(out), chain.First()->Read(out, sizeof out, &source, &reached, &more));
    }
    // Inflate's window failing fails the decoder; what came before is right.
    EXPECT_TRUE(chain.First()->HasFailed() || output == text);
    // Compares only as many characters as were produced, so output that stops early passes, but a
    // wrong byte does not.
    EXPECT_TRUE(text.compare(0, output.size(), output) == 0);
  });
  // Asks for at least three runs, so a sweep that ends almost at once cannot pass.
  EXPECT_GE(runs, 3u);
}

}  // namespace
