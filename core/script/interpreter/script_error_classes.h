// The error classes the global object holds, in class-number order from
// the generic Error: each constructor's name and its prototype's message.
#pragma once

struct ScriptErrorClass {
  const char* name;
  const char* message;
};

inline constexpr ScriptErrorClass SCRIPT_ERROR_CLASSES[] = {
    {"Error", "Generic error"},
    {"EvalError", "Use of eval as a value"},
    {"RangeError", "Illegal manipulation of array or string length"},
    {"ReferenceError", "Undefined variable or property"},
    {"SyntaxError", "Mis-constructed program text"},
    {"TypeError", "Incorrect value to a primitive operation"},
    {"URIError", "Generic error in a URI"},
    {"MemoryError", "Object too large"},
};
