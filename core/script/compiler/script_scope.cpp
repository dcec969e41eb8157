#include "core/script/compiler/script_scope.h"

#include <new>

namespace {

bool SameName(ScriptCompileStrings* strings, const EngineValue& a, const EngineValue& b) {
  if (a.AsCell() == b.AsCell() && a.Tag() == b.Tag()) return true;
  return a.IsString() && b.IsString() && strings->StringText(a) == strings->StringText(b);
}

constexpr uint32_t kIndexFrom = 8;

uint32_t NameHash(std::u16string_view text) {
  uint32_t hash = 2166136261u;
  for (char16_t c : text) hash = (hash ^ c) * 16777619u;
  return hash;
}

void IndexEntry(ScriptScope* scope, ScriptNameEntry* entry) {
  ScriptCompileStrings* strings = scope->unit->Strings();
  uint32_t mask = scope->name_index_size - 1;
  for (uint32_t at = NameHash(strings->StringText(entry->name)) & mask;; at = (at + 1) & mask) {
    ScriptNameEntry*& slot = scope->name_index[at];
    if (slot == nullptr) {
      slot = entry;
      return;
    }
    if (SameName(strings, slot->name, entry->name)) return;
  }
}

// Kept at most half full; a larger one replaces it in the arena.
void GrowIndex(ScriptScope* scope) {
  uint32_t size = scope->name_index_size == 0 ? 32 : scope->name_index_size * 2;
  scope->name_index = scope->arena->NewArray<ScriptNameEntry*>(size);
  scope->name_index_size = size;
  for (ScriptNameEntry* entry = scope->names; entry != nullptr; entry = entry->next) IndexEntry(scope, entry);
}

ScriptNameEntry* AddEntry(ScriptScope* scope, const EngineValue& name, ScriptNameKind kind) {
  ScriptNameEntry* entry = scope->arena->New<ScriptNameEntry>();
  entry->name = name;
  entry->slot = static_cast<uint16_t>(scope->name_count);
  entry->kind = kind;
  if (scope->last_name == nullptr) {
    scope->names = entry;
  } else {
    scope->last_name->next = entry;
  }
  scope->last_name = entry;
  ++scope->name_count;
  if (scope->name_count * 2 > scope->name_index_size && scope->name_count >= kIndexFrom) {
    GrowIndex(scope);
  } else if (scope->name_index != nullptr) {
    IndexEntry(scope, entry);
  }
  return entry;
}

// Step 1 of the judgement, on the way down.
void Prepare(ScriptScope* scope, const CompileRequest& request) {
  if ((scope->flags & (SCOPE_USES_EVAL | SCOPE_NAMED_FUNCTIONS | SCOPE_ANONYMOUS_FUNCTIONS)) == 0) {
    scope->flags |= SCOPE_NO_CLOSURES;
  }
  scope->script_info = request.script_info;
}

// Step 3, once every nested function is judged.
void Judge(ScriptScope* scope, const CompileRequest& request) {
  constexpr uint32_t kDynamic = SCOPE_USES_EVAL | SCOPE_HAS_WITH | SCOPE_HAS_TRY | SCOPE_DYNAMIC_NAMES;
  if ((scope->flags & kDynamic) != 0 || scope->parent == nullptr || request.debugger_present) return;
  for (ScriptScope* list : {scope->declarations, scope->expressions}) {
    for (ScriptScope* child = list; child != nullptr; child = child->sibling) {
      if (!child->InSlotMode()) return;
    }
  }
  scope->flags |= SCOPE_SLOT_MODE;
}

ScriptScope* FirstChild(const ScriptScope* scope) {
  return scope->declarations != nullptr ? scope->declarations : scope->expressions;
}

// The next nested function of the parent after this one: declarations, then expressions.
ScriptScope* NextSibling(const ScriptScope* scope) {
  if (scope->sibling != nullptr) return scope->sibling;
  if (scope->attached_kind == SCOPE_KIND_DECLARATION) return scope->parent->expressions;
  return nullptr;
}

}  // namespace

ScriptNameEntry* ScriptScope::Find(const EngineValue& name) const {
  ScriptCompileStrings* strings = unit->Strings();
  if (name_index == nullptr) {
    for (ScriptNameEntry* entry = names; entry != nullptr; entry = entry->next) {
      if (SameName(strings, entry->name, name)) return entry;
    }
    return nullptr;
  }
  if (!name.IsString()) return nullptr;
  uint32_t mask = name_index_size - 1;
  for (uint32_t at = NameHash(strings->StringText(name)) & mask;; at = (at + 1) & mask) {
    ScriptNameEntry* entry = name_index[at];
    if (entry == nullptr) return nullptr;
    if (SameName(strings, entry->name, name)) return entry;
  }
}

ScriptNameEntry* ScriptScope::Declare(ScriptScope* scope, const EngineValue& name, ScriptNameKind kind) {
  ScriptNameEntry* existing = scope->Find(name);
  if (existing != nullptr && kind != NAME_PARAMETER) return existing;
  // Of repeated parameter names the last is the one seen.
  if (existing != nullptr) existing->slot = static_cast<uint16_t>(scope->name_count);
  return AddEntry(scope, name, kind);
}

void ScriptScope::AttachChild(ScriptScope* parent, ScriptScope* child, int kind) {
  bool declaration = kind == SCOPE_KIND_DECLARATION;
  ScriptScope*& first = declaration ? parent->declarations : parent->expressions;
  ScriptScope*& last = declaration ? parent->last_declaration : parent->last_expression;
  if (last == nullptr) {
    first = child;
  } else {
    last->sibling = child;
  }
  last = child;
  child->attached_kind = kind;
}

void ScriptScope::DecideSlotMode(ScriptScope* top, const CompileRequest& request) {
  Prepare(top, request);
  ScriptScope* scope = top;
  // Children first, without recursion: down to a leaf, judge, then on to the
  // next sibling's leaves or up to the parent.
  while (true) {
    while (ScriptScope* child = FirstChild(scope)) {
      child->optimisation_level = request.options.optimisation_level;
      Prepare(child, request);
      scope = child;
    }
    while (true) {
      Judge(scope, request);
      if (scope == top) return;
      ScriptScope* next = NextSibling(scope);
      if (next != nullptr) {
        next->optimisation_level = request.options.optimisation_level;
        Prepare(next, request);
        scope = next;
        break;
      }
      scope = scope->parent;
    }
  }
}

ScriptScope::Resolution ScriptScope::Resolve(const ScriptScope* scope, const EngineValue& name) {
  uint32_t hops = 0;
  for (; scope != nullptr && scope->InSlotMode(); scope = scope->parent, ++hops) {
    if (ScriptNameEntry* entry = scope->Find(name)) return {true, hops, entry->slot};
  }
  return {false, hops, NO_SLOT};
}

uint16_t ScriptScope::HiddenSlot(ScriptScope* scope, uint32_t number) {
  EngineValue name = scope->unit->Strings()->ValueName(number & 0xffff);
  return Declare(scope, name, NAME_VARIABLE)->slot;
}

uint32_t ScriptScope::RecordFlags() const noexcept {
  uint32_t result = 0;
  if (InSlotMode()) result |= 0x1;
  if ((flags & (SCOPE_USES_ARGUMENTS | SCOPE_USES_EVAL)) != 0) result |= 0x2;
  if (InSlotMode() && (flags & SCOPE_NO_CLOSURES) != 0) result |= 0x4;
  if ((flags & SCOPE_HIDDEN_VARIABLES) != 0) result |= 0x10;
  return result;
}

ScriptScopeChain::~ScriptScopeChain() {
  for (UnitLink* link = units_; link != nullptr; link = link->next) link->unit.~ScriptCodeUnit();
}

ScriptScope* ScriptScopeChain::OpenScope(ScriptNameEntry* own_name, int kind) {
  UnitLink* link = static_cast<UnitLink*>(arena_->Allocate(sizeof(UnitLink)));
  new (&link->unit) ScriptCodeUnit(arena_, request_, strings_);
  link->next = units_;
  units_ = link;
  ScriptScope* scope = arena_->New<ScriptScope>();
  scope->arena = arena_;
  scope->own_name = own_name;
  scope->unit = &link->unit;
  scope->parent = current_;
  scope->function_index = next_function_index_++;
  scope->constant_index = 0;
  if (request_->options.mark_records) scope->flags |= SCOPE_MARK_RECORDS;
  if (current_ == nullptr) {
    top_ = scope;
    if (request_->options.eval) scope->flags |= SCOPE_EVAL_CODE;
  } else {
    current_->flags |= kind == SCOPE_KIND_DECLARATION ? SCOPE_NAMED_FUNCTIONS : SCOPE_ANONYMOUS_FUNCTIONS;
  }
  scope->previous_unit = unit_;
  unit_ = scope->unit;
  unit_->CreateBuffer();
  current_ = scope;
  ++depth_;
  return scope;
}

void ScriptScopeChain::CloseScope() {
  ScriptScope* scope = current_;
  if (scope->unit->UsesHiddenVariables()) scope->flags |= SCOPE_HIDDEN_VARIABLES;
  if (scope->unit->UsesDynamicNames()) scope->flags |= SCOPE_DYNAMIC_NAMES;
  if (scope->parent != nullptr) scope->constant_index = scope->previous_unit->ReserveConstant();
  EngineValue arguments = strings_->InternName(u"arguments");
  if ((scope->flags & SCOPE_USES_ARGUMENTS) != 0) {
    ScriptNameEntry* entry = scope->Find(arguments);
    if (entry != nullptr && entry->kind != NAME_VARIABLE) scope->flags &= ~SCOPE_USES_ARGUMENTS;
  }
  if ((scope->flags & (SCOPE_USES_ARGUMENTS | SCOPE_USES_EVAL)) != 0) {
    ScriptScope::Declare(scope, arguments, NAME_VARIABLE);
  }
  scope->unit->EndBlock();
  unit_ = scope->previous_unit;
  current_ = scope->parent;
  --depth_;
  if (current_ == nullptr) ScriptScope::DecideSlotMode(scope, *request_);
}
