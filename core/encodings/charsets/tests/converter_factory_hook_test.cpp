/*
 * Checks how the static creation functions of CharsetDecoder and CharsetEncoder hand a request to
 * the factory installed with SetCharsetConverterFactory, and what they return when there is none.
 * A test installs a RecordingFactory that lives on its own stack, makes its calls, and compares
 * the name, flags and number the factory noted with what the caller passed. Setting the factory's
 * answer to an error turns it into one that refuses. The fixture takes the factory out after each
 * test.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/encodings/charsets/unicode_converters.h"
#include "core/encodings/charsets/utf8_converters.h"

namespace {

// Answers every request with a UTF-8 converter and notes how it was asked.
class RecordingFactory : public CharsetConverterFactory {
 public:
  // The two forms without flags note nothing, so a request that came in this way would leave the
  // previous name and flags standing and fail the checks.
  Status CreateDecoder(const char*, CharsetDecoder** out) override { return Make<Utf8Decoder>(out); }
  Status CreateEncoder(const char*, CharsetEncoder** out) override { return Make<Utf8Encoder>(out); }
  Status CreateDecoderWithFlags(const char* name, unsigned flags, CharsetDecoder** out) override {
    Note(name, flags);
    return answer.IsError() ? Fail(out) : Make<Utf8Decoder>(out);
  }
  Status CreateEncoderWithFlags(const char* name, unsigned flags, CharsetEncoder** out) override {
    Note(name, flags);
    return answer.IsError() ? Fail(out) : Make<Utf8Encoder>(out);
  }
  // A request by number has no name, so an empty one is noted, which also wipes the name left by
  // the call before.
  Status CreateDecoderFromMib(int number, unsigned flags, CharsetDecoder** out) override {
    mib = number;
    Note("", flags);
    return answer.IsError() ? Fail(out) : Make<Utf8Decoder>(out);
  }

  // An error here makes the three methods that take flags refuse; the two plain ones don't look at
  // it.
  Status answer = STATUS_OK;
  std::string name;
  // Starts at a value no test expects, so flags of 0 can be told from a factory that was not
  // asked.
  unsigned flags = ~0u;
  int mib = 0;

 private:
  void Note(const char* asked, unsigned asked_flags) {
    name = asked;
    flags = asked_flags;
  }
  template <class Converter, class Base>
  Status Make(Base** out) {
    *out = MakeOwn<Converter>().release();  // the caller owns it
    return *out ? STATUS_OK : STATUS_NO_MEMORY;
  }
  // Clears the out pointer before returning the error, so the caller has nothing to take ownership
  // of.
  template <class Base>
  Status Fail(Base** out) {
    *out = nullptr;
    return answer;
  }
};

class ConverterFactoryHook : public testing::Test {
 protected:
  // The factory is a local of the test body and is already destroyed when this runs, so leaving it
  // installed would give the next test a dangling pointer.
  void TearDown() override { SetCharsetConverterFactory(nullptr); }
};

// The status tells how the charset was asked for: a canonical name gives STATUS_NOT_SUPPORTED, a
// label or a number STATUS_OUT_OF_RANGE.
TEST_F(ConverterFactoryHook, WithoutAFactoryNothingIsMade) {
  // Starts out holding a converter, so the null check below proves that the failed call cleared
  // it.
  Own<CharsetDecoder> decoder = MakeOwn<Utf8Decoder>();
  EXPECT_EQ(CharsetDecoder::Create("utf-8", &decoder), STATUS_NOT_SUPPORTED);
  EXPECT_EQ(decoder, nullptr);
  EXPECT_EQ(CharsetDecoder::CreateFromName("utf-8", &decoder), STATUS_OUT_OF_RANGE);
  EXPECT_EQ(CharsetDecoder::CreateFromMib(106, &decoder), STATUS_OUT_OF_RANGE);
  Own<CharsetEncoder> encoder;
  EXPECT_EQ(CharsetEncoder::Create("utf-8", &encoder), STATUS_OUT_OF_RANGE);
  EXPECT_EQ(CharsetEncoder::Create("utf-8", &encoder, true), STATUS_NOT_SUPPORTED);
  // A null out pointer is reported ahead of the absent factory, hence STATUS_MISSING here.
  EXPECT_EQ(CharsetDecoder::Create("utf-8", nullptr), STATUS_MISSING);
  EXPECT_EQ(CharsetEncoder::CreateFromWideName(u"utf-8", nullptr), STATUS_MISSING);
}

TEST_F(ConverterFactoryHook, FlagsAndNumberReachTheFactory) {
  RecordingFactory factory;
  SetCharsetConverterFactory(&factory);
  Own<CharsetDecoder> decoder;
  Own<CharsetEncoder> encoder;

  struct Case {
    const char* what;
    std::function<Status()> call;
    const char* name;
    unsigned flags;
  };
  // The third argument differs by class: for a decoder it allows UTF-7, for an encoder it marks
  // the name as canonical, and the encoder's fourth asks for a byte order mark.
  const Case cases[] = {
      {"canonical decoder", [&] { return CharsetDecoder::Create("utf-7", &decoder, true); }, "utf-7",
       CHARSET_NAME_CANONICAL | CHARSET_ALLOW_UTF7},
      {"decoder by label", [&] { return CharsetDecoder::CreateFromName("UTF8", &decoder); }, "UTF8", 0},
      {"decoder by number", [&] { return CharsetDecoder::CreateFromMib(103, &decoder, true); }, "",
       CHARSET_ALLOW_UTF7},
      {"encoder with a mark", [&] { return CharsetEncoder::Create("utf-16", &encoder, true, true); }, "utf-16",
       CHARSET_NAME_CANONICAL | CHARSET_WITH_BOM},
      {"encoder by label", [&] { return CharsetEncoder::Create("Latin1", &encoder); }, "Latin1", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.call(), STATUS_OK);
    EXPECT_EQ(factory.name, c.name);
    EXPECT_EQ(factory.flags, c.flags);
  }
  // The encoder rows that follow the request by number don't touch mib, so 103 is still there
  // after the loop.
  EXPECT_EQ(factory.mib, 103);
  EXPECT_NE(decoder, nullptr);
  EXPECT_NE(encoder, nullptr);
}

TEST_F(ConverterFactoryHook, WideNameIsNarrowedToSixtyFourCharacters) {
  RecordingFactory factory;
  SetCharsetConverterFactory(&factory);
  Own<CharsetEncoder> encoder;
  EXPECT_EQ(CharsetEncoder::CreateFromWideName(u"Shift_JIS", &encoder), STATUS_OK);
  EXPECT_EQ(factory.name, "Shift_JIS");
  EXPECT_EQ(factory.flags, 0u);
  // Of the 80 characters the first 64 reach the factory; the other 16 are dropped and the call
  // still succeeds.
  const std::u16string long_name(80, u'x');
  EXPECT_EQ(CharsetEncoder::CreateFromWideName(long_name, &encoder), STATUS_OK);
  EXPECT_EQ(factory.name, std::string(64, 'x'));
}

TEST_F(ConverterFactoryHook, FailureLeavesTheOutValueNull) {
  RecordingFactory factory;
  SetCharsetConverterFactory(&factory);
  factory.answer = STATUS_ERROR;
  Own<CharsetDecoder> decoder = MakeOwn<Utf8Decoder>();
  EXPECT_EQ(CharsetDecoder::Create("euc-kr", &decoder), STATUS_ERROR);
  EXPECT_EQ(decoder, nullptr);
  Own<CharsetEncoder> encoder = MakeOwn<Utf8Encoder>();
  EXPECT_EQ(CharsetEncoder::Create("gbk", &encoder), STATUS_ERROR);
  EXPECT_EQ(encoder, nullptr);
}

}  // namespace
