/*
 * Tests the records that compilation leaves in the script heap: their contents, their lifetime
 * under garbage collection and their behaviour when memory runs out. A fixed program is compiled
 * once into the plain vectors of TestRecordMaker and once through ScriptHeapRecordMaker, and the
 * records are compared by function index. Nested functions hang in the constants of their parent,
 * so the helpers reach them all from the program record, and so does the collector. The last group
 * checks what the engine globals do around a requested collection, with and without an observer.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>

#include "core/base/memory/core_alloc.h"
#include "core/base/memory/own.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/script/compiler/script_compile.h"
#include "core/script/compiler/script_disassembler.h"
#include "core/script/compiler/script_engine_strings.h"
#include "core/script/compiler/script_heap_records.h"
#include "core/script/script_engine_globals.h"
#include "core/script/script_identifier.h"
#include "core/script/script_string.h"
#include "core/script/tests/compiler_test_support.h"

namespace {

// Cuts each UTF-16 unit to one char, which is enough for the ASCII names and strings used here.
std::string Narrow(std::u16string_view text) { return std::string(text.begin(), text.end()); }

// Gives cells a printable form that can be compared with the test double's constants. A null cell
// reads "-", a nested record reads "function" with its index, and a kind not handled here reads
// "?", which matches no expected text.
std::string CellText(const ScriptCell* cell) {
  if (cell == nullptr) return "-";
  if (cell->Kind() == CELL_KIND_IDENTIFIER) return Narrow(static_cast<const ScriptIdentifier*>(cell)->Text());
  if (cell->Kind() == CELL_KIND_STRING) return Narrow(StringText(static_cast<const StringCell*>(cell)));
  if (cell->Kind() == CELL_KIND_PROGRAM) {
    return "function " + std::to_string(static_cast<const CompiledFunctionCell*>(cell)->function_index);
  }
  return "?";
}

// Every record reached from the program, by function index.
void CollectRecords(const CompiledFunctionCell* record, std::map<uint32_t, const CompiledFunctionCell*>* out) {
  (*out)[record->function_index] = record;
  // Constants mix strings, nested records and null entries, so each cell is tested for null and
  // for its kind before the recursion goes down into it.
  const auto* constants = static_cast<const CellArrayCell*>(record->constants);
  for (uint32_t i = 0; i < constants->count; ++i) {
    const ScriptCell* cell = constants->Cells()[i];
    if (cell != nullptr && cell->Kind() == CELL_KIND_PROGRAM) {
      CollectRecords(static_cast<const CompiledFunctionCell*>(cell), out);
    }
  }
}

size_t CountRecordCells(ScriptHeap& heap) {
  size_t count = 0;
  heap.ForEachBlock([&count](ScriptCell* cell) {
    // Object cells are ruled out before the kind is compared, so just non-object cells can count
    // as records.
    if (!cell->IsObject() && cell->Kind() == CELL_KIND_PROGRAM) ++count;
  });
  return count;
}

// The segment points into this object's own text, so a Source has to stay in place and outlive the
// compile. A copy would still point at the characters of the first one.
struct Source {
  std::u16string text;
  ScriptSourceSegment segment;
  explicit Source(std::string_view source) : text(source.begin(), source.end()) {
    segment = {reinterpret_cast<const uni_char*>(text.data()), static_cast<uint32_t>(text.size())};
  }
};

// Slot mode, a function out of slot mode (eval), a function expression, a
// nested closure, regular expressions and a line table.
constexpr std::string_view PROGRAM =
    "var alpha = 'greeting';\n"
    "function beta(gamma, delta) {\n"
    "  var s = 0;\n"
    "  for (var i = 0; i < gamma; i++) s += i;\n"
    "  return function () { return s + delta; };\n"
    "}\n"
    "var epsilon = function zeta(eta) { return eval(eta) + /a+/g.source + /a+/g; };\n";

class HeapRecordsTest : public ::testing::Test {
 protected:
  // An ASSERT, because a test body must not run on globals that failed to initialise.
  void SetUp() override { ASSERT_TRUE(globals.Init().IsOk()); }

  // Compiles with the scratch buffer of the globals, the one that the collection tests below
  // watch. The record comes back as an untyped pointer from the maker, and the cast holds because
  // this maker builds heap cells.
  CompiledFunctionCell* Compile(std::string_view text, ScriptEngineStrings* strings, ScriptHeapRecordMaker* maker) {
    Source source(text);
    void* record = nullptr;
    Status status =
        CompileToRecord(&request, &source.segment, 1, strings, maker, &globals.peephole_scratch, &record);
    EXPECT_EQ(status, STATUS_OK);
    return static_cast<CompiledFunctionCell*>(record);
  }

  ScriptEngineGlobals globals;
  CompileRequest request;
};

// The heap maker builds the records the vector double builds, field by field.
TEST_F(HeapRecordsTest, RecordsMatchTheDoubleFieldByField) {
  struct Case {
    bool debug_info;
    uint8_t optimisation_level;
    bool mark_records;
    uint8_t trust_level;
  };
  const Case cases[] = {{false, 1, false, 0}, {true, 1, true, 3}, {false, 0, false, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "debug " << c.debug_info << " level " << int(c.optimisation_level));
    // Starts each case from a default request, so no option or result of the previous case carries
    // over.
    request = CompileRequest();
    request.switches.debug_info = c.debug_info;
    request.options.optimisation_level = c.optimisation_level;
    request.options.mark_records = c.mark_records;
    request.options.trust_level = c.trust_level;
    request.script_id = 41;

    // Both compiles read the same request and source, so a difference between the records can come
    // only from the string and record makers or from the scratch used.
    TestStrings test_strings;
    TestRecordMaker test_maker;
    ScriptPeepholeScratch scratch;
    Source source(PROGRAM);
    void* expected_program = nullptr;
    ASSERT_EQ(CompileToRecord(&request, &source.segment, 1, &test_strings, &test_maker, &scratch, &expected_program),
              STATUS_OK);

    ScriptEngineStrings strings(globals);
    ScriptHeapRecordMaker maker(globals.heap);
    CompiledFunctionCell* program = Compile(PROGRAM, &strings, &maker);
    ASSERT_NE(program, nullptr);
    std::map<uint32_t, const CompiledFunctionCell*> records;
    CollectRecords(program, &records);
    // The map is keyed by function index, so equal sizes also show that no two heap records share
    // an index.
    ASSERT_EQ(records.size(), test_maker.records.size());

    for (const TestRecord& expected : test_maker.records) {
      SCOPED_TRACE(testing::Message() << "function " << expected.function_index);
      ASSERT_EQ(records.count(expected.function_index), 1u);
      const CompiledFunctionCell* record = records[expected.function_index];
      // The collector's mark and young bits may differ from run to run and are masked out; the
      // other low header bits must be exactly 0x200.
      EXPECT_EQ(record->header & CELL_LOW_BITS & ~CELL_MARK & ~CELL_YOUNG, 0x200u);
      EXPECT_EQ(record->flags, expected.flags);
      EXPECT_EQ(record->script_id, 41u);
      EXPECT_EQ(record->stack_size, expected.stack);
      EXPECT_EQ(record->parameter_count, expected.parameter_count);
      EXPECT_EQ(std::vector<uint32_t>(record->code, record->code + record->code_length), expected.code);
      // The line table has no pointer of its own: it begins right behind the last code word, so
      // its start depends on code_length being right.
      const uint32_t* lines = record->code + record->code_length;
      EXPECT_EQ(std::vector<uint32_t>(lines, lines + record->line_count), expected.lines);
      EXPECT_EQ(CellText(record->name), expected.name.IsString() ? Narrow(test_strings.StringText(expected.name)) : "-");
      // A slot mode function is described by its slot count and arguments slot, any other nested
      // function by an array of parameter names. The flag decides which of them may be read; the
      // top level is checked for neither.
      if (record->flags & COMPILED_SLOT_MODE) {
        EXPECT_EQ(record->slot_count, expected.slot_count);
        EXPECT_EQ(record->arguments_slot, expected.arguments_slot);
      } else if (expected.function_index != 0) {
        const auto* names = static_cast<const CellArrayCell*>(record->parameter_names);
        ASSERT_EQ(names->count, expected.parameter_names.size());
        for (uint32_t i = 0; i < names->count; ++i) {
          EXPECT_EQ(CellText(names->Cells()[i]), Narrow(test_strings.StringText(expected.parameter_names[i])));
        }
      }
      const auto* constants = static_cast<const CellArrayCell*>(record->constants);
      ASSERT_EQ(constants->count, expected.constants.size());
      for (uint32_t i = 0; i < constants->count; ++i) {
        const EngineValue& value = expected.constants[i];
        // Anything that is neither a string nor a nested function, such as a reserved entry, must
        // be a null cell in the heap array, hence the "-".
        std::string text = value.IsString() ? Narrow(test_strings.StringText(value))
                           : value.IsObject()
                               ? "function " + std::to_string(TestRecordMaker::Nested(value).function_index)
                               : "-";
        EXPECT_EQ(CellText(constants->Cells()[i]), text) << "constant " << i;
      }
    }
  }
}

TEST_F(HeapRecordsTest, RecordsLiveWhileHeldOrReachableAndGoWithTheirNames) {
  request.switches.debug_info = false;
  // Both makers are allocated separately so that the test can drop them at a chosen point, which
  // ends their hold on the records.
  Own<ScriptEngineStrings> strings = MakeOwn<ScriptEngineStrings>(globals);
  Own<ScriptHeapRecordMaker> maker = MakeOwn<ScriptHeapRecordMaker>(globals.heap);
  ASSERT_TRUE(strings && maker);
  CompiledFunctionCell* program = Compile(PROGRAM, strings.get(), maker.get());
  ASSERT_NE(program, nullptr);
  // A named function expression sits in a scope record of its own.
  EXPECT_EQ(CountRecordCells(globals.heap), 5u);
  EXPECT_EQ(maker->HeldCount(), 5);

  // While the compile holds them nothing goes.
  globals.heap.Collect(false);
  EXPECT_EQ(CountRecordCells(globals.heap), 5u);

  // Held by the caller alone, the program keeps its nested records, their
  // constants and their parameter names.
  globals.heap.Protected().Add(program);
  maker.reset();
  strings.reset();
  globals.heap.Collect(false);
  EXPECT_EQ(CountRecordCells(globals.heap), 5u);
  EXPECT_NE(globals.identifiers.Find(u"gamma"), nullptr);
  EXPECT_NE(globals.identifiers.Find(u"eta"), nullptr);
  ByteString text;
  ASSERT_EQ(DisassembleRecord(program, &text), STATUS_OK);
  EXPECT_NE(std::string(text.CStr()).find("string \"greeting\""), std::string::npos);
  // eval keeps zeta out of slot mode, so its record still lists the parameter by name.
  EXPECT_NE(std::string(text.CStr()).find("parameter names \"eta\""), std::string::npos);

  // With the last hold gone, one collection frees all five records. The identifiers go too, so
  // finding a name in the table does not keep it alive.
  globals.heap.Protected().Remove(program);
  globals.heap.Collect(false);
  EXPECT_EQ(CountRecordCells(globals.heap), 0u);
  EXPECT_EQ(globals.identifiers.Find(u"gamma"), nullptr);
  EXPECT_EQ(globals.identifiers.Find(u"zeta"), nullptr);
}

TEST_F(HeapRecordsTest, AnEmptyFunctionAndAnEmptyProgramMakeRecords) {
  request.switches.debug_info = false;
  ScriptEngineStrings strings(globals);
  ScriptHeapRecordMaker maker(globals.heap);
  CompiledFunctionCell* program = Compile("", &strings, &maker);
  ASSERT_NE(program, nullptr);
  // An empty text still gives a full record: a constants array of length 0 instead of a null
  // pointer, no line entries, and code that ends in Return.
  EXPECT_EQ(static_cast<const CellArrayCell*>(program->constants)->count, 0u);
  EXPECT_EQ(program->line_count, 0u);
  // An ASSERT, because the next check indexes code_length - 1, which has no valid value for an
  // empty code array.
  ASSERT_GT(program->code_length, 0u);
  EXPECT_EQ(InstructionOpcode(program->code[program->code_length - 1]), static_cast<unsigned>(Opcode::Return));

  // The same strings and maker serve a second compile, so neither is used up by the first.
  program = Compile("function f() {}", &strings, &maker);
  std::map<uint32_t, const CompiledFunctionCell*> records;
  CollectRecords(program, &records);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(CellText(records[1]->name), "f");
  EXPECT_EQ(records[1]->parameter_count, 0u);
}

TEST(HeapRecordsMemoryTest, ExhaustedMemoryAnswersMinusTwoAndLeaksNothing) {
  // Built outside the sweep, so its own allocation is not among those made to fail.
  Source source(PROGRAM);
  uint64_t runs = SweepAllocationFailures([&source] {
    ScriptEngineGlobals globals;
    // When the failure falls into Init there is nothing to compile with, so that run ends early.
    if (globals.Init().IsError()) return;
    CompileRequest request;
    ScriptEngineStrings strings(globals);
    ScriptHeapRecordMaker maker(globals.heap);
    void* record = nullptr;
    Status status =
        CompileToRecord(&request, &source.segment, 1, &strings, &maker, &globals.peephole_scratch, &record);
    // The status is tied to whether a failure was really injected: a run that hit one may not
    // report success, and an undisturbed run may not report an error.
    if (CoreAllocator::InjectedFailureHit()) {
      EXPECT_EQ(status, STATUS_NO_MEMORY);
    } else {
      EXPECT_EQ(status, STATUS_OK);
    }
  });
  EXPECT_GT(runs, 10u);
}

// The globals answer the heap's questions around a requested collection.
class CountingObserver : public ScriptCollectionObserver {
 public:
  bool AnyContextSuspended() override { return suspended; }
  int CollectionEnded() override {
    ++ended;
    return answer;
  }
  bool suspended = false;
  // 1 lets the engine go on and makes RequestCollection return 0; 0 asks it to stop, and
  // RequestCollection returns 1.
  int answer = 1;
  int ended = 0;
};

TEST(EngineGlobalsClientTest, ARequestedCollectionFreesTheScratchAndTellsTheObserver) {
  CountingObserver observer;
  ScriptEngineGlobals globals;
  ASSERT_TRUE(globals.Init(&observer).IsOk());
  // The scratch must really hold memory first, or the capacity of 0 checked below would prove
  // nothing.
  ASSERT_NE(globals.peephole_scratch.Reserve(300), nullptr);
  EXPECT_EQ(globals.heap.RequestCollection(COLLECT_THRESHOLD), 0);
  EXPECT_EQ(globals.peephole_scratch.Capacity(), 0u);
  EXPECT_EQ(observer.ended, 1);
  observer.answer = 0;
  EXPECT_EQ(globals.heap.RequestCollection(COLLECT_THRESHOLD), 1);

  // A plain collection keeps the scratch for the next compilation.
  ASSERT_NE(globals.peephole_scratch.Reserve(300), nullptr);
  globals.heap.Collect(false);
  EXPECT_EQ(globals.peephole_scratch.Capacity(), 300u);
}

TEST(EngineGlobalsClientTest, AnExplicitCollectionDropsActivationsOnlyWithNoContextSuspended) {
  for (bool suspended : {true, false}) {
    SCOPED_TRACE(suspended);
    CountingObserver observer;
    observer.suspended = suspended;
    ScriptEngineGlobals globals;
    ASSERT_TRUE(globals.Init(&observer).IsOk());
    // A function cell made by hand, with just enough set for the collector to visit it.
    auto* function = static_cast<FunctionObjectCell*>(
        globals.heap.AllocateCell(sizeof(FunctionObjectCell), ClassBits(OBJECT_CLASS_FUNCTION)));
    // Zeroes everything behind the ScriptCell header. The header is skipped because AllocateCell
    // has already put the class bits there.
    std::memset(reinterpret_cast<char*>(function) + sizeof(ScriptCell), 0,
                sizeof(FunctionObjectCell) - sizeof(ScriptCell));
    for (EngineValue& value : function->properties.values) value = EngineValue();
    function->activation = MakeCellArray(globals.heap, 1);
    // Protects the function itself, so that reading its activation after the collection is valid
    // whether or not the activation was dropped.
    globals.heap.Protected().Add(function);
    // Enough garbage that an explicit request runs.
    for (int i = 0; i < 64; ++i) MakeCellArray(globals.heap, 100);
    globals.heap.RequestCollection(COLLECT_EXPLICIT);
    // The activation survives exactly when a context is suspended, since that context might still
    // need it.
    EXPECT_EQ(function->activation != nullptr, suspended);
    // Confirms that the collection really ran; without this the suspended case would also pass if
    // the request had been ignored.
    EXPECT_EQ(observer.ended, 1);
  }
}

// With no observer no context is suspended and no hook asks to stop.
TEST(EngineGlobalsClientTest, WithoutAnObserverACollectionNeverAsksToStop) {
  ScriptEngineGlobals globals;
  ASSERT_TRUE(globals.Init().IsOk());
  ASSERT_NE(globals.peephole_scratch.Reserve(10), nullptr);
  // The answer 0 is the same as with an observer that lets the engine go on, and the scratch is
  // freed here as well.
  EXPECT_EQ(globals.heap.RequestCollection(COLLECT_THRESHOLD), 0);
  EXPECT_EQ(globals.peephole_scratch.Capacity(), 0u);
}

}  // namespace
