/*
 * Pins down the rules for script values: arithmetic, comparison, conversion, property keys,
 * wrapping of primitives, math, random numbers and date pieces. Many tests are tables whose rows
 * hold operands and an expected Num; Is then compares both the value and its storage form, so a
 * double where an int32 is due fails. Operands come from N, which picks the storage form, or Dbl,
 * which forces a double. Tests that need strings or objects use the ScriptValuesTest fixture for
 * its globals and heap. Two tests swap in a ManualClock and take it out again.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <limits>
#include <string>

#include "core/base/time/core_clock.h"
#include "core/script/host_object.h"
#include "core/script/interpreter/property_table.h"
#include "core/script/interpreter/script_values.h"
#include "core/script/script_engine_globals.h"
#include "core/script/script_string.h"

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();
const double NaN = std::nan("");

// An expected number: its exact value (-0 and NaN told apart) and whether it
// is stored as an int32.
struct Num {
  double value;
  bool int32;
};
constexpr Num I(double v) { return {v, true}; }
constexpr Num D(double v) { return {v, false}; }

::testing::AssertionResult Is(const EngineValue& got, Num want) {
  if (!got.IsNumber()) return ::testing::AssertionFailure() << "not a number, tag " << std::hex << got.Tag();
  double value = got.AsNumber();
  // NaN compares unequal to itself and -0 equals 0, so NaN is matched by isnan and zeros by their
  // sign bit.
  bool same = std::isnan(want.value) ? std::isnan(value)
                                     : value == want.value && std::signbit(value) == std::signbit(want.value);
  if (!same) return ::testing::AssertionFailure() << "value " << value << ", want " << want.value;
  if (got.IsInt32() != want.int32) return ::testing::AssertionFailure() << "int32 " << got.IsInt32() << " for " << value;
  return ::testing::AssertionSuccess();
}

// Stores whole values in int32 range as int32 and others, -0 included, as doubles. The conversion
// test below relies on this when it boxes ToNumber results.
EngineValue N(double v) { return EngineValue::Number(v); }
// Keeps a double even for a whole value: Dbl(3.0) and N(3) are equal numbers in different storage.
EngineValue Dbl(double v) {
  EngineValue value;
  value.SetDouble(v);
  return value;
}

// Gives a test initialised globals, plus helpers that make strings and objects on their heap.
// Objects also get a root slot in roots_, which keeps them alive if a later allocation collects.
class ScriptValuesTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(g_.Init().IsOk()); }
  EngineValue S(std::u16string_view text) { return EngineValue::Reference(TAG_STRING, MakeString(g_, text)); }
  // An object kept by a root slot of its own; with a host, a host object.
  EngineValue MakeObject(uint32_t object_class, HostObject* host, uint32_t extra = 0) {
    auto* object =
        static_cast<HostObjectCell*>(g_.heap.AllocateCell(sizeof(HostObjectCell), ClassBits(object_class) | extra));
    // Clears what lies behind the cell header and leaves the header alone, as it already holds the
    // class bits passed to AllocateCell.
    std::memset(reinterpret_cast<char*>(object) + sizeof(ScriptCell), 0, sizeof(HostObjectCell) - sizeof(ScriptCell));
    for (EngineValue& value : object->properties.values) value = EngineValue();
    if (host) {
      // The host flag and pointer are in place before the host learns of its object, so
      // AttachEngineObject gets a finished host cell.
      object->header |= CELL_HOST;
      object->host = host;
      host->AttachEngineObject(object);
    }
    // The heap keeps the address of this element. A deque does not move its elements on push_back,
    // where a vector could reallocate and leave the slot dangling.
    roots_.push_back(object);
    g_.heap.AddRootSlot(&roots_.back());
    return EngineValue::Reference(TAG_OBJECT, object);
  }
  std::u16string Text(const StringCell* string) { return std::u16string(StringText(string)); }
  // Does no tag check, so the value must hold a string.
  std::u16string Text(const EngineValue& value) { return Text(reinterpret_cast<StringCell*>(value.AsCell())); }
  ScriptEngineGlobals g_;
  std::deque<ScriptCell*> roots_;
};

TEST(ScriptArithmetic, BinaryOperatorTables) {
  using Op = EngineValue (*)(const EngineValue&, const EngineValue&) noexcept;
  struct Case {
    const char* name;
    Op op;
    EngineValue a, b;
    Num want;
  };
  // Results return to int32 when they fit: 0.5 * 4 is int32 2. They are doubles when too large, as
  // 46341 * 46341 = 2147488281 is above 2147483647, or when the answer is -0, as for 0 * -5. Shift
  // counts use their low five bits, so a left shift by 32 moves nothing and one by -1 moves 31.
  // For >>>, 1e10 is first reduced modulo 2^32 to 1410065408.
  const Case cases[] = {
      {"-", ScriptSubtract, N(5), N(7), I(-2)},
      {"-", ScriptSubtract, N(-2147483648.0), N(1), D(-2147483649.0)},
      {"-", ScriptSubtract, N(0), N(0), I(0)},
      {"-", ScriptSubtract, Dbl(-0.0), N(0), D(-0.0)},
      {"*", ScriptMultiply, N(46341), N(46341), D(2147488281.0)},
      {"*", ScriptMultiply, N(32767), N(-32768), I(-1073709056)},
      {"*", ScriptMultiply, N(0), N(-5), D(-0.0)},
      {"*", ScriptMultiply, N(-5), N(0), D(-0.0)},
      {"*", ScriptMultiply, N(65536), N(65536), D(4294967296.0)},
      {"*", ScriptMultiply, N(0.5), N(4), I(2)},
      {"/", ScriptDivide, N(1), N(0), D(INF)},
      {"/", ScriptDivide, N(-1), N(0), D(-INF)},
      {"/", ScriptDivide, N(0), N(0), D(NaN)},
      {"/", ScriptDivide, N(0), N(-5), D(-0.0)},
      {"/", ScriptDivide, N(-2147483648.0), N(-1), D(2147483648.0)},
      {"/", ScriptDivide, N(7), N(2), D(3.5)},
      {"/", ScriptDivide, N(-8), N(2), I(-4)},
      {"/", ScriptDivide, N(1), Dbl(-0.0), D(-INF)},
      {"%", ScriptModulo, N(-5), N(5), D(-0.0)},
      {"%", ScriptModulo, N(5), N(INF), I(5)},
      {"%", ScriptModulo, N(5), N(0), D(NaN)},
      {"%", ScriptModulo, N(-7), N(3), I(-1)},
      {"%", ScriptModulo, N(7), N(-3), I(1)},
      {"%", ScriptModulo, N(-2147483648.0), N(-1), D(-0.0)},
      {"%", ScriptModulo, N(2147483647), N(-1), I(0)},
      {"%", ScriptModulo, N(5.5), N(2), D(1.5)},
      {"%", ScriptModulo, N(INF), N(2), D(NaN)},
      {"%", ScriptModulo, N(-0.0), N(INF), D(-0.0)},
      {"&", ScriptBitAnd, N(4294967295.0), N(255), I(255)},
      {"|", ScriptBitOr, N(2147483648.0), N(0), I(-2147483648.0)},
      {"^", ScriptBitXor, N(NaN), N(-1.9), I(-1)},
      {"<<", ScriptShiftLeft, N(1), N(31), I(-2147483648.0)},
      {"<<", ScriptShiftLeft, N(1), N(32), I(1)},
      {"<<", ScriptShiftLeft, N(1), N(-1), I(-2147483648.0)},
      {">>", ScriptShiftRight, N(-8), N(1), I(-4)},
      {">>", ScriptShiftRight, N(-1), N(33), I(-1)},
      {">>>", ScriptShiftRightUnsigned, N(-1), N(0), D(4294967295.0)},
      {">>>", ScriptShiftRightUnsigned, N(-8), N(1), I(2147483644)},
      {">>>", ScriptShiftRightUnsigned, N(1e10), N(0), I(1410065408)},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(Is(c.op(c.a, c.b), c.want)) << c.a.AsNumber() << " " << c.name << " " << c.b.AsNumber();
  }
}

// Adding takes the globals because joining makes a new string. One string operand is enough to
// turn the other into text; without one, both become numbers, so true + null is 1 + 0.
TEST_F(ScriptValuesTest, AddJoinsStringsOrAddsNumbers) {
  EXPECT_TRUE(Is(ScriptAdd(g_, N(2147483647), N(1)), D(2147483648.0)));
  EXPECT_TRUE(Is(ScriptAdd(g_, N(-2147483648.0), N(-1)), D(-2147483649.0)));
  EXPECT_TRUE(Is(ScriptAdd(g_, N(0.5), N(0.5)), I(1)));
  EXPECT_TRUE(Is(ScriptAdd(g_, Dbl(-0.0), Dbl(-0.0)), D(-0.0)));
  EXPECT_TRUE(Is(ScriptAdd(g_, EngineValue::Boolean(true), EngineValue::Null()), I(1)));
  EXPECT_TRUE(Is(ScriptAdd(g_, EngineValue::Undefined(), N(1)), D(NaN)));
  struct Case {
    EngineValue a, b;
    std::u16string_view text;
  };
  const Case cases[] = {
      {S(u"a"), N(1), u"a1"},
      {N(1.5), S(u"x"), u"1.5x"},
      {S(u""), EngineValue::Null(), u"null"},
      {EngineValue::Boolean(false), S(u"!"), u"false!"},
      {S(u"ab"), S(u"cd"), u"abcd"},
      {N(-7), S(u""), u"-7"},
  };
  for (const Case& c : cases) {
    EngineValue joined = ScriptAdd(g_, c.a, c.b);
    ASSERT_TRUE(joined.IsString());
    EXPECT_EQ(Text(joined), c.text);
  }
  // ScriptAddInt takes its second operand as a native int and needs no globals. It must still
  // switch to a double when the sum passes 2147483647.
  EXPECT_TRUE(Is(ScriptAddInt(N(2147483647), 1), D(2147483648.0)));
  EXPECT_TRUE(Is(ScriptAddInt(N(1.5), 1), D(2.5)));
  EXPECT_TRUE(Is(ScriptAddInt(N(-1), 1), I(0)));
}

TEST(ScriptArithmetic, Negate) {
  struct Case {
    EngineValue a;
    Num want;
  };
  // Negating int32 0 or -2147483648 needs a double, as -0 and 2147483648 have no int32 form. In
  // the other direction, the doubles -0 and 2147483648 come back as int32.
  const Case cases[] = {{N(5), I(-5)},  {N(0), D(-0.0)}, {N(-2147483648.0), D(2147483648.0)},
                        {Dbl(-0.0), I(0)}, {N(2147483648.0), I(-2147483648.0)}, {N(NaN), D(NaN)}};
  for (const Case& c : cases) EXPECT_TRUE(Is(ScriptNegate(c.a), c.want));
}

TEST_F(ScriptValuesTest, Relations) {
  struct Case {
    EngineValue a, b;
    // The four answers are listed separately because one does not follow from another: with NaN,
    // or with undefined, which converts to it, both < and >= are false.
    bool less, less_or_equal, greater, greater_or_equal;
  };
  // Two strings compare by characters, so "10" is less than "9"; against the number 9 the same
  // string converts and is greater. null counts as 0, hence <= and >= hold but not <.
  const Case cases[] = {
      {S(u"10"), S(u"9"), true, true, false, false},
      {S(u"10"), N(9), false, false, true, true},
      {S(u"ab"), S(u"abc"), true, true, false, false},
      {S(u""), S(u""), false, true, false, true},
      {N(NaN), N(1), false, false, false, false},
      {N(1), S(u"x"), false, false, false, false},
      {EngineValue::Undefined(), N(0), false, false, false, false},
      {EngineValue::Null(), N(0), false, true, false, true},
      {Dbl(-0.0), N(0), false, true, false, true},
      {N(-1), N(-2147483648.0), false, false, true, true},
      {N(-INF), N(-1e308), true, true, false, false},
      {EngineValue::Boolean(true), N(0.5), false, false, true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ScriptCompare(RELATION_LESS, c.a, c.b), c.less);
    EXPECT_EQ(ScriptCompare(RELATION_LESS_OR_EQUAL, c.a, c.b), c.less_or_equal);
    EXPECT_EQ(ScriptCompare(RELATION_GREATER, c.a, c.b), c.greater);
    EXPECT_EQ(ScriptCompare(RELATION_GREATER_OR_EQUAL, c.a, c.b), c.greater_or_equal);
  }
}

// A host object that stands for another engine object.
struct ProxyHost : HostObject {
  // With a null target the host falls back to the base class identity. The plain flag is what
  // ReportsAsObject returns, and a later test changes it in place.
  explicit ProxyHost(ScriptObjectCell* target, bool plain = false) : target(target), plain(plain) {}
  int32_t GetIdentity(ScriptObjectCell** object) override {
    if (!target) return HostObject::GetIdentity(object);
    *object = target;
    return 0;
  }
  bool ReportsAsObject() override { return plain; }
  ScriptObjectCell* target;
  bool plain;
};

TEST_F(ScriptValuesTest, Equality) {
  EngineValue plain = MakeObject(OBJECT_CLASS_OBJECT, nullptr);
  EngineValue other = MakeObject(OBJECT_CLASS_OBJECT, nullptr);
  EngineValue proxy = MakeObject(OBJECT_CLASS_OBJECT, new ProxyHost(reinterpret_cast<ScriptObjectCell*>(plain.AsCell())));
  // Leads to plain by way of proxy, so identity has to be followed over more than one step for
  // this object and plain to be strictly equal.
  EngineValue proxy_of_proxy =
      MakeObject(OBJECT_CLASS_OBJECT, new ProxyHost(reinterpret_cast<ScriptObjectCell*>(proxy.AsCell())));
  EngineValue self_host = MakeObject(OBJECT_CLASS_OBJECT, new ProxyHost(nullptr));

  struct Case {
    EngineValue a, b;
    bool strict;
    // More than a yes or no: when an object meets a number, string or boolean, the answer names
    // the operand to convert. The object against 1 gives LOOSE_CONVERT_FIRST, "x" against the
    // object LOOSE_CONVERT_SECOND. Against null the object is unequal without conversion.
    LooseEquality loose;
  };
  const Case cases[] = {
      {EngineValue::Null(), EngineValue::Undefined(), false, LOOSE_EQUAL},
      {EngineValue::Null(), N(0), false, LOOSE_UNEQUAL},
      {EngineValue::Undefined(), EngineValue::Boolean(false), false, LOOSE_UNEQUAL},
      {S(u"1"), EngineValue::Boolean(true), false, LOOSE_EQUAL},
      {S(u"1.0"), N(1), false, LOOSE_EQUAL},
      {S(u""), N(0), false, LOOSE_EQUAL},
      {S(u"0x10"), N(16), false, LOOSE_EQUAL},
      {N(NaN), N(NaN), false, LOOSE_UNEQUAL},
      {Dbl(-0.0), N(0), true, LOOSE_EQUAL},
      {Dbl(3.0), N(3), true, LOOSE_EQUAL},
      {S(u"abc"), S(u"abc"), true, LOOSE_EQUAL},
      {S(u"abc"), S(u"abd"), false, LOOSE_UNEQUAL},
      {EngineValue::Boolean(true), N(1), false, LOOSE_EQUAL},
      {EngineValue::Boolean(false), EngineValue::Boolean(false), true, LOOSE_EQUAL},
      {plain, plain, true, LOOSE_EQUAL},
      {plain, other, false, LOOSE_UNEQUAL},
      {proxy, plain, true, LOOSE_EQUAL},
      {plain, proxy_of_proxy, true, LOOSE_EQUAL},
      {plain, N(1), false, LOOSE_CONVERT_FIRST},
      {S(u"x"), plain, false, LOOSE_CONVERT_SECOND},
      {EngineValue::Boolean(true), plain, false, LOOSE_CONVERT_SECOND},
      {plain, EngineValue::Null(), false, LOOSE_UNEQUAL},
      {self_host, self_host, true, LOOSE_EQUAL},
      {self_host, plain, false, LOOSE_UNEQUAL},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(ScriptStrictEquals(c.a, c.b), c.strict) << i;
    EXPECT_EQ(ScriptStrictEquals(c.b, c.a), c.strict) << i;
    // Asked in one order, since swapping the operands would also swap the convert-first and
    // convert-second answers.
    EXPECT_EQ(ScriptEquals(c.a, c.b), c.loose) << i;
  }
}

TEST_F(ScriptValuesTest, TypeOfAndLooksUndefined) {
  struct Case {
    EngineValue value;
    std::u16string_view type;
    // The expected ToBoolean result: the empty string, 0, -0 and NaN are false, while the string
    // "0" is true. The host function with CELL_LOOKS_UNDEFINED is false although it is an object.
    bool truth;
  };
  const Case cases[] = {
      {EngineValue::Undefined(), u"undefined", false},
      {EngineValue::Null(), u"object", false},
      {EngineValue::Boolean(true), u"boolean", true},
      {S(u""), u"string", false},
      {S(u"0"), u"string", true},
      {N(0), u"number", false},
      {Dbl(-0.0), u"number", false},
      {N(NaN), u"number", false},
      {N(0.1), u"number", true},
      {MakeObject(OBJECT_CLASS_OBJECT, nullptr), u"object", true},
      {MakeObject(OBJECT_CLASS_FUNCTION, nullptr), u"function", true},
      {MakeObject(OBJECT_CLASS_FUNCTION, new ProxyHost(nullptr), CELL_LOOKS_UNDEFINED), u"undefined", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Text(ScriptTypeOf(g_, c.value)), c.type);
    EXPECT_EQ(c.value.ToBoolean(), c.truth) << std::string(c.type.begin(), c.type.end());
  }
  // The same cells every time.
  EXPECT_EQ(ScriptTypeOf(g_, N(1)), ScriptTypeOf(g_, N(2.5)));
  // Index 11 is the last row, the function with a ProxyHost. A row added before it shifts the
  // index.
  auto* host_function = reinterpret_cast<HostObjectCell*>(cases[11].value.AsCell());
  // With the flag gone the cell answers as a function, until its host asks to be reported as an
  // object. Flag and host are read at the time of the call, so changing them changes the answer
  // for an existing value.
  host_function->header &= ~CELL_LOOKS_UNDEFINED;
  EXPECT_EQ(Text(ScriptTypeOf(g_, cases[11].value)), u"function");
  static_cast<ProxyHost*>(host_function->host)->plain = true;
  EXPECT_EQ(Text(ScriptTypeOf(g_, cases[11].value)), u"object");
}

TEST_F(ScriptValuesTest, ToNumberAndToString) {
  struct NumberCase {
    EngineValue value;
    Num want;
  };
  const NumberCase numbers[] = {
      {EngineValue::Null(), I(0)},       {EngineValue::Boolean(true), I(1)}, {EngineValue::Undefined(), D(NaN)},
      {S(u"42"), I(42)},                 {S(u" 12 "), I(12)},               {S(u"0x1F"), I(31)},
      {S(u"1e3"), I(1000)},              {S(u"-0"), D(-0.0)},               {S(u"abc"), D(NaN)},
      {S(u""), I(0)},                    {S(u"Infinity"), D(INF)},
  };
  // ToNumber returns a bare double; N boxes it so that Is can check it. Surrounding blanks are
  // ignored, and an empty string is 0, not NaN.
  for (const NumberCase& c : numbers) EXPECT_TRUE(Is(N(c.value.ToNumber()), c.want));
  // The number strings answer from their cached value.
  EXPECT_EQ(g_.NumberString(57)->buffer, g_.CommonString(0)->buffer);
  EXPECT_EQ(EngineValue::Reference(TAG_STRING, g_.NumberString(57)).ToNumber(), 57);

  struct TextCase {
    EngineValue value;
    std::u16string_view text;
  };
  // 0.000001 is still written out, while 1e-7 switches to an exponent, as 1e21 does at the large
  // end. -0 loses its sign.
  const TextCase texts[] = {
      {N(42), u"42"},        {N(-1), u"-1"},          {N(100), u"100"},
      {N(-2147483648.0), u"-2147483648"},              {Dbl(7.0), u"7"},
      {Dbl(-0.0), u"0"},     {N(1e21), u"1e+21"},     {N(0.000001), u"0.000001"},
      {N(1e-7), u"1e-7"},    {N(NaN), u"NaN"},        {N(-INF), u"-Infinity"},
      {EngineValue::Null(), u"null"}, {EngineValue::Undefined(), u"undefined"},
      {EngineValue::Boolean(false), u"false"},
  };
  for (const TextCase& c : texts) EXPECT_EQ(Text(c.value.ToString(g_)), c.text);
  // These compare pointers: 42 yields the shared number string whether stored as int32 or double,
  // while 100 gets a new cell from each call.
  EXPECT_EQ(N(42).ToString(g_), g_.NumberString(42));
  EXPECT_EQ(Dbl(42.0).ToString(g_), g_.NumberString(42));
  EXPECT_NE(N(100).ToString(g_), N(100).ToString(g_));
}

TEST_F(ScriptValuesTest, PropertyKeys) {
  struct Case {
    EngineValue value;
    bool number;
    double index;
    std::u16string_view text;
  };
  // 4294967294 is the last index; 4294967295, like negative or fractional numbers, becomes a
  // string key. A string turns into an index when it is the normal spelling of one, so "7" does
  // and "007" does not.
  const Case cases[] = {
      {N(7), true, 7, u""},
      {N(4294967294.0), true, 4294967294.0, u""},
      {N(4294967295.0), false, 0, u"4294967295"},
      {N(-1), false, 0, u"-1"},
      {N(1.5), false, 0, u"1.5"},
      {S(u"7"), true, 7, u""},
      {S(u"007"), false, 0, u"007"},
      {S(u"0"), true, 0, u""},
      {S(u"4294967295"), false, 0, u"4294967295"},
      {S(u"3000000000"), true, 3000000000.0, u""},
      {EngineValue::Boolean(true), false, 0, u"true"},
  };
  for (const Case& c : cases) {
    EngineValue key = c.value.ToPropertyKey(g_);
    if (c.number) {
      ASSERT_TRUE(key.IsNumber());
      EXPECT_EQ(key.AsNumber(), c.index);
      // Index keys below 2^31 are stored as int32 and larger ones as doubles: 7 against
      // 3000000000.
      EXPECT_EQ(key.IsInt32(), c.index < 2147483648.0);
    } else {
      ASSERT_TRUE(key.IsString());
      EXPECT_EQ(Text(key), c.text);
    }
  }
  struct TruncateCase {
    EngineValue value;
    Num want;
  };
  // NaN and infinity become int32 0, but -0.5 keeps its sign as -0. 3e9 + 0.5 loses its half and
  // stays a double, being past int32.
  const TruncateCase truncations[] = {{N(-1.9), I(-1)}, {N(NaN), I(0)}, {N(INF), I(0)}, {N(-0.5), D(-0.0)},
                                      {N(3e9 + 0.5), D(3e9)}};
  for (const TruncateCase& c : truncations) EXPECT_TRUE(Is(ScriptTruncate(c.value), c.want));
}

TEST_F(ScriptValuesTest, ToObjectWrapsPrimitives) {
  ScriptCell* root = nullptr;
  // The slot is registered while still null and filled straight after Create, before MakeObject
  // allocates again.
  g_.heap.AddRootSlot(&root);
  GlobalObjectCell* runtime = ScriptGlobalObject::Create(g_.heap, nullptr);
  root = runtime;
  // ToObject takes a wrapper's prototype from this table, so the three builtins tested here each
  // get an object of their own.
  runtime->prototypes[BUILTIN_NUMBER] = reinterpret_cast<HostObjectCell*>(MakeObject(OBJECT_CLASS_OBJECT, nullptr).AsCell());
  runtime->prototypes[BUILTIN_BOOLEAN] = reinterpret_cast<HostObjectCell*>(MakeObject(OBJECT_CLASS_OBJECT, nullptr).AsCell());
  runtime->prototypes[BUILTIN_STRING] = reinterpret_cast<HostObjectCell*>(MakeObject(OBJECT_CLASS_OBJECT, nullptr).AsCell());
  struct Case {
    EngineValue value;
    uint32_t object_class;
    int builtin;
  };
  const Case cases[] = {{EngineValue::Boolean(true), OBJECT_CLASS_BOOLEAN, BUILTIN_BOOLEAN},
                        {N(2.5), OBJECT_CLASS_NUMBER, BUILTIN_NUMBER},
                        {N(7), OBJECT_CLASS_NUMBER, BUILTIN_NUMBER},
                        {S(u"abc"), OBJECT_CLASS_STRING, BUILTIN_STRING}};
  ScriptCell* hidden = g_.Predefined(ScriptEngineGlobals::PREDEFINED_PRIMITIVE_SLOT);
  // The wrapped primitive is kept as a property under this engine-made name, so the lookup below
  // has to use the same identifier as ToObject.
  EXPECT_EQ(static_cast<ScriptIdentifier*>(hidden)->Text(), u"65538");
  for (const Case& c : cases) {
    ScriptObjectCell* wrapper = c.value.ToObject(g_, runtime);
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(wrapper->ObjectClass(), c.object_class);
    EXPECT_EQ(wrapper->prototype, runtime->prototypes[c.builtin]);
    PropertyEntry entry;
    ASSERT_TRUE(PropertyTable::FindName(wrapper->properties, hidden, &entry));
    EXPECT_TRUE(ScriptStrictEquals(entry.Value(), c.value));
    bool has_length =
        PropertyTable::FindName(wrapper->properties, g_.Predefined(ScriptEngineGlobals::PREDEFINED_LENGTH), &entry);
    EXPECT_EQ(has_length, c.value.IsString());
    // A string wrapper carries its length, 3 for "abc", as a fixed property that is not
    // enumerated; the number and boolean wrappers have none.
    if (has_length) {
      EXPECT_EQ(entry.Value().AsNumber(), 3);
      EXPECT_EQ(entry.Attributes(), PROPERTY_READ_ONLY | PROPERTY_DONT_ENUM | PROPERTY_DONT_DELETE);
    }
  }
  // undefined and null have no wrapper, so a caller of ToObject has to expect a null pointer.
  EXPECT_EQ(EngineValue::Undefined().ToObject(g_, runtime), nullptr);
  EXPECT_EQ(EngineValue::Null().ToObject(g_, runtime), nullptr);
  EngineValue object = MakeObject(OBJECT_CLASS_OBJECT, nullptr);
  EXPECT_EQ(object.ToObject(g_, runtime), reinterpret_cast<ScriptObjectCell*>(object.AsCell()));
}

TEST(ScriptMath, Tables) {
  using Unary = EngineValue (*)(const EngineValue&) noexcept;
  struct Case {
    const char* name;
    Unary op;
    EngineValue a;
    Num want;
  };
  // abs leaves a double a double, so Dbl(-3.0) gives a double 3, whereas floor turns -0.5 into
  // int32 -1. Halves round upward: 2.5 to 3 and -2.5 to -2. At 4503599627370497, which is 2^52 +
  // 1, doubles are one apart; adding 0.5 and flooring would give 4503599627370498, so such values
  // must pass unchanged.
  const Case cases[] = {
      {"abs", ScriptAbs, N(-5), I(5)},
      {"abs", ScriptAbs, N(-2147483648.0), D(2147483648.0)},
      {"abs", ScriptAbs, Dbl(-3.0), D(3)},
      {"abs", ScriptAbs, N(-INF), D(INF)},
      {"abs", ScriptAbs, Dbl(-0.0), D(0)},
      {"floor", ScriptFloor, N(-0.5), I(-1)},
      {"floor", ScriptFloor, N(3), I(3)},
      {"floor", ScriptFloor, Dbl(-0.0), D(-0.0)},
      {"ceil", ScriptCeil, N(-0.5), D(-0.0)},
      {"ceil", ScriptCeil, N(1e300), D(1e300)},
      {"round", ScriptRound, N(-0.5), D(-0.0)},
      {"round", ScriptRound, N(2.5), I(3)},
      {"round", ScriptRound, N(-2.5), I(-2)},
      {"round", ScriptRound, N(-0.2), D(-0.0)},
      {"round", ScriptRound, N(-0.6), I(-1)},
      {"round", ScriptRound, N(NaN), D(NaN)},
      {"round", ScriptRound, N(4503599627370497.0), D(4503599627370497.0)},
      {"round", ScriptRound, N(-4503599627370497.0), D(-4503599627370497.0)},
  };
  for (const Case& c : cases) EXPECT_TRUE(Is(c.op(c.a), c.want)) << c.name << " " << c.a.AsNumber();

  using Binary = EngineValue (*)(const EngineValue&, const EngineValue&) noexcept;
  struct BinaryCase {
    const char* name;
    Binary op;
    EngineValue a, b;
    Num want;
  };
  // max keeps its first operand when both compare equal, so the order of 0 and -0 decides the
  // sign. NaN wins from either side. copysign looks at the sign bit, so -0 as second operand makes
  // 2.5 negative.
  const BinaryCase binary[] = {
      {"max", ScriptMax, N(1), N(2), I(2)},
      {"max", ScriptMax, N(0), Dbl(-0.0), I(0)},
      {"max", ScriptMax, Dbl(-0.0), N(0), D(-0.0)},
      {"max", ScriptMax, N(NaN), N(1), D(NaN)},
      {"max", ScriptMax, N(1), N(NaN), D(NaN)},
      {"min", ScriptMin, N(1.5), N(-INF), D(-INF)},
      {"min", ScriptMin, N(-3), N(-2), I(-3)},
      {"copysign", ScriptCopySign, N(5), N(-3), I(-5)},
      {"copysign", ScriptCopySign, N(0), N(-1), D(-0.0)},
      {"copysign", ScriptCopySign, N(-2147483648.0), N(1), D(2147483648.0)},
      {"copysign", ScriptCopySign, N(-7), N(0), I(7)},
      {"copysign", ScriptCopySign, N(2.5), Dbl(-0.0), D(-2.5)},
      {"pow", ScriptPow, N(2), N(10), I(1024)},
      {"pow", ScriptPow, N(2), N(NaN), D(NaN)},
      {"pow", ScriptPow, N(-8), N(1.0 / 3), D(NaN)},
      {"pow", ScriptPow, N(10), N(400), D(INF)},
      {"pow", ScriptPow, N(0.5), N(-2000), D(INF)},
      {"pow", ScriptPow, N(-10), N(401), D(-INF)},
      {"atan2", ScriptAtan2, N(1), N(0), D(std::atan2(1.0, 0.0))},
      {"atan2", ScriptAtan2, Dbl(-0.0), N(1), D(-0.0)},
  };
  for (const BinaryCase& c : binary) EXPECT_TRUE(Is(c.op(c.a, c.b), c.want)) << c.name;

  // Library functions keep a double even when the result is whole.
  EXPECT_TRUE(Is(ScriptMathFunction(MATH_SQRT, N(16)), D(4)));
  EXPECT_TRUE(Is(ScriptMathFunction(MATH_LOG, N(0)), D(-INF)));
  EXPECT_TRUE(Is(ScriptMathFunction(MATH_COS, N(0)), D(1)));
  EXPECT_TRUE(Is(ScriptMathFunction(MATH_SQRT, N(-1)), D(NaN)));
}

TEST(ScriptMath, RandomFollowsTheFifteenBitGenerator) {
  // The C runtime's first draws from seed 1.
  ScriptRandomGenerator generator;
  generator.Seed(1);
  const uint32_t first[] = {41, 18467, 6334, 26500, 19169};
  for (uint32_t want : first) EXPECT_EQ(generator.Next(), want);

  ScriptEngineGlobals g;
  ASSERT_TRUE(g.Init().IsOk());
  // Init has already seeded the generator from the clock, so it is seeded again to get known
  // draws.
  g.random.Seed(1);
  // r3 ^ ((r2 ^ (r1 << 12)) << 8) of 41, 18467, 6334, over 2^32.
  uint32_t bits = 6334u ^ ((18467u ^ (41u << 12)) << 8);
  EXPECT_EQ(ScriptRandom(g), bits / 4294967296.0);
  for (int i = 0; i < 1000; ++i) {
    double r = ScriptRandom(g);
    ASSERT_GE(r, 0.0);
    ASSERT_LT(r, 1.0);
  }
}

// A new engine seeds its generator with the wall clock's whole seconds.
TEST(ScriptMath, TheEngineSeedsWithTheClocksSeconds) {
  // The time is one whole second and 999 thousandths, and the expected seed is 1, so the fraction
  // is cut off and not rounded up to 2. The clock has to be in place before Init, which takes the
  // seed from it.
  ManualClock clock(0, 1999.0);
  SetCoreClock(&clock);
  ScriptEngineGlobals g;
  ASSERT_TRUE(g.Init().IsOk());
  SetCoreClock(nullptr);
  ScriptRandomGenerator seeded;
  seeded.Seed(1);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(g.random.Next(), seeded.Next());
}

TEST(ScriptDatePieces, Tables) {
  struct Case {
    double time;
    double day;
    int32_t hour, minute, second;
    double ms, within_day;
  };
  // Days are found by flooring, so times before 0 still count forward within their day: -1 is the
  // last millisecond of day -1, and -86400001 that of day -2. 90061001 is one day, hour, minute,
  // second and millisecond together.
  const Case cases[] = {
      {0, 0, 0, 0, 0, 0, 0},
      {-1, -1, 23, 59, 59, 999, 86399999},
      {86400000, 1, 0, 0, 0, 0, 0},
      {90061001, 1, 1, 1, 1, 1, 3661001},
      {-86400001, -2, 23, 59, 59, 999, 86399999},
      {8.64e15, 1e8, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ScriptDay(c.time), c.day) << c.time;
    EXPECT_EQ(ScriptHourFromTime(c.time), c.hour) << c.time;
    EXPECT_EQ(ScriptMinFromTime(c.time), c.minute) << c.time;
    EXPECT_EQ(ScriptSecFromTime(c.time), c.second) << c.time;
    EXPECT_EQ(ScriptMsFromTime(c.time), c.ms) << c.time;
    EXPECT_EQ(ScriptTimeWithinDay(c.time), c.within_day) << c.time;
  }
  // One argument that is not finite makes the result NaN, even when the others are valid.
  EXPECT_TRUE(std::isnan(ScriptMakeDateChecked(INF, 0)));
  EXPECT_TRUE(std::isnan(ScriptMakeDayChecked(2000, NaN, 1)));
  EXPECT_TRUE(std::isnan(ScriptMakeTimeChecked(1, 2, 3, -INF)));
  EXPECT_EQ(ScriptMakeDateChecked(1, 5), 86400005);
  EXPECT_EQ(ScriptMakeTimeChecked(1, 1, 1, 1), 3661001);
  // Months count from 0, so month 1 is February, whose first day comes 31 days after 1 January
  // 1970.
  EXPECT_EQ(ScriptMakeDayChecked(1970, 1, 1), 31);

  ManualClock clock(0, 0);
  clock.SetTimeZoneBiasSeconds(-3600);
  SetCoreClock(&clock);
  EXPECT_TRUE(std::isnan(ScriptLocalTime(8.64e15 + 1)));
  EXPECT_TRUE(std::isnan(ScriptUtcTime(-INF)));
  double local = ScriptLocalTime(0);
  EXPECT_EQ(ScriptUtcTime(local), 0);
  // The size of the shift is checked but not its direction: a bias of 3600 seconds is 3600000 ms,
  // and ScriptUtcTime must undo it exactly.
  EXPECT_EQ(std::fabs(local), 3600000);
  // The clock is a local variable, so it is taken out before it is destroyed.
  SetCoreClock(nullptr);
}

}  // namespace
