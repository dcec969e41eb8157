// Error objects of raised errors, the engine's message table, the report of
// an exception no handler caught and the engine's message sink, which hands
// every report and abort text to the core's message console.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/script/interpreter/engine_value.h"

class DomRuntime;
class MessageConsole;
class ScriptContext;
struct ScriptObjectCell;
struct StringCell;

// The message number that adds no table text.
inline constexpr int32_t MESSAGE_NONE = 60;

class ScriptErrors {
 public:
  // The table text of messages 1 to 59; empty for any other number.
  static std::u16string_view MessageText(int32_t message) noexcept;

  // A new Error-class object with the kind's prototype, "message" when
  // there is a text and "nimbo#sourceloc" when the line is not -1.
  static ScriptObjectCell* MakeError(ScriptContext& context, int32_t kind, std::u16string_view text, bool has_text,
                                     int32_t line);
  static ScriptObjectCell* MakeFromTable(ScriptContext& context, int32_t kind, int32_t message, int32_t line);
  static ScriptObjectCell* MakeAtCurrentLine(ScriptContext& context, int32_t kind, int32_t message);
  // The error of an instruction's RUN_ERROR: "Statement on line N", the
  // table text and the extra text joined by ": ", then the backtrace.
  static ScriptObjectCell* MakePending(ScriptContext& context, int32_t kind, int32_t message, StringCell* extra);

  // The unhandled-exception report of a thrown value, sent to the sink.
  static void ReportUncaught(ScriptContext& context, const EngineValue& value);
  static std::u16string UncaughtText(ScriptContext& context, const EngineValue& value);
  // False when the object gives no description.
  static bool DescribeErrorObject(ScriptContext& context, ScriptObjectCell* object, std::u16string* out);

  // The engine's message sink: the text goes to the console installed here
  // (as a script message), or nowhere without one.
  static void ReportMessage(std::u16string_view text, DomRuntime* host_context);
  static void SetMessageConsole(MessageConsole* console) noexcept;
};

// The kind's entry of the runtime's built-in prototypes.
int ErrorPrototypeIndex(int32_t kind) noexcept;
