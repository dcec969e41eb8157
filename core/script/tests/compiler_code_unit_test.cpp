/*
 * Checks how instruction words are emitted, how constants are pooled and how blocks are laid out,
 * by comparing disassembled code with exact expected text. The tests drive a ScriptCodeUnit, which
 * splits code into blocks at labels and jumps, then hand its buffer to a ScriptCompiler layout
 * that writes a finished record into a TestRecordMaker. The simple layout reaches blocks through
 * leading holder words, while the optimised one chains them and uses relative jumps. Constant
 * indices and the recorded error number live in state shared by the steps of a test, so the order
 * of the emit calls decides the expected numbers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/base/memory/core_alloc.h"
#include "core/base/status/raise.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/script/tests/compiler_test_support.h"

namespace {

// gtest builds a new fixture for every test, so the constant pool starts empty and the first
// constant of a test body gets index 0.
class CodeUnitTest : public ::testing::Test {
 protected:
  void SetUp() override { unit.CreateBuffer(); }

  // A layout leaves the buffer usable, so a test can call Simple and then Optimised, or Optimised
  // twice, on the same emitted code. Last() is then the record of the latest call.
  std::string Simple() {
    ScriptCompiler::LayoutSimple(unit.Buffer(), &maker);
    return Disassemble(maker.Last().code);
  }
  std::string Optimised(bool debug_info = false) {
    ScriptCompiler::LayoutOptimised(unit.Buffer(), &maker, debug_info);
    return Disassemble(maker.Last().code);
  }
  // Widens byte by byte, one char to one UTF-16 unit, so the text has to be plain ASCII.
  EngineValue Name(const char* text) {
    std::u16string wide(text, text + strlen(text));
    return strings.String(wide);
  }
  // The status and the recorded error number of a step.
  template <class Step>
  std::pair<Status, int32_t> Failure(Step&& step) {
    // Run turns an error raised inside the step into a status. The error number is read only
    // afterwards, because the step itself writes it into the shared request.
    Status status = RecoveryFrame::Run(step);
    return {status, request.error_code};
  }

  ScriptCompileArena arena;
  CompileRequest request;
  TestStrings strings;
  // The unit keeps pointers to the three members above. Declared after them, it is built last of
  // the four and destroyed before they are.
  ScriptCodeUnit unit{&arena, &request, &strings};
  TestRecordMaker maker;
};

// PushInt covers the signed 24-bit range, -8388608 to 8388607; one step outside it on either side
// an Int32 turns into PushDouble. Negative zero needs its own form because it compares equal to 0,
// and an integer push would lose the sign.
TEST_F(CodeUnitTest, ValuesArePushedInTheirShortestForm) {
  struct Case {
    EngineValue value;
    const char* code;
  };
  const Case cases[] = {
      {EngineValue::Undefined(), "PushUndefined"},
      {EngineValue::Null(), "PushNull"},
      {EngineValue::Boolean(true), "PushBoolean 1"},
      {EngineValue::Boolean(false), "PushBoolean 0"},
      {EngineValue::Int32(0), "PushInt 0"},
      {EngineValue::Int32(8388607), "PushInt 8388607"},
      {EngineValue::Int32(-8388608), "PushInt -8388608"},
      {EngineValue::Int32(8388608), "PushDouble 8388608"},
      {EngineValue::Int32(-8388609), "PushDouble -8388609"},
      {EngineValue::Number(-2147483648.0), "PushDouble -2147483648"},
      {EngineValue::Number(1e300), "PushDouble 1e+300"},
      {EngineValue::Number(0.1), "PushDouble 0.1"},
      {EngineValue::Number(-5e-324), "PushDouble -5e-324"},
      {EngineValue::Number(-0.0), "PushNumberConstant 12"},
      {EngineValue::Number(std::numeric_limits<double>::quiet_NaN()), "PushNumberConstant 13"},
      {EngineValue::Number(-INFINITY), "PushNumberConstant 10"},
      {EngineValue::Number(INFINITY), "PushNumberConstant 11"},
  };
  // One block pushes all 17 values and pops none, so its EnsureStack asks for 17 entries.
  std::string expected = "EnsureStack 17";
  for (const Case& c : cases) {
    unit.EmitValue(c.value);
    expected += std::string("; ") + c.code;
  }
  EXPECT_EQ(Simple(), expected);
}

// A PushDouble is one instruction word followed by two data words. With a single word free it
// moves as a whole to the next chunk, which then holds 3 words plus Return, the 4 checked below;
// the first chunk stays at 49. The optimised text also shows that the 48 Nops do not survive the
// layout.
TEST_F(CodeUnitTest, AThreeWordDoubleNeverSpansTwoChunks) {
  // The placeholder and 48 words leave one word in the first chunk.
  for (int i = 0; i < 48; ++i) unit.Emit(Opcode::Nop);
  unit.EmitValue(EngineValue::Number(2.5));
  unit.EmitReturn();
  const ScriptCodeChunk* first = unit.Buffer()->Block(0)->first;
  EXPECT_EQ(first->used, 49u);
  ASSERT_NE(first->next, nullptr);
  EXPECT_EQ(first->next->used, 4u);
  EXPECT_EQ(Optimised(), "EnsureStack 1; PushDouble 2.5; Return");
}

// A regular expression text neither reuses an entry nor offers its own for reuse: the plain "/a/"
// still answers 1 after two such texts took 2 and 3. Objects are matched by identity, so a second
// object gets a new index.
TEST_F(CodeUnitTest, EqualStringsShareAnEntryButRegularExpressionTextsNever) {
  for (int i = 0; i < 31; ++i) EXPECT_EQ(unit.ConstantIndex(Name("same")), 0u);
  EXPECT_EQ(unit.ConstantIndex(Name("/a/")), 1u);
  EXPECT_EQ(unit.ConstantIndex(Name("/a/"), ConstantKind::REGEXP_TEXT), 2u);
  EXPECT_EQ(unit.ConstantIndex(Name("/a/"), ConstantKind::REGEXP_TEXT), 3u);
  EXPECT_EQ(unit.ConstantIndex(Name("/a/")), 1u);
  EngineValue object = strings.Object();
  EXPECT_EQ(unit.ConstantIndex(object), 4u);
  EXPECT_EQ(unit.ConstantIndex(object), 4u);
  EXPECT_EQ(unit.ConstantIndex(strings.Object()), 5u);
  // A reserved entry takes the next index without a value, and no later constant may match it: the
  // undefined value added next gets 7, not 6.
  EXPECT_EQ(unit.ReserveConstant(), 6u);
  EXPECT_EQ(unit.ConstantIndex(EngineValue::Undefined()), 7u);
  EXPECT_EQ(unit.ReserveConstant(), 8u);
  EXPECT_EQ(unit.Buffer()->ConstantCount(), 9u);
}

// The pool against a plain model: a value entry with the same text shares
// while the pool holds at most 300 entries; beyond that each is new.
TEST_F(CodeUnitTest, SharingThroughTheHashIndexMatchesAPlainSearch) {
  // The fixed seed makes a failing step come back on the next run.
  std::mt19937 random(7);
  struct Entry {
    std::u16string text;
    bool regexp;
  };
  std::vector<Entry> model;
  for (int step = 0; step < 1200; ++step) {
    // Texts alike in length and first four units hash alike.
    std::u16string text = u"abcd" + std::u16string(1, static_cast<char16_t>(u'A' + random() % 400));
    // About a third of the texts become one letter repeated, with 6 lengths and 5 letters giving
    // 30 possible texts. Repeats are therefore frequent while the pool is still small enough to
    // share.
    if (random() % 3 == 0) text = std::u16string(1 + random() % 6, static_cast<char16_t>(u'a' + random() % 5));
    bool regexp = random() % 20 == 0;
    uint32_t expected = static_cast<uint32_t>(model.size());
    // Sharing depends on the size before the addition. At exactly 300 entries a search still
    // happens, and at 301 it no longer does.
    if (!regexp && model.size() <= 300) {
      for (size_t i = 0; i < model.size(); ++i) {
        if (!model[i].regexp && model[i].text == text) {
          expected = static_cast<uint32_t>(i);
          break;
        }
      }
    }
    if (expected == model.size()) model.push_back({text, regexp});
    uint32_t index =
        unit.ConstantIndex(strings.String(text), regexp ? ConstantKind::REGEXP_TEXT : ConstantKind::VALUE);
    ASSERT_EQ(index, expected) << "step " << step;
  }
  // Proves that the run went past the sharing limit, so that both halves of the rule were
  // exercised.
  EXPECT_GT(model.size(), 301u);
}

TEST_F(CodeUnitTest, PastThreeHundredConstantsARepeatGetsANewEntry) {
  for (int i = 0; i < 300; ++i) unit.ConstantIndex(Name(("c" + std::to_string(i)).c_str()));
  // The pool holds entries 0 to 299 here, exactly 300, so "c0" is still found. Adding "c300" makes
  // 301 entries, and from then on even the name just added gets a new index.
  EXPECT_EQ(unit.ConstantIndex(Name("c0")), 0u);
  EXPECT_EQ(unit.ConstantIndex(Name("c300")), 300u);
  EXPECT_EQ(unit.ConstantIndex(Name("c0")), 301u);
  EXPECT_EQ(unit.ConstantIndex(Name("c300")), 302u);
}

// The hop count has an eight-bit field beside the constant index. 255 hops still fit; from 256 on,
// the index and then the hops are pushed as integers and a Dynamic instruction takes them from the
// stack.
TEST_F(CodeUnitTest, NameInstructionsCarryIndexAndHopsOrTurnDynamic) {
  EngineValue a = Name("a");
  EngineValue b = Name("b");
  unit.EmitGetName(0, a);
  unit.EmitPutName(3, b);
  unit.EmitFindNameBase(255, a);
  unit.EmitGetNameWithThis(1, b);
  unit.EmitGetNameOrUndefined(2, a);
  unit.EmitDeleteName(0, b);
  unit.EmitDeclareVar(false, 1, a);
  unit.EmitDeclareVar(true, 1, b);
  unit.EmitGetProperty(b);
  unit.EmitPutProperty(Name("c"));
  unit.EmitCall(2, 1);
  EXPECT_FALSE(unit.UsesDynamicNames());
  unit.EmitGetName(256, a);
  EXPECT_TRUE(unit.UsesDynamicNames());
  unit.EmitPutName(300, b);
  unit.EmitFindNameBase(256, a);
  unit.EmitGetNameWithThis(256, a);
  const char* expected =
      "GetName 0; PutName 1:3; FindNameBase 0:255; GetNameWithThis 1:1; GetNameOrUndefined 0:2; "
      "DeleteName 1; DeclareVar 0:1; DeclareVar 1:3; GetProperty 1; PutProperty 2; Call 2:1; "
      "PushInt 0; PushInt 256; GetNameDynamic; PushInt 1; PushInt 300; PutNameDynamic; "
      "PushInt 0; PushInt 256; FindNameBaseDynamic; PushInt 0; PushInt 256; GetNameWithThisDynamic";
  // Cuts off the leading EnsureStack, whose operand is not the subject here.
  std::string code = Simple();
  EXPECT_EQ(code.substr(code.find("; ") + 2), expected);
}

// So many constants are no longer shared, so each use of the name adds one.
TEST_F(CodeUnitTest, AConstantIndexPastSixteenBitsTurnsNamesDynamic) {
  // Distinct objects fill indices 0 to 65535, so the name lands on 65536, the first index too
  // large for a 16-bit field. GetProperty carries no hop count and still holds 65538 in its own
  // operand.
  for (int i = 0; i < 0x10000; ++i) unit.ConstantIndex(strings.Object());
  EngineValue name = Name("far");
  unit.EmitGetName(0, name);
  unit.EmitDeclareVar(true, 2, name);
  unit.EmitGetProperty(name);
  EXPECT_TRUE(unit.UsesDynamicNames());
  std::string code = Simple();
  EXPECT_EQ(code.substr(code.find("; ") + 2),
            "PushInt 65536; PushInt 0; GetNameDynamic; PushInt 65537; DeclareVarDynamic 0:4; GetProperty 65538");
}

// These instructions have no Dynamic form to fall back on, so an operand that does not fit stops
// the compilation instead of being cut short.
TEST_F(CodeUnitTest, LimitsPastTheInstructionFieldsAreError550) {
  struct Case {
    const char* what;
    std::function<void()> step;
  };
  EngineValue a = Name("a");
  const Case cases[] = {
      {"call arguments", [&] { unit.EmitCall(0x10000, 0); }},
      {"get-or-undefined hops", [&] { unit.EmitGetNameOrUndefined(256, a); }},
      {"delete hops", [&] { unit.EmitDeleteName(1000, a); }},
  };
  for (const Case& c : cases) {
    // The request outlives each step, so the number is cleared first; a stale one from the
    // previous case would otherwise pass as this step's own.
    request.error_code = 0;
    EXPECT_EQ(Failure(c.step), std::make_pair(STATUS_COMPILE_ERROR, COMPILE_ERROR_LIMIT)) << c.what;
  }
  request.error_code = 0;
  // 65535 arguments is the largest count that fits.
  EXPECT_EQ(Failure([&] { unit.EmitCall(0xffff, 0); }), std::make_pair(STATUS_OK, 0));
}

TEST_F(CodeUnitTest, DebugEventsAndLines) {
  // 0x1fffff is 2097151, the highest line a debug event can hold. The event for 0x200000 is left
  // out of the code without an error, which is why the expected text has no trace of it.
  unit.EmitDebugEvent(2, 0x1fffff);
  unit.EmitDebugEvent(2, 0x200000);
  unit.RecordLine(9);
  EXPECT_EQ(unit.Buffer()->LastLine(), 9u);
  request.switches.keep_source = false;
  unit.RecordLine(10);
  EXPECT_EQ(unit.Buffer()->LastLine(), 9u);
  EXPECT_EQ(Simple(), "EnsureStack 0; DebugEvent 2097151@2; DebugEvent 9@4");
}

// if (a) b;  at the top level.
void EmitIf(ScriptCodeUnit* unit, TestStrings* strings) {
  unit->EmitGetName(0, strings->String(u"a"));
  // A label may be used before it is placed. The conditional jump ends the first block, and
  // placing the label starts the last one, so this helper gives three blocks.
  uint32_t end = unit->NewLabel();
  unit->EmitJumpIfFalse(end);
  unit->EmitGetName(0, strings->String(u"b"));
  unit->Emit(Opcode::Pop);
  unit->PlaceLabel(end);
  unit->EmitValue(EngineValue::Undefined());
  unit->EmitReturn();
}

// The two leading Nops hold block addresses, and far jumps name the holder word, not the target.
// JumpFarIfFalse 0 reads word 0, which holds 6, the EnsureStack before PushUndefined; JumpFar 1
// reads 9, the start of the body.
TEST_F(CodeUnitTest, TheSimpleLayoutLeadsWithHolderWordsAndKeepsEveryBlock) {
  EmitIf(&unit, &strings);
  EXPECT_EQ(Simple(),
            "Nop 6; Nop 9; "
            "EnsureStack 1; GetName 0; JumpFarIfFalse 0; JumpFar 1; "
            "EnsureStack 1; PushUndefined; Return; "
            "EnsureStack 1; GetName 1; Pop; JumpFar 0");
  // The record asks for no stack, because in this layout every block opens with an EnsureStack of
  // its own.
  EXPECT_EQ(maker.Last().stack, 0u);
  EXPECT_TRUE(maker.Last().lines.empty());
  EXPECT_EQ(maker.Last().constants.size(), 2u);
}

TEST_F(CodeUnitTest, TheOptimisedLayoutChainsBlocksAndPadsForEachDroppedJump) {
  EmitIf(&unit, &strings);
  // Offsets count from the word after the jump. JumpIfFalse stands at word 2, so 3 + 2 = 5 is
  // PushUndefined. Two blocks now fall through to the next, and each jump dropped that way leaves
  // one Nop at the end.
  EXPECT_EQ(Optimised(), "EnsureStack 1; GetName 0; JumpIfFalse 2; GetName 1; Pop; PushUndefined; Return; Nop; Nop");
  EXPECT_EQ(maker.Last().stack, 1u);
}

TEST_F(CodeUnitTest, ALoopJumpsBack) {
  EngineValue x = Name("x");
  uint32_t top = unit.NewLabel();
  uint32_t exit = unit.NewLabel();
  unit.PlaceLabel(top);
  unit.EmitGetName(0, x);
  unit.EmitJumpIfFalse(exit);
  unit.EmitGetName(0, Name("y"));
  unit.Emit(Opcode::Pop);
  unit.EmitJump(top);
  unit.PlaceLabel(exit);
  unit.EmitValue(EngineValue::Undefined());
  unit.EmitReturn();
  // JumpBack stands at word 5, and 6 - 5 = 1 is GetName 0, so the loop does not repeat the single
  // EnsureStack at word 0.
  EXPECT_EQ(Optimised(), "EnsureStack 1; GetName 0; JumpIfFalse 3; GetName 1; Pop; JumpBack 5; PushUndefined; Return; Nop; Nop");
}

// 5, then  a ? (1, 7) : 2  on top of it; the join block pops both.
TEST_F(CodeUnitTest, TheStackSizeAddsEntryDepthsAcrossBlocks) {
  uint32_t other = unit.NewLabel();
  uint32_t join = unit.NewLabel();
  unit.EmitValue(EngineValue::Int32(5));
  unit.EmitGetName(0, Name("a"));
  unit.EmitJumpIfFalse(other);
  unit.EmitValue(EngineValue::Int32(1));
  unit.EmitValue(EngineValue::Int32(7));
  unit.Emit(Opcode::Pop);
  unit.EmitJump(join);
  unit.PlaceLabel(other);
  unit.EmitValue(EngineValue::Int32(2));
  unit.PlaceLabel(join);
  unit.Emit(Opcode::Pop);
  unit.EmitReturn();
  // The 5 is still on the stack when the middle block pushes 1 and 7, giving a peak of 3, although
  // no block pushes more than 2 values itself. The arm for 2 comes last and goes back to the
  // shared ending: 11 - 4 = 7, the second Pop.
  EXPECT_EQ(Optimised(),
            "EnsureStack 3; PushInt 5; GetName 0; JumpIfFalse 5; PushInt 1; PushInt 7; Pop; Pop; Return; "
            "PushInt 2; JumpBack 4; Nop; Nop");
  EXPECT_EQ(maker.Last().stack, 3u);
}

TEST_F(CodeUnitTest, CodeAfterATransferIsDiscardedAndUnreachedBlocksDropped) {
  unit.EmitValue(EngineValue::Undefined());
  unit.EmitReturn();
  // Nothing can reach code behind a Return until a label is placed, so these three instructions
  // are never stored, whichever layout runs.
  unit.EmitValue(EngineValue::Int32(1));
  unit.EmitThrow();
  unit.Emit(Opcode::Pop);
  uint32_t unused = unit.NewLabel();
  unit.PlaceLabel(unused);
  unit.EmitValue(EngineValue::Int32(9));
  unit.EmitReturn();
  EXPECT_EQ(Simple(), "Nop 4; EnsureStack 1; PushUndefined; Return; EnsureStack 1; PushInt 9; Return");
  // No jump or fall-through leads to the second block, so this layout omits it, while the simple
  // one above kept it.
  EXPECT_EQ(Optimised(), "EnsureStack 1; PushUndefined; Return");
}

TEST_F(CodeUnitTest, ATryHandlerIsEnteredForward) {
  uint32_t handler = unit.NewLabel();
  uint32_t end = unit.NewLabel();
  unit.EmitEnterTry(handler);
  unit.EmitValue(EngineValue::Int32(1));
  unit.Emit(Opcode::Pop);
  unit.Emit(Opcode::LeaveTry);
  unit.EmitJump(end);
  unit.PlaceLabel(handler);
  unit.EmitValue(EngineValue::Null());
  unit.Emit(Opcode::Pop);
  unit.PlaceLabel(end);
  unit.EmitValue(EngineValue::Undefined());
  unit.EmitReturn();
  // EnterTry stands at word 1 and names the handler as 2 + 5 = 7, PushNull. The normal path is
  // laid out first, so the handler lies ahead and returns to the common end with 10 - 5 = 5.
  EXPECT_EQ(Optimised(),
            "EnsureStack 1; EnterTry 5; PushInt 1; Pop; LeaveTry; PushUndefined; Return; PushNull; Pop; JumpBack 5; "
            "Nop; Nop");
}

TEST_F(CodeUnitTest, LineEntriesStayWhenDebugEventsAreLeftOut) {
  unit.RecordLine(3);
  unit.EmitValue(EngineValue::Int32(1));
  unit.Emit(Opcode::Pop);
  unit.RecordLine(70000);
  unit.EmitValue(EngineValue::Undefined());
  unit.EmitReturn();
  struct Case {
    bool debug_info;
    const char* code;
    std::vector<uint32_t> lines;
  };
  const Case cases[] = {
      {false, "EnsureStack 1; PushInt 1; Pop; PushUndefined; Return", {(1u << 16) | 3, (3u << 16) | (70000 & 0xffff)}},
      {true, "EnsureStack 1; DebugEvent 3@4; PushInt 1; Pop; DebugEvent 70000@4; PushUndefined; Return",
       {(1u << 16) | 3, (4u << 16) | (70000 & 0xffff)}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Optimised(c.debug_info), c.code);
    EXPECT_EQ(maker.Last().lines, c.lines);
  }
}

TEST(CodeUnitLayoutTest, TheLayoutIsChosenByNestingAndLevel) {
  struct Case {
    bool nested;
    int level;
    bool optimised;
  };
  // The optimised layout needs both a nested function and a level above 0.
  const Case cases[] = {{false, 1, false}, {true, 0, false}, {true, 1, true}, {true, 2, true}};
  for (const Case& c : cases) {
    ScriptCompileArena arena;
    CompileRequest request;
    TestStrings strings;
    ScriptCodeUnit unit(&arena, &request, &strings);
    unit.CreateBuffer();
    EmitIf(&unit, &strings);
    TestRecordMaker maker;
    ScriptCompiler::Layout(unit.Buffer(), &maker, c.nested, c.level, false);
    // EmitIf has jumps, so the simple layout must begin with a holder Nop. Code without labels
    // would begin with EnsureStack in both layouts and could not tell them apart.
    EXPECT_EQ(InstructionOpcode(maker.Last().code[0]) == static_cast<unsigned>(Opcode::EnsureStack), c.optimised);
  }
}

TEST(CodeUnitMemoryTest, ExhaustedMemoryAnswersMinusTwoAndLeaksNothing) {
  size_t before = CoreAllocator::BytesInUse();
  for (bool optimised : {false, true}) {
    uint64_t failures = SweepAllocationFailures([&] {
      Status status = RecoveryFrame::Run([&] {
        ScriptCompileArena arena;
        CompileRequest request;
        TestStrings strings;
        ScriptCodeUnit unit(&arena, &request, &strings);
        TestRecordMaker maker;
        unit.CreateBuffer();
        for (int i = 0; i < 60; ++i) {
          unit.EmitGetName(0, strings.String(std::u16string(1, static_cast<char16_t>(u'a' + i % 40))));
          uint32_t skip = unit.NewLabel();
          unit.EmitJumpIfTrue(skip);
          // Adding 0.5 keeps the value from being an integer, so each round takes the three-word
          // form.
          unit.EmitValue(EngineValue::Number(i + 0.5));
          unit.Emit(Opcode::Pop);
          unit.PlaceLabel(skip);
        }
        unit.EmitReturn();
        ScriptCompiler::Layout(unit.Buffer(), &maker, true, optimised ? 1 : 0, false);
      });
      // The sweep also includes runs that succeed, so both answers are accepted, but no other
      // status is.
      EXPECT_TRUE(status == STATUS_OK || status == STATUS_NO_MEMORY) << status.Value();
    });
    // Guards against a sweep that hardly fails any allocation and so proves nothing.
    EXPECT_GT(failures, 5u);
  }
  EXPECT_EQ(CoreAllocator::BytesInUse(), before);
}

}  // namespace
