/*
 * Checks how an instruction index becomes a source line and how frames become the text of a stack
 * trace. CodeLineAt is tried on records laid out by hand, with a line table and with line markers
 * in the code. BuildStackTrace is fed from a list of prepared frames through a small walker, and
 * the exact text is compared. The last test joins both halves by compiling a real function and
 * asking GetCodeLocation where its code came from.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/base/status/raise.h"
#include "core/script/compiler/script_code_unit.h"
#include "core/script/compiler/script_compile_entry.h"
#include "core/script/interpreter/opcode.h"
#include "core/script/interpreter/script_stack_trace.h"
#include "core/script/script_string.h"

namespace {

// A record built by hand: inline code, then its line table.
struct HandRecord {
  // Eight-byte elements give the record its alignment, and resize zeroes them, so fields not set
  // by hand read as zero or null. The cell points into this buffer, so a copied HandRecord would
  // still refer to the original's storage.
  std::vector<uint64_t> storage;
  CompiledFunctionCell* cell;
  HandRecord(const std::vector<uint32_t>& code, const std::vector<uint32_t>& lines) {
    // The division rounds down, and the extra element covers the remainder.
    storage.resize((sizeof(CompiledFunctionCell) + 4 * (code.size() + lines.size())) / 8 + 1);
    cell = reinterpret_cast<CompiledFunctionCell*>(storage.data());
    // The code starts right behind the record and the line table right behind the code. CodeLineAt
    // depends on this layout to find either.
    cell->code = reinterpret_cast<uint32_t*>(cell + 1);
    cell->code_length = static_cast<uint32_t>(code.size());
    cell->line_count = static_cast<uint32_t>(lines.size());
    std::memcpy(cell->code, code.data(), 4 * code.size());
    // An empty vector may have a null data pointer, which memcpy must not be given.
    if (!lines.empty()) std::memcpy(cell->code + code.size(), lines.data(), 4 * lines.size());
  }
};

uint32_t LineMarker(uint32_t line) {
  // The opcode takes the low 8 bits, the line the next 21 and the event kind the top 3, so
  // 0x1fffff is the largest line a marker can carry.
  return static_cast<uint32_t>(Opcode::DebugEvent) | (line << 8) | (DEBUG_EVENT_LINE << 29);
}
uint32_t Nop() { return MakeInstruction(Opcode::Nop); }

TEST(CodeLineTest, TableGivesTheLastEntryNotAboveTheIndexAndTheFirstBelowAll) {
  HandRecord record(std::vector<uint32_t>(10, Nop()), {(2u << 16) | 5, (6u << 16) | 9, (7u << 16) | 70000 % 65536});
  const std::pair<uint32_t, int32_t> cases[] = {{0, 5}, {2, 5}, {5, 5}, {6, 9}, {7, 70000 % 65536}, {500, 4464}};
  for (const auto& [index, line] : cases) EXPECT_EQ(CodeLineAt(record.cell, index), line) << index;
}

TEST(CodeLineTest, WithoutTableTheNearestLineMarkerAtOrBeforeTheIndex) {
  // A debug event of another kind carries no line.
  const uint32_t other_event = static_cast<uint32_t>(Opcode::DebugEvent) | (77u << 8) | (1u << 29);
  HandRecord record({Nop(), LineMarker(3), Nop(), other_event, LineMarker(0x1fffff), Nop()}, {});
  const std::pair<uint32_t, int32_t> cases[] = {{0, -1}, {1, 3}, {3, 3}, {4, 0x1fffff}, {5, 0x1fffff}, {99, 0x1fffff}};
  for (const auto& [index, line] : cases) EXPECT_EQ(CodeLineAt(record.cell, index), line) << index;

  // Code kept apart from its record has no markers to search.
  std::vector<uint32_t> elsewhere = {LineMarker(3), Nop()};
  record.cell->code = elsewhere.data();
  EXPECT_EQ(CodeLineAt(record.cell, 1), -1);
}

class StackTraceTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(globals.Init().IsOk()); }

  // Runs the builder over the given frames and records in walked how many it took. A raised status
  // leaves the pointer null, which turns into "<raised>" and so into a plain text mismatch.
  std::u16string Trace(const std::vector<FrameLocation>& frames) {
    struct Walker : CountedFrameWalker {
      const std::vector<FrameLocation>* frames;
      size_t next = 0;
      size_t asked = 0;
      bool Next(FrameLocation* out) override {
        ++asked;
        if (next == frames->size()) return false;
        *out = (*frames)[next++];
        return true;
      }
    } walker;
    walker.frames = &frames;
    StringCell* trace = nullptr;
    EXPECT_TRUE(RecoveryFrame::Run([&] { trace = BuildStackTrace(globals, &walker); }).IsOk());
    walked = walker.next;
    return trace ? std::u16string(StringText(trace)) : u"<raised>";
  }

  ScriptCell* Name(std::u16string_view text) { return globals.identifiers.FindOrIntern(text); }

  // The kind is stored as a view, so a string passed for it must outlive the frame. A line or
  // number of -1 means there is none.
  FrameLocation Frame(std::u16string_view kind, int32_t line, std::u16string_view name = {},
                      int32_t number = -1) {
    FrameLocation frame;
    frame.kind = kind;
    frame.line = line;
    frame.address = u"http://example.test/a.html";
    frame.script_number = number;
    if (!name.empty()) frame.name = Name(name);
    return frame;
  }

  ScriptEngineGlobals globals;
  size_t walked = 0;
};

TEST_F(StackTraceTest, FrameTextsByKindLineAndName) {
  struct Case {
    FrameLocation frame;
    std::u16string_view text;
  };
  // The script part needs both a kind and a line: without either, only the function name remains.
  // With no name as well, a missing kind gives an ellipsis but a missing line gives nothing.
  // Number 0 is printed as #0, so it does not count as absent.
  const Case cases[] = {
      {Frame(u"inline", 3, {}, 2), u"  Line 3 of inline#2 script in http://example.test/a.html"},
      {Frame(u"linked", 3), u"  Line 3 of linked script http://example.test/a.html"},
      {Frame(u"inline", 12, u"f", 0), u"  Line 12 of inline#0 script in http://example.test/a.html: In function f"},
      {Frame(u"linked", -1, u"g"), u"  In function g"},
      {Frame(u"linked", -1), u""},
      {Frame({}, 4, u"h"), u"  In function h"},
      {Frame({}, 4), u"  ..."},
  };
  for (const Case& c : cases) EXPECT_EQ(Trace({c.frame}), c.text);

  // Frames follow one another; a long kind is cut to the script part's bound.
  EXPECT_EQ(Trace({Frame(u"linked", -1, u"g"), Frame(u"inline", 1, {}, 7)}),
            u"  In function g  Line 1 of inline#7 script in http://example.test/a.html");
  std::u16string long_kind(300, u'k');
  // Only the kind is cut, from 300 characters to 99; the address after it still appears whole.
  EXPECT_EQ(Trace({Frame(long_kind, 1)}),
            u"  Line 1 of " + std::u16string(99, u'k') + u" script http://example.test/a.html");
  FrameLocation long_address = Frame(u"linked", 1);
  std::u16string address(5000, u'a');
  long_address.address = address;
  // The 5000-character address cannot push the trace past 1024 characters in total.
  EXPECT_EQ(Trace({long_address}).size(), 1024u);
}

TEST_F(StackTraceTest, RunsOfAnonymousFramesGiveOneEllipsis) {
  std::vector<FrameLocation> frames(5, Frame({}, -1));
  EXPECT_EQ(Trace(frames), u"  ...");
  // A named frame ends the run, so the anonymous frames after it earn a second ellipsis.
  frames[2] = Frame({}, -1, u"f");
  EXPECT_EQ(Trace(frames), u"  ...  In function f  ...");
}

TEST_F(StackTraceTest, TraceStopsAfterTheTwentiethFrame) {
  const std::u16string one = u"  In function f";
  std::u16string twenty;
  for (int i = 0; i < 20; ++i) twenty += one;
  for (size_t count : {19u, 20u, 25u}) {
    std::vector<FrameLocation> frames(count, Frame({}, -1, u"f"));
    // The closing dots appear at exactly 20 frames too, although none follow. With 25, walked
    // stays at 20, so the builder does not take a twenty-first frame merely to learn whether there
    // is one.
    const std::u16string expected = count < 20 ? twenty.substr(0, one.size() * count) : twenty + u"\r\n...\r\n";
    EXPECT_EQ(Trace(frames), expected) << count;
    EXPECT_EQ(walked, std::min<size_t>(count, 20)) << count;
  }
}

TEST_F(StackTraceTest, LocationOfCompiledCodeCarriesItsOrigin) {
  // The padding brings the source to 2440 characters, which makes the three pieces expected below.
  std::u16string text = u"var a = 1;\nfunction f() {\n  return 2;\n}\n" + std::u16string(2400, u' ');
  ScriptSourceSegment segment{text.data(), static_cast<uint32_t>(text.size())};
  CompileSource source;
  source.globals = &globals;
  source.pieces = &segment;
  source.piece_count = 1;
  source.keep_source = true;
  source.kind = u"linked";
  source.address = u"file:///x.js";
  Own<ProgramHolder> holder;
  source.result_holder = &holder;
  CompileRequest request;
  ASSERT_TRUE(RecoveryFrame::Run([&] { CompileProgram(source, &request); }).IsOk());
  ASSERT_NE(holder, nullptr);
  const CompiledFunctionCell* program = nullptr;
  const auto* constants = static_cast<const CellArrayCell*>(holder->Program()->constants);
  // The holder gives the outer program; f's record is found among its constants. Null entries and
  // objects are ruled out before the kind is read. From here on, program means the record of f.
  for (uint32_t i = 0; i < constants->count; ++i) {
    const ScriptCell* cell = constants->Cells()[i];
    if (cell != nullptr && !cell->IsObject() && cell->Kind() == CELL_KIND_PROGRAM) {
      program = static_cast<const CompiledFunctionCell*>(cell);
    }
  }
  ASSERT_NE(program, nullptr);
  ASSERT_GT(program->line_count, 0u);

  FrameLocation location;
  GetCodeLocation(globals, program, program->code_length - 1, &location);
  EXPECT_EQ(location.kind, u"linked");
  EXPECT_EQ(location.address, u"file:///x.js");
  EXPECT_EQ(location.script_number, -1);
  EXPECT_EQ(location.serial, program->script_id);
  EXPECT_EQ(location.source_length, text.size());
  EXPECT_EQ(location.pieces->count, 3u);
  EXPECT_FALSE(location.function_body);
  // Find does not add the name, so this also shows that compiling interned it.
  EXPECT_EQ(location.name, globals.identifiers.Find(u"f"));
  EXPECT_EQ(location.reserved[0], -1);
  EXPECT_EQ(location.reserved[1], -1);
  const uint32_t* lines = program->code + program->code_length;
  EXPECT_EQ(location.line, static_cast<int32_t>(lines[program->line_count - 1] & 0xffff));
  EXPECT_EQ(location.line, 3);

  // Code without information keeps only its name and line.
  HandRecord bare({LineMarker(8)}, {});
  bare.cell->name = globals.identifiers.FindOrIntern(std::u16string_view(u"g"));
  // The location still carries the values of f, so the empty kind and null pieces below show that
  // the call resets what it cannot fill.
  GetCodeLocation(globals, bare.cell, 0, &location);
  EXPECT_EQ(location.line, 8);
  EXPECT_EQ(location.name, bare.cell->name);
  EXPECT_TRUE(location.kind.empty());
  EXPECT_EQ(location.pieces, nullptr);
}

}  // namespace
