/*
 * Compiles short scripts through CompileToRecord and checks the records that come out: flags,
 * names, slots, line entries, nesting and the error status. The fixture keeps the request, source
 * text, strings, maker and scratch as members, so a test fills in the request, calls Run, and then
 * reads the finished record through Program. Nested functions are reached by walking a record's
 * constants for objects. The last test does without the fixture and compiles one script while
 * allocations are made to fail.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/memory/core_alloc.h"
#include "core/base/status/raise.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/script/compiler/script_compile.h"
#include "core/script/tests/compiler_test_support.h"

namespace {

class RecordTest : public ::testing::Test {
 protected:
  Status Run(std::string_view source) {
    // Widens char by char, so sources here must be plain ASCII. The segment only points into this
    // member, which has to stay unchanged during the call.
    text.assign(source.begin(), source.end());
    ScriptSourceSegment segment{reinterpret_cast<const uni_char*>(text.data()), static_cast<uint32_t>(text.size())};
    return CompileToRecord(&request, &segment, 1, &strings, &maker, &scratch, &program);
  }
  std::string Text(const EngineValue& value) {
    // A value that is no string reads as "-", so an unnamed record can be compared without
    // treating its name as a string cell.
    if (!value.IsString()) return "-";
    std::u16string_view wide = strings.StringText(value);
    return std::string(wide.begin(), wide.end());
  }
  TestRecord& Program() { return TestRecordMaker::At(program); }

  std::u16string text;
  CompileRequest request;
  TestStrings strings;
  TestRecordMaker maker;
  ScriptPeepholeScratch scratch;
  void* program = nullptr;
};

TEST_F(RecordTest, NestedRecordsHangFromTheirParentsConstants) {
  request.switches.debug_info = false;
  request.options.mark_records = true;
  request.options.trust_level = 2;
  request.script_id = 7;
  ASSERT_EQ(Run("function f(a, b) { return a }\nvar g = function h() { return arguments };"), STATUS_OK);
  TestRecord& top = Program();
  EXPECT_TRUE(top.completed);
  // The options alone give 0x220, and nested records add low bits of their own: f below has 0x220
  // + 1 + 4 = 0x225.
  EXPECT_EQ(top.flags, 0x220u);
  EXPECT_EQ(top.function_index, 0u);
  EXPECT_EQ(top.script_id, 7u);
  // The top level keeps the simple layout: its block table leads.
  EXPECT_EQ(InstructionOpcode(top.code[0]), static_cast<unsigned>(Opcode::Nop));

  std::vector<TestRecord*> nested;
  for (const EngineValue& constant : top.constants) {
    if (constant.IsObject()) nested.push_back(&TestRecordMaker::Nested(constant));
  }
  ASSERT_EQ(nested.size(), 2u);
  TestRecord& f = *nested[0];
  EXPECT_EQ(Text(f.name), "f");
  EXPECT_EQ(f.flags, 0x225u);  // slot mode, no closures, and the options
  EXPECT_EQ(f.parameter_count, 2u);
  EXPECT_EQ(f.slot_count, 2u);
  // 0xffff means that arguments has no slot. Zero could not say so, because it is a real slot, the
  // one h gets below.
  EXPECT_EQ(f.arguments_slot, 0xffffu);
  EXPECT_EQ(f.function_index, 1u);
  EXPECT_EQ(InstructionOpcode(f.code[0]), static_cast<unsigned>(Opcode::EnsureStack));
  // Word 0 is the EnsureStack checked above, so the range takes the two words after it.
  EXPECT_EQ(Disassemble(std::vector<InstructionWord>(f.code.begin() + 1, f.code.begin() + 3)), "GetLocal 0; Return");

  // The wrapper of the named expression, with h among its constants.
  TestRecord& wrapper = *nested[1];
  EXPECT_EQ(Text(wrapper.name), "-");
  // Slot mode without the no-closures bit, since the wrapper contains h.
  EXPECT_EQ(wrapper.flags, 0x221u);
  TestRecord* h = nullptr;
  for (const EngineValue& constant : wrapper.constants) {
    if (constant.IsObject()) h = &TestRecordMaker::Nested(constant);
  }
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(Text(h->name), "h");
  EXPECT_EQ(h->flags, 0x227u);  // uses arguments, which has a slot
  EXPECT_EQ(h->arguments_slot, 0u);
  EXPECT_EQ(h->slot_count, 1u);
}

TEST_F(RecordTest, FunctionsOutOfSlotModeListTheirParameterNames) {
  ASSERT_EQ(Run("function f(p, q, p) { with (o) p; }\nfunction e() { eval(s) }"), STATUS_OK);
  std::vector<TestRecord*> nested;
  for (const EngineValue& constant : Program().constants) {
    if (constant.IsObject()) nested.push_back(&TestRecordMaker::Nested(constant));
  }
  ASSERT_EQ(nested.size(), 2u);
  TestRecord& f = *nested[0];
  EXPECT_EQ(f.flags, 0x0u);
  ASSERT_EQ(f.parameter_names.size(), 3u);
  // The repeated p stays in the list, one name per position, so the count is 3 and not 2.
  EXPECT_EQ(Text(f.parameter_names[0]) + Text(f.parameter_names[1]) + Text(f.parameter_names[2]), "pqp");
  TestRecord& e = *nested[1];
  // Calling eval sets 0x2, the same bit that a use of arguments sets, while the slot mode bit
  // stays clear.
  EXPECT_EQ(e.flags, 0x2u);
  EXPECT_EQ(e.parameter_count, 0u);
}

TEST_F(RecordTest, LineEntriesFollowTheStatementsOfOptimisedFunctions) {
  request.switches.keep_source = true;
  ASSERT_EQ(Run("function f() {\n  a = 1;\n\n  b = 2;\n}"), STATUS_OK);
  TestRecord* f = nullptr;
  for (const EngineValue& constant : Program().constants) {
    if (constant.IsObject()) f = &TestRecordMaker::Nested(constant);
  }
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(f->lines.size(), 2u);
  // The low 16 bits hold a source line counted from 1. The blank third line yields no entry, so
  // the lines are 2 and 4, and the high half must grow from one entry to the next.
  EXPECT_EQ(f->lines[0] & 0xffff, 2u);
  EXPECT_EQ(f->lines[1] & 0xffff, 4u);
  EXPECT_LT(f->lines[0] >> 16, f->lines[1] >> 16);
  EXPECT_TRUE(Program().lines.empty());
}

TEST_F(RecordTest, AFunctionBodyTakesTheRequestsParameters) {
  const std::u16string_view names[] = {u"a", u"b"};
  request.function_body = true;
  request.parameter_names = names;
  request.parameter_count = 2;
  ASSERT_EQ(Run("return a + b"), STATUS_OK);
  TestRecord& body = Program();
  EXPECT_TRUE(body.completed);
  ASSERT_EQ(body.parameter_names.size(), 2u);
  EXPECT_EQ(Text(body.parameter_names[0]) + Text(body.parameter_names[1]), "ab");
  // A program may not return.
  request = CompileRequest();
  EXPECT_EQ(Run("return a + b"), STATUS_COMPILE_ERROR);
  EXPECT_EQ(request.error_code, 8);
  // The first compile left a record in this pointer, so null shows that a failed compile
  // overwrites the old value.
  EXPECT_EQ(program, nullptr);
}

TEST(RecordMemoryTest, ExhaustedMemoryAnswersMinusTwoAndLeaksNothing) {
  const char* source =
      "var o = {a: [1, 2.5, 'x'], get b() { return this.a }};\n"
      "function f(p, q) { try { return p + q } finally { o.n++ } }\n"
      "for (var k in o) if (typeof k == 'string') f(k, function g() { return g });";
  std::u16string text(source, source + strlen(source));
  size_t before = CoreAllocator::BytesInUse();
  uint64_t failures = SweepAllocationFailures([&] {
    Status status = RecoveryFrame::Run([&] {
      // Everything the compile writes to is local to the callback, so no attempt starts from what
      // a failed one left behind.
      CompileRequest request;
      TestStrings strings;
      TestRecordMaker maker;
      ScriptPeepholeScratch scratch;
      void* program = nullptr;
      ScriptSourceSegment segment{reinterpret_cast<const uni_char*>(text.data()), static_cast<uint32_t>(text.size())};
      Status result = CompileToRecord(&request, &segment, 1, &strings, &maker, &scratch, &program);
      // Checked in both directions: success must deliver a record, and an error that is returned
      // must leave null.
      EXPECT_EQ(result == STATUS_OK, program != nullptr);
      return result;
    });
    EXPECT_TRUE(status == STATUS_OK || status == STATUS_NO_MEMORY) << status.Value();
  });
  EXPECT_EQ(CoreAllocator::BytesInUse(), before);
  // Without a lower bound, a sweep in which no allocation failed would satisfy the other checks
  // too.
  EXPECT_GT(failures, 20u);
}

}  // namespace
