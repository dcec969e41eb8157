// Compiles arbitrary text and runs it in slices of a small budget, over a
// heap whose allocations start failing at a place the input picks: every
// run ends with a run code or a raised out-of-memory, never a crash or a
// leak. The first byte picks the budget per slice (and, with its top bit,
// the context's own round loop over the test driver), the second the
// allocation that fails (0 for none). With both top bits the context runs
// through ScriptContext::Run, which never raises.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/base/memory/core_alloc.h"
#include "core/base/status/raise.h"
#include "core/script/tests/interpreter_machine.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/script_heap_limit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 4096) return 0;
  int32_t budget = 1 + data[0] % 16;
  uint64_t failing = data[1] < 128 ? 0 : 100 + (data[1] - 128) * 37;
  std::string source(reinterpret_cast<const char*>(data) + 2, size - 2);
  fuzz::ScriptHeapLimit limit;
  {
    interpreter_test::Machine machine;
    if (!machine.ready) return 0;
    if ((data[0] & 0xc0) == 0xc0) {
      machine.InstallHelpers();
      CompiledFunctionCell* program = machine.Compile(source);
      if (program == nullptr || RecoveryFrame::Run([&] { machine.context.Reset(program, 0); }).IsError()) return 0;
      if (failing != 0) CoreAllocator::FailNthAllocation(failing, true);
      int answer = ROUND_CONTINUE;
      for (int run = 0; run < 20000 && answer == ROUND_CONTINUE; ++run) {
        int32_t units = budget * 20;
        answer = machine.context.Run(&units, true, false);
        fuzz::Check(units >= 0);
      }
      CoreAllocator::FailNthAllocation(0);
      fuzz::Check(answer >= ROUND_CONTINUE && answer <= ROUND_EXCEPTION && answer != ROUND_STOPPED);
      return 0;
    }
    if (data[0] & 0x80) {
      machine.InstallHelpers();
      if (failing != 0) CoreAllocator::FailNthAllocation(failing, true);
      int answer = 0;
      Status status = RecoveryFrame::Run([&] { answer = machine.RunRounds(source, budget, true, false, 20000); });
      CoreAllocator::FailNthAllocation(0);
      fuzz::Check(status == STATUS_OK || status == STATUS_NO_MEMORY);
      if (status == STATUS_OK) fuzz::Check(answer >= -2 && answer <= ROUND_EXCEPTION);
      return 0;
    }
    CompiledFunctionCell* program = machine.Compile(source);
    if (program == nullptr || !machine.Prepare(program)) return 0;
    if (failing != 0) CoreAllocator::FailNthAllocation(failing, true);
    int code = -1;
    Status status = RecoveryFrame::Run([&] { code = machine.RunToEnd(budget, 20000); });
    CoreAllocator::FailNthAllocation(0);
    fuzz::Check(status == STATUS_OK || status == STATUS_NO_MEMORY);
    if (status == STATUS_OK) fuzz::Check(code >= -1 && code <= RUN_CALL_SETTER);
  }
  return 0;
}
