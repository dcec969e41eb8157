/*
 * Tests how a script's type and language texts pick a runner, how version texts are parsed, and
 * how VBScript source is wrapped for the bridge. The first two run tables of inputs through
 * DetectScriptType and ParseScriptVersion. The wrapping tests go through Wrap, which gathers spans
 * into segments; the resulting call is checked as text, evaluated in a test shell to get the
 * source back, and produced again under failing allocations.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "core/base/strings/text_buffer.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/script/compiler/script_lexer.h"
#include "core/script/host/script_engine_service.h"
#include "core/script/host/script_type.h"
#include "core/script/testing/script_test_shell.h"

namespace {

std::u16string Wide(std::string_view text) { return std::u16string(text.begin(), text.end()); }

TEST(ScriptTypeTest, TypeAndLanguageTextsDecideTheRunner) {
  struct Row {
    const char* type;
    const char* language;
    // 1 is the JavaScript family, -1 VBScript and 0 neither. A version parameter of 1.6 or 2 turns
    // text/javascript into 0, while VBScript with version 9.9 stays -1. The language text follows
    // other limits: JavaScript1.6 gives 0 but JavaScript2.0 gives 1.
    int answer;
    bool internal;
  } rows[] = {
      {"text/javascript", "", 1, false},
      {"TEXT/JScript", "", 1, false},
      {"text/x-javascript;version=1.5", "", 1, false},
      {"text/javascript;version=1.0;version=1", "", 1, false},
      {"text/javascript;version=1.6", "", 0, false},
      {"text/javascript;version=2", "", 0, false},
      {"text/javascript;version=1.", "", 0, false},
      {"text/javascript;version=", "", 0, false},
      {"text/javascript;charset=utf-8", "", 0, false},
      {"text/javascript; version=1.5", "", 0, false},
      {"text/javascript ", "", 0, false},
      {"text/javascripts", "", 0, false},
      {"text/vbscript", "", -1, false},
      {"text/x-vbscript;version=9.9", "", -1, false},
      {"text/vbscript;charset=x", "", 0, false},
      {"application/x-ecmascript", "", 1, false},
      {"application/javascript;version=1.3", "", 1, false},
      {"application/jscript", "", 0, false},
      {"application/vbscript", "", 0, false},
      {"application/vnd.nimbo.jsobj", "", 1, true},
      {"APPLICATION/VND.NIMBO.JSOBJ;version=7.2", "", 1, true},
      {"application/x-vnd.nimbo.jsobj", "", 0, false},
      {"text/css", "", 0, false},
      {"text/", "", 0, false},
      // The type wins over the language.
      {"text/css", "javascript", 0, false},
      {"", "JavaScript1.2", 1, false},
      {"", "JavaScript1.6", 0, false},
      {"", "JavaScript2.0", 1, false},
      {"", "JavaScript 1.5", 1, false},
      {"", "JavaScript1.2;", 0, false},
      {"", "JavaScript1.2x", 0, false},
      {"", "JavaScriptx", 1, false},
      {"", "javascript", 1, false},
      {"", "JScript", 1, false},
      {"", "JScript5", 0, false},
      {"", "ECMAScript", 1, false},
      {"", "LiveScript", 1, false},
      {"", "LiveScript99", 1, false},
      {"", "VBScript", -1, false},
      {"", "VBScript.Encode", 0, false},
      {"", "Tcl", 0, false},
      {"", "", 1, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.type) + " / " + row.language);
    // Starts as the opposite of the expected flag, so a missing write shows for answer 1 and a
    // stray write for the others.
    bool internal = !row.internal;
    EXPECT_EQ(DetectScriptType(Wide(row.type), Wide(row.language), &internal), row.answer);
    if (row.answer == 1) {
      EXPECT_EQ(internal, row.internal);
    } else {
      EXPECT_EQ(internal, !row.internal) << "written although not 1";
    }
    // The flag pointer is optional and does not change the answer.
    EXPECT_EQ(DetectScriptType(Wide(row.type), Wide(row.language), nullptr), row.answer);
  }
}

TEST(ScriptTypeTest, VersionsEndAtASemicolonOrTheEnd) {
  struct Row {
    const char* text;
    // Offset where parsing stops, with the semicolon left unread: 12.34;x gives 5.
    int end;  // -1: not a version
    // Saturates instead of wrapping: fourteen nines give 2147483647.
    int major;
    int minor;
  } rows[] = {
      {"1", 1, 1, 0},           {"1.5", 3, 1, 5},        {"12.34;x", 5, 12, 34}, {"0.0;", 3, 0, 0},
      {"", -1, 0, 0},           {".5", -1, 0, 0},        {"1.", -1, 0, 0},       {"1.5.", -1, 0, 0},
      {"1a", -1, 0, 0},         {"1 ", -1, 0, 0},        {"-1", -1, 0, 0},
      {"99999999999999.1", 16, 2147483647, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    const std::u16string text = Wide(row.text);
    int major = -7;
    int minor = -7;
    const uni_char* end = ParseScriptVersion(text, &major, &minor);
    if (row.end < 0) {
      EXPECT_EQ(end, nullptr);
      continue;
    }
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end - text.data(), row.end);
    EXPECT_EQ(major, row.major);
    EXPECT_EQ(minor, row.minor);
  }
  // Without room for a minor, only a bare major is a version.
  int major = 0;
  EXPECT_NE(ParseScriptVersion(u"3;", &major, nullptr), nullptr);
  EXPECT_EQ(major, 3);
  EXPECT_EQ(ParseScriptVersion(u"3.1", &major, nullptr), nullptr);
}

// The spans must stay alive until the call returns, since the segments point into them. EXPECT is
// used because ASSERT cannot leave a function that returns a value. The result is copied by
// length, so a terminator inside the text would show in the comparison.
std::u16string Wrap(std::initializer_list<std::u16string_view> spans) {
  std::vector<ScriptSourceSegment> segments;
  for (std::u16string_view span : spans) segments.push_back({span.data(), static_cast<uint32_t>(span.size())});
  TextBuffer buffer;
  EXPECT_TRUE(ScriptEngineService::WrapVbScript(segments.data(), static_cast<int>(segments.size()), &buffer).IsOk());
  return std::u16string(buffer.CStr(), buffer.Length());
}

TEST(ScriptTypeTest, VbScriptBecomesOneStringForTheBridge) {
  // Segments are joined with nothing between them; the line break before End If is the one the
  // first segment ends with.
  EXPECT_EQ(Wrap({u"If x = \"a\\b\" Then\r\n", u"End If"}),
            u"__Nimbo_Internal_NHVBS(\"NHVBS::BEGIN\\nIf x = \\\"a\\\\b\\\" Then\\r\\nEnd If\\nNHVBS::END\");");
  EXPECT_EQ(Wrap({}), u"__Nimbo_Internal_NHVBS(\"NHVBS::BEGIN\\n\\nNHVBS::END\");");
  // A terminator would cut the buffer's text; the separators end a literal.
  const char16_t odd[] = {u'a', 0, u'b', 0x2028, 0x2029};
  // The length is given because a view made from the bare pointer would stop at the embedded zero.
  EXPECT_EQ(Wrap({std::u16string_view(odd, 5)}),
            u"__Nimbo_Internal_NHVBS(\"NHVBS::BEGIN\\na\\u0000b\\u2028\\u2029\\nNHVBS::END\");");

  // A buffer used before starts afresh, and the text compiles to a call
  // whose one argument is the framed source.
  const std::string source = "x = \"\\\"\r\ny = '\\n'\n\\";
  script_testing::Shell shell;
  ASSERT_TRUE(shell.ready);
  // The cut after five characters falls between the opening quote and the backslash, so escaping
  // has to work across the segment border. The temporaries live until the end of this statement,
  // after Wrap has copied their text.
  const std::u16string wrapped = Wrap({Wide(source.substr(0, 5)), Wide(source.substr(5))});
  // The bridge itself is a fixed global; a stand-in takes its call here.
  std::string program = script_testing::Narrow(wrapped);
  program.replace(0, std::string_view("__Nimbo_Internal_NHVBS").size(), "echo");
  program = "function echo(t) { return t; }\n" + program;
  EXPECT_EQ(shell.Evaluate(program, 1000000, false), "NHVBS::BEGIN\n" + source + "\nNHVBS::END");
}

TEST(ScriptTypeTest, AFailedAppendIsTheAnswer) {
  // Escaping doubles each quote, so the wrapped text passes 600 characters and gives the sweep
  // more than one allocation to fail.
  const std::u16string source(300, u'"');
  ScriptSourceSegment segment{source.data(), static_cast<uint32_t>(source.size())};
  const std::u16string whole = Wrap({source});
  const uint64_t failures = SweepAllocationFailures([&] {
    TextBuffer buffer;
    const Status status = ScriptEngineService::WrapVbScript(&segment, 1, &buffer);
    if (status.IsOk()) {
      // A success must carry the whole text: an append that failed along the way may not be
      // reported as OK.
      EXPECT_TRUE(std::u16string_view(buffer.CStr()) == whole);
    } else {
      EXPECT_EQ(status, STATUS_NO_MEMORY);
    }
  });
  EXPECT_GT(failures, 1u);
}

}  // namespace
