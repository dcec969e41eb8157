/*
 * Checks how a script value is packed into a tag word and a payload word. Numbers that fit an
 * int32 exactly use an integer tag; other numbers use the high and low words of the double itself,
 * so a double's high word must never read as one of the tags. The other types have tags of their
 * own, and references carry a full pointer. The tests compare the raw words as well as the values
 * read back, since equal numbers can have different encodings.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "core/script/interpreter/engine_value.h"

namespace {

// Copies the bits without any numeric conversion, so a NaN keeps the exact high and low words a
// row asks for.
double FromBits(uint64_t bits) {
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

TEST(EngineValue, NumbersChooseInt32OrDoubleWords) {
  struct Case {
    double value;
    int32_t tag;
    uint32_t payload;
  };
  // Negative zero has to stay a double, as an int32 has no sign for zero. The rows on both sides
  // of the int32 range show the switch: 2147483647 is an integer, 2147483648 is the double
  // 0x41e00000 00000000.
  const Case cases[] = {
      {3.0, TAG_INT32, 3},
      {0.0, TAG_INT32, 0},
      {-2147483648.0, TAG_INT32, 0x80000000u},
      {2147483647.0, TAG_INT32, 0x7fffffffu},
      {-0.0, static_cast<int32_t>(0x80000000u), 0},
      {0.5, 0x3fe00000, 0},
      {2147483648.0, 0x41e00000, 0},
      {-2147483649.0, static_cast<int32_t>(0xc1e00000u), 0x00200000u},
      {std::numeric_limits<double>::infinity(), 0x7ff00000, 0},
      {std::numeric_limits<double>::quiet_NaN(), 0x7ff80000, 0},
      // NaNs whose high word would read as a tag are clamped and stay NaN.
      {FromBits(0x7fffffff12345678ull), DOUBLE_TAG_MAX, 0x12345678u},
      {FromBits(0x7ffffff900000001ull), DOUBLE_TAG_MAX, 1},
      {FromBits(0x7ffffff800000000ull), DOUBLE_TAG_MAX, 0},
      // A NaN with the sign bit set has a negative high word: a double as it is.
      {FromBits(0xfff8000000000000ull), static_cast<int32_t>(0xfff80000u), 0},
  };
  for (const Case& c : cases) {
    EngineValue v = EngineValue::Number(c.value);
    EXPECT_EQ(v.Tag(), c.tag) << c.value;
    EXPECT_EQ(v.PayloadWord(), c.payload) << c.value;
    EXPECT_TRUE(v.IsNumber());
    // The double read back is the one the two words spell, clamped NaNs too.
    if (v.IsDouble()) {
      const double read = v.AsDouble();
      uint64_t bits;
      std::memcpy(&bits, &read, sizeof bits);
      // Going through uint32_t keeps a negative tag such as 0xfff80000 from spreading its sign
      // over the upper half when widened.
      EXPECT_EQ(bits, (uint64_t{static_cast<uint32_t>(c.tag)} << 32) | c.payload) << c.value;
    }
    // NaN is unequal to itself, so it needs a check of its own.
    if (std::isnan(c.value)) {
      EXPECT_TRUE(std::isnan(v.AsNumber()));
    } else {
      EXPECT_EQ(v.AsNumber(), c.value);
      // 0.0 and -0.0 compare equal, so only the sign bit shows that negative zero survived.
      EXPECT_EQ(std::signbit(v.AsNumber()), std::signbit(c.value));
    }
  }
}

// The payload of an integer is read as signed, so 0x80000000 stored that way would come back as
// -2147483648. Unsigned values from there up are therefore stored as doubles.
TEST(EngineValue, UnsignedFromTwoToTheThirtyOneIsADouble) {
  EngineValue low, high;
  low.SetUnsigned(0x7fffffffu);
  high.SetUnsigned(0x80000000u);
  EXPECT_TRUE(low.IsInt32());
  EXPECT_EQ(low.AsInt32(), 0x7fffffff);
  EXPECT_TRUE(high.IsDouble());
  EXPECT_EQ(high.AsDouble(), 2147483648.0);
  // Stored as an int32 this would read back as -1.
  high.SetUnsigned(0xffffffffu);
  EXPECT_EQ(high.AsNumber(), 4294967295.0);
}

TEST(EngineValue, TagsOfTheOtherTypes) {
  EXPECT_EQ(EngineValue().Tag(), TAG_UNDEFINED);
  EXPECT_EQ(EngineValue::Null().Tag(), TAG_NULL);
  EngineValue yes = EngineValue::Boolean(true);
  EXPECT_EQ(yes.Tag(), TAG_BOOLEAN);
  EXPECT_EQ(yes.PayloadWord(), 1u);
  EXPECT_EQ(EngineValue::Boolean(false).PayloadWord(), 0u);
  EXPECT_EQ(EngineValue::Int32(-7).AsInt32(), -7);
  for (EngineValue v : {EngineValue(), EngineValue::Null(), yes, EngineValue::Int32(1)}) {
    EXPECT_FALSE(v.IsDouble());
    EXPECT_FALSE(v.CarriesReference());
  }
}

TEST(EngineValue, ReferencesKeepTheWholePointer) {
  // A pointer above 4 GB must survive, which a 32-bit payload would cut.
  ScriptCell* cell = reinterpret_cast<ScriptCell*>(uintptr_t{0x7f12345678f0});
  // The address is made up and is only compared, never followed.
  for (int32_t tag : {TAG_CELL, TAG_STRING, TAG_OBJECT}) {
    EngineValue v = EngineValue::Reference(tag, cell);
    EXPECT_EQ(v.Tag(), tag);
    EXPECT_EQ(v.AsCell(), cell);
    EXPECT_TRUE(v.CarriesReference());
    EXPECT_FALSE(v.IsNumber());
  }
  EngineValue v = EngineValue::Reference(TAG_STRING, cell);
  EXPECT_TRUE(v.IsString());
  // Storing a number must replace the whole payload: 1.5 has a low word of 0, while the pointer
  // before it left 0x345678f0 there.
  v.SetNumber(1.5);
  EXPECT_EQ(v.PayloadWord(), 0u);
  EXPECT_EQ(v.AsDouble(), 1.5);
}

}  // namespace
