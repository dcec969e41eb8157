/*
 * Drives the engine's object layer directly from C++, with no script compiled: property reads,
 * writes, deletes, enumeration, scope links and host objects. The fixture builds the engine
 * globals, a built-in runtime and an ObjectAccess, which carries the calling page, the accessor a
 * write found and the exception a host left. Host objects are played by TestHost, whose answers a
 * test sets per name and whose log shows what the engine asked. Operations that raise are run
 * inside a recovery frame so that their status can be compared. The suspension and stop tests go
 * one layer higher, through EngineObjectModel and a ScriptContext, because there the outcome is
 * kept in the context's flags.
 */
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <string>

#include "core/base/status/raise.h"
#include "core/script/compiler/script_compile.h"
#include "core/script/compiler/script_engine_strings.h"
#include "core/script/compiler/script_heap_records.h"
#include "core/script/host/script_runtime.h"
#include "core/script/interpreter/property_table.h"
#include "core/script/interpreter/script_context.h"
#include "core/script/objects/engine_object_model.h"
#include "core/script/objects/script_object.h"
#include "core/script/script_engine_globals.h"
#include "core/script/script_string.h"
#include "core/script/testing/script_test_runtime.h"

namespace {

// Turns each UTF-16 unit into one char, so only ASCII text comes through unchanged; the names and
// values compared here are all ASCII.
std::string Narrow(std::u16string_view text) { return std::string(text.begin(), text.end()); }

EngineValue Str(ScriptEngineGlobals& g, std::string_view text) {
  return EngineValue::Reference(TAG_STRING, MakeString8(g, text));
}

// An object is answered with a fixed text before ToString is reached, so only primitives are
// converted; undefined comes out as "undefined", which the tables below use for a miss.
std::string Text(ScriptEngineGlobals& g, const EngineValue& value) {
  if (value.IsObject()) return "[object]";
  return Narrow(StringText(value.ToString(g)));
}

// A host object whose answers the test sets per name; it records what it
// was asked. Its runtime is `owner`: other callers fail the origin check.
class TestHost : public HostObject {
 public:
  using GetAnswer = std::function<int32_t(ScriptValue* value, const ScriptValue* restart)>;
  using PutAnswer = std::function<int32_t(const ScriptValue& value, const ScriptValue* restart)>;

  // The low bit set beside the owner's address marks the host as already set up. LateHost leaves
  // that bit clear and is therefore sent through Initialise before its first access. The address
  // itself must be even for the bit to be free.
  explicit TestHost(DomRuntime* owner) { SetRuntimeWord(reinterpret_cast<uintptr_t>(owner) | 1); }

  // First asks and resumed asks share one private routine; a null restart tells a handler that
  // this is the first ask.
  int32_t GetName(const char16_t* name, ScriptValue* value, ScriptObjectCell*, DomRuntime*) override {
    return Get(name, value, nullptr);
  }
  int32_t ResumeGetName(const char16_t* name, ScriptValue* value, ScriptObjectCell*, DomRuntime*,
                        const ScriptValue& restart) override {
    return Get(name, value, &restart);
  }
  int32_t PutName(const char16_t* name, const ScriptValue& value, ScriptObjectCell*, DomRuntime*) override {
    return Put(name, value, nullptr);
  }
  // The restart value comes from the engine, so a handler can tell from its pointer alone that an
  // earlier answer of PUT_SUSPEND is being continued.
  int32_t ResumePutName(const char16_t* name, const ScriptValue& value, ScriptObjectCell*, DomRuntime*,
                        const ScriptValue& restart) override {
    return Put(name, value, &restart);
  }
  int32_t DeleteName(const char16_t* name, DomRuntime*) override {
    log += "delete " + Narrow(name) + ";";
    return 1;
  }
  // CountNames and NameAt together give the engine the host's part of an enumeration. They read
  // the same vector, so a test must not change it while names are being listed.
  int32_t CountNames(uint32_t* count, DomRuntime*) override {
    *count = static_cast<uint32_t>(names.size());
    return 0;
  }
  // A position at or past the end gives a null name and still answers 0, so the null is the only
  // sign of the end.
  int32_t NameAt(uint32_t position, const char16_t** name, DomRuntime*) override {
    *name = position < names.size() ? names[position].c_str() : nullptr;
    return 0;
  }
  // Without an identity set by the test the host stands for its own engine object, which is how an
  // ordinary host differs from a proxy. The object is written even when the status reports a
  // failure.
  int32_t GetIdentity(ScriptObjectCell** object) override {
    *object = identity ? identity : EngineObject();
    return identity_status;
  }

  // A name missing from this map is answered GET_ABSENT; a name in it is answered by its handler,
  // which returns the raw answer code and may fill the value.
  std::map<std::u16string, GetAnswer> gets;
  // A name missing from this map is answered PUT_NOT_HANDLED, which leaves the write to the engine
  // object.
  std::map<std::u16string, PutAnswer> puts;
  std::vector<std::u16string> names;
  // A plain pointer that the host does not keep alive; it is only handed back from GetIdentity.
  ScriptObjectCell* identity = nullptr;
  int32_t identity_status = 0;
  // Each entry ends in a semicolon, so a search for "get own;" cannot match a longer name. Tests
  // clear it between steps to see only the latest calls.
  std::string log;

 private:
  int32_t Get(const char16_t* name, ScriptValue* value, const ScriptValue* restart) {
    // Logged before the lookup, so a name the host does not know still shows that the host was
    // asked.
    log += std::string(restart ? "resume-get " : "get ") + Narrow(name) + ";";
    auto found = gets.find(name);
    if (found == gets.end()) return GET_ABSENT;
    // A null value means the engine only asks whether the name exists. The handlers write through
    // the pointer without testing it, so they must not run in that case.
    if (value == nullptr) return GET_FOUND;
    return found->second(value, restart);
  }
  int32_t Put(const char16_t* name, const ScriptValue& value, const ScriptValue* restart) {
    log += std::string(restart ? "resume-put " : "put ") + Narrow(name) + ";";
    auto found = puts.find(name);
    return found == puts.end() ? PUT_NOT_HANDLED : found->second(value, restart);
  }
};

ScriptValue NumberValue(double number) {
  ScriptValue value;
  value.type = ScriptValue::NUMBER;
  value.number = number;
  return value;
}

// Made-up addresses with no DomRuntime behind them: they serve only as identities to compare, and
// following one would fault. Their low bits are zero, which leaves room for the set-up mark in the
// runtime word.
DomRuntime* const PAGE = reinterpret_cast<DomRuntime*>(uintptr_t{0x1000});
DomRuntime* const OTHER_PAGE = reinterpret_cast<DomRuntime*>(uintptr_t{0x2000});

// Gives each test its own engine, so marks put on identifiers and properties put on the runtime do
// not carry over to the next test. The helpers make cells on that engine's heap.
class ObjectsTest : public ::testing::Test {
 protected:
  // The order matters: the globals must be ready before the library is filled, and the library
  // before the built-in runtime is made. Filling the library can raise, so it runs in a recovery
  // frame.
  void SetUp() override {
    ASSERT_TRUE(g.Init().IsOk());
    ASSERT_TRUE(RecoveryFrame::Run([&] { script_testing::FillLibrary(g); }).IsOk());
    ASSERT_TRUE(script_testing::MakeBuiltinRuntime(g, &runtime));
    // Made last because it needs the runtime set just above. Its caller is left for each test to
    // choose, and host tests that need answers set it to PAGE.
    access = std::make_unique<ObjectAccess>(g, runtime);
  }

  // The same text gives the same identifier cell each time, so a header bit set on one result is
  // seen by later lookups of that name.
  ScriptIdentifier* Id(std::string_view name) { return g.identifiers.FindOrIntern(name); }
  ScriptObjectCell* NewObject(ScriptObjectCell* prototype = nullptr) {
    return ScriptObject::Make(g, prototype, OBJECT_CLASS_OBJECT);
  }
  // Looks in the object's own property table only, past the prototype chain and the host. The
  // answer is -1 when there is no such entry, which no attribute set can be confused with.
  int Attributes(ScriptObjectCell* object, std::string_view name) {
    PropertyEntry entry;
    return PropertyTable::FindName(object->properties, Id(name), &entry) ? entry.Attributes() : -1;
  }
  // An accessor holder with the given getter and setter values.
  ScriptObjectCell* Holder(const EngineValue& getter, const EngineValue& setter) {
    ScriptObjectCell* holder = NewObject();
    // Marks the cell as an accessor holder, so that the object layer does not take it for an
    // ordinary object stored as a value. The getter and setter are then found under "get" and
    // "set".
    holder->header |= CELL_OWNER_BIT_14;
    ScriptObject::PutOwnNamed(g.heap, holder, Id("get"), getter, 0);
    ScriptObject::PutOwnNamed(g.heap, holder, Id("set"), setter, 0);
    return holder;
  }
  // A host object on a plain prototype, owned by PAGE.
  HostObjectCell* NewHost(TestHost** host_out, ScriptObjectCell* prototype = nullptr) {
    // The pointer handed out is for setting answers and reading the log. The test does not delete
    // the host, which belongs with the engine object made from it.
    auto* host = new TestHost(PAGE);
    *host_out = host;
    return ScriptObject::MakeHostObject(g, host, prototype, "Test");
  }
  // The status a raising operation ends with.
  template <class Body>
  int32_t Raised(Body body) {
    // A body that does not raise gives 0. One that raises is left at that point, so variables it
    // was to assign keep their earlier values; callers start results at -1 for that reason.
    return RecoveryFrame::Run(body).Value();
  }

  // Declared before the access that refers to it: members are destroyed in reverse order, so the
  // access goes first and the engine last.
  ScriptEngineGlobals g;
  GlobalObjectCell* runtime = nullptr;
  std::unique_ptr<ObjectAccess> access;
};

// The answer of an own write is 0 whether or not the value was stored, so each step reads the
// value or the attributes back to see what happened.
TEST_F(ObjectsTest, OwnWritesFollowTheAttributeRules) {
  ScriptObjectCell* object = NewObject();
  EngineValue value;
  // The request carries 0x40 as well, yet the attributes read back are read-only alone: that bit
  // is not reported as an attribute.
  EXPECT_EQ(ScriptObject::PutOwnNamed(g.heap, object, Id("x"), EngineValue::Int32(1), PROPERTY_READ_ONLY | 0x40), 0);
  EXPECT_EQ(Attributes(object, "x"), PROPERTY_READ_ONLY);
  // A read-only property keeps its value and the write still succeeds.
  EXPECT_EQ(ScriptObject::PutOwnNamed(g.heap, object, Id("x"), EngineValue::Int32(2), 0), 0);
  ScriptObject::GetOwnNamed(object, Id("x"), &value);
  EXPECT_EQ(value.AsInt32(), 1);
  // Bit 0x80 replaces the attributes, read-only or not, and stores.
  EXPECT_EQ(ScriptObject::PutOwnNamed(g.heap, object, Id("x"), EngineValue::Int32(3), PROPERTY_FORCE | PROPERTY_DONT_ENUM),
            0);
  ScriptObject::GetOwnNamed(object, Id("x"), &value);
  EXPECT_EQ(value.AsInt32(), 3);
  EXPECT_EQ(Attributes(object, "x"), PROPERTY_DONT_ENUM);
  // Without the bit the stored attributes stay.
  ScriptObject::PutOwnNamed(g.heap, object, Id("x"), EngineValue::Int32(4), PROPERTY_READ_ONLY);
  // The attributes passed with a write count when the property is new or when PROPERTY_FORCE is
  // given; here the property exists and the read-only request is dropped.
  EXPECT_EQ(Attributes(object, "x"), PROPERTY_DONT_ENUM);
  // The same by index.
  ScriptObject::PutOwnIndexed(g.heap, object, 7, EngineValue::Int32(1), PROPERTY_READ_ONLY);
  ScriptObject::PutOwnIndexed(g.heap, object, 7, EngineValue::Int32(2), 0);
  ScriptObject::GetOwnIndexed(object, 7, &value);
  EXPECT_EQ(value.AsInt32(), 1);
  // Forced with no other attribute, the write both stores 2 and goes past the read-only mark left
  // by the first write at this index.
  ScriptObject::PutOwnIndexed(g.heap, object, 7, EngineValue::Int32(2), PROPERTY_FORCE);
  ScriptObject::GetOwnIndexed(object, 7, &value);
  EXPECT_EQ(value.AsInt32(), 2);
}

TEST_F(ObjectsTest, AHolderWithOnlyASetterReadsAsAbsentWhenGettersAreHonouredAndIsWrittenThroughItsSetter) {
  ScriptObjectCell* setter = NewObject();
  // The getter is undefined, so the holder can take a write but has nothing to answer a read with.
  ScriptObjectCell* holder = Holder(EngineValue::Undefined(), EngineValue::Reference(TAG_OBJECT, setter));
  ScriptObjectCell* prototype = NewObject();
  ScriptObject::PutOwnNamed(g.heap, prototype, Id("p"), EngineValue::Int32(9), 0);
  ScriptObjectCell* object = NewObject(prototype);
  ScriptIdentifier* p = Id("p");
  // The identifier is marked as well as the holder. It is shared by all objects of this engine, so
  // the mark tells a lookup that some object may keep an accessor under this name.
  p->header |= CELL_OWNER_BIT_14;
  ScriptObject::PutOwnNamed(g.heap, object, p, EngineValue::Reference(TAG_OBJECT, holder), 0);

  EngineValue value;
  // Getters honoured: the holder is passed over and the prototype answers.
  EXPECT_EQ(ScriptObject::GetNamed(*access, object, p, &value, object, GET_HONOUR_GETTERS), OBJECT_FOUND);
  EXPECT_EQ(value.AsInt32(), 9);
  // Plain: the holder itself, for the interpreter to test.
  EXPECT_EQ(ScriptObject::GetNamed(*access, object, p, &value, object, 0), OBJECT_FOUND);
  EXPECT_EQ(value.AsCell(), holder);

  // The object layer does not run the setter itself. It leaves the holder in found_accessor and
  // answers with a code that tells the caller to make the call.
  EXPECT_EQ(ScriptObject::PutNamed(*access, object, p, EngineValue::Int32(1), object, 0), OBJECT_PUT_CALL_SETTER);
  EXPECT_EQ(access->found_accessor.AsCell(), holder);
  // Found on the prototype, the holder still takes the write.
  ScriptObjectCell* child = NewObject(object);
  EXPECT_EQ(ScriptObject::PutNamed(*access, child, p, EngineValue::Int32(1), child, 0), OBJECT_PUT_CALL_SETTER);
  // The setter found up the chain replaces the store, so the write must not leave a shadowing
  // property on the child.
  EXPECT_FALSE(ScriptObject::HasOwnNamed(child, p, false));
  // An own holder answers 6 to the own write too.
  EXPECT_EQ(ScriptObject::PutOwnNamed(g.heap, object, p, EngineValue::Int32(1), PROPERTY_FORCE),
            OBJECT_PUT_CALL_SETTER);
}

TEST_F(ObjectsTest, StringObjectIndexesAnswerTheirCharactersThenThePrototypeChain) {
  ScriptObjectCell* prototype = NewObject();
  ScriptObject::PutOwnIndexed(g.heap, prototype, 3, Str(g, "from prototype"), 0);
  ScriptObjectCell* wrapper = ScriptObject::Make(g, prototype, OBJECT_CLASS_STRING);
  // The wrapper's characters come from the string kept in this predefined slot; nothing is stored
  // under the indexes themselves.
  ScriptObject::PutOwnNamed(g.heap, wrapper, g.Predefined(ScriptEngineGlobals::PREDEFINED_PRIMITIVE_SLOT),
                            Str(g, "abc"), PROPERTY_DONT_ENUM);
  // With "abc", indexes 0 and 1 are characters. Index 3 is the first past the end, so the search
  // goes on to the prototype, which has an entry there. Index 4 is in neither place and reads as
  // undefined with a not-found answer.
  struct Case {
    uint32_t index;
    int result;
    const char* text;
  } cases[] = {{0, OBJECT_FOUND, "a"}, {1, OBJECT_FOUND, "b"}, {3, OBJECT_FOUND, "from prototype"},
               {4, OBJECT_NOT_FOUND, "undefined"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    EngineValue value;
    EXPECT_EQ(ScriptObject::GetIndexed(*access, wrapper, c.index, &value, wrapper), c.result);
    EXPECT_EQ(Text(g, value), c.text);
    // The existence test must agree with the read at each index, and it accepts a null value
    // pointer when only the answer is wanted.
    EXPECT_EQ(ScriptObject::HasIndexed(*access, wrapper, c.index, wrapper, nullptr), c.result == OBJECT_FOUND);
  }
}

// The answers are codes, not booleans: 0 is an instance, 1 is not an instance, and 2 means the
// right side cannot be tested, being no function or having a `prototype` that is no object.
TEST_F(ObjectsTest, InstanceOfAnswers) {
  ScriptObjectCell* prototype = NewObject();
  ScriptObjectCell* function = ScriptObject::MakeHostFunction(g, nullptr, nullptr, "F", nullptr, nullptr);
  ScriptObjectCell* no_prototype = ScriptObject::MakeHostFunction(g, nullptr, nullptr, "G", nullptr, nullptr);
  ScriptObject::PutOwnNamed(g.heap, function, g.Predefined(ScriptEngineGlobals::PREDEFINED_PROTOTYPE),
                            EngineValue::Reference(TAG_OBJECT, prototype), 0);
  ScriptObject::PutOwnNamed(g.heap, no_prototype, g.Predefined(ScriptEngineGlobals::PREDEFINED_PROTOTYPE),
                            EngineValue::Int32(1), 0);
  // Two links below the prototype, so the walk has to go further than the first step to find it.
  ScriptObjectCell* grandchild = NewObject(NewObject(prototype));
  auto object = [](ScriptObjectCell* cell) { return EngineValue::Reference(TAG_OBJECT, cell); };
  EXPECT_EQ(ScriptObject::InstanceOf(*access, function, object(grandchild)), 0);
  // An object is not an instance by way of itself: the walk starts at its prototype, not at the
  // object.
  EXPECT_EQ(ScriptObject::InstanceOf(*access, function, object(prototype)), 1);
  EXPECT_EQ(ScriptObject::InstanceOf(*access, function, EngineValue::Int32(3)), 1);
  EXPECT_EQ(ScriptObject::InstanceOf(*access, NewObject(), object(grandchild)), 2);
  EXPECT_EQ(ScriptObject::InstanceOf(*access, no_prototype, object(grandchild)), 2);
  // A non-object value answers false before `prototype` is looked at.
  EXPECT_EQ(ScriptObject::InstanceOf(*access, no_prototype, EngineValue::Null()), 1);
}

// A delete answers 0 only where PROPERTY_DONT_DELETE keeps the property; deleting a name that was
// never there answers 1, just as a real removal does.
TEST_F(ObjectsTest, DeleteAnswers) {
  ScriptObjectCell* object = NewObject();
  ScriptObject::PutOwnNamed(g.heap, object, Id("kept"), EngineValue::Int32(1), PROPERTY_DONT_DELETE);
  ScriptObject::PutOwnNamed(g.heap, object, Id("gone"), EngineValue::Int32(1), 0);
  EXPECT_EQ(ScriptObject::DeleteNamed(*access, object, Id("kept"), false), 0);
  EXPECT_TRUE(ScriptObject::HasOwnNamed(object, Id("kept"), false));
  EXPECT_EQ(ScriptObject::DeleteNamed(*access, object, Id("gone"), false), 1);
  EXPECT_FALSE(ScriptObject::HasOwnNamed(object, Id("gone"), false));
  EXPECT_EQ(ScriptObject::DeleteNamed(*access, object, Id("never"), false), 1);
  // The last argument set to true overrides PROPERTY_DONT_DELETE, so the same property that was
  // kept above now goes.
  EXPECT_EQ(ScriptObject::DeleteNamed(*access, object, Id("kept"), true), 1);
  // The number is turned into the property name "65540", as the attribute lookup by that text
  // shows. The entry is made with PROPERTY_DONT_ENUM, which keeps it out of a script's for-in.
  ScriptObject::PutByDecimalName(g, object, 65540, EngineValue::Int32(5));
  EXPECT_EQ(Attributes(object, "65540"), PROPERTY_DONT_ENUM);
  EngineValue value;
  EXPECT_EQ(ScriptObject::GetOwnByDecimalName(g, object, 65540, &value), OBJECT_FOUND);
  EXPECT_EQ(value.AsInt32(), 5);
  EXPECT_EQ(ScriptObject::DeleteByDecimalName(g, object, 65540), 1);
  EXPECT_EQ(ScriptObject::GetOwnByDecimalName(g, object, 65540, &value), OBJECT_NOT_FOUND);
}

TEST_F(ObjectsTest, MadeFunctionsCarryLengthPrototypeAndName) {
  // Zeroed apart from the two fields the made function is expected to take over: the parameter
  // count becomes `length` and the name is stored on the function.
  CompiledFunctionCell code{};
  code.parameter_count = 2;
  code.name = Id("named");
  FunctionObjectCell* function = ScriptObject::MakeFunction(
      g, runtime, static_cast<ScriptObjectCell*>(runtime->prototypes[1]), nullptr, &code, nullptr);
  EngineValue value;
  ScriptObject::GetOwnNamed(function, Id("length"), &value);
  EXPECT_EQ(value.AsInt32(), 2);
  EXPECT_EQ(Attributes(function, "length"), PROPERTY_ATTRIBUTES);
  EXPECT_EQ(Attributes(function, "prototype"), PROPERTY_DONT_ENUM | PROPERTY_DONT_DELETE);
  ScriptObject::GetOwnNamed(function, Id("prototype"), &value);
  // This is the object that instances made by the function would inherit from. It is made fresh
  // with the function, on runtime->prototypes[0], and its `constructor` points back, so the two
  // refer to each other.
  auto* prototype = static_cast<ScriptObjectCell*>(value.AsCell());
  EXPECT_EQ(prototype->prototype, runtime->prototypes[0]);
  EXPECT_EQ(prototype->ObjectClass(), OBJECT_CLASS_OBJECT);
  ScriptObject::GetOwnNamed(prototype, Id("constructor"), &value);
  EXPECT_EQ(value.AsCell(), function);
  EXPECT_EQ(Attributes(prototype, "constructor"), PROPERTY_DONT_ENUM);
  // The function's name is kept under the decimal name 65539; a function whose code has no name
  // gets no such entry, as the scope test below checks.
  ScriptObject::GetOwnNamed(function, Id("65539"), &value);
  EXPECT_EQ(Text(g, value), "named");
  // With a construct code there is no `prototype` object of its own.
  FunctionObjectCell* native = ScriptObject::MakeFunction(g, runtime, nullptr, nullptr, &code, &code);
  // Passing a construct code as the last argument is what suppresses the automatic `prototype`;
  // the rest of the call still makes a function.
  EXPECT_FALSE(ScriptObject::HasOwnNamed(native, Id("prototype"), false));
}

// The chain built here runs from inner (with_object) to slots, then to outer (global). The outer
// scope object is the one on the link that carries CELL_OWNER_BIT, so the walk must pass over
// with_object and the value vector and end at global.
TEST_F(ObjectsTest, ScopeChainsEndAtTheirOuterScopeObject) {
  ScriptObjectCell* global = NewObject();
  ScriptObjectCell* with_object = NewObject();
  ScopeNodeCell* outer = ScriptObject::MakeScopeLink(g.heap, global, CELL_OWNER_BIT);
  ValueVectorCell* slots = ScriptObject::MakeValueVector(g.heap, 3);
  // The vector sits between two links, so it needs its own link outward; without it the walk from
  // inner would have nowhere to go.
  ScriptObject::SetValueVectorLink(slots, outer);
  ScopeNodeCell* inner = ScriptObject::MakeScopeLinkOn(g.heap, slots, with_object, 0);
  EXPECT_EQ(outer->header & CELL_OWNER_BIT, CELL_OWNER_BIT);
  EXPECT_EQ(inner->header & CELL_OWNER_BIT, 0u);
  ASSERT_EQ(slots->count, 3u);
  // Slots must start as undefined, since a variable can be read before its first assignment.
  for (uint32_t i = 0; i < slots->count; ++i) EXPECT_TRUE(slots->values[i].IsUndefined());
  CompiledFunctionCell code{};
  FunctionObjectCell* function = ScriptObject::MakeFunction(g, runtime, nullptr, inner, &code, nullptr);
  EXPECT_EQ(ScriptObject::GetOuterScopeObject(function), global);
  EXPECT_FALSE(ScriptObject::HasOwnNamed(function, Id("65539"), false));
}

TEST_F(ObjectsTest, OwnFirstReadsFallBackToThePrototypeChain) {
  ScriptObjectCell* prototype = NewObject();
  // An empty object stands between the two, so the first read has to climb two links before it
  // finds 1.
  ScriptObjectCell* object = NewObject(NewObject(prototype));
  ScriptObject::PutByCName(g, prototype, "shared", EngineValue::Int32(1), 0);
  EngineValue value;
  EXPECT_EQ(ScriptObject::GetNamedFromOwn(*access, object, Id("shared"), &value, object), OBJECT_FOUND);
  EXPECT_EQ(value.AsInt32(), 1);
  ScriptObject::PutByCName(g, object, "shared", EngineValue::Int32(2), 0);
  EXPECT_EQ(ScriptObject::GetNamedFromOwn(*access, object, Id("shared"), &value, object), OBJECT_FOUND);
  EXPECT_EQ(value.AsInt32(), 2);
  EXPECT_EQ(ScriptObject::GetNamedFromOwn(*access, object, Id("missing"), &value, object), OBJECT_NOT_FOUND);
  // A miss writes undefined over the 2 left by the earlier read, so callers may use the value
  // without testing the answer.
  EXPECT_TRUE(value.IsUndefined());
  // An own lookup does not climb: the middle object holds nothing under the name, although its
  // prototype does.
  EXPECT_EQ(ScriptObject::GetOwnNamed(object->prototype, Id("shared"), &value), OBJECT_NOT_FOUND);
}

// A read tries the engine object's own property first, then the host, then the prototype chain. So
// "own" gives 8 without the host, "found" gives the host's 2.5, and "inherited" gives 4 only after
// the host answers GET_ABSENT.
TEST_F(ObjectsTest, HostReadsByAnswer) {
  TestHost* host;
  ScriptObjectCell* prototype = NewObject();
  ScriptObject::PutOwnNamed(g.heap, prototype, Id("inherited"), EngineValue::Int32(4), 0);
  HostObjectCell* object = NewHost(&host, prototype);
  ScriptObject::PutOwnNamed(g.heap, object, Id("own"), EngineValue::Int32(8), 0);
  host->gets[u"found"] = [](ScriptValue* value, const ScriptValue*) {
    *value = NumberValue(2.5);
    return GET_FOUND;
  };
  host->gets[u"refused"] = [](ScriptValue*, const ScriptValue*) { return GET_REFUSED; };
  host->gets[u"memory"] = [](ScriptValue*, const ScriptValue*) { return GET_NO_MEMORY; };
  host->gets[u"throws"] = [](ScriptValue* value, const ScriptValue*) {
    *value = NumberValue(13);
    return GET_EXCEPTION;
  };
  // An answer outside the known codes must not pass for a value or a miss; it is raised as
  // STATUS_HOST_FAILURE.
  host->gets[u"broken"] = [](ScriptValue*, const ScriptValue*) { return -7; };
  access->caller = PAGE;
  struct Case {
    const char* name;
    int32_t raised;
    int result;
    const char* value;
  } cases[] = {
      {"own", 0, OBJECT_FOUND, "8"},
      {"found", 0, OBJECT_FOUND, "2.5"},
      {"inherited", 0, OBJECT_FOUND, "4"},
      {"absent", 0, OBJECT_NOT_FOUND, "undefined"},
      {"refused", STATUS_SCRIPT_READ_REFUSED.Value(), 0, nullptr},
      {"memory", STATUS_NO_MEMORY.Value(), 0, nullptr},
      {"throws", STATUS_HOST_READ_EXCEPTION.Value(), 0, nullptr},
      {"broken", STATUS_HOST_FAILURE.Value(), 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EngineValue value;
    int result = -1;
    int32_t raised = Raised([&] { result = ScriptObject::GetNamed(*access, object, Id(c.name), &value, object, 0); });
    EXPECT_EQ(raised, c.raised);
    // After a raise neither result nor value was assigned by the read, so there is nothing further
    // to compare.
    if (c.raised != 0) continue;
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(Text(g, value), c.value);
  }
  // The 13 was left by the "throws" case. The "broken" case ran after it and raised too, but left
  // the pending exception as it was.
  EXPECT_EQ(access->pending_exception.AsInt32(), 13);
  // The engine's own property ends the read without asking the host.
  EXPECT_EQ(host->log.find("get own;"), std::string::npos);
  // Without a caller the host is not asked at all.
  access->caller = nullptr;
  host->log.clear();
  EngineValue value;
  EXPECT_EQ(ScriptObject::GetNamed(*access, object, Id("found"), &value, object, 0), OBJECT_NOT_FOUND);
  EXPECT_EQ(host->log, "");
}

// Reads, writes and deletes from another page raise, each with a status of its own, while the
// existence test and the name count raise nothing and answer as if the object were empty. The
// engine object's own property is guarded as well as the host's names.
TEST_F(ObjectsTest, AnotherOriginIsRefusedOnEveryPath) {
  TestHost* host;
  HostObjectCell* object = NewHost(&host);
  ScriptObject::PutOwnNamed(g.heap, object, Id("own"), EngineValue::Int32(8), 0);
  host->names = {u"hostName"};
  ScriptIdentifier* accessor_name = Id("own");
  access->caller = OTHER_PAGE;
  EngineValue value;
  EXPECT_EQ(Raised([&] { ScriptObject::GetNamed(*access, object, Id("own"), &value, object, 0); }),
            STATUS_SCRIPT_READ_REFUSED.Value());
  EXPECT_EQ(Raised([&] { ScriptObject::PutNamed(*access, object, Id("own"), EngineValue::Int32(1), object, 0); }),
            STATUS_SCRIPT_WRITE_REFUSED.Value());
  EXPECT_EQ(Raised([&] { ScriptObject::DeleteNamed(*access, object, Id("own"), false); }),
            STATUS_SCRIPT_DELETE_REFUSED.Value());
  EXPECT_FALSE(ScriptObject::HasNamed(*access, object, Id("own"), object, &value));
  EXPECT_EQ(ScriptObject::CountOwnNames(*access, object), 0u);
  // A name some page made an accessor is checked before the own lookup.
  accessor_name->header |= CELL_OWNER_BIT_14;
  EXPECT_EQ(Raised([&] { ScriptObject::GetNamed(*access, object, accessor_name, &value, object, 0); }),
            STATUS_SCRIPT_READ_REFUSED.Value());
  EXPECT_EQ(Raised([&] { ScriptObject::PutNamed(*access, object, accessor_name, EngineValue::Int32(1), object, 0); }),
            STATUS_SCRIPT_WRITE_REFUSED.Value());
  // This lookup takes no ObjectAccess and so makes no origin check; it shows that the two refused
  // writes left the 8 in place.
  ScriptObject::GetOwnNamed(object, Id("own"), &value);
  EXPECT_EQ(value.AsInt32(), 8);
  // Its own page passes.
  access->caller = PAGE;
  EXPECT_TRUE(ScriptObject::HasNamed(*access, object, Id("own"), object, &value));
  EXPECT_EQ(value.AsInt32(), 8);
  // One engine entry, "own", and one host name, "hostName".
  EXPECT_EQ(ScriptObject::CountOwnNames(*access, object), 2u);
}

TEST_F(ObjectsTest, HostWritesByAnswer) {
  TestHost* host;
  HostObjectCell* object = NewHost(&host);
  std::string seen;
  // Makes a handler that notes the type of the value offered and gives a fixed answer, so `seen`
  // shows how many times, and in what form, the host was offered a value.
  auto record = [&seen](int32_t answer) {
    return [&seen, answer](const ScriptValue& value, const ScriptValue*) {
      seen += std::to_string(value.type) + ",";
      return answer;
    };
  };
  host->puts[u"done"] = record(PUT_DONE);
  host->puts[u"ignored"] = record(PUT_IGNORED);
  host->puts[u"refused"] = record(PUT_REFUSED);
  host->puts[u"memory"] = record(PUT_NO_MEMORY);
  host->puts[u"throws"] = record(PUT_EXCEPTION);
  host->puts[u"string"] = record(PUT_NEEDS_STRING);
  host->puts[u"number"] = record(PUT_NEEDS_NUMBER);
  host->puts[u"boolean"] = record(PUT_NEEDS_BOOLEAN);
  // Traced with the string "12": the first offer is not a number, so nothing is noted and
  // PUT_NEEDS_NUMBER is answered; the engine converts and offers 12, which is noted and accepted.
  host->puts[u"converted"] = [&seen](const ScriptValue& value, const ScriptValue*) {
    if (value.type == ScriptValue::NUMBER) {
      seen += "number " + std::to_string(static_cast<int>(value.number)) + ",";
      return PUT_DONE;
    }
    return PUT_NEEDS_NUMBER;
  };
  access->caller = PAGE;
  EngineValue an_object = EngineValue::Reference(TAG_OBJECT, NewObject());
  // The digits in `seen` are value types in the order offered. An object asked for as a string or
  // number is offered once and handed back to the caller, since that conversion can run script.
  // Converting it to a boolean runs none, so it is done in place and the host sees 5 and then 2.
  struct Case {
    const char* name;
    EngineValue value;
    int32_t raised;
    int result;
    const char* seen;
  } cases[] = {
      {"done", EngineValue::Int32(1), 0, OBJECT_PUT_DONE, "3,"},
      {"unhandled", EngineValue::Int32(1), 0, OBJECT_PUT_DONE, ""},
      {"ignored", EngineValue::Int32(1), 0, OBJECT_PUT_IGNORED, "3,"},
      {"refused", EngineValue::Int32(1), STATUS_SCRIPT_WRITE_REFUSED.Value(), 0, "3,"},
      {"memory", EngineValue::Int32(1), STATUS_NO_MEMORY.Value(), 0, "3,"},
      {"throws", EngineValue::Int32(1), STATUS_HOST_WRITE_EXCEPTION.Value(), 0, "3,"},
      // An object value goes back to be converted: 2 the number hint, 3 the string hint.
      {"string", an_object, 0, OBJECT_PUT_CONVERT_STRING, "5,"},
      {"number", an_object, 0, OBJECT_PUT_CONVERT_NUMBER, "5,"},
      // A primitive is converted and offered once more; a second such answer is 1.
      {"string", EngineValue::Int32(1), 0, OBJECT_PUT_IGNORED, "3,4,"},
      {"boolean", an_object, 0, OBJECT_PUT_IGNORED, "5,2,"},
      {"converted", Str(g, "12"), 0, OBJECT_PUT_DONE, "number 12,"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The handlers all append to this one string, so it is emptied for each case.
    seen.clear();
    int result = -1;
    int32_t raised =
        Raised([&] { result = ScriptObject::PutNamed(*access, object, Id(c.name), c.value, object, 0); });
    EXPECT_EQ(raised, c.raised);
    if (c.raised == 0) {
      EXPECT_EQ(result, c.result);
    }
    EXPECT_EQ(seen, c.seen);
  }
  // Not handled: the engine object keeps the value, and then answers it
  // itself.
  EngineValue value;
  // An own lookup does not ask the host, so finding the name here shows that the engine object
  // itself now holds it.
  EXPECT_EQ(ScriptObject::GetOwnNamed(object, Id("unhandled"), &value), OBJECT_FOUND);
  host->log.clear();
  EXPECT_EQ(ScriptObject::PutNamed(*access, object, Id("unhandled"), EngineValue::Int32(2), object, 0),
            OBJECT_PUT_DONE);
  EXPECT_EQ(host->log, "");
  // Unless the write asks the host first.
  EXPECT_EQ(HostPutNamed(*access, object, Id("unhandled"), EngineValue::Int32(3), object, 0, PUT_ASK_HOST_FIRST),
            OBJECT_PUT_DONE);
  // With PUT_ASK_HOST_FIRST the host is offered the write even though the engine object already
  // has the property.
  EXPECT_EQ(host->log, "put unhandled;");
}

// PUT_DONE_STOP counts as a completed write: the model still answers PUT_STORED, and the request
// to stop reaches the interpreter only through the context's stop_flag.
TEST_F(ObjectsTest, HostStopsTheScriptAfterAWrite) {
  TestHost* host;
  HostObjectCell* object = NewHost(&host);
  host->puts[u"stop"] = [](const ScriptValue&, const ScriptValue*) { return PUT_DONE_STOP; };
  EngineObjectModel model(g);
  ScriptContext context(g, model);
  ASSERT_TRUE(context.Init(runtime).IsOk());
  // The model's calls take the context rather than an ObjectAccess, so the calling page is given
  // here; it has to be the host's owner to pass the origin check.
  context.host_context = PAGE;
  EngineValue accessor;
  EXPECT_EQ(model.PutNamed(context, object, Id("stop"), EngineValue::Int32(1), &accessor),
            ScriptObjectModel::PUT_STORED);
  EXPECT_TRUE(context.stop_flag);
}

TEST_F(ObjectsTest, SuspendedHostAccessLeavesTheContextAsItWasAndResumesWithThePendingValue) {
  TestHost* host;
  HostObjectCell* object = NewHost(&host);
  // The collector does not see a C++ local. The slot is registered by address, so the host object
  // stays alive through the collection between the two reads.
  g.heap.AddRootSlot(reinterpret_cast<ScriptCell**>(&object));
  // The first ask leaves 77 and suspends. The resumed ask receives that 77 as its restart value
  // and answers 78, which shows that the pending value travelled through the context and back to
  // the host.
  host->gets[u"slow"] = [](ScriptValue* value, const ScriptValue* restart) {
    if (restart == nullptr) {
      *value = NumberValue(77);  // what the resumed read gets back
      return GET_SUSPEND;
    }
    *value = NumberValue(restart->number + 1);
    return GET_FOUND;
  };
  host->puts[u"slow"] = [](const ScriptValue&, const ScriptValue* restart) {
    return restart == nullptr ? PUT_SUSPEND : PUT_DONE;
  };
  EngineObjectModel model(g);
  ScriptContext context(g, model);
  ASSERT_TRUE(context.Init(runtime).IsOk());
  context.host_context = PAGE;
  // A suspended access is run again from the same instruction, so the stack top and program
  // counter must be where they were before it.
  EngineValue* top = context.stack_top;
  const uint32_t* pc = context.pc;

  EngineValue value = EngineValue::Int32(5);
  EXPECT_EQ(model.GetNamed(context, object, Id("slow"), &value), ScriptObjectModel::GET_WAIT);
  EXPECT_TRUE(context.suspend_flag);
  EXPECT_EQ(context.stack_top, top);
  EXPECT_EQ(context.pc, pc);
  // A collection may come while the host is waiting; the pending access has to survive it for the
  // next read to resume.
  g.heap.Collect(false);
  EXPECT_EQ(model.GetNamed(context, object, Id("slow"), &value), ScriptObjectModel::GET_FOUND);
  EXPECT_EQ(value.AsInt32(), 78);
  // The caller made the same call twice; it is the pending state in the context that sends the
  // second one to ResumeGetName.
  EXPECT_EQ(host->log, "get slow;resume-get slow;");

  host->log.clear();
  EngineValue accessor;
  EXPECT_EQ(model.PutNamed(context, object, Id("slow"), EngineValue::Int32(1), &accessor),
            ScriptObjectModel::PUT_WAIT);
  // The handler left no restart value when it suspended, yet the repeated write still arrives as a
  // resume.
  EXPECT_EQ(model.PutNamed(context, object, Id("slow"), EngineValue::Int32(1), &accessor),
            ScriptObjectModel::PUT_STORED);
  EXPECT_EQ(host->log, "put slow;resume-put slow;");
}

TEST_F(ObjectsTest, EnumerationListsEngineEntriesThenTheHostsNames) {
  TestHost* host;
  HostObjectCell* object = NewHost(&host);
  // Listed in spite of PROPERTY_DONT_ENUM: this layer reports the attributes with each name and
  // leaves the filtering to its caller.
  ScriptObject::PutOwnNamed(g.heap, object, Id("engine"), EngineValue::Int32(1), PROPERTY_DONT_ENUM);
  host->names = {u"first", u"second"};
  host->gets[u"second"] = [](ScriptValue* value, const ScriptValue*) {
    *value = NumberValue(2);
    return GET_FOUND;
  };
  access->caller = PAGE;
  ASSERT_EQ(ScriptObject::CountOwnNames(*access, object), 3u);
  std::string listed;
  for (uint32_t i = 0; i < 3; ++i) {
    ScriptIdentifier* name = nullptr;
    // Starts at a value none of the expected entries has, so an attribute byte left unwritten
    // would show up as 255 in the list.
    uint8_t attributes = 0xff;
    EngineValue value;
    ASSERT_TRUE(ScriptObject::GetNameAt(*access, object, i, &name, &attributes, &value));
    listed += Narrow(name->Text()) + " " + std::to_string(attributes) + " " + Text(g, value) + ";";
  }
  // Positions 0 to 2 run through the engine's entry and then the host's names, which carry
  // attributes 0. "first" has no handler, so the host answers absent and its value is undefined,
  // but the name is still listed.
  EXPECT_EQ(listed, "engine 66 1;first 0 undefined;second 0 2;");
  ScriptIdentifier* name = nullptr;
  uint8_t attributes;
  // Position 3 equals the count and is the first one refused, so a loop may also end on this
  // answer.
  EXPECT_FALSE(ScriptObject::GetNameAt(*access, object, 3, &name, &attributes, nullptr));
  // A position's attributes and value change in place.
  EXPECT_TRUE(ScriptObject::SetAtPosition(*access, object, 0, Id("engine"), PROPERTY_READ_ONLY, EngineValue::Int32(6)));
  EXPECT_EQ(Attributes(object, "engine"), PROPERTY_READ_ONLY);
  // Without a caller only the engine's entries are there.
  access->caller = nullptr;
  EXPECT_EQ(ScriptObject::CountOwnNames(*access, object), 1u);
}

TEST_F(ObjectsTest, HostProxiesResolveToTheObjectTheyStandFor) {
  TestHost* host;
  TestHost* second;
  HostObjectCell* proxy = NewHost(&host);
  HostObjectCell* middle = NewHost(&second);
  ScriptObjectCell* target = NewObject();
  // Sets up two steps, proxy to middle to target. Resolution has to repeat until it reaches an
  // object that stands for itself, here one without a host.
  host->identity = middle;
  second->identity = target;
  EXPECT_EQ(ScriptObject::ResolveHostProxy(proxy), target);
  EXPECT_EQ(ScriptObject::ResolveIfHost(target), target);
  // The engine object's own properties are the target's.
  ScriptObject::PutOwnNamed(g.heap, target, Id("t"), EngineValue::Int32(3), 0);
  access->caller = PAGE;
  EngineValue value;
  EXPECT_EQ(HostGet(*access, proxy, {Id("t"), 0}, &value, proxy, 0), OBJECT_FOUND);
  EXPECT_EQ(value.AsInt32(), 3);
  // Two hosts answering each other, and a failing answer, are host faults.
  second->identity = proxy;
  // proxy and middle now name each other, so the walk would not end by itself; it must give up and
  // raise instead of looping.
  EXPECT_EQ(Raised([&] { ScriptObject::ResolveHostProxy(proxy); }), STATUS_HOST_FAILURE.Value());
  // With a null identity this host names itself again, so only the failing status is left to
  // raise, and that status is passed on unchanged.
  second->identity = nullptr;
  second->identity_status = STATUS_NO_MEMORY.Value();
  EXPECT_EQ(Raised([&] { ScriptObject::ResolveHostProxy(proxy); }), STATUS_NO_MEMORY.Value());
}

// A host object prepared before its first access, failing the set-up.
class LateHost : public HostObject {
 public:
  // The page's address is stored without the low bit that TestHost sets, so the engine still has
  // to call Initialise.
  explicit LateHost(int32_t answer) : answer_(answer) { SetRuntimeWord(reinterpret_cast<uintptr_t>(PAGE)); }
  int32_t Initialise(DomRuntime*, uintptr_t) override {
    ++calls;
    return answer_;
  }
  // Counts attempts at set-up, successful or not.
  int calls = 0;

 private:
  int32_t answer_;
};

TEST_F(ObjectsTest, HostObjectsAreSetUpOnceBeforeTheirFirstAccess) {
  access->caller = PAGE;
  struct Case {
    int32_t answer;
    // A 0 lets the read go on, the no-memory status is raised as it is, and another failing value
    // such as -5 is turned into STATUS_HOST_FAILURE.
    int32_t raised;
  } cases[] = {{0, 0}, {STATUS_NO_MEMORY.Value(), STATUS_NO_MEMORY.Value()}, {-5, STATUS_HOST_FAILURE.Value()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    auto* host = new LateHost(c.answer);
    HostObjectCell* object = ScriptObject::MakeHostObject(g, host, nullptr, nullptr);
    EngineValue value;
    EXPECT_EQ(Raised([&] { ScriptObject::GetNamed(*access, object, Id("x"), &value, object, 0); }), c.raised);
    // The outcome of this second read is left unchecked; it is made so that the count below can
    // show that set-up is not tried again, even after it failed.
    Raised([&] { ScriptObject::GetNamed(*access, object, Id("x"), &value, object, 0); });
    EXPECT_EQ(host->calls, 1);
    // The object was made with a null class name, for which "Object" is answered.
    EXPECT_STREQ(ScriptObject::ClassName(object), "Object");
  }
}

}  // namespace
