#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/strings/text_buffer.h"
#include "core/script/host/script_engine_service.h"
#include "core/script/tests/native_test_support.h"

namespace {

// The page's navigator as plain objects: Flash 6 and RealPlayer installed,
// Flash 10.1 (read as 0: one digit before the first "."), or nothing.
constexpr const char* kFlash6 =
    "var navigator = {mimeTypes: {'application/x-shockwave-flash': {enabledPlugin: "
    "{description: 'Shockwave Flash 6.0 r79'}}}, plugins: [{name: 'Shockwave Flash'}, "
    "{name: 'RealPlayer(tm) G2 LiveConnect-Enabled Plug-In'}]};";
constexpr const char* kFlash10 =
    "var navigator = {mimeTypes: {'application/x-shockwave-flash': {enabledPlugin: "
    "{description: 'Shockwave Flash 10.1 r53'}}}, plugins: [{name: 'Shockwave Flash'}]};";
constexpr const char* kNone = "var navigator = {mimeTypes: {}, plugins: []};";
constexpr const char* kNoPluginList = "var navigator = {mimeTypes: {}};";

// What the block left: the call's outcome, then each global it may set.
constexpr const char* kReport =
    "function show(name) { return typeof window[name] == 'undefined' ? '-' : String(window[name]); }"
    "var outcome;"
    "try { CALL; outcome = 'ok'; } catch (e) { outcome = typeof e == 'string' ? 'threw ' + e : 'threw ' + e.name; }"
    "[outcome, typeof flashActX == 'function' ? [typeof flashActX(6), typeof flashActX(7)].join('/') : '-',"
    " show('flash2Installed') + show('flash6Installed') + show('flash7Installed'),"
    " show('ssit_RealPresent'), show('flashed') + show('flashver'),"
    " show('plugin') + show('dcmaxversion') + show('dcminversion')].join(' ')";

// The program the loader compiles for a VBScript block.
std::string WrappedProgram(const std::string& source) {
  const std::u16string wide(source.begin(), source.end());
  ScriptSourceSegment segment{wide.data(), static_cast<uint32_t>(wide.size())};
  TextBuffer buffer;
  EXPECT_TRUE(ScriptEngineService::WrapVbScript(&segment, 1, &buffer).IsOk());
  return script_testing::Narrow(std::u16string_view(buffer.CStr(), buffer.Length()));
}

std::string RunBlock(const char* navigator, const std::string& source, int32_t budget) {
  std::string report = kReport;
  std::string call = WrappedProgram(source);
  call.pop_back();  // the statement's ";": the call stands inside the try
  report.replace(report.find("CALL"), 4, call);
  library_testing::LibraryShell shell;
  if (!shell.ready) return "no shell";
  return native_testing::RunInRounds(shell, std::string("var window = this;") + navigator + report, budget);
}

struct BlockRow {
  const char* navigator;
  const char* source;
  const char* expected;
};

TEST(VbScriptBridgeTest, EachRecogniserSetsWhatItsBlockWould) {
  const BlockRow rows[] = {
      // Recognisers 1 and 4 want two captured groups; their stored patterns
      // have none, so their blocks are not accepted.
      {kFlash6, "VB1_STRING", "threw NHVBS - --- - -- ---"},
      {kFlash6, "VB4_STRING", "threw NHVBS - --- - -- ---"},
      {kFlash6, "Sub Detect\r\n  VB2_STRING\r\nEnd Sub", "ok object/undefined --- - -- ---"},
      {kNone, "VB2_STRING", "ok undefined/undefined --- - -- ---"},
      {kFlash6, "VB3_STRING", "ok - --- - -- ---"},
      {kFlash6, "VB5_STRING", "ok - truetruefalse - -- ---"},
      {kNone, "VB5_STRING", "ok - falsefalsefalse - -- ---"},
      {kFlash10, "VB5_STRING", "ok - falsefalsefalse - -- ---"},
      {kFlash6, "VB6_STRING", "ok - --- 1 -- ---"},
      {kNone, "VB6_STRING", "ok - --- - -- ---"},
      {kFlash6, "VB7_STRING", "ok - --- - 16 ---"},
      {kNone, "VB7_STRING", "ok - --- - -- ---"},
      // The first recogniser that accepts ends the call.
      {kFlash6, "VB7_STRING VB5_STRING", "ok - truetruefalse - -- ---"},
      {kFlash6, "VB1_STRING VB6_STRING", "ok - --- 1 -- ---"},
      {kFlash6, "MsgBox \"Hello\"", "threw NHVBS - --- - -- ---"},
      {kNone, "", "threw NHVBS - --- - -- ---"},
      // An error inside a recogniser reaches the page as it is.
      {kNoPluginList, "VB6_STRING", "threw TypeError - --- - -- ---"},
      // Each escaped character reaches the bridge as it stood in the block.
      {kFlash6, "x = \"VB3_STRING\"", "ok - --- - -- ---"},
      {kFlash6, "\\VB3_STRING\\", "ok - --- - -- ---"},
      {kFlash6, "\r\nVB3_STRING\r", "ok - --- - -- ---"},
      {kFlash6, "VB3_\nSTRING", "threw NHVBS - --- - -- ---"},
      {kFlash6, "VB3_\"STRING", "threw NHVBS - --- - -- ---"},
      {kFlash6, "VB3_\rSTRING", "threw NHVBS - --- - -- ---"},
      {kFlash6, "VB3_\\STRING", "threw NHVBS - --- - -- ---"},
  };
  for (const BlockRow& row : rows) {
    for (int32_t budget : {1000000, 1})
      EXPECT_EQ(RunBlock(row.navigator, row.source, budget), row.expected) << row.source << " budget " << budget;
  }
}

TEST(VbScriptBridgeTest, TheBridgeIsAFixedHiddenGlobal) {
  native_testing::RunRowsInRounds({
      {"typeof __Nimbo_Internal_NHVBS + __Nimbo_Internal_NHVBS.length", "function1"},
      {"delete __Nimbo_Internal_NHVBS", "false"},
      {"var f = __Nimbo_Internal_NHVBS; __Nimbo_Internal_NHVBS = 1; __Nimbo_Internal_NHVBS === f", "true"},
      {"var seen = ''; for (var k in this) if (k == '__Nimbo_Internal_NHVBS') seen = k; seen", ""},
      // The text is converted as any argument: an object's toString is read.
      {"var navigator = {}; __Nimbo_Internal_NHVBS({toString: function () { return 'VB3_STRING'; }})",
       "undefined"},
  });
}

}  // namespace
