// nimbo-js: runs script files with the engine (the built-in library and a
// host function `print`), or compiles one file and prints its records
// (--disassemble) or only answers whether it compiles (--check).
// An uncaught exception, an abort or a compile error ends with status 1.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/console/message_console.h"
#include "core/base/strings/byte_string.h"
#include "core/base/strings/integer_text.h"
#include "core/base/strings/utf_convert.h"
#include "core/base/time/core_clock.h"
#include "core/base/status/raise.h"
#include "core/script/compiler/script_compile_entry.h"
#include "core/script/compiler/script_eval_compiler.h"
#include "core/script/compiler/script_disassembler.h"
#include "core/script/host/script_engine.h"
#include "core/script/host/script_runtime.h"
#include "core/script/interpreter/script_context.h"
#include "core/script/interpreter/script_errors.h"
#include "core/script/objects/script_object.h"
#include "core/script/script_engine_globals.h"
#include "core/script/script_number.h"

namespace {

// Status 1 means that a script failed to compile or to finish, 2 that the command line was wrong,
// and 3 that a file could not be read, memory ran out or the engine did not start.
constexpr int EXIT_SCRIPT_FAILED = 1;
constexpr int EXIT_USAGE = 2;
constexpr int EXIT_FAILURE_OTHER = 3;
constexpr int32_t DEFAULT_BUDGET = 100000;

int Usage() {
  std::fputs(
      "usage: nimbo-js [--budget N] [--gc-stress] [--tz-offset MINUTES] FILE...\n"
      "       nimbo-js [--no-optimise] [--debug-info] (--disassemble | --check) FILE\n",
      stderr);
  return EXIT_USAGE;
}

bool ReadFile(const char* path, std::string* bytes) {
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return false;
  char block[65536];
  size_t got;
  while ((got = std::fread(block, 1, sizeof block, file)) > 0) bytes->append(block, got);
  // fread gives 0 both at the end of the file and on an error, so only ferror tells a whole file
  // from one cut short.
  bool ok = !std::ferror(file);
  std::fclose(file);
  return ok;
}

// The file's text as UTF-16; false (with the reason on stderr) when it
// cannot be read.
bool ReadSource(const char* path, std::vector<uni_char>* text, int* units) {
  std::string bytes;
  if (!ReadFile(path, &bytes)) {
    std::fprintf(stderr, "nimbo-js: cannot read %s\n", path);
    return false;
  }
  // The conversion below counts bytes in an int, so a size above 2147483647 is refused before the
  // cast could change it.
  if (bytes.size() > 0x7fffffff) {
    std::fprintf(stderr, "nimbo-js: %s is too large\n", path);
    return false;
  }
  const int length = static_cast<int>(bytes.size());
  // One unit more than the text needs is allocated and filled with zero, so the text ends in a
  // zero unit and data() is usable even for an empty file.
  text->assign(static_cast<size_t>(Utf16LengthOfUtf8(bytes.data(), length)) + 1, 0);
  *units = DecodeUtf8(bytes.data(), length, text->data());
  return true;
}

// Measures the UTF-8 length first, then encodes into a string of exactly that size. Empty text
// writes nothing.
void WriteUtf16(std::FILE* out, const uni_char* text, int length) {
  const int bytes = Utf8LengthOfUtf16(text, length);
  if (bytes <= 0) return;
  std::string encoded(static_cast<size_t>(bytes), '\0');
  EncodeUtf8(text, length, encoded.data());
  std::fwrite(encoded.data(), 1, encoded.size(), out);
}

// Writes its arguments joined by one space, then a newline. Scripts reach it
// through the `print` of kPrintPrelude, which converts every argument first.
class PrintFunction : public HostObject {
 public:
  bool AllowsAccess(DomRuntime*) override { return true; }
  // Output goes straight to stdout without a flush; ConsoleCopier flushes it before it writes
  // messages.
  int32_t Call(ScriptObjectCell*, ScriptValue* arguments, int32_t count, ScriptValue*, DomRuntime*) override {
    for (int32_t i = 0; i < count; ++i) {
      if (i > 0) std::fputc(' ', stdout);
      Print(arguments[i]);
    }
    std::fputc('\n', stdout);
    return CALL_NO_VALUE;
  }

 private:
  // The prelude hands over one joined string, so STRING is the usual case. The others matter when
  // the host function is called without that wrapper.
  static void Print(const ScriptValue& value) {
    switch (value.type) {
      case ScriptValue::UNDEFINED:
        std::fputs("undefined", stdout);
        break;
      case ScriptValue::NULL_VALUE:
        std::fputs("null", stdout);
        break;
      case ScriptValue::BOOLEAN:
        std::fputs(value.boolean ? "true" : "false", stdout);
        break;
      case ScriptValue::NUMBER: {
        char buffer[SCRIPT_NUMBER_BUFFER_SIZE];
        std::fputs(ScriptNumberToString(buffer, value.number), stdout);
        break;
      }
      case ScriptValue::STRING: {
        const uni_char* text = reinterpret_cast<const uni_char*>(value.string);
        // The length is found by the closing zero unit, so a string that holds a zero character is
        // printed only up to it.
        int length = 0;
        while (text[length] != 0) ++length;
        WriteUtf16(stdout, text, length);
        break;
      }
      case ScriptValue::OBJECT:
        std::fprintf(stdout, "[object %s]", ScriptObject::ClassName(value.object));
        break;
    }
  }
};

// `print(...)` converts each argument with the language's ToString, as
// String(value) does (an array prints its items, an object its own
// toString), before the host function writes them.
constexpr char16_t kPrintPrelude[] =
    u"print = (function (write) {\n"
    u"  return function print() {\n"
    u"    var parts = [];\n"
    u"    for (var i = 0; i < arguments.length; i++) parts[i] = String(arguments[i]);\n"
    u"    write(parts.join(' '));\n"
    u"  };\n"
    u"})(print);\n";

// Copies the script messages the console gathered to stderr.
class ConsoleCopier {
 public:
  explicit ConsoleCopier(MessageConsole& console) : console_(console) {}
  // Writes the script entries that arrived since the last call. The console may have dropped old
  // entries in the meantime, so the loop starts at the later of next_ and Oldest(): with next_ at
  // 5 and the oldest at 9, it starts at 9. Entries from other sources are passed over.
  void Flush() {
    // Printed text is flushed first, so that it comes before the messages of the same round when
    // both streams go to one place.
    std::fflush(stdout);
    for (uint32_t s = next_ < console_.Oldest() ? console_.Oldest() : next_; s <= console_.Newest(); ++s) {
      const ConsoleEntry* entry = console_.GetEntry(s);
      if (entry == nullptr || entry->source != CONSOLE_SOURCE_SCRIPT) continue;
      const uni_char* text = entry->message.Data();
      int length = 0;
      while (text != nullptr && text[length] != 0) ++length;
      if (text != nullptr) WriteUtf16(stderr, text, length);
      std::fputc('\n', stderr);
    }
    // Moving past the newest entry, also over those passed by, keeps a message from being written
    // twice.
    next_ = console_.Newest() + 1;
  }

 private:
  MessageConsole& console_;
  uint32_t next_ = 1;
};

// The budget is what each round of the run loop gets, not a total for the script. With gc_stress
// the heap is collected before each round, so a smaller budget also means more collections.
struct RunOptions {
  int32_t budget = DEFAULT_BUDGET;
  bool gc_stress = false;
};

// The process's clock with the zone given by --tz-offset: UTC = local +
// MINUTES, as getTimezoneOffset answers it.
class ZoneClock final : public SystemClock {
 public:
  // A positive bias puts local time behind UTC: --tz-offset 60 gives 3600 seconds, so 12:00 local
  // is 13:00 UTC.
  explicit ZoneClock(int32_t bias_seconds) : bias_seconds_(bias_seconds) {}
  int32_t TimeZoneBiasSeconds() override { return bias_seconds_; }

 private:
  int32_t bias_seconds_;
};

// A day either way is more than any zone needs.
constexpr int32_t MAX_TZ_OFFSET_MINUTES = 24 * 60;

// The engine for the files: one runtime, one context, the files run in
// order in it; stops at the first that fails.
class ScriptRunner {
 public:
  explicit ScriptRunner(const RunOptions& options) : options_(options) {}
  // The context is released while the engine still exists, and only then is the engine shut down.
  // The console pointer is cleared last, because console_ is destroyed after this body and
  // ScriptErrors must not keep its address.
  ~ScriptRunner() {
    context_ = nullptr;
    ScriptEngine::Shutdown();
    ScriptErrors::SetMessageConsole(nullptr);
  }

  // Sets up console, engine, runtime and context in that order, as each step uses the ones before
  // it. It must succeed before RunPrelude or RunFile. After a false answer the destructor still
  // does the cleaning up.
  bool Start() {
    static_cast<void>(console_.Construct(MessageConsole::DEFAULT_CAPACITY));
    // The status of Construct is dropped above; a capacity of zero is what counts as failure here.
    if (console_.Capacity() == 0) return false;
    ScriptErrors::SetMessageConsole(&console_);
    if (ScriptEngine::Initialize().IsError()) return false;
    globals_ = ScriptEngine::Globals();
    runtime_ = ScriptRuntime::Create(*globals_, "Global");
    if (runtime_ == nullptr) return false;
    // The heap gets the address of the field, not its value, so this object has to stay in place
    // for as long as the engine runs.
    globals_->heap.AddRootSlot(reinterpret_cast<ScriptCell**>(&runtime_));
    context_ = ScriptRuntime::CreateContext(*globals_, *ScriptEngine::Objects(), runtime_, nullptr, nullptr);
    if (context_ == nullptr) return false;
    // The context keeps only a pointer to this member, which is declared before context_ and so is
    // destroyed after it.
    context_->eval_compiler = &eval_compiler_;
    // Making the function and storing it can raise an error, for example when memory runs out; the
    // frame turns that into a status, and Start answers false.
    return RecoveryFrame::Run([&] {
             HostFunctionCell* print = ScriptObject::MakeHostFunction(
                 *globals_, new PrintFunction, ScriptRuntime::GetPrototype(runtime_, RUNTIME_FUNCTION), "print",
                 nullptr, nullptr);
             ScriptObject::PutByCName(*globals_, runtime_, "print", EngineValue::Reference(TAG_OBJECT, print), 0);
           }).IsOk();
  }

  // The exit status of the file's run.
  int RunFile(const char* path) {
    std::vector<uni_char> text;
    int units = 0;
    if (!ReadSource(path, &text, &units)) return EXIT_FAILURE_OTHER;
    std::string address(path);
    // Each byte of the path becomes one UTF-16 unit. This copy serves as the source's address,
    // while messages on stderr use the path as it was given.
    return RunText(text.data(), units, std::u16string(address.begin(), address.end()), path);
  }

  // Runs the shell's own definitions before the first file.
  int RunPrelude() {
    // Start must have put the host function under the global name print, because the prelude
    // passes that value to its wrapper and then stores the wrapper under the same name. Running it
    // goes through the same steps as a file.
    return RunText(reinterpret_cast<const uni_char*>(kPrintPrelude),
                   static_cast<int>(std::char_traits<char16_t>::length(kPrintPrelude)), u"nimbo-js prelude",
                   "nimbo-js prelude");
  }

 private:
  // Compiles the text, prepares the program in the shared context and runs it in rounds until it
  // ends. The result is 0 when it finished, 1 for a compile error or a run that ended otherwise,
  // and 3 when memory ran out.
  int RunText(const uni_char* text, int units, const std::u16string& wide_address, const char* name) {
    ScriptSourceSegment segment{text, static_cast<uint32_t>(units)};
    CompileSource source;
    source.globals = globals_;
    source.pieces = &segment;
    source.piece_count = 1;
    source.address = wide_address;
    source.kind = u"linked";
    // The buffer starts as zeros, so its length can be measured even if the compiler writes no
    // message.
    char16_t error[64] = {};
    source.error_buffer = error;
    source.error_capacity = 64;
    Own<ProgramHolder> holder;
    source.result_holder = &holder;
    CompileRequest request;
    Status status = RecoveryFrame::Run([&] { CompileProgram(source, &request); });
    // An error status means that compiling broke off. A mistake in the script leaves the status
    // fine and the holder empty, which is handled next.
    if (status.IsError()) return OutOfMemory();
    if (holder == nullptr) {
      std::fputs(name, stderr);
      std::fputs(": ", stderr);
      WriteUtf16(stderr, reinterpret_cast<const uni_char*>(error),
                 static_cast<int>(std::char_traits<char16_t>::length(error)));
      std::fputc('\n', stderr);
      return EXIT_SCRIPT_FAILED;
    }
    status = RecoveryFrame::Run([&] { context_->PrepareProgram(holder->Program(), nullptr, 0); });
    if (status.IsError()) return OutOfMemory();
    int answer = ROUND_CONTINUE;
    // A round that uses up its budget answers ROUND_CONTINUE, and the next one goes on from there
    // with a full budget. Messages are copied after every round, so those of a long script appear
    // while it still runs.
    do {
      if (options_.gc_stress) globals_->heap.Collect(false);
      int32_t left = options_.budget;
      answer = context_->Run(&left, false, false);
      copier_.Flush();
    } while (answer == ROUND_CONTINUE);
    if (answer == ROUND_NO_MEMORY) return OutOfMemory();
    // For a script that failed, the messages have already been written by the Flush of its last
    // round, so only the status is left to give.
    return answer == ROUND_FINISHED ? 0 : EXIT_SCRIPT_FAILED;
  }

  static int OutOfMemory() {
    std::fputs("nimbo-js: out of memory\n", stderr);
    return EXIT_FAILURE_OTHER;
  }

  RunOptions options_;
  MessageConsole console_;
  ConsoleCopier copier_{console_};
  ScriptEngineGlobals* globals_ = nullptr;
  ScriptProgramEvalCompiler eval_compiler_;
  GlobalObjectCell* runtime_ = nullptr;
  Own<ScriptContext> context_;
};

int RunScripts(const RunOptions& options, const std::vector<const char*>& paths) {
  // The runner lives in this function, so every return below shuts the engine down, also the one
  // after a failed Start.
  ScriptRunner runner(options);
  if (!runner.Start()) {
    std::fputs("nimbo-js: the engine cannot start\n", stderr);
    return EXIT_FAILURE_OTHER;
  }
  // A failed prelude ends the run, since the files count on its print.
  if (int status = runner.RunPrelude(); status != 0) return status;
  for (const char* path : paths) {
    int status = runner.RunFile(path);
    if (status != 0) return status;
  }
  return 0;
}

// Compiles without starting the engine: it needs only a set of globals of its own, with no runtime
// or context, so nothing of the script is run.
int CompileOnly(const char* path, bool disassemble, bool optimise, bool debug_info) {
  std::vector<uni_char> text;
  int units = 0;
  if (!ReadSource(path, &text, &units)) return EXIT_FAILURE_OTHER;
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
  // The two switches travel by different ways: debug_info in the request, the optimisation level
  // in the source's options.
  source.options.optimisation_level = optimise ? 1 : 0;
  // Declared after globals, so the program is released before the globals it was compiled with.
  Own<ProgramHolder> program;
  source.result_holder = &program;
  const Status status = RecoveryFrame::Run([&] { CompileProgram(source, &request); });
  if (status.IsError()) {
    std::fprintf(stderr, "nimbo-js: compile failed with status %d\n", static_cast<int>(status.Value()));
    return EXIT_FAILURE_OTHER;
  }
  // Here the compiler ran to its end and refused the text. The error number goes to stdout as the
  // result of the command, while trouble of the tool itself goes to stderr.
  if (program == nullptr) {
    std::printf("error %d\n", static_cast<int>(request.error_code));
    return EXIT_SCRIPT_FAILED;
  }
  // With --check nothing is printed for a file that compiles; status 0 is the whole answer.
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

}  // namespace

// Reads all options first, then either compiles one file or runs the files in the order given.
// Options and files may be mixed, and an option counts for the whole command wherever it stands.
int main(int argc, char** argv) {
  bool disassemble = false;
  bool check = false;
  bool optimise = true;
  bool debug_info = false;
  RunOptions run;
  bool zoned = false;
  int32_t tz_offset_minutes = 0;
  std::vector<const char*> paths;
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
    } else if (arg == "--gc-stress") {
      run.gc_stress = true;
    } else if (arg == "--budget") {
      int32_t units = 0;
      // The test for a next argument comes first, so that argv is not read past its end; ++i then
      // takes the value, and the loop does not see it as a file.
      if (i + 1 >= argc || !ParseDecimal(argv[++i], &units) || units < 1) return Usage();
      run.budget = units;
    } else if (arg == "--tz-offset") {
      // The range check also keeps the later product small: 1440 minutes times 60 is 86400
      // seconds.
      if (i + 1 >= argc || !ParseDecimal(argv[++i], &tz_offset_minutes) ||
          tz_offset_minutes < -MAX_TZ_OFFSET_MINUTES || tz_offset_minutes > MAX_TZ_OFFSET_MINUTES) {
        return Usage();
      }
      zoned = true;
    } else if (!arg.empty() && arg[0] == '-') {
      return Usage();
    } else {
      paths.push_back(argv[i]);
    }
  }
  if (paths.empty()) return Usage();
  if (disassemble || check) {
    // At least one of the two is set here, so being equal means that both were given, which is
    // refused.
    if (disassemble == check || paths.size() != 1) return Usage();
    return CompileOnly(paths[0], disassemble, optimise, debug_info);
  }
  // These two switches only affect CompileOnly, so they are refused for a run instead of being
  // ignored.
  if (!optimise || debug_info) return Usage();
  ZoneClock clock(tz_offset_minutes * 60);
  // Without --tz-offset the process keeps its usual clock; an offset of 0 given on the command
  // line still installs this one.
  if (zoned) SetCoreClock(&clock);
  const int status = RunScripts(run, paths);
  // The clock is a local of main, so its address is withdrawn before main returns. The engine is
  // already shut down by then, as the runner ended inside RunScripts.
  SetCoreClock(nullptr);
  std::fflush(stdout);
  return status;
}
