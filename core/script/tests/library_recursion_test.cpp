// Recursion without end through conversions, natives, eval and the call
// paths ends the run with the control stack abort, the same as plain
// recursion: the abort is no exception, so the handlers around it never run.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/script/tests/interpreter_console.h"
#include "core/script/tests/native_test_support.h"

namespace {

using LibraryRecursionTest = interpreter_test::ScriptConsoleTest;

TEST_F(LibraryRecursionTest, EndlessRecursionAbortsPastEveryHandler) {
  const char* const kRecursions[] = {
      "function f() { f(); } f()",
      "var o = { toString: function () { return String(o); } }; String(o)",
      "var o = { valueOf: function () { return o + 1; } }; o + 1",
      "function f() { new f(); } f()",
      "function f() { f.apply(null); } f()",
      "function f() { f.call(null); } f()",
      "function f() { eval('f()'); } f()",
      "function f() { [2, 1].sort(function () { f(); return 0; }); } f()",
      "function f() { 'ab'.replace('a', function () { f(); return ''; }); } f()",
      "function f() { [1].map(f); } f()",
      "function f() { try { f(); } finally { f(); } } f()",
  };
  for (const char* recursion : kRecursions) {
    SCOPED_TRACE(recursion);
    console_.Clear();
    library_testing::LibraryShell shell;
    ASSERT_TRUE(shell.ready);
    const std::string script = std::string("var r = 'not run'; try { ") + recursion +
                               " } catch (e) { r = 'caught ' + e.name; } r";
    EXPECT_EQ(native_testing::RunInRounds(shell, script, 1000000),
              "round " + std::to_string(ROUND_FAILED));
    EXPECT_EQ(Messages(),
              std::vector<std::string>{"Abort (control stack overflow).\r\nScript terminated."});
  }
}

}  // namespace
