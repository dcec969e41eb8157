// Compiles arbitrary text and runs it over the engine's object layer, with a
// host object `page` whose answers the input picks (found, absent, suspend,
// refuse, out of memory, exception; for writes every put answer), in slices
// of a small budget and with allocations failing from a place the input
// picks: every run ends with a run code or a raised status, never a crash or
// a leak. Bytes: the budget per slice, the failing allocation (0 for none),
// the seed of the host's answers; then the script.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/base/memory/core_alloc.h"
#include "core/script/testing/script_test_shell.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/script_heap_limit.h"

namespace {

class FuzzHost : public HostObject {
 public:
  explicit FuzzHost(uint32_t seed) : seed_(seed) {
    SetRuntimeWord(reinterpret_cast<uintptr_t>(script_testing::PAGE) | 1);
  }
  int32_t GetName(const char16_t* name, ScriptValue* value, ScriptObjectCell*, DomRuntime*) override {
    return Get(Pick(name, 6), value);
  }
  int32_t ResumeGetName(const char16_t* name, ScriptValue* value, ScriptObjectCell*, DomRuntime*,
                        const ScriptValue&) override {
    // A resumed read never suspends again.
    int32_t answer = Pick(name, 6);
    return Get(answer == GET_SUSPEND ? GET_FOUND : answer, value);
  }
  int32_t GetIndex(uint32_t index, ScriptValue* value, ScriptObjectCell*, DomRuntime*) override {
    return Get(static_cast<int32_t>((index + seed_) % 6), value);
  }
  int32_t PutName(const char16_t* name, const ScriptValue&, ScriptObjectCell*, DomRuntime*) override {
    return Pick(name, 11);
  }
  int32_t ResumePutName(const char16_t*, const ScriptValue&, ScriptObjectCell*, DomRuntime*,
                        const ScriptValue&) override {
    return PUT_DONE;
  }
  int32_t CountNames(uint32_t* count, DomRuntime*) override {
    *count = 2;
    return 0;
  }
  int32_t NameAt(uint32_t position, const char16_t** name, DomRuntime*) override {
    *name = position == 0 ? u"alpha" : u"beta";
    return 0;
  }

 private:
  int32_t Pick(const char16_t* name, int32_t answers) {
    uint32_t hash = seed_ + calls_++;
    for (; *name; ++name) hash = hash * 31 + *name;
    return static_cast<int32_t>(hash % static_cast<uint32_t>(answers));
  }
  static int32_t Get(int32_t answer, ScriptValue* value) {
    if (value != nullptr && (answer == GET_FOUND || answer == GET_SUSPEND || answer == GET_EXCEPTION)) {
      value->type = ScriptValue::NUMBER;
      value->number = answer;
    }
    return answer;
  }
  uint32_t seed_;
  uint32_t calls_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3 || size > 4096) return 0;
  int32_t budget = 1 + data[0] % 16;
  uint64_t failing = data[1] < 128 ? 0 : 50 + (data[1] - 128) * 37;
  uint32_t seed = data[2];
  std::string source(reinterpret_cast<const char*>(data) + 3, size - 3);
  fuzz::ScriptHeapLimit limit;
  {
    script_testing::Shell shell;
    if (!shell.ready) return 0;
    auto* host = new FuzzHost(seed);
    shell.DefineGlobal("page", ScriptObject::MakeHostObject(shell.g, host, nullptr, "Page"));
    if (failing != 0) CoreAllocator::FailNthAllocation(failing, true);
    std::string result = shell.Evaluate(source, budget, (seed & 1) != 0, 20000);
    CoreAllocator::FailNthAllocation(0);
    if (result.rfind("raised ", 0) == 0) {
      int32_t status = std::stoi(result.substr(7));
      fuzz::Check(status == STATUS_NO_MEMORY.Value() || (status <= -3997 && status >= -4004));
    }
  }
  return 0;
}
