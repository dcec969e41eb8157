// nimbo-js: compiles a script file with the engine's compiler and prints its
// records (--disassemble) or only answers whether it compiles (--check).
// A compile error prints "error N" and exits 1; running scripts comes later.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/strings/byte_string.h"
#include "core/base/strings/utf_convert.h"
#include "core/base/status/raise.h"
#include "core/script/compile/script_compile_entry.h"
#include "core/script/compiler/script_disassembler.h"
#include "core/script/script_engine_globals.h"

namespace {

constexpr int EXIT_COMPILE_ERROR = 1;
constexpr int EXIT_USAGE = 2;
constexpr int EXIT_FAILURE_OTHER = 3;

int Usage() {
  std::fputs("usage: nimbo-js [--no-optimise] [--debug-info] (--disassemble | --check) FILE\n", stderr);
  return EXIT_USAGE;
}

bool ReadFile(const char* path, std::string* bytes) {
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return false;
  char block[65536];
  size_t got;
  while ((got = std::fread(block, 1, sizeof block, file)) > 0) bytes->append(block, got);
  bool ok = !std::ferror(file);
  std::fclose(file);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  bool disassemble = false;
  bool check = false;
  bool optimise = true;
  bool debug_info = false;
  const char* path = nullptr;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--disassemble") {
      disassemble = true;
    } else if (arg == "--check") {
      check = true;
    } else if (arg == "--no-optimise") {
      optimise = false;
    } else if (arg == "--debug-info") {
      debug_info = true;
    } else if (!arg.empty() && arg[0] == '-') {
      return Usage();
    } else if (path == nullptr) {
      path = argv[i];
    } else {
      return Usage();
    }
  }
  if (path == nullptr || disassemble == check) return Usage();

  std::string bytes;
  if (!ReadFile(path, &bytes)) {
    std::fprintf(stderr, "nimbo-js: cannot read %s\n", path);
    return EXIT_FAILURE_OTHER;
  }
  if (bytes.size() > 0x7fffffff) {
    std::fprintf(stderr, "nimbo-js: %s is too large\n", path);
    return EXIT_FAILURE_OTHER;
  }
  const int length = static_cast<int>(bytes.size());
  std::vector<uni_char> text(static_cast<size_t>(Utf16LengthOfUtf8(bytes.data(), length)) + 1);
  const int units = DecodeUtf8(bytes.data(), length, text.data());

  ScriptEngineGlobals globals;
  if (globals.Init().IsError()) {
    std::fputs("nimbo-js: out of memory\n", stderr);
    return EXIT_FAILURE_OTHER;
  }
  CompileRequest request;
  request.switches.debug_info = debug_info;
  ScriptSourceSegment segment{text.data(), static_cast<uint32_t>(units)};
  CompileSource source;
  source.globals = &globals;
  source.pieces = &segment;
  source.piece_count = 1;
  source.options.optimisation_level = optimise ? 1 : 0;
  Own<ProgramHolder> program;
  source.result_holder = &program;
  const Status status = RecoveryFrame::Run([&] { CompileProgram(source, &request); });
  if (status.IsError()) {
    std::fprintf(stderr, "nimbo-js: compile failed with status %d\n", static_cast<int>(status.Value()));
    return EXIT_FAILURE_OTHER;
  }
  if (program == nullptr) {
    std::printf("error %d\n", static_cast<int>(request.error_code));
    return EXIT_COMPILE_ERROR;
  }
  if (disassemble) {
    ByteString out;
    if (DisassembleRecord(program->Program(), &out).IsError()) {
      std::fputs("nimbo-js: out of memory\n", stderr);
      return EXIT_FAILURE_OTHER;
    }
    std::fwrite(out.CStr(), 1, static_cast<size_t>(out.Length()), stdout);
  }
  return 0;
}
