/*
 * Checks the entries through which a host reads, writes and creates script objects without running
 * script. Values cross the border in two forms: the host's ScriptValue with a type field, and the
 * engine's tagged EngineValue. Each test starts from a fresh engine with a filled library and a
 * built-in runtime, calls the entries directly, and inspects the resulting cells, attributes and
 * answer codes. Local cell pointers are not roots by themselves, so a test that collects must
 * first root or protect what it goes on using. The last test repeats creation while allocations
 * fail.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "core/base/status/raise.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/script/host/script_runtime.h"
#include "core/script/interpreter/property_table.h"
#include "core/script/objects/script_object.h"
#include "core/script/script_engine_globals.h"
#include "core/script/script_string.h"
#include "core/script/testing/script_test_runtime.h"

namespace {

// The Error prototype's slot among a runtime's prototypes.
constexpr int ERROR_PROTOTYPE = 8;

// A host object that records every name it is asked for.
class AskedHost : public HostObject {
 public:
  int32_t GetName(const char16_t*, ScriptValue*, ScriptObjectCell*, DomRuntime*) override {
    ++asked;
    return GET_ABSENT;
  }
  int32_t PutName(const char16_t*, const ScriptValue&, ScriptObjectCell*, DomRuntime*) override {
    ++asked;
    return PUT_DONE;
  }
  int asked = 0;
};

ScriptValue Number(double number) {
  ScriptValue value;
  value.type = ScriptValue::NUMBER;
  value.number = number;
  return value;
}

ScriptValue Text(const char16_t* text) {
  ScriptValue value;
  value.type = ScriptValue::STRING;
  value.string = text;
  return value;
}

class HostEntriesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(g.Init().IsOk());
    // The library must be filled before the runtime is built. The frame turns a raise inside it
    // into a status, so a failure ends the setup here.
    ASSERT_TRUE(RecoveryFrame::Run([&] { script_testing::FillLibrary(g); }).IsOk());
    ASSERT_TRUE(script_testing::MakeBuiltinRuntime(g, &runtime));
  }
  // Interns the name when it is new, so even a lookup through this helper can add to the
  // identifier table.
  ScriptIdentifier* Id(std::string_view name) { return g.identifiers.FindOrIntern(name); }
  // Looks only at the object's own properties, not its prototypes. An absent name gives -1, which
  // keeps it apart from a property whose attributes are 0.
  int Attributes(ScriptObjectCell* object, std::string_view name) {
    PropertyEntry entry;
    return PropertyTable::FindName(object->properties, Id(name), &entry) ? entry.Attributes() : -1;
  }

  ScriptEngineGlobals g;
  GlobalObjectCell* runtime = nullptr;
};

TEST_F(HostEntriesTest, ValuesBecomeTaggedValues) {
  double nan_high_tag;
  // The shift binds tighter than the or, giving 0x7ffffffe00000005: a NaN whose high word lies in
  // the range of the tags and has to be clamped.
  uint64_t bits = uint64_t{0x7ffffffe} << 32 | 5;
  std::memcpy(&nan_high_tag, &bits, sizeof bits);
  struct Case {
    double number;
    int32_t tag;
  } numbers[] = {
      {3.0, TAG_INT32},
      {-2147483648.0, TAG_INT32},
      {-0.0, static_cast<int32_t>(0x80000000u)},
      {0.5, 0x3fe00000},
      {2147483648.0, 0x41e00000},
      {std::numeric_limits<double>::quiet_NaN(), 0x7ff80000},
      {nan_high_tag, DOUBLE_TAG_MAX},
  };
  for (const Case& c : numbers) {
    SCOPED_TRACE(c.number);
    EngineValue out;
    ScriptRuntime::ValueToTagged(g, Number(c.number), &out);
    EXPECT_EQ(out.Tag(), c.tag);
    EXPECT_EQ(std::isnan(out.AsNumber()), std::isnan(c.number));
    // NaN passes on the first half, since it equals nothing. Equality alone would accept 0 for
    // -0.0; the tag check above is what tells those two apart.
    EXPECT_TRUE(std::isnan(c.number) || out.AsNumber() == c.number);
  }
  ScriptValue boolean;
  boolean.type = ScriptValue::BOOLEAN;
  // A host boolean may be any nonzero number; the tagged form is brought down to exactly 1.
  boolean.boolean = 5;
  EngineValue out;
  ScriptRuntime::ValueToTagged(g, boolean, &out);
  EXPECT_EQ(out.Tag(), TAG_BOOLEAN);
  EXPECT_EQ(out.PayloadWord(), 1u);
  ScriptRuntime::ValueToTagged(g, Text(u"text"), &out);
  ASSERT_TRUE(out.IsString());
  EXPECT_EQ(StringText(static_cast<StringCell*>(out.AsCell())), u"text");
  // An unknown type leaves the target as it was.
  ScriptValue unknown;
  // The target still holds the string from the step before, so finding a string afterwards shows
  // that nothing was written.
  unknown.type = static_cast<ScriptValue::Type>(9);
  ScriptRuntime::ValueToTagged(g, unknown, &out);
  EXPECT_TRUE(out.IsString());
}

TEST_F(HostEntriesTest, TaggedValuesBecomeValues) {
  ScriptValue out;
  ScriptRuntime::TaggedToValue(g, EngineValue::Int32(-4), &out);
  EXPECT_EQ(out.type, ScriptValue::NUMBER);
  EXPECT_EQ(out.number, -4);
  ScriptRuntime::TaggedToValue(g, EngineValue::Boolean(true), &out);
  EXPECT_EQ(out.type, ScriptValue::BOOLEAN);
  EXPECT_NE(out.boolean, 0u);
  // A view into the middle of a shared buffer reads as its own terminated text.
  StringCell* whole = MakeString8(g, "abcdef");
  // Three characters from index 1, "bcd". In the buffer of the whole string an "e" follows them,
  // not a terminator, so the host cannot be given a bare pointer into it.
  StringCell* middle = MakeSubstring(g, whole, 1, 3);
  ScriptRuntime::TaggedToValue(g, EngineValue::Reference(TAG_STRING, middle), &out);
  ASSERT_EQ(out.type, ScriptValue::STRING);
  EXPECT_EQ(std::u16string_view(out.string), u"bcd");
  // The guarded form also returns a status, 0 when the conversion succeeds.
  EXPECT_EQ(ScriptRuntime::TaggedToValueGuarded(g, EngineValue::Null(), &out), 0);
  EXPECT_EQ(out.type, ScriptValue::NULL_VALUE);
}

TEST_F(HostEntriesTest, ReadsAnswerFoundOrAbsent) {
  ScriptObjectCell* object =
      ScriptObject::Make(g, static_cast<ScriptObjectCell*>(runtime->prototypes[0]), OBJECT_CLASS_OBJECT);
  // Registers the address of the local variable, so the object survives the explicit collection
  // further down.
  g.heap.AddRootSlot(reinterpret_cast<ScriptCell**>(&object));
  ASSERT_EQ(ScriptObject::PutName(g, object, u"x", Number(2), 0), 0);
  ScriptValue value;
  EXPECT_EQ(ScriptObject::GetName(g, object, u"x", &value), HOST_READ_FOUND);
  EXPECT_EQ(value.number, 2);
  // A null target asks only whether the name exists.
  EXPECT_EQ(ScriptObject::GetName(g, object, u"x", nullptr), HOST_READ_FOUND);
  // Inherited from the Object prototype.
  EXPECT_EQ(ScriptObject::GetName(g, object, u"constructor", &value), HOST_READ_FOUND);
  EXPECT_EQ(value.object, runtime->constructors[0]);
  // A name never seen is interned by the read and purged by a collection.
  EXPECT_EQ(ScriptObject::GetName(g, object, u"neverSeenBefore", &value), HOST_READ_ABSENT);
  EXPECT_NE(g.identifiers.Find(u"neverSeenBefore"), nullptr);
  g.heap.Collect(false);
  EXPECT_EQ(g.identifiers.Find(u"neverSeenBefore"), nullptr);
  // A String wrapper answers its characters by index.
  ScriptObjectCell* wrapper = nullptr;
  ASSERT_EQ(ScriptRuntime::CreateWrapper(g, runtime, Text(u"xyz"), RUNTIME_STRING, &wrapper), 0);
  EXPECT_EQ(ScriptObject::GetIndex(g, wrapper, 2, &value), HOST_READ_FOUND);
  EXPECT_EQ(std::u16string_view(value.string), u"z");
  // The wrapped text has three characters, so 2 is the last valid index and 3 is already absent.
  EXPECT_EQ(ScriptObject::GetIndex(g, wrapper, 3, &value), HOST_READ_ABSENT);
}

// Shows the two meanings of a host write. On a host object it defines the property directly,
// replacing value and attributes; on a plain object it acts as a script assignment and follows the
// rules for read-only properties and setters.
TEST_F(HostEntriesTest, WritesStoreOnHostObjectsWithoutAskingThem) {
  auto* host = new AskedHost;
  HostObjectCell* object = ScriptRuntime::CreateObject(g, nullptr, host, nullptr, false);
  ASSERT_NE(object, nullptr);
  EXPECT_STREQ(ScriptObject::GetClassName(object), "Object");
  EXPECT_EQ(ScriptObject::GetHostObject(object), host);
  EXPECT_EQ(ScriptObject::PutName(g, object, u"fixed", Number(1), PROPERTY_READ_ONLY | PROPERTY_DONT_ENUM), 0);
  EXPECT_EQ(Attributes(object, "fixed"), PROPERTY_READ_ONLY | PROPERTY_DONT_ENUM);
  // The host sets its own properties, read-only ones included.
  EXPECT_EQ(ScriptObject::PutName(g, object, u"fixed", Number(2), 0), 0);
  // The second write passed 0, so the earlier read-only and don't-enum bits are replaced, not
  // merged.
  EXPECT_EQ(Attributes(object, "fixed"), 0);
  EXPECT_EQ(ScriptObject::PutIndex(g, object, 4, Number(3)), 0);
  ScriptValue value;
  EXPECT_EQ(ScriptObject::GetName(g, object, u"fixed", &value), HOST_READ_FOUND);
  EXPECT_EQ(value.number, 2);
  // Neither the three writes nor the read went through the host's own handlers.
  EXPECT_EQ(host->asked, 0);
  // A plain object gets the assignment: read-only stays, attributes are unused.
  ScriptObjectCell* plain = ScriptObject::Make(g, nullptr, OBJECT_CLASS_OBJECT);
  ScriptObject::PutOwnNamed(g.heap, plain, Id("fixed"), EngineValue::Int32(1), PROPERTY_READ_ONLY);
  // The answer is 0 although the value stays 1, so a caller can't take 0 as proof that the value
  // was stored. Not even the force flag gets past read-only here.
  EXPECT_EQ(ScriptObject::PutName(g, plain, u"fixed", Number(2), PROPERTY_FORCE), 0);
  EXPECT_EQ(ScriptObject::GetName(g, plain, u"fixed", &value), HOST_READ_FOUND);
  EXPECT_EQ(value.number, 1);
  EXPECT_EQ(ScriptObject::PutName(g, plain, u"fresh", Number(2), PROPERTY_READ_ONLY), 0);
  EXPECT_EQ(Attributes(plain, "fresh"), 0);
  // A setter cannot run here.
  ScriptObjectCell* holder = ScriptObject::Make(g, nullptr, OBJECT_CLASS_OBJECT);
  // This header bit marks the object as the holder of an accessor; without it the property would
  // be an ordinary one with an object as its value.
  holder->header |= CELL_OWNER_BIT_14;
  ScriptObject::PutOwnNamed(g.heap, plain, Id("accessor"), EngineValue::Reference(TAG_OBJECT, holder), 0);
  EXPECT_EQ(ScriptObject::PutName(g, plain, u"accessor", Number(2), 0), -1);
  // Deleting: DontDelete needs the flag.
  ScriptObject::PutOwnNamed(g.heap, plain, Id("kept"), EngineValue::Int32(1), PROPERTY_DONT_DELETE);
  // The refused delete is not reported as an error: the answer is 0 and only the read that follows
  // shows the property still there.
  EXPECT_EQ(ScriptObject::DeleteName(g, plain, u"kept", 0), 0);
  EXPECT_EQ(ScriptObject::GetName(g, plain, u"kept", nullptr), HOST_READ_FOUND);
  ScriptObject::DeleteName(g, plain, u"kept", 1);
  // The object has no prototype, so absent here means that its own property is gone.
  EXPECT_EQ(ScriptObject::GetName(g, plain, u"kept", nullptr), HOST_READ_ABSENT);
}

TEST_F(HostEntriesTest, PrivateSlots) {
  ScriptObjectCell* prototype = ScriptObject::Make(g, nullptr, OBJECT_CLASS_OBJECT);
  // Private slots are ordinary properties with decimal names. Placing 65536 on the prototype first
  // gives a lookup that wrongly followed the chain something to find.
  ScriptObject::PutByDecimalName(g, prototype, 65536, EngineValue::Int32(1));
  ScriptObjectCell* object = ScriptObject::Make(g, prototype, OBJECT_CLASS_OBJECT);
  ScriptValue value;
  // No prototype chain.
  EXPECT_EQ(ScriptObject::GetPrivate(g, object, 65536, &value), HOST_READ_ABSENT);
  EXPECT_EQ(ScriptObject::PutPrivate(g, object, 65536, Number(7)), 0);
  // The slot can be reached under its decimal name, but is kept out of enumeration.
  EXPECT_EQ(Attributes(object, "65536"), PROPERTY_DONT_ENUM);
  EXPECT_EQ(ScriptObject::GetPrivate(g, object, 65536, &value), HOST_READ_FOUND);
  EXPECT_EQ(value.number, 7);
  ScriptObjectCell* holder = ScriptObject::Make(g, nullptr, OBJECT_CLASS_OBJECT);
  holder->header |= CELL_OWNER_BIT_14;
  ScriptObject::PutOwnNamed(g.heap, object, Id("65545"), EngineValue::Reference(TAG_OBJECT, holder), 0);
  // A private write that meets an accessor says a setter must be called, where the named write
  // above answers -1.
  EXPECT_EQ(ScriptObject::PutPrivate(g, object, 65545, Number(1)), OBJECT_PUT_CALL_SETTER);
  ScriptObject::DeletePrivate(g, object, 65536);
  // The prototype still has its 65536, so this also shows that deleting does not uncover an
  // inherited value.
  EXPECT_EQ(ScriptObject::GetPrivate(g, object, 65536, &value), HOST_READ_ABSENT);
}

TEST_F(HostEntriesTest, CreationEntries) {
  HostObjectCell* young = ScriptRuntime::CreateObject(g, nullptr, nullptr, "Window", true);
  ASSERT_NE(young, nullptr);
  // The last argument of CreateObject asks for the young mark in the cell's header.
  EXPECT_NE(young->header & CELL_YOUNG, 0u);
  EXPECT_STREQ(ScriptObject::GetClassName(young), "Window");
  HostFunctionCell* function =
      ScriptRuntime::CreateFunction(g, nullptr, ScriptRuntime::GetPrototype(runtime, RUNTIME_FUNCTION), "alert",
                                    nullptr, "s");
  ASSERT_NE(function, nullptr);
  EXPECT_STREQ(ScriptObject::GetClassName(function), "Function");
  ScriptValue value;
  // A created function keeps its name in private slot 65539, where it can be read back as text.
  EXPECT_EQ(ScriptObject::GetPrivate(g, function, 65539, &value), HOST_READ_FOUND);
  EXPECT_EQ(std::u16string_view(value.string), u"alert");
  // The length comes from the last argument, "s": one character, one parameter.
  EXPECT_EQ(function->parameter_length, 1u);

  // A wrapper is made only when the value's type suits the kind: a number for Number and Date, a
  // string for String. A number for String, a string for Boolean and the Array kind are turned
  // down with -1.
  struct Case {
    ScriptValue value;
    int kind;
    int32_t answer;
    uint32_t object_class;
  } cases[] = {
      {Number(1), RUNTIME_NUMBER, 0, OBJECT_CLASS_NUMBER}, {Text(u"s"), RUNTIME_STRING, 0, OBJECT_CLASS_STRING},
      {Number(0), RUNTIME_DATE, 0, 3},                     {Number(1), RUNTIME_STRING, -1, 0},
      {Text(u"s"), RUNTIME_BOOLEAN, -1, 0},                {Number(1), RUNTIME_ARRAY, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    ScriptObjectCell* wrapper = nullptr;
    EXPECT_EQ(ScriptRuntime::CreateWrapper(g, runtime, c.value, c.kind, &wrapper), c.answer);
    if (c.answer != 0) {
      // A refusal must leave the caller's pointer null, not pointing at a half-made wrapper.
      EXPECT_EQ(wrapper, nullptr);
      continue;
    }
    EXPECT_EQ(wrapper->ObjectClass(), c.object_class);
    EXPECT_EQ(wrapper->prototype, ScriptRuntime::GetPrototype(runtime, c.kind));
    // The wrapped value sits in private slot 65538 and keeps its type.
    EXPECT_EQ(ScriptObject::GetPrivate(g, wrapper, 65538, &value), HOST_READ_FOUND);
    EXPECT_EQ(value.type, c.value.type);
  }
  // Prototype kinds outside the numbering are the Object prototype.
  EXPECT_EQ(ScriptRuntime::GetPrototype(runtime, 0), runtime->prototypes[0]);
  // An unknown kind must not be used as an index into the prototypes, so it falls back to the
  // first one.
  EXPECT_EQ(ScriptRuntime::GetPrototype(runtime, 99), runtime->prototypes[0]);
  EXPECT_EQ(ScriptRuntime::GetPrototype(runtime, RUNTIME_ERROR), runtime->prototypes[ERROR_PROTOTYPE]);
}

TEST_F(HostEntriesTest, AProgramBecomesAFunctionOverTheGlobalScope) {
  // This cell lives on the stack and was not allocated by the heap, and the function made from it
  // refers to this very cell, not to a copy.
  CompiledFunctionCell program{};
  program.parameter_count = 0;
  FunctionObjectCell* function = nullptr;
  ASSERT_EQ(ScriptRuntime::CreateFunctionFromProgram(g, runtime, &program, &function), 0);
  EXPECT_EQ(function->code, &program);
  EXPECT_EQ(function->prototype, ScriptRuntime::GetPrototype(runtime, RUNTIME_FUNCTION));
  // A program has no enclosing function, so the outermost object of its scope is the runtime's
  // global object.
  EXPECT_EQ(ScriptObject::GetOuterScopeObject(function), runtime);
  EXPECT_NE(static_cast<ScopeNodeCell*>(function->scope)->header & CELL_OWNER_BIT, 0u);
}

TEST_F(HostEntriesTest, ProtectionIsCounted) {
  ScriptObjectCell* object = ScriptObject::Make(g, nullptr, OBJECT_CLASS_OBJECT);
  EXPECT_EQ(ScriptRuntime::Protect(g.heap, object), 1);
  // The second call answers 1 as well: the result is not the running count.
  EXPECT_EQ(ScriptRuntime::Protect(g.heap, object), 1);
  ScriptRuntime::Unprotect(g.heap, object);
  // One of the two protections is left and no root slot was registered, so that single count is
  // what must carry the object through.
  g.heap.Collect(false);
  ASSERT_TRUE(g.heap.Protected().Contains(object));
  // Still a whole object after the collection.
  ScriptValue value;
  EXPECT_EQ(ScriptObject::PutName(g, object, u"alive", Number(1), 0), 0);
  EXPECT_EQ(ScriptObject::GetName(g, object, u"alive", &value), HOST_READ_FOUND);
  // The count reaches zero here, and only then does the object leave the protected set.
  ScriptRuntime::Unprotect(g.heap, object);
  EXPECT_FALSE(g.heap.Protected().Contains(object));
}

TEST_F(HostEntriesTest, CreatorsAnswerNullOrNoMemoryWhenAllocationsFail) {
  uint64_t failures = SweepAllocationFailures([&] {
    // Each run builds its own engine, so what a failed allocation left behind cannot affect the
    // next one. The failure may strike during this setup too, in which case the run just ends
    // early.
    ScriptEngineGlobals globals;
    if (!globals.Init().IsOk()) return;
    if (!RecoveryFrame::Run([&] { script_testing::FillLibrary(globals); }).IsOk()) return;
    GlobalObjectCell* made = nullptr;
    if (!script_testing::MakeBuiltinRuntime(globals, &made)) return;
    ScriptObjectCell* wrapper = nullptr;
    int32_t answer = ScriptRuntime::CreateWrapper(globals, made, Text(u"text"), RUNTIME_STRING, &wrapper);
    // Success and out of memory are the only answers allowed; -1 would mean that a failed
    // allocation was taken for a wrong type.
    EXPECT_TRUE(answer == 0 || answer == STATUS_NO_MEMORY.Value());
    int32_t put = ScriptObject::PutName(globals, made, u"name", Text(u"value"), 0);
    EXPECT_TRUE(put == 0 || put == STATUS_NO_MEMORY.Value());
  });
  // Guards against a sweep that made nothing fail, in which case the checks inside would prove
  // nothing.
  EXPECT_GT(failures, 0u);
}

}  // namespace
