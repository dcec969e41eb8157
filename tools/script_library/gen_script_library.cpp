// Compiles the built-in library's script sources (core/script/library/*.js)
// with the engine's own compiler in its library-build mode and writes the
// C++ file of instruction words, token lists and one builder per slot that
// the engine builds its library from. It is made from the compiler's sources
// alone, so a stale or broken generated file cannot stop it.
//
//   gen_script_library LIBRARY_DIR OUTPUT        write OUTPUT
//   gen_script_library --check LIBRARY_DIR FILE  fail when FILE differs
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/status/raise.h"
#include "core/script/compiler/script_compile.h"
#include "core/script/compiler/script_scope.h"
#include "core/script/script_cell.h"

namespace {

constexpr int kSlotCount = 168;
// Built by the engine from their two words.
constexpr int kFunctionPrototypeSlot = 72;
constexpr int kConstructSlot = 73;
constexpr uint32_t kOptionFlags = 0x320;

// The Part's flag words of a library function: ordinary, with nested
// closures, eval and Function, the error constructor.
bool IsLibraryFlagWord(uint32_t flags) { return flags == 5 || flags == 1 || flags == 2 || flags == 7; }

struct Text : ScriptCell {
  bool name = false;
  std::u16string text;
};

struct Record : ScriptCell {
  std::vector<uint32_t> code;
  std::vector<uint32_t> lines;
  std::vector<EngineValue> constants;
  uint32_t stack_size = 0;
  uint32_t flags = 0;
  uint32_t parameter_count = 0;
  uint32_t slot_count = 0;
  uint32_t arguments_slot = 0xffff;
  bool slot_mode = false;
  std::vector<EngineValue> parameter_names;
  EngineValue name;
};

class Strings final : public ScriptCompileStrings {
 public:
  EngineValue InternName(std::u16string_view text) override {
    auto found = names_.find(std::u16string(text));
    if (found != names_.end()) return EngineValue::Reference(TAG_STRING, found->second);
    Text* cell = Make(text, true);
    names_.emplace(std::u16string(text), cell);
    return EngineValue::Reference(TAG_STRING, cell);
  }
  EngineValue MakeString(std::u16string_view text) override {
    return EngineValue::Reference(TAG_STRING, Make(text, false));
  }
  std::u16string_view StringText(const EngineValue& value) override {
    return static_cast<Text*>(value.AsCell())->text;
  }
  EngineValue ValueName(uint32_t number) override {
    std::u16string text = u".T";
    for (int k = 0; k < 8; ++k) text += static_cast<char16_t>(u'A' + ((number >> (4 * k)) & 15));
    return InternName(text);
  }
  uint32_t NextHiddenVariable() override { return ++hidden_; }

 private:
  Text* Make(std::u16string_view text, bool name) {
    cells_.emplace_back();
    cells_.back().name = name;
    cells_.back().text = std::u16string(text);
    return &cells_.back();
  }
  std::deque<Text> cells_;
  std::map<std::u16string, Text*> names_;
  uint32_t hidden_ = 0;
};

class Records final : public ScriptRecordMaker {
 public:
  ScriptRecordSpace Create(uint32_t code_length, uint32_t constant_count, uint32_t stack_size,
                           uint32_t line_count) override {
    records_.emplace_back(std::make_unique<Record>());
    Record* r = records_.back().get();
    r->code.assign(code_length, 0);
    r->lines.assign(line_count, 0);
    r->constants.assign(constant_count, EngineValue::Undefined());
    r->stack_size = stack_size;
    return {r, r->code.data(), r->lines.data()};
  }
  EngineValue RecordValue(void* record) override {
    return EngineValue::Reference(TAG_CELL, static_cast<Record*>(record));
  }
  void SetConstant(void* record, uint32_t index, const EngineValue& value) override {
    static_cast<Record*>(record)->constants[index] = value;
  }
  void SetOrigin(void*, const EngineValue&, uint32_t, uint32_t, uint32_t) override {}
  void SetSlotInfo(void* record, const EngineValue& name, uint32_t flags, uint32_t parameter_count,
                   uint32_t slot_count, uint32_t arguments_slot) override {
    Record* r = static_cast<Record*>(record);
    r->name = name;
    r->flags = flags & ~kOptionFlags;
    r->parameter_count = parameter_count;
    r->slot_count = slot_count;
    r->arguments_slot = arguments_slot;
    r->slot_mode = true;
  }
  void SetParameterNames(void* record, const EngineValue& name, uint32_t flags, const EngineValue* names,
                         uint32_t parameter_count) override {
    Record* r = static_cast<Record*>(record);
    r->name = name;
    r->flags = flags & ~kOptionFlags;
    r->parameter_count = parameter_count;
    r->parameter_names.assign(names, names + parameter_count);
  }
  void SetProgramFlags(void* record, uint32_t flags) override { static_cast<Record*>(record)->flags = flags; }

 private:
  std::vector<std::unique_ptr<Record>> records_;
};

// Predefined name n is token 1001 + n: the lists in slot order, the
// placeholders filled with the private-slot names.
std::map<std::u16string, uint32_t> PredefinedTokens() {
  static const char* const kNames[] = {
#define PREDEFINED_NAME(text) text,
#define PREDEFINED_RESERVED(text) text,
#include "core/script/predefined_names.def"
#undef PREDEFINED_NAME
#undef PREDEFINED_RESERVED
  };
  static const char* const kPrivate[] = {
#define PRIVATE_NAME(text) text,
#include "core/script/private_names.def"
#undef PRIVATE_NAME
  };
  std::map<std::u16string, uint32_t> tokens;
  size_t placeholder = 0;
  for (size_t n = 0; n < std::size(kNames); ++n) {
    std::string text = kNames[n];
    if (text.empty()) text = kPrivate[placeholder++];
    tokens.emplace(std::u16string(text.begin(), text.end()), static_cast<uint32_t>(1001 + n));
  }
  return tokens;
}

[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "gen_script_library: %s\n", message.c_str());
  std::exit(1);
}

std::string Narrow(std::u16string_view text) { return std::string(text.begin(), text.end()); }

bool IsAscii(std::u16string_view text) {
  return std::all_of(text.begin(), text.end(), [](char16_t c) { return c != 0 && c < 0x80; });
}

std::string Quoted(std::u16string_view text) {
  bool wide = !IsAscii(text);
  std::string out = wide ? "u\"" : "\"";
  for (char16_t c : text) {
    if (c == 0) Fail("a text of the library holds a zero character");
    char buffer[16];
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7f) {
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else {
      std::snprintf(buffer, sizeof buffer, wide ? "\\u%04X" : "\\x%02X\"\"", static_cast<unsigned>(c));
      out += buffer;
    }
  }
  return out + "\"";
}

class Writer {
 public:
  Writer() : predefined_(PredefinedTokens()) {}

  // The builder of a record and of the records nested in it; answers its name.
  std::string Emit(Record* r, const std::string& name) {
    std::vector<std::string> tokens;
    if (r->slot_mode) {
      tokens.push_back("6");
      tokens.push_back(std::to_string(r->slot_count));
      tokens.push_back(std::to_string(r->arguments_slot));
    } else {
      tokens.push_back("7");
      for (const EngineValue& value : r->parameter_names) AddText(value, &tokens);
    }
    int nested = 0;
    for (const EngineValue& value : r->constants) {
      if (value.Tag() == TAG_CELL) {
        std::string inner = Emit(static_cast<Record*>(value.AsCell()), name + "_" + std::to_string(++nested));
        tokens.push_back("5");
        tokens.push_back("W(&" + inner + ")");
      } else if (value.IsString()) {
        AddText(value, &tokens);
      } else {
        Fail(name + ": a constant that is neither a text nor a function");
      }
    }
    tokens.push_back("8");
    if (r->code.empty() || (r->code[0] & 0xff) != static_cast<uint32_t>(Opcode::EnsureStack) ||
        (r->code[0] >> 8) != r->stack_size) {
      Fail(name + ": the code does not begin with EnsureStack of its stack size");
    }
    std::ostringstream out;
    out << "const uint32_t CODE_" << name << "[] = {";
    for (size_t i = 0; i < r->code.size(); ++i) {
      char word[16];
      std::snprintf(word, sizeof word, "0x%08X", r->code[i]);
      out << (i % 8 == 0 ? "\n    " : " ") << word << ",";
    }
    out << "\n};\nconst LibraryWord TOKENS_" << name << "[] = {";
    size_t column = 1000;
    for (const std::string& token : tokens) {
      if (column + token.size() + 2 > 110) {
        out << "\n   ";
        column = 3;
      }
      out << " " << token << ",";
      column += token.size() + 2;
    }
    out << "\n};\nCompiledFunctionCell* Build_" << name << "(ScriptEngineGlobals& globals) {\n"
        << "  return ScriptFunctionCode::BuildFromTokens(globals, nullptr, " << r->flags << ", " << r->parameter_count
        << ", CODE_" << name << ", " << r->code.size() << ", " << r->constants.size() << ", " << r->stack_size
        << ", TOKENS_" << name << ");\n}\n\n";
    body_ += out.str();
    return "Build_" + name;
  }

  const std::string& Body() const { return body_; }

 private:
  void AddText(const EngineValue& value, std::vector<std::string>* tokens) {
    const Text* text = static_cast<const Text*>(value.AsCell());
    if (text->name) {
      auto found = predefined_.find(text->text);
      if (found != predefined_.end()) {
        tokens->push_back(std::to_string(found->second));
        return;
      }
      tokens->push_back(IsAscii(text->text) ? "0" : "1");
    } else {
      if (text->text.empty()) {
        tokens->push_back("4");
        return;
      }
      tokens->push_back(IsAscii(text->text) ? "2" : "3");
    }
    tokens->push_back("W(" + Quoted(text->text) + ")");
  }

  std::map<std::u16string, uint32_t> predefined_;
  std::string body_;
};

// The slot of a library function: the number after the last "$" of its name.
int SlotOf(std::u16string_view name) {
  size_t dollar = name.rfind(u'$');
  if (dollar == std::u16string_view::npos || dollar + 1 >= name.size()) return -1;
  int slot = 0;
  for (size_t i = dollar + 1; i < name.size(); ++i) {
    if (name[i] < u'0' || name[i] > u'9' || slot > kSlotCount) return -1;
    slot = slot * 10 + (name[i] - u'0');
  }
  return slot;
}

std::string Generate(const std::filesystem::path& directory) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    if (entry.path().extension() == ".js") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  if (files.empty()) Fail("no library sources in " + directory.string());
  Strings strings;
  Records records;
  ScriptPeepholeScratch scratch;
  std::map<int, std::pair<Record*, std::string>> slots;
  for (const auto& path : files) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::u16string source(bytes.begin(), bytes.end());
    if (std::any_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
      Fail(path.string() + ": the sources are ASCII; write other characters as escapes");
    }
    ScriptSourceSegment segment{reinterpret_cast<const uni_char*>(source.data()), static_cast<uint32_t>(source.size())};
    CompileRequest request;
    request.library_build = true;
    request.switches.keep_source = false;
    request.switches.debug_info = false;
    void* program = nullptr;
    Status status = CompileToRecord(&request, &segment, 1, &strings, &records, &scratch, &program);
    if (status.IsError()) {
      Fail(path.string() + ": compile error " + std::to_string(request.error_code) + " (" +
           std::to_string(request.error_detail) + ")");
    }
    for (const EngineValue& value : static_cast<Record*>(program)->constants) {
      if (value.Tag() != TAG_CELL) continue;
      Record* function = static_cast<Record*>(value.AsCell());
      std::u16string_view name = function->name.IsString() ? strings.StringText(function->name) : u"";
      int slot = SlotOf(name);
      std::string where = path.filename().string() + ": " + Narrow(name);
      if (slot < 0 || slot >= kSlotCount || slot == kFunctionPrototypeSlot || slot == kConstructSlot) {
        Fail(where + ": no library slot");
      }
      if (!IsLibraryFlagWord(function->flags)) {
        Fail(where + ": flag word " + std::to_string(function->flags) + " is none of the library's");
      }
      if (!slots.emplace(slot, std::make_pair(function, where)).second) Fail(where + ": its slot is taken");
    }
  }
  Writer writer;
  std::string table;
  for (int slot = 0; slot < kSlotCount; ++slot) {
    auto found = slots.find(slot);
    table += found == slots.end() ? "    nullptr,\n" : "    " + writer.Emit(found->second.first, std::to_string(slot)) + ",\n";
  }
  return "// Generated by tools/script_library from core/script/library/*.js; do not edit.\n"
         "#include \"core/script/library/script_function_code.h\"\n\n"
         "namespace {\n\n#define W(p) reinterpret_cast<LibraryWord>(p)\n\n" +
         writer.Body() + "#undef W\n\n}  // namespace\n\n"
         "const LibraryBuilder SCRIPT_LIBRARY_BUILDERS[SCRIPT_LIBRARY_SLOTS] = {\n" + table + "};\n";
}

}  // namespace

int main(int argc, char** argv) {
  bool check = argc == 4 && std::strcmp(argv[1], "--check") == 0;
  if (!check && argc != 3) {
    std::fprintf(stderr, "usage: gen_script_library [--check] LIBRARY_DIR FILE\n");
    return 2;
  }
  std::string text = Generate(argv[check ? 2 : 1]);
  const char* file = argv[check ? 3 : 2];
  if (check) {
    std::ifstream in(file, std::ios::binary);
    std::string committed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (committed != text) {
      std::fprintf(stderr, "gen_script_library: %s differs from what the library sources give; run "
                           "gen_script_library %s %s\n", file, argv[2], file);
      return 1;
    }
    return 0;
  }
  std::ofstream out(file, std::ios::binary);
  out << text;
  return out ? 0 : 1;
}
