// The installed built-ins, property by property: each object's own names in
// installation order, with their attributes and, for a library function,
// its code number.
#include <gtest/gtest.h>

#include <string>

#include "core/script/tests/library_test_support.h"

namespace {

// Each test gets a fresh shell, and Listing turns an object's own properties into one string, so a
// single comparison covers names, order, attributes and code numbers together.
class BuiltinsTableTest : public ::testing::Test {
 protected:
  // "name attributes[:code]" for each own name, private slots left out.
  std::string Listing(ScriptObjectCell* object) {
    ObjectAccess access(shell.g, shell.runtime);
    std::string out;
    ScriptIdentifier* name = nullptr;
    uint8_t attributes = 0;
    EngineValue value;
    // GetNameAt walks by position and returns false past the last name, which ends the loop. The
    // increment also runs after the continue below, so a skipped name still uses up its position.
    for (uint32_t at = 0; ScriptObject::GetNameAt(access, object, at, &name, &attributes, &value);
         ++at) {
      const std::string text = script_testing::Narrow(name->Text());
      // Names that start with a digit are dropped, while names such as $1 or __defineGetter__
      // stay. The empty check comes first because text[0] says nothing useful about an empty name.
      // Skipping before the separator is added keeps the blanks single.
      if (!text.empty() && text[0] >= '0' && text[0] <= '9') continue;
      if (!out.empty()) out += ' ';
      // Only the three low bits are printed, so any higher attribute bits cannot disturb the
      // expected strings. A value of 6 is 2 + 4: writable, not enumerable, not deletable.
      out += text + ' ' + std::to_string(attributes & 7);
      // The object class sits in five bits of the cell header, above the two lowest. IsObject must
      // be tested first, since AsCell is only meaningful for a value that holds a cell, and the
      // class test is what justifies the downcast below.
      if (value.IsObject() && ((value.AsCell()->header >> 2) & 0x1f) == OBJECT_CLASS_FUNCTION) {
        auto* function = static_cast<FunctionObjectCell*>(value.AsCell());
        out += ':' + CodeNumber(function->code);
        // Methods refuse construction through code 73; constructors name their own.
        if (function->construct_code != shell.g.library_code[73])
          out += '/' + CodeNumber(function->construct_code);
      }
    }
    return out;
  }
  // Finds the number by comparing cell pointers with the library code table, so the lowest index
  // wins if a cell were listed twice. Code outside the table gives "?", which shows up as a
  // readable mismatch in the listing instead of stopping the test.
  std::string CodeNumber(ScriptCell* code) {
    for (int n = 0; n < ScriptEngineGlobals::LIBRARY_CODE_COUNT; ++n) {
      if (shell.g.library_code[n] == code) return std::to_string(n);
    }
    return "?";
  }
  // The index is not checked, and the downcast trusts the slot to hold an object. The rows below
  // pass 0 to 15, and the same number selects the matching entry in Constructor.
  ScriptObjectCell* Prototype(int n) {
    return static_cast<ScriptObjectCell*>(shell.runtime->prototypes[n]);
  }
  ScriptObjectCell* Constructor(int n) {
    return static_cast<ScriptObjectCell*>(shell.runtime->constructors[n]);
  }

  library_testing::LibraryShell shell;
};

// Attributes: 1 read-only, 2 not enumerable, 4 not deletable. A function
// shows ":call" and, when it is no plain method, "/construct" codes.
TEST_F(BuiltinsTableTest, EveryObjectHoldsItsPropertiesInOrder) {
  ASSERT_TRUE(shell.ready);
  // In "Object 2:115/114" the function is not enumerable, is called through code 115 and
  // constructs through 114. "Array 2:0/0" uses one code for both, and the error constructors all
  // share 70. The comparison is on the whole string, so adding, moving or renumbering a global
  // means editing this text in the same place.
  EXPECT_EQ(
      Listing(shell.runtime),
      "NaN 6 Infinity 6 undefined 6 eval 2:78 parseInt 2:79 parseFloat 2:80 escape 2:83 "
      "unescape 2:84 isNaN 2:81 isFinite 2:82 encodeURI 2:85 encodeURIComponent 2:86 decodeURI "
      "2:87 decodeURIComponent 2:88 __Nimbo_Internal_NHVBS 7:164 Object 2:115/114 Function "
      "2:74/74 String 2:133/132 Boolean 2:21/20 Array 2:0/0 Number 2:108/107 Math 2 Date "
      "2:25/24 RegExp 2:127/126 Error 2:70/70 EvalError 2:70/70 RangeError 2:70/70 "
      "ReferenceError 2:70/70 SyntaxError 2:70/70 TypeError 2:70/70 URIError 2:70/70 "
      "MemoryError 2:70/70");
  EngineValue math;
  // Math is reached by name through the global object, as it has no constructor whose number could
  // select it. The assertion stops the test before the cell of a value that was not found is read.
  ASSERT_EQ(ScriptObject::GetOwnNamed(
                shell.runtime, shell.g.identifiers.FindOrIntern(std::string_view("Math")), &math),
            OBJECT_FOUND);
  EXPECT_EQ(
      Listing(static_cast<ScriptObjectCell*>(math.AsCell())),
      "E 7 LN10 7 LN2 7 LOG2E 7 LOG10E 7 PI 7 SQRT2 7 SQRT1_2 7 abs 2:89 acos 2:90 asin 2:91 "
      "atan 2:92 atan2 2:93 ceil 2:94 cos 2:95 exp 2:96 floor 2:97 log 2:98 max 2:99 min 2:100 "
      "pow 2:101 random 2:102 round 2:103 sin 2:104 sqrt 2:105 tan 2:106");
  // One expected listing: prototype picks which of the two runtime arrays is read, class_number is
  // the index into it, and expected must match the listing exactly.
  struct Row {
    bool prototype;
    int class_number;
    const char* expected;
  };
  // Rows come in pairs, prototype then constructor, for numbers 0 to 15. A prototype's constructor
  // entry repeats the codes of the global listing, as with 2:108/107 for Number. Names may share a
  // code, as toLowerCase and toLocaleLowerCase do with 147. "prototype 7:72" shows a code because
  // that prototype is itself a function, and no slash because its construct code is 73.
  const Row rows[] = {
      {true, 0,
       "constructor 2:115/114 toString 2:116 toLocaleString 2:117 valueOf 2:118 hasOwnProperty "
       "2:119 isPrototypeOf 2:120 propertyIsEnumerable 2:121 __defineGetter__ 2:122 "
       "__defineSetter__ 2:123 __lookupGetter__ 2:124 __lookupSetter__ 2:125"},
      {false, 0, "length 7 prototype 7"},
      {true, 1, "length 7 constructor 2:74/74 toString 2:75 apply 2:76 call 2:77"},
      {false, 1, "length 7 prototype 7:72"},
      {true, 2,
       "constructor 2:108/107 toFixed 2:109 toPrecision 2:110 toExponential 2:111 toString 2:112 "
       "toLocaleString 2:112 valueOf 2:113"},
      {false, 2,
       "length 7 prototype 7 MAX_VALUE 7 MIN_VALUE 7 NaN 7 NEGATIVE_INFINITY 7 POSITIVE_INFINITY "
       "7"},
      {true, 3, "constructor 2:21/20 toString 2:22 valueOf 2:23"},
      {false, 3, "length 7 prototype 7"},
      {true, 4,
       "length 6 constructor 2:0/0 toString 2:1 toLocaleString 2:2 concat 2:3 join 2:4 pop 2:5 "
       "push 2:6 reverse 2:7 shift 2:8 slice 2:9 sort 2:10 splice 2:11 unshift 2:12 indexOf 2:13 "
       "lastIndexOf 2:14 map 2:15 every 2:16 some 2:17 filter 2:18 forEach 2:19"},
      {false, 4, "length 7 prototype 7"},
      {true, 5,
       "length 7 constructor 2:133/132 toString 2:134 valueOf 2:134 charAt 2:135 charCodeAt "
       "2:136 concat 2:137 indexOf 2:138 lastIndexOf 2:139 localeCompare 2:140 match 2:141 "
       "replace 2:142 search 2:143 slice 2:144 split 2:145 substring 2:146 substr 2:150 "
       "toLowerCase 2:147 toLocaleLowerCase 2:147 toUpperCase 2:148 toLocaleUpperCase 2:148 big "
       "2:151 blink 2:152 bold 2:153 fixed 2:154 italics 2:155 small 2:156 strike 2:157 sub "
       "2:158 sup 2:159 anchor 2:160 fontcolor 2:161 fontsize 2:162 link 2:163"},
      {false, 5, "length 7 prototype 7 fromCharCode 2:149"},
      {true, 6,
       "constructor 2:25/24 toString 2:28 toUTCString 2:69 toGMTString 2:69 toDateString 2:29 "
       "toTimeString 2:30 toLocaleString 2:31 toLocaleDateString 2:32 toLocaleTimeString 2:33 "
       "valueOf 2:34 getTime 2:34 getYear 2:35 getFullYear 2:36 getUTCFullYear 2:37 getMonth "
       "2:38 getUTCMonth 2:39 getDate 2:40 getUTCDate 2:41 getDay 2:42 getUTCDay 2:43 getHours "
       "2:44 getUTCHours 2:45 getMinutes 2:46 getUTCMinutes 2:47 getSeconds 2:48 getUTCSeconds "
       "2:49 getMilliseconds 2:50 getUTCMilliseconds 2:51 getTimezoneOffset 2:52 setYear 2:66 "
       "setFullYear 2:67 setUTCFullYear 2:68 setMonth 2:64 setUTCMonth 2:65 setDate 2:62 "
       "setUTCDate 2:63 setHours 2:60 setUTCHours 2:61 setMinutes 2:58 setUTCMinutes 2:59 "
       "setSeconds 2:56 setUTCSeconds 2:57 setMilliseconds 2:54 setUTCMilliseconds 2:55 setTime "
       "2:53"},
      {false, 6, "length 7 prototype 7 parse 2:26 UTC 2:27"},
      {true, 7,
       "source 7 global 7 ignoreCase 7 multiline 7 extended 7 noSearch 7 lastIndex 6 constructor "
       "2:127/126 compile 2:128 exec 2:129 test 2:130 toString 2:131"},
      {false, 7, "length 7 prototype 7 $1 4 $2 4 $3 4 $4 4 $5 4 $6 4 $7 4 $8 4 $9 4"},
      {true, 8, "constructor 2:70/70 name 2 message 2 toString 2:71"},
      {false, 8, "length 7 prototype 7"},
      {true, 9, "constructor 2:70/70 name 2 message 2"},
      {false, 9, "length 7 prototype 7"},
      {true, 10, "constructor 2:70/70 name 2 message 2"},
      {false, 10, "length 7 prototype 7"},
      {true, 11, "constructor 2:70/70 name 2 message 2"},
      {false, 11, "length 7 prototype 7"},
      {true, 12, "constructor 2:70/70 name 2 message 2"},
      {false, 12, "length 7 prototype 7"},
      {true, 13, "constructor 2:70/70 name 2 message 2"},
      {false, 13, "length 7 prototype 7"},
      {true, 14, "constructor 2:70/70 name 2 message 2"},
      {false, 14, "length 7 prototype 7"},
      {true, 15, "constructor 2:70/70 name 2 message 2"},
      {false, 15, "length 7 prototype 7"},
  };
  for (const Row& row : rows) {
    ScriptObjectCell* object =
        row.prototype ? Prototype(row.class_number) : Constructor(row.class_number);
    // A mismatch does not end the loop, so one run reports each differing object, and the message
    // tells which array and number it came from.
    EXPECT_EQ(Listing(object), row.expected)
        << (row.prototype ? "prototype " : "constructor ") << row.class_number;
  }
}

}  // namespace
