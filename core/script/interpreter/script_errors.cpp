/*
 * Builds the interpreter's error objects and the texts that describe uncaught exceptions. Creation
 * ends in MakeError: table errors reach it through MakeFromTable, while MakePending first composes
 * a longer text from the line, the table and the backtrace. An uncaught value goes from
 * ReportUncaught through UncaughtText, which reads an error's fields by property look-up, to
 * ReportMessage. The console pointer is shared by all contexts, and reports are dropped while none
 * is installed.
 */
#include "core/script/interpreter/script_errors.h"

#include <cmath>
#include <cstdio>

#include "core/base/console/message_console.h"
#include "core/base/status/raise.h"
#include "core/script/host_object.h"
#include "core/script/interpreter/script_context.h"
#include "core/script/interpreter/script_interpreter.h"
#include "core/script/script_engine_globals.h"
#include "core/script/script_identifier.h"
#include "core/script/script_string.h"

namespace {

constexpr uint32_t OBJECT_CLASS_ERROR = 8;
// The prototype table has the generic Error at 8, kinds 1 to 6 at 9 to 14 and the memory error at
// 15.
constexpr int ERROR_PROTOTYPE = 8;
constexpr int MEMORY_ERROR_PROTOTYPE = 15;

// Indexed by message number, with an empty entry 0 so that real messages start at 1. Callers pass
// plain numbers, such as 59 for the DOM failure, so changing the order would change what they
// report.
const char16_t* const MESSAGES[] = {
    u"",
    u"Boolean.prototype.toString requires a Boolean object",
    u"Boolean.prototype.valueOf requires a Boolean object",
    u"Illegal use of eval",
    u"The Object does not implement [[Construct]]",
    u"The Object does not implement [[Call]]",
    u"RegExp.prototype.compile requires a RegExp object",
    u"RegExp.prototype.compile: syntax error in pattern or string",
    u"RegExp.prototype.exec requires a RegExp object",
    u"RegExp.prototype.test requires a RegExp object",
    u"RegExp.prototype.test was called with the wrong number of arguments",
    u"RegExp.prototype.toString requires a RegExp object",
    u"RegExp was called with the wrong number of arguments",
    u"new RegExp was called with the wrong number of arguments",
    u"new RegExp cannot be called on both a RegExp and a defined set of flags",
    u"String.prototype.toString requires a String object",
    u"String.prototype.match was called with the wrong number of arguments",
    u"String.prototype.search was called with the wrong number of arguments",
    u"array.prototype.toLocaleString: array element's toLocaleString method did not return a string or a String",
    u"array.prototype.toLocaleString: array element does not implement toLocaleString",
    u"Object cannot be converted to primitive value",
    u"Length given to Array constructor is out of range",
    u"Second argument to 'instanceof' does not implement [[HasInstance]]",
    u"Attempted to set Array.length to non-integer or negative value",
    u"Date.[[toString]] requires a Date object",
    u"Date.[[valueOf]] requires a Date object",
    u"Date.[[get]] requires a Date object",
    u"Date.[[set]] requires a Date object",
    u"Date.parse was called with the wrong number of arguments",
    u"Date.UTC was called with the wrong number of arguments",
    u"Function.prototype.toString was called on an object that was not a Function",
    u"Function.prototype.apply was called with a second argument of the wrong type",
    u"Parse error in function parameter list",
    u"Parse error in function body",
    u"Number.prototype.toString requires a Number object",
    u"Number.prototype.valueOf requires a Number object",
    u"Number.prototype.toFixed requires a Number object",
    u"Number.prototype.toFixed: too many decimal places requested",
    u"Number.prototype.toExponential requires a Number object",
    u"Number.prototype.toExponential: too many decimal places requested",
    u"Number.prototype.toPrecision requires a Number object",
    u"Number.prototype.toPrecision: too many decimal places requested",
    u"Implementation error",
    u"Array.prototype.join: array element's toString method did not return a string or a String",
    u"Array.prototype.join: array element does not implement toString",
    u"Invalid characters in string",
    u"Malformed URI",
    u"Syntax error",
    u"Object too large (implementation limit)",
    u"Security error: attempted to read protected variable",
    u"Security error: attempted to write protected variable",
    u"Security error: attempted to delete protected variable",
    u"Cannot convert undefined or null to Object",
    u"Type mismatch (usually non-object value supplied where object required)",
    u"Security violation",
    u"Expression E1 in \"for ( var E1 in E2 ) ...\" does not evaluate to a reference",
    u"Lvalue required in assignment",
    u"Undefined variable",
    u"Getter without setter",
    u"Unspecified failure in DOM",
};
// MESSAGE_NONE has to be the first number past the table, since MessageText uses it as the upper
// bound. A new message therefore goes at the end, and the constant rises with it.
static_assert(sizeof MESSAGES / sizeof MESSAGES[0] == MESSAGE_NONE);

// Borrowed: nothing here frees the console, so it has to stay alive for as long as it is
// installed.
MessageConsole* g_console = nullptr;

// Each byte becomes one character, with no decoding of multi-byte text. The unsigned cast prevents
// sign extension: byte 0xE9 becomes 0x00E9, not 0xFFE9. The text must not be null.
std::u16string Widen(const char* text) {
  std::u16string out;
  for (; *text; ++text) out.push_back(static_cast<unsigned char>(*text));
  return out;
}

std::u16string DecimalText(int64_t value) {
  // The longest 64-bit value takes 20 characters with its sign, plus the terminator.
  char buffer[24];
  std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(value));
  return Widen(buffer);
}

ScriptIdentifier* NameOf(ScriptEngineGlobals& g, std::string_view text) { return g.identifiers.FindOrIntern(text); }

// A string property by the full look-up, or false.
bool StringProperty(ScriptContext& c, ScriptObjectCell* object, std::string_view name, std::u16string* out) {
  EngineValue value;
  // Any outcome other than GET_FOUND counts as having no such property.
  if (c.objects.GetNamed(c, object, NameOf(c.globals, name), &value) != ScriptObjectModel::GET_FOUND) return false;
  // Values are not converted, so a "message" holding a number is treated as absent.
  if (!value.IsString()) return false;
  *out = std::u16string(StringText(static_cast<StringCell*>(value.AsCell())));
  return true;
}

// A host object's own class name comes first. Otherwise the class number picks the name, and
// numbers of 12 and above read as "Object", which keeps the index inside the table.
const char* ClassNameOf(ScriptObjectCell* object) {
  static constexpr const char* NAMES[12] = {"Object", "Boolean", "Array", "Date", "Function", "String",
                                            "Number", "RegExp", "Error", "Math", "Object", "Object"};
  if (object->IsHost() && static_cast<HostObjectCell*>(object)->class_name != nullptr) {
    return static_cast<HostObjectCell*>(object)->class_name;
  }
  uint32_t object_class = object->ObjectClass();
  return NAMES[object_class < 12 ? object_class : 0];
}

}  // namespace

// Kind 3 gives 11 and the memory kind gives 15. A kind outside the known ones falls back to the
// generic entry, so the result is a usable index for any input.
int ErrorPrototypeIndex(int32_t kind) noexcept {
  if (kind >= 1 && kind <= 6) return ERROR_PROTOTYPE + kind;
  return kind == ERROR_KIND_MEMORY ? MEMORY_ERROR_PROTOTYPE : ERROR_PROTOTYPE;
}

// The view points into the static table and stays valid after the call.
std::u16string_view ScriptErrors::MessageText(int32_t message) noexcept {
  if (message <= 0 || message >= MESSAGE_NONE) return {};
  return MESSAGES[message];
}

// Without a runtime the object gets no prototype. The caller passes has_text separately so that an
// empty text can still be defined as the message when that is wanted.
ScriptObjectCell* ScriptErrors::MakeError(ScriptContext& c, int32_t kind, std::u16string_view text, bool has_text,
                                          int32_t line) {
  ScriptEngineGlobals& g = c.globals;
  ScriptObjectCell* prototype = nullptr;
  if (c.runtime != nullptr) {
    prototype = static_cast<ScriptObjectCell*>(c.runtime->prototypes[ErrorPrototypeIndex(kind)]);
    // A runtime that lacks the kind's own prototype gives the generic Error one instead.
    if (prototype == nullptr) prototype = static_cast<ScriptObjectCell*>(c.runtime->prototypes[ERROR_PROTOTYPE]);
  }
  ScriptObjectCell* error = c.objects.MakeObject(c, prototype, OBJECT_CLASS_ERROR);
  if (has_text) {
    c.objects.DefineNamed(c, error, NameOf(g, "message"),
                          EngineValue::Reference(TAG_STRING, MakeString(g, text)), 0);
  }
  if (line != -1) {
    EngineValue number;
    number.SetUnsigned(static_cast<uint32_t>(line));
    c.objects.DefineNamed(c, error, NameOf(g, "nimbo#sourceloc"), number, 0);
  }
  return error;
}

// A number without table text defines no "message" on the object, so a look-up still finds the one
// its prototype holds.
ScriptObjectCell* ScriptErrors::MakeFromTable(ScriptContext& c, int32_t kind, int32_t message, int32_t line) {
  std::u16string_view text = MessageText(message);
  return MakeError(c, kind, text, !text.empty(), line);
}

ScriptObjectCell* ScriptErrors::MakeAtCurrentLine(ScriptContext& c, int32_t kind, int32_t message) {
  return MakeFromTable(c, kind, message, c.GetCurrentLine(nullptr));
}

ScriptObjectCell* ScriptErrors::MakePending(ScriptContext& c, int32_t kind, int32_t message, StringCell* extra) {
  int32_t line = c.GetCurrentLine(nullptr);
  std::u16string text;
  if (line >= 0) text = u"Statement on line " + DecimalText(line);
  std::u16string_view table = MessageText(message);
  // With MESSAGE_NONE the extra text follows the line directly.
  if (message != MESSAGE_NONE && !table.empty()) {
    if (!text.empty()) text += u": ";
    text += table;
  }
  if (extra != nullptr) {
    if (!text.empty()) text += u": ";
    text += StringText(extra);
  }
  text += u"\nBacktrace:\n";
  text += StringText(c.BuildStackTrace());
  return MakeError(c, kind, text, true, line);
}

// Lists whichever of the three fields hold strings, inherited ones included. One such field is
// enough for an object of any class to be described.
bool ScriptErrors::DescribeErrorObject(ScriptContext& c, ScriptObjectCell* object, std::u16string* out) {
  std::u16string text = u"Error:\r\n";
  bool added = false;
  static constexpr std::string_view FIELDS[3] = {"name", "message", "stacktrace"};
  for (std::string_view field : FIELDS) {
    std::u16string value;
    if (!StringProperty(c, object, field, &value)) continue;
    text += std::u16string(field.begin(), field.end()) + u": " + value + u"\r\n";
    added = true;
  }
  // An Error-class object without readable fields still succeeds, with just the heading. On false,
  // out is left untouched.
  if (!added && object->ObjectClass() != OBJECT_CLASS_ERROR) return false;
  *out = text;
  return true;
}

// Chooses the wording by the value's tag. Tags not named here reach the default case, which prints
// the value as a double.
std::u16string ScriptErrors::UncaughtText(ScriptContext& c, const EngineValue& value) {
  char buffer[64];
  switch (value.Tag()) {
    case TAG_INT32:
      std::snprintf(buffer, sizeof buffer, "Unhandled exception: %d", value.AsInt32());
      return Widen(buffer);
    case TAG_UNDEFINED: return u"Unhandled exception: undefined";
    case TAG_NULL: return u"Unhandled exception: null";
    case TAG_BOOLEAN: return value.AsBoolean() ? u"Unhandled exception: true" : u"Unhandled exception: false";
    case TAG_CELL: return u"Internal error in unhandled-exception handler: bogus value";
    case TAG_STRING:
      return u"Unhandled exception: \"" + std::u16string(StringText(static_cast<StringCell*>(value.AsCell()))) + u"\"";
    case TAG_OBJECT: {
      auto* object = static_cast<ScriptObjectCell*>(value.AsCell());
      std::u16string text;
      if (DescribeErrorObject(c, object, &text)) return text;
      // An object of class Math without any of the fields gives "Unhandled exception: [Object
      // Math]".
      return u"Unhandled exception: [Object " + Widen(ClassNameOf(object)) + u"]";
    }
    default:
      // %g keeps six significant digits, so 3.14159265 is reported as 3.14159.
      std::snprintf(buffer, sizeof buffer, "Unhandled exception: %g", value.AsDouble());
      return Widen(buffer);
  }
}

void ScriptErrors::ReportUncaught(ScriptContext& c, const EngineValue& value) {
  ReportMessage(UncaughtText(c, value), c.host_context);
}

void ScriptErrors::ReportMessage(std::u16string_view text, DomRuntime*) {
  if (g_console == nullptr) return;
  ConsoleEntry entry;
  entry.source = CONSOLE_SOURCE_SCRIPT;
  entry.severity = CONSOLE_SEVERITY_ERROR;
  // Reports are formatted into 1024 characters.
  std::u16string message(text.substr(0, 1023));
  // The cut to 1023 characters leaves one for the terminator, and copying into a string supplies
  // that terminator, which a view need not have. A failure raises; when the report comes from
  // RunRound, Run catches it and resets the context.
  if (entry.message.Set(reinterpret_cast<const uni_char*>(message.c_str())) != STATUS_OK) {
    RaiseFailure(Status(STATUS_NO_MEMORY));
  }
  g_console->AddMessage(entry);
}

// Replaces the console for every context at once; null turns reporting off.
void ScriptErrors::SetMessageConsole(MessageConsole* console) noexcept { g_console = console; }
