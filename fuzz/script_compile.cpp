// Compiles and optimises arbitrary text cut into segments at places the
// input picks: the compilation ends with success or a syntax error (-4000),
// and the cut text gives the same error or the same code for every function
// as the text in one segment. The first byte picks how the rest becomes UTF-16
// (one unit per byte, or per byte pair) and the next three where the seams
// fall.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "core/base/status/raise.h"
#include "core/script/compiler/script_code_layout.h"
#include "core/script/compiler/script_parser.h"
#include "core/script/compiler/script_peephole.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// Every string a cell of its own; names interned by text.
class Strings : public ScriptCompileStrings {
 public:
  EngineValue InternName(std::u16string_view name) override {
    for (auto& [text, value] : names_) {
      if (text == name) return value;
    }
    EngineValue value = MakeString(name);
    names_.emplace_back(std::u16string(name), value);
    return value;
  }
  EngineValue MakeString(std::u16string_view text) override {
    texts_.emplace_back(text);
    return EngineValue::Reference(TAG_STRING, reinterpret_cast<ScriptCell*>(&texts_.back()));
  }
  std::u16string_view StringText(const EngineValue& value) override {
    return *reinterpret_cast<std::u16string*>(value.AsCell());
  }
  EngineValue ValueName(uint32_t number) override {
    std::u16string name = u".T";
    for (int i = 0; i < 8; ++i) name += static_cast<char16_t>(u'A' + ((number >> (4 * i)) & 15));
    return InternName(name);
  }
  uint32_t NextHiddenVariable() override { return hidden_++; }

 private:
  std::deque<std::u16string> texts_;
  std::vector<std::pair<std::u16string, EngineValue>> names_;
  uint32_t hidden_ = 1;
};

class Records : public ScriptRecordMaker {
 public:
  ScriptRecordSpace Create(uint32_t code_length, uint32_t constant_count, uint32_t stack_size,
                           uint32_t line_count) override {
    std::vector<uint32_t>& record = records.emplace_back();
    record.assign(3 + code_length + line_count, 0);
    record[0] = constant_count;
    record[1] = stack_size;
    record[2] = code_length;
    return {&record, record.data() + 3, record.data() + 3 + code_length};
  }
  std::deque<std::vector<uint32_t>> records;
};

void LayOut(ScriptScope* scope, Records* records) {
  ScriptCompiler::Layout(scope->unit->Buffer(), records, scope->parent != nullptr, scope->optimisation_level, true);
  for (ScriptScope* list : {scope->declarations, scope->expressions}) {
    for (ScriptScope* child = list; child != nullptr; child = child->sibling) LayOut(child, records);
  }
}

struct Outcome {
  Status status = STATUS_OK;
  int32_t error = 0;
  std::deque<std::vector<uint32_t>> records;
};

Outcome Compile(const std::vector<ScriptSourceSegment>& segments) {
  Outcome outcome;
  ScriptCompileArena arena;
  CompileRequest request;
  Strings strings;
  ScriptParser parser(&request, segments.data(), static_cast<uint32_t>(segments.size()), &strings, &arena, false);
  outcome.status = RecoveryFrame::Run([&] {
    parser.Start();
    parser.OpenScope(nullptr, SCOPE_KIND_EXPRESSION);
    parser.BeginProgram();
  });
  if (outcome.status == STATUS_OK) outcome.status = parser.Parse();
  if (outcome.status == STATUS_OK) {
    outcome.status = RecoveryFrame::Run([&] {
      parser.EndProgram();
      parser.CloseScope();
      ScriptPeepholeScratch scratch;
      ScriptCompiler::Optimise(parser.TopScope(), &scratch);
      Records records;
      LayOut(parser.TopScope(), &records);
      outcome.records = std::move(records.records);
    });
  }
  outcome.error = request.error_code;
  Check(outcome.status == STATUS_OK || outcome.status == STATUS_COMPILE_ERROR);
  return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const bool pairs = data[0] & 1;
  std::u16string text;
  for (size_t i = 4; i < size; i += pairs ? 2 : 1) {
    if (pairs) text += static_cast<char16_t>(data[i] | (i + 1 < size ? data[i + 1] << 8 : 0));
    else text += static_cast<char16_t>(data[i]);
  }
  const Outcome whole = Compile({{text.data(), static_cast<uint32_t>(text.size())}});

  std::vector<size_t> cuts;
  for (int i = 1; i < 4; ++i) cuts.push_back(text.empty() ? 0 : data[i] % (text.size() + 1));
  std::sort(cuts.begin(), cuts.end());
  std::vector<ScriptSourceSegment> segments;
  size_t from = 0;
  for (size_t cut : cuts) {
    segments.push_back({text.data() + from, static_cast<uint32_t>(cut - from)});
    from = cut;
  }
  segments.push_back({text.data() + from, static_cast<uint32_t>(text.size() - from)});
  const Outcome cut = Compile(segments);
  Check(cut.status == whole.status);
  Check(cut.error == whole.error);
  Check(cut.records == whole.records);
  return 0;
}
