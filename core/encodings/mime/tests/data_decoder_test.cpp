/*
 * Checks how a decoder stage gets its bytes: from a source, from the next stage in a chain, or
 * from a plain stream. Small fakes at the bottom hand out a fixed string and keep count of what
 * was taken, and a stage that upper-cases its input plays the part of a real coding. The tests
 * read through these and compare the bytes, the reached and more flags, and the ended, finished
 * and failed states.
 */
#include "core/encodings/mime/data_decoder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Stored bytes handed out in pieces of at most `piece` per fetch.
class PieceSource : public DataDecoderSource {
 public:
  PieceSource(std::string data, size_t piece, bool handler, bool finished)
      : data_(std::move(data)), piece_(piece), handler_(handler), finished_(finished) {}
  size_t FetchMore(bool* more) override {
    // Only Discard moves front_, so a fetch without a discard offers the same bytes again. With 10
    // bytes and a piece of 4, fully discarded fetches give 4, 4 and 2, and more is true, true,
    // false.
    available_ = std::min(piece_, data_.size() - front_);
    *more = front_ + available_ < data_.size();
    return available_;
  }
  const uint8_t* Data() const noexcept override { return reinterpret_cast<const uint8_t*>(data_.data()) + front_; }
  // The count must stay within what was fetched: past the end, the unsigned data_.size() - front_
  // would wrap to a huge number.
  void Discard(size_t count) noexcept override { front_ += count; }
  bool IsFinished() const noexcept override { return finished_; }
  bool HasHandler() const noexcept override { return handler_; }
  size_t Consumed() const { return front_; }

 private:
  std::string data_;
  size_t piece_;
  size_t front_ = 0;
  size_t available_ = 0;
  bool handler_;
  bool finished_;
};

// A stage that upper-cases its input and finishes when its input ends, the
// way real stages use the base pull to refill.
class UpperStage : public Data_Decoder {
 public:
  size_t Read(uint8_t* out, size_t room, DataDecoderSource* source, bool* reached, bool* more) override {
    size_t n = Data_Decoder::Read(out, room, source, reached, more);
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(toupper(out[i]));
    // Both conditions are needed, because a stage that finished while more was still set would cut
    // off the bytes waiting below it.
    if (InputEnded() && !*more) SetFinished();
    return n;
  }
  void Fail() { SetFailed(); }
};

class StringStream : public DataDecoderStream {
 public:
  explicit StringStream(std::string data) : data_(std::move(data)) {}
  // Gives 0 once the string is used up, which is how the end of the stream shows.
  size_t ReadBytes(uint8_t* buffer, size_t size) override {
    size_t n = std::min(size, data_.size() - front_);
    std::memcpy(buffer, data_.data() + front_, n);
    front_ += n;
    return n;
  }
  size_t front_ = 0;

 private:
  std::string data_;
};

// The piece limits what a fetch offers and the room limits what the pull may take, so want_bytes
// is the smallest of these and the 10 stored bytes.
struct PullCase {
  const char* name;
  size_t piece;
  size_t room;
  bool handler;
  bool finished;
  size_t want_bytes;
  bool want_more;
  bool want_ended;
};

TEST(DataDecoderTest, BottomStagePullsFromTheSource) {
  // 10 stored bytes; the flags after one pull.
  const PullCase cases[] = {
      {"all fits, nothing more, handler", 10, 64, true, false, 10, false, true},
      {"all fits, nothing more, finished", 10, 64, false, true, 10, false, true},
      // Neither a handler nor finished: the ended flag keeps its old value.
      {"all fits, source undecided", 10, 64, false, false, 10, false, false},
      {"source has more", 4, 64, true, false, 4, true, false},
      {"room smaller than what is there", 10, 3, true, true, 3, true, false},
      {"room exactly what is there", 10, 10, true, true, 10, false, true},
  };
  for (const PullCase& c : cases) {
    SCOPED_TRACE(c.name);
    PieceSource source("abcdefghij", c.piece, c.handler, c.finished);
    // A new decoder for each row, so an ended flag set by one case cannot leak into the next.
    Data_Decoder decoder;
    uint8_t out[64] = {};
    bool reached = false, more = false;
    size_t n = decoder.Read(out, c.room, &source, &reached, &more);
    EXPECT_EQ(n, c.want_bytes);
    EXPECT_EQ(source.Consumed(), c.want_bytes);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), n), std::string("abcdefghij").substr(0, n));
    EXPECT_TRUE(reached);
    EXPECT_EQ(more, c.want_more);
    EXPECT_EQ(decoder.InputEnded(), c.want_ended);
  }
}

TEST(DataDecoderTest, WithoutASourceTheInputHasEnded) {
  Data_Decoder decoder;
  uint8_t out[8];
  bool reached = false, more = false;
  EXPECT_EQ(decoder.Read(out, sizeof out, nullptr, &reached, &more), 0u);
  EXPECT_TRUE(decoder.InputEnded());
  EXPECT_FALSE(more);
  // With no source to ask, the pull leaves reached as the caller set it.
  EXPECT_FALSE(reached);
}

TEST(DataDecoderTest, ChainPullsThroughEveryStageUntilTheLastFinishes) {
  ListHead chain;
  Data_Decoder outer;  // the last stage passes through
  UpperStage inner;
  // The reader calls the first stage in the list, and each stage pulls from the one after it, so
  // bytes run from the source through inner to outer.
  outer.AppendTo(&chain);
  inner.AppendTo(&chain);
  PieceSource source("hello world", 4, true, false);
  std::string got;
  for (int round = 0; round < 10 && !outer.InputEnded(); ++round) {
    uint8_t out[64];
    bool reached = false, more = false;
    size_t n = outer.Read(out, sizeof out, &source, &reached, &more);
    got.append(reinterpret_cast<char*>(out), n);
  }
  EXPECT_EQ(got, "HELLO WORLD");
  EXPECT_TRUE(inner.IsFinished());
  EXPECT_TRUE(outer.InputEnded());
  // A finished stage is not asked again.
  uint8_t out[8];
  bool reached = false, more = false;
  EXPECT_EQ(outer.Read(out, sizeof out, &source, &reached, &more), 0u);
  EXPECT_FALSE(reached);
  EXPECT_FALSE(more);
  // The stages are locals, so they are unlinked and not deleted.
  chain.UnlinkAll();
}

// The check covers the given stage and those after it: a failure in middle shows from first and
// from middle, but not from last.
TEST(DataDecoderTest, ChainFailedLooksAtLaterStagesOnly) {
  ListHead chain;
  UpperStage first, middle, last;
  first.AppendTo(&chain);
  middle.AppendTo(&chain);
  last.AppendTo(&chain);
  EXPECT_FALSE(Data_Decoder::ChainFailed(&first));
  middle.Fail();
  EXPECT_TRUE(Data_Decoder::ChainFailed(&first));
  EXPECT_TRUE(Data_Decoder::ChainFailed(&middle));
  EXPECT_FALSE(Data_Decoder::ChainFailed(&last));
  EXPECT_FALSE(Data_Decoder::ChainFailed(nullptr));
  chain.UnlinkAll();
}

TEST(DataDecoderTest, StreamPullDrainsWhenTheStageIsDone) {
  StringStream stream("abcdef");
  UpperStage stage;
  uint8_t out[4];
  bool reached = false;
  EXPECT_EQ(stage.ReadFromStream(out, sizeof out, &stream, &reached), 4u);
  EXPECT_TRUE(reached);
  stage.Fail();
  reached = false;
  // A failed stage gives nothing but still moves the stream on.
  EXPECT_EQ(stage.ReadFromStream(out, sizeof out, &stream, &reached), 0u);
  // The first read took 4 of the 6 bytes and the failed one took the other 2.
  EXPECT_EQ(stream.front_, 6u);
  Data_Decoder alone;
  EXPECT_EQ(alone.ReadFromStream(out, sizeof out, nullptr, &reached), 0u);
  EXPECT_TRUE(alone.InputEnded());
}

TEST(DataDecoderTest, AnswersToItsClassNameWithoutCase) {
  Data_Decoder decoder;
  for (const char* name : {"Data_Decoder", "data_decoder", "DATA_DECODER"}) EXPECT_TRUE(decoder.IsA(name)) << name;
  // One letter short and one letter long, so a comparison that accepted prefixes would be caught.
  for (const char* name : {"Data_Decode", "Data_Decoders", "", "WBXML_Decoder"}) EXPECT_FALSE(decoder.IsA(name)) << name;
  EXPECT_EQ(decoder.GetCharset(), nullptr);
  EXPECT_EQ(decoder.GetDetectedCharset(), nullptr);
}

}  // namespace
