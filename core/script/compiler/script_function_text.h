// A function made from source text: its body compiled with the parameter
// names, closed over the global object and the given scope objects.
#pragma once

#include <cstdint>
#include <string_view>

struct FunctionObjectCell;
struct GlobalObjectCell;
struct ScriptEngineGlobals;
struct ScriptObjectCell;

struct FunctionText {
  ScriptEngineGlobals* globals = nullptr;
  GlobalObjectCell* runtime = nullptr;
  const std::u16string_view* parameter_names = nullptr;
  uint32_t parameter_count = 0;
  std::u16string_view body;
  // Added on top of the global object in order, the last innermost; null
  // entries are passed over.
  ScriptObjectCell* const* scope_objects = nullptr;
  uint32_t scope_count = 0;
  bool keep_source = false;
  char16_t* error_buffer = nullptr;
  uint32_t error_capacity = 0;
};

// The function object with a fresh prototype object, or null when the body
// does not compile ("Syntax error" in the buffer). Raises -2.
FunctionObjectCell* CompileFunctionText(const FunctionText& text);
