/*
 * Builds script program files in memory, loads them and checks whether each is accepted, refused
 * or reported as out of memory. A Writer takes compiled functions or hand-written entries, then
 * the header, and Finish completes the file with the settings the loader will use. The fixture's
 * Load feeds those bytes to ScriptProgramFile::Load in small pieces and keeps an accepted program
 * in held, where tests run or inspect it. The digest function is static state of the loader, so it
 * must be set before any load and is cleared after each test. Expected answers are partly plain
 * numbers: 0 for LOADED and -1 for a refusal.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/base/records/chunked_buffer.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/script/compiler/script_compile_entry.h"
#include "core/script/compiler/script_program_file.h"
#include "core/script/interpreter/opcode.h"
#include "core/script/tests/program_file_writer.h"
#include "core/script/testing/script_test_shell.h"

namespace {

using program_file_testing::TestSettings;
using program_file_testing::Writer;

// Short form for writing code words by hand; instructions without an operand carry 0.
constexpr uint32_t W(Opcode op, uint32_t operand = 0) { return MakeInstruction(op, operand); }

class ProgramFileTest : public ::testing::Test {
 protected:
  void SetUp() override { ScriptProgramFile::SetMd5(&program_file_testing::EvpMd5); }
  // Runs after a failed assertion too, so no test inherits the digest function from the one
  // before.
  void TearDown() override { ScriptProgramFile::SetMd5(nullptr); }

  int Load(std::string_view file, const ScriptProgramFileSettings& settings = TestSettings()) {
    ChunkedBuffer buffer;
    // Small appends put chunk seams inside the fields.
    for (size_t at = 0; at < file.size(); at += 3) {
      // The last piece may be shorter: 10 bytes go in as 3, 3, 3 and 1. An empty file appends
      // nothing, so the loader gets an empty buffer.
      EXPECT_TRUE(buffer.Append(reinterpret_cast<const uint8_t*>(file.data()) + at, std::min<size_t>(3, file.size() - at)).IsOk());
    }
    // Drops the program of an earlier load first, so a test cannot take it for the result of this
    // one. Pointers got from the old holder must not be used after this.
    held.reset();
    return ScriptProgramFile::Load(shell.g, settings, &buffer, &held);
  }

  // A file of one top-level entry written by the body.
  template <class Body>
  static std::string File(Body body, std::string_view header = "NIMBO-VMX/0.2/0.0\n") {
    // The body is written before the header, and Finish comes last.
    Writer w;
    body(w);
    w.Header(header);
    // Load uses the same settings by default, so a refusal of such a file comes from its header or
    // body and not from its digest.
    return w.Finish(TestSettings());
  }

  static void Plain(Writer& w) {
    // The smallest working program: reserve one stack place, push undefined, return it.
    const uint32_t code[] = {W(Opcode::EnsureStack, 1), W(Opcode::PushUndefined), W(Opcode::Return)};
    // The arguments after the code are its length in words, its stack size and its number of
    // constants.
    w.Entry(code, 3, 1, 0);
  }

  script_testing::Shell shell;
  // Declared after shell, so it is destroyed first and the loaded program goes while the globals
  // it was loaded into still exist.
  Own<ProgramHolder> held;
};

TEST_F(ProgramFileTest, CompiledProgramsRunTheSameAfterAWriteAndALoad) {
  ASSERT_TRUE(shell.ready);
  const char* programs[] = {
      "var s = 0; for (var i = 0; i < 10; i++) s += i; s",
      "function f(a, b) { var c = a * b; return c + arguments.length; } f(6, 7)",
      "var o = {x: 'caf\\u00e9 \\u4e2d', y: [1, 2.5]}; o.x + o.y[1]",
      "function outer(n) { return function (k) { return n + k; }; } outer(40)(2)",
      "try { throw 'e'; } catch (e) { 'caught ' + e } finally { 1 }",
      "var t = 0; switch (3) { case 1: t = 1; break; case 3: t = 3; } t + typeof undefined",
      "with ({z: 5}) { z * 2 }",
  };
  for (const char* text : programs) {
    SCOPED_TRACE(text);
    // The expected result comes from running the source directly, so the table needs no answers of
    // its own. The second program, for example, gives 6 * 7 + 2 = 44 both ways.
    const std::string expected = shell.Evaluate(text, 1000000, false);
    CompiledFunctionCell* compiled = shell.CompileText(text);
    ASSERT_NE(compiled, nullptr);
    Writer w;
    w.Record(compiled);
    w.Header();
    ASSERT_EQ(Load(w.Finish(TestSettings())), ScriptProgramFile::LOADED);
    EXPECT_EQ(shell.EvaluateProgram(held->Program(), 1000000, true), expected);
  }
}

TEST_F(ProgramFileTest, OnlyASwitchedOnDeploymentWithAKeyLoads) {
  const std::string file = File(Plain);
  EXPECT_EQ(Load(file), ScriptProgramFile::LOADED);
  // Each case starts from fresh test settings, so a refusal can be traced to the single field
  // changed.
  ScriptProgramFileSettings settings = TestSettings();
  settings.enabled = false;
  EXPECT_EQ(Load(file, settings), ScriptProgramFile::REFUSED);
  EXPECT_EQ(Load(file, ScriptProgramFileSettings{}), ScriptProgramFile::REFUSED);
  settings = TestSettings();
  settings.has_key = false;
  EXPECT_EQ(Load(file, settings), ScriptProgramFile::REFUSED);
  settings = TestSettings();
  // Flips one bit of the key, while the file was finished with the unchanged key.
  settings.key[31] ^= 1;
  EXPECT_EQ(Load(file, settings), ScriptProgramFile::REFUSED);
  // With no digest function set, even the file that loaded above must be refused.
  ScriptProgramFile::SetMd5(nullptr);
  EXPECT_EQ(Load(file), ScriptProgramFile::REFUSED);
}

TEST_F(ProgramFileTest, HeaderVersionsAndLineLength) {
  // The plain header line has 18 characters, so this is 238 zeros. Put in front of a version
  // number they make a line of exactly 256 characters, newline included, which loads; one more
  // zero makes 257, which is refused.
  const std::string zeros(256 - std::string_view("NIMBO-VMX/0.2/0.0\n").size(), '0');
  // The last row uses 4294967296, which is 2^32: a version number that wrapped to 32 bits would
  // become 0 and pass as the accepted 0.2.
  struct Row {
    std::string header;
    int answer;
  } rows[] = {
      {"NIMBO-VMX/0.2/0.0\n", 0},  {"NIMBO-VMX/0.0/0.0\n", 0},  {"NIMBO-VMX/0.3/0.0\n", -1},
      {"NIMBO-VMX/1.0/0.0\n", -1}, {"NIMBO-VMX/0.0/0.1\n", -1}, {"NIMBO-VMX/0.2/0.0 \n", -1},
      {"NIMBO-VMX/0.2/0\n", -1},   {"NIMBO-VMX/0.2/0.\n", -1},  {"nimbo-vmx/0.2/0.0\n", -1},
      {"NIMBO-VMX/0.2/0.0", -1},   {"NIMBO-VMX/" + zeros + "0.2/0.0\n", 0},
      {"NIMBO-VMX/0" + zeros + "0.2/0.0\n", -1},
      {"NIMBO-VMX/4294967296.2/0.0\n", -1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.header);
    EXPECT_EQ(Load(File(Plain, row.header)), row.answer);
  }
}

TEST_F(ProgramFileTest, TheTailIsTheTrailerAPadToAnEvenOffsetAndTheLowercaseDigest) {
  Writer w;
  Plain(w);
  w.Header();
  // Header 18 bytes, entry 24: the trailer ends at 49, so a pad follows.
  const std::string body = w.bytes + "\nNIMBO\n";
  ASSERT_EQ(body.size() % 2, 1u);
  const std::string padded = body + "P";
  // The digest covers everything before it, the pad included. The wrong layouts below get a digest
  // computed over their own bytes, so the layout is the only thing wrong with them.
  EXPECT_EQ(Load(padded + Writer::DigestText(TestSettings(), padded)), 0);
  EXPECT_EQ(Load(body + Writer::DigestText(TestSettings(), body)), -1) << "digest at an odd offset";
  // A second pad byte moves the digest from offset 50 to 51, which is odd again.
  const std::string twice = padded + "P";
  EXPECT_EQ(Load(twice + Writer::DigestText(TestSettings(), twice)), -1);
  std::string upper = Writer::DigestText(TestSettings(), padded);
  for (char& c : upper) c = static_cast<char>(toupper(c));
  // A digest made only of digits would not change in upper case, and the next check would then
  // prove nothing.
  ASSERT_NE(upper, Writer::DigestText(TestSettings(), padded));
  EXPECT_EQ(Load(padded + upper), -1);
  const std::string good = padded + Writer::DigestText(TestSettings(), padded);
  // One character too many, then one too few: the digest must end exactly where the file ends.
  EXPECT_EQ(Load(good + "0"), -1);
  EXPECT_EQ(Load(good.substr(0, good.size() - 1)), -1);
  // Has the length of the right trailer, so the pad and the even offset stay correct.
  const std::string wrong_trailer = w.bytes + "\nNIMBI\nP";
  EXPECT_EQ(Load(wrong_trailer + Writer::DigestText(TestSettings(), wrong_trailer)), -1);
  EXPECT_EQ(Load(""), -1);
}

// A top-level entry whose one constant is a nested function written by fn.
template <class Nested>
void WithNested(Writer& w, Nested nested) {
  const uint32_t code[] = {W(Opcode::EnsureStack, 1), W(Opcode::NewClosure, 0), W(Opcode::Return)};
  // Announces one constant, so nested must write exactly one, directly after this entry;
  // NewClosure 0 refers to it.
  w.Entry(code, 3, 1, 1);
  nested(w);
}

// Writes an unnamed nested function. The low 16 bits of the word are the parameter count, and bit
// 0x10000 says that a word of slots follows in place of parameter names.
void SlotFunction(Writer& w, uint32_t word, uint32_t slots) {
  w.Byte('A');
  w.Word(word);
  if (word & 0x10000) w.Word(slots);
  const uint32_t code[] = {W(Opcode::EnsureStack, 1), W(Opcode::PushUndefined), W(Opcode::Return)};
  w.Entry(code, 3, 1, 0);
}

TEST_F(ProgramFileTest, NestedFunctionsKeepTheirSlotsAndNames) {
  ASSERT_EQ(Load(File([](Writer& w) { WithNested(w, [](Writer& v) { SlotFunction(v, 0x00010002, 0x0003FFFF); }); })),
            0);
  // The word 0x00010002 gives two parameters. The slots word 0x0003FFFF splits into 3 slots in its
  // high half and 0xFFFF as the arguments slot in its low half.
  auto* nested = static_cast<CompiledFunctionCell*>(
      static_cast<const CellArrayCell*>(held->Program()->constants)->Cells()[0]);
  EXPECT_EQ(nested->flags & 0xFF, 1);
  EXPECT_EQ(nested->parameter_count, 2);
  EXPECT_EQ(nested->slot_count, 3);
  EXPECT_EQ(nested->arguments_slot, 0xFFFF);
  EXPECT_EQ(held->Program()->flags & 0xFF, 0);

  ASSERT_EQ(Load(File([](Writer& w) {
              WithNested(w, [](Writer& v) {
                // A record of type N has the function's own name before the word. The word 2 lacks
                // bit 0x10000, so two parameter names follow it.
                v.Byte('N');
                v.Text(u"f", 'y', 'Y', true);
                v.Word(0x00000002);
                v.Text(u"a", 'y', 'Y', true);
                v.Text(u"\u4e2d", 'y', 'Y', true);
                const uint32_t code[] = {W(Opcode::EnsureStack, 0), W(Opcode::Return)};
                v.Entry(code, 2, 0, 0);
              });
            })),
            -1)
      << "Return with nothing on the stack";
}

// One fixture for each check of the verifier and the reader; each is a
// working file but for the one thing it shows.
TEST_F(ProgramFileTest, TheVerifierRefusesEachFault) {
  // The code is captured by value because the rows run later, when the list passed in is gone. The
  // default stack size of 2 matches ENSURE.
  auto code_of = [](std::vector<uint32_t> code, uint32_t stack = 2) {
    return [code, stack](Writer& w) { w.Entry(code.data(), static_cast<uint32_t>(code.size()), stack, 0); };
  };
  // These are constant expressions, so the lambdas below can use them without capturing them.
  const uint32_t ENSURE = W(Opcode::EnsureStack, 2);
  const uint32_t UNDEF = W(Opcode::PushUndefined);
  const uint32_t RET = W(Opcode::Return);
  // Jump operands count words from the next instruction, and PushDouble is followed by two payload
  // words. So Jump 1 before a PushDouble lands on its first payload word, and JumpIfFalse 1 skips
  // a single push, which makes the two paths meet with depths that differ by one.
  struct Row {
    const char* fault;
    std::function<void(Writer&)> body;
  } rows[] = {
      {"a value that is no instruction", code_of({ENSURE, 60, UNDEF, RET})},
      {"an opcode past the table", code_of({ENSURE, 250, UNDEF, RET})},
      {"NativeStep", code_of({ENSURE, W(Opcode::NativeStep, 1), UNDEF, RET})},
      {"ReturnFromNative", code_of({ENSURE, W(Opcode::ReturnFromNative), UNDEF, RET})},
      {"a library-only instruction", code_of({ENSURE, UNDEF, W(Opcode::StringLength), RET})},
      {"a holder that is no holder word", code_of({ENSURE, W(Opcode::JumpFar, 3), UNDEF, UNDEF, RET})},
      {"a holder past the end", code_of({ENSURE, W(Opcode::JumpFar, 9), UNDEF, RET})},
      {"a holder's target in a payload",
       code_of({ENSURE, W(Opcode::JumpFar, 2), W(Opcode::Nop, 4), W(Opcode::PushDouble), 0, 0, RET})},
      {"a push before any EnsureStack", code_of({UNDEF, RET})},
      {"a push past a later, smaller EnsureStack",
       code_of({ENSURE, UNDEF, W(Opcode::EnsureStack, 0), UNDEF, W(Opcode::Pop), RET})},
      {"EnsureStack past the limit", code_of({W(Opcode::EnsureStack, 0x10000), UNDEF, RET})},
      {"two depths where paths meet",
       code_of({ENSURE, UNDEF, W(Opcode::JumpIfFalse, 1), UNDEF, UNDEF, RET})},
      {"depth above EnsureStack", code_of({ENSURE, UNDEF, UNDEF, UNDEF, RET})},
      {"depth below zero", code_of({ENSURE, W(Opcode::Pop), UNDEF, RET})},
      {"a rearrangement reading below the frame",
       code_of({ENSURE, UNDEF, W(Opcode::SinkTop4), RET})},
      {"a binary operator with one operand", code_of({ENSURE, UNDEF, W(Opcode::Add), RET})},
      {"depth below zero on a jump's path",
       code_of({ENSURE, UNDEF, W(Opcode::JumpIfFalse, 1), UNDEF, W(Opcode::Pop), W(Opcode::Pop), UNDEF, RET})},
      {"a jump past the end", code_of({ENSURE, W(Opcode::Jump, 5), UNDEF, RET})},
      {"a jump back before the start", code_of({ENSURE, W(Opcode::JumpBack, 3), UNDEF, RET})},
      {"a jump into a payload", code_of({ENSURE, W(Opcode::Jump, 1), W(Opcode::PushDouble), 0, 0, RET})},
      {"a payload cut by the end", code_of({ENSURE, W(Opcode::PushDouble), 0})},
      {"falling off the end", code_of({ENSURE, UNDEF})},
      {"an empty code", code_of({}, 0)},
      {"a string operand past the constants", code_of({ENSURE, W(Opcode::PushStringConstant, 0), RET})},
      {"a closure of a string",
       [](Writer& w) {
         const uint32_t code[] = {ENSURE, W(Opcode::NewClosure, 0), RET};
         w.Entry(code, 3, 2, 1);
         w.Text(u"x", 's', 'S', true);
       }},
      {"a closure of a name",
       [](Writer& w) {
         const uint32_t code[] = {ENSURE, W(Opcode::NewClosure, 0), RET};
         w.Entry(code, 3, 2, 1);
         w.Text(u"x", 'y', 'Y', true);
       }},
      {"a name operand naming a function",
       [](Writer& w) {
         const uint32_t code[] = {ENSURE, W(Opcode::GetName, 0), RET};
         w.Entry(code, 3, 2, 1);
         // With word 0 there are neither parameters nor slots, so the inner entry follows
         // directly.
         w.Byte('A');
         w.Word(0);
         const uint32_t inner[] = {W(Opcode::EnsureStack, 1), UNDEF, RET};
         w.Entry(inner, 3, 1, 0);
       }},
      {"an unknown constant type",
       [](Writer& w) {
         // The code never uses its constant, so the refusal must come from reading the constants.
         const uint32_t code[] = {ENSURE, UNDEF, RET};
         w.Entry(code, 3, 2, 1);
         w.Byte('n');
       }},
      {"a stack size past the limit", code_of({ENSURE, UNDEF, RET}, 0x10000)},
      {"a code length past the bytes left",
       [](Writer& w) {
         // This many words take 0xFFFFFFFC bytes, the largest word count whose size in bytes still
         // fits in 32 bits.
         w.Word(0x3FFFFFFF);
         w.Word(0);
         w.Word(1);
       }},
      {"a constant count past the bytes left",
       [](Writer& w) {
         w.Word(0);
         w.Word(0xFFFFFFFF);
         w.Word(1);
       }},
      {"a 16-bit text past the bytes left",
       [](Writer& w) {
         const uint32_t code[] = {ENSURE, UNDEF, RET};
         w.Entry(code, 3, 2, 1);
         w.Byte('S');
         // The length is written by hand with no characters after it.
         w.Word(0x7FFFFFFF);
       }},
      {"native flag", [](Writer& w) { WithNested(w, [](Writer& v) { SlotFunction(v, 0x00400000, 0); }); }},
      {"trust bits", [](Writer& w) { WithNested(w, [](Writer& v) { SlotFunction(v, 0x03000000, 0); }); }},
      {"slots below the parameters",
       [](Writer& w) { WithNested(w, [](Writer& v) { SlotFunction(v, 0x00010003, 0x0002FFFF); }); }},
      {"arguments slot past the slots",
       [](Writer& w) { WithNested(w, [](Writer& v) { SlotFunction(v, 0x00010001, 0x00020002); }); }},
      {"parameter names past the bytes left",
       [](Writer& w) { WithNested(w, [](Writer& v) { SlotFunction(v, 0x0000FFFF, 0); }); }},
  };
  // Among the rows, 0x00010003 with 0x0002FFFF asks for three parameters in two slots, and
  // 0x00020002 names arguments slot 2 where only slots 0 and 1 exist.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.fault);
    // File gives every row a valid header and digest, so only the body can cause the refusal.
    EXPECT_EQ(Load(File(row.body)), ScriptProgramFile::REFUSED);
  }
}

void Nest(Writer& w, int levels) {
  const uint32_t closure[] = {W(Opcode::EnsureStack, 1), W(Opcode::NewClosure, 0), W(Opcode::Return)};
  const uint32_t leaf[] = {W(Opcode::EnsureStack, 1), W(Opcode::PushUndefined), W(Opcode::Return)};
  for (int i = 0; i < levels; ++i) {
    w.Entry(closure, 3, 1, 1);
    // Opens a function without parameters whose entry is written by the next turn or, after the
    // last one, by the leaf. Two levels give closure, closure, leaf; zero levels give just the
    // leaf.
    w.Byte('A');
    w.Word(0);
  }
  w.Entry(leaf, 3, 1, 0);
}

TEST_F(ProgramFileTest, NestingIsBounded) {
  // The limit itself must load and one level more must not, counting the functions below the
  // top-level entry.
  EXPECT_EQ(Load(File([](Writer& w) { Nest(w, ScriptProgramFile::MAX_NESTING); })), 0);
  EXPECT_EQ(Load(File([](Writer& w) { Nest(w, ScriptProgramFile::MAX_NESTING + 1); })), -1);
}

TEST_F(ProgramFileTest, OutOfMemoryAnywhereIsReported) {
  ASSERT_TRUE(shell.ready);
  CompiledFunctionCell* compiled = shell.CompileText("function f(a) { return 'x' + a; } f(1)");
  Writer w;
  w.Record(compiled);
  w.Header();
  // Built before the sweep, so the failing allocations hit only the appends and the load.
  const std::string file = w.Finish(TestSettings());
  const uint64_t failures = SweepAllocationFailures([&] {
    ChunkedBuffer buffer;
    // A failed append is not the loader's answer, so this run ends without a check.
    if (!buffer.Append(reinterpret_cast<const uint8_t*>(file.data()), file.size()).IsOk()) return;
    Own<ProgramHolder> result;
    const int answer = ScriptProgramFile::Load(shell.g, TestSettings(), &buffer, &result);
    // A refusal here would mean that a lack of memory was mistaken for a bad file.
    EXPECT_TRUE(answer == ScriptProgramFile::LOADED || answer == ScriptProgramFile::NO_MEMORY) << answer;
    // The holder is set exactly when the load succeeds, so a failed load hands out no partial
    // program.
    EXPECT_EQ(answer == ScriptProgramFile::LOADED, result != nullptr);
  });
  // Shows that allocations really failed during the sweep; with none, the checks above would prove
  // little.
  EXPECT_GT(failures, 3u);
}

}  // namespace
