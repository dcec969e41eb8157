/*
 * Finds the source line of running script code and writes stack-trace text from the frames a
 * walker hands out. GetCodeLocation fills a FrameLocation from a code cell, with the line from
 * CodeLineAt and the origin from the script information. BuildStackTrace pulls such records until
 * the walker ends or the limit is reached, has FrameText lay each out in a bounded buffer on the
 * stack, and appends the result to one string cell.
 */
#include "core/script/interpreter/script_stack_trace.h"

#include <algorithm>

#include "core/base/strings/integer_text.h"
#include "core/script/compiler/script_code_unit.h"
#include "core/script/compiler/script_compile_entry.h"
#include "core/script/interpreter/opcode.h"
#include "core/script/script_identifier.h"
#include "core/script/script_string.h"

namespace {

constexpr size_t LINE_LIMIT = 1024;
constexpr size_t SCRIPT_PART_LIMIT = 100;

// Text cut at its bound rather than grown.
template <size_t N>
class CutText {
 public:
  void Add(std::u16string_view text) noexcept {
    // length_ never passes N, so the subtraction cannot wrap; a full buffer takes 0 more units.
    const size_t take = std::min(text.size(), N - length_);
    std::copy_n(text.data(), take, chars_ + length_);
    length_ += take;
  }
  void Add(std::string_view text) noexcept {
    for (char c : text) {
      if (length_ == N) return;
      // The step through unsigned char stops sign extension: byte 0xE9 becomes 0x00E9, not 0xFFE9.
      chars_[length_++] = static_cast<char16_t>(static_cast<unsigned char>(c));
    }
  }
  void AddDecimal(int32_t value) noexcept {
    uni_char digits[DECIMAL_TEXT_SIZE];
    const int count = FormatDecimal(value, digits);
    Add(std::u16string_view(digits, static_cast<size_t>(count)));
  }
  std::u16string_view View() const noexcept { return {chars_, length_}; }

 private:
  char16_t chars_[N];
  size_t length_ = 0;
};

std::u16string_view NameText(const ScriptCell* name) noexcept {
  if (name == nullptr) return {};
  if (name->Kind() == CELL_KIND_IDENTIFIER) return static_cast<const ScriptIdentifier*>(name)->Text();
  if (name->Kind() == CELL_KIND_STRING) return StringText(static_cast<const StringCell*>(name));
  return {};
}

void FrameText(const FrameLocation& frame, CutText<LINE_LIMIT>* out) {
  const std::u16string_view name = NameText(frame.name);
  // Without a kind the frame is named by its function alone.
  if (frame.line >= 0 && !frame.kind.empty()) {
    const bool inline_script = frame.kind == u"inline";
    CutText<SCRIPT_PART_LIMIT> script;
    script.Add(" ");
    script.Add(frame.kind);
    if (inline_script) {
      script.Add("#");
      script.AddDecimal(frame.script_number);
    }
    out->Add("  Line ");
    out->AddDecimal(frame.line);
    out->Add(" of");
    out->Add(script.View());
    out->Add(" script ");
    if (inline_script) out->Add("in ");
    out->Add(frame.address);
    if (!name.empty()) out->Add(": In function ");
  } else if (!name.empty()) {
    out->Add("  In function ");
  }
  out->Add(name);
}

}  // namespace

int32_t CodeLineAt(const CompiledFunctionCell* code, uint32_t instruction_index) noexcept {
  if (code->line_count > 0) {
    const uint32_t* lines = code->code + code->code_length;
    uint32_t chosen = lines[0];
    for (uint32_t i = 0; i < code->line_count && (lines[i] >> 16) <= instruction_index; ++i) chosen = lines[i];
    return static_cast<int32_t>(chosen & 0xffff);
  }
  // Code kept in a holder of its own carries no markers to read.
  if (code->code != reinterpret_cast<const uint32_t*>(code + 1)) return -1;
  // Testing before the decrement lets the unsigned counter visit index 0 and then stop.
  for (uint32_t i = std::min(instruction_index + 1, code->code_length); i-- > 0;) {
    const InstructionWord word = code->code[i];
    if (InstructionOpcode(word) == static_cast<unsigned>(Opcode::DebugEvent) && EventKindOperand(word) == DEBUG_EVENT_LINE) {
      return static_cast<int32_t>(PositionOperand(word));
    }
  }
  return -1;
}

void GetCodeLocation(ScriptEngineGlobals& globals, const CompiledFunctionCell* code, uint32_t instruction_index,
                     FrameLocation* out) noexcept {
  *out = FrameLocation();
  // Name and line are set before the script information is read, so they survive when that fails;
  // the kind then stays empty and FrameText writes the name alone.
  out->name = code->name;
  out->line = CodeLineAt(code, instruction_index);
  ScriptInfoFields fields;
  if (!ReadScriptInfo(globals, code->source_info, &fields)) return;
  if (fields.address != nullptr) out->address = StringText(fields.address);
  if (fields.kind != nullptr) out->kind = StringText(fields.kind);
  out->script_number = static_cast<int32_t>(fields.script_number);
  out->serial = fields.serial;
  out->function_body = !fields.program;
  out->pieces = fields.pieces;
  out->source_length = fields.source_length;
}

StringCell* BuildStackTrace(ScriptEngineGlobals& globals, CountedFrameWalker* frames) {
  StringCell* trace = MakeStringOfLength(globals, 0);
  bool in_anonymous_run = false;
  FrameLocation frame;
  for (int counted = 1; frames->Next(&frame); ++counted) {
    // Neighbouring frames with neither kind nor name share one "  ...", yet each still counts
    // toward the limit.
    if (frame.kind.empty() && frame.name == nullptr) {
      if (!in_anonymous_run) AppendChars8(globals.heap, trace, "  ...");
      in_anonymous_run = true;
    } else {
      in_anonymous_run = false;
      CutText<LINE_LIMIT> text;
      FrameText(frame, &text);
      AppendChars(globals.heap, trace, text.View());
    }
    if (counted == STACK_TRACE_FRAME_LIMIT) {
      AppendChars8(globals.heap, trace, "\r\n...\r\n");
      break;
    }
  }
  return trace;
}
