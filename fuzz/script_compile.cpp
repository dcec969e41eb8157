// Compiles and optimises arbitrary text cut into segments at places the
// input picks: the compilation ends with success or a syntax error (-4000),
// and the cut text gives the same error or the same records (code, line
// tables, fields and constants) as the text in one segment. The first byte
// picks how the rest becomes UTF-16 (one unit per byte, or per byte pair)
// and the next three where the seams fall.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/base/status/raise.h"
#include "core/script/compiler/script_compile.h"
#include "fuzz/fuzz_support.h"

namespace {

using fuzz::Check;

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

// Each record as words: its code and line table, then the fields and the
// constants (a text as its units, a nested record as its number).
class Records : public ScriptRecordMaker {
 public:
  explicit Records(Strings* strings) : strings_(strings) {}
  ScriptRecordSpace Create(uint32_t code_length, uint32_t constant_count, uint32_t stack_size,
                           uint32_t line_count) override {
    Record& record = records_.emplace_back();
    record.number = static_cast<uint32_t>(records_.size());
    record.words.assign(code_length + line_count, 0);
    record.words.push_back(stack_size);
    record.constants.assign(constant_count, {});
    return {&record, record.words.data(), record.words.data() + code_length};
  }
  EngineValue RecordValue(void* record) override {
    return EngineValue::Int32(static_cast<int32_t>(static_cast<Record*>(record)->number));
  }
  void SetConstant(void* record, uint32_t index, const EngineValue& value) override {
    std::u16string& text = static_cast<Record*>(record)->constants.at(index);
    if (value.IsString()) {
      text = u"s" + std::u16string(strings_->StringText(value));
    } else {
      text = u"r" + std::u16string(1, static_cast<char16_t>(value.AsInt32()));
    }
  }
  void SetOrigin(void* record, const EngineValue&, uint32_t function_index, uint32_t script_id,
                 uint32_t option_flags) override {
    Add(record, {function_index, script_id, option_flags});
  }
  void SetSlotInfo(void* record, const EngineValue& name, uint32_t flags, uint32_t parameter_count,
                   uint32_t slot_count, uint32_t arguments_slot) override {
    Add(record, {1, flags, parameter_count, slot_count, arguments_slot, Name(name)});
  }
  void SetParameterNames(void* record, const EngineValue& name, uint32_t flags, const EngineValue* names,
                         uint32_t parameter_count) override {
    Add(record, {2, flags, parameter_count, Name(name)});
    for (uint32_t i = 0; i < parameter_count; ++i) Add(record, {Name(names[i])});
  }
  void SetProgramFlags(void* record, uint32_t flags) override { Add(record, {3, flags}); }

  bool operator==(const Records& other) const { return records_ == other.records_; }

 private:
  struct Record {
    uint32_t number;
    std::vector<uint32_t> words;
    std::vector<std::u16string> constants;
    bool operator==(const Record&) const = default;
  };
  void Add(void* record, std::initializer_list<uint32_t> words) {
    std::vector<uint32_t>& out = static_cast<Record*>(record)->words;
    out.insert(out.end(), words);
  }
  uint32_t Name(const EngineValue& name) {
    if (!name.IsString()) return 0;
    std::u16string_view text = strings_->StringText(name);
    uint32_t hash = 1;
    for (char16_t c : text) hash = hash * 31 + c;
    return hash;
  }
  Strings* strings_;
  std::deque<Record> records_;
};

struct Outcome {
  Status status = STATUS_OK;
  int32_t error = 0;
  Records* records = nullptr;
};

void Compile(const std::vector<ScriptSourceSegment>& segments, Strings* strings, Records* records, Outcome* outcome) {
  CompileRequest request;
  ScriptPeepholeScratch scratch;
  void* program = nullptr;
  outcome->status = CompileToRecord(&request, segments.data(), static_cast<uint32_t>(segments.size()), strings,
                                    records, &scratch, &program);
  outcome->error = request.error_code;
  outcome->records = records;
  Check(outcome->status == STATUS_OK || outcome->status == STATUS_COMPILE_ERROR);
  Check((outcome->status == STATUS_OK) == (program != nullptr));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const std::u16string text = fuzz::SeamTestText(data, size);
  Strings whole_strings;
  Records whole_records(&whole_strings);
  Outcome whole;
  Compile({{text.data(), static_cast<uint32_t>(text.size())}}, &whole_strings, &whole_records, &whole);

  const std::vector<ScriptSourceSegment> segments = fuzz::CutAtSeams<ScriptSourceSegment>(text, data);
  Strings cut_strings;
  Records cut_records(&cut_strings);
  Outcome cut;
  Compile(segments, &cut_strings, &cut_records, &cut);
  Check(cut.status == whole.status);
  Check(cut.error == whole.error);
  Check(cut_records == whole_records);
  return 0;
}
