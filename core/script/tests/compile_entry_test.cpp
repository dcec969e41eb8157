/*
 * Compiles small sources through CompileProgram and checks what comes back: the function record,
 * the information object with the kept source, the error text and the holder that keeps a program
 * alive. The fixture owns the engine globals and one request, and its helpers build a source from
 * cut text, compile it inside a recovery frame and join the stored pieces again. A refused source
 * yields a null program and an error code without raising, whereas exhausted memory raises a
 * status. The last test builds its own globals inside the sweep, so that their setup is exposed to
 * failing allocations too.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/base/memory/core_alloc.h"
#include "core/base/status/raise.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/script/compiler/script_compile_entry.h"
#include "core/script/script_string.h"

namespace {

// A text given to the entry cut at the chosen seams.
struct PiecedText {
  // The segments point into this string's own buffer, so a PiecedText must stay in place and
  // outlive any CompileSource made from it.
  std::u16string text;
  std::vector<ScriptSourceSegment> segments;
  // Seams must ascend and stay within the text, or the unsigned length would wrap. Length 2500
  // with seams 700 and 1900 gives segments of 700, 1200 and 600; no seams gives one segment. The
  // size is read from the member because the parameter has been moved from.
  PiecedText(std::u16string whole, std::vector<size_t> seams) : text(std::move(whole)) {
    size_t start = 0;
    seams.push_back(text.size());
    for (size_t end : seams) {
      segments.push_back({text.data() + start, static_cast<uint32_t>(end - start)});
      start = end;
    }
  }
};

class CompileEntryTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(globals.Init().IsOk()); }

  // The result borrows the segment array of its argument and the fixture's globals; nothing is
  // copied here.
  CompileSource SourceOf(const PiecedText& text) {
    CompileSource source;
    source.globals = &globals;
    source.pieces = text.segments.data();
    source.piece_count = static_cast<uint32_t>(text.segments.size());
    source.keep_source = true;
    return source;
  }

  // The expectation covers raised statuses only. A syntax error passes it and returns null, so
  // callers check the pointer themselves and can read the reason from the fixture's request.
  CompiledFunctionCell* Compile(const CompileSource& source) {
    CompiledFunctionCell* program = nullptr;
    EXPECT_TRUE(RecoveryFrame::Run([&] { program = CompileProgram(source, &request); }).IsOk());
    return program;
  }

  // Lengths are appended, so the caller passes an empty vector to get the piece sizes of this
  // source alone.
  std::u16string JoinedPieces(const ScriptInfoFields& fields, std::vector<uint32_t>* lengths) {
    std::u16string joined;
    for (uint32_t i = 0; i < fields.pieces->count; ++i) {
      std::u16string_view piece = StringText(static_cast<const StringCell*>(fields.pieces->Cells()[i]));
      lengths->push_back(static_cast<uint32_t>(piece.size()));
      joined += piece;
    }
    return joined;
  }

  ScriptEngineGlobals globals;
  // Kept between the Compile calls of one test, including settings such as function_body.
  CompileRequest request;
};

// Comments of a chosen length, so the source is valid at any size.
std::u16string SourceOfLength(size_t length) {
  // Length 4 gives just "x=1;". The letters repeat after 26 characters, which does not divide
  // 1024, so two full pieces stored in the wrong order would change the joined text.
  std::u16string text = u"x=1;//";
  while (text.size() < length) text += static_cast<char16_t>(u'a' + text.size() % 26);
  return text.substr(0, length);
}

TEST_F(CompileEntryTest, SourceIsKeptInPiecesOf1024CopiedAcrossSeams) {
  struct Case {
    size_t length;
    std::vector<size_t> seams;
    std::vector<uint32_t> pieces;
  };
  // The seams of the input must not show in the stored pieces: 2500 is kept as 1024 + 1024 + 452
  // wherever it was cut. An exact multiple such as 2048 must not leave an empty piece at the end.
  const Case cases[] = {
      {2500, {700, 1900}, {1024, 1024, 452}},
      {2500, {1024}, {1024, 1024, 452}},
      {1024, {1, 1023}, {1024}},
      {1025, {}, {1024, 1}},
      {2048, {2047}, {1024, 1024}},
      {4, {}, {4}},
  };
  for (const Case& c : cases) {
    PiecedText text(SourceOfLength(c.length), c.seams);
    CompiledFunctionCell* program = Compile(SourceOf(text));
    ASSERT_NE(program, nullptr) << c.length;
    ScriptInfoFields fields;
    ASSERT_TRUE(ReadScriptInfo(globals, program->source_info, &fields));
    std::vector<uint32_t> lengths;
    EXPECT_EQ(JoinedPieces(fields, &lengths), text.text) << c.length;
    EXPECT_EQ(lengths, c.pieces) << c.length;
    EXPECT_EQ(fields.source_length, c.length);
  }
}

TEST_F(CompileEntryTest, InformationCarriesOriginAndOneSerialPerCompilation) {
  PiecedText text(u"var a = 1;", {});
  CompileSource source = SourceOf(text);
  source.address = u"http://example.test/page.html";
  source.kind = u"inline";
  source.script_number = 2;
  CompiledFunctionCell* first = Compile(source);
  ASSERT_NE(first, nullptr);
  ScriptInfoFields fields;
  ASSERT_TRUE(ReadScriptInfo(globals, first->source_info, &fields));
  EXPECT_EQ(StringText(fields.address), u"http://example.test/page.html");
  EXPECT_EQ(StringText(fields.kind), u"inline");
  EXPECT_EQ(fields.script_number, 2u);
  EXPECT_TRUE(fields.program);
  EXPECT_EQ(fields.serial, first->script_id);
  // The information object is a plain object of class 11 without prototype.
  EXPECT_EQ(first->source_info->ObjectClass(), OBJECT_CLASS_OBJECT);
  EXPECT_EQ(static_cast<ScriptObjectCell*>(first->source_info)->prototype, nullptr);

  // No address, no kind, no number; the next serial, even without source.
  CompileSource bare = SourceOf(text);
  CompiledFunctionCell* second = Compile(bare);
  ASSERT_TRUE(ReadScriptInfo(globals, second->source_info, &fields));
  EXPECT_EQ(fields.address, nullptr);
  EXPECT_EQ(fields.kind, nullptr);
  // This is the largest 32-bit value, the unsigned form of -1, and stands for no script number.
  EXPECT_EQ(fields.script_number, 4294967295u);
  EXPECT_EQ(second->script_id, first->script_id + 1);

  // Two ways to get no information object: not asking for the source, and asking for it with
  // opt_out set, which wins. Both compilations still take a serial.
  for (bool opt_out : {false, true}) {
    CompileSource without = SourceOf(text);
    without.keep_source = opt_out;
    without.opt_out = opt_out;
    CompiledFunctionCell* third = Compile(without);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->source_info, nullptr);
    EXPECT_EQ(third->script_id, globals.script_serial);
  }
  // Four compilations ran in this test, so the counter stands three above the first.
  EXPECT_EQ(globals.script_serial, first->script_id + 3);
}

TEST_F(CompileEntryTest, FunctionBodySeesItsParametersAndSaysSo) {
  PiecedText text(u"return a + b;", {});
  const std::u16string_view names[] = {u"a", u"b"};
  request.function_body = true;
  request.parameter_names = names;
  request.parameter_count = 2;
  CompiledFunctionCell* code = Compile(SourceOf(text));
  ASSERT_NE(code, nullptr);
  EXPECT_EQ(code->parameter_count, 2u);
  ScriptInfoFields fields;
  ASSERT_TRUE(ReadScriptInfo(globals, code->source_info, &fields));
  EXPECT_FALSE(fields.program);

  // The same body as a program is refused: return outside a function.
  CompileRequest program_request;
  // A separate request is needed because the fixture's one still has function_body set and would
  // accept the return.
  CompiledFunctionCell* program = nullptr;
  ASSERT_TRUE(RecoveryFrame::Run([&] { program = CompileProgram(SourceOf(text), &program_request); }).IsOk());
  EXPECT_EQ(program, nullptr);
  EXPECT_NE(program_request.error_code, 0);
}

TEST_F(CompileEntryTest, SyntaxErrorFillsTheBufferWithinItsCapacityAndClearsTheHolder) {
  struct Case {
    uint32_t capacity;
    std::u16string_view text;
  };
  // The capacity includes the terminator. "Syntax error" has 12 characters, so 13 holds it whole,
  // 12 cuts it to 11, and 1 leaves room for the terminator alone.
  const Case cases[] = {{64, u"Syntax error"}, {13, u"Syntax error"}, {12, u"Syntax erro"}, {5, u"Synt"}, {1, u""}};
  PiecedText good(u"1;", {});
  PiecedText bad(u"var = ;", {});
  for (const Case& c : cases) {
    // Longer than the largest capacity, so the character just past the limit can be read and must
    // still be the filler.
    std::u16string buffer(70, u'#');
    Own<ProgramHolder> holder;
    // The holder is filled by a good compilation first; otherwise finding it null after the
    // failure would prove nothing.
    CompileSource first = SourceOf(good);
    first.result_holder = &holder;
    ASSERT_NE(Compile(first), nullptr);
    ASSERT_NE(holder, nullptr);

    CompileSource source = SourceOf(bad);
    source.error_buffer = buffer.data();
    source.error_capacity = c.capacity;
    source.result_holder = &holder;
    EXPECT_EQ(Compile(source), nullptr);
    EXPECT_EQ(std::u16string_view(buffer.c_str()), c.text) << c.capacity;
    EXPECT_EQ(buffer[c.capacity], u'#') << c.capacity;
    EXPECT_EQ(holder, nullptr);
    EXPECT_NE(request.error_code, 0);
  }
}

size_t CountLiveRecords(ScriptHeap& heap) {
  size_t count = 0;
  heap.ForEachBlock([&count](ScriptCell* cell) {
    if (!cell->IsObject() && cell->Kind() == CELL_KIND_PROGRAM) ++count;
  });
  return count;
}

TEST_F(CompileEntryTest, HolderKeepsTheProgramAndItsSourceThroughCollections) {
  PiecedText text(u"function f() { return 'kept'; }", {10});
  Own<ProgramHolder> holder;
  CompileSource source = SourceOf(text);
  source.result_holder = &holder;
  CompiledFunctionCell* program = Compile(source);
  ASSERT_NE(holder, nullptr);
  EXPECT_EQ(holder->Program(), program);
  globals.heap.Collect(false);
  // Two records: the program and the function f nested in it.
  EXPECT_EQ(CountLiveRecords(globals.heap), 2u);
  ScriptInfoFields fields;
  ASSERT_TRUE(ReadScriptInfo(globals, program->source_info, &fields));
  std::vector<uint32_t> lengths;
  EXPECT_EQ(JoinedPieces(fields, &lengths), text.text);

  // Once the holder is gone, the local program pointer does not keep the record alive, so neither
  // it nor fields may be used after this collection.
  holder.reset();
  globals.heap.Collect(false);
  EXPECT_EQ(CountLiveRecords(globals.heap), 0u);
}

TEST(CompileEntryMemoryTest, ExhaustedMemoryRaisesMinusTwoOrLeavesOutOnlyTheInformation) {
  // The newline ends the long comment, so g is really compiled. The text has 2132 characters and
  // therefore needs three source pieces.
  std::u16string text = SourceOfLength(2100) + u"\nfunction g(a) { return a * 2; }";
  ScriptSourceSegment segment{text.data(), static_cast<uint32_t>(text.size())};
  bool saw_program_without_information = false;
  uint64_t runs = SweepAllocationFailures([&] {
    ScriptEngineGlobals globals;
    if (globals.Init().IsError()) return;
    CompileSource source;
    source.globals = &globals;
    source.pieces = &segment;
    source.piece_count = 1;
    source.keep_source = true;
    // Declared after the globals, so it is destroyed before the heap its program lives in.
    Own<ProgramHolder> holder;
    source.result_holder = &holder;
    CompileRequest request;
    CompiledFunctionCell* program = nullptr;
    Status status = RecoveryFrame::Run([&] { program = CompileProgram(source, &request); });
    if (status.IsError()) {
      EXPECT_EQ(status, STATUS_NO_MEMORY);
      EXPECT_TRUE(CoreAllocator::InjectedFailureHit());
      return;
    }
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(holder->Program(), program);
    // Running out of memory while building the information need not fail the compilation: the
    // program is returned without it. The flag proves that the sweep met this case at least once.
    if (program->source_info == nullptr) saw_program_without_information = true;
  });
  EXPECT_GT(runs, 10u);
  EXPECT_TRUE(saw_program_without_information);
}

}  // namespace
