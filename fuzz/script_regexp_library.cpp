// A pattern, flags and a text through the RegExp class of the built-in
// library: the constructor, exec, test, toString, String's match, replace
// (with a text and with a function) and search, and the statics. Run in
// slices of a few units with collections between them, the script gives
// what one long run gives. The first byte picks the slice, the second how
// often a collection runs; the rest (a byte a character) holds the pattern,
// the flags and the text, cut at the first two bytes 1.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/base/status/raise.h"
#include "core/script/objects/script_object.h"
#include "core/script/script_string.h"
#include "core/script/testing/script_test_shell.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/script_heap_limit.h"

namespace {

using fuzz::Check;

constexpr const char* kScript =
    "/()/.exec('');"
    "var out = '';"
    "try {"
    "  var r = new RegExp(P, F);"
    "  out += r + '|' + r.exec(T) + '|' + r.lastIndex + '|' + r.test(T) + '|' + r.lastIndex + '|';"
    "  out += T.replace(r, '<$1$&$`$\\'>') + '|' + T.match(r) + '|' + T.search(r) + '|';"
    "  out += T.replace(r, function (m, a) { return typeof a + m.length; }) + '|';"
    "  out += RegExp.$1 + RegExp.$9 + '|' + RegExp.leftContext.length + '|' + RegExp.rightContext.length;"
    "} catch (e) {"
    "  out += e.name;"
    "}"
    "out";

// The long run goes a context round at a time, so that every slice a match
// spends counts. Runs longer than this are cut off and not compared; the
// sliced run is given room for every unit of the long one.
constexpr int32_t kWholeBudget = ScriptContext::ROUND_UNITS;
constexpr int kWholeRounds = 300;
constexpr int kSlicedRounds = 2 * kWholeBudget * kWholeRounds;

bool DefineText(script_testing::Shell& shell, const char* name, const std::u16string& text) {
  return RecoveryFrame::Run([&] {
           ScriptObject::PutByCName(shell.g, shell.runtime, name,
                                    EngineValue::Reference(TAG_STRING, MakeString(shell.g, text)), 0);
         }).IsOk();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 160) return 0;
  const int32_t budget = 1 + data[0] % 24;
  const int collect_every = 16 + data[1] % 49;
  std::u16string parts[3];
  int part = 0;
  for (size_t i = 2; i < size; ++i) {
    if (data[i] == 1 && part < 2) {
      ++part;
      continue;
    }
    parts[part].push_back(static_cast<char16_t>(data[i]));
  }
  fuzz::ScriptHeapLimit limit;
  std::string results[2];
  for (int run = 0; run < 2; ++run) {
    script_testing::Shell shell;
    if (!shell.ready) return 0;
    if (!DefineText(shell, "P", parts[0]) || !DefineText(shell, "F", parts[1]) || !DefineText(shell, "T", parts[2])) {
      return 0;
    }
    results[run] = run == 0 ? shell.RunLoop(kScript, kWholeBudget, 0, kWholeRounds)
                            : shell.RunLoop(kScript, budget, collect_every, kSlicedRounds);
    // Out of memory is the one way a run may end besides its value.
    Check(results[run].rfind("round ", 0) != 0 || results[run] == "round " + std::to_string(ROUND_NO_MEMORY));
    if (results[run] == "endless" || results[run].rfind("round ", 0) == 0) return 0;
  }
  Check(results[0] == results[1]);
  return 0;
}
