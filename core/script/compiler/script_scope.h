// The compile-time scope of each function and of the top level: the names it
// declares, its nested functions and what forces its names to stay dynamic.
// Once the whole compilation is parsed each scope is judged; a function whose
// names all resolve at compile time goes to slot mode, and its name
// instructions are rewritten to address numbered slots of scope nodes.
#pragma once

#include <cstdint>

#include "core/script/compiler/script_code_unit.h"

enum ScriptNameKind : uint8_t {
  NAME_VARIABLE = 0,
  NAME_FUNCTION = 1,
  NAME_PARAMETER = 2,
};

inline constexpr uint16_t NO_SLOT = 0xffff;

struct ScriptNameEntry {
  EngineValue name;
  uint16_t slot;
  ScriptNameKind kind;
  ScriptNameEntry* next;
};

inline constexpr uint32_t SCOPE_USES_ARGUMENTS = 0x1;
inline constexpr uint32_t SCOPE_USES_EVAL = 0x2;
inline constexpr uint32_t SCOPE_HAS_WITH = 0x4;
inline constexpr uint32_t SCOPE_HAS_TRY = 0x8;
inline constexpr uint32_t SCOPE_HIDDEN_VARIABLES = 0x10;
inline constexpr uint32_t SCOPE_DYNAMIC_NAMES = 0x40;
inline constexpr uint32_t SCOPE_NAMED_FUNCTIONS = 0x80;
inline constexpr uint32_t SCOPE_ANONYMOUS_FUNCTIONS = 0x100;
inline constexpr uint32_t SCOPE_SLOT_MODE = 0x200;
inline constexpr uint32_t SCOPE_NO_CLOSURES = 0x400;
inline constexpr uint32_t SCOPE_EVAL_CODE = 0x800;
inline constexpr uint32_t SCOPE_MARK_RECORDS = 0x1000;
inline constexpr uint32_t SCOPE_SLOTS_USED = 0x2000;

// Kinds of a nested function.
inline constexpr int SCOPE_KIND_EXPRESSION = 0;  // anonymous, or the top level
inline constexpr int SCOPE_KIND_DECLARATION = 1;  // declared, or the inner function of a named expression

struct ScriptScope {
  ScriptCompileArena* arena;
  ScriptNameEntry* own_name;
  ScriptCodeUnit* unit;
  ScriptNameEntry* names;
  ScriptNameEntry* last_name;
  ScriptScope* declarations;
  ScriptScope* expressions;
  ScriptScope* last_declaration;
  ScriptScope* last_expression;
  ScriptScope* parent;
  ScriptScope* sibling;
  uint32_t constant_index;
  uint32_t flags;
  uint32_t name_count;
  uint32_t function_index;
  EngineValue script_info;
  uint8_t optimisation_level;
  int attached_kind;
  ScriptCodeUnit* previous_unit;
  // Past a few names, the first entry of each name by the hash of its text.
  ScriptNameEntry** name_index;
  uint32_t name_index_size;

  bool InSlotMode() const noexcept { return (flags & SCOPE_SLOT_MODE) != 0; }

  // The entry of the name, or null.
  ScriptNameEntry* Find(const EngineValue& name) const;
  static ScriptNameEntry* Declare(ScriptScope* scope, const EngineValue& name, ScriptNameKind kind);
  static void AttachChild(ScriptScope* parent, ScriptScope* child, int kind);
  // Judges every scope of the tree below the top level, children first.
  static void DecideSlotMode(ScriptScope* top, const CompileRequest& request);

  struct Resolution {
    bool resolved;
    uint32_t hops;
    uint16_t slot;
  };
  static Resolution Resolve(const ScriptScope* scope, const EngineValue& name);
  // The slot of the hidden variable named by the number, declared on first use.
  static uint16_t HiddenSlot(ScriptScope* scope, uint32_t number);

  // The flag bits of the function's compiled record that the scope gives.
  uint32_t RecordFlags() const noexcept;
};

// The scopes open while a compilation is parsed: the current one, its code
// unit and the depth. It owns every code unit made, to the end of the
// compilation.
class ScriptScopeChain {
 public:
  // The depth starts at -1 for a program and 0 for a function body, so the
  // top level of a program has depth 0 and any function 1 or more.
  ScriptScopeChain(ScriptCompileArena* arena, CompileRequest* request, ScriptCompileStrings* strings,
                   int depth) noexcept
      : arena_(arena), request_(request), strings_(strings), depth_(depth) {}
  ~ScriptScopeChain();
  ScriptScopeChain(const ScriptScopeChain&) = delete;
  ScriptScopeChain& operator=(const ScriptScopeChain&) = delete;

  // Opens a scope of the kind, with a code unit of its own, and makes both
  // current; an enclosing scope is marked as holding a nested function.
  ScriptScope* OpenScope(ScriptNameEntry* own_name, int kind);
  // Finishes the current scope and returns to the enclosing one; after the
  // top level every scope is judged.
  void CloseScope();

  ScriptScope* Current() const noexcept { return current_; }
  ScriptScope* Top() const noexcept { return top_; }
  ScriptCodeUnit* Unit() const noexcept { return unit_; }
  int Depth() const noexcept { return depth_; }

 private:
  struct UnitLink {
    ScriptCodeUnit unit;
    UnitLink* next;
  };

  ScriptCompileArena* arena_;
  CompileRequest* request_;
  ScriptCompileStrings* strings_;
  ScriptScope* current_ = nullptr;
  ScriptScope* top_ = nullptr;
  ScriptCodeUnit* unit_ = nullptr;
  UnitLink* units_ = nullptr;
  uint32_t next_function_index_ = 0;
  int depth_;
};
