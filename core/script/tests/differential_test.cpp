// The differential corpus: each script of differential/ runs through the
// library with the real built-ins and through node, and every printed line
// must agree, except the known differences below (each with its reason).
// Where node follows a later edition, the reason names the peers (duk, mujs)
// that agree with us, and the peer named with it is run to show it.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/strings/utf_convert.h"
#include "core/script/host_object.h"
#include "core/script/tests/native_test_support.h"

namespace {

// print: one text a line (the prelude's line() hands it the whole line).
class PrintHost : public HostObject {
 public:
  // The text is borrowed, not owned: the caller keeps it alive as long as scripts can print.
  explicit PrintHost(std::string* out) : out_(out) {}
  bool AllowsAccess(DomRuntime*) override { return true; }
  // A wrong call is not raised to the script, which could catch it; it prints a line of its own
  // that shows up in the comparison with node.
  int32_t Call(ScriptObjectCell*, ScriptValue* arguments, int32_t count, ScriptValue*, DomRuntime*) override {
    if (count != 1 || arguments[0].type != ScriptValue::STRING) {
      *out_ += "print takes one text\n";
      return CALL_NO_VALUE;
    }
    // Goes over the text twice: once for its length in UTF-8, to size the string, and once to
    // encode into it.
    const int size = Utf8LengthOfUtf16(arguments[0].string, -1);
    std::string text(size < 0 ? 0 : size, '\0');
    EncodeUtf8(arguments[0].string, -1, text.data());
    *out_ += text + '\n';
    return CALL_NO_VALUE;
  }

 private:
  std::string* out_;
};

// Our intended answer where node's differs.
struct KnownDifference {
  const char* script;
  const char* zone;  // "" for every zone
  const char* label;
  const char* ours;  // the text after "label: "
  const char* reason;
  // Where node follows a later edition: the peer that prints our line.
  const char* settled_by = nullptr;
};


// The first matching row wins, so a second row for the same script, zone and label would never be
// read. Local times need a row for each zone: "parse dotted" is 3600000 less an hour east, where
// local midnight comes an hour sooner.
const KnownDifference kKnown[] = {
    // The library's own rules.
    {"regexp.js", "", "constructor", "a+ x 0",
     "an empty pattern's source is the empty text, as the third edition has it (node writes \"(?:)\")"},
    {"errors.js", "", "function text", "[ecmascript code]", "a function's source text is not kept"},
    {"errors.js", "", "native text", "[ecmascript code]", "library functions are script functions"},
    {"errors.js", "", "error text", "[Error:/name: Error/message: boom/]",
     "Error.prototype.toString lists the class, name and message on lines of their own"},
    {"errors.js", "", "custom text", "[Error:/name: Custom/message: m/] [Object:/name: N/message: M/]",
     "Error.prototype.toString lists the class, name and message on lines of their own"},
    {"errors.js", "", "default message", "Generic error|Incorrect value to a primitive operation",
     "each error prototype holds a default message"},
    {"errors.js", "", "undefined message", "true",
     "the error constructor sets the message whenever an argument is given"},
    {"errors.js", "", "radix out of range", "1 1", "a radix outside 2 to 36 reads as 10"},
    {"number.js", "", "radix half", "0.5", "a fraction in another radix is written in decimal"},
    {"number.js", "", "Number inf", "Infinity", "\"inf\" reads as Infinity"},
    {"date.js", "UTC", "parse dotted", "-2048544000000", "\"1.2.05\" reads as 2 January 1905"},
    {"date.js", "+01:00", "parse dotted", "-2048547600000", "\"1.2.05\" reads as 2 January 1905"},
    {"date.js", "UTC", "text", "Thu, 01 Jan 1970 00:00:00 GMT+0000", "the library's date text form"},
    {"date.js", "+01:00", "text", "Thu, 01 Jan 1970 01:00:00 GMT+0100", "the library's date text form"},
    {"date.js", "UTC", "date text", "Thu, 01 Jan 1970 | 00:00:00 GMT+0000",
     "the library's date and time text forms"},
    {"date.js", "+01:00", "date text", "Thu, 01 Jan 1970 | 01:00:00 GMT+0100",
     "the library's date and time text forms"},
    {"date.js", "", "invalid", "NaN NaN true", "a date of NaN time reads as \"NaN\""},
    {"date.js", "", "utc one argument", "threw TypeError", "Date.UTC needs a year and a month"},
    {"number.js", "", "prefixed text", "NaN NaN 31",
     "no binary or octal prefixes (a later edition's; mujs agrees with us, duk with node)", "mujs"},
    {"syntax.js", "", "loose forms", "2 1 2 0 x1 u1 6 SyntaxError",
     "the parser's loose forms: elements without commas, a nameless function as a statement, a statement ended "
     "by else, 0x as 0, a short hexadecimal escape as its letter, goto reserved and the other future words free"},
    {"syntax.js", "", "line terminator in a string", "SyntaxError",
     "a string literal ends at no line terminator (a later edition lets U+2028 and U+2029 in)", "duk"},
    {"regexp.js", "", "empty classes", "true false false",
     "[] is one character that is not a line terminator and [^] never matches"},
    {"regexp.js", "", "absent arguments", "TypeError null TypeError -1 0",
     "RegExp and test need their arguments, exec without one matches the empty text, search reads an absent "
     "argument as the text \"undefined\""},
    {"regexp.js", "", "called regexp", "b", "a RegExp called as a function calls its exec"},
    {"regexp.js", "", "prototype class", "[object RegExp]", "RegExp.prototype is a RegExp of the empty pattern"},
    {"regexp.js", "", "nul in a literal", "8 3", "a literal's NUL is written \\u0000 in its source"},
    {"errors.js", "", "uncallable toString", "TypeError TypeError",
     "a conversion method that is not an object raises TypeError without trying the other one"},
    {"errors.js", "", "constructor lengths", "0,0,0,1,1,0", "the built-ins' lengths are their parameter counts"},
    {"errors.js", "", "delete a catch parameter", "true", "a catch parameter is a plain property of its scope"},
    {"array.js", "", "sort with undefined", "1|2|3|| 5 true",
     "sort compares undefined elements like any other, through the comparator"},
    {"number.js", "", "parseFloat infinity", "Infinity -Infinity Infinity Infinity",
     "\"inf\" in either case reads as Infinity"},
    {"string.js", "", "replace conversion order", "x,a", "replace converts its replacement text first, once"},
    {"string.js", "", "substr", "Wor|World|e|",
     "substr with a negative length takes the characters before its start"},
    {"string.js", "", "upper case growth", "2",
     "toUpperCase makes a copy of the same length, one unit for one (\u00df gives \"SS\" under node and duk)",
     "mujs"},
};

// One zone in three spellings that must agree: name is matched against the table's rows and shown
// in messages, tz is for node's environment, and bias_seconds, counted west of UTC, is for our
// clock.
struct Zone {
  const char* name;
  const char* tz;
  int32_t bias_seconds;
};

const Zone kUtc{"UTC", "UTC", 0};
const Zone kEast{"+01:00", "Etc/GMT-1", -3600};

// A file that can't be opened gives the empty text and no error, so callers have to check for it.
std::string ReadFile(const std::string& name) {
  std::ifstream in(std::string(NIMBO_SOURCE_DIR) + "/core/script/tests/differential/" + name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The shared prelude and the script.
std::string ReadScript(const std::string& name) {
  // Stays empty when the script is missing. With the prelude in front the text would never be
  // empty, and the caller's check could not see the loss.
  const std::string script = ReadFile(name);
  return script.empty() ? script : ReadFile("prelude.js") + script;
}

// The newline that ends the last line adds no empty line: "a\nb\n" gives two.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Cuts at the first ": ", so "substr: Wor|World|e|" has the label "substr", and a label can't hold
// that pair itself. A line without it is its own label, as find then returns npos and substr takes
// everything.
std::string Label(const std::string& line) { return line.substr(0, line.find(": ")); }

// Our lines, or a last line naming how the run ended when it did not finish.
std::vector<std::string> OurLines(const std::string& text, const Zone& zone, int32_t budget) {
  library_testing::ZoneClock clock(zone.bias_seconds);
  library_testing::LibraryShell shell;
  if (!shell.ready) return {"shell not ready"};
  std::string printed;
  shell.DefineGlobal("print", ScriptObject::MakeHostFunction(shell.g, new PrintHost(&printed), nullptr, "print",
                                                              nullptr, nullptr));
  // The budget sets how much one round may run before it is broken off and taken up again.
  const std::string end = native_testing::RunInRounds(shell, text, budget);
  std::vector<std::string> lines = Lines(printed);
  // The added line makes the count differ from node's, and ExpectAgrees shows our last line in
  // that message, so the cause can be read there. rfind with position 0 tests only for the prefix.
  if (end.rfind("round", 0) == 0 || end == "compile error" || end == "no frame" || end == "endless") {
    lines.push_back("ended with " + end);
  }
  return lines;
}

// Node's lines, with print as console.log of its arguments' texts.
std::vector<std::string> NodeLines(const Zone& zone, const std::string& text) {
  PeerRun run = RunPeer(std::string("TZ=") + zone.tz + " node",
                        "var print = function () { console.log(Array.prototype.map.call(arguments, String).join(\" \")); };\n" +
                            text,
                        {});
  // EXPECT and not ASSERT, because ASSERT returns without a value and can't stand in a function
  // that returns one. The lines read so far go back to the caller.
  EXPECT_TRUE(run.ok) << "node failed on the script";
  return run.lines;
}

// Returns null where node's line is to be matched as it is. A row with an empty zone fits every
// zone; one with a name fits only that Zone::name.
const KnownDifference* FindKnown(const std::string& script, const Zone& zone, const std::string& label) {
  for (const KnownDifference& known : kKnown) {
    if (script == known.script && label == known.label && (*known.zone == '\0' || std::string(zone.name) == known.zone)) {
      return &known;
    }
  }
  return nullptr;
}

// Runs node once and the library twice, and holds every line of both runs against node's, or
// against the table where it has a row.
void ExpectAgrees(const std::string& script, const Zone& zone) {
  const std::string text = ReadScript(script);
  ASSERT_FALSE(text.empty()) << script;
  const std::vector<std::string> node = NodeLines(zone, text);
  // The large budget lets the script run in long stretches, the budget of 1 breaks it into as many
  // rounds as possible. Both must print the same, so state lost between rounds shows up as a
  // differing line.
  for (int32_t budget : {1000000, 1}) {
    const std::vector<std::string> ours = OurLines(text, zone, budget);
    const std::string where = script + " in " + zone.name + " budget " + std::to_string(budget);
    EXPECT_EQ(ours.size(), node.size()) << where << ", our last line: " << (ours.empty() ? "none" : ours.back());
    // Stops at the shorter list: a wrong count is reported already, and the lines both have still
    // help to find where they part.
    for (size_t i = 0; i < ours.size() && i < node.size(); ++i) {
      // The label comes from node's line, so a line of ours with a broken label is still held to
      // the right row.
      const std::string label = Label(node[i]);
      const KnownDifference* known = FindKnown(script, zone, label);
      if (known == nullptr) {
        EXPECT_EQ(ours[i], node[i]) << where;
        continue;
      }
      // Keeps the table honest: once node prints our line too, the row is out of date and the test
      // fails until it is removed.
      EXPECT_NE(node[i], ours[i]) << where << ": a known difference node no longer shows: " << known->reason;
      EXPECT_EQ(ours[i], label + ": " + known->ours) << where << ": " << known->reason;
    }
  }
}

// Holds no state; it only carries the script's file name as the parameter.
class DifferentialTest : public ::testing::TestWithParam<const char*> {};

TEST_P(DifferentialTest, PrintsWhatNodePrintsInUtc) { ExpectAgrees(GetParam(), kUtc); }

INSTANTIATE_TEST_SUITE_P(Corpus, DifferentialTest,
                         ::testing::Values("string.js", "array.js", "number.js", "date.js", "regexp.js", "uri.js",
                                           "errors.js", "finally.js", "syntax.js"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           // Test names may hold only letters, digits and underscores, so the
                           // ending is cut: "string.js" becomes "string".
                           std::string name = info.param;
                           return name.substr(0, name.find('.'));
                         });

// The rows for "+01:00" are reached only from here, as the corpus above runs in UTC.
TEST(DifferentialDateTest, PrintsWhatNodePrintsAnHourEast) { ExpectAgrees("date.js", kEast); }

// A known difference whose line is gone would never be checked again.
TEST(DifferentialTableTest, EveryKnownDifferenceNamesALineOfItsScript) {
  for (const KnownDifference& known : kKnown) {
    // Looks for the call as it is written, line(" and the label in double quotes, so a script that
    // builds its label or puts a space after the bracket is not found. It reads the script without
    // the prelude, whose own text can't count as a match.
    EXPECT_NE(ReadFile(known.script).find(std::string("line(\"") + known.label + "\""), std::string::npos)
        << known.script << ": " << known.label;
  }
}

// Each case where node follows a later edition prints our line under the
// peer its row names.
TEST(DifferentialTableTest, ThePeerNamedForALaterEditionPrintsOurLine) {
  // Counts the rows looked at, so that a table without any such row can't pass by checking
  // nothing.
  int settled = 0;
  for (const KnownDifference& known : kKnown) {
    if (known.settled_by == nullptr) continue;
    ++settled;
    // The peer gets the script without a definition of print, unlike node, which is given one in
    // NodeLines.
    PeerRun run = RunPeer(std::string("TZ=UTC ") + known.settled_by, ReadScript(known.script), {});
    ASSERT_TRUE(run.ok) << known.settled_by << " failed on " << known.script;
    int found = 0;
    for (const std::string& line : run.lines) {
      if (Label(line) != known.label) continue;
      ++found;
      EXPECT_EQ(line, std::string(known.label) + ": " + known.ours) << known.settled_by << ": " << known.reason;
    }
    // None would mean that the peer never printed the label, and two that the row does not say
    // which line it means.
    EXPECT_EQ(found, 1) << known.script << ": " << known.label;
  }
  EXPECT_GT(settled, 0);
}

// Lines where duk or mujs, run on a third-edition script, print what neither
// node nor we print.
struct PeerDifference {
  const char* script;
  const char* peer;
  const char* label;
  const char* reason;
};

const PeerDifference kPeerDifferences[] = {
    {"syntax.js", "mujs", "spaces after words", "mujs takes only some Unicode spaces for white space"},
    {"errors.js", "duk", "function text", "duk writes the name and parameters around a placeholder body"},
};

bool PeerDiffers(const std::string& script, const std::string& peer, const std::string& label) {
  for (const PeerDifference& known : kPeerDifferences) {
    if (script == known.script && peer == known.peer && label == known.label) return true;
  }
  return false;
}

// Scripts of the third edition's rules alone: duk and mujs print every line
// we print, so a failing row shows a fault of ours, not a later edition.
TEST(DifferentialTableTest, DukAndMujsPrintEveryLineOfTheThirdEditionScripts) {
  // The peers are held against node's lines, and ours are tied to node's by ExpectAgrees, so
  // agreement with us follows through the table and the library need not run here.
  for (const char* script : {"finally.js", "syntax.js"}) {
    const std::vector<std::string> node = NodeLines(kUtc, ReadScript(script));
    for (const char* peer : {"duk", "mujs"}) {
      PeerRun run = RunPeer(std::string("TZ=UTC ") + peer, ReadScript(script), {});
      ASSERT_TRUE(run.ok) << peer << " failed on " << script;
      // Lines are paired by position, so the counts must match before the loop indexes both lists.
      ASSERT_EQ(run.lines.size(), node.size()) << peer << " on " << script;
      for (size_t i = 0; i < node.size(); ++i) {
        const std::string label = Label(node[i]);
        if (PeerDiffers(script, peer, label)) {
          // A peer that has come to agree with node makes its row stale, and this fails to say so.
          EXPECT_NE(run.lines[i], node[i]) << peer << " no longer differs on " << script << ": " << label;
          continue;
        }
        // A later edition's difference is ours under the peers; our own rules are nobody else's.
        const KnownDifference* known = FindKnown(script, kUtc, label);
        // In syntax.js, "line terminator in a string" names a settling peer, so both peers must
        // print our "SyntaxError". "loose forms" names none, being the library's own rule, so they
        // must print what node prints.
        const bool later_edition = known != nullptr && known->settled_by != nullptr;
        EXPECT_EQ(run.lines[i], later_edition ? label + ": " + known->ours : node[i]) << peer << " on " << script;
      }
    }
  }
}

// Where a row holds the library's own rule, duk prints node's line too:
// the difference is the library's, not a later edition's.
TEST(DifferentialTableTest, DukPrintsNodesLineWhereTheLibrarysOwnRuleDiffers) {
  // Counts real comparisons, since the loop skips most kinds of line and could otherwise pass with
  // none made.
  int compared = 0;
  for (const char* script : {"string.js", "array.js", "number.js", "regexp.js", "errors.js"}) {
    const std::string text = ReadScript(script);
    const std::vector<std::string> node = NodeLines(kUtc, text);
    PeerRun duk = RunPeer("TZ=UTC duk", text, {});
    ASSERT_TRUE(duk.ok) << "duk failed on " << script;
    ASSERT_EQ(duk.lines.size(), node.size()) << "duk on " << script;
    for (size_t i = 0; i < node.size(); ++i) {
      const std::string label = Label(node[i]);
      const KnownDifference* known = FindKnown(script, kUtc, label);
      // Three kinds of line say nothing here: those without a row, those where node follows a
      // later edition, and those where duk has a form of its own, such as "function text" in
      // errors.js.
      if (known == nullptr || known->settled_by != nullptr || PeerDiffers(script, "duk", label))
        continue;
      ++compared;
      // If duk sided with us instead, the row would lack its settling peer and its reason would be
      // in doubt.
      EXPECT_EQ(duk.lines[i], node[i]) << "duk on " << script << ": " << known->reason;
    }
  }
  EXPECT_GT(compared, 0);
}

}  // namespace
