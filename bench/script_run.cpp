// The interpreter on small programs of its own, compiled once and run to
// the end in rounds of 100 units: recursive calls, integer and double
// loops, closures, properties of objects made by new, try and catch.
#include <benchmark/benchmark.h>

#include "core/script/tests/interpreter_machine.h"

namespace {

// Runs short script programs, each stressing one part of the interpreter, and times their
// execution. Every iteration builds a fresh machine and compiles and prepares the source with the
// clock paused, so no state carries over from one run to the next. A program that fails to compile
// or prepare ends the benchmark with an error.
void RunProgram(benchmark::State& state, const char* source) {
  for (auto _ : state) {
    state.PauseTiming();
    interpreter_test::Machine machine;
    CompiledFunctionCell* program = machine.Compile(source);
    if (program == nullptr || !machine.Prepare(program)) {
      state.SkipWithError("no program");
      return;
    }
    state.ResumeTiming();
    if (machine.RunToEnd(100, 1 << 30) != RUN_HOST_ENTRY_RETURNED) state.SkipWithError("run failed");
  }
}

// fib(22) makes 57,313 calls in all, so call and return dominate.
void BM_RecursiveCalls(benchmark::State& state) {
  RunProgram(state, "function fib(n) { return n < 2 ? n : fib(n - 1) + fib(n - 2); } fib(22)");
}
// The | 0 wraps the sum to 32 bits; unwrapped it would reach about 135 billion.
void BM_IntegerLoop(benchmark::State& state) {
  RunProgram(state, "function f() { var s = 0; for (var i = 0; i < 300000; i++) s = (s + i * 3) | 0; return s; } f()");
}
// Starts from a fraction and grows to only about 76,000, so it stays finite.
void BM_DoubleLoop(benchmark::State& state) {
  RunProgram(state, "function f() { var s = 0.5; for (var i = 0; i < 300000; i++) s = s * 1.0000001 + 0.25; return s; } f()");
}
// Each pass creates a closure and calls it once; % 1000 keeps the sum small.
void BM_Closures(benchmark::State& state) {
  RunProgram(state,
             "function mk(k) { return function (x) { return x + k; }; } "
             "function f() { var s = 0; for (var i = 0; i < 50000; i++) s = mk(i)(s) % 1000; return s; } f()");
}
// Each pass adds 2i + 1, so the sum reaches 2,500,000,000 and leaves the signed 32-bit range near
// the end.
void BM_ObjectProperties(benchmark::State& state) {
  RunProgram(state,
             "function P(x) { this.x = x; this.y = x + 1; } "
             "function f() { var s = 0; for (var i = 0; i < 50000; i++) { var p = new P(i); s += p.x + p.y; } return s; } f()");
}
// Every third pass throws, 16,667 of 50,000, so both the plain and the catching path are run.
void BM_TryCatch(benchmark::State& state) {
  RunProgram(state,
             "function f() { var s = 0; for (var i = 0; i < 50000; i++) { try { if (i % 3 == 0) throw i; s++; } "
             "catch (e) { s += 2; } } return s; } f()");
}

BENCHMARK(BM_RecursiveCalls)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IntegerLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DoubleLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Closures)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ObjectProperties)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TryCatch)->Unit(benchmark::kMillisecond);

}  // namespace
